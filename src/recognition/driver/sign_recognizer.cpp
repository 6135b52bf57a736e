#include "recognition/driver/sign_recognizer.h"

namespace vuvoze {

namespace {
ISignRecognizer g_defaultSigns;
ISignRecognizer* g_pSigns = &g_defaultSigns;
IPageRecognizer g_defaultPage;
IPageRecognizer* g_pPage = &g_defaultPage;
}  // namespace

int ISignRecognizer::RecognizeSigns(int32_t, ScoreHeader*, StavesTable*, BarlineTable*, RecognitionJob*) { return 1; }

void IPageRecognizer::AddBarlineCandidate(int, const Rect16&, int) {}

ISignRecognizer& SignRecognizer() { return *g_pSigns; }
ISignRecognizer* SetSignRecognizer(ISignRecognizer* recognizer) {
  ISignRecognizer* previous = g_pSigns;
  g_pSigns = recognizer ? recognizer : &g_defaultSigns;
  return previous;
}

IPageRecognizer& PageRecognizer() { return *g_pPage; }
IPageRecognizer* SetPageRecognizer(IPageRecognizer* recognizer) {
  IPageRecognizer* previous = g_pPage;
  g_pPage = recognizer ? recognizer : &g_defaultPage;
  return previous;
}

}  // namespace vuvoze
