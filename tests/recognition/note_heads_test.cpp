// Note heads found along stems: single notes drawn on a detected staff (on lines, in spaces,
// on ledger lines, filled and open, stems up and down), the pieces of the search, and whole
// pages recognised into a score with chords.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "images/engine_image.h"
#include "pagegen/pagegen.h"
#include "platform/core/progress.h"
#include "recog_test_util.h"
#include "recognition/driver/chord_output.h"
#include "recognition/driver/head_shape_tests.h"
#include "recognition/driver/note_localisation.h"
#include "recognition/driver/note_stages_provider.h"
#include "recognition/driver/page_passes.h"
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

constexpr double kPi = 3.14159265358979;

// A note drawn by the test: its staff position, head kind and stem direction.
struct DrawnNote {
  int position;
  bool filled;
  bool stemUp;
  int x = 0;  // head centre, set when drawn
  Rect stem{};
};

// Draws into a page image the way engravers print notes: slanted oval heads (open heads with
// a slanted hollow), a stem at the head's right edge going up or at its left edge going down,
// ledger lines beyond the staff.
class NotePainter {
 public:
  NotePainter(EngineImage* image, const pagegen::StaffTruth& staff)
      : m_image(image), m_staff(staff), m_sp((staff.y[4] - staff.y[0]) / 4.0) {}

  double LineY(int position) const { return m_staff.y[4] - (position - kBottomLinePosition) * m_sp / 2.0; }

  void Draw(DrawnNote& n) {
    const double cy = LineY(n.position), cx = n.x;
    const double a = 0.62 * m_sp, b = 0.42 * m_sp, th = -20 * kPi / 180;
    const double hw = std::sqrt(a * a * std::cos(th) * std::cos(th) + b * b * std::sin(th) * std::sin(th));
    const int t = m_staff.thickness;
    // Ledger lines from the staff to the note.
    for (int p = kBottomLinePosition - 2; p >= n.position; p -= 2) Ledger(cx, hw, LineY(p), t);
    for (int p = kTopLinePosition + 2; p <= n.position; p += 2) Ledger(cx, hw, LineY(p), t);
    const double ia = 0.5 * m_sp, ib = 0.2 * m_sp, ith = -35 * kPi / 180;
    for (int y = int(cy - a - 1); y <= int(cy + a + 1); ++y)
      for (int x = int(cx - a - 1); x <= int(cx + a + 1); ++x) {
        if (!Inside(x + 0.5 - cx, y + 0.5 - cy, a, b, th)) continue;
        if (!n.filled && Inside(x + 0.5 - cx, y + 0.5 - cy, ia, ib, ith)) continue;
        Set(x, y);
      }
    const int len = int(3.5 * m_sp);
    if (n.stemUp) {
      const int right = int(cx + hw + 0.5);
      n.stem = Rect{right - t + 1, int(cy) - len, right + 1, int(cy)};
    } else {
      const int left = int(cx - hw + 0.5);
      n.stem = Rect{left, int(cy) + 1, left + t - 1, int(cy) + len};
    }
    Fill(n.stem.left, n.stem.top, n.stem.right, n.stem.bottom);
  }

 private:
  // Ledger lines reach a quarter space beyond the head on both sides.
  void Ledger(double cx, double hw, double y, int t) {
    const double half = hw + 0.25 * m_sp;
    Fill(cx - half, y - t / 2.0, cx + half, y + t / 2.0);
  }
  static bool Inside(double dx, double dy, double a, double b, double th) {
    const double u = dx * std::cos(th) + dy * std::sin(th), v = -dx * std::sin(th) + dy * std::cos(th);
    return (u * u) / (a * a) + (v * v) / (b * b) <= 1.0;
  }
  void Set(int x, int y) {
    if (x < 0 || y < 0 || x >= ImgGetWidth(m_image) || y >= ImgGetHeight(m_image)) return;
    uint8_t* row = ImgGetRow(m_image, y);
    row[x / 8] = uint8_t(row[x / 8] | (0x80 >> (x % 8)));
  }
  void Fill(double l, double t, double r, double b) {
    for (int y = int(std::lround(t)); y < int(std::lround(b)); ++y)
      for (int x = int(std::lround(l)); x < int(std::lround(r)); ++x) Set(x, y);
  }

  EngineImage* m_image;
  pagegen::StaffTruth m_staff;
  double m_sp;
};

// One staff with notes, its staff detected, and stave parameters over work buffers.
class DrawnStaff {
 public:
  explicit DrawnStaff(std::vector<DrawnNote> notes) : notes(std::move(notes)) {
    pagegen::PageRecipe recipe = pagegen::ParseRecipe("width=1600 height=700 systems=1 measures=0");
    pagegen::Page page = pagegen::MakePage(recipe);
    const pagegen::StaffTruth& staff = page.truth.staves.at(0);
    NotePainter painter(page.image.get(), staff);
    const int n = int(this->notes.size());
    for (int i = 0; i < n; ++i) {
      DrawnNote& note = this->notes[size_t(i)];
      note.x = staff.left + (staff.right - staff.left) * (i + 1) / (n + 1);
      painter.Draw(note);
    }
    m_page = TestPage{pagegen::RecognitionDib(*page.image), page.truth};
    setUp = SetUpPage(m_page) == 1 && Geo().m_pStavesTable && Geo().m_pStavesTable->staffCount == 1;
    if (!setUp) return;
    const int words = 4 * std::max(Geo().Width(), Geo().Height());
    for (int i = 0; i < kWorkBufferCount; ++i) {
      m_buffers[size_t(i)].assign(size_t(words), 0);
      m_table[i] = m_buffers[size_t(i)].data();
    }
    const StaveEntry& e = Geo().m_pStavesTable->entries[0];
    const int H = e.sample[0].y[4] - e.sample[0].y[0];
    params.SetUp(&e, &Geo(), ((H + 16) >> 5) + ((H + 2) >> 2), ((H + 8) >> 4) + ((H + 2) >> 2));
    params.SetTrBufs(&m_table);
  }

  CStemRecord StemOf(const DrawnNote& n) const {
    CStemRecord stem;
    stem.stemRect = stem.bounds = n.stem;
    return stem;
  }

  std::vector<DrawnNote> notes;
  bool setUp = false;
  CStaveParams params;

 private:
  TestPage m_page;
  std::vector<int16_t> m_buffers[kWorkBufferCount];
  WorkBufferTable m_table{};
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
