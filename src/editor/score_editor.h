#pragma once
// CScoreEditor: the score editor of a score document, a score context with the editor's
// interactive state: the palettes it edits with, the Edit Shape gesture, the drag-move of
// selected chords, the voice of the voice buttons.
//
// Index
//   score_editor.cpp      construction, views and palettes, drawing state
//   tool_picker.cpp       the tool of a Ctrl+clicked symbol, stem click-selection
//   tool_dispatch.cpp     ApplyToolAndUpdate: the palette families and the update after an edit
//   symbol_hiding.cpp     Delete Any
//   shape_edit.cpp        the Edit Shape gesture: catch, drag, write back, cancel
//   note_change.cpp       a note moved to the pitch under the mouse, the Cluster tool
//   note_tools.cpp        the note, rest and accidental tools
//   drag_move.h           CSymbolDragMove, the drag-move of selected chords
//   drag_trackers.h       the drag trackers the score view embeds
//   text_tools.cpp        the Text and Lyric tools, the edit of a text or lyric on the page
//   lyric_typing.cpp      the syllable keys of a lyric edit (TypeTextChar)
//
// Points are page units of row 0's page. While an Edit Shape item is caught or the drag-move
// holds chords an operation is pending: the undo bracket then does nothing, so that the whole
// gesture is one undo step opened at the press and closed at the release.

#include <array>
#include <functional>
#include <vector>

#include "editor/drag_move.h"
#include "editor/follow_queue.h"
#include "editor/inplace_text_editor.h"
#include "editor/palette_state.h"
#include "editor/score_drawer.h"
#include "platform/core/ui.h"
#include "scorecontext/score_context.h"

namespace vuvoze {

class CZoomRatio;

// What a caller may hand to the re-pagination: with one, a system may reach into the bottom
// margin of its page; with the count flag set, the score-parts and the systems of the current
// part are counted in the first two fields. The other fields are the callers'.
struct RepaginationInfo {
  explicit RepaginationInfo(bool countFlag) : m_nCountFlag(countFlag ? 1 : 0) {}
  int32_t m_nParts = -1;
  int32_t m_nSystems = -1;
  int32_t m_nValue2 = -1;
  int32_t m_nValue3 = -1;
  int32_t m_nValue4 = -1;
  int32_t m_nCountFlag;
};

// Message 119: a system is higher than page `pageNumber`; true when the user lets the page
// grow (OK).
bool WarnSystemTooHigh(int pageNumber);

// What the editor reads of a score view that shows its score.
class IEditorView {
 public:
  virtual ~IEditorView() = default;
  // Whether the user is dragging with the mouse in the view (a button pressed in the score
  // and not yet released).
  virtual bool IsDragging() const = 0;
  // The view's automatic-placement flag: whether the marks a tool enters are placed clear of
  // the music by the editor rather than left where the user put them.
  virtual bool PlacesMarksAutomatically() const { return false; }
};

// The result codes of a tool routine (and of the dispatcher).
enum ToolResult : int {
  kToolNoFamily = -1,  // the id belongs to no family
  kToolNothing = 0,    // nothing changed
  kToolChangedRecord = 1,
  kToolChangedStaff = 2,
  kToolChangedSystem = 3,
  kToolChangedAll = 4,  // changed; the view redraws all of itself
};

// The states of the Edit Shape gesture.
enum ShapeState : int { kShapeOff = 0, kShapeArmed = 1, kShapeDragWhole = 2, kShapeDragHandle = 3 };

// The length of the guitar-chord template a picked chord symbol is copied into.
constexpr int kGuchRecordBytes = 72;

class CScoreEditor : public CScoreContext {
 public:
  // Builds the editor on a score (the header may be null: the live version is set later).
  CScoreEditor(CScoreStore* store, ScoreHeader* header);
  ~CScoreEditor() override;

  bool IsOperationPending() const override { return m_nShapeItem != -1 || m_dragMove.IsActive(); }
  // Closes the open undo step. Without commit the step is taken back: whatever the edit
  // changed before it gave up goes back to the bytes the step's beginning saved, and no step
  // is left in the history (an edit that fails leaves no change).
  void EndUndo(bool commit) override;
  // Takes back the open undo step now, whatever an operation pending says (the gesture's own
  // step, at Escape). False when no step was open or it could not be taken back.
  bool TakeBackUndoStep();

  // The score views showing this editor's score tell it they exist, and that they are gone.
  void AttachView(IEditorView* view);
  void DetachView(IEditorView* view);
  // Whether a drag is in progress in one of the editor's score views; false without a view.
  bool IsViewDragging() const;
  // Whether a score view of the editor places new marks automatically; false without a view
  // (page recognition places what it finds itself).
  bool IsAutoPlacing() const;

  // The palettes the editor edits with (the view hands them over; null: none). The Edit
  // Shape gesture is armed when they stand in Edit Shape mode.
  void SetPalettes(IPaletteControl* palettes);
  IPaletteControl* Palettes() const { return m_pPalettes; }
  // The palette mode word; Insert alone without palettes (a routine called without a view).
  uint32_t GetPaletteMode() const;

  // What drawing shows of this editor's state: the palettes' mode, the insertion in progress
  // and the step-drawing trace.
  DrawEditState GetDrawEditState() const;
  // The page the row stands on, drawn as the score views show it (score_drawer.h). True.
  bool DrawPage(int row, CDrawContext& dc, const CZoomRatio& zoom, bool highlightCurrent);

  // Pours the systems of source (a structure edit's work copy, walked with its row 3) part
  // by part into this editor's score, a new and empty header version: systems are stacked
  // from each page's top margin, a system that does not fit opens a new page, and every
  // system and staff gets its rectangle from the page format, its staff list and the stave
  // templates. A system higher than a page enlarges the page after asking (message 119).
  // False when the user cancelled that question, or when a copy failed at a limit of the
  // store (reported with message 24735): the caller then takes the whole edit back.
  bool Repaginate(CScoreContext& source, RepaginationInfo* info);

  // ---- the press (tool_picker.cpp) ---------------------------------------------------------
  // Ctrl+click: the palette tool of the symbol under the page point of the row (geometry:
  // row 0's staff), selected after clearing every tool, and Insert mode. False when nothing
  // of a kind with a tool lies there (the mode is then left unchanged).
  bool PickToolAtPoint(int row, int x, int y, const CStaffGeometry* geometry);
  // A press in Insert mode with a multi-stem tool: toggles the stem at the page point. -1
  // nothing done; 0 deselected; 1 selected on a page that held no selection; 2 added to the
  // selection of its staff. *rectOut (when given) the stem's page rectangle.
  int ClickSelectStem(int x, int y, Rect* rectOut);
  // The system and staff of row 0 when a stem click-selection started on an empty page.
  int m_aStemSelectStaff[2] = {-1, -1};
  // The anchor picked with M held: its staff (row 0's position at staff depth) and point.
  bool m_bSpannerAnchor = false;
  uint32_t m_nSpannerStaff = 0;
  Point m_ptSpannerAnchor{};

  // ---- spanners by their anchor (spanner_anchor.cpp) -----------------------------------------
  // A press with M held and a spanner tool: the first pick at a page point of row 0's staff
  // makes the chord there the spanner's anchor (selected, *redraw its rectangle; 1); the next
  // pick on the same staff selects the chords from the anchor to the point and answers 2: the
  // insertion at the point that follows runs the spanner from the anchor to it. -1 when
  // nothing was picked (no chord under the first pick). A pick on another staff begins anew.
  int PickSpannerAnchor(Point page, Rect* redraw);
  // Whether a new note's stem at the page point of the staff of geometry goes down (the
  // other way from the up-stem a note tool's cursor shows), as the note tool would enter it
  // with the left button and the palettes' stem option.
  bool StemSideAt(const CStaffGeometry& geometry, int x, int y) const;
  // Forgets a picked anchor (M let go).
  void ForgetSpannerAnchor() { m_bSpannerAnchor = false; }
  bool HasSpannerAnchor() const { return m_bSpannerAnchor; }

  // ---- the palette families (tool_dispatch.cpp) ---------------------------------------------
  // A palette action at *rect (page units of row 0's page; its top-left corner is the point
  // of the action; a band the view hands over keeps its top below its bottom when it was
  // dragged upwards), run as one undo step with the beams and the staff's sequence brought up
  // to date afterwards. rect out: the area to redraw (empty: the whole view). True when
  // something changed.
  bool ApplyToolAndUpdate(int toolId, Rect* rect, const CZoomRatio* zoom);
  // The routine of the tool's family in the current edit mode; a ToolResult.
  int ApplyTool(int toolId, Rect* rect, const CZoomRatio* zoom);
  // Why the last ApplyTool of a tool in Insert, Change or Delete by Group changed nothing:
  // the id of a string whose %1 is the tool's name, for the view's status bar; 0 after a
  // change, or in the other modes.
  uint32_t m_nRefusal = 0;
  // A family routine refusing the action with a reason more precise than its family's.
  int Refuse(uint32_t why) {
    m_nRefusal = why;
    return kToolNothing;
  }
  // A family routine: the tool id, the rectangle of the action, the view's zoom.
  using FamilyRoutine = int (CScoreEditor::*)(int toolId, Rect* rect, const CZoomRatio* zoom);
  // The family of a tool id (its name and routine; the routine null while the family's tools
  // are not built); null when the id belongs to no family.
  struct ToolFamily {
    const char* name;
    FamilyRoutine routine;
  };
  static const ToolFamily* FindToolFamily(int toolId);
  // Every family in dispatch order.
  static const std::vector<ToolFamily>& ToolFamilies();
  // Whether the tool's symbols go beside the staff they belong to (marks, lines, texts, and
  // what acts on the note clicked), so that the staff nearest the press is theirs; false for
  // the tools whose symbols stand on the active staff's lines or verse lines (notes, rests,
  // clefs, signatures, barlines, lyrics) and for ids of no family.
  static bool ToolPlacesBesideStaff(int toolId);

  // ---- the note, rest and accidental tools (note_tools.cpp) ------------------------------------
  // A note or rest tool in Insert, Change or Delete by Group mode at the rectangle's top-left
  // corner; Edit Shape writes a moved chord back. A ToolResult.
  int ApplyNoteTool(int toolId, Rect* rect, const CZoomRatio* zoom);
  // An accidental tool: on the note under the point, else on a trill there, else on the
  // ornament of the nearest stem of the chord there. A ToolResult.
  int ApplyAccidentalTool(int toolId, Rect* rect, const CZoomRatio* zoom);
  // Whether the palettes hold the tool (or option) selected and enabled; false without them.
  bool IsPaletteToolActive(int id) const;

  // ---- the signature, barline and joining families ---------------------------------------------
  // Each is a FamilyRoutine: the tool id and the rectangle of the action (its top-left corner
  // the page point of a click; a dragged range keeps the corner it was dragged from first);
  // one undo step each; a ToolResult.
  //   clef_tool.cpp            clefs (the percussion clef moves the staff onto the drum channel)
  //   key_signature_tool.cpp   key signatures across the system
  //   time_signature_tool.cpp  time signatures across the system, the tempo of a 2/4 opening
  //   tie_tool.cpp             "Tie", "Multiple Tie"
  //   slur_tool.cpp            slurs over the chords of a dragged range
  //   tuplet_tool.cpp          tuplets of the stems in a dragged rectangle (also without a view)
  //   barline_tool.cpp         barlines across the system
  //   repeat_mark_tool.cpp     D.C., D.S., Fine, Segno, Coda and the measure repeat
  //   ending_tool.cpp          the start and end of alternative endings (also without a view)
  int ApplyClefTool(int toolId, Rect* rect, const CZoomRatio* zoom);
  int ApplyKeySignatureTool(int toolId, Rect* rect, const CZoomRatio* zoom);
  int ApplyTimeSignatureTool(int toolId, Rect* rect, const CZoomRatio* zoom);
  int ApplyTieTool(int toolId, Rect* rect, const CZoomRatio* zoom);
  int ApplySlurTool(int toolId, Rect* rect, const CZoomRatio* zoom);
  int ApplyTupletTool(int toolId, Rect* rect, const CZoomRatio* zoom);
  int ApplyBarlineTool(int toolId, Rect* rect, const CZoomRatio* zoom);
  int ApplyRepeatMarkTool(int toolId, Rect* rect, const CZoomRatio* zoom);
  int ApplyEndingTool(int toolId, Rect* rect, const CZoomRatio* zoom);
  // ---- the marks (dynamic_tools.cpp, mark_tools.cpp) ------------------------------------------
  //   ApplyDynamicTool     dynamics at the clicked point ("sf" and "sfz" before a chord's stem)
  //   ApplyTempoWordTool   tempo words at the clicked point
  //   ApplyHairpinTool     hairpins over the dragged range (also without a view: recognition
  //                        writes the hairpins it finds through it, in Insert mode)
  //   ApplyArticulationTool articulations, ornaments, dots, fermatas and bowings of a stem
  //   ApplyMarkTool        fingerings, rehearsal numbers, breath and pedal marks
  int ApplyDynamicTool(int toolId, Rect* rect, const CZoomRatio* zoom);
  int ApplyTempoWordTool(int toolId, Rect* rect, const CZoomRatio* zoom);
  int ApplyHairpinTool(int toolId, Rect* rect, const CZoomRatio* zoom);
  int ApplyArticulationTool(int toolId, Rect* rect, const CZoomRatio* zoom);
  int ApplyMarkTool(int toolId, Rect* rect, const CZoomRatio* zoom);
  // line_tools.cpp: over a dragged range (its first corner the point of a click)
  //   ApplyTextMarkTool    line marks: ottava, ritenuto, accelerando, decel., crescendo words
  //   ApplyPedalTool       pedal lines and their release marks
  //   ApplyTrillTool       trills of the chord at the range's corner
  //   ApplyArpeggioTool    arpeggios of the selected chords (one or two staves)
  //   ApplyGlissandoTool   the link of a stem to the next of its voice
  int ApplyTextMarkTool(int toolId, Rect* rect, const CZoomRatio* zoom);
  int ApplyPedalTool(int toolId, Rect* rect, const CZoomRatio* zoom);
  int ApplyTrillTool(int toolId, Rect* rect, const CZoomRatio* zoom);
  int ApplyArpeggioTool(int toolId, Rect* rect, const CZoomRatio* zoom);
  int ApplyGlissandoTool(int toolId, Rect* rect, const CZoomRatio* zoom);
  // metronome_tool.cpp: metronome marks through the Tempo dialog; ApplyMetronomeMark takes
  // the edit mode (Insert, Change, Delete by Group, Edit Shape, or Properties as Change)
  int ApplyMetronomeTool(int toolId, Rect* rect, const CZoomRatio* zoom);
  int ApplyMetronomeMark(uint32_t mode, Rect* rect);
  // chord_symbol_tool.cpp: chord symbols through the Guitar Chord dialog
  int ApplyGuitarChordTool(int toolId, Rect* rect, const CZoomRatio* zoom);
  // ---- the Properties mode (property_mode.cpp) -------------------------------------------------
  // The playback dialog of the symbol at the page point of row 0's staff (hairpins, crescendo
  // lines, accelerandos, decel., ritenutos, tempo words, dynamics, slurs, trills, chords,
  // arpeggios, tuplets); its result written into the symbol, every symbol of its kind (the whole
  // sequence is then built again) or the defaults of new symbols. kToolChangedRecord (or
  // kToolChangedStaff / kToolChangedSystem) for one symbol, kToolChangedAll for all of them,
  // kToolNothing for no symbol with properties, a missing end record or Cancel.
  int ShowPropertiesAtPoint(int x, int y);
  int EditTrillProperties(int x, int y);
  int EditStemProperties(int x, int y);
  int EditArpeggioProperties(int x, int y);
  // The Rhythmic Groups dialog on the tuplet at row 0's offset: its divisions and value, one
  // undo step of the staff. kToolChangedRecord, or kToolNothing for Cancel or numbers the
  // dialog does not offer.
  int EditTupletProperties(int offset);

  // After an edit that changed what the notes of row 0's staff play (dynamics, hairpins,
  // crescendo lines, playback properties): the staff's velocity graph drawn behind it loads
  // and draws again. Nothing unless the score views show such a graph.
  void RedrawStaffPanes();
  // After an edit of the score's tempo marks: the user is told once that a tempo graph drawn
  // behind the staves may be out of date (the warning can be silenced for good).
  void WarnTempoGraph();

  // The barline whose ending handle (a square of half the staff height at the top right of a
  // barline where an ending starts) holds the page point, on the first staves of row 0's
  // page: (system index << 16) | its offset; 0 when none.
  int FindEndingHandle(int x, int y);
  // True when a signature of the kind `tag` edited at page x of the row's staff stays within
  // its system: the row stands on the last system of its score-part, or a later signature of
  // the kind on the staff (x left of the last one's left edge) bounds what it reaches.
  bool IsLocalSignatureChange(int row, int x, uint32_t tag);

  // ---- Delete Any (symbol_hiding.cpp) ---------------------------------------------------------
  // Whatever symbol lies under the page point of row 0's staff is removed, groups as a
  // whole; a ToolResult.
  int DeleteAnyAtPoint(int x, int y);

  // ---- a note moved by the mouse (note_change.cpp) -----------------------------------------
  // The Change action on the note at the rectangle's top-left corner: the note moves to the
  // pitch under the point; a ToolResult.
  int ChangeNoteAtPoint(int toolId, const Rect* point);

  // ---- Edit Shape (shape_edit.cpp) ------------------------------------------------------------
  // The press: catches a handle or the whole of a symbol of row 0's staff at the page point
  // (geometry: row 0's staff at the view's zoom) and opens the gesture's undo step. *redraw
  // (page units) what to repaint. True when something was caught.
  bool BeginShapeEdit(int x, int y, Rect* redraw, const CStaffGeometry* geometry);
  // A move of the caught item to the page point; true when the view must repaint *redraw.
  // *clipped is set when a chord column's move was limited.
  bool TrackInsertion(int x, int y, Rect* redraw, const CStaffGeometry* geometry, uint8_t* clipped);
  // The release: writes the item back through its kind's tool in Edit Shape mode and closes
  // the undo step (kept open with keepUndoOpen). False when nothing was caught.
  bool FinishInsertion(Rect* redraw, bool keepUndoOpen, const CZoomRatio* zoom);
  // Escape, or a release outside the window: the caught item goes back to where the press
  // found it and the gesture leaves no undo step. False when nothing was caught.
  bool CancelShapeEdit(Rect* redraw);
  // True when the caught item's present rectangle keeps the limits of its kind; else false
  // with *correction (when given) the shift that brings it back, (0, 0) when none helps.
  bool MoveShapeItem(Point* correction);
  // The free range a chord column dragged sideways may take between its neighbours, for a
  // column whose arpeggio reaches other staves (companion: its arpeggio, or a cursor without
  // a record). False with *correction (when given) the shift that brings it back inside.
  bool CheckColumnMoveRange(const CVrteCursor& column, const CSymbolCursor& companion, int* correction);
  // The Edit Shape write-back every family shares: the caught record, moved, goes to its
  // place in x order and the staff is converted again. The ToolResult (the staff changed).
  int PlaceShapeItem();

  int32_t m_nShapeState = kShapeOff;
  Point m_ptShapePress;
  int32_t m_nShapeItem = -1;  // offset of the caught record in row 0's staff, -1 when none
  Rect16 m_rcShapeItem{0, 0, 0, 0};
  int32_t m_nShapeHandle = -1;
  int32_t m_nShapeTool = 0;

  // ---- texts and lyrics typed on the page (text_tools.cpp, lyric_typing.cpp) -------------------
  // An open edit holds an undo step (scope 512) of the edited staff from the press that opened
  // it to CommitTextEdit; its record is m_textEditor.m_nOffset of the staff whose position key
  // is m_textEditor.m_nRowKey.
  //
  // The Text tool: Insert makes a new text at the press (rect, page units) and edits it in
  // Change mode; Change edits the text under the point (none: back to the Insert mode the
  // tool left); Delete by Group deletes it; Edit Shape writes a moved text back. A ToolResult.
  int ApplyTextTool(int toolId, Rect* rect, const CZoomRatio* zoom);
  // The Lyric tool: Insert and Change edit the verse under the point (else verse 0 of the
  // chord column there); Delete by Group removes the column's lyric. A ToolResult.
  int ApplyLyricTool(int toolId, Rect* rect, const CZoomRatio* zoom);
  // A key (isChar false: a Qt key code with the modifiers) or a typed Windows-1252 character
  // (isChar true) of a lyric edit: the keys and characters that move between syllables,
  // verses and columns. 1 when taken (the view redraws), 0 when the in-place editor should
  // have it; Escape gives CommitTextEdit's result.
  int TypeTextChar(int row, int code, bool isChar, bool shift = false, bool ctrl = false);
  // Closes an open edit: the string goes into its record (a text emptied by the user is
  // deleted and leaves no undo step), the lyrics of the staff are laid out and the undo step
  // closed. 1 when an edit was closed, 0 when none was open. Every command that must not run
  // inside an edit calls it first.
  int CommitTextEdit();
  // A text record measured to its string (the edited one first takes the editor's string); the
  // editor's text box and redraw area follow the edited one. The offset; -1 for none.
  int MeasureTextObject(int row, int offset);
  // The edited chord column takes the editor's string and style; the redraw area of the edit
  // becomes the lyric band under the staff. The offset; -1 for -1.
  int MeasureLyricColumn(int row, int offset);
  // The font of the edited text or lyric at the zoom (null: page units).
  QFont TextEditFont(const CZoomRatio* zoom);
  // Whether the record at offset of the row is the one being edited.
  bool IsEditedRecord(int row, int offset);
  // The Text style dialog for the open edit (forSelection false; false when none is open) or
  // for the selected texts, with the edited verse as its example. On OK for a text: the
  // deleted styles removed, the text takes the chosen style, every text measured again; a
  // lyric keeps its style. True when the dialog ended with OK.
  bool EditTextStyle(bool forSelection);

  CInPlaceTextEditor m_textEditor;
  // The edit mode the Text tool left for Change when it made a new text (0: none).
  uint32_t m_nSavedMode = 0;
  // The edited text was made by this edit (emptied, it leaves no trace at all).
  bool m_bNewText = false;

  // ---- the rest of the interactive state --------------------------------------------------------
  // The voice the voice buttons choose while nothing is selected (1..5, 5 all voices).
  int32_t m_nVoice = 1;
  // The last guitar chord picked or inserted, the template of the next one.
  std::array<uint8_t, kGuchRecordBytes> m_guchTemplate{};
  CSymbolDragMove m_dragMove;
  uint32_t m_dwEditState = 0;  // kEditState... flags (editor/store_services.h)
  // The mouse buttons held by the press whose tool runs now (kMouseLeft, kMouseRight).
  unsigned m_nPressButtons = kMouseLeft;

  // ---- playback follow -------------------------------------------------------------------------
  // The chords and syllables lit while the score's sequence plays; drawing asks it.
  CFollowQueue m_followQueue;
  // The position of the last followed event, where row 0 goes when playback stops.
  ScorePos m_nFollowPosition = 0;

 private:
  // The Properties mode's change of every symbol of a kind in the score: one undo step of the
  // whole score (row 0 put back), after which the whole sequence is built again.
  // kToolChangedAll.
  int ChangeEverySymbol(const std::function<void()>& change);
  // After an edit of every staff of row 0's system (or of its measures): the system is
  // converted into the sequence now, while the dispatcher holds the sequence back, its
  // barlines are joined across the staves and the measures of the score-part are numbered
  // again; all before the undo step closes, so that Redo gives back what the edit left.
  void SettleSystemEdit();
  // The undo scope of a signature edit at page x: the system, or the whole score.
  int SignatureUndoScope(int x, uint32_t tag);
  // The Edit Shape write-back of a record that keeps its own place: true when the caught
  // record's move is accepted; a refused move gives it its press-time rectangle back.
  bool RestoreRefusedShapeMove();
  // Sets the hidden flag of the record of `tag` nearest page x on every staff of row 0's
  // system (row 0 is put back).
  void HideSystemRecordsAtX(uint32_t tag, int x);
  // The undo scope that a barline's move reaches: the whole score when stems are linked
  // across barlines in the system, else the system.
  int BarlineMoveScope();
  // Where the gesture's press found the caught record (restored by CancelShapeEdit).
  bool m_bShapeUndoOpen = false;

  std::vector<IEditorView*> m_views;
  IPaletteControl* m_pPalettes = nullptr;
};

}  // namespace vuvoze
