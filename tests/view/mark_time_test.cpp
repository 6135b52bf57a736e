// A dynamic plays at the time of the place it is drawn: placed with the mouse at each part of a
// measure and of a held note, it changes the staff's volume at the time of that place, and so
// it does after Edit Shape moved it into another measure.

#include <set>

#include "store/playback_values.h"
#include "view/piece_fixture.h"

namespace vuvoze::test {
namespace {

// Three measures: a quarter and a held dotted half, a dotted half and a quarter, a whole note.
constexpr char kHeldNotes[] =
    "title held notes\n"
    "margin 100\n"
    "staff treble time=4/4\n"
    "v1: g'4 a'2. | b'2. c''4 | d''1 |.\n";

constexpr int kToolPiano = 16510;
constexpr int kPianoLevel = 5;
constexpr int kQuarter = 96;  // ticks of the read-back sequence
constexpr int kMeasure = 4 * kQuarter;

class MarkTime : public PieceEditing {
 public:
  void SetUp() override {
    OpenPiece(kHeldNotes, "held notes.vez");
    ASSERT_TRUE(Enter(0));
  }
  // The times (96 a quarter) at which the staff's volume takes the piano's level.
  std::set<int64_t> PianoTimes() {
    std::set<int64_t> out;
    CMidDoc* doc = m_midi.GetScoreMidDoc(Doc().GetScoreStore(), H(), false);
    std::vector<uint8_t> bytes;
    if (!doc || !doc->m_Song.WriteMidiData(kWriteFormat1, bytes)) return out;
    const SmfFile f = ReadSmf(bytes);
    const int level = GetDynamicsVelocity(kPianoLevel);
    for (size_t t = 1; t < f.tracks.size(); ++t)
      for (const SmfEvent& e : f.tracks[t])
        if (e.bytes.size() == 3 && (e.bytes[0] & 0xF0) == 0xB0 && e.bytes[1] == 7 && e.bytes[2] == level)
          out.insert(f.division > 0 ? e.time * kQuarter / f.division : e.time);
    return out;
  }
  Rect Column(int n) { return ColumnRect(0, 0, n); }
  Rect Barline(int n) {
    Enter(0, 0);
    return PageRect(Nth(kTagBarline, n));
  }
  // Under the staff, where a dynamic goes.
  int Below() {
    const Rect r = StaffRect(0);
    return r.bottom + (r.bottom - r.top) / 2;
  }
  // The page x a fraction of the way from the right of column n to the left of `next`.
  static int Along(const Rect& column, const Rect& next, double fraction) {
    return column.right + int((next.left - column.right) * fraction);
  }
  // The page left edge of the staff's dynamic, as drawn.
  int DynamicLeft() {
    Enter(0, 0);
    const int at = Nth(kTagDynamic);
    return at > 0 ? PageRect(at).left : -1;
  }
};

// The time of a place between two points of the measure (page x `from` at `fromTime`, `to` at
// `toTime`), 96 a quarter.
int64_t TimeBetween(int x, int from, int64_t fromTime, int to, int64_t toTime) {
  return fromTime + (toTime - fromTime) * (x - from) / std::max(1, to - from);
}

// A p under the dotted half of the first measure, right of its head, was heard at the second
// measure's first beat; under a note's head, before a measure's first note and after its last
// it is heard where it stands.
TEST_F(MarkTime, ADynamicIsHeardAtTheTimeOfThePlaceItIsDrawn) {
  // Columns: 0 g'4, 1 a'2. | 2 b'2., 3 c''4 | 4 d''1; barlines 0 and 1 close the first two
  // measures.
  const Rect g = Column(0), a = Column(1), b = Column(2), c = Column(3), d = Column(4);
  const Rect bar1 = Barline(0), bar2 = Barline(1), bar3 = Barline(2);
  enum Expect { kAt, kBetween };  // at one time, or at the time of the place between two
  const struct {
    const char* what;
    int x;
    Expect expect;
    int64_t time;  // kAt
    Rect from;     // kBetween: from the right of this rectangle ...
    int64_t fromTime;
    Rect to;  // ... to the left of this one
    int64_t toTime;
  } cases[] = {
      {"before the first note of the measure", g.left - 12, kAt, 0, {}, 0, {}, 0},
      {"under the head of the first note", g.left + 2, kAt, 0, {}, 0, {}, 0},
      {"between the quarter and the held note", Along(g, a, 0.5), kBetween, 0, g, 0, a, kQuarter},
      {"under the head of the held note", a.left + 2, kAt, kQuarter, {}, 0, {}, 0},
      {"right of the held note's head", Along(a, bar1, 0.1), kBetween, 0, a, kQuarter, bar1, kMeasure},
      {"under the middle of the held note", Along(a, bar1, 0.5), kBetween, 0, a, kQuarter, bar1, kMeasure},
      {"under the held note's end, before the barline", Along(a, bar1, 0.8), kBetween, 0, a, kQuarter, bar1, kMeasure},
      {"right of the second measure's held note's head", Along(b, c, 0.3), kBetween, 0, b, kMeasure, c,
       kMeasure + 3 * kQuarter},
      {"after the last note of the second measure", Along(c, bar2, 0.5), kBetween, 0, c, kMeasure + 3 * kQuarter, bar2,
       2 * kMeasure},
      {"right of the whole note's head", Along(d, bar3, 0.3), kBetween, 0, d, 2 * kMeasure, bar3, 3 * kMeasure},
  };
  Use(kModeInsert, kToolPiano);
  for (const auto& t : cases) {
    SCOPED_TRACE(t.what);
    const std::string plain = Bytes();
    Click({t.x, Below()});
    const int left = DynamicLeft();
    ASSERT_GE(left, 0) << "placed";
    EXPECT_NEAR(left, t.x, 1) << "drawn where it was clicked";
    const int64_t expected =
        t.expect == kAt ? t.time : TimeBetween(left, t.from.right, t.fromTime, t.to.left, t.toTime);
    const std::set<int64_t> heard = PianoTimes();
    ASSERT_EQ(heard.size(), 1u);
    // A page unit of the layout is about ten ticks between these columns.
    EXPECT_NEAR(double(*heard.begin()), double(expected), 12.0);
    if (t.expect == kBetween) {
      EXPECT_GT(*heard.begin(), t.fromTime) << "after the event before";
      EXPECT_LT(*heard.begin(), t.toTime) << "before the next";
    }
    ASSERT_TRUE(Doc().OnEditUndo());
    Enter(0, 0);
    ASSERT_TRUE(Bytes() == plain);
  }
}

// Moved with Edit Shape from under the first measure's held note into the second measure,
// right of its held note's head, the p is heard in the second measure where it now stands. It
// had been heard a measure later still.
TEST_F(MarkTime, ADynamicMovedIntoAnotherMeasureIsHeardWhereItNowStands) {
  const Rect a = Column(1), b = Column(2), c = Column(3);
  const Rect bar1 = Barline(0);
  Use(kModeInsert, kToolPiano);
  Click({Along(a, bar1, 0.3), Below()});
  ASSERT_GE(DynamicLeft(), 0);
  ASSERT_EQ(PianoTimes().size(), 1u);
  EXPECT_LT(*PianoTimes().begin(), kMeasure) << "in the first measure";

  Use(kModeEditShape, kToolPiano);
  Enter(0, 0);
  const Rect r = PageRect(Nth(kTagDynamic));
  const Point grip{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  const int dx = Along(b, c, 0.3) - r.left;
  Drag(grip, {grip.x + dx, grip.y});
  const int left = DynamicLeft();
  ASSERT_NEAR(left, r.left + dx, 2) << "moved";
  const std::set<int64_t> heard = PianoTimes();
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_NEAR(double(*heard.begin()), double(TimeBetween(left, b.right, kMeasure, c.left, kMeasure + 3 * kQuarter)),
              12.0);
  EXPECT_GT(*heard.begin(), kMeasure);
  EXPECT_LT(*heard.begin(), kMeasure + 3 * kQuarter);
}

}  // namespace
}  // namespace vuvoze::test
