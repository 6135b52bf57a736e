#pragma once
// Whether scanning can work on this machine: the SANE library loads and initialises.
// Devices are not listed here (that can probe the network and take seconds); the scan
// commands list them when the user opens Scan.

#include <string>

namespace vuvoze::scan {

struct SaneStatus {
  bool available = false;  // the library loaded and sane_init succeeded
  int versionMajor = 0;
  int versionMinor = 0;
  int versionBuild = 0;
  std::string error;  // why not, when not available
};

// Loads the SANE library (by its file name, `library`, or the system's default), initialises
// it, reads its version and shuts it down again.
SaneStatus CheckSane(const std::string& library = {});

}  // namespace vuvoze::scan
