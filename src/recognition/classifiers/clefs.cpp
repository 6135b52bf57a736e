// Clefs at a staff's start and in the gaps between its measures: the window, the column spans
// shaped like a clef and the choice among the scorers' verdicts.

#include "recognition/classifiers/clefs.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "recognition/geometry/recog_page.h"
#include "recognition/geometry/run_store.h"
#include "recognition/geometry/staff_tables.h"
#include "store/signatures.h"

namespace vuvoze {

namespace {

// The treble scan remembers this many of its first pass's clefs; the second pass skips what
// overlaps them.
constexpr int kMaxFirstPassClefs = 40;

bool OverlapsX(const Rect16& a, const Rect16& b) { return a.left < b.right && b.left < a.right; }

// Where a scan puts what it scores. At the staff start the best candidate is kept; inside the
// staff a candidate above the change score waits while later ones overlap it (the better, or
// the later of equals, stays) and is taken when one beside it comes.
class ClefCandidates {
 public:
  ClefCandidates(int mode, std::vector<ClefFind>* out) : m_mode(mode), m_out(out) {}

  // Offers a scored candidate; true when it became the pending one (inside the staff).
  bool Offer(const Rect16& rect, double score, int type) {
    if (m_mode == kClefAtStart) {
      if (score > m_bestScore) {
        m_bestScore = score;
        m_best = {rect, type};
      }
      return false;
    }
    if (score <= kClefChangeScore) return false;
    if (m_pending && OverlapsX(rect, m_pending->rect)) {
      if (score < m_pendingScore) return false;
    } else {
      Flush();
    }
    m_pending = ClefFind{rect, type};
    m_pendingScore = score;
    return true;
  }
  // Takes the pending candidate into the list.
  void Flush() {
    if (m_pending && m_out) m_out->push_back(*m_pending);
    m_pending.reset();
  }
  const std::optional<ClefFind>& Pending() const { return m_pending; }
  // What has been taken so far (null at the staff start).
  std::vector<ClefFind>* Out() const { return m_out; }
  void DropPending() { m_pending.reset(); }
  double BestScore() const { return m_bestScore; }
  const ClefFind& Best() const { return m_best; }

 private:
  int m_mode;
  std::vector<ClefFind>* m_out;
  double m_bestScore = -1;
  ClefFind m_best;
  std::optional<ClefFind> m_pending;
  double m_pendingScore = 0;
};

// The window of a scan and the staff's lines at both ends of the region it lies in.
struct ClefWindow {
  Rect16 window, leftBox, rightBox;
  int S = 0;  // the staff height estimate of the caller
};

// The candidate of profile columns first .. last, with the staff's rows at its left column.
Rect16 CandidateRect(const ClefWindow& w, int first, int last, int slant) {
  const Rect16& win = w.window;
  int top = win.top, bottom = win.bottom;
  if (std::abs(w.leftBox.top - w.rightBox.top) > slant && win.right > win.left) {
    const int x = first, span = win.right - win.left;
    top = w.leftBox.top + x * (w.rightBox.top - w.leftBox.top) / span;
    bottom = w.leftBox.bottom + x * (w.rightBox.bottom - w.leftBox.bottom) / span;
  }
  return Rect16(win.left + first, top, win.left + last + 1, bottom);
}

// The spans of a profile, each alone and joined back to the `keep` spans before it, offered
// to score(first, last) when their width fits a clef (H / 4 .. H).
template <typename Score>
void ForEachJoinedSpan(const SignProfile& prof, int thr, int H, int keep, std::vector<std::pair<int, int>> history,
                       Score&& score) {
  const int n = prof.n;
  auto offer = [&](int a, int b) {
    if (b - a >= H / 4 && b - a <= H) score(a, b);
  };
  for (int col = 1; col < n;) {
    int start = col, end = 0, peak = 0;
    if (FindProfileSpan(prof.v, n, thr, &start, &end, &peak) < 0) {
      ++col;
      continue;
    }
    offer(start, end);
    int first = start;
    for (auto it = history.rbegin(); it != history.rend(); ++it) {
      if (end - it->first > H || first - it->second > H / 2) break;
      first = it->first;
      offer(first, end);
    }
    history.push_back({start, end});
    if (int(history.size()) > keep) history.erase(history.begin());
    if (end >= n - 1) break;
    col = end + 1;
  }
}

// The C scan over the rows of the window's middle half moved down by `shift` rows.
void ScanCClefBand(const SignProbe& p, int mode, const ClefWindow& w, int shift, ClefCandidates& sink) {
  const Rect16& win = w.window;
  const int H = win.bottom - win.top, m = (H + 2) / 4;
  const SignProfile prof =
      ColumnProfileOf(p.page, Rect16(win.left, win.top + m + shift, win.right, win.bottom - m + shift), p.Slot(8));
  const int thr = (5 * H + 8) / 16;
  ForEachJoinedSpan(prof, thr, H, 3, {{0, 0}}, [&](int a, int b) {
    Rect16 r = CandidateRect(w, a, b, H / 8);
    const int staffTop = r.top, staffBottom = r.bottom;
    const double score = ScoreCClef(p, &r);
    if (score <= 0) return;
    const int type = CClefType(staffTop, staffBottom, r.top, r.bottom);
    sink.Offer(r, score, mode == kClefAtStart ? type : kClefChangeBit + type);
  });
  sink.Flush();
}

void ScanCClef(const SignProbe& p, int mode, const ClefWindow& w, ClefCandidates& sink) {
  ScanCClefBand(p, mode, w, 0, sink);
  std::vector<ClefFind>* found = sink.Out();
  if (mode != kClefInStaff || !found) return;
  // A small C clef is about half the staff high and sits on its line: on the fourth line
  // (tenor) most of its bar stands above the middle half, on the second (mezzo-soprano)
  // below it, too little of it there to reach the span threshold. The halves about those
  // lines are scanned too, for clefs where nothing was found yet.
  const int quarter = (w.window.bottom - w.window.top + 2) / 4;
  for (const int shift : {-quarter, quarter}) {
    std::vector<ClefFind> more;
    ClefCandidates band(mode, &more);
    ScanCClefBand(p, mode, w, shift, band);
    for (const ClefFind& c : more)
      if (std::none_of(found->begin(), found->end(), [&](const ClefFind& f) { return OverlapsX(f.rect, c.rect); }))
        found->push_back(c);
  }
}

void ScanTrebleClef(const SignProbe& p, int mode, const ClefWindow& w, ClefCandidates& sink) {
  const Rect16& win = w.window;
  const int H = win.bottom - win.top;
  const int type = mode == kClefAtStart ? 1 : kClefChangeBit + 1;
  SignProfile prof = ColumnProfileOf(p.page, win, p.Slot(8));
  int thr = (5 * H + 8) / 16 + (H < 30 ? 1 : 0);
  const int c = prof.min;
  if (c > 2) {
    if (thr < c + (H + 4) / 7) thr = c + (H + 4) / 7;
    if (thr > (5 * c + 1) / 2 - 1) thr = (5 * c + 1) / 2 - 1;
    const int g = (H - c) / 6;
    if (thr > g + g / 2 + c) thr = g + g / 2 + c;
  }
  std::vector<Rect16> firstPass;
  auto overlapsFirstPass = [&](const Rect16& r) {
    return std::any_of(firstPass.begin(), firstPass.end(), [&](const Rect16& f) { return OverlapsX(f, r); });
  };
  for (int pass = 0; pass < 2; ++pass) {
    if (pass == 1) {
      // The lower part alone: a clef whose upper part runs into other ink.
      prof = ColumnProfileOf(p.page, Rect16(win.left, win.top + (5 * H + 4) / 8, win.right, win.bottom), p.Slot(8));
      thr = std::max((thr - 1) / 2 - 2, (H + 5) / 10 + 1);
      if (thr <= prof.min) thr = prof.min + 1;
    }
    ForEachJoinedSpan(prof, thr, H, 2, {}, [&](int a, int b) {
      Rect16 r = CandidateRect(w, a, b, H / 8);
      if (pass == 1 && overlapsFirstPass(r)) return;
      const double score = ScoreTrebleClef(p, &r, mode);
      if (score <= 0) return;
      if (sink.Offer(r, score, type) && pass == 0 && int(firstPass.size()) < kMaxFirstPassClefs)
        firstPass.push_back(sink.Pending()->rect);
    });
    if (pass == 1 && sink.Pending() && overlapsFirstPass(sink.Pending()->rect)) sink.DropPending();
    sink.Flush();
  }
}

// Column kinds of the F clef scan along the smoothed profile.
enum class Trend { kNone, kRising, kFalling };

void ScanBassClef(const SignProbe& p, int mode, const ClefWindow& w, ClefCandidates& sink) {
  const Rect16& win = w.window;
  const int S = w.S;
  const int type = mode == kClefAtStart ? 2 : kClefChangeBit + 2;
  const SignProfile prof = ColumnProfileOf(p.page, win, p.Slot(8));
  const int n = prof.n;
  if (n < 2) return;
  std::vector<int> v(prof.v, prof.v + n);
  for (int pass = 0; pass < 2; ++pass)
    for (int i = 1; i + 1 < n; ++i) v[size_t(i)] = (v[size_t(i - 1)] + 2 * v[size_t(i)] + v[size_t(i + 1)] + 2) / 4;
  auto V = [&](int i) { return v[size_t(std::clamp(i, 0, n - 1))]; };
  int from = 0;
  if (mode == kClefAtStart) {
    const int most = std::min(n, (win.bottom - win.top) / 3);
    while (from < most && V(from) <= (S + 2) / 4) ++from;
  }
  std::vector<std::pair<int, int>> kept;  // page columns
  auto score = [&](int a, int b) {
    Rect16 r = CandidateRect(w, a, b, S / 8);
    const double s = ScoreBassClef(p, &r, mode);
    if (s > 0) sink.Offer(r, s, type);
  };
  int prevStart = -1;
  for (int search = from; search < n - 1;) {
    int start = search, anchor = -1, end = -1;
    Trend dir = Trend::kNone;
    for (int i = search + 1; i < n && end < 0; ++i) {
      const int x = V(i);
      const bool late = i >= 3;
      const bool rise = x >= V(i - 2) + 3 || (late && x >= V(i - 3) + 3);
      const bool fall = x <= V(i - 2) - 3 || (late && x <= V(i - 3) - 3);
      if (rise && dir == Trend::kFalling) {
        end = i - 1;
      } else if (rise || fall) {
        dir = rise ? Trend::kRising : Trend::kFalling;
        anchor = -1;
      } else if (dir == Trend::kNone) {
        if (start - search <= 2 && prevStart >= 0 && x >= V(prevStart) + 3) {
          if (anchor < 0) anchor = i;
        } else {
          start = anchor = i;
        }
      } else if (dir == Trend::kFalling && anchor >= 0 && i > anchor + 2) {
        end = i - 2;
      } else if (dir == Trend::kRising && anchor >= 0 && i > anchor + 2 && 3 * std::abs(x - V(start)) < i - anchor) {
        start = anchor = i;
        dir = Trend::kNone;
      } else if (anchor < 0) {
        anchor = i;
      }
      // A span too short for the clef's head is not closed: the search goes on past it.
      if (end >= 0 && end - start < S / 8 - 1) {
        start = end;
        end = -1;
        dir = Trend::kNone;
        anchor = -1;
      }
    }
    if (end < 0) end = n - 1;
    if (end <= start || (end == start + 1 && end == n - 1)) break;
    score(start, end);
    const int gapMax = (S + 8) / 16;
    if (kept.size() == 3 && kept[1].first - kept[0].second <= gapMax && kept[2].first - kept[1].second <= gapMax &&
        start - kept[2].second <= gapMax)
      score(kept[0].first, end);
    if (!kept.empty() && start - search <= S / 8 + 1) score(kept.back().first, end);
    kept.push_back({start, end});
    if (kept.size() > 3) kept.erase(kept.begin());
    prevStart = start;
    search = end;
  }
  sink.Flush();
}

// Runs the three scans on the window, each on its own profile.
void RunScans(const SignProbe& p, int mode, const ClefWindow& w, StartClefScores* scores, std::vector<ClefFind>* out) {
  {
    ClefCandidates sink(mode, out);
    ScanBassClef(p, mode, w, sink);
    if (scores) {
      scores->bass = sink.BestScore();
      scores->bassRect = sink.Best().rect;
    }
  }
  {
    ClefCandidates sink(mode, out);
    ScanTrebleClef(p, mode, w, sink);
    if (scores) {
      scores->treble = sink.BestScore();
      scores->trebleRect = sink.Best().rect;
    }
  }
  {
    ClefCandidates sink(mode, out);
    ScanCClef(p, mode, w, sink);
    if (scores) {
      scores->c = sink.BestScore();
      scores->cRect = sink.Best().rect;
      scores->cType = sink.Best().type;
    }
  }
}

}  // namespace

int FindProfileSpan(const int16_t* v, int count, int thr, int* start, int* end, int* peak) {
  const int s = *start;
  if (s < 0 || s >= count || v[s] <= thr) return -1;
  int best = v[s], bestAt = s, first = s;
  for (int i = s; i >= 0 && v[i] > thr; --i) {
    first = i;
    if (v[i] > best) best = v[i], bestAt = i;
  }
  // Ties go to the first one met walking left from the start.
  for (int i = s; i >= first; --i)
    if (v[i] == best) {
      bestAt = i;
      break;
    }
  int last = s, dips = 0;
  for (int i = s + 1; i < count; ++i) {
    const int x = v[i];
    if (x <= 5 * thr / 6) break;
    if (x <= thr) {
      ++dips;
      if (dips > (thr >> 2)) break;
    } else {
      dips >>= 2;
    }
    if (x > best) best = x, bestAt = i;
    last = i;
  }
  *start = first;
  *end = last;
  *peak = bestAt;
  return best;
}

int CClefType(int staffTop, int staffBottom, int bodyTop, int bodyBottom) {
  const int above = bodyTop - staffTop, below = staffBottom - bodyBottom;
  if (std::abs(above - below) < (staffBottom - staffTop + 2) / 4) return 4;
  return above < below ? 5 : 3;
}

int DecideStaffStartClef(const StartClefScores& s, Rect16* result) {
  if (s.treble > kStartTrebleScore && s.treble >= s.bass && s.treble >= s.c) {
    *result = s.trebleRect;
    return 1;
  }
  if (s.bass > kStartBassScore && s.bass >= s.c) {
    *result = s.bassRect;
    return 2;
  }
  if (s.c > kStartCScore) {
    *result = s.cRect;
    return s.cType;
  }
  return 0;
}

namespace {

// Columns of the window whose last three black runs close two loops (a white gap between
// each), the lowest ending far enough down, the loops no taller than an 8: true when at least
// kOctaveMarkMinColumns do.
bool ColumnsCrossTwoLoops(const SignProbe& p, const Rect16& clef, int bottomLine, int S) {
  const double space = S / 4.0;
  const int from = bottomLine + int(kOctaveMarkSearchFrom * space);
  const int to = std::min(p.page.Height(), bottomLine + int(kOctaveMarkSearchTo * space));
  const int left = std::max(0, clef.left - int(space / 2)), right = std::min<int>(p.page.Width(), clef.right);
  if (S <= 0 || from >= to || left >= right) return false;
  const int minBottom = bottomLine + int(kOctaveMarkMinBottom * space);
  const int minLoops = int(kOctaveMarkMinLoops * space), maxLoops = int(kOctaveMarkMaxLoops * space);
  int columns = 0;
  for (int x = left; x < right; ++x) {
    // The column's black runs below the staff, the last three kept: top, waist, bottom.
    LineRun last[3] = {};
    int runs = 0;
    for (int y = from; y < to;) {
      const LineRun r = ColumnRunThrough(p.page, x, y);
      if (r.end <= y) break;
      if (r.black) {
        last[0] = last[1];
        last[1] = last[2];
        last[2] = {true, std::max(r.start, from), std::min(r.end, to)};
        ++runs;
      }
      y = r.end;
    }
    if (runs < 3) continue;
    const int loops = last[2].end - last[0].end;
    if (last[2].end >= minBottom && last[2].end < to && minLoops <= loops && loops <= maxLoops) ++columns;
  }
  return columns >= kOctaveMarkMinColumns;
}

// The loops of the piece of ink labelled `label` in the window cells (w wide), whose box is
// l..r, t..b: one for each band of rows holding white it encloses.
int CountStackedLoops(std::vector<int>& cell, int w, int label, int l, int t, int r, int b) {
  // Within the piece's box, the white reached from the box's edge (through anything that is not
  // the piece) is outside; what is left are its loops, told apart by rows: a loop is a run of
  // rows holding enclosed white, the runs separated by rows holding none (the 8's waist).
  const int bw = r - l + 3, bh = b - t + 3;  // the box with a ring of outside round it
  std::vector<uint8_t> outside(size_t(bw) * size_t(bh), 0);
  auto piece = [&](int x, int y) {  // box coordinates with the ring
    const int cx = l + x - 1, cy = t + y - 1;
    return x > 0 && y > 0 && x < bw - 1 && y < bh - 1 && cell[size_t(cy) * size_t(w) + size_t(cx)] == label;
  };
  std::vector<std::pair<int, int>> stack{{0, 0}};
  outside[0] = 1;
  while (!stack.empty()) {
    const auto [x, y] = stack.back();
    stack.pop_back();
    const int nx[4] = {x + 1, x - 1, x, x}, ny[4] = {y, y, y + 1, y - 1};
    for (int k = 0; k < 4; ++k) {
      if (nx[k] < 0 || ny[k] < 0 || nx[k] >= bw || ny[k] >= bh) continue;
      uint8_t& o = outside[size_t(ny[k]) * size_t(bw) + size_t(nx[k])];
      if (o || piece(nx[k], ny[k])) continue;
      o = 1;
      stack.push_back({nx[k], ny[k]});
    }
  }
  int loops = 0;
  bool inLoop = false;
  for (int y = 1; y < bh - 1; ++y) {
    bool enclosed = false;
    for (int x = 1; x < bw - 1 && !enclosed; ++x)
      enclosed = !outside[size_t(y) * size_t(bw) + size_t(x)] && !piece(x, y);
    if (enclosed && !inLoop) ++loops;
    inLoop = enclosed;
  }
  return loops;
}

}  // namespace

int RecognizeStaffStartClef(const SignProbe& p, Rect16* result) {
  const StaveSample& f = p.staff.sample[0];
  const int S = f.y[4] - f.y[0], x0 = p.staff.left;
  if (S <= 0) return 0;
  ClefWindow w;
  w.S = S;
  Rect16& win = w.window;
  win = Rect16(std::max(0, x0 - (S + 2) / 4), f.y[0], std::min(p.page.Width() - 1, x0 + 9 * S / 8), f.y[4]);
  if (win.right - win.left < 2) return 0;
  // A bracket or the start barline standing apart from the clef is left out of the window.
  {
    const SignProfile prof = ColumnProfileOf(p.page, win, p.Slot(9));
    int first = 0, gap = 0;
    for (int i = 0; i <= win.right - win.left - 2; ++i) {
      if (prof[i] < 2) {
        ++gap;
        if (gap >= 2 && (gap >= (S + 8) / 16 || i < (S + 2) / 3)) first = 0;
      } else {
        gap = 0;
      }
      if (first == 0 && prof[i] > (S + 4) / 8) first = i;
    }
    if (first > 0) win.left = int16_t(win.left + first);
  }
  if (win.right - win.left < 2) return 0;
  w.leftBox = w.rightBox = win;
  StartClefScores scores;
  RunScans(p, kClefAtStart, w, &scores, nullptr);
  int type = DecideStaffStartClef(scores, result);
  // A percussion clef gives none of the scorers a shape to take; read as no clef, its staff
  // would be played in the treble clef.
  if (type == 0 && FindPercussionClef(p, win, f.y[2], result)) type = kClefPercussion;
  // Read as a plain treble clef, the octave treble plays every note of its staff an octave high.
  if (type == kClefTreble && FindOctaveMarkBelow(p, *result, f.y[4], S)) type = kClefTrebleOctave;
  if (type && result->left < x0) result->left = int16_t(x0);
  return type;
}

bool FindOctaveMarkBelow(const SignProbe& p, const Rect16& clef, int bottomLine, int S) {
  const double space = S / 4.0;
  const int top = bottomLine + int(kOctaveMarkSearchFrom * space);
  const int bottom = std::min(p.page.Height(), bottomLine + int(kOctaveMarkSearchTo * space));
  const int left = std::max(0, clef.left - int(space / 2)), right = std::min<int>(p.page.Width(), clef.right);
  if (S <= 0 || top >= bottom || left >= right) return false;
  // The window's pixels, 1 black; then its pieces of ink (joined at sides and corners), each
  // labelled from 2.
  const int w = right - left, h = bottom - top;
  std::vector<int> cell(size_t(w) * size_t(h), 0);
  auto at = [&](int x, int y) -> int& { return cell[size_t(y) * size_t(w) + size_t(x)]; };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) at(x, y) = IsBlackAt(p.page, left + x, top + y) ? 1 : 0;
  std::vector<std::pair<int, int>> stack;
  int label = 1;
  bool deep = false;
  for (int y0 = 0; y0 < h; ++y0)
    for (int x0 = 0; x0 < w; ++x0) {
      if (at(x0, y0) != 1) continue;
      ++label;
      int l = x0, r = x0, t = y0, b = y0;
      stack.assign(1, {x0, y0});
      at(x0, y0) = label;
      while (!stack.empty()) {
        const auto [x, y] = stack.back();
        stack.pop_back();
        l = std::min(l, x), r = std::max(r, x), t = std::min(t, y), b = std::max(b, y);
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            const int nx = x + dx, ny = y + dy;
            if (nx < 0 || ny < 0 || nx >= w || ny >= h || at(nx, ny) != 1) continue;
            at(nx, ny) = label;
            stack.push_back({nx, ny});
          }
      }
      // A line through the window's whole height (the system's bracket or barline beside the
      // clef, a stem) is no 8: the 8 hangs from the tail and ends above the window's bottom.
      if (t == 0 && b == h - 1) continue;
      // The 8 (joined to the clef's tail or not) holds two loops one above the other and ends
      // far enough down; a speck, the tail's curl or the ball holds none.
      if (top + b < bottomLine + int(kOctaveMarkMinBottom * space)) continue;
      const bool speck = r - l < kOctaveMarkSpeckPixels && b - t < kOctaveMarkSpeckPixels;
      if (!speck && top + b >= bottomLine + int(kOctaveMarkDeepBottom * space)) deep = true;
      const int loopsFrom = std::max(t, bottomLine + int(kOctaveMarkLoopsFrom * space) - top);
      if (loopsFrom <= b && CountStackedLoops(cell, w, label, l, loopsFrom, r, b) >= 2) return true;
    }
  // Thin print breaks the 8's hairlines and opens its loops: then its columns are asked to
  // cross two loops, where ink other than a speck reaches deeper than any clef's tail.
  return deep && ColumnsCrossTwoLoops(p, clef, bottomLine, S);
}

bool FindPercussionClef(const SignProbe& p, const Rect16& window, int middleY, Rect16* result) {
  const int S = window.bottom - window.top;
  if (S <= 0 || window.right <= window.left) return false;
  const double minHeight = kPercussionBarMinHeight * S, maxHeight = kPercussionBarMaxHeight * S;
  const double centreTolerance = kPercussionCentreTolerance * S;
  // The upright bars: runs of neighbouring columns whose ink through the middle line is a
  // bar's (short, centred, clear of the outer lines).
  struct Bar {
    int left, right, top, bottom;
  };
  std::vector<Bar> bars;
  bool open = false;
  for (int x = window.left; x < window.right; ++x) {
    const LineRun run = ColumnRunThrough(p.page, x, middleY);
    const int height = run.end - run.start;
    const bool bar = run.black && height >= minHeight && height <= maxHeight &&
                     std::abs((run.start + run.end) / 2.0 - middleY) <= centreTolerance && run.start > window.top &&
                     run.end < window.bottom;
    if (!bar) {
      open = false;
      continue;
    }
    if (!open) bars.push_back({x, x + 1, run.start, run.end});
    Bar& b = bars.back();
    b.right = x + 1;
    b.top = std::min(b.top, run.start);
    b.bottom = std::max(b.bottom, run.end);
    open = true;
  }
  if (bars.size() != 2) return false;
  const double maxWidth = kPercussionBarMaxWidth * S;
  for (const Bar& b : bars)
    if (b.right - b.left > maxWidth) return false;
  const int gap = bars[1].left - bars[0].right;
  if (gap < 1 || gap > kPercussionBarsMaxGap * S) return false;
  *result =
      Rect16(bars[0].left, std::min(bars[0].top, bars[1].top), bars[1].right, std::max(bars[0].bottom, bars[1].bottom));
  return true;
}

int GetClefChangeBounds(const SignProbe& p, const Rect16& region, Rect16* leftBox, Rect16* rightBox) {
  const int W = p.page.Width(), Hp = p.page.Height(), U = p.page.m_nRecogUnit;
  const int l = std::max<int>(region.left, 0), r = std::min<int>(region.right, W);
  int a[5], b[5];
  StaffLinesAt(p.staff, region.left, a);
  StaffLinesAt(p.staff, region.right, b);
  *leftBox = Rect16(l, std::max(a[0], 0), r, std::min(a[4], Hp));
  *rightBox = Rect16(l, std::max(b[0], 0), r, std::min(b[4], Hp));
  return (U + (a[4] - a[0]) + (b[4] - b[0]) + 1) >> 1;
}

std::vector<ClefFind> RecognizeClefChanges(const SignProbe& p, const Rect16& region) {
  std::vector<ClefFind> found;
  ClefWindow w;
  w.S = GetClefChangeBounds(p, region, &w.leftBox, &w.rightBox);
  const int S = w.S;
  if (S <= 0) return found;
  // The probe: the end of the gap and a little beyond the bar, for a clef that straddles it.
  Rect16 probe;
  probe.top = int16_t((w.leftBox.top + w.rightBox.top) / 2);
  probe.bottom = int16_t((w.leftBox.bottom + w.rightBox.bottom) / 2);
  probe.right = int16_t(std::min(w.leftBox.right + 3 * S / 8, p.page.Width() - 1));
  probe.left = int16_t(std::max<int>(w.leftBox.left, probe.right - S));
  if (probe.right - probe.left < 2) return found;
  const SignProfile prof = ColumnProfileOf(p.page, probe, p.Slot(9));
  int last = -1;
  for (int i = 0; i < prof.n; ++i)
    if (prof[i] > (S + 10) / 20) last = i;
  Rect16& win = w.window;
  win = probe;
  win.right = int16_t(probe.left + last);
  win.left = w.leftBox.left;
  if (win.right - win.left < 2) return found;
  RunScans(p, kClefInStaff, w, nullptr, &found);
  std::sort(found.begin(), found.end(), [](const ClefFind& a, const ClefFind& b) { return a.rect.left < b.rect.left; });
  return found;
}

}  // namespace vuvoze
