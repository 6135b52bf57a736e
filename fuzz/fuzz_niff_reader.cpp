// The NIFF reader over arbitrary bytes: a file it accepts is walked whole through every access
// the import makes (cursors down to every object, every tag, fields, strings, file
// information); nothing it hands out may lie outside the file.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "document/niff_reader.h"
#include "platform/core/ui.h"
#include "silent_ui.h"

namespace {

void Walk(const vuvoze::CNiffReader& reader, uint32_t chunk, volatile unsigned& sink) {
  for (int i = 0; i < 16; ++i) sink = sink + unsigned(reader.DataU8(chunk, i));
  sink =
      sink + unsigned(reader.StringOffset(chunk, 0)) + unsigned(reader.GetString(reader.StringOffset(chunk, 0)).size());
  for (uint32_t t = reader.NextTag(chunk, 0); t; t = reader.NextTag(chunk, t))
    for (int i = 0; i < reader.TagLength(t); ++i) sink = sink + unsigned(reader.TagU8(t, i));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzzing::SilentUi ui;
  static vuvoze::ScopedUserInterface scope(ui);
  vuvoze::CNiffReader reader;
  if (!reader.LoadBytes(std::span<const uint8_t>(data, size), "fuzz.nif")) return 0;
  volatile unsigned sink = 0;
  vuvoze::NiffFileInfo info;
  reader.GetFileInfo(&info);
  for (uint32_t part : reader.Parts()) Walk(reader, part, sink);
  for (uint32_t font : reader.Fonts()) Walk(reader, font, sink);
  const int c = reader.OpenCursor();
  for (int p = reader.SeekPage(c, 0); p >= 0; p = reader.SeekPage(c, -2)) {
    for (int s = reader.SeekSystem(c, 0); s >= 0; s = reader.SeekSystem(c, -2)) {
      for (int t = reader.SeekStaff(c, 0); t >= 0; t = reader.SeekStaff(c, -2)) {
        sink = sink + unsigned(reader.GetStaffBounds(c).right) + unsigned(reader.GetStaffPartRef(c)) +
               unsigned(reader.GetStaffId(c));
        for (uint32_t o = reader.SeekObject(c, 0); o; o = reader.SeekObject(c, 1)) {
          sink = sink + unsigned(reader.TypeOf(o));
          Walk(reader, o, sink);
          int x = 0, y = 0;
          reader.GetPlacement(c, &x, &y);
          // Lists among a staff's objects have children of their own.
          for (uint32_t k = reader.NextChild(o, 0); k; k = reader.NextChild(o, k)) Walk(reader, k, sink);
        }
      }
    }
  }
  reader.CloseCursor(c);
  return 0;
}
