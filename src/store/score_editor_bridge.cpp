/*
 * Gives each editor service a do-nothing answer, so a context without an editor can make the same
 * calls as one with it. Layout and shaping calls answer -1, meaning no offset was produced.
 * SortRecordIntoPlace answers 0 instead, which its callers read as a record that did not move.
 */
#include "store/score_editor_bridge.h"

namespace vuvoze {

int IScoreEditorBridge::SortRecordIntoPlace(CStoreContext&, int, int, int, int) { return 0; }
int IScoreEditorBridge::MeasureTextObject(CStoreContext&, int, int) { return -1; }
void IScoreEditorBridge::LayoutLyrics(CStoreContext&, int) {}
int IScoreEditorBridge::LayoutChord(CStoreContext&, int, int, int, int) { return -1; }
int IScoreEditorBridge::LayoutTempoMark(CStoreContext&, int, int, int, int) { return -1; }
int IScoreEditorBridge::FitTaggedSymbol(CStoreContext&, uint32_t, int) { return -1; }
bool IScoreEditorBridge::CanSoundInsertedNote(CStoreContext&) { return false; }
int IScoreEditorBridge::LayoutClef(CStoreContext&, int, int, int) { return -1; }
int IScoreEditorBridge::LayoutKeySignature(CStoreContext&, int, int, int) { return -1; }
int IScoreEditorBridge::LayoutTimeSignature(CStoreContext&, int, int, int) { return -1; }
void IScoreEditorBridge::LayoutBeamGroup(CStoreContext&, int, int, int) {}
int IScoreEditorBridge::ShapeTie(CStoreContext&, int, int, Point, Point, bool) { return -1; }
int IScoreEditorBridge::ShapeSlur(CStoreContext&, int, int, const Rect&, int, const Rect*) { return -1; }
// All three outputs are written although no tie is made, so a caller that ignores the result still
// finds no stale offsets.
int IScoreEditorBridge::InsertTie(CStoreContext&, int, int, int, int* ids) {
  if (ids) ids[0] = ids[1] = ids[2] = -1;
  return 0;
}

IScoreEditorBridge& InertEditorServices() {
  // Stateless: every call answers the same.
  static IScoreEditorBridge inert;
  return inert;
}

}  // namespace vuvoze
