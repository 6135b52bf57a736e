#include "recognition/geometry/barline_pass.h"

#include <algorithm>
#include <cstring>

#include "platform/core/memory.h"
#include "platform/core/ui.h"
#include "recognition/geometry/barline_tests.h"
#include "recognition/geometry/recog_messages.h"
#include "recognition/geometry/recog_page.h"
#include "recognition/geometry/repeat_dots.h"
#include "recognition/geometry/run_measure.h"
#include "recognition/geometry/score_barlines.h"
#include "recognition/geometry/space_barlines.h"
#include "recognition/geometry/system_barlines.h"
#include "recognition/geometry/system_braces.h"

namespace vuvoze {

namespace {

// The band reaches this many line spacings left of the first sample and right of the staff.
constexpr int kBandLeftSpacings = 4;
constexpr int kBandRightSpacings = 2;
// The band profile buffer: 16 bytes for every byte of a page row (8 words a byte, at least one
// word a column).
constexpr int kBandBytesPerRowByte = 16;
// The level of a staff whose band cannot be measured: 2 below u = 4, else u / 2.
constexpr int kDefaultLevel = 2;
// Runs wider than this are no bar (the left-of-staff runs), or this many units (the others).
constexpr int kMaxLeftRunPixels = 1000;
constexpr int kMaxBarUnits = 4;

Box Band(const BarlineContext& c, const StaveEntry& e) {
  const int u = c.u, sp = StaffSpacing(e);
  const StaveSample &f = e.sample[0], &l = e.sample[std::max(0, e.sampleCount - 1)];
  return c.Clip({f.x - kBandLeftSpacings * sp, std::min(f.y[0], l.y[0]) - u, e.right + kBandRightSpacings * sp,
                 std::max(f.y[4], l.y[4]) + u});
}

// The band's column profile into the band buffer; its columns (0 when none fit).
int BandProfile(BarlineContext& c, const Box& band) {
  ProfileStats st;
  Box used;
  return c.ColumnProfile(band, c.band, c.bandWords, &st, &used);
}

// The per-staff search of staff s (its level is set). False when the band holds no run.
bool SearchStaff(BarlineContext& c, int s) {
  const int u = c.u;
  const StaveEntry& st = c.Select(s);
  BarlineBlock& blk = c.bars->staff[s];
  const int sp = StaffSpacing(st), lvl = st.level;
  const Box band = Band(c, st);
  if (BandProfile(c, band) <= 0) return false;
  int thr = int(uint16_t(2 * lvl)) - lvl / 8;
  if (c.dpi > kLowResolutionDpi) thr = std::max(thr, 2 * sp);
  const int last = FindProfileRuns(thr, band, c.band, c.runList);
  if (last == 0) return false;
  const int tol = sp + lvl / 8;
  const bool inSystem = st.systemFlags & (kStaffJoinedPrev | kStaffJoinedNext);
  int i = 2, r = 1;
  auto note = [&](int at, const char* what) {
    c.Log(s, "run at x " + std::to_string(c.RunX(at)) + " width " + std::to_string(c.RunW(at)) + ": " + what);
  };
  // Runs left of the staff: measured, never kept.
  for (; i <= last && r <= kLastBarlineRecord && c.RunX(i) <= st.left - (u + 2) / 4 - 2 * u; i += 2) {
    if (c.RunW(i) < kMaxLeftRunPixels) TestBarlineInSystem(c, i, r, tol, &blk.rec[r]);
    blk.rec[r].flags = 0;
    ++r;
  }
  // The bar at the staff start.
  for (; i <= last && r <= kLastBarlineRecord && c.RunX(i) < st.left + u / 2 + u && c.RunW(i) < kMaxBarUnits * u;
       i += 2) {
    const int f = TestBarlineInSystem(c, i, r, tol, &blk.rec[r]);
    BarlineRecord& rec = blk.rec[r];
    rec.flags = int16_t(f);
    if (f != 0 && f != kBarUncertain) {
      rec.flags = kBarSystemStart;
      if (c.RunW(i) > 2 * u) {
        rec.left = int16_t(st.left);
        rec.right = int16_t(st.left + u);
      }
    }
    if (f != 0)
      ++r;
    else
      note(i, c.why);
  }
  // The other runs.
  for (; i <= last && r <= kLastBarlineRecord; i += 2) {
    if (c.RunW(i) >= kMaxBarUnits * u) continue;
    const int f =
        inSystem ? TestBarlineInSystem(c, i, r, tol, &blk.rec[r]) : TestBarlineSingleStaff(c, i, r, tol, &blk.rec[r]);
    blk.rec[r].flags = int16_t(f);
    if (f != 0)
      ++r;
    else
      note(i, c.why);
  }
  blk.setCount(r);
  return true;
}

}  // namespace

int EstimateBandLevel(BarlineContext& c, int s) {
  const StaveEntry& st = c.Select(s);
  int lvl = (c.u & ~1) < 4 ? kDefaultLevel : c.u / 2;
  const Box band = Band(c, st);
  // The histogram holds a word per profile value of the band's height and its header.
  if (band.height() + kHistogramBase + 1 <= kProfileWords && BandProfile(c, band) > 0) {
    std::fill(c.histogram, c.histogram + kProfileWords, 0);
    const Rect16 rect(band.left, band.top, band.right, band.bottom);
    const uint16_t largest = BuildProfileHistogram(rect, c.band, c.histogram);
    c.histogram[kHistogramRefLength] = int16_t(StaffSpacing(st));
    c.histogram[kHistogramRefCount] = int16_t(largest);
    lvl = EstimateStaffLevel(c.histogram);
  }
  return lvl;
}

int GetBarlines(BarlineContext& c) {
  const size_t bytes = size_t(c.recogPage.m_PageImageHeader.bytesPerRow) * kBandBytesPerRowByte;
  const MemHandle handle = MemAlloc(kMemMovableZero, bytes);
  void* p = handle ? MemLock(handle) : nullptr;
  if (!p) {
    if (handle) MemFree(handle);
    c.recogPage.m_Messages.Add(kStrGetBarlinesNoMemory, kStrErrorCaption, kMbOk | kMbIconStop);
    return 0;
  }
  c.band = static_cast<int16_t*>(p);
  c.bandWords = int(bytes / sizeof(int16_t));
  const int n = c.staves->staffCount;

  for (int s = 0; s < n; ++s) c.staves->entries[s].level = EstimateBandLevel(c, s);
  for (int s = 1; s < n; ++s)
    if (c.staves->entries[s].barlineMarks & kGapAbove) FindSpaceBarlines(c, s);
  MergeSystemSpaceBarlines(c);
  BuildConnectedSystems(c);

  int systemStart = 0, searched = 0;
  for (int s = 0; s < n; ++s) {
    const StaveEntry& st = c.Select(s);
    if (!(st.systemFlags & kStaffJoinedPrev)) systemStart = searched = s;
    if (!(st.connectMarks & kJoinBuilt)) {
      if (!SearchStaff(c, s)) continue;
      searched = s + 1;
    }
    if (systemStart < searched && !(st.systemFlags & kStaffJoinedNext)) {
      AlignSystemBarlineBlocks(c.staves, c.bars, systemStart, s + 1, c.u);
      ClassifyBarlineWeights(c, systemStart, s + 1);
      searched = s + 1;
    }
  }
  PairBarlines(c);
  FindSystemBraces(c);

  c.band = nullptr;
  c.bandWords = 0;
  MemUnlock(handle);
  if (MemFree(handle) != 0) {
    c.recogPage.m_Messages.Add(kStrMemory, 0, kMbOk | kMbIconStop);
    return 0;
  }
  return 1;
}

}  // namespace vuvoze
