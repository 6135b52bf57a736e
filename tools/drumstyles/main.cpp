// Writes the starter drum styles that the program carries as style files ("<name>.nwd") into
// a folder: to give them to a user as files of their own to change, and to seed the style
// reader's fuzz target (fuzz/corpus/drum_style).
//
//   vuvoze_drumstyles FOLDER
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "midi/drum_data.h"
#include "platform/core/files.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  int failed = 0;
  for (const vuvoze::BuiltInDrumStyle& s : vuvoze::BuiltInDrumStyles()) {
    const std::filesystem::path path = folder / (s.name + ".nwd");
    const bool saved = vuvoze::files::SaveFileAtomically(
        path, [&](std::FILE* f) { return std::fwrite(s.bytes.data(), 1, s.bytes.size(), f) == s.bytes.size(); }, ec);
    if (!saved) {
      std::fprintf(stderr, "%s: %s\n", path.c_str(), ec.message().c_str());
      ++failed;
    } else {
      std::printf("%s\n", path.c_str());
    }
  }
  return failed ? 1 : 0;
}
