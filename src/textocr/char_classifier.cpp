/*
 * Scores a shape against the character classes and picks one. ClassifyShapeWith measures the shape
 * against the current lines, builds the network input from its grid and position features, spreads
 * the network's outputs over the classes, lets the size and position rules rework those scores,
 * and stores the best class. Last, a confident result moves the caller's lines, so the order of
 * calls matters when the same lines are passed on to the next shape.
 */
#include "textocr/char_classifier.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "textocr/char_grid.h"

namespace vuvoze::textocr {
namespace {

bool IsUpperOrDigitOrL(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == 'l'; }
bool IsAccented(uint8_t c) { return c >= 0x80; }
bool IsLetterOrDigit(uint8_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || IsAccented(c);
}

const int kApostrophe = CharClassIndex('\'');
const int kComma = CharClassIndex(',');
const int kHyphen = CharClassIndex('-');
const int kPeriod = CharClassIndex('.');

// Every class but the three marks multiplied by f; `keep` keeps one more.
void LowerAllBut(double* scores, double f, int keep) {
  for (int c = 0; c < kCharClassCount; ++c) {
    if (c == kApostrophe || c == kComma || c == kPeriod || c == keep) continue;
    scores[c] *= f;
  }
}

}  // namespace

int AspectClass(int width, int height) {
  // A ratio of exactly 1.25 or 0.85 is class 2 and exactly 1.85 is class 1; a 10 x 20 shape has
  // ratio 2 and is class 0.
  const double r = double(height) / std::max(width, 1);
  if (r > kAspectTall) return 0;
  if (r > kAspectNarrow) return 1;
  if (r < kAspectWide) return 3;
  return 2;
}

void PositionFeatures(const ShapeOnLine& s, double f[3]) {
  const double r = double(s.height) / std::max(s.width, 1);
  const double lineHeight = s.baseLine - s.topLine;
  // Zero for a square, and swapping the sides flips the sign: 10 x 20 gives 0.5, 20 x 10 gives
  // -0.5.
  f[0] = s.width <= s.height ? 1.0 - 1.0 / r : r - 1.0;
  // A degenerate line (no height) gives the largest feature rather than a division by zero.
  auto rel = [&](double d) {
    const double v = lineHeight != 0 ? d / lineHeight : (d > 0 ? kPositionFeatureCap : d < 0 ? -kPositionFeatureCap : 0);
    return std::min(v, kPositionFeatureCap);
  };
  f[1] = rel(s.top - s.topLine);
  f[2] = rel(s.bottom - s.baseLine);
}

void ApplyScoreRules(double* scores, const ShapeOnLine& s, bool english) {
  const int w = s.width, h = s.height;
  const double p = s.topLine, q = s.baseLine, L = q - p;
  if (english) {
    for (int c = kFirstAccentClass; c < kFirstAccentClass + kAccentClassCount; ++c) scores[c] *= kEnglishAccentFactor;
  }
  if (!(w > 4 * h && 4 * h <= L)) scores[kHyphen] *= kHyphenMissFactor;
  if (4 * (s.top - p) > L) {
    for (int c = 0; c < kCharClassCount; ++c)
      if (IsUpperOrDigitOrL(g_CharClasses[size_t(c)])) scores[c] *= kLowStartFactor;
  }
  const double markPitch = s.fixedPitch ? kMarkPitchFixed : kMarkPitchProportional;
  // Either test makes a mark: low and narrow against the pitch (pitch 10, proportional: up to 4
  // wide), or tiny in both directions whatever the line.
  if ((3 * h <= L && s.pitch >= markPitch * w) || (h <= kTinyMarkSide && w <= kTinyMarkSide)) {
    if (std::fabs(s.top - q) > std::fabs(s.top - p)) {
      LowerAllBut(scores, kUnlikelyFactor, -1);
      // Pulls the score toward 1, so even a class the network has no output for reaches 0.667.
      // Comma and period were not lowered and can still win with a higher network score.
      scores[kApostrophe] = (scores[kApostrophe] + 2) / 3;
    } else {
      LowerAllBut(scores, kUnlikelyFactor, -1);
      scores[kComma] = (scores[kComma] + 2) / 3;
      // A stronger pull than the comma's, so a tiny dot leans to the period: with both at 0.5, the
      // comma gets 0.833 and the period 0.9.
      if (h <= kTinyMarkSide && w <= kTinyMarkSide)
        scores[kPeriod] = (scores[kPeriod] + 4) * 0.2;
      else
        scores[kPeriod] = (scores[kPeriod] + 2) / 3;
    }
  } else if (L >= 2 * h) {
    if (L >= (5 * h) / 2 && L >= 3 * w && scores[kComma] > 0.8) scores[kComma] = (scores[kComma] + 2) / 3;
    // Shapes this low get here only when too wide for a mark. The pull also makes up for the
    // earlier hyphen penalty: 0.9 lowered to 0.09 comes back as 0.697.
    if (L >= 4 * h) {
      LowerAllBut(scores, kUnlikelyFactor, kHyphen);
      scores[kHyphen] = (scores[kHyphen] + 2) / 3;
    } else {
      for (int c = 0; c < kCharClassCount; ++c) {
        const uint8_t ch = g_CharClasses[size_t(c)];
        if (IsUpperOrDigitOrL(ch) || ch == 't' || ch == 'f') scores[c] *= kShortTallFactor;
      }
    }
  } else {
    scores[kPeriod] *= kUnlikelyFactor;
    scores[kComma] *= kUnlikelyFactor;
    scores[kApostrophe] *= kUnlikelyFactor;
    // One factor for all classes leaves the winner as it is but drops its score, which also keeps
    // a too wide shape from moving the lines. Pitch 10: a fixed-pitch width of 13 gives 1/3600, a
    // proportional width of 40 gives 1/16.
    double factor = 1.0;
    if (s.fixedPitch) {
      if (w > 1.25 * s.pitch) {
        const double d = 20.0 * (w - s.pitch);
        factor = 1.0 / (d * d);
      }
    } else if (s.pitch > 0 && w > 3 * s.pitch) {
      factor = 1.0 / ((w / s.pitch) * (w / s.pitch));
    } else if (double(w) / h > 3) {
      factor = 1.0 / (double(w) / h - 2);
    }
    if (factor != 1.0)
      for (int c = 0; c < kCharClassCount; ++c) scores[c] *= factor;
  }
}

int BestClass(const double* scores) {
  // With all scores 0 the answer is class 0, the '!'.
  int best = 0;
  for (int c = 1; c < kCharClassCount; ++c)
    if (scores[c] > scores[best]) best = c;
  return best;
}

void AdjustLines(uint8_t ch, double score, const ShapeOnLine& s, double* topLine, double* baseLine) {
  if (score <= kConfidentScore) return;
  const double p = *topLine, q = *baseLine, L = q - p;
  // These characters move both lines a quarter of the way to the shape; the branch below trusts
  // only the bottom and carries the top along, keeping the line height. Base 100 and bottom 104
  // give 101. strchr also finds the terminator, hence the test for 0.
  if (std::strchr("123467AEFHIKLMNRTfhkl", ch) && ch != 0) {
    *topLine = (3 * p + s.top) / 4;
    *baseLine = (3 * q + s.bottom) / 4;
  } else if (IsLetterOrDigit(ch) && !std::strchr("Pgjpqy", ch)) {
    *baseLine = (3 * q + s.bottom) / 4;
    *topLine = *baseLine - L;
  }
}

ShapeOnLine MeasureOnLine(const Shape* shape, double topLine, double baseLine, bool fixedPitch, double pitch) {
  ShapeOnLine s;
  s.width = GetShapeWidth(shape);
  s.height = GetShapeHeight(shape);
  s.top = shape->top;
  s.bottom = shape->bottom;
  s.topLine = topLine;
  s.baseLine = baseLine;
  s.fixedPitch = fixedPitch;
  s.pitch = pitch;
  return s;
}

int ShapeFeatures(Shape* shape, const ShapeOnLine& s, double* input) {
  const int aspect = AspectClass(s.width, s.height);
  const EngineImage* img = GetShapeImg(shape);
  if (!img) return 0;
  const int cells = kGridSizes[size_t(aspect)].width * kGridSizes[size_t(aspect)].height;
  std::fill(input, input + cells, 0.0);
  ImgToLum(aspect, img, input);
  PositionFeatures(s, input + cells);
  return cells + 3;
}

void ClassifyShapeWith(Shape* shape, double* topLine, double* baseLine, bool fixedPitch, double pitch, int family,
                       bool english) {
  CharResult* r = EnsureCharResult(shape);
  if (!r) return;
  // The lines as they were before this shape; they are what the result stores, even if AdjustLines
  // then moves the caller's.
  const ShapeOnLine s = MeasureOnLine(shape, *topLine, *baseLine, fixedPitch, pitch);
  const int aspect = AspectClass(s.width, s.height);
  const IntNetwork& net = CharNetwork(family, aspect);
  double input[kMaxGridCells + 3] = {};
  double output[128] = {};
  double scores[kCharClassCount] = {};
  // A shape whose image cannot be built keeps all scores 0: it is classified, but as nothing.
  if (ShapeFeatures(shape, s, input) > 0) {
    EvaluateNetwork(net, input, output);
    for (int k = 0; k < net.outputs; ++k) {
      // Classes the network does not answer stay at 0 until the rules run.
      const int c = CharClassIndex(uint8_t(net.outputChars[k]));
      if (c >= 0) scores[c] = output[k];
    }
  }
  ApplyScoreRules(scores, s, english);
  const int best = BestClass(scores);
  r->character = g_CharClasses[size_t(best)];
  r->topLine = s.topLine;
  r->baseLine = s.baseLine;
  r->bestScore = r->currentScore = scores[best];
  std::copy(scores, scores + kCharClassCount, r->scores);
  AdjustLines(r->character, scores[best], s, topLine, baseLine);
}

}  // namespace vuvoze::textocr
