#include "recognition/driver/recog_page_source.h"

#include <algorithm>
#include <cstring>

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

bool Plausible(int dpi) { return dpi >= kMinPlausibleDpi && dpi <= kMaxPlausibleDpi; }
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
  if (!item || item->IsGroup()) return false;
  CPageImage& image = item->GetImage();
  if (!image.HasImage()) return false;
  const BitmapInfoHeader info = image.GetBitmapInfo();
  return !Plausible(PelsPerMeterToDpi(info.biXPelsPerMeter)) || !Plausible(PelsPerMeterToDpi(info.biYPelsPerMeter));
}

ImagePtr CRecogPageSource::PreparePage(CRecogPageItem& item) {
  CPageImage& image = item.GetImage();
  if (!image.HasImage() || !image.GetBits()) return nullptr;
  int bits = 0;
  image.GetInfo(nullptr, nullptr, &bits);
  if (bits > 1 && ConvertToBilevel(image.PageHandle(), m_nGreyThreshold) != 0) return nullptr;
  BitmapInfoHeader info = image.GetBitmapInfo();
  uint32_t x = uint32_t(PelsPerMeterToDpi(info.biXPelsPerMeter));
  uint32_t y = uint32_t(PelsPerMeterToDpi(info.biYPelsPerMeter));
  if ((!Plausible(int(x)) || !Plausible(int(y))) &&
      g_RecognitionDialogs.Get().CorrectResolution(item.m_strPath, item.m_nPage, &x, &y))
    SetPageResolution(image.PageHandle(), uint32_t(DpiToPelsPerMeter(int(x))), 1, uint32_t(DpiToPelsPerMeter(int(y))),
                      1);
  if (m_bShowInformation) g_RecognitionDialogs.Get().ShowPageInformation(image, item.m_strPath, item.m_nPage);
  ImagePtr page = NewImage();
  if (CopyImage(page.get(), image.PageHandle()->get()) != kImgOk) return nullptr;
  ToLibraryPolarity(page.get());
  return page;
}

int CRecogPageSource::FillPage(RecognitionJob* job, std::shared_ptr<const EngineImage> page) {
  CRecogPageItem* item = m_list.GetCurrent();
  auto dib = std::make_shared<const std::vector<uint8_t>>(MakeRecognitionDib(*page));
  if (!item || dib->empty()) return kPageListEnd;
  *job = RecognitionJob{};
  std::strncpy(job->imagePath, item->m_strPath.c_str(), sizeof job->imagePath - 1);
  job->imageNumber = item->m_nPage;
  job->dib = dib;
  job->source = std::move(page);
  job->pDibHeader = dib->data();
  ApplyRecogSettings(m_pSettings, job);
  job->deskewRetryAllowed = 1;
  job->paperWidth = m_list.m_dPaperWidth;
  job->paperHeight = m_list.m_dPaperHeight;
  job->paperOrientation = job->paperHeight < job->paperWidth ? kWide : kUpright;
  job->paperSize = PaperSizeCode(std::max(job->paperWidth, job->paperHeight));
  return kPageListPage;
}

int CRecogPageSource::GetRecognitionPage(RecognitionJob* job, int n) {
  // A new item: the page handed out before is done with (its job holds a copy).
  if (CRecogPageItem* done = m_list.GetCurrent()) done->m_Image.Free();
  const bool first = n == kPageListFirst || !m_bStarted;
  m_bStarted = true;
  CRecogPageItem* item = first ? m_list.GetFirst() : m_list.GetNext();
  *job = RecognitionJob{};
  if (!item) return kPageListEnd;
  std::strncpy(job->imagePath, item->m_strPath.c_str(), sizeof job->imagePath - 1);
  if (item->IsGroup()) {
    // A part starts with the options too: its voice limit is set when the part is made.
    ApplyRecogSettings(m_pSettings, job);
    return kPageListGroup;
  }
  ImagePtr page = PreparePage(*item);
  if (!page) return kPageListEnd;
  return FillPage(job, std::shared_ptr<const EngineImage>(std::move(page)));
}

}  // namespace vuvoze
