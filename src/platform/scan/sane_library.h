#pragma once
// The SANE library's entry points, loaded at run time (not linked), so that the program starts
// without scanning on a machine that lacks the library.

#include <sane/sane.h>

#include <string>

namespace vuvoze::scan {

// The run-time name of the SANE library.
constexpr const char* kDefaultSaneLibrary = "libsane.so.1";

struct SaneApi {
  void* handle = nullptr;  // of dlopen; the library stays loaded for the run once used
  SANE_Status (*init)(SANE_Int*, SANE_Auth_Callback) = nullptr;
  void (*exit)() = nullptr;
  SANE_Status (*getDevices)(const SANE_Device***, SANE_Bool) = nullptr;
  SANE_Status (*open)(SANE_String_Const, SANE_Handle*) = nullptr;
  void (*close)(SANE_Handle) = nullptr;
  const SANE_Option_Descriptor* (*getOptionDescriptor)(SANE_Handle, SANE_Int) = nullptr;
  SANE_Status (*controlOption)(SANE_Handle, SANE_Int, SANE_Action, void*, SANE_Int*) = nullptr;
  SANE_Status (*getParameters)(SANE_Handle, SANE_Parameters*) = nullptr;
  SANE_Status (*start)(SANE_Handle) = nullptr;
  SANE_Status (*read)(SANE_Handle, SANE_Byte*, SANE_Int, SANE_Int*) = nullptr;
  void (*cancel)(SANE_Handle) = nullptr;
};

// Loads the library by file name (empty: the system's) and resolves every entry point.
// False with *error set when the library or an entry point is missing (nothing stays loaded).
bool LoadSaneLibrary(const std::string& library, SaneApi* api, std::string* error);

}  // namespace vuvoze::scan
