// The palette set: which tool is current, which tools a choice enables, the edit modes and
// the cursor of every tool and mode.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include "editor/music_font.h"
#include "platform/core/ui_recorder.h"
#include "view/palette_bar.h"
#include "view/palette_icons.h"
#include "view/palette_set.h"

namespace vuvoze {
namespace {

uint32_t MakeTagForTest(const char* s) {
  return uint32_t(uint8_t(s[0])) | uint32_t(uint8_t(s[1])) << 8 | uint32_t(uint8_t(s[2])) << 16 |
         uint32_t(uint8_t(s[3])) << 24;
}

// A cursor library that has every cursor.
std::optional<QCursor> AnyCursor(int) { return QCursor(Qt::CrossCursor); }

TEST(ToolFlags, InitialFlagsGivePaletteEnabledAndExclusiveBits) {
  CToolFlags f;
  struct Case {
    int id;
    uint8_t flags;
  };
  const Case cases[] = {
      {16400, 0xC0}, {16409, 0xC0}, {16410, 0x00}, {16413, 0x00}, {16421, 0x40}, {16422, 0xC1},
      {16433, 0xC1}, {16434, 0xC2}, {16447, 0xC3}, {16456, 0xC4}, {16474, 0xC5}, {16497, 0xC5},
      {16498, 0xC6}, {16504, 0xC7}, {16518, 0xC8}, {16529, 0xC9}, {16545, 0xC9}, {16546, 0xC3},
      {16548, 0xC2}, {16549, 0xC9}, {16552, 0xC8}, {16553, 0xC3}, {16555, 0xC7}, {16556, 0xC2},
      {16558, 0xC7}, {16559, 0xC4}, {16561, 0xC6}, {16562, 0xC9}, {16571, 0xC9}, {16572, 0x8A},
  };
  for (const Case& c : cases) EXPECT_EQ(f.Get(c.id), c.flags) << c.id;
  // Every palette button is a tool of its palette (shared accidentals and dots belong to one).
  for (int p = 0; p < kPaletteCount; ++p) {
    const PaletteLayout& layout = GetPaletteLayout(p);
    for (int i = 0; i < layout.count; ++i) {
      const int id = layout.buttons[i];
      if (!IsToolId(id)) continue;
      const bool shared = id == 16416 || id == 16418 || id == 16420 || id == 16432 || id == 16433;
      if (!shared) {
        EXPECT_EQ(f.PaletteOf(id), p) << id;
      }
    }
  }
  EXPECT_EQ(f.Get(16399), 0);  // outside the tools
}

TEST(PaletteSet, ChoosingAToolEnablesAndChecksWhatItGoverns) {
  // One row per step: the tool chosen, then what is current and which of the beam tools and
  // Grace Note are enabled and selected afterwards.
  struct Step {
    int tool;
    int current;
    bool beamsEnabled;
    bool graceEnabled;
    int beamSelected;
  };
  const Step steps[] = {
      {16404, 16404, true, true, 0},        // an eighth enables beams and grace notes
      {16410, 16404, true, true, 16410},    // Right Beam: the note stays, Grace Note stays enabled
      {16412, 16404, true, true, 16412},    // beams exclude each other
      {16402, 16402, false, false, 16412},  // a half note disables all four again
      {16407, 16407, true, true, 16412},    // with a beam chosen, 1/64 enables grace notes too
      {16410, 16407, true, true, 16410},   {16410, 16407, true, false, 0},  // a second click on the beam deselects it
      {16407, 0, false, false, 0},                                          // ... and on the note: no tool current
      {16406, 16406, true, true, 0},       {16407, 16407, true, false, 0},  // without a beam, grace notes only to 1/32
      {16425, 16425, false, false, 0},
  };
  CPaletteSet set;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.tool);
    EXPECT_EQ(set.SelectTool(s.tool), 1);
    EXPECT_EQ(set.GetCurrentTool(), s.current);
    for (int id = 16410; id <= 16412; ++id) EXPECT_EQ(set.Flags().IsEnabled(id), s.beamsEnabled) << id;
    EXPECT_EQ(set.Flags().IsEnabled(16413), s.graceEnabled);
    EXPECT_EQ(set.FindSelectedTool(16410, 16412), s.beamSelected);
    for (int id = 16410; id <= 16412; ++id) EXPECT_EQ(set.IsToolActive(id), id == s.beamSelected && s.beamsEnabled);
  }
  EXPECT_EQ(set.LastNoteTool(), 16425);
  // An id outside the tools changes nothing.
  EXPECT_EQ(set.SelectTool(16399), 0);
  EXPECT_EQ(set.GetCurrentTool(), 16425);
}

TEST(PaletteSet, DotsStayWithNotesAndRestsButNotWithBreves) {
  CPaletteSet set;
  set.SelectTool(16403);
  set.SelectTool(16432);  // Dot: the quarter note stays
  EXPECT_TRUE(set.Flags().IsSelected(16403));
  EXPECT_TRUE(set.Flags().IsSelected(16432));
  set.SelectTool(16405);  // another note keeps the dot
  EXPECT_TRUE(set.Flags().IsSelected(16432));
  EXPECT_FALSE(set.Flags().IsSelected(16403));
  set.SelectTool(16426);  // a rest keeps it too
  EXPECT_TRUE(set.Flags().IsSelected(16432));
  set.SelectTool(16433);  // Double Dot replaces Dot, the rest stays
  EXPECT_TRUE(set.Flags().IsSelected(16433));
  EXPECT_FALSE(set.Flags().IsSelected(16432));
  EXPECT_TRUE(set.Flags().IsSelected(16426));
  set.SelectTool(16400);  // the breve clears it
  EXPECT_FALSE(set.Flags().IsSelected(16433));
  EXPECT_EQ(set.GetCurrentTool(), 16400);
  set.SelectTool(16432);
  set.SelectTool(16456);  // any other tool clears it as well
  EXPECT_FALSE(set.Flags().IsSelected(16432));
}

TEST(PaletteSet, LetterRehearsalToolsAreReportedAsTheirNumbers) {
  CPaletteSet set;
  set.SetCursorLoader(AnyCursor);
  set.SetRehearsalLetters(true);
  set.SelectTool(16562);
  EXPECT_EQ(set.GetCurrentTool(), 16536);
  EXPECT_EQ(set.ShownCursorId(), 16562);
  set.SetMode(kEditModeMask, kModeChange);
  set.RefreshCursor();
  EXPECT_EQ(set.ShownCursorId(), 16562 + 256);
}

TEST(PaletteSet, TogglingModesReturnsToTheModeBefore) {
  CPaletteSet set;
  struct Step {
    uint32_t bit;
    uint32_t mode;  // the edit mode afterwards
  };
  const Step steps[] = {
      {kModeZoom, kModeZoom},           {kModeZoom, kModeInsert},      {kModeSelect, kModeSelect},
      {kModePaste, kModePaste},         {kModePaste, kModeSelect},     {kModeSelect, kModeInsert},
      {kModeEditShape, kModeEditShape}, {kModeEditShape, kModeInsert},
  };
  for (const Step& s : steps) {
    set.ToggleMode(s.bit);
    EXPECT_EQ(set.Mode() & kEditModeMask, s.mode) << std::hex << s.bit;
  }
  // Zoom whose mode to return to was Zoom itself falls back to Insert; Paste does not.
  set.SetMode(kEditModeMask, kModeZoom);
  set.ToggleMode(kModePaste);  // remembers Zoom
  set.ToggleMode(kModePaste);  // back to Zoom
  EXPECT_EQ(set.Mode() & kEditModeMask, kModeZoom);
  set.ToggleMode(kModeZoom);
  EXPECT_EQ(set.Mode() & kEditModeMask, kModeInsert);
  set.SetMode(kEditModeMask, kModePaste);
  set.ToggleMode(kModePaste);  // back to the remembered Zoom: Paste never falls back to Insert
  EXPECT_EQ(set.Mode() & kEditModeMask, kModeZoom);
}

TEST(PaletteSet, CursorOfEveryModeAndTool) {
  struct Case {
    const char* name;
    uint32_t mode;
    int tool;
    int beam;
    bool letters;
    bool buttonDown;
    int cursor;
    bool standard;  // the standard-cursor bit
  };
  const Case cases[] = {
      {"insert, quarter note", kModeInsert, 16403, 0, false, false, 16403, false},
      {"change", kModeChange, 16403, 0, false, false, 16403 + 256, false},
      {"delete by group", kModeDeleteGroup, 16403, 0, false, false, 16403 + 512, false},
      {"lyric in insert", kModeInsert, 16530, 0, false, false, 16530 + 256, false},
      {"flipped stems", kModeInsert | 0x03, 16402, 0, false, false, 16402 + 2048, false},
      {"flip has no whole note", kModeInsert | 0x03, 16401, 0, false, false, 16401, false},
      {"eighth with right beam", kModeInsert, 16404, 16410, false, false, 16404 + 768, false},
      {"eighth with middle beam", kModeInsert, 16404, 16411, false, false, 16404 + 832, false},
      {"eighth with left beam", kModeInsert, 16404, 16412, false, false, 16404 + 896, false},
      {"flipped beamed", kModeInsert | 0x03, 16405, 16410, false, false, 16405 + 2048 + 768, false},
      {"rehearsal letters in delete", kModeDeleteGroup, 16536, 0, true, false, 16536 + 512 + 26, false},
      {"shift", kModeShiftChange | kModeChange, 16403, 0, false, false, 20604, false},
      {"zoom", kModeZoom, 16403, 0, false, false, 20603, true},
      {"paste", kModePaste, 16403, 0, false, false, 165, false},
      {"paste replace", kModePasteReplace, 0, 0, false, false, 165, false},
      {"select", kModeSelect, 16403, 0, false, false, 19353, false},
      {"delete any", kModeDeleteAny, 16403, 0, false, false, 20602, false},
      {"properties", kModeProperties, 16403, 0, false, false, kCursorArrow, false},
      {"voice colour", kModeVoiceColor, 0, 0, false, false, kCursorArrow, false},
      {"hand", kModeHand, 0, 0, false, false, 305, false},
      {"hand, button down", kModeHand, 0, 0, false, true, 306, false},
      {"edit shape", kModeEditShape, 16403, 0, false, false, 212, false},
      {"hidden without a tool", kModeInsert | kModeHidden, 0, 0, false, false, 20607, false},
      {"hidden with a tool", kModeInsert | kModeHidden, 16403, 0, false, false, 16403, false},
      {"no tool", kModeInsert, 0, 0, false, false, kCursorArrow, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CPaletteSet set;
    set.SetCursorLoader(AnyCursor);
    set.SetRehearsalLetters(c.letters);
    if (c.tool == 16405 || c.tool == 16404) set.SelectTool(c.tool);
    if (c.beam) set.SelectTool(c.beam);
    set.SetMode(0xFFFFFFFF, c.mode);
    EXPECT_EQ(set.ChooseCursor(c.tool, c.buttonDown), c.cursor);
    EXPECT_EQ(bool(set.Mode() & kModeStandardCursor), c.standard);
  }
}

// The picture a tool cursor shows is the tool's own, marked for the mode and the options that
// made its id: each cursor id of the table is taken apart into the tool, the mode, the turned
// stem and the beam it stands for, and the pictures of one tool's variants differ from each
// other, so that the user can tell Insert, Change, Delete by Group, a turned stem and each
// beam apart.
TEST(PaletteSet, EachToolCursorShowsItsToolItsModeAndItsOptions) {
  ASSERT_FALSE(test::LoadMusicFont().isEmpty()) << "the music font is fetched by scripts/setup";
  using P = ToolCursorParts;
  struct Case {
    int tool;
    int beam;  // 0, or the beam tool chosen with it
    uint32_t mode;
    P expected;
  };
  std::vector<Case> cases;
  const struct {
    uint32_t mode;
    P::Mode as;
    bool flipped;
  } modes[] = {{kModeInsert, P::kInsert, false},
               {kModeInsert | 0x03, P::kInsert, true},
               {kModeChange, P::kChange, false},
               {kModeDeleteGroup, P::kDeleteGroup, false}};
  const struct {
    int tool;
    P::Beam as;
  } beams[] = {{0, P::kNoBeam}, {16410, P::kRightBeam}, {16411, P::kMiddleBeam}, {16412, P::kLeftBeam}};
  for (int tool : {16404, 16405, 16406, 16407, 16408})
    for (const auto& m : modes)
      for (const auto& b : beams) cases.push_back({tool, b.tool, m.mode, {tool, m.as, m.flipped, b.as}});
  // Tools without beams or a turned stem: a half note, a rest, a clef, a rehearsal mark.
  for (int tool : {16402, 16425, 16440, 16536})
    for (const auto& m : modes)
      cases.push_back({tool, 0, m.mode, {tool, m.as, m.flipped && tool == 16402, P::kNoBeam}});
  std::map<int, std::vector<std::pair<int, QImage>>> pictures;  // tool: (cursor id, picture)
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "tool " << c.tool << " beam " << c.beam << " mode 0x" << std::hex << c.mode);
    CPaletteSet set;
    set.SetCursorLoader(AnyCursor);
    set.SelectTool(c.tool);
    if (c.beam) set.SelectTool(c.beam);
    set.SetMode(0xFFFFFFFF, c.mode);
    const int id = set.ChooseCursor(set.GetCurrentTool(), false);
    ToolCursorParts parts;
    ASSERT_TRUE(DecodeToolCursor(id, &parts)) << id;
    EXPECT_EQ(parts.tool, c.expected.tool) << id;
    EXPECT_EQ(parts.mode, c.expected.mode) << id;
    EXPECT_EQ(parts.flipped, c.expected.flipped) << id;
    EXPECT_EQ(parts.beam, c.expected.beam) << id;
    const QImage picture = RenderToolCursor(id, QSize(32, 32));
    ASSERT_FALSE(picture.isNull()) << id;
    if (c.expected.mode == P::kInsert && !c.expected.flipped && c.expected.beam == P::kNoBeam) {
      EXPECT_EQ(picture, RenderToolPicture(c.tool, QSize(32, 32))) << "the plain cursor is the tool's picture";
    }
    for (const auto& [other, seen] : pictures[c.tool]) {
      if (other != id) {
        EXPECT_NE(picture, seen) << id << " looks like " << other;
      }
    }
    pictures[c.tool].push_back({id, picture});
  }
  // Ids no tool cursor has.
  for (int id : {16399, 16300, 16403 + 4096, 16401 + 2048, 16403 + 832})
    EXPECT_FALSE(DecodeToolCursor(id, nullptr)) << id;
}

TEST(PaletteSet, AMissingCursorLibraryGivesTheArrow) {
  CPaletteSet set;
  set.SelectTool(16403);
  EXPECT_EQ(set.ShownCursorId(), kCursorArrow);
  EXPECT_TRUE(set.Mode() & kModeStandardCursor);
  set.SetCursorLoader([](int id) -> std::optional<QCursor> {
    if (id == 16403) return QCursor(Qt::CrossCursor);
    return std::nullopt;
  });
  set.RefreshCursor();
  EXPECT_EQ(set.ShownCursorId(), 16403);
  EXPECT_FALSE(set.Mode() & kModeStandardCursor);
  set.SetMode(kEditModeMask, kModeChange);  // the library lacks 16659
  set.RefreshCursor();
  EXPECT_EQ(set.ShownCursorId(), kCursorArrow);
  EXPECT_TRUE(set.Mode() & kModeStandardCursor);
}

TEST(PaletteSet, ShiftHeldAndReleasedReturnsToTheSavedState) {
  CPaletteSet set;
  set.SelectTool(16404);
  set.SelectTool(16411);  // Middle Beam
  set.SelectTool(16432);  // Dot
  set.SaveToolState();
  set.ClearToolSelection(true);
  set.SetMode(kShiftModeMask, kModeChange | kModeShiftChange);
  EXPECT_EQ(set.GetCurrentTool(), 0);
  set.RestoreToolState();
  EXPECT_EQ(set.Mode() & kEditModeMask, kModeInsert);
  EXPECT_EQ(set.GetCurrentTool(), 16404);
  EXPECT_TRUE(set.IsToolActive(16411));
  EXPECT_TRUE(set.Flags().IsSelected(16432));
  EXPECT_FALSE(set.Mode() & kModeRestoring);
}

TEST(PaletteSet, ToolDialogsRunOnlyWhenAToolWithParametersIsChosen) {
  CPaletteSet set;
  std::vector<int> asked;
  set.SetToolDialogRunner([&](int id, PaletteParams& p) {
    asked.push_back(id);
    p.multiRestCount = 7;
  });
  set.SelectTool(16431);  // multiple-measure rest: asked
  set.SelectTool(16431);  // deselected: not asked
  set.SelectTool(16497);
  set.SelectTool(16503);
  set.SelectTool(16403);
  set.SaveToolState();
  set.SelectTool(16431);
  set.SaveToolState();
  set.RestoreToolState();  // restoring never asks
  EXPECT_EQ(asked, (std::vector<int>{16431, 16497, 16503, 16431}));
  EXPECT_EQ(set.Params().multiRestCount, 7);
}

TEST(PaletteSet, ChangeToggleAndEditShapeRules) {
  const std::set<int> keep = {16414, 16415, 16431, 16432, 16433};
  for (int id = kFirstToolId; id <= kLastToolId; ++id)
    EXPECT_EQ(CPaletteSet::CanToggleChange(id), !keep.count(id)) << id;
  CPaletteSet set;
  EXPECT_FALSE(set.CanEditShape(MakeTagForTest("slur")));
  set.ToggleMode(kModeEditShape);
  for (const char* tag : {"slur", "fing", "bowg", "pedl", "cres", "all8", "text", "tupl", "stem"})
    EXPECT_TRUE(set.CanEditShape(MakeTagForTest(tag))) << tag;
  for (const char* tag : {"note", "rest", "beam", "fin~"}) EXPECT_FALSE(set.CanEditShape(MakeTagForTest(tag))) << tag;
}

// A place word as the profile keeps it: left in bits 0-11, top in 12-23, buttons per row in
// 24-30, shown in bit 31.
uint32_t PlaceWord(int left, int top, int perRow, bool shown) {
  return uint32_t(left) | uint32_t(top) << 12 | uint32_t(perRow) << 24 | (shown ? 0x80000000u : 0u);
}

TEST(PaletteSet, PalettesStoredOffTheWorkAreaComeBackInsideIt) {
  // A work area that does not start at the screen's corner, as beside a docked panel.
  const QRect work(100, 50, 1000, 700);
  QWidget owner;
  CPaletteSet set;
  set.SetWorkArea(work);
  ASSERT_TRUE(set.CreatePalettes(&owner));
  // The palette's size is the one it has when shown.
  set.SetLayoutWord(0, PlaceWord(300, 200, 2, true));
  set.SyncLayout(false);
  const QSize size = set.Bar(0)->frameGeometry().size();
  ASSERT_GT(size.width(), 0);
  ASSERT_GT(size.height(), 0);
  const int rightmost = work.right() + 1 - size.width();
  const int lowest = work.bottom() + 1 - size.height() / 2;  // its upper half still shows
  struct Case {
    const char* where;
    QPoint stored;
    QPoint placed;
  };
  const Case cases[] = {
      {"inside", {300, 200}, {300, 200}},
      {"left of and above the area", {0, 0}, {work.left(), work.top()}},
      {"beyond the right edge", {4000, 200}, {rightmost, 200}},
      {"below the bottom", {300, 4000}, {300, lowest}},
      {"past both far edges", {4095, 4095}, {rightmost, lowest}},
  };
  for (const Case& c : cases) {
    set.SetLayoutWord(0, PlaceWord(c.stored.x(), c.stored.y(), 2, true));
    set.SyncLayout(false);
    EXPECT_EQ(set.Bar(0)->pos(), c.placed) << c.where;
    EXPECT_TRUE(set.Bar(0)->isVisible()) << c.where;
  }
  // What the user leaves is what the next start restores.
  set.Bar(0)->move(420, 310);
  set.Bar(0)->hide();
  set.SyncLayout(true);
  EXPECT_EQ(set.LayoutWord(0), PlaceWord(420, 310, set.Bar(0)->ButtonsPerRow(), false));
  set.Bar(0)->move(0, 0);
  set.SyncLayout(false);
  EXPECT_EQ(set.Bar(0)->pos(), QPoint(420, 310));
  EXPECT_FALSE(set.Bar(0)->isVisible());
  set.DestroyPalettes();
}

TEST(PaletteSet, ARightClickOnAPaletteShowsThePalettesMenuOnceAndGivesTheKeyboardBack) {
  ScriptedUi ui;
  ScopedUserInterface scope(ui);
  QWidget owner;
  CPaletteSet set;
  ASSERT_TRUE(set.CreatePalettes(&owner));
  bool recycle = true;
  set.SetRecycleSource([&] { return recycle; });
  int focusReturns = 0;
  set.SetFocusReturn([&] { ++focusReturns; });
  int menusMade = 0;
  set.SetPaletteMenuSource([&] {
    ++menusMade;
    auto menu = std::make_unique<QMenu>();
    menu->addAction("&Notes");
    return menu;
  });

  // While the menu is open, a second right click opens nothing; Recycle names the palette.
  // The menu is gone once it closes: what it showed is read while it is open.
  QString firstItem;
  int replaceWhileOpen = 0;
  QTimer::singleShot(0, [&] {
    auto* shown = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (shown && !shown->actions().isEmpty()) firstItem = shown->actions().front()->text();
    replaceWhileOpen = set.ReplacePalette();
    EXPECT_TRUE(set.PaletteMenuOpen());
    set.ShowPaletteMenu(5, QPoint(10, 10));
    if (shown) shown->close();
  });
  set.ShowPaletteMenu(3, QPoint(40, 40));
  EXPECT_EQ(firstItem, "&Notes");
  EXPECT_EQ(menusMade, 1);
  EXPECT_EQ(replaceWhileOpen, kFirstPaletteId + 3);
  EXPECT_FALSE(set.PaletteMenuOpen());
  EXPECT_EQ(focusReturns, 1);
  EXPECT_TRUE(ui.Texts().empty());

  // Without Recycle the palette to replace is left alone; a missing menu is said.
  recycle = false;
  set.SetReplacePalette(0);
  set.SetPaletteMenuSource([] { return std::unique_ptr<QMenu>(); });
  set.ShowPaletteMenu(2, QPoint(40, 40));
  EXPECT_EQ(set.ReplacePalette(), 0);
  EXPECT_EQ(ui.Texts(), std::vector<std::string>{"Can't find menu."});
  EXPECT_EQ(focusReturns, 2);
  set.DestroyPalettes();
}

}  // namespace
}  // namespace vuvoze
