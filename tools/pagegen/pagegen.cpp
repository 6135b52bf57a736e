// Drawing synthetic music pages with their ground truth.

#include "pagegen/pagegen.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <sstream>
#include <stdexcept>

#include "images/image_ops.h"
#include "images/rotate.h"
#include "platform/gfx/dib.h"

namespace vuvoze::pagegen {

namespace {

// Inner gaps of a system are this part of the gap between systems when the page spreads them.
constexpr double kInnerGapShare = 0.6;
// Gaps never grow beyond this many line spacings when spread.
constexpr int kMaxGapSpacings = 12;

// Sets ink bits straight in an image it does not own. The pointer and the size are taken once, so
// the image must outlive the canvas and keep its size. Set and Fill clip to the image, which lets
// callers pass shapes that hang over an edge, such as a speckle at the last column.
class Canvas {
 public:
  explicit Canvas(EngineImage* img) : m_img(img), m_w(ImgGetWidth(img)), m_h(ImgGetHeight(img)) {}
  void Set(int x, int y) {
    if (x >= 0 && x < m_w && y >= 0 && y < m_h) SetBit(ImgGetRow(m_img, y), x);
  }
  // right and bottom are exclusive: Fill(10, 5, 13, 6) sets three pixels of row 5, and a box whose
  // right is not beyond its left sets nothing.
  void Fill(int left, int top, int right, int bottom) {
    for (int y = std::max(0, top); y < std::min(m_h, bottom); ++y)
      for (int x = std::max(0, left); x < std::min(m_w, right); ++x) SetBit(ImgGetRow(m_img, y), x);
  }
  // Tests each pixel's centre (hence the + 0.5) against the ellipse equation. The scanned box is a
  // pixel larger on each side so that truncating the bounds to int loses no edge pixel. rx and ry
  // are divisors and must not be 0.
  void Ellipse(double cx, double cy, double rx, double ry) {
    for (int y = int(cy - ry) - 1; y <= int(cy + ry) + 1; ++y)
      for (int x = int(cx - rx) - 1; x <= int(cx + rx) + 1; ++x) {
        const double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
        if (dx * dx + dy * dy <= 1) Set(x, y);
      }
  }

 private:
  EngineImage* m_img;
  int m_w, m_h;
};

// Pixel measures shared by the drawing helpers. spacing runs from the top of one staff line to the
// top of the next, so it includes the line's thickness; bar is the width of a thin barline stroke,
// and right is exclusive.
struct Layout {
  int spacing, thickness, bar, left, right;
};

// Four spacings plus the last line's own thickness: with spacing 20 and thickness 3 it is 83, so
// top + 83 is the first row below the staff.
int StaffHeight(const Layout& l) { return 4 * l.spacing + l.thickness; }

// A curly brace '{' whose right edge is at `right`, from top to bottom: each half leaves its
// tip at the right, swings left and back, thickest halfway, and the halves meet in a point
// that juts out furthest left.
void DrawBrace(Canvas& c, int right, int top, int bottom, int span, int thick, int thin) {
  // The floor of 1 keeps the division by half defined when the brace has hardly any height.
  const double mid = (top + bottom) / 2.0, half = std::max(1.0, mid - top);
  for (int y = top; y < bottom; ++y) {
    const double t = 1 - std::fabs(y + 0.5 - mid) / half;  // 0 at the tips, 1 at the point
    // The sine moves each half out to 0.5 at t = 0.5 and back towards 0; the squared term starts
    // at t = 0.8 and reaches 1 at the middle, which makes the point. Without the max, squaring a
    // negative value would push the tips outwards as well.
    const double swing = 0.5 * std::sin(t * M_PI) + std::pow(std::max(0.0, (t - 0.8) / 0.2), 2);
    const double w = thin + (thick - thin) * std::sin(t * M_PI);
    // Subtracting w / 2 keeps the stroke's right edge at `right` where swing is 0. With span 34,
    // thick 8 and thin 1 the centre lies 17 pixels left of `right` at t = 0.5 and 26.5 at the
    // point.
    const double centre = right - w / 2 - swing * (span - thick);
    c.Fill(int(std::lround(centre - w / 2)), y, int(std::lround(centre + w / 2)), y + 1);
  }
}

// The strokes of a barline sign (offset from its left, width) and its repeat dots.
struct BarShape {
  // Pairs of offset and width, from left to right. MakePage adds the offset to the sign's x, so
  // one shape serves each barline position.
  std::vector<std::pair<int, int>> strokes;
  int width = 0;
  bool dotsLeft = false, dotsRight = false;
};

// Engraving proportions, in line spacings: a thick stroke is half a spacing wide, strokes
// stand 0.4 spacings apart and a dot's diameter is 0.45 spacings.
constexpr double kThickShare = 0.5;
constexpr double kStrokeGapShare = 0.4;
constexpr double kDotShare = 0.45;

// Lays the strokes of a kind side by side. With spacing 20 and bar 4, thin is 4, thick 10 and gap
// 8, so kRepeatBoth gets strokes at 0, 12 and 30 and a width of 34. The minimums keep a thick
// stroke distinct from a thin one, and strokes apart, at small spacings.
BarShape ShapeOf(BarKind kind, const Layout& l) {
  const int thin = l.bar, thick = std::max(l.bar + 2, int(l.spacing * kThickShare));
  const int gap = std::max(3, int(l.spacing * kStrokeGapShare));
  BarShape b;
  std::vector<int> widths;
  switch (kind) {
    case BarKind::kSingle:
    case BarKind::kStart:
      widths = {thin};
      break;
    case BarKind::kDouble:
      widths = {thin, thin};
      break;
    case BarKind::kFinal:
      widths = {thin, thick};
      break;
    case BarKind::kRepeatStart:
      widths = {thick, thin};
      b.dotsRight = true;
      break;
    case BarKind::kRepeatEnd:
      widths = {thin, thick};
      b.dotsLeft = true;
      break;
    case BarKind::kRepeatBoth:
      widths = {thin, thick, thin};
      b.dotsLeft = b.dotsRight = true;
      break;
  }
  int x = 0;
  for (int w : widths) {
    // x is 0 just for the first stroke, so gaps fall between strokes and width ends at the last
    // stroke's right edge, without the repeat dots.
    if (x > 0) x += gap;
    b.strokes.emplace_back(x, w);
    x += w;
  }
  b.width = x;
  return b;
}

// The dots of a repeat sign in the second and third spaces of the staff whose top line is at
// `top`, a stroke gap beside the sign at x.
void DrawRepeatDots(Canvas& c, const Layout& l, int top, int x, const BarShape& shape) {
  // With spacing 20 and thickness 3 the radius is 4.5 and the centres lie 31.5 and 51.5 below top.
  // A shape with neither dot flag draws nothing, so the caller need not check the kind.
  const double r = l.spacing * kDotShare / 2;
  const int gap = std::max(3, int(l.spacing * kStrokeGapShare));
  for (int space : {1, 2}) {
    const double cy = top + l.spacing * (space + 0.5) + l.thickness / 2.0;
    if (shape.dotsLeft) c.Ellipse(x - gap - r, cy, r, r);
    if (shape.dotsRight) c.Ellipse(x + shape.width + gap + r, cy, r, r);
  }
}

// A note on a ledger line below the staff (stem up) or above it (stem down) whose stem
// reaches into the staff; a long one crosses the whole staff and ends half a spacing beyond.
void DrawOuterStem(Canvas& c, const Layout& l, int top, double cx, bool below, bool crossing) {
  // y1 and y5 are the centres of the top and bottom staff lines. With spacing 20 a crossing note
  // below has its head at y5 + 30 and a stem of 120, ending at y5 - 90, which is 10 above y1. A
  // short one has its head at y5 + 20 and a stem of 70, ending inside the staff at y5 - 50.
  const double sp = l.spacing, rx = sp * 0.65, ry = sp * 0.5;
  const double y1 = top + l.thickness / 2.0, y5 = y1 + 4 * sp;
  const double away = crossing ? 1.5 * sp : sp, length = crossing ? 6 * sp : 3.5 * sp;
  const double cy = below ? y5 + away : y1 - away;
  c.Ellipse(cx, cy, rx, ry);
  // Steps outwards from the staff a spacing at a time until it passes the head; the pixel of
  // tolerance keeps a ledger line that runs through the head's centre. Both lengths of note get
  // one line: the short one's head sits on it, the crossing one's hangs beyond it.
  for (double ly = below ? y5 + sp : y1 - sp; below ? ly <= cy + 1 : ly >= cy - 1; ly += below ? sp : -sp)
    c.Fill(int(cx - 1.6 * rx), int(ly - l.thickness / 2.0), int(cx + 1.6 * rx),
           int(ly - l.thickness / 2.0) + l.thickness);
  // A stem going up stands at the head's right edge, one going down at its left edge.
  if (below) {
    const int sx = int(cx + rx) - l.thickness;
    c.Fill(sx, int(cy - length), sx + l.thickness, int(cy));
  } else {
    const int sx = int(cx - rx);
    c.Fill(sx, int(cy), sx + l.thickness, int(cy + length));
  }
}

}  // namespace

// These names are the last word of a "bar" line in the truth text, and ParseBarKind compares
// against them, so changing one makes older truth texts unreadable. The return after the switch
// covers a value outside the enumerators.
const char* BarKindName(BarKind kind) {
  switch (kind) {
    case BarKind::kSingle:
      return "single";
    case BarKind::kDouble:
      return "double";
    case BarKind::kFinal:
      return "final";
    case BarKind::kRepeatStart:
      return "repeat-start";
    case BarKind::kRepeatEnd:
      return "repeat-end";
    case BarKind::kRepeatBoth:
      return "repeat-both";
    case BarKind::kStart:
      return "start";
  }
  return "single";
}

// Tries BarKindName of each listed kind, so the two cannot drift apart in spelling, but a new kind
// must be added to this list as well as to the switch. *kind is untouched when the name is
// unknown.
bool ParseBarKind(const std::string& name, BarKind* kind) {
  for (BarKind k : {BarKind::kSingle, BarKind::kDouble, BarKind::kFinal, BarKind::kRepeatStart, BarKind::kRepeatEnd,
                    BarKind::kRepeatBoth, BarKind::kStart})
    if (name == BarKindName(k)) {
      *kind = k;
      return true;
    }
  return false;
}

// Works in a fixed order: sizes, gaps and the fit check, then the systems from top to bottom with
// their truth, then speckles, then the turn. The truth is recorded while drawing, so its positions
// are those of the unturned page. Throws std::invalid_argument for a recipe that cannot be laid
// out and std::runtime_error when an image operation fails.
Page MakePage(const PageRecipe& r) {
  const int dpi = r.dpi;
  // In these fields 0 means "derive from the resolution". At 300 dpi the page is 2550 by 3300,
  // with spacing 20, line thickness 3, bar 4, left 225 and right 2400.
  const int W = r.width ? r.width : dpi * 17 / 2;
  const int H = r.height ? r.height : dpi * 11;
  Layout l;
  l.spacing = r.spacing ? r.spacing : dpi / 15;
  l.thickness = r.thickness ? r.thickness : std::max(1, dpi / 100);
  l.bar = r.barThickness ? r.barThickness : l.thickness + 1;
  l.left = r.marginLeft ? r.marginLeft : dpi * 3 / 4;
  l.right = W - (r.marginRight ? r.marginRight : dpi / 2);
  const int top = r.marginTop ? r.marginTop : dpi / 2;
  const int bottom = H - (r.marginBottom ? r.marginBottom : dpi / 2);

  int staves = 0;
  for (const SystemRecipe& s : r.systems) {
    if (s.staves < 1 || s.staves > 4) throw std::invalid_argument("a system holds 1 to 4 staves");
    staves += s.staves;
  }
  // Each system has one inner gap fewer than it has staves, so the sum is all staves less the
  // number of systems.
  const int inner = staves - int(r.systems.size());
  const int between = std::max(0, int(r.systems.size()) - 1);
  int staffGap = r.staffGap, systemGap = r.systemGap;
  const int free = bottom - top - staves * StaffHeight(l);
  if (staves > 0 && free < 0) throw std::invalid_argument("the staves do not fit the page");
  if (!systemGap && !staffGap && inner + between > 0) {
    // Solves inner * 0.6 * gap + between * gap = free, then caps the result. Six systems of two
    // staves at 300 dpi leave 2004 free rows, 6 inner gaps and 5 between: 2004 / 8.6 gives a
    // systemGap of 233 and a staffGap of 139. Rounding down keeps the total within the page.
    systemGap = std::min(kMaxGapSpacings * l.spacing, int(free / (inner * kInnerGapShare + between)));
    staffGap = int(systemGap * kInnerGapShare);
  } else if (!staffGap) {
    staffGap = int(systemGap * kInnerGapShare);
  } else if (!systemGap) {
    systemGap = int(staffGap / kInnerGapShare);
  }
  // Repeats the fit check with the gaps included, since gaps given in the recipe are not shrunk to
  // fit.
  if (staves > 0 && staves * StaffHeight(l) + inner * staffGap + between * systemGap > bottom - top)
    throw std::invalid_argument("the staves do not fit the page");

  Page page;
  page.image = CreateImage(H, W);
  if (!page.image) throw std::runtime_error("no memory for the page");
  ImgSetXDpi(page.image.get(), dpi);
  ImgSetYDpi(page.image.get(), dpi);
  Canvas c(page.image.get());
  // One generator serves the note heads and then the speckles, so the same recipe and seed draw
  // the same page. An extra note shifts the draws of everything after it, and reordering the loops
  // below changes existing pages.
  std::mt19937 rng(r.seed);
  PageTruth& truth = page.truth;
  truth.width = W;
  truth.height = H;
  truth.dpi = dpi;
  // The turn is recorded but not applied to the truth: staves, bars, width and height keep the
  // values from before it.
  truth.turnDegrees = r.turnDegrees;

  int y = top;
  for (const SystemRecipe& s : r.systems) {
    const int first = int(truth.staves.size());
    std::vector<int> tops;
    for (int k = 0; k < s.staves; ++k) {
      if (k > 0) y += staffGap;
      tops.push_back(y);
      StaffTruth st;
      st.left = l.left;
      st.right = l.right;
      st.thickness = l.thickness;
      for (int i = 0; i < 5; ++i) {
        const int lineTop = y + i * l.spacing;
        c.Fill(l.left, lineTop, l.right, lineTop + l.thickness);
        // The middle row of the line: with thickness 3 it is lineTop + 1.
        st.y[i] = lineTop + l.thickness / 2;
      }
      truth.staves.push_back(st);
      y += StaffHeight(l);
    }
    truth.systems.emplace_back(first, s.staves);
    const int sysTop = tops.front(), sysBottom = tops.back() + StaffHeight(l);
    // The default for barlines: they run through the gaps between staves when the joiner is a
    // barline or a brace, and stop at each staff for a bracket or no joiner.
    const bool through = s.joiner == Joiner::kBarline || s.joiner == Joiner::kBrace;
    if (s.staves > 1 || s.joiner != Joiner::kNone) {
      if (s.joiner != Joiner::kNone) c.Fill(l.left, sysTop, l.left + l.bar, sysBottom);
      if (s.joiner == Joiner::kBracket) {
        const int w = std::max(3, l.spacing / 2), gap = std::max(2, l.spacing / 4);
        const int x = l.left - gap - w;
        c.Fill(x, sysTop - l.spacing / 2, x + w, sysBottom + l.spacing / 2);
        // Each step lengthens the hook by 2 pixels and every third step moves it one row outwards.
        // With spacing 20 the last of the 10 steps is 28 wide and 3 rows out, which gives a
        // curved, tapering tip.
        for (int k = 0; k < l.spacing / 2; ++k) {  // hooks curling right
          c.Fill(x, sysTop - l.spacing / 2 - k / 3 - l.thickness, x + w + k * 2, sysTop - l.spacing / 2 - k / 3);
          c.Fill(x, sysBottom + l.spacing / 2 + k / 3, x + w + k * 2, sysBottom + l.spacing / 2 + k / 3 + l.thickness);
        }
      } else if (s.joiner == Joiner::kBrace) {
        // Proportions of engraved braces, in line spacings: 1.7 wide, 0.4 thick, 0.7 before
        // the system's barline.
        const int span = std::max(6, l.spacing * 17 / 10), thick = std::max(3, l.spacing * 2 / 5);
        const int gap = std::max(3, l.spacing * 7 / 10);
        DrawBrace(c, l.left - gap, sysTop, sysBottom, span, thick, std::max(1, l.thickness / 2));
      }
    }
    // Barlines after each measure, the last one ending at the staff's right end.
    const bool barsThrough = s.through >= 0 ? s.through != 0 : through;
    // Under the same condition as the line drawn at the left edge above, so the truth has a start
    // bar exactly where one is drawn. It is entered once for the whole system and before the
    // system's other bars.
    if (s.joiner != Joiner::kNone) truth.bars.push_back({l.left, l.left + l.bar, BarKind::kStart, first, s.staves});
    for (int m = 1; m <= s.measures; ++m) {
      // Measures beyond the end of barKinds get a single barline, and surplus kinds are ignored.
      const BarKind kind = m - 1 < int(s.barKinds.size()) ? s.barKinds[size_t(m - 1)] : BarKind::kSingle;
      const BarShape shape = ShapeOf(kind, l);
      const int x =
          m == s.measures ? l.right - shape.width : l.left + s.lead + (l.right - l.left - s.lead) * m / s.measures;
      auto strokes = [&](int top, int bottom) {
        for (auto [offset, width] : shape.strokes) c.Fill(x + offset, top, x + offset + width, bottom);
      };
      if (barsThrough) strokes(sysTop, sysBottom);
      for (int t : tops) {
        if (!barsThrough) strokes(t, t + StaffHeight(l));
        DrawRepeatDots(c, l, t, x, shape);
      }
      // A barline running through the system is one truth entry spanning its staves; otherwise
      // each staff gets an entry of its own, though all share the same x.
      if (barsThrough) {
        truth.bars.push_back({x, x + shape.width, kind, first, s.staves});
      } else {
        for (int k = 0; k < s.staves; ++k) truth.bars.push_back({x, x + shape.width, kind, first + k, 1});
      }
    }
    // Note heads with stems, on lines and in spaces.
    const int measures = std::max(1, s.measures);
    for (int t : tops)
      for (int m = 0; m < measures && s.notesPerMeasure > 0; ++m) {
        const int x0 = l.left + (l.right - l.left) * m / measures,
                  x1 = l.left + (l.right - l.left) * (m + 1) / measures;
        for (int k = 0; k < s.notesPerMeasure; ++k) {
          // n notes divide the measure into n + 1 equal parts, which keeps heads off the barlines:
          // four notes stand at 1/5 to 4/5 of the width.
          const double cx = x0 + (x1 - x0) * (k + 1.0) / (s.notesPerMeasure + 1);
          const int step = int(rng() % 9);  // 0 bottom line .. 8 top line
          // A step is half a spacing, so even steps fall on lines and odd ones in spaces. With
          // spacing 20, step 3 lies 30 above the bottom line, in the second space from the bottom.
          const double cy = t + 4 * l.spacing - step * l.spacing / 2.0 + l.thickness / 2.0;
          const double rx = l.spacing * 0.65, ry = l.spacing * 0.5;
          c.Ellipse(cx, cy, rx, ry);
          const int sx = int(cx + rx) - l.thickness;
          c.Fill(sx, int(cy - 3.5 * l.spacing), sx + l.thickness, int(cy));
        }
      }
    // Notes beyond the staff whose stems reach into it, halfway between the others.
    for (int t : tops)
      for (int m = 0; m < measures && s.outerStemsPerMeasure > 0; ++m) {
        const int x0 = l.left + (l.right - l.left) * m / measures,
                  x1 = l.left + (l.right - l.left) * (m + 1) / measures;
        // Taking the larger count keeps the last note inside the measure: k + 1.5 stays below
        // items + 1.
        const int items = std::max(s.notesPerMeasure, s.outerStemsPerMeasure);
        for (int k = 0; k < s.outerStemsPerMeasure; ++k) {
          const double cx = x0 + (x1 - x0) * (k + 1.5) / (items + 1);
          // The pattern repeats every four notes: short below, short above, crossing below,
          // crossing above. No random number is drawn, so these notes do not disturb the heads or
          // speckles of a seed.
          DrawOuterStem(c, l, t, cx, k % 2 == 0, (k / 2) % 2 == 1);
        }
      }
    y += systemGap;
  }
  // Squares of 1 to 3 pixels, drawn before the turn so that they turn with the page. The standard
  // leaves the distribution's algorithm open, so another standard library may place them
  // differently for the same seed.
  std::uniform_int_distribution<int> px(0, W - 1), py(0, H - 1), sz(1, 3);
  for (int k = 0; k < r.speckles; ++k) {
    const int x = px(rng), yy = py(rng), s = sz(rng);
    c.Fill(x, yy, x + s, yy + s);
  }
  // Must come after all drawing: c still points at the unturned image, which is replaced here.
  if (r.turnDegrees != 0) {
    ImagePtr turned = NewImage();
    if (Rotate(turned.get(), page.image.get(), r.turnDegrees, 1) != 0) throw std::runtime_error("turn failed");
    ImgSetXDpi(turned.get(), dpi);
    ImgSetYDpi(turned.get(), dpi);
    page.image = std::move(turned);
  }
  return page;
}

// Packs the page as header, two palette entries of 4 bytes and rows from the bottom up, all in one
// buffer. The image's stride is used for the rows unchanged, so it has to meet the DIB rule of a
// multiple of 4 bytes.
std::vector<uint8_t> RecognitionDib(const EngineImage& image) {
  const int w = ImgGetWidth(&image), h = ImgGetHeight(&image);
  const int stride = ImgGetStride(&image);
  BitmapInfoHeader bih;
  bih.biWidth = w;
  bih.biHeight = h;
  bih.biBitCount = 1;
  bih.biSizeImage = uint32_t(stride) * h;
  bih.biXPelsPerMeter = ImgGetXPelsPerMeter(&image);
  bih.biYPelsPerMeter = ImgGetYPelsPerMeter(&image);
  bih.biClrUsed = 2;
  std::vector<uint8_t> dib(kBitmapInfoHeaderSize + 8 + size_t(stride) * h);
  WriteBitmapInfoHeader(dib.data(), bih);
  // Index 0 is black and 1 white, the reverse of the image's bits, where a set bit is ink; the
  // copy below therefore inverts each byte.
  WriteRgbQuad(dib.data() + kBitmapInfoHeaderSize, RgbQuad{0, 0, 0, 0});
  WriteRgbQuad(dib.data() + kBitmapInfoHeaderSize + 4, RgbQuad{255, 255, 255, 0});
  uint8_t* out = dib.data() + kBitmapInfoHeaderSize + 8;
  for (int y = 0; y < h; ++y) {
    // Stored bottom-up: memory row k holds image row h - 1 - k.
    const uint8_t* src = ImgGetRow(&image, y);
    uint8_t* dst = out + size_t(h - 1 - y) * stride;
    for (int i = 0; i < stride; ++i) dst[i] = uint8_t(~src[i]);
    // Bits past the width stay white.
    for (int x = w; x < stride * 8; ++x) dst[x >> 3] |= uint8_t(0x80 >> (x & 7));
  }
  return dib;
}

// One line per item, its first word naming the kind, which is what ParseTruth switches on.
// turnDegrees is written with the stream's default six significant digits, so a longer fraction
// does not come back exactly.
std::string TruthText(const PageTruth& t) {
  std::ostringstream o;
  o << "page " << t.width << ' ' << t.height << ' ' << t.dpi << ' ' << t.turnDegrees << '\n';
  for (const StaffTruth& s : t.staves) {
    o << "staff " << s.left << ' ' << s.right;
    for (int v : s.y) o << ' ' << v;
    o << ' ' << s.thickness << '\n';
  }
  for (auto [first, count] : t.systems) o << "system " << first << ' ' << count << '\n';
  for (const BarTruth& b : t.bars)
    o << "bar " << b.firstStaff << ' ' << b.staves << ' ' << b.left << ' ' << b.right << ' ' << BarKindName(b.kind)
      << '\n';
  return o.str();
}

// Accepts the lines in any order and clears *t first, so after a false return *t holds whatever
// was read before the bad line. Further words after the expected fields are ignored.
bool ParseTruth(const std::string& text, PageTruth* t) {
  *t = PageTruth{};
  std::istringstream in(text);
  std::string line;
  bool sawPage = false;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream f(line);
    std::string key;
    f >> key;
    if (key == "page") {
      if (!(f >> t->width >> t->height >> t->dpi >> t->turnDegrees)) return false;
      sawPage = true;
    } else if (key == "staff") {
      StaffTruth s;
      if (!(f >> s.left >> s.right >> s.y[0] >> s.y[1] >> s.y[2] >> s.y[3] >> s.y[4] >> s.thickness)) return false;
      t->staves.push_back(s);
    } else if (key == "system") {
      int first, count;
      if (!(f >> first >> count)) return false;
      t->systems.emplace_back(first, count);
    } else if (key == "bar") {
      BarTruth b;
      std::string kind;
      if (!(f >> b.firstStaff >> b.staves >> b.left >> b.right >> kind) || !ParseBarKind(kind, &b.kind)) return false;
      t->bars.push_back(b);
    } else if (key != "clef" && key != "chord" && key != "head" && key != "beam" && key != "arpeggio" &&
               key != "tie" && key != "slur" && key != "hairpin" && key != "tuplet" && key != "ending") {  // those are the notes' truth
      return false;
    }
  }
  // A text without a page line fails even if the rest is well formed, as the page size and
  // resolution would be missing.
  return sawPage;
}

// Reads key=value items split at white space. Measures, notes, stems, bars and systems are only
// collected in the loop and combined after it, so their order does not matter and they apply to
// each system alike; a repeated key keeps its last value. Throws std::invalid_argument on a
// malformed item.
PageRecipe ParseRecipe(const std::string& description) {
  PageRecipe r;
  std::istringstream in(description);
  std::string item;
  int measures = 4, notes = 0, outer = 0;
  std::string systems, bars;
  while (in >> item) {
    const auto eq = item.find('=');
    if (eq == std::string::npos) throw std::invalid_argument("expected key=value: " + item);
    const std::string key = item.substr(0, eq), value = item.substr(eq + 1);
    auto num = [&] {
      size_t used = 0;
      const double v = std::stod(value, &used);
      // std::stod stops at the first character it cannot use, so "20x" would pass as 20 without
      // this check. Integer keys then drop the fraction: 20.7 becomes 20.
      if (used != value.size()) throw std::invalid_argument("not a number: " + item);
      return v;
    };
    if (key == "dpi")
      r.dpi = int(num());
    else if (key == "width")
      r.width = int(num());
    else if (key == "height")
      r.height = int(num());
    else if (key == "spacing")
      r.spacing = int(num());
    else if (key == "thickness")
      r.thickness = int(num());
    else if (key == "bar")
      r.barThickness = int(num());
    else if (key == "staffgap")
      r.staffGap = int(num());
    else if (key == "systemgap")
      r.systemGap = int(num());
    else if (key == "turn")
      r.turnDegrees = num();
    else if (key == "speckles")
      r.speckles = int(num());
    else if (key == "seed")
      r.seed = unsigned(num());
    else if (key == "measures")
      measures = int(num());
    else if (key == "notes")
      notes = int(num());
    else if (key == "stems")
      outer = int(num());
    else if (key == "bars")
      bars = value;
    else if (key == "systems")
      systems = value;
    else
      throw std::invalid_argument("unknown key: " + key);
  }
  std::vector<BarKind> kinds;
  std::istringstream barList(bars);
  std::string code;
  // The n-th code belongs to the n-th measure of each system: "s,s,rb" puts a double-sided repeat
  // after the third. An empty code, as in "s,,d", is rejected, while an empty list leaves all
  // barlines single.
  while (std::getline(barList, code, ',')) {
    static const std::pair<const char*, BarKind> codes[] = {{"s", BarKind::kSingle},     {"d", BarKind::kDouble},
                                                            {"f", BarKind::kFinal},      {"rs", BarKind::kRepeatStart},
                                                            {"re", BarKind::kRepeatEnd}, {"rb", BarKind::kRepeatBoth}};
    const auto* found =
        std::find_if(std::begin(codes), std::end(codes), [&](const auto& p) { return code == p.first; });
    if (found == std::end(codes)) throw std::invalid_argument("bad barline kind: " + code);
    kinds.push_back(found->second);
  }
  std::istringstream list(systems);
  std::string one;
  while (std::getline(list, one, ',')) {
    if (one.empty()) continue;
    SystemRecipe s;
    // An item is a staff count, an optional joiner letter and an optional t or s for barlines
    // through the gaps or stopping at each staff. "2bt" is two braced staves with barlines
    // through, "4k" four bracketed ones; setting t or s without a joiner needs the n, as in "2nt".
    s.staves = one[0] - '0';
    const char j = one.size() > 1 ? one[1] : 'n';
    s.joiner = j == 'l' ? Joiner::kBarline : j == 'k' ? Joiner::kBracket : j == 'b' ? Joiner::kBrace : Joiner::kNone;
    const char t = one.size() > 2 ? one[2] : ' ';
    // An unknown joiner letter has already become kNone above, so the letters are checked here
    // rather than through s.joiner.
    if (s.staves < 1 || s.staves > 4 || (j != 'n' && j != 'l' && j != 'k' && j != 'b') ||
        (t != ' ' && t != 't' && t != 's') || one.size() > 3)
      throw std::invalid_argument("bad system: " + one);
    if (t != ' ') s.through = t == 't' ? 1 : 0;
    s.measures = measures;
    s.barKinds = kinds;
    s.notesPerMeasure = notes;
    s.outerStemsPerMeasure = outer;
    r.systems.push_back(s);
  }
  return r;
}

}  // namespace vuvoze::pagegen
