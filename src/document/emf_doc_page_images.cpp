// The image files that the pages of a scanned score name: found again where the score or the
// images were moved, checked when a score is opened, listed for the views, and loaded for the
// image pane of the score view.

#include <QString>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "document/emf_doc.h"
#include "document/pane_image_doc.h"
#include "images/image_files.h"
#include "images/page_image.h"
#include "recognition/driver/recognition_dialogs.h"
#include "store/store.h"

namespace vuvoze {

namespace {

namespace fs = std::filesystem;

constexpr size_t kImageNameBytes = sizeof(ScorePage::m_szImageFile);

bool IsFile(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

// The file name of a stored name, which may come from a file written on another system.
std::string StoredFileName(const std::string& stored) {
  const size_t cut = stored.find_last_of("/\\");
  return cut == std::string::npos ? stored : stored.substr(cut + 1);
}

std::string FolderOf(const std::string& path) {
  const fs::path parent = fs::path(path).parent_path();
  return parent.empty() ? std::string() : parent.string() + "/";
}

// Walks every page of every part with row 3, which is restored afterwards.
template <typename F>
void ForEachPage(ScoreHeader* h, F&& f) {
  StoreCursor saved = *GetStoreCursor(h, kWalkRow);
  LeaveToHeader(h, kWalkRow);
  for (int p = 0; GoToPart(h, kWalkRow, p); ++p) {
    for (int g = 0; GoToPage(h, kWalkRow, g); ++g) {
      f(p, g);
      LeavePage(h, kWalkRow);
    }
    LeavePart(h, kWalkRow);
  }
  *GetStoreCursor(h, kWalkRow) = saved;
}

}  // namespace

std::string CEMFDoc::FindImageFile(const char* stored) const {
  if (!stored || !*stored) return {};
  const std::string name(stored, strnlen(stored, kImageNameBytes));
  if (IsFile(name)) return name;
  const std::string file = StoredFileName(name);
  if (file.empty()) return {};
  if (!m_strFolder.empty() && IsFile(fs::path(m_strFolder) / file)) return (fs::path(m_strFolder) / file).string();
  const std::string own = FolderOf(GetPathName());
  if (!own.empty() && IsFile(fs::path(own) / file)) return (fs::path(own) / file).string();
  return {};
}

void CEMFDoc::StoreFoundImagePath(char* name, const std::string& found) {
  if (QString::fromStdString(found).compare(QString::fromLocal8Bit(name), Qt::CaseInsensitive) == 0) return;
  std::strncpy(name, found.c_str(), kImageNameBytes - 1);
  name[kImageNameBytes - 1] = '\0';
  SetModifiedFlag(true);
}

bool CEMFDoc::ResolvePageImagePath(int row) const { return !FindPageImageFile(row).empty(); }

std::string CEMFDoc::FindPageImageFile(int row) const {
  ScoreHeader* h = GetEditorHeader();
  return h ? FindImageFile(GetPageImageName(h, row)) : std::string();
}

bool CEMFDoc::FixPageImagePath(int row) {
  ScoreHeader* h = GetEditorHeader();
  char* name = h ? GetPageImageName(h, row) : nullptr;
  const std::string found = FindImageFile(name);
  if (found.empty()) return false;
  if (m_strFolder.empty()) m_strFolder = FolderOf(fs::absolute(found).string());
  StoreFoundImagePath(name, found);
  return true;
}

bool CEMFDoc::FixImagePath(char* name) {
  std::string found = FindImageFile(name);
  if (found.empty()) return false;
  std::error_code ec;
  const fs::path full = fs::absolute(found, ec);
  if (!ec) found = full.string();
  m_strFolder = FolderOf(found);
  StoreFoundImagePath(name, found);
  return true;
}

bool CEMFDoc::CheckImageAssociations() {
  ScoreHeader* h = GetEditorHeader();
  if (!h) return true;
  bool all = true;
  ForEachPage(h, [&](int, int) {
    const char* name = GetPageImageName(h, kWalkRow);
    if (name && *name && !FixPageImagePath(kWalkRow)) all = false;
  });
  return all;
}

int CEMFDoc::CollectPageImages(std::vector<PageImageEntry>& entries) {
  ScoreHeader* h = GetEditorHeader();
  if (!h) return 0;
  ForEachPage(h, [&](int part, int page) {
    PageImageEntry e;
    const char* name = GetPageImageName(h, kWalkRow);
    e.file = name ? std::string(name, strnlen(name, kImageNameBytes)) : std::string();
    e.imageNumber = GetPageImageNumber(h, kWalkRow);
    const std::string found = FindImageFile(name);
    int count = 0;
    if (!found.empty() && GetImageFilePageCount(found, &count) == 0) e.pagesInFile = count;
    e.part = part;
    e.page = page;
    entries.push_back(e);
  });
  return GetPartCount(h);
}

bool CEMFDoc::GetPageImage(int row, CPageImage& target) const {
  target.Free();
  ScoreHeader* h = GetEditorHeader();
  const PageFormat* format = m_pEditor ? m_pEditor->GetPageFormat(row) : nullptr;
  if (!h || !format) return false;
  const std::string file = FindImageFile(GetPageImageName(h, row));
  if (file.empty()) return false;
  CPageImage loaded;
  if (loaded.LoadFromFile(file, std::max(1, GetPageImageNumber(h, row)), false) != 0 || !loaded.HasImageBits())
    return false;
  int width = 0, height = 0, bits = 0;
  loaded.GetInfo(&width, &height, &bits);
  // The page's own rectangle, grown to hold an image larger than it.
  const Rect16 page(0, 0, std::abs(format->m_nWidth), std::abs(format->m_nHeight));
  Rect16 image(0, 0, width, height);
  const int w = std::max(page.Width(), image.Width()), hgt = std::max(page.Height(), image.Height());
  if (target.CreateBlank(w, hgt, 1) != 0) return false;
  // The music was centred on the paper when the page was recognised: so is its picture. An
  // image larger than the page keeps its own top-left corner.
  CenterRect16(page, image);
  if (target.PasteFrom(loaded, image.left, image.top) != 0) return false;
  // The picture keeps the resolution of the scanned page it shows.
  const BitmapInfoHeader info = loaded.GetBitmapInfo();
  SetPageResolution(target.PageHandle(), uint32_t(info.biXPelsPerMeter), 1, uint32_t(info.biYPelsPerMeter), 1);
  return true;
}

bool CEMFDoc::PutPageImage(int row, IPaneImageDoc& target, int index) {
  CPageImage page;
  if (!GetPageImage(row, page)) return false;
  ScoreHeader* h = GetEditorHeader();
  const BitmapInfoHeader info = page.GetBitmapInfo();
  if (ResolutionLooksWrong(info.biXPelsPerMeter, info.biYPelsPerMeter)) {
    const std::pair<std::string, int> key(FindImageFile(GetPageImageName(h, row)),
                                          std::max(1, GetPageImageNumber(h, row)));
    PageResolutionAnswer& answer = m_pageResolutions[key];
    if (!answer.asked) {
      answer.xPelsPerMeter = info.biXPelsPerMeter;
      answer.yPelsPerMeter = info.biYPelsPerMeter;
    } else if (answer.corrected) {
      SetPageDpi(page.PageHandle(), answer.xDpi, answer.yDpi);
    }
  }
  // The image document holds its pages in the library's polarity.
  ToLibraryPolarity(page.m_pImage.get());
  return target.SetPage(index, *page.m_pImage);
}

bool CEMFDoc::HasPageResolutionQuestions() const {
  return std::any_of(m_pageResolutions.begin(), m_pageResolutions.end(),
                     [](const auto& entry) { return !entry.second.asked; });
}

bool CEMFDoc::AskPageResolutions() {
  bool changed = false;
  for (auto& [page, answer] : m_pageResolutions) {
    if (answer.asked) continue;
    answer.asked = true;
    answer.corrected = OfferResolutionCorrection(page.first, page.second, answer.xPelsPerMeter, answer.yPelsPerMeter,
                                                 &answer.xDpi, &answer.yDpi);
    changed = changed || answer.corrected;
  }
  return changed;
}

bool CEMFDoc::AssignPageImages(const std::vector<PageImageEntry>& entries) {
  ScoreHeader* h = GetEditorHeader();
  if (!h) return false;
  bool changed = false;
  size_t i = 0;
  ForEachPage(h, [&](int part, int page) {
    for (; i < entries.size() && (entries[i].part < part || (entries[i].part == part && entries[i].page < page)); ++i) {
    }
    if (i >= entries.size() || entries[i].part != part || entries[i].page != page) return;
    const PageImageEntry& e = entries[i++];
    // A page whose file is missing keeps what it names until it is associated anew.
    if (e.pagesInFile <= 0) return;
    char* name = GetPageImageName(h, kWalkRow);
    if (!name) return;
    std::strncpy(name, e.file.c_str(), kImageNameBytes - 1);
    name[kImageNameBytes - 1] = '\0';
    SetPageImageNumber(h, kWalkRow, e.imageNumber);
    changed = true;
  });
  if (!changed) return false;
  m_bHasPageImages = true;
  SetModifiedFlag(true);
  UpdateAllViews(nullptr, kHintRelayout, nullptr);
  return true;
}

}  // namespace vuvoze
