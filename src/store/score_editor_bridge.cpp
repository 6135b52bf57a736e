#include "store/score_editor_bridge.h"
#include "platform/core/service_slot.h"

#include "store/staff_scanners.h"
#include "store/store_blocks.h"
#include "store/store_context.h"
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
bool IScoreEditorBridge::CanSoundInsertedNote(ScoreHeader*) { return false; }
int IScoreEditorBridge::LayoutClef(CStoreContext&, int, int, int) { return -1; }
int IScoreEditorBridge::LayoutKeySignature(CStoreContext&, int, int, int) { return -1; }
int IScoreEditorBridge::LayoutTimeSignature(CStoreContext&, int, int, int) { return -1; }
void IScoreEditorBridge::LayoutBeamGroup(CStoreContext&, int, int, int) {}
int IScoreEditorBridge::ShapeTie(CStoreContext&, int, int, Point, Point, bool) { return -1; }
int IScoreEditorBridge::ShapeSlur(CStoreContext&, int, int, const Rect&, int, const Rect*) { return -1; }
int IScoreEditorBridge::InsertTie(CStoreContext&, int, int, int, int* ids) {
  if (ids) ids[0] = ids[1] = ids[2] = -1;
  return 0;
}

CStoreContext* FindEditorContext(ScoreHeader* h) {
  return h ? ScoreEditorBridge().FindContext(h) : nullptr;
}

namespace {

// Layout modes: the automatic one, and the beam group's preferred stem directions.
constexpr int kBeamModeAuto = 1;
constexpr int kBeamModeDown = 2;
constexpr int kBeamModeUp = 3;

}  // namespace

int EditorLayoutChord(ScoreHeader* h, int column) {
  CStoreContext* context = FindEditorContext(h);
  return context ? ScoreEditorBridge().LayoutChord(*context, column, kBeamModeAuto, kEditRow, 0) : -1;
}

int EditorLayoutClef(ScoreHeader* h, int offset, int x) {
  CStoreContext* context = FindEditorContext(h);
  return context ? ScoreEditorBridge().LayoutClef(*context, offset, x, kEditRow) : -1;
}

int EditorLayoutKeySignature(ScoreHeader* h, int offset, int x, int row) {
  CStoreContext* context = FindEditorContext(h);
  return context ? ScoreEditorBridge().LayoutKeySignature(*context, offset, x, row) : -1;
}

int EditorLayoutRecord(ScoreHeader* h, int offset, int x, int row) {
  CStoreContext* context = FindEditorContext(h);
  return context ? ScoreEditorBridge().LayoutTimeSignature(*context, offset, x, row) : -1;
}

void EditorLayoutBeamGroup(ScoreHeader* h, int stem, int direction) {
  CStoreContext* context = FindEditorContext(h);
  if (!context) return;
  const int mode = direction == 1 ? kBeamModeUp : direction == -1 ? kBeamModeDown : kBeamModeAuto;
  ScoreEditorBridge().LayoutBeamGroup(*context, stem, mode, kEditRow);
}

int EditorShapeTie(ScoreHeader* h, int begin, int end, Point from, Point to, bool below) {
  CStoreContext* context = FindEditorContext(h);
  return context ? ScoreEditorBridge().ShapeTie(*context, begin, end, from, to, below) : -1;
}

int EditorInsertTie(ScoreHeader* h, int first, int second, int direction, int* ids) {
  CStoreContext* context = FindEditorContext(h);
  if (!context) {
    if (ids) ids[0] = ids[1] = ids[2] = -1;
    return 0;
  }
  return ScoreEditorBridge().InsertTie(*context, first, second, direction, ids);
}

int EditorShapeSlur(ScoreHeader* h, int begin, int end, const Rect& chords, int side, const Rect* ends) {
  CStoreContext* context = FindEditorContext(h);
  return context ? ScoreEditorBridge().ShapeSlur(*context, begin, end, chords, side, ends) : -1;
}

int EditorCountStaffWork(ScoreHeader* h, int row) {
  CStoreContext* context = FindEditorContext(h);
  return context ? CStaffScanner(context, row).CountScoreStaves() : -1;
}

int StoreGetRowPosition(ScoreHeader* h, int row) {
  CStoreContext* context = FindEditorContext(h);
  return context ? int(context->GetRowPosition(row)) : -1;
}

int StoreGetNextSystemStaff(ScoreHeader* h, uint32_t pos, uint32_t* out, bool byPartStaff, int row) {
  CStoreContext* context = FindEditorContext(h);
  return context ? context->GetNextSystemStaff(pos, out, byPartStaff, row) : -1;
}

bool CanSoundInsertedNote(ScoreHeader* h) { return ScoreEditorBridge().CanSoundInsertedNote(h); }

IScoreEditorBridge& ScoreEditorBridge() { return g_EditorBridge.Get(); }

IScoreEditorBridge* SetScoreEditorBridge(IScoreEditorBridge* bridge) { return g_EditorBridge.Install(bridge); }

}  // namespace vuvoze
