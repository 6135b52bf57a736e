#include "store/score_editor_bridge.h"
#include "platform/core/service_slot.h"

#include "store/store_blocks.h"
#include "store/store_limits.h"

namespace vuvoze {
namespace {

IScoreEditorBridge g_InertEditorBridge;
ServiceSlot<IScoreEditorBridge> g_EditorBridge("IScoreEditorBridge", &g_InertEditorBridge);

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

IScoreEditorBridge& ScoreEditorBridge() { return g_EditorBridge.Get(); }

IScoreEditorBridge* SetScoreEditorBridge(IScoreEditorBridge* bridge) { return g_EditorBridge.Install(bridge); }

}  // namespace vuvoze
