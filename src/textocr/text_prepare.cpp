/*
 * Both recognising entry points skip an image without a bitmap, then share one helper that squares
 * the pixels and passes the result to a callback, which makes the engine call. The engine gets a
 * local image that ends with the helper, or the caller's own when no step replaced it.
 */
#include "textocr/text_prepare.h"

#include <functional>

#include "images/image_ops.h"
#include "images/rotate.h"

namespace vuvoze {
namespace {

// Resolutions (dpi) of pages scanned with half the vertical or horizontal resolution.
constexpr int kFullDpi = 200;
constexpr int kHalfDpi = 100;

// Brings the image to square pixels and hands the result to `read`.
void Prepare(EngineImage* img, int despeckle, const std::function<void(EngineImage&)>& read) {
  img->originX = img->originY = img->angle = 0.0;
  img->stretched = 0;
  const int xdpi = ImgGetXDpi(img), ydpi = ImgGetYDpi(img);

  EngineImage clean;
  const EngineImage* source = img;
  // A failed despeckle is not fatal: `source` stays on the original image.
  if (despeckle && Despeckle(&clean, img) == kImgOk) source = &clean;

  if (xdpi == kFullDpi && ydpi == kHalfDpi) {
    EngineImage stretched;
    // On failure the engine is not run, though the entry points still return kImgOk.
    if (Stretch(&stretched, source) != kImgOk) return;
    ImgSetYPelsPerMeter(&stretched, ImgGetXPelsPerMeter(&stretched));
    read(stretched);
  } else if (xdpi == kHalfDpi && ydpi == kFullDpi) {
    EngineImage turned, stretched, back;
    // Stretch adds rows only, so the page is turned first: 850 x 2200 pixels become 2200 x 850,
    // then 2200 x 1700, and turned back 1700 x 2200.
    if (Rotate(&turned, source, 90.0, 1) != kImgOk || Stretch(&stretched, &turned) != kImgOk ||
        Rotate(&back, &stretched, -90.0, 1) != kImgOk) {
      return;
    }
    ImgSetXPelsPerMeter(&back, ImgGetYPelsPerMeter(&back));
    read(back);
  } else if (source != img) {
    read(clean);
  } else {
    read(*img);
  }
}

}  // namespace

int RecognizeTextImage(EngineImage* img, int despeckle, ITextEngine& engine) {
  if (!img || !img->dib) return kImgOk;
  Prepare(img, despeckle, [&](EngineImage& page) { engine.RecognizePageText(page); });
  return kImgOk;
}

int RecognizeTextImageEx(EngineImage* img, int despeckle, int progressStart, int progressEnd, ITextEngine& engine) {
  if (!img || !img->dib) return kImgOk;
  Prepare(img, despeckle, [&](EngineImage& zone) { engine.FindSkewing(zone, progressStart, progressEnd); });
  return kImgOk;
}

int RecognizeTextImageArea(EngineImage* img, int despeckle, ITextEngine& engine) {
  return RecognizeTextImageEx(img, despeckle, 0, 100, engine);
}

}  // namespace vuvoze
