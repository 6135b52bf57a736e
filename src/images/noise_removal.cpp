// Removal of isolated black specks from bilevel pages.
//
// A black pixel is judged on the source alone (changes go to the copy, so the order of the
// scan does not matter): its near count is the number of black pixels among its 8 neighbours,
// its wide count the number among the 24 others of the 5 x 5 square around it. It is cleared
// when the near count is 0, or when both counts are at most kSpeckMaxNeighbours: a single dot
// and a 2 x 2 square go, a 2 x 3 block and any stroke stay. Pixels outside the image count as
// white, and pixels near the edges are judged by the same rule as the others.
#include "images/image_messages.h"
#include "images/image_ops.h"

namespace vuvoze {
namespace {

constexpr int kSpeckMaxNeighbours = 3;

}  // namespace

int Despeckle(EngineImage* dst, const EngineImage* src) {
  if (!dst || !src || dst == src || ImgGetPixelType(src) != kPixBilevel) {
    PrintMessage("Despeckle", 1, "Image type not supported");
    return kImgBadArgument;
  }
  int rc = CopyImage(dst, src);
  if (rc != kImgOk) {
    PrintMessage("Despeckle", 1, "Pb copy image");
    return rc;
  }
  const int w = ImgGetWidth(src), h = ImgGetHeight(src);
  auto black = [&](int x, int y) { return x >= 0 && y >= 0 && x < w && y < h && GetBit(ImgGetRow(src, y), x); };
  for (int y = 0; y < h; ++y) {
    const uint8_t* row = ImgGetRow(src, y);
    for (int b = 0; b * 8 < w; ++b) {
      if (!row[b]) continue;
      for (int x = b * 8; x < b * 8 + 8 && x < w; ++x) {
        if (!GetBit(row, x)) continue;
        int near = 0, wide = 0;
        for (int dy = -2; dy <= 2; ++dy) {
          for (int dx = -2; dx <= 2; ++dx) {
            if ((dx == 0 && dy == 0) || !black(x + dx, y + dy)) continue;
            ++wide;
            if (dx >= -1 && dx <= 1 && dy >= -1 && dy <= 1) ++near;
          }
        }
        if (near == 0 || (near <= kSpeckMaxNeighbours && wide <= kSpeckMaxNeighbours)) {
          ClearBit(ImgGetRow(dst, y), x);
        }
      }
    }
  }
  return kImgOk;
}

}  // namespace vuvoze
