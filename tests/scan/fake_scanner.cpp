/*
 * Simulates a scanner in memory behind the scan interfaces. The manager and the devices it opens
 * share one FakeScannerState: a test sets its switches (feeder pages, busy, loss after so many
 * bytes) and reads back its counters and the list of settings made. A device takes option values
 * first; Start then renders the whole frame for those values into a buffer, and Read deals it out
 * in pieces until kEof. A separate function at the end sets up SANE's own test backend.
 */
#include "scan/fake_scanner.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <stdexcept>

#include "pagegen/pagegen.h"

namespace vuvoze::test {

namespace {

using scan::Constraint;
using scan::OptionDesc;
using scan::ScanStatus;
using scan::Unit;
using scan::ValueType;

constexpr double kMmPerInch = 25.4;
constexpr int kCapsNormal = scan::kCapSoftSelect | scan::kCapSoftDetect;

// These values index m_desc, m_words and m_text alike, so a new option goes before kOptions and
// needs a word at the same position in the constructor's m_words list.
enum Opt { kCount, kMode, kResolution, kBrightness, kContrast, kTlX, kTlY, kBrX, kBrY, kSource, kOptions };

// For a kFixed option, min, max and quant are fixed-point values too, since SetWord compares them
// with the raw word.
OptionDesc Number(const char* name, ValueType type, Unit unit, int32_t min, int32_t max, int32_t quant) {
  OptionDesc d;
  d.name = name;
  d.title = name;
  d.type = type;
  d.unit = unit;
  d.size = 4;
  d.cap = kCapsNormal;
  d.constraint = Constraint::kRange;
  d.min = min;
  d.max = max;
  d.quant = quant;
  return d;
}

OptionDesc Choice(const char* name, std::vector<std::string> entries) {
  OptionDesc d;
  d.name = name;
  d.title = name;
  d.type = ValueType::kString;
  d.size = 32;
  d.cap = kCapsNormal;
  d.constraint = Constraint::kStringList;
  d.strings = std::move(entries);
  return d;
}

class CFakeDevice final : public scan::IScanDevice {
 public:
  explicit CFakeDevice(std::shared_ptr<FakeScannerState> state) : m_state(std::move(state)) {
    ++m_state->openDevices;
    m_desc.resize(kOptions);
    // Option 0 holds the number of options. It lacks kCapSoftSelect, and SetWord refuses index 0
    // to match.
    m_desc[kCount] = Number("", ValueType::kInt, Unit::kNone, 0, 0, 0);
    m_desc[kCount].constraint = Constraint::kNone;
    m_desc[kCount].cap = scan::kCapSoftDetect;
    m_desc[kMode] = Choice("mode", {"Lineart", "Gray"});
    m_desc[kResolution] = Number("resolution", ValueType::kInt, Unit::kDpi, 50, 1200, 1);
    // A word list replaces the range as the constraint, but quant stays 1, so the rounding in
    // SetWord leaves a listed value as it is.
    if (!m_state->resolutionList.empty()) {
      m_desc[kResolution].constraint = Constraint::kWordList;
      m_desc[kResolution].words = m_state->resolutionList;
    }
    m_desc[kBrightness] = Number("brightness", ValueType::kInt, Unit::kPercent, -100, 100, 1);
    m_desc[kContrast] = Number("contrast", ValueType::kInt, Unit::kNone, 0, 255, 1);
    m_desc[kTlX] = Number("tl-x", ValueType::kFixed, Unit::kMm, 0, 216 * scan::kFixedOne, scan::kFixedOne);
    m_desc[kTlY] = Number("tl-y", ValueType::kFixed, Unit::kMm, 0, 356 * scan::kFixedOne, scan::kFixedOne);
    m_desc[kBrX] = m_desc[kTlX];
    m_desc[kBrX].name = "br-x";
    m_desc[kBrY] = m_desc[kTlY];
    m_desc[kBrY].name = "br-y";
    m_desc[kSource] = Choice("source", {"Flatbed", "ADF"});
    // In Opt order. Mode and source hold a 0 here because their values live in m_text; the scan
    // window opens at 216 x 279 mm.
    m_words = {kOptions, 0, 300, 0, 128, 0, 0, 216 * scan::kFixedOne, 279 * scan::kFixedOne, 0};
    m_text[kMode] = "Lineart";
    m_text[kSource] = "Flatbed";
  }
  ~CFakeDevice() override { --m_state->openDevices; }

  int OptionCount() override { return kOptions; }
  bool Describe(int index, OptionDesc* out) override {
    if (index < 0 || index >= kOptions) return false;
    *out = m_desc[size_t(index)];
    return true;
  }
  ScanStatus GetWord(int index, int32_t* value) override {
    if (index < 0 || index >= kOptions || m_desc[size_t(index)].type == ValueType::kString) return ScanStatus::kInvalid;
    *value = m_words[size_t(index)];
    return ScanStatus::kGood;
  }
  // An out-of-range number is clamped and still accepted, whereas a value not in a word list is
  // refused. Asking for resolution 2000 within 50 to 1200 stores 1200 and reports kInfoInexact.
  ScanStatus SetWord(int index, int32_t value, int* info) override {
    if (index <= 0 || index >= kOptions || m_desc[size_t(index)].type == ValueType::kString)
      return ScanStatus::kInvalid;
    const OptionDesc& d = m_desc[size_t(index)];
    int32_t v = value;
    if (d.constraint == Constraint::kWordList && std::find(d.words.begin(), d.words.end(), value) == d.words.end())
      return ScanStatus::kInvalid;
    if (d.constraint == Constraint::kRange) v = std::clamp(v, d.min, d.max);
    // Rounds to the nearest step counted from min: with a 1 mm step, 10.4 mm becomes 10 mm. The
    // clamp has to come first, as it keeps v - min from going negative, where integer division
    // would round the other way.
    if (d.quant > 0) v = d.min + (v - d.min + d.quant / 2) / d.quant * d.quant;
    m_words[size_t(index)] = v;
    if (info) *info = v != value ? scan::kInfoInexact : 0;
    // Logs the value that took effect, not the one asked for; refused settings leave no entry.
    m_state->sets.push_back(d.name + "=" +
                            (d.type == ValueType::kFixed ? std::to_string(scan::FromFixed(v)) : std::to_string(v)));
    return ScanStatus::kGood;
  }
  ScanStatus GetString(int index, std::string* value) override {
    if (index != kMode && index != kSource) return ScanStatus::kInvalid;
    *value = m_text[size_t(index)];
    return ScanStatus::kGood;
  }
  ScanStatus SetString(int index, const std::string& value, int* info) override {
    if (index != kMode && index != kSource) return ScanStatus::kInvalid;
    const std::vector<std::string>& list = m_desc[size_t(index)].strings;
    if (std::find(list.begin(), list.end(), value) == list.end()) return ScanStatus::kInvalid;
    m_text[size_t(index)] = value;
    if (info) *info = 0;
    m_state->sets.push_back(m_desc[size_t(index)].name + "=" + value);
    return ScanStatus::kGood;
  }
  ScanStatus Press(int, int*) override { return ScanStatus::kInvalid; }

  // Counts the attempt and lifts an earlier Cancel before anything can fail. With the ADF each
  // call uses up one feeder page, even if the window then proves empty, and returns kNoDocs once
  // none are left.
  ScanStatus Start() override {
    ++m_state->starts;
    m_cancelled = false;
    if (m_text[kSource] == "ADF") {
      if (m_state->feederPages <= 0) return ScanStatus::kNoDocs;
      --m_state->feederPages;
    }
    const int dpi = m_words[kResolution];
    // Pixels per millimetre. At 300 dpi the opening window of 216 x 279 mm gives 2551 x 3295
    // pixels, and a line art row takes (2551 + 7) / 8 = 319 bytes.
    const double mm = dpi / kMmPerInch;
    const int x0 = int(scan::FromFixed(m_words[kTlX]) * mm), y0 = int(scan::FromFixed(m_words[kTlY]) * mm);
    const int w = int((scan::FromFixed(m_words[kBrX]) - scan::FromFixed(m_words[kTlX])) * mm);
    const int h = int((scan::FromFixed(m_words[kBrY]) - scan::FromFixed(m_words[kTlY])) * mm);
    if (w < 1 || h < 1) return ScanStatus::kInvalid;
    const bool lineArt = m_text[kMode] == "Lineart";
    m_params = {scan::FrameParams::kGray, true, lineArt ? (w + 7) / 8 : w, w, h, lineArt ? 1 : 8};
    ImagePtr page = m_state->page ? m_state->page(dpi) : nullptr;
    // The page has one bit per pixel, leftmost in the high bit, set for black. Points off the
    // page, or with no page at all, read as white, so the window may be larger than the page.
    auto black = [&](int x, int y) {
      if (!page || x < 0 || y < 0 || x >= ImgGetWidth(page.get()) || y >= ImgGetHeight(page.get())) return false;
      return ((ImgGetRow(page.get(), y)[x / 8] >> (7 - x % 8)) & 1) != 0;
    };
    // Starts all white, which is 0 in line art, where set bits are black, and 255 in gray.
    m_data.assign(size_t(m_params.bytesPerLine) * size_t(h), lineArt ? 0 : 255);
    for (int y = 0; y < h; ++y) {
      uint8_t* row = m_data.data() + size_t(y) * size_t(m_params.bytesPerLine);
      for (int x = 0; x < w; ++x) {
        if (!black(x0 + x, y0 + y)) continue;
        if (lineArt)
          row[x / 8] |= uint8_t(0x80 >> (x % 8));
        else
          row[x] = 0;
      }
    }
    // Runs after the buffer is filled, so changed parameters disagree with the data sent. The
    // extra bytes likewise follow the last row without being counted in the parameters.
    if (m_state->damageParams) m_state->damageParams(m_params);
    m_data.resize(m_data.size() + size_t(m_state->extraBytes), 0);
    m_sent = 0;
    return ScanStatus::kGood;
  }
  ScanStatus GetParameters(scan::FrameParams* out) override {
    *out = m_params;
    return ScanStatus::kGood;
  }
  ScanStatus Read(uint8_t* data, int max, int* length) override {
    *length = 0;
    if (m_cancelled) return ScanStatus::kCancelled;
    // Tested before the end of data, so a loss set at exactly the frame's size gives lossStatus
    // instead of kEof. With a loss after 1000 bytes and reads of 600, the caller gets 600, then
    // 400, then lossStatus.
    if (m_state->loseAfterBytes >= 0 && int64_t(m_sent) >= m_state->loseAfterBytes) return m_state->lossStatus;
    if (m_sent >= m_data.size()) return ScanStatus::kEof;
    size_t n = std::min(m_data.size() - m_sent, size_t(max));
    // The subtraction cannot wrap, because the loss test above has already returned once m_sent
    // reaches the limit.
    if (m_state->loseAfterBytes >= 0) n = std::min(n, size_t(m_state->loseAfterBytes) - m_sent);
    std::memcpy(data, m_data.data() + m_sent, n);
    m_sent += n;
    *length = int(n);
    return ScanStatus::kGood;
  }
  void Cancel() override {
    ++m_state->cancels;
    m_cancelled = true;
  }

 private:
  std::shared_ptr<FakeScannerState> m_state;
  std::vector<OptionDesc> m_desc;
  std::vector<int32_t> m_words;
  std::string m_text[kOptions];
  scan::FrameParams m_params;
  std::vector<uint8_t> m_data;
  size_t m_sent = 0;
  bool m_cancelled = false;
};

}  // namespace

// Having no devices is an empty list with kGood, not an error.
scan::ScanStatus CFakeScanManager::ListDevices(bool, std::vector<scan::DeviceInfo>* out) {
  out->clear();
  if (!m_state->noDevices) out->push_back({kName, "Vuvoze", "Music scanner", "flatbed scanner"});
  return ScanStatus::kGood;
}

// Counts failed attempts as well, and leaves the caller's pointer untouched unless the open
// succeeds.
scan::ScanStatus CFakeScanManager::OpenDevice(const std::string& name, std::unique_ptr<scan::IScanDevice>* out) {
  ++m_state->opens;
  if (m_state->noDevices || name != kName) return ScanStatus::kInvalid;
  if (m_state->busy) return ScanStatus::kDeviceBusy;
  *out = std::make_unique<CFakeDevice>(m_state);
  return ScanStatus::kGood;
}

ImagePtr FakeMusicPage(int dpi, double spacingAt100, double turn, double widthInches, double heightInches) {
  pagegen::PageRecipe r;
  r.dpi = dpi;
  r.width = int(widthInches * dpi);
  r.height = int(heightInches * dpi);
  r.spacing = std::max(3, int(std::lround(spacingAt100 * dpi / 100.0)));
  r.thickness = std::max(1, r.spacing / 8);
  r.marginLeft = r.marginRight = dpi / 4;
  r.marginTop = r.marginBottom = dpi / 4;
  r.turnDegrees = turn;
  // As many systems of two staves as the page holds, up to three.
  for (int systems = 3; systems >= 1; --systems) {
    r.systems.clear();
    for (int i = 0; i < systems; ++i) {
      pagegen::SystemRecipe s;
      s.staves = 2;
      s.joiner = pagegen::Joiner::kBrace;
      s.measures = 3;
      s.notesPerMeasure = 3;
      r.systems.push_back(s);
    }
    // An invalid_argument is taken to mean that the systems do not fit, and the loop tries one
    // fewer. The result is null if even one is refused, which Start renders as a blank page.
    try {
      return pagegen::MakePage(r).image;
    } catch (const std::invalid_argument&) {
    }
  }
  return nullptr;
}

}  // namespace vuvoze::test

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace vuvoze::test {

// Call this before SANE is initialised, since that is when dll.conf is read to find the backends
// to load. The environment variable applies to the whole process, and a second call overwrites
// both files.
void UseSaneTestBackend(const std::string& testConf) {
  // The temporary folder is the process's own (the shared test main sees to it).
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("sane-config-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "dll.conf") << "test\n";
  std::ofstream(dir / "test.conf") << testConf;
  ::setenv("SANE_CONFIG_DIR", dir.c_str(), 1);
}

}  // namespace vuvoze::test
