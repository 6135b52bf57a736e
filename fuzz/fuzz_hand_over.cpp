// The hand-over from a later start over arbitrary bytes, arriving in pieces as a connection
// delivers them: a frame is taken whole, or refused as soon as its length passes the limit;
// the text of a complete frame is the frame's own bytes, and the file it names is within the
// length the main window reads.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/core/open_requests.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // The first byte: how many bytes each read of the connection brings.
  const size_t piece = size_t(data[0] % 16) + 1;
  const char* bytes = reinterpret_cast<const char*>(data + 1);
  const size_t length = size - 1;
  vuvoze::CHandOverReader reader;
  for (size_t at = 0; at < length; at += piece) reader.Take(bytes + at, std::min(piece, length - at));
  uint32_t announced = 0;
  for (size_t i = 0; i < 4 && i < length; ++i) announced |= uint32_t(uint8_t(bytes[i])) << (8 * i);
  const bool whole = length >= 4 && announced <= vuvoze::kMaxHandOver && length >= 4 + size_t(announced);
  switch (reader.Current()) {
    case vuvoze::CHandOverReader::State::kWaiting:
      if (whole || (length >= 4 && announced > vuvoze::kMaxHandOver)) __builtin_trap();
      return 0;
    case vuvoze::CHandOverReader::State::kRefused:
      if (announced <= vuvoze::kMaxHandOver) __builtin_trap();
      return 0;
    case vuvoze::CHandOverReader::State::kComplete:
      if (!whole || reader.Text() != std::string(bytes + 4, announced)) __builtin_trap();
      break;
  }
  constexpr size_t kMainWindowReads = 4096;
  const std::string name = vuvoze::HandOverFileName(reader.Text(), kMainWindowReads);
  if (name.size() > kMainWindowReads) __builtin_trap();
  // What a start sends is read back as it was sent.
  vuvoze::CHandOverReader again;
  const std::string frame = vuvoze::FrameHandOver(reader.Text());
  if (again.Take(frame.data(), frame.size()) != vuvoze::CHandOverReader::State::kComplete ||
      again.Text() != reader.Text())
    __builtin_trap();
  return 0;
}
