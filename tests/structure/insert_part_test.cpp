// Edit > Score-Part > Insert Before / Insert After: a part built from the New Document
// dialog in part mode, placed before or after row 0's part as one structure edit.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/test_env.h"
#include "document/emf_doc.h"
#include "document/vez_test.h"
#include "store/record_tags.h"
#include "store/store.h"
#include "store/vez_doc_settings.h"
#include "structure/new_document.h"
#include "structure/new_score_fixture.h"

namespace vuvoze::test {
namespace {

constexpr int kWalk = 3;
constexpr int kSharpsKind = 16;    // key signature kind byte: sharps
constexpr int kKeyCountByte = 21;  // key signature: number of accidentals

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
    d.m_bAutoClefs = autoClefs;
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

  // What staff 0 of system 0 of part p starts with: its kinds in order, a clef with its
  // type ("clef1"), barlines and the staff-begin and staff-end records left out.
  std::vector<std::string> FirstStaff(int p) {
    ScoreHeader* h = H();
    std::vector<std::string> seen;
    LeaveToHeader(h, kWalk);
    if (GoToPart(h, kWalk, p) && GoToPage(h, kWalk, 0) && GoToSystem(h, kWalk, 0) && GoToStaff(h, kWalk, 0))
      for (SymbolRecord* r = FirstRecord(h, kWalk); r; r = NextRecord(h, kWalk)) {
        const std::string tag(reinterpret_cast<const char*>(&r->m_dwTag), 4);
        if (tag == "clef") seen.push_back(tag + std::to_string(RecU8(r, kClefTypeOffset)));
        if (tag == "kysg" || tag == "tmsg") seen.push_back(tag);
        if (tag == "kysg") keySharps = RecU8(r, kKeyCountByte);
      }
    LeaveToHeader(h, kWalk);
    return seen;
  }
  // The barlines of every staff of part p's systems.
  std::vector<int> BarlinesPerStaff(int p) {
    ScoreHeader* h = H();
    std::vector<int> counts;
    LeaveToHeader(h, kWalk);
    if (GoToPart(h, kWalk, p) && GoToPage(h, kWalk, 0))
      for (int s = 0; GoToSystem(h, kWalk, s); ++s)
        for (int j = 0; GoToStaff(h, kWalk, j); ++j) {
          int n = 0;
          for (SymbolRecord* r = FirstRecord(h, kWalk); r; r = NextRecord(h, kWalk)) n += r->m_dwTag == kTagBarline;
          counts.push_back(n);
        }
    LeaveToHeader(h, kWalk);
    return counts;
  }

  NewDocumentData given;
  int runs = 0, indent = 0, keySharps = -1;
  bool answer = true, autoClefs = true;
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

TEST_F(InsertPartTest, TheNewPartGetsItsClefsTheNeighboursKeyAndTimeAndBarlinesAtBothEnds) {
  // The piano part starts in D major, 3/4.
  ScoreHeader* h = H();
  CScoreEditor& ed = *doc.m_pEditor;
  ASSERT_TRUE(LeaveToHeader(h, kEditRow) && GoToPart(h, kEditRow, 0) && GoToPage(h, kEditRow, 0) &&
              GoToSystem(h, kEditRow, 0) && GoToStaff(h, kEditRow, 0));
  Rect staff;
  ASSERT_TRUE(ed.GetStaffRect(kEditRow, &staff));
  const int lineSpace = staff.Height() / 4;
  ASSERT_GE(InsertKeySignature(ed, {staff.left + 4 * lineSpace, staff.top}, kSharpsKind, 2), 0);
  ASSERT_GE(InsertTimeSignature(ed, {staff.left + 7 * lineSpace, staff.top}, 3, 4, 0), 0);
  ASSERT_EQ(FirstStaff(0), (std::vector<std::string>{"clef1", "kysg", "tmsg"}));

  struct Case {
    const char* what;
    bool before, autoClefs;
    std::vector<std::string> starts;
  };
  const Case cases[] = {
      {"after, with clefs: from the part before", false, true, {"clef1", "kysg", "tmsg"}},
      {"before, with clefs: from the part after", true, true, {"clef1", "kysg", "tmsg"}},
      // The score's time signatures are made one afterwards in any case; the key is not.
      {"without clefs only the score's time", false, false, {"tmsg"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(LeaveToHeader(H(), kEditRow) && GoToPart(H(), kEditRow, c.before ? 0 : GetPartCount(H()) - 1) &&
                GoToPage(H(), kEditRow, 0) && GoToSystem(H(), kEditRow, 0) && GoToStaff(H(), kEditRow, 0));
    autoClefs = c.autoClefs;
    keySharps = -1;
    ASSERT_TRUE(doc.OnInsertPart(c.before));
    const int part = GetPartIndex(H(), kEditRow);
    EXPECT_EQ(FirstStaff(part), c.starts);
    if (c.autoClefs) {
      EXPECT_EQ(keySharps, 2);
    }
    EXPECT_EQ(BarlinesPerStaff(part), (std::vector<int>{2, 2, 2})) << "a barline at each end of every staff";
  }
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
