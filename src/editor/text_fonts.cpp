/*
 * Scales a style's stored font to the page resolution, then the zoom; without a score or a
 * positive resolution the reference one leaves the sizes unchanged.
 */
#include "editor/text_fonts.h"

#include "store/store.h"

namespace vuvoze {

LogFont ScaleFont(const TextStyle& style, CStoreContext& context, int row, const CZoomRatio* zoom) {
  LogFont lf = ReadLogFont(style.m_aFont.data());
  ScoreHeader* h = context.GetScore();
  const PageFormat* format = h ? GetPageFormat(h, row) : nullptr;
  const int scale = format && format->m_nResolution > 0 ? format->m_nResolution : kReferenceDpi;
  int height = lf.m_nHeight * scale / kReferenceDpi;
  int width = lf.m_nWidth * scale / kReferenceDpi;
  if (zoom) {
    height = zoom->Scale(height);
    width = zoom->Scale(width);
  }
  // A LOGFONT height of 0 would mean a default size, not a tiny one.
  lf.m_nHeight = height == 0 ? -1 : height;
  lf.m_nWidth = width;
  return lf;
}

}  // namespace vuvoze
