// The left indents that staff labels need: the first system makes room for the full names,
// the others for the short names, all with the width measured on the second system of the
// part; the staves move their left edges and refit their symbols, their right edges stay.

#include <gtest/gtest.h>

#include <vector>

#include "document/emf_doc.h"
#include "document/system_indents.h"
#include "editor/score_drawer.h"
#include "scorecontext/score_context.h"
#include "store/chord_insertion.h"
#include "store/store.h"
#include "store/store_blocks.h"
#include "structure/new_document.h"
#include "structure/new_score_fixture.h"
#include "structure/score_dialogs.h"

namespace vuvoze::test {
namespace {

struct StaffPlace {
  int left, right, noteX;  // the note's column's left edge, staff-relative (-1: none)
};
struct SystemPlace {
  int indent, left, right;
  std::vector<StaffPlace> staves;
  bool operator==(const SystemPlace& o) const {
    if (indent != o.indent || left != o.left || right != o.right || staves.size() != o.staves.size()) return false;
    for (size_t i = 0; i < staves.size(); ++i)
      if (staves[i].left != o.staves[i].left || staves[i].right != o.staves[i].right ||
          staves[i].noteX != o.staves[i].noteX)
        return false;
    return true;
  }
};

// Two staves on four systems; the first staff of each holds a quarter note half way along.
class SystemIndentsTest : public NewScoreDocTest {
 protected:
  void SetUp() override {
    NewScoreDocTest::SetUp();
    if (HasFatalFailure()) return;
    AddNotes();
  }
  void AddNotes() {
    ScoreHeader* h = doc.GetEditorHeader();
    for (int s = 0; EnterNthSystem(h, kEditRow, s); ++s) {
      ASSERT_TRUE(GoToStaff(h, kEditRow, 0));
      const Rect16 r = h->m_aRow[kEditRow].m_pStaff->m_rcStaff;
      ASSERT_GT(InsertChord(*doc.m_pEditor, {r.left + r.Width() / 2, (r.top + r.bottom) / 2}, 4, 0, kStemUp, true, 0, 0,
                            false),
                0);
    }
  }
  bool RunNewDocument(NewDocumentData& d) override {
    InitNewDocumentData(d, true);
    d.m_nSystemType = kCustomSystemType;
    d.m_nStaves = 2;
    d.m_nSystems = 4;
    BuildCustomLayout(d);
    return true;
  }
  bool RunArrangeSystems(ArrangeSystemsData& data) override {
    data = arrange;
    return true;
  }

  CScoreEditor& Score() { return *doc.GetScoreEditor(); }
  // Every page's left margin a few dots wide.
  void NarrowLeftMargins() {
    ScoreHeader* h = doc.GetEditorHeader();
    LeaveToHeader(h, kWalkRow);
    ASSERT_TRUE(GoToPart(h, kWalkRow, 0));
    for (int g = 0; g < GetPageCount(h, kWalkRow); ++g) {
      LeavePage(h, kWalkRow);
      ASSERT_TRUE(GoToPage(h, kWalkRow, g));
      PageFormat* format = GetPageFormat(h, kWalkRow);
      ASSERT_NE(format, nullptr);
      format->m_nMarginLeft = kNarrowMargin;
    }
    LeaveToHeader(h, kWalkRow);
  }
  static constexpr int kNarrowMargin = 8;
  // Names wider than the ones the score was laid out for.
  void Rename(const char* name, const char* shortName) {
    ScoreHeader* h = doc.GetEditorHeader();
    ASSERT_TRUE(EnterNthSystem(h, kEditRow, 0));
    PartStaves* staves = Score().GetPartStaves(kEditRow);
    ASSERT_NE(staves, nullptr);
    for (int i : {0, 1}) staves->SetStaffNames(i, name, shortName, &h->m_Instruments);
  }
  // The label width system n needs, as the drawing measures it.
  int NeededWidth(int n) {
    ScoreHeader* h = doc.GetEditorHeader();
    EXPECT_TRUE(EnterNthSystem(h, kWalkRow, n));
    const int width = MeasurePartNameWidth(Score(), kWalkRow, nullptr);
    LeaveToHeader(h, kWalkRow);
    return width;
  }
  std::vector<SystemPlace> Places() {
    ScoreHeader* h = doc.GetEditorHeader();
    std::vector<SystemPlace> out;
    for (int s = 0; EnterNthSystem(h, kWalkRow, s); ++s) {
      const ScoreSystem* system = GetStoreCursor(h, kWalkRow)->m_pSystem;
      SystemPlace p{system->m_OwnList.m_nLeftIndent, system->m_rcSystem.left, system->m_rcSystem.right, {}};
      for (int t = 0; GoToStaff(h, kWalkRow, t); ++t) {
        const StaffBlock* b = GetStoreCursor(h, kWalkRow)->m_pStaff;
        const uint8_t* column = FindRecord(h, kWalkRow, "vrte");
        const int x = column ? reinterpret_cast<const SymbolRecord*>(column)->m_rcBounds.left : -1;
        p.staves.push_back({b->m_rcStaff.left, b->m_rcStaff.right, x});
        LeaveStaff(h, kWalkRow);
      }
      out.push_back(p);
    }
    LeaveToHeader(h, kWalkRow);
    return out;
  }
  // System `now` is `before` with the indent `width`: its left edges moved by the change, its
  // right edges kept, the symbols refitted to the narrower or wider staff.
  static void ExpectIndented(const SystemPlace& before, const SystemPlace& now, int width) {
    const int change = width - before.indent;
    EXPECT_EQ(now.indent, width);
    EXPECT_EQ(now.left, before.left + change);
    EXPECT_EQ(now.right, before.right);
    ASSERT_EQ(now.staves.size(), before.staves.size());
    for (size_t t = 0; t < now.staves.size(); ++t) {
      SCOPED_TRACE(t);
      const StaffPlace& b = before.staves[t];
      const StaffPlace& n = now.staves[t];
      EXPECT_EQ(n.left, b.left + change);
      EXPECT_EQ(n.right, b.right);
      if (b.noteX < 0) continue;
      const double scale = double(n.right - n.left) / (b.right - b.left);
      EXPECT_NEAR(n.noteX, b.noteX * scale, 1.5) << "the symbols follow the staff's width";
    }
  }

  ArrangeSystemsData arrange;
};

TEST_F(SystemIndentsTest, TheFirstSystemMakesRoomForTheFullNamesAndLeavesTheOthers) {
  const std::vector<SystemPlace> before = Places();
  ASSERT_EQ(before.size(), 4u);
  Rename("Violoncello primo", "Vc.");
  const int width = NeededWidth(0);
  ASSERT_GT(width, before[0].indent) << "the longer names need more room";

  EXPECT_TRUE(IndentFirstSystem(Score()));
  const std::vector<SystemPlace> after = Places();
  ExpectIndented(before[0], after[0], width);
  for (size_t s = 1; s < after.size(); ++s) EXPECT_TRUE(after[s] == before[s]) << "system " << s << " is left";
  ScoreHeader* h = doc.GetEditorHeader();
  EXPECT_EQ(GetPageIndex(h, kEditRow), 0);
  EXPECT_EQ(GetSystemIndex(h, kEditRow), 0);
  EXPECT_EQ(GetStaffIndex(h, kEditRow), 0);

  // Names that need less room give it back; the same names again change nothing.
  Rename("Vc", "Vc");
  const int narrower = NeededWidth(0);
  ASSERT_LT(narrower, width);
  EXPECT_TRUE(IndentFirstSystem(Score()));
  ExpectIndented(after[0], Places()[0], narrower);
  const std::vector<SystemPlace> again = Places();
  EXPECT_TRUE(IndentFirstSystem(Score()));
  EXPECT_TRUE(Places()[0] == again[0]);
}

// The others take one width, measured on the part's second system: on the first page when it
// holds more than one system, else on the next page.
TEST_F(SystemIndentsTest, TheOtherSystemsTakeTheWidthOfTheSecondSystem) {
  struct Case {
    const char* name;
    int systemsPerPage;  // 0: as the new score made them
  };
  for (const Case& c : {Case{"four systems on the first page", 0}, Case{"one system a page", 1}}) {
    SCOPED_TRACE(c.name);
    if (c.systemsPerPage) {
      arrange = {kArrangeSystemsPerPage, 100, c.systemsPerPage};
      ASSERT_TRUE(doc.ArrangeSystems(arrange));
      ScoreHeader* h = doc.GetEditorHeader();
      ASSERT_TRUE(EnterNthSystem(h, kWalkRow, 1));
      ASSERT_EQ(GetPageIndex(h, kWalkRow), 1) << "the second system opens the second page";
      LeaveToHeader(h, kWalkRow);
    }
    // Short names reach beyond the margin only when it is narrow.
    NarrowLeftMargins();
    const std::vector<SystemPlace> before = Places();
    ASSERT_EQ(before.size(), 4u);
    Rename("Violoncello primo", "WWWWWW");
    const int width = NeededWidth(1);
    ASSERT_GT(width, before[1].indent) << "the wider short names need more room";

    ScoreHeader* h = doc.GetEditorHeader();
    ASSERT_TRUE(EnterNthSystem(h, kEditRow, 2) && GoToStaff(h, kEditRow, 1));
    EXPECT_TRUE(IndentOtherSystems(Score()));
    EXPECT_EQ(GetSystemIndex(h, kEditRow), c.systemsPerPage ? 0 : 2) << "row 0 is put back";
    EXPECT_EQ(GetPageIndex(h, kEditRow), c.systemsPerPage ? 2 : 0);
    EXPECT_EQ(GetStaffIndex(h, kEditRow), 1);

    const std::vector<SystemPlace> after = Places();
    EXPECT_TRUE(after[0] == before[0]) << "the first system keeps its full names' room";
    for (size_t s = 1; s < after.size(); ++s) {
      SCOPED_TRACE(s);
      ExpectIndented(before[s], after[s], width);
    }
    // The next case on a new score.
    doc.DeleteContents();
    ASSERT_TRUE(doc.OnNewDocument());
    AddNotes();
  }
}

}  // namespace
}  // namespace vuvoze::test
