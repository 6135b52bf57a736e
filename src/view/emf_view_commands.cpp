// The score view's commands: palette tools, edit modes, layouts and pages, zoom, view
// options, graphical-controller display, picture copy and printing, each with its update rule.

#include <QApplication>
#include <QClipboard>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QStandardPaths>
#include <filesystem>

#include "convert/beam_groups.h"
#include "document/emf_doc.h"
#include "document/score_clipboard.h"
#include "editor/guitar_chord.h"
#include "platform/core/pdf_file_name.h"
#include "platform/core/ui.h"
#include "platform/gfx/clipboard_data.h"
#include "platform/gfx/draw_context.h"
#include "platform/gui/doctemplate.h"
#include "platform/gui/winapp.h"
#include "scorecontext/score_controllers.h"
#include "store/program_options.h"
#include "store/row_guards.h"
#include "store/store.h"
#include "store/store_rows.h"
#include "view/controller_display.h"
#include "view/emf_view.h"
#include "view/palette_set.h"
#include "view/view_environment.h"
#include "view/zoom_wnd.h"

namespace vuvoze {
namespace {

// Edit-mode commands and the mode bit each enters.
struct ModeCommand {
  uint32_t id;
  uint32_t bit;
  bool toggles;  // a toggling mode command (back to the mode before on a second choice)
};
constexpr ModeCommand kModeCommands[] = {
    {32834, kModeInsert, false},    {32835, kModeChange, false},     {32836, kModeDeleteGroup, false},
    {32854, kModeDeleteAny, false}, {32855, kModeSelect, true},      {101, kModeZoom, true},
    {32957, kModeEditShape, true},  {33186, kModeProperties, false}, {33207, kModeHand, false},
};

// View options in the VEZView block: (command, byte offset, mask, value) - a radio choice
// writes value under mask, a toggle (value 0) flips mask.
struct OptionCommand {
  uint32_t id;
  int offset;
  uint16_t mask;
  uint16_t value;
  bool relayout;  // all views lay out again (else they repaint)
};
constexpr OptionCommand kOptions[] = {
    {115, 0, 0x0003, 0x0000, false},                                       // colour mode: Part > Black
    {116, 0, 0x0003, 0x0001, false},                                       // Voice
    {117, 0, 0x0003, 0x0002, false},                                       // Part > Color
    {32940, 0, 0x000C, 0x0000, false}, {32941, 0, 0x000C, 0x0004, false},  // part names shown
    {32942, 0, 0x000C, 0x0008, false}, {32943, 0, 0x000C, 0x000C, false},
    {32918, 0, 0x0040, 0, false},  // Show Active Staff
    {32902, 0, 0x2000, 0, false},  // record rectangles (a drawing aid)
    {32858, 2, 0x00FF, 0, false},  // measure numbers: none, every measure, every staff
    {32859, 2, 0x00FF, 2, false},      {32860, 2, 0x00FF, 1, false},
    {210, 106, 0x0003, 3, false},      {211, 106, 0x0003, 1, false},  // chord symbols and frets
    {212, 106, 0x0003, 2, false},      {213, 106, 0x0010, 0, false},  // Long Minor (inverted)
    {33179, 108, 0x0003, 0, false},    {33180, 108, 0x0003, 1, false},
    {33181, 108, 0x0003, 2, false},    {33182, 108, 0x000C, 0, false},
    {33183, 108, 0x000C, 4, false},    {33184, 108, 0x000C, 8, false},
    {338, 174, 0x0001, 0, false},      {339, 174, 0x0001, 1, false},  // rehearsal marks
};
// Single-key tool shortcuts and the tools they reach.
constexpr uint32_t kKeyBeams = 32850, kKeyChange = 32845, kKeyDot = 32848, kKeyLastBeam = 32880, kKeyTie = 32849,
                   kKeyDelete = 32878, kKeyCluster = 32879;
constexpr uint32_t kCmdInsertMode = 32834, kCmdDeleteGroupMode = 32836;
constexpr uint32_t kCmdZoomMode = 101;
constexpr int kToolLastValue = kToolNote128;
constexpr uint32_t ID_HIDDEN_SYMBOLS = 33159;
constexpr uint32_t ID_WINDOW_NEW = 57648;
constexpr uint32_t ID_HINT_BOX = 337;
constexpr uint32_t kHiddenHint = 132;
constexpr uint32_t kAppHiddenHintBit = 0x10;
constexpr uint32_t ID_GUITAR_CHORD_LIBRARY = 149;
constexpr int kChordOptionsByte = 106, kChordScaleByte = 107, kPageNumberWord = 108, kRehearsalByte = 174;
// View > Cross-measure Beams > Do Not Break, and the bit of the view block's first word it
// toggles: beam groups run on across barlines.
constexpr uint32_t ID_CROSS_MEASURE_BEAMS = 63002;
constexpr uint16_t kViewDoNotBreakBeams = 0x0080;
constexpr uint32_t ID_IMAGE_INFORMATION = 32815;
// Options > Define Colors > Background > Image Pane..., VEZ Pane...: the colours they set
// (the paper of page images, the score's background), and with Shift and Ctrl held the two
// beside them (the ink of page images, the fourth colour); the VEZ pane's colour is also the
// graphical controllers' colour.
constexpr uint32_t ID_BACKGROUND_IMAGE_PANE = 32931, ID_BACKGROUND_VEZ_PANE = 32932;
constexpr int kImagePaperColour = 4, kScoreBackgroundColour = 8, kImageInkColour = 12, kFourthColour = 16;
constexpr int kControllerColour = 40;
// View > Chord Symbols > Fonts...: the chord symbols' LOGFONT and colour.
constexpr uint32_t ID_CHORD_SYMBOL_FONTS = 63003;
constexpr int kChordFontBytes = 110, kChordColourBytes = 170;
constexpr uint32_t ID_UPDATE_CONTROLLERS = 32990;
constexpr uint32_t ID_EDIT_LINE = 98;
constexpr uint32_t ID_FILE_PRINT_PDF = 34106;
// The Playback menu's Play/Pause, which the space bar runs.
constexpr uint32_t ID_PLAY_PAUSE = 32869;
constexpr uint32_t kIdsCannotWriteFile = 24678;  // "Unable to write file %1\n%2"

// The graphical controllers: display (low nibble of byte 104) and kind (high nibble); heights
// of the two panes in byte 105 (low nibble velocity, high nibble tempo), steps 0..6.
constexpr int kControllerHeights = 105;
constexpr uint8_t kKindVelocity = 0x10, kKindTempo = 0x20;
constexpr int kDisplayInvisible = 0, kDisplayLine = 3;
constexpr int kMaxHeightStep = 6;

const OptionCommand* FindOption(uint32_t id) {
  for (const OptionCommand& o : kOptions)
    if (o.id == id) return &o;
  return nullptr;
}

bool ShiftAndCtrlHeld() {
  const Qt::KeyboardModifiers both = Qt::ShiftModifier | Qt::ControlModifier;
  return (QGuiApplication::queryKeyboardModifiers() & both) == both;
}

uint16_t ReadOption(const uint8_t* block, int offset) {
  return offset == 0 || offset == kPageNumberWord ? BlockWord(block, offset) : block[offset];
}
void WriteOption(uint8_t* block, int offset, uint16_t v) {
  if (offset == 0 || offset == kPageNumberWord)
    SetBlockWord(block, offset, v);
  else
    block[offset] = uint8_t(v);
}

}  // namespace

struct EMFViewCommands {
  static constexpr CommandEntry<CEMFView> kTable[] = {
      {16400, 16572, &CEMFView::OnTool, &CEMFView::OnUpdateTool},
      {32834, 32836, &CEMFView::OnEditMode, &CEMFView::OnUpdateEditMode},
      {32854, 32855, &CEMFView::OnEditMode, &CEMFView::OnUpdateEditMode},
      {101, 101, &CEMFView::OnEditMode, &CEMFView::OnUpdateEditMode},
      {32957, 32957, &CEMFView::OnEditMode, &CEMFView::OnUpdateEditMode},
      {33186, 33186, &CEMFView::OnEditMode, &CEMFView::OnUpdateEditMode},
      {33207, 33207, &CEMFView::OnEditMode, &CEMFView::OnUpdateEditMode},
      {kCmdEscapeMode, kCmdEscapeMode, &CEMFView::OnEscapeMode, nullptr},
      {ID_VIEW_ZOOM_FIRST, ID_VIEW_ZOOM_LAST, &CEMFView::OnZoom, &CEMFView::OnUpdateZoom},
      {ID_VIEW_TRUE_SCROLLING, ID_VIEW_HORIZONTAL, &CEMFView::OnLayoutCommand, &CEMFView::OnUpdateLayoutCommand},
      {ID_VIEW_PREVIOUS_PAGE, ID_VIEW_NEXT_PAGE, &CEMFView::OnPageCommand, &CEMFView::OnUpdatePageCommand},
      {115, 117, &CEMFView::OnViewOption, &CEMFView::OnUpdateViewOption},
      {32839, 32839, &CEMFView::OnVoiceColor, &CEMFView::OnUpdateVoiceColor},
      {300, 304, &CEMFView::OnVoiceItem, &CEMFView::OnUpdateVoiceItem},
      {33189, 33189, &CEMFView::OnVoiceVisibility, nullptr},
      {32933, 32933, &CEMFView::OnDefineColors, nullptr},
      {32814, 32814, &CEMFView::OnAssociateImages, nullptr},
      {ID_ZOOMWND_NONE, ID_ZOOMWND_TOGGLE, &CEMFView::OnZoomWindow, &CEMFView::OnUpdateZoomWindow},
      {32944, 32944, &CEMFView::OnDefineColors, nullptr},
      {32940, 32943, &CEMFView::OnViewOption, &CEMFView::OnUpdateViewOption},
      {32918, 32918, &CEMFView::OnViewOption, &CEMFView::OnUpdateViewOption},
      {32902, 32902, &CEMFView::OnViewOption, &CEMFView::OnUpdateViewOption},
      {32858, 32860, &CEMFView::OnViewOption, &CEMFView::OnUpdateViewOption},
      {210, 213, &CEMFView::OnViewOption, &CEMFView::OnUpdateViewOption},
      {33179, 33184, &CEMFView::OnViewOption, &CEMFView::OnUpdateViewOption},
      {338, 339, &CEMFView::OnViewOption, &CEMFView::OnUpdateViewOption},
      {ID_HIDDEN_SYMBOLS, ID_HIDDEN_SYMBOLS, &CEMFView::OnViewOption, &CEMFView::OnUpdateViewOption},
      {ID_HINT_BOX, ID_HINT_BOX, &CEMFView::OnViewOption, &CEMFView::OnUpdateViewOption},
      {32980, 32983, &CEMFView::OnControllers, &CEMFView::OnUpdateControllers},
      {32988, 32989, &CEMFView::OnControllers, &CEMFView::OnUpdateControllers},
      {32968, 32969, &CEMFView::OnControllers, &CEMFView::OnUpdateControllers},
      {ID_VIEW_GOTO, ID_VIEW_GOTO, &CEMFView::OnGoTo, nullptr},
      {ID_GUITAR_CHORD_LIBRARY, ID_GUITAR_CHORD_LIBRARY, &CEMFView::OnGuitarChordLibrary, nullptr},
      {32845, 32845, &CEMFView::OnToolShortcut, nullptr},
      {32848, 32850, &CEMFView::OnToolShortcut, nullptr},
      {32878, 32880, &CEMFView::OnToolShortcut, nullptr},
      {ID_EDIT_COPY, ID_EDIT_COPY, &CEMFView::OnCopy, &CEMFView::OnUpdateEditClipboard},
      {ID_EDIT_CLEAR, ID_EDIT_CLEAR, &CEMFView::OnEditClipboard, &CEMFView::OnUpdateEditClipboard},
      {ID_EDIT_CUT, ID_EDIT_CUT, &CEMFView::OnEditClipboard, &CEMFView::OnUpdateEditClipboard},
      {ID_EDIT_PASTE, ID_EDIT_PASTE, &CEMFView::OnEditClipboard, &CEMFView::OnUpdateEditClipboard},
      {ID_EDIT_PASTE_REPLACE, ID_EDIT_PASTE_REPLACE, &CEMFView::OnEditClipboard, &CEMFView::OnUpdateEditClipboard},
      {ID_EDIT_SELECT_ALL, ID_EDIT_SELECT_ALL, &CEMFView::OnSelectAll, nullptr},
      {ID_WINDOW_NEW, ID_WINDOW_NEW, &CEMFView::OnWindowNew, &CEMFView::OnUpdateWindowNew},
      {ID_CROSS_MEASURE_BEAMS, ID_CROSS_MEASURE_BEAMS, &CEMFView::OnCrossMeasureBeams,
       &CEMFView::OnUpdateCrossMeasureBeams},
      {ID_IMAGE_INFORMATION, ID_IMAGE_INFORMATION, &CEMFView::OnImageInformation, &CEMFView::OnUpdateImageInformation},
      {ID_BACKGROUND_IMAGE_PANE, ID_BACKGROUND_VEZ_PANE, &CEMFView::OnBackgroundColour, nullptr},
      {ID_CHORD_SYMBOL_FONTS, ID_CHORD_SYMBOL_FONTS, &CEMFView::OnChordSymbolFonts, nullptr},
      {ID_UPDATE_CONTROLLERS, ID_UPDATE_CONTROLLERS, &CEMFView::OnUpdateGraphicalControllers,
       &CEMFView::OnUpdateUpdateControllers},
      {ID_EDIT_LINE, ID_EDIT_LINE, &CEMFView::OnEditLine, nullptr},
      {ID_PLAY_FROM_VIEW, ID_PLAY_FROM_VIEW, &CEMFView::OnPlayFromView, nullptr},
      {ID_FILE_PRINT, ID_FILE_PRINT, &CEMFView::OnPrint, nullptr},
      {ID_FILE_PRINT_PREVIEW, ID_FILE_PRINT_PREVIEW, &CEMFView::OnPrint, nullptr},
      {ID_FILE_PRINT_PDF, ID_FILE_PRINT_PDF, &CEMFView::OnPrint, nullptr},
  };
};

bool CEMFView::OnCmdMsg(uint32_t id, CCmdUI* ui) {
  return DispatchCommand<CEMFView>(this, EMFViewCommands::kTable, id, ui);
}

void CEMFView::RedrawAll(bool relayout) { m_doc.UpdateAllViews(nullptr, relayout ? kHintRelayout : kHintRepaint); }

// ---- palette tools and edit modes ----

void CEMFView::OnTool(uint32_t id) {
  m_palettes.SelectTool(int(id));
  // A tool is picked to be used: a mode that uses no tool (Delete Any, Select, Zoom, Hand,
  // Properties, Voice Color, Edit Shape, a Paste waiting for its click) gives way to Insert.
  const uint32_t editMode = m_palettes.Mode() & kEditModeMask;
  if (m_palettes.GetCurrentTool() && !(editMode & (kModeInsert | kModeChange | kModeDeleteGroup))) {
    m_palettes.SetMode(kEditModeMask, kModeInsert);
    if (CScoreEditor* ed = Editor()) ed->SetPalettes(&m_palettes);
    m_palettes.RefreshCursor();
  }
  setFocus();
  CommitTextEditAndRedraw();
}

void CEMFView::OnUpdateTool(CCmdUI& ui) {
  CloseTextEditOutsideItsTool();
  ui.Enable(m_palettes.Flags().IsEnabled(int(ui.m_nID)));
  ui.SetCheck(m_palettes.IsToolActive(int(ui.m_nID)) ? 1 : 0);
}

void CEMFView::OnEditMode(uint32_t id) {
  // Zoom chosen with Shift and Ctrl held is the user's way to have every view painted again
  // without leaving the mode.
  if (id == kCmdZoomMode && ShiftAndCtrlHeld()) {
    QApplication::beep();
    RedrawAll(false);
    return;
  }
  for (const ModeCommand& m : kModeCommands) {
    if (m.id != id) continue;
    if (m.toggles)
      m_palettes.ToggleMode(m.bit);
    else
      m_palettes.SetMode(kEditModeMask, m.bit);
    if (m.bit == kModeSelect) {
      m_tracker.m_rect = {};
      RedrawAll(false);
    }
    // Edit Shape arms (or disarms) the editor's gesture.
    if (CScoreEditor* ed = Editor()) ed->SetPalettes(&m_palettes);
    m_palettes.RefreshCursor();
  }
}

// Escape puts the mouse back to inspecting: Edit Shape ends, the Properties mode takes over and
// no tool stays chosen, so the next click opens a symbol's properties instead of editing it.
void CEMFView::OnEscapeMode(uint32_t) {
  if (m_palettes.HasMode(kModeEditShape)) m_palettes.ToggleMode(kModeEditShape);
  m_palettes.SetMode(kEditModeMask, kModeProperties);
  m_palettes.ClearToolSelection(false);
  m_palettes.UpdateButtons();
  // The editor's shape gesture follows the mode, or a press would still reshape.
  if (CScoreEditor* ed = Editor()) ed->SetPalettes(&m_palettes);
  m_palettes.RefreshCursor();
}

void CEMFView::OnUpdateEditMode(CCmdUI& ui) {
  for (const ModeCommand& m : kModeCommands)
    if (m.id == ui.m_nID) ui.SetCheck(m_palettes.HasMode(m.bit) ? 1 : 0);
}

// ---- single-key tool shortcuts ----

void CEMFView::OnToolShortcut(uint32_t id) {
  CPaletteSet& p = m_palettes;
  const uint32_t mode = p.Mode() & kEditModeMask;
  auto toggleModes = [&](uint32_t bits) {
    p.SetMode(kEditModeMask, mode ^ bits);
    p.RefreshCursor();
  };
  // The beam tools serve short notes only.
  const bool shortNote = p.FindSelectedTool(kToolEighth, kToolLastValue) != 0;
  switch (id) {
    case kKeyBeams:
      if (!shortNote) return;
      p.SelectTool(p.IsToolActive(kToolRightBeam)    ? kToolMiddleBeam
                   : p.IsToolActive(kToolMiddleBeam) ? kToolLeftBeam
                                                     : kToolRightBeam);
      p.RefreshCursor();
      return;
    case kKeyChange: {
      if (!(mode & (kModeInsert | kModeChange))) {
        OnEditMode(kCmdInsertMode);
        return;
      }
      const int current = p.GetCurrentTool();
      if ((current && p.IsToolActive(current)) || !p.LastNoteTool()) {
        toggleModes(kModeInsert | kModeChange);
        return;
      }
      p.ClearToolSelection(false);
      p.SelectTool(p.LastNoteTool());
      OnEditMode(kCmdInsertMode);
      return;
    }
    case kKeyDot:
    case kKeyTie: {
      const int tool = id == kKeyDot ? kToolDot : kToolMultipleTie;
      if (p.GetCurrentTool() != tool) {
        p.ClearToolSelection(false);
        p.SelectTool(tool);
        OnEditMode(kCmdInsertMode);
      } else if (mode & (kModeInsert | kModeDeleteGroup)) {
        toggleModes(kModeInsert | kModeDeleteGroup);
      } else {
        OnEditMode(kCmdInsertMode);
      }
      return;
    }
    case kKeyLastBeam: {
      if (!shortNote) return;
      if (const int beam = p.FindSelectedTool(kToolRightBeam, kToolLeftBeam)) {
        m_nLastBeamTool = beam;
        p.SaveToolState();
        p.SelectTool(beam);  // a second choice of the current beam tool lets it go
      } else {
        p.SelectTool(m_nLastBeamTool ? m_nLastBeamTool : kToolRightBeam);
      }
      return;
    }
    case kKeyDelete:
      if (!(mode & (kModeDeleteGroup | kModeDeleteAny)))
        OnEditMode(kCmdDeleteGroupMode);
      else
        toggleModes(kModeDeleteGroup | kModeDeleteAny);
      return;
    case kKeyCluster:
      if (p.FindSelectedTool(kToolBreve, kToolCluster) && p.IsToolActive(kToolCluster))
        p.SelectTool(p.LastNoteTool());
      else
        p.SelectTool(kToolCluster);
      p.RefreshCursor();
      return;
    default:
      return;
  }
}

// ---- zoom, layouts, pages ----

void CEMFView::OnZoom(uint32_t id) { SetZoom(int(id - ID_VIEW_ZOOM_FIRST)); }

void CEMFView::OnUpdateZoom(CCmdUI& ui) { ui.SetCheck(int(ui.m_nID - ID_VIEW_ZOOM_FIRST) == m_nZoom ? 1 : 0); }

void CEMFView::OnLayoutCommand(uint32_t id) {
  setFocus();
  CommitTextEditAndRedraw();
  int layout = m_nLayout;
  if (id == ID_VIEW_TRUE_SCROLLING)
    layout = m_nLayout == kLayoutPage ? kLayoutVertical : kLayoutPage;
  else if (id == ID_VIEW_VERTICAL)
    layout = kLayoutVertical;
  else
    layout = kLayoutHorizontal;
  if (layout == m_nLayout) return;
  SetLayout(layout);
  ScrollToRowPoint(m_nRow, 0, 0);
}

void CEMFView::OnUpdateLayoutCommand(CCmdUI& ui) {
  if (ui.m_nID == ID_VIEW_TRUE_SCROLLING)
    ui.SetCheck(m_nLayout == kLayoutPage ? 0 : 1);
  else
    ui.SetCheck((ui.m_nID == ID_VIEW_VERTICAL ? kLayoutVertical : kLayoutHorizontal) == m_nLayout ? 1 : 0);
}

void CEMFView::OnPageCommand(uint32_t id) {
  const bool shift = QApplication::keyboardModifiers() & Qt::ShiftModifier;
  if (id == ID_VIEW_NEXT_PAGE)
    NextPage();
  else
    PreviousPage(shift);
}

void CEMFView::OnUpdatePageCommand(CCmdUI& ui) {
  ui.Enable(ui.m_nID == ID_VIEW_NEXT_PAGE ? !IsLastPageOfScore() : !IsFirstPageOfScore());
}

// ---- view options ----

void CEMFView::OnViewOption(uint32_t id) {
  uint8_t* v = ViewSettings();
  if (id == ID_HIDDEN_SYMBOLS) {
    const bool on = !m_palettes.HasMode(kModeHidden);
    m_palettes.SetMode(kModeHidden, on ? kModeHidden : 0);
    if (on) ProgramOptions().ShowSilenceableHint(kAppHiddenHintBit, kHiddenHint);
    update();
    m_palettes.RefreshCursor();
    return;
  }
  if (id == ID_HINT_BOX) {
    if (m_env.appSettings) SetBlockDword(m_env.appSettings, 0, BlockDword(m_env.appSettings, 0) ^ kAppHintBoxBit);
    return;
  }
  const OptionCommand* o = FindOption(id);
  if (!o || !v) return;
  const uint16_t now = ReadOption(v, o->offset);
  const bool toggle = o->value == 0 && (id == 32918 || id == 32902 || id == 213);
  WriteOption(v, o->offset, toggle ? uint16_t(now ^ o->mask) : uint16_t((now & ~o->mask) | o->value));
  ViewSettingsChanged(size_t(o->offset), o->offset == 0 || o->offset == kPageNumberWord ? 2 : 1);
  if (id >= 32940 && id <= 32943)
    if (CScoreEditor* ed = Editor())
      if (ScorePart* part = ed->GetPartBlock(kEditRow)) part->m_bFlags &= ~0x0C;
  if (id >= 115 && id <= 117) ShowVoiceState();
  if (id == 338 || id == 339) {
    m_palettes.SetRehearsalLetters(id == 339);
    m_palettes.UpdateRehearsalButtons(true);
    m_palettes.RefreshCursor();
  }
  RedrawAll(o->relayout);
  update();
}

void CEMFView::OnUpdateViewOption(CCmdUI& ui) {
  const uint32_t id = ui.m_nID;
  if (id == ID_HIDDEN_SYMBOLS) {
    ui.SetCheck(m_palettes.HasMode(kModeHidden) ? 1 : 0);
    return;
  }
  if (id == ID_HINT_BOX) {
    ui.SetCheck(m_env.appSettings && (BlockDword(m_env.appSettings, 0) & kAppHintBoxBit) ? 1 : 0);
    return;
  }
  const OptionCommand* o = FindOption(id);
  const uint8_t* v = ViewSettings();
  if (!o || !v) {
    ui.Enable(false);
    return;
  }
  const uint16_t now = ReadOption(v, o->offset);
  if (id == 213)
    ui.SetCheck((now & o->mask) ? 0 : 1);  // checked while short minors are off
  else if (id == 32918 || id == 32902)
    ui.SetCheck((now & o->mask) ? 1 : 0);
  else
    ui.SetCheck((now & o->mask) == o->value ? 1 : 0);
}

// Edit > Guitar Chord Library...: the Guitar Chord dialog on a chord of its own that carries
// the view's chord settings, so that its Long Tonality Form box and Scale change every chord
// symbol of the view; the library is what the dialog changes.
void CEMFView::OnGuitarChordLibrary(uint32_t) {
  uint8_t* v = ViewSettings();
  if (!v) return;
  CGuchCursor chord(v[kChordOptionsByte], v[kChordScaleByte]);
  if (!chord.CreateEmpty()) return;
  chord.EditChord();
  v[kChordOptionsByte] = uint8_t(chord.GetFlags());
  v[kChordScaleByte] = uint8_t(chord.GetScale());
  ViewSettingsChanged(kChordOptionsByte, 1);
  ViewSettingsChanged(kChordScaleByte, 1);
  RedrawAll(false);
}

// Beam groups of every staff of row 0's score-part are cut at their barlines or joined across
// them as the option now says, their stems laid out again; row 0 comes back to its staff.
void CEMFView::OnCrossMeasureBeams(uint32_t) {
  uint8_t* v = ViewSettings();
  CScoreEditor* ed = Editor();
  if (!v || !ed || IsBuilding()) return;
  SetBlockWord(v, 0, BlockWord(v, 0) ^ kViewDoNotBreakBeams);
  ViewSettingsChanged(0, 2);
  const bool doNotBreak = BlockWord(v, 0) & kViewDoNotBreakBeams;
  ScoreHeader* h = ed->GetScore();
  {
    CRowPosition keep(ed, kEditRow, true);
    const int part = GetPartIndex(h, kEditRow);
    LeaveToHeader(h, kEditRow);
    if (part >= 0 && GoToPart(h, kEditRow, part)) {
      for (int page = 0; GoToPage(h, kEditRow, page); ++page) {
        for (int system = 0; GoToSystem(h, kEditRow, system); ++system) {
          for (int staff = 0; GoToStaff(h, kEditRow, staff); ++staff) {
            if (!doNotBreak) SplitBeamsAtBarlines(h, kEditRow);
            RenumberBeamGroups(h, kEditRow);
            RecomputeBeamedStems(*ed, h, kEditRow);
          }
          LeaveSystem(h, kEditRow);
        }
        LeavePage(h, kEditRow);
      }
    }
  }
  m_doc.SetModifiedFlag(true);
  RedrawAll(true);
}

void CEMFView::OnUpdateCrossMeasureBeams(CCmdUI& ui) {
  const uint8_t* v = ViewSettings();
  ui.Enable(v && Editor());
  ui.SetCheck(v && (BlockWord(v, 0) & kViewDoNotBreakBeams) ? 1 : 0);
}

// The scanned image of row 0's page, loaded on its own, in the image information dialog.
void CEMFView::OnImageInformation(uint32_t) {
  CScoreEditor* ed = Editor();
  if (!ed || !m_env.showPageImageInfo) return;
  const std::string file = m_doc.FindPageImageFile(kEditRow);
  if (file.empty()) return;
  const int number = std::max(1, GetPageImageNumber(ed->GetScore(), kEditRow));
  CPageImage page;
  if (page.LoadFromFile(file, number, false) != 0 || !page.HasImageBits()) return;
  m_env.showPageImageInfo(page, file, number);
}

void CEMFView::OnUpdateImageInformation(CCmdUI& ui) {
  CScoreEditor* ed = Editor();
  const char* name = ed && !IsBuilding() ? GetPageImageName(ed->GetScore(), kEditRow) : nullptr;
  ui.Enable(name && name[0]);
}

// The background colours: a colour dialog on the chosen colour of the view block; OK stores it
// (the program's block too) and the views are laid out again.
void CEMFView::OnBackgroundColour(uint32_t id) {
  uint8_t* v = ViewSettings();
  if (!v || !m_env.chooseColor) return;
  const bool image = id == ID_BACKGROUND_IMAGE_PANE;
  int offset = image ? kImagePaperColour : kScoreBackgroundColour;
  if (m_env.shiftCtrlHeld && m_env.shiftCtrlHeld()) {
    QApplication::beep();
    offset = image ? kImageInkColour : kFourthColour;
  }
  const std::optional<QColor> chosen = m_env.chooseColor(ColorFromRef(BlockDword(v, offset)));
  if (!chosen) return;
  const uint32_t ref = uint32_t(chosen->red()) | uint32_t(chosen->green()) << 8 | uint32_t(chosen->blue()) << 16;
  SetBlockDword(v, offset, ref);
  ViewSettingsChanged(size_t(offset), 4);
  if (!image) {
    SetBlockDword(v, kControllerColour, ref);
    ViewSettingsChanged(kControllerColour, 4);
    if (CScoreEditor* ed = Editor()) ed->ResetControllers(ControllerViewSettings::FromBlock(v));
  }
  EmptyImageCache();
  if (CEMFView* partner = GetPartnerPane(); partner != this) partner->EmptyImageCache();
  RedrawAll(true);
}

// The font and colour of the chord symbols' labels.
void CEMFView::OnChordSymbolFonts(uint32_t) {
  uint8_t* v = ViewSettings();
  if (!v || !m_env.chooseFont) return;
  LogFont font = ReadLogFont(v + kChordFontBytes);
  uint32_t colour = BlockDword(v, kChordColourBytes);
  if (!m_env.chooseFont(&font, &colour)) return;
  WriteLogFont(font, v + kChordFontBytes);
  SetBlockDword(v, kChordColourBytes, colour);
  ViewSettingsChanged(kChordFontBytes, kLogFontBytes);
  ViewSettingsChanged(kChordColourBytes, 4);
  RedrawAll(true);
}

// The space bar, or the transport bar's Play: Playback > Play/Pause of this score, when its
// window is the one the user works in.
void CEMFView::OnPlayFromView(uint32_t) {
  CWinApp* app = CWinApp::Current();
  auto* frame = app ? dynamic_cast<CMDIFrameWnd*>(app->m_pMainWnd) : nullptr;
  if (!frame || !GetParentFrame() || frame->MDIGetActive() != GetParentFrame()) return;
  frame->route(ID_PLAY_PAUSE);
}

// Edit > Line: the cross cursor, until the next tool or mode gives the palettes' cursor back.
void CEMFView::OnEditLine(uint32_t) {
  setCursor(Qt::CrossCursor);
  if (CEMFView* partner = GetPartnerPane(); partner != this) partner->setCursor(Qt::CrossCursor);
}

// ---- graphical controllers ----

// The controllers read the score again (a tempo graph behind the staves that the tempo marks
// have left behind).
void CEMFView::OnUpdateGraphicalControllers(uint32_t) {
  if (CScoreEditor* ed = Editor()) ed->RefreshControllers(true);
  RedrawAll(true);
}

void CEMFView::OnUpdateUpdateControllers(CCmdUI& ui) {
  const uint8_t* v = ViewSettings();
  const uint8_t byte = v ? v[kControllerByte] : 0;
  ui.Enable(Editor() && (byte & 0x0F) == kPanesBackground && (byte & 0xF0) == kKindTempo);
}

void CEMFView::OnControllers(uint32_t id) {
  uint8_t* v = ViewSettings();
  if (!v) return;
  const uint8_t byte = v[kControllerByte];
  const int display = byte & 0x0F;
  const uint8_t kind = byte & 0xF0;
  if (id >= 32980 && id <= 32983) {
    ChooseControllerDisplay(int(id - 32980));
  } else if (id == 32988 || id == 32989) {
    const uint8_t wanted = id == 32988 ? kKindVelocity : kKindTempo;
    if (kind == wanted) {
      ChooseControllerDisplay(display == kDisplayLine ? kDisplayInvisible : kDisplayLine);
      return;
    }
    // Tempo is reached through Velocity: a display without a kind takes Velocity first.
    const std::vector<CEMFDoc*> scores = OpenScores();
    SetControllerByte(m_env, scores,
                      uint8_t((id == 32989 && kind != kKindVelocity ? kKindVelocity : wanted) | display));
    if (display == kDisplayInvisible) {
      ChooseControllerDisplay(kDisplayLine);
      return;
    }
    ResetScoreControllers(scores, false);
    UpdateScoreDocuments(scores, true);
  } else if (id == 32968 || id == 32969) {
    const int shift = kind == kKindTempo ? 4 : 0;
    int step = v[kControllerHeights] >> shift & 0x0F;
    const int next = std::clamp(step + (id == 32968 ? 1 : -1), 0, kMaxHeightStep);
    if (next == step || (kind != kKindVelocity && kind != kKindTempo)) return;
    step = next;
    v[kControllerHeights] = uint8_t((v[kControllerHeights] & ~(0x0F << shift)) | step << shift);
    ViewSettingsChanged(kControllerHeights, 1);
    m_dwViewFlags |= 1;
    update();
  }
}

void CEMFView::ChooseControllerDisplay(int display) {
  const uint8_t* v = ViewSettings();
  if (!v || (v[kControllerByte] & 0x0F) == display) return;
  const std::vector<CEMFDoc*> scores = OpenScores();
  SetViewColorMode(m_env, scores, display);
  UpdateScoreDocuments(scores, true);
  // The panes over the staves are drawn on with the bar's tools at hand.
  if ((display == kPanesFilled || display == kPanesLine) && m_env.showControllerBar) m_env.showControllerBar();
}

std::vector<CEMFDoc*> CEMFView::OpenScores() {
  std::vector<CEMFDoc*> scores;
  for (const auto& d : GetTemplate().Documents())
    if (auto* score = dynamic_cast<CEMFDoc*>(d.get())) scores.push_back(score);
  // A view whose score no template keeps (a test's) changes its own score.
  if (std::find(scores.begin(), scores.end(), &m_doc) == scores.end()) scores.push_back(&m_doc);
  return scores;
}

void CEMFView::OnUpdateControllers(CCmdUI& ui) {
  const uint8_t* v = ViewSettings();
  const uint8_t byte = v ? v[kControllerByte] : 0;
  const int display = byte & 0x0F;
  const uint8_t kind = byte & 0xF0;
  const uint32_t id = ui.m_nID;
  if (id >= 32980 && id <= 32983) {
    ui.SetCheck(display == int(id - 32980) ? 1 : 0);
  } else if (id == 32988 || id == 32989) {
    ui.SetCheck(kind == (id == 32988 ? kKindVelocity : kKindTempo) && display != kDisplayInvisible ? 1 : 0);
  } else {
    const int shift = kind == kKindTempo ? 4 : 0;
    const int step = v ? (v[kControllerHeights] >> shift & 0x0F) : 0;
    const bool shown = display != kDisplayInvisible && (kind == kKindVelocity || kind == kKindTempo);
    ui.Enable(shown && (id == 32968 ? step < kMaxHeightStep : step > 0));
  }
}

// ---- clipboard and printing ----

bool IsScoreEditCommandEnabled(uint32_t id, int selectionKind, bool clipboardHoldsScore) {
  switch (id) {
    case ID_EDIT_COPY:
      return true;  // without a selection, a picture of the rectangle or of the page

    case ID_EDIT_CUT:
    case ID_EDIT_CLEAR:
      return selectionKind != kSelectNothing;
    case ID_EDIT_PASTE:
    case ID_EDIT_PASTE_REPLACE:
      return clipboardHoldsScore;
    default:
      return false;
  }
}

void CEMFView::OnUpdateEditClipboard(CCmdUI& ui) {
  CScoreEditor* ed = Editor();
  if (ed && ed->m_textEditor.IsOpen()) {
    // Text goes into the open edit by Paste only; nothing is waiting for a click meanwhile.
    if (ui.m_nID == ID_EDIT_PASTE_REPLACE)
      ui.Enable(false);
    else if (ui.m_nID == ID_EDIT_PASTE)
      ui.Enable(CInPlaceTextEditor::CanPaste());
    else
      ui.Enable(ui.m_nID == ID_EDIT_COPY || ed->m_textEditor.HasSelection());
    ui.SetCheck(0);
    return;
  }
  const int kind = ed && ed->GetScore() && !IsBuilding() ? PeekSelectionKind(ed->GetScore()) : int(kSelectNothing);
  ui.Enable(IsScoreEditCommandEnabled(ui.m_nID, kind, ed && ClipboardHasData(kScoreClipboardMime)));
  if (ui.m_nID == ID_EDIT_PASTE || ui.m_nID == ID_EDIT_PASTE_REPLACE)
    ui.SetCheck(m_palettes.HasMode(ui.m_nID == ID_EDIT_PASTE ? kModePaste : kModePasteReplace) ? 1 : 0);
}

void CEMFView::OnCopy(uint32_t) {
  // A picture rectangle of the Select mode is copied as a picture; else the score's selection
  // goes to the clipboard in the score format (and the selection marks are cleared); with
  // nothing selected, a picture of the page. Inside a text edit, its selected text.
  if (TextEditClipboard(ID_EDIT_COPY)) return;
  if (m_tracker.m_rect.IsEmpty()) {
    const std::vector<uint8_t> bytes = m_doc.CopySelection();
    if (!bytes.empty()) {
      if (!PutClipboardData(kScoreClipboardMime, bytes)) return;
      if (CScoreEditor* ed = Editor()) ClearAllSelectionMarks(ed->GetScore());
      RedrawAll(false);
      return;
    }
  }
  QImage picture = CopyPicture();
  if (picture.isNull()) return;
  QApplication::clipboard()->setImage(picture);
  m_tracker.m_rect = {};
  update();
}

void CEMFView::OnEditClipboard(uint32_t id) {
  CScoreEditor* ed = Editor();
  if (!ed || IsBuilding()) return;
  if (TextEditClipboard(id)) return;
  if (id == ID_EDIT_CLEAR) {
    m_doc.DeleteSelection(true);
    return;
  }
  if (id == ID_EDIT_CUT) {
    m_doc.CutSelection([](std::span<const uint8_t> bytes) { return PutClipboardData(kScoreClipboardMime, bytes); });
    return;
  }
  std::vector<uint8_t> bytes;
  if (!GetClipboardData(kScoreClipboardMime, bytes)) return;
  // Onto a selection of the clipboard's kind; else the next click in the score places it (a
  // second Paste gives the mode before back).
  const int selection = PeekSelectionKind(ed->GetScore());
  if (selection != kSelectNothing && selection == ClipboardKind(bytes)) {
    m_doc.PasteScoreBytes(bytes, nullptr, id == ID_EDIT_PASTE_REPLACE);
    RedrawAll(true);
    return;
  }
  m_palettes.ToggleMode(id == ID_EDIT_PASTE ? kModePaste : kModePasteReplace);
  m_palettes.RefreshCursor();
}

// A score shows in at most two views: each holds one of the two cursor rows kept for views.
void CEMFView::OnWindowNew(uint32_t) {
  if (m_doc.m_nScoreViews < 2) GetTemplate().CreateNewFrame(m_doc);
}

void CEMFView::OnUpdateWindowNew(CCmdUI& ui) { ui.Enable(m_doc.m_nScoreViews < 2); }

void CEMFView::OnSelectAll(uint32_t) {
  CScoreEditor* ed = Editor();
  if (!ed) return;
  ed->SelectScorePart(m_nRow, true);
  update();
}

void CEMFView::OnPrint(uint32_t id) {
  if (id == ID_FILE_PRINT_PDF) {
    // A PDF file needs no printer, only the file's name; the pages take the score's size.
    // It goes beside the score, or, for a score not saved yet, where the last PDF went.
    namespace fs = std::filesystem;
    std::string folder = fs::path(m_doc.GetPathName()).parent_path().string();
    if (folder.empty()) folder = m_env.pdfFolder;
    if (folder.empty()) folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString();
    const std::string path = AskPdfFileName(m_doc.GetTitle(), folder);
    if (path.empty()) return;
    m_env.pdfFolder = fs::path(path).parent_path().string();
    QPrinter pdf(QPrinter::HighResolution);
    pdf.setOutputFormat(QPrinter::PdfFormat);
    pdf.setOutputFileName(QString::fromStdString(path));
    if (!PrintScore(pdf)) MessageBoxId(kIdsCannotWriteFile, kMbOk | kMbIconStop, 0, path, "");
    return;
  }
  QPrinter ownPrinter(QPrinter::HighResolution);
  QPrinter* shared = m_env.printer ? m_env.printer() : nullptr;
  QPrinter& printer = shared ? *shared : ownPrinter;
  if (id == ID_FILE_PRINT_PREVIEW) {
    QPrintPreviewDialog preview(&printer, this);
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* p) { PrintScore(*p); });
    // The palettes give way to the preview and come back where they were.
    m_palettes.SyncLayout(true);
    m_palettes.ShowAll(false);
    preview.exec();
    m_palettes.SyncLayout(false);
    return;
  }
  QPrintDialog dialog(&printer, this);
  dialog.setMinMax(1, std::max(1, CountScorePages()));
  if (dialog.exec() != QDialog::Accepted) return;
  const bool range = dialog.printRange() == QAbstractPrintDialog::PageRange;
  PrintScore(printer, range ? dialog.fromPage() : 0, range ? dialog.toPage() : 0);
}

}  // namespace vuvoze
