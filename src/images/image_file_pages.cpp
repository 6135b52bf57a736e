#include "images/image_file_pages.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <span>
#include <system_error>
#include <utility>

#include "images/image_files.h"
#include "images/image_messages.h"
#include "images/image_ops.h"
#include "images/tiff_file.h"
#include "platform/core/files.h"
#include "platform/core/service_slot.h"
#include "platform/gfx/dib.h"

namespace vuvoze {
namespace {

// The Thresholding dialog, once the program installs it.
HookSlot<ThresholdAsker> g_thresholdAsker("ThresholdAsker");

constexpr size_t kBmpWidthOffset = 18;   // biWidth in the info header after the file header
constexpr size_t kBmpHeightOffset = 22;  // biHeight (negative for a top-down bitmap)
constexpr size_t kBmpSizeEnd = 26;

// Makes a page bilevel for the readers that promise bilevel pages: a grey page is thresholded
// at its automatic threshold, which `ask` lets the user change. False for other types.
bool MakeBilevel(EngineImage* page, bool ask) {
  const int type = ImgGetPixelType(page);
  if (type == kPixBilevel) return true;
  if (type != kPixGrey8) return false;
  int threshold = AutoThreshold(page);
  if (ask && g_thresholdAsker.Get()) {
    int chosen = threshold;
    if (g_thresholdAsker.Get()(*page, &chosen) && chosen >= 0 && chosen <= 255) threshold = chosen;
  }
  EngineImage bw;
  if (ThresholdImage(&bw, page, threshold) != kImgOk) return false;
  *page = std::move(bw);
  return true;
}

std::span<const uint8_t> AsBytes(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// Sets *reason and reports it among the library's diagnostics; false.
bool Refuse(std::string* reason, const std::string& why) {
  PrintMessage("ImageFilePages", 1, "%s", why.c_str());
  if (reason) *reason = why;
  return false;
}

std::string PixelText(uint64_t n) {
  char text[32];
  std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(n));
  return text;
}

// The page budget checked for one page of width x height; false with the reason.
bool PageWithinBudget(int index, uint64_t width, uint64_t height, std::string* reason) {
  if (width * height <= kMaxPagePixels) return true;
  return Refuse(reason, "page " + std::to_string(index + 1) + " is " + PixelText(width) + " x " + PixelText(height) +
                            " pixels, more than the " + PixelText(kMaxPagePixels) + " pixels a page may have");
}

// The header of a TIFF file: its byte order mark and version (42, or 43 for the large form),
// then the place of its first page directory (4 bytes at 4, or 8 bytes at 8 in the large form).
constexpr size_t kTiffHeaderBytes = 8;
constexpr size_t kBigTiffHeaderBytes = 16;
constexpr uint16_t kTiffVersion = 42;
constexpr uint16_t kBigTiffVersion = 43;
// A page directory: a count of entries, the entries, the place of the next directory.
constexpr uint64_t kTiffEntryBytes = 12, kBigTiffEntryBytes = 20;

uint64_t GetTiffValue(const uint8_t* p, int bytes, bool bigEndian) {
  uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= uint64_t(p[bigEndian ? bytes - 1 - i : i]) << (8 * i);
  return v;
}

// Why a file that begins as a TIFF file cannot be opened as one; empty when it does not begin
// as one (it is then neither of the files read).
std::string DamagedTiffReason(std::span<const uint8_t> file) {
  if (file.size() < 4) return {};
  const bool little = file[0] == 'I' && file[1] == 'I', big = file[0] == 'M' && file[1] == 'M';
  if (!little && !big) return {};
  const uint16_t version = uint16_t(GetTiffValue(file.data() + 2, 2, big));
  if (version != kTiffVersion && version != kBigTiffVersion) return {};
  const bool large = version == kBigTiffVersion;
  const std::string damaged = "it is a damaged TIFF file: ";
  const size_t headerBytes = large ? kBigTiffHeaderBytes : kTiffHeaderBytes;
  if (file.size() < headerBytes) return damaged + "it was cut short inside its header";
  const uint64_t first = large ? GetTiffValue(file.data() + 8, 8, big) : GetTiffValue(file.data() + 4, 4, big);
  const std::string where =
      "(at byte " + std::to_string(first) + " of a file of " + std::to_string(file.size()) + " bytes)";
  const int countBytes = large ? 8 : 2;
  if (first >= file.size() || file.size() - first < uint64_t(countBytes))
    return damaged + "it was cut short before its first page directory " + where;
  const uint64_t entries = GetTiffValue(file.data() + first, countBytes, big);
  const uint64_t directoryBytes =
      uint64_t(countBytes) + entries * (large ? kBigTiffEntryBytes : kTiffEntryBytes) + (large ? 8 : 4);
  if (file.size() - first < directoryBytes)
    return damaged + "it was cut short inside its first page directory " + where;
  return damaged + "its first page directory cannot be read " + where;
}

}  // namespace

CImageFilePages::~CImageFilePages() = default;

std::unique_ptr<CImageFilePages> CImageFilePages::Open(const std::filesystem::path& path, int* format,
                                                       std::string* reason) {
  std::string bytes;
  std::error_code ec;
  if (!files::ReadRegularFile(path, kMaxImageFileBytes, bytes, ec)) {
    Refuse(reason,
           ec == std::errc::file_too_large ? "the file is larger than an image file the program reads" : ec.message());
    return nullptr;
  }
  return OpenBytes(std::move(bytes), format, reason);
}

std::unique_ptr<CImageFilePages> CImageFilePages::OpenBytes(std::string bytes, int* format, std::string* reason) {
  std::unique_ptr<CImageFilePages> pages(new (std::nothrow) CImageFilePages);
  if (!pages) return nullptr;
  pages->m_pBytes = std::make_shared<const std::string>(std::move(bytes));
  if (!pages->Walk(format, reason)) return nullptr;
  return pages;
}

bool CImageFilePages::Walk(int* format, std::string* reason) {
  if (format) *format = kFormatBmp;
  auto headers = std::make_shared<std::vector<ImageFilePageHeader>>();
  m_pHeaders = headers;
  const std::span<const uint8_t> file = AsBytes(*m_pBytes);
  if (file.size() >= 2 && file[0] == 'B' && file[1] == 'M') {
    // A BMP file holds one page, its pixel rows in the file; its size is checked before the
    // reader checks the rest.
    if (file.size() >= kBmpSizeEnd) {
      const uint64_t width = GetLE32(file.data() + kBmpWidthOffset);
      const int32_t height = int32_t(GetLE32(file.data() + kBmpHeightOffset));
      if (!PageWithinBudget(0, width, uint64_t(height < 0 ? -int64_t(height) : height), reason)) return false;
    }
    int found = kFormatBmp;
    ShellPtr shell = ReadBmp(file, false, &found);
    if (format) *format = found;
    if (!shell || GetListCount(shell.get()) != 1) {
      return Refuse(reason, found == kFormatBmpCompressed ? "it is a compressed bitmap, which the program does not read"
                                                          : "it is not a bitmap the program reads");
    }
    const EngineImage* page = GetListItem(shell.get(), 0);
    m_nTotalPixels = uint64_t(ImgGetWidth(page)) * uint64_t(ImgGetHeight(page));
    m_nCount = 1;
    headers->push_back({ImgGetWidth(page), ImgGetHeight(page), ImgGetXPelsPerMeter(page), ImgGetYPelsPerMeter(page)});
    return true;
  }

  if (file.empty()) return Refuse(reason, "the file is empty");
  m_pTiff = OpenTiffForReadMemory(file);
  if (!m_pTiff) {
    // A file that begins as a TIFF file is one, damaged: a download or a copy cut short is
    // the usual cause, which the user can mend by fetching the file again.
    const std::string damaged = DamagedTiffReason(file);
    return Refuse(reason, damaged.empty() ? "it is not a BMP or TIFF image file" : damaged);
  }
  int compression = 0;
  GetTiffCompression(m_pTiff.get(), &compression);
  if (format) *format = compression;
  for (;;) {
    TiffPageInfo info;
    if (ReadTiffPageInfo(m_pTiff.get(), &info) != kImgOk) {
      return Refuse(reason, "page " + std::to_string(m_nCount + 1) +
                                " cannot be read: only black and white or greyscale pages in strips are read");
    }
    if (!PageWithinBudget(m_nCount, info.width, info.height, reason)) return false;
    m_nTotalPixels += uint64_t(info.width) * info.height;
    ++m_nCount;
    headers->push_back({int(info.width), int(info.height), DpiToPelsPerMeter(info.xDpi), DpiToPelsPerMeter(info.yDpi)});
    if (m_nTotalPixels > kMaxFilePixels) {
      return Refuse(reason, "its first " + std::to_string(m_nCount) + " pages hold " + PixelText(m_nTotalPixels) +
                                " pixels, more than the " + PixelText(kMaxFilePixels) + " pixels a file may have");
    }
    const int next = NextTIFFImage(m_pTiff.get());
    if (next == 0) break;
    if (next < 0) return Refuse(reason, "the page directory after page " + std::to_string(m_nCount) + " is damaged");
  }
  return true;
}

ImageFilePageHeader CImageFilePages::PageHeader(int index) const {
  if (!m_pHeaders || index < 0 || size_t(index) >= m_pHeaders->size()) return {};
  return (*m_pHeaders)[size_t(index)];
}

ImagePtr CImageFilePages::ReadPage(int index, bool bilevel, bool ask, std::string* reason) {
  const auto fail = [&](const std::string& why) {
    Refuse(reason, "page " + std::to_string(index + 1) + " " + why);
    return nullptr;
  };
  if (index < 0 || index >= m_nCount) return fail("does not exist");
  if (!m_pTiff) {
    ShellPtr shell = ReadBmp(AsBytes(*m_pBytes), bilevel, nullptr);
    if (!shell || GetListCount(shell.get()) != 1)
      return fail("cannot be made black and white: only black and white or grey bitmaps are read");
    return std::move(shell->items[0]);
  }
  ImagePtr page = NewImage();
  if (!page) return fail("cannot be held: not enough memory");
  if (GoToTiffPage(m_pTiff.get(), index) != kImgOk) return fail("cannot be found in the file");
  const int rc = LoadTIFF(m_pTiff.get(), page.get());
  if (rc == kImgFailed) return fail("cannot be held: not enough memory");
  if (rc != kImgOk) return fail("is damaged");
  if (bilevel && !MakeBilevel(page.get(), ask)) return fail("cannot be made black and white");
  return page;
}

std::unique_ptr<CImageFilePages> CImageFilePages::NewReader() const {
  std::unique_ptr<CImageFilePages> reader(new (std::nothrow) CImageFilePages);
  if (!reader) return nullptr;
  reader->m_pBytes = m_pBytes;
  reader->m_nCount = m_nCount;
  reader->m_nTotalPixels = m_nTotalPixels;
  reader->m_pHeaders = m_pHeaders;
  if (m_pTiff) {
    reader->m_pTiff = OpenTiffForReadMemory(AsBytes(*m_pBytes));
    if (!reader->m_pTiff) return nullptr;
  }
  return reader;
}

ThresholdAsker SetThresholdAsker(ThresholdAsker asker) { return g_thresholdAsker.Install(std::move(asker)); }

std::string PageFileProblem(const std::filesystem::path& path, int maxPages, bool bilevel, int* format, int* count) {
  int found = 0;
  std::string reason;
  const std::unique_ptr<CImageFilePages> file = CImageFilePages::Open(path, &found, &reason);
  if (format) *format = found;
  if (count) *count = file ? file->Count() : 0;
  for (int i = 0; file && reason.empty() && i < std::min(file->Count(), maxPages); ++i)
    if (!file->ReadPage(i, bilevel, false, &reason) && reason.empty())
      reason = "page " + std::to_string(i + 1) + " cannot be read";
  if (!file && reason.empty()) reason = "it cannot be read";
  return reason;
}

}  // namespace vuvoze
