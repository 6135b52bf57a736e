// Text recognition of a music page at 300 dpi: a title above two staves with four lines of
// lyrics under them (two verses under each staff), Liberation Serif, read by the text
// recognizer into its word list with the English dictionary, as music recognition starts it
// for a page when the recognition option Text is on.
#include <benchmark/benchmark.h>

#include "textocr/text_recognizer.h"
#include "textpage/text_page.h"

namespace vuvoze::textocr {
namespace {

const textpage::Page& LyricsPage() {
  static const textpage::Page page = [] {
    textpage::PageRecipe r;
    r.dpi = 300;
    r.widthInches = 8.0;
    r.marginInches = 0.75;
    textpage::Block title;
    title.points = 20;
    title.lines = {"Evening Hymn"};
    r.blocks.push_back(title);
    const char* verses[4] = {"Glo - ry to thee, my God, this night", "For all the bless - ings of the light",
                             "Keep me, O keep me, King of kings", "Be - neath thine own al - migh - ty wings"};
    for (int staff = 0; staff < 2; ++staff) {
      textpage::Block s;
      s.kind = textpage::BlockKind::kStaff;
      r.blocks.push_back(s);
      textpage::Block lyrics;
      lyrics.points = 11;
      lyrics.lines = {verses[2 * staff], verses[2 * staff + 1]};
      r.blocks.push_back(lyrics);
    }
    return textpage::MakePage(r);
  }();
  return page;
}

void BM_TextRecognition_TitleAndFourLyricLines(benchmark::State& state) {
  const textpage::Page& page = LyricsPage();
  CTextRecognizer r;
  r.Init();
  r.SetLanguage(1);
  size_t words = 0;
  for (auto _ : state) {
    r.SetImage(page.image.get());
    r.Run();
    words = r.Words().size();
  }
  state.counters["words"] = double(words);
}
BENCHMARK(BM_TextRecognition_TitleAndFourLyricLines)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vuvoze::textocr
