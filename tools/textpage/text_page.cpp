/*
 * Typesets a page of text, rules, staves and pictures into a bilevel image and records where
 * everything landed. MakePage first lays out the blocks in an upright frame as a list of drawing
 * operations, with widths from Advance, and only then knows the page height. It next creates the
 * image and lets Renderer draw the operations in order, turned about the page centre. The truth
 * boxes are taken from the pixels that were set, not from the layout, and line measures and
 * reading order follow from them at the end. TruthText writes that truth as text.
 */
#include "textpage/text_page.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <numbers>
#include <random>
#include <sstream>
#include <stdexcept>

#include "images/image_ops.h"

namespace vuvoze::textpage {
namespace {

// Face joins directory and file name directly, so these paths need their closing slash.
constexpr const char* kLiberationDir = "/usr/share/fonts/truetype/liberation2/";
constexpr const char* kDejaVuDir = "/usr/share/fonts/truetype/dejavu/";
constexpr const char* kUrwDir = "/usr/share/fonts/opentype/urw-base35/";
// DejaVu's italic faces are not among the fonts we install: its upright and bold faces are
// slanted by the angle of DejaVu Sans Oblique.
constexpr double kSyntheticSlant = 0.2126;  // tan 12 degrees
// A rendered pixel is ink from this grey level (of 255) on.
constexpr int kInkLevel = 128;

// Rules and staves, in pixels per dpi.
constexpr double kRuleThickness = 1.0 / 100;
// At 300 dpi the staff lines are 20 pixels apart and 2 thick, the barlines are 3 wide, and 50
// pixels are left free above and below.
constexpr double kStaffSpacing = 1.0 / 15;
constexpr double kStaffLine = 1.0 / 150;
constexpr double kBarline = 1.0 / 100;
constexpr double kSeparatorRoom = 1.0 / 6;   // space above and below a rule or staff
constexpr double kMarginBarDistance = 0.15;  // inches left of the text
// Pictures: a white line of this width (pixels per dpi) every kPictureHatch of the picture's
// width, so that about 97 % of a picture is ink.
constexpr double kPictureLine = 1.0 / 300;
constexpr double kPictureHatch = 1.0 / 16;

// Names the file of a face and sets synthetic when that file is upright and the renderer has to
// slant it, which happens only for the italic of the DejaVu fonts.
const char* FontFile(Font font, bool italic, bool bold, bool* synthetic) {
  *synthetic = false;
  switch (font) {
    case Font::kLiberationSerif:
      if (bold) return italic ? "LiberationSerif-BoldItalic.ttf" : "LiberationSerif-Bold.ttf";
      return italic ? "LiberationSerif-Italic.ttf" : "LiberationSerif-Regular.ttf";
    case Font::kLiberationSans:
      if (bold) return italic ? "LiberationSans-BoldItalic.ttf" : "LiberationSans-Bold.ttf";
      return italic ? "LiberationSans-Italic.ttf" : "LiberationSans-Regular.ttf";
    case Font::kLiberationMono:
      if (bold) return italic ? "LiberationMono-BoldItalic.ttf" : "LiberationMono-Bold.ttf";
      return italic ? "LiberationMono-Italic.ttf" : "LiberationMono-Regular.ttf";
    case Font::kDejaVuSerif:
      *synthetic = italic;
      return bold ? "DejaVuSerif-Bold.ttf" : "DejaVuSerif.ttf";
    case Font::kDejaVuSans:
      *synthetic = italic;
      return bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf";
    case Font::kDejaVuSansMono:
      *synthetic = italic;
      return bold ? "DejaVuSansMono-Bold.ttf" : "DejaVuSansMono.ttf";
    case Font::kC059:
      if (bold) return italic ? "C059-BdIta.otf" : "C059-Bold.otf";
      return italic ? "C059-Italic.otf" : "C059-Roman.otf";
    case Font::kP052:
      if (bold) return italic ? "P052-BoldItalic.otf" : "P052-Bold.otf";
      return italic ? "P052-Italic.otf" : "P052-Roman.otf";
  }
  return "";
}

// Fonts not named here fall through to the DejaVu directory, so a font from another place has to
// be added here as well as in FontFile.
const char* FontDir(Font font) {
  if (font == Font::kC059 || font == Font::kP052) return kUrwDir;
  if (font == Font::kLiberationSerif || font == Font::kLiberationSans || font == Font::kLiberationMono)
    return kLiberationDir;
  return kDejaVuDir;
}

// Text is Windows-1252: its letters above 0x7F that Latin-1 does not share are mapped to
// their Unicode code points (the fonts are indexed by Unicode).
FT_ULong CodePoint(char c) {
  // The cast is needed where char is signed: 0x8C would be a negative value there and match none
  // of the cases.
  switch (uint8_t(c)) {
    case 0x8C:
      return 0x152;  // OE
    case 0x9C:
      return 0x153;  // oe
    case 0x8A:
      return 0x160;
    case 0x9A:
      return 0x161;
    case 0x9F:
      return 0x178;
    default:
      // ASCII and 0xA0 to 0xFF have the same numbers in Windows-1252 and Unicode and pass
      // unchanged.
      return FT_ULong(uint8_t(c));
  }
}

// Owns the FreeType library and the faces opened from it. Callers get borrowed handles, and the
// drawing operations keep them, so the object has to live until the last glyph is drawn.
class FreeType {
 public:
  FreeType() {
    if (FT_Init_FreeType(&m_lib) != 0) throw std::runtime_error("cannot start FreeType");
  }
  ~FreeType() {
    // Faces go first: closing the library destroys the faces that are still open, and their
    // handles would then be released a second time.
    for (auto& [path, face] : m_faces) FT_Done_Face(face);
    FT_Done_FreeType(m_lib);
  }
  // A copy would hold the same handles and release them again.
  FreeType(const FreeType&) = delete;
  FreeType& operator=(const FreeType&) = delete;

  // Opens each file once and returns the same handle afterwards. The slant is worked out on each
  // call and not stored with the face, because upright and italic DejaVu text share one file and
  // so one face. Size and transform are state of that shared face, so each user has to set them
  // before loading a glyph.
  FT_Face Face(Font font, bool italic, bool bold, double* slant) {
    bool synthetic;
    const std::string path = std::string(FontDir(font)) + FontFile(font, italic, bold, &synthetic);
    *slant = synthetic ? kSyntheticSlant : 0.0;
    auto it = m_faces.find(path);
    if (it != m_faces.end()) return it->second;
    FT_Face face = nullptr;
    // Thrown before the face is stored, so the cache holds only faces that were opened.
    if (FT_New_Face(m_lib, path.c_str(), 0, &face) != 0) throw std::runtime_error("cannot read the font " + path);
    m_faces[path] = face;
    return face;
  }

 private:
  FT_Library m_lib = nullptr;
  std::map<std::string, FT_Face> m_faces;
};

// What is drawn, in the upright frame (y down): glyphs at their pen positions, and filled or
// erased rectangles.
struct GlyphOp {
  FT_Face face;
  double size;  // pixels per em
  double slant;
  char c;
  double x, y;  // pen position (base line)
  // Indices into MakePage's zones, which are in recipe order, and into the lines and words below
  // them; they lead the drawn ink back to its word.
  int zone = -1, line = -1, word = -1;
};
struct RectOp {
  double left, top, right, bottom;  // [left, right) x [top, bottom)
  bool ink = true;
  // Several rectangles may carry the same index, and their ink then joins in one box. Erasures and
  // underlines keep -1 and are not recorded.
  int separator = -1;  // the rule or staff it draws (index into the page's separators)
};
// One step of the drawing list; glyph tells which of the two parts is filled in.
struct Op {
  bool glyph;
  GlyphOp g;
  RectOp r;
};

// Draws operations given in the upright frame into the image, turned about the centre, and reports
// the ink in page pixels. It does not own the image.
class Renderer {
 public:
  // The first centre is that of the upright frame, the second that of the image; each maps onto
  // the other.
  Renderer(EngineImage* img, double turnDegrees, double cx, double cy, double pageCx, double pageCy)
      : m_img(img), m_w(ImgGetWidth(img)), m_h(ImgGetHeight(img)), m_cx(cx), m_cy(cy), m_pcx(pageCx), m_pcy(pageCy) {
    const double a = turnDegrees * std::numbers::pi / 180.0;
    m_cos = std::cos(a);
    m_sin = std::sin(a);
  }

  // Upright point -> page point.
  void Map(double x, double y, double* px, double* py) const {
    // Since y runs down, a positive angle turns counterclockwise as seen: at 90 degrees a point 10
    // to the right of the centre lands 10 above it.
    const double dx = x - m_cx, dy = y - m_cy;
    *px = m_pcx + dx * m_cos + dy * m_sin;
    *py = m_pcy - dx * m_sin + dy * m_cos;
  }
  // The inverse of Map, with the signs of the sine terms swapped. The two must be changed
  // together, or rectangles drift away from the glyphs.
  void Unmap(double px, double py, double* x, double* y) const {
    const double dx = px - m_pcx, dy = py - m_pcy;
    *x = m_cx + dx * m_cos - dy * m_sin;
    *y = m_cy + dx * m_sin + dy * m_cos;
  }

  // Draws one letter and returns the box of its ink on the page, empty if nothing was drawn.
  Box Glyph(const GlyphOp& g) {
    Box box;
    // Sizes are in 1/64 point, and at 72 dpi a point is a pixel: 50 pixels per em are passed as
    // 3200.
    FT_Set_Char_Size(g.face, 0, FT_F26Dot6(std::lround(g.size * 64)), 72, 72);
    double px, py;
    Map(g.x, g.y, &px, &py);
    // The whole pixels of the pen position are added when copying; the fraction goes to FreeType,
    // so letters are not snapped to the pixel grid. A pen at x 100.25 gives fx 100 and a shift of
    // 16/64.
    const double fx = std::floor(px), fy = std::floor(py);
    // Glyph space has y up: slant, then turn counterclockwise.
    FT_Matrix m;
    // Turn times slant in 16.16 fixed point. On an unturned page this leaves 1, slant, 0, 1, and a
    // slant of 0.2126 becomes 13933.
    m.xx = FT_Fixed(std::lround(m_cos * 65536));
    m.xy = FT_Fixed(std::lround((m_cos * g.slant - m_sin) * 65536));
    m.yx = FT_Fixed(std::lround(m_sin * 65536));
    m.yy = FT_Fixed(std::lround((m_sin * g.slant + m_cos) * 65536));
    // FreeType's y runs up, hence the minus on the vertical part.
    FT_Vector delta{FT_Pos(std::lround((px - fx) * 64)), FT_Pos(-std::lround((py - fy) * 64))};
    // The transform stays on the shared face after this call, which is why Advance clears it
    // before measuring.
    FT_Set_Transform(g.face, &m, &delta);
    if (FT_Load_Char(g.face, CodePoint(g.c), FT_LOAD_RENDER | FT_LOAD_NO_HINTING) != 0) return box;
    const FT_GlyphSlot slot = g.face->glyph;
    const FT_Bitmap& bm = slot->bitmap;
    for (unsigned r = 0; r < bm.rows; ++r) {
      for (unsigned c = 0; c < bm.width; ++c) {
        // Grey levels are cut to ink or paper here. Rows are pitch bytes apart, which can be more
        // than the width.
        if (bm.buffer[r * unsigned(bm.pitch) + c] < kInkLevel) continue;
        // bitmap_top counts upwards from the base line to the first row: with the pen in row 200
        // and a top of 30, row 0 lands in row 170.
        const int x = int(fx) + slot->bitmap_left + int(c), y = int(fy) - slot->bitmap_top + int(r);
        // Ink beyond the image is neither drawn nor counted in the box.
        if (x < 0 || y < 0 || x >= m_w || y >= m_h) continue;
        SetBit(ImgGetRow(m_img, y), x);
        box.Add(x, y);
      }
    }
    return box;
  }

  // Fills a rectangle that may be turned: the page box around its four mapped corners is scanned,
  // and each pixel is taken back to the upright frame and tested there.
  void Rect(const RectOp& r) {
    double xs[4], ys[4];
    Map(r.left, r.top, &xs[0], &ys[0]);
    Map(r.right, r.top, &xs[1], &ys[1]);
    Map(r.left, r.bottom, &xs[2], &ys[2]);
    Map(r.right, r.bottom, &xs[3], &ys[3]);
    const int x0 = std::max(0, int(std::floor(*std::min_element(xs, xs + 4)))),
              x1 = std::min(m_w - 1, int(std::ceil(*std::max_element(xs, xs + 4))));
    const int y0 = std::max(0, int(std::floor(*std::min_element(ys, ys + 4)))),
              y1 = std::min(m_h - 1, int(std::ceil(*std::max_element(ys, ys + 4))));
    for (int y = y0; y <= y1; ++y) {
      uint8_t* row = ImgGetRow(m_img, y);
      for (int x = x0; x <= x1; ++x) {
        double ux, uy;
        // The centre of the pixel decides. With half-open edges a rectangle from 10 to 13 covers
        // pixels 10, 11 and 12, and two that touch share none.
        Unmap(x + 0.5, y + 0.5, &ux, &uy);
        if (ux < r.left || ux >= r.right || uy < r.top || uy >= r.bottom) continue;
        if (r.ink) {
          SetBit(row, x);
          m_lastBox.Add(x, y);
        } else {
          // Erased pixels do not enter the box, so TakeBox tells of ink only.
          ClearBit(row, x);
        }
      }
    }
  }
  // Hands out the ink box gathered since the last call and empties it. Without a call after each
  // Rect, the ink of one operation would be added to the next.
  Box TakeBox() { return std::exchange(m_lastBox, Box{}); }

 private:
  EngineImage* m_img;
  int m_w, m_h;
  double m_cx, m_cy, m_pcx, m_pcy, m_cos, m_sin;
  Box m_lastBox;
};

// Unhinted advance in pixels, with its fraction, so that the widths summed for a line agree with
// the pen steps made when it is laid out. A character that cannot be loaded counts as 0 wide.
double Advance(FT_Face face, double size, char c) {
  FT_Set_Char_Size(face, 0, FT_F26Dot6(std::lround(size * 64)), 72, 72);
  FT_Set_Transform(face, nullptr, nullptr);
  if (FT_Load_Char(face, CodePoint(c), FT_LOAD_NO_HINTING) != 0) return 0;
  // linearHoriAdvance is in 16.16 fixed point.
  return face->glyph->linearHoriAdvance / 65536.0;
}

// Splits at runs of white space, so repeated or leading blanks leave no trace in the layout or the
// truth.
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// Sorts its own copy. With an even count the upper of the middle two is taken: {3, 5, 9, 11} gives
// 9. No values give 0.
double Median(std::vector<int> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// These three choose the letters that measure a line. Those in Descends do not count for the base
// line, Short gives the x line and Ascends the top line; a letter in none of them, such as t,
// still counts for the base line.
bool Descends(char c) { return std::strchr("gjpqy,;()[]{}|@Q", c) != nullptr; }
bool Short(char c) { return std::strchr("acemnorsuvwxz", c) != nullptr; }
bool Ascends(char c) { return std::strchr("bdhkl", c) != nullptr; }

}  // namespace

// Both edges are inclusive: the first pixel makes a box with left equal to right, and the width in
// pixels is right - left + 1.
void Box::Add(int x, int y) {
  if (Empty()) {
    left = right = x;
    top = bottom = y;
    return;
  }
  left = std::min(left, x);
  right = std::max(right, x);
  top = std::min(top, y);
  bottom = std::max(bottom, y);
}

void Box::Add(const Box& other) {
  // An empty box has no position, and adding its corners would stretch this one to a place without
  // ink.
  if (other.Empty()) return;
  Add(other.left, other.top);
  Add(other.right, other.bottom);
}

// These names are what the font key of the command line is compared with and what TruthText
// writes, so changing one changes both.
const char* FontName(Font font) {
  switch (font) {
    case Font::kLiberationSerif:
      return "liberation-serif";
    case Font::kLiberationSans:
      return "liberation-sans";
    case Font::kLiberationMono:
      return "liberation-mono";
    case Font::kDejaVuSerif:
      return "dejavu-serif";
    case Font::kDejaVuSans:
      return "dejavu-sans";
    case Font::kDejaVuSansMono:
      return "dejavu-mono";
    case Font::kC059:
      return "c059";
    case Font::kP052:
      return "p052";
  }
  return "";
}

bool IsMonospaced(Font font) { return font == Font::kLiberationMono || font == Font::kDejaVuSansMono; }

// Lays out, draws and measures, in that order. Throws std::invalid_argument when a line does not
// fit its column, and std::runtime_error when a font cannot be read or the image cannot be made.
Page MakePage(const PageRecipe& recipe) {
  FreeType ft;
  const int dpi = recipe.dpi;
  const int width = int(std::lround(recipe.widthInches * dpi));
  const double margin = recipe.marginInches * dpi, gutter = recipe.gutterInches * dpi;
  // cursor and pending have two places each, so more columns cannot be allowed without enlarging
  // them.
  const int columns = std::clamp(recipe.columns, 1, 2);
  // For example, a width of 2250 with margins of 150 and a gutter of 75 gives (2250 - 300 - 75) /
  // 2 = 937.5 per column, and the second column starts at 150 + 937.5 + 75 = 1162.5.
  const double columnWidth = (width - 2 * margin - (columns - 1) * gutter) / columns;
  auto columnLeft = [&](int column) { return margin + std::max(column, 0) * (columnWidth + gutter); };
  // A negative column stands for the full width between the margins.
  auto columnRight = [&](int column) { return column < 0 ? width - margin : columnLeft(column) + columnWidth; };

  PageTruth truth;
  truth.dpi = dpi;
  truth.turnDegrees = recipe.turnDegrees;
  std::vector<Op> ops;
  std::vector<int> zoneOrder;    // zone indices in reading order
  std::vector<int> pending[2];   // text blocks of each column since the last spanning one
  std::vector<ZoneTruth> zones;  // in recipe order
  double cursor[2] = {margin, margin};
  // Puts the waiting blocks of the left column before those of the right. Blocks 0 left, 1 right,
  // 2 left and then 3 across are read as 0, 2, 1, 3.
  auto flushColumns = [&] {
    for (auto& p : pending) {
      zoneOrder.insert(zoneOrder.end(), p.begin(), p.end());
      p.clear();
    }
  };
  std::vector<BlockKind> separators;  // rules, staves and pictures in drawing order

  for (const Block& block : recipe.blocks) {
    // On a page of one column everything goes to column 0, blocks meant to span included.
    const int column = columns == 1 ? 0 : std::clamp(block.column, -1, 1);
    // A reference: moving y moves the column's cursor. A spanning block works on cursor[0] and
    // must copy the result to both when it is done.
    double& y = column < 0 ? cursor[0] : cursor[size_t(column)];
    if (column < 0) {
      // A spanning block starts below the longer column, and what stands above it has to be read
      // first.
      y = std::max(cursor[0], cursor[1]);
      flushColumns();
    }
    const double left = column < 0 ? margin : columnLeft(column), right = columnRight(column);
    if (block.kind == BlockKind::kPicture) {
      const double room = kSeparatorRoom * dpi;
      const double w = std::min(right - left, block.pictureWidthInches * dpi), h = block.pictureHeightInches * dpi;
      y += room;
      const int index = int(separators.size());
      separators.push_back(block.kind);
      Op op{};
      op.glyph = false;
      op.r = {left, y, left + w, y + h, true, index};
      ops.push_back(op);
      // The white lines stop short of the picture's edges: it prints as one piece of ink.
      const double line = std::max(1.0, std::round(kPictureLine * dpi)), step = std::max(4.0, kPictureHatch * w);
      // A picture 600 pixels wide at 300 dpi has a step of 37.5 and gets 15 lines one pixel wide.
      // In a picture no higher than two steps the lines have no height and nothing is erased.
      for (double x = left + step; x + line < left + w; x += step) {
        op.r = {x, y + step, x + line, y + h - step, false, -1};
        ops.push_back(op);
      }
      y += h + room;
      if (column < 0) cursor[0] = cursor[1] = y;
      continue;
    }
    if (block.kind == BlockKind::kRule || block.kind == BlockKind::kStaff) {
      const double room = kSeparatorRoom * dpi;
      y += room;
      Op op{};
      op.glyph = false;
      const int index = int(separators.size());
      separators.push_back(block.kind);
      if (block.kind == BlockKind::kRule) {
        // The minimum keeps the rule visible at low resolution: at 40 dpi the thickness of 0.4
        // would round to 0.
        const double t = std::max(1.0, std::round(kRuleThickness * dpi));
        op.r = {left, y, right, y + t, true, index};
        ops.push_back(op);
        y += t;
      } else {
        const double s = std::round(kStaffSpacing * dpi), t = std::max(1.0, std::round(kStaffLine * dpi));
        const double b = std::max(1.0, std::round(kBarline * dpi));
        for (int k = 0; k < 5; ++k) {
          // The five lines and both barlines carry one index, so the truth holds a single box for
          // the staff.
          op.r = {left, y + k * s, right, y + k * s + t, true, index};
          ops.push_back(op);
        }
        for (double x : {left, right - b}) {
          op.r = {x, y, x + b, y + 4 * s + t, true, index};
          ops.push_back(op);
        }
        // Four spaces and the thickness of the last line: 4 * 20 + 2 = 82 pixels at 300 dpi.
        y += 4 * s + t;
      }
      y += room;
      if (column < 0) cursor[0] = cursor[1] = y;
      continue;
    }
    // A block of text.
    double slant, otherSlant = 0.0;
    FT_Face face = ft.Face(block.font, block.italic, block.bold, &slant);
    // The second face is opened only when some word needs it, so a missing italic file does no
    // harm to a block without such words.
    FT_Face otherFace =
        block.otherSlantWords.empty() ? face : ft.Face(block.font, !block.italic, block.bold, &otherSlant);
    int blockWord = 0;  // the place of the next word among the block's words
    // Points to pixels: 12 points at 300 dpi are 50.
    const double size = block.points * dpi / 72.0;
    // The metrics belong to the size last set on the shared face, so the size has to be set before
    // the ascender is read.
    FT_Set_Char_Size(face, 0, FT_F26Dot6(std::lround(size * 64)), 72, 72);
    const double ascender = face->size->metrics.ascender / 64.0;
    const double advance = block.leading * size;
    const double space = Advance(face, size, ' ');
    // The place this zone gets when it is appended at the end of the block. The glyph operations
    // store it before the zone is there.
    const int zoneIndex = int(zones.size());
    ZoneTruth zone;
    zone.font = block.font;
    zone.italic = block.italic;
    zone.bold = block.bold;
    zone.points = block.points;
    std::vector<std::string> blockLines = block.lines;
    // A paragraph takes the place of the block's own lines.
    if (!block.paragraph.empty()) {
      // Greedy wrapping into lines no wider than the column (the first one indented).
      blockLines.clear();
      std::string line;
      double width = 0;
      for (const std::string& w : Words(block.paragraph)) {
        double ww = 0;
        for (char c : w) ww += Advance(face, size, c) + block.trackingPixels;
        const double room = right - left - (blockLines.empty() ? block.indentPixels : 0);
        // A word wider than the column still gets a line of its own; the width check below then
        // throws for it.
        if (!line.empty() && width + space + ww > room) {
          blockLines.push_back(line);
          line.clear();
          width = 0;
        }
        width += (line.empty() ? 0 : space) + ww;
        line += (line.empty() ? "" : " ") + w;
      }
      if (!line.empty()) blockLines.push_back(line);
    }
    // A whole pixel row, so the letters of an unturned page all stand on the same row.
    double baseline = std::round(y + ascender);
    double xHeight = 0;
    if (block.breakRows > 0) {
      FT_Set_Transform(face, nullptr, nullptr);
      // The top of the unslanted x above the base line, in 1/64 pixel; it sets the height of the
      // break bands.
      FT_Load_Char(face, 'x', FT_LOAD_NO_HINTING);
      xHeight = face->glyph->metrics.horiBearingY / 64.0;
    }
    // Counts on through all lines of the block, so the breaks do not start afresh with each line.
    int letter = 0;
    for (size_t li = 0; li < blockLines.size(); ++li) {
      const std::vector<std::string> words = Words(blockLines[li]);
      LineTruth line;
      if (IsMonospaced(block.font)) line.pitch = Advance(face, size, 'm') + block.trackingPixels;
      std::vector<double> wordWidths;
      std::vector<bool> other;  // printed in the other slant
      double natural = 0;
      for (const std::string& w : words) {
        // Words are numbered through the whole block: those of earlier lines plus those already
        // handled in this one.
        const int place = blockWord + int(other.size());
        other.push_back(std::find(block.otherSlantWords.begin(), block.otherSlantWords.end(), place) !=
                        block.otherSlantWords.end());
        double ww = 0;
        for (char c : w) ww += Advance(other.back() ? otherFace : face, size, c) + block.trackingPixels;
        wordWidths.push_back(ww);
        natural += ww;
      }
      blockWord += int(words.size());
      natural += space * (words.empty() ? 0 : double(words.size() - 1));
      const double indent = li == 0 ? block.indentPixels : 0;
      double gap = space;
      // One pixel of leeway, so that rounding does not reject a line that just fits.
      if (natural + indent > right - left + 1)
        throw std::invalid_argument("text line wider than its column: " + blockLines[li]);
      // The last line and lines of one word keep the normal space. With a column of 1000, a
      // natural width of 940, four words and a space of 15, each gap becomes 15 + 60 / 3 = 35.
      if (block.justify && li + 1 < blockLines.size() && words.size() > 1)
        gap = space + (right - left - indent - natural) / double(words.size() - 1);
      double x = left + indent;
      for (size_t wi = 0; wi < words.size(); ++wi) {
        WordTruth word;
        word.text = words[wi];
        FT_Face wordFace = other[wi] ? otherFace : face;
        for (char c : words[wi]) {
          Op op{};
          op.glyph = true;
          op.g = {wordFace, size, other[wi] ? otherSlant : slant, c, x, baseline, zoneIndex, int(li), int(wi)};
          ops.push_back(op);
          const double glyphAdvance = Advance(wordFace, size, c);
          const bool breakable = block.breakOnly.empty() || block.breakOnly.find(c) != std::string::npos;
          // The count moves only for letters that may be broken. With breakEvery 3, the first,
          // fourth and seventh of them are hit; the minimum of 1 keeps the remainder from dividing
          // by zero.
          if (block.breakRows > 0 && breakable && letter++ % std::max(1, block.breakEvery) == 0) {
            const double band = std::round(baseline - block.breakAt * xHeight - block.breakRows / 2.0);
            Op erase{};
            erase.glyph = false;
            erase.r = {x, band, x + glyphAdvance, band + block.breakRows, false, -1};
            // It follows its own letter and precedes the next one, so it cuts the first and leaves
            // ink of the second that reaches into the band.
            ops.push_back(erase);
          }
          x += glyphAdvance + block.trackingPixels;
        }
        if (block.underline) {
          // Font units with y up, where a position below the base line is negative; the sign is
          // turned because y runs down here.
          const double pos = -face->underline_position * size / face->units_per_EM;
          const double thick = std::max(1.0, std::round(face->underline_thickness * size / face->units_per_EM));
          Op op{};
          op.glyph = false;
          // The pen already stands behind the word, so the line starts one word width back.
          op.r = {x - wordWidths[wi], baseline + std::round(pos), x, baseline + std::round(pos) + thick, true, -1};
          ops.push_back(op);
        }
        line.words.push_back(std::move(word));
        x += gap;
      }
      zone.lines.push_back(std::move(line));
      baseline += std::round(advance);
    }
    // The loop has moved one line too far. That step is taken back, then the part of the line
    // height below the base line and the space after the block are added.
    y = baseline - std::round(advance) + (face->size->metrics.height / 64.0 - ascender) +
        block.spaceAfterPoints * dpi / 72.0;
    if (column < 0) {
      cursor[0] = cursor[1] = y;
      // Goes straight into the order, as the columns above it were flushed when the block began.
      zoneOrder.push_back(zoneIndex);
    } else {
      pending[size_t(column)].push_back(zoneIndex);
    }
    zones.push_back(std::move(zone));
  }
  flushColumns();
  // Known only now that all blocks are placed, which is why drawing has to wait for the layout.
  const int height = int(std::ceil(std::max(cursor[0], cursor[1]) + margin));
  int marginBar = -1;
  if (recipe.marginBar) {
    const double x = margin - kMarginBarDistance * dpi, t = std::max(1.0, std::round(kRuleThickness * dpi));
    marginBar = int(separators.size());
    separators.push_back(BlockKind::kText);  // a bar: neither rule nor staff
    Op op{};
    op.glyph = false;
    op.r = {x, margin, x + t, std::max(cursor[0], cursor[1]), true, marginBar};
    ops.push_back(op);
  }

  // The frame of a turned page holds the whole turned page.
  const double a = recipe.turnDegrees * std::numbers::pi / 180.0;
  // A page of 1000 x 2000 turned by 30 degrees needs 866.03 + 1000 = 1866.03 across and 500 +
  // 1732.05 = 2232.05 down, rounded up to 1867 x 2233.
  const int pageW = int(std::ceil(width * std::fabs(std::cos(a)) + height * std::fabs(std::sin(a))));
  const int pageH = int(std::ceil(width * std::fabs(std::sin(a)) + height * std::fabs(std::cos(a))));
  Page page;
  page.image = CreateImage(pageH, pageW);
  if (!page.image) throw std::runtime_error("no memory for the page");
  ImgSetXDpi(page.image.get(), dpi);
  ImgSetYDpi(page.image.get(), dpi);
  truth.width = pageW;
  truth.height = pageH;
  truth.centreX = pageW / 2.0;
  truth.centreY = pageH / 2.0;
  Renderer renderer(page.image.get(), recipe.turnDegrees, width / 2.0, height / 2.0, truth.centreX, truth.centreY);

  std::vector<Box> separatorBoxes(separators.size());
  // The order of the list matters: an erasure works only on ink that is already there.
  for (size_t i = 0; i < ops.size(); ++i) {
    const Op& op = ops[i];
    if (op.glyph) {
      const Box box = renderer.Glyph(op.g);
      // A letter without ink gets no entry in chars but stays in the word's text, so the two can
      // differ in length.
      if (box.Empty()) continue;
      WordTruth& word = zones[size_t(op.g.zone)].lines[size_t(op.g.line)].words[size_t(op.g.word)];
      // The box is that of the whole letter, measured before a break band is cut out of it.
      word.chars.push_back({op.g.c, box});
      word.box.Add(box);
      continue;
    }
    renderer.Rect(op.r);
    // Taken for each rectangle, also those without an index, so that underline ink does not slip
    // into the box of the next separator.
    const Box box = renderer.TakeBox();
    if (op.r.separator >= 0) separatorBoxes[size_t(op.r.separator)].Add(box);
  }
  for (size_t i = 0; i < separators.size(); ++i) {
    // marginBar is -1 when there is no bar and then equals no index.
    if (int(i) == marginBar) {
      truth.bars.push_back(separatorBoxes[i]);
    } else {
      std::vector<Box>& boxes = separators[i] == BlockKind::kStaff     ? truth.staves
                                : separators[i] == BlockKind::kPicture ? truth.pictures
                                                                       : truth.rules;
      boxes.push_back(separatorBoxes[i]);
    }
  }

  // Line and zone measures from the ink.
  for (ZoneTruth& zone : zones) {
    for (LineTruth& line : zone.lines) {
      std::vector<int> bottoms, xTops, ascenderTops;
      int top = 1 << 30;
      for (WordTruth& word : line.words) {
        line.box.Add(word.box);
        for (const CharTruth& c : word.chars) {
          // Punctuation is left out, because its height and foot say nothing about the lines of
          // the text.
          if (!std::isalnum(uint8_t(c.c))) continue;
          top = std::min(top, c.box.top);
          if (!Descends(c.c)) bottoms.push_back(c.box.bottom);
          if (Short(c.c)) xTops.push_back(c.box.top);
          if (Ascends(c.c)) ascenderTops.push_back(c.box.top);
        }
      }
      // On a turned page a line of text has no single row for its base, so these measures are left
      // unset.
      if (recipe.turnDegrees == 0.0) {
        line.baseLine = Median(bottoms);
        // The usual ascender height if the line has such letters, otherwise the highest letter or
        // digit, or 0 if it has neither.
        line.topLine = !ascenderTops.empty() ? Median(ascenderTops) : (top == (1 << 30) ? 0 : top);
        line.xLine = Median(xTops);
      }
      zone.box.Add(line.box);
    }
  }
  // Reordered only now, since the drawing operations refer to zones by their recipe index.
  for (int z : zoneOrder) truth.zones.push_back(zones[size_t(z)]);
  // Drawn after all measuring, so specks change the image and not the truth. The squares are 1 to
  // 3 pixels wide and cut off at the right and lower edge.
  if (recipe.speckles > 0) {
    std::mt19937 rng(recipe.seed);
    std::uniform_int_distribution<int> px(0, pageW - 1), py(0, pageH - 1), sz(1, 3);
    for (int k = 0; k < recipe.speckles; ++k) {
      const int sx = px(rng), sy = py(rng), s = sz(rng);
      for (int yy = sy; yy < std::min(pageH, sy + s); ++yy)
        for (int xx = sx; xx < std::min(pageW, sx + s); ++xx) SetBit(ImgGetRow(page.image.get(), yy), xx);
    }
  }
  page.truth = std::move(truth);
  return page;
}

// One record per text line, nested by order alone: a word belongs to the line record before it, a
// line to the zone before it. Boxes are left, top, right, bottom with inclusive edges.
std::string TruthText(const PageTruth& truth) {
  std::ostringstream out;
  auto box = [&](const Box& b) { out << b.left << ' ' << b.top << ' ' << b.right << ' ' << b.bottom; };
  out << "page " << truth.width << ' ' << truth.height << ' ' << truth.dpi << ' ' << truth.turnDegrees << '\n';
  for (const ZoneTruth& z : truth.zones) {
    out << "zone ";
    box(z.box);
    out << ' ' << FontName(z.font) << ' ' << (z.italic ? 1 : 0) << ' ' << z.points << '\n';
    for (const LineTruth& l : z.lines) {
      out << "line ";
      box(l.box);
      out << ' ' << l.baseLine << ' ' << l.topLine << ' ' << l.xLine << ' ' << l.pitch << '\n';
      for (const WordTruth& w : l.words) {
        out << "word ";
        box(w.box);
        // The text stands last in its record, after the numbers.
        out << ' ' << w.text << '\n';
      }
    }
  }
  for (const Box& r : truth.rules) {
    out << "rule ";
    box(r);
    out << '\n';
  }
  for (const Box& s : truth.staves) {
    out << "staff ";
    box(s);
    out << '\n';
  }
  for (const Box& b : truth.bars) {
    out << "bar ";
    box(b);
    out << '\n';
  }
  for (const Box& p : truth.pictures) {
    out << "picture ";
    box(p);
    out << '\n';
  }
  return out.str();
}

// Draws words at random from a fixed list. The same seed gives the same lines with the same
// standard library, as the distribution's algorithm is left to the library. A count of 0 gives no
// lines.
std::vector<std::string> SampleLines(int count, int wordsPerLine, unsigned seed) {
  static const char* const kWords[] = {
      "the",      "song",    "of",     "morning", "light",  "and",     "evening", "tune",   "played",
      "softly",   "with",    "a",      "gentle",  "voice",  "singing", "over",    "hills",  "rivers",
      "winter",   "summer",  "dance",  "slowly",  "bright", "hymn",    "chorus",  "verse",  "words",
      "music",    "written", "for",    "organ",   "piano",  "strings", "quiet",   "heart",  "home",
      "journey",  "dreams",  "golden", "fields",  "under",  "stars",   "night",   "carol",  "psalm",
      "melody",   "harmony", "rhythm", "measure", "tempo",  "gladly",  "joyful",  "spring", "autumn",
      "mountain", "valley",  "forest", "window",  "candle", "shadow",  "little",  "great",  "king"};
  std::mt19937 rng(seed);
  std::uniform_int_distribution<size_t> pick(0, std::size(kWords) - 1);
  std::vector<std::string> lines;
  for (int i = 0; i < count; ++i) {
    std::string line;
    for (int k = 0; k < wordsPerLine; ++k) {
      if (k) line += ' ';
      line += kWords[pick(rng)];
    }
    lines.push_back(line);
  }
  return lines;
}

}  // namespace vuvoze::textpage
