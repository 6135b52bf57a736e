#include "recognition/driver/note_localisation.h"

#include <algorithm>
#include <cstdlib>

#include "recognition/driver/head_shape_tests.h"
#include "recognition/driver/recog_rect.h"
#include "recognition/driver/stave_record.h"
#include "recognition/geometry/loc_exc.h"
#include "recognition/geometry/recog_page.h"
#include "recognition/geometry/run_store.h"
#include "recognition/geometry/staff_detect.h"
#include "recognition/geometry/stave_params.h"

namespace vuvoze {

namespace {

constexpr int kProfileBuffer = 4;
constexpr int kBandBuffer = 5;
// Two head scores closer than this are equal.
constexpr double kScoreTie = 0.001;
// A ledger line's stroke is at least this many eighths of a filled head's width long.
constexpr int kLedgerStrokeEighths = 9;
// A line window narrower or lower than this many pixels has no rows.
constexpr int kMinLineWindow = 4;

bool HasLines(const StemBeamEnd& e) { return e.leftLines > 0 || e.rightLines > 0; }

void StaffLinesAt(const CStaveParams& params, int x, int lines[5]) {
  int32_t v[6] = {x, 0, 0, 0, 0, 0};
  if (params.entry) GetStaffLinesAt(v, params.entry);
  for (int i = 0; i < 5; ++i) lines[i] = v[i + 1];
}

// The first row of [lo, hi] (page rows, both included) with the largest positive peak of the
// profile that starts at row rt; -1 when none.
int BestRow(const int16_t* p, int rt, int lo, int hi) {
  int best = -1, value = 0;
  for (int y = lo; y <= hi; ++y)
    if (p[y - rt] > value) {
      value = p[y - rt];
      best = y;
    }
  return best;
}

// The longest stretch of columns of [left, right) that hold ink in row y or a row beside it
// (a line turned with the page steps from one row to the next along its length).
int LongestRowStroke(const CRecogPage& page, int left, int right, int y) {
  const int top = std::max(0, y - 1), bottom = std::min(int(page.Height()) - 1, y + 1);
  int longest = 0, start = -1;
  for (int x = std::max(0, left); x < right && x < page.Width();) {
    bool black = false;
    int next = right;
    for (int row = top; row <= bottom; ++row) {
      const LineRun run = RowRunThrough(page, x, row);
      black = black || run.black;
      next = std::min(next, std::max(run.end, x + 1));
    }
    if (black && start < 0) start = x;
    if (!black) start = -1;
    x = next;
    if (start >= 0) longest = std::max(longest, std::min(x, right) - start);
  }
  return longest;
}

}  // namespace

void KeepProfilePeaks(int16_t* p, int n) {
  if (n < 2) return;
  bool rising = p[1] >= p[0];
  p[0] = 0;
  int plateau = -1;
  for (int r = 1; r <= n - 2; ++r) {
    if (p[r] == p[r + 1]) {
      if (plateau < 0) plateau = r;
      p[r] = 0;
    } else if (p[r] < p[r + 1]) {
      p[r] = 0;
      rising = true;
      plateau = -1;
    } else {
      if (rising) {
        if (plateau >= 0) {
          const int m = (plateau + r + 1) / 2;
          if (m != r) {
            p[m] = p[r];
            p[r] = 0;
          }
        }
      } else {
        p[r] = 0;
      }
      rising = false;
      plateau = -1;
    }
  }
}

LineRows FindLineRows(const Rect& window, const int lines[5], const Rect& beamArea, const CStaveParams& params) {
  LineRows out;
  const int y1 = lines[0], y5 = lines[4];
  const int S = (y5 - y1 + 2) / 4;
  out.box = Rect{window.left, window.bottom, window.right, window.top};
  if (window.right - window.left < kMinLineWindow || window.bottom - window.top < kMinLineWindow || !params.page)
    return out;
  const CRecogPage& page = *params.page;
  // The profile always reaches a quarter spacing into the staff.
  const int rt = std::max(0, std::min(window.top, y5 + S / 4));
  const int rb = std::min(page.Height(), std::max(window.bottom, y1 - S / 4));
  const int R = rb - rt, w = window.right - window.left;
  if (R < 2 || w <= 0) return out;
  int16_t* p = params.GetTrBuf(kProfileBuffer);
  int16_t* band = params.GetTrBuf(kBandBuffer);
  int16_t mn, mx, mean;
  GetRowProfile(page, Rect16(window.left, rt, window.right, rb), &mn, &mx, &mean, p);

  // Thick bands: runs of rows more than half black, their length on each row.
  for (int r = 0; r < R;) {
    if (p[r] <= w / 2) {
      band[r++] = 0;
      continue;
    }
    int e = r;
    while (e < R && p[e] > w / 2) ++e;
    const int len = e == R ? 0 : e - r;
    for (int k = r; k < e; ++k) band[k] = int16_t(len);
    r = e;
  }
  KeepProfilePeaks(p, R);
  // A peak counts only when wide enough; a thin line gets a bonus. A ledger line is also one
  // stroke under (or through) the head that reaches a little beyond it: the bar of a tempo
  // mark's "=" beside a head fills as many of the window's columns with the head's edge, but
  // apart from it.
  const int level = params.entry ? params.entry->level : 0;
  const int stroke = kLedgerStrokeEighths * params.filledHeadWidth.mean / 8;
  for (int r = 0; r < R; ++r) {
    if (p[r] <= 0) continue;
    const int bonus = band[r] < (2 * level + 6) / 5 ? (w + 3) / 6 : 0;
    if (p[r] + bonus < (5 * w + 3) / 6 || LongestRowStroke(page, window.left, window.right, rt + r) < stroke) p[r] = 0;
  }

  const bool noArea = beamArea.bottom <= beamArea.top;
  auto take = [&](int row, int pos) {
    if (noArea || row < beamArea.top || row > beamArea.bottom) {
      ++out.found;
      if (pos > kTopLinePosition)
        out.outermostAbove = std::max(out.outermostAbove, pos);
      else
        out.outermostBelow = out.outermostBelow == kNoLedgerPosition ? pos : std::min(out.outermostBelow, pos);
      out.box.top = std::min(out.box.top, row);
      if (row + 1 > out.box.bottom) out.box.bottom = row + 1;
    }
  };
  auto listed = [&](int row) { return row >= window.top && row <= window.bottom; };
  const int up = 4 * S / 3 + 1, dn = (3 * S + 2) / 4 - 1;

  // Above the staff, collected upwards and listed top to bottom.
  int above[kMaxLineRows], abovePos[kMaxLineRows], na = 0;
  for (int ref = y1, pos = kFirstLedgerAbovePosition, row = ref - S; row >= rt && S > 0; pos += 2) {
    if (row <= rb) {
      const int lo = std::min(std::max(ref - up, rt), rb - 1), hi = std::min(rb - 1, std::max(rt, ref - dn));
      if (lo >= hi) break;
      const int found = BestRow(p, rt, lo, hi);
      if (found >= 0) {
        take(found, pos);
        row = found;
      }
    }
    if (listed(row) && na < kMaxLineRows) {
      above[na] = row;
      abovePos[na++] = pos;
    }
    ref = row;
    row = ref - S;
  }
  auto list = [&](int row, int pos) {
    out.rows[out.count++] = row;
    out.highest = std::max(out.highest, pos);
    return out.count < kMaxLineRows;
  };
  for (int k = na - 1; k >= 0; --k)
    if (!list(above[k], abovePos[k])) return out;
  // The staff lines.
  for (int i = 0; i < 5; ++i) {
    if (lines[i] > std::min(y5 + 2, window.bottom - 1)) break;
    if (lines[i] < window.top) continue;
    if (!list(lines[i], kTopLinePosition - 2 * i)) return out;
  }
  // Below the staff.
  for (int ref = y5, pos = kFirstLedgerBelowPosition, row = ref + S; row <= rb && S > 0; pos -= 2) {
    if (row >= rt) {
      const int lo = std::min(ref + dn, rb - 1), hi = std::min(ref + up, rb - 1);
      if (lo >= hi) break;
      const int found = BestRow(p, rt, lo, hi);
      if (found >= 0) {
        take(found, pos);
        row = found;
      }
    }
    if (listed(row) && !list(row, pos)) return out;
    ref = row;
    row = ref + S;
  }
  return out;
}

void AddNoteTry(CStemRecord& stem, const Rect& box, int position, int side) {
  if (stem.tryCount < 0 || stem.tryCount >= kMaxNoteTries) throw CLocExc_NoEmptyNoteTry();
  stem.tries[stem.tryCount++] = NoteTry{box, side, position};
}

int GenerateNoteTries(CStemRecord& stem, const CStaveParams& params) {
  stem.tryCount = 0;
  if (!params.page) return 0;
  const CRecogPage& page = *params.page;
  const Rect& sr = stem.stemRect;
  const int xc = (sr.left + sr.right + 1) / 2;
  int lines[5];
  StaffLinesAt(params, xc, lines);
  const int W = 9 * params.filledHeadWidth.mean / 8;
  const int S = (lines[4] - lines[0] + 2) / 4;
  if (W <= 2 || S - 2 <= 2) return 0;
  const int H = params.referenceHeight;
  const int hh = (H + 4) / 8;
  const int top = std::max(0, sr.top - hh), bottom = std::min(page.Height() - 1, sr.bottom + hh);

  // Where beam lines meet the stem, no head is sought.
  Rect area{sr.left, bottom, sr.right, top};
  const StemBeamEnd& e0 = stem.ends[0];
  const StemBeamEnd& e1 = stem.ends[1];
  if (e0.leftLines > 0) area.top = std::min(area.top, e0.y), area.bottom = std::max(area.bottom, e0.yLeft);
  if (e0.rightLines > 0) area.top = std::min(area.top, e0.y), area.bottom = std::max(area.bottom, e0.yRight);
  if (e1.leftLines > 0) area.top = std::min(area.top, e1.yLeft), area.bottom = std::max(area.bottom, e1.y);
  if (e1.rightLines > 0) area.top = std::min(area.top, e1.yRight), area.bottom = std::max(area.bottom, e1.y);

  const int xm = (sr.left + sr.right) / 2;
  const Rect leftWindow{std::max(0, xm - (5 * W + 2) / 4 + 1), top, std::min(xm + (W + 2) / 4 - 2, page.Width() - 1),
                        bottom};
  const Rect rightWindow{std::max(0, xm - (W + 2) / 4), top, std::min(xm + (5 * W + 2) / 4, page.Width() - 1), bottom};
  const LineRows l = FindLineRows(leftWindow, lines, area, params);
  const LineRows r = FindLineRows(rightWindow, lines, area, params);
  const LineRows& rows = l.found > r.found || (l.found == r.found && l.count <= r.count) ? l : r;
  stem.ledgerLines = rows.found;
  stem.ledgerBox = rows.box;
  stem.outermostLedgerAbove = rows.outermostAbove;
  stem.outermostLedgerBelow = rows.outermostBelow;
  const int n = rows.count;
  if (n == 0) return 0;
  const int* L = rows.rows;

  int topLimit = top, bottomLimit = bottom;
  if (e0.leftLines > 0) topLimit = std::max(topLimit, e0.yLeft + e0.thickness / 2);
  if (e0.rightLines > 0) topLimit = std::max(topLimit, e0.yRight + e0.thickness / 2);
  if (e1.leftLines > 0) bottomLimit = std::min(bottomLimit, e1.yLeft + e1.thickness / 2);
  if (e1.rightLines > 0) bottomLimit = std::min(bottomLimit, e1.yRight + e1.thickness / 2);

  try {
    for (int side = 0; side < 2; ++side) {
      const int cl = side == 0 ? std::max(0, sr.left - W) : sr.right;
      const int cr = side == 0 ? sr.left : std::min(page.Width(), sr.right + W);
      int code = rows.highest, J = (lines[4] - lines[0]) / 4, E = S - 2, j = 0;
      while (j < n && L[j] < topLimit) ++j, code -= 2;
      if (j == n) continue;
      const int y = L[j];
      if (topLimit < y - 3 * J / 4) {
        // The space above the first line within reach.
        const int J2 = j > 0 ? y - L[j - 1] : J, E2 = j > 0 ? J2 - 2 : E;
        const int bt = y - J2 / 2 - E2 / 2;
        AddNoteTry(stem, Rect{cl, bt, cr, bt + E2}, code + 1, side);
      }
      int cur;
      if (topLimit < y - J / 4) {
        cur = y;
      } else {
        code -= 1;
        if (j < n - 1) J = L[j + 1] - y, E = (7 * J + 4) / 8;
        cur = y + J / 2;
      }
      while (j < n) {
        if (cur >= bottomLimit - E / 4) break;
        const int bt = cur - E / 2;
        if (bt + E >= page.Height()) break;
        AddNoteTry(stem, Rect{cl, bt, cr, bt + E}, code, side);
        code -= 1;
        if (code % 2 != 0) {
          cur = L[j] + J / 2;
        } else {
          if (++j == n) break;
          cur = L[j];
          if (j < n - 1) J = L[j + 1] - L[j], E = (7 * J + 4) / 8;
        }
      }
    }
  } catch (const CLocExc&) {
    // A full try table: the tries made so far are used.
  }
  return stem.tryCount;
}

int EstimateFilledWidth(const int16_t* p, int n, bool leftHead, int M, int T) {
  if (n < 1) return 0;
  auto d = [&](int k) { return int(p[leftHead ? n - 1 - k : k]); };
  int sum = 0;
  for (int i = 0; i < n; ++i) sum += p[i];
  const int m = (sum + n / 2) / n;
  const int t = std::min(m, (T + 1) / 2 + 1);
  int k = std::min((T + 2) / 4, n - 1);
  while (k < n - 1 && d(k) >= t) ++k;
  const int r = k + 1;
  if (r < 4 * M / 3) return r;
  // A valley between two heads side by side.
  const int a = (3 * M + 2) / 4, b = std::min((5 * M + 2) / 4, n - 4);
  for (int c = a; c < b; ++c) {
    int greater = 0, smaller = 0;
    for (int o = 1; o <= 3; ++o)
      for (int s : {c - o, c + o}) {
        if (s < 0 || s >= n) continue;
        greater += d(s) > d(c);
        smaller += d(s) < d(c);
      }
    if (greater - smaller > 3) return c + 1;
  }
  return r;
}

int EstimateOpenWidth(const int16_t* p, int n, bool leftHead, int M) {
  if (n <= 0) return 0;
  auto d = [&](int k) { return int(p[leftHead ? n - 1 - k : k]); };
  int sum = 0;
  for (int i = 0; i < n; ++i) sum += p[i];
  const int m = (sum + n / 2) / n;
  int f = 0, r = std::max(0, n - 2);
  bool prevDark = false;
  for (int k = 0; k < n - 1; ++k) {
    const bool dark = d(k) >= m - 1;
    if (!dark && prevDark) {
      if (f > 0 && k >= (3 * M + 3) / 5) {
        r = k;
        break;
      }
      f = k;
    }
    prevDark = dark;
  }
  if (f > 0 && std::abs(r - M) >= std::abs(f - M) - 1) r = f;
  if (r < (3 * M - 1) / 2) return r;
  for (int k = std::max(1, (3 * M + 2) / 4); k < n; ++k)
    if (d(k) > d(k - 1)) return k;
  return r;
}

int AnalyseHead(CNoteRecord& head, bool left, int position, Rect& box, const CStaveParams& params) {
  head.kept = 0;
  if (!params.page) return 0;
  const CRecogPage& page = *params.page;
  const int w = box.Width();
  Rect region = box;
  if (left)
    region.left = std::max(0, box.left - 3 * w / 4);
  else
    region.right = std::min(page.Width() - 1, box.right + 3 * w / 4);
  const int n = region.Width();
  if (n <= 0 || box.Height() <= 0) return 0;
  int16_t* p = params.GetTrBuf(kProfileBuffer);
  int16_t mn, mx, mean;
  GetColumnProfile(page, Rect16(region), &mn, &mx, &mean, p);
  for (int i = 1; i < n; ++i) p[i] = int16_t((p[i - 1] + p[i]) / 2);
  head.left = left ? 1 : 0;
  head.position = position;

  int wF = EstimateFilledWidth(p, n, left, params.filledHeadWidth.mean, box.Height());
  const int wO = EstimateOpenWidth(p, n, left, params.openHeadWidth.mean);
  const int lo = w / 2, hi = (3 * w - 1) / 2 + 1;
  auto usable = [&](int width) { return lo < width && width <= hi; };
  if (!usable(wF)) wF = wO;
  auto attempt = [&](int width, bool open) {
    if (left)
      box.left = box.right - width;
    else
      box.right = box.left + width;
    head.box = box;
    const HeadProfile view{p + (box.left - region.left), region.right - box.left};
    head.kept = open ? OpenHeadTest(head, view, params) : FilledHeadTest(head, view, params);
    return head.kept != 0;
  };
  if (usable(wO) && attempt(wO, true)) return 1;
  if (usable(wF) && attempt(wF, false)) return 1;
  if (wO - wF > box.Height() / 6 && usable(wF) && attempt(wF, true)) return 1;
  // Ledger lines through or against an open head reach past its far edge and widen the
  // measured outline; at low resolution that overshoot is a large part of the head, and its
  // hollow then seems to leak out at the far side (the upper heads of half chords over the
  // staff were lost at 200 dpi). The head is tried again as wide as the staff's open heads.
  const int learned = params.openHeadWidth.mean;
  if (wO > learned && usable(learned) && attempt(learned, true)) return 1;
  return head.kept;
}

void ResolveHeadConflicts(CStemRecord& stem, const CStaveParams& params) {
  stem.DecideDirection();
  for (int k = 0; k < stem.headCount; ++k) stem.heads[k].kept = 0;
  const Rect& sr = stem.stemRect;
  const int H = params.referenceHeight;

  // Two heads at one position: the one at the stem's end on the side that end allows stays.
  for (bool again = true; again;) {
    again = false;
    for (int a = 0; a < stem.headCount && !again; ++a)
      for (int b = a + 1; b < stem.headCount && !again; ++b) {
        const CNoteRecord& ha = stem.heads[a];
        const CNoteRecord& hb = stem.heads[b];
        if (ha.position != hb.position || (ha.filled == hb.filled && stem.headCount != 2)) continue;
        const int c = (ha.box.top + ha.box.bottom) / 2, h = ha.box.Height();
        int remove = -1;
        if (c < sr.top + h)
          remove = ha.left ? a : b;
        else if (c > sr.bottom - h)
          remove = ha.left ? b : a;
        if (remove >= 0) {
          stem.RemoveNote(remove);
          again = true;
        }
      }
  }

  // A filled head between two open ones a second apart on one side is a misread interior.
  int filled = 0;
  for (int k = 0; k < stem.headCount; ++k) filled += stem.heads[k].filled;
  if (filled <= stem.headCount - filled && stem.headCount > 2) {
    for (int i = 2; i < stem.headCount; ++i) {
      const CNoteRecord& a = stem.heads[i - 2];
      const CNoteRecord& b = stem.heads[i - 1];
      const CNoteRecord& c = stem.heads[i];
      if (!a.filled && b.filled && !c.filled && a.left == b.left && b.left == c.left &&
          std::abs(b.position - c.position) == 1 && std::abs(a.position - b.position) == 1) {
        stem.RemoveHeadsOfKind(0);
        break;
      }
    }
  }

  // Greedy choice by score; a head that clashes with one chosen before is not kept.
  filled = 0;
  for (int k = 0; k < stem.headCount; ++k) filled += stem.heads[k].filled;
  const int preferFilled = filled >= stem.headCount - filled ? 1 : 0;
  const bool shortStem = 4 * sr.Height() < 7 * H + 2;
  bool chosen[kMaxHeads] = {};
  for (int round = 0; round < stem.headCount; ++round) {
    int cand = -1;
    for (int k = 0; k < stem.headCount; ++k) {
      if (chosen[k]) continue;
      if (cand < 0) {
        cand = k;
        continue;
      }
      const CNoteRecord& c = stem.heads[cand];
      const CNoteRecord& o = stem.heads[k];
      if (o.score >= c.score + kScoreTie) {
        cand = k;
      } else if (std::abs(o.score - c.score) < kScoreTie) {
        if (o.filled != c.filled) {
          if (o.filled == preferFilled) cand = k;
        } else if (o.filled) {
          if (stem.direction == 0 ? o.position > c.position : o.position < c.position) cand = k;
        }
      }
    }
    if (cand < 0) break;
    chosen[cand] = true;
    CNoteRecord& c = stem.heads[cand];
    bool clash = false;
    for (int k = 0; k < stem.headCount && !clash; ++k) {
      const CNoteRecord& o = stem.heads[k];
      if (k == cand || !o.kept) continue;
      if (o.left == c.left && std::abs(o.position - c.position) < 2) clash = true;
      if (o.left != c.left && o.position == c.position && shortStem) clash = true;
    }
    if (!clash) c.kept = 1;
  }
  for (int k = 0; k < stem.headCount;)
    if (!stem.heads[k].kept)
      stem.RemoveNote(k);
    else
      ++k;

  int hi = -1, lo = -1;
  filled = 0;
  for (int k = 0; k < stem.headCount; ++k) {
    const CNoteRecord& h = stem.heads[k];
    if (hi < 0 || h.position > stem.heads[hi].position) hi = k;
    if (lo < 0 || h.position < stem.heads[lo].position) lo = k;
    filled += h.filled;
  }
  stem.hasFilledHeads = filled > 0 ? 1 : 0;
  // An open head under a filled one right of a stem that ends just below it: the stem's end
  // read as a head.
  if (stem.headCount >= 2 && filled > 0 && filled < stem.headCount) {
    const CNoteRecord& top = stem.heads[hi];
    const CNoteRecord& low = stem.heads[lo];
    if (top.filled && !top.left && !low.filled && !low.left &&
        sr.bottom - low.box.bottom < std::min(2 * low.box.Height(), sr.Height() / 2)) {
      stem.RemoveNote(lo);
      stem.BuildHeadOrder();
    }
  }
}

int FindNoteHeads(CStemRecord& stem, CStaveParams& params) {
  stem.headCount = 0;
  const int n = GenerateNoteTries(stem, params);
  if (n == 0) return 0;
  bool complete = true;
  try {
    for (int t = 0; t < n; ++t) {
      NoteTry& tr = stem.tries[t];
      if (stem.headCount >= kMaxHeads - 1) throw CLocExc_NoEmptyNote();
      CNoteRecord& head = stem.GetNote(stem.headCount++);
      if (AnalyseHead(head, tr.side == 0, tr.position, tr.box, params)) {
        (tr.side == 0 ? stem.leftHeads : stem.rightHeads) += 1;
      } else {
        if (stem.headCount <= 0) throw CLocExc_NoTakenNote();
        --stem.headCount;
      }
    }
  } catch (const CLocExc&) {
    // A full head table: the heads found so far stay, unresolved.
    complete = false;
  }
  if (complete && stem.headCount > 0) {
    ResolveHeadConflicts(stem, params);
    stem.UpdateHeadBoxes();
  }
  stem.BuildHeadOrder();
  const int H = params.referenceHeight;
  if (4 * stem.stemRect.Height() >= kWidthLearningStemQuarters * H + 2) {
    for (int k = 0; k < stem.headCount; ++k) {
      const CNoteRecord& h = stem.GetNote(k);
      if (h.filled)
        params.AddFilledHeadWidth(h.box.Width());
      else
        params.AddOpenHeadWidth(h.box.Width());
    }
  }
  return stem.headCount;
}

bool IsGraceSizedStem(const CStemRecord& stem, const CStaveParams& params) {
  const int spacing = params.entry ? params.entry->spacing : 0;
  return spacing > 0 && stem.stemRect.Height() * 100 < spacing * kGraceStemPercent;
}

int LocalizeNotes(CStemRecord& stem, CStaveParams& params, IStemLocalisationSteps& steps) {
  const Rect& sr = stem.stemRect;
  if (sr.IsEmpty()) throw CLocExc_BadRect(sr.left, sr.top, sr.right, sr.bottom);
  stem.accepted = 0;
  steps.CountEndBeams(stem, 0, params);
  steps.CountEndBeams(stem, 1, params);
  bool graceHeads = false;
  if (FindNoteHeads(stem, params) == 0) {
    // Graded against the staff's heads, a grace head is too narrow to be one (its width
    // ratio falls below the narrowest a head may have); graded against a grace head's size
    // it is a head like any other. The copy learns nothing for the staff.
    if (!IsGraceSizedStem(stem, params)) return 0;
    CStaveParams grace = params;
    grace.filledHeadWidth.mean = params.filledHeadWidth.mean * kGraceHeadScalePercent / 100;
    if (FindNoteHeads(stem, grace) == 0) return 0;
    graceHeads = true;
  }
  steps.FindAccidentals(stem, params);
  steps.FindAugmentationDots(stem, params);
  if (stem.headCount == 0) return 0;
  stem.DecideDirection();
  const int gapTop = stem.headBox.top - sr.top, gapBottom = sr.bottom - stem.headBox.bottom;
  if ((stem.direction == 0 && gapTop <= 0 && gapBottom > 0) || (stem.direction == 1 && gapTop > 0 && gapBottom <= 0)) {
    // The heads sit at the end the direction does not allow.
    stem.headCount = 0;
    return 0;
  }
  if (stem.hasFilledHeads && !HasLines(stem.ends[0]) && !HasLines(stem.ends[1])) {
    stem.flagBox = Rect{};
    stem.flagCount = steps.FindFlags(stem, stem.direction == 0, &stem.flagBox, params);
    if (stem.flagCount > 0) {
      stem.flagStyle = 1;
      if (stem.direction == 0)
        stem.flagBox.top = sr.top;
      else
        stem.flagBox.bottom = sr.bottom;
    }
  }
  if (graceHeads && stem.flagCount <= 0 && !HasLines(stem.ends[0]) && !HasLines(stem.ends[1])) {
    stem.headCount = 0;
    return 0;
  }
  stem.UpdateBounds(1);
  stem.accepted = 1;
  return 1;
}

}  // namespace vuvoze
