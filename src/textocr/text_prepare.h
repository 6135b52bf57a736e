#pragma once
// Preparing page images for text recognition: square pixels and optional despeckling, then the
// text engine the caller gives (textocr/text_engine.h) reads the prepared image.

#include "images/engine_image.h"
#include "textocr/text_engine.h"

namespace vuvoze {

// Resets the image's transform; a page of 200 x 100 dpi (x by y) is stretched to twice its
// height (marked `stretched`), one of 100 x 200 dpi is stretched across through two quarter
// turns, so the engine sees square pixels of 200 dpi; with `despeckle` the engine reads a
// despeckled copy. Runs the engine's page recognition (not for an empty record). Returns 0.
int RecognizeTextImage(EngineImage* img, int despeckle, ITextEngine& engine);
// The same preparation, then the engine reads the image as one zone after correcting its
// skew, reporting progress from `progressStart` to `progressEnd` percent. Returns 0.
int RecognizeTextImageEx(EngineImage* img, int despeckle, int progressStart, int progressEnd, ITextEngine& engine);
// RecognizeTextImageEx with the progress range 0 to 100.
int RecognizeTextImageArea(EngineImage* img, int despeckle, ITextEngine& engine);

}  // namespace vuvoze
