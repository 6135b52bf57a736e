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

class Canvas {
 public:
  explicit Canvas(EngineImage* img) : m_img(img), m_w(ImgGetWidth(img)), m_h(ImgGetHeight(img)) {}
  void Set(int x, int y) {
    if (x >= 0 && x < m_w && y >= 0 && y < m_h) SetBit(ImgGetRow(m_img, y), x);
  }
  void Fill(int left, int top, int right, int bottom) {
    for (int y = std::max(0, top); y < std::min(m_h, bottom); ++y)
      for (int x = std::max(0, left); x < std::min(m_w, right); ++x) SetBit(ImgGetRow(m_img, y), x);
  }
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

struct Layout {
  int spacing, thickness, bar, left, right;
};

int StaffHeight(const Layout& l) { return 4 * l.spacing + l.thickness; }

void DrawBrace(Canvas& c, int x, int top, int bottom, int width, int thin) {
  // A '{': two bulges meeting in a point at the middle, thickest halfway along each half.
  const int mid = (top + bottom) / 2;
  for (int y = top; y < bottom; ++y) {
    const double t =
        y < mid ? double(y - top) / std::max(1, mid - top) : double(bottom - y) / std::max(1, bottom - mid);
    const double bulge = std::sin(t * M_PI);  // 0 at the tips and the point, 1 halfway
    const int w = thin + int(bulge * (width - thin));
    const int centre = x + width - int((1 - t) * width * 0.2) - int(t > 0.9 ? (t - 0.9) * 10 * width * 0.6 : 0);
    c.Fill(centre - w, y, centre, y + 1);
  }
}

}  // namespace

Page MakePage(const PageRecipe& r) {
  const int dpi = r.dpi;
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
  const int inner = staves - int(r.systems.size());
  const int between = std::max(0, int(r.systems.size()) - 1);
  int staffGap = r.staffGap, systemGap = r.systemGap;
  const int free = bottom - top - staves * StaffHeight(l);
  if (staves > 0 && free < 0) throw std::invalid_argument("the staves do not fit the page");
  if (!systemGap && !staffGap && inner + between > 0) {
    systemGap = std::min(kMaxGapSpacings * l.spacing, int(free / (inner * kInnerGapShare + between)));
    staffGap = int(systemGap * kInnerGapShare);
  } else if (!staffGap) {
    staffGap = int(systemGap * kInnerGapShare);
  } else if (!systemGap) {
    systemGap = int(staffGap / kInnerGapShare);
  }
  if (staves > 0 && staves * StaffHeight(l) + inner * staffGap + between * systemGap > bottom - top)
    throw std::invalid_argument("the staves do not fit the page");

  Page page;
  page.image = CreateImage(H, W);
  if (!page.image) throw std::runtime_error("no memory for the page");
  ImgSetXDpi(page.image.get(), dpi);
  ImgSetYDpi(page.image.get(), dpi);
  Canvas c(page.image.get());
  std::mt19937 rng(r.seed);
  PageTruth& truth = page.truth;
  truth.width = W;
  truth.height = H;
  truth.dpi = dpi;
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
        st.y[i] = lineTop + l.thickness / 2;
      }
      truth.staves.push_back(st);
      y += StaffHeight(l);
    }
    truth.systems.emplace_back(first, s.staves);
    const int sysTop = tops.front(), sysBottom = tops.back() + StaffHeight(l);
    const bool through = s.joiner == Joiner::kBarline || s.joiner == Joiner::kBrace;
    if (s.staves > 1 || s.joiner != Joiner::kNone) {
      if (s.joiner != Joiner::kNone) c.Fill(l.left, sysTop, l.left + l.bar, sysBottom);
      if (s.joiner == Joiner::kBracket) {
        const int w = std::max(3, l.spacing / 2), gap = std::max(2, l.spacing / 4);
        const int x = l.left - gap - w;
        c.Fill(x, sysTop - l.spacing / 2, x + w, sysBottom + l.spacing / 2);
        for (int k = 0; k < l.spacing / 2; ++k) {  // hooks curling right
          c.Fill(x, sysTop - l.spacing / 2 - k / 3 - l.thickness, x + w + k * 2, sysTop - l.spacing / 2 - k / 3);
          c.Fill(x, sysBottom + l.spacing / 2 + k / 3, x + w + k * 2, sysBottom + l.spacing / 2 + k / 3 + l.thickness);
        }
      } else if (s.joiner == Joiner::kBrace) {
        const int w = std::max(4, l.spacing * 3 / 4), gap = std::max(2, l.spacing / 3);
        DrawBrace(c, l.left - gap - w, sysTop, sysBottom, w, std::max(1, l.thickness / 2));
      }
    }
    // Barlines between measures and at the end.
    for (int m = 1; m <= s.measures; ++m) {
      const int x = m == s.measures ? l.right - l.bar : l.left + (l.right - l.left) * m / s.measures;
      if (through) {
        c.Fill(x, sysTop, x + l.bar, sysBottom);
      } else {
        for (int t : tops) c.Fill(x, t, x + l.bar, t + StaffHeight(l));
      }
    }
    // Note heads with stems, on lines and in spaces.
    const int measures = std::max(1, s.measures);
    for (int t : tops)
      for (int m = 0; m < measures && s.notesPerMeasure > 0; ++m) {
        const int x0 = l.left + (l.right - l.left) * m / measures,
                  x1 = l.left + (l.right - l.left) * (m + 1) / measures;
        for (int k = 0; k < s.notesPerMeasure; ++k) {
          const double cx = x0 + (x1 - x0) * (k + 1.0) / (s.notesPerMeasure + 1);
          const int step = int(rng() % 9);  // 0 bottom line .. 8 top line
          const double cy = t + 4 * l.spacing - step * l.spacing / 2.0 + l.thickness / 2.0;
          const double rx = l.spacing * 0.65, ry = l.spacing * 0.5;
          c.Ellipse(cx, cy, rx, ry);
          const int sx = int(cx + rx) - l.thickness;
          c.Fill(sx, int(cy - 3.5 * l.spacing), sx + l.thickness, int(cy));
        }
      }
    y += systemGap;
  }
  std::uniform_int_distribution<int> px(0, W - 1), py(0, H - 1), sz(1, 3);
  for (int k = 0; k < r.speckles; ++k) {
    const int x = px(rng), yy = py(rng), s = sz(rng);
    c.Fill(x, yy, x + s, yy + s);
  }
  if (r.turnDegrees != 0) {
    ImagePtr turned = NewImage();
    if (Rotate(turned.get(), page.image.get(), r.turnDegrees, 1) != 0) throw std::runtime_error("turn failed");
    ImgSetXDpi(turned.get(), dpi);
    ImgSetYDpi(turned.get(), dpi);
    page.image = std::move(turned);
  }
  return page;
}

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

std::string TruthText(const PageTruth& t) {
  std::ostringstream o;
  o << "page " << t.width << ' ' << t.height << ' ' << t.dpi << ' ' << t.turnDegrees << '\n';
  for (const StaffTruth& s : t.staves) {
    o << "staff " << s.left << ' ' << s.right;
    for (int v : s.y) o << ' ' << v;
    o << ' ' << s.thickness << '\n';
  }
  for (auto [first, count] : t.systems) o << "system " << first << ' ' << count << '\n';
  return o.str();
}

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
    } else {
      return false;
    }
  }
  return sawPage;
}

PageRecipe ParseRecipe(const std::string& description) {
  PageRecipe r;
  std::istringstream in(description);
  std::string item;
  int measures = 4, notes = 0;
  std::string systems;
  while (in >> item) {
    const auto eq = item.find('=');
    if (eq == std::string::npos) throw std::invalid_argument("expected key=value: " + item);
    const std::string key = item.substr(0, eq), value = item.substr(eq + 1);
    auto num = [&] {
      size_t used = 0;
      const double v = std::stod(value, &used);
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
    else if (key == "systems")
      systems = value;
    else
      throw std::invalid_argument("unknown key: " + key);
  }
  std::istringstream list(systems);
  std::string one;
  while (std::getline(list, one, ',')) {
    if (one.empty()) continue;
    SystemRecipe s;
    s.staves = one[0] - '0';
    const char j = one.size() > 1 ? one[1] : 'n';
    s.joiner = j == 'l' ? Joiner::kBarline : j == 'k' ? Joiner::kBracket : j == 'b' ? Joiner::kBrace : Joiner::kNone;
    if (s.staves < 1 || s.staves > 4 || (j != 'n' && j != 'l' && j != 'k' && j != 'b'))
      throw std::invalid_argument("bad system: " + one);
    s.measures = measures;
    s.notesPerMeasure = notes;
    r.systems.push_back(s);
  }
  return r;
}

}  // namespace vuvoze::pagegen
