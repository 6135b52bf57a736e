#include "textocr/text_engine.h"

namespace vuvoze {
namespace {

// Stands in until text recognition is built: pages pass through unread.
class NoTextEngine final : public ITextEngine {
 public:
  void RecognizePageText(EngineImage&) override {}
  void FindSkewing(EngineImage&, int, int) override {}
};

NoTextEngine g_noEngine;
ITextEngine* g_engine = &g_noEngine;

}  // namespace

ITextEngine& TextEngine() { return *g_engine; }

ITextEngine* SetTextEngine(ITextEngine* engine) {
  ITextEngine* previous = g_engine == &g_noEngine ? nullptr : g_engine;
  g_engine = engine ? engine : &g_noEngine;
  return previous;
}

}  // namespace vuvoze
