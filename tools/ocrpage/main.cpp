// Reads the text of page images with the text engine and prints what it found:
//   vuvoze_ocrpage PAGE.tif [PAGE.tif ...]
// For each zone its box on the page and the angle it was straightened by, then each line's
// words with their boxes on the page (left top right bottom), and each picture region.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "images/image_files.h"
#include "textocr/engine_run.h"
#include "textocr/text_prepare.h"

using namespace vuvoze;
using namespace vuvoze::textocr;

namespace {

// The box starts inside out, so the first character's edges replace all four values through min
// and max.
struct Word {
  std::string text;
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
};

// Gathers characters into words and words into a line, and prints the line once something ends it:
// a line or paragraph event, a picture, a new zone or the end of the page.
class Printer {
 public:
  void Char(uint8_t c, int left, int top, int width, int height) {
    m_word.text += char(c);
    m_word.left = std::min(m_word.left, left);
    m_word.top = std::min(m_word.top, top);
    // Right and bottom are inclusive: a character at left 10 with width 5 reaches 14.
    m_word.right = std::max(m_word.right, left + width - 1);
    m_word.bottom = std::max(m_word.bottom, top + height - 1);
  }
  void Event(const TextEvent& e) {
    switch (e.code) {
      case kEventChar:
        if (e.value == kSpace) EndWord();
        break;
      case kEventFontSize:
        // EndLine prints one size for the line, the last one set before the line ended.
        m_fontSize = e.value;
        break;
      case kEventLineContinues:
      case kEventParagraphEnd:
        EndLine();
        if (e.code == kEventParagraphEnd)
          std::printf(e.value == kEndOfZone ? "  end of zone\n" : "  end of paragraph\n");
        break;
      case kEventPicture:
        // Prints the pending line first, so that the picture appears after the text read before
        // it.
        EndLine();
        if (e.picture) {
          const PageBox b = MapBoxToPage(*e.picture, 0, 0, ImgGetWidth(e.picture) - 1, ImgGetHeight(e.picture) - 1);
          std::printf("  picture %d %d %d %d\n", b.left, b.top, b.right, b.bottom);
        }
        break;
      default:
        break;
    }
  }
  void Zone(const EngineImage& zone, double degrees) {
    EndLine();
    const PageBox b = MapBoxToPage(zone, 0, 0, ImgGetWidth(&zone) - 1, ImgGetHeight(&zone) - 1);
    std::printf("zone %d: %d %d %d %d, straightened by %.2f degrees\n", ++m_zones, b.left, b.top, b.right, b.bottom,
                degrees);
  }
  void EndLine() {
    // The last word of a line has no space after it and would be lost without this; a line with no
    // words prints nothing.
    EndWord();
    if (m_line.empty()) return;
    std::printf("  line (%d pt):", m_fontSize);
    for (const Word& w : m_line) std::printf(" [%s %d %d %d %d]", w.text.c_str(), w.left, w.top, w.right, w.bottom);
    std::printf("\n");
    m_line.clear();
  }

 private:
  void EndWord() {
    if (!m_word.text.empty()) m_line.push_back(m_word);
    m_word = Word{};
  }
  Word m_word;
  std::vector<Word> m_line;
  int m_fontSize = 0;
  int m_zones = 0;
};

}  // namespace

// Returns 2 for a call without pages and 1 when at least one file could not be read; the remaining
// files are still processed.
int main(int argc, char** argv) {
  if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
    std::printf("usage: vuvoze_ocrpage PAGE.tif [PAGE.tif ...]\n");
    return 0;
  }
  if (argc < 2) {
    std::fprintf(stderr, "usage: vuvoze_ocrpage PAGE.tif [PAGE.tif ...]\n");
    return 2;
  }
  int failures = 0;
  for (int i = 1; i < argc; ++i) {
    int format = 0;
    ShellPtr pages = LoadImageFileEx(argv[i], false, &format);
    if (!pages || GetListCount(pages.get()) == 0) {
      std::fprintf(stderr, "vuvoze_ocrpage: cannot read %s\n", argv[i]);
      ++failures;
      continue;
    }
    for (int p = 0; p < GetListCount(pages.get()); ++p) {
      EngineImage* page = GetListItem(pages.get(), p);
      std::printf("%s page %d: %d x %d pixels, %d dpi\n", argv[i], p + 1, ImgGetWidth(page), ImgGetHeight(page),
                  ImgGetXDpi(page));
      // New for each page, so zones count from 1 again. Declared before the run, whose hooks refer
      // to it, and so destroyed after it.
      Printer printer;
      EngineRun run;
      run.SetOutputMode(kFullOutput);
      run.SetEventHook([&](const TextEvent& e) { printer.Event(e); });
      run.SetCharHook(
          [&](uint8_t c, int, int left, int top, int width, int height) { printer.Char(c, left, top, width, height); });
      run.SetZoneHook([&](const EngineImage& zone, double degrees) { printer.Zone(zone, degrees); });
      RecognizeTextImage(page, 0, run);
      // Prints a line that no event closed before recognition ended.
      printer.EndLine();
    }
  }
  return failures ? 1 : 0;
}
