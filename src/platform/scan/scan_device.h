#pragma once
// Scanners as the program reaches them: a manager that lists the scanners and opens one, and
// an open scanner with its options and its image transfer.
//
// The interfaces follow SANE, the scanner interface of Linux: a scanner describes its own
// options (name, type, unit, constraint), takes values for them (reporting when it rounded
// one), and sends an image as one or more frames of raw rows after a start. CSaneManager
// (sane_manager.h) is the real implementation; tests put a scanner of their own behind the
// same interfaces to stand for a busy device, a device lost during a scan or a page of music.
//
// Option values travel as 32-bit words: booleans 0 or 1, integers as they are, fixed-point
// values as 16.16 (kFixedOne is 1.0); text options as strings.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vuvoze::scan {

// What an operation on a scanner came to. The first values are SANE's status codes in
// their order; the others are the program's own.
enum class ScanStatus : int {
  kGood = 0,
  kUnsupported,
  kCancelled,
  kDeviceBusy,
  kInvalid,  // bad value, or no such device at open
  kEof,
  kJammed,
  kNoDocs,  // the document feeder is empty
  kCoverOpen,
  kIoError,  // the device stopped answering (unplugged, switched off)
  kNoMem,
  kAccessDenied,
  kWarmingUp,
  kHwLocked,
  kNoLibrary = 100,  // the scanner library cannot be loaded
  kNoDevice,         // no scanner is attached
  kBadData,          // the scanner sent data that fails the checks (frame layout, sizes)
  kTooLarge,         // the image would exceed the largest image the program takes
};

// A short English text for the status ("Device busy").
const char* StatusText(ScanStatus status);
// The status of a SANE status code (codes the program does not know are I/O errors).
ScanStatus StatusFromSane(int code);

enum class ValueType { kBool, kInt, kFixed, kString, kButton, kGroup };
enum class Unit { kNone, kPixel, kBit, kMm, kDpi, kPercent, kMicrosecond };
enum class Constraint { kNone, kRange, kWordList, kStringList };

// Capability bits of an option.
constexpr int kCapSoftSelect = 0x01;  // the program may set it
constexpr int kCapHardSelect = 0x02;  // the user sets it at the device
constexpr int kCapSoftDetect = 0x04;  // the program may read it
constexpr int kCapEmulated = 0x08;
constexpr int kCapAutomatic = 0x10;  // the device can choose the value itself
constexpr int kCapInactive = 0x20;   // not in use with the other options' values
constexpr int kCapAdvanced = 0x40;

// What setting an option reports back.
constexpr int kInfoInexact = 0x1;        // the device took a value near the one given
constexpr int kInfoReloadOptions = 0x2;  // other options changed: describe them again
constexpr int kInfoReloadParams = 0x4;   // the image parameters changed

constexpr int32_t kFixedOne = 1 << 16;
inline int32_t ToFixed(double v) { return int32_t(v * kFixedOne + (v < 0 ? -0.5 : 0.5)); }
inline double FromFixed(int32_t w) { return double(w) / kFixedOne; }

struct OptionDesc {
  std::string name;  // well-known names: "resolution", "mode", "tl-x", ... (empty for option 0 and groups)
  std::string title;
  std::string help;
  ValueType type = ValueType::kInt;
  Unit unit = Unit::kNone;
  int size = 4;  // bytes of the value: 4 per word, the capacity of a string
  int cap = 0;
  Constraint constraint = Constraint::kNone;
  int32_t min = 0, max = 0, quant = 0;  // kRange, in words
  std::vector<int32_t> words;           // kWordList
  std::vector<std::string> strings;     // kStringList

  bool Active() const { return !(cap & kCapInactive); }
  bool Settable() const { return (cap & kCapSoftSelect) != 0; }
  bool Readable() const { return (cap & kCapSoftDetect) != 0; }
  // Numbers whose value is one word (not arrays).
  bool IsScalarNumber() const { return (type == ValueType::kInt || type == ValueType::kFixed) && size == 4; }
};

// One frame of an image as the scanner announces it after Start.
struct FrameParams {
  enum Format { kGray = 0, kRgb = 1, kRed = 2, kGreen = 3, kBlue = 4 };
  int format = kGray;  // other values are formats the program does not read
  bool lastFrame = true;
  int bytesPerLine = 0;
  int pixelsPerLine = 0;
  int lines = 0;  // -1: not known before the end (hand-held scanners)
  int depth = 0;  // bits per sample: 1, 8 or 16
};

// An open scanner. Destroying it closes it (ending any scan first).
class IScanDevice {
 public:
  virtual ~IScanDevice() = default;
  // Options 0..count-1; option 0 holds the count.
  virtual int OptionCount() = 0;
  virtual bool Describe(int index, OptionDesc* out) = 0;
  // The value of a one-word option.
  virtual ScanStatus GetWord(int index, int32_t* value) = 0;
  // Sets a one-word option; *info gets the kInfo bits.
  virtual ScanStatus SetWord(int index, int32_t value, int* info) = 0;
  virtual ScanStatus GetString(int index, std::string* value) = 0;
  virtual ScanStatus SetString(int index, const std::string& value, int* info) = 0;
  // Presses a button option.
  virtual ScanStatus Press(int index, int* info) = 0;
  // Starts the next frame (or the next page of a feeder).
  virtual ScanStatus Start() = 0;
  virtual ScanStatus GetParameters(FrameParams* out) = 0;
  // Up to max bytes of the frame into data, *length of them; kEof at the frame's end.
  virtual ScanStatus Read(uint8_t* data, int max, int* length) = 0;
  // Ends the scan (also at once from a scan in progress: the next Read gives kCancelled).
  virtual void Cancel() = 0;
};

struct DeviceInfo {
  std::string name;  // what OpenDevice takes
  std::string vendor;
  std::string model;
  std::string type;  // "flatbed scanner", "virtual device", ...
};

// The scanner library of a run: lists the scanners and opens them.
class IScanManager {
 public:
  virtual ~IScanManager() = default;
  // Whether the library is there at all.
  virtual bool IsLoaded() = 0;
  // Readies the library (once a run); kNoLibrary when it cannot be loaded.
  virtual ScanStatus Init() = 0;
  // The scanners attached now (localOnly: none reached over the network).
  virtual ScanStatus ListDevices(bool localOnly, std::vector<DeviceInfo>* out) = 0;
  // Opens a scanner by name.
  virtual ScanStatus OpenDevice(const std::string& name, std::unique_ptr<IScanDevice>* out) = 0;
};

}  // namespace vuvoze::scan
