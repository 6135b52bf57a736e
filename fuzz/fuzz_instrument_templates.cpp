// The user's instrument-template file over arbitrary bytes: a file is taken whole or not at
// all, and a table that was taken writes a file that reads back as the same table.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "fuzz_file.h"
#include "structure/instrument_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto table = std::make_unique<vuvoze::InstrumentTemplateTable>();
  std::memset(table.get(), 0xA5, sizeof *table);
  const auto before = std::make_unique<vuvoze::InstrumentTemplateTable>(*table);
  const auto path = fuzzing::WriteInput(data, size, "instemp.def");
  const vuvoze::InstrumentFileResult read = vuvoze::ReadInstrumentTemplateFile(path, table.get());
  if (read.status != vuvoze::InstrumentFileStatus::kLoaded) {
    // A file refused leaves the table as it was, and a damaged one says why.
    if (std::memcmp(table.get(), before.get(), sizeof *table) != 0) __builtin_trap();
    if (read.status == vuvoze::InstrumentFileStatus::kDamaged && read.reason.empty()) __builtin_trap();
    return 0;
  }
  if (table->Count() < 1) __builtin_trap();
  const std::string text = vuvoze::FormatInstrumentTemplateFile(*table);
  const auto written = fuzzing::WriteInput(reinterpret_cast<const uint8_t*>(text.data()), text.size(), "again.def");
  auto again = std::make_unique<vuvoze::InstrumentTemplateTable>();
  if (vuvoze::ReadInstrumentTemplateFile(written, again.get()).status != vuvoze::InstrumentFileStatus::kLoaded)
    __builtin_trap();
  if (vuvoze::FormatInstrumentTemplateFile(*again) != text) __builtin_trap();
  return 0;
}
