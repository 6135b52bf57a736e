#pragma once
// What every command-line tool does first.
//
// As the program does at its start-up, the temporary files that saves killed earlier left
// beside their targets (the tools' saves and the program's) are removed: a killed save notes
// its target in the user's private save folder, and nothing else would ever clear it.
//
// Every tool answers --help (and -h) with its usage on standard output and exit status 0.

#include <cstring>

#include "platform/core/files.h"

namespace vuvoze::tools {

inline void CleanUpKilledSaves() { files::RemoveLeftOverSaves(); }

// True when an argument is --help or -h.
inline bool AsksForHelp(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) return true;
  return false;
}

}  // namespace vuvoze::tools
