// Beams during conversion: the stems' beam counts and the group records are made to agree
// with the voices the conversion settled, measure by measure.

#include <cstdio>
#include <set>
#include <string>

#include "convert/convert_test.h"
#include "convert/record_walk.h"
#include "store/store.h"

namespace vuvoze::test {
namespace {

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

}  // namespace
}  // namespace vuvoze::test
