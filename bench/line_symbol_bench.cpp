// The line-symbol stage of recognition on its own: ties, slurs and hairpins (and, with the
// Endings and Triplets options, the brackets and beamed triplets) sought on a dense generated page whose page phase
// has run: eight systems of five measures of chords of two to four heads, with ties, slurs and
// hairpins. One pass over the page an iteration, on one thread; the goal is under 50 ms.

#include <benchmark/benchmark.h>

#include <vector>

#include "document/line_symbol_writer.h"
#include "pagegen/note_page.h"
#include "recognition/driver/page_recognizer.h"
#include "recognition/driver/recog_options.h"
#include "recognition/driver/recognition_page_passes.h"
#include "recognition/driver/recognize_page.h"

namespace {

using namespace vuvoze;

void BM_LineSymbolStageDensePage(benchmark::State& state) {
  const CLineSymbolServices services;
  const pagegen::NotePage drawn =
      pagegen::MakeNotePage(pagegen::ParseNoteRecipe("kind=chords systems=8 measures=5 seed=3 ties=1 slurs=1 hairpins=1 triplets=1"));
  std::vector<uint8_t> dib = pagegen::RecognitionDib(*drawn.page.image);
  RecognitionJob job{};
  job.pDibHeader = dib.data();
  job.options = kRecogEndings | kRecogTriplets;
  CPageRecognizer page;
  if (RecognizePageImage(page, job) != kPageRecognized) {
    state.SkipWithError("the page was not recognised");
    return;
  }
  for (auto _ : state) StepLineSymbols(page);
  state.counters["arcs"] = double(page.m_LineSymbols.curves.size());
  state.counters["truth_arcs"] = double(drawn.arcs.size());
}
BENCHMARK(BM_LineSymbolStageDensePage)->Unit(benchmark::kMillisecond);

}  // namespace
