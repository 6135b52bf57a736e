/*
 * Turns one zone image into events for its text and pictures. AreaOcr has CutZoneIntoLines clean
 * the shapes and sort them into measured lines, evens out the measures of similar lines, hands
 * pieces over between neighbouring lines, classifies every line and then reads the lines word by
 * word. The order matters: the cuts rely on the shared line heights, and ending a line needs the
 * next one's font size. Reading empties a line's shape list, so its edges are stored separately. A
 * progress report that returns true stops the work.
 */
#include "textocr/zone_recognition.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "images/image_messages.h"
#include "textocr/char_grid.h"
#include "textocr/char_result.h"
#include "textocr/components.h"
#include "textocr/robust_stats.h"

namespace vuvoze::textocr {
namespace {

int Width(const Shape* s) { return s->right - s->left + 1; }
int Height(const Shape* s) { return s->bottom - s->top + 1; }
double CentreX(const Shape* s) { return (s->left + s->right) / 2.0; }

// Where the zone reader is, for its progress: a tenth into the zone once its shapes are
// found, a fifth once its lines are cut, then the lines over 30 % to 100 % of the range.
int ProgressAt(int start, int end, int tenths) { return start + tenths * (end - start) / 10; }

// Places an image made of some of the zone's shapes (left, top in zone pixels) on the page.
void PlaceOnZone(EngineImage* img, const EngineImage& zone, int left, int top) {
  ImgCopyResolution(img, &zone);
  ImgTrackTransform(&zone, img, -left, -top, 0.0);
}

void RecomputeStats(const ShapeList* shapes, double* w, double* h) { ComputeStats(shapes, w, h, nullptr, nullptr); }

// Inserts `shape` into `line` before its first shape whose right edge reaches the shape's left.
void InsertInOrder(ShapeList* line, Shape* shape) {
  int at = line->count;
  for (int i = 0; i < line->count; ++i) {
    if (line->items[i]->right >= shape->left) {
      at = i;
      break;
    }
  }
  InsertShape(line, at, shape);
}

bool SpansOverlap(const Shape* s, int left, int right) { return s->right >= left && s->left <= right; }

// Splits shape i of `from` at row y: the part on `from`'s side stays in its place (the shape
// goes when that part is empty), the other part joins `to` in order. Returns the index of the
// next shape of `from` to look at.
int SplitAcross(ShapeList* from, int i, int y, bool fromIsUpper, ShapeList* to) {
  ShapePtr upper, lower;
  SplitShapeAtY(from->items[i], y, &upper, &lower);
  ShapePtr& stays = fromIsUpper ? upper : lower;
  ShapePtr& moves = fromIsUpper ? lower : upper;
  if (moves) InsertInOrder(to, moves.release());
  if (!stays) {
    // Removal moves the next shape to i, so the index stays; a replaced shape is done with and the
    // walk goes on after it.
    RemoveShape(from, i);
    return i;
  }
  ReplaceShape(from, i, stays.release());
  return i + 1;
}

// The line's left and right edges, its width (pixels).
int LineWidth(const TextLine& line) { return line.right - line.left + 1; }

// Running means over similar consecutive lines, weighted by shapes: 20 shapes of mean height 30
// and a line of 10 with 36 give (600 + 360) / 30 = 32. An empty line counts as one shape, which
// keeps the divisor above zero.
struct Group {
  double w = 0, h = 0, r = 0, pitch = 0, pitchDev = 0;
  int chars = 0;
  std::vector<size_t> lines;
  void Add(const TextLine& line, size_t index) {
    const int n = std::max(1, line.shapes->count);
    const double total = chars + n;
    auto blend = [&](double mean, double v) { return (mean * chars + v * n) / total; };
    w = blend(w, line.meanWidth);
    h = blend(h, line.meanHeight);
    r = blend(r, line.baseIntercept - line.topIntercept);
    pitch = blend(pitch, line.pitch);
    pitchDev = blend(pitchDev, line.pitchDeviation);
    chars += n;
    lines.push_back(index);
  }
};

// A line alone in its group keeps its own measures. Otherwise each line keeps its base line, has
// its top line moved to the shared height, and takes the group's verdict on fixed pitch in place
// of its own.
void CloseGroup(const Group& g, std::vector<TextLine>& lines) {
  if (g.lines.size() < 2) return;
  for (size_t i : g.lines) {
    TextLine& line = lines[i];
    line.topIntercept = line.baseIntercept - g.r;
    line.meanWidth = g.w;
    line.meanHeight = g.h;
    line.pitch = g.pitch;
    line.fixedPitch = g.pitchDev < std::max(kFixedGroupShare * g.pitch, 1.0);
  }
}

double RelativeDifference(double a, double b, double smaller) { return smaller > 0 ? std::fabs(a - b) / smaller : 1e9; }

}  // namespace

void MeasureLine(TextLine& line) {
  const ShapeList* shapes = line.shapes.get();
  ComputeStats(shapes, &line.meanWidth, &line.meanHeight, nullptr, nullptr);
  FitLineGeometry(line);
  // Needs the mean width computed above. The edges below come from the first and last shapes, so
  // the list must run from left to right.
  line.fixedPitch = EstimatePitch(shapes, int(line.meanWidth), &line.pitch, &line.pitchDeviation);
  if (shapes->count > 0) {
    line.left = shapes->items[0]->left;
    line.right = shapes->items[shapes->count - 1]->right;
  }
}

void ShareParagraphMeasures(std::vector<TextLine>& lines) {
  Group group;
  for (size_t i = 0; i < lines.size(); ++i) {
    const TextLine& line = lines[i];
    if (group.lines.empty()) {
      group.Add(line, i);
      continue;
    }
    const double w = line.meanWidth, h = line.meanHeight, r = line.baseIntercept - line.topIntercept;
    const int n = line.shapes->count;
    // Width weighs a quarter and height three quarters; for height the closer of two comparisons
    // counts, so one poor estimate does not part a paragraph. Mean widths 10 and 12 with equal
    // mean heights give 0.25 x 0.2 = 0.05.
    double d = 0.25 * RelativeDifference(w, group.w, std::min(w, group.w)) +
               0.75 * std::min(RelativeDifference(h, group.h, std::min(h, group.h)),
                               RelativeDifference(r + 1, group.r, std::min(group.r + 1, r + 1)));
    // Few shapes make unsteady means, so such a pair may differ twice as much.
    if (group.chars < kManyChars || n < kManyChars) d /= 2;
    if (d < kSameParagraph) {
      group.Add(line, i);
    } else {
      CloseGroup(group, lines);
      group = Group{};
      group.Add(line, i);
    }
  }
  CloseGroup(group, lines);
}

void CutShapesBetweenLines(std::vector<TextLine>& lines) {
  if (int(lines.size()) < kMinLinesToCut) return;
  for (size_t k = 0; k + 1 < lines.size(); ++k) {
    TextLine& u = lines[k];
    TextLine& l = lines[k + 1];
    if (u.right < l.left) continue;
    bool apart = true;
    // y grows downwards: the lower line's top must lie under the upper line's base at all four
    // line ends, or there is no clear place to cut.
    for (int x : {u.left, l.left, u.right, l.right}) apart = apart && l.TopAt(x) > u.BaseAt(x);
    if (!apart) continue;
    const int reach = int(std::trunc(kReachBelowTop * l.meanHeight));
    // Shapes of the upper line reaching down into the lower one.
    for (int i = 0; i < u.shapes->count;) {
      const Shape* s = u.shapes->items[i];
      const double top = l.TopAt(s->left);
      // A descender may dip `reach` pixels below the lower line's top uncut. Past that, only the
      // part above that top stays in the upper line.
      if (!SpansOverlap(s, l.left, l.right) || s->bottom <= top + reach) {
        ++i;
        continue;
      }
      i = SplitAcross(u.shapes.get(), i, int(std::lround(top)), true, l.shapes.get());
    }
    // Shapes of the lower line reaching up into the upper one.
    for (int i = 0; i < l.shapes->count;) {
      const Shape* s = l.shapes->items[i];
      const double top = l.TopAt(s->left);
      // Cut only if the shape starts above its own line's top and at least kReachAboveBase above
      // the upper line's base, so an ascender that merely comes close stays whole.
      if (!SpansOverlap(s, u.left, u.right) || s->top > u.BaseAt(s->left) - kReachAboveBase || s->top >= top) {
        ++i;
        continue;
      }
      i = SplitAcross(l.shapes.get(), i, int(std::lround(top)), false, u.shapes.get());
    }
  }
}

namespace {

// Whether the line's top line stands at the tops of its small letters (see kXHeightOnly).
bool TopLineIsXHeight(const TextLine& line) {
  const double height = line.baseIntercept - line.topIntercept;
  int small = 0, tall = 0;
  for (int i = 0; i < line.shapes->count; ++i) {
    const Shape* s = line.shapes->items[i];
    const CharResult* r = GetCharResult(s);
    // Character 0 must be dropped before the strchr calls, which would find it as the terminator
    // of both strings. Unsure letters get no vote either.
    if (!r || r->character == 0 || r->bestScore < kSureXHeightLetter) continue;
    if (std::fabs(s->top - line.TopAt(CentreX(s))) > kXTopLow * height) continue;
    if (std::strchr(kXHeightOnly, r->character)) ++small;
    if (std::strchr(kTallAtTop, r->character)) ++tall;
  }
  return small > 0 && small > tall;
}

// Rounds to the nearest even size: 11.3 gives trunc(12.3 x 0.5) = 6 and so 12, 10.9 gives 5 and so
// 10. A resolution of 0 is raised to 1 to allow the division.
int FontSizeOf(double lineHeight, int resolution) {
  return int(std::trunc((lineHeight * kPointsPerInchOfCapHeight / std::max(resolution, 1) + 1) * 0.5)) * 2;
}

}  // namespace

int ClassifyLine(EngineRun& run, TextLine& line, int resolution) {
  double g = line.baseIntercept - line.topIntercept;
  if (g < kMinLineHeight) return 1;
  line.fontSize = FontSizeOf(g, resolution);
  const double p = line.fixedPitch ? line.pitch : line.meanWidth;
  ShapeList* shapes = line.shapes.get();
  // Both quotients are whole numbers, so in a small line the product can be 0, and then nothing is
  // removed as a speck.
  const long minArea = long(int(line.meanHeight) / kSpeckHeightDivisor) * (int(p) / kSpeckPitchDivisor);
  for (int i = 0; i < shapes->count;) {
    const Shape* s = shapes->items[i];
    if (long(Width(s)) * Height(s) < minArea) {
      RemoveShape(shapes, i);
    } else {
      ++i;
    }
  }
  if (shapes->count == 0) return 1;
  ICharReader& reader = run.Reader();
  int low = 0;
  double sum = 0.0;
  // Classifies every shape; the lines the reader moves carry over to the next shape. With
  // `height` > 0 the top line is put that far above the base line. Returns the line height
  // the classification ended with.
  auto classifyAll = [&](double height) {
    low = 0;
    sum = 0.0;
    double moveTop = 0.0, moveBase = 0.0, found = g;
    for (int i = 0; i < shapes->count; ++i) {
      Shape* s = shapes->items[i];
      const double x = CentreX(s);
      double base = line.BaseAt(x) + moveBase;
      // With a given height the top is tied to the base, so only the reader's moves of the base
      // carry over.
      double top = height > 0 ? base - height : line.TopAt(x) + moveTop;
      const double top0 = top, base0 = base;
      reader.ClassifyShape(s, &top, &base, line.fixedPitch, p);
      moveTop += top - top0;
      moveBase += base - base0;
      found = base - top;
      const CharResult* r = GetCharResult(s);
      const double score = r ? r->bestScore : 0.0;
      if (score < kRejectScore) ++low;
      sum += score;
    }
    return found;
  };
  const double found = classifyAll(0.0);
  // The height the reader ended with is tried on the whole line only if it is far from the fitted
  // one and the scores are poor as well.
  if (std::fabs(found - g) > kHeightMismatch * g && sum / shapes->count < kRetryMeanScore) classifyAll(found);
  if (!line.hasXLine && TopLineIsXHeight(line)) {
    // The fitted top line ran along the small letters, so it becomes the x line and the top moves
    // up to match kXHeightShare. The shapes are then classified again, since their results were
    // based on the old top.
    line.xIntercept = line.topIntercept;
    line.hasXLine = true;
    g /= kXHeightShare;
    line.topIntercept = line.baseIntercept - g;
    line.fontSize = FontSizeOf(g, resolution);
    classifyAll(0.0);
  }
  line.wordGap = line.fixedPitch ? WordGapFixed(shapes, p) : WordGapProportional(shapes, line.meanWidth, g);
  // More than three quarters rejected: of 8 shapes, 6 low ones still pass as text (24 > 24 fails),
  // 7 do not.
  return 4 * low > 3 * shapes->count ? 1 : 0;
}

bool IsUnderlined(const ShapeList* word, const std::vector<Rule>& rules, int baseY) {
  if (word->count == 0) return false;
  const int left = word->items[0]->left, right = word->items[word->count - 1]->right;
  for (const Rule& r : rules) {
    // One rule must span the whole word, give or take the slack, and lie at or below the base
    // line, so a stroke through the letters does not count.
    if (left >= r.left - kUnderlineSlack && right <= r.right + kUnderlineSlack && r.y - baseY >= 0 &&
        r.y - baseY <= kUnderlineMaxDrop)
      return true;
  }
  return false;
}

void ReadLine(EngineRun& run, TextLine& line, const std::vector<Rule>& rules) {
  const bool full = run.FullOutput();
  if (full) {
    run.EmitEvent(kEventFontSize, line.fontSize);
    run.EmitEvent(kEventProportional, line.fixedPitch ? 0 : 1);
  }
  const double p = line.fixedPitch ? line.pitch : line.meanWidth;
  const int baseY = int(std::lround(line.BaseAt(line.left)));
  bool underline = false, italic = false, firstWord = true;
  int doubt = 0;
  ShapeList* shapes = line.shapes.get();
  const EngineImage* lineImage = GetListImg(shapes);
  // Judged once on the whole line, before the loop below takes the shapes out of it.
  const bool slanted = lineImage && IsWordSlanted(lineImage) == 1;
  while (shapes->count > 0) {
    ShapeListPtr word(NewShapeList());
    if (!word) return;
    // Shapes join the word while the gap to the next one stays below the word gap.
    for (;;) {
      if (TakeShape(word.get(), shapes, 0) != 0) return;
      if (shapes->count == 0) break;
      const Shape* cur = word->items[word->count - 1];
      const Shape* next = shapes->items[0];
      double gap;
      if (line.fixedPitch) {
        // Each shape fills a cell one pitch wide around its centre, or its box where that reaches
        // further. With pitch 20, boxes 6..14 and 46..54 are 40 - 20 = 20 apart, so narrow letters
        // do not open false word gaps.
        gap = std::min(CentreX(next) - p / 2, double(next->left)) - std::max(CentreX(cur) + p / 2, double(cur->right));
      } else {
        gap = GapLeft(next) - GapRight(cur);
      }
      if (gap >= line.wordGap) break;
    }
    WordRequest request;
    // The reader may leave a different list in request.word, so ownership is given up here and
    // taken back from the request right after the call, before any return.
    request.word = word.release();
    request.pitch = p;
    request.meanHeight = line.meanHeight;
    request.fixedPitch = line.fixedPitch;
    request.place = firstWord ? kWordFirst : (shapes->count == 0 ? kWordLast : kWordInside);
    request.wordGap = line.wordGap;
    request.lineSlanted = slanted;
    const double score = run.Reader().WordOcr(request);
    word.reset(request.word);
    if (score == 0.0) return;
    const int n = word->count;
    const bool underlined = IsUnderlined(word.get(), rules, baseY);
    // 2 marks a poor score, with separate limits for short and long words; 1 marks an unknown word
    // of several shapes whose score is good enough; 0 means no doubt.
    const int level = (n < kShortWordShapes ? score < kShortWordDoubt : score < kLongWordDoubt) ? 2
                      : (request.unknown && n > 1)                                              ? 1
                                                                                                : 0;
    // Ended styles are closed before the space and new ones opened after it, so a space is styled
    // only when the words on both sides are. Doubt is a level, so one event per change is enough.
    if (full && underline && !underlined) run.EmitEvent(kEventUnderline, 0);
    if (full && italic && !request.italic) run.EmitEvent(kEventItalic, 0);
    if (!firstWord) run.EmitEvent(kEventChar, kSpace);
    if (full && level != doubt) run.EmitEvent(kEventDoubt, level);
    if (full && !underline && underlined) run.EmitEvent(kEventUnderline, 1);
    if (full && !italic && request.italic) run.EmitEvent(kEventItalic, 1);
    run.EmitWord(word.get());
    underline = underlined;
    italic = request.italic;
    doubt = level;
    firstWord = false;
  }
  if (full) {
    if (underline) run.EmitEvent(kEventUnderline, 0);
    if (italic) run.EmitEvent(kEventItalic, 0);
    if (doubt != 0) run.EmitEvent(kEventDoubt, 0);
  }
}

ZoneContent CutZoneIntoLines(EngineRun& run, const EngineImage& zone, int progressStart, int progressEnd) {
  using State = ZoneContent::State;
  ZoneContent z;
  z.shapes.reset(Blobify(&zone));
  if (!z.shapes) {
    FatalError("AreaOcr", "Error while blobifying subzone");
    z.state = State::kCancelled;
    return z;
  }
  if (z.shapes->count == 0) return z;
  if (run.ReportProgress(ProgressAt(progressStart, progressEnd, 1))) {
    z.state = State::kCancelled;
    return z;
  }
  ShapeList* shapes = z.shapes.get();
  RecomputeStats(shapes, &z.meanWidth, &z.meanHeight);
  const int w = int(z.meanWidth), h = int(z.meanHeight);
  const int found = shapes->count;
  RemoveFrames(shapes);
  // Mean width 20 and height 30 give a length limit of 60 and a thickness of 5. The max keeps the
  // thickness from becoming 0 below a height of 6.
  FindRules(shapes, z.rules, kRuleMinWidths * w, std::max(1, h / kRuleThicknessDivisor));
  RemoveSingleLines(shapes);
  // Created before the shapes can run out, because AreaOcr goes through this list even when none
  // are left for lines.
  z.bigObjects.reset(NewShapeList());
  if (!z.bigObjects) {
    z.state = State::kCancelled;
    return z;
  }
  MoveBigObjects(shapes, z.bigObjects.get(), w, h);
  if (shapes->count == 0) {
    z.state = State::kNoShapes;
    return z;
  }
  if (shapes->count != found) RecomputeStats(shapes, &z.meanWidth, &z.meanHeight);
  FuseShapes(shapes, int(z.meanWidth), int(z.meanHeight));
  RecomputeStats(shapes, &z.meanWidth, &z.meanHeight);
  if (z.meanWidth < kMinCharSize || z.meanHeight < kMinCharSize) {
    z.state = State::kTooSmall;
    return z;
  }
  z.state = State::kLines;
  while (ShapeList* extracted = ExtractLine(shapes, int(z.meanHeight))) {
    TextLine line;
    line.shapes.reset(extracted);
    MeasureLine(line);
    try {
      z.lines.push_back(std::move(line));
    } catch (const std::bad_alloc&) {
      FatalError("AreaOCR", "Out of memory during lines table reallocation");
      z.state = State::kCancelled;
      return z;
    }
  }
  return z;
}

void AreaOcr(EngineRun& run, EngineImage& zone, int progressStart, int progressEnd) {
  using State = ZoneContent::State;
  struct ZoneScope {
    EngineRun& run;
    ~ZoneScope() { run.SetCurrentZone(nullptr); }
  } scope{run};
  run.SetCurrentZone(&zone);
  ZoneContent z = CutZoneIntoLines(run, zone, progressStart, progressEnd);
  if (z.state == State::kCancelled) return;
  if (z.state == State::kEmpty) {
    run.ReportProgress(progressEnd);
    return;
  }
  const bool full = run.FullOutput();
  if (z.state == State::kTooSmall) {
    if (full) run.EmitEvent(kEventPicture, 0, &zone);
    run.EmitEvent(kEventParagraphEnd, kEndOfZone);
    run.ReportProgress(progressEnd);
    return;
  }
  std::vector<TextLine>& lines = z.lines;
  if (!lines.empty()) {
    if (run.ReportProgress(ProgressAt(progressStart, progressEnd, 2))) return;
    ShareParagraphMeasures(lines);
    CutShapesBetweenLines(lines);
    // Paragraph mode: the lines (but the last) share their margins.
    const int measured = lines.size() > 1 ? int(lines.size()) - 1 : 1;
    // A paragraph's last line is often short and would spoil the spread of the right edges. A
    // single line is still measured, so the arrays are never empty.
    std::vector<int> lefts, rights, widths;
    for (int i = 0; i < measured; ++i) {
      lefts.push_back(lines[size_t(i)].left);
      rights.push_back(lines[size_t(i)].right);
      widths.push_back(LineWidth(lines[size_t(i)]));
    }
    double leftVar, rightVar, meanWidth, unused;
    IntArrayStats(lefts.data(), measured, nullptr, nullptr, &unused, &leftVar);
    IntArrayStats(rights.data(), measured, nullptr, nullptr, &unused, &rightVar);
    IntArrayStats(widths.data(), measured, nullptr, nullptr, &meanWidth, &unused);
    // The statistics give variances, so their roots are compared with the mean line width: margins
    // count as shared when they scatter little for lines this long.
    const bool paragraphMode =
        !(std::sqrt(leftVar) > kAlignedLefts * meanWidth || std::sqrt(rightVar) > kAlignedRights * meanWidth);
    const int resolution = ImgGetYDpi(&zone);
    // All lines are classified first, because the loop below compares a line's font size with that
    // of the next.
    for (TextLine& line : lines) line.notText = ClassifyLine(run, line, resolution) != 0;
    const int n = int(lines.size());
    for (int i = 0; i < n; ++i) {
      // Whole tenths from 3 to 9: i = 2 of n = 4 gives 50 * 7 / 100 = 3, and 3 more makes 6 tenths
      // of the range.
      const int at = progressStart + ((100 * i / n) * 7 / 100 + 3) * (progressEnd - progressStart) / 10;
      if (run.ReportProgress(at)) return;
      TextLine& line = lines[size_t(i)];
      if (!line.notText) {
        ReadLine(run, line, z.rules);
        if (i < n - 1) {
          // A line runs on when margins are shared, the next has the same size and it fills enough
          // of the mean width; a short line ends its paragraph. The last line is ended by the
          // end-of-zone event.
          const bool continues = paragraphMode && lines[size_t(i) + 1].fontSize == line.fontSize &&
                                 LineWidth(line) >= int(std::trunc(kFullLineShare * meanWidth));
          run.EmitEvent(continues ? kEventLineContinues : kEventParagraphEnd, continues ? 1 : kEndOfLineParagraph);
        }
      } else if (full && line.shapes->count > 0) {
        EngineImage* img = GetListImg(line.shapes.get());
        if (img && ImgGetWidth(img) > kMinPictureSide && ImgGetHeight(img) > kMinPictureSide) {
          int left, top;
          GetListBounds(line.shapes.get(), &left, &top, nullptr, nullptr);
          PlaceOnZone(img, zone, left, top);
          run.EmitEvent(kEventPicture, 0, img);
        }
      }
    }
  }
  if (full) {
    for (int i = 0; i < z.bigObjects->count; ++i) {
      Shape* s = z.bigObjects->items[i];
      if (EngineImage* img = GetShapeImg(s)) {
        PlaceOnZone(img, zone, s->left, s->top);
        run.EmitEvent(kEventPicture, 0, img);
      }
    }
  }
  // Frees the shapes once the last event using their images is out. `lines` refers into z, so its
  // old contents are gone from here on.
  z = ZoneContent{};
  run.EmitEvent(kEventParagraphEnd, kEndOfZone);
  run.ReportProgress(progressEnd);
}

}  // namespace vuvoze::textocr
