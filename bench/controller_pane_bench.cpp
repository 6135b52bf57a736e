// The graphical controller view under a piano roll, showing the velocities of a 35,000-event
// track (17,500 notes over 1,100 measures), both full-screen wide (1600 pixels; the controller
// view 250 high) on the offscreen platform. The argument is the track's voices: 4, a four-voice
// texture whose shown channel slot holds two voices (4,375 points, one per start time); 1, a
// single voice of sixteenths (17,500 points, every note a point of its own):
//   - ControllerPane_VelocitiesWhileScrolling: the roll scrolls one measure and the velocity
//     pane follows its time axis and is painted again (its curve drawn afresh: the frame a
//     user sees while scrolling);
//   - ControllerPane_LoadVelocities: the velocity curve read from the track (a point per
//     start time), as when the view opens or the track changes.
// One iteration is one frame (or one load): its time is the time a frame; the goal of a frame
// is under 8 ms.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <map>
#include <memory>

#include "bench_app.h"
#include "midi/mid_doc.h"
#include "midi/midi_environment.h"
#include "platform/gui/doctemplate.h"
#include "sequencer/controller_view.h"
#include "sequencer/mid_view.h"
#include "sequencer_scene.h"

namespace vuvoze {
namespace {

constexpr int kNotes = 17500;  // 35,000 note events
constexpr int kWidth = 1600, kRollHeight = 750, kControllerHeight = 250;

struct Scene {
  explicit Scene(int voices) {
    doc = bench::MakeDenseSequence(env, kNotes, voices);
    tmpl = std::make_unique<CDocTemplate>(kTemplatePianoRoll, nullptr, nullptr, nullptr);
    roll = std::make_unique<CMidView>(*tmpl, *doc);
    roll->resize(kWidth, kRollHeight);
    roll->show();
    QApplication::processEvents();
    roll->SelectTrack(1);
    roll->SetChannelSlot(1);
    roll->OnInitialUpdate();
    roll->PaintPending();
    controllers = std::make_unique<CGrCtView>(*roll, *doc);
    controllers->resize(kWidth, kControllerHeight);
    controllers->show();
    QApplication::processEvents();
    controllers->SelectController(kCurveVelocity);
  }
  CMidiEnvironment env;
  std::unique_ptr<CMidDoc> doc;
  std::unique_ptr<CDocTemplate> tmpl;
  std::unique_ptr<CMidView> roll;
  std::unique_ptr<CGrCtView> controllers;
};

// The scene of the benchmark's voices, made once for all its runs (and left to the process's
// end, like the application its widgets belong to).
Scene* Prepared(benchmark::State& state) {
  static std::map<int64_t, Scene*> scenes;
  if (!bench::EnsureApplication()) {
    state.SkipWithError("no widget application");
    return nullptr;
  }
  Scene*& scene = scenes[state.range(0)];
  if (!scene) scene = new Scene(int(state.range(0)));
  return scene;
}

void ControllerPane_VelocitiesWhileScrolling(benchmark::State& state) {
  Scene* scene = Prepared(state);
  if (!scene) return;
  CMidView& roll = *scene->roll;
  CGrCtMidiPane& pane = scene->controllers->Pane();
  int64_t points = 0;
  for (auto _ : state) {
    roll.OnHScroll(SB_LINEDOWN, 0);
    if (roll.WindXOrg + 20 * 384 >= scene->doc->m_nTimeEnd) roll.OnHScroll(SB_TOP, 0);
    scene->controllers->FollowRoll();
    pane.repaint();
    points = pane.Points().GetSize();
  }
  state.counters["points"] = double(points);
}
BENCHMARK(ControllerPane_VelocitiesWhileScrolling)->Arg(4)->Arg(1)->Unit(benchmark::kMillisecond);

void ControllerPane_LoadVelocities(benchmark::State& state) {
  Scene* scene = Prepared(state);
  if (!scene) return;
  for (auto _ : state) {
    scene->controllers->LoadControllerPoints();
    benchmark::DoNotOptimize(scene->controllers->Pane().Points().GetSize());
  }
}
BENCHMARK(ControllerPane_LoadVelocities)->Arg(4)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vuvoze
