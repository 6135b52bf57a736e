#pragma once
// Entry points of a shared library opened with dlopen: libraries the program needs only for
// some work (synthesizer, scanners, TIFF pages) are loaded when that work first starts.

#include <dlfcn.h>

namespace vuvoze {

// Looks `name` up in `library` and stores it, typed, in `slot`; false when it is missing.
template <typename F>
bool BindLibrarySymbol(void* library, const char* name, F* slot) {
  *slot = reinterpret_cast<F>(::dlsym(library, name));
  return *slot != nullptr;
}

}  // namespace vuvoze
