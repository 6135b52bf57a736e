#pragma once
// The pages chosen for recognition into one score: a list of page items (a page of an image
// file) and part groups (a name, with a list of its own pages while the user arranges them).
// In the list handed to recognition every group is directly followed by its pages.
//
// The list owns its items and a group item owns its own list. Besides the items the list
// keeps the paper of the recognition: the largest page width and height in inches.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "images/image_file_pages.h"
#include "images/page_image.h"

namespace vuvoze {

class CRecogPageList;

// The image files of a page list, opened one at a time (read and their pages' headers walked,
// no page decoded): the pages of one file in a row share one opening.
class CRecogPageFiles {
 public:
  // The file at path, opened unless it is the one opened last; null when it cannot be.
  CImageFilePages* Open(const std::string& path);

 private:
  std::string m_strPath;
  std::unique_ptr<CImageFilePages> m_pFile;
  bool m_bOpened = false;
};

class CRecogPageItem {
 public:
  // A page (page from 1, no group) or a part group (page 0, its own list).
  CRecogPageItem(std::string path, int32_t page, std::unique_ptr<CRecogPageList> group = nullptr);
  ~CRecogPageItem();
  CRecogPageItem(const CRecogPageItem&) = delete;
  CRecogPageItem& operator=(const CRecogPageItem&) = delete;

  bool IsGroup() const { return m_pGroup != nullptr; }
  // The page image, loaded from page m_nPage of m_strPath on first use (without questions).
  CPageImage& GetImage();
  // The page's size and resolution without decoding it: a loaded page's from its image,
  // another's from its file's header (opened through `files`), kept once read. False for a
  // group or a page that cannot be had.
  bool GetHeader(CRecogPageFiles& files, ImageFilePageHeader* header);

  std::string m_strPath;  // the image file of a page; the part name of a group
  CPageImage m_Image;
  int32_t m_nPage = 0;
  std::unique_ptr<CRecogPageList> m_pGroup;

 private:
  std::optional<ImageFilePageHeader> m_header;
};

class CRecogPageList {
 public:
  CRecogPageList() = default;
  ~CRecogPageList() { DeleteItems(); }
  CRecogPageList(const CRecogPageList&) = delete;
  CRecogPageList& operator=(const CRecogPageList&) = delete;

  // The first item (null when empty); the walk then goes on from it.
  CRecogPageItem* GetFirst();
  // The item after the one returned last; null at the end.
  CRecogPageItem* GetNext();
  // The item returned last; null when none.
  CRecogPageItem* GetCurrent();
  // The item GetNext would return, the walk left where it is; null at the end.
  CRecogPageItem* PeekNext() const;
  void DeleteItems();

  void Append(std::unique_ptr<CRecogPageItem> item);
  // Takes every item out, in order (the walk starts again).
  std::vector<std::unique_ptr<CRecogPageItem>> TakeAll();
  size_t GetCount() const { return m_items.size(); }
  bool IsEmpty() const { return m_items.empty(); }
  CRecogPageItem* At(size_t i) const { return i < m_items.size() ? m_items[i].get() : nullptr; }

  // Raises the paper to the size of every page whose header reads and whose resolution lies
  // in the plausible range (both directions): the largest width and height in inches. No page
  // is decoded for it.
  void MeasurePaper();

  double m_dPaperWidth = 0;  // inches
  double m_dPaperHeight = 0;

 private:
  static constexpr size_t kNone = size_t(-1);
  std::vector<std::unique_ptr<CRecogPageItem>> m_items;
  size_t m_posNext = kNone;
  size_t m_posCurrent = kNone;
};

// Resolutions (dots per inch) that a page may have without the user being asked to correct
// them, and within which its size counts toward the paper.
constexpr int kMinPlausibleDpi = 100;
constexpr int kMaxPlausibleDpi = 1200;

// The text of a list row: a page is its file name (without folders), followed by " p %2d" and
// its page number when the file holds more than one page; a group is "PART: " and its name.
std::string RecogPageRowText(const CRecogPageItem& item, int pagesInFile);

// A path's file name (after the last '/' or '\\').
std::string RecogFileName(const std::string& path);
// A text up to its last dot (the whole text when it holds none).
std::string UpToLastDot(const std::string& text);

}  // namespace vuvoze
