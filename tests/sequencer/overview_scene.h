#pragma once
// The track overview on a fixture song, shared by the overview's tests and the maker of its
// golden image: a format-1 song whose tracks 1 to 3 hold a melody, a bass line and a few
// chords, shown in a view of 640 x 240 pixels.

#include <QImage>
#include <memory>

#include "midi/mid_doc.h"
#include "midi/midi_environment.h"
#include "platform/gui/doctemplate.h"
#include "sequencer/overview_view.h"

namespace vuvoze::test {

constexpr int kOverviewWidth = 640;
constexpr int kOverviewHeight = 240;

class OverviewScene {
 public:
  // Without notes in track, when given (a golden image must notice the row it leaves empty).
  explicit OverviewScene(int emptyTrack = -1);
  ~OverviewScene();

  // The view's picture with everything painted.
  QImage Render();

  CMidiEnvironment env;
  std::unique_ptr<CMidDoc> doc;
  std::unique_ptr<CDocTemplate> tmpl;
  std::unique_ptr<COverView> view;
};

}  // namespace vuvoze::test
