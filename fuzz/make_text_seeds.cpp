// Writes the seeds of fuzz_text_engine: small pages of rendered text (the test pages'
// renderer) in the target's input format, each within the target's page budget (at most
// kMaxPixels pixels, kMaxWidth wide). Usage: make_text_seeds DIR
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "textpage/text_page.h"

using namespace vuvoze;

namespace {
// The target's page budget (fuzz_text_engine.cpp).
constexpr int kMaxWidth = 320;
constexpr int kMaxHeight = 160;
constexpr int kMaxPixels = 8192;
}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_text_seeds DIR\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::filesystem::create_directories(dir);
  struct Seed {
    const char* name;
    int dpi;
    double widthPixels;  // of the page, margins included
    int lines, words;
    double turn;
    int speckles;
    int tracking;  // pixels after every glyph: negative letters touch
    int blocks;    // one text block, or two (two zones)
    double points;
  };
  const Seed seeds[] = {
      {"line-100", 100, 250, 1, 3, 0, 0, 0, 1, 12},       {"turned-200", 200, 180, 1, 2, 2, 0, 0, 1, 10},
      {"noisy-300", 300, 180, 1, 1, -1, 30, 0, 1, 10},    {"touching-200", 200, 200, 1, 2, 0, 0, -2, 1, 10},
      {"two-blocks-100", 100, 120, 1, 2, 0, 0, 0, 2, 12},
  };
  for (const Seed& s : seeds) {
    textpage::PageRecipe r;
    r.dpi = s.dpi;
    r.widthInches = s.widthPixels / s.dpi;
    r.marginInches = 4.0 / s.dpi;
    r.turnDegrees = s.turn;
    r.speckles = s.speckles;
    for (int b = 0; b < s.blocks; ++b) {
      textpage::Block block;
      block.points = s.points;
      block.lines = textpage::SampleLines(s.lines, s.words, 7 + unsigned(b));
      block.trackingPixels = s.tracking;
      block.spaceAfterPoints = 6;
      r.blocks.push_back(block);
    }
    const textpage::Page page = textpage::MakePage(r);
    const int w = std::min(kMaxWidth, ImgGetWidth(page.image.get()));
    const int h = std::min({kMaxHeight, kMaxPixels / w, ImgGetHeight(page.image.get())});
    std::vector<uint8_t> out = {uint8_t((w - 1) & 0xFF), uint8_t((w - 1) >> 8), uint8_t((h - 1) & 0xFF),
                                uint8_t((h - 1) >> 8),
                                uint8_t(s.dpi == 100   ? 0
                                        : s.dpi == 200 ? 1
                                        : s.dpi == 300 ? 2
                                                       : 3)};
    for (int y = 0; y < h; ++y) {
      const uint8_t* row = ImgGetRow(page.image.get(), y);
      out.insert(out.end(), row, row + (w + 7) / 8);
      // Bits past the width stay white, as the target leaves them.
      if (w % 8) out.back() &= uint8_t(0xFF << (8 - w % 8));
    }
    std::printf("%s: %d x %d of %d x %d\n", s.name, w, h, ImgGetWidth(page.image.get()),
                ImgGetHeight(page.image.get()));
    std::ofstream(dir / s.name, std::ios::binary)
        .write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
  }
  return 0;
}
