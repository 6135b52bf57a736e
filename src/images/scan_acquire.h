#pragma once
// Acquiring page images from a scanner.
//
// A scan opens the scanner (the one the user chose, else the first attached), puts it into
// line art or grey with the settings every scan starts from, applies the requests the scan
// dialogs queued (contrast, brightness, resolution, bit depth and the scan frame, in order),
// reads one page and closes the scanner again. The page comes back as a page image (bilevel
// pages inverted into the page polarity with the palette {black, white}; grey pages as they
// are) at the resolution it was scanned.
//
// The scan frame is set rounded outward to what the scanner allows and read back; when the
// scanner's frame differs from the one asked for, the page is cropped to the frame asked for.
//
// Failures: the result codes below, with a ScanReport saying why: the scanner's status (no
// library, no scanner, busy, gone during the scan, cancelled) and the steps that failed, in
// order, for the error report. A failed scan leaves no page behind.
//
// Index: request kinds and CScanRequests; ScanReport and result codes; CScanConnection;
// AcquirePage, ScanFeederToFile.

#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "images/engine_image.h"
#include "platform/scan/scan_device.h"

namespace vuvoze {

// Kinds of the one-value requests.
constexpr int kScanContrast = 3;     // percent, -100..100
constexpr int kScanBrightness = 4;   // percent, -100..100
constexpr int kScanXResolution = 5;  // dots per inch
constexpr int kScanYResolution = 6;
constexpr int kScanBitDepth = 7;  // 1 line art, 8 grey

// The resolution every scan starts from until a request changes it.
constexpr int kScanStartResolution = 300;
// The most pages one run of the document feeder scans.
constexpr int kMaxFeederPages = 32;

// What the next acquisition applies, in the order queued.
class CScanRequests {
 public:
  struct Entry {
    int kind;  // 0: the frame
    int value;
  };
  // Appends a one-value request; kinds other than 3..7 are ignored.
  void QueueCapability(int kind, int value);
  // Stores the frame (left, top, right, bottom, inches from the page's top-left corner) and
  // appends the frame entry.
  void QueueFrame(double left, double top, double right, double bottom);
  void Clear() { m_entries.clear(); }
  const std::vector<Entry>& Entries() const { return m_entries; }
  const std::array<double, 4>& Frame() const { return m_frame; }

 private:
  std::vector<Entry> m_entries;
  std::array<double, 4> m_frame{-1.0, -1.0, -1.0, -1.0};
};

// Why a scan failed.
struct ScanReport {
  scan::ScanStatus status = scan::ScanStatus::kGood;
  std::vector<std::string> log;  // the steps that failed, first first
  void Fail(scan::ScanStatus s, const std::string& what);
};

// Result codes of opening a scanner; the acquisitions give 0 or kScanFailed.
constexpr int kScanOk = 0;
constexpr int kScanFailed = -1;     // the scanner library is not loaded; nothing acquired
constexpr int kScanNoManager = -2;  // the library could not be started
constexpr int kScanNoDevice = -3;   // no scanner could be opened (none attached, busy, refused)

// One open scanner with the settings every scan starts from.
class CScanConnection {
 public:
  CScanConnection(scan::IScanManager& manager, ScanReport& report) : m_manager(manager), m_report(report) {}
  ~CScanConnection() { Close(); }
  CScanConnection(const CScanConnection&) = delete;
  CScanConnection& operator=(const CScanConnection&) = delete;

  // Opens the scanner named (empty, or one no longer attached: the first attached) for line
  // art or grey, from the glass or the document feeder, at kScanStartResolution and
  // brightness 0. 0, kScanFailed, kScanNoManager or kScanNoDevice.
  int Open(const std::string& device, bool grey, bool feeder);
  // Opens the scanner as Open does, leaving its options as they are.
  int Connect(const std::string& device);
  void Close();
  // The name of the scanner opened.
  const std::string& DeviceName() const { return m_strDevice; }
  bool IsOpen() const { return m_pDevice != nullptr; }
  // Whether the feeder was chosen and the scanner has one.
  bool FeederChosen() const { return m_bFeeder; }
  scan::IScanDevice* Device() const { return m_pDevice.get(); }

  // One request onto the scanner: 0 when set; 1 when the scanner has no such option or
  // refuses the value (it keeps its own).
  int SetCapability(int kind, int value);
  // The frame onto the scanner, rounded outward; true with the frame it will scan in *actual.
  // False when the scanner has no scan area (it scans what it scans).
  bool SetFrame(const std::array<double, 4>& frame, std::array<double, 4>* actual);
  // Reads one page (a library-polarity image at the scanned resolution), showing progress the
  // user can cancel; null on failure. feederNext: the page is one of the feeder's, and the
  // scan is left open for the next.
  ImagePtr Acquire(bool feederNext = false);
  // Ends the scan of the last page (the feeder's batch).
  void EndScan();

 private:
  scan::IScanManager& m_manager;
  ScanReport& m_report;
  std::unique_ptr<scan::IScanDevice> m_pDevice;
  std::string m_strDevice;
  bool m_bFeeder = false;
};

// A library-polarity page of a scanner in the page-image convention: bilevel inverted with
// the palette {black, white}; a grey page made black and white at threshold first when
// bilevel is set, else left as it is.
void ScannedToPageImage(EngineImage* img, bool bilevel, int threshold);

// Scans one page with the requests applied into *out (see the top of this file). grey: 8-bit
// pages; otherwise line art (a scanner that has none scans grey, made black and white at
// threshold). 0, with the requests emptied; kScanFailed otherwise (*out untouched, the
// requests kept).
int AcquirePage(scan::IScanManager& manager, const std::string& device, CScanRequests& requests, bool grey,
                int threshold, ImagePtr* out, ScanReport& report);

// The document feeder's pages, until it is empty, into one CCITT Group 4 TIFF file (written
// whole or not at all): requests applied (the frame set without a crop), grey pages made black
// and white at threshold. 0 when at least one page was scanned and written; kScanFailed
// otherwise, also when the feeder was empty from the start. The requests are emptied either
// way. A scanner without a feeder scans one page.
int ScanFeederToFile(scan::IScanManager& manager, const std::string& device, CScanRequests& requests,
                     const std::filesystem::path& path, bool grey, int threshold, ScanReport& report);

}  // namespace vuvoze
