// vuvoze_symscore: draws a page of music-font symbols (or reads a page and its truth),
// segments it and prints, per class, how many symbols a blob found at overlap 0.5.
//   vuvoze_symscore --recipe "staves=8 repeats=2 blur=1" [--full] [--missed]
//   vuvoze_symscore --page PAGE.tif TRUTH.txt [--full] [--missed]
//   vuvoze_symscore --write "RECIPE" OUT.tif OUT.txt
// --signs scores the recognised dynamics and pedal marks (--pedals: with the pedal marks)
// instead of the offered boxes; --heads the whole-note heads the stemless head pass found;
// --rests the rests the rest classifier took;
// --features prints the features of every mark of the truth.

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "common/tool_start.h"
#include "platform/core/memory_start.h"
#include "images/image_files.h"
#include "pagegen/symbol_page.h"
#include "recognition/classifiers/symbol_segmenter.h"
#include "symscore/symbol_score.h"

using namespace vuvoze;

namespace {

constexpr const char* kUsage =
    "usage: vuvoze_symscore --recipe R | --page P.tif T.txt | --write R OUT.tif OUT.txt [--full] [--missed] [--signs "
    "[--pedals]] [--heads] [--rests] [--features]\n";

}  // namespace

int main(int argc, char** argv) {
  KeepLargeBuffersForReuse();  // before any thread starts
  tools::CleanUpKilledSaves();
  if (tools::AsksForHelp(argc, argv)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  bool full = false, missed = false, signs = false, features = false, pedals = false, heads = false, rests = false;
  std::string recipe, pageFile, truthFile, writeRecipe, outTif, outTxt;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--full")
      full = true;
    else if (a == "--missed")
      missed = true;
    else if (a == "--signs")
      signs = true;
    else if (a == "--pedals")
      pedals = true;
    else if (a == "--rests")
      rests = true;
    else if (a == "--heads")
      heads = true;
    else if (a == "--features")
      features = true;
    else if (a == "--recipe" && i + 1 < argc)
      recipe = argv[++i];
    else if (a == "--page" && i + 2 < argc) {
      pageFile = argv[++i];
      truthFile = argv[++i];
    } else if (a == "--write" && i + 3 < argc) {
      writeRecipe = argv[++i];
      outTif = argv[++i];
      outTxt = argv[++i];
    } else {
      std::fputs(kUsage, stderr);
      return 2;
    }
  }
  try {
    if (!writeRecipe.empty()) {
      const pagegen::SymbolPage p = pagegen::MakeSymbolPage(pagegen::ParseSymbolRecipe(writeRecipe));
      if (SaveImageFile(outTif, p.page.image.get(), kFormatTiffG4) != 0) {
        std::fprintf(stderr, "cannot write %s\n", outTif.c_str());
        return 1;
      }
      std::ofstream(outTxt) << pagegen::SymbolTruthText(p);
      return 0;
    }
    std::vector<uint8_t> dib;
    std::vector<pagegen::SymbolTruth> symbols;
    if (!recipe.empty()) {
      const pagegen::SymbolPage p = pagegen::MakeSymbolPage(pagegen::ParseSymbolRecipe(recipe));
      dib = pagegen::RecognitionDib(*p.page.image);
      symbols = p.symbols;
    } else if (!pageFile.empty()) {
      int format = 0;
      ShellPtr shell = LoadImageFile(pageFile, &format);
      if (!shell || GetListCount(shell.get()) < 1) {
        std::fprintf(stderr, "cannot read %s\n", pageFile.c_str());
        return 1;
      }
      dib = pagegen::RecognitionDib(*GetListItem(shell.get(), 0));
      std::ifstream in(truthFile);
      std::stringstream text;
      text << in.rdbuf();
      if (!in || !pagegen::ParseSymbolTruth(text.str(), &symbols)) {
        std::fprintf(stderr, "cannot read the truth %s\n", truthFile.c_str());
        return 1;
      }
    } else {
      std::fprintf(stderr, "nothing to score\n");
      return 2;
    }
    if (features) {
      std::fputs((rests ? symscore::RestFeatureText(dib, symbols) : symscore::SignFeatureText(dib, symbols)).c_str(),
                 stdout);
      return 0;
    }
    const symscore::PageScore s =
        rests   ? symscore::ScoreRests(dib, symbols)
        : heads ? symscore::ScoreHeads(dib, symbols)
        : signs ? symscore::ScoreSigns(dib, symbols, pedals)
                : symscore::ScoreSegmentation(dib, symbols, full ? kFullSegmentation : kSignSegmentation);
    std::fputs(symscore::ScoreText(s).c_str(), stdout);
    if (missed)
      for (const auto& m : s.missed)
        std::printf("missed %s %d %d %d %d\n", m.cls.c_str(), m.left, m.top, m.right, m.bottom);
    if (missed)
      for (const auto& m : s.recognised)
        std::printf("recognised %s %d %d %d %d\n", m.cls.c_str(), m.left, m.top, m.right, m.bottom);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
