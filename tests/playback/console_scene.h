#pragma once
// The playback console of a fixture sequence, shared by the console's picture test and the
// maker of its golden image: a conductor track and three tracks (a flute on channel 1, strings
// on channel 2 at volume 90 panned left, drums on channel 10), the console drawn at its size.

#include <QImage>
#include <functional>
#include <memory>

#include "midi/mid_doc.h"
#include "midi/midi_environment.h"
#include "playback/playback_console.h"

namespace vuvoze::test {

class ConsoleScene {
 public:
  ConsoleScene();
  ~ConsoleScene();
  // The console's picture, after change (a test's missing glyph) when given.
  QImage Render(const std::function<void(CPlaybackConsoleDlg&)>& change = nullptr);

  CMidiEnvironment env;
  std::unique_ptr<CMidDoc> doc;
  std::unique_ptr<CPlaybackConsoleDlg> console;
};

}  // namespace vuvoze::test
