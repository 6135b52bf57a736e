#include "store/score_controller_bridge.h"

namespace vuvoze {
namespace {

IScoreControllerBridge g_InertControllerBridge;
IScoreControllerBridge* g_pControllerBridge = &g_InertControllerBridge;

}  // namespace

int IScoreControllerBridge::RenumberScoreTempoEvents(ScoreHeader*, int, int) { return 0; }

IScoreControllerBridge& ScoreControllerBridge() { return *g_pControllerBridge; }

IScoreControllerBridge* SetScoreControllerBridge(IScoreControllerBridge* bridge) {
  IScoreControllerBridge* previous = g_pControllerBridge;
  g_pControllerBridge = bridge ? bridge : &g_InertControllerBridge;
  return previous;
}

}  // namespace vuvoze
