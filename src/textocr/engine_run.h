#pragma once
// One run of the text engine: its client's hooks and output mode, the character reader it
// uses, and the zone being read. The client (the text recognizer) makes a run, installs its
// hooks, and hands the run to the image library's RecognizeTextImage or calls
// RecognizeTextPage / FindSkewing itself; all output has arrived when the call returns.
//
// Output protocol, in the order the engine produces it (F: full output only):
//   5 font size (even points)    F  at the start of every line that is read
//   1 proportional 1 / fixed 0   F  right after event 5
//   4 0 / 2 0                    F  before a word: underline / italic ends
//   0 32                            before every word of a line but its first: a space
//   6 doubt 2, 1 or 0            F  before a word, when its doubt level changes
//   4 1 / 2 1                    F  before a word: underline / italic starts
//   0 character                     each character, each followed by the character hook
//   4 0 / 2 0 / 6 0              F  at the end of a line read to its end: open states close
//   7 1                             after a line whose paragraph continues on the next line
//   8 1                             after every other line read that is not its zone's last
//   8 2                             at the end of every zone that had shapes
//   9 picture                       a picture zone in every mode; F: also a zone of too small
//                                   print, a line rejected as not text (over 15 x 15 pixels)
//                                   and each large object taken out of a zone

#include <cstdint>
#include <functional>
#include <memory>

#include "images/engine_image.h"
#include "textocr/char_reader.h"
#include "textocr/shape.h"
#include "textocr/text_engine.h"

namespace vuvoze::textocr {

// Event codes.
constexpr int kEventChar = 0;
constexpr int kEventProportional = 1;
constexpr int kEventItalic = 2;
constexpr int kEventUnderline = 4;
constexpr int kEventFontSize = 5;
constexpr int kEventDoubt = 6;
constexpr int kEventLineContinues = 7;
constexpr int kEventParagraphEnd = 8;
constexpr int kEventPicture = 9;
// Values of event 8.
constexpr int kEndOfLineParagraph = 1;
constexpr int kEndOfZone = 2;
constexpr int kSpace = 32;
// The output mode that produces every event; any other value gives the reduced output.
constexpr int kFullOutput = 1;

struct TextEvent {
  int code = 0;
  int value = 0;
  // Event 9: the region, valid only during the call (its page transform places it).
  const EngineImage* picture = nullptr;
};

using EventHook = std::function<void(const TextEvent&)>;
// (character, confidence 0..100, left, top, width, height) in page pixels.
using CharHook = std::function<void(uint8_t, int, int, int, int, int)>;
// Progress in percent; returning true cancels the run.
using ProgressHook = std::function<bool(int)>;
// Diagnostics, not output: each zone just before it is read, with the angle (degrees) it is
// turned by first (0 when it is read as it is). The zone's transform places it on the page.
using ZoneHook = std::function<void(const EngineImage&, double)>;

class EngineRun : public ITextEngine {
 public:
  // `reader` (not owned) classifies characters and reads words; null uses a reader of the
  // run's own, with the character networks and no dictionary (text_reader.h).
  explicit EngineRun(ICharReader* reader = nullptr);
  ~EngineRun() override;
  EngineRun(const EngineRun&) = delete;
  EngineRun& operator=(const EngineRun&) = delete;

  // Hooks and mode: each setter returns the previous value. Without hooks events are
  // dropped, no character is reported and the run is never cancelled. The mode starts at 0.
  int SetOutputMode(int mode);
  int GetOutputMode() const { return m_outputMode; }
  bool FullOutput() const { return m_outputMode == kFullOutput; }
  EventHook SetEventHook(EventHook hook);
  CharHook SetCharHook(CharHook hook);
  ProgressHook SetProgressHook(ProgressHook hook);
  ZoneHook SetZoneHook(ZoneHook hook);

  void EmitEvent(int code, int value, const EngineImage* picture = nullptr);
  // Event 0 and the character hook for each shape of the word in order: the number of shapes.
  int EmitWord(const ShapeList* word);
  // The character hook with the shape's character, confidence and box on the page (through
  // the current zone's transform); nothing without a hook.
  void EmitCharBox(const Shape* shape);
  // Reports progress; true when the client cancels (the run then stays cancelled).
  bool ReportProgress(int percent);
  bool Cancelled() const { return m_cancelled; }
  void ReportZone(const EngineImage& zone, double turnDegrees) {
    if (m_zoneHook) m_zoneHook(zone, turnDegrees);
  }

  ICharReader& Reader() { return *m_reader; }
  // The zone being read, whose transform maps its pixels to the page.
  void SetCurrentZone(const EngineImage* zone) { m_zone = zone; }
  const EngineImage* CurrentZone() const { return m_zone; }

  // ITextEngine: the image library's entries reach the engine through these.
  void RecognizePageText(EngineImage& page) override;
  void FindSkewing(EngineImage& zone, int progressStart, int progressEnd) override;

 private:
  int m_outputMode = 0;
  EventHook m_eventHook;
  CharHook m_charHook;
  ProgressHook m_progressHook;
  ZoneHook m_zoneHook;
  bool m_cancelled = false;
  std::unique_ptr<ICharReader> m_ownReader;
  ICharReader* m_reader;
  const EngineImage* m_zone = nullptr;
};

// The page box of a shape of `zone` (left, top, right, bottom, inclusive): its corners mapped
// through the zone's transform, top and bottom halved for a zone stretched to double height.
struct PageBox {
  int left, top, right, bottom;
};
PageBox MapBoxToPage(const EngineImage& zone, int left, int top, int right, int bottom);

}  // namespace vuvoze::textocr
