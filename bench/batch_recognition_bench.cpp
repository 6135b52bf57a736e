// Batch recognition of ten generated 300 dpi letter pages (two to four systems of grand and
// bracketed staves with notes, barlines of every kind and speckle) with every recognition
// step, from TIFF files into a VEZ score, through the command-line front end's own run (the
// path the program's batch recognition takes, the same steps and the same finishing of the
// score): on one core, and on every core (one page a core). The counter page_s is the time a
// page; `speedup` (on the every-core run) is the one-core time over the every-core time.
//
// The pages' analysis alone (run stores, staves, systems, barlines) on one thread and on
// every core at once shows what the page phase's first steps cost.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "images/image_files.h"
#include "platform/core/memory_start.h"
#include "pagegen/pagegen.h"
#include "recognition/driver/batch_recognition.h"
#include "recognition/driver/file_page_list.h"
#include "recognition/driver/page_recognizer.h"
#include "recognition/driver/recognize_page.h"
#include "recognize_tool.h"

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
  std::filesystem::path dir;
  std::vector<std::string> files;
  std::vector<std::vector<uint8_t>> dibs;
  BenchPages() : dir(std::filesystem::temp_directory_path() / "vuvoze_batch_bench") {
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

int Cores() { return RecognitionJobs(0); }

// The mean time of a batch on one core, once measured, for the speed-up of the others.
std::mutex g_oneCoreMutex;
double g_oneCoreSeconds = 0;

// CPU seconds of this thread, and of the whole process.
double CpuSeconds(int who) {
  rusage usage{};
  getrusage(who, &usage);
  const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The ten pages through the recognize tool's run, `jobs` pages at once.
//
// Besides the time, what does not run on the pool: the calling thread loads the pages, writes
// them into the score in page order, finishes and saves the score. `serial_cpu` is that
// thread's share of the CPU time the run takes; on a machine that others share, it is the
// figure that says what speed-up the run allows whatever the load (`bound_8`: one over
// serial + (1 - serial) / 8, the best that eight cores can give).
void BM_BatchRecognition_TenPages(benchmark::State& state) {
  // As the tool's start-up does, before its pool threads exist.
  static const bool reuse = KeepLargeBuffersForReuse();
  state.counters["buffers_reused"] = reuse;
  const BenchPages& pages = Pages();
  const int jobs = int(state.range(0));
  recognize::Options options;
  options.output = (pages.dir / "batch.vez").string();
  options.pages = pages.files;
  options.jobs = jobs;
  double seconds = 0, callerCpu = 0, processCpu = 0;
  for (auto _ : state) {
    std::ostringstream log;
    const auto start = std::chrono::steady_clock::now();
    const double caller0 = CpuSeconds(RUSAGE_THREAD), process0 = CpuSeconds(RUSAGE_SELF);
    if (recognize::Run(options, log) != 0) {
      state.SkipWithError(log.str().c_str());
      return;
    }
    callerCpu += CpuSeconds(RUSAGE_THREAD) - caller0;
    processCpu += CpuSeconds(RUSAGE_SELF) - process0;
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  const double mean = state.iterations() ? seconds / double(state.iterations()) : 0;
  state.counters["page_s"] = PageTime();
  state.counters["jobs"] = jobs;
  if (processCpu > 0) {
    const double serial = callerCpu / processCpu;
    state.counters["serial_cpu"] = serial;
    state.counters["bound_8"] = 1.0 / (serial + (1.0 - serial) / 8.0);
    state.counters["cpu_s"] = benchmark::Counter(processCpu / double(kPages), benchmark::Counter::kAvgIterations);
  }
  std::lock_guard lock(g_oneCoreMutex);
  if (jobs == 1) g_oneCoreSeconds = mean;
  if (jobs > 1 && g_oneCoreSeconds > 0 && mean > 0) state.counters["speedup"] = g_oneCoreSeconds / mean;
}
BENCHMARK(BM_BatchRecognition_TenPages)->Arg(1)->Arg(Cores())->Unit(benchmark::kMillisecond)->UseRealTime();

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
BENCHMARK(BM_AnalyseTenPages)->Arg(1)->Arg(std::max(2, Cores()))->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
