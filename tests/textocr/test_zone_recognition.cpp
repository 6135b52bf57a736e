// Reading a zone: paragraph measures, shapes cut between lines, lines rejected as not text,
// underlines, frames, small print, broken and touching letters.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "images/image_ops.h"
#include "textocr/rendered_pages.h"
#include "textocr/standin_reader.h"
#include "textocr/text_prepare.h"
#include "textocr/textocr_test_util.h"
#include "textocr/zone_recognition.h"

namespace vuvoze::textocr {
namespace {

using test::ImageWithRects;
using test::Rect;
using test::RectShape;
using test::RenderedPage;
using test::RunRecorder;

TextLine LineOf(const std::vector<Rect>& boxes) {
  TextLine line;
  line.shapes.reset(NewShapeList());
  for (const Rect& r : boxes) PushShape(line.shapes.get(), RectShape(r.x0, r.y0, r.x1, r.y1));
  MeasureLine(line);
  return line;
}

TEST(ZoneRecognition, ShapesReachingIntoTheNextLineAreCutOnlyInZonesOfThreeLines) {
  // Letters 20 high on lines 40 apart; a descender of the first line reaches 15 pixels into
  // the second.
  auto lines = [] {
    std::vector<TextLine> out;
    out.push_back(LineOf({{0, 0, 10, 19}, {20, 0, 30, 54}, {40, 0, 50, 19}}));
    out.push_back(LineOf({{0, 40, 10, 59}, {40, 40, 50, 59}, {60, 40, 70, 59}}));
    out.push_back(LineOf({{0, 80, 10, 99}, {20, 80, 30, 99}}));
    return out;
  };
  std::vector<TextLine> three = lines();
  CutShapesBetweenLines(three);
  ASSERT_EQ(three[0].shapes->count, 3);
  EXPECT_EQ(three[0].shapes->items[1]->bottom, 39);
  ASSERT_EQ(three[1].shapes->count, 4);
  EXPECT_EQ(three[1].shapes->items[1]->left, 20);  // in order, between its neighbours
  EXPECT_EQ(three[1].shapes->items[1]->top, 40);

  std::vector<TextLine> two = lines();
  two.pop_back();
  CutShapesBetweenLines(two);
  EXPECT_EQ(two[0].shapes->items[1]->bottom, 54);
  EXPECT_EQ(two[1].shapes->count, 3);
}

TEST(ZoneRecognition, LinesOfOneParagraphShareTheirMeasures) {
  std::vector<TextLine> lines;
  lines.push_back(LineOf({{0, 0, 9, 20}, {12, 0, 21, 20}, {24, 5, 33, 20}}));
  lines.push_back(LineOf({{0, 40, 9, 61}, {12, 40, 21, 61}, {24, 45, 33, 61}}));
  lines.push_back(LineOf({{0, 80, 29, 139}, {40, 80, 69, 139}}));  // much larger print
  ShareParagraphMeasures(lines);
  EXPECT_DOUBLE_EQ(lines[0].meanHeight, lines[1].meanHeight);
  EXPECT_NEAR(lines[0].baseIntercept - lines[0].topIntercept, lines[1].baseIntercept - lines[1].topIntercept, 1e-9);
  EXPECT_NEAR(lines[2].meanHeight, 60, 1e-9);
}

TEST(ZoneRecognition, UnderlinesRunUnderTheWholeWordJustBelowItsBase) {
  ShapeListPtr word(NewShapeList());
  PushShape(word.get(), RectShape(100, 10, 110, 40));
  PushShape(word.get(), RectShape(115, 10, 130, 40));
  struct Case {
    Rule rule;
    bool underlined;
  };
  const Case cases[] = {
      {{40, 92, 140}, true},  {{50, 92, 140}, true},   {{51, 92, 140}, false}, {{39, 92, 140}, false},
      {{45, 108, 140}, true}, {{45, 109, 140}, false}, {{45, 92, 122}, true},  {{45, 92, 121}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsUnderlined(word.get(), {c.rule}, 40), c.underlined)
        << c.rule.y << " " << c.rule.left << " " << c.rule.right;
}

TEST(ZoneRecognition, LineHeightsGiveFontSizesAndShortLinesAreNoText) {
  struct Case {
    double height;
    int dpi, points;
  };
  const Case cases[] = {{35, 300, 12}, {23, 200, 12}, {70, 600, 12}, {29, 300, 10}, {8, 300, 2}};
  for (const Case& c : cases) {
    TextLine line = LineOf({{0, 0, 9, 20}, {12, 0, 21, 20}});
    line.topIntercept = 0;
    line.baseIntercept = c.height;
    EngineRun run;
    ClassifyLine(run, line, c.dpi);
    EXPECT_EQ(line.fontSize, c.points) << c.height << " at " << c.dpi;
  }
  TextLine flat = LineOf({{0, 0, 30, 6}, {40, 0, 70, 6}});
  EngineRun run;
  EXPECT_NE(ClassifyLine(run, flat, 300), 0);
}

// A zone read on its own (the whole image as one zone).
struct ZoneReading {
  std::unique_ptr<EngineRun> run = std::make_unique<EngineRun>();
  std::unique_ptr<RunRecorder> out = std::make_unique<RunRecorder>(*run);
};
ZoneReading ReadZone(EngineImage& zone) {
  ZoneReading r;
  r.run->SetOutputMode(kFullOutput);
  AreaOcr(*r.run, zone, 0, 100);
  return r;
}

TEST(ZoneRecognition, SmallPrintIsReportedAsAPicture) {
  std::vector<Rect> letters;
  for (int line = 0; line < 3; ++line)
    for (int k = 0; k < 20; ++k) letters.push_back({10 + 9 * k, 10 + 15 * line, 16 + 9 * k, 17 + 15 * line});
  ImagePtr img = ImageWithRects(200, 60, letters);
  ZoneReading r = ReadZone(*img);
  EXPECT_EQ(r.out->events, (std::vector<std::string>{"9:200x60", "8:2"}));
  EXPECT_TRUE(r.out->chars.empty());
}

TEST(ZoneRecognition, ALineOfBlotsIsNoTextAndComesOutAsAPicture) {
  // A rendered line of text above a row of solid blots as high as its letters.
  const textpage::Page& page = RenderedPage("one-column");
  ImagePtr img = NewImage();
  CopyImage(img.get(), page.image.get());
  const textpage::LineTruth& last = page.truth.zones.back().lines.back();
  std::vector<Rect> blots;
  const int top = last.box.bottom + 30;
  for (int x = last.box.left; x + 30 < last.box.right; x += 45) blots.push_back({x, top, x + 30, top + 30});
  ImagePtr withBlots = ImageWithRects(ImgGetWidth(img.get()), ImgGetHeight(img.get()), blots);
  for (int y = 0; y < ImgGetHeight(img.get()); ++y) {
    uint8_t* row = ImgGetRow(withBlots.get(), y);
    const uint8_t* src = ImgGetRow(img.get(), y);
    for (int b = 0; b < ImgGetStride(img.get()); ++b) row[b] |= src[b];
  }
  ZoneReading plain = ReadZone(*img), blotted = ReadZone(*withBlots);
  EXPECT_EQ(blotted.out->chars.size(), plain.out->chars.size());
  const std::vector<std::string> outline = blotted.out->Outline({kEventPicture, kEventParagraphEnd});
  ASSERT_GE(outline.size(), 2u);
  EXPECT_EQ(outline[outline.size() - 2].substr(0, 2), "9:");
  EXPECT_EQ(outline.back(), "8:2");
}

TEST(ZoneRecognition, LargeObjectsInAZoneAreSetAsideAndReportedAsPictures) {
  const textpage::Page& page = RenderedPage("one-column");
  const textpage::Box box = page.truth.zones[0].box;
  ImagePtr img = NewImage();
  CopyImage(img.get(), page.image.get());
  // A black square of five lines' height at the right of the first block's last line.
  const int side = 5 * page.truth.zones[0].lines[0].box.Height(), x = box.right + 20, y = box.bottom - side;
  for (int yy = y; yy < y + side; ++yy)
    for (int xx = x; xx < x + side && xx < ImgGetWidth(img.get()); ++xx) SetBit(ImgGetRow(img.get(), yy), xx);
  ImagePtr plain = NewImage();
  CopyImage(plain.get(), page.image.get());
  ZoneReading a = ReadZone(*plain), b = ReadZone(*img);
  const std::string square = "9:" + std::to_string(side) + "x" + std::to_string(side);
  EXPECT_EQ(b.out->Outline({kEventPicture}), std::vector<std::string>{square});
  EXPECT_EQ(b.out->chars.size(), a.out->chars.size());
}

TEST(ZoneRecognition, AFrameAroundTextIsRemovedAndTheTextRead) {
  const textpage::Page& page = RenderedPage("one-column");
  const textpage::Box box = page.truth.zones[0].box;
  ImagePtr framed = NewImage();
  CopyImage(framed.get(), page.image.get());
  const int l = box.left - 20, t = box.top - 20, r = box.right + 20, b = box.bottom + 20;
  for (const Rect& e : std::vector<Rect>{{l, t, r, t + 3}, {l, b - 3, r, b}, {l, t, l + 3, b}, {r - 3, t, r, b}})
    for (int y = e.y0; y < e.y1; ++y)
      for (int x = e.x0; x < e.x1; ++x) SetBit(ImgGetRow(framed.get(), y), x);
  ImagePtr plain = NewImage();
  CopyImage(plain.get(), page.image.get());
  ZoneReading a = ReadZone(*plain), f = ReadZone(*framed);
  EXPECT_EQ(f.out->Outline({kEventChar, kEventLineContinues, kEventParagraphEnd}),
            a.out->Outline({kEventChar, kEventLineContinues, kEventParagraphEnd}));
}

size_t Letters(const std::string& word) { return word.size(); }

// Letters broken by a white band across them are joined again: no word has more characters
// than letters. Letters drawn into each other stay one shape each pair, for word recognition
// to split. Either way the words stand where they were printed.
TEST(ZoneRecognition, BrokenLettersAreJoinedAndTouchingOnesLeftWhole) {
  for (const char* name : {"broken", "touching"}) {
    SCOPED_TRACE(name);
    const textpage::Page& page = RenderedPage(name);
    ImagePtr img = NewImage();
    CopyImage(img.get(), page.image.get());
    EngineRun run;
    RunRecorder out(run);
    RecognizeTextImage(img.get(), 0, run);
    const std::vector<RunRecorder::Word> words = out.Words();
    size_t truthWords = 0, placed = 0, whole = 0, fewer = 0, more = 0;
    for (const auto& line : page.truth.zones.at(0).lines) {
      for (const auto& word : line.words) {
        ++truthWords;
        for (const auto& w : words) {
          if (std::abs(w.box.left - word.box.left) > 2 || std::abs(w.box.right - word.box.right) > 2) continue;
          ++placed;
          whole += w.text.size() == Letters(word.text);
          fewer += w.text.size() < Letters(word.text);
          // The pieces lower the zone's mean character height, so that a j, dot and stem,
          // spans more than twice it and keeps its dot apart (for word recognition to fuse).
          more += w.text.size() > Letters(word.text) && word.text.find('j') == std::string::npos;
        }
      }
    }
    EXPECT_EQ(placed, truthWords);  // every word found in its place
    if (name == std::string("broken")) {
      EXPECT_EQ(more, 0u);               // no piece of a broken letter left over
      EXPECT_GE(whole, truthWords - 2);  // (touching letters of the font aside)
    } else {
      EXPECT_GT(fewer, truthWords / 2);
    }
  }
}

TEST(ZoneRecognition, UnderlinedWordsAreMarked) {
  const textpage::Page& page = RenderedPage("underlined");
  ImagePtr img = NewImage();
  CopyImage(img.get(), page.image.get());
  EngineRun run;
  run.SetOutputMode(kFullOutput);
  RunRecorder out(run);
  RecognizeTextImage(img.get(), 0, run);
  std::vector<std::string> marks;
  for (const std::string& e : out.Outline({kEventUnderline, kEventLineContinues, kEventParagraphEnd}))
    marks.push_back(e);
  // The middle line of three words: underline starts before its first word, ends with it.
  const std::vector<std::string> want = {"8:1", "4:1", "4:0"};
  ASSERT_GE(marks.size(), 3u);
  EXPECT_NE(std::search(marks.begin(), marks.end(), want.begin(), want.end()), marks.end())
      << testing::PrintToString(marks);
  EXPECT_EQ(std::count(marks.begin(), marks.end(), "4:1"), 1);
}

// Whether a line leans is measured once for the whole line and told to the reader with each
// of its words: italic lines in every face lean, upright ones (bold too) do not, also at the
// smallest and largest print music pages carry.
TEST(ZoneRecognition, TheReaderIsToldWhetherTheLineLeans) {
  class Recorder final : public ICharReader {
   public:
    void ClassifyShape(Shape* shape, double* top, double* base, bool fixedPitch, double pitch) override {
      m_standIn.ClassifyShape(shape, top, base, fixedPitch, pitch);
    }
    double WordOcr(WordRequest& request) override {
      ++(request.lineSlanted ? slanted : upright);
      return m_standIn.WordOcr(request);
    }
    int slanted = 0, upright = 0;

   private:
    StandInReader m_standIn;
  };
  using textpage::Font;
  for (Font font : {Font::kLiberationSerif, Font::kLiberationSans, Font::kLiberationMono, Font::kDejaVuSerif,
                    Font::kDejaVuSans, Font::kDejaVuSansMono})
    for (bool italic : {false, true})
      for (bool bold : {false, true})
        for (auto [points, dpi] : {std::pair{11.0, 300}, std::pair{8.0, 300}, std::pair{20.0, 200}}) {
          if (bold && (font == Font::kLiberationMono || font == Font::kDejaVuSansMono)) continue;
          SCOPED_TRACE(testing::Message() << textpage::FontName(font) << (italic ? " italic" : "")
                                          << (bold ? " bold " : " ") << points << " pt " << dpi << " dpi");
          textpage::PageRecipe recipe;
          recipe.dpi = dpi;
          recipe.widthInches = 7.5;
          textpage::Block block;
          block.font = font;
          block.italic = italic;
          block.bold = bold;
          block.points = points;
          block.lines = {"Hear the bells: ring out, wild and sweet", "ALL VOICES IN UNISON, 12 bars"};
          recipe.blocks = {block};
          const textpage::Page page = textpage::MakePage(recipe);
          Recorder reader;
          EngineRun run(&reader);
          RecognizeTextImage(page.image.get(), 0, run);
          EXPECT_GE(reader.slanted + reader.upright, 10);
          EXPECT_EQ(italic ? reader.upright : reader.slanted, 0);
        }
}

}  // namespace
}  // namespace vuvoze::textocr
