// Rotation of engine images: exact quarter and half turns, forward mapping of black pixels
// for bilevel pages, inverse mapping for the rest.
#include "images/rotate.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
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
// Both are monotone in x and, for 0 < cos < 1, the column grows by 0 or 1 a step; so when the
// first and last pixel of a run within a byte land on the same row as many columns apart as
// they are, every pixel between does too, and the run is placed whole. A run that does not is
// halved until it does (or is one pixel); steeper angles check every pixel. Either way each
// pixel lands exactly where its own mapping says.
static_assert(std::endian::native == std::endian::little, "the ink scan reads rows as little-endian words");

class ForwardMapper {
 public:
  ForwardMapper(EngineImage* dst, const EngineImage* src, double c, double s)
      : m_dst(dst),
        m_top(ImgGetRow(dst, 0)),
        m_stride(dst->stride),
        m_nw(ImgGetWidth(dst)),
        m_nh(ImgGetHeight(dst)),
        m_c(c),
        m_s(s) {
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
    m_runs = c > 0.0 && c < kRunMaxCos;
  }

  void StartRow(int y) {
    m_dySin = (y - m_cy) * m_s;
    m_dyCos = (y - m_cy) * m_c;
  }

  // Places the black pixels of the source byte of pixels x0..x0 + 7.
  void PlaceByte(int x0, unsigned byte) {
    // The common case first: the whole byte lands on one row, side by side.
    const int row = RowOf(x0), col = ColOf(x0);
    if (m_runs && RowOf(x0 + 7) == row && ColOf(x0 + 7) - col == 7 && row >= 0 && row < m_nh && col >= 0 &&
        col + 8 <= m_nw) {
      // Bit 7 of the byte goes to column col: within the 16-bit window of the target bytes
      // col / 8 and col / 8 + 1 that is bit 15 - col % 8.
      const unsigned window = byte << (8 - (col & 7));
      uint8_t* out = m_top - ptrdiff_t(row) * m_stride + (col >> 3);
      out[0] |= uint8_t(window >> 8);
      if (window & 0xFF) out[1] |= uint8_t(window);  // the next byte may lie past the row's end
      return;
    }
    Place(x0, byte, 0, 4);
    Place(x0, byte, 4, 8);
  }

  // Places the black pixels among bits a..b-1 (0 = leftmost) of the source byte of pixels x0..
  void Place(int x0, unsigned byte, int a, int b) {
    const unsigned run = byte & (0xFFu >> a) & (0xFFu << (8 - b)) & 0xFFu;
    if (!run) return;
    const int row = RowOf(x0 + a), col = ColOf(x0 + a);
    const bool whole = b - a == 1 || (m_runs && RowOf(x0 + b - 1) == row && ColOf(x0 + b - 1) - col == b - 1 - a);
    if (!whole) {
      const int mid = (a + b) / 2;
      Place(x0, byte, a, mid);
      Place(x0, byte, mid, b);
    } else if (row >= 0 && row < m_nh && col >= 0 && col + (b - a) <= m_nw) {
      const unsigned window = run << (8 - (col & 7) + a);
      uint8_t* out = m_top - ptrdiff_t(row) * m_stride + (col >> 3);
      out[0] |= uint8_t(window >> 8);
      if (window & 0xFF) out[1] |= uint8_t(window);
    } else if (row >= 0 && row < m_nh) {
      for (int k = a; k < b; ++k) {
        const int nx = col + (k - a);
        if ((run & (0x80u >> k)) && nx >= 0 && nx < m_nw) SetBit(ImgGetRow(m_dst, row), nx);
      }
    }
  }

 private:
  static constexpr double kRunMaxCos = 1.0 - 1e-9;  // the column must step 0 or 1, never 2

  // Summed in the order of the mapping's formula, so ties round the same way everywhere.
  int ColOf(int x) const { return int(m_colOfX[size_t(x)] + m_dySin + m_ncx); }
  int RowOf(int x) const { return int(m_dyCos - m_rowOfX[size_t(x)] + m_ncy); }

  EngineImage* m_dst;
  uint8_t* m_top;
  ptrdiff_t m_stride;
  int m_nw, m_nh, m_cy = 0, m_ncx = 0, m_ncy = 0;
  double m_c, m_s, m_dySin = 0, m_dyCos = 0;
  bool m_runs = false;
  std::vector<double> m_colOfX, m_rowOfX;
};

int ForwardMap(EngineImage* dst, const EngineImage* src, double c, double s, int nw, int nh) {
  const int w = ImgGetWidth(src), h = ImgGetHeight(src);
  int rc = ImgInit(dst, nh, nw, kPixBilevel);
  if (rc != kImgOk) return rc;
  ForwardMapper mapper(dst, src, c, s);
  const int bytes = (w + 7) / 8, fullBytes = w / 8, wholeWords = bytes / 8;
  for (int y = 0; y < h; ++y) {
    const uint8_t* row = ImgGetRow(src, y);
    mapper.StartRow(y);
    auto placeByte = [&](int b) {
      if (b < fullBytes) {
        mapper.PlaceByte(b * 8, row[b]);
      } else if (const unsigned v = row[b] & LastByteMask(w)) {
        mapper.Place(b * 8, v, 0, w - b * 8);
      }
    };
    // Eight bytes at a time; only the bytes with ink are visited.
    for (int word = 0; word < wholeWords; ++word) {
      uint64_t v;
      std::memcpy(&v, row + 8 * word, 8);
      if (!v) continue;
      v |= v >> 4;
      v |= v >> 2;
      v |= v >> 1;
      v &= 0x0101010101010101ull;  // bit 8i set: byte i (in memory order) has ink
      while (v) {
        placeByte(8 * word + (__builtin_ctzll(v) >> 3));
        v &= v - 1;
      }
    }
    for (int b = 8 * wholeWords; b < bytes; ++b) placeByte(b);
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
