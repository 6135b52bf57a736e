/*
 * Finds and drives scanners through the SANE library, which is bound at run time. The manager
 * loads the library when first asked, initialises it once, lists the devices and opens them; an
 * open device wraps one SANE handle. Manager and devices share one Library object, so sane_exit
 * waits until the last of them is gone. What a device announces is checked against bounds, and
 * typed reads and writes of an option fetch its description first, so that type and buffer size
 * fit it. SANE's status codes come back as ScanStatus.
 */
#include "platform/scan/sane_manager.h"

#include <dlfcn.h>

#include <cstring>
#include <vector>

#include "platform/core/library_symbols.h"
#include "platform/scan/sane_library.h"

namespace vuvoze::scan {

namespace {

// Bounds on what a description may hold; a device that announces more is refused.
constexpr int kMaxOptions = 4096;
constexpr int kMaxListEntries = 4096;
constexpr int kMaxOptionBytes = 1 << 20;
// Unlike the other bounds this one refuses nothing: ListDevices just stops after this many
// entries.
constexpr int kMaxDevices = 1024;

std::string Text(const char* s) { return s ? std::string(s) : std::string(); }

}  // namespace

bool LoadSaneLibrary(const std::string& library, SaneApi* api, std::string* error) {
  const std::string name = library.empty() ? kDefaultSaneLibrary : library;
  // RTLD_NOW makes unresolved functions fail here and not in the middle of a scan; RTLD_LOCAL
  // keeps the library's names from serving other libraries' lookups.
  void* handle = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    // dlerror clears its message when read, so it is called once and the result kept.
    const char* why = ::dlerror();
    *error = why ? why : "cannot load " + name;
    return false;
  }
  // Filled aside and copied out only when complete, so *api is unchanged on failure.
  SaneApi a;
  a.handle = handle;
  const bool all = BindLibrarySymbol(handle, "sane_init", &a.init) && BindLibrarySymbol(handle, "sane_exit", &a.exit) &&
                   BindLibrarySymbol(handle, "sane_get_devices", &a.getDevices) && BindLibrarySymbol(handle, "sane_open", &a.open) &&
                   BindLibrarySymbol(handle, "sane_close", &a.close) &&
                   BindLibrarySymbol(handle, "sane_get_option_descriptor", &a.getOptionDescriptor) &&
                   BindLibrarySymbol(handle, "sane_control_option", &a.controlOption) &&
                   BindLibrarySymbol(handle, "sane_get_parameters", &a.getParameters) &&
                   BindLibrarySymbol(handle, "sane_start", &a.start) && BindLibrarySymbol(handle, "sane_read", &a.read) &&
                   BindLibrarySymbol(handle, "sane_cancel", &a.cancel);
  if (!all) {
    *error = name + " lacks SANE entry points";
    ::dlclose(handle);
    return false;
  }
  *api = a;
  return true;
}

const char* StatusText(ScanStatus status) {
  switch (status) {
    case ScanStatus::kGood:
      return "Success";
    case ScanStatus::kUnsupported:
      return "Operation not supported";
    case ScanStatus::kCancelled:
      return "Operation was cancelled";
    case ScanStatus::kDeviceBusy:
      return "Device busy";
    case ScanStatus::kInvalid:
      return "Invalid argument";
    case ScanStatus::kEof:
      return "End of file reached";
    case ScanStatus::kJammed:
      return "Document feeder jammed";
    case ScanStatus::kNoDocs:
      return "Document feeder out of documents";
    case ScanStatus::kCoverOpen:
      return "Scanner cover is open";
    case ScanStatus::kIoError:
      return "Error during device I/O";
    case ScanStatus::kNoMem:
      return "Out of memory";
    case ScanStatus::kAccessDenied:
      return "Access to resource has been denied";
    case ScanStatus::kWarmingUp:
      return "Lamp not ready, please retry";
    case ScanStatus::kHwLocked:
      return "Scanner mechanism locked for transport";
    case ScanStatus::kNoLibrary:
      return "The scanner library is not installed";
    case ScanStatus::kNoDevice:
      return "No scanner was found";
    case ScanStatus::kBadData:
      return "The scanner sent damaged image data";
    case ScanStatus::kTooLarge:
      return "The scanned image is too large";
  }
  return "Unknown status";
}

ScanStatus StatusFromSane(int code) {
  // Codes in this range are cast without a table, so ScanStatus must keep SANE's numbers from
  // kGood to kHwLocked. A code outside it, negative ones included, becomes kIoError.
  if (code >= SANE_STATUS_GOOD && code <= int(ScanStatus::kHwLocked)) return ScanStatus(code);
  return ScanStatus::kIoError;
}

// The loaded library; ended when the manager and every device opened through it are gone.
struct CSaneManager::Library {
  SaneApi api;
  bool initialised = false;
  // sane_exit is called only after a successful sane_init. The shared library itself is not
  // unloaded here.
  ~Library() {
    if (initialised) api.exit();
  }
};

namespace {

class CSaneDevice final : public IScanDevice {
 public:
  CSaneDevice(std::shared_ptr<CSaneManager::Library> library, const SaneApi& api, SANE_Handle handle)
      : m_pLibrary(std::move(library)), m_api(api), m_handle(handle) {}
  // The handle is closed in the destructor's body, before the member m_pLibrary is released, so
  // sane_exit cannot run ahead of sane_close even when this device is the last owner.
  ~CSaneDevice() override { m_api.close(m_handle); }

  int OptionCount() override {
    SANE_Int count = 0;
    // In SANE option 0 holds the number of options, itself included. When it cannot be read or is
    // out of bounds the answer is 1, which leaves just option 0.
    const SANE_Option_Descriptor* d = m_api.getOptionDescriptor(m_handle, 0);
    // The value is written straight into count, so anything but a single integer word must be
    // turned away first.
    if (!d || d->type != SANE_TYPE_INT || d->size != int(sizeof(SANE_Word))) return 1;
    if (m_api.controlOption(m_handle, 0, SANE_ACTION_GET_VALUE, &count, nullptr) != SANE_STATUS_GOOD) return 1;
    return count >= 1 && count <= kMaxOptions ? int(count) : 1;
  }

  bool Describe(int index, OptionDesc* out) override {
    if (index < 0 || index >= kMaxOptions) return false;
    const SANE_Option_Descriptor* d = m_api.getOptionDescriptor(m_handle, index);
    if (!d || d->size < 0 || d->size > kMaxOptionBytes) return false;
    if (d->type < SANE_TYPE_BOOL || d->type > SANE_TYPE_GROUP) return false;
    // Built in a local and moved out at the end, so a refused description leaves *out as it was.
    OptionDesc o;
    o.name = Text(d->name);
    o.title = Text(d->title);
    o.help = Text(d->desc);
    o.type = ValueType(d->type);
    // An unknown unit is dropped and the option kept, whereas an unknown value type above refuses
    // the option, since the type decides how its value is read.
    o.unit = d->unit >= SANE_UNIT_NONE && d->unit <= SANE_UNIT_MICROSECOND ? Unit(d->unit) : Unit::kNone;
    o.size = d->size;
    o.cap = d->cap;
    switch (d->constraint_type) {
      case SANE_CONSTRAINT_RANGE:
        if (!d->constraint.range) return false;
        o.constraint = Constraint::kRange;
        // The limits stay raw SANE words: for a fixed-point option, with 16 fraction bits, 65536
        // stands for 1.0.
        o.min = d->constraint.range->min;
        o.max = d->constraint.range->max;
        o.quant = d->constraint.range->quant;
        if (o.min > o.max || o.quant < 0) return false;
        break;
      case SANE_CONSTRAINT_WORD_LIST: {
        const SANE_Word* list = d->constraint.word_list;
        if (!list || list[0] < 0 || list[0] > kMaxListEntries) return false;
        o.constraint = Constraint::kWordList;
        // The list's first word is its length: {3, 75, 150, 300} gives 75, 150 and 300.
        o.words.assign(list + 1, list + 1 + list[0]);
        break;
      }
      case SANE_CONSTRAINT_STRING_LIST: {
        const SANE_String_Const* list = d->constraint.string_list;
        if (!list) return false;
        o.constraint = Constraint::kStringList;
        for (int i = 0; list[i]; ++i) {
          // The list ends at a null pointer. Exactly 4096 strings pass; a further one refuses the
          // whole option.
          if (i >= kMaxListEntries) return false;
          o.strings.emplace_back(list[i]);
        }
        break;
      }
      default:
        o.constraint = Constraint::kNone;
    }
    *out = std::move(o);
    return true;
  }

  ScanStatus GetWord(int index, int32_t* value) override {
    std::vector<SANE_Word> buffer;
    if (!WordBuffer(index, &buffer)) return ScanStatus::kInvalid;
    // The device writes the option's whole value, which may be an array, so the buffer covers all
    // of it although only the first word is handed back.
    SANE_Status rc = m_api.controlOption(m_handle, index, SANE_ACTION_GET_VALUE, buffer.data(), nullptr);
    if (rc == SANE_STATUS_GOOD) *value = buffer[0];
    return StatusFromSane(rc);
  }

  ScanStatus SetWord(int index, int32_t value, int* info) override {
    std::vector<SANE_Word> buffer;
    if (!WordBuffer(index, &buffer)) return ScanStatus::kInvalid;
    buffer[0] = value;
    SANE_Int i = 0;
    SANE_Status rc = m_api.controlOption(m_handle, index, SANE_ACTION_SET_VALUE, buffer.data(), &i);
    // The flags tell whether the device rounded the value or changed other options, so a caller
    // may need to read them again. They are stored even when the call failed, as 0 if the device
    // set none.
    if (info) *info = i;
    return StatusFromSane(rc);
  }

  ScanStatus GetString(int index, std::string* value) override {
    OptionDesc d;
    if (!Describe(index, &d) || d.type != ValueType::kString || d.size < 1) return ScanStatus::kInvalid;
    // The extra byte keeps the text terminated even if the device fills all d.size bytes.
    std::vector<char> buffer(size_t(d.size) + 1, '\0');
    SANE_Status rc = m_api.controlOption(m_handle, index, SANE_ACTION_GET_VALUE, buffer.data(), nullptr);
    if (rc == SANE_STATUS_GOOD) *value = std::string(buffer.data(), ::strnlen(buffer.data(), size_t(d.size)));
    return StatusFromSane(rc);
  }

  ScanStatus SetString(int index, const std::string& value, int* info) override {
    OptionDesc d;
    if (!Describe(index, &d) || d.type != ValueType::kString) return ScanStatus::kInvalid;
    // The option's size counts the terminating zero: a size of 6 takes at most 5 characters.
    if (int(value.size()) + 1 > d.size) return ScanStatus::kInvalid;
    // The buffer has the option's full size, zero-filled, so the device may read all of it and
    // finds the terminator after the text.
    std::vector<char> buffer(size_t(d.size), '\0');
    std::memcpy(buffer.data(), value.data(), value.size());
    SANE_Int i = 0;
    SANE_Status rc = m_api.controlOption(m_handle, index, SANE_ACTION_SET_VALUE, buffer.data(), &i);
    if (info) *info = i;
    return StatusFromSane(rc);
  }

  ScanStatus Press(int index, int* info) override {
    OptionDesc d;
    if (!Describe(index, &d) || d.type != ValueType::kButton) return ScanStatus::kInvalid;
    SANE_Int i = 0;
    // A button has no value, so a null pointer is passed; setting it is what triggers the action.
    SANE_Status rc = m_api.controlOption(m_handle, index, SANE_ACTION_SET_VALUE, nullptr, &i);
    if (info) *info = i;
    return StatusFromSane(rc);
  }

  ScanStatus Start() override { return StatusFromSane(m_api.start(m_handle)); }

  ScanStatus GetParameters(FrameParams* out) override {
    SANE_Parameters p{};
    SANE_Status rc = m_api.getParameters(m_handle, &p);
    if (rc != SANE_STATUS_GOOD) return StatusFromSane(rc);
    out->format = int(p.format);
    out->lastFrame = p.last_frame != SANE_FALSE;
    out->bytesPerLine = p.bytes_per_line;
    out->pixelsPerLine = p.pixels_per_line;
    // SANE gives -1 here when the height is not known in advance, and it is passed on unchanged,
    // so callers must not size a buffer by it unchecked.
    out->lines = p.lines;
    out->depth = p.depth;
    return ScanStatus::kGood;
  }

  ScanStatus Read(uint8_t* data, int max, int* length) override {
    // Starts at 0 so that a failing read that leaves it alone reports no bytes. *length is set
    // along with error and end-of-file statuses too, but not with kBadData.
    SANE_Int n = 0;
    SANE_Status rc = m_api.read(m_handle, data, max, &n);
    // A length outside what was asked for is the device's fault, never ours to follow.
    if (n < 0 || n > max) return ScanStatus::kBadData;
    *length = n;
    return StatusFromSane(rc);
  }

  void Cancel() override { m_api.cancel(m_handle); }

 private:
  // A buffer for the whole value of a numeric or boolean option (arrays too).
  bool WordBuffer(int index, std::vector<SANE_Word>* buffer) {
    OptionDesc d;
    if (!Describe(index, &d)) return false;
    if (d.type != ValueType::kBool && d.type != ValueType::kInt && d.type != ValueType::kFixed) return false;
    // Guarantees at least one word, which GetWord and SetWord rely on when they use buffer[0].
    if (d.size < int(sizeof(SANE_Word))) return false;
    // With 4-byte words, an option of 1024 bytes gets 256 of them.
    buffer->assign(size_t(d.size) / sizeof(SANE_Word), 0);
    return true;
  }

  // Keeps SANE initialised while this device is open, even after the manager has been destroyed.
  std::shared_ptr<CSaneManager::Library> m_pLibrary;
  SaneApi m_api;
  SANE_Handle m_handle;
};

}  // namespace

CSaneManager::CSaneManager(std::string library) : m_library(std::move(library)) {}

CSaneManager::~CSaneManager() = default;

bool CSaneManager::IsLoaded() {
  if (!m_bTriedLoad) {
    // Set before the attempt, so a failure is remembered too: a library installed later is found
    // only by a new manager.
    m_bTriedLoad = true;
    SaneApi api;
    // Why loading failed is the scanner check's to tell (scanner_check.h); here only whether.
    std::string error;
    if (LoadSaneLibrary(m_library, &api, &error)) {
      m_pLibrary = std::make_shared<Library>();
      m_pLibrary->api = api;
    }
  }
  return m_pLibrary != nullptr;
}

ScanStatus CSaneManager::Init() {
  if (!IsLoaded()) return ScanStatus::kNoLibrary;
  if (m_pLibrary->initialised) return ScanStatus::kGood;
  SANE_Int version = 0;
  // With no authorisation callback, SANE cannot ask for a user name or password.
  SANE_Status rc = m_pLibrary->api.init(&version, nullptr);
  if (rc != SANE_STATUS_GOOD) return StatusFromSane(rc);
  // Set only on success, so that a failed start is tried again at the next call.
  m_pLibrary->initialised = true;
  return ScanStatus::kGood;
}

ScanStatus CSaneManager::ListDevices(bool localOnly, std::vector<DeviceInfo>* out) {
  // Cleared before anything can fail, so an error leaves an empty list and not the previous one.
  out->clear();
  if (ScanStatus s = Init(); s != ScanStatus::kGood) return s;
  // SANE owns this array and may replace it at the next query, hence the entries' texts are
  // copied.
  const SANE_Device** list = nullptr;
  SANE_Status rc = m_pLibrary->api.getDevices(&list, localOnly ? SANE_TRUE : SANE_FALSE);
  if (rc != SANE_STATUS_GOOD) return StatusFromSane(rc);
  for (int i = 0; list && list[i] && i < kMaxDevices; ++i) {
    const SANE_Device* d = list[i];
    // Devices are opened by name, so an entry without one would be of no use to OpenDevice.
    if (!d->name || !*d->name) continue;
    out->push_back({d->name, Text(d->vendor), Text(d->model), Text(d->type)});
  }
  return ScanStatus::kGood;
}

ScanStatus CSaneManager::OpenDevice(const std::string& name, std::unique_ptr<IScanDevice>* out) {
  if (ScanStatus s = Init(); s != ScanStatus::kGood) return s;
  SANE_Handle handle = nullptr;
  SANE_Status rc = m_pLibrary->api.open(name.c_str(), &handle);
  // Success with a null handle is treated as an I/O error, so a CSaneDevice is made only with a
  // handle it can close. *out is left alone on failure.
  if (rc != SANE_STATUS_GOOD || !handle) return rc == SANE_STATUS_GOOD ? ScanStatus::kIoError : StatusFromSane(rc);
  *out = std::make_unique<CSaneDevice>(m_pLibrary, m_pLibrary->api, handle);
  return ScanStatus::kGood;
}

}  // namespace vuvoze::scan
