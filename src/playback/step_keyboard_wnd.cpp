/*
 * Draws a numeric keypad, turns clicks on its keys into step-time commands and lights its keys in
 * return. One table supplies the drawing, the hot areas and the command of each key, so what is
 * drawn and what reacts to a click stay in step. A click goes from the picture control through
 * OnNotify to m_routeCommand, while LightKey and LightVirtualKey pass key states to that control,
 * which also holds the lit area.
 */
#include "playback/step_keyboard_wnd.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <algorithm>

#include "platform/core/resources.h"

namespace vuvoze {
namespace {

constexpr uint32_t kIdsWindowTitle = 146;          // "Step Time Recording Keyboard"
constexpr uint32_t kIdsDoNotDisplayWindow = 145;  // "Do not display this window in the future"
constexpr int kPictureWidth = 300, kPictureHeight = 235;  // pixels

// One key of the picture: its hot area (left, top, right, bottom; right and bottom outside),
// the step-time command it gives, the key that lights it, and its cap and action as drawn.
struct KeypadKey {
  int left, top, right, bottom;
  int command;
  int key;
  // Tells entries with the same key apart: the left arrow gives 324 plain and 326 with Ctrl.
  bool ctrl;
  const char* cap;
  const char* action;
};

// In this order: a key found by its command or its code is the first that matches (the right
// arrow before Enter, Ctrl+right before the keypad's plus).
constexpr KeypadKey kKeypad[] = {
    {150, 14, 199, 49, 310, kVkDivide, false, "/", "\u00BC trip."},
    {200, 14, 249, 49, 311, kVkMultiply, false, "*", "\u215B trip."},
    {250, 14, 298, 49, 312, kVkSubtract, false, "-", "1/16 trip."},
    {101, 50, 149, 99, 313, kVkNumpad0 + 7, false, "7", "\u00BD."},
    {150, 50, 199, 99, 314, kVkNumpad0 + 8, false, "8", "\u00BC."},
    {200, 50, 249, 99, 315, kVkNumpad0 + 9, false, "9", "\u215B."},
    {101, 101, 149, 149, 320, kVkNumpad0 + 4, false, "4", "1/16"},
    {150, 101, 199, 149, 321, kVkNumpad0 + 5, false, "5", "1/32"},
    {200, 101, 249, 149, 322, kVkNumpad0 + 6, false, "6", "1/64"},
    {101, 150, 149, 199, 317, kVkNumpad0 + 1, false, "1", "\u00BD"},
    {150, 150, 199, 199, 318, kVkNumpad0 + 2, false, "2", "\u00BC"},
    {200, 150, 249, 199, 319, kVkNumpad0 + 3, false, "3", "\u215B"},
    {101, 200, 199, 234, 316, kVkNumpad0, false, "0", "whole"},
    {200, 200, 249, 234, 323, kVkDecimal, false, ".", "undo"},
    {8, 53, 37, 80, 324, kVkLeft, false, "\u2190", "beat"},
    {58, 53, 87, 80, 325, kVkRight, false, "\u2192", "beat"},
    {250, 126, 298, 234, 325, kVkReturn, false, "Enter", "next beat"},
    {8, 152, 37, 179, 326, kVkLeft, true, "\u2190", "bar"},
    {58, 152, 87, 179, 327, kVkRight, true, "\u2192", "bar"},
    {250, 50, 298, 124, 327, kVkAdd, false, "+", "next bar"},
};

}  // namespace

QImage StepKeyboardPicture() {
  QImage picture(kPictureWidth, kPictureHeight, QImage::Format_RGB32);
  picture.fill(QColor(192, 192, 192));
  QPainter p(&picture);
  p.setRenderHint(QPainter::TextAntialiasing);
  QFont capFont("Liberation Sans");
  capFont.setPixelSize(13);
  capFont.setBold(true);
  QFont actionFont("Liberation Sans");
  actionFont.setPixelSize(10);
  // The plain arrows and the Ctrl arrows are labelled above each pair.
  p.setPen(Qt::black);
  p.setFont(actionFont);
  p.drawText(QRect(4, 36, 90, 14), Qt::AlignCenter, "arrows");
  p.drawText(QRect(4, 135, 90, 14), Qt::AlignCenter, "Ctrl + arrows");
  for (const KeypadKey& k : kKeypad) {
    // A QRect made from two points includes both, hence the 1 taken off: the "/" key, 150 to 199,
    // covers pixels 150 to 198.
    const QRect r(QPoint(k.left, k.top), QPoint(k.right - 1, k.bottom - 1));
    p.fillRect(r.adjusted(2, 2, -2, -2), QColor(232, 232, 232));
    p.setPen(QColor(64, 64, 64));
    // drawRect paints one pixel beyond the rectangle's width and height, so 3 is taken off here
    // against 2 for the fill. For "/" both then end at x 196.
    p.drawRect(r.adjusted(2, 2, -3, -3));
    p.setPen(Qt::black);
    p.setFont(capFont);
    // Cap above, action below, split at half the height: 17 pixels for the 35 of "/". Arrows and
    // fractions are not ASCII, so the bytes are read as UTF-8.
    p.drawText(r.adjusted(3, 3, -3, -r.height() / 2), Qt::AlignCenter, QString::fromUtf8(k.cap));
    p.setFont(actionFont);
    p.drawText(r.adjusted(3, r.height() / 2, -3, -3), Qt::AlignCenter, QString::fromUtf8(k.action));
  }
  return picture;
}

CStepKeyboardWnd::CStepKeyboardWnd(QWidget* frame) : CNoticeWnd(frame), m_pPosition(new QLabel(this)) {
  if (auto* grid = dynamic_cast<QGridLayout*>(layout())) grid->addWidget(m_pPosition, 2, 0, 1, 2);
  Create(kIdsWindowTitle, kIdsDoNotDisplayWindow, StepKeyboardPicture(), false);
  CHotSpotPicture* picture = PictureControl();
  // KeyOf and LightKey take the first match, so the areas have to keep the table's order.
  for (const KeypadKey& k : kKeypad) picture->AddArea(k.left, k.top, k.right, k.bottom, k.command, k.key, k.ctrl);
  // The callback holds a bare this and must not be called once the window is gone.
  picture->SetNotify([this](int code) { OnNotify(code); });
  ShowPlayPosition(QString());
}

// Returns an index into Areas(), or -1. Ctrl is ignored: 325 gives the right arrow, not Enter.
int CStepKeyboardWnd::KeyOf(int command) const {
  const std::vector<HotArea>& areas = PictureControl()->Areas();
  for (size_t i = 0; i < areas.size(); ++i)
    if (areas[i].code == command) return int(i);
  return -1;
}

// An area matching both command and Ctrl wins: 327 lights "+" without Ctrl and the right arrow
// with it. Failing that, the first area with the command is taken, so 326 without Ctrl still
// lights the Ctrl+left key.
void CStepKeyboardWnd::LightKey(int command, bool ctrl, bool down) {
  if (command < kStepCommandFirst || command > kStepCommandLast) return;
  const std::vector<HotArea>& areas = PictureControl()->Areas();
  int area = -1;
  for (size_t i = 0; i < areas.size() && area < 0; ++i)
    if (areas[i].code == command && areas[i].ctrl == ctrl) area = int(i);
  if (area < 0) area = KeyOf(command);
  if (area < 0) return;
  // The area's own Ctrl state is passed on, since after the fallback it can differ from the
  // argument.
  LightVirtualKey(areas[size_t(area)].key, areas[size_t(area)].ctrl, down);
}

void CStepKeyboardWnd::LightVirtualKey(int key, bool ctrl, bool down) { PictureControl()->LightKey(key, ctrl, down); }

// Compares commands, not keys, so 325 counts as lit for either the right arrow or Enter.
bool CStepKeyboardWnd::IsLit(int command) const {
  const int lit = PictureControl()->LitArea();
  return lit >= 0 && PictureControl()->Areas()[size_t(lit)].code == command;
}

bool CStepKeyboardWnd::OnNotify(int code) {
  if (code < kStepCommandFirst || code > kStepCommandLast) return false;
  // With no route set the command is dropped and the result is false.
  return m_routeCommand && m_routeCommand(code);
}

void CStepKeyboardWnd::ShowPlayPosition(const QString& position) {
  m_pPosition->setText(position.isEmpty() ? QString("Step position: -") : "Step position: " + position);
}

QString CStepKeyboardWnd::PositionText() const { return m_pPosition->text(); }

bool CStepKeyboardWnd::IsSilenced() const { return CheckBox()->isChecked(); }

// Puts the window in the client's bottom right corner; all arguments must share one coordinate
// system. QRect's right() is the last pixel inside, so a client from 0 to 799 and a width of 300
// give x 500.
QPoint StepKeyboardPlace(const QRect& client, const QSize& size, const QRect& workArea) {
  QPoint at(client.right() + 1 - size.width(), client.bottom() + 1 - size.height());
  if (workArea.isValid()) {
    // The left edge is applied last and wins when the window is wider than the work area: from 0
    // to 255 with a width of 300, -44 becomes 0. The top edge wins likewise.
    at.setX(std::max(workArea.left(), std::min(at.x(), workArea.right() + 1 - size.width())));
    at.setY(std::max(workArea.top(), std::min(at.y(), workArea.bottom() + 1 - size.height())));
  }
  return at;
}

}  // namespace vuvoze
