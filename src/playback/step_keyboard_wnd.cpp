#include "playback/step_keyboard_wnd.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/core/resources.h"

namespace vuvoze {
namespace {

constexpr uint32_t kIdsDoNotDisplayWindow = 145;  // "Do not display this window in the future"
constexpr int kKeyMinWidth = 56;                  // pixels

// One key of the picture: its place in the keypad grid, its cap, what it does, and the
// commands that light it.
struct KeypadKey {
  int row, column, rowSpan, columnSpan;
  const char* cap;
  const char* action;
  int commands[2];
};

// The numeric keypad as it lies under the hand, with the two arrows below it.
constexpr KeypadKey kKeypad[] = {
    {0, 0, 1, 1, "/", "\u00BC trip.", {310, 0}},
    {0, 1, 1, 1, "*", "\u215B trip.", {311, 0}},
    {0, 2, 1, 1, "-", "1/16 trip.", {312, 0}},
    {1, 0, 1, 1, "7", "\u00BD.", {313, 0}},  // dotted half
    {1, 1, 1, 1, "8", "\u00BC.", {314, 0}},  // dotted quarter
    {1, 2, 1, 1, "9", "\u215B.", {315, 0}},  // dotted eighth
    {1, 3, 2, 1, "+", "next bar", {327, 0}},
    {2, 0, 1, 1, "4", "1/16", {320, 0}},
    {2, 1, 1, 1, "5", "1/32", {321, 0}},
    {2, 2, 1, 1, "6", "1/64", {322, 0}},
    {3, 0, 1, 1, "1", "\u00BD", {317, 0}},
    {3, 1, 1, 1, "2", "\u00BC", {318, 0}},
    {3, 2, 1, 1, "3", "\u215B", {319, 0}},
    {3, 3, 2, 1, "Enter", "next beat", {325, 0}},
    {4, 0, 1, 2, "0", "whole", {316, 0}},
    {4, 2, 1, 1, ".", "undo step", {323, 0}},
    // Left goes back a beat, with Ctrl to the measure's start; Right is Enter, with Ctrl plus.
    {5, 0, 1, 2, "\u2190", "back (Ctrl: bar)", {324, 326}},
};

}  // namespace

CStepKeyboardWnd::CStepKeyboardWnd(QWidget* frame)
    : QWidget(frame, Qt::Tool), m_pPosition(new QLabel(this)), m_pSilence(new QCheckBox(this)) {
  setWindowTitle("Step Time");
  setAttribute(Qt::WA_ShowWithoutActivating);
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  grid->setSpacing(2);
  for (const KeypadKey& k : kKeypad) {
    auto* key = new QLabel(QString("<b>%1</b><br>%2").arg(QString::fromUtf8(k.cap), QString::fromUtf8(k.action)), this);
    key->setAlignment(Qt::AlignCenter);
    key->setFrameStyle(QFrame::Panel | QFrame::Raised);
    key->setMinimumWidth(kKeyMinWidth);
    key->setAutoFillBackground(true);
    grid->addWidget(key, k.row, k.column, k.rowSpan, k.columnSpan);
    for (int command : k.commands)
      if (command) m_keys[command] = key;
  }
  auto* right = new QLabel("\u2192 = Enter\nCtrl+\u2192 = +", this);
  right->setAlignment(Qt::AlignCenter);
  grid->addWidget(right, 5, 2, 1, 2);
  layout->addLayout(grid);
  layout->addWidget(m_pPosition);
  m_pSilence->setText(QString::fromStdString(LoadString(kIdsDoNotDisplayWindow)));
  layout->addWidget(m_pSilence);
  ShowPlayPosition(QString());
}

QLabel* CStepKeyboardWnd::KeyOf(int command) const {
  auto it = m_keys.find(command);
  return it == m_keys.end() ? nullptr : it->second;
}

void CStepKeyboardWnd::Light(QLabel* key, bool on) {
  if (!key) return;
  key->setFrameShadow(on ? QFrame::Sunken : QFrame::Raised);
  key->setBackgroundRole(on ? QPalette::Highlight : QPalette::Window);
  key->setForegroundRole(on ? QPalette::HighlightedText : QPalette::WindowText);
}

void CStepKeyboardWnd::LightKey(int command, bool /*ctrl*/, bool down) {
  // The command names the key: Ctrl's part is already in it (326 and 327).
  if (command < kStepCommandFirst || command > kStepCommandLast) return;
  Light(KeyOf(command), down);
}

bool CStepKeyboardWnd::IsLit(int command) const {
  QLabel* key = KeyOf(command);
  return key && key->frameShadow() == QFrame::Sunken;
}

void CStepKeyboardWnd::ShowPlayPosition(const QString& position) {
  m_pPosition->setText(position.isEmpty() ? QString("Step position: -") : "Step position: " + position);
}

QString CStepKeyboardWnd::PositionText() const { return m_pPosition->text(); }

bool CStepKeyboardWnd::IsSilenced() const { return m_pSilence->isChecked(); }

QPoint StepKeyboardPlace(const QRect& client, const QSize& size, const QRect& workArea) {
  QPoint at(client.right() + 1 - size.width(), client.bottom() + 1 - size.height());
  if (workArea.isValid()) {
    at.setX(std::max(workArea.left(), std::min(at.x(), workArea.right() + 1 - size.width())));
    at.setY(std::max(workArea.top(), std::min(at.y(), workArea.bottom() + 1 - size.height())));
  }
  return at;
}

}  // namespace vuvoze
