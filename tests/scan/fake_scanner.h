#pragma once
// A scanner of the tests' own behind the scanning layer's interfaces, for what SANE's test
// backend cannot give: a page of music, a busy device, a device lost during a scan, a feeder
// of given pages, options of other ranges and units, damaged frame layouts.
//
// Its options: "mode" (Lineart, Gray), "resolution" (dpi; a range or a word list), "brightness"
// (percent), "contrast" (0..255, no unit), the scan area "tl-x", "tl-y", "br-x", "br-y" (mm in
// whole millimetres, up to 8.5 x 14 inches) and "source" (Flatbed, ADF). A scan renders the
// page the test gives for the resolution asked, cut to the scan area, as line art (1 = black)
// or grey.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "images/engine_image.h"
#include "platform/scan/scan_device.h"

namespace vuvoze::test {

struct FakeScannerState {
  // The page for a resolution (dpi): bilevel, a set bit black, at least as large as the scan
  // area; null gives a white page of the area.
  std::function<ImagePtr(int dpi)> page;
  // Pages the feeder holds (each scan from the feeder takes one).
  int feederPages = 0;
  // Hooks.
  bool noDevices = false;
  bool busy = false;
  int64_t loseAfterBytes = -1;  // the device goes after sending this many bytes of a page
  scan::ScanStatus lossStatus = scan::ScanStatus::kIoError;  // what the read says then
  // Frame parameters sent instead of the true ones (damaged layouts); extraBytes more data.
  std::function<void(scan::FrameParams&)> damageParams;
  int64_t extraBytes = 0;
  // A resolution word list instead of the range 50..1200.
  std::vector<int32_t> resolutionList;

  // What happened.
  int opens = 0;
  int starts = 0;
  int cancels = 0;
  int openDevices = 0;
  std::vector<std::string> sets;  // "name=value" of every option set, in order
};

class CFakeScanManager final : public scan::IScanManager {
 public:
  explicit CFakeScanManager(std::shared_ptr<FakeScannerState> state) : m_state(std::move(state)) {}
  bool IsLoaded() override { return true; }
  scan::ScanStatus Init() override { return scan::ScanStatus::kGood; }
  scan::ScanStatus ListDevices(bool localOnly, std::vector<scan::DeviceInfo>* out) override;
  scan::ScanStatus OpenDevice(const std::string& name, std::unique_ptr<scan::IScanDevice>* out) override;
  FakeScannerState& State() { return *m_state; }

  static constexpr const char* kName = "fake:music";

 private:
  std::shared_ptr<FakeScannerState> m_state;
};

// A page of music for the fake: staves with notes at dpi, lines `spacingAt100 x dpi / 100`
// apart, turned counterclockwise by turn degrees, `inches` wide and high.
ImagePtr FakeMusicPage(int dpi, double spacingAt100, double turn, double widthInches, double heightInches);

}  // namespace vuvoze::test

namespace vuvoze::test {

// Points SANE at a private configuration folder (dll.conf naming only the test backend, and
// test.conf with these lines) before the library is first used in this process; SANE reads
// its folder once per process. The folder lies in the process's own temporary folder.
void UseSaneTestBackend(const std::string& testConf);

}  // namespace vuvoze::test
