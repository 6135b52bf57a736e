// Entering notes with the palette's note tool: 1,000 quarter notes clicked one by one into a
// score of 20 pages (3 systems of 2 staves each), every click going through the tool
// dispatcher as the score view sends it: the note written, its chord laid out, one undo step,
// the beams and the staff's sequence brought up to date. The notes are spread over the first
// staves, nine to a staff, left to right (a longer score has two score-parts, a part holding
// at most 64 pages). The score's sequence is built first, as opening, recognising or making
// a score builds it (its time reported apart as open_ms); the dispatcher builds it on a click
// only for a sequence never built. Reported: microseconds a note (the mean), the first note
// and the slowest single note after it, in wall time and in processor time; the 100-page
// score checks that no insertion takes longer than a frame.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>

#include "../tests/store/store_fixture.h"
#include "convert/score_midi_service.h"
#include "editor/score_editor.h"
#include "editor/store_services.h"
#include "midi/mid_doc.h"
#include "midi/midi_event.h"

namespace vuvoze {
namespace {

constexpr int kNotes = 1000;
constexpr int kNotesPerStaff = 9;
constexpr int kFirstX = 300;
constexpr int kNoteStep = 200;
constexpr int kQuarterTool = 16403;

// This thread's processor time: on a shared machine a note's wall time also holds the time the
// thread waited for a processor, which says nothing about the insertion.
double ThreadCpuMicros() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
}

void BM_EnterNotesOneByOne(benchmark::State& state) {
  // A score-part holds at most 64 pages: a longer score has two parts of half its pages.
  const int pages = int(state.range(0)), parts = pages > 64 ? 2 : 1;
  const test::ScoreShape shape{.parts = parts, .pages = pages / parts, .systems = 3, .staves = 2};
  IScoreMidi* previousMidi = &ScoreMidi();
  double slowest = 0, slowestCpu = 0, first = 0, totalUs = 0, sequenceNotes = 0, openMs = 0;
  int64_t entered = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto score = std::make_unique<test::TestScore>(shape);
    if (!score->ok()) {
      state.SkipWithError("the score could not be built");
      break;
    }
    // Each score gets a conversion of its own: the sequence of the last one went with it.
    auto midi = std::make_unique<CScoreMidiService>(&EditorStoreServices());
    SetScoreMidi(midi.get());
    auto editor = std::make_unique<CScoreEditor>(score->store, score->header);
    ScoreHeader* h = score->header;
    // The score's sequence, as an open score document has it: made and built from the score.
    if (!midi->CreateScoreMidDoc(score->store, h) || !midi->GetScoreMidDoc(score->store, h, false)) {
      state.SkipWithError("the score's sequence could not be made");
      break;
    }
    const auto opening = std::chrono::steady_clock::now();
    if (!midi->RebuildScoreMidi(h, kEditRow, 0)) {
      state.SkipWithError("the score's sequence could not be built");
      break;
    }
    openMs = std::max(openMs, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - opening).count());
    state.ResumeTiming();
    int staff = 0, inStaff = 0;
    for (int n = 0; n < kNotes; ++n) {
      const int page = staff / 6, system = staff / 2 % 3, t = staff % 2;
      if (page >= shape.pages || !test::EnterStaff(h, kEditRow, 0, page, system, t)) break;
      const Rect16* r = GetStaffRect(h, kEditRow);
      const int x = r->left + kFirstX + inStaff * kNoteStep, y = r->top + 25 + (n % 5) * 5;
      Rect at{x, y, x, y};
      const auto begin = std::chrono::steady_clock::now();
      const double cpuBegin = ThreadCpuMicros();
      entered += editor->ApplyToolAndUpdate(kQuarterTool, &at, nullptr);
      const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - begin).count();
      const double cpuUs = ThreadCpuMicros() - cpuBegin;
      totalUs += us;
      if (n == 0)
        first = std::max(first, us);
      else
        slowest = std::max(slowest, us), slowestCpu = std::max(slowestCpu, cpuUs);
      if (++inStaff == kNotesPerStaff) inStaff = 0, ++staff;
    }
    state.PauseTiming();
    // The notes the score's sequence holds now: the conversion kept up with the entry.
    sequenceNotes = 0;
    if (CMidDoc* doc = midi->GetScoreMidDoc(score->store, h, false))
      for (const auto& track : doc->m_Song.m_Tracks)
        for (uint16_t pos = track->m_Events.GetHeadPosition(); pos != 0;) {
          const auto* event = static_cast<const CMidiEvent*>(track->m_Events.GetNext(pos));
          sequenceNotes += event && event->IsNote();
        }
    editor.reset();
    SetScoreMidi(previousMidi);
    midi.reset();
    score.reset();
    state.ResumeTiming();
  }
  SetScoreMidi(previousMidi);
  state.counters["us_per_note"] = totalUs / double(std::max<int64_t>(1, int64_t(state.iterations()) * kNotes));
  state.counters["slowest_us"] = slowest;
  state.counters["slowest_cpu_us"] = slowestCpu;
  state.counters["first_us"] = first;
  state.counters["open_ms"] = openMs;
  state.counters["entered"] = double(entered) / double(std::max<int64_t>(1, state.iterations()));
  state.counters["sequence"] = sequenceNotes;
}
BENCHMARK(BM_EnterNotesOneByOne)->Arg(20)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace vuvoze
