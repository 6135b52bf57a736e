/*
 * Runs a scan from opening the device to a finished page image or a multi-page TIFF. Both
 * acquisition functions open a CScanConnection, replay the queued requests on it in order, and
 * then read pages through Acquire, which turns raw rows into an engine image and stamps the
 * resolution read back from the scanner. Settings must be applied after opening and before the
 * first page. The steps share one ScanReport, which keeps the first failing status and a message
 * for each recorded failure. A single page is cropped and converted to page polarity, while feeder
 * pages are collected in memory and saved together.
 */
#include "images/scan_acquire.h"

#include <cmath>
#include <cstring>

#include "images/image_files.h"
#include "images/image_ops.h"
#include "images/page_image.h"
#include "platform/core/progress.h"
#include "platform/scan/scan_options.h"
#include "platform/scan/scan_transfer.h"

namespace vuvoze {

namespace {

using scan::ScanSetting;
using scan::ScanStatus;

constexpr uint32_t kIdsScanningImage = 24632;  // " Scanning image ..."
// The progress bar's range.
constexpr int kProgressRange = 1000;
// Frames that differ by less than this (inches) are the same.
constexpr double kFrameTolerance = 1e-6;

// SetCapability checks the range first, so the default case is reached only for kScanBitDepth.
ScanSetting SettingOfKind(int kind) {
  switch (kind) {
    case kScanContrast:
      return ScanSetting::kContrast;
    case kScanBrightness:
      return ScanSetting::kBrightness;
    case kScanXResolution:
      return ScanSetting::kXResolution;
    case kScanYResolution:
      return ScanSetting::kYResolution;
    default:
      return ScanSetting::kBitDepth;
  }
}

// An engine image (library polarity) of a raw page.
ImagePtr ImageOfScan(const scan::RawScan& raw) {
  ImagePtr img = NewImage();
  if (ImgInit(img.get(), raw.height, raw.width, raw.depth == 1 ? kPixBilevel : kPixGrey8) != kImgOk) return nullptr;
  // Copied row by row because raw rows lie bytesPerRow apart, which need not be the spacing of the
  // engine image's rows.
  for (int y = 0; y < raw.height; ++y)
    std::memcpy(ImgGetRow(img.get(), y), raw.rows.data() + size_t(y) * size_t(raw.bytesPerRow),
                size_t(raw.bytesPerRow));
  return img;
}

// The crop of a page scanned over `actual` down to `wanted` (inches), in its pixels.
Rect CropOf(const EngineImage* img, const std::array<double, 4>& wanted, const std::array<double, 4>& actual) {
  const int w = ImgGetWidth(img), h = ImgGetHeight(img);
  const int xDpi = ImgGetXDpi(img), yDpi = ImgGetYDpi(img);
  // Absolute differences give a positive extent whichever way round the edges are stored.
  const double aw = std::fabs(actual[2] - actual[0]), ah = std::fabs(actual[3] - actual[1]);
  // Pixels per inch as scanned: the page's own resolution, else its size over the frame.
  const double px = xDpi > 0 ? xDpi : aw > 0 ? w / aw : 0;
  // With neither a resolution nor a frame extent the scale is 0, the crop comes out empty, and
  // AcquirePage leaves the page whole.
  const double py = yDpi > 0 ? yDpi : ah > 0 ? h / ah : 0;
  Rect r;
  // At 300 dpi, a frame wanted from 1.0 to 5.0 inches but scanned from 0.9 gives left = 30 and
  // right = 30 + 1200 = 1230.
  r.left = int(std::lround(std::fabs(wanted[0] - actual[0]) * px));
  r.top = int(std::lround(std::fabs(wanted[1] - actual[1]) * py));
  r.right = r.left + int(std::lround(std::fabs(wanted[2] - wanted[0]) * px));
  r.bottom = r.top + int(std::lround(std::fabs(wanted[3] - wanted[1]) * py));
  // Rounding the offset and the size separately can pass the page's edge by a pixel, hence the
  // limit.
  r.right = std::min(r.right, w);
  r.bottom = std::min(r.bottom, h);
  return r;
}

}  // namespace

void CScanRequests::QueueCapability(int kind, int value) {
  // The range check also keeps out kind 0, which would otherwise be taken for a frame entry.
  if (kind < kScanContrast || kind > kScanBitDepth) return;
  m_entries.push_back({kind, value});
}

void CScanRequests::QueueFrame(double left, double top, double right, double bottom) {
  // There is one stored frame, and the entry only marks when to apply it. If two frames are
  // queued, both entries apply the later one.
  m_frame = {left, top, right, bottom};
  m_entries.push_back({0, 0});
}

void ScanReport::Fail(scan::ScanStatus s, const std::string& what) {
  // The first failure decides the status; later ones only add to the log.
  if (status == ScanStatus::kGood) status = s;
  log.push_back(what);
}

int CScanConnection::Connect(const std::string& device) {
  // Drops any scanner still open, so m_pDevice below is set only by this attempt.
  Close();
  if (!m_manager.IsLoaded()) {
    m_report.Fail(ScanStatus::kNoLibrary, "Loading the scanner library: the library is not installed");
    return kScanFailed;
  }
  if (ScanStatus s = m_manager.Init(); s != ScanStatus::kGood) {
    m_report.Fail(s, std::string("Starting the scanner library: ") + scan::StatusText(s));
    return kScanNoManager;
  }
  ScanStatus s = ScanStatus::kNoDevice;
  if (!device.empty()) {
    s = m_manager.OpenDevice(device, &m_pDevice);
    // kInvalid is the one failure that goes on to the first attached scanner. Any other, such as a
    // busy device, ends here rather than scanning on a different machine than the one chosen.
    if (s != ScanStatus::kGood && s != ScanStatus::kInvalid) {
      m_report.Fail(s, "Opening the scanner \"" + device + "\": " + scan::StatusText(s));
      return kScanNoDevice;
    }
    if (s == ScanStatus::kGood) m_strDevice = device;
  }
  if (!m_pDevice) {
    // No scanner chosen, or the one chosen is no longer attached: the first one attached.
    std::vector<scan::DeviceInfo> devices;
    s = m_manager.ListDevices(false, &devices);
    // An empty list counts as a failure, which keeps devices.front() below from being reached
    // without an element.
    if (s == ScanStatus::kGood && devices.empty()) s = ScanStatus::kNoDevice;
    if (s == ScanStatus::kGood) s = m_manager.OpenDevice(devices.front().name, &m_pDevice);
    if (s != ScanStatus::kGood) {
      m_pDevice.reset();
      m_report.Fail(s, std::string("Opening a scanner: ") + scan::StatusText(s));
      return kScanNoDevice;
    }
    m_strDevice = devices.front().name;
  }
  return kScanOk;
}

int CScanConnection::Open(const std::string& device, bool grey, bool feeder) {
  if (int rc = Connect(device); rc != kScanOk) return rc;
  scan::IScanDevice& d = *m_pDevice;
  // The paper source first: other options may depend on it.
  m_bFeeder = feeder && scan::ApplySetting(d, ScanSetting::kSource, 1) == ScanStatus::kGood;
  if (!feeder) scan::ApplySetting(d, ScanSetting::kSource, 0);
  // Grey, or line art; a scanner without a line-art mode scans grey at one bit, or grey.
  if (grey || scan::ApplySetting(d, ScanSetting::kMode, 1) != ScanStatus::kGood)
    scan::ApplySetting(d, ScanSetting::kMode, 2);
  // The results of these settings are not checked: a scanner that refuses one keeps its own value.
  // The image type later follows the depth of the raw page, not the depth asked for here.
  scan::ApplySetting(d, ScanSetting::kBitDepth, grey ? 8 : 1);
  scan::ApplySetting(d, ScanSetting::kXResolution, kScanStartResolution);
  scan::ApplySetting(d, ScanSetting::kYResolution, kScanStartResolution);
  scan::ApplySetting(d, ScanSetting::kBrightness, 0);
  return kScanOk;
}

void CScanConnection::Close() {
  // The scan is cancelled while the device still exists, then the device is released. With no
  // device open this only resets the fields, so the destructor can follow an explicit Close.
  if (m_pDevice) m_pDevice->Cancel();
  m_pDevice.reset();
  m_strDevice.clear();
  m_bFeeder = false;
}

int CScanConnection::SetCapability(int kind, int value) {
  if (!m_pDevice || kind < kScanContrast || kind > kScanBitDepth) return 1;
  return scan::ApplySetting(*m_pDevice, SettingOfKind(kind), value) == ScanStatus::kGood ? 0 : 1;
}

bool CScanConnection::SetFrame(const std::array<double, 4>& frame, std::array<double, 4>* actual) {
  if (!m_pDevice) return false;
  static constexpr ScanSetting kEdges[4] = {ScanSetting::kLeft, ScanSetting::kTop, ScanSetting::kRight,
                                            ScanSetting::kBottom};
  // Stops at the first edge refused, so edges set before it stay changed on the scanner even
  // though the result is false.
  for (int i = 0; i < 4; ++i)
    if (scan::ApplySetting(*m_pDevice, kEdges[i], frame[size_t(i)]) != ScanStatus::kGood) return false;
  // What the scanner will scan, read back after all four: an edge may move another.
  for (int i = 0; i < 4; ++i)
    if (scan::ReadSetting(*m_pDevice, kEdges[i], &(*actual)[size_t(i)]) != ScanStatus::kGood) return false;
  return true;
}

ImagePtr CScanConnection::Acquire(bool feederNext) {
  if (!m_pDevice) return nullptr;
  scan::TransferLimits limits;
  // The limits are those of an engine image, since ImageOfScan has to fit the page into one.
  limits.maxDimension = kImgMaxDimension;
  limits.maxBytes = int64_t(kImgMaxPixelBytes);
  BeginProgress(kIdsScanningImage, true);
  SetProgressRange(0, kProgressRange);
  scan::RawScan raw;
  std::string why;
  ScanStatus s = scan::ReadPage(
      *m_pDevice, &raw, limits,
      [](int64_t done, int64_t total) {
        // Scales to the bar's range in 64 bits: 250000 of 1000000 bytes gives 250. An unknown
        // total leaves the bar at 0. The value returned tells ReadPage whether to go on.
        const int pos = total > 0 ? int(done * kProgressRange / total) : 0;
        return SetProgressPos(pos) != 0;
      },
      &why);
  EndProgress();
  // A single page ends the scan here, and so does any failure. Only a good feeder page leaves it
  // open for the next call.
  if (!feederNext || s != ScanStatus::kGood) m_pDevice->Cancel();
  if (s != ScanStatus::kGood) {
    m_report.Fail(s, std::string("Scanning: ") + (why.empty() ? scan::StatusText(s) : why));
    return nullptr;
  }
  ImagePtr img = ImageOfScan(raw);
  if (!img) {
    m_report.Fail(ScanStatus::kNoMem, "Scanning: no memory for the page");
    return nullptr;
  }
  double dpi = 0;
  // Read back because the scanner may have kept a resolution other than the one requested. Without
  // a usable answer the image's resolution is left alone.
  if (scan::ReadSetting(*m_pDevice, ScanSetting::kXResolution, &dpi) == ScanStatus::kGood && dpi >= 1)
    ImgSetXDpi(img.get(), int(std::lround(dpi)));
  if (scan::ReadSetting(*m_pDevice, ScanSetting::kYResolution, &dpi) == ScanStatus::kGood && dpi >= 1)
    ImgSetYDpi(img.get(), int(std::lround(dpi)));
  return img;
}

void CScanConnection::EndScan() {
  if (m_pDevice) m_pDevice->Cancel();
}

void ScannedToPageImage(EngineImage* img, bool bilevel, int threshold) {
  if (!img || !img->dib) return;
  // Black and white conversion comes first. The type is then tested again, so a page just
  // converted is also brought into page polarity.
  if (bilevel && ImgGetPixelType(img) != kPixBilevel) BinarizeImage(img, threshold);
  if (ImgGetPixelType(img) == kPixBilevel) NormalizeFromLibrary(img);
}

int AcquirePage(scan::IScanManager& manager, const std::string& device, CScanRequests& requests, bool grey,
                int threshold, ImagePtr* out, ScanReport& report) {
  // The connection's destructor closes the scanner on the early returns. The requests are cleared
  // only near the end, so a failed scan can be repeated with the same ones.
  CScanConnection connection(manager, report);
  if (connection.Open(device, grey, false) != kScanOk) return kScanFailed;
  bool cropDue = false;
  std::array<double, 4> actual{};
  for (const CScanRequests::Entry& e : requests.Entries()) {
    if (e.kind != 0) {
      connection.SetCapability(e.kind, e.value);
      continue;
    }
    const std::array<double, 4>& wanted = requests.Frame();
    if (connection.SetFrame(wanted, &actual)) {
      cropDue = false;
      for (int i = 0; i < 4; ++i)
        if (std::fabs(actual[size_t(i)] - wanted[size_t(i)]) > kFrameTolerance) cropDue = true;
    }
  }
  ImagePtr img = connection.Acquire();
  connection.Close();
  if (!img) return kScanFailed;
  if (cropDue) {
    const Rect r = CropOf(img.get(), requests.Frame(), actual);
    // An empty rectangle, or one that covers the whole page, leaves the image as scanned.
    if (r.right > r.left && r.bottom > r.top &&
        (r.left > 0 || r.top > 0 || r.right < ImgGetWidth(img.get()) || r.bottom < ImgGetHeight(img.get()))) {
      // If the crop cannot be made, the larger page is kept instead of failing the scan.
      if (ImagePtr cropped = CropImage(img.get(), r.left, r.top, r.right - r.left, r.bottom - r.top)) {
        ImgCopyResolution(cropped.get(), img.get());
        img = std::move(cropped);
      }
    }
  }
  requests.Clear();
  ScannedToPageImage(img.get(), !grey, threshold);
  *out = std::move(img);
  return kScanOk;
}

int ScanFeederToFile(scan::IScanManager& manager, const std::string& device, CScanRequests& requests,
                     const std::filesystem::path& path, bool grey, int threshold, ScanReport& report) {
  CScanConnection connection(manager, report);
  if (connection.Open(device, grey, true) != kScanOk) {
    requests.Clear();
    return kScanFailed;
  }
  std::array<double, 4> actual{};
  for (const CScanRequests::Entry& e : requests.Entries()) {
    if (e.kind != 0)
      connection.SetCapability(e.kind, e.value);
    else
      connection.SetFrame(requests.Frame(), &actual);
  }
  requests.Clear();
  std::vector<ImagePtr> pages;
  // Without a feeder the loop must stop after one page, or it would scan the same glass again and
  // again.
  const int most = connection.FeederChosen() ? kMaxFeederPages : 1;
  while (int(pages.size()) < most) {
    ImagePtr img = connection.Acquire(true);
    if (!img) {
      // The feeder ran empty after at least one page: the batch is complete.
      if (report.status == scan::ScanStatus::kNoDocs && !pages.empty()) {
        // Acquire has already recorded the empty feeder as a failure, so the report is reset for a
        // batch that succeeded.
        report = ScanReport{};
        break;
      }
      // Any other failure gives up the whole batch; nothing has been written yet.
      return kScanFailed;
    }
    // Line art as the file holds it: a set bit black.
    if (ImgGetPixelType(img.get()) != kPixBilevel) BinarizeImage(img.get(), threshold);
    pages.push_back(std::move(img));
  }
  connection.EndScan();
  connection.Close();
  std::vector<const EngineImage*> list;
  // These are borrowed pointers, so pages must stay alive until SaveImages returns.
  for (const ImagePtr& p : pages) list.push_back(p.get());
  if (SaveImages(path, list, kFormatTiffG4Alt) != kImgOk) {
    report.Fail(scan::ScanStatus::kIoError, "Writing the scanned pages to " + path.string());
    return kScanFailed;
  }
  return kScanOk;
}

}  // namespace vuvoze
