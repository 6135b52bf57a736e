/*
 * Provides the store's access point to the tempo controller; while no bridge is installed, calls
 * land on an inert object that answers 0.
 */
#include "store/score_controller_bridge.h"
#include "platform/core/service_slot.h"

namespace vuvoze {
namespace {

// Defined ahead of the slot, which takes its address as the default.
IScoreControllerBridge g_InertControllerBridge;
ServiceSlot<IScoreControllerBridge> g_ControllerBridge("IScoreControllerBridge", &g_InertControllerBridge);

}  // namespace

int IScoreControllerBridge::RenumberScoreTempoEvents(ScoreHeader*, int, int) { return 0; }

IScoreControllerBridge& ScoreControllerBridge() { return g_ControllerBridge.Get(); }

IScoreControllerBridge* SetScoreControllerBridge(IScoreControllerBridge* bridge) {
  return g_ControllerBridge.Install(bridge);
}

}  // namespace vuvoze
