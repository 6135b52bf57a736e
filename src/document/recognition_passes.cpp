#include "document/recognition_passes.h"

namespace vuvoze {

bool IRecognitionPasses::SpellChordSymbols(CScoreContext&) { return false; }
void IRecognitionPasses::RunChordRepair(CScoreContext&) {}
void IRecognitionPasses::RunSignatureClear(CScoreContext&) {}
void IRecognitionPasses::RunSystemEdgeSlurs(CScoreContext&) {}
void IRecognitionPasses::RunSlurBeams(CScoreContext&) {}
void IRecognitionPasses::RunUnisonAccidentals(CScoreContext&) {}
bool IRecognitionPasses::JoinVoices(CEMFDoc&, int) { return false; }
void IRecognitionPasses::PostProcessSlurs(CScoreContext&) {}

namespace {
IRecognitionPasses g_NoRecognitionPasses;
}  // namespace

ServiceSlot<IRecognitionPasses> g_RecognitionPasses("IRecognitionPasses", &g_NoRecognitionPasses);

}  // namespace vuvoze
