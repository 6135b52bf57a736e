#include "recognition/driver/recog_page_list.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "platform/core/resources.h"
#include "platform/gfx/dib.h"

namespace vuvoze {

namespace {
constexpr uint32_t kStrPartRowPrefix = 24620;  // "PART: "
}  // namespace

CRecogPageItem::CRecogPageItem(std::string path, int32_t page, std::unique_ptr<CRecogPageList> group)
    : m_strPath(std::move(path)), m_nPage(page), m_pGroup(std::move(group)) {}

CRecogPageItem::~CRecogPageItem() { m_Image.Free(); }

CPageImage& CRecogPageItem::GetImage() {
  if (!m_Image.HasImageBits() && !IsGroup()) m_Image.LoadFromFile(m_strPath, m_nPage, false);
  return m_Image;
}

CImageFilePages* CRecogPageFiles::Open(const std::string& path) {
  if (!m_bOpened || path != m_strPath) {
    int format = 0;
    m_pFile = CImageFilePages::Open(path, &format, nullptr);
    m_strPath = path;
    m_bOpened = true;
  }
  return m_pFile.get();
}

bool CRecogPageItem::GetHeader(CRecogPageFiles& files, ImageFilePageHeader* header) {
  if (IsGroup()) return false;
  if (m_Image.HasImageBits()) {
    const BitmapInfoHeader info = m_Image.GetBitmapInfo();
    *header = {info.biWidth, std::abs(info.biHeight), info.biXPelsPerMeter, info.biYPelsPerMeter};
    return true;
  }
  if (!m_header) {
    const CImageFilePages* file = files.Open(m_strPath);
    if (!file || m_nPage < 1 || m_nPage > file->Count()) return false;
    m_header = file->PageHeader(m_nPage - 1);
  }
  *header = *m_header;
  return true;
}

CRecogPageItem* CRecogPageList::GetFirst() {
  m_posCurrent = m_items.empty() ? kNone : 0;
  m_posNext = m_items.size() > 1 ? 1 : kNone;
  return GetCurrent();
}

CRecogPageItem* CRecogPageList::GetNext() {
  m_posCurrent = m_posNext;
  if (m_posNext != kNone) m_posNext = m_posNext + 1 < m_items.size() ? m_posNext + 1 : kNone;
  return GetCurrent();
}

CRecogPageItem* CRecogPageList::PeekNext() const {
  return m_posNext != kNone && m_posNext < m_items.size() ? m_items[m_posNext].get() : nullptr;
}

CRecogPageItem* CRecogPageList::GetCurrent() {
  return m_posCurrent != kNone && m_posCurrent < m_items.size() ? m_items[m_posCurrent].get() : nullptr;
}

void CRecogPageList::DeleteItems() {
  m_items.clear();
  m_posNext = m_posCurrent = kNone;
}

void CRecogPageList::Append(std::unique_ptr<CRecogPageItem> item) {
  if (!item) return;
  m_items.push_back(std::move(item));
  // A walk that had reached the end goes on with the new item.
  if (m_posCurrent != kNone && m_posNext == kNone && m_posCurrent + 1 < m_items.size()) m_posNext = m_posCurrent + 1;
}

std::vector<std::unique_ptr<CRecogPageItem>> CRecogPageList::TakeAll() {
  m_posNext = m_posCurrent = kNone;
  return std::exchange(m_items, {});
}

void CRecogPageList::MeasurePaper() {
  CRecogPageFiles files;
  for (auto& item : m_items) {
    ImageFilePageHeader info;
    if (!item->GetHeader(files, &info)) continue;
    const int x = PelsPerMeterToDpi(info.xPelsPerMeter), y = PelsPerMeterToDpi(info.yPelsPerMeter);
    if (x < kMinPlausibleDpi || x > kMaxPlausibleDpi || y < kMinPlausibleDpi || y > kMaxPlausibleDpi) continue;
    m_dPaperWidth = std::max(m_dPaperWidth, double(info.width) / x);
    m_dPaperHeight = std::max(m_dPaperHeight, double(info.height) / y);
  }
}

std::string RecogPageRowText(const CRecogPageItem& item, int pagesInFile) {
  if (item.IsGroup()) return LoadString(kStrPartRowPrefix) + item.m_strPath;
  std::string text = RecogFileName(item.m_strPath);
  if (pagesInFile > 1) {
    char page[16];
    std::snprintf(page, sizeof page, " p %2d", int(item.m_nPage));
    text += page;
  }
  return text;
}

std::string RecogFileName(const std::string& path) {
  const size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string UpToLastDot(const std::string& text) {
  const size_t dot = text.rfind('.');
  return dot == std::string::npos ? text : text.substr(0, dot);
}

}  // namespace vuvoze
