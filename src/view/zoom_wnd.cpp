/*
 * Runs a floating window whose picture is painted by the foremost registered view, and keeps its
 * options, place and page image. Create reads options and place from the profile, and the
 * destructor writes them back. A view calls Update with a point; the repaint comes back through
 * the widget to Paint, which messages the first live source with the painter. Sources are weak
 * pointers, so a destroyed view reads as null and is skipped. The context menu, the option word
 * and the view commands share one table, addressed by row number.
 */
#include "view/zoom_wnd.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QString>
#include <QStringList>
#include <algorithm>

#include "platform/core/messages.h"
#include "platform/core/profile.h"
#include "platform/core/resources.h"
#include "platform/gui/frame.h"

namespace vuvoze {
namespace {

constexpr int kDefaultSide = 256;
constexpr uint32_t kStrTitle = 111;
constexpr const char* kSection = "Settings";
constexpr const char* kFlagsKey = "ZoomWndFlags";  // string 296
constexpr const char* kRectKey = "ZoomWndRect";    // string 297
const QColor kBackground(Qt::gray);

QString Text(uint32_t id, const char* fallback) {
  return HasString(id) ? QString::fromStdString(LoadString(id)) : QString(fallback);
}

// The window's icon: a magnifying glass over a page, drawn at the sizes a title bar and a
// task switcher ask for.
QIcon ZoomWindowIcon() {
  QIcon icon;
  for (int size : {16, 32, 48}) {
    QPixmap picture(size, size);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    // The shapes below are laid out on a 32 x 32 grid; at size 16 the factor is 0.5, so the lens
    // ring's pen of 3 comes out 1.5 pixels wide.
    p.scale(size / 32.0, size / 32.0);
    p.setPen(QPen(QColor(96, 96, 96), 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(2.5, 1.5, 20, 26));
    p.setPen(QPen(Qt::black, 1));
    for (int y = 7; y <= 15; y += 2) p.drawLine(QPointF(5, y), QPointF(20, y));
    p.setPen(QPen(QColor(40, 40, 40), 3));
    p.setBrush(QColor(200, 225, 255, 200));
    p.drawEllipse(QPointF(17, 15), 8, 8);
    p.setPen(QPen(QColor(40, 40, 40), 5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(23, 21), QPointF(29, 28));
    p.end();
    icon.addPixmap(picture);
  }
  return icon;
}

// The window: a floating tool window of the main window whose paint, close box and menu are
// the Zoom Window's.
class CZoomWidget final : public QWidget {
 public:
  CZoomWidget(CZoomWnd& zoom, QWidget* owner) : QWidget(owner, Qt::Tool | Qt::WindowCloseButtonHint), m_zoom(zoom) {
    setWindowTitle(Text(kStrTitle, "Zoom Window"));
    setWindowIcon(ZoomWindowIcon());
    // Qt erases nothing before a paint, so Paint has to cover the whole window, by the source's
    // picture or by the background fill.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    m_zoom.Paint(p);
  }
  void closeEvent(QCloseEvent* e) override {
    // Refusing the event leaves the window up; it goes away through Hide, which CloseRequested
    // calls itself only when there is no source.
    e->ignore();
    m_zoom.CloseRequested();
  }
  // The rows of the option word, each checked by its bit (the system menu of the design).
  void contextMenuEvent(QContextMenuEvent* e) override {
    QMenu menu(this);
    for (int row = 0; row < kZoomWndMenuRows; ++row) {
      const ZoomMenuRow& r = kZoomWndMenu[row];
      if (!r.groupMask) {
        menu.addSeparator();
        continue;
      }
      QAction* a = menu.addAction(Text(r.stringId, r.text));
      a->setCheckable(true);
      a->setChecked(m_zoom.IsRowChecked(row));
      connect(a, &QAction::triggered, this, [this, row] { m_zoom.SetOption(row); });
    }
    menu.exec(e->globalPos());
  }

 private:
  CZoomWnd& m_zoom;
};

// Reads "left top right bottom" with right and bottom exclusive: "100 50 356 306" becomes a 256 x
// 256 rectangle whose right() is 355. A wrong count, a non-number or a size of zero or less gives
// an empty rectangle, which makes Create keep its default place.
QRect RectFromProfile(const std::string& text) {
  const QStringList v = QString::fromStdString(text).split(' ', Qt::SkipEmptyParts);
  if (v.size() != 4) return {};
  bool ok[4];
  const int l = v[0].toInt(&ok[0]), t = v[1].toInt(&ok[1]), r = v[2].toInt(&ok[2]), b = v[3].toInt(&ok[3]);
  if (!ok[0] || !ok[1] || !ok[2] || !ok[3] || r <= l || b <= t) return {};
  return QRect(QPoint(l, t), QPoint(r - 1, b - 1));
}

// QRect::right() and bottom() name the last pixel inside, hence the + 1 that RectFromProfile takes
// off again.
std::string RectToProfile(const QRect& r) {
  return QString("%1 %2 %3 %4").arg(r.left()).arg(r.top()).arg(r.right() + 1).arg(r.bottom() + 1).toStdString();
}

}  // namespace

// The position in this table is the row number that SetOption, IsRowChecked and the menu use, so
// reordering rows changes what a row number means. A zero group mask marks a separator; the two
// mouse rows have no view command and are reached from the menu only.
const ZoomMenuRow kZoomWndMenu[kZoomWndMenuRows] = {
    {0xFF00, kZoomImage, 256, 289, "&Image", ID_ZOOMWND_IMAGE},
    {0xFF00, kZoomVez, 512, 290, "&VEZ", ID_ZOOMWND_VEZ},
    {0, 0, 0, 0, nullptr, 0},
    {0xFF, kZoomNormal, 768, 291, "Zoom &Normal", ID_ZOOMWND_NORMAL},
    {0xFF, kZoom2x, 1024, 292, "Zoom &2x", ID_ZOOMWND_NORMAL + 1},
    {0xFF, kZoom3x, 1280, 293, "Zoom &3x", ID_ZOOMWND_3X},
    {0, 0, 0, 0, nullptr, 0},
    {0xFF0000, kZoomMouseTrack, 1536, 294, "Mouse &Track", 0},
    {0xFF0000, kZoomMouseClick, 1792, 295, "Mouse &Click", 0},
    {0, 0, 0, 0, nullptr, 0},
};

// Left and top come last so that a rectangle too large for the work area keeps its top left corner
// in view: 1200 wide in a work area of 0 to 1023, it is first moved to left -176, then to 0.
QRect PlaceInWorkArea(QRect r, const QRect& work) {
  if (r.right() > work.right()) r.moveRight(work.right());
  if (r.bottom() > work.bottom()) r.moveBottom(work.bottom());
  if (r.left() < work.left()) r.moveLeft(work.left());
  if (r.top() < work.top()) r.moveTop(work.top());
  return r;
}

CZoomWnd::~CZoomWnd() {
  // The pointer is null when the window was never made or its owner has already destroyed it; then
  // there is no geometry to store and nothing to delete.
  if (!m_pWnd) return;
  profile::WriteString(kSection, kRectKey, RectToProfile(m_pWnd->geometry()));
  profile::WriteInt(kSection, kFlagsKey, int(m_dwOptions));
  delete m_pWnd.data();
}

bool CZoomWnd::Create(QWidget* owner, QRect work) {
  if (m_pWnd) return true;
  if (work.isEmpty()) {
    QScreen* screen = owner && owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
    work = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
  }
  // right() is the last pixel inside: a work area of 0 to 1023 gives 1023 + 1 - 256 = 768, so the
  // window ends flush at 1023.
  QRect place(work.right() + 1 - kDefaultSide, work.top(), kDefaultSide, kDefaultSide);
  if (const QRect stored = RectFromProfile(profile::GetString(kSection, kRectKey, "")); !stored.isEmpty())
    place = stored;
  // A stored place may lie on a screen area that is no longer there.
  place = PlaceInWorkArea(place, work);
  m_dwOptions = uint32_t(profile::GetInt(kSection, kFlagsKey, int(kZoomDefaultOptions)));
  m_pWnd = new CZoomWidget(*this, owner);
  m_pWnd->setGeometry(place);
  return true;
}

bool CZoomWnd::IsVisible() const { return m_pWnd && m_pWnd->isVisible(); }

void CZoomWnd::Show() {
  if (m_pWnd) m_pWnd->show();
}

void CZoomWnd::Hide() {
  if (m_pWnd) m_pWnd->hide();
}

// A view already in front is only counted. Otherwise all entries move back one place and the last
// of the eight drops out.
int CZoomWnd::AddSource(QObject* view) {
  if (m_sources[0] != view) {
    std::move_backward(m_sources.begin(), m_sources.end() - 1, m_sources.end());
    m_sources[0] = view;
  }
  int live = 0;
  while (live < kMaxSources && m_sources[size_t(live)]) ++live;
  return live;
}

// Swaps rather than rotates: with A, B, C, moving C gives C, B, A. A view that is not in the list
// changes nothing.
void CZoomWnd::MoveToFront(QObject* view) {
  for (size_t i = 1; i < m_sources.size(); ++i)
    if (m_sources[i] && m_sources[i] == view) {
      std::swap(m_sources[0], m_sources[i]);
      return;
    }
}

int CZoomWnd::RemoveSource(QObject* view) {
  // Sources that went without being removed leave gaps too: both are closed up.
  auto kept = std::remove_if(m_sources.begin(), m_sources.end(),
                             [view](const QPointer<QObject>& s) { return !s || s == view; });
  // remove_if leaves the tail with leftover values, so it is cleared; removing A from A, empty, B
  // leaves B alone and returns 1.
  std::fill(kept, m_sources.end(), QPointer<QObject>());
  return int(kept - m_sources.begin());
}

QObject* CZoomWnd::FirstSource() const {
  for (const QPointer<QObject>& s : m_sources)
    if (s) return s.data();
  return nullptr;
}

int CZoomWnd::Update(const QPoint* point, intptr_t paintValue, bool erase) {
  (void)erase;  // every repaint of the window draws all of it
  // Tested before visibility, so the skip bit is used up even while the window is hidden.
  if (m_dwOptions & kZoomSkipUpdate) {
    m_dwOptions &= ~kZoomSkipUpdate;
    return 0;
  }
  if (!IsVisible()) return 0;
  // Focus in the Zoom Window would keep the keyboard away from the main window, so that one is
  // activated again.
  if (m_pWnd->hasFocus())
    if (QWidget* main = m_pWnd->parentWidget()) main->activateWindow();
  if (point) m_ptZoom = *point;
  m_nPaintValue = paintValue;
  m_pWnd->repaint();
  return 1;
}

int CZoomWnd::SetOption(int row) {
  if (row < 0 || row >= kZoomWndMenuRows) return -1;
  const ZoomMenuRow& r = kZoomWndMenu[row];
  // Only the row's own group changes: from the default 0x10104, row 4 (2x) clears 0xFF and sets
  // 0x2, giving 0x10102. The mask 0xFF00 of the Image and VEZ rows also covers the skip bit
  // 0x8000. A separator leaves the word as it is.
  if (r.groupMask) m_dwOptions = (m_dwOptions & ~r.groupMask) | r.bit;
  if (IsVisible()) {
    m_nPaintValue = 0;
    m_pWnd->repaint();
  }
  return row;
}

int CZoomWnd::Magnification() const {
  if (m_dwOptions & kZoom2x) return 2;
  if (m_dwOptions & kZoom3x) return 3;
  return 1;
}

int CZoomWnd::FindMenuRow(uint32_t viewCommand) {
  // Zero stands for no command in the table and would otherwise match the first separator.
  if (!viewCommand) return -1;
  for (int row = 0; row < kZoomWndMenuRows; ++row)
    if (kZoomWndMenu[row].viewCommand == viewCommand) return row;
  return -1;
}

bool CZoomWnd::IsRowChecked(int row) const {
  if (row < 0 || row >= kZoomWndMenuRows) return false;
  return kZoomWndMenu[row].bit && (m_dwOptions & kZoomWndMenu[row].bit);
}

int CZoomWnd::SetImage(const std::string& file, int number, const std::function<bool(CPageImage&)>& load) {
  if (file.empty()) {
    m_strImageFile.clear();
    m_nImageNumber = 0;
    m_image.Free();
    return 0;
  }
  // The loaded bits are part of the test, so a file whose load failed is tried again on the next
  // call although its name and number were kept.
  if (m_image.HasImageBits() && m_nImageNumber == number &&
      QString::fromStdString(file).compare(QString::fromStdString(m_strImageFile), Qt::CaseInsensitive) == 0)
    return 0;
  m_image.Free();
  m_strImageFile = file;
  m_nImageNumber = number;
  if (!load || !load(m_image) || !m_image.HasImageBits()) {
    m_image.Free();
    return 0;
  }
  m_bImageLoaded = true;
  return 1;
}

bool CZoomWnd::TakeImageLoaded() {
  const bool loaded = m_bImageLoaded;
  m_bImageLoaded = false;
  return loaded;
}

void CZoomWnd::Paint(QPainter& p) {
  QObject* source = FirstSource();
  // The painter's address travels as a message parameter and is good only during this paint, which
  // is why both messages are sent and not posted.
  const uintptr_t painter = reinterpret_cast<uintptr_t>(&p);
  if (!source || !SendMessage(source, WM_ZOOM_QUERYSOURCE, painter, m_nPaintValue))
    p.fillRect(QRect(QPoint(0, 0), m_pWnd->size()), kBackground);
  if (source) SendMessage(source, WM_ZOOM_PAINT, painter, m_nPaintValue);
}

void CZoomWnd::CloseRequested() {
  // Posted, so the view handles the command after the close event has returned.
  if (QObject* source = FirstSource())
    PostMessage(source, WM_COMMAND, ID_ZOOMWND_TOGGLE);
  else
    Hide();
}

}  // namespace vuvoze
