// Forward mapping of bilevel pictures, moving stretches of pixels rather than pixels.
//
// Along one source row the target row changes by -sin per pixel and the target column by cos.
// For 0 < cos < 1 both are monotone in x and step by at most one pixel, so a row splits into
// stretches whose pixels all land side by side on one target row: a stretch ends where the
// target row steps or where the column stalls (two neighbours landing on one column). The ends
// are taken from the mapping's formula where they lie further from a whole pixel than its sums
// can be off, and found by evaluating the mapping itself where they do not, so every pixel
// lands exactly where its own mapping sends it. Each stretch then moves as one 64-bit word.
// Steeper angles place pixel by pixel.
#include "images/forward_map.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

namespace vuvoze {
namespace {

static_assert(std::endian::native == std::endian::little, "rows are read and written as byte-swapped words");

// The column must step by 0 or 1 between neighbours, never 2, however the sums round.
constexpr double kStretchMaxCos = 1.0 - 1e-9;
// Beyond 45 degrees a stretch is a pixel or two long and placing pixels one by one is cheaper.
constexpr double kStretchMinCos = 0.7071;

// The first x' in (x, end] at which `differs` holds, `differs` being false at x and, once true,
// true up to end; end when it never holds before. `guess` is where the change probably is.
template <typename Differs>
int FirstChange(const Differs& differs, int x, int end, double guess) {
  const int e = guess <= x + 1 ? x + 1 : guess >= end ? end : int(guess);
  int lo = x, hi = end;  // differs(lo) is false; differs(hi) is true or hi is end
  if (e == end || differs(e)) {
    if (e - 1 == x || !differs(e - 1)) return e;
    hi = e - 1;
  } else {
    if (e + 1 == end || differs(e + 1)) return e + 1;
    lo = e + 1;
  }
  while (hi - lo > 1) {
    const int mid = lo + (hi - lo) / 2;
    (differs(mid) ? hi : lo) = mid;
  }
  return hi;
}

// The room left for rounding when a stretch end is computed rather than evaluated: the sums of
// the mapping are off their exact value by less than 1e-10 for frames up to the largest image,
// so a crossing further than this from a whole pixel cannot fall on the other side of it.
constexpr double kRoundingRoom = 1e-8;
// Crossings are followed in fixed point with this many bits of fraction: 40 keep the sum of
// 32767 steps within 2e-8 of a pixel.
constexpr int kFixedBits = 40;
constexpr int64_t kFixedFraction = (int64_t(1) << kFixedBits) - 1;

class ForwardMapper {
 public:
  ForwardMapper(EngineImage* dst, const EngineImage* src, double c, double s)
      : m_dst(dst),
        m_h(ImgGetHeight(src)),
        m_dstStride(dst->stride),
        m_srcStride(src->stride),
        m_w(ImgGetWidth(src)),
        m_bytes((m_w + 7) / 8),
        m_cx(m_w / 2),
        m_cy(ImgGetHeight(src) / 2),
        m_nw(ImgGetWidth(dst)),
        m_nh(ImgGetHeight(dst)),
        m_ncx(m_nw / 2),
        m_ncy(m_nh / 2),
        m_c(c),
        m_s(s),
        m_stretches(c > kStretchMinCos && c < kStretchMaxCos) {
    m_colOfX.resize(size_t(m_w));
    m_rowOfX.resize(size_t(m_w));
    for (int x = 0; x < m_w; ++x) {
      m_colOfX[size_t(x)] = (x - m_cx) * c;
      m_rowOfX[size_t(x)] = (x - m_cx) * s;
    }
    if (m_stretches) {
      m_perRow = 1 / s;
      m_perColumn = 1 / (1 - c);
      m_rowRoom = kRoundingRoom * std::fabs(m_perRow) + 1e-5;
      m_rowStepFixed = std::llround(std::ldexp(std::fabs(m_perRow), kFixedBits));
      m_rowRoomFixed = std::llround(std::ldexp(m_rowRoom, kFixedBits));
      m_columnRoom = kRoundingRoom * m_perColumn + 1e-6;
    }
  }

  void MapRow(int y, const uint8_t* row) {
    FetchAhead(y, row);
    if (!HasInk(row)) return;
    StartRow(y);
    if (!m_stretches) {
      MapPixels(row);
      return;
    }
    FindRowSteps();
    FindColumnStalls();
    int target = RowOf(0), a = 0, shift = ColOf(0);
    const int* rowStep = m_rowSteps.data();
    for (int stall : m_columnStalls) {  // pixels a..stall-1 move right by `shift`
      PlaceStretches(row, a, stall, shift, target, rowStep);
      a = stall;
      --shift;
    }
  }

 private:
  // Asks for the memory that rows a few on will need: the source row, and the target lines
  // they will be the first to write (a target line gathers stretches of several source rows).
  // The rows are too short for the processor to see the pattern by itself in time.
  void FetchAhead(int y, const uint8_t* row) const {
    constexpr int kRowsAhead = 6;
    if (y + kRowsAhead >= m_h) return;
    const uint8_t* ahead = row - kRowsAhead * m_srcStride;  // rows are stored bottom up
    for (int b = 0; b < m_bytes; b += 64) __builtin_prefetch(ahead + b);
    const double dyCos = (y + kRowsAhead - m_cy) * m_c;
    const int targetBytes = (m_nw + 7) / 8, shift = m_ncx - m_cx;
    for (int b = 0; b < targetBytes; b += 64) {
      // A target line is first written through the pixel of its span that lands furthest down.
      const int x = std::clamp((m_s < 0 ? b * 8 + 511 : b * 8) - shift, 0, m_w - 1);
      const int target = int(dyCos - m_rowOfX[size_t(x)] + m_ncy);
      if (unsigned(target) < unsigned(m_nh)) __builtin_prefetch(ImgGetRow(m_dst, target) + b, 1);
    }
  }

  bool HasInk(const uint8_t* row) const {
    const int full = m_w / 8;
    uint64_t ink = 0;
    int b = 0;
    for (; b + 8 <= full; b += 8) {
      uint64_t v;
      std::memcpy(&v, row + b, 8);
      ink |= v;
    }
    for (; b < full; ++b) ink |= row[b];
    if (m_w % 8) ink |= row[full] & (0xFF00u >> (m_w % 8));
    return ink != 0;
  }

  void StartRow(int y) {
    m_dySin = (y - m_cy) * m_s;
    m_dyCos = (y - m_cy) * m_c;
  }

  // Pixels x.. of a source row, left-aligned (bit 63: pixel x); at least 57 of them are read,
  // none past the row's last pixel.
  uint64_t Bits(const uint8_t* row, int x) const {
    const int byte = x >> 3;
    uint64_t word;
    if (byte + 8 <= m_srcStride) {
      std::memcpy(&word, row + byte, 8);
      word = __builtin_bswap64(word);
    } else {  // the last row in memory ends the block
      word = 0;
      for (int b = byte; b < m_bytes; ++b) word |= uint64_t(row[b]) << (56 - 8 * (b - byte));
    }
    word <<= x & 7;
    const int left = m_w - x;
    return left < 64 ? word & (~0ull << (64 - left)) : word;
  }

  // Summed in the order of the mapping's formula, so ties round the same way everywhere.
  int ColOf(int x) const { return int(m_colOfX[size_t(x)] + m_dySin + m_ncx); }
  int RowOf(int x) const { return int(m_dyCos - m_rowOfX[size_t(x)] + m_ncy); }

  // m_rowSteps: every x of the row whose target row differs from its left neighbour's, then
  // m_w.
  void FindRowSteps() {
    const int first = RowOf(0), count = std::abs(RowOf(m_w - 1) - first);
    m_rowSteps.resize(size_t(count) + 1);
    m_rowSteps[size_t(count)] = m_w;
    if (!count) return;
    // The target row is (dyCos + ncy) - (x - cx) s truncated, which is flooring from row 0 on.
    // It leaves row r where that crosses r going up (sin > 0) or r + 1 going down; the
    // crossings lie 1 / |sin| apart, and are followed here in fixed point.
    const int levelStep = m_s > 0 ? -1 : 1, level0 = m_s > 0 ? first : first + 1;
    const int lowestLevel = m_s > 0 ? level0 - (count - 1) : level0;
    const double at0 = m_cx + (m_dyCos + m_ncy - level0) * m_perRow;
    bool doubtful = lowestLevel < 1 || !(at0 >= 0 && at0 < m_w);  // truncation is not flooring
    if (!doubtful) {
      int64_t at = std::llround(std::ldexp(at0, kFixedBits));
      // A fraction within the room of either whole pixel, less the room, falls outside
      // [0, 1 - 2 room). Locals, so that the stores cannot alias them.
      const int64_t room = m_rowRoomFixed, advance = m_rowStepFixed;
      const uint64_t clear = uint64_t(kFixedFraction + 1 - 2 * room);
      int* steps = m_rowSteps.data();
      bool nearWhole = false;
      for (int k = 0; k < count; ++k, at += advance) {
        nearWhole |= uint64_t((at & kFixedFraction) - room) >= clear;
        steps[k] = int(at >> kFixedBits) + 1;
      }
      doubtful = nearWhole || steps[count - 1] >= m_w;
    }
    if (!doubtful) return;
    // Settle the doubtful ones by evaluating the mapping.
    int previous = 0;
    for (int k = 0; k < count; ++k) {
      const int level = level0 + k * levelStep;
      const double at = m_cx + (m_dyCos + m_ncy - level) * m_perRow;
      const double part = at - std::floor(at);
      int step = int(std::floor(at)) + 1;
      if (level < 1 || !(at >= 0 && at < m_w) || part <= m_rowRoom || part >= 1 - m_rowRoom || step <= previous) {
        const int row = first + k * (m_s > 0 ? -1 : 1);
        step = FirstChange([&](int x) { return RowOf(x) != row; }, previous, m_w, std::floor(at) + 1);
      }
      m_rowSteps[size_t(k)] = previous = step;
    }
  }

  // m_columnStalls: every x of the row whose target column is not one more than its left
  // neighbour's, then m_w.
  void FindColumnStalls() {
    m_columnStalls.clear();
    // The column less x is (dySin + ncx - cx c) - x (1 - c) floored from column 0 on; it falls
    // below d past (dySin + ncx - cx c - d) / (1 - c).
    const double start = m_dySin + m_ncx - m_cx * m_c;
    for (int x = 0, shift = ColOf(0); x < m_w; --shift) {
      const double at = (start - shift) * m_perColumn;
      int stall = -1;
      if (x + shift >= 1) {
        if (at - m_columnRoom >= m_w) break;
        const int whole = at < m_w ? int(at) : -1;
        const double part = at - whole;
        if (whole >= x && part > m_columnRoom && part < 1 - m_columnRoom) stall = whole + 1;
      }
      if (stall < 0) {
        stall = FirstChange([&](int k) { return ColOf(k) - k != shift; }, x, m_w,
                            std::min(std::floor(at) + 1, double(m_w)));
      }
      if (stall >= m_w) break;
      m_columnStalls.push_back(stall);
      x = stall;
    }
    m_columnStalls.push_back(m_w);
  }

  // Places pixels a..end-1 of a source row, which all move right by `shift`: stretch by
  // stretch, from `target`, the target row of pixel a, and `rowStep`, the next row step.
  void PlaceStretches(const uint8_t* row, int a, int end, int shift, int& target, const int*& rowStep) const {
    const int step = m_s > 0 ? -1 : 1;
    uint8_t* const top = ImgGetRow(m_dst, 0);
    // Stretches from `first` on that end by `limit` lie within the frame's columns, and every
    // word read and written for them lies within its row.
    const int first = std::max(0, -shift);
    const int limit =
        int(std::min<ptrdiff_t>({end, m_nw - shift, 8 * (m_srcStride - 8) + 8, 8 * (m_dstStride - 8) + 8 - shift}));
    while (a < end) {
      if (a >= first && unsigned(target) < unsigned(m_nh)) {
        // As many as stay within those bounds and land within the frame's rows at once.
        const int rows = step > 0 ? m_nh - target : target + 1;
        const int* last = std::upper_bound(
            rowStep, rowStep + std::min<ptrdiff_t>(rows, m_rowSteps.data() + m_rowSteps.size() - rowStep), limit);
        if (const int count = int(last - rowStep)) {
          MoveStretches(row, top - ptrdiff_t(target) * m_dstStride, -step * m_dstStride, rowStep, count, a, shift);
          a = rowStep[count - 1];
          rowStep = last;
          target += step * count;
          continue;
        }
      }
      const int b = std::min(*rowStep, end);
      if (unsigned(target) < unsigned(m_nh)) {
        uint8_t* out = ImgGetRow(m_dst, target);
        for (int x = a; x < b; x += 57) PlaceStretch(out, Bits(row, x), x, std::min(b, x + 57), shift);
      }
      if (b == *rowStep) {
        target += step;
        ++rowStep;
      }
      a = b;
    }
  }

  // ORs the stretches a..steps[0], steps[0]..steps[1], ... (count of them) of a source row into
  // the target rows from `out` on, each `advance` bytes on from the one before, pixel x at
  // column x + shift. Nothing is checked: the caller has.
  static void MoveStretches(const uint8_t* row, uint8_t* out, ptrdiff_t advance, const int* steps, int count, int a,
                            int shift) {
    for (int i = 0; i < count; ++i, out += advance) {
      const int b = steps[i];
      for (int x = a; x < b; x += 57) {  // one word read holds 57 pixels from any bit of a byte
        uint64_t bits;
        std::memcpy(&bits, row + (x >> 3), 8);
        bits = (__builtin_bswap64(bits) << (x & 7)) & (~0ull << (64 - std::min(57, b - x)));
        const int col = x + shift;
        uint64_t v;
        std::memcpy(&v, out + (col >> 3), 8);
        v |= __builtin_bswap64(bits >> (col & 7));
        std::memcpy(out + (col >> 3), &v, 8);
      }
      a = b;
    }
  }

  // ORs pixels a..b-1 of `bits` (bit 63: pixel a) into the target row at columns from a +
  // shift, within the frame.
  void PlaceStretch(uint8_t* out, uint64_t bits, int a, int b, int shift) const {
    int col = a + shift;
    if (col < 0) {
      if (-col >= b - a) return;
      bits <<= -col;
      a -= col;
      col = 0;
    }
    b = std::min(b, m_nw - shift);
    if (a >= b) return;
    const int count = b - a;
    const uint64_t high = (bits & (~0ull << (64 - count))) >> (col & 7);
    out += col >> 3;
    if ((col >> 3) + 8 <= m_dstStride) {
      uint64_t v;
      std::memcpy(&v, out, 8);
      v |= __builtin_bswap64(high);
      std::memcpy(out, &v, 8);
    } else {  // near the end of the last row in memory: only the bytes that hold the stretch
      for (int i = 0; i <= ((col & 7) + count - 1) >> 3; ++i) out[i] |= uint8_t(high >> (56 - 8 * i));
    }
  }

  // Steep angles: each black pixel by its own mapping.
  void MapPixels(const uint8_t* row) {
    for (int x0 = 0; x0 < m_w; x0 += 57) {
      uint64_t word = Bits(row, x0) & (~0ull << 7);
      while (word) {
        const int k = std::countl_zero(word);
        const int x = x0 + k, col = ColOf(x), target = RowOf(x);
        if (col >= 0 && col < m_nw && target >= 0 && target < m_nh) {
          ImgGetRow(m_dst, target)[col >> 3] |= uint8_t(0x80 >> (col & 7));
        }
        word &= ~(1ull << (63 - k));
      }
    }
  }

  EngineImage* m_dst;
  int m_h;
  ptrdiff_t m_dstStride, m_srcStride;
  int m_w, m_bytes, m_cx, m_cy, m_nw, m_nh, m_ncx, m_ncy;
  double m_c, m_s;
  bool m_stretches;
  std::vector<double> m_colOfX, m_rowOfX;
  // Pixels per row step and per column stall, and how near a whole pixel a computed stretch
  // end may fall before it is evaluated instead.
  double m_perRow = 0, m_perColumn = 0, m_rowRoom = 0, m_columnRoom = 0;
  int64_t m_rowStepFixed = 0, m_rowRoomFixed = 0;
  // The source row being mapped and where its stretches end.
  double m_dySin = 0, m_dyCos = 0;
  std::vector<int> m_rowSteps, m_columnStalls;
};

}  // namespace

int ForwardMap(EngineImage* dst, const EngineImage* src, double c, double s, int nw, int nh) {
  int rc = ImgInit(dst, nh, nw, kPixBilevel);
  if (rc != kImgOk) return rc;
  ForwardMapper mapper(dst, src, c, s);
  for (int y = 0, h = ImgGetHeight(src); y < h; ++y) mapper.MapRow(y, ImgGetRow(src, y));
  return kImgOk;
}

}  // namespace vuvoze
