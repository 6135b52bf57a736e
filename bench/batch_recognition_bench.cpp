// Batch recognition of ten generated 300 dpi letter pages (two to four systems of grand and
// bracketed staves with notes, barlines of every kind and speckle): the whole batch from TIFF
// files into a score on one thread, and the pages' analysis (run stores, staves, systems,
// barlines) on one thread and on every core at once. The counter page_s is the time a page.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "images/image_files.h"
#include "pagegen/pagegen.h"
#include "platform/core/ui.h"
#include "recognition/driver/batch_recognition.h"
#include "recognition/driver/file_page_list.h"
#include "recognition/driver/page_recognizer.h"
#include "recognition/driver/recognize_page.h"
#include "store/store.h"

namespace {

using namespace vuvoze;

constexpr int kPages = 10;

const char* const kRecipes[kPages] = {
    "systems=2b,2b,2b,2b,2b,2b notes=6 speckles=500",
    "systems=2b,4k,2b notes=4 stems=2 measures=5 bars=d,rs,re,rb,f speckles=500",
    "systems=4kt,4k notes=4 measures=4 bars=s,d,f speckles=300",
    "systems=2b,2b,2b,2b,2b notes=5 measures=3 bars=rs,re,s speckles=500 seed=3",
    "systems=1n,1n,1n,1n,1n,1n notes=6 measures=4 speckles=400",
    "systems=3k,3k,3k notes=4 measures=4 bars=d,s,f speckles=500 seed=5",
    "systems=2bs,3l,2b notes=3 stems=2 measures=3 bars=re,rs,s speckles=300",
    "systems=2b,2b,2b,2b,2b,2b notes=6 speckles=800 seed=7",
    "systems=4k,4k notes=5 measures=5 bars=rb,s,f speckles=500 seed=9",
    "systems=2b,2b,2b,2b notes=4 measures=4 bars=s,d,rs,re speckles=500 seed=11",
};

struct BenchPages {
  std::vector<std::string> files;
  std::vector<std::vector<uint8_t>> dibs;
  BenchPages() {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "vuvoze_batch_bench";
    std::filesystem::create_directories(dir);
    for (int i = 0; i < kPages; ++i) {
      pagegen::Page page = pagegen::MakePage(pagegen::ParseRecipe(std::string("dpi=300 ") + kRecipes[i]));
      const std::string path = (dir / ("page" + std::to_string(i) + ".tif")).string();
      SaveImageFile(path, page.image.get(), kFormatTiffG4);
      files.push_back(path);
      dibs.push_back(MakeRecognitionDib(*page.image));
    }
  }
};

const BenchPages& Pages() {
  static BenchPages pages;
  return pages;
}

benchmark::Counter PageTime() {
  return benchmark::Counter(kPages, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_BatchRecognition_TenPages(benchmark::State& state) {
  const BenchPages& pages = Pages();
  int32_t recognised = 0;
  for (auto _ : state) {
    CScoreStore* store = CreateScoreStore();
    InitScoreStore(store);
    CFilePageList list("Part 1", pages.files);
    recognised = RecognizeFilesIntoParts(store, list);
    DestroyScoreStore(store);
  }
  if (recognised != kPages) state.SkipWithError("not every page was recognised");
  state.counters["page_s"] = PageTime();
}
BENCHMARK(BM_BatchRecognition_TenPages)->Unit(benchmark::kMillisecond)->UseRealTime();

// The pages' analysis shared among `threads` threads, each with its own page object.
void BM_AnalyseTenPages(benchmark::State& state) {
  const BenchPages& pages = Pages();
  const int threads = int(state.range(0));
  std::atomic<int> failed{0};
  for (auto _ : state) {
    std::atomic<int> next{0};
    auto work = [&] {
      CPageRecognizer page;
      for (int i = next++; i < kPages; i = next++) {
        RecognitionJob job{};
        job.pDibHeader = pages.dibs[size_t(i)].data();
        if (!AnalysePage(page, job, i + 1)) ++failed;
        page.Clear();
      }
    };
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; ++t) pool.emplace_back(work);
    work();
    for (std::thread& t : pool) t.join();
  }
  if (failed) state.SkipWithError("a page's analysis failed");
  state.counters["page_s"] = PageTime();
  state.counters["threads"] = threads;
}
BENCHMARK(BM_AnalyseTenPages)
    ->Arg(1)
    ->Arg(int(std::max(2u, std::thread::hardware_concurrency())))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
