#include "textocr/standin_reader.h"

#include <algorithm>
#include <cmath>

#include "textocr/char_grid.h"
#include "textocr/char_result.h"

namespace vuvoze::textocr {
namespace {

// Shares of the line height (base minus top line).
constexpr double kHighTop = 0.2;      // a top this close to the top line reaches it
constexpr double kDeepBottom = 0.12;  // a bottom this far below the base line descends
constexpr double kWideHigh = 0.6;     // wider than this: a wide capital
constexpr double kWideShort = 0.9;    // wider than this: a wide short letter
constexpr double kTooTall = 1.6;      // taller than this: no character
// Marks: at most a third of the line high, and narrow against the pitch.
constexpr int kMarkHeightDivisor = 3;
constexpr double kMarkPitchFixed = 3.0;
constexpr double kMarkPitchProportional = 2.5;
constexpr int kTinyMark = 4;  // pixels: a mark this small in both sides is a dot
// Scores.
constexpr double kBestFit = 0.9;
constexpr double kMisfitWeight = 2.0;  // score lost per line height of misfit
constexpr double kFloorScore = 0.02;
constexpr double kTooWidePitches = 3.0;  // proportional lines: wider than this many pitches
constexpr double kFixedTooWide = 1.25;   // fixed-pitch lines
constexpr double kSolidInk = 0.9;        // a shape this full of ink is a blot
constexpr int kSolidMinSide = 4;
constexpr double kBlotFactor = 0.05;
// Italic: a word needs this many shapes for its slant to be measured.
constexpr int kSlantMinShapes = 3;
// The word score never reaches 0, which would end the line.
constexpr double kMinWordScore = 0.01;

}  // namespace

void StandInReader::ClassifyShape(Shape* shape, double* topLine, double* baseLine, bool fixedPitch, double pitch) {
  CharResult* r = EnsureCharResult(shape);
  if (!r) return;
  const double p = *topLine, q = *baseLine;
  const double lineHeight = std::max(1.0, q - p);
  const int w = shape->right - shape->left + 1, h = shape->bottom - shape->top + 1;
  const double relTop = (shape->top - p) / lineHeight, relBottom = (shape->bottom - q) / lineHeight;
  const double markPitch = fixedPitch ? kMarkPitchFixed : kMarkPitchProportional;
  const bool mark =
      (kMarkHeightDivisor * h <= lineHeight && pitch >= markPitch * w) || (h <= kTinyMark && w <= kTinyMark);
  char c;
  double misfit = 0.0;
  if (mark) {
    if (std::fabs(shape->top - q) > std::fabs(shape->top - p)) {
      c = kStandInQuote;
      misfit = std::max(0.0, relTop - kHighTop);
    } else if (relBottom > kDeepBottom) {
      c = kStandInComma;
    } else {
      c = kStandInDot;
      misfit = std::fabs(relBottom);
    }
  } else if (2 * h <= lineHeight) {
    c = kStandInDash;
    misfit = std::max(0.0, std::fabs((shape->top + shape->bottom) / 2.0 - (p + q) / 2.0) / lineHeight - 0.25);
  } else {
    const bool high = relTop<kHighTop, deep = relBottom> kDeepBottom;
    if (high && deep) {
      c = kStandInTall;
      misfit = std::max(0.0, relTop);
    } else if (high) {
      c = w > kWideHigh * lineHeight ? kStandInWideHigh : kStandInHigh;
      misfit = std::fabs(relTop) + std::fabs(relBottom);
    } else if (deep) {
      c = kStandInDeep;
    } else {
      c = w > kWideShort * lineHeight ? kStandInWideShort : kStandInShort;
      misfit = std::fabs(relBottom);
    }
  }
  double score = kBestFit - kMisfitWeight * misfit;
  if (h > kTooTall * lineHeight) score *= kBlotFactor;
  if (pitch > 0) {
    if (fixedPitch && w > kFixedTooWide * pitch)
      score /= std::max(1.0, 20.0 * (w - pitch)) * std::max(1.0, 20.0 * (w - pitch));
    if (!fixedPitch && w > kTooWidePitches * pitch) score /= (w / pitch) * (w / pitch);
  }
  if (w >= kSolidMinSide && h >= kSolidMinSide && shape->pointCount > kSolidInk * w * h) score *= kBlotFactor;
  score = std::clamp(score, kFloorScore, kBestFit);
  *r = CharResult{};
  r->character = uint8_t(c);
  r->topLine = p;
  r->baseLine = q;
  r->bestScore = r->currentScore = score;
  const int cls = CharClassIndex(uint8_t(c));
  if (cls >= 0) r->scores[cls] = score;
}

double StandInReader::WordOcr(WordRequest& request) {
  ShapeList* word = request.word;
  double sum = 0.0;
  for (int i = 0; i < word->count; ++i) {
    const CharResult* r = GetCharResult(word->items[i]);
    sum += r ? r->currentScore : 0.0;
  }
  request.unknown = false;
  request.italic = false;
  if (word->count >= kSlantMinShapes) {
    if (const EngineImage* img = GetListImg(word)) request.italic = IsWordSlanted(img) == 1;
  }
  return std::max(kMinWordScore, word->count ? sum / word->count : 0.0);
}

}  // namespace vuvoze::textocr
