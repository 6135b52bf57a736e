/*
 * Carries the engine's output to the client's hooks and turns zone coordinates into page pixels. A
 * word goes out shape by shape, as a character event and then a character hook call whose box
 * MapBoxToPage maps through the current zone. Control comes back through the progress hook, whose
 * answer sets the cancel flag. The page and skew entries forward to the free functions of the page
 * reading.
 */
#include "textocr/engine_run.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "textocr/char_result.h"
#include "textocr/page_reading.h"
#include "textocr/text_reader.h"

namespace vuvoze::textocr {
namespace {

// Rounds to the nearest pixel, halves up, negative values included: the offsets of cut-out
// zones are negative, and truncating v + 0.5 would put every character of such a zone one
// pixel left and up of its place.
int Round(double v) { return int(std::floor(v + 0.5)); }

}  // namespace

// m_reader is what the run uses in either case; m_ownReader only keeps a self-made reader alive. A
// reader passed in must outlive its use by the run.
EngineRun::EngineRun(ICharReader* reader) {
  if (!reader) {
    m_ownReader = std::make_unique<TextReader>();
    reader = m_ownReader.get();
  }
  m_reader = reader;
}

EngineRun::~EngineRun() = default;

int EngineRun::SetOutputMode(int mode) { return std::exchange(m_outputMode, mode); }

EventHook EngineRun::SetEventHook(EventHook hook) { return std::exchange(m_eventHook, std::move(hook)); }

CharHook EngineRun::SetCharHook(CharHook hook) { return std::exchange(m_charHook, std::move(hook)); }

ProgressHook EngineRun::SetProgressHook(ProgressHook hook) { return std::exchange(m_progressHook, std::move(hook)); }

ZoneHook EngineRun::SetZoneHook(ZoneHook hook) { return std::exchange(m_zoneHook, std::move(hook)); }

void EngineRun::EmitEvent(int code, int value, const EngineImage* picture) {
  if (m_eventHook) m_eventHook(TextEvent{code, value, picture});
}

// A shape without a result still goes out, as character 0, so the count returned is that of the
// shapes and not of the characters recognised.
int EngineRun::EmitWord(const ShapeList* word) {
  for (int i = 0; i < word->count; ++i) {
    const CharResult* r = GetCharResult(word->items[i]);
    EmitEvent(kEventChar, r ? r->character : 0);
    EmitCharBox(word->items[i]);
  }
  return word->count;
}

void EngineRun::EmitCharBox(const Shape* shape) {
  if (!m_charHook) return;
  const CharResult* r = GetCharResult(shape);
  PageBox box{shape->left, shape->top, shape->right, shape->bottom};
  // Without a current zone the shape's own coordinates go out unmapped.
  if (m_zone) box = MapBoxToPage(*m_zone, shape->left, shape->top, shape->right, shape->bottom);
  // The score is rounded to whole percent: 0.876 gives 88.1, cut to 88. Box edges are inclusive,
  // hence the + 1: columns 10 to 14 are 5 wide.
  m_charHook(r ? r->character : 0, r ? int(std::trunc(r->currentScore * 100 + 0.5)) : 0, box.left, box.top,
             box.right - box.left + 1, box.bottom - box.top + 1);
}

bool EngineRun::ReportProgress(int percent) {
  // The flag is only ever set here, so a later false from the hook does not revive a cancelled
  // run.
  if (m_progressHook && m_progressHook(percent)) m_cancelled = true;
  return m_cancelled;
}

void EngineRun::RecognizePageText(EngineImage& page) { RecognizeTextPage(*this, page); }

void EngineRun::FindSkewing(EngineImage& zone, int progressStart, int progressEnd) {
  // The qualification is needed: inside the class the plain name finds the member, which takes
  // three arguments.
  textocr::FindSkewing(*this, zone, progressStart, progressEnd);
}

PageBox MapBoxToPage(const EngineImage& zone, int left, int top, int right, int bottom) {
  const double c = std::cos(zone.angle), s = std::sin(zone.angle);
  const double cx = zone.originX, cy = zone.originY;
  PageBox box{};
  bool first = true;
  for (int x : {left, right}) {
    for (int y : {top, bottom}) {
      // The origin is the page's offset with its sign reversed: at angle 0 and originX -100, x 5
      // gives -Round(-105) = 105. All four corners are mapped because any of them can be outermost
      // once the zone is turned.
      const int px = -Round(c * (cx - x) - s * (cy - y));
      const int py = -Round(c * (cy - y) + s * (cx - x));
      if (first) {
        box = {px, py, px, py};
        first = false;
      } else {
        box.left = std::min(box.left, px);
        box.right = std::max(box.right, px);
        box.top = std::min(box.top, py);
        box.bottom = std::max(box.bottom, py);
      }
    }
  }
  if (zone.stretched) {
    box.top /= 2;
    box.bottom /= 2;
  }
  return box;
}

}  // namespace vuvoze::textocr
