// Notation store: walking the records of a score, inserting records at random places, and
// the life of an empty store.
// The scores are built outside the timed part.

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

#include "../tests/store/store_fixture.h"

namespace vuvoze {
namespace {

constexpr int kRecordsPerStaff = 100;  // 2 x 5 x 5 x 10 staves x 100 = 50,000 records
constexpr int kRecordSpacing = 20;     // pixels between the anchors of the records of a staff
constexpr int kInsertions = 10000;     // records inserted per iteration
constexpr int kPageWidth = 2500;       // the records go between x = 10 and this

const test::ScoreShape kWalkShape{.parts = 2, .pages = 5, .systems = 5, .staves = 10};
const test::ScoreShape kInsertShape{.parts = 2, .pages = 2, .systems = 5, .staves = 10};

// Walks every record of the score with row 3, staff by staff; the number of records seen.
int64_t WalkAllRecords(ScoreHeader* h) {
  int64_t records = 0;
  test::ForEachStaff(h, kWalkRow, [&](int, int, int, int) {
    for (SymbolRecord* r = FirstRecord(h, kWalkRow); r; r = NextRecord(h, kWalkRow)) ++records;
  });
  return records;
}

void BM_StoreWalkEveryRecord(benchmark::State& state) {
  test::TestScore score(kWalkShape);
  ScoreHeader* h = score.header;
  int64_t filled = 0;
  test::ForEachStaff(h, kEditRow, [&](int, int, int, int) {
    filled += test::AppendRecords(h, kEditRow, SK_DYNAMIC, kRecordsPerStaff, kRecordSpacing, kRecordSpacing);
  });
  if (!score.ok() || filled != 50000) {
    state.SkipWithError("the score could not be built");
    return;
  }
  int64_t records = 0;
  for (auto _ : state) records += WalkAllRecords(h);
  state.counters["records/s"] = benchmark::Counter(double(records), benchmark::Counter::kIsRate);
  state.counters["records"] = double(records / state.iterations());
}
BENCHMARK(BM_StoreWalkEveryRecord)->Unit(benchmark::kMillisecond);

void BM_StoreInsertAtRandomPlaces(benchmark::State& state) {
  std::mt19937 random(2024);
  const int staves = kInsertShape.parts * kInsertShape.pages * kInsertShape.systems * kInsertShape.staves;
  std::uniform_int_distribution<int> staffOf(0, staves - 1);
  std::uniform_int_distribution<int> xOf(10, kPageWidth);
  int64_t inserted = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto score = std::make_unique<test::TestScore>(kInsertShape);
    ScoreHeader* h = score->header;
    state.ResumeTiming();
    for (int i = 0; i < kInsertions; ++i) {
      int n = staffOf(random);
      const int t = n % kInsertShape.staves;
      n /= kInsertShape.staves;
      const int s = n % kInsertShape.systems;
      n /= kInsertShape.systems;
      const int g = n % kInsertShape.pages;
      const int p = n / kInsertShape.pages;
      if (!test::EnterStaff(h, kEditRow, p, g, s, t) ||
          !CreateRecordAtX(h, kEditRow, xOf(random), g_SymbolKinds[SK_DYNAMIC].m_nLength, SK_DYNAMIC)) {
        state.SkipWithError("an insertion failed");
        return;
      }
    }
    inserted += kInsertions;
    state.PauseTiming();
    score.reset();
    state.ResumeTiming();
  }
  state.counters["records/s"] = benchmark::Counter(double(inserted), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StoreInsertAtRandomPlaces)->Unit(benchmark::kMillisecond);

// A store made, given its first header and destroyed, as every score read or converted
// without editing makes one: what an empty store costs.
void BM_StoreEmptyLife(benchmark::State& state) {
  for (auto _ : state) {
    CScoreStore* store = CreateScoreStore();
    if (!store || !InitScoreStore(store)) {
      state.SkipWithError("no store");
      return;
    }
    DestroyScoreStore(store);
  }
}
BENCHMARK(BM_StoreEmptyLife)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vuvoze
