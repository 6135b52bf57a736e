// Chord insertion: 1,000 chords entered into staff blocks through InsertChord, as editing,
// recognition and file import enter them. A staff block holds at most 31,744 bytes, about 400
// chords, so the 1,000 chords of an iteration go into four staves of 250 each: in 125 columns
// a beamed eighth with its stem up (pairs joined into beam groups) and a quarter with its stem
// down, the join search stopping at a barline every eight columns. The score is built outside
// the timed part.

#include <benchmark/benchmark.h>

#include <memory>

#include "../tests/store/store_fixture.h"

namespace vuvoze {
namespace {

constexpr int kStaves = 4;
constexpr int kColumnsPerStaff = 125;  // two chords each: 1,000 chords an iteration
constexpr int kColumnSpacing = 19;     // pixels between the columns (a column is joined within 8)
constexpr int kColumnsPerMeasure = 8;
constexpr int kFirstX = 30;
constexpr int kStaffDistance = 100;  // from one staff's top to the next (the fixture's)

const test::ScoreShape kShape{.parts = 1, .pages = 1, .systems = 1, .staves = kStaves, .staffWidth = 2540};

// The chords of one staff, entered through a context without an editor (the store's own
// work, nothing laid out); the number entered.
int EnterChordsOfStaff(CStoreContext& context, int staff) {
  int entered = 0;
  for (int c = 0; c < kColumnsPerStaff; ++c) {
    const int x = kFirstX + c * kColumnSpacing, top = staff * kStaffDistance;
    const int code = c % 2 == 0 ? 0x01 : 0x10;
    entered += InsertChord(context, {x, top + 10 + c % 5 * 3}, 5, 0, kStemUp | kStemBeamed, true, code, kAnyVoice, true) > 0;
    entered += InsertChord(context, {x, top + 35 - c % 3 * 5}, 4, 0, kStemDown, true, 0, kAnyVoice, false) > 0;
  }
  return entered;
}

void BM_StoreInsertChords(benchmark::State& state) {
  int64_t chords = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto score = std::make_unique<test::TestScore>(kShape);
    ScoreHeader* h = score->header;
    bool ready = score->ok();
    for (int t = 0; ready && t < kStaves; ++t) {
      ready = test::EnterStaff(h, kEditRow, 0, 0, 0, t);
      for (int c = kColumnsPerMeasure; ready && c < kColumnsPerStaff; c += kColumnsPerMeasure)
        ready = CreateRecordAtX(h, kEditRow, kFirstX + c * kColumnSpacing - kColumnSpacing / 2, 32, SK_BARLINE);
    }
    if (!ready) {
      state.SkipWithError("the score could not be built");
      return;
    }
    state.ResumeTiming();
    int entered = 0;
    for (int t = 0; t < kStaves; ++t) {
      test::EnterStaff(h, kEditRow, 0, 0, 0, t);
      entered += EnterChordsOfStaff(score->Context(), t);
    }
    state.PauseTiming();
    if (entered != 2 * kStaves * kColumnsPerStaff) {
      state.SkipWithError("a chord was refused");
      return;
    }
    chords += entered;
    score.reset();
    state.ResumeTiming();
  }
  state.counters["chords/s"] = benchmark::Counter(double(chords), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StoreInsertChords)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vuvoze
