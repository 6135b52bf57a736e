// vuvoze_pagegen: writes a synthetic music page as a G4 TIFF and its truth as text.
//   vuvoze_pagegen "dpi=300 systems=2b,2b,1 notes=3" page.tif page.txt

#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "images/image_files.h"
#include "pagegen/pagegen.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s \"RECIPE\" OUT.tif OUT.txt\n", argv[0]);
    return 2;
  }
  try {
    const vuvoze::pagegen::Page page = vuvoze::pagegen::MakePage(vuvoze::pagegen::ParseRecipe(argv[1]));
    if (vuvoze::SaveImageFile(argv[2], page.image.get(), vuvoze::kFormatTiffG4) != 0) {
      std::fprintf(stderr, "cannot write %s\n", argv[2]);
      return 1;
    }
    std::ofstream(argv[3]) << vuvoze::pagegen::TruthText(page.truth);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
