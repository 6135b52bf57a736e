// Key and time signatures at the staff starts of a dense 300 dpi letter page: twelve staves,
// each with a clef, a key of up to seven accidentals and a time signature, notes with
// accidentals after them, lightly blurred and speckled. One page an iteration: the time
// column is milliseconds a page. The clefs are given by the page's truth (clef recognition is
// not part of this measurement).

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "pagegen/sign_page.h"
#include "platform/gfx/dib.h"
#include "recognition/classifiers/key_signatures.h"
#include "recognition/classifiers/time_signatures.h"
#include "recognition/geometry/page_setup.h"
#include "recognition/geometry/recog_page.h"

namespace {

using namespace vuvoze;

constexpr int kClefTypes[pagegen::kClefKinds] = {kClefTreble, kClefBass, kClefMezzoSoprano, kClefAlto, kClefTenor};

struct DenseSignPage {
  std::unique_ptr<CRecogPage> geo = std::make_unique<CRecogPage>();
  pagegen::SignPage page;
  DenseSignPage() {
    pagegen::SignRecipe r;
    r.staves = pagegen::GridStaves(100, 12);
    r.blur = 1;
    r.speckles = 500;
    r.seed = 3;
    page = pagegen::MakeSignPage(r);
    const std::vector<uint8_t> dib = pagegen::RecognitionDib(*page.page.image);
    const BitmapInfoHeader h = ReadBitmapInfoHeader(dib.data());
    geo->SetGeometry(h.biWidth, h.biHeight, h.biXPelsPerMeter);
    PageSetUpStaves(*geo, dib.data() + kBitmapInfoHeaderSize + 8);
  }
};

DenseSignPage& Page() {
  static DenseSignPage page;
  return page;
}

void BM_KeyAndTimeSignatures_Dense300(benchmark::State& state) {
  DenseSignPage& p = Page();
  CRecogPage& geo = *p.geo;
  if (!geo.m_pStavesTable || geo.m_pStavesTable->staffCount != int(p.page.staves.size())) {
    state.SkipWithError("the staves were not found on the page");
    return;
  }
  std::vector<int16_t> work(size_t(SignWorkWords(geo)));
  long keys = 0, times = 0;
  for (auto _ : state) {
    for (size_t k = 0; k < p.page.staves.size(); ++k) {
      const auto& t = p.page.staves[k];
      const SignProbe probe{geo, geo.m_pStavesTable->entries[k], work.data()};
      Rect16 boxes[kKeyAreaBoxes];
      const Rect16 clef(t.clefBox.left, t.clefBox.top, t.clefBox.right, t.clefBox.bottom);
      for (Rect16& b : boxes) b = clef;
      const int key = FindKeySignature(probe, true, kClefTypes[int(t.clef)], boxes);
      keys += key != 0;
      std::vector<TimeVoteStaff> one(1);
      one[0].staff = &geo.m_pStavesTable->entries[k];
      one[0].box = one[0].lastKeyOrClef = (key & 0xFF) ? boxes[(key & 0xFF) - 1] : clef;
      one[0].hasKey = (key & 0xFF) != 0;
      times += RecognizeSystemTimeSignatures(geo, work.data(), one).added;
    }
  }
  state.counters["staves"] = double(p.page.staves.size());
  state.counters["keys_per_page"] = double(keys) / double(state.iterations());
  state.counters["times_per_page"] = double(times) / double(state.iterations());
}

}  // namespace

BENCHMARK(BM_KeyAndTimeSignatures_Dense300)->Unit(benchmark::kMillisecond);
