// The passes over every staff of a score, each on hand-built staves made to show what it
// repairs: the join pass's choice of offset voices, the chord repair, the clearing of chords
// misread on signatures, slurs at system edges turned into ties, slurs lifted over beams,
// the accidental of a unison, and the tie check.
//
// The store fixture's staves are 40 high (line spacing 10) and 2000 wide.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/score_passes.h"
#include "platform/core/progress.h"
#include "scorecontext/score_context.h"
#include "store/chord_cursors.h"
#include "store/record_tags.h"
#include "store/record_walk.h"
#include "store/staff_builder.h"
#include "store/store.h"
#include "store/store_fixture.h"

namespace vuvoze::test {
namespace {

constexpr uint8_t kWhole = 2, kQuarter = 4, kRest = 0x84;
constexpr uint8_t kOneNote = 0x10;

class ScorePasses : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(Use(ScoreShape{})); }
  // Starts over on a fresh score of that shape, row 0 on its first staff.
  bool Use(const ScoreShape& shape) {
    m_context.reset();
    m_score = std::make_unique<TestScore>(shape);
    h = m_score->header;
    m_context = std::make_unique<CScoreContext>(m_score->store, h);
    return m_score->ok() && EnterStaff(h, kEditRow, 0, 0, 0, 0);
  }
  bool Enter(int page, int system, int staff = 0) { return EnterStaff(h, kEditRow, 0, page, system, staff); }
  CScoreContext* Context() { return m_context.get(); }
  StaffBlock* Block() const { return RowStaffBlock(h, kEditRow); }
  SymbolRecord* At(int offset) const { return RecordAt(Block(), offset); }
  std::vector<int> Offsets(uint32_t tag) const {
    std::vector<int> out;
    WalkRecords(Block(), 0, [&](int at, SymbolRecord* r) {
      if (r->m_dwTag == tag) out.push_back(at);
      return true;
    });
    return out;
  }
  // A chord column of one stem: value, stem flags (+18), voice, the stem's rectangle; a note
  // at `position` when the flags carry one. The stem's offset.
  int OneStemChord(int x, uint8_t value, uint8_t flags, Rect16 stem, int position = 130, uint8_t voice = 0) {
    StaffBuilder b(h, kEditRow);
    b.Column(x, 1);
    const int s = b.Stem(x, value, flags);
    SetRecU8(b.At(s), 19, voice);
    At(s)->m_rcBounds = stem;
    if (flags >> 4) SetRecU8(b.At(b.Append(SK_NOTE)), 9, uint8_t(position));
    return s;
  }
  // A slur (or tie) record pair with id and control points (staff coordinates); the offset of
  // the begin record.
  int Curve(int kind, int id, const std::vector<Point>& points) {
    StaffBuilder b(h, kEditRow);
    const int at = b.Append(kind);
    SymbolRecord* r = At(at);
    SetRecU16(r, 16, uint16_t(id));
    Rect16 box;
    box.SetEmpty();
    for (int k = 0; k < 4; ++k) {
      SetRecI16(r, 22 + 4 * k, int16_t(points[size_t(k)].x));
      SetRecI16(r, 24 + 4 * k, int16_t(points[size_t(k)].y));
      box.Union(Rect16(points[size_t(k)].x, points[size_t(k)].y, points[size_t(k)].x, points[size_t(k)].y));
    }
    r->m_rcBounds = box;
    return at;
  }
  std::vector<int> Ys(int offset) const {
    std::vector<int> out;
    for (int k = 0; k < 4; ++k) out.push_back(RecI16(At(offset), 24 + 4 * k));
    return out;
  }

  std::unique_ptr<TestScore> m_score;
  std::unique_ptr<CScoreContext> m_context;
  ScoreHeader* h = nullptr;
};

// ---- the walk ---------------------------------------------------------------------------------

// Counts the staves a pass visits and where the row stood on each.
class CountingPass : public CScorePass {
 public:
  using CScorePass::CScorePass;
  int ProcessStaff() override {
    ScoreHeader* h = m_pContext->GetScore();
    visited.push_back(std::to_string(GetPartIndex(h, m_nRow)) + "/" + std::to_string(GetPageIndex(h, m_nRow)) + "/" +
                      std::to_string(GetSystemIndex(h, m_nRow)) + "/" + std::to_string(GetStaffIndex(h, m_nRow)));
    return int(visited.size()) != stopAfter;
  }
  std::vector<std::string> visited;
  int stopAfter = -1;
};

TEST_F(ScorePasses, TheWalkVisitsEveryStaffInStoreOrderAndPutsTheRowBack) {
  ASSERT_TRUE(Use(ScoreShape{2, 2, 1, 2}));
  ASSERT_TRUE(EnterStaff(h, kEditRow, 1, 0, 0, 1));
  CountingPass pass(Context(), kEditRow);
  EXPECT_EQ(pass.Run(), 1);
  EXPECT_EQ(pass.visited, (std::vector<std::string>{"0/0/0/0", "0/0/0/1", "0/1/0/0", "0/1/0/1", "1/0/0/0", "1/0/0/1",
                                                    "1/1/0/0", "1/1/0/1"}));
  EXPECT_EQ(GetPartIndex(h, kEditRow), 1);
  EXPECT_EQ(GetStaffIndex(h, kEditRow), 1);
  EXPECT_FALSE(IsProgressOpen());
  // A staff that answers 0 ends the walk there.
  CountingPass stopping(Context(), kEditRow);
  stopping.stopAfter = 3;
  EXPECT_EQ(stopping.Run(), 0);
  EXPECT_EQ(stopping.visited.size(), 3u);
  EXPECT_FALSE(IsProgressOpen());
}

// ---- the join pass ----------------------------------------------------------------------------

TEST_F(ScorePasses, TheJoinPassSelectsCloseOneStemChordsOfOffsetVoices) {
  const uint8_t up = kOneNote | kStemUp, down = kOneNote | kStemDown;
  struct Case {
    const char* what;
    uint8_t valueA, flagsA;
    Rect16 stemA;
    uint8_t valueB, flagsB;
    Rect16 stemB;
    int width;  // the note head width given to the pass
    bool selected;
  };
  const Case cases[] = {
      {"opposed stems 4 apart", kQuarter, up, {100, 0, 104, 20}, kQuarter, down, {108, 20, 112, 40}, 0, true},
      {"opposed stems 5 apart", kQuarter, up, {100, 0, 104, 20}, kQuarter, down, {109, 20, 113, 40}, 0, false},
      {"two stems up with notes are one voice", kQuarter, up, {100, 0, 104, 20}, kQuarter, up, {106, 10, 110, 30}, 0,
       false},
      {"a whole note beside a stem up", kWhole, up, {100, 0, 104, 20}, kQuarter, up, {106, 10, 110, 30}, 0, true},
      {"a rest beside a stem up", kRest, kStemUp, {100, 0, 104, 20}, kQuarter, up, {106, 10, 110, 30}, 0, true},
      {"overlapping by two spaces and 3 is one chord", kQuarter, up, {100, 0, 104, 30}, kQuarter, down,
       {106, 7, 110, 40}, 0, false},
      {"overlapping by less is two voices", kQuarter, up, {100, 0, 104, 30}, kQuarter, down, {106, 8, 110, 40}, 0,
       true},
      // Centres 10 apart less a head of 10: 0, though the stems' gap is 6.
      {"a head width measures centre to centre", kQuarter, up, {100, 0, 104, 20}, kQuarter, down, {110, 20, 114, 40},
       10, true},
      {"without one the gap counts", kQuarter, up, {100, 0, 104, 20}, kQuarter, down, {110, 20, 114, 40}, 0, false},
      // Centres 20 apart less 10 less a third of it: 7.
      {"a whole note's wider head", kWhole, up, {100, 0, 104, 20}, kQuarter, down, {120, 20, 124, 40}, 10, false},
      {"a whole note's head within reach", kWhole, up, {100, 0, 104, 20}, kQuarter, down, {117, 20, 121, 40}, 10,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(Use(ScoreShape{}));
    const int a = OneStemChord(100, c.valueA, c.flagsA, c.stemA);
    const int b = OneStemChord(120, c.valueB, c.flagsB, c.stemB);
    CJoinVoicesPass pass(Context(), kEditRow);
    EXPECT_EQ(pass.SetMaxDistance(4, kJoinByOverlap), 4);
    EXPECT_EQ(pass.SetColumnWidth(c.width), 0);
    EXPECT_EQ(pass.Run(), 1);
    const std::vector<int> columns = Offsets(kTagChordColumn);
    ASSERT_EQ(columns.size(), 2u);
    for (int at : {columns[0], a, columns[1], Offsets(kTagStem)[1]})
      EXPECT_EQ(At(at)->m_bFlags & kRecordSelected, c.selected ? kRecordSelected : 0) << at;
    (void)b;
    EXPECT_EQ((Block()->m_bFlags & kLevelSelected) != 0, c.selected);
    EXPECT_EQ((Context()->GetSystemBlock(kEditRow)->m_bFlags & 0x40) != 0, c.selected);
    EXPECT_EQ((Context()->GetPageBlock(kEditRow)->m_bFlags & 0x40) != 0, c.selected);
  }
}

TEST_F(ScorePasses, TheJoinPassPairsEachChordOnceAndLeavesTakenOnesAlone) {
  const uint8_t up = kOneNote | kStemUp, down = kOneNote | kStemDown;
  // Three close chords: the first two become a pair, the third has no free partner.
  OneStemChord(100, kQuarter, up, {100, 0, 104, 20});
  OneStemChord(110, kQuarter, down, {106, 20, 110, 40});
  OneStemChord(120, kQuarter, up, {112, 0, 116, 20});
  // Far off, a pair of which one chord is selected already.
  OneStemChord(500, kQuarter, up, {500, 0, 504, 20});
  const int taken = OneStemChord(510, kQuarter, down, {506, 20, 510, 40});
  At(taken)->m_bFlags |= kRecordSelected;
  CJoinVoicesPass pass(Context(), kEditRow);
  pass.SetMaxDistance(4, kJoinByOverlap);
  pass.Run();
  std::string marks;
  for (int at : Offsets(kTagStem)) marks += (At(at)->m_bFlags & kRecordSelected) ? 'x' : '.';
  EXPECT_EQ(marks, "xx..x");
  // Without the overlap mode, the voices decide: a stem of another voice is a partner.
  ASSERT_TRUE(Use(ScoreShape{}));
  OneStemChord(100, kQuarter, up, {100, 0, 104, 20}, 130, 0);
  OneStemChord(110, kQuarter, up, {106, 0, 110, 20}, 130, 0);
  OneStemChord(300, kQuarter, up, {300, 0, 304, 20}, 130, 0);
  OneStemChord(310, kQuarter, up, {306, 0, 310, 20}, 130, 1);
  CJoinVoicesPass byVoice(Context(), kEditRow);
  byVoice.SetMaxDistance(4, 0);
  byVoice.Run();
  marks.clear();
  for (int at : Offsets(kTagStem)) marks += (At(at)->m_bFlags & kRecordSelected) ? 'x' : '.';
  EXPECT_EQ(marks, "..xx");
}

// ---- the chord repair pass --------------------------------------------------------------------

TEST_F(ScorePasses, TheChordRepairLaysOutColumnsWithoutARectangleAndMovesTheStaffEnd) {
  StaffBuilder b(h, kEditRow);
  // A column recognition left without a rectangle, and one laid out already.
  const int empty = b.Column(100, 1);
  const int emptyStem = b.Stem(100, kQuarter, kOneNote | kStemUp);
  SetRecU8(b.At(b.Append(SK_NOTE)), 9, 130);
  At(empty)->m_rcBounds = Rect16(100, 20, 100, 20);
  At(emptyStem)->m_rcBounds = Rect16(100, 20, 100, 20);
  const int kept = b.Column(300, 1);
  b.Stem(300, kQuarter, kOneNote | kStemUp);
  SetRecU8(b.At(b.Append(SK_NOTE)), 9, 130);
  const Rect16 keptRect = At(kept)->m_rcBounds;
  // Recognition ended the staff at its last symbol.
  const int end = Offsets(kTagStaffEnd)[0];
  At(end)->m_rcBounds = Rect16(400, 0, 410, 40);

  CChordRepairPass(Context(), kEditRow).Run();
  const std::vector<int> columns = Offsets(kTagChordColumn);
  ASSERT_EQ(columns.size(), 2u);
  EXPECT_FALSE(IsRectEmpty16(At(columns[0])->m_rcBounds));
  EXPECT_FALSE(IsRectEmpty16(At(Offsets(kTagStem)[0])->m_rcBounds));
  const Rect16 after = At(columns[1])->m_rcBounds;
  EXPECT_EQ(after.left, keptRect.left);
  EXPECT_EQ(after.right, keptRect.right);
  // The staff-end record goes a staff height past the staff's width, one unit wide.
  const Rect16 e = At(Offsets(kTagStaffEnd)[0])->m_rcBounds;
  EXPECT_EQ(e.left, 2000 + 40);
  EXPECT_EQ(e.right, 2041);
  EXPECT_EQ(e.top, 0);
  EXPECT_EQ(e.bottom, 40);
}

// ---- the signature clearing pass --------------------------------------------------------------

TEST_F(ScorePasses, ChordsMisreadOnAClefOrSignatureAreDeleted) {
  struct Case {
    const char* what;
    int kind;
    Rect16 sign;
    Rect16 stem;
    bool deleted;
  };
  const Case cases[] = {
      {"on the clef", SK_CLEF, {10, 0, 30, 40}, {20, 0, 24, 20}, true},
      {"left of a clef at the staff's start", SK_CLEF, {40, 0, 60, 40}, {2, 0, 6, 20}, true},
      {"a staff height above it", SK_CLEF, {10, 0, 30, 40}, {20, -38, 24, -30}, true},
      {"two heights below it", SK_KEY_SIG, {10, 0, 30, 40}, {20, 70, 24, 79}, true},
      {"beyond the widened zone", SK_CLEF, {10, 0, 30, 40}, {40, 0, 44, 20}, false},
      {"on a time signature inside the staff", SK_TIME_SIG, {500, 0, 520, 40}, {505, 10, 509, 30}, true},
      // Signatures inside the staff are not widened.
      {"above a key signature inside the staff", SK_KEY_SIG, {500, 0, 520, 40}, {505, -30, 509, -5}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(Use(ScoreShape{}));
    StaffBuilder b(h, kEditRow);
    At(b.Append(c.kind))->m_rcBounds = c.sign;
    OneStemChord(c.stem.left, kQuarter, kOneNote | kStemUp, c.stem);
    OneStemChord(1000, kQuarter, kOneNote | kStemUp, {1000, 0, 1004, 20});
    CSignatureClearPass(Context(), kEditRow).Run();
    EXPECT_EQ(Offsets(kTagChordColumn).size(), c.deleted ? 1u : 2u);
  }
}

TEST_F(ScorePasses, TheSignatureClearingDeletesAtMost32ChordsOnAStaff) {
  StaffBuilder b(h, kEditRow);
  At(b.Append(SK_CLEF))->m_rcBounds = Rect16(0, 0, 70, 40);
  for (int i = 0; i < 33; ++i) OneStemChord(2 * i, kQuarter, kOneNote | kStemUp, {int16_t(2 * i), 0, int16_t(2 * i + 1), 20});
  CSignatureClearPass(Context(), kEditRow).Run();
  EXPECT_EQ(Offsets(kTagChordColumn).size(), 1u);
}

// ---- the slur and beam pass -------------------------------------------------------------------

TEST_F(ScorePasses, AnUpwardSlurCrossingABeamIsLiftedClearOfIt) {
  struct Case {
    const char* what;
    std::vector<Point> slur;
    Rect16 beam;
    int shift;
  };
  const Case cases[] = {
      // The inner points at y 12 lie 7 below the beam's top.
      {"over the beam", {{100, 20}, {120, 12}, {160, 12}, {180, 20}}, {110, 5, 170, 25}, -7},
      {"bending below: never moved", {{100, 12}, {120, 20}, {160, 20}, {180, 12}}, {110, 5, 170, 25}, 0},
      {"its points outside the beam's reach", {{100, 20}, {120, 12}, {160, 12}, {180, 20}}, {130, 5, 150, 25}, 0},
      {"clear of the beam already", {{100, 20}, {120, 12}, {160, 12}, {180, 20}}, {110, 15, 170, 25}, 0},
      {"a beam's edge counts", {{100, 20}, {110, 12}, {170, 12}, {180, 20}}, {110, 5, 170, 25}, -7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(Use(ScoreShape{}));
    StaffBuilder b(h, kEditRow);
    At(b.Append(SK_BEAM))->m_rcBounds = c.beam;
    const int slur = Curve(SK_SLUR, 3, c.slur);
    const int other = Curve(SK_SLUR_END, 4, c.slur);  // another slur's end: never touched
    const int end = Curve(SK_SLUR_END, 3, c.slur);
    const Rect16 before = At(slur)->m_rcBounds;
    CSlurBeamPass(Context(), kEditRow).Run();
    std::vector<int> ys;
    for (const Point& p : c.slur) ys.push_back(p.y + c.shift);
    EXPECT_EQ(Ys(Offsets(kTagSlur)[0]), ys);
    EXPECT_EQ(Ys(end), ys);
    EXPECT_EQ(At(slur)->m_rcBounds.top, before.top + c.shift);
    EXPECT_EQ(At(end)->m_rcBounds.top, before.top + c.shift);
    EXPECT_EQ(At(end)->m_rcBounds.bottom, before.bottom + c.shift);
    EXPECT_EQ(At(other)->m_rcBounds.top, before.top);
    EXPECT_EQ(RecI16(At(other), 28), c.slur[1].y);
  }
}

// ---- the unison accidental pass ---------------------------------------------------------------

TEST_F(ScorePasses, TheAccidentalOfAUnisonGoesToTheFirstStemsNote) {
  struct Case {
    const char* what;
    uint8_t secondFlags;
    Rect16 secondStem;
    int secondPosition;
    uint8_t firstAccidental;
    bool moved;
  };
  const Case cases[] = {
      {"opposed stems sharing a note", kOneNote | kStemDown, {100, 15, 104, 40}, 130, 0x01, true},
      {"the first note has one already", kOneNote | kStemDown, {100, 15, 104, 40}, 130, 0x09, false},
      {"stems the same way", kOneNote | kStemUp, {100, 15, 104, 40}, 130, 0x01, false},
      {"another pitch", kOneNote | kStemDown, {100, 15, 104, 40}, 132, 0x01, false},
      {"stems apart vertically", kOneNote | kStemDown, {100, 25, 104, 40}, 130, 0x01, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(Use(ScoreShape{}));
    StaffBuilder b(h, kEditRow);
    b.Column(100, 2);
    At(b.Stem(100, kQuarter, kOneNote | kStemUp))->m_rcBounds = Rect16(100, 0, 104, 20);
    const int first = b.Append(SK_NOTE);
    SetRecU8(At(first), 9, 130);
    SetRecU8(At(first), 12, c.firstAccidental);
    At(b.Stem(100, kQuarter, c.secondFlags))->m_rcBounds = c.secondStem;
    const int second = b.Append(SK_NOTE);
    SetRecU8(At(second), 9, uint8_t(c.secondPosition));
    SetRecU8(At(second), 12, 0x12);  // a sharp, with bit 1 of its own
    SetRecI16(At(second), 16, -12);
    CUnisonAccidentalPass(Context(), kEditRow).Run();
    if (c.moved) {
      EXPECT_EQ(RecU8(At(first), 12), 0x11);
      EXPECT_EQ(RecI16(At(first), 16), -12);
      EXPECT_EQ(RecU8(At(second), 12), 0x02);
      EXPECT_EQ(RecI16(At(second), 16), 0);
    } else {
      EXPECT_EQ(RecU8(At(first), 12), c.firstAccidental);
      EXPECT_EQ(RecU8(At(second), 12), 0x12);
      EXPECT_EQ(RecI16(At(second), 16), -12);
    }
  }
}

// ---- the tie repair pass ----------------------------------------------------------------------

// The ids of the ties left on the row's staff, begin ("b") and end ("e") records in order.
std::string TieIdsOf(StaffBlock* block) {
  std::string out;
  WalkRecords(block, 0, [&](int, SymbolRecord* r) {
    if (r->m_dwTag == kTagTie) out += "b" + std::to_string(RecU16(r, 16)) + " ";
    if (r->m_dwTag == kTagTieEnd) out += "e" + std::to_string(RecU16(r, 16)) + " ";
    return true;
  });
  return out;
}

TEST_F(ScorePasses, TheTieCheckDeletesTiesWhoseEndHasNoBegin) {
  struct Case {
    const char* what;
    std::vector<int> ties;  // positive: a begin of that id, negative: an end
    const char* left;
  };
  const Case cases[] = {
      {"a whole tie stays", {1, -1}, "b1 e1 "},
      {"an end without its begin goes", {-5, 1, -1}, "b1 e1 "},
      {"an end before its begin goes with its begin", {2, -3, 3, -2}, "b2 e2 "},
      {"a begin without an end stays", {4}, "b4 "},
      {"eight ends at most go on a staff", {-1, -2, -3, -4, -5, -6, -7, -8, -9}, "e9 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(Use(ScoreShape{}));
    StaffBuilder b(h, kEditRow);
    int x = 100;
    for (int id : c.ties) {
      const int at = b.Append(id > 0 ? SK_TIE : SK_TIE_END, x += 20, 10);
      SetRecU16(At(at), 16, uint16_t(id > 0 ? id : -id));
    }
    CTieRepairPass(Context(), kEditRow).Run();
    EXPECT_EQ(TieIdsOf(Block()), c.left);
  }
}

TEST_F(ScorePasses, TheTieCheckKnowsTheBeginsOfTheStaffBefore) {
  // A tie across a system break: its begin on the first system, its end on the second.
  ASSERT_TRUE(Use(ScoreShape{1, 1, 2, 1}));
  SetRecU16(At(StaffBuilder(h, kEditRow).Append(SK_TIE, 1900, 10)), 16, 7);
  ASSERT_TRUE(Enter(0, 1));
  SetRecU16(At(StaffBuilder(h, kEditRow).Append(SK_TIE_END, 10, 10)), 16, 7);
  CTieRepairPass(Context(), kEditRow).Run();
  EXPECT_EQ(TieIdsOf(Block()), "e7 ");
}

// ---- the system-edge slur pass ----------------------------------------------------------------

class SystemEdgeSlurs : public ScorePasses {
 protected:
  // A one-note chord at x: its note's offset.
  int Chord(int x, int position) {
    const int stem = OneStemChord(x, kQuarter, kOneNote | kStemUp, {int16_t(x), 0, int16_t(x + 4), 20}, position);
    return stem + At(stem)->m_nLength;
  }
  // A one-note chord at x under a slur over it alone, bending above: recognition's reading of
  // a tie's half at a system's edge. The slur starts right of the note, its record before the
  // chord's.
  void SlurredChord(int x, int position, int id) {
    const std::vector<Point> points = {{x + 12, 10}, {x + 20, 2}, {x + 40, 2}, {x + 50, 10}};
    Curve(SK_SLUR, id, points);
    Chord(x, position);
    Curve(SK_SLUR_END, id, points);
  }
  // Per system of the page: the tags of its staff's slurs and ties and the tie bytes of its
  // notes.
  std::string Marks(int page, int system) {
    EXPECT_TRUE(Enter(page, system));
    std::string out;
    char buf[8];
    WalkRecords(Block(), 0, [&](int, SymbolRecord* r) {
      if (r->m_dwTag == kTagSlur || r->m_dwTag == kTagSlurEnd || r->m_dwTag == kTagTie || r->m_dwTag == kTagTieEnd)
        out += std::string(reinterpret_cast<const char*>(&r->m_dwTag), 4) + " ";
      if (r->m_dwTag == kTagNote) {
        std::snprintf(buf, sizeof buf, "%02x ", RecU8(r, 11));
        out += buf;
      }
      return true;
    });
    return out;
  }
};

TEST_F(SystemEdgeSlurs, ASlurOverTheLastChordOfAPageBecomesATieIntoTheNext) {
  // Two pages of one system: the end of the first page's system, the start of the next's.
  ASSERT_TRUE(Use(ScoreShape{1, 2, 1, 1}));
  ASSERT_TRUE(Enter(0, 0));
  Chord(100, 130);
  SlurredChord(1900, 130, 1);
  ASSERT_TRUE(Enter(1, 0));
  SlurredChord(100, 130, 2);  // the tie's end as recognition saw it
  Chord(300, 132);
  CSystemEdgeSlurPass(Context(), kEditRow).Run();
  // The end of the page: the note tied across the break; the start of the next page: the
  // slur gone, the note the tie's end.
  const std::string end = Marks(0, 0), start = Marks(1, 0);
  EXPECT_EQ(end.find("slur"), std::string::npos) << end;
  EXPECT_NE(end.find("tieb"), std::string::npos) << end;
  EXPECT_EQ(start.find("slur"), std::string::npos) << start;
  EXPECT_NE(start.find("tie-"), std::string::npos) << start;
}

TEST_F(SystemEdgeSlurs, WithinAPageOnlyTheStartOfASystemIsRepaired) {
  // The last page of two, two systems: the first system's end is not looked at (only its
  // first two chords are), the second system's start is.
  ASSERT_TRUE(Use(ScoreShape{1, 2, 2, 1}));
  ASSERT_TRUE(Enter(1, 0));
  Chord(100, 130);
  SlurredChord(1900, 130, 1);
  ASSERT_TRUE(Enter(1, 1));
  SlurredChord(100, 130, 2);
  Chord(300, 132);
  const std::string end = Marks(1, 0);
  CSystemEdgeSlurPass(Context(), kEditRow).Run();
  EXPECT_EQ(Marks(1, 0), end);
  EXPECT_EQ(Marks(1, 1).find("slur"), std::string::npos);
}

TEST_F(SystemEdgeSlurs, SlursOverManyChordsAndMiddleSystemsAreLeftAlone) {
  ASSERT_TRUE(Use(ScoreShape{1, 2, 3, 1}));
  // Page 1 of 2: its middle system is not looked at.
  ASSERT_TRUE(Enter(0, 1));
  SlurredChord(100, 130, 1);
  Chord(500, 130);
  SlurredChord(1900, 130, 2);
  // The last page's first system: a slur over two chords is a slur.
  ASSERT_TRUE(Enter(1, 0));
  Curve(SK_SLUR, 3, {{90, 10}, {120, 2}, {280, 2}, {310, 10}});
  Chord(100, 130);
  Chord(300, 128);
  Curve(SK_SLUR_END, 3, {{90, 10}, {120, 2}, {280, 2}, {310, 10}});
  const std::string middle = Marks(0, 1), first = Marks(1, 0);
  CSystemEdgeSlurPass(Context(), kEditRow).Run();
  EXPECT_EQ(Marks(0, 1), middle);
  EXPECT_EQ(Marks(1, 0), first);
}

}  // namespace
}  // namespace vuvoze::test
