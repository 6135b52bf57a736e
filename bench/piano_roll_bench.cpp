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
#include "sequencer_scene.h"

#include "midi/mid_doc.h"
#include "midi/midi_environment.h"
#include "platform/gui/doctemplate.h"
#include "sequencer/mid_view.h"

namespace vuvoze {
namespace {

constexpr int kNotes = 17500;  // 35,000 note events

struct Scene {
  Scene() {
    doc = bench::MakeDenseSequence(env, kNotes);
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
