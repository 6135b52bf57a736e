// Staff end refinement and the end confirmation.

#include "recognition/geometry/staff_ends.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/core/memory.h"
#include "platform/core/ui.h"
#include "recognition/geometry/page_buffers.h"
#include "recognition/geometry/recog_messages.h"
#include "recognition/geometry/recog_page.h"
#include "recognition/geometry/run_store.h"
#include "recognition/geometry/staff_trace.h"

namespace vuvoze {

namespace {

// Rounds of trace steps and end searches per side after the first checks.
constexpr int kEndRounds = 5;
// Lines of a staff needed before a left-end search may decide.
constexpr int kStaffLines = 5;
// An extreme line whose first segment is longer than this many spacings is pulled back.
constexpr int kPullBackSpacings = 16;
// Above this length the first segment is cut at 16 spacings instead of being dropped. The extra
// spacing leaves the moved point more than one spacing before the second point, so the points stay
// ordered by x.
constexpr int kPullBackFarSpacings = 17;
// Blocks a check-mode trimming starts in, and the blocks a pull-back looks at.
constexpr int kTrimStartBlocks = 7;
constexpr int kPullBackBlocks = 12;

// The profile buffer, locked for one call.
class ProfileLock {
 public:
  // A failed lock is reported here and leaves get() null, which callers must test; the destructor
  // then skips the unlock.
  ProfileLock(const CRecogPage& page, uint32_t captionId)
      : m_messages(page.m_Messages), m_handle(page.m_StaffProfileBlock.handle), m_caption(captionId) {
    m_p = static_cast<int16_t*>(MemLock(m_handle));
    if (!m_p) m_messages.Add(kStrMemory, m_caption, kMbOk | kMbIconStop);
  }
  ~ProfileLock() {
    if (m_p && MemUnlock(m_handle)) m_messages.Add(kStrMemory, 0, kMbOk | kMbIconStop);
  }
  int16_t* get() const { return m_p; }

 private:
  CRecogMessages& m_messages;
  MemHandle m_handle;
  uint32_t m_caption;
  int16_t* m_p = nullptr;
};

// An empty or inverted rectangle fails as well as one that is too large, on the tested axis only.
bool FitsProfile(const Rect16& r, bool rows) {
  const int n = rows ? r.bottom - r.top : r.right - r.left;
  return n > 0 && n <= kStaffProfileWords;
}

// The end point of line l on a side: its first point on the left, its last on the right.
int EndIndex(const StaffCandidate& c, int l, int side) { return side == 0 ? c.traceFirst(l) : c.traceEnd(l) - 2; }

}  // namespace

// Scans outward from the expected row, below before above at equal distance, and lowers the level
// only when no row in reach exceeds it. With d = 10, u = 3, startLevel 80 and floorLevel 40 the
// levels tried are 74, 69, 64, 59, 54 and 49; 44 falls under the bound of 45. A first level above
// 8 * d gives 0 at once.
int16_t LineBandSearch(const CRecogPage& page, int16_t* pPos, int16_t* pBandMax, int d, int startLevel, int floorLevel,
                       const int16_t* profile, int rows) {
  const int u = page.m_nRecogUnit;
  auto value = [&](int r) { return r >= 0 && r < rows ? profile[r] : int16_t(0); };
  int level = startLevel - std::max(2 * u, 4);
  while (level <= 8 * d && level > floorLevel + d / 2) {
    const int r0 = *pPos + (d + 1) / 2;
    for (int k = 0; k < d / 2; ++k) {
      for (int dir : {1, -1}) {
        const int r = r0 + dir * k;
        if (value(r) <= level) continue;
        int lo = r, hi = r, best = value(r);
        // The band grows only away from the expected row, because the nearer rows on this side
        // have already failed at this level. It is clipped about half a spacing out, so that it
        // does not run on into the neighbouring line.
        if (dir > 0) {
          while (hi + 1 <= r0 + d / 2 - 1 && value(hi + 1) > level) best = std::max<int>(best, value(++hi));
        } else {
          while (lo - 1 >= r0 - (d + 1) / 2 && value(lo - 1) > level) best = std::max<int>(best, value(--lo));
        }
        *pPos = int16_t(r);
        *pBandMax = int16_t(best);
        return int16_t(hi - lo + 1);
      }
    }
    if (level <= d / 2) break;
    level -= d / 2;
    // With d = 1 the level would no longer fall and the loop would not end.
    if (d / 2 == 0) break;
  }
  *pPos = 0;
  *pBandMax = 0;
  return 0;
}

// Measures the columns over the staff's height, then walks outward from about one spacing inside
// the known end to the first column below the threshold. On success the header and the line's end
// point are changed at once, before the caller compares the new end with the row bands.
int16_t ImproveEnds(const CRecogPage& page, StaffCandidate* cand, int16_t* pEnd, Rect16* window, int side) {
  ProfileLock lock(page, kStrImproveEndsCaption);
  int16_t* profile = lock.get();
  if (!profile) return 0;
  const int u = page.m_nRecogUnit, W = page.Width(), H = page.Height();
  const int d = cand->hdr(kHdrSpacing), first = cand->first(), last = cand->end();
  const int w = cand->hdr(side == 0 ? kHdrLeftLine : kHdrRightLine);
  const int y = cand->y(w, EndIndex(*cand, w, side));
  // The strip reaches from the expected first line to the expected last line, plus a quarter
  // spacing. With d = 10, blocks 1 to 5, w = 3 and y = 200 it covers rows 178 to 222.
  Rect16 band(window->left, std::max(0, y - d * (w - first) - d / 4), window->right,
              std::min(H, y + d / 4 + d * (last - 1 - w)));
  if (!FitsProfile(band, false) || band.bottom <= band.top) {
    *pEnd = window->right;
    return 0;
  }
  int16_t mn, mx, mean;
  GetColumnProfile(page, band, &mn, &mx, &mean, profile);
  // When even the lowest column reaches u there is no end inside the window; the header, the
  // points and the window stay as they are.
  if (mn >= u) {
    *pEnd = window->right;
    return 0;
  }
  const int width = window->right - window->left;
  const int threshold = std::max(u, 2);
  int a;
  if (side == 1) {
    int i = std::clamp((cand->hdr(kHdrRightX) - window->left) - d, 0, width - 1);
    while (i < width && profile[i] >= threshold) ++i;
    a = i < width ? window->left + i : window->right;
  } else {
    // With a window from 100 to 180, a left cluster at 120 and d = 10 the walk starts at index 29,
    // column 129, and goes left. If no column is weak enough, the end is put just outside the
    // window.
    int i = std::clamp(width - 1 - ((window->right - cand->hdr(kHdrLeftX)) - d), 0, width - 1);
    while (i >= 0 && profile[i] >= threshold) --i;
    a = i >= 0 ? window->left + i : window->left - 1;
  }
  if (side == 0) {
    // An end further in than the extreme cluster means that the cluster's line ran past it. The
    // second cluster's line, if there is one, takes over and receives the new end point.
    if (a > cand->hdr(kHdrLeftX) && cand->hdr(kHdrLeft2Count) != 0) {
      cand->hdr(kHdrLeftX) = cand->hdr(kHdrLeft2X);
      cand->hdr(kHdrLeftLine) = cand->hdr(kHdrLeft2Line);
    }
    cand->hdr(kHdrLeftX) = int16_t(a);
    const int l = cand->hdr(kHdrLeftLine);
    cand->x(l, cand->traceFirst(l)) = int16_t(a);
    const int nl = std::max(0, a - 2 * d);
    // Where the page allows, the moved window keeps two spacings outside the new end and at least
    // six inside.
    window->right = int16_t(std::min(W, std::max(nl + 8 * d, window->right - 2 * d)));
    window->left = int16_t(nl);
  } else {
    if (a < cand->hdr(kHdrRightX) && cand->hdr(kHdrRight2Count) != 0) {
      cand->hdr(kHdrRightX) = cand->hdr(kHdrRight2X);
      cand->hdr(kHdrRightLine) = cand->hdr(kHdrRight2Line);
    }
    cand->hdr(kHdrRightX) = int16_t(a);
    const int l = cand->hdr(kHdrRightLine);
    cand->x(l, cand->traceEnd(l) - 2) = int16_t(a);
    const int nr = std::min(W, a + 2 * d);
    window->left = int16_t(std::max(0, std::min(window->left + 2 * d, nr - 8 * d)));
    window->right = int16_t(nr);
  }
  *pEnd = int16_t(a);
  return 1;
}

// The row bands of the lines, measured in a window across the end, are a second opinion on its x.
// result starts at 0 for a check and at the outcome of ImproveEnds for a search, becomes -1 when
// the two disagree, and gains 1 when the bands are too short or too few. A disagreement thus
// returns 0 and leads to another round, although the line points may already have moved.
int16_t ReachStaveEnds(const CRecogPage& page, StaffCandidate* cand, int mode, int side) {
  const int u = page.m_nRecogUnit, W = page.Width(), H = page.Height();
  const int d = cand->hdr(kHdrSpacing), first = cand->first(), last = cand->end();
  // These header words serve as block indexes and their difference as a divisor, so a candidate
  // outside the line blocks or without lines is refused first.
  if (d <= 0 || first < kFirstLineBlock || last > kLineBlockLimit || first >= last) return 0;
  int w = cand->hdr(side == 0 ? kHdrLeftLine : kHdrRightLine);
  if (w < first || w >= last) w = first;
  // Taken before ImproveEnds runs, which may hand the end to another cluster's line; the band
  // searches below still start from this line and height.
  const int x = cand->x(w, EndIndex(*cand, w, side)), y = cand->y(w, EndIndex(*cand, w, side));
  Rect16 win(std::max(0, x - 4 * d), std::max(0, y - d * (w - first + 2)), std::min(W, x - 4 * d + 8 * d),
             std::min(H, y + d * (last - w + 1)));
  int result = 0;
  int16_t out = int16_t(x);
  if (mode == 0) {
    if (side == 0) {
      // The window moves inward to hold two spacings outside the end and six inside. With d = 10
      // and a left end at 300 it covers columns 280 to 360.
      win.left = int16_t(win.left + 2 * d);
      win.right = int16_t(std::min(W, win.right + 2 * d));
    } else {
      win.right = int16_t(win.right - 2 * d);
      win.left = int16_t(std::max(0, win.left - 2 * d));
    }
  } else {
    result = ImproveEnds(page, cand, &out, &win, side);
    win.top = int16_t(std::max(0, win.top - d / 2));
    win.bottom = int16_t(std::min(H, win.bottom + d / 2));
  }
  if (!FitsProfile(win, true) || !FitsProfile(win, false)) return 0;
  // Locked after the column search, which takes the buffer for itself.
  ProfileLock lock(page, kStrReachEndsCaption);
  int16_t* profile = lock.get();
  if (!profile) return 0;
  int16_t mn, mx, mean;
  GetRowProfile(page, win, &mn, &mx, &mean, profile);
  const int floor = mean - (mn >> 2);
  const int rows = win.bottom - win.top;
  // A row of 0 means the line was not searched or was trimmed away, -1 that its search failed, and
  // a positive value is the page row found.
  int row[kCandBlocks] = {}, band[kCandBlocks] = {};
  int count = 0, minBand = 32767;
  auto found = [&](int l, int16_t pos, int16_t value) {
    row[l] = win.top + pos;
    band[l] = value;
    ++count;
    minBand = std::min(minBand, int(value));
  };
  int16_t pos = int16_t(y - d / 2 - win.top), bm = 0;
  if (LineBandSearch(page, &pos, &bm, d, mx, floor, profile, rows))
    found(w, pos, bm);
  else
    row[w] = -1;
  // Going up, the next line is expected one spacing above the row just found, so spacing errors do
  // not add up. The first miss ends the walk. A miss on line w itself sets pos to 0, and this loop
  // then does not run.
  for (int l = w - 1, X = pos - d; l >= first && X >= 0; --l) {
    int16_t p = int16_t(std::max(0, X - d / 2));
    if (!LineBandSearch(page, &p, &bm, d, mx, floor, profile, rows)) {
      row[l] = -1;
      break;
    }
    found(l, p, bm);
    X = p - d;
  }
  // Going down starts from the traced height y, not from pos, so it still runs when line w was
  // missed.
  for (int l = w + 1, Z = y - win.top + d; l < last && win.top + Z + d < win.bottom; ++l) {
    int16_t p = int16_t(std::min(Z + d / 2, rows) - d);
    if (!LineBandSearch(page, &p, &bm, d, mx, floor, profile, rows)) {
      row[l] = -1;
      break;
    }
    found(l, p, bm);
    Z = p + d;
  }
  int S = minBand;
  if (mode == 1) {
    int16_t cmn, cmx, cmean;
    // This overwrites the row profile, so the line searches must be finished before it.
    GetColumnProfile(page, win, &cmn, &cmx, &cmean, profile);
    if (cmn > u + u / 2) S = win.right - win.left;
  }
  // The shortest band, laid off from the window's inner edge, gives the end. In a left window from
  // 280 to 360 a band of 60 gives 300, which agrees with an end at 300. A band of 80 gives 280:
  // with u = 3 the end moves out to 280 and result becomes -1.
  S = side == 1 ? win.left + S : win.right - S;
  if (std::abs(out - S) > u) {
    out = int16_t(side == 0 ? std::min<int>(out, S) : std::max<int>(out, S));
    result = -1;
  }
  // More than five lines were found, so extra lines are taken off the top or bottom of the
  // unbroken group, the shorter band first. With u = 3, a top band of 60 and a bottom band of 40,
  // the bottom line goes. Two end bands that differ by less than u stop the trimming, even with
  // six lines left.
  if (mode == 0 && count > 5) {
    int a = -1;
    for (int l = first; l < std::min(last, kTrimStartBlocks); ++l)
      if (row[l] > 0) {
        a = l;
        break;
      }
    if (a >= 0) {
      int b = a;
      while (b + 1 < last && row[b + 1] > 0) ++b;
      while (b - a + 1 > 5) {
        if (band[b] >= band[a] + u) {
          row[a] = band[a] = 0;
          ++a;
        } else if (band[a] >= band[b] + u) {
          row[b] = band[b] = 0;
          --b;
        } else {
          break;
        }
      }
    }
  }
  int lines = 0;
  for (int l = first; l < last; ++l) lines += row[l] > 0;
  const bool decide = side == 1 || mode == 0 || lines >= kStaffLines;
  if (decide) {
    const int n = last - first;
    long sum = 0;
    for (int l = first; l < last; ++l) sum += band[l];
    // Divided by all line blocks, so a line that was not found pulls the average down.
    const int avgBand = int(sum / n);
    const int half = (std::min(8 * d, win.right - win.left) + 1) >> 1;
    // The left side tolerates two lines without a band, the right side none.
    if (avgBand < half || lines < (side == 0 ? n - 2 : n)) {
      result += 1;
    } else {
      for (int l = first; l < last; ++l) {
        if (row[l] <= 0) continue;
        int16_t* bw = cand->b[l];
        if (side == 0) {
          // A first point more than about half a spacing from the found row belongs to another
          // height, so the trace restarts at its core points before the end is written.
          if (std::abs(cand->y(l, bw[0]) - row[l]) > (d - 1) >> 1) bw[0] = kFreshTraceFirst;
          cand->x(l, bw[0]) = out;
          cand->y(l, bw[0]) = int16_t(row[l]);
        } else {
          // The reset is skipped when the trace starts beyond word 24, since an end of 26 would
          // then leave it without a point.
          if (std::abs(cand->y(l, bw[1] - 2) - row[l]) > (d - 1) >> 1 && bw[0] <= 24) bw[1] = kFreshTraceEnd;
          cand->x(l, bw[1] - 2) = out;
          cand->y(l, bw[1] - 2) = int16_t(row[l]);
        }
      }
    }
  }
  // A left search that found too few lines distrusts a very long first segment: the left ends are
  // pulled inward and 0 is returned, so that the caller can try again from there.
  if (mode == 1 && side == 0 && lines < kStaffLines) {
    const int xw = cand->traceFirst(w);
    if (cand->x(w, xw + 2) - cand->x(w, xw) > kPullBackSpacings * d) {
      for (int l = first; l < std::min(last, kPullBackBlocks); ++l) {
        // Lines whose search failed hold -1 and are pulled back too; only lines that were not
        // reached are left alone.
        if (row[l] == 0) continue;
        int16_t* bw = cand->b[l];
        const int f = bw[0];
        const int x1 = bw[f], y1 = bw[f + 1], x2 = bw[f + 2], y2 = bw[f + 3];
        if (x2 - x1 > kPullBackFarSpacings * d) {
          bw[f] = int16_t(x1 + kPullBackSpacings * d);
          // The height is interpolated along the old segment. With d = 10 and points (100, 50) and
          // (400, 53) the new point is (260, 51).
          bw[f + 1] = int16_t(y1 + long(kPullBackSpacings) * d * (y1 - y2) / (x1 - x2));
        } else if (bw[1] - f > 2) {
          // The first point is dropped only when another one remains.
          bw[0] = int16_t(f + 2);
        }
      }
    }
    result = 0;
  }
  return int16_t(std::max(result, 0));
}

// EndStats follows the trace steps and end tests because ReachStaveEnds picks its line from the
// header's end clusters, while a check moves only the line points. Keep that pairing when
// reordering steps.
void RefineStaffEnds(const CRecogPage& page, StaffCandidate* c) {
  EndStats(page, c, 0);
  EndStats(page, c, 1);
  TrimLines(page, c, true);
  TraceLineEnds(page, c, 0);
  EndStats(page, c, 0);
  TraceLineEnds(page, c, 1);
  EndStats(page, c, 1);
  TrimLines(page, c, false);
  FillVanishedLines(c);
  EndStats(page, c, 0);
  EndStats(page, c, 1);
  // rl and rr keep the outcome of these first checks; they decide below whether a side gets
  // further check rounds. The search rounds run in either case.
  const int rl = ReachStaveEnds(page, c, 0, 0);
  TraceLineEnds(page, c, 0);
  EndStats(page, c, 0);
  const int rr = ReachStaveEnds(page, c, 0, 1);
  TraceLineEnds(page, c, 1);
  EndStats(page, c, 1);
  TrimLines(page, c, false);
  EndStats(page, c, 0);
  EndStats(page, c, 1);
  // Left: check rounds while the end moves, then searches.
  if (rl == 0) {
    for (int k = 0; k < kEndRounds; ++k) {
      // An end that a round leaves in place would only give the same answer again, so the loop
      // stops on it as well.
      const int before = c->hdr(kHdrLeftX);
      TraceLineEnds(page, c, 0);
      const int reached = ReachStaveEnds(page, c, 0, 0);
      EndStats(page, c, 0);
      if (reached || c->hdr(kHdrLeftX) == before) break;
    }
  }
  for (int k = 0; k < kEndRounds; ++k) {
    const int before = c->hdr(kHdrLeftX);
    const int reached = ReachStaveEnds(page, c, 1, 0);
    EndStats(page, c, 0);
    if (reached || c->hdr(kHdrLeftX) == before) break;
  }
  // Right: the same, stopping only when the end is reached.
  if (rr == 0) {
    for (int k = 0; k < kEndRounds; ++k) {
      TraceLineEnds(page, c, 1);
      const int reached = ReachStaveEnds(page, c, 0, 1);
      EndStats(page, c, 1);
      if (reached) break;
    }
  }
  for (int k = 0; k < kEndRounds; ++k) {
    const int reached = ReachStaveEnds(page, c, 1, 1);
    EndStats(page, c, 1);
    if (reached) break;
  }
}

// ---- End confirmation ------------------------------------------------------------------

void LineRecentre(const CRecogPage& page, const Rect16& window, int level, int spacing, StaveSample* sample,
                  const int16_t* profile) {
  const int u = page.m_nRecogUnit;
  const int lv = level - 4 * u;
  const int rows = window.bottom - window.top;
  auto value = [&](int r) { return r >= 0 && r < rows ? int(profile[r]) : -1; };
  for (int i = 0; i < 5; ++i) {
    const int r = (i == 0 ? sample->y[0] : sample->y[i - 1] + spacing) - window.top;
    int start = -1;
    if (spacing / 2 >= 2) {
      // The search stops two rows short of half a spacing, which keeps it away from the
      // neighbouring line.
      for (int k = 0; k <= spacing / 2 - 2 && start < 0; ++k) {
        if (value(r - k) > lv)
          start = r - k;
        else if (value(r + k) > lv)
          start = r + k;
      }
    } else {
      start = r;
    }
    if (start < 0 || value(start) < lv) continue;
    // The band stops at the window's edges: where the level is at or below zero (a window
    // narrower than four units) every row reaches it, and the rows beyond are not measured.
    int lo = start, hi = start;
    while (lo > 0 && value(lo - 1) >= lv) --lo;
    while (hi + 1 < rows && value(hi + 1) >= lv) ++hi;
    const int height = hi - lo + 1;
    // A band of 2 * u rows or more is too thick for a staff line, and the stored height stays.
    // Rows 10 to 12 give 11, and so do rows 10 and 11.
    if (height >= 1 && height <= 2 * u - 1) sample->y[i] = window.top + ((lo + hi + 1) >> 1);
  }
}

// Walks right through a stroke, its fading edge and an empty gap, and takes the first inked column
// after the gap as the start. With u = 3, level 40 and columns 0 0 40 40 5 0 0 0 12 12 and so on,
// the start is index 8. Without an empty column after the stroke, as when it touches the staff,
// nothing changes.
void LeftEndScan(const CRecogPage& page, const Rect16& window, int level, StaveEntry* entry, const int16_t* profile) {
  const int u = page.m_nRecogUnit;
  const int b = level - (u + 1) / 2;
  const int n = window.right - window.left;
  int i = 0;
  while (i < n && profile[i] < b) ++i;
  const int strokeStart = i;
  while (i < n && profile[i] >= b) ++i;
  if (i >= n || i == strokeStart) return;
  while (i < n && profile[i] != 0) ++i;
  if (i >= n) return;
  while (i < n && profile[i] == 0) ++i;
  const int X = window.left + i;
  // The entry's left x and its first sample must move together.
  if (i < n && X < window.right - 1) entry->left = entry->sample[0].x = X;
}

void RightEndScan(const CRecogPage& page, const Rect16& window, int level, StaveEntry* entry, const int16_t* profile) {
  const int u = page.m_nRecogUnit;
  const int t = level + (u + 2) / 4 - u;
  const int n = window.right - window.left;
  auto reaches = [&](int i) { return i >= 0 && i < n && profile[i] >= t; };
  int i = n - 1;
  while (i >= 0 && profile[i] < t) --i;
  if (i < 0) return;
  const int R = window.left + i;
  while (i >= 0 && (reaches(i) || reaches(i - 1) || reaches(i - 2) || reaches(i - 3))) --i;
  const int D = window.left + i;
  int E = 0, N = 0;
  while (i >= 0 && profile[i] != 0) --i;
  if (i >= 0) {
    E = window.left + i;
    int sum = 0;
    // Small values are skipped and the rest summed, so a speck in the gap is not taken for the
    // staff; N is set only once the sum exceeds 2 * u.
    while (i >= 0) {
      if (profile[i] > (u + 1) / 2) sum += profile[i];
      if (sum > 2 * u) break;
      --i;
    }
    if (i >= 0) N = window.left + i;
  }
  StaveSample& last = entry->sample[entry->sampleCount - 1];
  if (window.left < N && N < E && E <= D && D < R) {
    // The stroke stands apart behind an empty gap, so the staff ends before that gap.
    entry->right = last.x = N;
  } else if (N == 0 && E == 0 && window.left < D && D < R) {
    // No empty column lies before the stroke, so it is joined to the staff. The end is the
    // stroke's right edge, or the first pair of thin columns if that lies further right.
    const int low = std::max(u, (entry->spacing + 2) / 4);
    int X = -1;
    for (int k = 0; k + 1 < n; ++k)
      if (profile[k] <= low && profile[k + 1] <= low) {
        X = window.left + k;
        break;
      }
    entry->right = last.x = X < 0 ? R : std::max(R, X);
  }
}

// Tests for a wide, nearly solid area at the right end first, then for one seen only in the row
// profile. The four end words are cleared on entry, so a second call on the same staff starts
// afresh.
int16_t EndBarTest(const CRecogPage& page, StaveEntry* e, int16_t* profile, int profileWords, int margin) {
  const int s = page.m_nRecogSixthInch, u = page.m_nRecogUnit, W = page.Width(), H = page.Height();
  const int sp = e->spacing;
  StaveSample& last = e->sample[e->sampleCount - 1];
  e->endWord15 = e->endWord16 = e->endStrokeX = e->endRight = 0;
  const int xn = last.x;
  Rect16 win(std::max(0, xn - 4 * s), std::max(0, last.y[0] - 2 * sp), std::min(W, xn),
             std::min(H, last.y[4] + 2 * sp));
  auto fits = [&](const Rect16& r) {
    return r.right > r.left && r.bottom > r.top && r.right - r.left <= profileWords && r.bottom - r.top <= profileWords;
  };
  if (!fits(win)) return 0;
  int16_t mn, mx, mean;
  for (int k = 0; k < 2; ++k) {
    GetRowProfile(page, win, &mn, &mx, &mean, profile);
    // Rows filled almost to the window's width leave nothing to compare with, so the window is
    // widened to the left, at most twice.
    if (win.right - win.left - mean >= (sp + 1) / 2) break;
    win.left = int16_t(std::max(0, win.left - 4 * s));
    if (!fits(win)) return 0;
  }
  win.right = int16_t(std::min(W, xn + margin));
  if (!fits(win)) return 0;
  GetColumnProfile(page, win, &mn, &mx, &mean, profile);
  const int n = win.right - win.left, height = win.bottom - win.top;
  const int need = std::min((u + 1) / 2, 3);
  int i = n - 1, counted = 0;
  // Counts columns at least two rows short of full height from the right and stops at the last one
  // needed, so one ragged column does not end the solid area when need is above 1.
  for (; i >= 0; --i)
    if (profile[i] + 1 < height && ++counted >= need) break;
  const int D = win.left + i - 1;
  if (win.right - D > 2 * sp) {
    e->endStrokeX = D;
    // From the solid area the walk goes left to a column taller than the three after it, and the
    // staff ends just behind that column.
    int k = D - win.left;
    while (k >= 0) {
      int tallest = 0;
      for (int j = 1; j <= 3 && k + j < n; ++j) tallest = std::max<int>(tallest, profile[k + j]);
      if (profile[k] > tallest) break;
      --k;
    }
    e->endRight = e->right = last.x = win.left + k + 1;
    return 1;
  }
  // In the widened second pass the staff is marked at the window's edge even without a stroke of
  // its own; its right end stays.
  if (margin != 0) {
    e->endStrokeX = win.right;
    e->endRight = e->right;
    return 1;
  }
  GetRowProfile(page, win, &mn, &mx, &mean, profile);
  if (mn > 2 * sp || mean > 4 * sp) {
    const int oldRight = win.right;
    win.left = int16_t(std::max(0, win.right - mean));
    if (!fits(win)) return 0;
    int16_t m2;
    GetRowProfile(page, win, &mn, &mx, &m2, profile);
    win.right = int16_t(win.right - sp);
    win.left = int16_t(win.left - std::max(0, oldRight - m2 - win.left - sp));
    if (win.left < 0 || !fits(win)) return 0;
    int16_t m3;
    GetRowProfile(page, win, &mn, &mx, &m3, profile);
    const int w = win.right - win.left;
    // The rows must be filled to about seven eighths: for a width of 40 the mean must exceed 35.
    if (m3 > w - (w + 4) / 8) {
      e->endRight = win.right - (mx + m3 + 1) / 2;
      e->endStrokeX = win.right - (mn + m3 + 1) / 2;
      // The new end stays two spacings before the stroke, does not move right, and does not fall
      // before the staff's left end.
      e->right = last.x = std::max(e->left, std::min(e->endRight - 2 * sp, e->right));
      return 1;
    }
  }
  return 0;
}

// The first loop corrects heights and ends staff by staff; the stroke test needs those results and
// runs afterwards over the whole page. A window that does not fit the buffer skips only its own
// step.
void ConfirmStaffEnds(const CRecogPage& page, StavesTable* table) {
  const int s = page.m_nRecogSixthInch, u = page.m_nRecogUnit, W = page.Width(), H = page.Height();
  const int words = std::max(H, 4 * s);
  MemHandle h = MemAlloc(kMemFixed, size_t(2) * words);
  if (!h) {
    page.m_Messages.Add(kStrNoLongRunMemory, kStrMessageCaptionRecog, kMbOk | kMbIconStop);
    return;
  }
  auto* profile = static_cast<int16_t*>(MemLock(h));
  if (!profile) {
    MemFree(h);
    page.m_Messages.Add(kStrNoLongRunMemory, kStrMessageCaptionRecog, kMbYesNo);
    return;
  }
  auto fits = [words](const Rect16& r) {
    return r.right > r.left && r.bottom > r.top && r.right - r.left <= words && r.bottom - r.top <= words;
  };
  int16_t mn, mx, mean;
  for (int i = 0; i < table->staffCount; ++i) {
    table->current = i;
    StaveEntry& e = table->entries[i];
    table->pCurrent = &e;
    const int n = e.sampleCount;
    if (n < 1) continue;
    auto rowsOf = [&](const StaveSample& smp, int q) {
      return std::pair<int, int>(std::max(0, smp.y[0] - q), std::min(H, smp.y[4] + q));
    };
    auto recentre = [&](StaveSample& smp, int left, int right) {
      auto [top, bottom] = rowsOf(smp, 4 * u);
      Rect16 win(left, top, right, bottom);
      if (!fits(win)) return;
      GetRowProfile(page, win, &mn, &mx, &mean, profile);
      LineRecentre(page, win, mx, e.spacing, &smp, profile);
    };
    StaveSample& s1 = e.sample[0];
    recentre(s1, s1.x, std::min(W, s1.x + 2 * s));
    {
      // Built after the re-centring so that the strip uses the corrected heights. It begins 8 * u
      // before the staff to take in a stroke standing in front.
      auto [top, bottom] = rowsOf(s1, 4 * u);
      Rect16 win(std::max(0, s1.x - 8 * u), top, std::min(W, s1.x + 2 * s), bottom);
      if (fits(win)) {
        GetColumnProfile(page, win, &mn, &mx, &mean, profile);
        LeftEndScan(page, win, mx, &e, profile);
      }
    }
    for (int k = 1; k < n - 1; ++k)
      recentre(e.sample[k], std::max(0, e.sample[k].x - s), std::min(W, e.sample[k].x + s));
    StaveSample& sn = e.sample[n - 1];
    recentre(sn, std::max(0, sn.x - 2 * s), std::min(W, sn.x));
    {
      const int q = u > 2 ? (u + 1) / 2 : 2;
      auto [top, bottom] = rowsOf(sn, q);
      Rect16 win(std::max(0, sn.x - 2 * s), top, std::min(W, sn.x + 8 * u), bottom);
      if (fits(win)) {
        GetColumnProfile(page, win, &mn, &mx, &mean, profile);
        RightEndScan(page, win, mx, &e, profile);
      }
    }
  }
  bool anyStroke = false;
  for (int i = 0; i < table->staffCount; ++i) anyStroke |= EndBarTest(page, &table->entries[i], profile, words, 0) != 0;
  // One stroke found on the page is reason to test the staves without one again, with a window
  // reaching 2 * s further right.
  if (anyStroke)
    for (int i = 0; i < table->staffCount; ++i)
      if (table->entries[i].endStrokeX == 0) EndBarTest(page, &table->entries[i], profile, words, 2 * s);
  MemUnlock(h);
  MemFree(h);
}

}  // namespace vuvoze
