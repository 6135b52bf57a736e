#include "platform/scan/scanner_check.h"

#include "platform/scan/sane_library.h"

namespace vuvoze::scan {

SaneStatus CheckSane(const std::string& library) {
  SaneStatus status;
  SaneApi api;
  if (!LoadSaneLibrary(library, &api, &status.error)) return status;
  SANE_Int version = 0;
  SANE_Status rc = api.init(&version, nullptr);
  if (rc == SANE_STATUS_GOOD) {
    status.available = true;
    status.versionMajor = SANE_VERSION_MAJOR(version);
    status.versionMinor = SANE_VERSION_MINOR(version);
    status.versionBuild = SANE_VERSION_BUILD(version);
    api.exit();
  } else {
    status.error = "sane_init failed with status " + std::to_string(int(rc));
  }
  // The backends SANE loaded may register process-lifetime state; unloading the library
  // under them is what SANE's own front ends avoid too.
  return status;
}

}  // namespace vuvoze::scan
