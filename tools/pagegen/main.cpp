// vuvoze_pagegen: writes a synthetic music page as a G4 TIFF and its truth as text.
//   vuvoze_pagegen "dpi=300 systems=2b,2b,1 notes=3" page.tif page.txt
//   vuvoze_pagegen --signs "staves=treble:3:3/4,bass:-4:C notes=0" signs.tif signs.txt
// The second form draws one staff a system with its clef, key and time signature in the music
// font; its truth text holds the staves only.

#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "common/tool_start.h"
#include "images/image_files.h"
#include "pagegen/pagegen.h"
#include "pagegen/sign_page.h"

namespace {

constexpr const char* kUsage = "usage: vuvoze_pagegen [--signs] \"RECIPE\" OUT.tif OUT.txt\n";

}  // namespace

int main(int argc, char** argv) {
  vuvoze::tools::CleanUpKilledSaves();
  if (vuvoze::tools::AsksForHelp(argc, argv)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  const bool signs = argc == 5 && std::strcmp(argv[1], "--signs") == 0;
  if (argc != 4 && !signs) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  char** args = argv + (signs ? 2 : 1);
  try {
    const vuvoze::pagegen::Page page =
        signs ? vuvoze::pagegen::MakeSignPage(vuvoze::pagegen::ParseSignRecipe(args[0])).page
              : vuvoze::pagegen::MakePage(vuvoze::pagegen::ParseRecipe(args[0]));
    if (vuvoze::SaveImageFile(args[1], page.image.get(), vuvoze::kFormatTiffG4) != 0) {
      std::fprintf(stderr, "cannot write %s\n", args[1]);
      return 1;
    }
    std::ofstream(args[2]) << vuvoze::pagegen::TruthText(page.truth);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
