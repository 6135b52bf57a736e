/*
 * Pulls one page out of a scanner in at most three accepted frames, each going through start,
 * parameters, layout check, a read loop up to the end of the data, and conversion. A frame is
 * gathered whole before its pixels are converted. Line art, grey and interleaved colour go
 * straight into the page's rows, while single-colour frames add up in a separate sum that is
 * divided once at the end. The caller's page is emptied first and filled only by the final move,
 * so an early return leaves it empty.
 */
#include "platform/scan/scan_transfer.h"

#include <algorithm>
#include <cstring>

namespace vuvoze::scan {

namespace {

// Bytes asked for at each read.
constexpr int kReadBlock = 64 * 1024;
// Weights of red, green and blue in grey, in thousandths.
constexpr int kRedWeight = 299;
constexpr int kGreenWeight = 587;
constexpr int kBlueWeight = 114;
// The three weights add up to exactly this, so a white pixel gives 255 * 1000 / 1000 = 255 and no
// result leaves the range of a byte.
constexpr int kWeightSum = 1000;

int Channels(int format) { return format == FrameParams::kRgb ? 3 : 1; }

// Checks a frame's layout; empty when it can be read.
std::string CheckFrame(const FrameParams& p, const TransferLimits& limits) {
  if (p.format < FrameParams::kGray || p.format > FrameParams::kBlue)
    return "the scanner sends its image in a form the program does not read (frame format " + std::to_string(p.format) +
           ")";
  const bool lineArt = p.depth == 1;
  // The one-bit path in ReadPage copies packed rows without looking at the format, so one bit a
  // sample is accepted for grey frames only.
  if (!(p.depth == 1 || p.depth == 8 || p.depth == 16) || (lineArt && p.format != FrameParams::kGray))
    return "the scanner sends " + std::to_string(p.depth) + " bits a sample, which the program does not read";
  if (p.pixelsPerLine < 1 || p.pixelsPerLine > limits.maxDimension)
    return "the scanner announces " + std::to_string(p.pixelsPerLine) + " pixels a row";
  // A count of -1 passes: the length is not known yet, and ReadPage works it out from the bytes
  // received.
  if (p.lines == 0 || p.lines < -1 || p.lines > limits.maxDimension)
    return "the scanner announces " + std::to_string(p.lines) + " rows";
  // Rounded up to whole bytes: 10 line-art pixels need (10 + 7) / 8 = 2 bytes, 10 pixels of 16-bit
  // colour need 60. Longer rows are accepted, as the conversion steps by the announced length and
  // skips the padding.
  const int64_t needed = (int64_t(p.pixelsPerLine) * Channels(p.format) * p.depth + 7) / 8;
  if (p.bytesPerLine < needed || p.bytesPerLine > limits.maxBytes)
    return "the scanner announces rows of " + std::to_string(p.bytesPerLine) + " bytes for " +
           std::to_string(p.pixelsPerLine) + " pixels";
  return {};
}

// Sample i of a row of 8- or 16-bit samples, as 8 bits (16-bit samples are in the host's order).
inline int Sample(const uint8_t* row, int depth, int i) {
  if (depth == 8) return row[i];
  uint16_t v;
  // Copied rather than read through a uint16_t pointer, because a row of odd length leaves the
  // next one unaligned.
  std::memcpy(&v, row + 2 * size_t(i), 2);
  return v >> 8;
}

}  // namespace

ScanStatus ReadPage(IScanDevice& device, RawScan* out, const TransferLimits& limits, const TransferProgress& progress,
                    std::string* why) {
  *out = RawScan{};
  RawScan page;
  std::vector<int> weighted;  // grey x 1000 of three single-colour frames
  int coloursSeen = 0;
  FrameParams first;
  std::vector<uint8_t> frame;
  for (int index = 0;; ++index) {
    ScanStatus s = device.Start();
    if (s != ScanStatus::kGood) {
      *why = std::string("starting the scan: ") + StatusText(s);
      return s;
    }
    FrameParams p;
    s = device.GetParameters(&p);
    if (s != ScanStatus::kGood) {
      *why = std::string("reading the image size: ") + StatusText(s);
      return s;
    }
    if (std::string bad = CheckFrame(p, limits); !bad.empty()) {
      *why = bad;
      device.Cancel();
      return ScanStatus::kBadData;
    }
    // Frames of unknown length skip this test; the read loop holds them to the same limit.
    if (p.lines > 0 && int64_t(p.lines) * p.bytesPerLine > limits.maxBytes) {
      *why = "the page would take " + std::to_string(int64_t(p.lines) * p.bytesPerLine) + " bytes";
      device.Cancel();
      return ScanStatus::kTooLarge;
    }
    const bool single =
        p.format == FrameParams::kRed || p.format == FrameParams::kGreen || p.format == FrameParams::kBlue;
    // The first frame sets the shape for the others. Two unknown lengths compare equal here, so
    // the real row counts are compared again after reading.
    if (index == 0) {
      first = p;
    } else if (!single || p.pixelsPerLine != first.pixelsPerLine || p.lines != first.lines || p.depth != first.depth ||
               index > 2) {
      *why = "the frames of one page do not agree";
      device.Cancel();
      return ScanStatus::kBadData;
    }

    // The frame's bytes, all of them, before anything is made of them.
    const int64_t expected = p.lines > 0 ? int64_t(p.lines) * p.bytesPerLine : 0;
    frame.clear();
    if (expected > 0) frame.reserve(size_t(expected));
    std::vector<uint8_t> block(kReadBlock);
    for (;;) {
      int n = 0;
      s = device.Read(block.data(), kReadBlock, &n);
      if (s == ScanStatus::kEof) break;
      if (s != ScanStatus::kGood) {
        *why = std::string("reading the image: ") + StatusText(s);
        device.Cancel();
        return s;
      }
      // Tested before the block is appended, so the buffer never grows past the announced size, or
      // past the byte limit when no size was announced.
      if (int64_t(frame.size()) + n > (expected > 0 ? expected : limits.maxBytes)) {
        *why = expected > 0 ? "the scanner sent more data than it announced" : "the page is too long";
        device.Cancel();
        return expected > 0 ? ScanStatus::kBadData : ScanStatus::kTooLarge;
      }
      frame.insert(frame.end(), block.begin(), block.begin() + n);
      if (progress && !progress(int64_t(frame.size()), expected)) {
        device.Cancel();
        *why = "the scan was cancelled";
        return ScanStatus::kCancelled;
      }
    }
    int lines = p.lines;
    if (lines > 0 && int64_t(frame.size()) != expected) {
      *why = "the scanner ended the page after " + std::to_string(frame.size() / size_t(p.bytesPerLine)) + " of " +
             std::to_string(lines) + " rows";
      return ScanStatus::kBadData;
    }
    // The row count comes from the data: 5000 bytes in rows of 100 make 50 rows, while 5050 bytes
    // end inside a row and fail.
    if (lines < 0) {
      if (frame.empty() || frame.size() % size_t(p.bytesPerLine) != 0) {
        *why = "the scanner ended the page inside a row";
        return ScanStatus::kBadData;
      }
      lines = int(frame.size() / size_t(p.bytesPerLine));
      if (lines > limits.maxDimension) {
        *why = "the page is too long";
        return ScanStatus::kTooLarge;
      }
    }

    const int w = p.pixelsPerLine;
    if (index == 0) {
      page.width = w;
      page.height = lines;
      page.depth = p.depth == 1 ? 1 : 8;
      page.bytesPerRow = page.depth == 1 ? (w + 7) / 8 : w;
      page.rows.assign(size_t(page.bytesPerRow) * size_t(lines), 0);
    } else if (lines != page.height) {
      *why = "the frames of one page do not agree";
      return ScanStatus::kBadData;
    }
    for (int y = 0; y < lines; ++y) {
      const uint8_t* src = frame.data() + size_t(y) * size_t(p.bytesPerLine);
      uint8_t* dst = page.rows.data() + size_t(y) * size_t(page.bytesPerRow);
      if (p.depth == 1) {
        std::memcpy(dst, src, size_t(page.bytesPerRow));
        // Clears the unused low bits of the last byte. At width 10 two pixels remain, and 0xFF <<
        // 6 cut to a byte is 0xC0. At a multiple of 8 the mask would be 0 and wipe eight real
        // pixels, hence the test.
        if (w % 8) dst[page.bytesPerRow - 1] &= uint8_t(0xFF << (8 - w % 8));
      } else if (p.format == FrameParams::kGray) {
        for (int x = 0; x < w; ++x) dst[x] = uint8_t(Sample(src, p.depth, x));
      } else if (p.format == FrameParams::kRgb) {
        for (int x = 0; x < w; ++x)
          dst[x] = uint8_t((kRedWeight * Sample(src, p.depth, 3 * x) + kGreenWeight * Sample(src, p.depth, 3 * x + 1) +
                            kBlueWeight * Sample(src, p.depth, 3 * x + 2)) /
                           kWeightSum);
      } else {
        if (weighted.empty()) weighted.assign(size_t(w) * size_t(lines), 0);
        const int weight = p.format == FrameParams::kRed     ? kRedWeight
                           : p.format == FrameParams::kGreen ? kGreenWeight
                                                             : kBlueWeight;
        int* acc = weighted.data() + size_t(y) * size_t(w);
        // Left undivided so that rounding happens once: 200, 100 and 50 sum to 124200 and give
        // 124, whereas dividing each part first would give 59 + 58 + 5 = 122.
        for (int x = 0; x < w; ++x) acc[x] += weight * Sample(src, p.depth, x);
      }
    }
    // Red sets bit 0; the test for 7 below relies on green and blue following red in value.
    if (single) coloursSeen |= 1 << (p.format - FrameParams::kRed);
    if (p.lastFrame) break;
  }
  if (!weighted.empty()) {
    // With no more than three frames, 7 means that each colour came exactly once; a repeated
    // colour leaves another one missing.
    if (coloursSeen != 7) {
      *why = "the scanner sent a colour page without all three colours";
      return ScanStatus::kBadData;
    }
    // Both arrays hold width * height entries, since single-colour frames are never one bit deep.
    for (size_t i = 0; i < weighted.size(); ++i) page.rows[i] = uint8_t(weighted[i] / kWeightSum);
  }
  *out = std::move(page);
  return ScanStatus::kGood;
}

}  // namespace vuvoze::scan
