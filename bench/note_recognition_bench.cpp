// A whole 300 dpi letter page of piano music recognised from its TIFF file into a VEZ score
// through the command-line front end's own run (staves, barlines, signs, notes; the score
// written), on one thread: the engraved five-system piano page, and a generated page of six
// grand staves with chords, flags, dots and accidentals. The counter page_s is the time a page.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "images/image_files.h"
#include "pagegen/note_page.h"
#include "recognize_tool.h"

namespace {

using namespace vuvoze;

const std::filesystem::path& BenchDir() {
  static const std::filesystem::path dir = [] {
    const std::filesystem::path d = std::filesystem::temp_directory_path() / "vuvoze_note_bench";
    std::filesystem::create_directories(d);
    return d;
  }();
  return dir;
}

void RecognizePage(benchmark::State& state, const std::string& tif) {
  recognize::Options options;
  options.output = (BenchDir() / "page.vez").string();
  options.pages = {tif};
  for (auto _ : state) {
    std::ostringstream log;
    if (recognize::Run(options, log) != 0) {
      state.SkipWithError(log.str().c_str());
      return;
    }
  }
  state.counters["page_s"] =
      benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_RecognizeEngravedPianoPage(benchmark::State& state) {
  RecognizePage(state, std::string(VUVOZE_SOURCE_DIR) + "/tests/recognition/engraved/piano.tif");
}
BENCHMARK(BM_RecognizeEngravedPianoPage)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RecognizeGeneratedPianoPage(benchmark::State& state) {
  static const std::string tif = [] {
    const pagegen::NotePage page = pagegen::MakeNotePage(pagegen::ParseNoteRecipe("kind=piano systems=6 seed=3"));
    const std::string path = (BenchDir() / "piano.tif").string();
    SaveImageFile(path, page.page.image.get(), kFormatTiffG4);
    return path;
  }();
  RecognizePage(state, tif);
}
BENCHMARK(BM_RecognizeGeneratedPianoPage)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
