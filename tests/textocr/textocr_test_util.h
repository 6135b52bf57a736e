#pragma once
// Helpers of the text engine's tests: bilevel images drawn from text rows, shapes from points,
// and a recorder of an engine run's output.

#include <string>
#include <vector>

#include "images/engine_image.h"
#include "textocr/engine_run.h"
#include "textocr/shape.h"

namespace vuvoze::textocr::test {

// A bilevel image from rows of '#' (black) and '.' (white), all of one length.
ImagePtr ImageFromRows(const std::vector<std::string>& rows, int dpi = 300);
// A bilevel image of the given size with black rectangles [x0, x1) x [y0, y1).
struct Rect {
  int x0, y0, x1, y1;
};
ImagePtr ImageWithRects(int width, int height, const std::vector<Rect>& rects, int dpi = 300);
// A shape holding a filled rectangle (inclusive bounds).
Shape* RectShape(int left, int top, int right, int bottom);
// The image as rows of '#' and '.'.
std::vector<std::string> Rows(const EngineImage* img);

// Everything a run delivers, in order: events as "code:value" (event 9 as "9:WxH"), and the
// characters with their boxes.
struct CharCall {
  uint8_t c;
  int confidence, left, top, width, height;
};
class RunRecorder {
 public:
  explicit RunRecorder(EngineRun& run);
  std::vector<std::string> events;
  std::vector<CharCall> chars;
  std::vector<int> progress;
  // The page box of each region reported with event 9, and its black pixels.
  struct Picture {
    PageBox box;
    long ink;
  };
  std::vector<Picture> pictures;
  // Zones as they are read: their page box (left, top, right, bottom) and turn in degrees.
  struct Zone {
    PageBox box;
    double degrees;
  };
  std::vector<Zone> zones;

  // The words the run delivered, from its characters and the spaces and line ends between
  // them: text, box on the page and the index of the line (counted over the whole run).
  struct Word {
    std::string text;
    PageBox box;
    int line;
  };
  std::vector<Word> Words() const;
  // The events with each run of characters shown as "W" (a word), and only the codes given.
  std::vector<std::string> Outline(const std::vector<int>& codes) const;
};

}  // namespace vuvoze::textocr::test
