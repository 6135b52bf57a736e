// The image document's edits: the floating selection and the clipboard, rotation and the
// deskew line, pages rebuilt from drawn pictures, and the conversion to black and white.
#include <QImage>
#include <algorithm>
#include <cmath>

#include "images/image_ops.h"
#include "images/page_image.h"
#include "images/picture_image.h"
#include "images/rotate.h"
#include "imagewin/image_doc.h"
#include "imagewin/threshold_dlg.h"
#include "platform/gfx/dib_clipboard.h"
#include "platform/gui/frame.h"
#include "platform/gui/winapp.h"

namespace vuvoze {
namespace {

// Degrees per radian.
constexpr double kDegreesPerRadian = 57.29577951308232;

// The rectangle put in order and clipped to a page; false when nothing of it lies on the page.
bool ClipToPage(const EngineImage* page, int& left, int& top, int& right, int& bottom) {
  if (!page) return false;
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, ImgGetWidth(page));
  bottom = std::min(bottom, ImgGetHeight(page));
  return right > left && bottom > top;
}

QWidget* MainWindow() { return CWinApp::Current() ? CWinApp::Current()->m_pMainWnd : nullptr; }

}  // namespace

QImage RenderPageToImage(const EngineImage* page) {
  const QImage shown = ImageToBitmap(page);
  return shown.isNull() ? QImage() : shown.convertToFormat(QImage::Format_RGB32);
}

// ---- selection and clipboard ----

bool CImageDoc::DropFloating() {
  if (!m_pFloating) return false;
  m_pFloating.reset();
  UpdateAllViews(nullptr, kHintImageRefresh);
  return true;
}

bool CImageDoc::LiftSelection(int left, int top, int right, int bottom) {
  m_pFloating.reset();
  const EngineImage* page = GetCurrentPage();
  if (!ClipToPage(page, left, top, right, bottom)) return false;
  SaveUndo();
  ImagePtr lifted = CropImage(GetCurrentPage(), left, top, right - left, bottom - top);
  if (!lifted) return false;
  m_pFloating = std::move(lifted);
  SetModifiedFlag(true);
  UpdateAllViews(nullptr, kHintImageRefresh);
  return true;
}

bool CImageDoc::CropToRect(int left, int top, int right, int bottom, bool saveUndo) {
  if (right == left || bottom == top) return false;
  if (saveUndo && !SaveUndo()) return false;
  ImagePtr* slot = GetCurrentPageSlot();
  if (!slot) return false;
  ImagePtr cropped;
  if (m_pFloating) {
    cropped = std::move(m_pFloating);
  } else {
    if (!ClipToPage(slot->get(), left, top, right, bottom)) return false;
    cropped = CropImage(slot->get(), left, top, right - left, bottom - top);
    if (!cropped) return false;
  }
  *slot = std::move(cropped);
  SetModifiedFlag(true);
  UpdateAllViews(nullptr, kHintImageRefresh);
  return true;
}

bool CImageDoc::CopyToClipboard(int left, int top, int right, int bottom) {
  const EngineImage* page = GetCurrentPage();
  if (!page || right == left || bottom == top) return false;
  if (m_pFloating) return PutDibOnClipboard({m_pFloating->dib, m_pFloating->dibSize});
  if (!ClipToPage(page, left, top, right, bottom)) return false;
  const Rect rect{left, top, right, bottom};
  return CopyPageToClipboard(&m_pages[size_t(m_nCurPage)], &rect) == kImgOk;
}

bool CImageDoc::PasteFromClipboard() {
  if (m_pFloating) DropFloating();
  const EngineImage* page = GetCurrentPage();
  if (!page || !ClipboardHasDib()) return false;
  MemHandle dib = GetDibFromClipboard();
  if (!dib) return false;
  ImagePtr pasted = NewImageFromDib(dib);
  MemFree(dib);
  if (!pasted) return false;
  // The picture takes the page's kind by its colours: one bit for a bilevel page (ink where
  // it is dark, whatever its palette says), grey levels for any other page.
  m_pFloating = ImageFromPicture(ImageToBitmap(pasted.get()), IsCurrentPageBilevel(), ImgGetXPelsPerMeter(pasted.get()),
                                 ImgGetYPelsPerMeter(pasted.get()));
  if (!m_pFloating) return false;
  m_nEditMode = kEditSelect;
  return true;
}

// ---- rotation and deskew ----

bool CImageDoc::RotateCurrentPage(int angle, bool expand, bool saveUndo) {
  EngineImage* page = GetCurrentPage();
  if (!page) return false;
  BeginBusy();
  bool ok = !saveUndo || SaveUndo();
  page = GetCurrentPage();
  if (IsCurrentPageBilevel()) {
    if (expand) {
      ok = RotateImage(page, angle) == kImgOk && ok;
    } else {
      // The shear fills what it uncovers with set bits: inverted around it, that is paper.
      InvertImage(page);
      ShearRotate(page, -angle, 1);
      InvertImage(page);
    }
  } else {
    const int oldWidth = ImgGetWidth(page), oldHeight = ImgGetHeight(page);
    ok = RotateImage(page, -angle) == kImgOk && ok;
    if (ok && !expand) {
      // Clipped: the old size, centred in the turned page.
      page = GetCurrentPage();
      const int left = (ImgGetWidth(page) - oldWidth) / 2, top = (ImgGetHeight(page) - oldHeight) / 2;
      ImagePtr centre = CropImage(page, left, top, oldWidth, oldHeight);
      ok = centre != nullptr;
      if (ok) *GetCurrentPageSlot() = std::move(centre);
    }
  }
  SetModifiedFlag(true);
  UpdateAllViews(nullptr, kHintImageRefresh);
  EndBusy();
  return ok;
}

void CImageDoc::DeskewByLine(int x1, int y1, int x2, int y2) {
  if (x1 == x2 || y1 == y2) {
    UpdateAllViews(nullptr, kHintImageRefresh);
    return;
  }
  const double e = 360.0 - std::atan(double(y2 - y1) / double(x2 - x1)) * kDegreesPerRadian;
  // Whole degrees: up when the fraction is above one half, else down.
  const double whole = std::floor(e);
  const int degrees = int(e - whole > 0.5 ? whole + 1 : whole);
  if (!SaveUndo()) return;
  RotateCurrentPage(-degrees, false, false);
  SetModifiedFlag(true);
  UpdateAllViews(nullptr, kHintImageRefresh);
}

// ---- pages from pictures ----

bool CImageDoc::PageFromBitmap(const QImage& picture, ImagePtr* slot, int32_t xPelsPerMetre, int32_t yPelsPerMetre,
                               bool bilevel) {
  if (!slot) return false;
  slot->reset();
  *slot = ImageFromPicture(picture, bilevel, xPelsPerMetre, yPelsPerMetre);
  return *slot != nullptr;
}

bool CImageDoc::NormalizeAllPages() {
  for (int i = 0; i < m_nPageCount; ++i) {
    ImagePtr& slot = m_pages[size_t(i)];
    if (!slot || !slot->dib) return false;
    const bool bilevel = GetImageBitCount(slot.get()) == 1;
    const int32_t x = ImgGetXPelsPerMeter(slot.get()), y = ImgGetYPelsPerMeter(slot.get());
    if (!PageFromBitmap(RenderPageToImage(slot.get()), &slot, x, y, bilevel)) return false;
  }
  return true;
}

// ---- black and white ----

void CImageDoc::ConvertToBlackAndWhite() {
  ImagePtr* slot = GetCurrentPageSlot();
  if (!slot || IsCurrentPageBilevel()) return;
  CThresholdDlg dlg(MainWindow());
  dlg.m_nThreshold = AutoThreshold(slot->get()) & 0xFF;
  dlg.m_bShowExplanation = false;
  bool previewed = false;
  ImagePtr grey;  // the page itself while a preview stands in its slot
  for (;;) {
    const int result = dlg.DoModal();
    if (grey) *slot = std::move(grey);
    if (result == IDC_PREVIEW) {
      BeginBusy();
      ImagePtr preview = NewImage();
      const bool made = preview && ThresholdImage(preview.get(), slot->get(), dlg.m_nThreshold) == kImgOk;
      if (made) {
        grey = std::move(*slot);
        *slot = std::move(preview);
        previewed = true;
      }
      UpdateAllViews(nullptr, kHintImageRefresh);
      EndBusy();
      if (!made) return;
      continue;
    }
    if (result != IDC_OK) {
      if (previewed) UpdateAllViews(nullptr, kHintImageRefresh);
      return;
    }
    BeginBusy();
    SaveUndo();
    ImagePtr bw = NewImage();
    if (bw && ThresholdImage(bw.get(), slot->get(), dlg.m_nThreshold) == kImgOk) {
      *slot = std::move(bw);
      SetModifiedFlag(true);
    }
    UpdateAllViews(nullptr, kHintImageRefresh);
    EndBusy();
    return;
  }
}

}  // namespace vuvoze
