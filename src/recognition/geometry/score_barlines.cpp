// The barlines of a page into the score.

#include "recognition/geometry/score_barlines.h"

#include <algorithm>
#include <cstdlib>

#include "recognition/geometry/barline_context.h"
#include "recognition/geometry/recog_page.h"
#include "recognition/geometry/staff_detect.h"
#include "recognition/geometry/staff_tables.h"
#include "scoremidi/score_midi_api.h"
#include "store/measure_numbers.h"
#include "store/record_positions.h"
#include "store/record_stream.h"
#include "store/staff_block.h"
#include "store/staff_line.h"
#include "store/store_blocks.h"
#include "store/store_rows.h"
#include "store/store_units.h"
#include "store/symbol_kinds.h"

namespace vuvoze {

namespace {

// Bars closer than this many units (left to left) make one barline sign.
constexpr int kSignUnits = 8;
// Two thin bars are a double barline when the second starts within 4u + u/2 of the first's
// end.
constexpr int kDoubleGapUnits = 4;
// A barline narrower than 2u is widened to 2u (and u more to the left).
constexpr int kMinWidthUnits = 2;
// Bars more than 2u left of the staff start lead the staff; the system's start bar lies
// within 4u of it.
constexpr int kLeadingUnits = 2;
constexpr int kStartUnits = 4;
// Close leading bars: the gap to the bar before reaches 3u (and 5u, or on enough staves).
constexpr int kCloseGapUnits = 3;
constexpr int kWideGapUnits = 5;
// A system narrower than this part of the page holds no barlines worth writing.
constexpr int kMinSystemWidthDivisor = 8;
// The last bar is centred on the staff's end when within an eighth of the staff height of it.
constexpr int kEndShareDivisor = 8;
// The last record of a staff lies at most this many bytes before the staff-end record.
constexpr int kLastRecordBytes = 32;

bool Thick(int flags) { return flags & kBarThick; }
bool Thin(int flags) { return flags & kBarThin; }
bool Dots(int flags) { return flags & kBarRepeatDots; }

// The code of a pair of bars P, Q (flags) whose second starts `gap` pixels after the first's
// end; a pair matching no rule is a single barline.
int PairCode(int P, int Q, int gap, int u) {
  if (Thick(P) && Thin(Q)) return Dots(Q) ? kBarlineLeftRepeat : kBarlineDouble;
  if (Thin(P) && Thick(Q)) return Dots(P) ? kBarlineRightRepeat : kBarlineEnding;
  if (Thick(P) && Thick(Q)) {
    if (Dots(P) && Dots(Q)) return kBarlineThickRepeatBoth;
    if (Dots(P)) return kBarlineThickRepeatEnd;
    return Dots(Q) ? kBarlineThickRepeatStart : kBarlineDouble;
  }
  if (Thin(P) && Thin(Q) && gap < kDoubleGapUnits * u + u / 2)
    return Dots(P) && Dots(Q) ? kBarlineThinRepeatBoth : kBarlineDouble;
  return kBarlineSingle;
}

// Plans the barlines of one system of the page: its staves first .. end - 1 of the table,
// standing in the score between `left` and `right` (the system's extent). Each barline is
// planned where it is to be written, and the table keeps it.
struct SystemPlanner {
  StavesTable* st;
  BarlineTable* bars;
  SystemBarlinePlan& plan;
  int first, end, u, left, right;

  int staves() const { return end - first; }
  BarlineBlock& B(int t) { return bars->staff[t]; }
  int Count(int t) { return std::min<int>(bars->staff[t].count(), kBarlinesPerStaff); }
  BarlineColumn& Column() { return plan.columns.back(); }
  void NewColumn() { plan.columns.emplace_back(); }

  // A barline from page x left to right on staff t with the code, and its table entry at
  // index k (top and bottom those of the bar read, flags the staff's connection marks).
  // last: the system's last bar, placed against the staff's end.
  void Write(int t, int left, int right, int top, int bottom, int code, int k, bool last) {
    const StaveEntry& e = st->entries[t];
    // The staff's height between its outer lines at its start.
    const int staffH = e.sample[0].y[4] - e.sample[0].y[0];
    int l = left, r = right;
    const int width = r - l;
    const int d = width < kMinWidthUnits * u ? (kMinWidthUnits * u - width + 1) / 2 : 0;
    if (last) {
      if (std::abs(r - this->right) <= staffH / kEndShareDivisor) {
        l = this->right - width / 2;
        r = l + width;
      }
      l -= u / 2 + d;
      r += u / 2 + d;
      if (r > this->right) {
        l -= r - this->right;
        r = this->right;
      }
    } else if (d > 0) {
      r += d;
      l -= d + u;
    }
    // Vertically from line to line, through the gaps to the staves of the system around it.
    const int x = (left + right) / 2;
    int y0 = LinesAt(e, x).top(), y1 = LinesAt(e, x).bottom();
    if ((e.systemFlags & kStaffJoinedPrev) && t > first) y0 = LinesAt(st->entries[t - 1], x).bottom();
    if ((e.systemFlags & kStaffJoinedNext) && t + 1 < end) y1 = LinesAt(st->entries[t + 1], x).top();
    Column().bars.push_back({t - first, l, r, y0, y1, uint8_t(code)});
    // The table keeps what is written.
    if (k >= 1 && k <= kLastBarlineRecord) {
      BarlineRecord& out = B(t).rec[k];
      out.left = int16_t(l);
      out.right = int16_t(r);
      out.top = int16_t(top);
      out.bottom = int16_t(bottom);
      out.flags = int16_t(e.connectMarks & 0xFF & ~kJoinBuilt);
    }
  }

  // The records of the column just planned are lined up across the system.
  void Align(int lastFlag) {
    Column().alignFlag = lastFlag;
    NewColumn();
  }

  void Run() {
    NewColumn();
    const int n = staves();
    int count = Count(first);
    int k = 1, j = 2;
    // Bars standing left of the staff lead it and are not written.
    while (k < count) {
      bool leading = false;
      for (int t = first; t < end; ++t)
        if (k < Count(t) && B(t).rec[k].right < st->entries[t].left - kLeadingUnits * u) leading = true;
      if (!leading) break;
      ++k;
      ++j;
    }
    for (int t = first; t < end; ++t) B(t).rec[0].right = int16_t(k);
    // The system's start barline.
    if (count > 1 && B(first).rec[1].left - st->entries[first].left < kStartUnits * u) {
      for (int t = first; t < end; ++t)
        if (Count(t) > 2) {
          const BarlineRecord bar = B(t).rec[k];
          Write(t, bar.left, bar.right, bar.top, bar.bottom, kBarlineSingle, k, false);
        }
      ++k;
      ++j;
    }
    Align(1);
    // Bars right after the start belong to it.
    while (k < count) {
      int largest = 0, wide = 0;
      for (int t = first; t < end; ++t) {
        if (k >= Count(t)) continue;
        const int g = std::abs(B(t).rec[k].left - B(t).rec[k - 1].right);
        largest = std::max(largest, g);
        wide += g >= kCloseGapUnits * u;
      }
      if (largest >= kCloseGapUnits * u && (largest >= kWideGapUnits * u || wide > (n + 2) / 4)) break;
      ++k;
      ++j;
    }
    // The bars, merged into signs.
    while (j < count) {
      const int c = j - 1;
      // The grouping is read on the first staff holding bar j; the bars of a system agree.
      int holder = first;
      while (holder < end && j >= Count(holder)) ++holder;
      if (holder == end) break;
      const BarlineBlock& hb = B(holder);
      const int hc = Count(holder);
      auto close = [&](int a) { return a + 1 < hc && hb.rec[a + 1].left - hb.rec[a].left < kSignUnits * u; };
      const int len = c >= 2 && c + 2 < hc && close(c) && close(c + 1) ? 3 : close(c) ? 2 : 1;
      for (int t = first; t < end; ++t) {
        if (j >= Count(t) || c + len - 1 >= Count(t)) continue;
        const BarlineRecord a = B(t).rec[c], b = B(t).rec[c + len - 1];
        int code;
        if (len == 3) {
          code = Thin(a.flags) && Thick(B(t).rec[c + 1].flags) && Thin(b.flags) ? kBarlineDoubleRepeat : kBarlineSingle;
        } else if (len == 2) {
          code = PairCode(a.flags, b.flags, b.left - a.right, u);
        } else {
          code = Thin(a.flags) || Thick(a.flags) ? kBarlineSingle : kBarlineUncertain;
        }
        Write(t, a.left, b.right, a.top, a.bottom, code, k, false);
      }
      Align(0);
      ++k;
      j += len;
    }
    // The last bar, against the staff's end.
    if (j == count) {
      for (int t = first; t < end; ++t) {
        if (count - 1 >= Count(t)) continue;
        const BarlineRecord bar = B(t).rec[count - 1];
        Write(t, bar.left, bar.right, bar.top, bar.bottom, kBarlineSingle, k, true);
      }
      Align(0);
      ++k;
    }
    plan.columns.pop_back();  // the column opened after the last alignment holds nothing
    for (int t = first; t < end; ++t) B(t).setCount(k);
  }
};

// Writes one planned barline on row 0's current system, staff `staff` of the system; false
// when its record cannot be inserted.
bool WriteBarline(CScoreStore* store, ScoreHeader* h, const PlannedBarline& bar) {
  if (!GoToStaff(h, 0, bar.staff)) return true;
  const StaffBlock* sb = GetStoreCursor(h, 0)->m_pStaff;
  const Rect16 rc = sb->m_rcStaff;
  int y0 = bar.top - rc.top;
  const int y1 = bar.bottom - rc.top;
  if (bar.staff == 0) y0 -= rc.Height() / 2;
  const int xl = bar.left - rc.left, xr = bar.right - rc.left, anchor = (xr - xl) / 2;
  SymbolRecord* rec = CreateRecordAtX(h, 0, xl + anchor, kBarlineBytes, SK_BARLINE);
  if (!rec) return false;
  rec->m_rcBounds = Rect16(xl, y0, xr, y1);
  rec->m_nAnchorOffset = int16_t(anchor);
  SetRecU8(rec, kBarlineTypeOffset, bar.code);
  SetRecU16(rec, kBarlineEntryXOffset, 0);
  // The barline's place in the score's sequence.
  BarlineMidiEvent ev;
  ev.store = store;
  ev.header = h;
  ev.dotsAfter = BarlineDotsAfter(bar.code);
  ev.dotsBefore = BarlineDotsBefore(bar.code);
  ev.byte25 = RecU8(rec, kBarlineRepeatValueOffset);
  ev.lowNibble24 = RecU8(rec, kBarlineRepeatNibblesOffset) & 0x0F;
  ev.highNibble24 = RecU8(rec, kBarlineRepeatNibblesOffset) >> 4;
  ev.part = GetPartIndex(h, 0);
  ev.page = GetPageIndex(h, 0);
  ev.system = GetSystemIndex(h, 0);
  ev.offset = GetRecordOffset(h, 0);
  ev.staffNumber = GetStaffNumber(h, 0);
  ev.staffIndex = bar.staff;
  SetRecU16(rec, kLinkWordOffset, ScoreMidi().InsertNoteMidiEvents(ev));
  // The measure that the barline closes, and the barline itself, are converted again.
  int start = ev.offset;
  if (FindMeasureStart(GetStoreCursor(h, 0)->m_pStaff, &start)) ScoreMidi().UpdateMidiAtCursor(h, 0, start);
  ScoreMidi().UpdateMidiAtCursor(h, 0, ev.offset);
  return true;
}

}  // namespace

int AlignBarlineRecords(ScoreHeader* h, int row, int lastFlag) {
  const int n = GetStaffCount(h, row);
  if (n <= 0) return 0;
  SymbolRecord* recs[kMaxPageStaves];
  int widths[kMaxPageStaves], heights[kMaxPageStaves];
  bool allLast = true;
  long anchors = 0, lefts = 0;
  for (int i = 0; i < n && i < kMaxPageStaves; ++i) {
    if (!GoToStaff(h, row, i)) return 0;
    SymbolRecord* r = GetCurrentRecord(h, row);
    if (!r || r->m_dwTag != kTagBarline) return 0;
    recs[i] = r;
    const StaffBlock* sb = GetStoreCursor(h, row)->m_pStaff;
    widths[i] = sb->m_rcStaff.Width();
    heights[i] = sb->m_rcStaff.Height();
    allLast &= GetRecordOffset(h, row) + kLastRecordBytes >= sb->m_nLastRecord;
    anchors += r->m_nAnchorOffset;
    lefts += r->m_rcBounds.left;
  }
  const int count = std::min(n, kMaxPageStaves);
  const int a = int((anchors + count / 2) / count), l = int((lefts + count / 2) / count);
  int o = 0;
  for (int i = 0; i < count; ++i) o = std::max(o, -(l + recs[i]->m_rcBounds.left + a));
  for (int i = 0; i < count; ++i) {
    SymbolRecord* r = recs[i];
    const int left = r->m_rcBounds.left, anchor = r->m_nAnchorOffset;
    int s = left < 0 ? -(anchor + left) : l + o - left - anchor;
    if (lastFlag) s -= 1;
    r->m_rcBounds.left = int16_t(left + s);
    r->m_rcBounds.right = int16_t(r->m_rcBounds.right + s);
    r->m_nAnchorOffset = int16_t(a & 0xFF);
    SetRecU16(r, kBarlineEntryXOffset, uint16_t(r->m_rcBounds.left));
  }
  int L = recs[0]->m_rcBounds.left;
  if (widths[0] - L < (heights[0] + 1) / 2 && allLast) L = widths[0] - 8;
  for (int i = 0; i < count; ++i) {
    SymbolRecord* r = recs[i];
    const int dx = L - r->m_rcBounds.left;
    r->m_rcBounds.left = int16_t(r->m_rcBounds.left + dx);
    r->m_rcBounds.right = int16_t(r->m_rcBounds.right + dx);
  }
  return 1;
}

int PlanSystemBarlines(CRecogPage& page, BarlinePlan* plan) {
  plan->systems.clear();
  StavesTable* st = page.m_pStavesTable;
  BarlineTable* bars = page.m_pBarlineTable;
  if (!st || !bars) return 0;
  const int u = page.m_nRecogUnit, n = std::clamp(st->staffCount, 0, kMaxPageStaves);
  AlignSystemBarlines(nullptr, st, bars, u);
  // The systems as the score holds them: one per group of joined staves, as wide as its
  // staves' lines reach. The page format is as wide as the page.
  const int W = page.Width();
  std::vector<int> blockLeft(size_t(n), 0);
  for (const auto& [first, count] : JoinedSystems(*st)) {
    const int end = first + count;
    int left = 0x7FFF, right = -0x7FFF;
    for (int t = first; t < end; ++t) {
      const StaveEntry& e = st->entries[t];
      left = std::min<int>(left, e.sample[0].x);
      right = std::max<int>(right, e.sample[std::max(0, e.sampleCount - 1)].x);
    }
    SystemBarlinePlan& system = plan->systems.emplace_back();
    if (right - left >= W / kMinSystemWidthDivisor) {
      SystemPlanner planner{st, bars, system, first, end, u, left, right};
      planner.Run();
    }
    for (int t = first; t < end; ++t) blockLeft[size_t(t)] = left;
  }
  FinishBarlineTable(page, blockLeft);
  return 1;
}

int WriteSystemBarlines(CScoreStore* store, ScoreHeader* h, const BarlinePlan& plan) {
  bool failed = false;
  LeaveSystem(h, 0);
  for (const SystemBarlinePlan& system : plan.systems) {
    if (!GoToSystem(h, 0, kStepNext)) break;
    for (const BarlineColumn& column : system.columns) {
      for (const PlannedBarline& bar : column.bars)
        if (!WriteBarline(store, h, bar)) {
          failed = true;
          break;
        }
      if (failed) break;
      AlignBarlineRecords(h, 0, column.alignFlag);
    }
    if (failed) break;
    LeaveStaff(h, 0);
  }
  LeaveSystem(h, 0);
  if (failed) return 0;
  ScoreMidi().UpdateScoreMidiRepeats(store, h);
  return 1;
}

int AssembleSystemBarlines(CScoreStore* store, ScoreHeader* h, CRecogPage& page, int rowAssemblyFlag) {
  // The ending numbers of the row assembly come with ending marks on the bars, which barline
  // detection never sets.
  (void)rowAssemblyFlag;
  BarlinePlan plan;
  return PlanSystemBarlines(page, &plan) && WriteSystemBarlines(store, h, plan) ? 1 : 0;
}

void FinishBarlineTable(CRecogPage& page, const std::vector<int>& blockLeft) {
  StavesTable* st = page.m_pStavesTable;
  BarlineTable* bars = page.m_pBarlineTable;
  const int u = page.m_nRecogUnit, sixth = page.m_nRecogSixthInch;
  const int n = std::min<int>(st->staffCount, int(blockLeft.size()));
  for (int t = 0; t < n; ++t) {
    BarlineBlock& b = bars->staff[t];
    const int count = std::min<int>(b.count(), kBarlinesPerStaff);
    if (count >= 2 && count <= kLastBarlineRecord && b.rec[1].left - blockLeft[size_t(t)] > sixth) {
      for (int k = count; k > 1; --k) b.rec[k] = b.rec[k - 1];
      b.rec[1].left = int16_t(st->entries[t].left);
      b.rec[1].right = int16_t(st->entries[t].left + u);
      b.setCount(count + 1);
      b.rec[0].right = int16_t(b.rec[0].right + 1);
    }
  }
  for (int t = 0; t < n; ++t) {
    BarlineBlock& b = bars->staff[t];
    const int count = std::min<int>(b.count(), kBarlinesPerStaff);
    if (count >= 3 && b.rec[2].left - blockLeft[size_t(t)] < kStartUnits * u) {
      for (int k = 1; k + 1 < count; ++k) b.rec[k] = b.rec[k + 1];
      b.rec[count - 1] = BarlineRecord{};
      b.setCount(count - 1);
    }
  }
}

}  // namespace vuvoze
