#include "recognition/driver/sign_recognizer.h"
#include "platform/core/service_slot.h"

namespace vuvoze {

namespace {
ISignRecognizer g_defaultSigns;
ServiceSlot<ISignRecognizer> g_Signs("ISignRecognizer", &g_defaultSigns);
IPageRecognizer g_defaultPage;
ServiceSlot<IPageRecognizer> g_Page("IPageRecognizer", &g_defaultPage);
}  // namespace

int ISignRecognizer::RecognizeSigns(int32_t, ScoreHeader*, StavesTable*, BarlineTable*, RecognitionJob*) { return 1; }

void IPageRecognizer::AddBarlineCandidate(int, const Rect16&, int) {}

ISignRecognizer& SignRecognizer() { return g_Signs.Get(); }
ISignRecognizer* SetSignRecognizer(ISignRecognizer* recognizer) { return g_Signs.Install(recognizer); }

IPageRecognizer& PageRecognizer() { return g_Page.Get(); }
IPageRecognizer* SetPageRecognizer(IPageRecognizer* recognizer) { return g_Page.Install(recognizer); }

}  // namespace vuvoze
