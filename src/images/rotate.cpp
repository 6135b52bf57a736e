// Rotation of engine images: exact quarter and half turns, forward mapping of black pixels
// for bilevel pages, inverse mapping for the rest.
#include "images/rotate.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

#include "images/image_messages.h"
#include "images/image_ops.h"

namespace vuvoze {
namespace {

double Radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

// Calls f(x, y) for every black pixel of a bilevel image, skipping white bytes whole.
template <typename F>
void ForEachBlack(const EngineImage* img, F&& f) {
  const int w = ImgGetWidth(img), h = ImgGetHeight(img);
  const int bytes = (w + 7) / 8;
  for (int y = 0; y < h; ++y) {
    const uint8_t* row = ImgGetRow(img, y);
    for (int b = 0; b < bytes; ++b) {
      unsigned v = row[b];
      if (b == bytes - 1) v &= LastByteMask(w);
      while (v) {
        const int k = __builtin_clz(v) - 24;  // leftmost set bit of the byte
        f(b * 8 + k, y);
        v &= ~(0x80u >> k);
      }
    }
  }
}

// Quarter turn: counterclockwise maps source (x, y) to (y, W - 1 - x), clockwise to
// (H - 1 - y, x).
int QuarterTurn(EngineImage* dst, const EngineImage* src, int type, bool counterclockwise) {
  const int w = ImgGetWidth(src), h = ImgGetHeight(src);
  int rc = ImgInit(dst, w, h, type);
  if (rc != kImgOk) return rc;
  auto target = [&](int x, int y) { return counterclockwise ? std::pair{y, w - 1 - x} : std::pair{h - 1 - y, x}; };
  if (type == kPixBilevel) {
    ForEachBlack(src, [&](int x, int y) {
      auto [nx, ny] = target(x, y);
      SetBit(ImgGetRow(dst, ny), nx);
    });
  } else {
    for (int y = 0; y < h; ++y) {
      const uint8_t* row = ImgGetRow(src, y);
      for (int x = 0; x < w; ++x) {
        auto [nx, ny] = target(x, y);
        ImgGetRow(dst, ny)[nx] = row[x];
      }
    }
  }
  return kImgOk;
}

int HalfTurn(EngineImage* dst, const EngineImage* src, int type) {
  const int w = ImgGetWidth(src), h = ImgGetHeight(src);
  int rc = ImgInit(dst, h, w, type);
  if (rc != kImgOk) return rc;
  for (int y = 0; y < h; ++y) {
    const uint8_t* s = ImgGetRow(src, h - 1 - y);
    uint8_t* d = ImgGetRow(dst, y);
    if (type == kPixGrey8) {
      for (int x = 0; x < w; ++x) d[x] = s[w - 1 - x];
    } else if (w % 8 == 0) {
      const int bytes = w / 8;
      for (int b = 0; b < bytes; ++b) d[b] = ReverseBits(s[bytes - 1 - b]);
    } else {
      for (int x = 0; x < w; ++x)
        if (GetBit(s, w - 1 - x)) SetBit(d, x);
    }
  }
  return kImgOk;
}

int NewSize(int along, int across, double c, double s) {
  return int(across * std::fabs(s) + along * std::fabs(c) + 0.5);
}

// Forward mapping: every black source pixel sets the pixel it lands on; turns the picture
// counterclockwise. Pixels the mapping misses stay white.
//
// Along a source row the target row moves by sin per pixel and the target column grows by cos.
// For 0 < cos < 1 both are monotone in x and the column grows by 0 or 1 a step, so a row splits
// into stretches that land side by side on one target row: a stretch ends where the row changes
// or the column stands still. Each stretch is found by a galloping search and copied as a block
// of bits, never a pixel at a time; other angles place every black pixel alone. Either way each
// pixel lands exactly where its own mapping says.
class ForwardMapper {
 public:
  ForwardMapper(EngineImage* dst, const EngineImage* src, double c, double s)
      : m_dst(dst), m_nw(ImgGetWidth(dst)), m_nh(ImgGetHeight(dst)), m_c(c), m_s(s) {
    const int w = ImgGetWidth(src), cx = w / 2;
    m_cy = ImgGetHeight(src) / 2;
    m_ncx = m_nw / 2;
    m_ncy = m_nh / 2;
    m_colOfX.resize(size_t(w));
    m_rowOfX.resize(size_t(w));
    for (int x = 0; x < w; ++x) {
      m_colOfX[size_t(x)] = (x - cx) * c;
      m_rowOfX[size_t(x)] = (x - cx) * s;
    }
    m_stretches = c > 0.0 && c < kStretchMaxCos;
    // A stretch is about 1 / |sin| pixels long (the row changes that often).
    m_guess = std::clamp(int(1.0 / std::max(std::fabs(s), 1e-6)), 1, std::max(1, w));
  }

  bool Stretches() const { return m_stretches; }

  void StartRow(int y) {
    m_dySin = (y - m_cy) * m_s;
    m_dyCos = (y - m_cy) * m_c;
  }

  // Places pixel x of the current row.
  void PlacePixel(int x) {
    const int row = RowOf(x), col = ColOf(x);
    if (row >= 0 && row < m_nh && col >= 0 && col < m_nw) SetBit(ImgGetRow(m_dst, row), col);
  }

  // Places the black pixels of source row `bits`, `w` pixels wide, stretch by stretch.
  void PlaceRow(const uint8_t* bits, int w) {
    for (int x0 = 0; x0 < w;) {
      const int x1 = StretchEnd(x0, w);
      const int row = RowOf(x0);
      if (row >= 0 && row < m_nh) {
        // Clip the stretch to the target's columns.
        const int col0 = ColOf(x0);
        const int a = x0 + std::max(0, -col0), b = std::min(x1, x0 + (m_nw - col0));
        if (a < b) OrBits(ImgGetRow(m_dst, row), col0 + (a - x0), bits, a, b - a);
      }
      x0 = x1;
    }
  }

 private:
  static constexpr double kStretchMaxCos = 1.0 - 1e-9;  // the column must step 0 or 1, never 2
  // Bits moved at a time: a chunk shifted by up to 7 still fits in 64 bits.
  static constexpr int kChunkBits = 56;

  // Summed in the order of the mapping's formula, so ties round the same way everywhere.
  int ColOf(int x) const { return int(m_colOfX[size_t(x)] + m_dySin + m_ncx); }
  int RowOf(int x) const { return int(m_dyCos - m_rowOfX[size_t(x)] + m_ncy); }

  // The end (exclusive) of the stretch starting at x0. Whether x belongs to it is true on a
  // prefix of x (both the row and column - x are monotone), so a galloping search finds it.
  int StretchEnd(int x0, int w) const {
    const int row = RowOf(x0), shift = ColOf(x0) - x0;
    auto inside = [&](int x) { return RowOf(x) == row && ColOf(x) - x == shift; };
    int lo = x0, step = m_guess;  // inside(lo) holds
    int hi = w;                   // the first x known outside, or w
    while (true) {
      const int probe = lo + step;
      if (probe >= hi) break;
      if (inside(probe)) {
        lo = probe;
        step *= 2;
      } else {
        hi = probe;
        break;
      }
    }
    while (hi - lo > 1) {
      const int mid = lo + (hi - lo) / 2;
      (inside(mid) ? lo : hi) = mid;
    }
    return hi;
  }

  // The n bits of src from bit x, most significant first, in the top bits of the result
  // (n <= kChunkBits).
  static uint64_t LoadBits(const uint8_t* src, int x, int n) {
    const int bytes = ((x & 7) + n + 7) >> 3;
    uint64_t v = 0;
    for (int k = 0; k < bytes; ++k) v |= uint64_t(src[(x >> 3) + k]) << (56 - 8 * k);
    return (v << (x & 7)) & (~uint64_t(0) << (64 - n));
  }

  // ORs n bits of src from bit x into dst from bit col.
  static void OrBits(uint8_t* dst, int col, const uint8_t* src, int x, int n) {
    while (n > 0) {
      const int k = std::min(n, kChunkBits);
      const uint64_t v = LoadBits(src, x, k);
      if (v) {
        const uint64_t shifted = v >> (col & 7);
        const int bytes = ((col & 7) + k + 7) >> 3;
        uint8_t* out = dst + (col >> 3);
        for (int b = 0; b < bytes; ++b) out[b] |= uint8_t(shifted >> (56 - 8 * b));
      }
      x += k;
      col += k;
      n -= k;
    }
  }

  EngineImage* m_dst;
  int m_nw, m_nh, m_cy = 0, m_ncx = 0, m_ncy = 0, m_guess = 1;
  double m_c, m_s, m_dySin = 0, m_dyCos = 0;
  bool m_stretches = false;
  std::vector<double> m_colOfX, m_rowOfX;
};

// Whether a row has any black pixel among its first w.
bool RowHasInk(const uint8_t* row, int w) {
  const int full = w / 8;
  for (int b = 0; b < full; ++b)
    if (row[b]) return true;
  return (w & 7) && (row[full] & LastByteMask(w));
}

int ForwardMap(EngineImage* dst, const EngineImage* src, double c, double s, int nw, int nh) {
  const int w = ImgGetWidth(src), h = ImgGetHeight(src);
  int rc = ImgInit(dst, nh, nw, kPixBilevel);
  if (rc != kImgOk) return rc;
  ForwardMapper mapper(dst, src, c, s);
  if (!mapper.Stretches()) {
    int current = -1;
    ForEachBlack(src, [&](int x, int y) {
      if (y != current) mapper.StartRow(current = y);
      mapper.PlacePixel(x);
    });
    return kImgOk;
  }
  for (int y = 0; y < h; ++y) {
    const uint8_t* row = ImgGetRow(src, y);
    if (!RowHasInk(row, w)) continue;
    mapper.StartRow(y);
    mapper.PlaceRow(row, w);
  }
  return kImgOk;
}

// Inverse mapping: every new pixel takes the source pixel it comes from; turns the picture
// clockwise. Pixels from outside the source get the fill (white for fill != 0).
int InverseMap(EngineImage* dst, const EngineImage* src, int type, double c, double s, int nw, int nh, int fill) {
  const int w = ImgGetWidth(src), h = ImgGetHeight(src);
  int rc = ImgInit(dst, nh, nw, type);
  if (rc != kImgOk) return rc;
  const int l = nw / 2, hh = nh / 2, m = w / 2, r = h / 2;
  std::vector<double> xOfCol(static_cast<size_t>(nw)), yOfCol(static_cast<size_t>(nw));
  for (int col = 0; col < nw; ++col) {
    xOfCol[size_t(col)] = (col - l) * c;
    yOfCol[size_t(col)] = (col - l) * s;
  }
  const uint8_t outsideGrey = fill ? 255 : 0;
  const bool outsideBlack = !fill;
  for (int row = 0; row < nh; ++row) {
    const int a = row - hh;
    // Summed in the order of the mapping's formula, so ties round the same way everywhere.
    const double bx = m + a * s;
    const double by = r + a * c;
    uint8_t* d = ImgGetRow(dst, row);
    for (int col = 0; col < nw; ++col) {
      const int x = int(bx + xOfCol[size_t(col)] + 0.5);
      const int y = int(by - yOfCol[size_t(col)] + 0.5);
      const bool inside = x >= 0 && x < w && y >= 0 && y < h;
      if (type == kPixGrey8) {
        d[col] = inside ? ImgGetRow(src, y)[x] : outsideGrey;
      } else if (inside ? GetBit(ImgGetRow(src, y), x) : outsideBlack) {
        SetBit(d, col);
      }
    }
  }
  return kImgOk;
}

}  // namespace

int Rotate(EngineImage* dst, const EngineImage* src, double angle, int fill) {
  PrintMessage("Rotate", 3, "Rotation d'image d'un angle = %f", angle);
  if (!dst || !src || dst == src) return kImgBadArgument;
  const int type = ImgGetPixelType(src);
  if (type != kPixBilevel && type != kPixGrey8) {
    PrintMessage("Rotate", 1, "Image type not supported");
    return kImgBadArgument;
  }
  if (angle > 180.0) {
    angle -= 360.0;
  } else if (angle <= -180.0) {
    angle += 360.0;
  }
  const int w = ImgGetWidth(src), h = ImgGetHeight(src);
  int rc;
  double theta, dx, dy;
  if (angle == 90.0) {
    rc = QuarterTurn(dst, src, type, true);
    theta = std::numbers::pi / 2;
    dx = 0;
    dy = w;
  } else if (angle == -90.0) {
    rc = QuarterTurn(dst, src, type, false);
    theta = -std::numbers::pi / 2;
    dx = h;
    dy = 0;
  } else if (angle == 180.0) {
    rc = HalfTurn(dst, src, type);
    theta = std::numbers::pi;
    dx = w;
    dy = h;
  } else if (angle == 0.0) {
    return CopyImage(dst, src);
  } else {
    theta = Radians(angle);
    const double c = std::cos(theta), s = std::sin(theta);
    const int nw = NewSize(w, h, c, s), nh = NewSize(h, w, c, s);
    if (type == kPixBilevel && fill) {
      const int cx = w / 2, cy = h / 2;
      dx = nw / 2 - cx * c - cy * s;
      dy = nh / 2 - cy * c + cx * s;
      rc = (nw == w && nh == h) ? CopyImage(dst, src) : ForwardMap(dst, src, c, s, nw, nh);
    } else {
      const int l = nw / 2, hh = nh / 2, m = w / 2, r = h / 2;
      dx = l - m * c - r * s;
      dy = hh - r * c + m * s;
      rc = InverseMap(dst, src, type, c, s, nw, nh, fill);
    }
  }
  if (rc != kImgOk) return rc;
  ImgCopyResolution(dst, src);
  ImgTrackTransform(src, dst, dx, dy, theta);
  return kImgOk;
}

int RotateImage(EngineImage* img, int angle) {
  EngineImage turned;
  if (!img || Rotate(&turned, img, angle, 1) != kImgOk) return kImgFailed;
  *img = std::move(turned);
  if (angle == 90 || angle == -90) {
    const int32_t x = ImgGetXPelsPerMeter(img);
    ImgSetXPelsPerMeter(img, ImgGetYPelsPerMeter(img));
    ImgSetYPelsPerMeter(img, x);
  }
  return kImgOk;
}

}  // namespace vuvoze
