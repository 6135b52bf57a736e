#pragma once
// Measuring a bar in a window's column profile: where its core is, how far it extends and
// whether it is thin (class 2), thick (4), neither (0) or not there (-1); and the candidate
// window around a run of the profile run list.
//
// The core is found centre-out: column n/2, then alternately one further right and one
// further left, right first, the first column whose value reaches the core threshold; the
// core is the run of consecutive columns around it at or above that threshold.

#include <cstdint>

#include "recognition/geometry/barline_context.h"

namespace vuvoze {

// A window's profile: P[0 .. n-1] for the columns left .. left + n - 1, of height h, with its
// maximum and mean.
struct BarWindow {
  const int16_t* P = nullptr;
  int n = 0;
  int left = 0;
  int h = 0;
  int max = 0, mean = 0;
};

// The bar found: its left x and width.
struct BarSpan {
  int x = 0, w = 0;
};

// A bar of a staff band with core threshold thr: -1 when no column reaches thr (a window of
// at most 2 columns takes its centre column); 0 for a short dark object or a bar of no
// recognised width; else 2 or 4. *bar is written whenever a core was found.
int MeasureBar(const BarlineContext& c, const BarWindow& win, int thr, BarSpan* bar);
// As MeasureBar, but nothing found gives 0.
int MeasureBarLenient(const BarlineContext& c, const BarWindow& win, int thr, BarSpan* bar);
// A bar whose core reaches max - 2u in the window's right three quarters and grows little
// at threshold thr: 2 or 4 by its mean of core and full width, 0 when none or too wide.
int MeasureBarCore(const BarlineContext& c, const BarWindow& win, int thr, BarSpan* bar);
// The class of the full width of such a bar in a rectangle's column profile (nothing is
// written); 0 when none, when the rectangle is empty or wider than the profile buffer.
int ClassifyBarCore(BarlineContext& c, const Box& rect, int thr);
// A connecting stroke of a gap: 2 (up to u2 = max(2u, 4) wide), 4 (up to 2 u2 + max(u, 3)) or
// 0x20 (wider); 0 when no column reaches thr (x is then the window's centre, width 0).
int MeasureSpaceBar(const BarlineContext& c, const BarWindow& win, int thr, BarSpan* bar);

// The columns of the window around run i of the run list: half columns either side, not
// over the neighbouring runs, at least one column wide. Rows are the caller's.
Box CandidateColumns(const BarlineContext& c, int i, int half);

}  // namespace vuvoze
