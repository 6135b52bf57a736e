#pragma once
// TIFF pages through libtiff.
//
// Every operation that calls libtiff first arms the trap of its handle: libtiff's error
// handler for that file sets the handle's `failed` flag (and reports the message at level 1,
// warnings at level 2) and returns; the operation then checks the flag and returns -5. Nothing
// jumps across C++ frames and nothing ends the process. Errors libtiff raises without a file
// (through its process-wide handler) set a per-thread flag that the same trap checks.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <span>

#include "images/engine_image.h"

struct tiff;  // libtiff's TIFF

namespace vuvoze {

// libtiff's values of the Compression tag that the library writes.
constexpr int kTiffCompressionNone = 1;
constexpr int kTiffCompressionG4 = 4;
constexpr int kTiffCompressionPackBits = 32773;

struct TiffHandle {
  tiff* tif = nullptr;
  int32_t writeMode = 0;  // 0 opened for reading, 1 for writing
  void* spare = nullptr;
  bool failed = false;  // set by libtiff's error handler since the trap was last armed

  // Where the file's bytes come from or go to (one of them).
  std::span<const uint8_t> memory;  // reading from memory
  uint64_t memoryPos = 0;
  int fd = -1;  // writing to a file the caller keeps open

  TiffHandle() = default;
  ~TiffHandle();  // closes a file still open, without reporting
  TiffHandle(const TiffHandle&) = delete;
  TiffHandle& operator=(const TiffHandle&) = delete;
};
using TiffPtr = std::unique_ptr<TiffHandle>;

// Opens a TIFF file for reading; its first page is current. Null when the file is missing or
// not a TIFF file libtiff can read (the reason reported at level 1).
TiffPtr OpenTiffForRead(const std::filesystem::path& path);
// The same over bytes in memory, which must outlive the handle.
TiffPtr OpenTiffForReadMemory(std::span<const uint8_t> data);
// Opens a new TIFF file for writing into `file` (open for reading and writing, empty). The
// handle writes through the file's descriptor and never closes it. Null on failure.
TiffPtr OpenTiffForWrite(std::FILE* file, const char* name);

// 1 when the next page became current, 0 at the last page, -4 for a handle opened for writing
// (message "fichier TIFF pas en lecture" at level 1) or null, -5 on a libtiff error.
int NextTIFFImage(TiffHandle* handle);
// Closes the file (a file written is completed here); 0, or -5 on a libtiff error.
int CloseTiff(TiffHandle* handle);
// What a page's tags say of it, read without its rows.
struct TiffPageInfo {
  uint32_t width = 0;
  uint32_t height = 0;
  int type = 0;  // kPixBilevel or kPixGrey8
  uint16_t photometric = 0;
  uint16_t orientation = 1;
  int xDpi = 0;  // the resolution the page is decoded with (see LoadTIFF)
  int yDpi = 0;
};
// Checks the current page's tags as LoadTIFF does, without reading a row or allocating: 0
// with *info set (its size, type and resolution as LoadTIFF would give them); the codes of LoadTIFF (-4, -5) for a page it would refuse.
int ReadTiffPageInfo(TiffHandle* handle, TiffPageInfo* info);
// Makes page `index` (0-based) current; 0, -4 for a bad argument, -5 when there is no such
// page or libtiff fails.
int GoToTiffPage(TiffHandle* handle, int index);
// Reads the current page into `img`: 1-bit pages as bilevel (set bit black whatever the
// page's photometric interpretation), 8-bit pages as grey8 (0 black). Orientation 4 pages are
// flipped; resolutions are derived from the page's tags (see the .cpp). 0; -4 for pages of
// other bit depths, several samples, other photometric interpretations, tiles or sizes past
// the library's limits (with a message at level 1, nothing allocated); -1 when memory runs
// out; -5 on a libtiff error (img left empty).
int LoadTIFF(TiffHandle* handle, EngineImage* img);
// Writes one page's tags and rows (bilevel as 1-bit WhiteIsZero, grey8 as 8-bit BlackIsZero,
// one strip) with the given Compression value. 0; -4 for other pixel types (message "Ne gere
// pas ce type d'image") or a handle not open for writing; -5 on a libtiff error.
int CompressTIFF(const EngineImage* img, TiffHandle* handle, int compression);
// Ends the current page of a file being written; 0 or -5.
int WriteTiffDirectory(TiffHandle* handle);
// The current page's Compression tag; 0, or -4 for a null handle.
int GetTiffCompression(TiffHandle* handle, int* code);

// The text every written page carries in its Software tag (at most 256 characters; longer
// texts are cut). " TIFFCOMMENT " until the first save sets the program's own.
void SetTiffSoftwareText(const char* text);

}  // namespace vuvoze
