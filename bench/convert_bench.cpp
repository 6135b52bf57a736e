// Score to MIDI: the whole-score rebuild of a generated score of 100 pages' music (800 systems
// of two staves, as 100 pages of eight systems hold them; four measures of 4/4 a system:
// quarters, eighth pairs, chords and rests), in notes written a second. A score-part holds at
// most 64 pages, so the systems stand 32 to a page (25 pages); the conversion walks the same
// measures either way. The score is made once, outside the timed part.

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <sstream>
#include <string>

#include "convert/piece.h"
#include "convert/score_midi_service.h"
#include "platform/core/ui_recorder.h"

namespace vuvoze {
namespace {

constexpr int kPagesOfMusic = 100, kSystemsAPrintedPage = 8, kMeasuresPerSystem = 4;
constexpr int kSystemsPerPage = 32;

std::string HundredPages(int* notes) {
  std::mt19937 rng(7);
  static const char* kTreble[] = {"c'", "d'", "e'", "f'", "g'", "a'", "b'", "c''", "d''", "e''"};
  static const char* kBass[] = {"c", "d", "e", "f", "g", "a", "b", "g,", "a,", "e,"};
  std::ostringstream out;
  *notes = 0;
  for (int staff = 0; staff < 2; ++staff) {
    const char** pitches = staff == 0 ? kTreble : kBass;
    auto pitch = [&] { return pitches[rng() % 10]; };
    out << (staff == 0 ? "staff treble time=4/4\nv1:" : "staff bass time=4/4\nv1:");
    for (int m = 0; m < kPagesOfMusic * kSystemsAPrintedPage * kMeasuresPerSystem; ++m) {
      if (m > 0 && m % kMeasuresPerSystem == 0) out << " \\break";
      for (int beat = 0; beat < 4; ++beat) {
        switch (rng() % 4) {
          case 0:
            out << ' ' << pitch() << "8 " << pitch() << '8';
            *notes += 2;
            break;
          case 1:
            out << " <" << pitch() << ' ' << pitch() << ">4";
            *notes += 2;
            break;
          case 2:
            out << " r4";
            break;
          default:
            out << ' ' << pitch() << '4';
            *notes += 1;
        }
      }
      out << " |";
    }
    out << '\n';
  }
  return out.str();
}

struct HundredPageScore {
  ScriptedUi ui;
  ScopedUserInterface scopedUi{ui};
  CScoreMidiService midi;
  IScoreMidi* previous = SetScoreMidi(&midi);
  std::unique_ptr<test::PieceScore> score;
  int notes = 0;
  std::string error;

  HundredPageScore() {
    test::Piece piece;
    if (!test::ParsePiece(HundredPages(&notes), &piece, &error)) return;
    piece.systemsPerPage = kSystemsPerPage;
    score = std::make_unique<test::PieceScore>(piece);
    if (!score->ok()) {
      error = score->error();
      return;
    }
    midi.InitAllVoiceSettings(score->header());
    midi.AssignVoiceChannels(score->header());
    if (!midi.GetScoreMidDoc(score->store(), score->header(), true)) error = "no sequence";
  }
  ~HundredPageScore() { SetScoreMidi(previous); }
};

void BM_ScoreMidiRebuild100Pages(benchmark::State& state) {
  static HundredPageScore s;
  if (!s.error.empty()) {
    state.SkipWithError(s.error.c_str());
    return;
  }
  for (auto _ : state) {
    if (s.midi.RebuildScoreMidi(s.score->header(), kEditRow, 0) != 1) {
      state.SkipWithError("the rebuild failed");
      return;
    }
  }
  state.counters["notes"] = s.notes;
  state.counters["notes_per_s"] =
      benchmark::Counter(double(s.notes) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ScoreMidiRebuild100Pages)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vuvoze
