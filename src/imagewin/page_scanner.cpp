/*
 * Fills g_PageScanner with a fallback whose answers are all false or empty, so code can ask for a
 * scan before a real scanner service has been installed.
 */
#include "imagewin/page_scanner.h"

namespace vuvoze {
namespace {

class CNoScanner final : public IPageScanner {
 public:
  bool IsAvailable() override { return false; }
  bool Acquire(QWidget*) override { return false; }
  bool SelectSource(QWidget*) override { return false; }
  std::string AcquireForPageList(QWidget*) override { return {}; }
  bool UsesScannerInterface() override { return false; }
  void SetScannerInterface(bool) override {}
};
CNoScanner g_NoScanner;

}  // namespace

ServiceSlot<IPageScanner> g_PageScanner("IPageScanner", &g_NoScanner);

}  // namespace vuvoze
