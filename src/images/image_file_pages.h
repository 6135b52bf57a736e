#pragma once
// The pages of an image file, decoded one at a time.
//
// Opening reads the file and walks the headers of its pages (a TIFF file's page directories,
// a BMP file's one info header) without decoding any page: it learns how many pages there are
// and checks each page's size against the budgets below. A page whose pixel count, or a file
// whose pages together, pass a budget is refused there, with a message, before a single page
// is decoded: a file of a few hundred kilobytes can announce pages of 32767 x 32767 blank
// pixels, which would take gigabytes and minutes to decode. Pages are decoded when asked for.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "images/engine_image.h"

namespace vuvoze {

struct TiffHandle;

// Budgets of a page file. A page: 2^29 pixels (23170 x 23170, a page 38 inches square at
// 600 dpi), far above any printed page at 600 dpi (an A3 page is 70 million pixels there). A
// file: 2^32 pixels in all its pages (127 letter pages at 600 dpi, 500 at 300 dpi), what its
// pages take held together (512 MB as black and white).
constexpr uint64_t kMaxPagePixels = uint64_t(1) << 29;
constexpr uint64_t kMaxFilePixels = uint64_t(1) << 32;

// What a page's header says of it, known without decoding the page: its size in pixels and the
// resolution its decoded image will have (pels per metre, as the image's header holds it).
struct ImageFilePageHeader {
  int width = 0;
  int height = 0;
  int32_t xPelsPerMeter = 0;
  int32_t yPelsPerMeter = 0;
};

class CImageFilePages {
 public:
  // Opens the file at path. Null when it cannot be read (not a regular file, larger than
  // kMaxImageFileBytes), is neither a BMP nor a TIFF file the library reads, holds a page it
  // cannot read (colour, tiled, damaged directories), or passes a budget; *reason then says
  // why in a sentence, and the message also goes to the image library's diagnostics at level
  // 1. *format gets the code of what was found (see image_files.h), also on failure.
  static std::unique_ptr<CImageFilePages> Open(const std::filesystem::path& path, int* format, std::string* reason);
  // The same over a file's bytes, which the object keeps.
  static std::unique_ptr<CImageFilePages> OpenBytes(std::string bytes, int* format, std::string* reason);
  ~CImageFilePages();
  CImageFilePages(const CImageFilePages&) = delete;
  CImageFilePages& operator=(const CImageFilePages&) = delete;

  int Count() const { return m_nCount; }
  // The number of pixels of all pages together.
  uint64_t TotalPixels() const { return m_nTotalPixels; }
  // The header of page `index` (0-based), read when the file was opened; all zero for an
  // index outside 0..Count()-1.
  ImageFilePageHeader PageHeader(int index) const;
  // Decodes page `index` (0-based): as it is held (bilevel or grey8 from TIFF, any type from
  // BMP), or with `bilevel` made black and white as LoadImageFileEx makes it (`ask` lets the
  // installed ThresholdAsker choose a grey TIFF page's threshold). Null (and *reason) when
  // the page cannot be decoded or made bilevel, or for an index outside 0..Count()-1.
  ImagePtr ReadPage(int index, bool bilevel, bool ask, std::string* reason = nullptr);
  // Another reader of the same file, for another thread: it shares the file's bytes (which
  // stay while either reader does), knows the same pages without walking them again, and
  // decodes with a handle of its own, so that pages of one file can be decoded on several
  // threads at once (one reader each). Null when it cannot be made.
  std::unique_ptr<CImageFilePages> NewReader() const;

 private:
  CImageFilePages() = default;
  bool Walk(int* format, std::string* reason);

  std::shared_ptr<const std::string> m_pBytes;
  std::unique_ptr<TiffHandle> m_pTiff;  // null for a BMP file
  int m_nCount = 0;
  uint64_t m_nTotalPixels = 0;
  std::shared_ptr<const std::vector<ImageFilePageHeader>> m_pHeaders;  // one a page
};

// Why the page file at path cannot be used, found by reading it whole: its first maxPages pages
// are decoded (made black and white with `bilevel`, as recognition takes them), since a
// damaged page shows only then. A sentence that begins in lower case ("the file is empty",
// "page 2 is damaged"); empty when every page read. *format gets the code of what was found,
// *count the pages of the file.
std::string PageFileProblem(const std::filesystem::path& path, int maxPages, bool bilevel, int* format = nullptr,
                            int* count = nullptr);

}  // namespace vuvoze
