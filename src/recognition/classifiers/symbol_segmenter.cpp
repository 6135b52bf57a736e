/*
 * Cuts the page into boxes of connected-looking ink and offers them to the client classifiers,
 * which keep whatever they recognise. Run walks the gaps and staves from top to bottom; every
 * region goes through a column cut, a row cut, a second column cut and a second row cut, and the
 * resulting boxes gather in m_Boxes, joined where they touch. Classification starts once the
 * cutting is over: first the boxes singly, then, if the flags ask for it, unclaimed boxes in
 * pairs. A claimed box stays in the list but is marked by its negated left edge, so code reading
 * coordinates goes through ToInts.
 */
#include "recognition/classifiers/symbol_segmenter.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <new>

#include "platform/core/progress.h"
#include "recognition/geometry/loc_exc.h"
#include "recognition/geometry/recog_page.h"
#include "recognition/geometry/run_store.h"
#include "store/rect16.h"

namespace vuvoze {

// The defaults claim nothing, so a client overrides just the kinds of symbol it handles and boxes
// of other kinds stay unclaimed.
int ISegmentClients::ClassifyRest(int*, int) { return 0; }
void ISegmentClients::AddRest(int, const int*, int) {}
bool ISegmentClients::ClassifyStemlessHeads(int*, int) { return false; }
void ISegmentClients::HandHeadsToWordBoxes(int) {}
bool ISegmentClients::IsArpeggio(const int*, int, int16_t*, int) { return false; }
void ISegmentClients::AddArpeggio(int, const int*) {}
bool ISegmentClients::ClassifySign(int*, int) { return false; }
bool ISegmentClients::HasWordBoxes() const { return false; }

namespace {

// Right and bottom count as inside here, although boxes are exclusive there; this is what makes
// boxes that merely share an edge count as touching.
bool PointIn(int x, int y, const int b[4]) { return x >= b[0] && x <= b[2] && y >= b[1] && y <= b[3]; }

void ToInts(const SegmentBox& s, int out[4]) {
  out[0] = s.trueLeft();
  out[1] = s.top;
  out[2] = s.right;
  out[3] = s.bottom;
}

// Staff measures at the first and the last line sample.
struct StaffEnds {
  int topFirst, topLast, bottomFirst, bottomLast;
};
StaffEnds EndsOf(const StaveEntry& e) {
  // An entry with no samples reads sample 0 rather than index -1.
  const int n = std::max(1, int(e.sampleCount));
  return {int(e.sample[0].y[0]), int(e.sample[n - 1].y[0]), int(e.sample[0].y[4]), int(e.sample[n - 1].y[4])};
}
int StaffHeight(const StaveEntry& e) { return e.sample[0].y[4] - e.sample[0].y[0]; }

// A step of the page's progress spread over `count` parts; no step when there is none, and
// none backwards when the page is already past the target.
void SpreadProgress(CTaskProgress& progress, int target, int count) {
  // The division rounds down, so a pass may end just short of its target: from 50 to 200 in 7
  // parts gives steps of 21 and ends at 197.
  if (count > 0) progress.SetStep(std::max(0, target - progress.GetPos()) / count);
}

// The parts of a pass over `count` boxes that steps the progress once every stride of boxes.
int StrideParts(int count) { return (count + kProgressBoxStride - 1) / kProgressBoxStride; }

}  // namespace

// True when a corner of either box lies in the other, edges included: {0,0,10,10} and {10,0,20,10}
// overlap.
bool BoxesOverlap(const int a[4], const int b[4]) {
  return PointIn(a[0], a[1], b) || PointIn(a[2], a[1], b) || PointIn(a[0], a[3], b) || PointIn(a[2], a[3], b) ||
         PointIn(b[0], b[1], a) || PointIn(b[2], b[1], a) || PointIn(b[0], b[3], a) || PointIn(b[2], b[3], a);
}

// Equal boxes are inside each other.
bool BoxInside(const int a[4], const int b[4]) { return a[0] >= b[0] && a[1] >= b[1] && a[2] <= b[2] && a[3] <= b[3]; }

// Turns a profile into its steps and gathers every unbroken climb into its first element and every
// unbroken fall into its last. The profile 0 0 3 8 8 5 0 has the differences 0 3 5 0 -3 -5 0 and
// becomes 0 8 0 0 0 -8 0. A soft edge several columns wide thus reads as one step of full height,
// placed at the outer side of the ink. A zero difference ends a run.
void CompactDifferences(int16_t* v, int n) {
  if (n <= 0) return;
  for (int i = 0; i < n - 1; ++i) v[i] = int16_t(v[i + 1] - v[i]);
  v[n - 1] = 0;
  enum { kNone, kRising, kFalling } state = kNone;
  int head = 0;  // first element of a rising run, last of a falling one
  for (int i = 0; i < n; ++i) {
    const int d = v[i];
    if (d > 0) {
      if (state == kRising) {
        v[head] = int16_t(v[head] + d);
        v[i] = 0;
      } else {
        state = kRising;
        head = i;
      }
    } else if (d < 0) {
      if (state == kFalling) {
        // The sum moves along with the fall, so head has to follow to i; in a rise head stays put.
        v[i] = int16_t(v[head] + d);
        v[head] = 0;
      } else {
        state = kFalling;
      }
      head = i;
    } else {
      state = kNone;
    }
  }
}

CSymbolSegmenter::CSymbolSegmenter(const CRecogPage& page, const StavesTable& staves, ISegmentClients* clients)
    : m_Page(page), m_Staves(staves), m_pClients(clients) {
  // Sized once for the widest possible region; CutColumns does not grow it and turns away anything
  // wider.
  m_ColumnBuf.assign(size_t(std::max(0, page.Width())), 0);
  m_rcPage[2] = page.Width();
  m_rcPage[3] = page.Height();
  m_Boxes.reserve(kBoxStackStart);
}

// Swapping with an empty vector gives the memory back, which clear() would not do.
void CSymbolSegmenter::Free() {
  std::vector<SegmentBox>().swap(m_Boxes);
  std::vector<int16_t>().swap(m_ColumnBuf);
  std::vector<int16_t>().swap(m_RowBuf1);
  std::vector<int16_t>().swap(m_RowBuf2);
  std::vector<int16_t>().swap(m_ColumnBuf2);
}

// Buffers grow but do not shrink. A failed allocation becomes the error RunSegmentation catches,
// which ends the whole segmentation.
int16_t* CSymbolSegmenter::Grown(std::vector<int16_t>& buf, int size) {
  if (int(buf.size()) < size) {
    try {
      buf.resize(size_t(size));
    } catch (const std::bad_alloc&) {
      throw CLocLostLocalizerAllocateError{};
    }
  }
  return buf.data();
}

int CSymbolSegmenter::Run() {
  const int n = m_Staves.staffCount;
  if (n <= 0) return 0;
  CTaskProgress& progress = m_Page.m_Progress;
  const int pos = progress.GetPos();
  SpreadProgress(progress, pos < 500 ? 200 : 600, 2 * n + 1);
  // Even r is the gap above staff r / 2 (r = 2n lies below the last staff), odd r the staff
  // itself: 3 staves give 7 regions. Skipped regions still step the progress, since the step was
  // worked out for all 2n + 1.
  for (int r = 0; r <= 2 * n; ++r) {
    progress.Step();
    if (r & 1) {
      if (!(m_dwFlags & SEG_STAFF_REGIONS)) continue;
      const StaveEntry& e = m_Staves.entries[r / 2];
      const StaffEnds s = EndsOf(e);
      const int h = StaffHeight(e);
      // The higher end of the top line and the lower end of the bottom line bound a slanted staff.
      // With tops at 100 and 104, bottoms at 140 and 144 and a height of 40, the region is rows 80
      // to 164. It reaches into the gaps, so with both flags set some ink is cut twice; PushMerged
      // joins the overlapping boxes.
      const int top = std::max(0, std::min(s.topFirst, s.topLast) - h / 2);
      const int bottom = std::max(s.bottomFirst, s.bottomLast) + h / 2;
      CutColumns(e.left, top, e.right, bottom, h / 2);
      continue;
    }
    if (!(m_dwFlags & SEG_GAP_REGIONS)) continue;
    const int k = r / 2;
    if (k == 0) {
      const StaveEntry& e = m_Staves.entries[0];
      const StaffEnds s = EndsOf(e);
      CutColumns(e.left, 0, e.right, std::min(s.topFirst, s.topLast), StaffHeight(e) / 2);
    } else if (k == n) {
      const StaveEntry& e = m_Staves.entries[n - 1];
      const StaffEnds s = EndsOf(e);
      CutColumns(e.left, std::max(0, std::max(s.bottomFirst, s.bottomLast)), e.right, m_rcPage[3], StaffHeight(e) / 2);
    } else {
      const StaveEntry &a = m_Staves.entries[k - 1], &b = m_Staves.entries[k];
      const StaffEnds sa = EndsOf(a), sb = EndsOf(b);
      const int half = ((StaffHeight(a) + StaffHeight(b)) / 2) / 2;
      // Between two staves the region runs from the higher end of the upper staff's bottom line to
      // the lower end of the next staff's top line, so a slant leaves no wedge of the gap out. The
      // outermost gaps stop short of the staff instead.
      CutColumns(std::min(a.left, b.left), std::max(0, std::min(sa.bottomFirst, sa.bottomLast)),
                 std::max(a.right, b.right), std::max(sb.topFirst, sb.topLast), half);
    }
  }
  ClassifyRegions();
  return 0;
}

// The region is clipped to the page first. halfHeight limits how far past a rise the matching fall
// is sought, and so the width of a strip.
void CSymbolSegmenter::CutColumns(int left, int top, int right, int bottom, int halfHeight) {
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, m_rcPage[2]);
  bottom = std::min(bottom, m_rcPage[3]);
  const int w = right - left;
  if (w <= 0 || bottom <= top || w > int(m_ColumnBuf.size())) return;
  int16_t* d = m_ColumnBuf.data();
  int16_t lo, hi, mean;
  GetColumnProfile(m_Page, Rect16(left, top, right, bottom), &lo, &hi, &mean, d);
  CompactDifferences(d, w);
  int b = 0;
  while (b < w) {
    if (d[b] < kStripRisePixels) {
      ++b;
      continue;
    }
    int c = d[b], e = b, best = INT_MAX;
    // c is the column count relative to the level before the rise. The strip ends at the fall that
    // brings it closest to that level, the first one on a tie: after a rise of 8, falls of 3 and 5
    // leave 5 and then 0, so the second fall wins.
    for (int i = b + 1; i - b < halfHeight && i < w; ++i) {
      c += d[i];
      if (d[i] < 0 && std::abs(c) < best) {
        best = std::abs(c);
        e = i;
      }
    }
    // d[b] is the rise from column b to b + 1 and d[e] the fall from e to e + 1: the ink
    // stands in columns b + 1 .. e. The strip keeps column b, whose count is the level the
    // ink rose from (the second column cut measures from the strip's least column), and
    // column e, the last of the ink.
    if (e - b > 1) CutRowsFirst(left + b, top, left + e + 1, bottom);
    // The search resumes just past the middle of the strip, not at its end, so a rise in its
    // second half can open a strip of its own. Without a fall e equals b and the search moves on
    // two columns.
    b = (b + e) / 2 + 2;
  }
}

void CSymbolSegmenter::CutRowsFirst(int left, int top, int right, int bottom) {
  const int h = bottom - top;
  // The two row cuts need separate buffers: CutRowsSecond runs inside this cut's band callback,
  // while this profile may still be needed. For the same reason the second column cut does not use
  // m_ColumnBuf, which CutColumns is still walking.
  int16_t* p = Grown(m_RowBuf1, h);
  int16_t lo, hi, mean;
  GetRowProfile(m_Page, Rect16(left, top, right, bottom), &lo, &hi, &mean, p);
  ForEachBand(p, h, 1, [&](int s, int e) { CutColumnsSecond(left, top + s, right, top + e); });
}

void CSymbolSegmenter::CutColumnsSecond(int left, int top, int right, int bottom) {
  const int w = right - left;
  int16_t* p = Grown(m_ColumnBuf2, w);
  int16_t lo = 0, hi, mean;
  GetColumnProfile(m_Page, Rect16(left, top, right, bottom), &lo, &hi, &mean, p);
  // The threshold is relative to the emptiest column: with lo = 15 it is 17, so ink shared by all
  // columns, such as a line running through, makes no band by itself.
  ForEachBand(p, w, lo + 2, [&](int s, int e) { CutRowsSecond(left + s, top, left + e, bottom); });
}

void CSymbolSegmenter::CutRowsSecond(int left, int top, int right, int bottom) {
  const int h = bottom - top;
  int16_t* p = Grown(m_RowBuf2, h);
  int16_t lo, hi, mean;
  GetRowProfile(m_Page, Rect16(left, top, right, bottom), &lo, &hi, &mean, p);
  ForEachBand(p, h, 1, [&](int s, int e) {
    PushMerged({int16_t(left), int16_t(top + s), int16_t(right), int16_t(top + e)});
  });
}

// Keeps the rule that no two held boxes overlap in the sense of BoxesOverlap. After a merge the
// search starts again, because the larger box may touch boxes the smaller one missed; each merge
// removes a held box, so the loop ends. Filling the hole from the back means the list has no
// lasting order.
void CSymbolSegmenter::PushMerged(SegmentBox box) {
  for (;;) {
    int nb[4];
    ToInts(box, nb);
    bool merged = false;
    for (size_t k = m_Boxes.size(); k-- > 0;) {
      int ob[4];
      ToInts(m_Boxes[k], ob);
      if (!BoxesOverlap(nb, ob)) continue;
      m_Boxes[k] = m_Boxes.back();
      m_Boxes.pop_back();
      box = {int16_t(std::min(nb[0], ob[0])), int16_t(std::min(nb[1], ob[1])), int16_t(std::max(nb[2], ob[2])),
             int16_t(std::max(nb[3], ob[3]))};
      merged = true;
      break;
    }
    if (merged) continue;
    if (m_Boxes.size() == m_Boxes.capacity()) m_Boxes.reserve(m_Boxes.capacity() + kBoxStackStep);
    m_Boxes.push_back(box);
    return;
  }
}

void CSymbolSegmenter::ClassifyRegions() {
  const int n = m_Staves.staffCount;
  if (n <= 0) return;
  long sum = 0;
  for (int k = 0; k < n; ++k) sum += m_Staves.entries[k].spacing;
  const int spacing = int(sum / n);
  ClassifyAll();
  if (m_dwFlags & SEG_MERGE_PAIRS) {
    for (size_t i = 0; i < m_Boxes.size();) {
      if (m_Boxes[i].consumed()) {
        // The box moved in from the back has not been looked at yet, so i stays where it is.
        m_Boxes[i] = m_Boxes.back();
        m_Boxes.pop_back();
      } else {
        ++i;
      }
    }
    MergePass(spacing);
  }
}

void CSymbolSegmenter::Consume(size_t i) {
  // A second negation would make a claimed box look free again.
  if (!m_Boxes[i].consumed()) m_Boxes[i].left = int16_t(-m_Boxes[i].left);
}

void CSymbolSegmenter::ClassifyAll() {
  const int count = int(m_Boxes.size());
  if (count == 0) return;
  CTaskProgress& progress = m_Page.m_Progress;
  SpreadProgress(progress, progress.GetPos() < 500 ? 300 : 700, StrideParts(count));
  for (int i = 0; i < count; ++i) {
    if (i % kProgressBoxStride == 0) progress.Step();
    // Claiming does not move boxes, so the indices hold throughout the loop. A rest may claim
    // boxes further on, which are then skipped here.
    const SegmentBox s = m_Boxes[size_t(i)];
    if (s.consumed() || s.right == s.left || s.bottom == s.top) continue;
    int b[4];
    ToInts(s, b);
    if (ClassifyBox(b)) Consume(size_t(i));
  }
}

// Tries the union of two unclaimed boxes, for symbols the cuts broke apart. The limit on width and
// height keeps distant boxes from being paired.
void CSymbolSegmenter::MergePass(int spacing) {
  const int count = int(m_Boxes.size());
  if (count == 0) return;
  const int limit = kPairSpanSpacings * spacing;
  CTaskProgress& progress = m_Page.m_Progress;
  SpreadProgress(progress, progress.GetPos() < 500 ? 500 : 800, StrideParts(count));
  for (int i = 0; i + 1 < count; ++i) {
    if (i % kProgressBoxStride == 0) progress.Step();
    for (int j = i + 1; j < count; ++j) {
      if (m_Boxes[size_t(i)].consumed()) break;
      if (m_Boxes[size_t(j)].consumed()) continue;
      int a[4], b[4];
      ToInts(m_Boxes[size_t(i)], a);
      ToInts(m_Boxes[size_t(j)], b);
      // The union would just be the larger box, which ClassifyAll has already offered.
      if (BoxInside(a, b) || BoxInside(b, a)) continue;
      const int u[4] = {std::min(a[0], b[0]), std::min(a[1], b[1]), std::max(a[2], b[2]), std::max(a[3], b[3])};
      if (u[2] - u[0] > limit || u[3] - u[1] > limit) continue;
      if (u[2] == u[0] || u[3] == u[1]) continue;
      // The classifiers may change the box they are given, so u keeps the plain union for the
      // containment test below.
      int work[4] = {u[0], u[1], u[2], u[3]};
      if (!ClassifyBox(work)) continue;
      Consume(size_t(i));
      Consume(size_t(j));
      // Fragments lying within the claimed symbol go with it, so that they are not paired again.
      for (size_t k = 0; k < m_Boxes.size(); ++k) {
        if (m_Boxes[k].consumed()) continue;
        int c[4];
        ToInts(m_Boxes[k], c);
        if (BoxInside(c, work) || BoxInside(c, u)) Consume(k);
      }
      break;
    }
  }
}

// Accepts a box as a rest and, for codes in the flagged range, tries to extend it upwards box by
// box. The last accepted extent and code are what gets recorded; box is written only on success.
bool CSymbolSegmenter::ClassifyAsRest(int box[4], int staff) {
  int work[4] = {box[0], box[1], box[2], box[3]};
  int code = m_pClients->ClassifyRest(work, staff);
  if (code == 0) return false;
  int accepted[4];
  int acceptedCode = 0;
  std::vector<size_t> taken;  // boxes above that accepted extensions took in
  int added = -1;
  for (;;) {
    std::copy(work, work + 4, accepted);
    acceptedCode = code;
    if (added >= 0) taken.push_back(size_t(added));
    if (code < kFirstFlaggedRestCode || code > kLastFlaggedRestCode) break;
    const int w = work[2] - work[0], h = work[3] - work[1];
    int above = -1;
    for (size_t k = 0; k < m_Boxes.size(); ++k) {
      const SegmentBox& s = m_Boxes[k];
      if (s.consumed() || std::find(taken.begin(), taken.end(), k) != taken.end()) continue;
      // Measured from the box as accepted so far: at 10 wide and 40 high, the next piece must end
      // less than 20 rows above it and stick out at most 5 columns on either side.
      if (s.bottom > work[1] || work[1] - s.bottom >= h / 2) continue;
      if (s.trueLeft() < work[0] - w / 2 || s.right > work[2] + w / 2) continue;
      above = int(k);
      break;
    }
    if (above < 0) break;
    int ext[4];
    ToInts(m_Boxes[size_t(above)], ext);
    int trial[4] = {std::min(work[0], ext[0]), std::min(work[1], ext[1]), std::max(work[2], ext[2]),
                    std::max(work[3], ext[3])};
    code = m_pClients->ClassifyRest(trial, staff);
    // The failed trial is dropped; accepted and acceptedCode still hold the previous round.
    if (code == 0) break;
    std::copy(trial, trial + 4, work);
    added = above;
  }
  try {
    m_pClients->AddRest(staff, accepted, acceptedCode);
  } catch (const CLocExc&) {
    // The rest could not be kept: its box stays unclaimed for the other classifiers rather
    // than vanishing as a rest nobody holds.
    return false;
  }
  // Claimed only after AddRest has succeeded, so a failure leaves these boxes free too.
  for (size_t k : taken) Consume(k);
  std::copy(accepted, accepted + 4, box);
  return true;
}

// The first classifier to accept wins, so the order matters: rests, stemless heads, arpeggios,
// signs. On success box may have been changed to the accepted extent.
bool CSymbolSegmenter::ClassifyBox(int box[4]) {
  if (!m_pClients) return false;
  const int staff = NearestStaff(box);
  if ((m_dwFlags & SEG_RESTS) && ClassifyAsRest(box, staff)) return true;
  if ((m_dwFlags & SEG_OPEN_HEADS) && m_pClients->ClassifyStemlessHeads(box, staff)) {
    if (m_pClients->HasWordBoxes()) {
      try {
        m_pClients->HandHeadsToWordBoxes(staff);
      } catch (const CLocExc&) {
        // The heads stay found; only their grouping into words is lost.
      }
    }
    return true;
  }
  // The column buffer is free to lend as scratch space, because all cutting is done by now.
  if ((m_dwFlags & SEG_ARPEGGIOS) && m_pClients->IsArpeggio(box, staff, m_ColumnBuf.data(), int(m_ColumnBuf.size()))) {
    m_pClients->AddArpeggio(staff, box);
    return true;
  }
  if (m_dwFlags & SEG_SIGNS) {
    // The sign classifier works on a copy, so a rejected box comes back unaltered from this step.
    int copy[4] = {box[0], box[1], box[2], box[3]};
    if (m_pClients->ClassifySign(copy, staff)) {
      std::copy(copy, copy + 4, box);
      return true;
    }
  }
  return false;
}

// Compares the box's middle row with the mean height of each staff's four line ends, ignoring
// columns. It stops once the distance no longer falls, which relies on staves being listed from
// top to bottom: centres 120, 320 and 520 and a middle of 300 give 180, 20, 220 and so staff 1. A
// tie goes to the earlier staff.
int CSymbolSegmenter::NearestStaff(const int box[4]) const {
  const int n = m_Staves.staffCount;
  if (n <= 0) return 0;
  const int mid = (box[1] + box[3]) / 2;
  auto distance = [&](int k) {
    const StaffEnds s = EndsOf(m_Staves.entries[k]);
    return std::abs(mid - (s.topFirst + s.bottomFirst + s.topLast + s.bottomLast) / 4);
  };
  int best = 0, d = distance(0);
  for (int k = 1; k < n; ++k) {
    const int dk = distance(k);
    if (dk >= d) break;
    best = k;
    d = dk;
  }
  return best;
}

// When memory runs out the pass ends quietly: symbols already handed to the clients stay with
// them, and the caller is not told. Other exceptions pass through.
void RunSegmentation(const CRecogPage& page, const StavesTable& staves, ISegmentClients* clients, uint32_t flags) {
  CSymbolSegmenter segmenter(page, staves, clients);
  segmenter.m_dwFlags = flags;
  try {
    segmenter.Run();
  } catch (const CLocLostLocalizerAllocateError&) {
  }
  segmenter.Free();
}

void SegmentSigns(const CRecogPage& page, const StavesTable& staves, ISegmentClients* clients) {
  RunSegmentation(page, staves, clients, kSignSegmentation);
}

}  // namespace vuvoze
