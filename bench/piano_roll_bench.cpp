// The piano roll of a 35,000-event sequence (17,500 notes of a four-voice texture over 1,100
// measures) in a full-screen view (1600 x 1000) on the offscreen platform:
//   - PianoRoll_FullRepaintWhileScrolling: scroll one measure, then paint the whole window
//     afresh (the worst frame: every note, key, label and line drawn again);
//   - PianoRoll_Scrolling: scroll one measure as the scroll bar does, moving the picture and
//     painting the strip it uncovers (the frame a user sees while scrolling).
// One iteration is one frame: its time is the time a frame; the goal is under 8 ms.

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdlib>
#include <memory>
#include "bench_app.h"

#include "midi/mid_doc.h"
#include "midi/midi_environment.h"
#include "midi/midi_note.h"
#include "midi/midi_song.h"
#include "midi/midi_track.h"
#include "platform/gui/doctemplate.h"
#include "sequencer/mid_view.h"

namespace vuvoze {
namespace {

constexpr int kNotes = 17500;  // 35,000 note events

struct Scene {
  Scene() {
    doc = std::make_unique<CMidDoc>(env);
    doc->NewSequence(false, false, false);
    CMidiTrack& track = *doc->m_Song.GetTrack(1);
    doc->m_bAllowOverlap = true;
    // Four voices in sixteenths and eighths over three octaves, as a dense piano part.
    for (int i = 0; i < kNotes; ++i) {
      const int voice = i % 4;
      const int32_t step = i / 4;
      CMidiNote note(true, kNoVoice);
      note.m_nChannel = uint8_t(voice % 2);
      note.SetKey(uint8_t(48 + voice * 7 + (step * 5 + voice * 3) % 12));
      note.SetVelocity(uint8_t(60 + (i * 7) % 60));
      note.m_nTime = step * 24;
      track.EventAt(note.InsertIntoTrack(track, true, false, 0, voice < 2 ? 24 : 48, false, false));
    }
    doc->SetSongLength(track.GetEndTime() + 384, true, false, nullptr);
    tmpl = std::make_unique<CDocTemplate>(kTemplatePianoRoll, nullptr, nullptr, nullptr);
    view = std::make_unique<CMidView>(*tmpl, *doc);
    view->resize(1600, 1000);
    view->show();
    QApplication::processEvents();
    view->SelectTrack(1);
    view->OnInitialUpdate();
    view->PaintPending();
  }
  CMidiEnvironment env;
  std::unique_ptr<CMidDoc> doc;
  std::unique_ptr<CDocTemplate> tmpl;
  std::unique_ptr<CMidView> view;
};

Scene* TheScene() {
  if (!bench::EnsureApplication()) return nullptr;
  static Scene* scene = new Scene;
  return scene;
}

// The scene, made before the first frame is timed (building its song takes long).
Scene* Prepared(benchmark::State& state) {
  Scene* scene = TheScene();
  if (!scene) state.SkipWithError("no widget application");
  return scene;
}

// One measure on, back to the start before the song's end.
CMidView* ScrollOneMeasure(Scene* scene) {
  CMidView& view = *scene->view;
  view.OnHScroll(SB_LINEDOWN, 0);
  if (view.WindXOrg + 20 * 384 >= scene->doc->m_nTimeEnd) view.OnHScroll(SB_TOP, 0);
  return &view;
}

void PianoRoll_FullRepaintWhileScrolling(benchmark::State& state) {
  Scene* scene = Prepared(state);
  if (!scene) return;
  for (auto _ : state) {
    CMidView* view = ScrollOneMeasure(scene);
    view->OnDraw(view->ClientRect());
    benchmark::DoNotOptimize(view->Picture().constBits());
  }
}
BENCHMARK(PianoRoll_FullRepaintWhileScrolling)->Unit(benchmark::kMillisecond);

void PianoRoll_Scrolling(benchmark::State& state) {
  Scene* scene = Prepared(state);
  if (!scene) return;
  for (auto _ : state) {
    CMidView* view = ScrollOneMeasure(scene);
    view->PaintPending();
    benchmark::DoNotOptimize(view->Picture().constBits());
  }
}
BENCHMARK(PianoRoll_Scrolling)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vuvoze
