// Segmentation of the ink left on a dense 300 dpi letter page into blobs: the sign
// configuration (the gaps between the staves, with the pair pass) and the full one (staves
// and gaps); classifiers that claim nothing, so every blob and every pair is offered. One page
// an iteration: the time column is milliseconds a page. The page is generated: ten staves
// of rests, whole and half notes, flagged notes and arpeggios, dynamics and pedal marks
// below them, lightly blurred and speckled. BM_SignPass_Dense300 runs the sign configuration
// with the sign pass itself, which tightens, measures and classifies every blob it is offered.

#include <benchmark/benchmark.h>

#include <memory>

#include "pagegen/symbol_page.h"
#include "platform/gfx/dib.h"
#include "recognition/classifiers/sign_pass.h"
#include "recognition/classifiers/symbol_segmenter.h"
#include "recognition/geometry/page_setup.h"
#include "recognition/geometry/recog_page.h"

namespace {

using namespace vuvoze;

struct DensePage {
  std::unique_ptr<CRecogPage> geo = std::make_unique<CRecogPage>();
  DensePage() {
    const pagegen::SymbolPage page =
        pagegen::MakeSymbolPage(pagegen::ParseSymbolRecipe("staves=10 repeats=6 blur=1 speckles=500 seed=3"));
    const std::vector<uint8_t> dib = pagegen::RecognitionDib(*page.page.image);
    const BitmapInfoHeader h = ReadBitmapInfoHeader(dib.data());
    geo->SetGeometry(h.biWidth, h.biHeight, h.biXPelsPerMeter);
    PageSetUpStaves(*geo, dib.data() + kBitmapInfoHeaderSize + 8);
  }
};

DensePage& Page() {
  static DensePage page;
  return page;
}

struct Counter : ISegmentClients {
  long offered = 0;
  int ClassifyRest(int*, int) override { return ++offered, 0; }
  bool ClassifySign(int*, int) override { return ++offered, false; }
};

void Segment(benchmark::State& state, uint32_t flags) {
  CRecogPage& geo = *Page().geo;
  if (!geo.m_pStavesTable || geo.m_pStavesTable->staffCount == 0) {
    state.SkipWithError("no staves found on the page");
    return;
  }
  Counter counter;
  for (auto _ : state) {
    CSymbolSegmenter seg(geo, *geo.m_pStavesTable, &counter);
    seg.m_dwFlags = flags;
    seg.Run();
    benchmark::DoNotOptimize(seg.Boxes().size());
  }
  state.counters["staves"] = geo.m_pStavesTable->staffCount;
  state.counters["offered_per_page"] = double(counter.offered) / double(state.iterations());
}

void BM_SegmentSigns_Dense300(benchmark::State& state) { Segment(state, kSignSegmentation); }

struct Signs : ISegmentClients {
  CSignPass* pass = nullptr;
  bool ClassifySign(int* box, int staff) override { return pass->Classify(box, staff); }
};

void BM_SignPass_Dense300(benchmark::State& state) {
  CRecogPage& geo = *Page().geo;
  if (!geo.m_pStavesTable || geo.m_pStavesTable->staffCount == 0) {
    state.SkipWithError("no staves found on the page");
    return;
  }
  size_t marks = 0;
  for (auto _ : state) {
    CSignLists lists;
    CSignPass pass(geo, *geo.m_pStavesTable, lists, true);
    Signs signs;
    signs.pass = &pass;
    SegmentSigns(geo, *geo.m_pStavesTable, &signs);
    marks = lists.Count();
  }
  state.counters["marks_per_page"] = double(marks);
}
void BM_SegmentFull_Dense300(benchmark::State& state) { Segment(state, kFullSegmentation); }

}  // namespace

BENCHMARK(BM_SegmentSigns_Dense300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SegmentFull_Dense300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SignPass_Dense300)->Unit(benchmark::kMillisecond);
