// vuvoze_chordlib: writes the source file that ships the built-in guitar-chord library
// (resources/data/guitar_chords.cpp) from the rule in chord_rule.h.
//
//   vuvoze_chordlib <output.cpp>      writes the file
//   vuvoze_chordlib --check <file>    exit status 0 when the file is what the rule makes

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "chord_rule.h"

namespace {
const char kUsage[] = "usage: vuvoze_chordlib <output.cpp> | --check <file>\n";
}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  const bool check = argc == 3 && std::strcmp(argv[1], "--check") == 0;
  // An option it does not know is not taken for the name of the file to write.
  if ((argc != 2 && !check) || (!check && argv[1][0] == '-')) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const vuvoze::CGuitarChordLib library = vuvoze::chordlib::MakeBuiltInLibrary();
  const std::string source = vuvoze::chordlib::ResourceSource(library);
  const char* path = argv[argc - 1];
  if (check) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream held;
    held << in.rdbuf();
    const bool same = held.str() == source;
    std::printf("%s %s the rule's %d chords\n", path, same ? "holds" : "does not hold", library.GetCount());
    return same ? 0 : 1;
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << source;
  if (!out.flush()) {
    std::fprintf(stderr, "cannot write %s\n", path);
    return 1;
  }
  std::printf("%s: %d chords\n", path, library.GetCount());
  return 0;
}
