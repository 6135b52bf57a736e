// Ties and slurs over the chords of note pages.

#include "pagegen/line_marks.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <sstream>

#include "pagegen/note_page.h"
#include "pagegen/pagegen.h"

namespace vuvoze::pagegen {

namespace {

// In thousandths of a line spacing: the gap between a head and a tie's end, how far beside
// the head's middle a tie's end stands, the tie's least and most rise, the stroke at the middle and at the
// ends, where the open half of a tie cut by a system break ends (before the staff's end) and
// begins (before the first head), a slur's clearance over the heads, its least and most rise.
constexpr int kTieGap = 250;
constexpr int kTieEndOffset = 450;
constexpr int kTieRise = 600, kLongTieRise = 1100;
constexpr int kMiddleStroke = 200;
constexpr int kEndStroke = 60;
constexpr int kOpenTieEnd = 700;
constexpr int kOpenTieStart = 2400;
constexpr int kSlurClearance = 500;
constexpr int kSlurMinRise = 700;
constexpr int kSlurMaxRise = 3000;
constexpr int kMinSlurChords = 2, kMaxSlurChords = 8;
// Heads closer than this are not tied (a tie needs room to curve).
constexpr int kMinTieSpan = 1800;
constexpr int kMiddleLinePosition = 0x84;

int Sp(int sp, int thousandths) { return sp * thousandths / 1000; }

// Draws the arc from (x0, y0) to (x1, y1) bulging `rise` pixels up (below: down) at its
// middle; returns its ink box.
SignBox DrawArc(Painter& p, int sp, int x0, int y0, int x1, int y1, int rise, bool below) {
  int box[4];
  EmptyBox(box);
  const int mid = std::max(2, Sp(sp, kMiddleStroke)), end = std::max(1, Sp(sp, kEndStroke));
  const int dir = below ? 1 : -1;
  int prev = y0;
  for (int x = x0; x <= x1; ++x) {
    const double t = x1 > x0 ? double(x - x0) / (x1 - x0) : 0.5;
    const double bulge = 4 * t * (1 - t);
    const int c = int(std::lround(y0 + t * (y1 - y0) + dir * rise * bulge));
    const int th = end + int(std::lround((mid - end) * bulge));
    // The stroke grows inward from its outer edge; steep columns join the previous one.
    const int outer0 = std::min(prev, c), outer1 = std::max(prev, c);
    if (below)
      p.Fill(x, outer0 - th + 1, x + 1, outer1 + 1, box);
    else
      p.Fill(x, outer0, x + 1, outer1 + th, box);
    prev = c;
  }
  return {box[0], box[1], box[2], box[3]};
}

int Middle(const SignBox& b) { return (b.top + b.bottom) / 2; }

bool SameKeys(const ChordTruth& a, const ChordTruth& b) {
  if (a.heads.size() != b.heads.size()) return false;
  for (size_t i = 0; i < a.heads.size(); ++i)
    if (a.heads[i].key != b.heads[i].key || a.heads[i].position != b.heads[i].position) return false;
  return true;
}

// The side a chord's tie of head h curves on: a chord of one head away from its stem (without
// a stem, away from the staff's middle line); of several, its highest head above and the
// others below.
bool TieBelow(const ChordTruth& c, size_t h) {
  if (c.heads.size() > 1) return h > 0;
  if (c.stem == StemDir::kNone) return c.heads[0].position < kMiddleLinePosition;
  return c.stem != StemDir::kDown;
}

}  // namespace

std::vector<ArcTruth> DrawArcs(Painter& p, int sp, const PageTruth& page, const std::vector<ChordTruth>& chords,
                               bool ties, bool slurs, unsigned seed) {
  std::vector<ArcTruth> out;
  // The system of every page staff, and its place in the system.
  std::vector<int> systemOf(page.staves.size(), 0), placeOf(page.staves.size(), 0);
  for (size_t s = 0; s < page.systems.size(); ++s)
    for (int k = 0; k < page.systems[s].second; ++k) {
      systemOf[size_t(page.systems[s].first + k)] = int(s);
      placeOf[size_t(page.systems[s].first + k)] = k;
    }
  // The upper voice's chords of every page staff, in order.
  std::vector<std::vector<int>> line(page.staves.size());
  for (size_t i = 0; i < chords.size(); ++i)
    if (chords[i].voice == 0 && chords[i].staff >= 0 && size_t(chords[i].staff) < line.size())
      line[size_t(chords[i].staff)].push_back(int(i));
  std::vector<bool> tied(chords.size(), false);

  if (ties) {
    for (size_t staff = 0; staff < line.size(); ++staff) {
      const std::vector<int>& own = line[staff];
      for (size_t k = 0; k < own.size(); ++k) {
        const ChordTruth& a = chords[size_t(own[k])];
        // The chord that follows: on this staff, or first on the next system's staff here.
        int next = -1, nextStaff = int(staff);
        if (k + 1 < own.size()) {
          next = own[k + 1];
        } else {
          const int s = systemOf[staff] + 1;
          if (size_t(s) < page.systems.size() && placeOf[staff] < page.systems[size_t(s)].second) {
            nextStaff = page.systems[size_t(s)].first + placeOf[staff];
            if (!line[size_t(nextStaff)].empty()) next = line[size_t(nextStaff)].front();
          }
        }
        if (next < 0 || !SameKeys(a, chords[size_t(next)])) continue;
        const ChordTruth& b = chords[size_t(next)];
        if (nextStaff == int(staff) && b.heads[0].box.left - a.heads[0].box.right < Sp(sp, kMinTieSpan)) continue;
        tied[size_t(own[k])] = tied[size_t(next)] = true;
        for (size_t h = 0; h < a.heads.size(); ++h) {
          const bool below = TieBelow(a, h);
          const int dy = (below ? 1 : -1) * Sp(sp, kTieEndOffset);
          const SignBox& ha = a.heads[h].box;
          const SignBox& hb = b.heads[h].box;
          auto tie = [&](int st, int first, int last, int x0, int y0, int x1, int y1) {
            ArcTruth t;
            t.kind = ArcKind::kTie;
            t.staff = st;
            t.firstChord = first;
            t.lastChord = last;
            t.head = int(h);
            t.below = below;
            t.x0 = x0;
            t.y0 = y0;
            t.x1 = x1;
            t.y1 = y1;
            // Longer ties rise higher, an eighth of their length within bounds.
            const int rise = std::clamp((x1 - x0) / 8, Sp(sp, kTieRise), Sp(sp, kLongTieRise));
            t.box = DrawArc(p, sp, x0, y0, x1, y1, rise, below);
            out.push_back(t);
          };
          const int x0 = ha.right + Sp(sp, kTieGap), y0 = Middle(ha) + dy;
          const int x1 = hb.left - Sp(sp, kTieGap), y1 = Middle(hb) + dy;
          if (nextStaff == int(staff)) {
            tie(int(staff), own[k], next, x0, y0, x1, y1);
          } else {
            // Cut by the system break: the first half runs to the staff's end, the second
            // comes in from the left of the next system's first head.
            tie(int(staff), own[k], -1, x0, y0, page.staves[staff].right - Sp(sp, kOpenTieEnd), y0);
            tie(nextStaff, -1, next, hb.left - Sp(sp, kOpenTieStart), y1, x1, y1);
          }
        }
      }
    }
  }

  if (slurs) {
    std::mt19937 rng(seed * 7919u + 17u);
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (size_t staff = 0; staff < line.size(); ++staff) {
      const std::vector<int>& own = line[staff];
      for (size_t k = 0; k + 1 < own.size();) {
        const size_t n = size_t(uniform(kMinSlurChords, kMaxSlurChords));
        if (k + n > own.size()) break;
        bool free = true;
        for (size_t i = k; i < k + n; ++i)
          free = free && !tied[size_t(own[i])] && !chords[size_t(own[i])].heads.empty();
        const ChordTruth& a = chords[size_t(own[k])];
        const ChordTruth& b = chords[size_t(own[k + n - 1])];
        // Two ends of one pitch under one arc would read as a tie.
        for (const HeadTruth& ha : a.heads)
          for (const HeadTruth& hb : b.heads) free = free && ha.position != hb.position;
        if (!free) {
          ++k;
          continue;
        }
        // Below when every stem rises, else above (crossing the rising stems).
        bool allUp = true;
        for (size_t i = k; i < k + n; ++i) allUp = allUp && chords[size_t(own[i])].stem == StemDir::kUp;
        const bool below = allUp;
        const int clear = Sp(sp, kSlurClearance);
        auto endY = [&](const ChordTruth& c) {
          const SignBox& outer = below ? c.heads.back().box : c.heads.front().box;
          int y = below ? outer.bottom + clear : outer.top - clear;
          // A stem on the slur's side: the end stands beyond its tip.
          if (!below && c.stem == StemDir::kUp) y = std::min(y, c.stemBox.top - clear);
          return y;
        };
        auto centre = [&](const ChordTruth& c) {
          int l = 1 << 30, r = -(1 << 30);
          for (const HeadTruth& h : c.heads) {
            l = std::min(l, h.box.left);
            r = std::max(r, h.box.right);
          }
          return (l + r) / 2;
        };
        const int x0 = centre(a), y0 = endY(a), x1 = centre(b), y1 = endY(b);
        int rise = Sp(sp, kSlurMinRise);
        for (size_t i = k + 1; i + 1 < k + n; ++i) {
          const ChordTruth& c = chords[size_t(own[i])];
          const int x = centre(c);
          const double t = x1 > x0 ? double(x - x0) / (x1 - x0) : 0.5;
          const double bulge = std::max(0.2, 4 * t * (1 - t));
          const int base = int(y0 + t * (y1 - y0));
          const int need = below ? c.heads.back().box.bottom + clear - base : base - (c.heads.front().box.top - clear);
          rise = std::max(rise, int(need / bulge) + 1);
        }
        if (rise > Sp(sp, kSlurMaxRise) || x1 <= x0) {
          ++k;
          continue;
        }
        ArcTruth s;
        s.kind = ArcKind::kSlur;
        s.staff = int(staff);
        s.firstChord = own[k];
        s.lastChord = own[k + n - 1];
        s.below = below;
        s.x0 = x0;
        s.y0 = y0;
        s.x1 = x1;
        s.y1 = y1;
        s.box = DrawArc(p, sp, x0, y0, x1, y1, rise, below);
        out.push_back(s);
        k += n + size_t(uniform(1, 3));
      }
    }
  }
  return out;
}

std::string ArcTruthText(const std::vector<ArcTruth>& arcs) {
  std::ostringstream o;
  for (const ArcTruth& a : arcs)
    o << (a.kind == ArcKind::kTie ? "tie " : "slur ") << a.staff << ' ' << a.firstChord << ' ' << a.lastChord << ' '
      << a.head << ' ' << (a.below ? "below" : "above") << ' ' << a.x0 << ' ' << a.y0 << ' ' << a.x1 << ' ' << a.y1
      << ' ' << a.box.left << ' ' << a.box.top << ' ' << a.box.right << ' ' << a.box.bottom << '\n';
  return o.str();
}

bool ParseArcTruth(const std::string& text, std::vector<ArcTruth>* arcs) {
  arcs->clear();
  std::istringstream in(text);
  std::string row;
  while (std::getline(in, row)) {
    std::istringstream l(row);
    std::string key, side;
    if (!(l >> key) || (key != "tie" && key != "slur")) continue;
    ArcTruth a;
    a.kind = key == "tie" ? ArcKind::kTie : ArcKind::kSlur;
    if (!(l >> a.staff >> a.firstChord >> a.lastChord >> a.head >> side >> a.x0 >> a.y0 >> a.x1 >> a.y1 >> a.box.left >>
          a.box.top >> a.box.right >> a.box.bottom))
      return false;
    if ((side != "above" && side != "below") || a.staff < 0 || a.x1 < a.x0 || a.box.right < a.box.left ||
        (a.firstChord < 0 && a.lastChord < 0))
      return false;
    a.below = side == "below";
    arcs->push_back(a);
  }
  return true;
}

}  // namespace vuvoze::pagegen
