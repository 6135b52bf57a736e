#pragma once
// The image transfer: one page read from a scanner as rows of line-art or grey pixels.
//
// A page comes as one frame (grey or interleaved colour) or as three (red, green and blue, of
// scanners that pass the page three times). Every frame's layout is checked before any byte
// is read (pixel type, depth, row length, rows, the whole size against the limits), and the
// data against the layout after; a page that fails a check, a device that stops answering, or
// a scan the user cancels gives no page at all.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/scan/scan_device.h"

namespace vuvoze::scan {

// One page as scanned, top row first.
struct RawScan {
  int width = 0;
  int height = 0;
  int depth = 0;        // 1: line art, a set bit black, the leftmost pixel in bit 7; 8: grey, 0 black
  int bytesPerRow = 0;  // of `rows`: (width + 7) / 8 or width
  std::vector<uint8_t> rows;
};

struct TransferLimits {
  int maxDimension = 32767;             // pixels across or down
  int64_t maxBytes = int64_t(1) << 30;  // of one frame as the device sends it
};

// Called after every block with the bytes read so far and the bytes the page will take (0
// while not known); false cancels the scan.
using TransferProgress = std::function<bool(int64_t done, int64_t total)>;

// Starts the scanner and reads one page (every frame of it) into *out. Colour is turned into
// grey (0.299 red + 0.587 green + 0.114 blue), 16-bit samples into 8. On failure *out is left
// empty and *why says what went wrong; kCancelled when progress said stop. The scan is left
// as it ends: the caller cancels it, or starts the feeder's next page.
ScanStatus ReadPage(IScanDevice& device, RawScan* out, const TransferLimits& limits, const TransferProgress& progress,
                    std::string* why);

}  // namespace vuvoze::scan
