// Arpeggio lines of a page: pieces joined into candidates with the staves they reach, and the
// records written in front of their chords; pairs of records joined across two staves.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "recognition/driver/arpeggio_collector.h"
#include "recognition/geometry/staff_tables.h"
#include "store/arpeggios.h"
#include "store/chord_cursors.h"
#include "store/record_tags.h"
#include "store/staff_builder.h"
#include "store/store_fixture.h"
#include "store/vez_doc_settings.h"

namespace vuvoze::test {
namespace {

// Staves 40 high (lines 10 apart), 100 apart, 2000 wide, as the score fixture places them.
constexpr int kStaffHeight = 40;
// Staff s has its top line at page y 100 * s, so page y is staff y plus 100 * s; the rectangles
// checked per staff below rest on this shift.
constexpr int kStaffStep = 100;

// The three samples, at x 0, 1000 and 2000, carry equal line heights, so the staves are level.
// Staff 1, for example, has its lines at 100, 110, 120, 130 and 140.
std::unique_ptr<StavesTable> Staves(int count) {
  auto t = std::make_unique<StavesTable>();
  t->staffCount = count;
  for (int s = 0; s < count; ++s) {
    StaveEntry& e = t->entries[s];
    e.spacing = kStaffHeight / 4;
    e.left = 0;
    e.right = 2000;
    e.sampleCount = 3;
    for (int k = 0; k < 3; ++k) {
      e.sample[k].x = 1000 * k;
      for (int l = 0; l < 5; ++l) e.sample[k].y[l] = s * kStaffStep + l * kStaffHeight / 4;
    }
  }
  return t;
}

// A copy of one arpeggio record's fields, which stays readable after the row has moved to another
// staff. The offset counts from the record area of the record's own staff.
struct Record {
  int offset = -1;
  Rect16 rect;
  int anchorX = 0;
  uint16_t id = 0;
  int first = -1, last = -1, playback = -1;
};

// Holds a score and the matching staves table. The helpers that read or write a staff move the
// shared edit row and leave it there, so a test that depends on the row's position has to enter
// its staff again after calling them.
class ArpeggioCollector : public ::testing::Test {
 protected:
  // May be called again within a test: the new score and table replace the old ones, and h and
  // tablePtr are set anew because they point into what was just released. The collector is not
  // touched, so its candidates outlive a rebuild.
  void Build(int staves) {
    score = std::make_unique<TestScore>(ScoreShape{1, 1, 1, staves});
    ASSERT_TRUE(score->ok());
    h = score->header;
    table = Staves(staves);
    tablePtr = table.get();
  }
  bool OnStaff(int t) { return EnterStaff(h, kEditRow, 0, 0, 0, t); }
  // Works out the address from the staff the row stands on at the time of the call, so an offset
  // is meaningful only while the row is on the staff it came from. Tests keep offsets rather than
  // pointers because a staff's block can grow.
  uint8_t* At(int offset) const { return h->m_aRow[kEditRow].m_pStaff->RecordArea() + offset; }
  SymbolRecord* RecordAt(int offset) const { return reinterpret_cast<SymbolRecord*>(At(offset)); }

  // A chord column at staff x over the staff's height with one stem (staff y top..bottom, its
  // left at x + 4) of two notes; the column's offset.
  int Chord(int t, int x, int top, int bottom) {
    if (!OnStaff(t)) return -1;
    StaffBuilder b(h, kEditRow);
    const int column = b.Column(x, 1);
    RecordAt(column)->m_rcBounds = Rect16(x, 0, x + 20, kStaffHeight);
    // Puts the chord's anchor at x + 7: a column at 500 has its anchor at 507, which the arpeggio
    // record in front of it is expected to share.
    RecordAt(column)->m_nAnchorOffset = 7;
    // The shift binds before the or, so the value is kStemUp combined with 32.
    const int stem = b.Stem(x + 4, 4, kStemUp | 2 << 4);
    RecordAt(stem)->m_rcBounds = Rect16(x + 4, top, x + 6, bottom);
    b.Note(130);
    b.Note(132);
    return column;
  }
  // The records of staff t in stream order, by tag.
  std::vector<uint32_t> Tags(int t) {
    std::vector<uint32_t> tags;
    if (!OnStaff(t)) return tags;
    for (SymbolRecord* r = FirstRecord(h, kEditRow); r; r = NextRecord(h, kEditRow)) tags.push_back(r->m_dwTag);
    return tags;
  }
  // An empty result means either that the staff holds no arpeggio or that it could not be entered.
  // Walking the records leaves the row at the end of the staff.
  std::vector<Record> Arpeggios(int t) {
    std::vector<Record> out;
    if (!OnStaff(t)) return out;
    for (SymbolRecord* r = FirstRecord(h, kEditRow); r; r = NextRecord(h, kEditRow)) {
      if (r->m_dwTag != kTagArpeggio) continue;
      // The values fill Record by position, so their order must follow the order of its fields.
      // The anchor is stored relative to the left edge and turned into a staff x here.
      out.push_back({GetRecordOffset(h, kEditRow), r->m_rcBounds, r->m_rcBounds.left + r->m_nAnchorOffset,
                     RecU16(r, kArpeggioIdOffset), RecU8(r, kArpeggioFirstStaffOffset),
                     RecU8(r, kArpeggioLastStaffOffset), RecU8(r, kArpeggioPlaybackOffset)});
    }
    return out;
  }
  // Counts the stems that carry the arpeggio mark, the trace a pairing leaves on the chord's side
  // beside the record itself.
  int MarkedStems(int t) {
    int n = 0;
    if (!OnStaff(t)) return n;
    for (SymbolRecord* r = FirstRecord(h, kEditRow); r; r = NextRecord(h, kEditRow))
      n += r->m_dwTag == kTagStem && (RecU8(r, kStemArpeggioOffset) & kStemArpeggioMark);
    return n;
  }

  std::unique_ptr<TestScore> score;
  ScoreHeader* h = nullptr;
  std::unique_ptr<StavesTable> table;
  // The collector is given the address of this pointer, not the table's, so it can be constructed
  // before Build has made a table and follows each later rebuild. The pointer has to be declared
  // ahead of the collector that takes its address.
  const StavesTable* tablePtr = nullptr;
  CArpeggioCollector collector{&tablePtr};
};

TEST_F(ArpeggioCollector, PiecesThatContinueOneAnotherBecomeOneCandidate) {
  // The first piece is 6 wide, so widthScale is 12 for both pieces: nearer than 12 in both the
  // facing ends and the left edges joins.
  const struct {
    const char* name;
    Rect16 second;
    int count;
    Rect16 joined;  // the first candidate afterwards
  } cases[] = {
      {"below, gap 11", {100, 161, 106, 200}, 1, {100, 100, 106, 200}},
      {"below, gap 12", {100, 162, 106, 200}, 2, {100, 100, 106, 150}},
      {"above, gap 11", {100, 40, 106, 89}, 1, {100, 40, 106, 150}},
      {"below, left edge 11 off", {111, 155, 117, 200}, 1, {100, 100, 106, 200}},
      {"below, left edge 12 off", {112, 155, 118, 200}, 2, {100, 100, 106, 150}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Joining pieces needs no staves, so a collector without a table is enough here.
    CArpeggioCollector a(nullptr);
    ASSERT_EQ(a.Add(100, 100, 106, 150, 0), 1);
    EXPECT_DOUBLE_EQ(a.WidthScale(), 12.0);
    ASSERT_EQ(a.Add(c.second.left, c.second.top, c.second.right, c.second.bottom, 0), 1);
    // Add returns 1 for a joined piece as well as for a new candidate, so the count is what tells
    // the two apart.
    EXPECT_EQ(a.Count(), c.count);
    const Rect16& r = a.CandidateRect(0);
    EXPECT_EQ((std::vector<int>{r.left, r.top, r.right, r.bottom}),
              (std::vector<int>{c.joined.left, c.joined.top, c.joined.right, c.joined.bottom}));
  }
}

// The pieces stand 100 apart, far beyond the join distance of 12, so each takes a slot of its own.
// The last piece starts at 55, 5 below candidate 5's end at 50, and is joined without needing a
// free slot.
TEST_F(ArpeggioCollector, AFullTableDropsNewPiecesButStillJoins) {
  CArpeggioCollector a(nullptr);
  for (int i = 0; i < kMaxArpeggioCandidates; ++i) ASSERT_EQ(a.Add(100 * i, 0, 100 * i + 6, 50, 0), 1);
  EXPECT_EQ(a.Add(20000, 0, 20006, 50, 0), 0) << "the 101st separate piece";
  EXPECT_EQ(a.Count(), kMaxArpeggioCandidates);
  EXPECT_EQ(a.Add(500, 55, 506, 90, 0), 1) << "a piece continuing candidate 5";
  EXPECT_EQ(a.CandidateRect(5).bottom, 90);
  a.Clear();
  EXPECT_EQ(a.Count(), 0);
  EXPECT_EQ(a.Add(0, 0, 6, 50, 0), 1);
}

// The neighbour's nearest line must be passed, not just touched: staff 0's bottom line is at 40,
// so a top of 39 reaches it and 40 does not; staff 2's top line is at 200, so a bottom of 201
// reaches it. At the first and last staff there is no neighbour to extend to, however far the line
// runs.
TEST_F(ArpeggioCollector, ACandidateReachesTheStaffWhoseLinesItCrosses) {
  Build(3);
  const struct {
    const char* name;
    int top, bottom, staff;
    int first, last;
  } cases[] = {
      {"inside staff 1", 102, 138, 1, 1, 1},
      {"up past staff 0's bottom line", 39, 138, 1, 0, 1},
      {"up to staff 0's bottom line", 40, 138, 1, 1, 1},
      {"down past staff 2's top line", 102, 201, 1, 1, 2},
      {"down past the last staff", 202, 290, 2, 2, 2},
      {"up past the first staff", -20, 38, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share x 500 and are read at index 0, so a candidate left from the case before
    // would be joined or read instead.
    collector.Clear();
    ASSERT_EQ(collector.Add(500, c.top, 506, c.bottom, c.staff), 1);
    EXPECT_EQ(collector.FirstStaff(0), c.first);
    EXPECT_EQ(collector.LastStaff(0), c.last);
  }
}

TEST_F(ArpeggioCollector, ATwoStaffLineGivesTwoRecordsWithOneLinkId) {
  Build(2);
  const int upper = Chord(0, 500, 5, 35);
  const int lower = Chord(1, 500, 2, 30);
  ASSERT_GE(upper, 0);
  ASSERT_GE(lower, 0);
  // Two pieces of one line, broken between the staves.
  ASSERT_EQ(collector.Add(484, 0, 492, 60, 0), 1);
  // The gap of 5 is below the width scale of 16, so the pieces join although they were added for
  // different staves. The result, 0 to 135, passes staff 1's top line at 100 and so spans both
  // staves.
  ASSERT_EQ(collector.Add(484, 65, 492, 135, 1), 1);
  ASSERT_EQ(collector.Count(), 1);
  EXPECT_EQ(collector.FirstStaff(0), 0);
  EXPECT_EQ(collector.LastStaff(0), 1);
  EXPECT_EQ(collector.Emit(h, kEditRow), 1);
  EXPECT_EQ(collector.Count(), 0) << "emptied after writing";

  const std::vector<Record> a = Arpeggios(0), b = Arpeggios(1);
  ASSERT_EQ(a.size(), 1u);
  ASSERT_EQ(b.size(), 1u);
  EXPECT_NE(a[0].id, 0);
  EXPECT_EQ(a[0].id, b[0].id);
  EXPECT_EQ(collector.LinkId(0), a[0].id) << "the slot keeps its id";
  for (const Record& r : {a[0], b[0]}) {
    EXPECT_EQ(r.first, 0);
    EXPECT_EQ(r.last, 1);
    EXPECT_EQ(r.anchorX, 507) << "the column's anchor x";
    EXPECT_EQ(r.playback, GetVezDocSettings()[kArpeggioPlaybackSetting]);
    EXPECT_EQ(r.offset, (r.offset == a[0].offset ? upper : lower) + kColumnRecordBytes)
        << "right behind the column record";
  }
  // The candidate in each staff's own coordinates.
  EXPECT_EQ((std::vector<int>{a[0].rect.left, a[0].rect.top, a[0].rect.right, a[0].rect.bottom}),
            (std::vector<int>{484, 0, 492, 135}));
  // Staff 1 starts at page y 100, so the candidate's 0 to 135 becomes -100 to 35; a negative top
  // is how a record reaches above its own staff.
  EXPECT_EQ((std::vector<int>{b[0].rect.left, b[0].rect.top, b[0].rect.right, b[0].rect.bottom}),
            (std::vector<int>{484, -100, 492, 35}));
  // The record goes between the column and its stem, and the stem and notes must move behind it
  // intact. The full tag list would show a record overwritten or lost by the insertion.
  const std::vector<uint32_t> tags = Tags(0);
  const std::vector<uint32_t> expected = {kTagStaffBegin, kTagChordColumn, kTagArpeggio, kTagStem,
                                          kTagNote,       kTagNote,        kTagStaffEnd};
  EXPECT_EQ(tags, expected);
  EXPECT_EQ(MarkedStems(0), 1);
  EXPECT_EQ(MarkedStems(1), 1);
}

// The limit of 24 is one and a half times the scale: a chord at 515 is 23 away and pairs, one at
// 516 is 24 away and does not. The column at 472 ends at 492, level with the line's right edge,
// and a stem from -40 to -30 ends above the line's top at 0.
TEST_F(ArpeggioCollector, OnlyAChordRightOfTheLineWithAStemBesideItIsPaired) {
  // widthScale is 16 (one piece 8 wide): the chord's left edge must lie within 24 of the
  // line's right edge (492) and its right edge beyond it.
  const struct {
    const char* name;
    int columnX, stemTop, stemBottom;
    bool paired;
  } cases[] = {
      {"just right of the line", 500, 5, 35, true},      {"left edge 23 away", 515, 5, 35, true},
      {"left edge 24 away", 516, 5, 35, false},          {"not reaching past the line's right edge", 472, 5, 35, false},
      {"its stem above the line", 500, -40, -30, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh score for each case keeps the records and stem marks of the previous one out of the
    // counts.
    Build(1);
    ASSERT_GE(Chord(0, c.columnX, c.stemTop, c.stemBottom), 0);
    collector.Clear();
    ASSERT_EQ(collector.Add(484, 0, 492, 40, 0), 1);
    // The result says that the pass ran, not how many records it wrote: it is 1 for the unpaired
    // cases too.
    EXPECT_EQ(collector.Emit(h, kEditRow), 1);
    EXPECT_EQ(Arpeggios(0).size(), c.paired ? 1u : 0u);
    EXPECT_EQ(MarkedStems(0), c.paired ? 1 : 0);
  }
}

// Both chords qualify, their left edges being 8 and 13 right of the line, so the order of the
// columns in the stream decides.
TEST_F(ArpeggioCollector, OneLineGivesOneRecordAStaffToTheFirstChordThatTakesIt) {
  Build(1);
  const int first = Chord(0, 500, 5, 35);
  Chord(0, 505, 5, 35);
  ASSERT_EQ(collector.Add(484, 0, 492, 40, 0), 1);
  EXPECT_EQ(collector.Emit(h, kEditRow), 1);
  const std::vector<Record> a = Arpeggios(0);
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(a[0].offset, first + kColumnRecordBytes) << "the first column's";
}

// Staff 1 has no chord, which leaves the record on staff 0 claiming a staff it does not reach, and
// its last staff has to be set back to 0. By then later insertions have made the block grow, so a
// pointer kept from the first insertion could no longer be relied on.
TEST_F(ArpeggioCollector, ALineReachingAStaffWithoutItsChordIsNarrowedEvenAfterTheBlockGrew) {
  Build(2);
  // The two-staff line's chord on staff 0 only; then so many one-staff lines on staff 0 that
  // its block has to grow after the first record was written.
  Chord(0, 100, 5, 35);
  constexpr int kMore = 40;
  for (int i = 1; i <= kMore; ++i) Chord(0, 100 + 40 * i, 5, 35);
  ASSERT_TRUE(OnStaff(0));
  // Read after the chords are in place, so that the growth seen later comes from Emit's insertions
  // alone.
  const int capacity = h->m_aRow[kEditRow].m_pStaff->m_nCapacity;
  ASSERT_EQ(collector.Add(84, 0, 92, 60, 0), 1);
  ASSERT_EQ(collector.Add(84, 65, 92, 135, 1), 1);
  // Steps of 40 keep the lines from joining (scale 16) and give each its own chord, 8 to its
  // right; the next chord is 48 away, beyond the limit of 24.
  for (int i = 1; i <= kMore; ++i) ASSERT_EQ(collector.Add(84 + 40 * i, 0, 92 + 40 * i, 40, 0), 1);
  ASSERT_EQ(collector.Count(), 1 + kMore);
  EXPECT_EQ(collector.Emit(h, kEditRow), 1);
  ASSERT_TRUE(OnStaff(0));
  EXPECT_GT(h->m_aRow[kEditRow].m_pStaff->m_nCapacity, capacity) << "the block grew";
  const std::vector<Record> a = Arpeggios(0);
  ASSERT_EQ(a.size(), size_t(1 + kMore));
  EXPECT_EQ(a[0].first, 0);
  EXPECT_EQ(a[0].last, 0) << "narrowed to its own staff";
  for (const Record& r : a) EXPECT_EQ(r.last, 0);
  EXPECT_TRUE(Arpeggios(1).empty());
}

// The shape has no systems, so Emit has nowhere to write. It returns 0 and keeps the candidate,
// whereas a completed pass empties the collector.
TEST_F(ArpeggioCollector, EmitOnAPageWithoutSystemsKeepsTheCandidates) {
  TestScore empty(ScoreShape{1, 1, 0, 0});
  ASSERT_TRUE(empty.ok());
  ASSERT_TRUE(GoToPart(empty.header, kEditRow, 0) && GoToPage(empty.header, kEditRow, 0));
  CArpeggioCollector a(nullptr);
  a.Add(0, 0, 6, 50, 0);
  EXPECT_EQ(a.Emit(empty.header, kEditRow), 0);
  EXPECT_EQ(a.Count(), 1);
}

// Writes the records by hand instead of through the collector, so that lookup and joining are
// tested apart from pairing with chords. Each record starts out covering just its own staff, the
// state that joining has to change.
class ArpeggioPairs : public ArpeggioCollector {
 protected:
  // An "arpg" record of `id` on staff t (staff coordinates), in front of a chord.
  void Place(int t, uint16_t id, Rect16 rect) {
    ASSERT_TRUE(OnStaff(t));
    StaffBuilder b(h, kEditRow);
    b.Column(rect.right + 10, 1);
    const int at = b.Append(SK_ARPEGGIO);
    RecordAt(at)->m_rcBounds = rect;
    SetRecU16(At(at), kArpeggioIdOffset, id);
    SetRecU8(At(at), kArpeggioFirstStaffOffset, uint8_t(t));
    SetRecU8(At(at), kArpeggioLastStaffOffset, uint8_t(t));
  }
  // Walks down from the header and stops at the system, so the join starts with no staff entered,
  // unlike the test above, which starts it from within staff 1.
  void EnterSystem() {
    LeaveToHeader(h, kEditRow);
    GoToPart(h, kEditRow, 0);
    GoToPage(h, kEditRow, 0);
    GoToSystem(h, kEditRow, 0);
  }
};

TEST_F(ArpeggioPairs, RecordsOfOneIdOnNeighbouringStavesReachEachOther) {
  Build(3);
  Place(0, 7, Rect16(100, 0, 110, 50));
  Place(1, 7, Rect16(104, -20, 118, 30));
  Place(2, 9, Rect16(300, 0, 310, 40));
  ASSERT_TRUE(OnStaff(1));
  // Placing the records left the row on staff 2, so staff 1 is entered again and this position
  // noted. The lookups, found or failed, must bring the row back to it.
  const int record = GetRecordOffset(h, kEditRow);
  EXPECT_EQ(FindArpeggioById(h, kEditRow, 7, 0), Arpeggios(0).at(0).offset);
  // Reading staff 0 for the comparison above moved the row, so the position is restored before the
  // lookups whose effect on it is checked.
  ASSERT_TRUE(OnStaff(1));
  SeekRecord(h, kEditRow, record);
  EXPECT_EQ(FindArpeggioById(h, kEditRow, 9, 0), -1) << "not on that staff";
  EXPECT_EQ(FindArpeggioById(h, kEditRow, 7, 3), -1) << "outside the system";
  EXPECT_EQ(FindArpeggioById(h, kEditRow, 7, -1), -1);
  EXPECT_EQ(GetStaffIndex(h, kEditRow), 1) << "the row is put back";
  EXPECT_EQ(GetRecordOffset(h, kEditRow), record);

  // The upper record's bottom becomes the lower one's 30 plus 100, which is 130; the lower one's
  // top becomes the upper one's 0 minus 100. The record with id 9 has no partner and must keep its
  // staves and rectangle.
  EXPECT_EQ(JoinArpeggioPairs(h, kEditRow), 1);
  EXPECT_EQ(GetStaffIndex(h, kEditRow), 1);
  const Record q = Arpeggios(0).at(0), r = Arpeggios(1).at(0), other = Arpeggios(2).at(0);
  EXPECT_EQ((std::vector<int>{q.first, q.last, r.first, r.last}), (std::vector<int>{0, 1, 0, 1}));
  // Averaged left (102) and right (114); each reaches the other's far end in its own frame.
  EXPECT_EQ((std::vector<int>{q.rect.left, q.rect.top, q.rect.right, q.rect.bottom}),
            (std::vector<int>{102, 0, 114, 130}));
  EXPECT_EQ((std::vector<int>{r.rect.left, r.rect.top, r.rect.right, r.rect.bottom}),
            (std::vector<int>{102, -100, 114, 30}));
  EXPECT_EQ((std::vector<int>{other.first, other.last, other.rect.left}), (std::vector<int>{2, 2, 300}));
}

TEST_F(ArpeggioPairs, AOneStaffSystemIsLeftAsItIs) {
  Build(1);
  Place(0, 7, Rect16(100, 0, 110, 50));
  EnterSystem();
  // With a single staff there is nothing to pair, yet the result is still 1, so it reports success
  // and not a number of joined pairs.
  EXPECT_EQ(JoinArpeggioPairs(h, kEditRow), 1);
  const Record q = Arpeggios(0).at(0);
  EXPECT_EQ((std::vector<int>{q.first, q.last, q.rect.left, q.rect.top, q.rect.right, q.rect.bottom}),
            (std::vector<int>{0, 0, 100, 0, 110, 50}));
}

}  // namespace
}  // namespace vuvoze::test
