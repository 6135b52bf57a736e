#include "recognition/geometry/recog_page.h"

#include "platform/gfx/dib.h"

namespace vuvoze {

int CRecogPage::RecognitionDpi(int32_t pelsPerMeter) {
  // Truncated, not rounded: a page of 11,832 pels a metre is recognised at 300 dpi, as its
  // thresholds were set for, not at 301. A resolution that is none (0, negative) is 300; one
  // beyond 16 bits is kept whole, for the size check to refuse the page (never wrapped).
  if (pelsPerMeter <= 0) return kDefaultPageDpi;
  const int dpi = int(double(pelsPerMeter) * kRecognitionInchesPerMetre);
  return dpi == 0 ? kDefaultPageDpi : dpi;
}

void CRecogPage::SetUnits(int dpi) {
  m_nRecogDpi = int16_t(dpi);
  m_nRecogUnit = int16_t(m_nRecogDpi >> 6);
  m_nRecogSixthInch = int16_t(m_nRecogDpi / 6);
}

void CRecogPage::SetGeometry(int32_t width, int32_t height, int32_t xPelsPerMeter) {
  SetUnits(RecognitionDpi(xPelsPerMeter));
  PageImageHeader& page = m_PageImageHeader;
  page.width = uint16_t(width);
  page.height = uint16_t(height);
  page.bytesPerRow = BilevelBytesPerRow(width);
  page.imageSize = uint32_t(page.bytesPerRow) * page.height;
  page.blackIsZero = 1;
}

void CRecogPage::ReleaseBuffers() {
  ReleasePageBlock(&m_StavesBlock);
  m_pStavesTable = nullptr;
  ReleasePageBlock(&m_StaffWorkBlock);
  ReleaseRunStore(&m_RowRuns);
  ReleaseRunStore(&m_ColumnRuns);
  ReleasePageBlock(&m_LongRunBlock);
  ReleasePageBlock(&m_BarlineBlock);
  m_pBarlineTable = nullptr;
  m_pCurBarlineBlock = nullptr;
  ReleasePageBlock(&m_SpaceBarlineBlock);
  m_pSpaceBarlineTable = nullptr;
  ReleasePageBlock(&m_StaffProfileBlock);
}

}  // namespace vuvoze
