// Arpeggio lines in front of chords of note pages.

#include "pagegen/arpeggio_marks.h"

#include <algorithm>
#include <map>
#include <sstream>

#include "pagegen/note_page.h"
#include "pagegen/pagegen.h"

namespace vuvoze::pagegen {

namespace {

constexpr char32_t kArpeggiato = 0xE63C;
// In thousandths of a line spacing: the glyph's ink height (one glyph is stacked on the next
// at this step), the gap to the chord's leftmost head and the reach beyond its outer heads.
constexpr int kGlyphHeight = 5434;
constexpr int kHeadGap = 350;
constexpr int kReach = 500;
// A ledger line reaches this far left of its head (as the note pages draw it); heads at these
// positions or beyond stand on ledger lines.
constexpr int kLedgerExtension = 400;
constexpr int kFirstLedgerBelow = 0x7E, kFirstLedgerAbove = 0x8A;

bool Qualifies(const ChordTruth& c) {
  if (c.onset != 0 || c.voice != 0 || c.stem == StemDir::kNone) return false;
  for (const HeadTruth& h : c.heads)
    if (h.accidental != Accidental::kNone) return false;
  return true;
}

// The left edge of the chord's heads and of the ledger lines they stand on.
int HeadsLeft(const ChordTruth& c, int sp) {
  int left = 1 << 30;
  for (const HeadTruth& h : c.heads) {
    const bool ledger = h.position <= kFirstLedgerBelow || h.position >= kFirstLedgerAbove;
    left = std::min(left, h.box.left - (ledger ? sp * kLedgerExtension / 1000 : 0));
  }
  return left;
}

// Stacks glyphs over top..bottom (at least one, centred there) with their right edge at x.
ArpeggioTruth Draw(Painter& p, int sp, int x, int top, int bottom, int first, int last) {
  const int step = sp * kGlyphHeight / 1000;
  const int n = std::max(1, (bottom - top + step - 1) / std::max(1, step));
  const int low = (top + bottom) / 2 + n * step / 2;
  const int w = p.Glyph(kArpeggiato, -10000, -10000, nullptr);
  int box[4];
  EmptyBox(box);
  for (int k = 0; k < n; ++k) p.Glyph(kArpeggiato, x - w, low - k * step, box);
  ArpeggioTruth t;
  t.firstStaff = first;
  t.lastStaff = last;
  t.box = {box[0], box[1], box[2], box[3]};
  return t;
}

}  // namespace

std::vector<ArpeggioTruth> DrawArpeggios(Painter& p, int sp, const PageTruth& page,
                                         const std::vector<ChordTruth>& chords) {
  // The first chord of each (staff, measure).
  std::map<std::pair<int, int>, const ChordTruth*> firsts;
  for (const ChordTruth& c : chords)
    if (Qualifies(c)) firsts.emplace(std::make_pair(c.staff, c.measure), &c);
  auto at = [&](int staff, int measure) -> const ChordTruth* {
    auto it = firsts.find({staff, measure});
    return it == firsts.end() ? nullptr : it->second;
  };
  const int gap = sp * kHeadGap / 1000, reach = sp * kReach / 1000;
  int measures = 0;
  for (const ChordTruth& c : chords) measures = std::max(measures, c.measure + 1);
  std::vector<ArpeggioTruth> out;
  for (const auto& [first, count] : page.systems) {
    for (int m = 0; m < measures; ++m) {
      const ChordTruth* upper = at(first, m);
      const ChordTruth* lower = count > 1 ? at(first + 1, m) : nullptr;
      if (count > 1) {
        const int turn = m % 3;
        if (turn == 0 && upper && lower) {
          const int x = std::min(HeadsLeft(*upper, sp), HeadsLeft(*lower, sp)) - gap;
          out.push_back(Draw(p, sp, x, upper->heads.front().box.top - reach, lower->heads.back().box.bottom + reach,
                             first, first + 1));
        } else if (turn != 0) {
          const ChordTruth* c = turn == 1 ? upper : lower;
          if (c && c->heads.size() > 1)
            out.push_back(Draw(p, sp, HeadsLeft(*c, sp) - gap, c->heads.front().box.top - reach,
                               c->heads.back().box.bottom + reach, c->staff, c->staff));
        }
      } else if (upper && upper->heads.size() > 1) {
        out.push_back(Draw(p, sp, HeadsLeft(*upper, sp) - gap, upper->heads.front().box.top - reach,
                           upper->heads.back().box.bottom + reach, first, first));
      }
    }
  }
  return out;
}

std::string ArpeggioTruthText(const std::vector<ArpeggioTruth>& lines) {
  std::ostringstream o;
  for (const ArpeggioTruth& a : lines)
    o << "arpeggio " << a.firstStaff << ' ' << a.lastStaff << ' ' << a.box.left << ' ' << a.box.top << ' '
      << a.box.right << ' ' << a.box.bottom << '\n';
  return o.str();
}

bool ParseArpeggioTruth(const std::string& text, std::vector<ArpeggioTruth>* lines) {
  lines->clear();
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream l(line);
    std::string key;
    if (!(l >> key) || key != "arpeggio") continue;
    ArpeggioTruth a;
    if (!(l >> a.firstStaff >> a.lastStaff >> a.box.left >> a.box.top >> a.box.right >> a.box.bottom)) return false;
    if (a.firstStaff < 0 || a.lastStaff < a.firstStaff || a.lastStaff > a.firstStaff + 1) return false;
    lines->push_back(a);
  }
  return true;
}

}  // namespace vuvoze::pagegen
