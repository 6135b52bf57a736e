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

// Opens the library `soname` and fills a table of its entry points through `bind` (library,
// table), which answers whether every entry point was found; the table, or null when the
// library or an entry point is missing. Called once per table type: the table and the library
// stay for the run.
template <typename Table, typename Bind>
const Table* LoadLibraryTable(const char* soname, Bind bind) {
  void* library = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (!library) return nullptr;
  static Table table;
  return bind(library, table) ? &table : nullptr;
}

}  // namespace vuvoze
