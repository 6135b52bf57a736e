#include "textocr/text_engine.h"
#include "platform/core/service_slot.h"

namespace vuvoze {
namespace {

// Stands in until text recognition is built: pages pass through unread.
class NoTextEngine final : public ITextEngine {
 public:
  void RecognizePageText(EngineImage&) override {}
  void FindSkewing(EngineImage&, int, int) override {}
};

NoTextEngine g_noEngine;
ServiceSlot<ITextEngine> g_engine("ITextEngine", &g_noEngine);

}  // namespace

ITextEngine& TextEngine() { return g_engine.Get(); }

ITextEngine* SetTextEngine(ITextEngine* engine) { return g_engine.Exchange(engine); }

}  // namespace vuvoze
