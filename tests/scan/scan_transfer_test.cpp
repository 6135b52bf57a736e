// The image transfer: pages read from SANE's test backend in each of its frame forms, and
// damaged frame layouts refused before a page is made of them.

#include <gtest/gtest.h>

#include <cstring>

#include "platform/scan/sane_manager.h"
#include "platform/scan/scan_options.h"
#include "platform/scan/scan_transfer.h"
#include "scan/fake_scanner.h"

namespace vuvoze::test {
namespace {

using scan::ScanSetting;
using scan::ScanStatus;

// Opens the first scanner of SANE's test backend anew for each test and gives it a small page. A
// case picks the frame form through Set, SetText and SetBool, then Read fetches one page; options
// stay set on the device from one case to the next.
class SaneTestDevice : public ::testing::Test {
 protected:
  // A fatal failure here makes the test framework skip the test body, so the body can use m_device
  // without checking it.
  void SetUp() override {
    std::vector<scan::DeviceInfo> devices;
    ASSERT_EQ(m_manager.ListDevices(true, &devices), ScanStatus::kGood);
    ASSERT_FALSE(devices.empty());
    ASSERT_EQ(m_manager.OpenDevice(devices.front().name, &m_device), ScanStatus::kGood);
    // A small area: 20 x 10 mm.
    Set(ScanSetting::kRight, 20 / 25.4);
    // The left and top edges are not set; the page size the test expects holds only while both are
    // at 0.
    Set(ScanSetting::kBottom, 10 / 25.4);
    // The backend has a single resolution option for both axes, so this sets the vertical one too.
    Set(ScanSetting::kXResolution, 100);
  }
  void Set(ScanSetting setting, double value) {
    ASSERT_EQ(scan::ApplySetting(*m_device, setting, value), ScanStatus::kGood);
  }
  void SetText(const char* name, const std::string& value) {
    scan::FoundOption o;
    ASSERT_TRUE(scan::FindOption(*m_device, name, &o)) << name;
    ASSERT_EQ(m_device->SetString(o.index, value, nullptr), ScanStatus::kGood) << name << "=" << value;
  }
  void SetBool(const char* name, bool on) {
    scan::FoundOption o;
    ASSERT_TRUE(scan::FindOption(*m_device, name, &o)) << name;
    ASSERT_EQ(m_device->SetWord(o.index, on ? 1 : 0, nullptr), ScanStatus::kGood) << name;
  }
  ScanStatus Read(scan::RawScan* raw) {
    std::string why;
    ScanStatus s = scan::ReadPage(*m_device, raw, {}, nullptr, &why);
    // Needed after a good page as well: in SANE a cancel is what ends a scan, and the next case
    // changes options on the same device.
    m_device->Cancel();
    return s;
  }

  scan::CSaneManager m_manager;
  // Declared after the manager so that it is destroyed before the manager that opened it.
  std::unique_ptr<scan::IScanDevice> m_device;
};

TEST_F(SaneTestDevice, EveryFrameFormGivesThePageInGreyOrLineArt) {
  struct Case {
    const char* what;
    const char* mode;
    int depth;
    bool threePass;
    const char* picture;
    int pageDepth;
    int firstPixel;  // grey value, or 1 for a black line-art pixel
  } cases[] = {
      {"line art, solid black", "Gray", 1, false, "Solid black", 1, 1},
      {"grey, solid white", "Gray", 8, false, "Solid white", 8, 255},
      {"grey of 16 bits, solid black", "Gray", 16, false, "Solid black", 8, 0},
      {"colour interleaved, solid white", "Color", 8, false, "Solid white", 8, 255},
      {"colour in three passes, solid white", "Color", 8, true, "Solid white", 8, 255},
  };
  for (const Case& c : cases) {
    SetText("mode", c.mode);
    Set(ScanSetting::kBitDepth, c.depth);
    // Three-pass sends red, green and blue as separate frames, so it is set only for colour. False
    // is set explicitly too, because the option keeps its value between cases.
    if (std::string(c.mode) == "Color") SetBool("three-pass", c.threePass);
    SetText("test-picture", c.picture);
    scan::RawScan raw;
    ASSERT_EQ(Read(&raw), ScanStatus::kGood) << c.what;
    // 20 x 10 mm at 100 dpi.
    EXPECT_EQ(raw.width, 78) << c.what;
    // 20 mm come to 78.7 pixels and 10 mm to 39.4 rows; the fractions are dropped.
    EXPECT_EQ(raw.height, 39) << c.what;
    EXPECT_EQ(raw.depth, c.pageDepth) << c.what;
    // Fatal because the first and last bytes are read below, and an empty buffer has neither.
    ASSERT_EQ(raw.rows.size(), size_t(raw.bytesPerRow) * size_t(raw.height)) << c.what;
    const int first = raw.depth == 1 ? raw.rows[0] >> 7 : raw.rows[0];
    EXPECT_EQ(first, c.firstPixel) << c.what;
    // Every pixel the same, and the fill bits after the last pixel of a line-art row clear.
    const uint8_t last = raw.rows.back();
    // A width of 78 leaves 6 pixels in the last byte, so the shift by 2 gives 0xFC: six black
    // pixels and two clear fill bits. The formula needs a width that is not a multiple of 8, since
    // for one it would give 0.
    if (raw.depth == 1)
      EXPECT_EQ(last, uint8_t(0xFF << (8 - raw.width % 8))) << c.what;
    else
      EXPECT_EQ(last, raw.rows[0]) << c.what;
  }
}

// A status the scanner's read returns ends the page without one, at its first byte or midway.
// (The fake scanner stands in for SANE's test backend here: that backend's reader thread is
// cancelled asynchronously when a read fails early and now and then deadlocks in its exit.)
TEST(ScanTransfer, AStatusOfTheReadEndsThePageWithoutOne) {
  struct Case {
    const char* what;
    // Bytes sent before the loss. 0 fails the page before its first byte, unlike the state's
    // default of -1, which lets the page through whole.
    int64_t after;
    ScanStatus status;
  } cases[] = {
      {"an input error at once", 0, ScanStatus::kIoError},
      {"a jam at once", 0, ScanStatus::kJammed},
      {"a jam midway", 40, ScanStatus::kJammed},
      {"the cover opened midway", 40, ScanStatus::kCoverOpen},
  };
  for (const Case& c : cases) {
    auto state = std::make_shared<FakeScannerState>();
    state->loseAfterBytes = c.after;
    state->lossStatus = c.status;
    CFakeScanManager manager(state);
    std::unique_ptr<scan::IScanDevice> device;
    ASSERT_EQ(manager.OpenDevice(CFakeScanManager::kName, &device), ScanStatus::kGood);
    ASSERT_EQ(scan::ApplySetting(*device, ScanSetting::kRight, 1.0), ScanStatus::kGood);
    ASSERT_EQ(scan::ApplySetting(*device, ScanSetting::kBottom, 1.0), ScanStatus::kGood);
    scan::RawScan raw;
    std::string why;
    EXPECT_EQ(scan::ReadPage(*device, &raw, {}, nullptr, &why), c.status) << c.what;
    // The 40 bytes that did arrive in the midway cases must not be handed back as a short page.
    EXPECT_TRUE(raw.rows.empty()) << c.what;
    EXPECT_EQ(raw.width, 0) << c.what;
  }
}

TEST(ScanTransfer, DamagedFrameLayoutsAreRefusedBeforeAPageIsMade) {
  // Some of these are wrong in their parameters alone: for 80 pixels the short row has 9 bytes
  // where even one bit a pixel needs 10. The three rows too many and the 100 extra bytes show only
  // once the data is read, and must still leave no page.
  struct Case {
    const char* what;
    std::function<void(scan::FrameParams&)> damage;
    int64_t extraBytes;
    ScanStatus status;
  } cases[] = {
      {"a compressed frame", [](scan::FrameParams& p) { p.format = 0x0B; }, 0, ScanStatus::kBadData},
      {"four bits a sample", [](scan::FrameParams& p) { p.depth = 4; }, 0, ScanStatus::kBadData},
      {"rows shorter than their pixels", [](scan::FrameParams& p) { p.bytesPerLine = p.pixelsPerLine / 8 - 1; }, 0,
       ScanStatus::kBadData},
      {"no rows", [](scan::FrameParams& p) { p.lines = 0; }, 0, ScanStatus::kBadData},
      {"negative width", [](scan::FrameParams& p) { p.pixelsPerLine = -5; }, 0, ScanStatus::kBadData},
      {"more rows announced than sent", [](scan::FrameParams& p) { p.lines += 3; }, 0, ScanStatus::kBadData},
      {"more data than announced", nullptr, 100, ScanStatus::kBadData},
      {"a page larger than the limit", [](scan::FrameParams& p) { p.lines = 30000; }, 0, ScanStatus::kTooLarge},
      {"a one-frame colour page said to have more frames", [](scan::FrameParams& p) { p.lastFrame = false; }, 0,
       ScanStatus::kBadData},
  };
  for (const Case& c : cases) {
    auto state = std::make_shared<FakeScannerState>();
    state->damageParams = c.damage;
    state->extraBytes = c.extraBytes;
    CFakeScanManager manager(state);
    std::unique_ptr<scan::IScanDevice> device;
    ASSERT_EQ(manager.OpenDevice(CFakeScanManager::kName, &device), ScanStatus::kGood);
    ASSERT_EQ(scan::ApplySetting(*device, ScanSetting::kRight, 1.0), ScanStatus::kGood);
    ASSERT_EQ(scan::ApplySetting(*device, ScanSetting::kBottom, 1.0), ScanStatus::kGood);
    scan::TransferLimits limits;
    // 1,048,576 bytes: 30000 announced rows pass this with as little as 35 bytes a row
    // (1,050,000), while the other cases have to stay under it to get kBadData rather than
    // kTooLarge.
    limits.maxBytes = 1 << 20;
    scan::RawScan raw;
    std::string why;
    EXPECT_EQ(scan::ReadPage(*device, &raw, limits, nullptr, &why), c.status) << c.what;
    EXPECT_TRUE(raw.rows.empty()) << c.what;
    EXPECT_FALSE(why.empty()) << c.what;
  }
}

}  // namespace
}  // namespace vuvoze::test
