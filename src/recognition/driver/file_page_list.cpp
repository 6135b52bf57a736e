#include "recognition/driver/file_page_list.h"

#include <cstring>
#include <utility>

#include "images/image_files.h"
#include "images/image_ops.h"
#include "images/rotate.h"
#include "platform/gfx/dib.h"
#include "recognition/geometry/page_setup.h"

namespace vuvoze {

namespace {
constexpr size_t kPaletteBytes = 8;
// Paper of a job whose pages come from files: US letter, upright.
constexpr uint16_t kLetterPaperCode = 1;
constexpr uint16_t kUpright = 1;
constexpr double kLetterWidthInches = 8.5, kLetterHeightInches = 11.0;
}  // namespace

std::vector<uint8_t> MakeRecognitionDib(const EngineImage& page) {
  const EngineImage* source = &page;
  ImagePtr converted;
  if (ImgGetPixelType(&page) != kPixBilevel) {
    ImagePtr grey = NewImage();
    if (ImgGetPixelType(&page) == kPixGrey8) {
      if (CopyImage(grey.get(), &page) != kImgOk) return {};
    } else {
      ImagePtr copy = NewImage();
      if (CopyImage(copy.get(), &page) != kImgOk) return {};
      grey = ConvertToGrey8(std::move(copy));
      if (!grey) return {};
    }
    converted = NewImage();
    if (ThresholdImage(converted.get(), grey.get(), AutoThreshold(grey.get())) != kImgOk) return {};
    ImgCopyResolution(converted.get(), &page);
    source = converted.get();
  }
  const int w = ImgGetWidth(source), h = ImgGetHeight(source);
  if (w < 1 || h < 1) return {};
  const int stride = ((w + 31) / 32) * 4;  // rows padded to 32 bits
  BitmapInfoHeader bih;
  bih.biWidth = w;
  bih.biHeight = h;
  bih.biBitCount = 1;
  bih.biSizeImage = uint32_t(stride) * uint32_t(h);
  bih.biXPelsPerMeter = ImgGetXPelsPerMeter(source);
  bih.biYPelsPerMeter = ImgGetYPelsPerMeter(source);
  bih.biClrUsed = 2;
  std::vector<uint8_t> dib(kBitmapInfoHeaderSize + kPaletteBytes + size_t(stride) * size_t(h), 0xFF);
  WriteBitmapInfoHeader(dib.data(), bih);
  WriteRgbQuad(dib.data() + kBitmapInfoHeaderSize, RgbQuad{0, 0, 0, 0});
  WriteRgbQuad(dib.data() + kBitmapInfoHeaderSize + 4, RgbQuad{255, 255, 255, 0});
  uint8_t* out = dib.data() + kBitmapInfoHeaderSize + kPaletteBytes;
  const int bytes = std::min(stride, ImgGetStride(source));
  const uint8_t lastMask = LastByteMask(w);
  for (int y = 0; y < h; ++y) {
    // Rows bottom-up; the engine's set bit (black) becomes a 0 bit; bits past the width white.
    const uint8_t* src = ImgGetRow(source, y);
    uint8_t* dst = out + size_t(h - 1 - y) * size_t(stride);
    for (int i = 0; i < bytes; ++i) dst[i] = uint8_t(~src[i]);
    const int last = (w - 1) >> 3;
    dst[last] = uint8_t(dst[last] | ~lastMask);
    for (int i = last + 1; i < stride; ++i) dst[i] = 0xFF;
  }
  return dib;
}

CFilePageList::CFilePageList(std::string partName, std::vector<std::string> files)
    : m_strPartName(std::move(partName)), m_Files(std::move(files)) {}

bool CFilePageList::LoadFile(size_t index) {
  m_Pages.clear();
  m_nPage = -1;
  if (index >= m_Files.size()) return false;
  int format = 0;
  ShellPtr shell = LoadImageFile(m_Files[index], &format);
  const int count = shell ? GetListCount(shell.get()) : 0;
  if (count < 1) {
    m_strFailure = m_Files[index];
    return false;
  }
  for (int i = 0; i < count; ++i) {
    ImagePtr copy = NewImage();
    if (CopyImage(copy.get(), GetListItem(shell.get(), i)) != kImgOk) {
      m_strFailure = m_Files[index];
      return false;
    }
    m_Pages.push_back(std::move(copy));
  }
  return true;
}

int CFilePageList::LoadPage(RecognitionJob* job) {
  const EngineImage* page = m_pTurned ? m_pTurned.get() : m_Pages[size_t(m_nPage)].get();
  m_Dib = MakeRecognitionDib(*page);
  if (m_Dib.empty()) {
    m_strFailure = m_Files[m_nFile];
    return kPageListEnd;
  }
  *job = RecognitionJob{};
  std::strncpy(job->imagePath, m_Files[m_nFile].c_str(), sizeof job->imagePath - 1);
  job->imageNumber = m_nPage + 1;
  job->pDibHeader = m_Dib.data();
  job->options = m_nOptions;
  job->paperSize = kLetterPaperCode;
  job->paperOrientation = kUpright;
  job->paperWidth = kLetterWidthInches;
  job->paperHeight = kLetterHeightInches;
  return kPageListPage;
}

int CFilePageList::GetRecognitionPage(RecognitionJob* job, int n, int mode) {
  m_strFailure.clear();
  if (mode == kPageListTurn) {
    if (m_nPage < 0 || m_nPage >= int(m_Pages.size())) return kPageListEnd;
    const double angle = job->deskewAngle;
    ImagePtr turned = NewImage();
    if (Rotate(turned.get(), m_Pages[size_t(m_nPage)].get(), angle, 1) != kImgOk) return kPageListEnd;
    m_pTurned = std::move(turned);
    return LoadPage(job);
  }
  m_pTurned.reset();
  if (n == kPageListFirst) {
    m_bGroupGiven = false;
    m_nFile = 0;
    m_Pages.clear();
    m_nPage = -1;
  }
  if (!m_bGroupGiven) {
    m_bGroupGiven = true;
    *job = RecognitionJob{};
    std::strncpy(job->imagePath, m_strPartName.c_str(), sizeof job->imagePath - 1);
    return kPageListGroup;
  }
  if (m_Pages.empty() && m_nPage < 0 && !LoadFile(m_nFile)) return kPageListEnd;
  while (m_nPage + 1 >= int(m_Pages.size())) {
    if (++m_nFile >= m_Files.size() || !LoadFile(m_nFile)) return kPageListEnd;
  }
  ++m_nPage;
  return LoadPage(job);
}

}  // namespace vuvoze
