#pragma once
// The text-recognition engine as the image library calls it.
//
// The image library prepares page images for text recognition (square pixels, despeckling)
// and hands them to the engine its caller gives it: an engine run of the text recognizer
// (textocr/engine_run.h). This interface depends on nothing but the image record's name, so
// the image library can call it and the engine, which uses the image library, can implement
// it without a cycle between the two libraries.

namespace vuvoze {

struct EngineImage;

class ITextEngine {
 public:
  virtual ~ITextEngine() = default;
  // Recognises the text of a whole page; results leave through the engine's own outputs.
  virtual void RecognizePageText(EngineImage& page) = 0;
  // Recognises one zone after measuring and correcting its skew, reporting progress from
  // `progressStart` to `progressEnd` (percent).
  virtual void FindSkewing(EngineImage& zone, int progressStart, int progressEnd) = 0;
};

}  // namespace vuvoze
