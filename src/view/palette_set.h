#pragma once
// CPaletteSet: the one tool state of the program - the edit mode, the current palette tool,
// the cursor the score views show, and the eleven floating palettes with their remembered
// places. The application owns the one set of a run and hands it to the main frame and to
// every score view; nothing keeps a copy of its state.
//
// Index
//   mode bits, PaletteParams                 what the modes mean; the tools' parameters
//   modes and tools (palette_set.cpp)        SetMode ... CanEditShape
//   cursors (palette_set.cpp)                ChooseCursor, RefreshCursor
//   palettes (palette_layout.cpp)            places, showing, hiding, rehearsal buttons
//
// Tools are the ids of palette_tools.h. Selecting a tool keeps every palette button's checked
// and enabled state in step with the flag bytes.

#include <QCursor>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "editor/palette_state.h"
#include "view/palette_tools.h"

class QWidget;

namespace vuvoze {

class CPaletteBar;

// Cursors that are not tool cursors (ids of the cursor library), and what a tool cursor's id
// adds for the mode.
constexpr int kCursorPaste = 165;
constexpr int kCursorEditShape = 212;
constexpr int kCursorHand = 305;
constexpr int kCursorHandDown = 306;
constexpr int kCursorSelect = 19353;
constexpr int kCursorDeleteAny = 20602;
constexpr int kCursorZoom = 20603;
constexpr int kCursorShift = 20604;
constexpr int kCursorHidden = 20607;
constexpr int kCursorArrow = 0;  // the system arrow

// The parameters that palette tools insert with; their dialogs change them.
struct PaletteParams {
  int16_t multiRestCount = 2;
  int16_t timeSigNumerator = 4;
  int16_t timeSigDenominator = 4;
  int16_t groupDivisions = 3;
  int16_t groupValue = 1;
};

class CPaletteSet final : public IPaletteControl {
 public:
  // Insert mode, no tool selected, the arrow cursor, Note 1/4 as the last note tool, the
  // state saved once; no palette windows.
  CPaletteSet();
  ~CPaletteSet() override;
  CPaletteSet(const CPaletteSet&) = delete;
  CPaletteSet& operator=(const CPaletteSet&) = delete;

  // ---- modes and tools (palette_set.cpp) ------------------------------------------------
  // The mode without mask, with bits; the new mode.
  uint32_t SetMode(uint32_t mask, uint32_t bits) override;
  uint32_t GetMode() override { return m_dwMode; }
  uint32_t Mode() const { return m_dwMode; }
  bool HasMode(uint32_t bits) const { return m_dwMode & bits; }
  // A toggling mode command: entering stores the edit mode to come back to; leaving takes it
  // back (Select, Zoom and Edit Shape fall back to Insert when that was the same mode).
  void ToggleMode(uint32_t bit);
  // The first selected palette tool in id order (letter rehearsal tools reported as their
  // numbers); 0 when none.
  int GetCurrentTool() const override;
  bool IsToolActive(int id) const override;
  bool IsToolEnabled(int id) const override { return m_flags.IsEnabled(id); }
  int GetMultiRestCount() const override { return m_params.multiRestCount; }
  // The first selected id in first..last; 0 when none or last < first.
  int FindSelectedTool(int first, int last) const;
  // Deselects every palette tool, or every tool and option when all.
  void ClearToolSelection(bool all) override;
  // Makes a tool current (a second choice of the current one deselects it), shows its
  // palette when hidden, enables the tools it governs, asks its parameters and refreshes
  // the cursor. 1; 0 for an id outside the tools (only the cursor is refreshed).
  int SelectTool(int id) override;
  int SaveToolState();
  void RestoreToolState();
  // Whether the Insert/Change toggle keeps the tool.
  static bool CanToggleChange(int id);
  // Whether a symbol kind can be reshaped now (Edit Shape mode only).
  bool CanEditShape(uint32_t tag) const;
  CToolFlags& Flags() { return m_flags; }
  const CToolFlags& Flags() const { return m_flags; }
  int LastNoteTool() const { return m_nLastNoteTool; }
  uint32_t SavedMode() const { return m_dwSavedMode; }
  PaletteParams& Params() { return m_params; }
  void SetCustomTimeSignature(int numerator, int denominator) override {
    m_params.timeSigNumerator = int16_t(numerator);
    m_params.timeSigDenominator = int16_t(denominator);
  }
  void SetCustomGroup(int count, int timeBase) override {
    m_params.groupDivisions = int16_t(count);
    m_params.groupValue = int16_t(timeBase);
  }
  void SetMultiRestCount(int measures) override { m_params.multiRestCount = int16_t(measures); }
  void GetCustomTimeSignature(int* numerator, int* denominator) const override {
    *numerator = m_params.timeSigNumerator;
    *denominator = m_params.timeSigDenominator;
  }
  void GetCustomGroup(int* count, int* timeBase) const override {
    *count = m_params.groupDivisions;
    *timeBase = m_params.groupValue;
  }

  // Asks the parameters of a tool that has them (multiple-measure rest, custom time
  // signature, custom rhythmic group) when it was just selected and the state is not being
  // restored. The dialogs are the window side's; tests replace them.
  using ToolDialogRunner = std::function<void(int id, PaletteParams& params)>;
  void SetToolDialogRunner(ToolDialogRunner runner) { m_runDialog = std::move(runner); }
  void RunToolDialog(int id);

  // ---- cursors (palette_set.cpp) -----------------------------------------------------------
  // The cursor for the tool and mode: its id (kCursorArrow for the system arrow, with the
  // standard-cursor bit set). Sets the current cursor.
  int ChooseCursor(int tool, bool buttonDown);
  // ChooseCursor for the current tool, then every score view shows it at once.
  void RefreshCursor(bool buttonDown = false) override;
  int ShownCursorId() const { return m_nShownCursor; }
  const QCursor& Cursor() const { return m_hCursor; }
  // Where cursors come from: a cursor of the library by id, or none when the library lacks
  // it (then the arrow is shown).
  using CursorLoader = std::function<std::optional<QCursor>(int id)>;
  void SetCursorLoader(CursorLoader loader) { m_loadCursor = std::move(loader); }
  // Widgets that show the set's cursor.
  void AddCursorClient(QWidget* w);
  void RemoveCursorClient(QWidget* w);
  // Whether the rehearsal tools show letters (a view option the set reads).
  void SetRehearsalLetters(bool letters) { m_bLetters = letters; }

  // ---- palettes (palette_layout.cpp) -------------------------------------------------------
  // Creates the eleven palettes as floating windows of parent (hidden), the rehearsal buttons
  // as the letters option says. False at the first that cannot be made.
  bool CreatePalettes(QWidget* parent);
  // Where the palettes' buttons send their command ids (the main frame's routing).
  void SetCommandSink(std::function<void(int id)> sink) { m_commandSink = std::move(sink); }
  void DestroyPalettes();
  CPaletteBar* Bar(int index) const;
  bool HasPalettes() const { return !m_aBars[0].isNull(); }
  // Shows or hides palettes 0..9 (the reserved one stays as it is).
  void ShowAll(bool show);
  // Hides a shown palette; shows a hidden one, in Recycle mode in the place of the palette it
  // replaces, else at its own place moved clear of the others.
  void TogglePalette(int paletteId);
  bool IsPaletteVisible(int index) const;
  // The place words from their defaults, moved into the work area.
  void LoadDefaultLayout();
  // save: reads every palette's place into its word; restore: places and shows the palettes
  // from the words, keeping each inside the work area. 1.
  int SyncLayout(bool save);
  // The palettes' settings ("OpenAtStartup", "Palettes").
  void SerializeSettings(bool save);
  // Shows the rehearsal buttons of the letters option (a hidden selected one passes its
  // selection to its twin); with applyRows the Text and Tools palette takes its row count
  // again.
  void UpdateRehearsalButtons(bool applyRows);
  // True when w is (inside) a palette.
  bool IsPaletteWindow(const QWidget* w) const;
  uint32_t LayoutWord(int index) const { return m_aLayout[size_t(index)]; }
  void SetLayoutWord(int index, uint32_t word) { m_aLayout[size_t(index)] = word; }
  int ReplacePalette() const { return m_nReplacePalette; }
  void SetReplacePalette(int id) { m_nReplacePalette = id; }
  // The palettes' placement reads these; tests set them.
  using BoolSource = std::function<bool()>;
  void SetRecycleSource(BoolSource recycle) { m_recycle = std::move(recycle); }
  void SetShiftCtrlSource(BoolSource held) { m_shiftCtrl = std::move(held); }
  void SetWorkArea(std::optional<QRect> area) { m_workArea = area; }
  // Where the palettes are placed and kept: the set work area (tests); else the screen's work
  // area while the frame they belong to leaves the palettes' strip free at its left (the
  // default places stand there, clear of the frame's menus, bars and windows); else, for a
  // frame that covers the strip (maximised), its client area below its menus and bars.
  QRect WorkArea() const;
  // Every button of the palettes takes its tool's checked and enabled state.
  void UpdateButtons();

  // The right-click menu of a palette: the program's Palettes popup (null when the program
  // cannot find it), shown at a screen point; afterwards the keyboard goes back where the
  // program says. In Recycle mode the palette chosen from it takes the clicked one's place.
  using MenuSource = std::function<std::unique_ptr<QMenu>()>;
  void SetPaletteMenuSource(MenuSource source) { m_menuSource = std::move(source); }
  void SetFocusReturn(std::function<void()> back) { m_focusReturn = std::move(back); }
  void ShowPaletteMenu(int index, QPoint at);
  bool PaletteMenuOpen() const { return m_nMenuDepth > 0; }

 private:
  void ToggleToolBits(int id);
  void EnableRangeIfSelected(int first, int last, int first2, int last2);
  // Places a palette's floating window with its top-left corner at p.
  void FloatAt(int index, QPoint p);

  uint32_t m_dwMode = kModeInsert;
  CToolFlags m_flags;
  // The palette windows belong to their parent (the main frame); they may go first.
  std::array<QPointer<CPaletteBar>, kPaletteCount> m_aBars{};
  std::array<uint32_t, kPaletteCount> m_aLayout{};
  MenuSource m_menuSource;
  std::function<void()> m_focusReturn;
  int m_nMenuDepth = 0;
  QCursor m_hCursor;
  int m_nCursorId = 0;
  int m_nShownCursor = kCursorArrow;
  uint32_t m_dwSavedMode = 0;
  int m_nSavedTool = 0;
  int m_nSavedBeamTool = 0;
  int m_nSavedDotTool = 0;
  int m_nLastNoteTool = kToolQuarter;
  int m_nReplacePalette = 0;
  PaletteParams m_params;
  bool m_bLetters = false;
  ToolDialogRunner m_runDialog;
  CursorLoader m_loadCursor;
  std::vector<QPointer<QWidget>> m_cursorClients;
  BoolSource m_recycle;
  BoolSource m_shiftCtrl;
  std::optional<QRect> m_workArea;
  QPointer<QWidget> m_pParent;    // the frame the palettes belong to
  bool m_bDefaultPlaces = false;  // the places are the defaults, not yet set in the frame
  std::function<void(int id)> m_commandSink;
};

}  // namespace vuvoze
