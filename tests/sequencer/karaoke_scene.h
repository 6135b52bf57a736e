#pragma once
// The karaoke view on a fixture song, shared by the karaoke tests and the maker of its golden
// image: one line of lyrics, and a score's anchors in tracks 1 and 2 where measures 1, 3 and 6
// repeat the one before (measure 3 marked on both staves), shown at the start of measure 2 in
// a view of 640 x 240 pixels.

#include <QImage>
#include <memory>

#include "midi/mid_doc.h"
#include "midi/midi_environment.h"
#include "platform/gui/doctemplate.h"
#include "sequencer/karaoke_view.h"

namespace vuvoze::test {

constexpr int kKaraokeWidth = 640;
constexpr int kKaraokeHeight = 240;
// The fixture's measures: 4/4 at 96 ticks a quarter.
constexpr int32_t kKaraokeMeasure = 384;
// The time the scene shows: the start of measure 2.
constexpr int32_t kKaraokeShownTime = kKaraokeMeasure;

class KaraokeScene {
 public:
  // Without the sign of measure, when given (1 to 6; a golden image must notice it missing).
  explicit KaraokeScene(int unsignedMeasure = 0);
  ~KaraokeScene();

  // The view's picture at a time.
  QImage Render(int32_t time = kKaraokeShownTime);

  // The music font was found and registered.
  bool fontLoaded = false;
  CMidiEnvironment env;
  std::unique_ptr<CMidDoc> doc;
  std::unique_ptr<CDocTemplate> tmpl;
  std::unique_ptr<CKaraokeView> view;
};

}  // namespace vuvoze::test
