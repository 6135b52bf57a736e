#pragma once
// Setting a scanner's options: finding an option by its well-known name, fitting a value into
// what the option allows, and the table of the program's scan settings with the options they
// become.
//
// Index: FoundOption and FindOption; fitting and conversions; SetNumber, GetNumber, SetChoice;
// ScanSetting, the mapping table kSettingMap and ApplySetting.

#include <array>
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/scan/scan_device.h"

namespace vuvoze::scan {

struct FoundOption {
  int index = -1;
  OptionDesc desc;
};

// The active option of that name; false when the device has none or it is inactive.
bool FindOption(IScanDevice& device, std::string_view name, FoundOption* out);

// How a value between two allowed ones is rounded.
enum class Fit { kNearest, kDown, kUp };

// The allowed value nearest to word (by fit): a range clamps and steps by its quantum from its
// minimum; a word list gives its nearest entry (the first of two as near); no constraint keeps
// the word.
int32_t FitWord(const OptionDesc& desc, int32_t word, Fit fit = Fit::kNearest);

// An option's word as a number in the option's own unit (fixed-point words as 16.16) and back
// (rounded to the nearest word).
double WordToNumber(const OptionDesc& desc, int32_t word);
int32_t NumberToWord(const OptionDesc& desc, double value);

// Sets a one-word number (or boolean) to value fitted into its constraint, then reads back
// what the device took into *actual (the value sent when the option cannot be read). A
// device's kInvalid for a value it will not take leaves the option as it was.
ScanStatus SetNumber(IScanDevice& device, const FoundOption& option, double value, Fit fit, double* actual);
ScanStatus GetNumber(IScanDevice& device, const FoundOption& option, double* value);
// Sets a text option to the first of the choices it offers: a choice matches an entry equal to
// it ignoring case, or, for a choice starting with '*', an entry that contains the rest.
// kUnsupported when none is offered.
ScanStatus SetChoice(IScanDevice& device, const FoundOption& option, std::initializer_list<const char*> choices,
                     std::string* chosen);

// ---- the program's scan settings ----

enum class ScanSetting {
  kMode,         // pixel type: 1 black and white (line art), 2 grey
  kBitDepth,     // bits per pixel: 1 or 8
  kXResolution,  // dots per inch across
  kYResolution,  // dots per inch down
  kBrightness,   // percent, -100..100
  kContrast,     // percent, -100..100
  kLeft,         // the scan frame, inches from the page's top-left corner
  kTop,
  kRight,
  kBottom,
  kSource,  // 0 the glass, 1 the document feeder
};

// How a setting's value becomes the option's.
enum class Conversion {
  kModeName,    // 1 or 2 chosen among the mode names the device offers
  kAsIs,        // the same number in the same unit (dots per inch, bits)
  kPercent,     // percent as is when the option is in percent, else scaled from -100..100 onto its range
  kInchesToMm,  // inches x 25.4 (millimetres, the unit of scan areas), rounded outward for the frame
  kSourceName,  // 0 or 1 chosen among the source names the device offers
};

struct SettingMapping {
  ScanSetting setting;
  const char* what;
  std::array<const char*, 2> options;  // option names tried in order (null: none more)
  Conversion conversion;
};

inline constexpr std::array<SettingMapping, 11> kSettingMap = {{
    {ScanSetting::kMode, "pixel type", {"mode", nullptr}, Conversion::kModeName},
    {ScanSetting::kBitDepth, "bit depth", {"depth", nullptr}, Conversion::kAsIs},
    {ScanSetting::kXResolution, "x resolution", {"x-resolution", "resolution"}, Conversion::kAsIs},
    {ScanSetting::kYResolution, "y resolution", {"y-resolution", "resolution"}, Conversion::kAsIs},
    {ScanSetting::kBrightness, "brightness", {"brightness", nullptr}, Conversion::kPercent},
    {ScanSetting::kContrast, "contrast", {"contrast", nullptr}, Conversion::kPercent},
    {ScanSetting::kLeft, "frame left", {"tl-x", nullptr}, Conversion::kInchesToMm},
    {ScanSetting::kTop, "frame top", {"tl-y", nullptr}, Conversion::kInchesToMm},
    {ScanSetting::kRight, "frame right", {"br-x", nullptr}, Conversion::kInchesToMm},
    {ScanSetting::kBottom, "frame bottom", {"br-y", nullptr}, Conversion::kInchesToMm},
    {ScanSetting::kSource, "paper source", {"source", nullptr}, Conversion::kSourceName},
}};

const SettingMapping& MappingOf(ScanSetting setting);

// The option a setting goes to on this device: the first of its names that is active.
bool FindSettingOption(IScanDevice& device, ScanSetting setting, FoundOption* out);

// Sets a setting on the device by its mapping. *actual gets the value the device took, in the
// setting's own unit (for kMode and kSource the value given once a name matched). Fit rounds
// the frame outward (left and top down, right and bottom up) and every other number to the
// nearest allowed value. kUnsupported when the device has no such option or no matching name.
ScanStatus ApplySetting(IScanDevice& device, ScanSetting setting, double value, double* actual = nullptr);
// The value a setting has on the device, in the setting's unit.
ScanStatus ReadSetting(IScanDevice& device, ScanSetting setting, double* value);

}  // namespace vuvoze::scan
