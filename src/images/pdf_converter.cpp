/*
 * Hands the g_PdfConverter slot a built-in converter that answers every conversion with an empty
 * path.
 */
#include "images/pdf_converter.h"

namespace vuvoze {
namespace {

class CNoPdfConverter final : public IPdfConverter {
 public:
  std::string ConvertToTiff(const std::string&) override { return {}; }
};
CNoPdfConverter g_NoPdfConverter;

}  // namespace

ServiceSlot<IPdfConverter> g_PdfConverter("IPdfConverter", &g_NoPdfConverter);

}  // namespace vuvoze
