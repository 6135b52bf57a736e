// Clefs, key and time signatures at the staff starts of a dense 300 dpi letter page: twelve
// staves, each with a clef, a key of up to seven accidentals and a time signature, notes with
// accidentals after them and a clef change before the last bar, lightly blurred and
// speckled. Each staff's clef is recognised, the key searched with it, the time signature
// read after it, and the gap of the last measure searched for clef changes. One page an
// iteration: the time column is milliseconds a page.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "pagegen/sign_page.h"
#include "platform/gfx/dib.h"
#include "recognition/classifiers/clefs.h"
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

void BM_ClefsKeysAndTimeSignatures_Dense300(benchmark::State& state) {
  DenseSignPage& p = Page();
  CRecogPage& geo = *p.geo;
  if (!geo.m_pStavesTable || geo.m_pStavesTable->staffCount != int(p.page.staves.size())) {
    state.SkipWithError("the staves were not found on the page");
    return;
  }
  std::vector<int16_t> work(size_t(SignWorkWords(geo)));
  long clefs = 0, changes = 0, keys = 0, times = 0;
  for (auto _ : state) {
    for (size_t k = 0; k < p.page.staves.size(); ++k) {
      const auto& t = p.page.staves[k];
      const SignProbe probe{geo, geo.m_pStavesTable->entries[k], work.data()};
      Rect16 clef;
      const int type = RecognizeStaffStartClef(probe, &clef);
      clefs += type == kClefTypes[int(t.clef)];
      int from = t.clefBox.right;
      for (const auto& n : t.notes) from = std::max(from, n.headBox.right + 2);
      const std::vector<ClefFind> found = RecognizeClefChanges(probe, Rect16(from, 0, t.barX + 2, 0));
      changes += found.size() == 1 && found[0].type == kClefChangeBit + kClefTypes[int(t.changeClef)];
      Rect16 boxes[kKeyAreaBoxes];
      for (Rect16& b : boxes) b = clef;
      const int key = FindKeySignature(probe, true, type, boxes);
      keys += key != 0;
      std::vector<TimeVoteStaff> one(1);
      one[0].staff = &geo.m_pStavesTable->entries[k];
      one[0].box = one[0].lastKeyOrClef = (key & 0xFF) ? boxes[(key & 0xFF) - 1] : clef;
      one[0].hasKey = (key & 0xFF) != 0;
      times += RecognizeSystemTimeSignatures(geo, work.data(), one).added;
    }
  }
  state.counters["staves"] = double(p.page.staves.size());
  state.counters["clefs_per_page"] = double(clefs) / double(state.iterations());
  state.counters["changes_per_page"] = double(changes) / double(state.iterations());
  state.counters["keys_per_page"] = double(keys) / double(state.iterations());
  state.counters["times_per_page"] = double(times) / double(state.iterations());
}

}  // namespace

BENCHMARK(BM_ClefsKeysAndTimeSignatures_Dense300)->Unit(benchmark::kMillisecond);
