/*
 * Draws the tool bar buttons whose pictures depend on program state, draws the line-width box and
 * its list, and turns clicks on status panes into commands. A button is redrawn by loading the
 * bar's picture strip, painting its slot and handing a copy of that slot back to the bar, so
 * earlier drawing does not show through. The list and the closed width box share one drawing
 * routine. Clicks on panes look up their target through the application object and its main
 * window.
 */
#include "app/main_bars.h"
#include "platform/gfx/units.h"

#include <QAbstractItemView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QStyledItemDelegate>

#include "app/app.h"
#include "app/settings.h"
#include "platform/core/ui.h"
#include "platform/gfx/draw_context.h"
#include "platform/gui/frame.h"
#include "platform/gui/gui_resources.h"

namespace vuvoze {
namespace {

constexpr int kWidths[] = {1, 2, 3, 4, 5, 7, 10, 15, 20, 30, 50};
constexpr int kWidthBoxWidth = 80;
// Position counted from 0, so CreateWidthBox needs a bar of at least 13 buttons.
constexpr int kWidthBoxButton = 12;
// Widths 15 to 50 get the same sample bar as 10; the number beside it tells them apart.
constexpr int kMaxSampleThickness = 10;
constexpr int kSampleLeftInset = 7;    // sample bar starts this far right of the item's left
constexpr int kSampleRightInset = 21;  // and ends this far left of its right
constexpr int kNumberRightInset = 14;  // the number is centred this far left of the right
constexpr int kNumberAboveMiddle = 7;

// Pane ids of the status bar.
constexpr uint32_t kPanePart = 21, kPanePage = 22, kPanePosition = 17, kPaneSize = 18, kPaneZoom = 16;
constexpr uint32_t ID_VIEW_GOTO = 32876;
constexpr uint32_t ID_FILE_PAGE_SETUP = 32818;
constexpr uint32_t ID_VIEW_IMAGE_INFO = 32815;
constexpr uint32_t kZoomMenu = 130;
constexpr uint32_t kZoomFirstCommand = 270;
constexpr uint32_t kIdsCantFindMenu = 114;

// The note glyph of the music font that the voice buttons show (SMuFL black note head).
constexpr char32_t kVoiceGlyph = 0xE0A4;
constexpr int kVoiceGlyphPoints = 24;

QColor ButtonFace() { return QColor(0xF0, 0xF0, 0xF0); }

// The slots lie side by side in the strip, so slot 3 begins at 3 * kButtonImageWidth.
QRect ImageRect(int image) { return QRect(image * kButtonImageWidth, 0, kButtonImageWidth, kButtonImageHeight); }

QFont MusicFont() {
  QFont f(QString::fromStdString(g_strMusicFace.empty() ? "Bravura" : g_strMusicFace));
  f.setPointSize(kVoiceGlyphPoints);
  f.setStyleStrategy(QFont::NoAntialias);
  return f;
}

// Going through UCS-4 also suits code points above 0xFFFF, which take two UTF-16 units.
QString Glyph(char32_t c) { return QString::fromUcs4(&c, 1); }

// The items carry no text, so the default delegate would show blank rows; the width is read from
// the item data instead.
class WidthDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    CLineWidthCombo::DrawItem(*p, option.rect, index.data(Qt::UserRole).toInt(), option.state & QStyle::State_Selected,
                              option.state & QStyle::State_HasFocus);
  }
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
    return QSize(kWidthBoxWidth, CLineWidthCombo::kItemHeight);
  }
};

}  // namespace

// ---- CMainToolBar ----

void CMainToolBar::ShowVoiceState(CToolBar& bar, int voice, bool othersVisible) {
  // Both buttons must be present, because the two pictures are drawn in one pass over the strip.
  int colorIndex = bar.CommandToIndex(ID_VOICE_COLOR);
  int visibilityIndex = bar.CommandToIndex(ID_VOICE_VISIBILITY);
  if (colorIndex < 0 || visibilityIndex < 0) return;
  QImage strip = bar.LoadBitmap();
  if (strip.isNull()) return;
  // QPainter cannot paint on an image with a colour table, so the strip is converted first.
  strip = strip.convertToFormat(QImage::Format_ARGB32);
  int colorImage = bar.GetImageIndex(colorIndex);
  int visImage = bar.GetImageIndex(visibilityIndex);
  {
    // The painter lives in this block so that it has finished with the strip before the slots are
    // copied out.
    QPainter p(&strip);
    p.setRenderHint(QPainter::TextAntialiasing, false);
    QFont small = p.font();
    small.setStyleStrategy(QFont::NoAntialias);
    // Voice Color: the note in the voice's colour and the voice number ("A" for all).
    QRect r = ImageRect(colorImage);
    p.fillRect(r, ButtonFace());
    // Byte offset of the colour in the view settings: 68 for all voices, then 4 bytes for each
    // voice, so voice 1 is at 72 and voice 4 at 84. A voice outside 1 to 4 takes the colour at 68.
    size_t at = voice >= 1 && voice <= 4 ? size_t(68 + 4 * voice) : 68;
    p.setPen(ColorFromRef(g_VezViewSettings.Dword(at)));
    p.setClipRect(r);
    p.setFont(MusicFont());
    p.drawText(QPoint(r.left(), r.bottom()), Glyph(kVoiceGlyph));
    p.setFont(small);
    p.drawText(QPoint(r.left() + 8, r.bottom() - 2), voice >= 1 && voice <= 4 ? QString::number(voice) : "A");
    // Voice Visibility: a black note, and a second one in red while other voices show.
    r = ImageRect(visImage);
    // The clip moves before the fill: with the Voice Color slot still set as clip, everything
    // drawn here would be cut away.
    p.setClipRect(r);
    p.fillRect(r, ButtonFace());
    p.setPen(Qt::black);
    p.setFont(MusicFont());
    p.drawText(QPoint(r.left(), r.bottom()), Glyph(kVoiceGlyph));
    // The second note marks the other voices, red while they are visible. It sits on the
    // button's lower edge so that the music font's note head stays inside the picture.
    if (othersVisible) p.setPen(Qt::red);
    p.drawText(QPoint(r.left() + 8, r.bottom() - 2), Glyph(kVoiceGlyph));
  }
  bar.SetButtonImage(colorImage, strip.copy(ImageRect(colorImage)));
  bar.SetButtonImage(visImage, strip.copy(ImageRect(visImage)));
  bar.update();
}

void CMainToolBar::ShowPenColor(CToolBar& bar, uint32_t colorRef) {
  int index = bar.CommandToIndex(ID_PEN_SWITCH);
  if (index < 0) return;
  QImage strip = bar.LoadBitmap();
  if (strip.isNull()) return;
  strip = strip.convertToFormat(QImage::Format_ARGB32);
  int image = bar.GetImageIndex(index);
  QRect r = ImageRect(image);
  {
    QPainter p(&strip);
    p.fillRect(r, ButtonFace());
    p.setPen(QPen(ColorFromRef(colorRef), 2));
    // A diagonal stroke from the slot's upper right to its lower left.
    p.drawLine(r.left() + 14, 1, r.left() + 1, 14);
  }
  bar.SetButtonImage(image, strip.copy(r));
  bar.update();
}

// Takes a command id, not a slot number; the image is empty when the bar gives no action for it.
QImage CMainToolBar::ButtonImage(const CToolBar& bar, uint32_t id) {
  QAction* a = bar.ButtonAction(bar.CommandToIndex(id));
  if (!a) return {};
  return a->icon().pixmap(kButtonImageWidth, kButtonImageHeight).toImage();
}

// ---- CLineWidthCombo ----

CLineWidthCombo::CLineWidthCombo(QWidget* parent) : QComboBox(parent) {
  setItemDelegate(new WidthDelegate(this));
  // The width goes in as item data, which WidthAt and the delegate read back.
  for (int w : kWidths) addItem(QString(), w);
  // Nothing chosen until a page-image document shows its own pen width.
  setCurrentIndex(-1);
  view()->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

// An index without an item, such as -1, gives 0, for which DrawItem draws no sample.
int CLineWidthCombo::WidthAt(int index) const { return itemData(index).toInt(); }

void CLineWidthCombo::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionComboBox option;
  initStyleOption(&option);
  painter.drawComplexControl(QStyle::CC_ComboBox, option);
  QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
  // With nothing chosen, or while disabled, the field stays as the style drew it.
  if (currentIndex() >= 0 && isEnabled()) DrawItem(painter, field, WidthAt(currentIndex()), false, hasFocus());
}

void CLineWidthCombo::DrawItem(QPainter& p, const QRect& rect, int n, bool selected, bool focus) {
  QPalette pal;
  QColor back = selected ? pal.color(QPalette::Highlight) : pal.color(QPalette::Base);
  QColor fore = selected ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::Text);
  p.fillRect(rect, back);
  if (focus) {
    p.setPen(QPen(fore, 1, Qt::DotLine));
    // A one-pixel outline reaches one pixel past the rectangle's width and height, hence the
    // shrinking.
    p.drawRect(rect.adjusted(0, 0, -1, -1));
  }
  if (n <= 0) return;
  // For n = 20 in a row 16 pixels high starting at 0, the thickness is 10, the middle 8 and the
  // top 3, so the bar covers rows 3 to 12.
  int thickness = std::min(n, kMaxSampleThickness);
  int middle = rect.top() + rect.height() / 2;
  int top = middle - thickness / 2;
  p.fillRect(
      QRect(QPoint(rect.left() + kSampleLeftInset, top), QPoint(rect.right() - kSampleRightInset, top + thickness - 1)),
      Qt::black);
  p.setPen(fore);
  // The box is 20 wide and starts 24 left of the right edge, which puts its centre 14 left of it.
  QRect textRect(rect.right() - kNumberRightInset - 10, middle - kNumberAboveMiddle, 20, rect.height());
  p.drawText(textRect, Qt::AlignHCenter | Qt::AlignTop, QString::number(n));
}

// ---- CImageToolBar ----

bool CImageToolBar::CreateWidthBox() {
  if (GetButtonCount() <= kWidthBoxButton) return false;
  m_wndWidth = new CLineWidthCombo(this);
  m_wndWidth->setObjectName(QString("item%1").arg(ID_LINE_WIDTH));
  m_wndWidth->setFixedWidth(kWidthBoxWidth);
  m_wndWidth->setToolTip(QString::fromStdString("Width"));
  SetButtonControl(kWidthBoxButton, ID_LINE_WIDTH, m_wndWidth);
  return true;
}

// ---- CMainStatusBar ----

void CMainStatusBar::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) OnLButtonDown(e->position().toPoint());
  CStatusBar::mousePressEvent(e);
}

void CMainStatusBar::OnLButtonDown(const QPoint& point) {
  CNoteweaveApp* app = CNoteweaveApp::Get();
  CMDIFrameWnd* frame = app ? app->m_pMainWnd : nullptr;
  if (!app || !frame) return;
  // A disabled or absent pane does not react to clicks.
  auto hit = [&](uint32_t id) {
    int i = CommandToIndex(id);
    return i >= 0 && IsPaneEnabled(i) && GetItemRect(i).contains(point);
  };
  if (hit(kPanePart)) {
    // The two bits form one value: 0x100 part, 0x200 page, 0x300 position. They are only added
    // here, so they must be clear before the next click, or part followed by page would read as
    // position.
    app->m_dwFlags |= 0x100;
    frame->PostCommand(ID_VIEW_GOTO);
  } else if (hit(kPanePage)) {
    app->m_dwFlags |= 0x200;
    frame->PostCommand(ID_VIEW_GOTO);
  } else if (hit(kPanePosition)) {
    app->m_dwFlags |= 0x300;
    frame->PostCommand(ID_VIEW_GOTO);
  } else if (hit(kPaneSize)) {
    // Page setup is tried at once; when nothing takes the command, image information is posted
    // instead.
    if (!frame->route(ID_FILE_PAGE_SETUP)) frame->PostCommand(ID_VIEW_IMAGE_INFO);
  } else if (hit(kPaneZoom)) {
    const res::MenuResource* menu = res::FindMenu(kZoomMenu);
    bool found = false;
    if (menu) {
      // The last menu is kept after it closes, so that ZoomMenu can return it, and is deleted when
      // the next one is built.
      delete m_pZoomMenu;
      m_pZoomMenu = new QMenu(this);
      // The popup that holds the first zoom command: its items follow it at the same depth.
      for (size_t i = 0; i < menu->items.size(); ++i) {
        if (menu->items[i].id != kZoomFirstCommand) continue;
        int depth = menu->items[i].depth;
        size_t first = i;
        while (first > 0 && menu->items[first - 1].depth == depth) --first;
        // Deeper items are skipped and a shallower one ends the popup: depths 1, 1, 2, 1, 0 give
        // three entries.
        for (size_t k = first; k < menu->items.size() && menu->items[k].depth >= depth; ++k)
          if (menu->items[k].depth == depth && menu->items[k].text)
            m_pZoomMenu->addAction(
                frame->CreateCommandAction(menu->items[k].id, QString::fromUtf8(menu->items[k].text), m_pZoomMenu));
        found = true;
        break;
      }
    }
    if (!found) {
      MessageBoxId(kIdsCantFindMenu, kMbOk | kMbIconWarning);
      return;
    }
    // popup returns at once, so the items get their states before it is called.
    for (QAction* a : m_pZoomMenu->actions()) frame->UpdateAction(a);
    m_pZoomMenu->popup(mapToGlobal(point));
  }
}

}  // namespace vuvoze
