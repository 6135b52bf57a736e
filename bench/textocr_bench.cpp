// The text engine on a 300 dpi letter page of text (a title across, two columns of paragraphs
// in Liberation Serif and DejaVu Sans, 11 and 12 point), drawn once by the page renderer of the
// tests: laying the page out into zones, cutting each zone into measured lines, both together,
// and the whole reading of the page (with the stand-in character reader). The connected
// components of the page, the first step of every zone, run side by side with Leptonica's
// (ours_ms, lept_ms, ours/lept; below 1 we are faster) on the same page.
#include <benchmark/benchmark.h>
#include <leptonica/allheaders.h>

#include <chrono>
#include <vector>

#include "textocr/components.h"
#include "textocr/page_reading.h"
#include "textocr/zone_layout.h"
#include "textocr/zone_recognition.h"
#include "textpage/text_page.h"

namespace vuvoze::textocr {
namespace {

textpage::Page MakeLetterPage() {
  textpage::PageRecipe r;
  r.dpi = 300;
  r.widthInches = 8.5;
  r.marginInches = 0.75;
  r.columns = 2;
  textpage::Block title;
  title.font = textpage::Font::kLiberationSerif;
  title.points = 20;
  title.column = -1;
  title.lines = {"Songs of the Morning"};
  r.blocks.push_back(title);
  unsigned seed = 40;
  for (int paragraph = 0; paragraph < 3; ++paragraph) {
    for (int column = 0; column < 2; ++column) {
      textpage::Block b;
      b.font = column == 0 ? textpage::Font::kLiberationSerif : textpage::Font::kDejaVuSans;
      b.points = column == 0 ? 12 : 11;
      b.column = column;
      b.justify = true;
      b.lines = textpage::SampleLines(14, 5, seed++);
      r.blocks.push_back(b);
    }
  }
  return textpage::MakePage(r);
}

const textpage::Page& LetterPage() {
  static const textpage::Page page = MakeLetterPage();
  return page;
}

void Layout(EngineRun& run, EngineImage* page, ZoneShell& shell) {
  LayoutState state;
  const int tile = TileSizeForDpi(ImgGetXDpi(page));
  ZoneLayout(run, state, page, 1, tile, tile, shell);
}

int CutLines(EngineRun& run, ZoneShell& shell) {
  int lines = 0;
  for (EngineImage* zone : shell.zones) lines += int(CutZoneIntoLines(run, *zone, 0, 100).lines.size());
  return lines;
}

void BM_TextZoneLayout(benchmark::State& state) {
  EngineImage* page = LetterPage().image.get();
  EngineRun run;
  size_t zones = 0;
  for (auto _ : state) {
    ZoneShell shell;
    Layout(run, page, shell);
    zones = shell.zones.size();
  }
  state.counters["zones"] = double(zones);
}
BENCHMARK(BM_TextZoneLayout)->Unit(benchmark::kMillisecond);

void BM_TextZoneLines(benchmark::State& state) {
  EngineImage* page = LetterPage().image.get();
  EngineRun run;
  ZoneShell shell;
  Layout(run, page, shell);
  int lines = 0;
  for (auto _ : state) lines = CutLines(run, shell);
  state.counters["lines"] = lines;
}
BENCHMARK(BM_TextZoneLines)->Unit(benchmark::kMillisecond);

// The figure: layout, zones and lines of the page together.
void BM_TextLayoutZonesAndLines(benchmark::State& state) {
  EngineImage* page = LetterPage().image.get();
  EngineRun run;
  int lines = 0;
  for (auto _ : state) {
    ZoneShell shell;
    Layout(run, page, shell);
    lines = CutLines(run, shell);
  }
  state.counters["lines"] = lines;
}
BENCHMARK(BM_TextLayoutZonesAndLines)->Unit(benchmark::kMillisecond);

void BM_TextReadPage(benchmark::State& state) {
  EngineImage* page = LetterPage().image.get();
  size_t chars = 0;
  for (auto _ : state) {
    EngineRun run;
    chars = 0;
    run.SetCharHook([&](uint8_t, int, int, int, int, int) { ++chars; });
    RecognizeTextPage(run, *page);
  }
  state.counters["chars"] = double(chars);
}
BENCHMARK(BM_TextReadPage)->Unit(benchmark::kMillisecond);

void BM_TextComponentsAgainstLeptonica(benchmark::State& state) {
  const EngineImage* page = LetterPage().image.get();
  const int w = ImgGetWidth(page), h = ImgGetHeight(page);
  setMsgSeverity(L_SEVERITY_NONE);
  PIX* pix = pixCreate(w, h, 1);
  for (int y = 0; y < h; ++y) {
    const uint8_t* row = ImgGetRow(page, y);
    l_uint32* line = pixGetData(pix) + size_t(y) * pixGetWpl(pix);
    for (int i = 0; i < (w + 7) / 8; ++i) SET_DATA_BYTE(line, i, row[i]);
  }
  double oursMs = 0, leptMs = 0;
  int ours = 0, lept = 0, n = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    ShapeListPtr shapes(Blobify(page));
    auto t1 = std::chrono::steady_clock::now();
    BOXA* boxes = pixConnCompBB(pix, 8);
    auto t2 = std::chrono::steady_clock::now();
    ours = shapes ? shapes->count : -1;
    lept = boxes ? boxaGetCount(boxes) : -1;
    boxaDestroy(&boxes);
    oursMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
    leptMs += std::chrono::duration<double, std::milli>(t2 - t1).count();
    ++n;
  }
  pixDestroy(&pix);
  state.counters["ours_ms"] = oursMs / n;
  state.counters["lept_ms"] = leptMs / n;
  state.counters["ours/lept"] = oursMs / leptMs;
  state.counters["ours_shapes"] = ours;
  state.counters["lept_shapes"] = lept;
}
BENCHMARK(BM_TextComponentsAgainstLeptonica)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vuvoze::textocr
