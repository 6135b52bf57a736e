#include "recognition/driver/beam_list.h"

#include "platform/core/service_slot.h"

namespace vuvoze {

namespace {
IBeamList g_InertBeamList;
ServiceSlot<IBeamList> g_BeamList("IBeamList", &g_InertBeamList);
}  // namespace

int IBeamList::BuildBeams(CPageRecognizer&) { return 0; }

IBeamList& BeamList() { return g_BeamList.Get(); }
IBeamList* SetBeamList(IBeamList* beams) { return g_BeamList.Install(beams); }

}  // namespace vuvoze
