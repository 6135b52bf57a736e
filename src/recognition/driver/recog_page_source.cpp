#include "recognition/driver/recog_page_source.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "images/image_ops.h"
#include "images/page_image.h"
#include "platform/gfx/dib.h"
#include "recognition/driver/file_page_list.h"
#include "recognition/driver/recog_options.h"
#include "recognition/driver/recog_page_list.h"
#include "recognition/driver/recognition_dialogs.h"
#include "recognition/geometry/page_setup.h"

namespace vuvoze {

namespace {
// Longest paper (inches) of each size code but the last.
constexpr double kPaperCode1Inches = 11.0;
constexpr double kPaperCode2Inches = 11.7;
constexpr double kPaperCode3Inches = 14.0;
constexpr uint16_t kUpright = 1, kWide = 2;
}  // namespace

uint16_t PaperSizeCode(double inches) {
  if (inches <= kPaperCode1Inches) return 1;
  if (inches <= kPaperCode2Inches) return 2;
  if (inches <= kPaperCode3Inches) return 3;
  return 4;
}

CRecogPageSource::CRecogPageSource(CRecogPageList& list, const uint8_t* settings, int greyThreshold)
    : m_list(list), m_pSettings(settings), m_nGreyThreshold(std::clamp(greyThreshold, 0, 255)) {}

int CRecogPageSource::PartLinking() const { return m_pSettings[kRecogPartLinking]; }

bool CRecogPageSource::NextItemAsks() {
  CRecogPageItem* item = m_bStarted ? m_list.PeekNext() : m_list.At(0);
  ImageFilePageHeader header;
  if (!item || !item->GetHeader(m_files, &header)) return false;
  return ResolutionLooksWrong(header.xPelsPerMeter, header.yPelsPerMeter);
}

namespace {

// A copy of a page image in the polarity of the library, as recognition takes it; null when
// it cannot be made.
ImagePtr LibraryCopy(const ImagePtr* page) {
  ImagePtr copy = NewImage();
  if (CopyImage(copy.get(), page->get()) != kImgOk) return nullptr;
  ToLibraryPolarity(copy.get());
  return copy;
}

// Gives the job its picture: the page and its recognition DIB. False when the page cannot be
// made black and white.
bool SetJobPicture(RecognitionJob& job, std::shared_ptr<const EngineImage> page) {
  auto dib = std::make_shared<const std::vector<uint8_t>>(MakeRecognitionDib(*page));
  if (dib->empty()) return false;
  job.dib = dib;
  job.source = std::move(page);
  job.pDibHeader = dib->data();
  return true;
}

}  // namespace

ImagePtr CRecogPageSource::PreparePage(CRecogPageItem& item) {
  CPageImage& image = item.GetImage();
  if (!image.HasImageBits() || !image.GetBits()) return nullptr;
  int bits = 0;
  image.GetInfo(nullptr, nullptr, &bits);
  if (bits > 1 && ConvertToBilevel(image.PageHandle(), m_nGreyThreshold) != 0) return nullptr;
  const BitmapInfoHeader info = image.GetBitmapInfo();
  uint32_t x = 0, y = 0;
  if (CorrectResolution(item, info.biXPelsPerMeter, info.biYPelsPerMeter, &x, &y)) SetPageDpi(image.PageHandle(), x, y);
  if (m_bShowInformation) g_RecognitionDialogs.Get().ShowPageInformation(image, item.m_strPath, item.m_nPage);
  return LibraryCopy(image.PageHandle());
}

bool CRecogPageSource::CorrectResolution(const CRecogPageItem& item, int32_t xPelsPerMeter, int32_t yPelsPerMeter,
                                         uint32_t* xDpi, uint32_t* yDpi) {
  const bool corrected =
      OfferResolutionCorrection(item.m_strPath, item.m_nPage, xPelsPerMeter, yPelsPerMeter, xDpi, yDpi);
  if (ResolutionLooksWrong(xPelsPerMeter, yPelsPerMeter))
    m_answers.push_back({item.m_strPath, item.m_nPage, corrected, *xDpi, *yDpi});
  return corrected;
}

void CRecogPageSource::FillJob(RecognitionJob* job, const CRecogPageItem& item) const {
  *job = RecognitionJob{};
  std::strncpy(job->imagePath, item.m_strPath.c_str(), sizeof job->imagePath - 1);
  job->imageNumber = item.m_nPage;
  ApplyRecogSettings(m_pSettings, job);
  job->deskewRetryAllowed = 1;
  job->paperWidth = m_list.m_dPaperWidth;
  job->paperHeight = m_list.m_dPaperHeight;
  job->paperOrientation = job->paperHeight < job->paperWidth ? kWide : kUpright;
  job->paperSize = PaperSizeCode(std::max(job->paperWidth, job->paperHeight));
}

int CRecogPageSource::HandOutUnreadable(RecognitionJob* job, const CRecogPageItem& item) const {
  FillJob(job, item);
  int format = 0;
  std::string reason;
  if (CImageFilePages::Open(item.m_strPath, &format, &reason) || reason.empty())
    reason = "page " + std::to_string(item.m_nPage) + " cannot be read";
  SetUnreadablePage(job, reason);
  return kPageListPage;
}

int CRecogPageSource::HandOutUndecoded(RecognitionJob* job, CRecogPageItem& item) {
  ImageFilePageHeader header;
  if (!item.GetHeader(m_files, &header)) return HandOutUnreadable(job, item);
  // The page decodes through a reader of its own, so that it may on any thread while the list
  // goes on to the next page of the same file.
  const CImageFilePages* file = m_files.Open(item.m_strPath);
  std::shared_ptr<CImageFilePages> reader = file ? file->NewReader() : nullptr;
  if (!reader) return HandOutUnreadable(job, item);
  uint32_t x = 0, y = 0;
  const bool corrected = CorrectResolution(item, header.xPelsPerMeter, header.yPelsPerMeter, &x, &y);
  FillJob(job, item);
  job->decode = [reader, page = item.m_nPage, corrected, x, y](RecognitionJob& j, std::string* why) {
    ImagePtr image;
    if (ReadPageImage(*reader, page, &image, why) != kImgOk) return false;
    if (corrected) SetPageDpi(&image, x, y);
    ImagePtr copy = LibraryCopy(&image);
    if (copy && SetJobPicture(j, std::shared_ptr<const EngineImage>(std::move(copy)))) return true;
    if (why) *why = "page " + std::to_string(page) + " cannot be made black and white";
    return false;
  };
  return kPageListPage;
}

int CRecogPageSource::HandOut(RecognitionJob* job, int n, bool decodeNow) {
  // A new item: the page handed out before is done with (its job holds a copy).
  if (CRecogPageItem* done = m_list.GetCurrent()) done->m_Image.Free();
  const bool first = n == kPageListFirst || !m_bStarted;
  m_bStarted = true;
  CRecogPageItem* item = first ? m_list.GetFirst() : m_list.GetNext();
  *job = RecognitionJob{};
  if (!item) return kPageListEnd;
  if (item->IsGroup()) {
    std::strncpy(job->imagePath, item->m_strPath.c_str(), sizeof job->imagePath - 1);
    // A part starts with the options too: its voice limit is set when the part is made.
    ApplyRecogSettings(m_pSettings, job);
    return kPageListGroup;
  }
  if (!decodeNow && !m_bShowInformation && !item->m_Image.HasImageBits()) return HandOutUndecoded(job, *item);
  // A page that cannot be had ends a list that decodes at once; one that may wait is handed
  // out to fail with its reason, so that the run names it and goes on with the others.
  ImagePtr page = PreparePage(*item);
  if (!page) return decodeNow ? kPageListEnd : HandOutUnreadable(job, *item);
  FillJob(job, *item);
  if (!SetJobPicture(*job, std::shared_ptr<const EngineImage>(std::move(page)))) {
    *job = RecognitionJob{};
    return decodeNow ? kPageListEnd : HandOutUnreadable(job, *item);
  }
  return kPageListPage;
}

int CRecogPageSource::GetRecognitionPage(RecognitionJob* job, int n) { return HandOut(job, n, true); }

int CRecogPageSource::GetPageToDecode(RecognitionJob* job, int n) { return HandOut(job, n, false); }

}  // namespace vuvoze
