// First and second endings over the systems of note pages.

#include "pagegen/ending_marks.h"

#include <algorithm>
#include <random>
#include <sstream>

#include "pagegen/note_page.h"
#include "pagegen/pagegen.h"

namespace vuvoze::pagegen {

namespace {

// The digits 1 and 2 of the music font (those of tuplets).
constexpr char32_t kDigitOne = 0xE881;
// In thousandths of a line spacing: the stroke of line and hooks, the hooks' length, the gap
// between a hook and its barline, the clearance over the chords and the staff, the room kept
// from the staff above, and where the number stands under the line.
constexpr int kStroke = 160;
constexpr int kHookLength = 2200;
constexpr int kBarGap = 300;
constexpr int kChordClearance = 1000;
constexpr int kStaffClearance = 3500;
constexpr int kNeighbourRoom = 2500;
constexpr int kNumberInset = 500;
constexpr int kNumberBaseline = 1800;

int Sp(int sp, int thousandths) { return sp * thousandths / 1000; }

}  // namespace

std::vector<EndingTruth> DrawEndings(Painter& p, int sp, const PageTruth& page, const std::vector<ChordTruth>& chords,
                                     unsigned seed) {
  std::vector<EndingTruth> out;
  std::mt19937 rng(seed * 7919u + 13u);
  auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const int stroke = std::max(2, Sp(sp, kStroke)), hook = Sp(sp, kHookLength), gap = Sp(sp, kBarGap);
  for (size_t s = 0; s < page.systems.size(); ++s) {
    const int staff = page.systems[s].first;
    // The barlines closing the system's measures, from the left.
    std::vector<const BarTruth*> bars;
    for (const BarTruth& b : page.bars)
      if (b.firstStaff == staff && b.kind != BarKind::kStart) bars.push_back(&b);
    std::sort(bars.begin(), bars.end(), [](const BarTruth* a, const BarTruth* b) { return a->left < b->left; });
    // An ending starts at a barline (not at the system's start): measure 1 at the earliest,
    // and the second ending needs a measure after the first.
    const int measures = int(bars.size());
    if (measures < 3 || s % 2 != seed % 2) continue;
    const int length = uniform(1, std::min(2, measures - 2));
    const int first = uniform(1, measures - 1 - length);
    // Second endings closed at their right end and open in turn.
    const bool closed = out.size() % 4 == 2;
    const StaffTruth& st = page.staves[size_t(staff)];
    // Over the chords of the measures spanned, and well over the staff.
    int y = st.y[0] - Sp(sp, kStaffClearance);
    for (const ChordTruth& c : chords) {
      if (c.staff != staff || c.measure < first || c.measure > first + length) continue;
      int top = c.stemBox.right > c.stemBox.left ? c.stemBox.top : 1 << 30;
      for (const HeadTruth& h : c.heads) top = std::min(top, h.box.top);
      y = std::min(y, top - Sp(sp, kChordClearance) - hook);
    }
    const int above = staff > 0 ? page.staves[size_t(staff - 1)].y[4] + Sp(sp, kNeighbourRoom) : sp;
    if (y < above) continue;
    auto middle = [&](int k) { return (bars[size_t(k)]->left + bars[size_t(k)]->right) / 2; };
    for (int number = 1; number <= 2; ++number) {
      EndingTruth e;
      e.staff = staff;
      e.number = number;
      e.firstMeasure = number == 1 ? first : first + length;
      e.lastMeasure = number == 1 ? first + length - 1 : first + length;
      e.closed = number == 1 || closed;
      e.startBar = middle(e.firstMeasure - 1);
      e.endBar = middle(e.lastMeasure);
      const int left = bars[size_t(e.firstMeasure - 1)]->right + gap;
      const int right = bars[size_t(e.lastMeasure)]->left - gap;
      int box[4];
      EmptyBox(box);
      p.Fill(left, y, right, y + stroke, box);
      p.Fill(left, y, left + stroke, y + hook, box);
      if (e.closed) p.Fill(right - stroke, y, right, y + hook, box);
      p.Glyph(kDigitOne + char32_t(number - 1), left + Sp(sp, kNumberInset), y + Sp(sp, kNumberBaseline), box);
      e.box = {box[0], box[1], box[2], box[3]};
      out.push_back(e);
    }
  }
  return out;
}

std::string EndingTruthText(const std::vector<EndingTruth>& endings) {
  std::ostringstream o;
  for (const EndingTruth& e : endings)
    o << "ending " << e.staff << ' ' << e.number << ' ' << e.firstMeasure << ' ' << e.lastMeasure << ' '
      << (e.closed ? "closed" : "open") << ' ' << e.startBar << ' ' << e.endBar << ' ' << e.box.left << ' '
      << e.box.top << ' ' << e.box.right << ' ' << e.box.bottom << '\n';
  return o.str();
}

bool ParseEndingTruth(const std::string& text, std::vector<EndingTruth>* endings) {
  endings->clear();
  std::istringstream in(text);
  std::string row;
  while (std::getline(in, row)) {
    std::istringstream l(row);
    std::string key, hooks;
    if (!(l >> key) || key != "ending") continue;
    EndingTruth e;
    if (!(l >> e.staff >> e.number >> e.firstMeasure >> e.lastMeasure >> hooks >> e.startBar >> e.endBar >>
          e.box.left >> e.box.top >> e.box.right >> e.box.bottom))
      return false;
    if (hooks != "closed" && hooks != "open") return false;
    e.closed = hooks == "closed";
    if (e.staff < 0 || e.number < 1 || e.firstMeasure < 1 || e.lastMeasure < e.firstMeasure || e.endBar <= e.startBar)
      return false;
    endings->push_back(e);
  }
  return true;
}

}  // namespace vuvoze::pagegen
