// Editing a score and bringing its sequence up to date measure by measure gives the same
// sequence as converting the whole score again: random edits on seeded random pieces.

#include <random>
#include <sstream>

#include "convert/convert_test.h"
#include "convert/record_walk.h"
#include "store/store.h"

namespace vuvoze::test {
namespace {

// A piece of two staves over two systems, four measures of 4/4 each, of quarters, eighth
// pairs, halves and rests on random pitches.
std::string RandomPiece(std::mt19937& rng) {
  static const char* kTreble[] = {"c'", "d'", "e'", "f'", "g'", "a'", "b'", "c''", "d''", "fis'", "bes'"};
  static const char* kBass[] = {"c", "d", "e", "f", "g", "a", "b", "c'", "g,", "a,"};
  std::ostringstream out;
  out << "title random\n";
  for (int staff = 0; staff < 2; ++staff) {
    out << (staff == 0 ? "staff treble time=4/4\nv1:" : "staff bass time=4/4\nv1:");
    auto pitch = [&] { return staff == 0 ? kTreble[rng() % std::size(kTreble)] : kBass[rng() % std::size(kBass)]; };
    for (int m = 0; m < 8; ++m) {
      if (m == 4) out << " \\break";
      int beats = 4;
      while (beats > 0) {
        const int kind = int(rng() % 5);
        if (kind == 0 && beats >= 2) {
          out << ' ' << pitch() << "2";
          beats -= 2;
        } else if (kind == 1) {
          out << ' ' << pitch() << "8 " << pitch() << "8";
          beats -= 1;
        } else if (kind == 2) {
          out << " r4";
          beats -= 1;
        } else {
          out << ' ' << pitch() << "4";
          beats -= 1;
        }
      }
      out << (m == 7 ? " |." : " |");
    }
    out << '\n';
  }
  return out.str();
}

// Every event of the written file, track by track, as text.
std::string EventsOf(const SmfFile& f) {
  std::ostringstream out;
  for (size_t t = 0; t < f.tracks.size(); ++t) {
    out << "track " << t << ":";
    for (const SmfEvent& e : f.tracks[t]) {
      out << ' ' << e.time << '/';
      for (uint8_t b : e.bytes) out << int(b) << '.';
    }
    out << '\n';
  }
  return out.str();
}

struct Place {
  int part, page, system, staff, offset;
};

class Incremental : public ConvertTest {
 protected:
  // The stems and notes of the score, where they stand.
  std::vector<Place> Records(uint32_t tag) {
    std::vector<Place> out;
    ScoreHeader* h = score->header();
    ForEachStaff(h, kEditRow, [&](int part, int page, int system, int staff) {
      EnterStaff(h, kEditRow, part, page, system, staff);
      WalkRecords(h->m_aRow[kEditRow].m_pStaff, 0, [&](int at, SymbolRecord* r) {
        if (r->m_dwTag == tag) out.push_back({part, page, system, staff, at});
        return true;
      });
    });
    return out;
  }
};

TEST_F(Incremental, RandomEditsGiveTheSequenceOfAWholeRebuild) {
  for (uint32_t seed = 1; seed <= 6; ++seed) {
    std::mt19937 rng(seed);
    const std::string text = RandomPiece(rng);
    ASSERT_TRUE(Make(text)) << "seed " << seed;
    ASSERT_FALSE(HasFailure()) << "seed " << seed << ":\n" << text;
    ScoreHeader* h = score->header();
    for (int edit = 0; edit < 12; ++edit) {
      const int kind = int(rng() % 3);
      const std::vector<Place> places = Records(kind == 0 ? kTagNote : kTagStem);
      ASSERT_FALSE(places.empty());
      const Place p = places[rng() % places.size()];
      ASSERT_TRUE(EnterStaff(h, kEditRow, p.part, p.page, p.system, p.staff));
      SymbolRecord* r = RecordAt(h->m_aRow[kEditRow].m_pStaff, p.offset);
      ASSERT_NE(r, nullptr);
      uint8_t* b = r->Bytes();
      std::string what;
      if (kind == 0) {  // the note moves up or down a few steps
        b[9] = uint8_t(int(b[9]) + int(rng() % 7) - 3);
        what = "pitch";
      } else if (kind == 1) {  // the stem takes another value: half, quarter or eighth
        if ((b[16] & 0x80) == 0) b[16] = uint8_t(3 + rng() % 3);
        what = "value";
      } else {  // staccato on or off
        b[21] ^= 0x40;
        what = "staccato";
      }
      ScoreMidi().UpdateMidiAtCursor(h, kEditRow, p.offset);
      const std::string incremental = EventsOf(Written());
      ASSERT_EQ(midi.RebuildScoreMidi(h, kEditRow, 0), 1);
      const std::string rebuilt = EventsOf(Written());
      ASSERT_EQ(incremental, rebuilt) << "seed " << seed << ", edit " << edit << " (" << what << " at staff " << p.staff
                                      << " of system " << p.system << ")";
    }
  }
}

// Whether a short first measure plays as an upbeat hangs on the last measure, systems away:
// an edit of either measure settles the first again, as a whole rebuild would.
TEST_F(Incremental, EditsOfTheFirstOrLastMeasureSettleTheUpbeatAgain) {
  ASSERT_TRUE(Make("staff treble time=3/4\nv1: g'4 | c''2. \\break | d''2. | e''2\n"));
  ASSERT_EQ(NoteString(Notes()), "67@0+96 72@96+288 74@384+288 76@672+192");
  ScoreHeader* h = score->header();
  const std::vector<Place> stems = Records(kTagStem);
  ASSERT_EQ(stems.size(), 4u);
  constexpr uint8_t kEighth = 5, kQuarter = 4, kHalf = 3;
  struct Edit {
    size_t stem;
    uint8_t value;
    const char* notes;
  } edits[] = {
      {3, kQuarter, "67@0+96 72@288+288 74@576+288 76@864+96"},  // the last no longer completes the first
      {3, kHalf, "67@0+96 72@96+288 74@384+288 76@672+192"},     // and again
      {0, kEighth, "67@0+48 72@288+288 74@576+288 76@864+192"},  // the first no longer fits the last
      {0, kQuarter, "67@0+96 72@96+288 74@384+288 76@672+192"},
  };
  for (const Edit& e : edits) {
    SCOPED_TRACE(e.notes);
    const Place p = stems[e.stem];
    ASSERT_TRUE(EnterStaff(h, kEditRow, p.part, p.page, p.system, p.staff));
    RecordAt(h->m_aRow[kEditRow].m_pStaff, p.offset)->Bytes()[16] = e.value;
    ScoreMidi().UpdateMidiAtCursor(h, kEditRow, p.offset);
    EXPECT_EQ(NoteString(Notes()), e.notes);
    const std::string incremental = EventsOf(Written());
    ASSERT_EQ(midi.RebuildScoreMidi(h, kEditRow, 0), 1);
    EXPECT_EQ(EventsOf(Written()), incremental);
  }
}

}  // namespace
}  // namespace vuvoze::test
