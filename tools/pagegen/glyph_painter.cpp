#include "pagegen/glyph_painter.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "images/image_ops.h"

namespace vuvoze::pagegen {

namespace {
// Thresholds of the 3x3 blur (black neighbours out of 9) for thin, normal and heavy strokes.
constexpr int kBlurThreshold[3] = {7, 5, 3};
}  // namespace

MusicFont::MusicFont(const std::string& file, int spacing) {
  FT_Library lib = nullptr;
  FT_Face face = nullptr;
  if (FT_Init_FreeType(&lib) != 0) throw std::runtime_error("cannot start FreeType");
  m_lib = lib;
  if (FT_New_Face(lib, file.c_str(), 0, &face) != 0) {
    FT_Done_FreeType(lib);
    m_lib = nullptr;
    throw std::runtime_error("cannot read the music font " + file);
  }
  m_face = face;
  FT_Set_Pixel_Sizes(face, 0, FT_UInt(4 * spacing));
}

MusicFont::~MusicFont() {
  if (m_face) FT_Done_Face(static_cast<FT_Face>(m_face));
  if (m_lib) FT_Done_FreeType(static_cast<FT_Library>(m_lib));
}

Painter::Painter(EngineImage* img, const MusicFont& font)
    : m_img(img), m_font(font), m_w(ImgGetWidth(img)), m_h(ImgGetHeight(img)) {}

int Painter::Glyph(char32_t cp, int x, int y, int box[4]) {
  const FT_Face face = static_cast<FT_Face>(m_font.face());
  const FT_UInt index = FT_Get_Char_Index(face, cp);
  if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_RENDER) != 0)
    throw std::runtime_error("the music font has no glyph " + std::to_string(unsigned(cp)));
  const FT_GlyphSlot g = face->glyph;
  const FT_Bitmap& bm = g->bitmap;
  for (unsigned r = 0; r < bm.rows; ++r)
    for (unsigned c = 0; c < bm.width; ++c)
      if (bm.buffer[r * unsigned(bm.pitch) + c] >= 128)
        Set(x + g->bitmap_left + int(c), y - g->bitmap_top + int(r), box);
  return int(g->advance.x >> 6);
}

void Painter::Fill(int left, int top, int right, int bottom, int* box) {
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) Set(x, y, box);
}

void Painter::Set(int x, int y, int* box) {
  if (x < 0 || y < 0 || x >= m_w || y >= m_h) return;
  SetBit(ImgGetRow(m_img, y), x);
  if (!box) return;
  box[0] = std::min(box[0], x);
  box[1] = std::min(box[1], y);
  box[2] = std::max(box[2], x + 1);
  box[3] = std::max(box[3], y + 1);
}

void BlurPage(EngineImage* img, int weight) {
  // Each pixel becomes ink when at least `threshold` of the nine pixels around it (itself
  // included; outside the page counts as paper) were ink. The page is mostly paper: a whole
  // byte of pixels whose neighbourhood holds no ink at all stays paper without counting.
  const int threshold = kBlurThreshold[std::clamp(weight, -1, 1) + 1];
  const int w = ImgGetWidth(img), h = ImgGetHeight(img);
  const int bytes = (w + 7) / 8;
  const size_t stride = size_t(bytes) + 2;  // a byte of paper either side of each row
  std::vector<uint8_t> ink(size_t(h + 2) * stride, 0);
  auto inkRow = [&](int y) { return ink.data() + size_t(y + 1) * stride + 1; };  // y = -1 and h are paper
  const uint8_t tailMask = uint8_t(0xFF << ((8 - w % 8) % 8));
  for (int y = 0; y < h; ++y) {
    std::memcpy(inkRow(y), ImgGetRow(img, y), size_t(bytes));
    if (bytes > 0) inkRow(y)[bytes - 1] &= tailMask;  // bits past the width are no ink
  }
  for (int y = 0; y < h; ++y) {
    uint8_t* row = ImgGetRow(img, y);
    const uint8_t* rows[3] = {inkRow(y - 1), inkRow(y), inkRow(y + 1)};
    for (int b = 0; b < bytes; ++b) {
      uint8_t near = 0;
      for (const uint8_t* r : rows) near |= uint8_t(r[b - 1] | r[b] | r[b + 1]);
      const int first = b * 8, last = std::min(w, first + 8);
      if (near == 0 && last - first == 8) {
        row[b] = 0;
        continue;
      }
      for (int x = first; x < last; ++x) {
        int n = 0;
        for (const uint8_t* r : rows) n += GetBit(r, x - 1) + GetBit(r, x) + GetBit(r, x + 1);
        if (n >= threshold)
          SetBit(row, x);
        else
          ClearBit(row, x);
      }
    }
  }
}

void SpecklePage(EngineImage* img, int count, std::mt19937& rng) {
  const int W = ImgGetWidth(img), H = ImgGetHeight(img);
  std::uniform_int_distribution<int> px(0, W - 1), py(0, H - 1), sz(1, 3);
  for (int k = 0; k < count; ++k) {
    const int sx = px(rng), sy = py(rng), s = sz(rng);
    for (int y = sy; y < std::min(H, sy + s); ++y)
      for (int x = sx; x < std::min(W, sx + s); ++x) SetBit(ImgGetRow(img, y), x);
  }
}

}  // namespace vuvoze::pagegen
