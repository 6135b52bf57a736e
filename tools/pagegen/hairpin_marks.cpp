// Hairpins under and over the chords of note pages.

#include "pagegen/hairpin_marks.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <sstream>

#include "pagegen/note_page.h"
#include "pagegen/pagegen.h"

namespace vuvoze::pagegen {

namespace {

// In thousandths of a line spacing: a leg's stroke, the openings drawn, the clearance from the
// staff's outer line and from the chords, and the room kept free toward the next staff.
constexpr int kLegStroke = 110;
constexpr int kOpenings[] = {800, 1200, 1700};
constexpr int kStaffClearance = 2500;
constexpr int kChordClearance = 900;
constexpr int kNeighbourRoom = 2000;
// A hairpin is drawn at every measure with this chance (in percent); one in this many reaches
// over the next measure too.
constexpr int kHairpinChance = 60;
constexpr int kTwoMeasuresOneIn = 3;

int Sp(int sp, int thousandths) { return sp * thousandths / 1000; }

// A straight leg of `stroke` rows from (x0, y0) to (x1, y1), x0 < x1.
void DrawLeg(Painter& p, int x0, int y0, int x1, int y1, int stroke, int box[4]) {
  for (int x = x0; x <= x1; ++x) {
    const int y = y0 + int(std::lround(double(y1 - y0) * (x - x0) / std::max(1, x1 - x0)));
    p.Fill(x, y, x + 1, y + stroke, box);
  }
}

bool Overlaps(const SignBox& a, int left, int top, int right, int bottom) {
  return a.right > left && a.left < right && a.bottom > top && a.top < bottom;
}

}  // namespace

std::vector<HairpinTruth> DrawHairpins(Painter& p, int sp, const PageTruth& page, const std::vector<ChordTruth>& chords,
                                       unsigned seed) {
  std::vector<HairpinTruth> out;
  std::mt19937 rng(seed * 4099u + 29u);
  auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const int stroke = std::max(2, Sp(sp, kLegStroke));
  // The chords of every staff and measure (measures numbered within their system).
  for (size_t staff = 0; staff < page.staves.size(); ++staff) {
    const StaffTruth& st = page.staves[staff];
    int measures = 0;
    for (const ChordTruth& c : chords)
      if (c.staff == int(staff)) measures = std::max(measures, c.measure + 1);
    const int aboveLimit = staff > 0 ? page.staves[staff - 1].y[4] + Sp(sp, kNeighbourRoom) : 0;
    const int belowLimit =
        staff + 1 < page.staves.size() ? page.staves[staff + 1].y[0] - Sp(sp, kNeighbourRoom) : page.height;
    bool crescendo = uniform(0, 1) == 0;
    for (int m = 0; m < measures; ++m) {
      if (uniform(0, 99) >= kHairpinChance) continue;
      const int last = std::min(measures - 1, m + (uniform(1, kTwoMeasuresOneIn) == 1 ? 1 : 0));
      // The heads of the measures spanned give its ends; every ink of the chords, its free space.
      int left = 1 << 30, right = -(1 << 30);
      for (const ChordTruth& c : chords)
        if (c.staff == int(staff) && c.measure >= m && c.measure <= last)
          for (const HeadTruth& h : c.heads) {
            left = std::min(left, h.box.left);
            right = std::max(right, h.box.right);
          }
      if (right - left < 3 * sp) continue;
      const int open = Sp(sp, kOpenings[uniform(0, 2)]);
      const int clear = Sp(sp, kChordClearance);
      auto meetsChord = [&](int top, int bottom) {
        for (const ChordTruth& c : chords) {
          if (c.staff < int(staff) - 1 || c.staff > int(staff) + 1) continue;
          if (Overlaps(c.stemBox, left - clear, top - clear, right + clear, bottom + clear)) return true;
          for (const HeadTruth& h : c.heads)
            if (Overlaps(h.box, left - clear, top - clear, right + clear, bottom + clear) ||
                Overlaps(h.accidentalBox, left - clear, top - clear, right + clear, bottom + clear))
              return true;
        }
        return false;
      };
      // Under the staff when there is room, else over it.
      int top = st.y[4] + Sp(sp, kStaffClearance);
      for (const ChordTruth& c : chords)
        if (c.staff == int(staff) && c.stemBox.right > left && c.stemBox.left < right)
          top = std::max(top, c.stemBox.bottom + clear);
      for (const ChordTruth& c : chords)
        if (c.staff == int(staff))
          for (const HeadTruth& h : c.heads)
            if (h.box.right > left - clear && h.box.left < right + clear) top = std::max(top, h.box.bottom + clear);
      if (top + open + stroke > belowLimit || meetsChord(top, top + open + stroke)) {
        top = st.y[0] - Sp(sp, kStaffClearance) - open - stroke;
        if (top < aboveLimit || meetsChord(top, top + open + stroke)) continue;
      }
      const int mid = top + open / 2;
      int box[4];
      EmptyBox(box);
      if (crescendo) {
        DrawLeg(p, left, mid, right, top, stroke, box);
        DrawLeg(p, left, mid, right, top + open, stroke, box);
      } else {
        DrawLeg(p, left, top, right, mid, stroke, box);
        DrawLeg(p, left, top + open, right, mid, stroke, box);
      }
      HairpinTruth h;
      h.crescendo = crescendo;
      h.staff = int(staff);
      h.box = {box[0], box[1], box[2], box[3]};
      out.push_back(h);
      crescendo = !crescendo;
      m = last;
    }
  }
  return out;
}

std::string HairpinTruthText(const std::vector<HairpinTruth>& hairpins) {
  std::ostringstream o;
  for (const HairpinTruth& h : hairpins)
    o << "hairpin " << h.staff << ' ' << (h.crescendo ? "crescendo" : "decrescendo") << ' ' << h.box.left << ' '
      << h.box.top << ' ' << h.box.right << ' ' << h.box.bottom << '\n';
  return o.str();
}

bool ParseHairpinTruth(const std::string& text, std::vector<HairpinTruth>* hairpins) {
  hairpins->clear();
  std::istringstream in(text);
  std::string row;
  while (std::getline(in, row)) {
    std::istringstream l(row);
    std::string key, kind;
    if (!(l >> key) || key != "hairpin") continue;
    HairpinTruth h;
    if (!(l >> h.staff >> kind >> h.box.left >> h.box.top >> h.box.right >> h.box.bottom)) return false;
    if ((kind != "crescendo" && kind != "decrescendo") || h.staff < 0 || h.box.right <= h.box.left ||
        h.box.bottom <= h.box.top)
      return false;
    h.crescendo = kind == "crescendo";
    hairpins->push_back(h);
  }
  return true;
}

}  // namespace vuvoze::pagegen
