#include "images/image_files.h"

#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "images/image_messages.h"
#include "images/image_ops.h"
#include "images/tiff_file.h"
#include "platform/core/files.h"

namespace vuvoze {
namespace {

ThresholdAsker g_thresholdAsker;

// Makes a page bilevel for the readers that promise bilevel pages: a grey page is thresholded
// at its automatic threshold, which `ask` lets the user change. False for other types.
bool MakeBilevel(EngineImage* page, bool ask) {
  const int type = ImgGetPixelType(page);
  if (type == kPixBilevel) return true;
  if (type != kPixGrey8) return false;
  int threshold = AutoThreshold(page);
  if (ask && g_thresholdAsker) {
    int chosen = threshold;
    if (g_thresholdAsker(*page, &chosen) && chosen >= 0 && chosen <= 255) threshold = chosen;
  }
  EngineImage bw;
  if (ThresholdImage(&bw, page, threshold) != kImgOk) return false;
  *page = std::move(bw);
  return true;
}

ShellPtr ReadTiffPages(std::span<const uint8_t> file, bool bilevel, bool ask, int* format) {
  TiffPtr tiff = OpenTiffForReadMemory(file);
  if (!tiff) return nullptr;
  int compression = 0;
  GetTiffCompression(tiff.get(), &compression);
  if (format) *format = compression;
  ShellPtr shell = NewShell();
  if (!shell) return nullptr;
  for (;;) {
    EngineImage page;
    if (LoadTIFF(tiff.get(), &page) != kImgOk) return nullptr;
    if (bilevel && !MakeBilevel(&page, ask)) return nullptr;
    if (PutInShell(shell.get(), &page) != kImgOk) return nullptr;
    const int next = NextTIFFImage(tiff.get());
    if (next == 0) break;
    if (next < 0) return nullptr;
  }
  if (CloseTiff(tiff.get()) != kImgOk) return nullptr;
  return shell;
}

bool ReadFile(const std::filesystem::path& path, std::string& bytes) {
  std::error_code ec;
  const uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec || size > kMaxImageFileBytes) {
    PrintMessage("LoadImageFile", 2, "%s: not a readable image file", path.c_str());
    return false;
  }
  try {
    return files::ReadWholeFile(path, bytes, ec);
  } catch (const std::bad_alloc&) {
    return false;
  }
}

std::span<const uint8_t> AsBytes(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

bool TiffCompressionOfFormat(int format, int* compression) {
  switch (format) {
    case kFormatTiffNone:
    case kFormatTiffNoneAlt:
      *compression = kTiffCompressionNone;
      return true;
    case kFormatTiffG4:
    case kFormatTiffG4Alt:
      *compression = kTiffCompressionG4;
      return true;
    case kFormatTiffPackBits:
    case kFormatTiffPackBitsAlt:
      *compression = kTiffCompressionPackBits;
      return true;
    default:
      return false;
  }
}

// Writes the pages as one TIFF file through a temporary file; the first failing page's code,
// -1 when the file cannot be created.
int WriteTiffPages(const std::filesystem::path& path, std::span<const EngineImage* const> pages, int compression) {
  int rc = kImgFailed;
  std::error_code ec;
  const bool saved = files::SaveFileAtomically(
      path,
      [&](std::FILE* f) {
        TiffPtr tiff = OpenTiffForWrite(f, path.c_str());
        if (!tiff) return false;
        for (const EngineImage* page : pages) {
          rc = CompressTIFF(page, tiff.get(), compression);
          if (rc == kImgOk) rc = WriteTiffDirectory(tiff.get());
          if (rc != kImgOk) return false;
        }
        rc = CloseTiff(tiff.get());
        return rc == kImgOk;
      },
      ec);
  if (saved) return kImgOk;
  PrintMessage("SaveImageShell", 1, "%s not saved: %s", path.c_str(), ec.message().c_str());
  return rc;
}

int SavePages(const std::filesystem::path& path, std::span<const EngineImage* const> pages, int format) {
  SetTiffSoftwareText(kTiffSoftwareName);
  int compression = 0;
  const bool tiff = TiffCompressionOfFormat(format, &compression);
  if ((!tiff && format != kFormatBmp) || path.empty() || pages.empty()) return kImgBadArgument;
  for (const EngineImage* page : pages)
    if (!page || !page->dib) return kImgBadArgument;
  if (tiff) return WriteTiffPages(path, pages, compression);
  std::error_code ec;
  const EngineImage* first = pages.front();
  return files::SaveFileAtomically(
             path, [&](std::FILE* f) { return WriteBmp(f, first); }, ec)
             ? kImgOk
             : kImgBmpNotWritten;
}

}  // namespace

ShellPtr LoadImageBuffer(std::span<const uint8_t> file, bool bilevel, bool ask, int* format) {
  if (ShellPtr bmp = ReadBmp(file, bilevel, format)) return bmp;
  return ReadTiffPages(file, bilevel, ask, format);
}

ShellPtr LoadImageFile(const std::filesystem::path& path, int* format) {
  std::string bytes;
  if (!ReadFile(path, bytes)) return nullptr;
  return LoadImageBuffer(AsBytes(bytes), false, false, format);
}

ShellPtr LoadImageFileEx(const std::filesystem::path& path, bool ask, int* format) {
  std::string bytes;
  if (!ReadFile(path, bytes)) return nullptr;
  return LoadImageBuffer(AsBytes(bytes), true, ask, format);
}

ShellPtr LoadTiffPagesBilevel(const std::filesystem::path& path, bool ask) {
  std::string bytes;
  if (!ReadFile(path, bytes)) return nullptr;
  return ReadTiffPages(AsBytes(bytes), true, ask, nullptr);
}

int SaveImageShell(const std::filesystem::path& path, const ImageShell* shell, int format) {
  if (!shell || shell->count < 1) return kImgBadArgument;
  std::vector<const EngineImage*> pages;
  for (int i = 0; i < shell->count; ++i) pages.push_back(GetListItem(shell, i));
  return SavePages(path, pages, format);
}

int SaveImages(const std::filesystem::path& path, std::span<const EngineImage* const> images, int format) {
  return SavePages(path, images, format);
}

int SaveImageFile(const std::filesystem::path& path, const EngineImage* img, int format) {
  SetTiffSoftwareText(kTiffSoftwareName);
  if (path.empty() || !img || !img->dib) return kImgBadArgument;
  const EngineImage* pages[] = {img};
  const int rc = WriteTiffPages(path, pages, format == kFormatTiffNoneAlt ? kTiffCompressionNone : kTiffCompressionG4);
  return rc == kImgFailed ? kImgTiffError : rc;
}

int GetImageFilePageCount(const std::filesystem::path& path, int* count) {
  if (count) *count = 0;
  int format = 0;
  ShellPtr shell = LoadImageFileEx(path, false, &format);
  if (format == kFormatBmpCompressed) return kImgCompressedBmp;
  if (!shell) return kImgFailed;
  if (count) *count = shell->count;
  return kImgOk;
}

ThresholdAsker SetThresholdAsker(ThresholdAsker asker) {
  ThresholdAsker previous = std::move(g_thresholdAsker);
  g_thresholdAsker = std::move(asker);
  return previous;
}

}  // namespace vuvoze
