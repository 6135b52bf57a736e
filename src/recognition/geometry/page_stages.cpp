#include "recognition/geometry/page_stages.h"
#include "platform/core/service_slot.h"

#include "recognition/geometry/page_buffers.h"

namespace vuvoze {

namespace {
IPageStages g_defaultStages;
ServiceSlot<IPageStages> g_Stages("IPageStages", &g_defaultStages);
IRecognitionNeighbours g_defaultNeighbours;
ServiceSlot<IRecognitionNeighbours> g_Neighbours("IRecognitionNeighbours", &g_defaultNeighbours);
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

IPageStages& PageStages() { return g_Stages.Get(); }
IPageStages* SetPageStages(IPageStages* stages) { return g_Stages.Install(stages); }

IRecognitionNeighbours& RecognitionNeighbours() { return g_Neighbours.Get(); }
IRecognitionNeighbours* SetRecognitionNeighbours(IRecognitionNeighbours* neighbours) {
  return g_Neighbours.Install(neighbours);
}

}  // namespace vuvoze
