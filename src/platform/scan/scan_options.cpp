/*
 * Carries a scan setting given in the program's units to a scanner option and back. Setting one
 * looks up its row in the mapping table, finds the first active option that row names, and then
 * either picks a name from the device's list or converts the number, fits it to the constraint,
 * sends it and converts back what the device took. Reading takes the same lookup and runs the
 * conversion the other way. Nothing is cached between calls: options are described afresh each
 * time, so a description changed by an earlier set is picked up.
 */
#include "platform/scan/scan_options.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

namespace vuvoze::scan {

namespace {

constexpr double kMmPerInch = 25.4;
// The percent scale of brightness and contrast.
constexpr double kPercentLow = -100.0;
constexpr double kPercentHigh = 100.0;

// Mode names of line art and grey, as backends spell them.
constexpr std::initializer_list<const char*> kLineArtModes = {"Lineart", "Binary", "Black & White", "Bw", "*lineart"};
// Order matters in these lists: SetChoice takes the first name that matches, so exact spellings
// stand before the looser '*' ones.
constexpr std::initializer_list<const char*> kGreyModes = {"Gray", "Grey", "*gray", "*grey"};
constexpr std::initializer_list<const char*> kFlatbedSources = {"Flatbed", "Normal", "*flatbed", "*glass"};
constexpr std::initializer_list<const char*> kFeederSources = {"Automatic Document Feeder", "ADF", "*adf", "*feeder"};

std::string Lower(std::string_view s) {
  std::string out(s);
  // The cast is needed because std::tolower is undefined for negative values, which a plain char
  // can hold for non-ASCII bytes.
  for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool Matches(std::string_view choice, const std::string& entry) {
  if (!choice.empty() && choice.front() == '*') return Lower(entry).find(Lower(choice.substr(1))) != std::string::npos;
  return Lower(choice) == Lower(entry);
}

// C++ division truncates toward zero, so one is taken off when there is a remainder and the signs
// differ: -7 / 2 gives -3, and this gives -4. b must not be zero.
int64_t DivFloor(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

}  // namespace

bool FindOption(IScanDevice& device, std::string_view name, FoundOption* out) {
  const int count = device.OptionCount();
  // Starts at 1 because option 0 holds the count. An inactive match ends the search, and *out is
  // written only on success.
  for (int i = 1; i < count; ++i) {
    OptionDesc d;
    if (!device.Describe(i, &d) || d.name != name) continue;
    if (!d.Active()) return false;
    out->index = i;
    out->desc = std::move(d);
    return true;
  }
  return false;
}

int32_t FitWord(const OptionDesc& desc, int32_t word, Fit fit) {
  switch (desc.constraint) {
    case Constraint::kRange: {
      // Works in 64 bits so that the differences and sums below cannot overflow a word. The range
      // must have min no greater than max, as std::clamp requires.
      int64_t w = std::clamp<int64_t>(word, desc.min, desc.max);
      if (desc.quant > 0) {
        const int64_t steps = w - desc.min;
        // With min 0 and quantum 30, a word of 50 gives k = 1 (30) down, 2 (60) up and 2 (60)
        // nearest; a tie such as 45 goes up to 60.
        int64_t k = fit == Fit::kDown ? DivFloor(steps, desc.quant)
                    : fit == Fit::kUp ? DivFloor(steps + desc.quant - 1, desc.quant)
                                      : DivFloor(steps + desc.quant / 2, desc.quant);
        // Rounding can pass a maximum that is not on a step: with range 0..100 and quantum 30, 100
        // rounded up gives 120, and the loop brings it back to 90. So even kUp may end below the
        // word.
        w = desc.min + k * desc.quant;
        while (w > desc.max) w -= desc.quant;
      }
      return int32_t(w);
    }
    case Constraint::kWordList: {
      if (desc.words.empty()) return word;
      int32_t best = desc.words.front();
      bool found = false;
      for (int32_t w : desc.words) {
        if (fit == Fit::kDown && w > word) continue;
        if (fit == Fit::kUp && w < word) continue;
        // The strict comparison keeps the earlier of two equally near entries. For 200 in {75,
        // 150, 300}, nearest and down give 150 and up gives 300.
        if (!found || std::llabs(int64_t(w) - word) < std::llabs(int64_t(best) - word)) best = w;
        found = true;
      }
      // The fallback recurses only once, since kNearest skips no entry and the list is not empty
      // here.
      if (found) return best;
      // Nothing on the side asked for: the nearest entry of all.
      return FitWord(desc, word, Fit::kNearest);
    }
    default:
      return word;
  }
}

double WordToNumber(const OptionDesc& desc, int32_t word) {
  return desc.type == ValueType::kFixed ? FromFixed(word) : double(word);
}

int32_t NumberToWord(const OptionDesc& desc, double value) {
  if (desc.type == ValueType::kFixed) {
    // Clamping to just under 32768 keeps the cast in ToFixed within a 32-bit word. 215.9 becomes
    // 14149222.
    const double limit = double(INT32_MAX) / kFixedOne;
    return ToFixed(std::clamp(value, -limit, limit));
  }
  if (desc.type == ValueType::kBool) return value != 0.0 ? 1 : 0;
  return int32_t(std::lround(std::clamp(value, double(INT32_MIN), double(INT32_MAX))));
}

ScanStatus SetNumber(IScanDevice& device, const FoundOption& option, double value, Fit fit, double* actual) {
  const OptionDesc& d = option.desc;
  if (d.size != 4 || (d.type != ValueType::kInt && d.type != ValueType::kFixed && d.type != ValueType::kBool))
    return ScanStatus::kUnsupported;
  if (!d.Settable()) return ScanStatus::kUnsupported;
  int32_t word = FitWord(d, NumberToWord(d, value), fit);
  int info = 0;
  ScanStatus s = device.SetWord(option.index, word, &info);
  if (s != ScanStatus::kGood) return s;
  int32_t back = word;
  // A failed read-back does not undo the set, so the call still succeeds and reports the word
  // sent; back is reset in case the failed read changed it.
  if (d.Readable() && device.GetWord(option.index, &back) != ScanStatus::kGood) back = word;
  if (actual) *actual = WordToNumber(d, back);
  return ScanStatus::kGood;
}

ScanStatus GetNumber(IScanDevice& device, const FoundOption& option, double* value) {
  if (!option.desc.IsScalarNumber() && option.desc.type != ValueType::kBool) return ScanStatus::kUnsupported;
  int32_t word = 0;
  ScanStatus s = device.GetWord(option.index, &word);
  if (s == ScanStatus::kGood) *value = WordToNumber(option.desc, word);
  return s;
}

ScanStatus SetChoice(IScanDevice& device, const FoundOption& option, std::initializer_list<const char*> choices,
                     std::string* chosen) {
  const OptionDesc& d = option.desc;
  if (d.type != ValueType::kString || !d.Settable()) return ScanStatus::kUnsupported;
  // The choices form the outer loop, so their order decides, not the device's. The entry is sent
  // in the device's own spelling, and if the device refuses it, that status is returned without
  // trying further matches.
  for (const char* choice : choices) {
    for (const std::string& entry : d.strings) {
      if (!Matches(choice, entry)) continue;
      int info = 0;
      ScanStatus s = device.SetString(option.index, entry, &info);
      if (s == ScanStatus::kGood && chosen) *chosen = entry;
      return s;
    }
  }
  return ScanStatus::kUnsupported;
}

const SettingMapping& MappingOf(ScanSetting setting) {
  for (const SettingMapping& m : kSettingMap)
    if (m.setting == setting) return m;
  return kSettingMap.front();
}

// Both resolution settings fall back to "resolution" when their own option is not active; they
// then share one value and the later set wins.
bool FindSettingOption(IScanDevice& device, ScanSetting setting, FoundOption* out) {
  for (const char* name : MappingOf(setting).options)
    if (name && FindOption(device, name, out)) return true;
  return false;
}

namespace {

// What a value in the setting's unit is in the option's, and back.
double ToOptionUnit(const SettingMapping& m, const OptionDesc& d, double value) {
  switch (m.conversion) {
    case Conversion::kPercent:
      // On a range 0..255, 0 percent becomes 127.5, sent to an integer option as 128, which reads
      // back as about 0.39 percent.
      if (d.unit == Unit::kPercent || d.constraint != Constraint::kRange) return value;
      return WordToNumber(d, d.min) +
             (value - kPercentLow) / (kPercentHigh - kPercentLow) * (WordToNumber(d, d.max) - WordToNumber(d, d.min));
    case Conversion::kInchesToMm:
      return d.unit == Unit::kMm ? value * kMmPerInch : value;
    default:
      return value;
  }
}

double FromOptionUnit(const SettingMapping& m, const OptionDesc& d, double value) {
  switch (m.conversion) {
    case Conversion::kPercent: {
      if (d.unit == Unit::kPercent || d.constraint != Constraint::kRange) return value;
      const double lo = WordToNumber(d, d.min), hi = WordToNumber(d, d.max);
      // The test avoids dividing by zero when the range holds a single value.
      return hi > lo ? kPercentLow + (value - lo) / (hi - lo) * (kPercentHigh - kPercentLow) : value;
    }
    case Conversion::kInchesToMm:
      return d.unit == Unit::kMm ? value / kMmPerInch : value;
    default:
      return value;
  }
}

Fit FitOf(ScanSetting setting) {
  switch (setting) {
    case ScanSetting::kLeft:
    case ScanSetting::kTop:
      return Fit::kDown;
    case ScanSetting::kRight:
    case ScanSetting::kBottom:
      return Fit::kUp;
    default:
      return Fit::kNearest;
  }
}

}  // namespace

ScanStatus ApplySetting(IScanDevice& device, ScanSetting setting, double value, double* actual) {
  const SettingMapping& m = MappingOf(setting);
  FoundOption option;
  if (!FindSettingOption(device, setting, &option)) return ScanStatus::kUnsupported;
  // For named settings only the value 1 is told apart: any other value picks the grey or the
  // flatbed names.
  if (m.conversion == Conversion::kModeName || m.conversion == Conversion::kSourceName) {
    std::initializer_list<const char*> names = m.conversion == Conversion::kModeName
                                                   ? (value == 1 ? kLineArtModes : kGreyModes)
                                                   : (value == 1 ? kFeederSources : kFlatbedSources);
    ScanStatus s = SetChoice(device, option, names, nullptr);
    if (s == ScanStatus::kGood && actual) *actual = value;
    return s;
  }
  double taken = 0;
  ScanStatus s = SetNumber(device, option, ToOptionUnit(m, option.desc, value), FitOf(setting), &taken);
  if (s == ScanStatus::kGood && actual) *actual = FromOptionUnit(m, option.desc, taken);
  return s;
}

ScanStatus ReadSetting(IScanDevice& device, ScanSetting setting, double* value) {
  const SettingMapping& m = MappingOf(setting);
  FoundOption option;
  if (!FindSettingOption(device, setting, &option)) return ScanStatus::kUnsupported;
  if (m.conversion == Conversion::kModeName || m.conversion == Conversion::kSourceName) {
    std::string text;
    ScanStatus s = device.GetString(option.index, &text);
    if (s != ScanStatus::kGood) return s;
    auto any = [&](std::initializer_list<const char*> names) {
      return std::any_of(names.begin(), names.end(), [&](const char* n) { return Matches(n, text); });
    };
    // A mode matching neither list, such as "Color", reads as 3, and a source matching no feeder
    // name reads as 0.
    if (m.conversion == Conversion::kModeName)
      *value = any(kLineArtModes) ? 1 : any(kGreyModes) ? 2 : 3;
    else
      *value = any(kFeederSources) ? 1 : 0;
    return ScanStatus::kGood;
  }
  double raw = 0;
  ScanStatus s = GetNumber(device, option, &raw);
  if (s == ScanStatus::kGood) *value = FromOptionUnit(m, option.desc, raw);
  return s;
}

}  // namespace vuvoze::scan
