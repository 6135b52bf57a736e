// Beams during conversion: the stems' beam counts and the group records are made to agree
// with the voices the conversion settled, measure by measure.

#include <cstdio>
#include <set>
#include <string>

#include "convert/convert_test.h"
#include "convert/record_walk.h"
#include "editor/view_settings.h"
#include "store/store.h"

namespace vuvoze::test {
namespace {

// View > Cross-measure Beams > Do Not Break.
constexpr uint8_t kDoNotBreakBeams = 0x80;

class BeamGroups : public ConvertTest {
 protected:
  StaffBlock* Staff() {
    ScoreHeader* h = score->header();
    return EnterStaff(h, kEditRow, 0, 0, 0, 0) ? h->m_aRow[kEditRow].m_pStaff : nullptr;
  }
  // Each stem as "counts" (hex: beams toward the previous stem, toward the next) followed by
  // its group record: "B<count>/<level>" opening a group, "C<index>/<count>" continuing one,
  // nothing without a record; stems separated by " | ". A group that takes an id already
  // used reads "(id again)", a continuation whose id no group opened "(no head)".
  std::string Beams() {
    std::string s;
    StaffBlock* sb = Staff();
    if (!sb) return "no staff";
    std::set<uint16_t> opened;
    WalkRecords(sb, 0, [&](int, SymbolRecord* r) {
      char text[32] = {};
      const uint8_t* b = r->Bytes();
      if (r->m_dwTag == kTagStem) {
        std::snprintf(text, sizeof text, "%s%02X", s.empty() ? "" : " | ", b[20]);
      } else if (r->m_dwTag == kTagBeam) {
        const bool again = !opened.insert(RecU16(r, 16)).second;
        std::snprintf(text, sizeof text, " B%d/%d%s", b[18], b[19] & 0x0F, again ? "(id again)" : "");
      } else if (r->m_dwTag == kTagBeamCont) {
        std::snprintf(text, sizeof text, " C%d/%d%s", b[11], b[10], opened.count(RecU16(r, 8)) ? "" : "(no head)");
      }
      s += text;
      return true;
    });
    return s;
  }
};

TEST_F(BeamGroups, CountsAndRecordsAgreeWithTheBeamsOfAVoice) {
  struct Case {
    const char* piece;
    const char* beams;
  };
  const Case cases[] = {
      // An eighth beamed to two 16ths: one beam toward the eighth, two between the 16ths;
      // the group's level is that of its shortest value.
      {"staff treble time=1/4\nv1: c'8[ d'16 e'16]\n", "01 B3/3 | 12 C1/3 | 20 C2/3"},
      // A rest under a beam belongs to no group and does not break it.
      {"staff treble time=3/8\nv1: c'8[ r8 d'8]\n", "01 B2/2 | 00 | 10 C1/2"},
      // Each voice of two keeps its own beams.
      {"staff treble time=1/4\nv1: c''8[ d''8]\nv2: c'8[ d'8]\n", "01 B2/2 | 01 B2/2 | 10 C1/2 | 10 C1/2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.piece);
    ASSERT_TRUE(Make(c.piece));
    EXPECT_EQ(Beams(), c.beams);
  }
}

// Records that disagree with the stems (a damaged or hand-edited file) are written again from
// the beams the stems show.
TEST_F(BeamGroups, DamagedGroupRecordsAreWrittenAgain) {
  ASSERT_TRUE(Make("staff treble time=1/4\nv1: c'8[ d'16 e'16]\n"));
  StaffBlock* sb = Staff();
  ASSERT_TRUE(sb);
  WalkRecords(sb, 0, [&](int, SymbolRecord* r) {
    uint8_t* b = r->Bytes();
    if (r->m_dwTag == kTagStem) b[20] |= 0x33;
    if (r->m_dwTag == kTagBeam) b[18] = 7;
    if (r->m_dwTag == kTagBeamCont) b[11] = uint8_t(b[11] + 4);
    return true;
  });
  ASSERT_EQ(midi.RebuildScoreMidi(score->header(), kEditRow, 0), 1);
  EXPECT_EQ(Beams(), "01 B3/3 | 12 C1/3 | 20 C2/3");
}

// A beam across a barline: the score command that splits beams at barlines makes two groups
// of it, each stem keeping only its beams on its own side; with Do Not Break on, the two
// are joined again because their stems still say that they continue.
TEST_F(BeamGroups, ABeamAcrossABarlineIsSplitThereAndJoinedWithDoNotBreak) {
  // The option of the score's own view block.
  auto setDoNotBreak = [&](bool on) {
    uint8_t& viewFlags = ScoreViewSettings(StoreOf(score->header()))[0];
    viewFlags = on ? uint8_t(viewFlags | kDoNotBreakBeams) : uint8_t(viewFlags & ~kDoNotBreakBeams);
  };
  ASSERT_TRUE(Make("staff treble time=1/4\nv1: c'8[ d'8 | e'8 f'8]\n"));
  setDoNotBreak(false);
  ScoreHeader* h = score->header();
  ASSERT_NE(Staff(), nullptr);
  midi.SplitBeamsAtBarlines(h, kEditRow);
  EXPECT_EQ(Beams(), "01 B2/2 | 10 C1/2 | 01 B2/2 | 10 C1/2");
  EXPECT_FALSE(midi.RenumberBeamGroups(h, kEditRow)) << "Do Not Break off: nothing is joined";

  setDoNotBreak(true);
  EXPECT_TRUE(midi.RenumberBeamGroups(h, kEditRow));
  EXPECT_EQ(Beams(), "01 B4/2 | 10 C1/4 | 01 C2/4 | 10 C3/4");
  EXPECT_FALSE(midi.RenumberBeamGroups(h, kEditRow)) << "joined once";

  // Over two barlines, and a second beam across the last one: each part becomes a group of
  // its own, and the parts of each beam one group again.
  ASSERT_TRUE(Make("staff treble time=1/4\nv1: c'8[ d'8 | e'8 f'8 | g'8 a'8] | b'8[ c''8 | d''8 e''8]\n"));
  setDoNotBreak(false);
  h = score->header();
  ASSERT_NE(Staff(), nullptr);
  midi.SplitBeamsAtBarlines(h, kEditRow);
  EXPECT_EQ(Beams(),
            "01 B2/2 | 10 C1/2 | 01 B2/2 | 10 C1/2 | 01 B2/2 | 10 C1/2 | 01 B2/2 | 10 C1/2 | 01 B2/2 | 10 C1/2");
  setDoNotBreak(true);
  EXPECT_TRUE(midi.RenumberBeamGroups(h, kEditRow));
  EXPECT_EQ(Beams(),
            "01 B6/2 | 10 C1/6 | 01 C2/6 | 10 C3/6 | 01 C4/6 | 10 C5/6 | 01 B4/2 | 10 C1/4 | 01 C2/4 | 10 C3/4");
}

}  // namespace
}  // namespace vuvoze::test
