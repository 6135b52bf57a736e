#pragma once
// CZoomWnd: the floating window that magnifies the piece of the scanned page (Image mode) or
// of the laid-out score (VEZ mode) around a point a score view gives it. It draws nothing of
// its own: the score view that registered with it last paints into it, answering two
// numbered messages. Showing it takes the place of the image pane of a split score window;
// hiding it brings that pane back.
//
// One object per program, owned by the program's view services and reached through the
// score-view environment; its window is made with the first score view and stays until the
// program ends. Its options and place are kept in the profile.

#include <QPointer>
#include <QRect>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "images/page_image.h"

class QPaintDevice;
class QPainter;

namespace vuvoze {

// Messages of the Zoom Window to its source view. wParam: the QPainter of the window's paint;
// lParam: the paint value (1 after a mouse update, 0 otherwise). Both answer 0 or 1.
// QUERYSOURCE: 1 when the source paints the whole window (no background is erased).
constexpr uint32_t WM_ZOOM_QUERYSOURCE = 0x801;
constexpr uint32_t WM_ZOOM_PAINT = 0x802;

// The option word: a radio group of source (Image, VEZ), of magnification (Normal, 2x, 3x) and
// of how the view drives it (Mouse Track, Mouse Click); 0x8000 skips the next update.
constexpr uint32_t kZoomImage = 0x100, kZoomVez = 0x200;
constexpr uint32_t kZoomNormal = 0x1, kZoom2x = 0x2, kZoom3x = 0x4;
constexpr uint32_t kZoomMouseTrack = 0x10000, kZoomMouseClick = 0x20000;
constexpr uint32_t kZoomSkipUpdate = 0x8000;
constexpr uint32_t kZoomDefaultOptions = kZoomImage | kZoom3x | kZoomMouseTrack;  // 65796

// The score view's commands: View > Zoom Window > None, TIFF, VEZ, Normal, 2x, 3x, and
// Window > Zoom Window.
constexpr uint32_t ID_ZOOMWND_NONE = 282, ID_ZOOMWND_IMAGE = 283, ID_ZOOMWND_VEZ = 284, ID_ZOOMWND_NORMAL = 285,
                   ID_ZOOMWND_3X = 287, ID_ZOOMWND_TOGGLE = 288;

// The window's menu (ten rows; 2, 6 and 9 are separators).
struct ZoomMenuRow {
  uint32_t groupMask;  // 0 for a separator
  uint32_t bit;
  uint32_t sysCommand;
  uint32_t stringId;
  const char* text;
  uint32_t viewCommand;  // 0: none
};
constexpr int kZoomWndMenuRows = 10;
extern const ZoomMenuRow kZoomWndMenu[kZoomWndMenuRows];

// The window's place: moved (not resized) back inside the work area, right and bottom edges
// first, then left and top.
QRect PlaceInWorkArea(QRect rect, const QRect& workArea);

class CZoomWnd {
 public:
  static constexpr int kMaxSources = 8;
  CZoomWnd() = default;
  // Writes the window's place and options to the profile when the window was made.
  ~CZoomWnd();
  CZoomWnd(const CZoomWnd&) = delete;
  CZoomWnd& operator=(const CZoomWnd&) = delete;

  // Makes the window when it does not exist yet, owned by owner, in workArea (the owner's
  // screen's available area when empty): a 256 x 256 square at the work area's top right, or
  // the stored place moved back inside it; the options from the profile. Hidden. True when
  // the window exists.
  bool Create(QWidget* owner, QRect workArea = {});
  bool Exists() const { return m_pWnd != nullptr; }
  bool IsVisible() const;
  void Show();
  void Hide();
  QWidget* Window() const { return m_pWnd; }

  // The source list, most recent first. Each returns the number of leading live sources.
  int AddSource(QObject* view);
  void MoveToFront(QObject* view);
  int RemoveSource(QObject* view);
  QObject* Source(int i) const { return m_sources[size_t(i)].data(); }
  // The first live source; null when none.
  QObject* FirstSource() const;

  // Shows the region around point (logical page units; none: the point stays): 0 when the
  // skip bit was set (it is cleared) or the window is hidden, else the window is repainted
  // at once and 1.
  int Update(const QPoint* point, intptr_t paintValue, bool erase);
  // A row of the menu chosen: its group cleared and its bit set, and the window repainted
  // when shown. The row, or -1 outside 0..9.
  int SetOption(int row);
  uint32_t Options() const { return m_dwOptions; }
  void SetOptions(uint32_t options) { m_dwOptions = options; }
  // 1, 2 or 3.
  int Magnification() const;
  static int FindMenuRow(uint32_t viewCommand);
  bool IsRowChecked(int row) const;

  // The page image shown in Image mode: file and page number (the same name, without regard to
  // case, and number, loaded: nothing, 0). Otherwise the image is freed and load fills it
  // (it finds the file where the name no longer holds); 1 when it loaded. An empty name
  // clears the image (0).
  int SetImage(const std::string& file, int number, const std::function<bool(CPageImage&)>& load);
  CPageImage& Image() { return m_image; }
  bool HasImageBits() const { return m_image.HasImageBits(); }
  // True once after SetImage loaded a new image (the source prepares it at its factor).
  bool TakeImageLoaded();

  QPoint ZoomPoint() const { return m_ptZoom; }
  intptr_t PaintValue() const { return m_nPaintValue; }

  // The window's own handlers (its widget calls them).
  void Paint(QPainter& p);
  // The close box: the first live source gets Window > Zoom Window, so that the image pane
  // comes back; without one the window just hides.
  void CloseRequested();

 private:
  QPointer<QWidget> m_pWnd;
  std::array<QPointer<QObject>, kMaxSources> m_sources{};
  uint32_t m_dwOptions = kZoomDefaultOptions;
  std::string m_strImageFile;
  int m_nImageNumber = 0;
  CPageImage m_image;
  bool m_bImageLoaded = false;
  QPoint m_ptZoom;
  intptr_t m_nPaintValue = 0;
};

}  // namespace vuvoze
