#pragma once
// The image editor window: CImageView shows the current page of an image document at one of
// twelve zoom steps, beside a strip of thumbnails of its pages, and turns the mouse and keys
// into the document's edits: the selection rectangle with its floating selection (lifted,
// moved, copied, cut, deleted, pasted, cropped, dropped), lines and free-hand strokes with the
// document's pen, the deskew line, zooming by click, and printing. It keeps the main frame's
// status panes up to date (page, cursor position, size, zoom). CImageFrame is its frame.
//
// Coordinates: a view coordinate v at zoom z is the image pixel trunc(v / (z / 100)); an image
// length n is shown as trunc(n x z / 100). The mouse handlers take view coordinates (the
// point on the zoomed page), so that tests and the canvas widget reach them alike.

#include <QImage>
#include <QPoint>
#include <QString>
#include <array>
#include <memory>
#include <vector>

#include "imagewin/image_doc.h"
#include "platform/gui/frame.h"
#include "platform/gui/selection_tracker.h"

class QPrinter;
class QScrollArea;

namespace vuvoze {

class CPageStrip;
class CImageCanvas;

// The zoom steps, in percent.
constexpr std::array<int, 12> kImageZoomSteps = {8, 10, 12, 14, 16, 20, 25, 33, 50, 100, 200, 400};
constexpr uint32_t ID_IMAGE_ZOOM_FIRST = 270;
constexpr uint32_t ID_IMAGE_ZOOM_LAST = 281;
constexpr uint32_t ID_IMAGE_CROP = 32805;
constexpr uint32_t ID_IMAGE_COPY = 57634;
constexpr uint32_t ID_IMAGE_CUT = 57635;
constexpr uint32_t ID_IMAGE_DELETE = 57632;
constexpr uint32_t ID_IMAGE_PASTE = 57637;
constexpr uint32_t ID_IMAGE_CANCEL = 2;
constexpr uint32_t ID_IMAGE_PRINT = 57607;
constexpr uint32_t ID_IMAGE_PRINT_PDF = 34106;

// Status panes the view writes (indexes of the main frame's status bar).
constexpr int kPanePage = 2;
constexpr int kPanePosition = 3;
constexpr int kPaneSize = 4;
constexpr int kPaneZoom = 5;

class CImageFrame : public CMDIChildWnd {
 public:
  using CMDIChildWnd::CMDIChildWnd;
};

class CImageView : public CView {
 public:
  CImageView(CDocTemplate& tmpl, CImageDoc& doc);
  // Keeps the zoom step in the ImageView settings block.
  ~CImageView() override;

  CImageDoc* GetImageDoc() const { return static_cast<CImageDoc*>(GetDocument()); }
  int Zoom() const { return kImageZoomSteps[size_t(m_nZoomStep)]; }
  // A view coordinate as an image pixel, and an image length as view pixels.
  int ToImage(int v) const;
  int ToView(int n) const;
  // The zoomed page rectangle (0, 0, width x z, height x z).
  Rect ZoomedPageRect() const;

  void OnInitialUpdate() override;
  void OnUpdate(IDocumentObserver* sender, long hint, void* object) override;
  void OnActivateView(bool active) override;
  bool OnCmdMsg(uint32_t id, CCmdUI* ui) override;

  // Drops the floating selection and the selection rectangle (before a change of page).
  void ClearSelection();
  // Sets the zoom step (0..11) and redraws.
  void SetZoomStep(int step);

  // The mouse, in view coordinates.
  void OnLButtonDown(QPoint point);
  void OnLButtonUp(QPoint point);
  void OnRButtonDown(QPoint point);
  void OnRButtonUp(QPoint point);
  void OnMouseMove(QPoint point, bool leftButton, bool rightButton);
  // Keys: arrows scroll (a page with Shift), the keypad's plus and minus zoom.
  void OnKeyDown(int key, Qt::KeyboardModifiers modifiers);

  // Applies the current tool's edit to the page (dropping the floating selection in mode 1,
  // the line in 2, the stroke in 3) and rebuilds the page; false when it could not.
  bool DrawEditIntoPage();
  // Paints a rectangle of view coordinates white in the page.
  bool PaintWhite(const Rect& viewRect);
  // Prints pages from..to (1-based) of the document to printer, each scaled to the printable
  // area and centred.
  void PrintPages(QPrinter& printer, int from, int to);

  // The page strip (thumbnails of the pages).
  CPageStrip* PageStrip() const { return m_pStrip; }

  int m_nZoomStep = 6;
  QImage m_bmPage;
  QImage m_bmFloating;  // null when there is none
  CSelectionTracker m_tracker;
  std::vector<QPoint> m_strokePoints;  // image pixels
  QPoint m_ptLiftOrigin;
  bool m_bPrintToPdf = false;
  bool m_bFloatingThresholded = false;
  bool m_bCaptured = false;  // a button went down in the view and has not come up
  QPoint m_ptPress;          // where it went down (view coordinates)

 protected:
  void keyPressEvent(QKeyEvent* e) override;

 private:
  friend struct ImageViewCommands;
  friend class CImageCanvas;
  void Refresh();
  void UpdateStatusPanes();
  void SetPane(int index, const QString& text);
  void DrawFloatingBitmap();
  // Lifts the selection inside the tracker rectangle; with clear, paints its area white.
  void Lift(bool clear);
  void DropFloatingIntoPage();
  void AutoScroll(QPoint viewPoint);
  void Paint(QPainter& p, const QRect& area);

  void OnZoom(uint32_t id);
  void OnUpdateZoom(CCmdUI& ui);
  void OnCrop(uint32_t);
  void OnCopy(uint32_t);
  void OnCut(uint32_t id);
  void OnUpdateSelectionCommand(CCmdUI& ui);
  void OnPaste(uint32_t);
  void OnUpdatePaste(CCmdUI& ui);
  void OnCancel(uint32_t);
  void OnPrint(uint32_t id);
  void OnUpdatePane(CCmdUI& ui);

  CImageEnvironment& m_env;
  QScrollArea* m_pScroll;
  CImageCanvas* m_pCanvas;
  CPageStrip* m_pStrip;
};

}  // namespace vuvoze
