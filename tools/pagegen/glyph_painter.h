#pragma once
// Drawing music-font glyphs into a bilevel page, and the seeded degradation of generated
// pages (a blur then threshold at a chosen stroke weight, speckles), shared by the
// generators of symbol and sign pages.

#include <memory>
#include <random>
#include <string>

#include "images/engine_image.h"

namespace vuvoze::pagegen {

// The music font opened at a pixel size of one em = four line spacings.
class MusicFont {
 public:
  // Throws std::runtime_error when the font cannot be read.
  MusicFont(const std::string& file, int spacing);
  ~MusicFont();
  MusicFont(const MusicFont&) = delete;
  MusicFont& operator=(const MusicFont&) = delete;
  void* face() const { return m_face; }

 private:
  void* m_lib = nullptr;
  void* m_face = nullptr;
};

class Painter {
 public:
  Painter(EngineImage* img, const MusicFont& font);

  // Draws a glyph with its origin at (x, y); returns its advance and widens *box (left, top,
  // right, bottom; may be null) by its ink. Throws std::runtime_error when the font lacks it.
  int Glyph(char32_t cp, int x, int y, int box[4]);
  void Fill(int left, int top, int right, int bottom, int* box);

 private:
  void Set(int x, int y, int* box);
  EngineImage* m_img;
  const MusicFont& m_font;
  int m_w, m_h;
};

// An empty box for Painter to widen.
inline void EmptyBox(int box[4]) {
  box[0] = box[1] = 1 << 30;
  box[2] = box[3] = -(1 << 30);
}

// Blurs with a 3x3 window and thresholds: weight -1 thins the strokes, 0 keeps them, +1
// thickens them.
void BlurPage(EngineImage* img, int weight);
// Black dots of 1 to 3 pixels at random places.
void SpecklePage(EngineImage* img, int count, std::mt19937& rng);

}  // namespace vuvoze::pagegen
