#pragma once
// A score for the tests of chord, note and articulation edits: two systems of two staves (40
// high, 100 apart), each staff with a treble clef and barlines at 500 and 1000 entered across
// the system; on the first system's first staff a quarter at 200 (position 130, stem up), a
// chord of two notes at 300 (130 and 134), a dynamic at 350 and a column of two stems at 400
// (an up stem at 134 and a down stem at 126); the quarter has a staccato and its note a flat;
// a whole-measure rest in the second measure of
// the first system on both staves; on its second staff a quarter at 200. Every chord is laid
// out by the store's stem layout, so that points find its heads; the barlines are tidied and
// the measures numbered, so that a restore of a system changes nothing in them. Row 0 stands
// on the first staff of the first system. The score's context carries a stand-in for the
// editor's services, as the score document's editor's context carries the editor's own.

#include <memory>

#include "store/editor_bridge_fake.h"
#include "store/staff_builder.h"
#include "store/store_test.h"

namespace vuvoze::test {

class EditScore {
 public:
  static constexpr int kUp = 0x08, kDown = 0x04;

  EditScore() : score({.systems = 2, .staves = 2}), h(score.header), context(score.store, score.header) {
    context.SetEditor(&editor);
    ok = Build();
  }

  // The page y of a staff position on staff t of system 0.
  int YOf(int position, int staff = 0) const { return 100 * staff + 40 - 5 * (position - 128); }
  // The page point of the head of a note of an up stem at x (the head lies left of it).
  Point Head(int x, int position, int staff = 0) const { return {x + 2, YOf(position, staff)}; }
  // The page point at the middle of the whole-measure rest's stem on row 0's staff.
  Point Rest() {
    const SymbolRecord* column = SeekColumnAtX(h, kEditRow, 750);
    if (!column) return {};
    const Rect16 r = Record(GetRecordOffset(h, kEditRow) + 24)->m_rcBounds;
    const Rect16 staff = h->m_aRow[kEditRow].m_pStaff->m_rcStaff;
    return {staff.left + (r.left + r.right) / 2, staff.top + (r.top + r.bottom) / 2};
  }
  // Row 0 on staff t of system s.
  bool Enter(int staff, int system = 0) { return EnterStaff(h, kEditRow, 0, 0, system, staff); }
  SymbolRecord* Record(int offset, int row = kEditRow) const {
    return reinterpret_cast<SymbolRecord*>(h->m_aRow[row].m_pStaff->RecordArea() + offset);
  }
  // Lays out the column at `column` on row 0's staff as the editor's chord layout does.
  void LayoutColumn(int column) {
    CVrteCursor chord(&context, kEditRow, column);
    for (int s = chord.StepStem(0); s >= 0; s = chord.NextStem()) {
      const SymbolRecord* r = Record(s);
      CStemCursor(&context, kEditRow, s).LayoutAt(r->m_rcBounds.left + r->m_nAnchorOffset, 0, column, 0);
    }
    chord.LayoutStems(0, 0);
    // The column covers its stems, as the editor's chord layout leaves it.
    Rect16 box;
    box.SetEmpty();
    for (int s = chord.StepStem(0); s >= 0; s = chord.NextStem()) box.Union(Record(s)->m_rcBounds);
    if (box.left <= box.right) Record(column)->m_rcBounds = box;
  }
  // A chord entered at x; its column (laid out).
  int Chord(int x, int position, int flags, int staff = 0, int voice = kAnyVoice) {
    const int column = InsertChord(context, {x, YOf(position, staff)}, 4, 0, flags, true, 0, voice, false);
    if (column > 0) LayoutColumn(column);
    return column;
  }

  TestScore score;
  ScoreHeader* h;
  CStoreContext context;
  RecordingEditorBridge editor;
  bool ok = false;

 private:
  bool Build() {
    if (!score.ok()) return false;
    for (int s = 0; s < 2; ++s) {
      for (int t = 0; t < 2; ++t) {
        if (!Enter(t, s)) return false;
        SymbolRecord* clef = CreateRecordAtX(h, kEditRow, 10, 18, SK_CLEF);
        if (!clef) return false;
        SetRecU8(clef, 16, 1);
        clef->m_rcBounds = Rect16(5, 0, 25, 40);
      }
      if (!Enter(0, s)) return false;
      const int top = h->m_aRow[kEditRow].m_pStaff->m_rcStaff.top;
      if (InsertBarline(h, {500, top + 20}, 129) < 0 || InsertBarline(h, {1000, top + 20}, 129) < 0) return false;
    }
    if (!Enter(0)) return false;
    const int first = Chord(200, 130, kUp);
    if (first <= 0) return false;
    SetRecU8(Record(first + 24), 21, 0x80);       // a staccato above
    SetRecU8(Record(first + 24 + 36), 12, 0x20);  // a flat
    const int two = Chord(300, 130, kUp);
    if (two <= 0 || AddNoteToChord(context, {300, YOf(134)}, 0) <= 0) return false;
    LayoutColumn(two);
    if (!CreateRecordAtX(h, kEditRow, 350, 18, SK_DYNAMIC)) return false;
    if (Chord(400, 134, kUp, 0, 0) <= 0) return false;
    const int pair = Chord(400, 126, kDown, 0, 1);
    if (pair <= 0) return false;
    if (InsertChord(context, {700, YOf(130)}, 0x81, 0, 0, false, 0, kAnyVoice, false) < 0) return false;
    for (int t = 0; t < 2; ++t) {
      if (!Enter(t)) return false;
      const SymbolRecord* rest = SeekColumnAtX(h, kEditRow, 750);
      if (!rest || rest->m_dwTag != kTagChordColumn) return false;
      LayoutColumn(GetRecordOffset(h, kEditRow));
    }
    if (!Enter(1) || Chord(200, 130, kUp, 1) <= 0) return false;
    if (!Enter(0)) return false;
    if (UpdateBarlines(h, kDepthPart, true) != 0) return false;
    return Enter(0);
  }
};

}  // namespace vuvoze::test
