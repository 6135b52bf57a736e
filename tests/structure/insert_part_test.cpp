// Edit > Score-Part > Insert Before / Insert After: a part built from the New Document
// dialog in part mode, placed before or after row 0's part as one structure edit.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/test_env.h"
#include "document/emf_doc.h"
#include "document/vez_test.h"
#include "store/store.h"
#include "store/vez_doc_settings.h"
#include "structure/new_document.h"
#include "structure/new_score_fixture.h"

namespace vuvoze::test {
namespace {

constexpr int kWalk = 3;

class InsertPartTest : public NewScoreDocTest {
 protected:
  void SetUp() override {
    NewScoreDocTest::SetUp();
    if (HasFatalFailure()) return;
    doc.SetModifiedFlag(false);
  }
  // The first score is a piano score called "Piano"; a part inserted is a solo part of three
  // systems called "Flute", with the indent choice of the test.
  bool RunNewDocument(NewDocumentData& d) override {
    ++runs;
    if (d.m_bNewDocument) {
      d.m_strPartName = "Piano";
      return true;
    }
    given = d;
    d.m_nSystemType = 0;
    LoadSystemPreset(d);
    d.m_nSystems = 3;
    d.m_strPartName = "Flute";
    d.m_nIndent = indent;
    return answer;
  }

  ScoreHeader* H() { return doc.GetEditorHeader(); }
  std::string PartName(int p) {
    ScoreHeader* h = H();
    LeaveToHeader(h, kWalk);
    if (!GoToPart(h, kWalk, p)) return "(none)";
    std::string name = GetStoreCursor(h, kWalk)->m_pPart->m_szName;
    LeaveToHeader(h, kWalk);
    return name;
  }
  // Systems of part p's first page and the staves of each.
  std::vector<int> StavesPerSystem(int p) {
    ScoreHeader* h = H();
    std::vector<int> staves;
    LeaveToHeader(h, kWalk);
    if (GoToPart(h, kWalk, p) && GoToPage(h, kWalk, 0))
      for (int s = 0; GoToSystem(h, kWalk, s); ++s) staves.push_back(GetStaffCount(h, kWalk));
    LeaveToHeader(h, kWalk);
    return staves;
  }
  Rect SystemRect(int p, int s) {
    ScoreHeader* h = H();
    Rect r;
    LeaveToHeader(h, kWalk);
    if (GoToPart(h, kWalk, p) && GoToPage(h, kWalk, 0) && GoToSystem(h, kWalk, s))
      GetStoreCursor(h, kWalk)->m_pSystem->m_rcSystem.ToRect(&r);
    LeaveToHeader(h, kWalk);
    return r;
  }

  NewDocumentData given;
  int runs = 0, indent = 0;
  bool answer = true;
};

TEST_F(InsertPartTest, InsertAfterBuildsTheDialogsPartAfterRow0sAsOneUndoStep) {
  ScoreHeader* before = H();
  const std::vector<int> piano = StavesPerSystem(0);
  ASSERT_FALSE(piano.empty());
  ASSERT_TRUE(doc.OnInsertPart(false));
  EXPECT_FALSE(given.m_bNewDocument) << "the dialog runs in part mode";
  EXPECT_EQ(given.m_strTitle, std::string(before->m_szTitle)) << "it shows the score's title";
  ScoreHeader* h = H();
  ASSERT_NE(h, before) << "a new score version";
  ASSERT_EQ(GetPartCount(h), 2);
  EXPECT_EQ(PartName(0), "Piano");
  EXPECT_EQ(PartName(1), "Flute");
  EXPECT_EQ(StavesPerSystem(1), (std::vector<int>{1, 1, 1}));
  EXPECT_EQ(StavesPerSystem(0), piano) << "the first part is as it was";
  // Row 0 on the new part's first page, at its last system's last staff; row 1 on the part.
  EXPECT_EQ(GetPartIndex(h, kEditRow), 1);
  EXPECT_EQ(GetPageIndex(h, kEditRow), 0);
  EXPECT_EQ(GetSystemIndex(h, kEditRow), 2);
  EXPECT_EQ(GetStaffIndex(h, kEditRow), 0);
  EXPECT_EQ(GetPartIndex(h, 1), 1);
  EXPECT_TRUE(doc.IsModified());

  ScoreHeader* back = h;
  ASSERT_EQ(UndoStep(doc.GetScoreStore(), &back), kUndoHeaderVersion);
  EXPECT_EQ(GetPartCount(back), 1);
}

TEST_F(InsertPartTest, InsertBeforeTheFirstPartMakesTheNewPartTheFirst) {
  ASSERT_TRUE(doc.OnInsertPart(true));
  ScoreHeader* h = H();
  ASSERT_EQ(GetPartCount(h), 2);
  EXPECT_EQ(PartName(0), "Flute");
  EXPECT_EQ(PartName(1), "Piano");
  EXPECT_EQ(GetPartIndex(h, kEditRow), 0);
  EXPECT_EQ(GetPartIndex(h, 1), 0);
}

TEST_F(InsertPartTest, CancelChangesNothing) {
  ScoreHeader* before = H();
  answer = false;
  EXPECT_FALSE(doc.OnInsertPart(false));
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(H(), before);
  EXPECT_EQ(GetPartCount(H()), 1);
  EXPECT_FALSE(doc.IsModified());
}

TEST_F(InsertPartTest, TheIndentChoiceMovesOnlyTheNewPartsFirstSystem) {
  const int pianoLeft = SystemRect(0, 0).left;
  // Choice 0 keeps what the page format gave the new part.
  ASSERT_TRUE(doc.OnInsertPart(false));
  const int kept = GetPartIndex(H(), kEditRow);
  const Rect keptFirst = SystemRect(kept, 0), keptSecond = SystemRect(kept, 1);
  // Choice 3: the first system two inches in from the left margin, the others as before.
  indent = 3;
  ASSERT_TRUE(doc.OnInsertPart(false));
  const int part = GetPartIndex(H(), kEditRow);
  ASSERT_NE(part, kept);
  const PageFormat* f = doc.m_pEditor->GetPageFormat(kEditRow);
  ASSERT_NE(f, nullptr);
  const int twoInches = f->m_nMarginLeft + 2 * f->m_nResolution;
  EXPECT_NE(keptFirst.left, twoInches);
  EXPECT_EQ(SystemRect(part, 0).left, twoInches);
  EXPECT_EQ(SystemRect(part, 0).right, keptFirst.right) << "the right edge stays";
  EXPECT_EQ(SystemRect(part, 1).left, keptSecond.left);
  EXPECT_EQ(SystemRect(kept, 0).left, keptFirst.left) << "the part inserted before keeps its indent";
  EXPECT_EQ(SystemRect(0, 0).left, pianoLeft);
}

}  // namespace
}  // namespace vuvoze::test
