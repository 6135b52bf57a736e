// Note heads found along stems: single notes drawn on a detected staff (on lines, in spaces,
// on ledger lines, filled and open, stems up and down), the pieces of the search, and whole
// pages recognised into a score with chords.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "note_painter.h"
#include "pagegen/pagegen.h"
#include "platform/core/progress.h"
#include "recog_test_util.h"
#include "recognition/driver/chord_output.h"
#include "recognition/driver/head_shape_tests.h"
#include "recognition/driver/note_localisation.h"
#include "recognition/driver/note_stages_provider.h"
#include "recognition/driver/recognition_steps.h"
#include "recognition/driver/page_recognizer.h"
#include "recognition/driver/recognize_page.h"
#include "recognition/driver/staff_symbol_classifiers.h"
#include "recognition/driver/stave_record.h"
#include "recognition/geometry/loc_exc.h"
#include "recognition/geometry/page_setup.h"
#include "store/record_stream.h"
#include "store/staff_block.h"
#include "store/store.h"
#include "store/store_blocks.h"
#include "store/store_rows.h"

namespace vuvoze::test {
namespace {

// One staff with notes, its staff detected, and stave parameters over work buffers.
class DrawnStaff : public DrawnNoteStaff {
 public:
  explicit DrawnStaff(std::vector<DrawnNote> drawn) : DrawnNoteStaff(std::move(drawn)) { SetUpParams(params); }

  CStemRecord StemOf(const DrawnNote& n) const {
    CStemRecord stem;
    stem.stemRect = stem.bounds = n.stem;
    return stem;
  }

  CStaveParams params;
};

TEST(NoteHeads, EachDrawnNoteIsFoundAtItsPositionWithItsKindAndDirection) {
  std::vector<DrawnNote> notes;
  // Every line and space of the staff, ledger lines above and below, both kinds, both stems.
  const int positions[] = {124, 125, 126, 127, 128, 129, 130, 131, 132, 133, 134, 135, 136, 137, 138, 139, 140};
  for (int p : positions)
    for (bool filled : {true, false}) notes.push_back({p, filled, p < 132});
  DrawnStaff staff(notes);
  ASSERT_TRUE(staff.setUp);
  IStemLocalisationSteps noExtras;
  for (const DrawnNote& n : staff.notes) {
    SCOPED_TRACE("position " + std::to_string(n.position) + (n.filled ? " filled" : " open"));
    CStemRecord stem = staff.StemOf(n);
    ASSERT_EQ(LocalizeNotes(stem, staff.params, noExtras), 1);
    ASSERT_EQ(stem.headCount, 1);
    const CNoteRecord& h = stem.heads[0];
    EXPECT_EQ(h.position, n.position);
    EXPECT_EQ(h.filled, n.filled ? 1 : 0);
    EXPECT_EQ(h.left, n.stemUp ? 1 : 0);
    EXPECT_EQ(stem.direction, n.stemUp ? 0 : 1);
    EXPECT_EQ(stem.hasFilledHeads, n.filled ? 1 : 0);
    EXPECT_EQ(stem.ledgerLines > 0, n.position < 127 || n.position > 137);
  }
}

TEST(NoteHeads, ChordHeadsAreFoundOnBothSidesOfTheStem) {
  DrawnStaff staff({
      {128, true, true, {130, 132}},   // a triad
      {128, true, true, {129}},        // a second: the upper head right of the stem
      {134, true, false, {133}},       // a second on a stem down: the lower head left of it
      {130, true, true, {131, 132}},   // a cluster
      {129, false, true, {130}},       // open heads a second apart
      {126, true, false, {128, 131}},  // a ledger line below, a space and a line
  });
  ASSERT_TRUE(staff.setUp);
  IStemLocalisationSteps noExtras;
  for (const DrawnNote& n : staff.notes) {
    SCOPED_TRACE("chord from " + std::to_string(n.position));
    CStemRecord stem = staff.StemOf(n);
    ASSERT_EQ(LocalizeNotes(stem, staff.params, noExtras), 1);
    std::vector<std::pair<int, bool>> found;
    for (int k = 0; k < stem.headCount; ++k) {
      found.push_back({stem.heads[k].position, stem.heads[k].left != 0});
      EXPECT_EQ(stem.heads[k].filled, n.filled ? 1 : 0);
    }
    std::vector<std::pair<int, bool>> drawn = n.heads;
    std::sort(found.begin(), found.end());
    std::sort(drawn.begin(), drawn.end());
    EXPECT_EQ(found, drawn);
    EXPECT_EQ(stem.direction, n.stemUp ? 0 : 1);
  }
}

TEST(NoteHeads, AFullHeadTableStopsAtFifteenHeads) {
  // Heads at every position from four ledger lines below to four above, all on one stem: the
  // search stops at the sixteenth head found and keeps the fifteen before it.
  DrawnNote tower{120, true, true, {}};
  for (int p = 121; p <= 144; ++p) tower.more.push_back(p);
  DrawnStaff staff({tower});
  ASSERT_TRUE(staff.setUp);
  CStemRecord stem = staff.StemOf(staff.notes[0]);
  ASSERT_EQ(FindNoteHeads(stem, staff.params), kMaxHeads - 1);
  std::set<std::pair<int, bool>> drawn(staff.notes[0].heads.begin(), staff.notes[0].heads.end());
  for (int k = 0; k < stem.headCount; ++k)
    EXPECT_TRUE(drawn.count({stem.heads[k].position, stem.heads[k].left != 0})) << stem.heads[k].position;
}

TEST(NoteHeads, OnlyLongStemsTeachTheStaffItsHeadWidths) {
  DrawnStaff staff({{130, true, true}, {131, false, true}});
  ASSERT_TRUE(staff.setUp);
  IStemLocalisationSteps noExtras;
  const RunningMean filled = staff.params.filledHeadWidth, open = staff.params.openHeadWidth;
  // Shortened to less than 3/4 of the staff height, the stems still find their heads.
  for (const DrawnNote& n : staff.notes) {
    CStemRecord stem = staff.StemOf(n);
    stem.stemRect.top = stem.stemRect.bottom - 3 * staff.params.referenceHeight / 4 + 2;
    ASSERT_EQ(LocalizeNotes(stem, staff.params, noExtras), 1);
  }
  EXPECT_EQ(staff.params.filledHeadWidth.count, filled.count);
  EXPECT_EQ(staff.params.openHeadWidth.count, open.count);
  for (const DrawnNote& n : staff.notes) {
    CStemRecord stem = staff.StemOf(n);
    ASSERT_EQ(LocalizeNotes(stem, staff.params, noExtras), 1);
  }
  EXPECT_EQ(staff.params.filledHeadWidth.count, filled.count + 1);
  EXPECT_EQ(staff.params.openHeadWidth.count, open.count + 1);
}

TEST(NoteHeads, EmptyStemRectangleIsRefusedWithItsValues) {
  CStemRecord stem;
  stem.stemRect = Rect{10, 20, 10, 80};
  CStaveParams params;
  IStemLocalisationSteps noExtras;
  try {
    LocalizeNotes(stem, params, noExtras);
    FAIL() << "no exception";
  } catch (const CLocExc_BadRect& e) {
    EXPECT_EQ(e.Describe(), "CLocExc_BadRect(10,20,10,80)");
  }
}

TEST(NoteHeads, WithoutAUsableHeadWidthNoTryIsMadeAndTheStemIsNotAccepted) {
  DrawnStaff staff({{130, true, true}});
  ASSERT_TRUE(staff.setUp);
  staff.params.filledHeadWidth.mean = 1;
  CStemRecord stem = staff.StemOf(staff.notes[0]);
  IStemLocalisationSteps noExtras;
  EXPECT_EQ(LocalizeNotes(stem, staff.params, noExtras), 0);
  EXPECT_EQ(stem.tryCount, 0);
  EXPECT_EQ(stem.accepted, 0);
}

TEST(NoteHeads, ProfilePlateauKeepsOnePeakAtItsMiddle) {
  // Rows 10 to 13 share the maximum; 3 and 20 are lone peaks; the last row is never a peak
  // and stays as it was.
  std::vector<int16_t> p(24, 1);
  p[3] = 5;
  for (int r = 10; r <= 13; ++r) p[size_t(r)] = 9;
  p[20] = 4;
  KeepProfilePeaks(p.data(), int(p.size()));
  for (int r = 0; r < 24; ++r) {
    const int expected = r == 3 ? 5 : r == 12 ? 9 : r == 20 ? 4 : r == 23 ? 1 : 0;
    EXPECT_EQ(p[size_t(r)], expected) << "row " << r;
  }
}

}  // namespace
}  // namespace vuvoze::test
