// Writes the seeds of fuzz_text_engine: small pages of rendered text (the test pages'
// renderer) in the target's input format. Usage: make_text_seeds DIR
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "textpage/text_page.h"

using namespace vuvoze;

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
    double turn;
    int speckles;
  };
  const Seed seeds[] = {{"plain-100", 100, 0, 0}, {"turned-200", 200, 2, 0}, {"noisy-300", 300, -1, 40}};
  for (const Seed& s : seeds) {
    textpage::PageRecipe r;
    r.dpi = s.dpi;
    r.widthInches = 300.0 / s.dpi;  // within the target's 320 x 160 pixels
    r.marginInches = 0.1 * 100 / s.dpi;
    r.turnDegrees = s.turn;
    r.speckles = s.speckles;
    textpage::Block b;
    b.points = 10;
    b.lines = textpage::SampleLines(s.dpi >= 300 ? 1 : 2, 2, 7);
    r.blocks = {b};
    const textpage::Page page = textpage::MakePage(r);
    const int w = std::min(320, ImgGetWidth(page.image.get())), h = std::min(160, ImgGetHeight(page.image.get()));
    std::vector<uint8_t> out = {uint8_t((w - 1) & 0xFF), uint8_t((w - 1) >> 8), uint8_t((h - 1) & 0xFF),
                                uint8_t((h - 1) >> 8),
                                uint8_t(s.dpi == 100   ? 0
                                        : s.dpi == 200 ? 1
                                                       : 2)};
    for (int y = 0; y < h; ++y) {
      const uint8_t* row = ImgGetRow(page.image.get(), y);
      out.insert(out.end(), row, row + (w + 7) / 8);
    }
    std::ofstream(dir / s.name, std::ios::binary)
        .write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
  }
  return 0;
}
