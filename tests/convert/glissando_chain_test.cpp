// A glissando that runs over a system break: its start waits for its end in the next system,
// so the staves it joins are converted together, in order, whichever of them is brought up to
// date. Every driver must leave the sequence a whole rebuild makes.

#include "convert/conversion_drivers.h"
#include "convert/convert_test.h"
#include "convert/record_walk.h"
#include "store/store.h"

namespace vuvoze::test {
namespace {

// Three systems of one staff: a glissando from the first into the second, another from the
// second into the third.
const char kChainPiece[] =
    "staff treble time=2/4\n"
    "v1: c'2\\glissando | \\break e'2 | g'2\\glissando | \\break c''2 |.\n";
// Each glissando's notes fill the time from its start to the end of its last note.
const char kChainNotes[] =
    "60@0+76 61@76+76 62@152+76 63@228+76 64@304+80 "
    "67@384+64 68@448+64 69@512+64 70@576+64 71@640+64 72@704+64";

enum class Driver { Measure, Staff, Page };

struct ChainCase {
  const char* name;
  int systemsPerPage;  // 0: all on one page
  Driver driver;
  int page, system;  // of the staff the driver is given
};

const ChainCase kChainCases[] = {
    {"MeasureAfterTheFirstBreak", 0, Driver::Measure, 0, 1},
    {"MeasureAfterTheLastBreak", 0, Driver::Measure, 0, 2},
    {"StaffBeforeTheFirstBreak", 0, Driver::Staff, 0, 0},
    {"StaffBetweenTheBreaks", 0, Driver::Staff, 0, 1},
    {"FirstPage", 1, Driver::Page, 0, 0},
    {"MiddlePage", 1, Driver::Page, 1, 0},
    {"LastPage", 1, Driver::Page, 2, 0},
};

class GlissandoChain : public ConvertTest, public ::testing::WithParamInterface<ChainCase> {};

TEST_P(GlissandoChain, ADriverOfOneStaffLeavesTheSequenceOfARebuild) {
  const ChainCase& c = GetParam();
  Piece piece;
  std::string error;
  ASSERT_TRUE(ParsePiece(kChainPiece, &piece, &error)) << error;
  piece.systemsPerPage = c.systemsPerPage;
  ASSERT_TRUE(MakeFrom(piece));
  ASSERT_EQ(NoteString(Notes()), kChainNotes);
  ScoreHeader* h = score->header();
  switch (c.driver) {
    case Driver::Measure: {
      ASSERT_TRUE(EnterStaff(h, kEditRow, 0, c.page, c.system, 0));
      int stem = -1;
      WalkRecords(h->m_aRow[kEditRow].m_pStaff, 0, [&](int at, SymbolRecord* r) {
        if (r->m_dwTag != kTagStem) return true;
        stem = at;
        return false;
      });
      ASSERT_GE(stem, 0);
      EXPECT_EQ(midi.UpdateMidiAtCursor(h, kEditRow, stem), 1);
      break;
    }
    case Driver::Staff:
      EXPECT_EQ(midi.UpdateMidiForStaff(h, kEditRow, 0, c.system, c.page, 0, 0), 1);
      break;
    case Driver::Page:
      EXPECT_EQ(midi.UpdateMidiForPage(h, kEditRow, c.page, 0), 1);
      break;
  }
  EXPECT_EQ(NoteString(Notes()), kChainNotes);
}

INSTANTIATE_TEST_SUITE_P(Drivers, GlissandoChain, ::testing::ValuesIn(kChainCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The chain's ends: nothing lies before its first staff or after its last; a glissando inside
// one system makes no chain with the next.
class GlissandoChainEnds : public ConvertTest {};

TEST_F(GlissandoChainEnds, NothingToConvertBeyondThem) {
  ASSERT_TRUE(Make(kChainPiece));
  ScoreHeader* h = score->header();
  CConversion& cv = midi.Conversion();
  EXPECT_EQ(UpdateMidiForGlissandoChain(cv, h, kEditRow, PackStaffPlace(0, 0, 0, 0), kChainToHere), 0);
  EXPECT_EQ(UpdateMidiForGlissandoChain(cv, h, kEditRow, PackStaffPlace(0, 0, 2, 0), kChainFromHere), 0);
  EXPECT_EQ(UpdateMidiForGlissandoChain(cv, h, kEditRow, PackStaffPlace(0, 0, 1, 0), kChainFromHere), 1);
  ASSERT_TRUE(Make("staff treble time=4/4\nv1: c'2\\glissando e'2 | \\break g'1 |.\n"));
  h = score->header();
  EXPECT_EQ(UpdateMidiForGlissandoChain(cv, h, kEditRow, PackStaffPlace(0, 0, 1, 0), kChainToHere), 0);
  EXPECT_EQ(UpdateMidiForGlissandoChain(cv, h, kEditRow, PackStaffPlace(0, 0, 0, 0), kChainFromHere), 0);
  EXPECT_EQ(NoteString(Notes()), "60@0+76 61@76+76 62@152+76 63@228+76 64@304+80 67@384+384");
}

}  // namespace
}  // namespace vuvoze::test
