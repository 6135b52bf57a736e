#include "store/score_editor_bridge.h"

#include "store/store_blocks.h"
#include "store/store_limits.h"

namespace vuvoze {
namespace {

IScoreEditorBridge g_InertEditorBridge;
IScoreEditorBridge* g_pEditorBridge = &g_InertEditorBridge;

}  // namespace

int IScoreEditorBridge::SortRecordIntoPlace(CStoreContext&, int, int, int, int) { return 0; }
int IScoreEditorBridge::MeasureTextObject(CStoreContext&, int, int) { return -1; }
void IScoreEditorBridge::LayoutLyrics(ScoreHeader*, int) {}
CStoreContext* IScoreEditorBridge::FindContext(ScoreHeader*) { return nullptr; }
int IScoreEditorBridge::LayoutChord(CStoreContext&, int, int, int, int) { return -1; }
int IScoreEditorBridge::LayoutTempoMark(CStoreContext&, int, int, int, int) { return -1; }
int IScoreEditorBridge::FitTaggedSymbol(CStoreContext&, uint32_t, int) { return -1; }
bool IScoreEditorBridge::CanSoundInsertedNote() { return false; }

int EditorLayoutChord(ScoreHeader* h, int column) {
  if (!h) h = GetCurrentScoreHeader(GetCurrentStore());
  CStoreContext* context = h ? ScoreEditorBridge().FindContext(h) : nullptr;
  return context ? ScoreEditorBridge().LayoutChord(*context, column, 0, kEditRow, 0) : -1;
}

bool CanSoundInsertedNote() { return ScoreEditorBridge().CanSoundInsertedNote(); }

IScoreEditorBridge& ScoreEditorBridge() { return *g_pEditorBridge; }

IScoreEditorBridge* SetScoreEditorBridge(IScoreEditorBridge* bridge) {
  IScoreEditorBridge* previous = g_pEditorBridge;
  g_pEditorBridge = bridge ? bridge : &g_InertEditorBridge;
  return previous;
}

}  // namespace vuvoze
