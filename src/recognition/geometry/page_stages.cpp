/*
 * Gives recognition one current set of text stages, a default that reports success or an installed
 * replacement, so callers need no case for absent text recognition.
 */
#include "recognition/geometry/page_stages.h"

#include "platform/core/service_slot.h"

namespace vuvoze {

namespace {
// Defined before the slot that takes its address, so it is constructed first and destroyed last.
IRecognitionNeighbours g_defaultNeighbours;
ServiceSlot<IRecognitionNeighbours> g_Neighbours("IRecognitionNeighbours", &g_defaultNeighbours);
}  // namespace

int IRecognitionNeighbours::StartTextRecognition(const uint8_t*, int, int) { return 1; }
int IRecognitionNeighbours::CollectTextAreas() { return 1; }
void IRecognitionNeighbours::EndTextRecognition() {}

IRecognitionNeighbours& RecognitionNeighbours() { return g_Neighbours.Get(); }
IRecognitionNeighbours* SetRecognitionNeighbours(IRecognitionNeighbours* neighbours) {
  return g_Neighbours.Install(neighbours);
}

}  // namespace vuvoze
