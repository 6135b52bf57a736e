#pragma once
// CScoreDrawer: draws a score, or any part of it, through a drawing context: pages with their
// heading, systems with staff lines, brackets, braces and labels, and every symbol record of
// a staff, on screen, for printing or into an image at any resolution.
//
// Index
//   DrawEditState, IStepDrawingTrace        what drawing shows of the editor's state
//   CScoreDrawer                            one paint
//     pages and systems (page_drawing.cpp)  DrawPage ... DrawStaffPreview
//     the dispatcher (draw_dispatch.cpp)    DrawRecord, IsRecordVisible, the colour rules
//     chords (draw_chords.cpp)              columns, stems, notes, rests, beams, staff changes
//     signs (draw_signs.cpp)                clefs, signatures, barlines, marks, lines, tuplets
//     curves (draw_curves.cpp)              ties and slurs
//     texts (draw_text.cpp)                 text records
//     lyrics (draw_lyrics.cpp)              the lyric pass and one highlighted syllable
//   DrawScorePage                           the entry point of the views
//
// Drawing reads the score and never changes a record: records are read as const bytes of
// their staff block. It moves cursor rows as positions demand (the caller's row to the staff
// it draws, row 3, or row 2 when row 3 is the caller's, to a neighbouring staff) and puts the
// caller's row back where a Part says so. One drawer serves one paint: it takes the settings
// (CDrawSettings::Of) and the editing state when it is made.
//
// Coordinates: the drawing context's logical coordinates are device units, page units after
// the view's zoom ratio. A staff's records are drawn through its CStaffGeometry, made with the
// same ratio; every routine culls by the record's device rectangle before it measures or
// draws anything.

#include <cstdint>
#include <string>

#include "editor/draw_settings.h"
#include "editor/symbol_metrics.h"
#include "editor/text_fonts.h"
#include "notation/staff_geometry.h"
#include "platform/core/geometry.h"
#include "platform/core/service_slot.h"
#include "platform/gfx/device_units.h"
#include "scorecontext/score_context.h"

class QFont;
class QString;

namespace vuvoze {

class CDrawContext;
class CFollowQueue;
class CInPlaceTextEditor;
struct SymbolRecord;
struct TextStyle;

// Step drawing, a debugging aid: while the editor's edit-state flag 0x08 is set, every record
// drawn is reported here after it is drawn. Returning false ends the reports of this paint
// and clears that flag (DrawEditState::editState).
class IStepDrawingTrace {
 public:
  virtual ~IStepDrawingTrace() = default;
  virtual bool RecordDrawn(int offset, uint32_t tag, const Rect& deviceRect) = 0;
};
// The trace that writes each report to the program's log (category "vuvoze.draw.step").
IStepDrawingTrace& GetLogStepDrawingTrace();
// Where a paint without a trace of its own reports: the log until the program installs the
// one that stops at each record and asks.
extern ServiceSlot<IStepDrawingTrace> g_StepDrawingTrace;

// What drawing shows of the editor's state. The default is a score that nobody edits (a plain
// context, printing, a staff preview).
struct DrawEditState {
  uint32_t paletteMode = 0;            // the palettes' mode word (Hidden Symbols, Edit Shape)
  int insertionItems = 0;              // items of an insertion in progress: handles and outlines
  bool plainColour = false;            // every record in the print colour (the controllers' strip)
  bool traceSteps = false;             // report each record drawn to `trace`
  IStepDrawingTrace* trace = nullptr;  // null: g_StepDrawingTrace
  uint32_t* editState = nullptr;       // the editor's edit-state flags, where the trace ends stepping
  // The next page drawn shows only its score tempo, and neither the heading texts nor the
  // systems (the view sets this for one paint and clears its own flag).
  bool headingOnly = false;
  // What playback lights (the editor's follow queue): lit chords and syllables are drawn in
  // the highlight colour. Null: nothing is lit.
  const CFollowQueue* follow = nullptr;
  // The text or lyric being edited in place (null: none): drawn on a grey box with its
  // selection, and told where its text stands so that it can place its caret.
  CInPlaceTextEditor* textEdit = nullptr;
};

class CScoreDrawer {
 public:
  CScoreDrawer(CScoreContext& score, CDrawContext& dc, const DrawEditState& state = {});
  CScoreDrawer(CScoreContext& score, CDrawContext& dc, const DrawEditState& state, const CDrawSettings& settings);

  const CDrawSettings& Settings() const { return m_settings; }
  CDrawSettings& Settings() { return m_settings; }

  // ---- pages and systems (page_drawing.cpp) -------------------------------------------------
  // The page the row stands on (its heading on a part's first page, its systems with their
  // staves, symbols and labels, its number); the row is put back. True.
  bool DrawPage(int row, const CZoomRatio& zoom, bool highlightCurrent);
  // The row's system: its staves' lines, brackets and braces, then each staff's symbols.
  void DrawSystem(int row, const CZoomRatio& zoom, bool highlightCurrent);
  // The lines of the row's staff, with the lines of template `templateIndex`; drawn with their
  // top-left corner at (x, y) when atPoint. False when the row stands on no staff or, drawing
  // in place, the staff's band is not visible.
  bool DrawStaffLines(int row, const CZoomRatio& zoom, int templateIndex, bool drawPanes, bool atPoint, int x, int y);
  // The brackets and braces of the row's system.
  void DrawBrackets(int row, const CZoomRatio& zoom);
  // The controller panes over the row's system (filled and line view): each staff's pane (the
  // tempo's on the first staff only) covers its lines and the share of its band the pane
  // sizes ask for. The context's pane manager makes and places them for the attached view.
  void PlaceControllerPanes(int row, const CZoomRatio& zoom);
  // The pane rectangle of the row's staff: its lines grown up and down by the controller band
  // of the shown kind (GetControllerBandHeight of the staff's height and the view's band
  // bytes), within its half of the free band to each neighbour (edge staves count the gap on
  // their other side). False without a staff.
  bool ControllerPaneRect(int row, const CZoomRatio& zoom, int templateIndex, Rect* pane);
  // Behind the row's staff (controller mode 1): the picture of its curve (velocity kind) or of
  // its system's tempo curve (tempo kind, first staff), stretched onto the pane. The picture
  // is drawn at a quarter of the pane's size once and kept by the pane manager under the
  // row's key until the staff changes; nothing is drawn when it cannot be made.
  void DrawPicture(int row, const Rect& pane, int kind);
  // Into dc's rectangle `pane`: the staff's velocity graph, a bar per stem position in the
  // background graph colour on the background plot colour.
  void DrawVelocityBackground(CDrawContext& dc, int row, const Rect& pane);
  // Into dc's rectangle `pane`: the tempo curve of the row's system as a step line.
  void DrawTempoBackground(CDrawContext& dc, int row, const Rect& pane);
  // Lines of stave template templateIndex (five when the score has no such template).
  int StaffLineCount(int templateIndex);
  // A brace filling r. False when its font cannot be made.
  bool DrawBrace(const Rect& r);
  // The score's initial tempo above the row's staff.
  void DrawScoreTempo(int row, const CZoomRatio& zoom, int dx, int dy);
  // The staff labels of the row's system.
  void DrawStaffLabels(int row, const CZoomRatio& zoom);
  // One staff of the score at `pos` drawn into r (the controller views' strip).
  void DrawStaffPreview(const Rect& r, ScorePos pos, const CZoomRatio& zoom);

  // ---- the dispatcher (draw_dispatch.cpp) ---------------------------------------------------
  // Every record of the row's staff in three passes (beams and staff-change lines, symbols,
  // lyrics). 1; 0 when the lyric font cannot be used (records drawn so far stay drawn).
  int DrawRecord(int row, const CStaffGeometry& geometry);
  // Whether a record with these flags is drawn here.
  bool IsRecordVisible(uint8_t flags) const;
  ColorRef GetVoiceColour(int row, int voice, ColorRef fallback, int instrument);
  ColorRef GetStemColour(int row, const SymbolRecord* stem, const CStaffGeometry& geometry);
  ColorRef GetRecordColour(int row, const SymbolRecord* record, const CStaffGeometry& geometry);

  // The records of the staff being drawn.
  struct StaffDraw {
    int row = -1;
    const StaffBlock* block = nullptr;
    const uint8_t* area = nullptr;  // the record stream
    int last = -1;                  // offset of the staff-end record
    const CStaffGeometry* g = nullptr;
    ScorePos position = 0;  // of the staff, for the follow display's questions
    CSymbolMetrics metrics;
    const SymbolRecord* At(int offset) const { return reinterpret_cast<const SymbolRecord*>(area + offset); }
  };
  // The staff of the row (false when it stands on none).
  bool OpenStaff(int row, const CStaffGeometry& geometry, StaffDraw* out);

  // ---- chords (draw_chords.cpp) -------------------------------------------------------------
  int DrawChordColumn(const StaffDraw& s, int column);
  int DrawNoteColumn(const StaffDraw& s, int column, int stem, int dx, int dy);
  int DrawStemArticulations(const StaffDraw& s, const SymbolRecord* stem, int xs, int dx, int dy);
  int DrawBeam(const StaffDraw& s, int beam);
  int DrawCrossStaffLines(const StaffDraw& s, int note);

  // ---- signs and marks (draw_signs.cpp) -----------------------------------------------------
  int DrawClef(const StaffDraw& s, int offset);
  int DrawKeySignature(const StaffDraw& s, int offset);
  int DrawTimeSignature(const StaffDraw& s, int offset);
  int DrawBarline(const StaffDraw& s, int offset);
  int DrawRepeatMark(const StaffDraw& s, int offset);
  int DrawTempoWord(const StaffDraw& s, int offset);
  int DrawDynamic(const StaffDraw& s, int offset);
  int DrawTrill(const StaffDraw& s, int offset);
  int DrawHairpin(const StaffDraw& s, int offset);
  int DrawChordSymbol(const StaffDraw& s, int offset);
  int DrawPedalLine(const StaffDraw& s, int offset);
  int DrawArpeggio(const StaffDraw& s, int offset);
  int DrawTuplet(const StaffDraw& s, int offset);
  int DrawTempoMark(const StaffDraw& s, int offset);
  int DrawTextMark(const StaffDraw& s, int offset);
  int DrawPaletteMark(const StaffDraw& s, int offset);
  int DrawContinuationSlur(const StaffDraw& s, int offset);

  // ---- curves and texts (draw_curves.cpp, draw_text.cpp) ------------------------------------
  int DrawTieOrSlur(const StaffDraw& s, int offset);
  // False only when the text's font cannot be used.
  // deferred (when given) takes the offset of the text being edited instead of drawing it, so
  // that it is drawn last, over everything of its staff.
  bool DrawTextObject(const StaffDraw& s, int offset, int* deferred = nullptr);
  // Whether the record at offset of the staff is the one being edited in place.
  bool IsEditedRecord(const StaffDraw& s, int offset) const;
  // The edited text drawn at (x, y) on its grey box with its selection in inverted colours;
  // the box (device units) is returned.
  Rect DrawEditedText(int x, int y, const std::string& bytes, int caretBase);

  // ---- lyrics (draw_lyrics.cpp) -------------------------------------------------------------
  // The lyric pass over the staff's chord columns. False when the lyric font cannot be used.
  bool DrawLyrics(const StaffDraw& s);
  // One syllable of the column at `offset` on the row's staff, verse `verse` (modulo the
  // column's verses), highlighted in magenta when asked; for the playback follow display.
  // True when a syllable was drawn.
  bool DrawLyricSyllable(int row, int offset, int verse, bool highlight, const CStaffGeometry& geometry, int dx,
                         int dy);

 private:
  // Colour rules 2 to 8 of a record or stem after its voice colour (rule 1).
  // True when the row's system or score-part is selected as a whole (a staff's own mark only
  // says that it holds selected records, which carry their own mark).
  bool LevelSelected(int row);
  ColorRef ApplyStateColours(int row, ColorRef colour, const SymbolRecord* record, const CStaffGeometry& geometry,
                             int voice, bool voiceKnown);
  // After a record was drawn: the step-drawing report.
  void StepDrawn(const StaffDraw& s, int offset);
  // The device rectangle of a record; false (nothing to draw) when it is not visible.
  bool Cull(const StaffDraw& s, const SymbolRecord* record, Rect* device, int* anchor);
  // What most routines begin with: false (nothing to draw) for a record shorter than
  // minLength or not visible; else its colour becomes the text colour and its layout frame is
  // drawn.
  bool Begin(const StaffDraw& s, const SymbolRecord* record, int minLength, ColorRef* colour, Rect* device);
  // The text font of font index `index` at the staff's spacing, in `colour`.
  void DrawNumberText(int fontIndex, int size, ColorRef colour, int x, int y, const QString& text);
  // Edit handles: two 6 x 6 squares at the ends of a line.
  void DrawEditHandles(const Rect& r);
  void DrawHandle(int x, int y);
  bool InsertionPending() const { return m_state.insertionItems > 0; }
  // The neighbouring staff of the row's (above: -1, below: +1) on a spare row, its geometry
  // made with the same zoom; the spare row, -1 when there is none.
  int OpenNeighbourStaff(int row, int direction, const CStaffGeometry& geometry, CStaffGeometry* out);

  CScoreContext& m_score;
  CDrawContext& m_dc;
  DrawEditState m_state;
  CDrawSettings m_settings;
};

// The title line of a part's first page: nothing unless the title is shown; the title; with
// several score-parts the title and " - " and the part's name, or without a name the title
// and the part's number (string 24710).
std::string PageTitleLine(const std::string& title, bool titleShown, bool multiPart, const std::string& partName,
                          int partIndex);
// Whether the page-number word (bits 0-1: 0 every page, 1 all but a part's first, else none)
// numbers page `page` of a part.
bool PageNumberShown(uint16_t word, int page);

// The largest verse count of the lyrics of the row's staff, at least 1.
int GetRowVerseCount(CScoreContext& score, int row);

// The page the row stands on, drawn by the views. A score editor draws with its editing state
// (CScoreEditor::DrawPage); this draws a score that nobody edits.
bool DrawScorePage(CScoreContext& score, int row, CDrawContext& dc, const CZoomRatio& zoom, bool highlightCurrent);

// The width that the staff labels of the row's system need at its left, in page units (0 for
// a part laid out as a scanned page); measured in dc, or for the screen when dc is null.
int MeasurePartNameWidth(CScoreContext& score, int row, CDrawContext* dc);
// The width of the widest staff label of the row's score-part in the font.
int MeasureLongestStaffName(CScoreContext& score, int row, const QFont& font);

}  // namespace vuvoze
