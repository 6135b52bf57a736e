/*
 * Makes labelled samples for a character classifier out of text whose letters and places are
 * known. CollectSamples has random or given lines printed on a synthetic page, roughens the
 * picture with Degrade and runs the text engine over it with a RecordingReader in the reader's
 * place. Each recorded shape is then compared by its page box with the boxes of the printed
 * characters, which gives it a character, marks it as touching letters or drops it. The random
 * choices made here come from generators seeded from the caller's seed.
 */
#include "char_samples.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <random>
#include <stdexcept>

#include "textocr/char_classifier.h"
#include "textocr/char_grid.h"
#include "textocr/engine_run.h"
#include "textocr/standin_reader.h"
#include "textocr/text_prepare.h"

namespace vuvoze::charnet {
namespace {

using namespace vuvoze::textocr;

// A shape matches a printed character when every edge lies within this many pixels.
constexpr int kMatchSlack = 1;

// Notes the features of the shapes the engine asks about and leaves the answers to m_standIn, so
// recording does not change how the recognition proceeds.
class RecordingReader final : public ICharReader {
 public:
  // Keeps a reference to the caller's pointer, not its value: the run is built with this reader
  // and so does not exist yet. The pointer must outlive the reader.
  explicit RecordingReader(EngineRun*& run) : m_run(run) {}
  struct Record {
    PageBox box;
    int aspect;
    std::vector<float> input;
  };
  std::vector<Record> records;

  void ClassifyShape(Shape* shape, double* top, double* base, bool fixedPitch, double pitch) override {
    const ShapeOnLine s = MeasureOnLine(shape, *top, *base, fixedPitch, pitch);
    double input[kMaxGridCells + 3];
    const int n = ShapeFeatures(shape, s, input);
    if (n > 0 && m_run && m_run->CurrentZone()) {
      Record r;
      // Page coordinates, because the printed characters' boxes it is compared with are on the
      // page too.
      r.box = MapBoxToPage(*m_run->CurrentZone(), shape->left, shape->top, shape->right, shape->bottom);
      r.aspect = AspectClass(s.width, s.height);
      r.input.assign(input, input + n);
      records.push_back(std::move(r));
    }
    m_standIn.ClassifyShape(shape, top, base, fixedPitch, pitch);
  }
  double WordOcr(WordRequest& request) override { return m_standIn.WordOcr(request); }

 private:
  EngineRun*& m_run;
  StandInReader m_standIn;
};

// One bit a pixel, the leftmost in the high bit: x = 10 is bit 5 of byte 1. There is no range
// check, so callers must stay inside the image.
bool Black(const EngineImage* img, int x, int y) {
  return (ImgGetRow(img, y)[x >> 3] >> (7 - (x & 7))) & 1;
}
void SetPixel(EngineImage* img, int x, int y, bool black) {
  uint8_t& b = ImgGetRow(img, y)[x >> 3];
  const uint8_t bit = uint8_t(0x80 >> (x & 7));
  b = black ? uint8_t(b | bit) : uint8_t(b & ~bit);
}

}  // namespace

std::vector<std::string> TrainingLines(int count, int charsPerLine, unsigned seed) {
  std::mt19937 rng(seed);
  auto chance = [&](double p) { return std::uniform_real_distribution<double>(0, 1)(rng) < p; };
  auto pick = [&](const std::string& set) { return set[std::uniform_int_distribution<size_t>(0, set.size() - 1)(rng)]; };
  const std::string lower = "abcdefghijklmnopqrstuvwxyz";
  // Repeats act as weights. With a tenth of the letters accented and the rest split evenly between
  // the two sets, e comes to about 5.6% of letters and z still to 3%.
  const std::string common = "eeeaaoiinnssrrttlludcmhpgfbywvkxjqz";
  const std::string upper = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  // One byte each, so pick() takes a whole character and size() counts characters.
  const std::string accents = "\xE0\xE2\xE7\xE8\xE9\xEA\xEB\xF4\xF6\xF9\xFB\xEE\xEF\x9C";
  const std::string digits = "0123456789";
  const std::string signs = "#$%&*+<=>@/";
  auto letters = [&](int n) {
    std::string w;
    for (int i = 0; i < n; ++i) {
      if (chance(0.1))
        w += pick(accents);
      else
        w += chance(0.5) ? pick(lower) : pick(common);
    }
    return w;
  };
  auto token = [&] {
    const int len = std::uniform_int_distribution<int>(1, 8)(rng);
    const double kind = std::uniform_real_distribution<double>(0, 1)(rng);
    std::string w;
    if (kind < 0.5) {
      w = letters(len);
    } else if (kind < 0.64) {
      w = std::string(1, pick(upper)) + letters(len);
    } else if (kind < 0.76) {
      for (int i = 0; i < len; ++i) w += pick(upper);
    } else if (kind < 0.86) {
      for (int i = 0; i < std::min(len, 5); ++i) w += pick(digits);
    } else {
      // Signs as they stand in text: alone, before or after numbers, between letters.
      const char s = pick(signs);
      switch (std::uniform_int_distribution<int>(0, 3)(rng)) {
        case 0: w = std::string(1, s); break;
        case 1: w = std::string(1, s) + pick(digits) + pick(digits); break;
        case 2: w = std::string(1, pick(digits)) + pick(digits) + s; break;
        default: w = letters(2) + s + letters(2); break;
      }
    }
    if (chance(0.06) && w.size() > 2) w.insert(1, "'");
    if (chance(0.05) && w.size() > 3) w.insert(w.size() / 2, "-");
    if (chance(0.05)) w = "(" + w;
    if (chance(0.3)) w += pick(",.;:!?)'");
    // Comes last because it replaces the whole token, whatever was added to it above.
    if (chance(0.03)) w = "-";
    return w;
  };
  std::vector<std::string> lines;
  for (int i = 0; i < count; ++i) {
    std::string line;
    for (;;) {
      const std::string w = token();
      // The 1 is the space: at 20 characters a line, 14 take a word of 5 but not one of 6. The
      // word that does not fit is dropped, and an empty line takes its first word whatever its
      // length.
      if (!line.empty() && int(line.size() + 1 + w.size()) > charsPerLine) break;
      if (!line.empty()) line += ' ';
      line += w;
    }
    lines.push_back(line);
  }
  return lines;
}

// Brackets around, before or after three words in four.
std::vector<std::string> BracketLines(int count, int charsPerLine, unsigned seed) {
  // The brackets come on top of charsPerLine, up to two a word, so the caller has to ask for
  // shorter lines.
  std::vector<std::string> lines = TrainingLines(count, charsPerLine, seed);
  std::mt19937 rng(seed ^ 0x5B5Du);
  for (std::string& line : lines) {
    std::string out;
    size_t start = 0;
    // After the last word start is size + 1, which ends the loop: "ab cd" gives starts 0, 3 and 6.
    while (start <= line.size()) {
      size_t end = line.find(' ', start);
      if (end == std::string::npos) end = line.size();
      std::string w = line.substr(start, end - start);
      switch (std::uniform_int_distribution<int>(0, 3)(rng)) {
        case 0: w = "[" + w + "]"; break;
        case 1: w = "[" + w; break;
        case 2: w += "]"; break;
        default: break;
      }
      out += (out.empty() ? "" : " ") + w;
      start = end + 1;
    }
    line = out;
  }
  return lines;
}

void Degrade(EngineImage* img, Degradation degradation, unsigned seed) {
  if (degradation == Degradation::kClean) return;
  const int w = ImgGetWidth(img), h = ImgGetHeight(img);
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(0, 1);
  // Decisions read this copy, so a pixel changed in this pass does not affect its neighbours and
  // ink spreads by one pixel at most.
  std::vector<uint8_t> src(size_t(w) * size_t(h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) src[size_t(y) * size_t(w) + size_t(x)] = Black(img, x, y);
  auto at = [&](int x, int y) { return x >= 0 && y >= 0 && x < w && y < h && src[size_t(y) * size_t(w) + size_t(x)]; };
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const bool b = at(x, y);
      const int n4 = at(x - 1, y) + at(x + 1, y) + at(x, y - 1) + at(x, y + 1);
      switch (degradation) {
        case Degradation::kThicker:  // ink spreads right and down, as heavy print does
          // A black left neighbour always spreads, one above only half the time, so a 3-pixel
          // upright stroke becomes 4 wide.
          if (!b && (at(x - 1, y) || (at(x, y - 1) && u(rng) < 0.5))) SetPixel(img, x, y, true);
          break;
        case Degradation::kThinner:  // light print loses edge pixels
          // Three black neighbours mean a straight edge. A pixel of a one-pixel stroke has two at
          // most, so thin strokes are not broken.
          if (b && n4 == 3 && u(rng) < 0.4) SetPixel(img, x, y, false);
          break;
        case Degradation::kRagged:  // edges gain and lose pixels
          if (b && n4 == 3 && u(rng) < 0.2) SetPixel(img, x, y, false);
          if (!b && n4 > 0 && u(rng) < 0.2) SetPixel(img, x, y, true);
          break;
        default:
          break;
      }
    }
  }
}

std::vector<Sample> CollectSamples(const SamplePage& sp) {
  textpage::PageRecipe recipe;
  recipe.dpi = sp.dpi;
  recipe.widthInches = 7.0;
  recipe.speckles = sp.speckles;
  recipe.seed = sp.seed;
  textpage::Block block;
  block.font = sp.font;
  block.italic = sp.italic;
  block.bold = sp.bold;
  block.points = sp.points;
  block.spaceAfterPoints = sp.points * 2;
  // A first guess, counting a character as 0.62 of the point size over 6.2 inches: 65 at 11
  // points.
  int chars = int(6.2 * 72 / (sp.points * 0.62));
  textpage::Page page;
  for (;;) {
    if (!sp.lines.empty())
      block.lines = sp.lines;
    else if (sp.brackets)
      block.lines = BracketLines(std::max(2, int(120 / sp.points)), chars * 4 / 5, sp.seed);
    else
      block.lines = TrainingLines(std::max(2, int(360 / sp.points)), chars, sp.seed);
    recipe.blocks = {block};
    try {
      page = textpage::MakePage(recipe);
      break;
    } catch (const std::invalid_argument&) {
      // Given lines would fail the same way again, so they rethrow. Generated ones are made anew a
      // tenth shorter, 65, 58, 52 and so on, until the page is accepted or chars is below 10.
      if (!sp.lines.empty() || chars < 10) throw;
      chars = chars * 9 / 10;
    }
  }
  // The truth boxes stay those of the undegraded print; an edge that grows by a pixel is still
  // within kMatchSlack.
  Degrade(page.image.get(), sp.degradation, sp.seed * 7919u + 1);

  // The printed characters by their left edge.
  std::multimap<int, const textpage::CharTruth*> truth;
  // The map points into page.truth, so page must stay as it is until the matching is done.
  for (const auto& zone : page.truth.zones)
    for (const auto& line : zone.lines)
      for (const auto& word : line.words)
        for (const auto& ch : word.chars) truth.emplace(ch.box.left, &ch);

  EngineRun* runPtr = nullptr;
  RecordingReader reader(runPtr);
  EngineRun run(&reader);
  // Must be set before recognition starts: while it is null the reader records nothing.
  runPtr = &run;
  RecognizeTextImage(page.image.get(), 0, run);

  std::vector<Sample> samples;
  std::map<std::pair<int, int>, size_t> seen;  // a shape classified twice keeps its last reading
  for (auto& r : reader.records) {
    const textpage::CharTruth* match = nullptr;
    int matches = 0;
    // The map is sorted by left edge, so only characters within the slack are visited: 99 to 101
    // for a shape at 100.
    for (auto it = truth.lower_bound(r.box.left - kMatchSlack); it != truth.end() && it->first <= r.box.left + kMatchSlack;
         ++it) {
      const textpage::Box& b = it->second->box;
      if (std::abs(b.top - r.box.top) <= kMatchSlack && std::abs(b.right - r.box.right) <= kMatchSlack &&
          std::abs(b.bottom - r.box.bottom) <= kMatchSlack) {
        match = it->second;
        ++matches;
      }
    }
    Sample s;
    if (matches == 0 && !sp.brackets) {
      // Touching letters: the shape's box is the union of the characters that lie in it.
      textpage::Box inside;
      int count = 0;
      for (auto it = truth.lower_bound(r.box.left - kMatchSlack); it != truth.end() && it->first <= r.box.right; ++it) {
        const textpage::Box& b = it->second->box;
        if (b.right <= r.box.right + kMatchSlack && b.top >= r.box.top - kMatchSlack &&
            b.bottom <= r.box.bottom + kMatchSlack) {
          inside.Add(b);
          ++count;
        }
      }
      // Boxes from 100 to 110 and 112 to 121 account for a shape from 100 to 121. A character
      // sticking out of the shape is not counted, so the union usually falls short and the shape
      // is dropped.
      if (count < 2 || std::abs(inside.left - r.box.left) > kMatchSlack ||
          std::abs(inside.top - r.box.top) > kMatchSlack || std::abs(inside.right - r.box.right) > kMatchSlack ||
          std::abs(inside.bottom - r.box.bottom) > kMatchSlack)
        continue;
      s.touching = true;
    } else {
      // Drops ambiguous shapes and characters without a class. On bracket pages match can be null
      // here, so the count must be tested first.
      if (matches != 1 || CharClassIndex(uint8_t(match->c)) < 0) continue;
      if (sp.brackets && match->c != '[' && match->c != ']') continue;
      s.character = uint8_t(match->c);
    }
    s.aspect = r.aspect;
    s.input = std::move(r.input);
    // Only the top left corner identifies a shape, and only labelled readings get this far, so a
    // later reading that was dropped leaves the earlier sample in place.
    const auto key = std::make_pair(r.box.left, r.box.top);
    if (auto it = seen.find(key); it != seen.end()) {
      samples[it->second] = std::move(s);
    } else {
      seen.emplace(key, samples.size());
      samples.push_back(std::move(s));
    }
  }
  return samples;
}

}  // namespace vuvoze::charnet
