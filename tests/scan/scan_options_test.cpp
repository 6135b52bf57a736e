// The scanner options: fitting a value into an option's constraint, and the program's scan
// settings as the options of SANE's test backend and of the tests' own scanner.

#include <gtest/gtest.h>

#include <cmath>

#include "platform/scan/sane_manager.h"
#include "platform/scan/scan_options.h"
#include "scan/fake_scanner.h"

namespace vuvoze::test {
namespace {

using scan::Constraint;
using scan::Fit;
using scan::OptionDesc;
using scan::ScanSetting;
using scan::ScanStatus;

// A quant of 0 means no step, so a value inside the range stays as it is. Any other quant counts
// its steps from min, not from 0.
OptionDesc Range(int32_t min, int32_t max, int32_t quant) {
  OptionDesc d;
  d.constraint = Constraint::kRange;
  d.min = min;
  d.max = max;
  d.quant = quant;
  return d;
}

OptionDesc Words(std::vector<int32_t> words) {
  OptionDesc d;
  d.constraint = Constraint::kWordList;
  d.words = std::move(words);
  return d;
}

// With a step of 25 from 75, 333 lies 10.32 steps up and goes to step 10, which is 325, while 340
// lies 10.6 steps up and goes to 350. From -100 in steps of 3, -50 is 16.67 steps up, so step 17
// gives -49. The maximum wins over the rounding direction: 192 rounded up in tens would be 200,
// past 195, so 190 is expected.
TEST(ScanFitWord, RangesClampAndStepWordListsTakeTheNearestEntry) {
  struct Case {
    const char* what;
    OptionDesc desc;
    int32_t word;
    Fit fit;
    int32_t expected;
  } cases[] = {
      {"range 75..600: 1200 is set as 600", Range(75, 600, 0), 1200, Fit::kNearest, 600},
      {"range 75..600: 10 is set as 75", Range(75, 600, 0), 10, Fit::kNearest, 75},
      {"range without quantum keeps an inside value", Range(75, 600, 0), 333, Fit::kNearest, 333},
      {"quantum 25 from 75: 333 to 325", Range(75, 600, 25), 333, Fit::kNearest, 325},
      {"quantum 25 from 75: 340 to 350", Range(75, 600, 25), 340, Fit::kNearest, 350},
      {"quantum rounding down", Range(0, 200, 10), 19, Fit::kDown, 10},
      {"quantum rounding up", Range(0, 200, 10), 11, Fit::kUp, 20},
      {"rounding up never passes the maximum", Range(0, 195, 10), 192, Fit::kUp, 190},
      {"negative range steps from its minimum", Range(-100, 100, 3), -50, Fit::kNearest, -49},
      {"list {150, 300, 600}: 300 is 300", Words({150, 300, 600}), 300, Fit::kNearest, 300},
      {"list {150, 300, 600}: 200 is 150", Words({150, 300, 600}), 200, Fit::kNearest, 150},
      {"list {150, 300, 600}: 5000 is 600", Words({150, 300, 600}), 5000, Fit::kNearest, 600},
      {"list {100, 200}: 150 between both takes the first", Words({100, 200}), 150, Fit::kNearest, 100},
      {"list rounding up", Words({150, 300, 600}), 301, Fit::kUp, 600},
      {"list rounding down below every entry takes the nearest", Words({150, 300}), 100, Fit::kDown, 150},
      {"no constraint keeps the word", OptionDesc{}, 4711, Fit::kNearest, 4711},
  };
  for (const Case& c : cases) EXPECT_EQ(scan::FitWord(c.desc, c.word, c.fit), c.expected) << c.what;
}

// What each setting becomes on a scanner, read back from the scanner itself.
struct MappingCase {
  const char* what;
  ScanSetting setting;
  double value;
  ScanStatus status;
  // Compared only when status is kGood; the refused cases carry 0 as a filler.
  double actual;           // in the setting's unit
  // Checked for refused cases too, which tells a scanner without the option from one that has it
  // but not the value, such as "mode" for line art on the test backend.
  const char* optionName;  // the option it went to ("" none)
};

// Runs the cases in order on one open device, so what one case sets is still in force for the
// next. The option is looked up separately from applying the value, and an accepted value must
// come back the same from ApplySetting and from ReadSetting. A failed read ends the call and
// leaves the remaining cases unchecked.
void CheckMappings(scan::IScanDevice& device, const std::vector<MappingCase>& cases) {
  for (const MappingCase& c : cases) {
    // A value no case expects, so an ApplySetting that reports kGood without filling in the result
    // fails the comparison below.
    double actual = -12345;
    EXPECT_EQ(scan::ApplySetting(device, c.setting, c.value, &actual), c.status) << c.what;
    scan::FoundOption option;
    const bool found = scan::FindSettingOption(device, c.setting, &option);
    EXPECT_EQ(found ? option.desc.name : std::string(), c.optionName) << c.what;
    if (c.status != ScanStatus::kGood) continue;
    // The tolerance leaves room for rounding in the unit conversion but is far below one scanner
    // step: a whole millimetre is about 0.039 inch.
    EXPECT_NEAR(actual, c.actual, 1e-4) << c.what;
    double read = -12345;
    ASSERT_EQ(scan::ReadSetting(device, c.setting, &read), ScanStatus::kGood) << c.what;
    EXPECT_NEAR(read, c.actual, 1e-4) << c.what << " (read back)";
  }
}

TEST(ScanSettingMap, EverySettingHasItsOptionsAndConversion) {
  // The table names each setting once, in the order of the settings.
  for (size_t i = 0; i < scan::kSettingMap.size(); ++i) {
    // A row's position must equal its setting's numeric value, so a setting inserted into the
    // enumeration needs its row at the same place.
    EXPECT_EQ(int(scan::kSettingMap[i].setting), int(i));
    EXPECT_NE(scan::kSettingMap[i].options[0], nullptr) << scan::kSettingMap[i].what;
  }
  EXPECT_STREQ(scan::MappingOf(ScanSetting::kXResolution).options[1], "resolution");
}

TEST(ScanSettingMap, TheTestBackendTakesTheSettingsItHasAndRefusesTheOthers) {
  scan::CSaneManager manager;
  std::vector<scan::DeviceInfo> devices;
  ASSERT_EQ(manager.ListDevices(true, &devices), ScanStatus::kGood);
  ASSERT_FALSE(devices.empty()) << "the test backend is not configured (SANE_CONFIG_DIR)";
  std::unique_ptr<scan::IScanDevice> device;
  ASSERT_EQ(manager.OpenDevice(devices.front().name, &device), ScanStatus::kGood);
  // Lengths go in as inches and are fitted to whole millimetres: 0.5 inch is 12.7 mm and becomes
  // 12 for a left edge, 1.0 inch is 25.4 mm and becomes 26 for a right edge, and 14 inches, 355.6
  // mm, are clamped to 200. Both resolutions share one option, so the 150 set for y replaces the
  // 300 set for x; both cases pass because each is read back before the next one runs.
  CheckMappings(
      *device,
      {
          {"grey is the mode Gray", ScanSetting::kMode, 2, ScanStatus::kGood, 2, "mode"},
          {"line art: the backend has no such mode", ScanSetting::kMode, 1, ScanStatus::kUnsupported, 0, "mode"},
          {"one bit a pixel", ScanSetting::kBitDepth, 1, ScanStatus::kGood, 1, "depth"},
          {"eight bits", ScanSetting::kBitDepth, 8, ScanStatus::kGood, 8, "depth"},
          {"x resolution", ScanSetting::kXResolution, 300, ScanStatus::kGood, 300, "resolution"},
          {"y resolution", ScanSetting::kYResolution, 150, ScanStatus::kGood, 150, "resolution"},
          {"no brightness", ScanSetting::kBrightness, 10, ScanStatus::kUnsupported, 0, ""},
          {"no contrast", ScanSetting::kContrast, 10, ScanStatus::kUnsupported, 0, ""},
          {"left edge rounds down to whole millimetres", ScanSetting::kLeft, 0.5, ScanStatus::kGood, 12 / 25.4, "tl-x"},
          {"top edge", ScanSetting::kTop, 0.1, ScanStatus::kGood, 2 / 25.4, "tl-y"},
          {"right edge rounds up", ScanSetting::kRight, 1.0, ScanStatus::kGood, 26 / 25.4, "br-x"},
          {"bottom edge past the glass is the glass's edge", ScanSetting::kBottom, 14.0, ScanStatus::kGood, 200 / 25.4,
           "br-y"},
          {"the feeder", ScanSetting::kSource, 1, ScanStatus::kGood, 1, "source"},
          {"the glass", ScanSetting::kSource, 0, ScanStatus::kGood, 0, "source"},
      });
}

TEST(ScanSettingMap, PercentsAndResolutionsFollowTheScannersUnitsAndLists) {
  auto state = std::make_shared<FakeScannerState>();
  state->resolutionList = {150, 300, 600};
  CFakeScanManager manager(state);
  std::unique_ptr<scan::IScanDevice> device;
  ASSERT_EQ(manager.OpenDevice(CFakeScanManager::kName, &device), ScanStatus::kGood);
  // A contrast of 50 percent is (50 + 100) / 200 x 255 = 191.25 and is sent as 191, which reads
  // back as about 49.8, so the expected value is worked out from 191. A resolution of 420 is 120
  // away from 300 and 180 from 600, hence 300.
  CheckMappings(
      *device, {
                   {"line art is the mode Lineart", ScanSetting::kMode, 1, ScanStatus::kGood, 1, "mode"},
                   {"brightness in percent is sent as it is", ScanSetting::kBrightness, -10, ScanStatus::kGood, -10,
                    "brightness"},
                   {"brightness beyond the range is clamped", ScanSetting::kBrightness, 150, ScanStatus::kGood, 100,
                    "brightness"},
                   // 0..255 without a unit: -100..100 percent spread over it, 50 % at 191.
                   {"contrast scaled onto the scanner's range", ScanSetting::kContrast, 50, ScanStatus::kGood,
                    -100 + 191 * 200.0 / 255, "contrast"},
                   {"a listed resolution", ScanSetting::kXResolution, 300, ScanStatus::kGood, 300, "resolution"},
                   {"a resolution between two listed ones takes the nearer", ScanSetting::kXResolution, 420,
                    ScanStatus::kGood, 300, "resolution"},
                   {"a resolution above the list takes its highest", ScanSetting::kYResolution, 1200, ScanStatus::kGood,
                    600, "resolution"},
                   {"no bit depth option", ScanSetting::kBitDepth, 8, ScanStatus::kUnsupported, 0, ""},
               });
  // Only values the scanner allows were sent.
  for (const std::string& s : state->sets)
    if (s.rfind("resolution=", 0) == 0) {
      // A recorded 420 or 1200 would mean a request was sent unfitted. The listed 150 is not
      // accepted here because no case asks for a value nearest to it.
      EXPECT_TRUE(s == "resolution=300" || s == "resolution=600") << s;
    }
}

}  // namespace
}  // namespace vuvoze::test
