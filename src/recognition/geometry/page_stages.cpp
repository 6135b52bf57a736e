#include "recognition/geometry/page_stages.h"

#include "recognition/geometry/page_buffers.h"

namespace vuvoze {

namespace {
IPageStages g_defaultStages;
IPageStages* g_pStages = &g_defaultStages;
IRecognitionNeighbours g_defaultNeighbours;
IRecognitionNeighbours* g_pNeighbours = &g_defaultNeighbours;
}  // namespace

int IPageStages::FindBarlines(ScoreHeader*) {
  for (BarlineTable* t : {g_pBarlineTable, g_pSpaceBarlineTable})
    if (t)
      for (BarlineBlock& b : t->staff) b.setCount(1);
  return 1;
}

int IPageStages::WriteSystemsAndStaves(CScoreStore*, ScoreHeader*, StavesTable*) { return 1; }

int IPageStages::AssembleRowBarlines(ScoreHeader*, StavesTable*, BarlineTable*, int) { return 1; }

int IRecognitionNeighbours::StartTextRecognition(const uint8_t*, int, int) { return 1; }
int IRecognitionNeighbours::CollectTextAreas() { return 1; }
void IRecognitionNeighbours::EndTextRecognition() {}

bool IRecognitionNeighbours::EnableMidiSync(bool on) {
  const bool previous = m_bMidiSync;
  m_bMidiSync = on;
  return previous;
}

bool IRecognitionNeighbours::IsMidiSyncEnabled() const { return m_bMidiSync; }

IPageStages& PageStages() { return *g_pStages; }
IPageStages* SetPageStages(IPageStages* stages) {
  IPageStages* previous = g_pStages;
  g_pStages = stages ? stages : &g_defaultStages;
  return previous;
}

IRecognitionNeighbours& RecognitionNeighbours() { return *g_pNeighbours; }
IRecognitionNeighbours* SetRecognitionNeighbours(IRecognitionNeighbours* neighbours) {
  IRecognitionNeighbours* previous = g_pNeighbours;
  g_pNeighbours = neighbours ? neighbours : &g_defaultNeighbours;
  return previous;
}

}  // namespace vuvoze
