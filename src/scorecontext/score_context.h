#pragma once
// CScoreContext: the handle through which everything outside the notation store works on one
// score.
//
// A context binds a store to one version of its score header, owns the score's text styles
// and its graphical-controller objects, and wraps the store's functions so that each call
// first makes the store current. The score document's editor is a context; other code makes
// one on the stack (a structure edit points one at the work copy). Positions are cursor rows
// of the header (row 0 edits, rows 1-2 follow the views, row 3 walks) or packed ScorePos.
//
// Index
//   ScorePos, MakeScorePos, ErrorCheckMark, level codes         types
//   construction and destruction
//   accessors (GoToStaff ... SetCurrentSlot)                      thin wrappers of the store
//   InsertPart ... InsertStaff                                    structure with controller refresh
//   UnpackPosition ... GetStaffBand                               positions (score_positions.cpp)
//   BeginUndo, EndUndo                                            the undo bracket (undo_bracket.cpp)
//
// Accessors return what their store function returns, 16-bit results sign-extended, so "not
// that deep" is -1 (null, FALSE or an empty rectangle where stated). Setters require the row
// to be at the needed depth; callers check first. All contexts of a score share the header's
// rows: an operation that moves a row for its own purposes uses row 3 or a guard
// (row_guards.h) to put it back.
//
// A context never frees its store or header (the score document owns them) and must not
// outlive the header version it points at.

#include <cstdint>
#include <memory>
#include <utility>

#include "platform/core/geometry.h"
#include "scorecontext/score_controllers.h"
#include "scorecontext/tempo_buffer.h"
#include "store/row_guards.h"
#include "store/staff_frame.h"
#include "store/store.h"

namespace vuvoze {

class IProgramOptions;

// A score position packed into 32 bits, one byte per level: score-part in bits 24-31 (its low
// 5 bits the index), page 16-23, system 8-15, staff 0-7. Each byte is the low byte of the
// row's index, so an index of -1 packs as 255.
using ScorePos = uint32_t;
constexpr ScorePos MakeScorePos(int part, int page, int system, int staff) {
  return uint32_t(uint8_t(part)) << 24 | uint32_t(uint8_t(page)) << 16 | uint32_t(uint8_t(system)) << 8 |
         uint32_t(uint8_t(staff));
}
constexpr int ScorePosPart(ScorePos p) { return int(p >> 24); }
constexpr int ScorePosPage(ScorePos p) { return int(p >> 16 & 0xFF); }
constexpr int ScorePosSystem(ScorePos p) { return int(p >> 8 & 0xFF); }
constexpr int ScorePosStaff(ScorePos p) { return int(p & 0xFF); }
constexpr uint32_t kScorePosPartMask = 0x1F;  // score-part index bits of the top byte
constexpr int kRowKeyShift = 30;              // the row number in GetRowKey's form
// What MoveRowToPosition and DiffRowPosition return for a position of another score-part or a
// failed move.
constexpr int kPositionRefused = 0x8000;

// The measure that the error check reports, drawn highlighted on its staff.
struct ErrorCheckMark {
  int32_t m_nPart = 0;
  int32_t m_nPage = 0;
  int32_t m_nSystem = 0;
  int32_t m_nStaff = 0;
  int32_t m_nMeasure = 1;  // the measure index within that staff where the check stands
  int32_t m_nCleared = 1;  // 1 when the mark is clear
  uint8_t m_bShown = 0;
  Rect m_rcMeasure;  // page rectangle of the reported measure

  void Clear() { *this = ErrorCheckMark{}; }
};

// The depth codes as a table of five (Page Setup's scope list): the code at an index, 0 when
// out of range.
int LevelCodeAtIndex(int index);

// The page-heading flags of a score-part: what its first page shows above the music.
constexpr uint8_t kHeadingTitle = 0x01, kHeadingComposer = 0x02, kHeadingPartName = 0x04;
// The flag bits of a score-part laid out as its scanned page (no part-name column).
constexpr uint8_t kScannedLayoutBits = 0x0C;

class CScoreContext : public CStoreContext {
 public:
  // Built-in text styles, a clear error mark, the panes of this context, a new tempo buffer
  // attached to it (null when memory is exhausted), score-part 0, no undo step open; `editor`
  // the score editor's services (CStoreContext).
  CScoreContext(CScoreStore* store, ScoreHeader* header, IScoreEditorBridge* editor = kWithoutEditor);
  // Rebuilds the panes empty and deletes the tempo buffer; never frees store or header.
  ~CScoreContext() override;

  // ---- accessors --------------------------------------------------------------------------
  int GoToStaff(int row, int n);
  int GetStaffIndex(int row);
  int GetStaffCount(int row);
  PageFormat* GetPageFormat(int row);
  char* GetPageImageName(int row);
  int SetPageImageNumber(int row, int n);  // the old number
  ScorePart* GetPartBlock(int row);
  ScorePage* GetPageBlock(int row);
  ScoreSystem* GetSystemBlock(int row);
  StaffBlock* GetStaffBlock(int row);
  uint8_t* GetStaffRecords(int row);       // the record area; the row must stand on a staff
  uint8_t* GetStaffBlockInfo(int row);     // byte 2 of the staff block; null above staff depth
  bool GetSystemRect(int row, Rect* out);  // false with an empty rectangle when not that deep
  bool GetStaffRect(int row, Rect* out);
  void GetStaffOrigin(int out[2], int row);  // left and top of the staff; 0, 0 above staff depth
  void SetSystemRect(int row, const Rect* rect);
  void SetStaffRect(int row, const Rect* rect);
  PartStaves* GetPartStaves(int row);   // null above part depth
  int IsScorePartSelected(int row);     // bit 7 of the part's flags byte, 0 when none
  StaffList* GetRowStaffList(int row);  // the list in force for the row
  // Part-staff number of entry i of the list in force; -1 when out of range or no list.
  int GetStaffPart(int row, int i);
  // The first entry of that list showing part staff n; -1 when none.
  int FindStaffOfPart(int row, int n);
  // The lowest and highest measure number holding a selected record on the row's staff (any
  // record when its system is selected as a whole), packed high << 16 | low; 0 when none or
  // when the row stands on no staff. Records before the staff's first barline count in the
  // measure before the one that barline opens (measure 1 on a staff without barlines).
  int GetStaffSelectedMeasures(int row);
  // FindStaffOfPart, then the row enters that staff: its index, -1 when none, when the row is
  // not at a system, or when the move fails.
  int GoToStaffOfPart(int row, int n);
  void SetTitle(const char* s);  // at most 47 characters kept
  void SetComposer(const char* s);
  bool IsLastSystemOfPart(int row);
  bool IsLastStaff(int row);
  // Stored and shown measure numbers differ by the score's measure-number offset.
  int ToDisplayMeasure(int n);
  int FromDisplayMeasure(int n);
  // Leaves the levels below a depth code: 16 the part, 32 the page, 64 the system, 128 the
  // staff. The store function's result; 0 for any other depth.
  int ReleaseRow(int row, int depth);
  // Releases row 0 to the depth, then copies the format into that level and those below it.
  int SetPageFormat(const PageFormat* format, int depth);
  // 0 below depth 128; else releases row 0 to the depth and applies the list to its system.
  int SetSystemStaffList(StaffList* list, int depth);
  ScorePos GetRowPosition(int row) override;
  // GetRowPosition with the row number in bits 30-31 (the key of a staff's controller panes).
  ScorePos GetRowKey(int row);
  // Writes the six record offsets into row 0's slot of its current staff and points the slot
  // at the current one. 1; 0 when row 0 stands on no staff.
  int SetCurrentSlot(int prevTop, int column, int stem, int note, int prev, int current);

  // Fills g for the row's current staff: page and device position and size, line count and
  // spacing, thickness unit, the zoom used (null: device values equal page values) and
  // whether it is row 0's staff. False when the row stands on no staff.
  bool GetStaffGeometry(int row, CStaffGeometry* g, const CZoomRatio* zoom = nullptr) {
    return FillStaffGeometry(*this, row, g, zoom);
  }

  // ---- structure at row 0, with the controllers brought up to date on success ------------
  int InsertPart(int where, const char* name, const char* abbreviation);
  int RemovePart();
  int InsertSystem(int where, const Rect* rect);  // null: an empty rectangle
  int RemoveSystem();
  int InsertStaff(int where, const Rect* rect);

  // ---- part staves and system placement (system_placement.cpp) ----------------------------
  // Copies list over the staff list of the row's score-part; each staff plays the instrument
  // of its entry's first voice. 1; 0 above part depth or without a list.
  int SetPartStaffList(const StaffList* list, int row);
  // The rectangle of a system with that staff list whose first staff starts at top (between
  // the margins, less the part-name width and the right indent). Returns the top that the
  // fit test of the next system uses: below this system by the height of its last staff.
  // 0 without a list or format.
  int PlaceSystem(Rect* out, int top, const StaffList* list, const PageFormat* format);
  // The rectangle of staff i of the row's system starting at top, with the staff's own
  // indents; returns the next staff's top (this staff's bottom and its spacing). top itself
  // when the row stands on no system.
  int PlaceStaff(Rect* out, int top, int i, int row);
  // The row's system's distance from the left margin, in inches; -1.0 above system depth.
  double GetSystemIndent(int row);
  // GetSystemIndent when the row stands on the first system of the first page of its
  // score-part; else -1.0.
  double GetFirstSystemIndent(int row);
  // Moves row 0's system and its staves so that their left edges lie `inches` right of the
  // left margin (the right edges stay). 0 when row 0 stands on no system.
  int SetSystemIndent(double inches);
  // On the first page of row 0's score-part: the first system gets the indent, every other
  // system of that page none.
  void SetPageIndents(double inches);
  // SetPageIndents for every score-part (scope 16) or for row 0's only (any other scope);
  // row 0 is put back where it stood.
  void ApplyFirstSystemIndent(int scope, double inches);

  // ---- a score-part's heading data (part_settings.cpp) -----------------------------------
  // Each works on the score-part where the row stands (part depth or deeper); 0 above it.
  // Lays the part out as an edited score from now on: the scanned-layout bits go.
  int ClearScannedLayout(int row);
  // Which of title, composer and part name the part's first page shows (kHeading... bits).
  int SetPageHeadingFlags(int row, uint8_t flags);
  // The part's name, cut to 127 characters.
  int SetPartName(int row, const char* name);

  // ---- positions (score_positions.cpp) ----------------------------------------------------
  // Writes the four bytes of pos (part: the whole top byte); then, unless row is -1, moves the
  // row level by level (part & 0x1F). True only when every step succeeded (it stops at the
  // first failure).
  bool UnpackPosition(int* part, int* page, int* system, int* staff, ScorePos pos, int row);
  bool GoToPosition(ScorePos pos, int row);
  // Moves the row to pos stepping only the levels that differ: the levels moved as flags (32
  // part, 64 page, 128 system, 256 staff; 0 when already there); kPositionRefused for another
  // score-part than m_nScorePart or when a step fails.
  int MoveRowToPosition(int row, ScorePos pos);
  // Which levels MoveRowToPosition would step: 480, 448, 384, 256 or 0; kPositionRefused for
  // another score-part.
  int DiffRowPosition(int row, ScorePos pos);
  // The first non-zero difference A - B of the part, page, system and staff indices down to
  // the depth; 0 when equal or for a depth below 32.
  int CompareRowPositions(int rowA, int rowB, int depth);
  // The same staff (by part-staff number, else by index) in the previous / next system
  // (across pages); *out its position. Row -1 works with row 3 and puts it back. 1 when
  // found; 0 at the start / end of the score (out untouched) or when none matches.
  int GetPrevSystemStaff(ScorePos pos, ScorePos* out, bool byPartStaff, int row);
  int GetNextSystemStaff(ScorePos pos, ScorePos* out, bool byPartStaff, int row) override;
  // Moves the row to pos, repairs the stem links at the edges of that staff (RepairEdgeLinks)
  // and puts the row (and row 3) back. A backward link that remains writes the same
  // part-staff of the previous system to *before, a forward one that of the next system to
  // *after (each only when there is such a staff). The kEdgeLink... flags that remain; 0
  // when pos cannot be reached (edge_links.cpp).
  int CheckEdgeLinks(int row, ScorePos pos, ScorePos* before, ScorePos* after) override;
  // To the next / previous system, across page ends within the part; 0 at the end.
  int StepNextSystem(int row);
  int StepPrevSystem(int row);
  // Reads pos as counts: the n-th part, page, system (counted across pages) and staff. 1, or 0
  // when a step fails; 1 at once for row -1.
  int GoToPositionByCount(ScorePos pos, int row);
  // The systems of the row's score-part (the row is put back).
  int CountPartSystems(int row);
  // True when some system of row 0's part other than the skip-th (counted across pages)
  // shows that part staff. Walks with row 3.
  bool IsPartStaffShownElsewhere(int partStaff, int skip);
  // True when a page of the row's part names an image file (the row is put back).
  bool HasPageImages(int row);
  // Sets (or clears) bit 7 of the row's part and of each of its pages and systems. 1; 0 when
  // the row is above part depth. Row 3 walks and stays at the last system.
  int SelectScorePart(int row, bool select);
  // The staff's rectangle and the free band around it (from the staff or system above to the
  // one below; page width). False when the row stands on no staff.
  bool GetStaffBand(int row, Rect* staff, Rect* band);

  // ---- the undo bracket (undo_bracket.cpp) -------------------------------------------------
  // Opens an undo step of scope 32, 128, 256 or 512 (see undo_bracket.cpp); any other scope
  // opens nothing. An open step is forgotten first. Nothing while an operation is pending.
  void BeginUndo(int scope) override;
  // Closes the open step: kept when commit, else taken back. Nothing while an operation is
  // pending or when no step is open.
  void EndUndo(bool commit) override;
  // True while the editor has an insertion or change begun and not finished; a plain context
  // has none.
  virtual bool IsOperationPending() const { return false; }

  // ---- the tempo curve and the controller panes (score_tempo_curve.cpp) ---------------------
  // Each does nothing (0) when the context has no tempo buffer.
  // Points the tempo buffer at the context's header again, the staves' tempo symbols scanned.
  void ReattachTempoBuffer();
  // Re-attaches the buffer (reattach) and rebuilds the panes; true when a changed pane's
  // values were written into the score while its window went away.
  bool RefreshControllers(bool reattach);
  // While off, the score's MIDI takes no values from the tempo curve.
  void EnableTempoCurve(bool on);
  // Removes the score's tempo curve: the buffer's events and the header's tempo block. 1.
  int ClearTempoCurve();
  // Reloads the curve from the header and moves its values toward the middle of their range
  // by `fraction` (0 < fraction < 1), storing them in the header; non-zero when it changed.
  int NormalizeTempo(double fraction);

  // ---- score-wide readings (score_passes.cpp) ---------------------------------------------
  // The duration of the chord whose stem is at stemOffset of the row's staff, in a measure of
  // a/b: (numerator, denominator), not reduced. A breve 2/1; a whole rest or a multi-measure
  // rest fills its measures; each dot adds half the previous addition; tuplet records right
  // after the stem (beams passed over) scale it. The row's record is put back.
  std::pair<int32_t, int32_t> GetChordDuration(int row, int stemOffset, int a, int b);
  // Whether the score's time and key signatures differ in a way the user should be offered to
  // make consistent: a second time signature on the topmost staves (or one after the second
  // barline of a score without one before), or a part-staff whose key changes or goes missing
  // while a key with accidentals is in force. Row 3 is put back.
  bool NeedsSignatureUnify();

  // ---- the velocity passes (score_velocities.cpp) -----------------------------------------
  // Every note of the score gets the plain velocity 85 in both its velocity bytes; each staff
  // whose notes changed is converted into the sequence again. True when any note changed.
  bool ResetNoteVelocities();
  // Every note's second velocity byte A moves toward the middle m of the score's lowest and
  // highest: A + trunc(factor x (m - A) + 0.5), kept in 0..127. False, nothing changed, for a
  // factor outside (0, 1), a score without notes or one whose notes all play alike.
  bool NormalizeNoteVelocities(double factor);

  // ---- the controller panes (score_controller_panes.cpp) ----------------------------------
  // Around one paint of a view: the panes take the settings' view, kind and highlight, and
  // window panes are hidden until the paint places them; after it, the placed ones are shown
  // (shifted by dx, dy) and the view is let go. A paint of part of the view (hideFirst
  // false) leaves the panes it does not reach as they are.
  void BeginViewPaint(const void* view, const void* doc, const Rect& client, const ControllerViewSettings& s,
                      bool hideFirst = true);
  void EndViewPaint(int dx, int dy);
  // The offset added to every pane rectangle the drawing hands over.
  void SetDrawOrigin(int x, int y);
  void SetPaneDisplayMode(bool highlight);
  // Writes the values of every edited pane into the score (context null: this one); see
  // CGrCtPaneManager::StoreAll. True when any pane was stored.
  bool StoreControllerPanes(bool updateMidi, CScoreContext* context, bool clearMarks);
  // The MIDI of every edited pane's staff (velocity) or system (tempo) is made again.
  void UpdateMidiFromPanes();
  // Every pane reloads its values and draws again. 0.
  int ReloadControllerPanes();
  // Re-attaches the tempo buffer, rebuilds the panes and gives them the settings' colours.
  void ResetControllers(const ControllerViewSettings& s);
  // The colours of background and window panes from the settings (window panes: the graph
  // colour of the kind shown); panes made from now on take them.
  void SetPaneColours(const ControllerViewSettings& s);
  // After an edit of the row's staff: its panes reload and draw again. inPlace (the notes
  // changed): only a velocity graph behind the staves; otherwise only window panes.
  void InvalidateControllerPanes(int row, bool inPlace, const ControllerViewSettings& s);
  // Shows the tempo buffer's members and events (a diagnostic).
  void DumpTempoBuffer();
  // With a tempo graph behind the staves and the warning bit set in the program's show bits,
  // tells the user the graph may need the update button; a ticked box clears the bit.
  // True when the message was shown.
  static bool WarnTempoGraphOutdated(const ControllerViewSettings& s, IProgramOptions& options);

  int32_t m_nScorePart = 0;
  // The number of records the last rectangle selection selected (0 after a clear).
  int32_t m_nSelectedCount = 0;
  // Row 0's position after the last palette action that changed something.
  ScorePos m_nEditPosition = 0;
  ErrorCheckMark m_ErrorMark;
  int32_t m_nUndoScope = 0;
  // Undo steps committed on this score: the editing actions that the automatic save counts.
  int32_t m_nEditCount = 0;
  std::unique_ptr<CGrCtTempoBuffer> m_pTempoBuffer;
  CGrCtPaneManager m_Panes;

 private:
  // GetPrevSystemStaff (next false) and GetNextSystemStaff (next true).
  int NeighbourSystemStaff(ScorePos pos, ScorePos* out, bool byPartStaff, int row, bool next);
};

}  // namespace vuvoze
