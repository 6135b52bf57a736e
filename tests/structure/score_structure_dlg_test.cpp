// The Score Structure dialog: clicks and drags on its boxes, its buttons' states, Apply to New
// and its refusals, and the Item Properties text.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>

#include "dialogs/score_structure_dlg.h"
#include "platform/core/ui_recorder.h"
#include "store/program_options_fake.h"
#include "structure_grid_fixture.h"

namespace vuvoze::test {
namespace {

// The dialog over the grid of structure_grid_fixture.h.
class ScoreStructureDlgTest : public testing::Test {
 protected:
  // The grid is filled before the dialog is initialised, since opening it takes the working grid
  // m_Work from m_Initial. Edits go to m_Work, and m_Initial changes when the result is accepted.
  void SetUp() override {
    FillTwoDocuments(dlg.m_Initial);
    ASSERT_NE(dlg.DoModalLessInit(), false);
  }
  // Items are found by id, because sorting and removing change their index. The id must exist in
  // the column: the result of FindById is used as an index as it stands.
  bool Selected(int c, int id) const {
    const StructureColumn& column = dlg.m_Work.m_aColumns[c];
    return column.m_aItems[column.FindById(id)].IsSelected();
  }
  int RowOf(int c, int id) const {
    const StructureColumn& column = dlg.m_Work.m_aColumns[c];
    return column.m_aItems[column.FindById(id)].m_nRow;
  }
  // A press and a release with no MoveTo between them count as a click. The row is looked up at
  // the time, as earlier edits may have moved the box.
  void Click(int c, int id, bool ctrl = false, bool shift = false) {
    const int row = RowOf(c, id);
    dlg.ButtonDown(c, row, ctrl, shift);
    dlg.ButtonUp(ctrl, shift);
  }

  // Gives the tests access to OnInitDialog(), so the dialog is set up without running an event
  // loop.
  struct TestDlg : CScoreStructureDlg {
    bool DoModalLessInit() { return OnInitDialog(); }
  } dlg;
  ScriptedUi ui;
  ScopedUserInterface scope{ui};
};

TEST_F(ScoreStructureDlgTest, OpeningArrangesTheGridWithVoicesHidden) {
  EXPECT_EQ(dlg.m_Work.m_nVisibleColumns, 3);
  EXPECT_FALSE(dlg.Item<QCheckBox>(kStructureShowVoices)->isChecked());
  // SA has two parts, p0 and p1, which take rows 0 and 1; p2, its score part SB and document B
  // then line up in row 2.
  EXPECT_EQ(RowOf(0, 1), 2) << "B beside its part";
  EXPECT_EQ(RowOf(1, 1), 2);
  dlg.Item<QCheckBox>(kStructureShowVoices)->setChecked(true);
  EXPECT_EQ(dlg.m_Work.m_nVisibleColumns, 4);
}

TEST_F(ScoreStructureDlgTest, ClicksSelectAndDeselect) {
  Click(2, 0);
  EXPECT_TRUE(Selected(2, 0));
  Click(2, 0);
  EXPECT_FALSE(Selected(2, 0)) << "a click on the only selected box deselects it";

  Click(2, 0);
  Click(2, 2, true);
  EXPECT_TRUE(Selected(2, 0) && Selected(2, 2)) << "Ctrl adds";
  Click(2, 2, true);
  EXPECT_FALSE(Selected(2, 2)) << "a Ctrl click on a selected box deselects it";
  EXPECT_TRUE(Selected(2, 0)) << "the others stay";

  // p1 was not clicked: it is selected as the row between p0, still selected, and p2. A selection
  // stays within one column, so the Ctrl click on SA that follows drops all three.
  Click(2, 2, false, true);
  EXPECT_TRUE(Selected(2, 0) && Selected(2, 1) && Selected(2, 2)) << "Shift selects the rows between";
  Click(1, 0, true);
  EXPECT_TRUE(Selected(1, 0));
  EXPECT_FALSE(Selected(2, 0)) << "Ctrl in another column deselects the others";
  dlg.ButtonDown(-1, -1, false, false);
  dlg.ButtonUp(false, false);
  EXPECT_EQ(dlg.m_Work.CountSelected(), 0) << "a click beside the boxes deselects all";
}

TEST_F(ScoreStructureDlgTest, ButtonsFollowTheSelection) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> selection;  // column, id
    bool add, remove, duplicate, join;
  };
  const Case cases[] = {
      {"nothing", {}, true, false, false, false},
      {"one part", {{2, 0}}, true, true, true, false},
      {"two parts", {{2, 0}, {2, 1}}, false, true, false, false},
      {"two score parts", {{1, 0}, {1, 1}}, false, true, false, true},
      {"a voice", {{3, 0}}, false, true, false, false},
  };
  dlg.OnShowVoices(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The flags are set without the mouse handling, so UpdateButtons() has to be called by hand,
    // and the selection of the case before must be cleared.
    dlg.m_Work.DeselectAll();
    for (auto [column, id] : c.selection)
      dlg.m_Work.m_aColumns[column].m_aItems[dlg.m_Work.m_aColumns[column].FindById(id)].m_wFlags |= kItemSelected;
    dlg.UpdateButtons();
    EXPECT_EQ(dlg.item(kStructureAdd)->isEnabled(), c.add);
    EXPECT_EQ(dlg.item(kStructureRemove)->isEnabled(), c.remove);
    EXPECT_EQ(dlg.item(kStructureDuplicate)->isEnabled(), c.duplicate);
    EXPECT_EQ(dlg.item(kStructureJoin)->isEnabled(), c.join);
  }
}

TEST_F(ScoreStructureDlgTest, DraggingMovesWithinAColumnAndReconnectsToTheLeft) {
  // p2 dragged up over p1.
  dlg.ButtonDown(2, RowOf(2, 2), false, false);
  // The target column decides what a drag does: within the item's own column it reorders the rows,
  // while a drop in the column to the left makes the box there the new parent. The second drag
  // thus takes p2 from SB to SA.
  dlg.MoveTo(2, RowOf(2, 1));
  dlg.ButtonUp(false, false);
  EXPECT_LT(RowOf(2, 2), RowOf(2, 1));
  EXPECT_TRUE(Selected(2, 2)) << "a drag keeps the selection";

  // p2 dropped on SA.
  dlg.ButtonDown(2, RowOf(2, 2), false, false);
  dlg.MoveTo(1, RowOf(1, 0));
  dlg.ButtonUp(false, false);
  const StructureColumn& parts = dlg.m_Work.m_aColumns[2];
  EXPECT_EQ(parts.m_aItems[parts.FindById(2)].m_nParent, 0);
}

TEST_F(ScoreStructureDlgTest, AVoiceDroppedOnAnotherStavesPartIsRefusedWithAMessage) {
  FakeProgramOptions options;
  dlg.OnShowVoices(true);
  // v2 is a voice of p2, on other staves than p0. The refusal takes effect during the move, so the
  // parent is read before the button is let go.
  dlg.ButtonDown(3, RowOf(3, 2), false, false);
  dlg.MoveTo(2, RowOf(2, 0));
  const StructureColumn& voices = dlg.m_Work.m_aColumns[3];
  EXPECT_EQ(voices.m_aItems[voices.FindById(2)].m_nParent, 2) << "undone at once";
  EXPECT_TRUE(options.hints.empty()) << "the message waits for the button";
  dlg.ButtonUp(false, false);
  ASSERT_EQ(options.hints.size(), 1u);
  EXPECT_EQ(options.hints[0].second, kStrMixingRefused);
}

TEST_F(ScoreStructureDlgTest, ApplyToNewRefusesAnInvalidGridAndKeepsTheDialogOpen) {
  // A duplicated score part has no parent.
  Click(1, 0);
  // The copy gets id 2, no parent and the name of its original, which is why the refusal speaks of
  // "SA". Accept() returns the number of the fault, here 1, and 0 once the grid is valid.
  dlg.OnDuplicate();
  ui.Clear();
  EXPECT_EQ(dlg.Accept(), 1);
  ASSERT_EQ(ui.Texts().size(), 1u);
  EXPECT_EQ(ui.Texts()[0],
            "Score Part \"SA\":\n\nThis item has no parent.\nEvery ScorePart, Part & Voice should have a parent.");
  EXPECT_EQ(dlg.result(), 0) << "still open";
  EXPECT_EQ(dlg.m_Initial.m_aColumns[1].m_aItems.size(), 2u) << "the initial grid is untouched";

  // Connected to B, it is accepted; the initial grid takes the result.
  dlg.ButtonDown(1, RowOf(1, 2), false, false);
  dlg.MoveTo(0, RowOf(0, 1));
  dlg.ButtonUp(false, false);
  ui.Clear();
  EXPECT_EQ(dlg.Accept(), 0);
  EXPECT_TRUE(ui.Texts().empty());
  EXPECT_EQ(dlg.result(), IDC_OK);
  ASSERT_EQ(dlg.m_Initial.m_aColumns[1].m_aItems.size(), 3u);
  for (int c = 0; c < kStructureColumns; ++c)
    for (size_t i = 1; i < dlg.m_Initial.m_aColumns[c].m_aItems.size(); ++i)
      EXPECT_LE(dlg.m_Initial.m_aColumns[c].m_aItems[i - 1].m_nRow, dlg.m_Initial.m_aColumns[c].m_aItems[i].m_nRow)
          << "sorted by row";
}

TEST_F(ScoreStructureDlgTest, TooManyChildrenNamesTheLimit) {
  for (int k = 0; k < 3; ++k) {
    StructureItem& v = dlg.m_Work.m_aColumns[3].m_aItems[dlg.m_Work.m_aColumns[3].Add()];
    // p0 has voices already, and three more take it past the limit of 4. Rows 20 to 22 give each
    // new voice a row of its own.
    v.m_nOrigin = 0, v.m_nParent = 0, v.m_nRow = int16_t(20 + k);
  }
  EXPECT_EQ(dlg.Accept(), 5);
  ASSERT_EQ(ui.Texts().size(), 1u);
  EXPECT_EQ(ui.Texts()[0], "Part \"p0\":\n\nThis item has too much child.\nVEZ Part should not exceed 4 children.");
}

// Each refusal names the item at fault in its first line, also an item of the hidden voice
// column (the message used to say only "This item ...", leaving the user to find it).
TEST_F(ScoreStructureDlgTest, ARefusalNamesTheItemAtFault) {
  const struct {
    const char* name;
    int column, id;  // the item made faulty
    int16_t parent;  // its new parent (-1 none)
    int error;
    const char* firstLine;
  } cases[] = {
      {"a part without a parent", 2, 1, -1, 1, "Part \"p1\":"},
      {"a voice of the hidden column without a parent", 3, 2, -1, 1, "Voice \"v2\":"},
      {"a document without a child", 0, 1, -1, 2, "VEZ Document \"B\":"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Copying the initial grid back removes the fault of the case before, so that Accept() meets
    // one fault at a time.
    dlg.m_Work.CopyColumns(dlg.m_Initial);
    if (c.error == 2) {
      // B's score part goes to A: B is left without a child.
      StructureColumn& parts = dlg.m_Work.m_aColumns[1];
      // SB, the one child of B, is handed to document A (id 0). The fault is then reported on B,
      // though B itself was not changed.
      parts.m_aItems[parts.FindById(1)].m_nParent = 0;
    } else {
      StructureColumn& column = dlg.m_Work.m_aColumns[c.column];
      column.m_aItems[column.FindById(c.id)].m_nParent = c.parent;
    }
    ui.Clear();
    EXPECT_EQ(dlg.Accept(), c.error);
    ASSERT_EQ(ui.Texts().size(), 1u);
    EXPECT_EQ(ui.Texts()[0].substr(0, ui.Texts()[0].find('\n')), c.firstLine);
    EXPECT_TRUE(Selected(c.column, c.id)) << "the item at fault is selected";
  }
}

TEST_F(ScoreStructureDlgTest, ItemPropertiesTellWhereAnItemComesFrom) {
  Click(2, 0);
  dlg.OnDuplicate();  // p3, from p0, no parent
  // The new part takes the parent of the last part that has one: p3 has none and is passed over,
  // so p2 supplies its parent SB.
  dlg.OnInsert(2);    // p4, inserted
  StructureColumn& parts = dlg.m_Work.m_aColumns[2];
  EXPECT_EQ(dlg.ItemInfo(2, parts.FindById(0)), "Item is original.\r\nItem is child of \"SA\".");
  EXPECT_EQ(dlg.ItemInfo(2, parts.FindById(3)), "Item is derived from \"p0\".\r\nItem has no parent.");
  EXPECT_EQ(dlg.ItemInfo(2, parts.FindById(4)), "Item is new (inserted by user).\r\nItem is child of \"SB\".")
      << "a new part joins the parent of the column's last connected part";
  Click(2, 0);
  // p3 still has p0 as its origin. With p0 gone, the text cannot name it and says instead that it
  // was removed.
  dlg.OnRemove();
  EXPECT_EQ(dlg.ItemInfo(2, parts.FindById(3)), "Item is derived from item wich has been removed.\r\nItem has no parent.");
  EXPECT_EQ(dlg.ItemInfo(0, 0), "Item is original.\r\nItem has no parent.");
}

TEST_F(ScoreStructureDlgTest, ResetStartsAgainFromTheInitialGrid) {
  Click(1, 0);
  dlg.OnRemove();
  // Removing SA takes its parts p0 and p1 along, so of the three parts p2 alone is left.
  ASSERT_EQ(dlg.m_Work.m_aColumns[2].m_aItems.size(), 1u);
  dlg.OnReset();
  EXPECT_EQ(dlg.m_Work.m_aColumns[2].m_aItems.size(), 3u);
  EXPECT_EQ(RowOf(0, 1), 2) << "arranged";
}

}  // namespace
}  // namespace vuvoze::test
