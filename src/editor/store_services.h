#pragma once
// What the editor does for the notation store: the chord layout, the tempo-mark layout, the
// fitting of palette marks to their glyphs, the sounding of entered notes and the layout of
// signatures, beams, ties and slurs. Every score editor's context carries these services; a
// tool or test that works on a score without a document hands them to the context it makes.

//
// This is the least of these services that the store's operations need today; the editor's
// full chord layout (heads, accidentals, brackets) grows here.

#include <cstdint>

#include "store/score_editor_bridge.h"

namespace vuvoze {

class CStoreContext;

// Sets the rectangle of the tempo mark at `offset`: 8 line spaces wide, from 4 spaces above
// the staff to 1 space above; with `staffX` set x is a staff x used as it is, else a page x
// moved 4 line spaces left. The offset; -1 for a negative offset or no tempo mark there.
int LayoutTempoMark(CStoreContext& context, int row, int offset, int x, bool staffX);
// On row 0's staff: the record at `offset` sized to the glyph of the palette mark its tag and
// value byte (+16) name, anchored at half its width. The offset; -1 when there is no record
// or no such palette mark.
int FitTaggedSymbol(CStoreContext& context, uint32_t tag, int offset);

// Flags of a score editor's edit state (CScoreEditor::m_dwEditState): an entered note is
// sounded while kEditStateSoundNotes is set and the program's option "Sound tone when
// inserting notes" is on; kEditStateStepDrawing asks drawing to stop after each record (step
// drawing, a debugging aid).
constexpr uint32_t kEditStateSoundNotes = 0x4000;
constexpr uint32_t kEditStateStepDrawing = 0x08;

// The store's editor bridge implemented by the editor.
class CEditorStoreServices : public IScoreEditorBridge {
 public:
  int MeasureTextObject(CStoreContext& context, int row, int offset) override;
  void LayoutLyrics(CStoreContext& context, int row) override;
  int LayoutChord(CStoreContext& context, int column, int mode, int row, int position) override;
  int LayoutTempoMark(CStoreContext& context, int row, int offset, int x, int flag) override;
  int FitTaggedSymbol(CStoreContext& context, uint32_t tag, int offset) override;
  bool CanSoundInsertedNote(CStoreContext& context) override;
  int LayoutClef(CStoreContext& context, int offset, int x, int row) override;
  int LayoutKeySignature(CStoreContext& context, int offset, int x, int row) override;
  int LayoutTimeSignature(CStoreContext& context, int offset, int x, int row) override;
  void LayoutBeamGroup(CStoreContext& context, int stem, int mode, int row) override;
  int ShapeTie(CStoreContext& context, int begin, int end, Point from, Point to, bool below) override;
  int ShapeSlur(CStoreContext& context, int begin, int end, const Rect& chords, int side, const Rect* ends) override;
  int InsertTie(CStoreContext& context, int first, int second, int direction, int* ids) override;
};

// The editor's services (stateless: one instance serves every score).
IScoreEditorBridge& EditorStoreServices();

}  // namespace vuvoze
