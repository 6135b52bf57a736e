#include "store/score_editor_bridge.h"

namespace vuvoze {
namespace {

IScoreEditorBridge g_InertEditorBridge;
IScoreEditorBridge* g_pEditorBridge = &g_InertEditorBridge;

}  // namespace

int IScoreEditorBridge::SortRecordIntoPlace(CStoreContext&, int, int, int, int) { return 0; }
int IScoreEditorBridge::MeasureTextObject(CStoreContext&, int, int) { return -1; }
void IScoreEditorBridge::LayoutLyrics(ScoreHeader*, int) {}

IScoreEditorBridge& ScoreEditorBridge() { return *g_pEditorBridge; }

IScoreEditorBridge* SetScoreEditorBridge(IScoreEditorBridge* bridge) {
  IScoreEditorBridge* previous = g_pEditorBridge;
  g_pEditorBridge = bridge ? bridge : &g_InertEditorBridge;
  return previous;
}

}  // namespace vuvoze
