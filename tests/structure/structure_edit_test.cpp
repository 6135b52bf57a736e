// Structure edits: the work copy poured into the pages of a new score version, a system
// that fits exactly staying on its page and the next one opening a page, pages that grow for
// a system higher than they are (or the whole edit taken back), and copies refused at a
// limit of the store reported instead of dropped.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "common/test_env.h"
#include "document/emf_doc.h"
#include "document/vez_test.h"
#include "platform/core/files.h"
#include "store/record_tags.h"
#include "store/store.h"
#include "store/symbol_cursor.h"
#include "store/vez_doc_settings.h"
#include "structure/new_document.h"
#include "structure/new_score_fixture.h"

namespace vuvoze::test {
namespace {

namespace fs = std::filesystem;

constexpr int kWalkRow = 1;
// The fixture's systems: one staff 100 high, 200 to the next system, from the top margin 210
// of a Letter page 3,300 high. The k-th system (from 0) starts at 210 + 300 k and the fit
// test reserves 100 below its staff: it needs the page down to 410 + 300 k.
constexpr int kTop = 210, kStep = 300, kFirstNeeds = 410, kPageHeight = 3300;

class StructureEditTest : public NewScoreDocTest {
 protected:
  void SetUp() override {
    NewScoreDocTest::SetUp();
    if (HasFatalFailure()) return;
    ui.Clear();
  }
  bool RunNewDocument(NewDocumentData& d) override {
    InitNewDocumentData(d, true);
    d.m_strTitle.clear();  // a heading of the tempo mark alone fits in the top margin
    d.m_nSystemType = kCustomSystemType;
    d.m_nStaves = 1;
    d.m_nSystems = systems;
    d.m_nSystemSpacing = 200;
    d.m_nLineSpacing = 100;
    BuildCustomLayout(d);
    return true;
  }
  // Pours the score into pages whose bottom margin is `bottom`; whether the edit held.
  bool FormatWithBottomMargin(int bottom) {
    CScoreContext work(doc.GetScoreStore(), nullptr);
    EXPECT_TRUE(doc.BeginStructureEdit(work));
    PageFormat format = *work.GetPageFormat(kEditRow);
    format.m_nMarginBottom = int16_t(bottom);
    work.SetPageFormat(&format, kDepthHeader);
    EXPECT_TRUE(doc.EndStructureEdit(work, false, nullptr));
    return !doc.m_bStructureEditFailed;
  }
  // Systems on each page of the first part.
  std::vector<int> SystemsPerPage() {
    ScoreHeader* h = doc.GetEditorHeader();
    std::vector<int> counts;
    LeaveToHeader(h, kWalkRow);
    GoToPart(h, kWalkRow, 0);
    for (int p = 0; p < GetPageCount(h, kWalkRow); ++p) {
      GoToPage(h, kWalkRow, p);
      counts.push_back(GetSystemCount(h, kWalkRow));
    }
    LeaveToHeader(h, kWalkRow);
    return counts;
  }
  Rect SystemRect(int page, int system) {
    ScoreHeader* h = doc.GetEditorHeader();
    Rect r;
    LeaveToHeader(h, kWalkRow);
    EXPECT_TRUE(GoToPart(h, kWalkRow, 0) && GoToPage(h, kWalkRow, page) && GoToSystem(h, kWalkRow, system));
    doc.GetScoreEditor()->GetSystemRect(kWalkRow, &r);
    LeaveToHeader(h, kWalkRow);
    return r;
  }

  // Row 0 on the first staff of the live score; its rectangle.
  bool EnterFirstStaff(Rect* staff) {
    ScoreHeader* h = doc.GetEditorHeader();
    CScoreEditor* editor = doc.GetScoreEditor();
    LeaveToHeader(h, kEditRow);
    return GoToPart(h, kEditRow, 0) && GoToPage(h, kEditRow, 0) && GoToSystem(h, kEditRow, 0) &&
           editor->GoToStaff(kEditRow, 0) && editor->GetStaffRect(kEditRow, staff);
  }

  int systems = 6;
};

TEST_F(StructureEditTest, ASystemThatFitsExactlyStaysAndTheNextOpensAPage) {
  // The sixth system needs the page down to 1,910: a bottom margin of 1,390 holds it.
  ASSERT_TRUE(FormatWithBottomMargin(kPageHeight - (kFirstNeeds + 5 * kStep)));
  EXPECT_EQ(SystemsPerPage(), (std::vector<int>{6}));
  EXPECT_EQ(SystemRect(0, 5).top, kTop + 5 * kStep);
  EXPECT_TRUE(ui.Messages().empty());

  // One dot more of margin: the sixth system opens the second page, at its top margin.
  ASSERT_TRUE(FormatWithBottomMargin(kPageHeight - (kFirstNeeds + 5 * kStep) + 1));
  EXPECT_EQ(SystemsPerPage(), (std::vector<int>{5, 1}));
  EXPECT_EQ(SystemRect(1, 0).top, kTop);

  // Undo takes the last edit back as one step.
  ScoreHeader* h = doc.GetEditorHeader();
  ASSERT_GT(UndoStep(doc.GetScoreStore(), &h), 0);
  doc.GetScoreEditor()->m_pHeader = h;
  EXPECT_EQ(SystemsPerPage(), (std::vector<int>{6}));
}

TEST_F(StructureEditTest, ASystemHigherThanThePageGrowsItOrCancelLeavesTheScoreAsItWas) {
  // Room for no system at all: each one asks to enlarge its own page.
  const int bottom = kPageHeight - kFirstNeeds + 1;
  const std::string before = Saved();
  ui.Answer(kIdCancel);
  EXPECT_FALSE(FormatWithBottomMargin(bottom));
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_EQ(ui.Messages()[0].text,
            "Page number 1:\n\nSystem height is greater then page height.\nIf OK is selected, page will be enlarged.");
  EXPECT_TRUE(Saved() == before) << "the edit was taken back whole";
  EXPECT_EQ(CanRedo(doc.GetScoreStore()), 0) << "and cannot be redone";

  ui.Clear();
  ASSERT_TRUE(FormatWithBottomMargin(bottom));
  EXPECT_EQ(ui.Messages().size(), 6u) << "one question a page";
  EXPECT_EQ(SystemsPerPage(), (std::vector<int>(6, 1)));
  ScoreHeader* h = doc.GetEditorHeader();
  LeaveToHeader(h, kWalkRow);
  ASSERT_TRUE(GoToPart(h, kWalkRow, 0) && GoToPage(h, kWalkRow, 3));
  EXPECT_EQ(GetPageFormat(h, kWalkRow)->m_nHeight, bottom + kFirstNeeds);
  LeaveToHeader(h, kWalkRow);
}

TEST_F(StructureEditTest, ACopyRefusedAtTheStoresLimitIsReportedAndTheScoreLeftAsItWas) {
  // 72 systems on two pages, each of which will need a page of its own: the 65th page is
  // beyond what a score-part holds.
  CScoreContext grow(doc.GetScoreStore(), nullptr);
  ASSERT_TRUE(doc.BeginStructureEdit(grow));
  ScoreHeader* w = grow.GetScore();
  LeaveToHeader(w, kEditRow);
  ASSERT_TRUE(GoToPart(w, kEditRow, 0) && GoToPage(w, kEditRow, 0));
  while (GetSystemCount(w, kEditRow) < kMaxSystems) {
    ASSERT_TRUE(grow.InsertSystem(0, nullptr));
    ASSERT_TRUE(grow.InsertStaff(0, nullptr));
    LeaveSystem(w, kEditRow);
  }
  ASSERT_TRUE(InsertPage(doc.GetScoreStore(), w, 1));
  for (int s = 0; s < kMaxSystems; ++s) {
    ASSERT_TRUE(grow.InsertSystem(s == 0 ? 0 : 1, nullptr));
    ASSERT_TRUE(grow.InsertStaff(0, nullptr));
    LeaveStaff(w, kEditRow);
  }
  ASSERT_TRUE(doc.EndStructureEdit(grow, false, nullptr));
  ASSERT_FALSE(doc.m_bStructureEditFailed);
  ui.Clear();

  const std::string before = Saved();
  EXPECT_FALSE(FormatWithBottomMargin(kPageHeight - kFirstNeeds));
  ASSERT_FALSE(ui.Messages().empty());
  EXPECT_EQ(ui.Messages().back().text,
            "The score could not be laid out again: page 65 of score-part 1 could not be made (a score-part holds at "
            "most 64 pages)\nThe score was left as it was.");
  EXPECT_TRUE(Saved() == before);
}

TEST_F(StructureEditTest, FormatScorePlacesScannedSystemsAgainAsOneUndoStepEachTime) {
  // A part laid out as its scanned page, its third system moved down by hand.
  ScoreHeader* h = doc.GetEditorHeader();
  LeaveToHeader(h, kEditRow);
  ASSERT_TRUE(GoToPart(h, kEditRow, 0) && GoToPage(h, kEditRow, 0) && GoToSystem(h, kEditRow, 2));
  doc.GetScoreEditor()->GetPartBlock(kEditRow)->m_bFlags |= 0x08;
  Rect moved = SystemRect(0, 2);
  moved.top += 37;
  moved.bottom += 37;
  doc.GetScoreEditor()->SetSystemRect(kEditRow, &moved);

  doc.OnFormatScore();
  ASSERT_FALSE(doc.m_bStructureEditFailed);
  EXPECT_EQ(SystemRect(0, 2).top, kTop + 2 * kStep) << "placed from the page format again";
  h = doc.GetEditorHeader();
  LeaveToHeader(h, kWalkRow);
  ASSERT_TRUE(GoToPart(h, kWalkRow, 0));
  EXPECT_EQ(doc.GetScoreEditor()->GetPartBlock(kWalkRow)->m_bFlags & 0x0C, 0) << "laid out as an edited score";
  LeaveToHeader(h, kWalkRow);
  EXPECT_TRUE(doc.IsModified());
  const std::string once = Saved();

  doc.OnFormatScore();
  EXPECT_TRUE(Saved() == once) << "a second format changes nothing further";
  EXPECT_EQ(SystemsPerPage(), (std::vector<int>{6}));
  ScoreHeader* back = doc.GetEditorHeader();
  ASSERT_EQ(UndoStep(doc.GetScoreStore(), &back), kUndoHeaderVersion);
  ASSERT_EQ(UndoStep(doc.GetScoreStore(), &back), kUndoHeaderVersion);
  doc.GetScoreEditor()->m_pHeader = back;
  EXPECT_EQ(SystemRect(0, 2).top, kTop + 2 * kStep + 37) << "two undo steps bring the hand-moved system back";
}

TEST_F(StructureEditTest, ANarrowerPageReSpacesTheSymbolsOfEveryStaff) {
  // A dynamic mark 1,000 dots into the first staff.
  CScoreEditor* editor = doc.GetScoreEditor();
  Rect staff;
  ASSERT_TRUE(EnterFirstStaff(&staff));
  const int wide = staff.Width();
  CSymbolCursor mark(editor, kEditRow, -1);
  ASSERT_GE(
      mark.InsertRecord(Rect{staff.left + 1000, staff.top + 10, staff.left + 1040, staff.top + 50}, kTagDynamic, 18),
      0);

  // The page 300 dots narrower: so is the staff, and the mark moves with its measure.
  CScoreContext work(doc.GetScoreStore(), nullptr);
  ASSERT_TRUE(doc.BeginStructureEdit(work));
  PageFormat format = *work.GetPageFormat(kEditRow);
  format.m_nWidth = int16_t(format.m_nWidth - 300);
  work.SetPageFormat(&format, kDepthHeader);
  ASSERT_TRUE(doc.EndStructureEdit(work, false, nullptr));
  ASSERT_FALSE(doc.m_bStructureEditFailed);

  ASSERT_TRUE(EnterFirstStaff(&staff));
  EXPECT_EQ(staff.Width(), wide - 300);
  CSymbolCursor moved(editor, kEditRow, -1);
  ASSERT_GE(moved.FindNext(kTagDynamic), 0);
  Rect r;
  moved.GetRecordRect(&r);
  EXPECT_NEAR(r.left, 1000 * (wide - 300) / wide, 2);
}

TEST_F(StructureEditTest, AQuietReLayoutLaysTheBarlinesOutAgain) {
  // The barline at the start of the first staff, its height spoiled.
  CScoreEditor* editor = doc.GetScoreEditor();
  Rect staff;
  ASSERT_TRUE(EnterFirstStaff(&staff));
  CSymbolCursor bar(editor, kEditRow, -1);
  ASSERT_GE(bar.FindNext(kTagBarline), 0);
  Rect laidOut;
  bar.GetRecordRect(&laidOut);
  EXPECT_EQ(laidOut.top, -(staff.Height() / 2)) << "half a staff above the only staff";
  EXPECT_EQ(laidOut.bottom, staff.Height()) << "down to its bottom line";
  ASSERT_GE(bar.SetRecordRect(Rect{laidOut.left, 10, laidOut.right, 20}, bar.GetRecord()->m_nAnchorOffset), 0);

  ASSERT_TRUE(RepaginateScore(doc.GetEditorHeader()));
  ASSERT_TRUE(EnterFirstStaff(&staff));
  CSymbolCursor again(editor, kEditRow, -1);
  ASSERT_GE(again.FindNext(kTagBarline), 0);
  Rect r;
  again.GetRecordRect(&r);
  EXPECT_EQ(r.left, laidOut.left);
  EXPECT_EQ(r.top, laidOut.top);
  EXPECT_EQ(r.right, laidOut.right);
  EXPECT_EQ(r.bottom, laidOut.bottom);
}

}  // namespace
}  // namespace vuvoze::test
