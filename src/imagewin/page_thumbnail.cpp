/*
 * Reduces a page by a whole-number factor to a small bitmap and paints it centred in a frame. The
 * Show methods and SetPageImage store the bitmap, its factor and its reduced size, and ask for a
 * repaint; PaintInto later draws from that state. One-bit pages are reduced here by counting dark
 * pixels per block, while ShowEngineImage leaves other depths to Qt's smooth scaling.
 * FindContentRect looks for the printed area of the page kept by a fitted SetPageImage and gives
 * it in thumbnail pixels, using the factor of the last drawing.
 */
#include "imagewin/page_thumbnail.h"

#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <vector>

#include "images/image_ops.h"

namespace vuvoze {
namespace {

// Width of the column bands of the margin auto-crop, in pixels.
constexpr int kBandWidth = 8;
// A band or row is busy when its share of set bits lies strictly between these: neither almost
// empty nor almost full, whichever colour the set bits are.
constexpr double kBusyLow = 0.005;
constexpr double kBusyHigh = 0.995;
// Busy rows in a row that mark the top or bottom of the content.
constexpr int kBusyRun = 7;
// The margin added around the content: this fraction of the page's smaller side.
constexpr int kMarginDivisor = 32;

// Stored row j (0 = the bottom image row) of an image.
const uint8_t* StoredRow(const EngineImage* img, int j) { return img->bits + size_t(j) * size_t(img->stride); }

// Set bits of image row y from column a to b - 1.
int CountSet(const EngineImage* img, int y, int a, int b) {
  const uint8_t* row = ImgGetRow(img, y);
  int n = 0;
  for (int x = a; x < b; ++x) n += GetBit(row, x);
  return n;
}

// Both limits are exclusive: a row of 2480 pixels is busy with 13 to 2467 set bits. An empty area
// is not busy, which also avoids dividing by zero.
bool Busy(long set, long total) {
  if (total <= 0) return false;
  const double d = double(set) / double(total);
  return d > kBusyLow && d < kBusyHigh;
}

// One refinement pass over r (inclusive x1, rows y0..y1-1); true when it changed r.
bool RefinePass(const EngineImage* img, Rect& r) {
  const int x0 = r.left, y0 = r.top, x1 = r.right, y1 = r.bottom;
  if (x1 <= x0 || y1 <= y0) return false;
  // Column bands.
  int firstBand = -1, lastBand = -1;
  for (int bx = x0, i = 0; bx < x1; bx += kBandWidth, ++i) {
    // The last band may be narrower than the others and takes in the inclusive column x1; the
    // share is measured against its real width.
    const int bend = std::min(bx + kBandWidth, x1 + 1);
    long set = 0;
    for (int y = y0; y < y1; ++y) set += CountSet(img, y, bx, bend);
    if (Busy(set, long(bend - bx) * (y1 - y0))) {
      if (firstBand < 0) firstBand = i;
      lastBand = i;
    }
  }
  std::vector<bool> busyRow(size_t(y1 - y0));
  for (int y = y0; y < y1; ++y) busyRow[size_t(y - y0)] = Busy(CountSet(img, y, x0, x1 + 1), x1 + 1 - x0);
  // The edge is the row that completes the run: with rows 100 to 106 busy, top becomes 106, six
  // rows inside the content. The scan from below does the same for bottom, and the margin in
  // FindPageContent moves both outwards again.
  int top = 0, bottom = 0;
  for (int y = y0, run = 0; y < y1; ++y) {
    run = busyRow[size_t(y - y0)] ? run + 1 : 0;
    if (run == kBusyRun) {
      top = y;
      break;
    }
  }
  for (int y = y1 - 1, run = 0; y > y0; --y) {
    run = busyRow[size_t(y - y0)] ? run + 1 : 0;
    if (run == kBusyRun) {
      bottom = y;
      break;
    }
  }
  // The right edge is the left side of the last busy band, so a single busy band gives no width.
  // Such a result, or one without a long enough run of rows, is refused below and r keeps its old
  // value.
  const Rect found{firstBand < 0 ? 0 : x0 + kBandWidth * firstBand, top, lastBand < 0 ? 0 : x0 + kBandWidth * lastBand,
                   bottom};
  if (found.right <= found.left || found.bottom <= found.top) return false;
  const bool changed = found.left != r.left || found.top != r.top || found.right != r.right || found.bottom != r.bottom;
  r = found;
  return changed;
}

}  // namespace

int ThumbnailFactor(int width, int height, int clientWidth, int clientHeight) {
  if (clientWidth < 1 || clientHeight < 1) return std::max(std::max(width, height), 1);
  // The divisions give a first guess that may be too small because they truncate. A page of 2480 x
  // 3508 in 96 x 128 starts at 27, but 3508 / 27 is 129, so the loop goes on to 28 and the result
  // is 88 x 125.
  int f = std::max({height / clientHeight, width / clientWidth, 1});
  while (width / f > clientWidth || height / f > clientHeight) ++f;
  return f;
}

QImage DownsampleBilevel(const EngineImage* page, int factor, bool setIsInk) {
  if (!page || !page->dib || GetImageBitCount(page) != 1 || factor < 1) return {};
  const int w = ImgGetWidth(page), h = ImgGetHeight(page);
  // Pixels that do not fill a whole block are left out, at the right edge and, since rows are
  // stored bottom first, at the top of the page. A side shorter than the factor gives no image.
  const int rw = w / factor, rh = h / factor;
  if (rw < 1 || rh < 1) return {};
  // Darkness of every block, counted over the rows as stored (bottom row first).
  std::vector<int> dark(size_t(rw) * size_t(rh));
  int vmax = 0;
  for (int i = 0; i < rh; ++i) {
    for (int k = 0; k < rw; ++k) {
      int count = 0;
      for (int j = factor * i; j < factor * i + factor && j < h; ++j) {
        const uint8_t* row = StoredRow(page, j);
        for (int x = factor * k; x < factor * k + factor && x < w; ++x) count += GetBit(row, x) == int(setIsInk);
      }
      // Darkness runs from 0 to 255: 196 ink pixels in a block of 28 x 28 give 49980 / 784, which
      // is 63.
      const int v = count * 255 / (factor * factor);
      dark[size_t(i) * size_t(rw) + size_t(k)] = v;
      vmax = std::max(vmax, v);
    }
  }
  QImage out(rw, rh, QImage::Format_RGB32);
  if (out.isNull()) return {};
  out.fill(Qt::white);
  // A page without ink stays white; going on would divide by zero.
  if (vmax == 0) return out;
  for (int i = 0; i < rh; ++i) {
    QRgb* line = reinterpret_cast<QRgb*>(out.scanLine(rh - 1 - i));
    for (int k = 0; k < rw; ++k) {
      // Darkness is taken relative to the darkest block, which comes out black, and the square
      // deepens faint blocks so that thin lines stay visible. Half the greatest darkness gives x =
      // 0.5, g = 191 and a grey of 64 rather than 128.
      const double x = 1.0 - double(dark[size_t(i) * size_t(rw) + size_t(k)]) / vmax;
      const int g = int(255.0 * (1.0 - x * x));
      line[k] = qRgb(255 - g, 255 - g, 255 - g);
    }
  }
  return out;
}

Rect FindPageContent(const EngineImage* page) {
  if (!page || !page->dib || GetImageBitCount(page) != 1) return {};
  const int w = ImgGetWidth(page), h = ImgGetHeight(page);
  Rect r{0, 0, w - 1, h - 1};
  // The second pass measures shares within the smaller rectangle, where blank borders no longer
  // dilute them. If the first pass finds nothing, the whole page remains.
  if (RefinePass(page, r)) RefinePass(page, r);
  // For 2480 x 3508 this is the smaller of 77 and 109, so 77 pixels on every side, cut off at the
  // page edges below.
  const int margin = std::min(w / kMarginDivisor, h / kMarginDivisor);
  r.left = std::clamp(r.left - margin, 0, w - 1);
  r.top = std::clamp(r.top - margin, 0, h - 1);
  r.right = std::clamp(r.right + margin, 0, w - 1);
  r.bottom = std::clamp(r.bottom + margin, 0, h - 1);
  return r;
}

CPageThumbnail::CPageThumbnail(QWidget* parent) : QFrame(parent) { setFrameStyle(QFrame::Panel | QFrame::Sunken); }

QSize CPageThumbnail::ClientSize() const { return contentsRect().size(); }

void CPageThumbnail::Clear() {
  m_bitmap = QImage();
  m_bHaveBitmap = false;
  m_nReducedWidth = m_nReducedHeight = 0;
}

// Callers run Clear first, so a failure here leaves the thumbnail without a bitmap.
bool CPageThumbnail::DrawBilevel(const EngineImage* page, bool setIsInk) {
  if (GetImageBitCount(page) != 1) return false;
  const QSize client = ClientSize();
  m_nPageWidth = ImgGetWidth(page);
  m_nPageHeight = ImgGetHeight(page);
  m_nFactor = ThumbnailFactor(m_nPageWidth, m_nPageHeight, client.width(), client.height());
  m_bitmap = DownsampleBilevel(page, m_nFactor, setIsInk);
  if (m_bitmap.isNull()) return false;
  m_nReducedWidth = m_bitmap.width();
  m_nReducedHeight = m_bitmap.height();
  m_bHaveBitmap = true;
  return true;
}

int CPageThumbnail::SetPageImage(const CPageImage& page, bool fit) {
  Clear();
  if (!page.HasImageBits()) {
    update();
    return 0;
  }
  if (fit) {
    // FindContentRect works on this kept copy; the drawing below uses the caller's page.
    m_page = page;
    m_page.FitToWindow(ClientSize(), nullptr, nullptr);
    m_bFitted = true;
  }
  // Clear bits count as ink on this path, whereas ShowEngineImage counts set bits.
  DrawBilevel(page.m_pImage.get(), false);
  update();
  return 1;
}

int CPageThumbnail::ShowImage(const ImagePtr* handle, bool fit) {
  CPageImage view;
  if (IsPageHandleValid(handle)) view.CopyFrom(handle);
  return SetPageImage(view, fit);
}

int CPageThumbnail::ShowFilePage(const std::filesystem::path& path, int page) {
  Clear();
  if (path.empty()) {
    update();
    return 0;
  }
  CPageImage file;
  if (file.LoadFromFile(path, page, false) != kImgOk) {
    update();
    return 0;
  }
  file.SetColors(0, -1, -1);
  return SetPageImage(file, false);
}

int CPageThumbnail::ShowEngineImage(const EngineImage* image) {
  // Returns before Clear, so a null image leaves the earlier bitmap showing.
  if (!image || !image->dib) {
    update();
    return 0;
  }
  Clear();
  int result = 1;
  if (GetImageBitCount(image) == 1) {
    if (!DrawBilevel(image, true)) result = 0;
  } else {
    const QImage whole = ImageToBitmap(image);
    const QSize client = ClientSize();
    m_nPageWidth = whole.width();
    m_nPageHeight = whole.height();
    m_nFactor = ThumbnailFactor(m_nPageWidth, m_nPageHeight, client.width(), client.height());
    // A very narrow page can fail here: 20 x 3000 in a height of 128 needs factor 24, the width
    // becomes 0 and Qt returns a null image.
    m_bitmap = whole.isNull() ? QImage()
                              : whole.scaled(m_nPageWidth / m_nFactor, m_nPageHeight / m_nFactor, Qt::IgnoreAspectRatio,
                                             Qt::SmoothTransformation);
    if (m_bitmap.isNull()) {
      result = 0;
    } else {
      m_nReducedWidth = m_bitmap.width();
      m_nReducedHeight = m_bitmap.height();
      m_bHaveBitmap = true;
    }
  }
  update();
  return result;
}

bool CPageThumbnail::FindContentRect(Rect* out) const {
  if (!m_bFitted || !m_page.HasImageBits()) return false;
  Rect r = FindPageContent(m_page.m_pImage.get());
  // Turns page pixels into bitmap pixels, counted from the bitmap's corner and not from the
  // widget's. The lower limit of 1 guards the divisions.
  const int f = std::max(m_nFactor, 1);
  r = {r.left / f, r.top / f, r.right / f, r.bottom / f};
  if (out) *out = r;
  return !r.IsEmpty();
}

void CPageThumbnail::PaintInto(QPainter& painter) {
  const QRect client = contentsRect();
  painter.fillRect(client, palette().button());
  m_ptOrigin = QPoint(client.left() + (client.width() - m_nReducedWidth) / 2,
                      client.top() + (client.height() - m_nReducedHeight) / 2);
  if (!m_bHaveBitmap) return;
  painter.drawImage(m_ptOrigin, m_bitmap);
  if (m_bInverted) {
    painter.save();
    // This mode flips the pixels already there whatever the fill colour, so the bitmap has to be
    // drawn first; the background around it is untouched.
    painter.setCompositionMode(QPainter::RasterOp_NotDestination);
    painter.fillRect(QRect(m_ptOrigin, m_bitmap.size()), Qt::black);
    painter.restore();
  }
}

// Paints through PaintInto alone, so the frame is not drawn in the result.
QImage CPageThumbnail::Rendered() {
  QImage out(size(), QImage::Format_RGB32);
  out.fill(Qt::transparent);
  QPainter p(&out);
  PaintInto(p);
  return out;
}

void CPageThumbnail::paintEvent(QPaintEvent* e) {
  QFrame::paintEvent(e);
  QPainter p(this);
  PaintInto(p);
}

}  // namespace vuvoze
