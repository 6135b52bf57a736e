#include "pagegen/glyph_painter.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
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
  const int threshold = kBlurThreshold[std::clamp(weight, -1, 1) + 1];
  const int w = ImgGetWidth(img), h = ImgGetHeight(img);
  std::vector<uint8_t> ink(size_t(w) * size_t(h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) ink[size_t(y) * size_t(w) + size_t(x)] = GetBit(ImgGetRow(img, y), x) ? 1 : 0;
  for (int y = 0; y < h; ++y) {
    uint8_t* row = ImgGetRow(img, y);
    for (int x = 0; x < w; ++x) {
      int n = 0;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const int yy = y + dy, xx = x + dx;
          if (yy >= 0 && yy < h && xx >= 0 && xx < w) n += ink[size_t(yy) * size_t(w) + size_t(xx)];
        }
      if (n >= threshold)
        SetBit(row, x);
      else
        ClearBit(row, x);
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
