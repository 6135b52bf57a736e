// Making the bars of a system's staves agree, in the barline table alone.

#include <algorithm>
#include <cstdlib>

#include "recognition/geometry/barline_context.h"
#include "recognition/geometry/score_barlines.h"
#include "recognition/geometry/staff_tables.h"
#include "store/store_rows.h"

namespace vuvoze {

namespace {

// Bars of a system agree within max(5u, u (n/2 + n/4)).
constexpr int kAgreeUnits = 5;
// The weight vote keeps these bits of a staff's own flags.
constexpr int kOwnFlagBits = 0xCC;
// These bits take no part in the vote but lie within kOwnFlagBits, so each staff keeps its own.
constexpr int kVotedOutBits = kBarThick | kBarSystemStart;

// Record 0 is the block's header, so j below 1 is refused. Later records move down one place, and
// the freed last one is cleared before the count shrinks.
void DeleteBar(BarlineBlock& b, int j) {
  const int count = std::min<int>(b.count(), kBarlinesPerStaff);
  if (j < 1 || j >= count) return;
  for (int k = j; k + 1 < count; ++k) b.rec[k] = b.rec[k + 1];
  b.rec[count - 1] = BarlineRecord{};
  b.setCount(count - 1);
}

}  // namespace

// Compares the j-th bars of staves first to end - 1, deletes those too few staves share, cuts the
// staves to a common count and then votes on the flags. Bars are matched by index alone, so a
// deletion moves the staff's next bar into the comparison.
void AlignSystemBarlineBlocks(StavesTable* staves, BarlineTable* bars, int first, int end, int u) {
  (void)staves;
  const int n = end - first;
  if (n <= 0) return;
  const int tol = std::max(kAgreeUnits * u, u * ((n >> 1) + (n >> 2)));
  // Four staves need 2 agreeing bars and eight need 5. With u = 3, the tolerance for four staves
  // is max(15, 9) = 15.
  const int quorum = (n + (n >> 2)) >> 1;
  auto count = [&](int t) { return std::min<int>(bars->staff[t].count(), kBarlinesPerStaff); };
  auto largest = [&] {
    int m = 0;
    for (int t = first; t < end; ++t) m = std::max(m, count(t));
    return m;
  };
  int m = largest();
  for (int j = 1; j < m;) {
    int B = 0x7FFF, dmin = 0x7FFF, held = 0;
    long gaps = 0;
    for (int t = first; t < end; ++t) {
      if (j >= count(t)) continue;
      const BarlineBlock& b = bars->staff[t];
      ++held;
      // B is the leftmost j-th bar of the system, and the others are measured against it.
      B = std::min<int>(B, b.rec[j].left);
      if (j > 1) {
        dmin = std::min(dmin, std::abs(B - b.rec[j - 1].left));
        gaps += b.rec[j].left - b.rec[j - 1].right;
      }
    }
    if (held == 0) break;
    // About half the mean gap to the previous bar: gaps of 100 and 104 on two staves give 207 / 2
    // / 2 = 51.
    const long A = (gaps + n + 1) / 2 / n;
    int F = 0;
    for (int t = first; t < end; ++t)
      if (j < count(t) && std::abs(B - bars->staff[t].rec[j].left) < tol) ++F;
    // The bar at B goes when too few staves have it, or when it crowds the previous bar although
    // the gaps are wide on average. The staff that supplied B is at distance 0, so it loses a bar
    // too, and j stays put to test the bar that moved in.
    if (F < quorum || (n > 1 && F < 2) || (dmin < tol && tol / 2 < A)) {
      for (int t = first; t < end; ++t)
        if (j < count(t) && std::abs(B - bars->staff[t].rec[j].left) < tol) DeleteBar(bars->staff[t], j);
      m = largest();
      continue;
    }
    if (B <= 0)
      for (int t = first; t < end; ++t)
        if (j < count(t)) DeleteBar(bars->staff[t], j);
    ++j;
  }
  int smallest = 0x7FFF;
  // Bars beyond the smallest count have no partner in some staff and are cut from the end.
  for (int t = first; t < end; ++t) smallest = std::min(smallest, count(t));
  for (int t = first; t < end; ++t)
    if (bars->staff[t].count() > smallest) bars->staff[t].setCount(smallest);
  // Each bar takes the weight most staves give it.
  for (int j = 1; j < smallest; ++j) {
    int values[kMaxPageStaves], votes[kMaxPageStaves], nv = 0;
    for (int t = first; t < end; ++t) {
      const int v = bars->staff[t].rec[j].flags & ~kVotedOutBits & 0xFFFF;
      int k = 0;
      while (k < nv && values[k] != v) ++k;
      if (k == nv) {
        values[nv] = v;
        votes[nv++] = 0;
      }
      ++votes[k];
    }
    int w = 0;
    // On a tie the value met first, from the upper staff, wins.
    for (int k = 1; k < nv; ++k)
      if (votes[k] > votes[w]) w = k;
    for (int t = first; t < end; ++t) {
      BarlineRecord& rec = bars->staff[t].rec[j];
      // Flags 2, 2 and 4 vote as 2, 2 and 0, so 2 wins and the third staff ends with 4 | 2 = 6.
      rec.flags = int16_t((rec.flags & kOwnFlagBits) | values[w]);
    }
  }
}

// Systems come from the score when it has any on the page, else from the joins in the staff table.
int AlignSystemBarlines(ScoreHeader* header, StavesTable* staves, BarlineTable* bars, int u) {
  const int n = staves->staffCount;
  const int systems = header ? GetSystemCount(header, 0) : -1;
  if (systems > 0) {
    // The store's systems of the page, in the order of the table.
    int first = 0;
    LeaveSystem(header, 0);
    for (int s = 0; s < systems && first < n; ++s) {
      if (!GoToSystem(header, 0, kStepNext)) break;
      const int staffCount = std::max(0, GetStaffCount(header, 0));
      // The end is held to the table's staff count, in case the score lists more staves than the
      // page has.
      AlignSystemBarlineBlocks(staves, bars, first, std::min(n, first + staffCount), u);
      first += staffCount;
    }
    LeaveSystem(header, 0);
    return 1;
  }
  for (const auto& [first, count] : JoinedSystems(*staves)) AlignSystemBarlineBlocks(staves, bars, first, first + count, u);
  return 1;
}

}  // namespace vuvoze
