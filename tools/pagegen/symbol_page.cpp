// Pages of music-font symbols with their truth.

#include "pagegen/symbol_page.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <sstream>
#include <stdexcept>

#include "images/image_ops.h"
#include "images/rotate.h"
#include "pagegen/glyph_painter.h"

namespace vuvoze::pagegen {

namespace {

// Code points of the music font (SMuFL).
constexpr char32_t kRestWhole = 0xE4E3, kRestHalf = 0xE4E4, kRestQuarter = 0xE4E5;
constexpr char32_t kNoteheadWhole = 0xE0A2, kNoteheadHalf = 0xE0A3, kNoteheadBlack = 0xE0A4;
constexpr char32_t kFlag8thUp = 0xE240;  // flags of 1 to 5 beams follow two apart
constexpr char32_t kDynamicP = 0xE520, kDynamicM = 0xE521, kDynamicF = 0xE522, kDynamicS = 0xE524, kDynamicZ = 0xE525;
constexpr char32_t kPedalDown = 0xE650, kPedalUp = 0xE655;
constexpr char32_t kArpeggiato = 0xE63C;
// Stem thickness and the gap left between symbols, in hundredths of a line spacing.
constexpr int kStemHundredths = 12;
// Added after a symbol's rightmost ink, so at a spacing of 20 the next symbol starts 60 pixels
// further on.
constexpr int kGapHundredths = 300;
// The head's stem-up attachment (SMuFL stemUpSE of noteheadBlack), in thousandths of a space.
constexpr int kStemUpX = 1180, kStemUpY = 168;
// The skew of a page is a small one, as a page laid on a scanner a little askew.
constexpr double kMaxSkewDegrees = 5;
// Turns the page counterclockwise into a frame that holds it, and each symbol's box with it:
// the box becomes the one holding its four turned corners, mapped as the turn maps pixels.
void SkewPage(SymbolPage* out, double degrees) {
  EngineImage* image = out->page.image.get();
  const int w = ImgGetWidth(image), h = ImgGetHeight(image);
  ImagePtr turned = NewImage();
  // The turn goes into a second image and the old one is replaced only at the end, so a failure
  // throws with the page and its boxes unchanged.
  if (Rotate(turned.get(), image, degrees, 1) != 0) throw std::runtime_error("skew failed");
  const double a = degrees * std::numbers::pi / 180, c = std::cos(a), s = std::sin(a);
  // Pixels turn about the old centre and land about the new one. Both are halved as integers, and
  // the boxes must use the same centres as the pixels or they drift off the ink.
  const int ncx = ImgGetWidth(turned.get()) / 2, ncy = ImgGetHeight(turned.get()) / 2, cx = w / 2, cy = h / 2;
  for (SymbolTruth& t : out->symbols) {
    // Starts inside out, so the first corner sets all four sides.
    int box[4] = {1 << 30, 1 << 30, -(1 << 30), -(1 << 30)};
    // Right and bottom lie one past the ink, so the corners are taken at the last pixel inside;
    // the + 1 below makes the new sides exclusive again.
    for (const int x : {t.left, t.right - 1})
      for (const int y : {t.top, t.bottom - 1}) {
        // Rows grow downwards, so a positive angle lifts points right of the centre: 100 pixels
        // right at 5 degrees gives 100 * 0.087, about 9 rows up.
        const int nx = int((x - cx) * c + (y - cy) * s + ncx), ny = int((y - cy) * c - (x - cx) * s + ncy);
        box[0] = std::min(box[0], nx);
        box[1] = std::min(box[1], ny);
        box[2] = std::max(box[2], nx + 1);
        box[3] = std::max(box[3], ny + 1);
      }
    t = {t.cls, box[0], box[1], box[2], box[3]};
  }
  // The staves in the truth are not mapped here; a reader needs this angle to relate them to the
  // turned image.
  out->page.truth.turnDegrees = degrees;
  out->page.image = std::move(turned);
}

}  // namespace

const std::vector<std::string>& SymbolClasses() {
  // MakeSymbolPage reads what to draw out of these names: the number after "rest-" and "flags-",
  // the letters after "dyn-". A name that matches none of its branches draws nothing and gets no
  // truth.
  static const std::vector<std::string> classes = {
      "rest-1",          "rest-2",           "rest-4",         "rest-8",          "rest-16",  "rest-32", "rest-64",
      "head-whole-line", "head-whole-space", "head-half-line", "head-half-space", "arpeggio", "flags-1", "flags-2",
      "flags-3",         "flags-4",          "flags-5",        "dyn-pp",          "dyn-p",    "dyn-mp",  "dyn-mf",
      "dyn-f",           "dyn-ff",           "dyn-sf",         "ped-down",        "ped-up",   "dyn-sfz", "dyn-fp"};
  return classes;
}

std::string DefaultMusicFontFile() { return VUVOZE_MUSIC_FONT_FILE; }

// Starts from a page of bare staves and moves a cursor x along them, drawing one symbol at a time
// and going on to the next staff when the current one is full. Each branch below draws a kind of
// symbol, gathers its ink in `box` and reports its advance.
SymbolPage MakeSymbolPage(const SymbolRecipe& r) {
  PageRecipe pr;
  pr.dpi = r.dpi;
  pr.spacing = r.spacing;
  pr.seed = r.seed;
  for (int i = 0; i < r.staves; ++i) {
    SystemRecipe s;
    s.measures = 0;
    pr.systems.push_back(s);
  }
  SymbolPage out;
  out.page = MakePage(pr);
  // A spacing of 0 means one derived from the resolution: 300 dpi gives 20 pixels. It has to agree
  // with the spacing of the staves MakePage drew, as symbols are placed by both.
  const int sp = pr.spacing ? pr.spacing : r.dpi / 15;

  const MusicFont font(r.fontFile.empty() ? DefaultMusicFontFile() : r.fontFile, sp);
  Painter p(out.page.image.get(), font);

  // The whole class list is laid end to end, so with repeats=2 every class comes once before the
  // first comes again.
  std::vector<std::string> items;
  for (int k = 0; k < r.repeats; ++k)
    for (const std::string& c : SymbolClasses()) items.push_back(c);

  const auto& staves = out.page.truth.staves;
  if (staves.empty()) throw std::runtime_error("no staff on the page");
  size_t staff = 0;
  int x = staves[0].left + 2 * sp;
  const int gap = sp * kGapHundredths / 100;
  for (const std::string& cls : items) {
    // A symbol needs six spaces before the staff's right end, checked before it is drawn, because
    // nothing is moved afterwards. Running out of staves throws rather than dropping symbols.
    for (;;) {
      if (x + 6 * sp < staves[staff].right) break;
      if (++staff == staves.size()) throw std::runtime_error("the symbols do not fit the page");
      x = staves[staff].left + 2 * sp;
    }
    const int* y = staves[staff].y;
    int box[4] = {1 << 30, 1 << 30, -(1 << 30), -(1 << 30)};
    int advance = 0;
    if (cls.rfind("rest-", 0) == 0) {
      const int value = std::stoi(cls.substr(5));
      // The base-2 logarithm of the value: "rest-8" gives 3, and so the code point one after the
      // quarter rest.
      int order = 0;
      while ((1 << order) < value) ++order;  // 0 whole .. 6 sixty-fourth
      const char32_t cp = order == 0 ? kRestWhole : order == 1 ? kRestHalf : char32_t(kRestQuarter + order - 2);
      // The whole rest hangs from the second line from the top, the others are placed on the
      // middle line.
      advance = p.Glyph(cp, x, order == 0 ? y[1] : y[2], box);
    } else if (cls.rfind("head-", 0) == 0) {
      const bool whole = cls.find("whole") != std::string::npos;
      const bool space = cls.find("space") != std::string::npos;
      // In a space the head sits midway between the middle line and the one below: lines at 100
      // and 120 give 110.
      const int cy = space ? (y[2] + y[3]) / 2 : y[2];
      advance = p.Glyph(whole ? kNoteheadWhole : kNoteheadHalf, x, cy, box);
      if (!whole) {  // a half note keeps its stem, which is not part of the head
        const int sx = x + sp * kStemUpX / 1000;
        // The null box keeps the stem out of the truth. At a spacing of 20 it is 2 pixels wide,
        // its right edge 23 pixels from x, and runs from 70 to 3 pixels above the head's centre.
        p.Fill(sx - sp * kStemHundredths / 100, cy - 7 * sp / 2, sx, cy - sp * kStemUpY / 1000, nullptr);
      }
    } else if (cls == "arpeggio") {
      advance = p.Glyph(kArpeggiato, x, y[4] + sp, box);
    } else if (cls.rfind("flags-", 0) == 0) {
      const int n = std::stoi(cls.substr(6));
      const int cy = y[3];
      // The head's ink is gathered apart, so that `box` holds the flag glyph alone.
      int head[4] = {1 << 30, 1 << 30, -(1 << 30), -(1 << 30)};
      advance = p.Glyph(kNoteheadBlack, x, cy, head);
      const int sx = x + sp * kStemUpX / 1000, stem = sp * kStemHundredths / 100;
      // From the third flag on, each adds three quarters of a space to the stem: five flags at a
      // spacing of 20 give 70 + 45 = 115 pixels.
      const int top = cy - 7 * sp / 2 - std::max(0, n - 2) * 3 * sp / 4;
      p.Fill(sx - stem, top, sx, cy - sp * kStemUpY / 1000, nullptr);
      p.Glyph(char32_t(kFlag8thUp + 2 * (n - 1)), sx - stem, top, box);
      // The shortest flags reach above their origin: the stem runs up through all of them.
      if (box[1] < top) p.Fill(sx - stem, box[1], sx, top, nullptr);
      // The flags can reach further right than the head's advance.
      advance = std::max(advance, box[2] - x);
    } else if (cls.rfind("dyn-", 0) == 0) {
      // Each letter is a glyph of its own, set at the pen left by the one before; all of them grow
      // the same box, so "sfz" becomes one symbol.
      int pen = x;
      for (char c : cls.substr(4)) {
        const char32_t cp = c == 'p'   ? kDynamicP
                            : c == 'm' ? kDynamicM
                            : c == 'f' ? kDynamicF
                            : c == 'z' ? kDynamicZ
                                       : kDynamicS;
        pen += p.Glyph(cp, pen, y[4] + 7 * sp / 2, box);
      }
      advance = pen - x;
    } else if (cls == "ped-down" || cls == "ped-up") {
      advance = p.Glyph(cls == "ped-down" ? kPedalDown : kPedalUp, x, y[4] + 4 * sp, box);
    }
    // The box is still inside out when no ink was drawn, and such a symbol gets no truth.
    if (box[2] > box[0]) out.symbols.push_back({cls, box[0], box[1], box[2], box[3]});
    x += std::max(advance, box[2] - x) + gap;
  }

  if (r.skew != 0) SkewPage(&out, r.skew);
  // Comes after the turn, so blur and speckles are not turned with the page, and the boxes still
  // describe the ink before them.
  DegradePrint(out.page.image.get(), r);
  return out;
}

std::string SymbolTruthText(const SymbolPage& page) {
  std::ostringstream o;
  o << TruthText(page.page.truth);
  for (const SymbolTruth& s : page.symbols)
    o << "symbol " << s.cls << ' ' << s.left << ' ' << s.top << ' ' << s.right << ' ' << s.bottom << '\n';
  return o.str();
}

// Lines with another key, such as the page's own truth, are passed over. A malformed symbol line
// stops the reading and leaves the symbols before it in the list.
bool ParseSymbolTruth(const std::string& text, std::vector<SymbolTruth>* symbols) {
  std::istringstream in(text);
  std::string line;
  symbols->clear();
  while (std::getline(in, line)) {
    std::istringstream l(line);
    std::string key;
    if (!(l >> key) || key != "symbol") continue;
    SymbolTruth s;
    if (!(l >> s.cls >> s.left >> s.top >> s.right >> s.bottom) || s.right <= s.left || s.bottom <= s.top) return false;
    symbols->push_back(s);
  }
  return true;
}

SymbolRecipe ParseSymbolRecipe(const std::string& description) {
  SymbolRecipe r;
  for (const auto& [key, value] : RecipeItems(description)) {
    // Taken before RecipeNumber, which yields whole numbers, while a skew may have a fraction.
    if (key == "skew") {
      size_t used = 0;
      try {
        r.skew = std::stod(value, &used);
      } catch (const std::exception&) {
        used = 0;
      }
      // The number must use up the whole value: "0.5x" stops after 3 of 4 characters and is
      // refused.
      if (used == 0 || used != value.size()) throw std::invalid_argument("not a number: skew=" + value);
      continue;
    }
    const long v = RecipeNumber(key, value);
    if (ReadPrintKey(r, key, v)) continue;
    if (key == "staves")
      r.staves = int(v);
    else if (key == "repeats")
      r.repeats = int(v);
    else
      throw std::invalid_argument("unknown key: " + key);
  }
  // The skew test is written as a negated "within range" because a NaN, which stod accepts, fails
  // every comparison and so is refused here.
  if (!PrintInRange(r) || r.staves < 1 || r.staves > 12 || r.repeats < 1 || r.repeats > 20 ||
      !(std::fabs(r.skew) <= kMaxSkewDegrees))
    throw std::invalid_argument("recipe out of range");
  return r;
}

}  // namespace vuvoze::pagegen
