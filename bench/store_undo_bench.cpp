// Notation store: undo and redo of a system edit, whole-score snapshots, and walking chords
// with the cursors. The scores are built outside the timed part.

#include <benchmark/benchmark.h>

#include <vector>

#include "../tests/store/memory_undo_files.h"
#include "../tests/store/staff_builder.h"
#include "../tests/store/store_fixture.h"

namespace vuvoze {
namespace {

constexpr int kRecordsPerStaff = 40;  // dynamics on every staff of the edited system
constexpr int kChords = 200;          // chord columns of the walked staff
constexpr int kNotesPerStem = 3;

const test::ScoreShape kSystemShape{.systems = 2, .staves = 36};
const test::ScoreShape kSnapshotShape{.parts = 2, .pages = 5, .systems = 5, .staves = 10};

// One undo and one redo of an edit of a system of 36 staves.
void BM_UndoRedoOfASystemEdit(benchmark::State& state) {
  test::MemoryUndoFiles files;
  test::TestScore score(kSystemShape);
  ScoreHeader* h = score.header;
  CScoreStore* store = score.store;
  if (!score.ok() || !BeginUndoHistory(store) || !test::EnterStaff(h, kEditRow, 0, 0, 1, 0)) {
    state.SkipWithError("the score could not be built");
    return;
  }
  BeginBlockUndo(store, kScopeSystem);
  for (int t = 0; t < kSystemShape.staves; ++t) {
    test::EnterStaff(h, kWalkRow, 0, 0, 1, t);
    test::AppendRecords(h, kWalkRow, SK_DYNAMIC, kRecordsPerStaff, 100, 40);
  }
  SetUndoRecording(store, 1);
  RecordScopeCopies(store, kScopeSystem);
  for (auto _ : state) {
    if (UndoStep(store, &h) != kScopeSystem || RedoStep(store, &h) != kScopeSystem) {
      state.SkipWithError("undo or redo failed");
      return;
    }
  }
  state.counters["staves/s"] =
      benchmark::Counter(double(2 * kSystemShape.staves) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_UndoRedoOfASystemEdit)->Unit(benchmark::kMicrosecond);

// Taking a whole-score snapshot of 500 staves and writing it back.
void BM_WholeScoreSnapshot(benchmark::State& state) {
  test::TestScore score(kSnapshotShape);
  if (!score.ok()) {
    state.SkipWithError("the score could not be built");
    return;
  }
  std::vector<uint8_t> bytes;
  for (auto _ : state) {
    ScoreSnapshot snapshot;
    if (!CaptureScoreSnapshot(score.header, bytes) ||
        !PrepareScoreSnapshot(score.store, score.header, bytes, snapshot)) {
      state.SkipWithError("the snapshot failed");
      return;
    }
    RestoreScoreSnapshot(snapshot);
  }
  state.SetBytesProcessed(int64_t(bytes.size()) * 2 * int64_t(state.iterations()));
}
BENCHMARK(BM_WholeScoreSnapshot)->Unit(benchmark::kMillisecond);

// Every chord of a staff walked column by column, stem by stem and note by note.
void BM_WalkChordsWithCursors(benchmark::State& state) {
  test::TestScore score({.staves = 1, .staffWidth = 30000});
  ScoreHeader* h = score.header;
  test::EnterStaff(h, kEditRow, 0, 0, 0, 0);
  test::StaffBuilder b(h, kEditRow);
  for (int i = 0; i < kChords; ++i) {
    b.Column(100 + 100 * i, 1);
    b.Stem(100 + 100 * i, 4, kNotesPerStem << 4 | 0x08);
    for (int n = 0; n < kNotesPerStem; ++n) b.Note(130 + n);
  }
  CStoreContext context(score.store, h);
  int64_t notes = 0;
  for (auto _ : state) {
    CVrteCursor column(&context, kEditRow, -1);
    while (column.FindNext(kTagChordColumn) >= 0) {
      for (int stem = column.StepStem(0); stem >= 0; stem = column.NextStem()) {
        CStemCursor cursor(&context, kEditRow, stem);
        for (SymbolRecord* note = cursor.StepNote(0); note; note = cursor.NextNote()) ++notes;
      }
    }
  }
  if (notes != int64_t(kChords) * kNotesPerStem * int64_t(state.iterations())) state.SkipWithError("notes were missed");
  state.counters["notes/s"] = benchmark::Counter(double(notes), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WalkChordsWithCursors)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vuvoze
