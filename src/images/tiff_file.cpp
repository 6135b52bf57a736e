/*
 * Reads and writes 1-bit and 8-bit grey TIFF pages through a libtiff bound at run time by a table
 * of function pointers. An open function builds a handle and passes it to libtiff as error-handler
 * data and, for memory or descriptor access, as client data too. Operations that decode, encode or
 * move between pages first arm a trap; libtiff's error callbacks trip it, so an error that libtiff
 * merely reports still becomes a return code. Reading goes from page info to pixel rows to the
 * next directory. Writing sets tags, writes rows, ends the directory and then closes, which
 * flushes what is left.
 */
#include "images/tiff_file.h"

#include <tiffio.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

#include "images/image_messages.h"
#include "images/image_ops.h"
#include "platform/core/library_symbols.h"

namespace vuvoze {
namespace {

// Largest single block libtiff may allocate while decoding one file (its strip buffers).
constexpr tmsize_t kTiffMaxSingleAlloc = tmsize_t(256) << 20;
// Longest software text in characters; the buffer that holds it has one byte more for the
// terminator.
constexpr size_t kSoftwareTextMax = 256;
// Resolutions outside (0, kMaxTiffDpi] are treated as absent.
constexpr double kMaxTiffDpi = 100000.0;
constexpr double kCentimetresPerInch = 2.54;
// With ResolutionUnit "none" the page is taken to be 4 inches wide, the designed guess.
constexpr int kUnitlessPageInches = 4;

// libtiff is loaded when the first TIFF file is opened, not at start-up: it brings seven
// libraries of codecs with it (JPEG, WebP, JBIG, LERC, deflate, LZMA, zstd) whose loading every
// start paid, while a session that opens no page image needs none of them.
constexpr const char* kTiffLibrary = "libtiff.so.6";

// The types come from tiffio.h through decltype, so calls through the table are checked against
// the real prototypes. A new entry point needs a member here and a matching line in
// LoadTiffLibrary; without that line the pointer is never bound.
struct TiffApi {
  decltype(&TIFFOpenOptionsAlloc) OpenOptionsAlloc;
  decltype(&TIFFOpenOptionsSetErrorHandlerExtR) OpenOptionsSetErrorHandlerExtR;
  decltype(&TIFFOpenOptionsSetWarningHandlerExtR) OpenOptionsSetWarningHandlerExtR;
  decltype(&TIFFOpenOptionsSetMaxSingleMemAlloc) OpenOptionsSetMaxSingleMemAlloc;
  decltype(&TIFFOpenOptionsFree) OpenOptionsFree;
  decltype(&TIFFClientOpenExt) ClientOpenExt;
  decltype(&TIFFOpenExt) OpenExt;
  decltype(&TIFFClientdata) Clientdata;
  decltype(&TIFFIsBigTIFF) IsBigTIFF;
  decltype(&TIFFCurrentDirOffset) CurrentDirOffset;
  decltype(&TIFFGetSizeProc) GetSizeProc;
  decltype(&TIFFGetSeekProc) GetSeekProc;
  decltype(&TIFFGetReadProc) GetReadProc;
  decltype(&TIFFIsByteSwapped) IsByteSwapped;
  decltype(&TIFFSwabLong8) SwabLong8;
  decltype(&TIFFSwabShort) SwabShort;
  decltype(&TIFFGetField) GetField;
  decltype(&TIFFGetFieldDefaulted) GetFieldDefaulted;
  decltype(&TIFFClose) Close;
  decltype(&TIFFLastDirectory) LastDirectory;
  decltype(&TIFFReadDirectory) ReadDirectory;
  decltype(&TIFFIsTiled) IsTiled;
  decltype(&TIFFCurrentDirectory) CurrentDirectory;
  decltype(&TIFFSetDirectory) SetDirectory;
  decltype(&TIFFReadScanline) ReadScanline;
  decltype(&TIFFSetField) SetField;
  decltype(&TIFFWriteScanline) WriteScanline;
  decltype(&TIFFWriteDirectory) WriteDirectory;
  decltype(&TIFFSetErrorHandler) SetErrorHandler;
  decltype(&TIFFSetWarningHandler) SetWarningHandler;
  decltype(&TIFFScanlineSize64) ScanlineSize64;
};

// The library's entry points, loaded once (the table never changes afterwards); null when the
// library or one of its entry points is missing.
const TiffApi* LoadTiffLibrary() {
  // Initialising a function-local static is thread-safe and happens once, so concurrent first
  // calls share one load. A null result is kept as well: a failed load is not tried again during
  // the process.
  static const TiffApi* const api = LoadLibraryTable<TiffApi>(kTiffLibrary, [](void* library, TiffApi& table) {
    // The chain stops at the first symbol that cannot be bound and yields false, so a library
    // lacking one entry point is refused as a whole rather than failing later at a call.
    return BindLibrarySymbol(library, "TIFFOpenOptionsAlloc", &table.OpenOptionsAlloc) &&
           BindLibrarySymbol(library, "TIFFOpenOptionsSetErrorHandlerExtR", &table.OpenOptionsSetErrorHandlerExtR) &&
           BindLibrarySymbol(library, "TIFFOpenOptionsSetWarningHandlerExtR",
                             &table.OpenOptionsSetWarningHandlerExtR) &&
           BindLibrarySymbol(library, "TIFFOpenOptionsSetMaxSingleMemAlloc", &table.OpenOptionsSetMaxSingleMemAlloc) &&
           BindLibrarySymbol(library, "TIFFOpenOptionsFree", &table.OpenOptionsFree) &&
           BindLibrarySymbol(library, "TIFFClientOpenExt", &table.ClientOpenExt) &&
           BindLibrarySymbol(library, "TIFFOpenExt", &table.OpenExt) &&
           BindLibrarySymbol(library, "TIFFClientdata", &table.Clientdata) &&
           BindLibrarySymbol(library, "TIFFIsBigTIFF", &table.IsBigTIFF) &&
           BindLibrarySymbol(library, "TIFFCurrentDirOffset", &table.CurrentDirOffset) &&
           BindLibrarySymbol(library, "TIFFGetSizeProc", &table.GetSizeProc) &&
           BindLibrarySymbol(library, "TIFFGetSeekProc", &table.GetSeekProc) &&
           BindLibrarySymbol(library, "TIFFGetReadProc", &table.GetReadProc) &&
           BindLibrarySymbol(library, "TIFFIsByteSwapped", &table.IsByteSwapped) &&
           BindLibrarySymbol(library, "TIFFSwabLong8", &table.SwabLong8) &&
           BindLibrarySymbol(library, "TIFFSwabShort", &table.SwabShort) &&
           BindLibrarySymbol(library, "TIFFGetField", &table.GetField) &&
           BindLibrarySymbol(library, "TIFFGetFieldDefaulted", &table.GetFieldDefaulted) &&
           BindLibrarySymbol(library, "TIFFClose", &table.Close) &&
           BindLibrarySymbol(library, "TIFFLastDirectory", &table.LastDirectory) &&
           BindLibrarySymbol(library, "TIFFReadDirectory", &table.ReadDirectory) &&
           BindLibrarySymbol(library, "TIFFIsTiled", &table.IsTiled) &&
           BindLibrarySymbol(library, "TIFFCurrentDirectory", &table.CurrentDirectory) &&
           BindLibrarySymbol(library, "TIFFSetDirectory", &table.SetDirectory) &&
           BindLibrarySymbol(library, "TIFFReadScanline", &table.ReadScanline) &&
           BindLibrarySymbol(library, "TIFFSetField", &table.SetField) &&
           BindLibrarySymbol(library, "TIFFWriteScanline", &table.WriteScanline) &&
           BindLibrarySymbol(library, "TIFFWriteDirectory", &table.WriteDirectory) &&
           BindLibrarySymbol(library, "TIFFSetErrorHandler", &table.SetErrorHandler) &&
           BindLibrarySymbol(library, "TIFFSetWarningHandler", &table.SetWarningHandler) &&
           BindLibrarySymbol(library, "TIFFScanlineSize64", &table.ScanlineSize64);
  });
  return api;
}

// Only reached with a file open, or after TiffLibraryReady said yes: the table is there.
const TiffApi& Lib() { return *LoadTiffLibrary(); }

// One flag per thread, because the process-wide handlers get no handle to mark. An error raised on
// one thread therefore does not fail an operation running on another.
thread_local bool t_globalTiffError = false;
// Shared by the whole process: SetTiffSoftwareText replaces it and CompressTIFF copies it into the
// software tag of each page it writes.
char g_softwareText[kSoftwareTextMax + 1] = " TIFFCOMMENT ";

void Report(int level, const char* module, const char* format, va_list args) {
  // Longer messages are cut to 1023 characters. The finished text goes on as an argument of "%s",
  // so a percent sign in it, from a file name for instance, is not taken as a format.
  char text[1024];
  std::vsnprintf(text, sizeof text, format, args);
  PrintMessage(module, level, "%s", text);
}

// The user pointer is the handle given in NewOptions. Returning 1 tells libtiff the message is
// dealt with, which keeps it from also calling the process-wide handler and printing the message
// twice.
int HandleError(TIFF*, void* user, const char* module, const char* format, va_list args) {
  static_cast<TiffHandle*>(user)->failed = true;
  Report(1, module, format, args);
  return 1;
}

// Warnings are printed at level 2 and leave the failed flag alone, so a page with odd but readable
// tags still loads.
int HandleWarning(TIFF*, void*, const char* module, const char* format, va_list args) {
  Report(2, module, format, args);
  return 1;
}

// Errors raised without a file (before one is open, or by code of libtiff that does not name
// the file) reach the process-wide handlers.
void GlobalError(const char* module, const char* format, va_list args) {
  // Trap::Failed reads this flag along with the handle's own, so an error without a file still
  // fails the operation in progress on this thread.
  t_globalTiffError = true;
  Report(1, module, format, args);
}

void GlobalWarning(const char* module, const char* format, va_list args) { Report(2, module, format, args); }

// Loads libtiff on first use and installs its process-wide handlers; false (with a message)
// when the library cannot be loaded, so that no TIFF file can be opened.
bool TiffLibraryReady() {
  // This test must come before any use of Lib(), which dereferences the table without checking it.
  if (!LoadTiffLibrary()) {
    PrintMessage("TIFF", 1, "the TIFF library (%s) could not be loaded", kTiffLibrary);
    return false;
  }
  static std::once_flag once;
  // The handlers are global to libtiff, so they are installed once even when several threads open
  // their first file together.
  std::call_once(once, [] {
    Lib().SetErrorHandler(GlobalError);
    Lib().SetWarningHandler(GlobalWarning);
  });
  return true;
}

// Arms the trap of a handle for one operation.
class Trap {
 public:
  // Clears both flags, so an error left by an earlier call cannot fail this one. For the same
  // reason, arming a second trap on the thread wipes what the first had caught; a function that
  // calls another trapping function should arm its own afterwards, as LoadTIFF does.
  explicit Trap(TiffHandle* h) : m_h(h) {
    m_h->failed = false;
    t_globalTiffError = false;
  }
  bool Failed() const { return m_h->failed || t_globalTiffError; }

 private:
  TiffHandle* m_h;
};

// Builds the open options that tie libtiff's messages to one handle and cap its single
// allocations. The caller frees them after the open call; null means they could not be allocated.
TIFFOpenOptions* NewOptions(TiffHandle* h) {
  TIFFOpenOptions* opts = Lib().OpenOptionsAlloc();
  if (!opts) return nullptr;
  // libtiff keeps this raw pointer for as long as the file is open, so the handle must stay at the
  // same address until the close. Moving the owning TiffPtr is harmless, since the object it
  // points to does not move.
  Lib().OpenOptionsSetErrorHandlerExtR(opts, HandleError, h);
  Lib().OpenOptionsSetWarningHandlerExtR(opts, HandleWarning, h);
  Lib().OpenOptionsSetMaxSingleMemAlloc(opts, kTiffMaxSingleAlloc);
  return opts;
}

// Client procedures over bytes in memory (reading) or a file descriptor (writing).
TiffHandle* Self(thandle_t h) { return static_cast<TiffHandle*>(h); }

tmsize_t MemRead(thandle_t h, void* buf, tmsize_t size) {
  TiffHandle* t = Self(h);
  // At or past the end this returns 0 bytes, which libtiff sees as a short read. The test also
  // keeps the subtraction below from wrapping when a seek has gone beyond the data.
  if (size < 0 || t->memoryPos >= t->memory.size()) return 0;
  uint64_t n = std::min<uint64_t>(uint64_t(size), t->memory.size() - t->memoryPos);
  std::memcpy(buf, t->memory.data() + t->memoryPos, size_t(n));
  t->memoryPos += n;
  return tmsize_t(n);
}
// Memory handles are for reading; -1 makes any write attempt an error.
tmsize_t MemWrite(thandle_t, void*, tmsize_t) { return -1; }
toff_t MemSeek(thandle_t h, toff_t off, int whence) {
  TiffHandle* t = Self(h);
  uint64_t base = whence == SEEK_CUR ? t->memoryPos : whence == SEEK_END ? t->memory.size() : 0;
  // Refuses a sum that would wrap past 64 bits. A position beyond the end is accepted here, as
  // with lseek, and MemRead then delivers nothing.
  if (off > UINT64_MAX - base) return toff_t(-1);
  t->memoryPos = base + off;
  return t->memoryPos;
}
toff_t MemSize(thandle_t h) { return Self(h)->memory.size(); }

tmsize_t FdRead(thandle_t h, void* buf, tmsize_t size) { return ::read(Self(h)->fd, buf, size_t(size)); }
tmsize_t FdWrite(thandle_t h, void* buf, tmsize_t size) {
  const char* p = static_cast<const char*>(buf);
  tmsize_t done = 0;
  // write may take fewer bytes than asked, so the loop continues from where it stopped. An error
  // or a write of 0 bytes gives -1 for the whole block, even when part of it is already in the
  // file.
  while (done < size) {
    ssize_t n = ::write(Self(h)->fd, p + done, size_t(size - done));
    if (n <= 0) return -1;
    done += n;
  }
  return done;
}
toff_t FdSeek(thandle_t h, toff_t off, int whence) { return toff_t(::lseek(Self(h)->fd, off_t(off), whence)); }
toff_t FdSize(thandle_t h) {
  struct stat st;
  // A failed fstat is reported as size 0.
  return ::fstat(Self(h)->fd, &st) == 0 ? toff_t(st.st_size) : 0;
}

// Closing the TIFF leaves the descriptor open: it belongs to the FILE that the caller of
// OpenTiffForWrite passed in and still has to close.
int NoClose(thandle_t) { return 0; }
// Returning 0 says that mapping is not available, so libtiff falls back on the read and seek
// procedures.
int NoMap(thandle_t, void**, toff_t*) { return 0; }
void NoUnmap(thandle_t, void*, toff_t) {}

// Common end of the memory and descriptor opens. It takes over the handle and gives it back on
// success; on failure it returns null and the handle is destroyed, which also closes a TIFF that
// opened but reported an error.
TiffPtr OpenClient(TiffPtr h, const char* name, const char* mode, TIFFReadWriteProc read, TIFFReadWriteProc write,
                   TIFFSeekProc seek, TIFFSizeProc size) {
  if (!TiffLibraryReady()) return nullptr;
  TIFFOpenOptions* opts = NewOptions(h.get());
  if (!opts) return nullptr;
  Trap trap(h.get());
  h->tif = Lib().ClientOpenExt(name, mode, h.get(), read, write, seek, NoClose, size, NoMap, NoUnmap, opts);
  // libtiff has copied the settings into the open TIFF by now, so the options can go whether or
  // not the open worked.
  Lib().OpenOptionsFree(opts);
  if (!h->tif || trap.Failed()) return nullptr;
  return h;
}

// True when the current directory's link to the next one lies inside the file. libtiff takes
// a link it cannot read for "no next page", which would make a file cut short there look
// complete, its last pages silently gone.
bool NextLinkInsideFile(TIFF* tif) {
  // The size, seek and read procedures are fetched from the TIFF itself, so the check works the
  // same for files libtiff opened by path and for bytes in memory.
  thandle_t client = Lib().Clientdata(tif);
  const bool big = Lib().IsBigTIFF(tif);
  const uint64_t dir = Lib().CurrentDirOffset(tif);
  const uint64_t size = Lib().GetSizeProc(tif)(client);
  uint64_t count = 0;
  if (big) {
    uint64_t n = 0;
    if (Lib().GetSeekProc(tif)(client, dir, SEEK_SET) != dir || Lib().GetReadProc(tif)(client, &n, 8) != 8)
      return false;
    // The count was read as raw bytes and needs swapping when the file's byte order differs from
    // the machine's.
    if (Lib().IsByteSwapped(tif)) Lib().SwabLong8(&n);
    count = n;
  } else {
    uint16_t n = 0;
    if (Lib().GetSeekProc(tif)(client, dir, SEEK_SET) != dir || Lib().GetReadProc(tif)(client, &n, 2) != 2)
      return false;
    if (Lib().IsByteSwapped(tif)) Lib().SwabShort(&n);
    count = n;
  }
  // A classic directory is a 2-byte count, 12 bytes per entry and a 4-byte link; BigTIFF uses 8,
  // 20 and 8. A classic directory at offset 8 with 10 entries ends at 8 + 2 + 120 + 4 = 134, so
  // the file must hold at least 134 bytes.
  const uint64_t entrySize = big ? 20 : 12, countSize = big ? 8 : 2, linkSize = big ? 8 : 4;
  // Keeps the multiplication below from overflowing on a nonsensical count; the end >= dir test
  // then catches a sum that wraps.
  if (count > (UINT64_MAX / 2) / entrySize) return false;
  const uint64_t end = dir + countSize + count * entrySize + linkSize;
  return end >= dir && end <= size;
}

int ToDpi(double v) {
  // Written as a negated comparison so that NaN also lands on the default, together with zero and
  // negative values. The lower bound of 0.5 is the smallest value that rounds to 1, so the result
  // is never 0.
  if (!(v >= 0.5) || v > kMaxTiffDpi) return kImgDefaultDpi;
  return int(std::lround(v));
}

// Works out whole dots per inch for both axes from the current directory's tags. A missing
// resolution counts as 0, which ToDpi turns into the default. With centimetres, 118.11 becomes
// 299.9994 and rounds to 300; a unitless page 1728 pixels wide with equal resolutions gets 1728 /
// 4 = 432 on both axes.
void ResolutionOf(TIFF* tif, uint32_t width, int* xdpi, int* ydpi) {
  float xres = 0.0f, yres = 0.0f;
  uint16_t unit = RESUNIT_INCH;
  if (!Lib().GetField(tif, TIFFTAG_XRESOLUTION, &xres)) xres = 0.0f;
  if (!Lib().GetField(tif, TIFFTAG_YRESOLUTION, &yres)) yres = 0.0f;
  Lib().GetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
  double x = xres, y = yres;
  if (unit == RESUNIT_NONE) {
    // Only the aspect ratio is known.
    y = double(width / kUnitlessPageInches);
    x = (xres > 0.0f && yres > 0.0f) ? y * xres / yres : y;
  } else if (unit == RESUNIT_CENTIMETER) {
    x *= kCentimetresPerInch;
    y *= kCentimetresPerInch;
  }
  *xdpi = ToDpi(x);
  *ydpi = ToDpi(y);
}

}  // namespace

// Closes a TIFF that CloseTiff has not closed already. Errors from this late close are printed but
// reach no caller, so code that writes should use CloseTiff and check its result.
TiffHandle::~TiffHandle() {
  if (tif) {
    failed = false;
    Lib().Close(tif);
  }
}

TiffPtr OpenTiffForRead(const std::filesystem::path& path) {
  if (!TiffLibraryReady()) return nullptr;
  TiffPtr h(new TiffHandle);
  TIFFOpenOptions* opts = NewOptions(h.get());
  if (!opts) return nullptr;
  Trap trap(h.get());
  // "m": no memory mapping, so a file cut short behind our back gives an error, not a signal.
  h->tif = Lib().OpenExt(path.c_str(), "rm", opts);
  Lib().OpenOptionsFree(opts);
  // If the file opened but an error was reported, the handle's destructor closes it on the way
  // out.
  if (!h->tif || trap.Failed()) return nullptr;
  return h;
}

TiffPtr OpenTiffForReadMemory(std::span<const uint8_t> data) {
  TiffPtr h(new TiffHandle);
  h->memory = data;
  // The name serves libtiff's messages; no file of that name is opened.
  return OpenClient(std::move(h), "memory", "rm", MemRead, MemWrite, MemSeek, MemSize);
}

// Writes go straight to the descriptor, past the stdio buffer of the FILE. Anything the caller has
// buffered there should be flushed first, and the FILE must stay open until the TIFF is closed.
TiffPtr OpenTiffForWrite(std::FILE* file, const char* name) {
  if (!file) return nullptr;
  TiffPtr h(new TiffHandle);
  h->writeMode = 1;
  h->fd = ::fileno(file);
  if (h->fd < 0) return nullptr;
  return OpenClient(std::move(h), name ? name : "file", "w", FdRead, FdWrite, FdSeek, FdSize);
}

// Moves to the next directory and returns 1, or returns 0 when the current page is the last one;
// anything else is an error code.
int NextTIFFImage(TiffHandle* handle) {
  if (!handle || !handle->tif) return kImgBadArgument;
  if (handle->writeMode) {
    PrintMessage("NextTIFFImage", 1, "fichier TIFF pas en lecture");
    return kImgBadArgument;
  }
  Trap trap(handle);
  // Asked before reading on, because ReadDirectory returns 0 both at the end of the file and on
  // failure. Here the end is known beforehand, so a 0 from ReadDirectory can be treated as an
  // error.
  if (Lib().LastDirectory(handle->tif)) {
    if (NextLinkInsideFile(handle->tif)) return 0;
    PrintMessage("NextTIFFImage", 1, "The file ends inside a page directory; it was cut short");
    return kImgTiffError;
  }
  const int read = Lib().ReadDirectory(handle->tif);
  if (!read || trap.Failed()) return kImgTiffError;
  return 1;
}

// For a file being written, closing flushes pending data and can fail, for instance on a full
// disk, so the result matters.
int CloseTiff(TiffHandle* handle) {
  if (!handle || !handle->tif) return kImgBadArgument;
  Trap trap(handle);
  Lib().Close(handle->tif);
  // Keeps the destructor from closing the same TIFF again, and makes later calls with this handle
  // return kImgBadArgument.
  handle->tif = nullptr;
  return trap.Failed() ? kImgTiffError : kImgOk;
}

// Accepts handles open for reading or writing. The initial value stands when libtiff supplies
// none.
int GetTiffCompression(TiffHandle* handle, int* code) {
  if (!handle || !handle->tif || !code) return kImgBadArgument;
  uint16_t compression = COMPRESSION_NONE;
  Lib().GetFieldDefaulted(handle->tif, TIFFTAG_COMPRESSION, &compression);
  *code = compression;
  return kImgOk;
}

// Checks the current page and describes it without decoding pixels. The info structure is filled
// after all checks have passed, so on an error it keeps its former contents.
int ReadTiffPageInfo(TiffHandle* handle, TiffPageInfo* info) {
  if (!handle || !handle->tif || handle->writeMode || !info) return kImgBadArgument;
  TIFF* tif = handle->tif;
  Trap trap(handle);
  uint32_t width = 0, height = 0;
  // These initial values matter where a tag may be missing: GetField leaves its variable untouched
  // then, so a page without a photometric tag is treated as min-is-white.
  uint16_t photometric = PHOTOMETRIC_MINISWHITE, bitsPerSample = 1, samplesPerPixel = 1, orientation = 1;
  if (!Lib().GetField(tif, TIFFTAG_IMAGEWIDTH, &width) || !Lib().GetField(tif, TIFFTAG_IMAGELENGTH, &height)) {
    PrintMessage("LoadTIFF", 1, "Page without width or height");
    return kImgTiffError;
  }
  Lib().GetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
  if (!Lib().GetField(tif, TIFFTAG_BITSPERSAMPLE, &bitsPerSample)) bitsPerSample = 1;
  Lib().GetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samplesPerPixel);
  Lib().GetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);

  // One sample of 1 or 8 bits is what the row loop in LoadTIFF can store directly; colour and
  // 16-bit pages stop here.
  if ((bitsPerSample != 1 && bitsPerSample != 8) || samplesPerPixel != 1) {
    PrintMessage("LoadTIFF", 1, "Image N&B et 256 niveaux de gris seulement\n");
    return kImgBadArgument;
  }
  if (photometric != PHOTOMETRIC_MINISWHITE && photometric != PHOTOMETRIC_MINISBLACK) {
    PrintMessage("LoadTIFF", 1, "Unsupported photometric interpretation %u (colour or palette page)",
                 unsigned(photometric));
    return kImgBadArgument;
  }
  // Tiled pages cannot be read with ReadScanline, which LoadTIFF relies on.
  if (Lib().IsTiled(tif)) {
    PrintMessage("LoadTIFF", 1, "Tiled pages are not supported");
    return kImgBadArgument;
  }
  // Bounding the size here makes LoadTIFF's casts of width and height to int lossless and limits
  // what it asks ImgInit for.
  if (width < 1 || height < 1 || width > uint32_t(kImgMaxDimension) || height > uint32_t(kImgMaxDimension)) {
    PrintMessage("LoadTIFF", 1, "Page of %u x %u pixels is outside the supported size", unsigned(width),
                 unsigned(height));
    return kImgBadArgument;
  }
  if (trap.Failed()) return kImgTiffError;
  info->width = width;
  info->height = height;
  info->type = bitsPerSample == 1 ? kPixBilevel : kPixGrey8;
  info->photometric = photometric;
  info->orientation = orientation;
  ResolutionOf(tif, width, &info->xDpi, &info->yDpi);
  return kImgOk;
}

// Page indexes start at 0. A request for the page already current returns at once, without reading
// its directory again.
int GoToTiffPage(TiffHandle* handle, int index) {
  if (!handle || !handle->tif || handle->writeMode || index < 0) return kImgBadArgument;
  if (Lib().CurrentDirectory(handle->tif) == tdir_t(index)) return kImgOk;
  Trap trap(handle);
  if (!Lib().SetDirectory(handle->tif, tdir_t(index)) || trap.Failed()) return kImgTiffError;
  return kImgOk;
}

// Decodes the current page into img. ReadTiffPageInfo checks the page first; once ImgInit has
// succeeded, the error exits free the pixel data again, so the caller is not left with a
// half-filled image.
int LoadTIFF(TiffHandle* handle, EngineImage* img) {
  if (!handle || !handle->tif || handle->writeMode || !img) return kImgBadArgument;
  TiffPageInfo info;
  if (const int rc = ReadTiffPageInfo(handle, &info); rc != kImgOk) return rc;
  TIFF* tif = handle->tif;
  // Armed after ReadTiffPageInfo, which has armed and tested a trap of its own.
  Trap trap(handle);
  const uint32_t width = info.width, height = info.height;
  const uint16_t photometric = info.photometric, orientation = info.orientation;
  const int xdpi = info.xDpi, ydpi = info.yDpi;

  const int type = info.type;
  int rc = ImgInit(img, int(height), int(width), type);
  if (rc != kImgOk) return rc;
  ImgSetXDpi(img, xdpi);
  ImgSetYDpi(img, ydpi);
  // ReadScanline writes a full decoded line straight into the image row, so a line longer than the
  // stride would run over the next row or past the end of the pixels.
  if (Lib().ScanlineSize64(tif) > uint64_t(img->stride) || trap.Failed()) {
    FreeImageData(img);
    return kImgTiffError;
  }
  const bool bottomUp = orientation == ORIENTATION_BOTLEFT;
  // Other orientations give a warning, and their rows are stored in file order without turning.
  if (orientation != ORIENTATION_TOPLEFT && !bottomUp) {
    PrintMessage("LoadTIFF", 2, "Orientation non geree: %d", int(orientation));
  }
  for (uint32_t i = 0; i < height; ++i) {
    // File rows are read in ascending order, as compressed strips require, and the flip is made in
    // the destination: with a height of 100, file row 0 goes to image row 99.
    uint8_t* row = ImgGetRow(img, int(bottomUp ? height - 1 - i : i));
    if (Lib().ReadScanline(tif, row, i, 0) < 0 || trap.Failed()) {
      FreeImageData(img);
      return kImgTiffError;
    }
  }
  // The engine's polarity: a set bit is black, grey 0 is black.
  if ((type == kPixBilevel && photometric == PHOTOMETRIC_MINISBLACK) ||
      (type == kPixGrey8 && photometric == PHOTOMETRIC_MINISWHITE)) {
    Invert(img);
  }
  return kImgOk;
}

// Writes one page's tags and pixel rows. The directory itself is written by WriteTiffDirectory, to
// be called after this and before the next page's CompressTIFF.
int CompressTIFF(const EngineImage* img, TiffHandle* handle, int compression) {
  if (!handle || !handle->tif || !handle->writeMode) return kImgBadArgument;
  const int type = ImgGetPixelType(img);
  if (type != kPixBilevel && type != kPixGrey8) {
    PrintMessage("CompressTIFF", 1, "Ne gere pas ce type d'image");
    return kImgBadArgument;
  }
  TIFF* tif = handle->tif;
  Trap trap(handle);
  const int w = ImgGetWidth(img), h = ImgGetHeight(img);
  // The layout tags have to be set before the first WriteScanline, since libtiff fixes the strip
  // layout and the codec from them at that point.
  Lib().SetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(w));
  Lib().SetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(h));
  Lib().SetField(tif, TIFFTAG_COMPRESSION, uint16_t(compression));
  Lib().SetField(tif, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
  Lib().SetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(1));
  Lib().SetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(type == kPixBilevel ? 1 : 8));
  // The photometric tag is chosen to match the engine's own polarity, so rows are written without
  // inversion; LoadTIFF does not invert either for these two combinations.
  Lib().SetField(tif, TIFFTAG_PHOTOMETRIC,
                 uint16_t(type == kPixBilevel ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_MINISBLACK));
  // The whole page goes into a single strip.
  Lib().SetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(h));
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[64];
  // The form the TIFF standard lays down for DateTime, in local time: 19 characters and a
  // terminator.
  std::snprintf(stamp, sizeof stamp, "%04d:%02d:%02d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  Lib().SetField(tif, TIFFTAG_DATETIME, stamp);
  Lib().SetField(tif, TIFFTAG_SOFTWARE, g_softwareText);
  const int xdpi = ImgGetXDpi(img), ydpi = ImgGetYDpi(img);
  // Resolutions are written as a pair or not at all. No unit tag is set: its default is the inch,
  // which ResolutionOf also obtains through GetFieldDefaulted.
  if (xdpi != 0 && ydpi != 0) {
    Lib().SetField(tif, TIFFTAG_XRESOLUTION, float(xdpi));
    Lib().SetField(tif, TIFFTAG_YRESOLUTION, float(ydpi));
  }
  // Results of the SetField calls are not looked at one by one; a value libtiff rejects trips the
  // trap, and the page stops before any pixel is written.
  if (trap.Failed()) return kImgTiffError;
  // libtiff's codecs take a writable buffer; each row goes through a scratch copy with the
  // fill bits cleared, so the image itself is never touched and files are reproducible.
  const size_t rowBytes = type == kPixBilevel ? size_t((w + 7) / 8) : size_t(w);
  std::vector<uint8_t> scratch(size_t(img->stride));
  for (int y = 0; y < h; ++y) {
    std::memcpy(scratch.data(), ImgGetRow(img, y), rowBytes);
    // In a bilevel row whose width is no multiple of 8, the last byte is partly fill: 10 pixels
    // take (10 + 7) / 8 = 2 bytes, of which the second holds 2 pixels.
    if (type == kPixBilevel) scratch[rowBytes - 1] &= LastByteMask(w);
    if (Lib().WriteScanline(tif, scratch.data(), uint32_t(y), 0) < 0 || trap.Failed()) return kImgTiffError;
  }
  return kImgOk;
}

// Ends the page begun by CompressTIFF and leaves libtiff with a fresh directory for the next one.
int WriteTiffDirectory(TiffHandle* handle) {
  if (!handle || !handle->tif || !handle->writeMode) return kImgBadArgument;
  Trap trap(handle);
  if (!Lib().WriteDirectory(handle->tif) || trap.Failed()) return kImgTiffError;
  return kImgOk;
}

void SetTiffSoftwareText(const char* text) {
  // Text beyond 256 characters is cut, and null gives an empty text. The change applies to pages
  // compressed afterwards.
  std::snprintf(g_softwareText, sizeof g_softwareText, "%s", text ? text : "");
}

}  // namespace vuvoze
