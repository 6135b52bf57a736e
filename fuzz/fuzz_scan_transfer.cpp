// The image transfer over a scanner that says and sends whatever the input holds: up to three
// frame layouts (format, last-frame flag, bytes a row, pixels a row, rows, depth: six
// little-endian 32-bit words each, as many as the input has), each followed by its data in
// reads of up to 255 bytes, each read's size in the byte before it (0 ends the frame). A page read must match what its
// size says.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/scan/scan_transfer.h"

namespace {

using vuvoze::scan::FrameParams;
using vuvoze::scan::OptionDesc;
using vuvoze::scan::ScanStatus;

class CScriptedDevice final : public vuvoze::scan::IScanDevice {
 public:
  CScriptedDevice(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
  int OptionCount() override { return 1; }
  bool Describe(int, OptionDesc*) override { return false; }
  ScanStatus GetWord(int, int32_t*) override { return ScanStatus::kInvalid; }
  ScanStatus SetWord(int, int32_t, int*) override { return ScanStatus::kInvalid; }
  ScanStatus GetString(int, std::string*) override { return ScanStatus::kInvalid; }
  ScanStatus SetString(int, const std::string&, int*) override { return ScanStatus::kInvalid; }
  ScanStatus Press(int, int*) override { return ScanStatus::kInvalid; }
  ScanStatus Start() override {
    if (m_frames == 3 || Left() < 24) return ScanStatus::kNoDocs;
    int32_t w[6];
    std::memcpy(w, m_data + m_at, sizeof w);
    m_at += sizeof w;
    m_params = {w[0], (w[1] & 1) != 0, w[2], w[3], w[4], w[5]};
    ++m_frames;
    m_frameEnd = false;
    return ScanStatus::kGood;
  }
  ScanStatus GetParameters(FrameParams* out) override {
    *out = m_params;
    return ScanStatus::kGood;
  }
  ScanStatus Read(uint8_t* out, int max, int* length) override {
    *length = 0;
    if (m_frameEnd || Left() == 0) return ScanStatus::kEof;
    // The next byte picks the read's size; 0 ends the frame.
    const size_t want = m_data[m_at++];
    if (want == 0) {
      m_frameEnd = true;
      return ScanStatus::kEof;
    }
    const size_t n = std::min({want, Left(), size_t(max)});
    std::memcpy(out, m_data + m_at, n);
    m_at += n;
    *length = int(n);
    return ScanStatus::kGood;
  }
  void Cancel() override { m_frameEnd = true; }

 private:
  size_t Left() const { return m_size - m_at; }
  const uint8_t* m_data;
  size_t m_size;
  size_t m_at = 0;
  int m_frames = 0;
  bool m_frameEnd = false;
  FrameParams m_params;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CScriptedDevice device(data, size);
  vuvoze::scan::TransferLimits limits;
  limits.maxDimension = 4096;
  limits.maxBytes = 1 << 22;
  vuvoze::scan::RawScan page;
  std::string why;
  const ScanStatus s = vuvoze::scan::ReadPage(device, &page, limits, nullptr, &why);
  if (s != ScanStatus::kGood) {
    if (!page.rows.empty() || why.empty()) __builtin_trap();
    return 0;
  }
  const int rowBytes = page.depth == 1 ? (page.width + 7) / 8 : page.width;
  if ((page.depth != 1 && page.depth != 8) || page.width < 1 || page.height < 1 || page.bytesPerRow != rowBytes ||
      page.rows.size() != size_t(rowBytes) * size_t(page.height))
    __builtin_trap();
  return 0;
}
