// Recognition set-up of a 300 dpi letter page: the run stores, the run stores with staff and
// system detection, and with barline detection too; one page an iteration, so the time column is milliseconds a page.
// The page is generated: six grand staves with notes and a little speckle. Leptonica's run-length transform
// (pixRunlengthTransform) of the same page runs beside them as the peer of the run stores.

#include <benchmark/benchmark.h>
#include <leptonica/allheaders.h>

#include <memory>

#include "pagegen/pagegen.h"
#include "platform/core/ui.h"
#include "platform/gfx/dib.h"
#include "recognition/geometry/page_buffers.h"
#include "recognition/geometry/page_setup.h"
#include "recognition/geometry/recog_page.h"
#include "recognition/geometry/run_store.h"

namespace {

using namespace vuvoze;

struct BenchPage {
  std::vector<uint8_t> dib;
  pagegen::Page page;
  explicit BenchPage(const char* recipe = "dpi=300 systems=2b,2b,2b,2b,2b,2b notes=6 speckles=500")
      : page(pagegen::MakePage(pagegen::ParseRecipe(recipe))) {
    dib = pagegen::RecognitionDib(*page.image);
    const BitmapInfoHeader h = ReadBitmapInfoHeader(dib.data());
    geo->SetGeometry(h.biWidth, h.biHeight, h.biXPelsPerMeter);
  }
  std::unique_ptr<CRecogPage> geo = std::make_unique<CRecogPage>();
  const uint8_t* pixels() const { return dib.data() + kBitmapInfoHeaderSize + 8; }
};

BenchPage& Page() {
  static BenchPage page;
  return page;
}

void BM_RunStores_Letter300(benchmark::State& state) {
  BenchPage& page = Page();
  CRecogPage& geo = *page.geo;
  const PageImageHeader& p = geo.m_PageImageHeader;
  for (auto _ : state) {
    geo.ReleaseBuffers();
    AllocRunStore(&geo.m_RowRuns, p.imageSize / 2);
    AllocRunStore(&geo.m_ColumnRuns, p.imageSize / 2);
    benchmark::DoNotOptimize(BuildRowRuns(p, page.pixels(), &geo.m_RowRuns));
    benchmark::DoNotOptimize(BuildColumnRuns(p, page.pixels(), &geo.m_ColumnRuns));
  }
  geo.ReleaseBuffers();
}
BENCHMARK(BM_RunStores_Letter300)->Unit(benchmark::kMillisecond);

void BM_PageSetUpStavesAndSystems_Letter300(benchmark::State& state) {
  BenchPage& page = Page();
  CRecogPage& geo = *page.geo;
  int staves = 0;
  for (auto _ : state) {
    geo.ReleaseBuffers();
    if (!PageSetUpStaves(geo, page.pixels())) state.SkipWithError("set-up failed");
    staves = geo.m_pStavesTable->staffCount;
  }
  geo.ReleaseBuffers();
  state.counters["staves"] = staves;
}
BENCHMARK(BM_PageSetUpStavesAndSystems_Letter300)->Unit(benchmark::kMillisecond);

// The page set-up with barline detection: run stores, staves and systems, barlines,
// space-barlines, repeat dots, brackets and braces. The second page has every barline kind and
// stems reaching into the staves.
void StavesAndBarlines(benchmark::State& state, BenchPage& page) {
  CRecogPage& geo = *page.geo;
  int staves = 0, barlines = 0;
  for (auto _ : state) {
    geo.ReleaseBuffers();
    if (!PageSetUp(geo, page.pixels(), 1)) state.SkipWithError("set-up failed");
    staves = geo.m_pStavesTable->staffCount;
    barlines = 0;
    for (int s = 0; s < staves; ++s) barlines += std::max(0, geo.m_pBarlineTable->staff[s].count() - 1);
  }
  geo.ReleaseBuffers();
  state.counters["staves"] = staves;
  state.counters["barlines"] = barlines;
}

void BM_PageSetUpStavesAndBarlines_Letter300(benchmark::State& state) { StavesAndBarlines(state, Page()); }
BENCHMARK(BM_PageSetUpStavesAndBarlines_Letter300)->Unit(benchmark::kMillisecond);

void BM_PageSetUpStavesAndBarlinesOfEveryKind_Letter300(benchmark::State& state) {
  static BenchPage page("dpi=300 systems=2b,4k,4kt,2b notes=4 stems=2 measures=5 bars=d,rs,re,rb,f speckles=500");
  StavesAndBarlines(state, page);
}
BENCHMARK(BM_PageSetUpStavesAndBarlinesOfEveryKind_Letter300)->Unit(benchmark::kMillisecond);

// Leptonica's horizontal and vertical run-length transforms of the same page.
void BM_LeptonicaRunlength_Letter300(benchmark::State& state) {
  const BenchPage& page = Page();
  const EngineImage& img = *page.page.image;
  const int w = ImgGetWidth(&img), h = ImgGetHeight(&img);
  PIX* pix = pixCreate(w, h, 1);
  l_uint32* data = pixGetData(pix);
  const int wpl = pixGetWpl(pix);
  for (int y = 0; y < h; ++y) {
    const uint8_t* row = ImgGetRow(&img, y);
    l_uint32* line = data + size_t(y) * wpl;
    for (int i = 0; i < wpl; ++i)
      line[i] = (l_uint32(row[4 * i]) << 24) | (l_uint32(row[4 * i + 1]) << 16) | (l_uint32(row[4 * i + 2]) << 8) |
                l_uint32(row[4 * i + 3]);
  }
  for (auto _ : state) {
    PIX* hr = pixRunlengthTransform(pix, 1, L_HORIZONTAL_RUNS, 16);
    PIX* vr = pixRunlengthTransform(pix, 1, L_VERTICAL_RUNS, 16);
    benchmark::DoNotOptimize(hr);
    benchmark::DoNotOptimize(vr);
    pixDestroy(&hr);
    pixDestroy(&vr);
  }
  pixDestroy(&pix);
}
BENCHMARK(BM_LeptonicaRunlength_Letter300)->Unit(benchmark::kMillisecond);

}  // namespace
