#include "platform/scan/scanner_check.h"

#include <dlfcn.h>
#include <sane/sane.h>

namespace vuvoze::scan {
namespace {

// The run-time name of the SANE library; loaded, not linked, so that the program starts
// (without scanning) on a machine that lacks it.
constexpr const char* kDefaultLibrary = "libsane.so.1";

using InitFn = SANE_Status (*)(SANE_Int*, SANE_Auth_Callback);
using ExitFn = void (*)();

}  // namespace

SaneStatus CheckSane(const std::string& library) {
  SaneStatus status;
  const std::string name = library.empty() ? kDefaultLibrary : library;
  void* handle = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = ::dlerror();
    status.error = why ? why : "cannot load " + name;
    return status;
  }
  auto init = reinterpret_cast<InitFn>(::dlsym(handle, "sane_init"));
  auto exit = reinterpret_cast<ExitFn>(::dlsym(handle, "sane_exit"));
  if (!init || !exit) {
    status.error = name + " has no sane_init/sane_exit";
    ::dlclose(handle);
    return status;
  }
  SANE_Int version = 0;
  SANE_Status rc = init(&version, nullptr);
  if (rc == SANE_STATUS_GOOD) {
    status.available = true;
    status.versionMajor = SANE_VERSION_MAJOR(version);
    status.versionMinor = SANE_VERSION_MINOR(version);
    status.versionBuild = SANE_VERSION_BUILD(version);
    exit();
  } else {
    status.error = "sane_init failed with status " + std::to_string(int(rc));
  }
  // The backends SANE loaded may register process-lifetime state; unloading the library
  // under them is what SANE's own front ends avoid too.
  return status;
}

}  // namespace vuvoze::scan
