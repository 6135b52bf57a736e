// Rotation of engine images: exact quarter and half turns, forward mapping of black pixels
// for bilevel pages, inverse mapping for the rest.
#include "images/rotate.h"

#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

#include "images/forward_map.h"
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
      // The last byte may reach past the width; its spare bits must not be reported as pixels, or
      // callers would compute positions outside their target. With w = 10 the second byte holds
      // only pixels 8 and 9.
      if (b == bytes - 1) v &= LastByteMask(w);
      while (v) {
        // The byte sits in the low 8 bits of a 32-bit value, hence the 24. For v = 0x28 there are
        // 26 leading zeros, so k = 2. The loop condition keeps v non-zero, which __builtin_clz
        // requires.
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
  // Height and width change places: the new image has w rows of h pixels.
  int rc = ImgInit(dst, w, h, type);
  if (rc != kImgOk) return rc;
  // In a source 4 wide and 3 high, the top right pixel (3, 0) goes to (0, 0) counterclockwise, and
  // the top left pixel (0, 0) goes to (2, 0) clockwise.
  auto target = [&](int x, int y) { return counterclockwise ? std::pair{y, w - 1 - x} : std::pair{h - 1 - y, x}; };
  if (type == kPixBilevel) {
    // Only black pixels are written, so this relies on the new rows starting out all zero.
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
      // With no spare bits at the row's end, the row can be mirrored by taking the bytes backwards
      // and reversing the bits in each. At other widths the spare bits would land at the front of
      // the row, so those go pixel by pixel.
      const int bytes = w / 8;
      for (int b = 0; b < bytes; ++b) d[b] = ReverseBits(s[bytes - 1 - b]);
    } else {
      for (int x = 0; x < w; ++x)
        if (GetBit(s, w - 1 - x)) SetBit(d, x);
    }
  }
  return kImgOk;
}

// Length of one side of the box that holds the turned picture, to the nearest pixel. For 200 by
// 100 at 30 degrees the width is int(100 * 0.5 + 200 * 0.866 + 0.5) = 223. The absolute values
// make the direction of the turn irrelevant.
int NewSize(int along, int across, double c, double s) {
  return int(across * std::fabs(s) + along * std::fabs(c) + 0.5);
}

// Inverse mapping: every new pixel takes the source pixel it comes from; turns the picture
// clockwise. Pixels from outside the source get the fill (white for fill != 0).
int InverseMap(EngineImage* dst, const EngineImage* src, int type, double c, double s, int nw, int nh, int fill) {
  const int w = ImgGetWidth(src), h = ImgGetHeight(src);
  int rc = ImgInit(dst, nh, nw, type);
  if (rc != kImgOk) return rc;
  const int l = nw / 2, hh = nh / 2, m = w / 2, r = h / 2;
  // The parts of the formula that depend only on the column are computed once here; each row then
  // adds its own part, bx and by.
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
  // dst is set up afresh before the source pixels are read, so the two must be different images.
  if (!dst || !src || dst == src) return kImgBadArgument;
  const int type = ImgGetPixelType(src);
  if (type != kPixBilevel && type != kPixGrey8) {
    PrintMessage("Rotate", 1, "Image type not supported");
    return kImgBadArgument;
  }
  // A single step is enough for one turn too many: 270 becomes -90 and -180 becomes 180, so both
  // reach the exact cases below.
  if (angle > 180.0) {
    angle -= 360.0;
  } else if (angle <= -180.0) {
    angle += 360.0;
  }
  const int w = ImgGetWidth(src), h = ImgGetHeight(src);
  int rc;
  double theta, dx, dy;
  // For the exact turns, dx, dy and theta describe x' = x cos + y sin + dx and y' = y cos - x sin
  // + dy, measured at pixel edges. At 90 degrees this gives x' = y and y' = w - x.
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
      // At very small angles the frame does not grow and the pixels are copied as they are: 100 by
      // 100 at 0.1 degrees gives int(100.67) = 100 on both sides.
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
  // The turn is made in a separate image, so img keeps its old contents when Rotate fails.
  if (!img || Rotate(&turned, img, angle, 1) != kImgOk) return kImgFailed;
  *img = std::move(turned);
  if (angle == 90 || angle == -90) {
    // Rotate copies the resolutions unchanged, but after a quarter turn the old rows run down the
    // page. A page of 8000 by 4000 pixels per metre must become 4000 by 8000.
    const int32_t x = ImgGetXPelsPerMeter(img);
    ImgSetXPelsPerMeter(img, ImgGetYPelsPerMeter(img));
    ImgSetYPelsPerMeter(img, x);
  }
  return kImgOk;
}

}  // namespace vuvoze
