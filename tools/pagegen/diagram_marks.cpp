// Guitar-chord diagrams over the systems of note pages.

#include "pagegen/diagram_marks.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <sstream>

#include "pagegen/note_page.h"
#include "pagegen/pagegen.h"

namespace vuvoze::pagegen {

namespace {

// The tuplet digits of the music font, for the fret number (0 at kDigitZero).
constexpr char32_t kDigitZero = 0xE880;
// In thousandths of a line spacing: the distance between strings and between fret lines, the
// strokes of strings, fret lines and nut, the dot's and the ring's radius, the ring's stroke,
// where rings and crosses stand over the top line, the barre bracket's height over it and its
// hooks, the clearance over the staff and the chords, and the room kept from the staff above.
constexpr int kPitch = 850;
constexpr int kFret = 1000;
constexpr int kStroke = 100;
constexpr int kNut = 250;
constexpr int kDotRadius = 330;
constexpr int kRingRadius = 300;
constexpr int kMarkCentre = 650;
constexpr int kBarreHeight = 1300;
constexpr int kBarreHook = 500;
constexpr int kStaffClearance = 1500;
constexpr int kChordClearance = 900;
constexpr int kNeighbourRoom = 1500;

int Sp(int sp, int thousandths) { return sp * thousandths / 1000; }

// A disc (ring: only the band `stroke` wide inside its edge) row by row.
void Disc(Painter& p, int cx, int cy, int radius, int stroke, int box[4]) {
  for (int dy = -radius; dy <= radius; ++dy) {
    const int outer = int(std::sqrt(double(radius * radius - dy * dy)));
    const int inner = stroke > 0 && std::abs(dy) < radius - stroke
                          ? int(std::sqrt(double((radius - stroke) * (radius - stroke) - dy * dy)))
                          : -1;
    if (inner < 0) {
      p.Fill(cx - outer, cy + dy, cx + outer + 1, cy + dy + 1, box);
    } else {
      p.Fill(cx - outer, cy + dy, cx - inner, cy + dy + 1, box);
      p.Fill(cx + inner + 1, cy + dy, cx + outer + 1, cy + dy + 1, box);
    }
  }
}

// Two diagonal strokes crossing at (cx, cy).
void Cross(Painter& p, int cx, int cy, int half, int stroke, int box[4]) {
  for (int d = -half; d <= half; ++d) {
    p.Fill(cx + d, cy + d, cx + d + stroke, cy + d + 1, box);
    p.Fill(cx - d, cy + d, cx - d + stroke, cy + d + 1, box);
  }
}

}  // namespace

std::vector<DiagramTruth> DrawDiagrams(Painter& p, int sp, const PageTruth& page, const std::vector<ChordTruth>& chords,
                                       int strings, unsigned seed) {
  std::vector<DiagramTruth> out;
  std::mt19937 rng(seed * 6151u + 7u);
  auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const int pitch = Sp(sp, kPitch), fret = Sp(sp, kFret), stroke = std::max(2, Sp(sp, kStroke));
  const int nut = std::max(stroke + 2, Sp(sp, kNut));
  for (const auto& system : page.systems) {
    const int staff = system.first;
    const StaffTruth& st = page.staves[size_t(staff)];
    std::vector<const BarTruth*> bars;
    for (const BarTruth& b : page.bars)
      if (b.firstStaff == staff && b.kind != BarKind::kStart) bars.push_back(&b);
    std::sort(bars.begin(), bars.end(), [](const BarTruth* a, const BarTruth* b) { return a->left < b->left; });
    // Over every measure but the first, whose staff start stands in the way.
    for (size_t m = 1; m < bars.size(); ++m) {
      DiagramTruth d;
      d.staff = staff;
      d.strings = strings;
      d.lines = uniform(4, 6);
      d.baseFret = uniform(0, 2) == 0 ? uniform(2, 9) : 1;
      const int width = (strings - 1) * pitch + stroke;
      const int left = (bars[m - 1]->right + bars[m]->left) / 2 - width / 2, right = left + width;
      // Under the chords of its columns with room to spare, and well over the staff.
      int bottom = st.y[0] - Sp(sp, kStaffClearance);
      for (const ChordTruth& c : chords) {
        if (c.staff != staff) continue;
        auto near = [&](const SignBox& b) { return b.right > left - sp && b.left < right + sp; };
        if (c.stemBox.right > c.stemBox.left && near(c.stemBox))
          bottom = std::min(bottom, c.stemBox.top - Sp(sp, kChordClearance));
        for (const HeadTruth& h : c.heads)
          if (near(h.box)) bottom = std::min(bottom, h.box.top - Sp(sp, kChordClearance));
      }
      const int top = bottom - (d.lines - 1) * fret;
      const int above = staff > 0 ? page.staves[size_t(staff - 1)].y[4] + Sp(sp, kNeighbourRoom) : sp;
      if (top - Sp(sp, kBarreHeight) - sp < above) continue;

      // What each string shows: a dot on a fret, an open ring, a muted cross or nothing; a
      // barre over three strings or more in every third diagram, its strings all fretted.
      int barreFirst = -1, barreLast = -1;
      if (out.size() % 3 == 1) {
        barreFirst = uniform(0, strings - 3);
        barreLast = uniform(barreFirst + 2, strings - 1);
      }
      for (int s = 0; s < strings; ++s) {
        const bool barred = s >= barreFirst && s <= barreLast;
        const int kind = barred ? 0 : uniform(0, 9);
        if (kind < 5)
          d.words[s] = uint16_t(0x10 | uniform(1, d.lines - 1));
        else if (kind < 7)
          d.words[s] = 0x10;
        else if (kind < 9)
          d.words[s] = 0x20;
      }
      if (barreFirst >= 0) d.words[barreFirst] = uint16_t(d.words[barreFirst] | 0x80 | barreLast << 12);

      int box[4], grid[4];
      EmptyBox(box);
      EmptyBox(grid);
      for (int s = 0; s < strings; ++s) p.Fill(left + s * pitch, top, left + s * pitch + stroke, bottom + stroke, grid);
      for (int l = 0; l < d.lines; ++l) {
        const int thick = l == 0 && d.baseFret == 1 ? nut : stroke;
        p.Fill(left, top + l * fret - (thick - stroke), right, top + l * fret + stroke, grid);
      }
      std::copy(grid, grid + 4, box);
      const int markY = top - Sp(sp, kMarkCentre);
      for (int s = 0; s < strings; ++s) {
        const int cx = left + s * pitch + stroke / 2;
        const uint16_t w = d.words[s];
        if ((w & 0x30) == 0x10 && (w & 0x0F) > 0)
          Disc(p, cx, top + ((w & 0x0F) - 1) * fret + fret / 2 + stroke / 2, Sp(sp, kDotRadius), 0, box);
        else if ((w & 0x30) == 0x10)
          Disc(p, cx, markY, Sp(sp, kRingRadius), stroke, box);
        else if ((w & 0x30) == 0x20)
          Cross(p, cx - stroke / 2, markY, Sp(sp, kRingRadius) - 1, stroke, box);
      }
      if (barreFirst >= 0) {
        const int y = top - Sp(sp, kBarreHeight), x0 = left + barreFirst * pitch, x1 = left + barreLast * pitch + stroke;
        p.Fill(x0, y, x1, y + stroke, box);
        p.Fill(x0, y, x0 + stroke, y + Sp(sp, kBarreHook), box);
        p.Fill(x1 - stroke, y, x1, y + Sp(sp, kBarreHook), box);
      }
      if (d.baseFret > 1) p.Glyph(kDigitZero + char32_t(d.baseFret), left - sp - sp / 2, top + fret, box);
      d.grid = {grid[0], grid[1], grid[2], grid[3]};
      d.box = {box[0], box[1], box[2], box[3]};
      out.push_back(d);
    }
  }
  return out;
}

std::string DiagramTruthText(const std::vector<DiagramTruth>& diagrams) {
  std::ostringstream o;
  for (const DiagramTruth& d : diagrams) {
    o << "diagram " << d.staff << ' ' << d.strings << ' ' << d.lines << ' ' << d.baseFret << ' ' << d.grid.left << ' '
      << d.grid.top << ' ' << d.grid.right << ' ' << d.grid.bottom << ' ' << d.box.left << ' ' << d.box.top << ' '
      << d.box.right << ' ' << d.box.bottom << std::hex;
    for (int s = 0; s < d.strings; ++s) o << ' ' << d.words[s];
    o << std::dec << '\n';
  }
  return o.str();
}

bool ParseDiagramTruth(const std::string& text, std::vector<DiagramTruth>* diagrams) {
  diagrams->clear();
  std::istringstream in(text);
  std::string row;
  while (std::getline(in, row)) {
    std::istringstream l(row);
    std::string key;
    if (!(l >> key) || key != "diagram") continue;
    DiagramTruth d;
    if (!(l >> d.staff >> d.strings >> d.lines >> d.baseFret >> d.grid.left >> d.grid.top >> d.grid.right >>
          d.grid.bottom >> d.box.left >> d.box.top >> d.box.right >> d.box.bottom))
      return false;
    if (d.staff < 0 || d.strings < 1 || d.strings > kDiagramTruthStrings || d.lines < 2) return false;
    l >> std::hex;
    for (int s = 0; s < d.strings; ++s)
      if (!(l >> d.words[s])) return false;
    diagrams->push_back(d);
  }
  return true;
}

}  // namespace vuvoze::pagegen
