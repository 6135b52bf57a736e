// Text recognition of a music page at 300 dpi: a title above two staves with four lines of
// lyrics under them (two verses under each staff), Liberation Serif, read by the text
// recognizer into its word list with the English dictionary, as music recognition starts it
// for a page when the recognition option Text is on.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "images/image_files.h"
#include "recognition/driver/file_page_list.h"
#include "recognition/driver/recog_options.h"
#include "recognition/driver/recognize_page.h"
#include "recognition/geometry/page_setup.h"
#include "store/store_blocks.h"
#include "store/store_structure.h"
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

#ifdef VUVOZE_SOURCE_DIR
// The engraved hymn (a title, a tempo word and six lines of lyrics under three systems)
// recognised into a score on one thread, with the option Text off and on: what reading the
// text adds to the recognition of a page.
void RecognizeHymn(benchmark::State& state, bool text) {
  static const std::vector<uint8_t> dib = [] {
    int format = 0;
    ShellPtr shell = LoadImageFile(std::string(VUVOZE_SOURCE_DIR) + "/tests/recognition/engraved/hymn.tif", &format);
    return shell ? MakeRecognitionDib(*GetListItem(shell.get(), 0)) : std::vector<uint8_t>{};
  }();
  if (dib.empty()) {
    state.SkipWithError("the hymn page cannot be read");
    return;
  }
  for (auto _ : state) {
    CScoreStore* store = CreateScoreStore();
    ScoreHeader* header = InitScoreStore(store);
    InsertPart(store, header, 0, "Part", "P");
    RecognitionJob job{};
    job.pDibHeader = dib.data();
    job.options = text ? kRecogText : 0;
    job.recognizeText = text ? 1 : 0;
    job.textLanguage = 1;
    if (!RecognizePage(store, header, &job)) state.SkipWithError("the hymn page was not recognised");
    DestroyScoreStore(store);
  }
}
void BM_RecognizeHymnPage_WithoutText(benchmark::State& state) { RecognizeHymn(state, false); }
void BM_RecognizeHymnPage_WithText(benchmark::State& state) { RecognizeHymn(state, true); }
BENCHMARK(BM_RecognizeHymnPage_WithoutText)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RecognizeHymnPage_WithText)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

}  // namespace
}  // namespace vuvoze::textocr
