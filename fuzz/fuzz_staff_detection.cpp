// Staff and system detection, with barline detection after it, on pages of staff-like line
// groups: five-line staves and grids of any other count, short or long, thick or thin, level
// or sloping, broken by gaps, crossed by vertical strokes (barlines, the strings of a fret
// grid), touching each other or the page's edges, with blocks and specks among them. Whatever
// the page, detection either finds staves that lie on the page or none, and every walk it
// makes over a profile stays inside its window (the address and undefined-behaviour checks
// report the rest).
//
// Input: a header, then shapes of kShapeBytes bytes each, drawn in order.
//   header 0    resolution: 100 + 50 * (byte % 11) dpi
//   header 1-2  width and height: a page of 8.5 x 11 inches scaled by (64 + byte) / 320
//   shape 0     kind (low 3 bits): 0 lines, 1 vertical strokes, 2 a gap (paper), 3 a block
//               of ink, 4 specks, 5 broken lines; 6 and 7 draw lines too
//   shape 1     count (lines or strokes): 1 + byte % 9
//   shape 2     distance of neighbouring lines or strokes: 2 + byte % 48 pixels
//   shape 3     thickness: 1 + byte % 7 pixels
//   shape 4-5   x and y of the first line's start, in 256ths of the page
//   shape 6     length in 256ths of the page (a gap's and a block's width)
//   shape 7     lines: slope (signed, rows per 1024 columns x 8); strokes: their rows, in
//               256ths of the page; gap and block: height in 256ths of the page; broken
//               lines: the period of the breaks; specks: their seed
// Seeds: make_staff_seeds.py (the recipe of fuzz/corpus/staff_detection).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>

#include "images/image_ops.h"
#include "pagegen/pagegen.h"
#include "platform/gfx/dib.h"
#include "recognition/geometry/page_setup.h"
#include "recognition/geometry/recog_page.h"
#include "recognition/geometry/staff_tables.h"
#include "silent_ui.h"

using namespace vuvoze;

namespace {

constexpr size_t kHeaderBytes = 3;
constexpr size_t kShapeBytes = 8;
// Shapes drawn at most: a page of many more says nothing new and takes longer to draw.
constexpr size_t kMaxShapes = 48;
constexpr int kLetterWidthInches10 = 85, kLetterHeightInches10 = 110;

class Canvas {
 public:
  explicit Canvas(EngineImage* image) : m_image(image), m_w(ImgGetWidth(image)), m_h(ImgGetHeight(image)) {}
  int width() const { return m_w; }
  int height() const { return m_h; }
  void Set(int x, int y, bool ink) {
    if (x < 0 || y < 0 || x >= m_w || y >= m_h) return;
    if (ink)
      SetBit(ImgGetRow(m_image, y), x);
    else
      ClearBit(ImgGetRow(m_image, y), x);
  }
  void Fill(int x0, int y0, int x1, int y1, bool ink) {
    x0 = std::max(x0, 0), y0 = std::max(y0, 0), x1 = std::min(x1, m_w), y1 = std::min(y1, m_h);
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) Set(x, y, ink);
  }

 private:
  EngineImage* m_image;
  int m_w, m_h;
};

void DrawShape(Canvas& c, const uint8_t* s) {
  const int kind = s[0] & 7, count = 1 + s[1] % 9, gap = 2 + s[2] % 48, thick = 1 + s[3] % 7;
  const int x0 = s[4] * c.width() / 256, y0 = s[5] * c.height() / 256, len = s[6] * c.width() / 256;
  switch (kind) {
    case 1: {  // vertical strokes
      const int rows = s[7] * c.height() / 256;
      for (int k = 0; k < count; ++k) c.Fill(x0 + k * gap, y0, x0 + k * gap + thick, y0 + rows, true);
      break;
    }
    case 2:  // paper over what was drawn
      c.Fill(x0, y0, x0 + len, y0 + s[7] * c.height() / 256, false);
      break;
    case 3:
      c.Fill(x0, y0, x0 + len, y0 + s[7] * c.height() / 256, true);
      break;
    case 4: {
      std::mt19937 random(s[7] | s[1] << 8);
      for (int k = 0; k < 64 * count; ++k) {
        const int x = int(random() % unsigned(c.width())), y = int(random() % unsigned(c.height()));
        c.Fill(x, y, x + 1 + int(random() % 3), y + 1 + int(random() % 3), true);
      }
      break;
    }
    default: {  // lines, level or sloping; broken ones leave paper every period
      const int slope = kind == 5 ? 0 : int(int8_t(s[7])) * 8;
      const int period = kind == 5 ? 4 + s[7] % 64 : 0;
      for (int k = 0; k < count; ++k)
        for (int x = x0; x < std::min(x0 + len, c.width()); ++x) {
          if (period && (x - x0) % period >= period - 1 - (period > 16)) continue;
          const int y = y0 + k * gap + (x - x0) * slope / 1024;
          c.Fill(x, y, x + 1, y + thick, true);
        }
      break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kHeaderBytes) return 0;
  static fuzzing::SilentUi ui;
  ScopedUserInterface scoped(ui);
  pagegen::PageRecipe recipe;
  recipe.dpi = 100 + 50 * (data[0] % 11);
  recipe.width = std::max(64, recipe.dpi * kLetterWidthInches10 / 10 * (64 + data[1]) / 320);
  recipe.height = std::max(64, recipe.dpi * kLetterHeightInches10 / 10 * (64 + data[2]) / 320);
  pagegen::Page page = pagegen::MakePage(recipe);
  if (!page.image) return 0;
  Canvas canvas(page.image.get());
  const size_t shapes = std::min((size - kHeaderBytes) / kShapeBytes, kMaxShapes);
  for (size_t i = 0; i < shapes; ++i) DrawShape(canvas, data + kHeaderBytes + i * kShapeBytes);
  const std::vector<uint8_t> dib = pagegen::RecognitionDib(*page.image);

  const BitmapInfoHeader header = ReadBitmapInfoHeader(dib.data());
  CRecogPage geo;
  geo.SetGeometry(header.biWidth, header.biHeight, header.biXPelsPerMeter);
  // The rows follow the header and its two palette entries.
  PageSetUp(geo, dib.data() + kBitmapInfoHeaderSize + 8, 1);
  // Every staff found has its samples on the page, in order.
  if (const StavesTable* t = geo.m_pStavesTable) {
    if (t->staffCount < 0 || t->staffCount > kMaxPageStaves) __builtin_trap();
    for (int i = 0; i < t->staffCount; ++i) {
      const StaveEntry& e = t->entries[i];
      if (e.sampleCount < 1 || e.sampleCount > kMaxSamples) __builtin_trap();
      for (int k = 0; k < e.sampleCount; ++k)
        if (e.sample[k].x < 0 || e.sample[k].x > canvas.width() || (k > 0 && e.sample[k].x <= e.sample[k - 1].x))
          __builtin_trap();
    }
  }
  geo.m_Messages.Clear();
  return 0;
}
