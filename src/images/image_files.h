#pragma once
// Image files: every page of a TIFF or BMP file into a shell, shells and images written as
// TIFF (uncompressed, CCITT Group 4, PackBits) or BMP, and the page count of a file.
//
// Format codes (an int): on saving a shell, 1 or 40 uncompressed TIFF, 4 or 262184 Group 4
// TIFF, 32773 or 65576 PackBits TIFF, 1024 a BMP of the first image; any other code is
// refused (-4). As reported by the readers: 1024 a BMP, 1025 a compressed BMP (not read),
// otherwise the Compression tag of a TIFF file's first page (1, 3 G3, 4 G4, 5 LZW, 32773 ...).
//
// Saving never destroys the old file before the new one is complete: the file is written
// under a temporary name in the same folder and renamed over the old one only when every page
// was written; a page that fails fails the whole save and the old file stays as it was.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>

#include "images/bmp_file.h"
#include "images/engine_image.h"

namespace vuvoze {

constexpr int kFormatTiffNone = 1;
constexpr int kFormatTiffNoneAlt = 40;
constexpr int kFormatTiffG4 = 4;
constexpr int kFormatTiffG4Alt = 262184;
constexpr int kFormatTiffPackBits = 32773;
constexpr int kFormatTiffPackBitsAlt = 65576;

// Files larger than this are not read (no page file comes near it).
constexpr uintmax_t kMaxImageFileBytes = uintmax_t(1) << 30;

// Every page as read (bilevel or grey8 pages from TIFF; any type from BMP), or null. *format
// gets the code of what was found (see above), also when the pages cannot be read.
ShellPtr LoadImageFile(const std::filesystem::path& path, int* format);
// Every page made bilevel: grey pages are thresholded at their AutoThreshold (with `ask`, the
// installed ThresholdAsker may change it for each grey TIFF page); a page of another type
// fails the whole read.
ShellPtr LoadImageFileEx(const std::filesystem::path& path, bool ask, int* format);
// LoadImageFileEx for TIFF files only.
ShellPtr LoadTiffPagesBilevel(const std::filesystem::path& path, bool ask);
// The readers over a file's bytes in memory (BMP first, then TIFF).
ShellPtr LoadImageBuffer(std::span<const uint8_t> file, bool bilevel, bool ask, int* format);

// 0; -1 when the file cannot be created; -2 when the BMP cannot be written; -4 for a code not
// in the table, a null or empty shell; -4 or -5 when a page cannot be written (nothing saved).
int SaveImageShell(const std::filesystem::path& path, const ImageShell* shell, int format);
// The same for an array of images; -4 for an empty path, no images or a null entry.
int SaveImages(const std::filesystem::path& path, std::span<const EngineImage* const> images, int format);
// One image as TIFF: uncompressed for code 40, CCITT Group 4 for every other code. 0, -5 when
// the file cannot be written, or the code of CompressTIFF.
int SaveImageFile(const std::filesystem::path& path, const EngineImage* img, int format);

// Reads every page (made bilevel) to count them: 0 with *count set; -2040 for a compressed
// BMP; -1 when the file cannot be read. *count is 0 unless the result is 0.
int GetImageFilePageCount(const std::filesystem::path& path, int* count);

// The Thresholding dialog: offered a grey page and the automatic threshold, it returns true
// with the threshold the user chose, false to keep the automatic one. None is installed until
// the dialog exists; then the automatic threshold is used.
using ThresholdAsker = std::function<bool(const EngineImage& page, int* threshold)>;
ThresholdAsker SetThresholdAsker(ThresholdAsker asker);

// The Software text that saving puts into TIFF pages.
constexpr const char* kTiffSoftwareName = "Vuvoze";

}  // namespace vuvoze
