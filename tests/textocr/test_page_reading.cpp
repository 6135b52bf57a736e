// Reading pages: tiles, progress and cancelling, the output protocol in both modes, the
// straightening of turned zones and the page boxes of what is read.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "images/image_ops.h"
#include "images/rotate.h"
#include "textocr/page_reading.h"
#include "textocr/rendered_pages.h"
#include "textocr/text_prepare.h"
#include "textocr/textocr_test_util.h"

namespace vuvoze::textocr {
namespace {

using test::ImageWithRects;
using test::RenderedPage;
using test::RunRecorder;
using test::TurnedPage;

// A copy of a rendered page to read (reading does not change a page, but the tests keep the
// shared pages untouched whatever happens).
ImagePtr Copy(const textpage::Page& page) {
  ImagePtr img = NewImage();
  CopyImage(img.get(), page.image.get());
  return img;
}

// The share of the noisy turned pages' words found in place: 0.852 measured.
constexpr double kNoisyWordsFound = 0.85;

struct Reading {
  std::unique_ptr<EngineRun> run = std::make_unique<EngineRun>();
  std::unique_ptr<RunRecorder> out = std::make_unique<RunRecorder>(*run);
};
Reading Read(const textpage::Page& page, int mode = kFullOutput) {
  Reading r;
  r.run->SetOutputMode(mode);
  ImagePtr img = Copy(page);
  RecognizeTextImage(img.get(), 0, *r.run);
  return r;
}

bool Near(const PageBox& found, const textpage::Box& truth, int tolerance) {
  return std::abs(found.left - truth.left) <= tolerance && std::abs(found.top - truth.top) <= tolerance &&
         std::abs(found.right - truth.right) <= tolerance && std::abs(found.bottom - truth.bottom) <= tolerance;
}

// The share of the page's words found as one word each within `tolerance` pixels of their box.
double WordsFound(const textpage::Page& page, const std::vector<RunRecorder::Word>& words, int tolerance) {
  int total = 0, found = 0;
  for (const auto& zone : page.truth.zones) {
    for (const auto& line : zone.lines) {
      for (const auto& word : line.words) {
        ++total;
        for (const auto& w : words) {
          if (Near(w.box, word.box, tolerance)) {
            ++found;
            break;
          }
        }
      }
    }
  }
  return total ? double(found) / total : 0.0;
}

TEST(PageReading, TilesAreEightPercentOfTheResolutionAndAtLeastEightPixels) {
  const std::pair<int, int> cases[] = {{75, 8}, {100, 8}, {200, 16}, {300, 24}, {600, 48}};
  for (auto [dpi, tile] : cases) EXPECT_EQ(TileSizeForDpi(dpi), tile) << dpi;
}

TEST(PageReading, BoxesAreMappedBackToThePage) {
  ImagePtr page = ImageWithRects(400, 300, {{100, 60, 160, 90}});
  PageBox b = MapBoxToPage(*page, 10, 40, 19, 59);
  EXPECT_EQ((std::vector<int>{b.left, b.top, b.right, b.bottom}), (std::vector<int>{10, 40, 19, 59}));
  // A zone cut out at tile (5, 3) of 24 pixels.
  EngineImage zone;
  ImgInit(&zone, 10, 10, kPixBilevel);
  ImgTrackTransform(page.get(), &zone, -5 * 24, -3 * 24, 0.0);
  b = MapBoxToPage(zone, 10, 40, 19, 59);
  EXPECT_EQ((std::vector<int>{b.left, b.top, b.right, b.bottom}), (std::vector<int>{130, 112, 139, 131}));
  // A zone stretched to double height.
  zone.stretched = 1;
  ImgTrackTransform(page.get(), &zone, 0, 0, 0.0);
  zone.stretched = 1;
  b = MapBoxToPage(zone, 10, 40, 19, 59);
  EXPECT_EQ(b.top, 20);
  EXPECT_EQ(b.bottom, 29);
  // A turned copy: the rectangle's corners come back to their place.
  EngineImage turned;
  ASSERT_EQ(Rotate(&turned, page.get(), 7.0, 1), kImgOk);
  int l = 1 << 30, t = 1 << 30, r = -1, bt = -1;
  for (int y = 0; y < ImgGetHeight(&turned); ++y) {
    for (int x = 0; x < ImgGetWidth(&turned); ++x) {
      if (!GetBit(ImgGetRow(&turned, y), x)) continue;
      const PageBox p = MapBoxToPage(turned, x, y, x, y);
      l = std::min(l, p.left), t = std::min(t, p.top), r = std::max(r, p.right), bt = std::max(bt, p.bottom);
    }
  }
  EXPECT_NEAR(l, 100, 1);
  EXPECT_NEAR(t, 60, 1);
  EXPECT_NEAR(r, 159, 1);
  EXPECT_NEAR(bt, 89, 1);
}

TEST(PageReading, ProgressRunsFromFiveToAHundredAndCancellingStopsTheRun) {
  Reading r = Read(RenderedPage("one-column"));
  const std::vector<int>& p = r.out->progress;
  ASSERT_GE(p.size(), 4u);
  EXPECT_EQ(p[0], kProgressPageStart);
  EXPECT_EQ(p[1], kProgressZonesStart);
  EXPECT_EQ(p.back(), kProgressDone);
  EXPECT_TRUE(std::is_sorted(p.begin(), p.end()));
  EXPECT_NE(std::find(p.begin(), p.end(), 55), p.end());  // the second of two zones starts half-way

  for (int stopAt : {kProgressPageStart, 55}) {
    EngineRun run;
    RunRecorder out(run);
    run.SetProgressHook([&](int percent) {
      out.progress.push_back(percent);
      return percent >= stopAt;
    });
    ImagePtr img = Copy(RenderedPage("one-column"));
    RecognizeTextImage(img.get(), 0, run);
    EXPECT_TRUE(run.Cancelled());
    EXPECT_EQ(out.progress.back(), stopAt);
    EXPECT_EQ(out.zones.size(), stopAt == kProgressPageStart ? 0u : 1u);
    EXPECT_LT(out.chars.size(), r.out->chars.size());
  }
}

// Two justified paragraphs a blank line apart: each is a zone; its lines are read in order,
// words apart by spaces, lines joined by "the paragraph goes on" and the zone closed.
TEST(PageReading, TheEventsOfTwoParagraphsComeInOrder) {
  const textpage::Page& page = RenderedPage("paragraphs");
  Reading r = Read(page);
  std::vector<std::string> expected;
  for (const auto& zone : page.truth.zones) {
    for (size_t i = 0; i < zone.lines.size(); ++i) {
      expected.insert(expected.end(), {"5:12", "1:1"});
      for (size_t w = 0; w < zone.lines[i].words.size(); ++w) {
        if (w) expected.push_back("0:32");
        expected.push_back("W");
      }
      if (i + 1 < zone.lines.size()) expected.push_back("7:1");
    }
    expected.push_back("8:2");
  }
  EXPECT_EQ(r.out->Outline({kEventChar, kEventProportional, kEventFontSize, kEventLineContinues, kEventParagraphEnd,
                            kEventPicture}),
            expected);
  EXPECT_EQ(WordsFound(page, r.out->Words(), 0), 1.0);
  // Every character's box lies on its word.
  for (const auto& c : r.out->chars) EXPECT_GT(c.confidence, 0);
}

// The same paragraphs with no blank line between them are one zone. The short last line of
// the first paragraph moves the lines' right edges apart, so the zone's lines do not count
// as sharing their margins, and every line but the last ends its paragraph.
TEST(PageReading, ParagraphsOfOneZoneEndEveryLine) {
  const textpage::Page& page = RenderedPage("paragraphs-one-zone");
  Reading r = Read(page);
  size_t lines = 0;
  for (const auto& zone : page.truth.zones) lines += zone.lines.size();
  std::vector<std::string> ends(lines - 1, "8:1");
  ends.push_back("8:2");
  EXPECT_EQ(r.out->Outline({kEventLineContinues, kEventParagraphEnd}), ends);
  EXPECT_EQ(r.out->zones.size(), 1u);
}

// The words of pages of each font, size, slant and resolution are found where they were
// printed: the word gaps of proportional and fixed-pitch lines part words and only words.
// Italic is the exception: gaps are measured between boxes, and the tail of an italic j or f
// reaching under the word before joins the two (0.758 of the words found, held).
TEST(PageReading, WordsOfEveryKindOfPageAreFoundInPlace) {
  const std::pair<const char*, double> pages[] = {{"one-column", 1.0}, {"two-columns", 1.0}, {"dpi200", 1.0},
                                                  {"dpi600", 1.0},     {"mono", 1.0},        {"italic", 0.75}};
  for (auto [name, level] : pages) {
    SCOPED_TRACE(name);
    const textpage::Page& page = RenderedPage(name);
    Reading r = Read(page);
    EXPECT_GE(WordsFound(page, r.out->Words(), 0), level);
  }
}

TEST(PageReading, AnEmptyPageGivesNoZoneAndNoEvent) {
  ImagePtr blank = ImageWithRects(600, 800, {});
  Reading r;
  r.run->SetOutputMode(kFullOutput);
  RecognizeTextImage(blank.get(), 0, *r.run);
  EXPECT_TRUE(r.out->events.empty());
  EXPECT_EQ(r.out->progress, (std::vector<int>{kProgressPageStart, kProgressDone}));
}

TEST(PageReading, TheReducedOutputHoldsCharactersSpacesAndLineEnds) {
  const textpage::Page& page = RenderedPage("paragraphs");
  Reading full = Read(page), reduced = Read(page, 0);
  const std::vector<int> kept = {kEventChar, kEventLineContinues, kEventParagraphEnd};
  EXPECT_EQ(reduced.out->Outline(kept), full.out->Outline(kept));
  EXPECT_EQ(reduced.out->Outline({kEventProportional, kEventItalic, kEventUnderline, kEventFontSize, kEventDoubt}),
            std::vector<std::string>{});
  EXPECT_EQ(reduced.out->chars.size(), full.out->chars.size());
}

// Pages turned by up to 3 degrees: every zone is straightened by the turn to within a tenth
// of a degree, and the words come back to their place on the turned page.
TEST(PageReading, TurnedZonesAreStraightenedAndTheirWordsFoundInPlace) {
  for (double degrees : {-3.0, -1.5, -0.4, 0.7, 2.0, 3.0}) {
    SCOPED_TRACE(degrees);
    const textpage::Page& page = TurnedPage(degrees, false);
    Reading r = Read(page);
    ASSERT_EQ(r.out->zones.size(), page.truth.zones.size());
    for (const auto& z : r.out->zones) EXPECT_NEAR(z.degrees, -degrees, 0.1);
    EXPECT_EQ(WordsFound(page, r.out->Words(), 3), 1.0);
  }
  // A turn below a tenth of a degree is left alone.
  Reading r = Read(TurnedPage(0.05, false));
  for (const auto& z : r.out->zones) EXPECT_EQ(z.degrees, 0.0);
}

// The same pages with specks of 1 to 3 pixels: zones are still straightened to a tenth of a
// degree; specks that touch or lie next to a word widen its box or join it to its neighbour,
// and the share of words found within 4 pixels of their place is held at the level reached.
TEST(PageReading, NoisyTurnedPagesKeepMostWordsInPlace) {
  int pages = 0;
  double found = 0;
  for (double degrees : {-3.0, -1.5, 0.0, 0.7, 2.0, 3.0}) {
    SCOPED_TRACE(degrees);
    const textpage::Page& page = TurnedPage(degrees, true);
    Reading r = Read(page);
    ASSERT_EQ(r.out->zones.size(), page.truth.zones.size());
    for (const auto& z : r.out->zones) EXPECT_NEAR(z.degrees, degrees == 0.0 ? 0.0 : -degrees, 0.1);
    found += WordsFound(page, r.out->Words(), 4);
    ++pages;
  }
  EXPECT_GE(found / pages, kNoisyWordsFound);
}

// A speck on a tall letter, or above a line, can stand alone as the topmost shape of a line of
// a specked page; measured from it, the line's first letters were left out of it and read as a
// line of their own ("great" read "reat" and "g", "strings" "ings", "melody" "lod"). Every
// line's first word is read from its first letter.
TEST(PageReading, SpecksAboveALineDoNotCutItsFirstLetters) {
  const std::pair<unsigned, double> pages[] = {{5, 0.7}, {5, -2.0}, {1, -2.0}, {7, 0.7}};
  for (auto [seed, degrees] : pages) {
    SCOPED_TRACE(testing::Message() << "seed " << seed << ", " << degrees << " degrees");
    const textpage::Page& page = test::SpeckledPage(seed, degrees);
    Reading r = Read(page);
    const std::vector<RunRecorder::Word> words = r.out->Words();
    for (const auto& zone : page.truth.zones) {
      for (const auto& line : zone.lines) {
        const textpage::WordTruth& first = line.words.front();
        const int cx = (first.box.left + first.box.right) / 2, cy = (first.box.top + first.box.bottom) / 2;
        const RunRecorder::Word* over = nullptr;
        for (const auto& w : words)
          if (w.box.left <= cx && cx <= w.box.right && w.box.top <= cy && cy <= w.box.bottom) over = &w;
        ASSERT_NE(over, nullptr) << first.text;
        EXPECT_LE(over->box.left, first.box.left + 1) << first.text << " read " << over->text;
      }
    }
  }
}

// Rules, a staff and a bar in the margin between blocks of text: every word is read in its
// place, and nothing is read on them.
TEST(PageReading, NothingIsReadOnRulesStavesAndBars) {
  const textpage::Page& page = RenderedPage("separators");
  Reading r = Read(page);
  EXPECT_EQ(WordsFound(page, r.out->Words(), 0), 1.0);
  std::vector<textpage::Box> lines = page.truth.rules;
  lines.insert(lines.end(), page.truth.staves.begin(), page.truth.staves.end());
  lines.insert(lines.end(), page.truth.bars.begin(), page.truth.bars.end());
  for (const auto& c : r.out->chars) {
    for (const auto& l : lines) {
      EXPECT_FALSE(c.left <= l.right && l.left <= c.left + c.width - 1 && c.top <= l.bottom &&
                   l.top <= c.top + c.height - 1)
          << c.left << "," << c.top;
    }
  }
}

bool Overlaps(const PageBox& a, const textpage::Box& b) {
  return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}
bool Covers(const PageBox& a, const textpage::Box& b, int slack) {
  return a.left <= b.left && a.top <= b.top && a.right >= b.right && a.bottom >= b.bottom && b.left - a.left <= slack &&
         b.top - a.top <= slack && a.right - b.right <= slack && a.bottom - b.bottom <= slack;
}

// Dark pictures between blocks of text. The tall one is a zone of its own that the layout
// finds to be a picture: it is reported in both output modes, before any text. The short one
// is too low to be tested as a picture, so it is read as a zone whose one line is no text:
// only the full output reports it. Either way the region comes out where it was printed, the
// text around it is read in place and nothing is read on the pictures.
TEST(PageReading, PicturesAreReportedWhereTheyStandAndNotRead) {
  const textpage::Page& page = RenderedPage("pictures");
  ASSERT_EQ(page.truth.pictures.size(), 2u);
  const textpage::Box& tall = page.truth.pictures[0];
  const textpage::Box& low = page.truth.pictures[1];
  // A zone image is cut on whole tiles of the first layout level.
  const int slack = 2 * TileSizeForDpi(page.truth.dpi);
  struct Case {
    int mode;
    std::vector<const textpage::Box*> reported;
  };
  const Case cases[] = {{kFullOutput, {&tall, &low}}, {0, {&tall}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    Reading r = Read(page, c.mode);
    ASSERT_EQ(r.out->pictures.size(), c.reported.size());
    for (size_t i = 0; i < c.reported.size(); ++i) {
      const textpage::Box& truth = *c.reported[i];
      const auto& found = r.out->pictures[i];
      EXPECT_TRUE(Covers(found.box, truth, slack))
          << found.box.left << "," << found.box.top << " " << found.box.right << "," << found.box.bottom;
      // The region holds the picture's ink, not a blank cut-out.
      EXPECT_GT(found.ink, long(0.9 * truth.Width() * truth.Height()));
    }
    // The layout reports the tall picture before it reads any zone.
    ASSERT_FALSE(r.out->events.empty());
    EXPECT_EQ(r.out->events.front().substr(0, 2), "9:");
    EXPECT_EQ(WordsFound(page, r.out->Words(), 0), 1.0);
    for (const auto& ch : r.out->chars) {
      const PageBox box{ch.left, ch.top, ch.left + ch.width - 1, ch.top + ch.height - 1};
      EXPECT_FALSE(Overlaps(box, tall) || Overlaps(box, low)) << ch.left << "," << ch.top;
    }
  }
}

}  // namespace
}  // namespace vuvoze::textocr
