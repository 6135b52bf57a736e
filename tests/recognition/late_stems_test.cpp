// Stems made late from columns of heads: the ledger lines beside a head, close heads on
// neighbouring positions, heads merged into the candidate near them, the insertion into the
// stem table with the beams following, and the candidates kept off time signatures.

#include "recognition/driver/late_stems.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "note_painter.h"
#include "recog_test_util.h"
#include "recognition/driver/page_recognizer.h"
#include "recognition/geometry/page_setup.h"
#include "recognition/geometry/stave_params.h"
#include "store/rect16.h"

namespace vuvoze::test {
namespace {

// A staff with notes drawn on it, its staff detected, as stave record 0 of a page recognizer
// whose parameters work over buffers of their own.
class LateStaff : public DrawnNoteStaff {
 public:
  // The notes are handed to the base class, which is built before `page`; so the staff has already
  // been drawn and detected when the body asks for stave 0. Tests check `setUp` before they use
  // the result.
  explicit LateStaff(std::vector<DrawnNote> drawn) : DrawnNoteStaff(std::move(drawn)) {
    SetUpParams(page.GetStave(0).params);
  }

  // The box of the note's lowest head as drawn: a head width left of an up stem, right of a
  // down stem, half a space above and below its line or space.
  Rect HeadBox(const DrawnNote& n) const {
    // Worked with a spacing of 20: w is 24, and an up stem whose left column is 100 gives a box
    // from 77 to 101, so head and stem share a column.
    const int s = entry->spacing, w = s * 6 / 5;
    // Two positions make one space. The product is taken before the halving, so an odd position
    // lands half a space off a line: one position below the bottom line gives -1 * 20 / 2, that is
    // 10 pixels lower.
    const int y = entry->sample[0].y[4] - (n.position - kBottomLinePosition) * s / 2;
    const int left = n.stemUp ? n.stem.left - w + 1 : n.stem.right - 1;
    return Rect{left, y - s / 2, left + w, y + s / 2};
  }

  CPageRecognizer page;
};

TEST(LateStems, LedgerLinesAreCountedOnlyBesideHeadsOutsideTheStaff) {
  LateStaff staff({{120, true, true},
                   {124, true, true},
                   {127, true, true},
                   {132, true, true},
                   {140, true, false},
                   {145, true, false}});
  ASSERT_TRUE(staff.setUp);
  CLateStemCollector collector(staff.page);
  // The counts fit lines on even positions with the staff from 128 to 136: position 120 has ledger
  // lines at 120, 122, 124 and 126, and 145 at 138, 140, 142 and 144. Position 127 hangs under the
  // bottom line and needs none.
  const int want[] = {4, 2, 0, 0, 2, 4};
  for (size_t i = 0; i < staff.notes.size(); ++i) {
    const DrawnNote& n = staff.notes[i];
    EXPECT_EQ(collector.CountLedgerLines(n.position, staff.HeadBox(n), 0), want[i]) << "position " << n.position;
  }
}

// Every head gets the same rows whatever its position, so cases differ only in position and left
// edge. The width of 24 makes a quarter width 6 pixels.
CNoteRecord Head(int position, int left) {
  CNoteRecord h;
  h.kept = 1;
  h.position = position;
  h.box = Rect{left, 100, left + 24, 120};
  return h;
}

TEST(LateStems, OfTwoCloseHeadsOnNeighbouringPositionsTheOneOnALineGoes) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> heads;  // position, left
    std::vector<int> kept;
  } cases[] = {
      {"a line head first", {{130, 100}, {131, 102}}, {131}},
      {"a space head first", {{131, 100}, {130, 103}}, {131}},
      {"left edges a quarter width apart", {{130, 100}, {131, 106}}, {130, 131}},
      {"positions two apart", {{130, 100}, {132, 100}}, {130, 132}},
      {"three heads, one collision", {{127, 100}, {130, 100}, {131, 101}}, {127, 131}},
  };
  for (const Case& c : cases) {
    CStemRecord q;
    for (const auto& [p, left] : c.heads) q.heads[q.headCount++] = Head(p, left);
    CLateStemCollector::RemoveCloseHeads(q);
    std::vector<int> kept;
    // Survivors must fill the front of the array, with `headCount` lowered to match. Their order
    // is left open, hence the sort.
    for (int k = 0; k < q.headCount; ++k) kept.push_back(q.heads[k].position);
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, c.kept) << c.what;
  }
}

TEST(LateStems, HeadsJoinTheCandidateNearThemOnce) {
  CPageRecognizer page;
  // Asking for staves 0 and 1 before the collector is built gives it lists for those two, which
  // makes staff 2 the first one refused.
  page.GetStave(0);
  page.GetStave(1);
  CLateStemCollector collector(page);
  const Rect boxes[] = {{100, 100, 124, 120}, {100, 120, 124, 140}};
  const int32_t positions[] = {132, 130};
  EXPECT_FALSE(collector.AddNoteGroup(0, {0, boxes, positions})) << "an empty column";
  EXPECT_FALSE(collector.AddNoteGroup(2, {2, boxes, positions})) << "a staff the collector has no list for";
  ASSERT_TRUE(collector.AddNoteGroup(0, {2, boxes, positions}));
  // A repeated column still succeeds but adds no heads, which is why the candidate ends with three
  // heads and not five.
  ASSERT_TRUE(collector.AddNoteGroup(0, {2, boxes, positions})) << "the same column again";
  const Rect farther[] = {{300, 100, 324, 120}};
  const int32_t one[] = {131};
  ASSERT_TRUE(collector.AddNoteGroup(0, {1, farther, one}));
  // This head starts 6 pixels right of the candidate's edge at 124, well inside two widths of 24,
  // whereas the one at 300 is 176 away and opens a second candidate. Joining stretches the bounds
  // up to 60 and right to 154.
  const Rect near[] = {{130, 60, 154, 80}};
  const int32_t high[] = {136};
  ASSERT_TRUE(collector.AddNoteGroup(0, {1, near, high})) << "within two head widths";
  ASSERT_EQ(collector.CandidateCount(0), 2);
  EXPECT_EQ(collector.CandidateCount(1), 0);
  const CStemRecord& q = collector.Candidate(0, 0);
  EXPECT_EQ(q.headCount, 3);
  EXPECT_EQ(q.stemless, 1);
  EXPECT_EQ((std::vector<int>{q.bounds.left, q.bounds.top, q.bounds.right, q.bounds.bottom}),
            (std::vector<int>{100, 60, 154, 140}));
  EXPECT_EQ(collector.Candidate(0, 1).headCount, 1);

  CPageRecognizer empty;
  CLateStemCollector none(empty);
  EXPECT_FALSE(none.AddNoteGroup(0, {2, boxes, positions}));
  EXPECT_FALSE(none.Commit());
}

TEST(LateStems, ACandidateGoesToItsPlaceByXAndTheBeamsFollow) {
  struct Case {
    const char* what;
    int left;    // the candidate's
    int filled;  // stems in the table beforehand
    int at;      // where it lands, -1 nowhere
  } cases[] = {
      {"between two stems", 985, 4, 2},
      {"left of every stem: at the end", 100, 4, 4},
      {"right of every stem: at the front", 2000, 4, 0},
      {"a full table keeps it out", 100, kMaxStems, -1},
  };
  for (const Case& c : cases) {
    CPageRecognizer page;
    CStaveRecord& stave = page.GetStave(0);
    for (int i = 0; i < c.filled; ++i) {
      stave.stems[size_t(i)].stemRect = {1000 - 10 * i, 100, 1003 - 10 * i, 200};
      stave.stems[size_t(i)].headCount = 1;
    }
    stave.stemCount = c.filled;
    BeamCandidate beam;
    beam.AddStemRef(0, 1, 0);
    beam.AddStemRef(0, 3, 0);
    page.m_Beams.AppendBeam(beam);
    CLateStemCollector collector(page);
    CStemRecord q;
    q.AddStemlessHead(131, Rect{c.left, 150, c.left + 24, 170});
    collector.InsertLateStem(0, q);
    EXPECT_EQ(stave.stemCount, c.filled + (c.at >= 0 ? 1 : 0)) << c.what;
    if (c.at < 0) continue;
    EXPECT_EQ(stave.stems[size_t(c.at)].stemless, 1) << c.what;
    const BeamCandidate& b = page.m_Beams.Beam(0);
    // A beam refers to stems by index, so a reference at or behind the insertion point must grow
    // by one. Landing at 2 leaves stem 1 alone and turns 3 into 4; landing at 4 changes neither.
    EXPECT_EQ(b.stems[0].stem, c.at <= 1 ? 2 : 1) << c.what;
    EXPECT_EQ(b.stems[1].stem, c.at <= 3 ? 4 : 3) << c.what;
  }
}

TEST(LateStems, CandidatesOverATimeSignatureAreNotInserted) {
  LateStaff staff({});
  ASSERT_TRUE(staff.setUp);
  staff.page.AddTimeSignatureCandidate(true, 0, Rect16(200, 50, 260, 200), 4, 4);
  CLateStemCollector collector(staff.page);
  const Rect over[] = {{210, 100, 234, 120}};
  const Rect clear[] = {{600, 100, 624, 120}};
  const int32_t positions[] = {131};
  // Both columns are accepted as candidates, and they stand too far apart to merge. The one under
  // the time signature, which spans 200 to 260, is dropped only by `Commit`, which still reports
  // success.
  ASSERT_TRUE(collector.AddNoteGroup(0, {1, over, positions}));
  ASSERT_TRUE(collector.AddNoteGroup(0, {1, clear, positions}));
  ASSERT_TRUE(collector.Commit());
  const CStaveRecord& stave = staff.page.GetStave(0);
  // No notes were drawn, so the single stem can only come from the commit, and it takes its left
  // edge from the head at 600.
  ASSERT_EQ(stave.stemCount, 1);
  EXPECT_EQ(stave.stems[0].stemRect.left, 600);
  EXPECT_EQ(stave.stems[0].dots, 0);
}

}  // namespace
}  // namespace vuvoze::test
