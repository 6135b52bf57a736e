// Laying out a whole generated score: 64 pages (all that one score-part holds) of dense piano
// music, each page seven grand-staff systems of four measures, sixteen beamed sixteenths a
// staff and measure (chords of two notes on every other note, sharps). Every chord column of
// every staff is laid out, as after loading or recognising a score. The goal is a 100-page
// score in under a second on one core, under 10 ms a page; the counters give systems a second
// and the milliseconds a page (shown with an "s" by the library's inverted rate).

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "editor/engraving.h"
#include "editor/scene_score.h"
#include "editor/score_layout.h"
#include "store/staff_block.h"

namespace vuvoze::test {
namespace {

constexpr int kPages = 64;  // the most pages one score-part holds
constexpr int kSystems = 7;
constexpr int kMeasures = 4;
constexpr int kNotesPerMeasure = 16;
constexpr int kSystemTop = 300, kSystemStep = 400, kStaffGap = 140;
constexpr int kLeft = 250, kRight = 2450;

bool EngraveStaff(SceneScore& score, int page, int system, int staff) {
  if (!score.Enter(1, page, system, staff)) return false;
  Engraver e(score, 1);
  e.SetNeighbours(staff == 0 ? kSceneStaffHeight + kStaffGap : 0, staff == 1 ? kStaffGap : 0);
  e.Clef(20, staff == 0 ? 1 : 2);
  const int measureWidth = (kRight - kLeft - 260) / kMeasures;
  uint16_t id = 1;
  for (int m = 0; m < kMeasures; ++m) {
    const int x0 = 260 + m * measureWidth;
    for (int group = 0; group < 4; ++group) {
      std::vector<ChordSpec> chords;
      for (int n = 0; n < 4; ++n) {
        ChordSpec c;
        c.x = x0 + (group * 4 + n) * (measureWidth - 40) / kNotesPerMeasure;
        c.value = 6;
        c.up = staff == 1;
        const int step = 129 + (group * 2 + n) % 7;
        c.notes = {NoteSpec(step, n == 1 ? 0x80 : 0)};
        if (n % 2 == 0) c.notes.push_back(NoteSpec(step + 1, 0x80, true));
        c.levelsLeft = n == 0 ? 0 : 2;
        c.levelsRight = n == 3 ? 0 : 2;
        chords.push_back(c);
      }
      const int tip = staff == 1 ? -30 : 110;
      e.BeamRun(chords, 2, tip, tip - 10, id++);
    }
    e.Barline(x0 + measureWidth - 20, 129, system * kMeasures + m + 1);
  }
  return true;
}

// Where building the score stopped, when it did.
std::string g_BuildFailure;

SceneScore& WholeScore() {
  static std::unique_ptr<SceneScore> score = [] {
    auto s = std::make_unique<SceneScore>();
    s->SetStaves({0x100 | 0x200, 0x100 | 0x400});
    for (int p = 0; p < kPages; ++p) {
      s->AddPage();
      for (int y = 0; y < kSystems; ++y) {
        const int top = kSystemTop + y * kSystemStep;
        s->AddSystem(
            p, Rect16(kLeft, top, kRight, top + 2 * kSceneStaffHeight + kStaffGap),
            {{Rect16(kLeft, top, kRight, top + kSceneStaffHeight)},
             {Rect16(kLeft, top + kSceneStaffHeight + kStaffGap, kRight, top + 2 * kSceneStaffHeight + kStaffGap)}});
      }
    }
    for (int p = 0; p < kPages; ++p)
      for (int y = 0; y < kSystems; ++y)
        for (int t = 0; t < 2; ++t) EngraveStaff(*s, p, y, t);
    return s;
  }();
  return *score;
}

void BM_LayoutWholeScore(benchmark::State& state) {
  SceneScore& score = WholeScore();
  if (!g_BuildFailure.empty()) {
    state.SkipWithError(("the score could not be built: " + g_BuildFailure).c_str());
    return;
  }
  if (const int staves = LayoutScoreChords(*score.context); staves != kPages * kSystems * 2) {
    state.SkipWithError(("the score could not be laid out: " + std::to_string(staves)).c_str());
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(LayoutScoreChords(*score.context));
  const double iterations = double(state.iterations());
  state.counters["systems/s"] = benchmark::Counter(iterations * kPages * kSystems, benchmark::Counter::kIsRate);
  // An inverted rate is seconds per counted item: pages counted in thousands give ms/page.
  state.counters["ms/page"] =
      benchmark::Counter(iterations * kPages / 1000.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LayoutWholeScore)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vuvoze::test
