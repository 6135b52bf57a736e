#include "note_painter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "images/engine_image.h"
#include "pagegen/pagegen.h"
#include "recognition/driver/stave_record.h"

namespace vuvoze::test {

namespace {

constexpr double kPi = 3.14159265358979;

// Draws into a page image the way engravers print notes: slanted oval heads (open heads with
// a slanted hollow), a stem at the head's right edge going up or at its left edge going down,
// ledger lines beyond the staff.
class NotePainter {
 public:
  NotePainter(EngineImage* image, const pagegen::StaffTruth& staff)
      : m_image(image), m_staff(staff), m_sp((staff.y[4] - staff.y[0]) / 4.0) {}

  double LineY(int position) const { return m_staff.y[4] - (position - kBottomLinePosition) * m_sp / 2.0; }

  void Draw(DrawnNote& n) {
    const double a = 0.62 * m_sp, b = 0.42 * m_sp, th = -20 * kPi / 180;
    const double hw = std::sqrt(a * a * std::cos(th) * std::cos(th) + b * b * std::sin(th) * std::sin(th));
    const int t = m_staff.thickness;
    std::vector<int> all = n.more;
    all.push_back(n.position);
    std::sort(all.begin(), all.end());
    // Heads a second apart sit on both sides of the stem, the one at the stem's base on the
    // usual side (left of a stem going up, right of one going down).
    n.heads.clear();
    const int count = int(all.size());
    bool previousUsual = false;
    for (int i = 0; i < count; ++i) {
      const int k = n.stemUp ? i : count - 1 - i;
      const int prev = n.stemUp ? k - 1 : k + 1;
      const bool second = i > 0 && std::abs(all[size_t(k)] - all[size_t(prev)]) == 1;
      const bool usual = !(second && previousUsual);
      n.heads.push_back({all[size_t(k)], n.stemUp == usual});
      previousUsual = usual;
    }
    const double shift = 2 * hw - t + 1;
    for (const auto& [position, left] : n.heads) {
      const bool usual = left == n.stemUp;
      const double cx = n.x + (usual ? 0.0 : n.stemUp ? shift : -shift);
      Head(cx, LineY(position), hw, a, b, th, n.filled, position, t);
    }
    const int len = int(3.5 * m_sp);
    const int low = int(LineY(all.front())), high = int(LineY(all.back()));
    if (n.stemUp) {
      const int right = int(n.x + hw + 0.5);
      n.stem = Rect{right - t + 1, high - len, right + 1, low};
    } else {
      const int left = int(n.x - hw + 0.5);
      n.stem = Rect{left, high + 1, left + t - 1, low + len};
    }
    Fill(n.stem.left, n.stem.top, n.stem.right, n.stem.bottom);
  }

 private:
  void Head(double cx, double cy, double hw, double a, double b, double th, bool filled, int position, int t) {
    // Ledger lines from the staff to the head.
    for (int p = kBottomLinePosition - 2; p >= position; p -= 2) Ledger(cx, hw, LineY(p), t);
    for (int p = kTopLinePosition + 2; p <= position; p += 2) Ledger(cx, hw, LineY(p), t);
    const double ia = 0.5 * m_sp, ib = 0.2 * m_sp, ith = -35 * kPi / 180;
    for (int y = int(cy - a - 1); y <= int(cy + a + 1); ++y)
      for (int x = int(cx - a - 1); x <= int(cx + a + 1); ++x) {
        if (!Inside(x + 0.5 - cx, y + 0.5 - cy, a, b, th)) continue;
        if (!filled && Inside(x + 0.5 - cx, y + 0.5 - cy, ia, ib, ith)) continue;
        Set(x, y);
      }
  }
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

}  // namespace

TestPage NotesPage(const std::string& recipe, const std::vector<std::vector<DrawnNote>*>& notes) {
  pagegen::Page page = pagegen::MakePage(pagegen::ParseRecipe(recipe));
  for (size_t s = 0; s < notes.size() && s < page.truth.staves.size(); ++s) {
    if (!notes[s]) continue;
    const pagegen::StaffTruth& staff = page.truth.staves[s];
    NotePainter painter(page.image.get(), staff);
    const int n = int(notes[s]->size());
    for (int i = 0; i < n; ++i) {
      DrawnNote& note = (*notes[s])[size_t(i)];
      note.x = staff.left + (staff.right - staff.left) * (i + 1) / (n + 1);
      painter.Draw(note);
    }
  }
  return TestPage{pagegen::RecognitionDib(*page.image), page.truth};
}

DrawnNoteStaff::DrawnNoteStaff(std::vector<DrawnNote> drawn) : notes(std::move(drawn)) {
  m_page = NotesPage("width=1600 height=900 systems=1 measures=0", {&notes});
  setUp = SetUpPage(m_page) == 1 && Geo().m_pStavesTable && Geo().m_pStavesTable->staffCount == 1;
  if (!setUp) return;
  const int words = 4 * std::max(Geo().Width(), Geo().Height());
  for (int i = 0; i < kWorkBufferCount; ++i) {
    m_buffers[size_t(i)].assign(size_t(words), 0);
    m_table[i] = m_buffers[size_t(i)].data();
  }
  entry = &Geo().m_pStavesTable->entries[0];
}

void DrawnNoteStaff::SetUpParams(CStaveParams& params) {
  if (!setUp) return;
  // The first guesses of the filled and open head widths, from the staff height as the page
  // recognizer makes them.
  const int H = entry->sample[0].y[4] - entry->sample[0].y[0];
  params.SetUp(entry, &Geo(), ((H + 16) >> 5) + ((H + 2) >> 2), ((H + 8) >> 4) + ((H + 2) >> 2));
  params.SetTrBufs(&m_table);
}

}  // namespace vuvoze::test
