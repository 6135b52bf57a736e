#pragma once
// The rendered pages the text engine's tests share: each is drawn once per test executable,
// on first use.

#include <string>

#include "textpage/text_page.h"

namespace vuvoze::textocr::test {

// Pages by name:
//   "one-column"      two blocks of Liberation Serif, 300 dpi
//   "two-columns"     a title across, then two columns of two blocks each, Liberation Sans
//   "separators"      blocks of DejaVu Serif with a rule and a music staff between them and a
//                     bar in the margin
//   "dpi200", "dpi600" DejaVu Sans and Liberation Serif blocks at those resolutions
//   "italic"          Liberation Serif Italic and DejaVu Sans slanted
//   "mono"            Liberation Mono and DejaVu Sans Mono
//   "paragraphs"      two justified paragraphs, a blank line apart
//   "paragraphs-one-zone"  the same with no blank line, the second indented
//   "broken"          every third letter that breaks into overlapping pieces (a, b, c, ...)
//                     broken by a white band across it
//   "touching"        letters drawn two pixels into each other
//   "underlined"      a line of underlined words between plain lines
//   "pictures"        blocks of Liberation Sans with a dark picture taller than a zone is
//                     split at and a short one between them
const textpage::Page& RenderedPage(const std::string& name);
// A page turned by `degrees` (one column, two blocks, with speckles when `noisy`).
const textpage::Page& TurnedPage(double degrees, bool noisy);
// Two blocks of five lines of Liberation Serif, turned by `degrees` and specked with 150
// specks of 1 to 3 pixels, words and specks drawn from `seed`.
const textpage::Page& SpeckledPage(unsigned seed, double degrees);

}  // namespace vuvoze::textocr::test
