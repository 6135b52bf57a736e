// Stem links across barlines: which notes are partners, in the same system, the next system
// or on the next page; linking, unlinking and repairing; the link's rectangle.

#include <gtest/gtest.h>

#include <functional>

#include "store/editor_bridge_fake.h"
#include "store/score_dump.h"
#include "store/score_ops_test.h"

namespace vuvoze::test {
namespace {

class StemLinks : public ScoreOpsTest {
 protected:
  void SetUp() override {
    ScoreOpsTest::SetUp();
    Begin({.staves = 1});
  }
  void Begin(const ScoreShape& shape) {
    Start(shape);
    context = std::make_unique<CStoreContext>(score->store, h);
  }
  void TearDown() override {
    context.reset();
    ScoreOpsTest::TearDown();
  }
  // A chord at x on row 0's staff: `notes` notes of `voice` (a grace column with grace); its
  // stem's offset.
  int Chord(int x, int notes = 1, int voice = 0, bool grace = false) {
    StaffBuilder b(h, kEditRow);
    b.Column(x, 1, grace ? SK_GRACE_COLUMN : SK_CHORD_COLUMN);
    const int stem = b.Stem(x, 4, 0x08 | notes << 4);
    SetRecU8(Record(stem), kStemVoiceOffset, uint8_t(voice));
    for (int i = 0; i < notes; ++i) b.Note(130 + i);
    return stem;
  }
  int Bar(int x) { return StaffBuilder(h, kEditRow).Barline(x); }
  uint8_t LinkByte(int stem, int row = kEditRow) { return RecU8(Record(stem, row), kStemLinkOffset); }
  CStemCursor Stem(int offset, int row = kEditRow) { return CStemCursor(context.get(), row, offset); }

  std::unique_ptr<CStoreContext> context;
};

TEST_F(StemLinks, NotesOfConsecutiveMeasuresLinkAndUnlinkFromEitherEnd) {
  const int first = Chord(200);
  Bar(300);
  const int second = Chord(400);
  CStemCursor a = Stem(first);
  EXPECT_EQ(a.FindNextPartner(), kLinkSameSystem);
  EXPECT_EQ(a.Link(), kLinkSameSystem);
  EXPECT_EQ(LinkByte(first), kStemLinkNext);
  EXPECT_EQ(LinkByte(second), kStemLinkPrevious);
  EXPECT_EQ(Stem(second).GetLinkKind(), 2);
  EXPECT_EQ(Stem(second).CheckLink(), kLinkSameSystem);
  const Rect link = a.GetLinkRect();
  EXPECT_EQ(link.left, 204) << "from the first stem's right edge";
  EXPECT_EQ(link.right, 400) << "to the second stem's left edge";
  EXPECT_EQ(Stem(second).Unlink(true), kLinkSameSystem);
  EXPECT_EQ(LinkByte(first), 0);
  EXPECT_EQ(LinkByte(second), 0);
  EXPECT_EQ(midi.Calls("AtCursor").back(), "AtCursor " + std::to_string(-second));
  EXPECT_EQ(a.GetLinkRect().left, -1) << "no link, no rectangle";
}

TEST_F(StemLinks, APartnerCanStandInTheNextSystemOrOnTheNextPage) {
  struct Case {
    const char* name;
    int page, system;  // of the second note
    int code;
  };
  for (const Case c : {Case{"the next system", 0, 1, kLinkNextSystem}, Case{"the next page", 1, 0, kLinkNextPage}}) {
    SCOPED_TRACE(c.name);
    Begin({.pages = 2, .systems = 2, .staves = 1});
    // The first note in the last measure of its staff, which ends with a barline.
    Enter(0, c.system == 1 ? 0 : 1, 0);
    Bar(300);
    const int first = Chord(400);
    Bar(900);
    Enter(0, c.system, c.page);
    Bar(20);  // a system-start barline does not end the search
    const int second = Chord(100);
    Enter(0, c.system == 1 ? 0 : 1, 0);
    CStemCursor a = Stem(first);
    EXPECT_EQ(a.Link(), c.code);
    EXPECT_EQ(LinkByte(first), kStemLinkNext);
    Enter(0, c.system, c.page, kWalkRow);
    EXPECT_EQ(LinkByte(second, kWalkRow), kStemLinkPrevious);
    EXPECT_EQ(GetSystemIndex(h, kEditRow), c.system == 1 ? 0 : 1) << "row 0 stays";
    // Across the break the line runs to the end of the staff area.
    const PageFormat* format = GetPageFormat(h, kEditRow);
    const StaffList* list = GetStaffList(h, kEditRow);
    const StaffBlock* sb = h->m_aRow[kEditRow].m_pStaff;
    const Rect link = a.GetLinkRect();
    EXPECT_EQ(link.left, 404);
    EXPECT_EQ(link.right,
              format->m_nWidth - format->m_nMarginRight - list->m_nRightIndent - sb->m_nLayout2 - sb->m_rcStaff.left);
    // And it is found back from the partner.
    Enter(0, c.system, c.page);
    EXPECT_EQ(Stem(second).FindPrevPartner(), c.code);
  }
}

TEST_F(StemLinks, NoPartnerMeansNoLinkAndNothingChanged) {
  struct Case {
    const char* name;
    std::function<int()> partner;  // builds what follows the barline after the first note
  };
  const Case cases[] = {
      {"two barlines between",
       [&] {
         Bar(500);
         return Chord(600);
       }},
      {"a chord of two notes", [&] { return Chord(400, 2); }},
      {"a grace note", [&] { return Chord(400, 1, 0, true); }},
      {"another voice only", [&] { return Chord(400, 1, 1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Begin({.staves = 1});
    const int first = Chord(200);
    Bar(300);
    c.partner();
    const ScoreDump before = DumpScore(h);
    EXPECT_EQ(Stem(first).Link(), 0);
    EXPECT_EQ(DumpDifference(before, DumpScore(h)), "");
  }
}

TEST_F(StemLinks, LinkingAgainDropsTheOldLinksAndRepairClearsBrokenOnes) {
  const int a = Chord(100);
  Bar(150);
  const int b = Chord(200);
  Bar(250);
  const int c = Chord(300);
  ASSERT_EQ(Stem(a).Link(), kLinkSameSystem);
  // b, linked backward to a, now links forward to c: a's link goes.
  ASSERT_EQ(Stem(b).Link(), kLinkSameSystem);
  EXPECT_EQ(LinkByte(a), 0);
  EXPECT_EQ(LinkByte(b), kStemLinkNext);
  EXPECT_EQ(LinkByte(c), kStemLinkPrevious);
  // A backward byte whose old partner is gone: nothing is linked and the byte is cleared.
  SetRecU8(Record(a), kStemLinkOffset, kStemLinkPrevious);
  EXPECT_EQ(Stem(a).Link(), 0);
  EXPECT_EQ(LinkByte(a), 0);
  EXPECT_EQ(LinkByte(b), kStemLinkNext) << "a's next partner keeps its own link";

  // Repair: a forward link whose partner also points forward clears both bytes...
  SetRecU8(Record(c), kStemLinkOffset, kStemLinkNext);
  Stem(b).RepairLink();
  EXPECT_EQ(LinkByte(b), 0);
  EXPECT_EQ(LinkByte(c), 0);
  // ...a backward link whose partner does not point forward clears only its own byte.
  SetRecU8(Record(c), kStemLinkOffset, kStemLinkPrevious);
  Stem(c).RepairLink();
  EXPECT_EQ(LinkByte(c), 0);
  EXPECT_EQ(LinkByte(b), 0);
}

TEST_F(StemLinks, OnlyTheEdgesOfAStaffAreRepairedAndWhatRemainsIsReported) {
  Begin({.systems = 2, .staves = 1});
  // System 0 ends with a note of voice 0 linked to the first note of system 1.
  Bar(300);
  const int a = Chord(400);
  Bar(900);
  Enter(0, 1);
  Bar(20);
  const int b = Chord(100);
  const int lone = Chord(150, 1, 1);  // voice 1: first and last, a backward byte with no partner
  Bar(300);
  const int middle = Chord(400);  // voice 0 between its first and last stem
  Bar(500);
  const int end = Chord(600);  // voice 0's last stem, a forward byte with no partner
  Enter(0, 0);
  ASSERT_EQ(Stem(a).Link(), kLinkNextSystem);
  Enter(0, 1);
  SetRecU8(Record(lone), kStemLinkOffset, kStemLinkPrevious);
  SetRecU8(Record(middle), kStemLinkOffset, kStemLinkNext);
  SetRecU8(Record(end), kStemLinkOffset, kStemLinkNext);

  EXPECT_EQ(RepairEdgeLinks(context.get(), kEditRow), kEdgeLinkBackward) << "b's link to a stands";
  EXPECT_EQ(LinkByte(b), kStemLinkPrevious);
  EXPECT_EQ(LinkByte(lone), 0) << "a voice's first stem is repaired";
  EXPECT_EQ(LinkByte(end), 0) << "a voice's last stem is repaired";
  EXPECT_EQ(LinkByte(middle), kStemLinkNext) << "a stem inside the staff is no edge";
  Enter(0, 0);
  EXPECT_EQ(RepairEdgeLinks(context.get(), kEditRow), kEdgeLinkForward);
  // Once its partner's byte is gone, the forward link is repaired too and nothing remains.
  Enter(0, 1, 0, kWalkRow);
  SetRecU8(Record(b, kWalkRow), kStemLinkOffset, 0);
  EXPECT_EQ(RepairEdgeLinks(context.get(), kEditRow), 0);
  EXPECT_EQ(LinkByte(a), 0);
}

// The store's stem-link entries work through the context they are given: a tool's context,
// with no editor and no open document, finds, repairs and unlinks links as the editor's does.
TEST_F(StemLinks, TheStoreSideEntriesWorkThroughTheContextTheyAreGiven) {
  const int a = Chord(100);
  Bar(150);
  const int b = Chord(200);
  ASSERT_EQ(Stem(a).Link(), kLinkSameSystem);
  CStoreContext& tool = score->Context();
  ASSERT_FALSE(tool.HasEditor());
  EXPECT_EQ(StoreFindStemLinks(tool, kEditRow), kLinkSameSystem);
  SetRecU8(Record(b), kStemLinkOffset, 0);  // broken: a points to b, b points nowhere
  StoreRepairStemLinks(tool, kDepthPart);
  EXPECT_EQ(LinkByte(a), 0);
  EXPECT_EQ(StoreFindStemLinks(tool, kEditRow), 0);
  ASSERT_EQ(Stem(a).Link(), kLinkSameSystem);
  EXPECT_EQ(StoreUnlinkStem(tool, kEditRow, b), kLinkSameSystem);
  EXPECT_EQ(LinkByte(a), 0);
}

}  // namespace
}  // namespace vuvoze::test
