// The score view's Edit commands through the frame's command routing: Copy, Cut, Paste, Paste
// Replace and Delete enabled over the kinds of selection, two measures of two staves copied
// from one score window and pasted into another through the desktop's clipboard; the
// single-key tool shortcuts and Flip Stem's direction of new stems.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "common/test_env.h"
#include "convert/score_midi_service.h"
#include "document/emf_doc.h"
#include "document/score_clipboard.h"
#include "editor/store_services.h"
#include "platform/gfx/clipboard_data.h"
#include "store/memory_undo_files.h"
#include "store/record_tags.h"
#include "store/record_walk.h"
#include "store/score_editor_bridge.h"
#include "store/selection.h"
#include "store/store.h"
#include "view/emf_view.h"
#include "view/palette_tools.h"
#include "view/view_fixture.h"

namespace vuvoze::test {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t kFlipStem = 32837, kSwapStems = 61472, kBeamNotes = 32895, kSplitVoices = 32936,
                   kVerticalAlignment = 32901, kDeleteArticulations = 32900, kJoinVoices = 32856, kUnify = 32853;

class EditClipboard : public ::testing::Test {
 protected:
  EditClipboard() : m_previousMidi(SetScoreMidi(&m_midi)) {}
  ~EditClipboard() override {
    m_harness.reset();
    SetScoreMidi(m_previousMidi);
  }
  void SetUp() override {
    m_dir = MakeTempDir("editclip");
    std::string error;
    for (const char* name : {"a.vez", "b.vez"}) ASSERT_TRUE(WriteEditFixtureScore(m_dir / name, &error)) << error;
    QApplication::clipboard()->clear();
  }
  CEMFView* Open(const char* name) {
    CEMFView* view = m_harness->Open((m_dir / name).string());
    ViewHarness::Pump();
    m_view = view;
    return view;
  }
  // Makes the window of a view the active one, as a click on it does.
  void Activate(CEMFView* view) {
    QWidget* w = view;
    while (w && !qobject_cast<QMdiSubWindow*>(w)) w = w->parentWidget();
    ASSERT_NE(w, nullptr);
    m_harness->Frame().MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(w));
    ViewHarness::Pump();
    m_view = view;
  }
  // The document of the window opened last (the active one).
  CEMFDoc& Doc() { return m_view->Document(); }
  ScoreHeader* H() { return Doc().m_pEditor->GetScore(); }
  bool Enter(int staff) {
    ScoreHeader* h = H();
    return LeaveToHeader(h, kEditRow) && GoToPart(h, kEditRow, 0) && GoToPage(h, kEditRow, 0) &&
           GoToSystem(h, kEditRow, 0) && GoToStaff(h, kEditRow, staff);
  }
  StaffBlock* Staff() { return H()->m_aRow[kEditRow].m_pStaff; }
  bool Enabled(uint32_t id) {
    CCmdUI ui(id);
    m_harness->Frame().RouteUpdate(id, ui);
    return ui.m_bEnabled;
  }
  bool Route(uint32_t id) {
    const bool done = m_harness->Frame().route(id);
    ViewHarness::Pump();
    return done;
  }
  // The tags of row 0's staff's records after its leading signatures.
  std::string Tags(int staff) {
    EXPECT_TRUE(Enter(staff));
    std::string tags;
    WalkRecords(Staff(), 0, [&](int, SymbolRecord* r) {
      tags += std::string(reinterpret_cast<const char*>(&r->m_dwTag), 4) + " ";
      return true;
    });
    return tags;
  }
  // Every chord and marking of both staves (both measures) selected.
  void SelectMusic() {
    for (int t = 0; t < 2; ++t) {
      ASSERT_TRUE(Enter(t));
      SelectVoiceRange(Staff(), 0, Staff()->m_nLastRecord, nullptr, true, true);
    }
    ASSERT_TRUE(Enter(0));
  }

  CScoreMidiService m_midi{&EditorStoreServices()};
  MemoryUndoFiles m_undoFiles;  // whole-score undo steps, as the program's temporary files keep them
  IScoreMidi* m_previousMidi;
  fs::path m_dir;
  CEMFView* m_view = nullptr;
  std::unique_ptr<ViewHarness> m_harness = std::make_unique<ViewHarness>();
};

TEST_F(EditClipboard, EachEditCommandIsEnabledByTheKindOfSelectionAndTheClipboard) {
  ASSERT_NE(Open("a.vez"), nullptr);
  struct Case {
    const char* selection;
    int level;  // SetLevelSelection's level; 0: nothing; -1: records
    bool scoreOnClipboard;
    bool copy, cut, del, paste, replace;
  };
  const Case cases[] = {
      {"nothing (a picture of the page is copied)", 0, false, true, false, false, false, false},
      {"nothing, a score on the clipboard", 0, true, true, false, false, true, true},
      {"symbols", -1, false, true, true, true, false, false},
      {"symbols, a score on the clipboard", -1, true, true, true, true, true, true},
      {"a system", 128, false, true, true, true, false, false},
      {"a score-part", 32, true, true, true, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selection);
    ClearAllSelectionMarks(H());
    ASSERT_TRUE(Enter(0));
    if (c.level > 0) SetLevelSelection(H(), c.level, true);
    if (c.level < 0) SelectMusic();
    if (c.scoreOnClipboard) {
      const uint8_t some[] = {0, 0, kClipEnd};
      ASSERT_TRUE(PutClipboardData(kScoreClipboardMime, some));
    } else {
      QApplication::clipboard()->clear();
    }
    EXPECT_EQ(Enabled(ID_EDIT_COPY), c.copy);
    EXPECT_EQ(Enabled(ID_EDIT_CUT), c.cut);
    EXPECT_EQ(Enabled(ID_EDIT_CLEAR), c.del);
    EXPECT_EQ(Enabled(ID_EDIT_PASTE), c.paste);
    EXPECT_EQ(Enabled(ID_EDIT_PASTE_REPLACE), c.replace);
    // The Special commands on chords, Join Voices and Unify Signatures are always there;
    // Delete Selected Articulations needs something selected.
    for (uint32_t id : {kFlipStem, kSwapStems, kBeamNotes, kSplitVoices, kVerticalAlignment, kJoinVoices, kUnify})
      EXPECT_TRUE(Enabled(id)) << id;
    EXPECT_EQ(Enabled(kDeleteArticulations), c.level != 0);
  }
}

// Save while the score has changes; Recognize while no pages are being recognised into it;
// New Window while the score shows in fewer than two windows.
TEST_F(EditClipboard, SaveAndNewWindowAreEnabledAsTheScoreStands) {
  constexpr uint32_t kSave = 57603, kRecognize = 32863, kNewWindow = 57648;
  ASSERT_NE(Open("a.vez"), nullptr);
  EXPECT_FALSE(Enabled(kSave)) << "just opened";
  EXPECT_TRUE(Enabled(kRecognize));
  Doc().SetModifiedFlag(true);
  EXPECT_TRUE(Enabled(kSave));
  ASSERT_EQ(Doc().m_nScoreViews, 1);
  ASSERT_TRUE(Enabled(kNewWindow));
  ASSERT_TRUE(Route(kNewWindow));
  EXPECT_EQ(Doc().m_nScoreViews, 2);
  EXPECT_FALSE(Enabled(kNewWindow)) << "a third window is refused";
  EXPECT_FALSE(Route(kNewWindow));
  EXPECT_EQ(Doc().m_nScoreViews, 2);
}

TEST_F(EditClipboard, TwoMeasuresCopiedInOneWindowArePastedInAnotherAndUndoGivesTheScoreBack) {
  ASSERT_NE(Open("a.vez"), nullptr);
  const std::string treble = Tags(0), bass = Tags(1);
  SelectMusic();
  ASSERT_TRUE(Route(ID_EDIT_COPY));
  ASSERT_TRUE(ClipboardHasData(kScoreClipboardMime));
  int16_t x = -1, y = -1;
  EXPECT_EQ(FindSelectionKind(H(), &x, &y), kSelectNothing) << "a copy clears the selection";

  // The second score: its music deleted, then the copy pasted onto its first staff.
  ASSERT_NE(Open("b.vez"), nullptr);
  SelectMusic();
  ASSERT_TRUE(Route(ID_EDIT_CLEAR));
  const std::string emptied = Tags(0);
  ASSERT_EQ(emptied.find("vrte"), std::string::npos) << emptied;
  SelectMusic();  // only what the delete keeps: the leading signatures and barlines
  ASSERT_TRUE(Route(ID_EDIT_PASTE));
  EXPECT_EQ(Tags(0), treble);
  EXPECT_EQ(Tags(1), bass);
  ASSERT_TRUE(Doc().OnEditUndo());
  EXPECT_EQ(Tags(0), emptied);
}

// The fixture's treble ties its fourth quarter beat to the next chord. A tie copied with both of
// its notes arrives as one tie (its two records sharing one id, both notes marked); a tie whose
// other note stays behind does not arrive at all.
TEST_F(EditClipboard, ATieArrivesWhenBothItsNotesAreCopiedAndNotWhenOneStaysBehind) {
  constexpr int kTies = 11;  // a note's tie byte: high nibble a tie starts, low nibble one ends
  struct Tie {
    int begins = 0, ends = 0, startNotes = 0, endNotes = 0, notes = 0;
    std::vector<uint16_t> ids;
  };
  auto ties = [&](int staff) {
    Tie t;
    EXPECT_TRUE(Enter(staff));
    WalkRecords(Staff(), 0, [&](int, SymbolRecord* r) {
      if (r->m_dwTag == kTagTie || r->m_dwTag == kTagTieEnd) {
        (r->m_dwTag == kTagTie ? t.begins : t.ends) += 1;
        t.ids.push_back(RecU16(r, 16));
      }
      if (r->m_dwTag == kTagNote) {
        ++t.notes;
        t.startNotes += (RecU8(r, kTies) & 0xF0) != 0;
        t.endNotes += (RecU8(r, kTies) & 0x0F) != 0;
      }
      return true;
    });
    return t;
  };
  CEMFView* a = Open("a.vez");
  ASSERT_NE(a, nullptr);
  const Tie source = ties(0);
  ASSERT_EQ(source.begins, 1);
  ASSERT_EQ(source.ends, 1);
  // The column of the tie's second note (the tie goes over the first barline) and the column
  // after it: the selections end before that one.
  int startColumn = -1, endColumn = -1, afterEnd = -1, column = -1, previous = -1;
  WalkRecords(Staff(), 0, [&](int at, SymbolRecord* r) {
    if (r->m_dwTag == kTagChordColumn) {
      if (endColumn >= 0 && afterEnd < 0) afterEnd = at;
      previous = column;
      column = at;
    }
    if (r->m_dwTag == kTagTieEnd && endColumn < 0) {
      endColumn = column;
      startColumn = previous;
    }
    return true;
  });
  ASSERT_GT(startColumn, 0);
  ASSERT_GT(endColumn, 0);
  ASSERT_GT(afterEnd, endColumn);
  const struct {
    const char* what;
    int first, last;  // the treble's records selected
    int tiesArriving;
  } cases[] = {
      {"both notes: the tie inside", 0, afterEnd - 1, 1},
      // The first note alone: the fixture's first measure holds a beat more than its 4/4,
      // which a paste refuses to leave unheard.
      {"the first note: the tie leaves the selection", startColumn, endColumn - 1, 0},
      {"the second note: the tie comes into the selection", endColumn, afterEnd - 1, 0},
  };
  CEMFView* b = Open("b.vez");
  ASSERT_NE(b, nullptr);
  SelectMusic();
  ASSERT_TRUE(Route(ID_EDIT_CLEAR));
  ASSERT_EQ(ties(0).begins, 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Activate(a);
    ASSERT_TRUE(Enter(0));
    SelectVoiceRange(Staff(), c.first, c.last, nullptr, true, true);
    ASSERT_TRUE(Route(ID_EDIT_COPY));
    Activate(b);
    SelectMusic();
    ASSERT_TRUE(Route(ID_EDIT_PASTE));
    const Tie pasted = ties(0);
    EXPECT_GT(pasted.notes, 0) << "the copied notes arrived";
    EXPECT_EQ(pasted.begins, c.tiesArriving);
    EXPECT_EQ(pasted.ends, c.tiesArriving);
    EXPECT_EQ(pasted.startNotes, c.tiesArriving) << "a note marked as starting a tie";
    EXPECT_EQ(pasted.endNotes, c.tiesArriving) << "a note marked as ending a tie";
    if (c.tiesArriving) {
      ASSERT_EQ(pasted.ids.size(), 2u);
      EXPECT_EQ(pasted.ids[0], pasted.ids[1]) << "one tie";
    }
    ASSERT_TRUE(Doc().OnEditUndo());
    EXPECT_EQ(ties(0).begins, 0);
  }
}

TEST_F(EditClipboard, TheSingleKeyShortcutsStepThroughTheirModesAndTools) {
  ASSERT_NE(Open("a.vez"), nullptr);
  CPaletteSet& p = m_harness->Palettes();
  p.ClearToolSelection(false);
  p.SetMode(kEditModeMask, kModeDeleteAny);
  struct Step {
    const char* key;
    uint32_t id;
    uint32_t mode;  // under kEditModeMask
    int tool;       // the current tool after it
  };
  const Step steps[] = {
      {"X from Delete Any", 32878, kModeDeleteGroup, 0},
      {"X again", 32878, kModeDeleteAny, 0},
      {"C outside Insert and Change", 32845, kModeInsert, 0},
      {"C without a tool: the last note tool", 32845, kModeInsert, kToolQuarter},
      {"C with the tool: Change", 32845, kModeChange, kToolQuarter},
      {"C again: Insert", 32845, kModeInsert, kToolQuarter},
      {"A with a quarter: no beam", 32850, kModeInsert, kToolQuarter},
      {"D: the Dot tool", 32848, kModeInsert, kToolDot},
      {"D again: Delete by Group", 32848, kModeDeleteGroup, kToolDot},
      {"V: Multiple Tie", 32849, kModeInsert, kToolMultipleTie},
      {"Z: Cluster", 32879, kModeInsert, kToolCluster},
      {"X from Insert", 32878, kModeDeleteGroup, kToolCluster},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.key);
    ASSERT_TRUE(Route(s.id));
    EXPECT_EQ(p.Mode() & kEditModeMask, s.mode);
    EXPECT_EQ(p.GetCurrentTool(), s.tool);
  }
  // With an eighth, A steps through the beam tools.
  p.ClearToolSelection(false);
  p.SelectTool(kToolEighth);
  ASSERT_TRUE(Route(32850));
  EXPECT_TRUE(p.FindSelectedTool(kToolRightBeam, kToolRightBeam));

  // Flip Stem without a selection turns the direction of new stems, and its mark follows.
  ClearAllSelectionMarks(H());
  const uint32_t direction = p.Mode() & 0x03;
  ASSERT_TRUE(Route(32837));
  EXPECT_EQ(p.Mode() & 0x03, direction ^ 0x03);
  CCmdUI ui(32837);
  m_harness->Frame().RouteUpdate(32837, ui);
  EXPECT_EQ(ui.m_nCheck, (direction ^ 0x03) & 0x01 ? 1 : 0);
}

}  // namespace
}  // namespace vuvoze::test
