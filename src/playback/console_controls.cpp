/*
 * Draws and runs the console's controls: picture buttons, switches, number labels, scroll bars and
 * a combo box with its own popup. User actions go out through callbacks (onClicked, onScroll,
 * onCommand), while the setters called from code change state and drawing without calling them.
 * Buttons hold pointers to pictures owned by a shared image cache. A scroll bar reports what the
 * mouse asks for but leaves its stored position alone, so the owner has to answer with
 * SetScrollPos. The combo box keeps the items itself, and its popup copies them each time it
 * opens.
 */
#include "playback/console_controls.h"

#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <algorithm>

namespace vuvoze {
namespace {

// Size of the console's button pictures (pixels).
constexpr int kPictureSize = 16;
// The field behind a switch that is on (mute, solo, lock): a warm yellow, clear on the
// console's grey.
constexpr QColor kSwitchOnField(255, 200, 64);

struct ThemePictureName {
  uint16_t id;
  const char* name;
  QStyle::StandardPixmap fallback;
  bool disabledLook;  // the switch's "off" picture: the icon greyed
};

// Pairs such as kPicPlay and kPicPlaying name the same icon, so the picture does not tell the two
// states apart. The field that CVQBitmapButton::paintEvent draws behind a lit button does.
constexpr ThemePictureName kThemePictures[] = {
    {kPicRewind, "media-skip-backward", QStyle::SP_MediaSkipBackward, false},
    {kPicRewindDown, "media-skip-backward", QStyle::SP_MediaSkipBackward, false},
    {kPicStop, "media-playback-stop", QStyle::SP_MediaStop, false},
    {kPicStopOn, "media-playback-stop", QStyle::SP_MediaStop, false},
    {kPicPlay, "media-playback-start", QStyle::SP_MediaPlay, false},
    {kPicPlaying, "media-playback-start", QStyle::SP_MediaPlay, false},
    {kPicPaused, "media-playback-pause", QStyle::SP_MediaPause, false},
    {kPicRecord, "media-record", QStyle::SP_DialogNoButton, false},
    {kPicRecordOn, "media-record", QStyle::SP_DialogNoButton, false},
    {kPicUnroll, "go-down", QStyle::SP_ArrowDown, false},
    {kPicMute, "audio-volume-muted", QStyle::SP_MediaVolumeMuted, false},
    {kPicSolo, "audio-headphones", QStyle::SP_MediaVolume, false},
    {kPicLock, "changes-prevent", QStyle::SP_DialogApplyButton, false},
};

}  // namespace

// ---------------------------------------------------------------- image cache

QPixmap CControlImageCache::ThemePicture(uint16_t id) {
  // The "off" pictures of the switches are their "on" pictures greyed (id + 0x8000).
  const bool off = id & 0x8000;
  // Bit 15 selects the grey look and the other bits find the row, so kPicMute + 0x8000 uses the
  // kPicMute row with the icon's disabled mode.
  const uint16_t base = id & 0x7FFF;
  for (const ThemePictureName& p : kThemePictures) {
    if (p.id != base) continue;
    QIcon icon = QIcon::fromTheme(p.name);
    // The style's own icon stands in when the icon theme lacks the name. Without an application
    // object there is no style to ask, and the result is a null picture.
    if (icon.isNull() && qApp) icon = qApp->style()->standardIcon(p.fallback);
    if (icon.isNull()) return {};
    return icon.pixmap(QSize(kPictureSize, kPictureSize), off || p.disabledLook ? QIcon::Disabled : QIcon::Normal);
  }
  return {};
}

// The pointer leads into the cache, so the cache must outlive the buttons that keep it. On failure
// the result is null and size is left untouched. m_nLoads counts attempts, failed ones included.
const QPixmap* CControlImageCache::GetBitmap(uint16_t id, QSize* size) {
  auto it = m_bitmaps.find(id);
  if (it == m_bitmaps.end()) {
    QPixmap picture = m_loader ? m_loader(id) : ThemePicture(id);
    ++m_nLoads;
    // A failed load is not kept: the next call tries again.
    if (picture.isNull()) return nullptr;
    it = m_bitmaps.emplace(id, picture).first;
  }
  if (size) *size = it->second.size();
  return &it->second;
}

const QCursor* CControlImageCache::GetCursor(uint16_t id) {
  auto it = m_cursors.find(id);
  if (it == m_cursors.end()) {
    if (id != kConsoleCursor) return nullptr;
    it = m_cursors.emplace(id, QCursor(Qt::PointingHandCursor)).first;
  }
  return &it->second;
}

// ---------------------------------------------------------------- picture buttons

CVQBitmapButton::CVQBitmapButton(int id, QWidget* parent) : QPushButton(parent), m_nId(id) {
  // A click on the button leaves the keyboard focus where it was.
  setFocusPolicy(Qt::NoFocus);
  setFlat(true);
}

bool CVQBitmapButton::SetBitmaps(CControlImageCache& cache, uint16_t n0, uint16_t p0, uint16_t n1, uint16_t p1,
                                 uint16_t n2, uint16_t p2) {
  const uint16_t ids[6] = {n0, p0, n1, p1, n2, p2};
  const QPixmap** slots[6] = {&m_normal[0], &m_pressed[0], &m_normal[1], &m_pressed[1], &m_normal[2], &m_pressed[2]};
  bool all = true;
  for (int i = 0; i < 6; ++i) {
    *slots[i] = nullptr;
    // The pictures of state 0 are required; for states 1 and 2 an id of 0 means none and does not
    // count as a failure. A picture that fails to load makes the result false, but the remaining
    // ones are still loaded.
    if (i >= 2 && !ids[i]) continue;
    *slots[i] = cache.GetBitmap(ids[i]);
    if (!*slots[i]) all = false;
  }
  update();
  return all;
}

bool CVQBitmapButton::SetDisabledBitmaps(CControlImageCache& cache, uint16_t d0, uint16_t d1, uint16_t d2) {
  const uint16_t ids[3] = {d0, d1, d2};
  for (int i = 0; i < 3; ++i) m_disabled[i] = i == 0 || ids[i] ? cache.GetBitmap(ids[i]) : nullptr;
  return true;
}

void CVQBitmapButton::SetState(int state) {
  // The state indexes the three-element picture arrays, so a value outside 0 to 2 is ignored.
  if (state < 0 || state > 2 || state == m_nState) return;
  m_nState = state;
  update();
}

const QPixmap* CVQBitmapButton::CurrentPicture() const {
  // A state without a disabled picture of its own borrows that of state 0. The enabled pictures
  // have no such fallback: if one is missing, paintEvent draws the field alone.
  if (!isEnabled()) return m_disabled[m_nState] ? m_disabled[m_nState] : m_disabled[0];
  return Pressed() ? m_pressed[m_nState] : m_normal[m_nState];
}

void CVQBitmapButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // A lit state (running, paused, armed) stands on a sunken field.
  if (m_nState > 0 || isDown()) {
    painter.setPen(palette().color(QPalette::Dark));
    painter.setBrush(palette().color(m_nState == 2 ? QPalette::Highlight : QPalette::Midlight));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
  }
  const QPixmap* picture = CurrentPicture();
  if (!picture) return;
  // The picture keeps its size, centred.
  const QSize size = picture->size().scaled(rect().size(), Qt::KeepAspectRatio).boundedTo(picture->size());
  // The picture shrinks to fit but is not enlarged. A 16 by 16 picture in a 24 by 20 button stays
  // 16 by 16, and the centres (11, 9) and (7, 7) put its corner at (4, 2).
  painter.drawPixmap(QRect(QPoint(0, 0), size).translated(rect().center() - QRect(QPoint(0, 0), size).center()),
                     *picture);
}

void CVQBitmapButton::mouseDoubleClickEvent(QMouseEvent* e) {
  // Fast repeated clicks each count.
  mousePressEvent(e);
}

CVQToggleButton::CVQToggleButton(int id, QWidget* parent) : CVQBitmapButton(id, parent) {}

// Sets the switch from code: unlike Toggle it does not call onClicked, so an owner can show a new
// state without setting off its own handler.
void CVQToggleButton::SetCheck(bool checked) {
  if (checked == m_bChecked) return;
  m_bChecked = checked;
  update();
}

void CVQToggleButton::Toggle() {
  m_bChecked = !m_bChecked;
  update();
  if (onClicked) onClicked();
}

void CVQToggleButton::mousePressEvent(QMouseEvent* e) {
  // The switch turns on the press, not on the release. The base handler is not called, so the
  // press does not put the push button into its down state.
  if (e->button() == Qt::LeftButton) Toggle();
}

void CVQToggleButton::mouseDoubleClickEvent(QMouseEvent* e) { mousePressEvent(e); }

void CVQToggleButton::paintEvent(QPaintEvent*) {
  // A switch has no disabled look. On, it stands lit on a sunken field: its two pictures
  // alone (the icon and the icon greyed) are too alike to tell a muted strip from another.
  QPainter painter(this);
  if (m_bChecked) {
    painter.setPen(palette().color(QPalette::Dark));
    painter.setBrush(kSwitchOnField);
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
  }
  const QPixmap* picture = m_bChecked ? m_pressed[m_nState] : m_normal[m_nState];
  // The lit picture is drawn 2 pixels smaller on each side, which leaves a rim of the yellow field
  // in view.
  if (picture) painter.drawPixmap(m_bChecked ? rect().adjusted(2, 2, -2, -2) : rect(), *picture);
}

// ---------------------------------------------------------------- colour label

CVQColorLabel::CVQColorLabel(int number, uint32_t colorRef, QWidget* parent) : QLabel(NumberText(number), parent) {
  setAlignment(Qt::AlignCenter);
  // Without this the label would not paint the Window colour that SetColor puts into the palette.
  setAutoFillBackground(true);
  QFont f(QStringLiteral("Liberation Sans"));
  f.setWeight(QFont::Light);
  setFont(f);
  SetColor(colorRef);
}

QString CVQColorLabel::NumberText(int number) {
  // Numbers count from 0 but show from 1: 0 gives " 1", 9 gives "10", and a negative number gives
  // an empty label.
  return number < 0 ? QString() : QString::asprintf("%2d", number + 1);
}

QColor CVQColorLabel::ContrastText(const QColor& c) {
  // Green counts double, so the sum runs from 0 to 1020. Pure green gives 510 and black text; pure
  // blue gives 255 and white text.
  return c.red() + 2 * c.green() + c.blue() > 384 ? QColor(Qt::black) : QColor(Qt::white);
}

void CVQColorLabel::SetColor(uint32_t colorRef) {
  // COLORREF: red in the low byte.
  m_background = QColor(int(colorRef & 0xFF), int(colorRef >> 8 & 0xFF), int(colorRef >> 16 & 0xFF));
  // The text colour is worked out again with each new background so that the number stays
  // readable. 0x40C8FF is red 255, green 200, blue 64, which sums to 719 and takes black text.
  m_text = ContrastText(m_background);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, m_background);
  pal.setColor(QPalette::WindowText, m_text);
  setPalette(pal);
  update();
}

void CVQColorLabel::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && onClicked) onClicked();
}

// ---------------------------------------------------------------- auto-repeat

void CAutoRepeat::Start() {
  m_nTickCount = m_nRepeatCount = m_nSinceRepeat = 0;
  m_nInterval = kFirstInterval;
  // The press that starts the repeat is taken to be inside; SetPointerInside corrects this as the
  // mouse moves.
  m_bPointerInside = true;
  m_bActive = true;
  StartTimer();
}

void CAutoRepeat::Stop() {
  // Stop may be called when nothing repeats, as Release does after a drag of the thumb.
  if (!m_bActive) return;
  StopTimer();
  m_bActive = false;
}

void CAutoRepeat::OnTick() {
  // While the pointer is outside, the counts stand still, so the repeat goes on from where it
  // paused.
  if (!m_bActive || !m_bPointerInside) return;
  ++m_nTickCount;
  if (++m_nSinceRepeat < m_nInterval) return;
  // The handler may end in Stop. The lines below then change only counters, which Start sets
  // afresh.
  OnRepeat();
  ++m_nRepeatCount;
  m_nSinceRepeat = 0;
  // Halves the wait, rounding down, but not below one tick: 8, 4, 2, 1, 1. The longer the button
  // is held, the faster it repeats.
  m_nInterval = std::max(1, m_nInterval - (m_nInterval + 1) / 2);
}

// ---------------------------------------------------------------- scroll bar

CVQScrollBar::CVQScrollBar(int id, bool vertical, QWidget* parent)
    : QWidget(parent), m_nId(id), m_bVertical(vertical), m_background(palette().color(QPalette::Button)) {
  m_timer.setInterval(kTickMs);
  QObject::connect(&m_timer, &QTimer::timeout, this, [this] { OnTick(); });
  setMouseTracking(false);
  SetTravelInsets(0, 0, m_nThumbLength);
}

// Turns the rectangle into distances from the two ends, which survive a resize. In a bar 200 wide,
// a travel from 20 with width 150 gives 20 and 30; at width 260 the travel becomes 210. The extent
// across the bar is ignored.
void CVQScrollBar::SetTravel(const QRect& travel, int thumbLength) {
  if (m_bVertical)
    SetTravelInsets(travel.top(), height() - (travel.top() + travel.height()), thumbLength);
  else
    SetTravelInsets(travel.left(), width() - (travel.left() + travel.width()), thumbLength);
}

void CVQScrollBar::SetTravelInsets(int start, int end, int thumbLength) {
  m_nInsetStart = start;
  m_nInsetEnd = end;
  m_nThumbLength = thumbLength;
  m_travel = m_bVertical ? QRect(0, start, width(), std::max(0, height() - start - end))
                         : QRect(start, 0, std::max(0, width() - start - end), height());
  PlaceThumb();
}

void CVQScrollBar::SetScrollRange(int min, int max, bool redraw) {
  m_nMin = min;
  m_nMax = max;
  // std::clamp needs its low bound not above its high one, so a reversed range is treated as
  // holding min alone. The same guard recurs in the functions below.
  m_nPos = std::clamp(m_nPos, min, std::max(min, max));
  // Setting the range does not move the drawn thumb.
  if (redraw) update();
}

void CVQScrollBar::GetScrollRange(int* min, int* max) const {
  *min = m_nMin;
  *max = m_nMax;
}

// Returns the position before the call and sends no notification, so an owner may call it from its
// onScroll handler. The thumb is placed even without a redraw.
int CVQScrollBar::SetScrollPos(int pos, bool redraw) {
  int old = m_nPos;
  m_nPos = std::clamp(pos, m_nMin, std::max(m_nMin, m_nMax));
  PlaceThumb();
  // Paints at once instead of waiting for the event loop, so the thumb keeps up during a burst of
  // scrolling.
  if (redraw) repaint();
  return old;
}

void CVQScrollBar::SetBackground(const QColor& color) {
  m_background = color;
  update();
}

// Maps a position to the pixel where the thumb starts. With a travel of 0 to 200, a thumb of 20
// and a range of 0 to 100, the start runs from 0 to 180, and position 25 lands at 45.
int CVQScrollBar::ThumbFromPos(int pos) const {
  const int low = m_bVertical ? m_travel.top() : m_travel.left();
  const int high = (m_bVertical ? m_travel.top() + m_travel.height() : m_travel.left() + m_travel.width()) -
                   m_nThumbLength;
  int start;
  // With nothing to scroll, the thumb rests in the middle of its travel. If the travel is shorter
  // than the thumb, the clamp below puts it at the low end.
  if (m_nMin < m_nMax)
    start = int(low + double(high - low) * (pos - m_nMin) / (m_nMax - m_nMin) + 0.5);
  else
    start = (low + high) / 2;
  return std::clamp(start, low, std::max(low, high));
}

int CVQScrollBar::PosFromThumb(int start) const {
  const int low = m_bVertical ? m_travel.top() : m_travel.left();
  const int high = (m_bVertical ? m_travel.top() + m_travel.height() : m_travel.left() + m_travel.width()) -
                   m_nThumbLength;
  int pos = 0;
  // The inverse of ThumbFromPos: 45 gives 25 again in that example. The test of high against low
  // prevents a division by zero when the thumb fills the travel; the result is then 0 clamped into
  // the range.
  if (m_nMin < m_nMax && high > low) pos = int(m_nMin + double(start - low) * (m_nMax - m_nMin) / (high - low) + 0.5);
  return std::clamp(pos, m_nMin, std::max(m_nMin, m_nMax));
}

void CVQScrollBar::PlaceThumb() {
  const int start = ThumbFromPos(m_nPos);
  if (m_bVertical)
    m_thumb = QRect(0, start, width(), m_nThumbLength);
  else
    m_thumb = QRect(start, 0, m_nThumbLength, height());
}

void CVQScrollBar::Notify(int code, int pos) {
  if (onScroll) onScroll(code, pos);
}

// Takes a coordinate along the bar. A press on the thumb begins a drag, and one beside it steps
// towards the pointer and starts the repeat.
void CVQScrollBar::Press(int along) {
  const int thumbStart = m_bVertical ? m_thumb.top() : m_thumb.left();
  const int thumbEnd = thumbStart + m_nThumbLength;
  m_nPointer = along;
  if (along >= thumbStart && along < thumbEnd) {
    m_bDragging = true;
    // The first movement always reports.
    m_nLastReported = m_nMin - 1;
    // Keeps the grabbed pixel under the pointer: a thumb at 40 pressed at 47 gives 7, and moving
    // to 60 puts the thumb at 53.
    m_nDragOffset = along - thumbStart;
    return;
  }
  // Started before the first step is reported: if the handler disables the bar, changeEvent can
  // then stop the repeat, whereas a later Start would set it going again.
  Start();
  // The direction stays fixed until the next such press, even if the thumb passes the pointer.
  m_bTowardMin = along < thumbStart;
  Notify(m_bTowardMin ? kScrollLineLeft : kScrollLineRight, 0);
}

void CVQScrollBar::Move(int along) {
  // Kept outside a drag too, because OnRepeat compares it with the thumb.
  m_nPointer = along;
  if (!m_bDragging) return;
  const int low = m_bVertical ? m_travel.top() : m_travel.left();
  // QRect's bottom and right are inclusive; the added 1 gives the same limit that ThumbFromPos
  // uses.
  const int high = (m_bVertical ? m_travel.bottom() + 1 : m_travel.right() + 1) - m_nThumbLength;
  const int start = std::clamp(along - m_nDragOffset, low, std::max(low, high));
  const int pos = PosFromThumb(start);
  QRect moved = m_thumb;
  if (m_bVertical)
    moved.moveTop(start);
  else
    moved.moveLeft(start);
  // The thumb follows the mouse by pixels, while the owner hears of changed positions only. With
  // 10 positions over 180 pixels, about 18 pixels of movement share one report.
  if (moved != m_thumb) {
    m_thumb = moved;
    update();
  }
  if (pos != m_nLastReported) {
    m_nLastReported = pos;
    Notify(kScrollThumbTrack, pos);
  }
}

void CVQScrollBar::Release(int along) {
  Stop();
  if (!m_bDragging) return;
  // Runs while the drag is still on, since Move would otherwise return early. A plain click on the
  // thumb therefore sends one kScrollThumbTrack and then kScrollThumbPosition.
  Move(along);
  m_bDragging = false;
  const int start = m_bVertical ? m_thumb.top() : m_thumb.left();
  Notify(kScrollThumbPosition, PosFromThumb(start));
}

// Steps until the thumb reaches the pointer, which relies on the owner moving it with
// SetScrollPos. The timer runs on meanwhile, so moving the pointer further away brings more steps.
void CVQScrollBar::OnRepeat() {
  const int thumbStart = m_bVertical ? m_thumb.top() : m_thumb.left();
  const int thumbEnd = thumbStart + m_nThumbLength;
  if (m_bTowardMin) {
    if (m_nPointer < thumbStart) Notify(kScrollLineLeft, 0);
  } else if (m_nPointer >= thumbEnd) {
    Notify(kScrollLineRight, 0);
  }
}

void CVQScrollBar::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) Press(Along(e->position().toPoint()));
}

void CVQScrollBar::mouseMoveEvent(QMouseEvent* e) {
  if (!(e->buttons() & Qt::LeftButton)) return;
  // Leaving the bar pauses the repeat. A drag goes on outside, with the thumb held within its
  // travel.
  if (IsActive()) SetPointerInside(rect().contains(e->position().toPoint()));
  Move(Along(e->position().toPoint()));
}

void CVQScrollBar::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) Release(Along(e->position().toPoint()));
}

void CVQScrollBar::changeEvent(QEvent* e) {
  // A disabled widget no longer receives the mouse release, so without this the repeat would not
  // end.
  if (e->type() == QEvent::EnabledChange || e->type() == QEvent::ActivationChange) Stop();
  QWidget::changeEvent(e);
}

void CVQScrollBar::resizeEvent(QResizeEvent*) {
  // The travel keeps its distances from the ends.
  SetTravelInsets(m_nInsetStart, m_nInsetEnd, m_nThumbLength);
}

void CVQScrollBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillRect(rect(), m_background);
  const QPalette& pal = palette();
  const bool enabled = isEnabled();
  // The groove along the travel, then the thumb.
  QRectF groove = m_bVertical ? QRectF(width() / 2.0 - 2, m_travel.top(), 4, m_travel.height())
                              : QRectF(m_travel.left(), height() / 2.0 - 2, m_travel.width(), 4);
  painter.setPen(pal.color(QPalette::Dark));
  painter.setBrush(pal.color(enabled ? QPalette::Shadow : QPalette::Mid));
  painter.drawRoundedRect(groove, 2, 2);
  painter.setPen(pal.color(QPalette::Shadow));
  painter.setBrush(enabled ? pal.color(QPalette::Button).lighter(115) : pal.color(QPalette::Midlight));
  painter.drawRoundedRect(QRectF(m_thumb).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
  // A grip line across the middle of the thumb.
  painter.setPen(pal.color(QPalette::Dark));
  if (m_bVertical)
    painter.drawLine(QPointF(m_thumb.left() + 2, m_thumb.center().y() + 0.5),
                     QPointF(m_thumb.right() - 1, m_thumb.center().y() + 0.5));
  else
    painter.drawLine(QPointF(m_thumb.center().x() + 0.5, m_thumb.top() + 2),
                     QPointF(m_thumb.center().x() + 0.5, m_thumb.bottom() - 1));
}

void CVQScaledScrollBar::SetRange(int32_t min, int32_t max, bool redraw) {
  m_nShift = 0;
  // Halves the maximum until it fits in 15 bits: 100000 becomes 50000, then 25000, a shift of 2.
  // The base class works in these smaller units, and onScroll receives them too.
  for (int32_t m = std::max<int32_t>(max, 0); m > 32767; m >>= 1) ++m_nShift;
  SetScrollRange(uint16_t(min >> m_nShift), uint16_t(std::max<int32_t>(max, 0) >> m_nShift), redraw);
}

int32_t CVQScaledScrollBar::SetPos(int32_t pos, bool redraw) {
  // Uses the shift of the last SetRange, so the range has to be set first. The low bits are lost:
  // with a shift of 2, 50001 is stored as 12500 and comes back as 50000. A negative position
  // counts as 0.
  return SetScrollPos(uint16_t(std::max<int32_t>(pos, 0) >> m_nShift), redraw) << m_nShift;
}

void CVQScaledScrollBar::GetRange(int32_t* min, int32_t* max) const {
  int lo, hi;
  GetScrollRange(&lo, &hi);
  *min = lo << m_nShift;
  *max = hi << m_nShift;
}

// ---------------------------------------------------------------- combo box

ComboPopupPlacement PlaceComboPopup(const QRect& combo, int count, int selection, const QRect& workArea,
                                    const ComboPopupMetrics& m) {
  // Rectangles as left, top, right (exclusive), bottom (exclusive).
  const int left = combo.left(), top = combo.top(), right = combo.left() + combo.width(),
            bottom = combo.top() + combo.height();
  int rows = count;
  const bool overflow = rows > m.visibleItems;
  if (overflow) rows = m.visibleItems;
  const int b = m.hasButtons && overflow ? m.buttonHeight : 0;
  // The 2 is the one-pixel frame above and below the rows.
  const int h = m.itemHeight * rows + 2 * b + 2;
  int popupTop = (top + bottom - h) / 2;
  // Aims to show the selected item halfway down the list. With 8 visible rows of 20 items,
  // selection 10 gives a top index of 6, and selection 19 is held to 12 by the last page.
  int topIndex = selection - m.visibleItems / 2;
  if (topIndex <= 0) topIndex = 0;
  // A list box never scrolls past its last page.
  topIndex = std::min(topIndex, std::max(0, count - rows));
  if (selection >= 0 && selection < count) {
    const int itemTop = (selection - topIndex) * m.itemHeight;
    const int itemBottom = itemTop + m.itemHeight;
    // Lays the selected row over the combo box. With rows of 16, no buttons and a box from 100 to
    // 120, selection 10 is the row from 64 to 80 in the list, so the popup starts at 110 - 72 =
    // 38. Without a selection the popup is centred on the box.
    popupTop = (top + bottom) / 2 - b - (itemTop + itemBottom) / 2;
  }
  const int workTop = workArea.top(), workBottom = workArea.top() + workArea.height();
  if (popupTop < workTop)
    popupTop = workTop;
  else if (popupTop + h > workBottom)
    popupTop = workBottom - h;
  // The scroll bar's width is added on the right, so the rows keep the width of the combo box.
  const int bar = m.hasScrollBar && overflow ? m.scrollBarWidth : 0;
  ComboPopupPlacement p;
  p.popup = QRect(left, popupTop, right - left + bar, h);
  p.list = QRect(0, b, right - left, h - 2 * b);
  p.topIndex = topIndex;
  p.scrollBar = bar > 0;
  p.buttons = b > 0;
  return p;
}

// The list window of a CVQComboBox. It has no parent widget and belongs to the box through a
// unique_ptr. It reads the owner's items when it opens and hands a choice back through
// ChooseFromPopup, which also hides it.
class CVQComboPopup : public QFrame {
 public:
  explicit CVQComboPopup(CVQComboBox& owner) : QFrame(nullptr, Qt::Popup | Qt::FramelessWindowHint), m_owner(owner) {
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    m_pList = new QListWidget(this);
    m_pList->setFrameStyle(QFrame::NoFrame);
    m_pList->setMouseTracking(true);
    m_pList->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_pList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pList->setUniformItemSizes(true);
    // The list follows the mouse; a click chooses.
    QObject::connect(m_pList, &QListWidget::itemEntered, m_pList,
                     [this](QListWidgetItem* item) { m_pList->setCurrentItem(item); });
    QObject::connect(m_pList, &QListWidget::itemClicked, m_pList,
                     [this](QListWidgetItem* item) { m_owner.ChooseFromPopup(m_pList->row(item)); });
  }

  void Fill() {
    m_pList->clear();
    for (const auto& item : m_owner.m_items) m_pList->addItem(item.first);
  }

  void Open() {
    Fill();
    const int itemHeight = std::max(1, m_pList->fontMetrics().height() + 2);
    ComboPopupMetrics metrics;
    metrics.itemHeight = itemHeight;
    metrics.scrollBarWidth = m_pList->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const QRect combo(m_owner.mapToGlobal(QPoint(0, 0)), m_owner.size());
    QScreen* screen = m_owner.screen();
    const QRect work = screen ? screen->availableGeometry() : QRect(0, 0, 1 << 15, 1 << 15);
    m_placement = PlaceComboPopup(combo, int(m_owner.m_items.size()), m_owner.m_nSel, work, metrics);
    // Forces the row height that the placement was computed with; otherwise the selected row would
    // not lie over the combo box.
    for (int i = 0; i < m_pList->count(); ++i) m_pList->item(i)->setSizeHint(QSize(0, itemHeight));
    setGeometry(m_placement.popup);
    m_pList->setGeometry(m_placement.popup.width() > 2 ? QRect(1, 1, width() - 2, height() - 2) : QRect());
    // Selecting a row can scroll the list, so it comes before the scroll that sets the top row.
    m_pList->setCurrentRow(m_owner.m_nSel);
    if (m_placement.topIndex < m_pList->count())
      m_pList->scrollToItem(m_pList->item(m_placement.topIndex), QAbstractItemView::PositionAtTop);
    show();
    m_pList->setFocus();
  }

  const ComboPopupPlacement& Placement() const { return m_placement; }
  QListWidget* List() const { return m_pList; }

 protected:
  void keyPressEvent(QKeyEvent* e) override {
    if (e->key() == Qt::Key_Escape) {
      hide();
      return;
    }
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
      // With no current row this passes -1, which closes the popup without a choice.
      m_owner.ChooseFromPopup(m_pList->currentRow());
      return;
    }
    QFrame::keyPressEvent(e);
  }

 private:
  CVQComboBox& m_owner;
  QListWidget* m_pList;
  ComboPopupPlacement m_placement{};
};

CVQComboBox::CVQComboBox(int id, QWidget* parent)
    : QWidget(parent), m_nId(id), m_pLabel(new QLabel(this)), m_pPopup(std::make_unique<CVQComboPopup>(*this)) {
  m_pLabel->setAlignment(Qt::AlignCenter);
  m_pLabel->setCursor(Qt::PointingHandCursor);
  // Lets mouse presses on the label through to the combo box, whose mousePressEvent opens the
  // popup.
  m_pLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
  m_pLabel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  m_pLabel->setLineWidth(1);
  setCursor(Qt::PointingHandCursor);
}

// Defined here, where CVQComboPopup is a complete type, as the unique_ptr needs in order to delete
// it.
CVQComboBox::~CVQComboBox() = default;

int CVQComboBox::GetCount() const { return int(m_items.size()); }

int CVQComboBox::SetCurSel(int index) {
  // An index out of range clears the selection and the label. Neither path calls onCommand;
  // ChooseFromPopup does that for the user's choices.
  if (index < 0 || index >= GetCount()) {
    m_nSel = -1;
    m_pLabel->clear();
    return -1;
  }
  m_nSel = index;
  m_pLabel->setText(m_items[size_t(index)].first.trimmed());
  return index;
}

int CVQComboBox::AddString(const QString& text, intptr_t data) {
  m_items.emplace_back(text, data);
  return GetCount() - 1;
}

intptr_t CVQComboBox::GetItemData(int index) const {
  // An index out of range gives 0, the same as an item that stores 0.
  return index >= 0 && index < GetCount() ? m_items[size_t(index)].second : 0;
}

QString CVQComboBox::GetItemText(int index) const {
  return index >= 0 && index < GetCount() ? m_items[size_t(index)].first : QString();
}

void CVQComboBox::ResetContent() {
  m_items.clear();
  m_nSel = -1;
  m_pLabel->clear();
}

void CVQComboBox::CopyItemsFrom(const CVQComboBox& other) {
  m_items = other.m_items;
  // The items must be in place first, because SetCurSel checks the index against them.
  SetCurSel(other.m_nSel);
}

void CVQComboBox::SetTextAlign(Qt::Alignment align) { m_pLabel->setAlignment(align | Qt::AlignVCenter); }

void CVQComboBox::SetLabelBackground(const QColor& color) {
  QPalette pal = m_pLabel->palette();
  pal.setColor(QPalette::Window, color);
  m_pLabel->setPalette(pal);
}

void CVQComboBox::ShowPopup() { m_pPopup->Open(); }

bool CVQComboBox::IsPopupShown() const { return m_pPopup->isVisible(); }

QWidget* CVQComboBox::Popup() const { return m_pPopup.get(); }

QListWidget* CVQComboBox::PopupList() const { return m_pPopup->List(); }

void CVQComboBox::ChooseFromPopup(int index) {
  // Hidden before onCommand runs, so the handler does not work behind an open popup that holds the
  // mouse and keyboard.
  m_pPopup->hide();
  if (index < 0 || index >= GetCount()) return;
  SetCurSel(index);
  // Choosing the item already chosen still tells the owner.
  if (onCommand) onCommand(kComboSelChange);
}

void CVQComboBox::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && isEnabled()) ShowPopup();
}

void CVQComboBox::resizeEvent(QResizeEvent*) { m_pLabel->setGeometry(rect()); }

}  // namespace vuvoze
