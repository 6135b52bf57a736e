/*
 * Lets the user connect drum keys to staff positions by dragging between them, and hands the
 * result back as one byte per position, 0 meaning no key. The canvas keeps the map twice: as
 * bytes, and as staff items that hit testing and link drawing use, so every edit changes both. A
 * press picks the first item, moves pick a second of the other kind, and the release writes the
 * link. Painting lays links over a cached picture of names and staff. The dialog wraps the canvas
 * with Default, Cancel and OK, and its caller reads the map through GetDrumMap.
 */
#include "dialogs/drum_set_dlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdlib>

#include "midi/instrument_names.h"
#include "platform/core/ui.h"

namespace vuvoze {
namespace {

constexpr int kDrumNameSet = 7;                 // General MIDI drums
constexpr uint32_t kStrIncompleteSet = 125;     // "Drum set is not completed. ..."
constexpr int kStaffLinesFirst = 8, kStaffLinesLast = 16;  // the positions of the staff itself
const QColor kHighlight(0, 0, 255);

}  // namespace

// Position 0 is the bottom row and y shrinks as positions rise. The rows must match those
// BuildItems lays out, or the lines would no longer lie under the areas that react to the mouse.
QImage DrumStaffPicture() {
  QImage image(CDrumSetCanvas::kStaffWidth, CDrumSetCanvas::kStaffHeight, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  p.setPen(QPen(Qt::black, 1));
  const int bottom = CDrumSetCanvas::kStaffHeight;
  auto centre = [&](int position) { return bottom - CDrumSetCanvas::kRow * position - CDrumSetCanvas::kRow / 2 - 1; };
  // The staff's lines lie on the even positions of its middle; ledger lines above and below.
  for (int position = 0; position < kDrumMapPositions; position += 2) {
    // Positions 8, 10, 12, 14 and 16 give the five long lines; the other even positions get short
    // ones starting at x 46.
    const bool staff = position >= kStaffLinesFirst && position <= kStaffLinesLast;
    const int y = centre(position);
    p.drawLine(staff ? 6 : 46, y, CDrumSetCanvas::kStaffWidth - 7, y);
  }
  // The percussion clef: two thick bars over the middle of the staff.
  p.fillRect(16, centre(14), 5, centre(10) - centre(14), Qt::black);
  p.fillRect(26, centre(14), 5, centre(10) - centre(14), Qt::black);
  // Note heads on the ledger positions show where the short lines belong.
  p.setBrush(Qt::black);
  for (int position = 1; position < kDrumMapPositions; position += 2)
    if (position < kStaffLinesFirst || position > kStaffLinesLast) p.drawEllipse(QPoint(88, centre(position)), 5, 4);
  return image;
}

// Drum names are looked up once here and later indexed by key - kFirstKey. SetMap comes last
// because BuildItems computes its rectangles from m_staffPlace.
CDrumSetCanvas::CDrumSetCanvas(const uint8_t* map, const CInstrumentNames& names, DrumPreview preview,
                               QWidget* parent)
    : QWidget(parent), m_preview(std::move(preview)), m_staffPicture(DrumStaffPicture()) {
  setFixedSize(kWidth, kHeight);
  setFocusPolicy(Qt::ClickFocus);
  setMouseTracking(true);
  // paintEvent covers the whole widget with an opaque image, so Qt need not erase the background
  // first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  QFont font("Arial");
  font.setPointSize(9);
  setFont(font);
  for (int key = kFirstKey; key <= kLastKey; ++key)
    m_names.push_back(QString::fromStdString(names.LookupDrumName(key, kDrumNameSet)));
  m_staffPlace = QRect((kWidth - kStaffWidth) / 2, (kHeight - kStaffHeight) / 2, kStaffWidth, kStaffHeight);
  SetMap(map);
}

// A null map, or one whose first byte is kDrumMapNotSet, loads the default map; otherwise
// kDrumMapPositions bytes are copied from the caller.
void CDrumSetCanvas::SetMap(const uint8_t* map) {
  if (!map || map[0] == kDrumMapNotSet)
    InitDefaultDrumMap(m_map.data());
  else
    std::copy(map, map + kDrumMapPositions, m_map.begin());
  // The drag pointers point into m_keys and m_staff, which BuildItems clears and refills, so they
  // must be dropped first.
  CancelDrag();
  BuildItems();
  update();
}

void CDrumSetCanvas::BuildItems() {
  m_keys.clear();
  m_staff.clear();
  const int bottom = m_staffPlace.top() + kStaffHeight;
  // Keys 35 to 59 on the right, upwards from the staff's bottom, anchored at their left;
  // keys 60 to 81 on the left, anchored at their right.
  for (int key = kFirstKey; key <= kLastKey; ++key) {
    DrumSetItem item;
    item.value = key;
    item.index = key - kFirstKey;
    item.kind = DrumSetItem::kKey;
    if (key < 60) {
      const int top = bottom - kRow - kRow * (key - kFirstKey);
      // QRect built from two corners includes both, hence the -1: x runs from 358 to 457, 100
      // pixels wide.
      item.rect = QRect(QPoint(358, top), QPoint(458 - 1, top + kRow - 2 - 1));
      item.first = QPoint(item.rect.left(), item.rect.center().y());
    } else {
      const int top = 351 - kRow * (key - 60);
      item.rect = QRect(QPoint(2, top), QPoint(102 - 1, top + 13 - 1));
      // right() is the last pixel inside, so the anchor at right() + 1 is x 102, just outside the
      // name.
      item.first = QPoint(item.rect.right() + 1, item.rect.center().y());
    }
    m_keys.push_back(item);
  }
  for (int position = 0; position < kDrumMapPositions; ++position) {
    DrumSetItem item;
    item.value = m_map[size_t(position)];
    item.index = position;
    item.kind = DrumSetItem::kStaff;
    const int top = bottom - kRow * (position + 1);
    const bool staff = position >= kStaffLinesFirst && position <= kStaffLinesLast;
    // The mouse area starts where the drawn line starts, so it is narrower for ledger positions
    // than for the staff itself.
    const int left = m_staffPlace.left() + (staff ? 6 : 46);
    item.rect = QRect(QPoint(left, top), QPoint(m_staffPlace.left() + kStaffWidth - 6 - 1, top + kRow - 1));
    item.first = QPoint(item.rect.left(), item.rect.center().y());
    item.second = QPoint(item.rect.right() + 1, item.rect.center().y());
    m_staff.push_back(item);
  }
  m_static = QImage();
}

// The returned pointer refers to an element of m_keys or m_staff and is valid only until the next
// BuildItems.
const DrumSetItem* CDrumSetCanvas::ItemAt(QPoint p) const {
  for (const auto* list : {&m_keys, &m_staff})
    for (const DrumSetItem& item : *list)
      if (item.rect.contains(p)) return &item;
  return nullptr;
}

// Gives null for a key outside the range, which includes the 0 of an unconnected position.
const DrumSetItem* CDrumSetCanvas::KeyItem(int key) const {
  return key >= kFirstKey && key <= kLastKey ? &m_keys[size_t(key - kFirstKey)] : nullptr;
}

// Picks the pair of anchors with the smallest horizontal distance; a negative x marks an anchor to
// ignore. With a at x 100 and 200 and b only at 358, the distances are 258 and 158, so the line
// runs from 200 to 358. On a tie the first pair found stays.
std::pair<QPoint, QPoint> CDrumSetCanvas::NearestAnchors(const DrumSetItem& a, const DrumSetItem& b) {
  std::pair<QPoint, QPoint> best{a.first, b.first};
  int distance = -1;
  for (QPoint pa : {a.first, a.second})
    for (QPoint pb : {b.first, b.second}) {
      if (pa.x() < 0 || pb.x() < 0) continue;
      const int d = std::abs(pa.x() - pb.x());
      if (distance < 0 || d < distance) {
        distance = d;
        best = {pa, pb};
      }
    }
  return best;
}

void CDrumSetCanvas::DrawItem(QPainter& p, const DrumSetItem& item, bool highlight) {
  if (item.kind == DrumSetItem::kKey) {
    p.setPen(highlight ? kHighlight : QColor(Qt::black));
    // Names read away from their anchor: left-aligned when it lies in the left half.
    const bool left = item.first.x() < item.rect.center().x();
    p.fillRect(item.rect, Qt::white);
    p.drawText(item.rect, Qt::AlignVCenter | (left ? Qt::AlignLeft : Qt::AlignRight),
               m_names[size_t(item.value - kFirstKey)]);
  } else if (highlight) {
    p.setPen(kHighlight);
    p.setBrush(Qt::NoBrush);
    // A one-pixel pen draws the right and bottom edges one pixel beyond the rectangle, so it is
    // shrunk to keep the frame inside the row.
    p.drawRect(item.rect.adjusted(0, 0, -1, -1));
  }
}

void CDrumSetCanvas::DrawStatic(QPainter& p) {
  p.fillRect(rect(), Qt::white);
  p.drawImage(m_staffPlace.topLeft(), m_staffPicture);
  for (const DrumSetItem& item : m_keys) DrawItem(p, item, false);
}

// Draws a line for each connected position, then the highlighted drag on top. Dragging a key hides
// the lines of every position that uses it, since several positions may share one key.
void CDrumSetCanvas::DrawLinks(QPainter& p) {
  p.setPen(QPen(Qt::black, 1));
  for (const DrumSetItem& staff : m_staff) {
    const DrumSetItem* key = KeyItem(staff.value);
    if (!key) continue;
    // A dragged item's links give way to the drag line.
    if (m_bDragging && (&staff == m_pFirst || &staff == m_pSecond || key == m_pFirst || key == m_pSecond)) continue;
    const auto [a, b] = NearestAnchors(staff, *key);
    p.drawLine(a, b);
  }
  if (!m_bDragging || !m_pFirst) return;
  DrawItem(p, *m_pFirst, true);
  if (!m_pSecond) return;
  DrawItem(p, *m_pSecond, true);
  p.setPen(QPen(kHighlight, 1));
  const auto [a, b] = NearestAnchors(*m_pFirst, *m_pSecond);
  p.drawLine(a, b);
}

QImage CDrumSetCanvas::Render() {
  // The names and the staff are drawn once; a drag redraws only lines over a copy of them.
  if (m_static.isNull()) {
    m_static = QImage(size(), QImage::Format_RGB32);
    QPainter s(&m_static);
    s.setFont(font());
    DrawStatic(s);
  }
  // The links go onto a copy, so m_static stays free of them and can serve the next paint.
  QImage out = m_static.copy();
  QPainter p(&out);
  p.setFont(font());
  DrawLinks(p);
  return out;
}

void CDrumSetCanvas::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawImage(0, 0, Render());
}

void CDrumSetCanvas::CancelDrag() {
  m_bDragging = false;
  m_pFirst = m_pSecond = nullptr;
}

// Keeps at most one key sounding. Staying on the same key does not restart it, an unconnected
// position leaves the current sound running, and a point off all items stops it.
void CDrumSetCanvas::Sound(QPoint point) {
  const DrumSetItem* item = ItemAt(point);
  const int key = item ? item->value : 0;
  if (!item) {
    StopSound();
    return;
  }
  if (key == m_nSounding || key == 0) return;
  StopSound();
  m_nSounding = key;
  if (m_preview) m_preview(key, true);
}

void CDrumSetCanvas::StopSound() {
  // The stop call needs the key that was started, so m_nSounding is cleared only afterwards.
  if (m_nSounding && m_preview) m_preview(m_nSounding, false);
  m_nSounding = 0;
}

// The left button starts a drag on the item under it, with Shift also sounding it. The right
// button cancels a running drag; only without one does it disconnect the staff position under it.
void CDrumSetCanvas::mousePressEvent(QMouseEvent* e) {
  const QPoint pos = e->position().toPoint();
  if (e->button() == Qt::LeftButton) {
    setFocus(Qt::MouseFocusReason);
    if (e->modifiers() & Qt::ShiftModifier) Sound(pos);
    CancelDrag();
    if (const DrumSetItem* item = ItemAt(pos)) {
      m_bDragging = true;
      m_pFirst = item;
    }
    update();
  } else if (e->button() == Qt::RightButton) {
    if (m_bDragging) {
      CancelDrag();
    } else if (const DrumSetItem* item = ItemAt(pos); item && item->kind == DrumSetItem::kStaff) {
      m_staff[size_t(item->index)].value = 0;
      m_map[size_t(item->index)] = 0;
    }
    update();
  }
}

void CDrumSetCanvas::mouseMoveEvent(QMouseEvent* e) {
  const QPoint pos = e->position().toPoint();
  if ((e->buttons() & Qt::LeftButton) && (e->modifiers() & Qt::ShiftModifier)) Sound(pos);
  if (!m_bDragging) return;
  const DrumSetItem* item = ItemAt(pos);
  // Only an item of the other kind can be a target, so a key never links to a key nor a position
  // to a position.
  const DrumSetItem* second = item && item->kind != m_pFirst->kind ? item : nullptr;
  if (second != m_pSecond) {
    m_pSecond = second;
    update();
  }
}

void CDrumSetCanvas::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  if (m_bDragging && m_pSecond) {
    // The drag may start at either end, so the two items are sorted by kind first. The key
    // replaces whatever the position held; other positions using that key keep it.
    const DrumSetItem* staff = m_pFirst->kind == DrumSetItem::kStaff ? m_pFirst : m_pSecond;
    const DrumSetItem* key = m_pFirst->kind == DrumSetItem::kKey ? m_pFirst : m_pSecond;
    m_staff[size_t(staff->index)].value = key->value;
    m_map[size_t(staff->index)] = uint8_t(key->value);
  }
  CancelDrag();
  update();
  StopSound();
}

// Losing focus ends the drag and the sound at once, so neither depends on a button release still
// reaching the canvas.
void CDrumSetCanvas::focusOutEvent(QFocusEvent* e) {
  CancelDrag();
  StopSound();
  update();
  QWidget::focusOutEvent(e);
}

CDrumSetDlg::CDrumSetDlg(const uint8_t* map, const CInstrumentNames& names, DrumPreview preview, QWidget* parent)
    : CDialog(parent), m_pCanvas(new CDrumSetCanvas(map, names, std::move(preview), this)) {
  setWindowTitle(tr("Drum Set"));
  auto* top = new QVBoxLayout(this);
  AddItem(IDC_CANVAS, m_pCanvas);
  top->addWidget(m_pCanvas, 0, Qt::AlignHCenter);
  // Cancel, Default and OK in a row under the canvas, with the hint below them.
  auto* row = new QHBoxLayout;
  auto* cancel = new QPushButton(tr("Cancel"), this);
  auto* reset = new QPushButton(tr("Default"), this);
  auto* ok = new QPushButton(tr("OK"), this);
  ok->setDefault(true);
  AddItem(IDC_CANCEL, cancel);
  AddItem(IDC_DEFAULT, reset);
  AddItem(IDC_OK, ok);
  row->addStretch(1);
  for (QPushButton* b : {cancel, reset, ok}) {
    row->addWidget(b);
    row->addStretch(1);
  }
  top->addLayout(row);
  auto* hint = new QLabel(tr("Drag & drop to reconnect. Right click on the linestaff to delete link. Shift+click to sound."),
                          this);
  hint->setAlignment(Qt::AlignHCenter);
  AddItem(IDC_HINT, hint);
  top->addWidget(hint);
  top->setSizeConstraint(QLayout::SetFixedSize);
  connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
  connect(reset, &QPushButton::clicked, this, [this] { OnDefault(); });
  connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
}

// The caller's buffer must have room for the whole map.
void CDrumSetDlg::GetDrumMap(uint8_t* map) const { std::copy(m_pCanvas->Map().begin(), m_pCanvas->Map().end(), map); }

// The null map makes SetMap load the default one; the dialog stays open and the user's links are
// replaced.
void CDrumSetDlg::OnDefault() { m_pCanvas->SetMap(nullptr); }

// A single position with value 0 makes the set incomplete. The user is then asked, and any answer
// but Yes leaves the dialog open with the map unchanged.
void CDrumSetDlg::OnOK() {
  const auto& map = m_pCanvas->Map();
  const bool complete = std::none_of(map.begin(), map.end(), [](uint8_t key) { return key == 0; });
  if (!complete && MessageBoxId(kStrIncompleteSet, kMbYesNo | kMbIconQuestion) != kIdYes) return;
  CDialog::OnOK();
}

}  // namespace vuvoze
