/*
 * Loads the pages of an image file into one shell and saves pages as TIFF or BMP. The loaders open
 * a CImageFilePages, which checks headers and page sizes, and pass it to ReadAllPages, which
 * decodes page after page; one unreadable page makes the whole load null. The savers check their
 * arguments, then write through files::SaveFileAtomically with the TIFF or BMP writer as its
 * callback. A TIFF file gets every page given, a BMP file the first.
 */
#include "images/image_files.h"

#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "images/image_file_pages.h"
#include "images/image_messages.h"
#include "images/image_ops.h"
#include "images/tiff_file.h"
#include "platform/core/files.h"

namespace vuvoze {
namespace {

// Every page of the file decoded, in a shell; null when the file or a page cannot be read.
ShellPtr ReadAllPages(std::unique_ptr<CImageFilePages> pages, bool bilevel, bool ask) {
  if (!pages) return nullptr;
  ShellPtr shell = NewShell();
  if (!shell) return nullptr;
  for (int i = 0; i < pages->Count(); ++i) {
    ImagePtr page = pages->ReadPage(i, bilevel, ask);
    if (!page || PutInShell(shell.get(), page.get()) != kImgOk) return nullptr;
  }
  return shell;
}

// Two codes map to each compression. For any other code *compression keeps its value, and false
// sends SavePages to its BMP test.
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
          // The directory completes the page just compressed, so it has to come before the next
          // page's data.
          if (rc == kImgOk) rc = WriteTiffDirectory(tiff.get());
          if (rc != kImgOk) return false;
        }
        // Closing inside the callback lets an error in closing make the callback return false, as
        // a failed page does.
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
  // Every page is tested before the file is opened, so a null third page fails the save without
  // the first two being written.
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
  // OpenBytes keeps the bytes it is given, so they are copied and the caller's buffer need not
  // outlive the call.
  std::string bytes(reinterpret_cast<const char*>(file.data()), file.size());
  return ReadAllPages(CImageFilePages::OpenBytes(std::move(bytes), format, nullptr), bilevel, ask);
}

ShellPtr LoadImageFile(const std::filesystem::path& path, int* format) {
  return ReadAllPages(CImageFilePages::Open(path, format, nullptr), false, false);
}

ShellPtr LoadImageFileEx(const std::filesystem::path& path, bool ask, int* format) {
  return ReadAllPages(CImageFilePages::Open(path, format, nullptr), true, ask);
}

ShellPtr LoadTiffPagesBilevel(const std::filesystem::path& path, bool ask) {
  int format = 0;
  std::unique_ptr<CImageFilePages> pages = CImageFilePages::Open(path, &format, nullptr);
  // The format is reported even when opening fails. An uncompressed BMP file is turned away here
  // although ReadAllPages could decode it.
  if (format == kFormatBmp || format == kFormatBmpCompressed) return nullptr;
  return ReadAllPages(std::move(pages), true, ask);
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
  // Just kFormatTiffNoneAlt gives an uncompressed file; other codes, even kFormatTiffNone and
  // kFormatTiffPackBits, give Group 4.
  const int rc = WriteTiffPages(path, pages, format == kFormatTiffNoneAlt ? kTiffCompressionNone : kTiffCompressionG4);
  return rc == kImgFailed ? kImgTiffError : rc;
}

int GetImageFilePageCount(const std::filesystem::path& path, int* count) {
  if (count) *count = 0;
  int format = 0;
  std::unique_ptr<CImageFilePages> pages = CImageFilePages::Open(path, &format, nullptr);
  // Tested before the null check because a compressed bitmap also opens as null; in the other
  // order it would return the general kImgFailed.
  if (format == kFormatBmpCompressed) return kImgCompressedBmp;
  if (!pages) return kImgFailed;
  if (count) *count = pages->Count();
  return kImgOk;
}

}  // namespace vuvoze
