/*
 * Sizes, fills and runs a message box with up to three buttons and an optional check box, and
 * offers free functions that ask the same kind of question through Ui(). In the dialog a run
 * operation stores the texts and style and arms the box, DoModal shows it, and OnInitDialog
 * measures the strings and applies the computed layout. A button or Escape ends in PressButton,
 * which turns the button index and the set number (0 to 5) into the answer. Hiding the box disarms
 * it, so a run operation has to come before every DoModal.
 */
#include "app/msgbox.h"

#include <QApplication>
#include <QCheckBox>
#include <QHideEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <algorithm>

#include "platform/core/resources.h"
#include "platform/core/ui.h"
#include "platform/gui/frame.h"
#include "platform/gui/winapp.h"

namespace vuvoze {
namespace {

// Standard button labels.
constexpr uint32_t kIdsAbort = 24598, kIdsRetry = 24599, kIdsIgnore = 24600, kIdsYes = 24601, kIdsNo = 24602,
                   kIdsCancel = 24603, kIdsOk = 24604;

// A set number above 5 falls back to 0, the set with a single OK button, so the switches and
// tables below see only 0 to 5.
int NormalSet(int style) {
  int set = style & int(kMbButtonMask);
  return set > 5 ? 0 : set;
}

int VisibleButtons(int set) {
  switch (set) {
    case 2:
    case 3:
      return 3;
    case 1:
    case 4:
    case 5:
      return 2;
    default:
      return 1;
  }
}

// Tells the layout whether the third rectangle takes part in widening and spacing. This is not the
// same as being visible: sets 1 and 5 show two buttons but still count the third, while set 4
// counts two.
bool FitsThird(int set) { return set == 1 || set == 2 || set == 3 || set == 5; }

// The position in the array is the button index, in the same order as the rows of
// MessageBoxButtonResult; the two must change together. 0 marks a position without a button.
std::array<uint32_t, 3> StandardLabels(int set) {
  switch (set) {
    case 1:
      return {kIdsOk, kIdsCancel, 0};
    case 2:
      return {kIdsAbort, kIdsRetry, kIdsIgnore};
    case 3:
      return {kIdsYes, kIdsNo, kIdsCancel};
    case 4:
      return {kIdsYes, kIdsNo, 0};
    case 5:
      return {kIdsRetry, kIdsCancel, 0};
    default:
      return {kIdsOk, 0, 0};
  }
}

// An id of 0 and a string that loads empty both give the program's name, so the box has a title
// either way.
std::string Caption(uint32_t captionId) {
  std::string c = captionId ? LoadString(captionId) : std::string();
  return c.empty() ? std::string(ProgramName()) : c;
}

int CountLineFeeds(const std::string& s) { return int(std::count(s.begin(), s.end(), '\n')); }

}  // namespace

// Works on numbers alone, without widgets. The width is the widest of button row, icon plus text,
// and check box, with a margin of one text height h on each side. With h 16, bw 75, no frame and
// set 3, the row is 3 * 75 + 2 * 16 = 257, and if that is the widest part the window is 289 wide
// and the first button starts at 16.
MessageBoxLayout ComputeMessageBoxLayout(const MessageBoxMetrics& m, int set, bool showCheck) {
  MessageBoxLayout out;
  const int h = m.h;
  const int textH = h * std::max(1, m.lines);
  const int checkW = showCheck ? m.checkTextW + 2 * m.edge + 2 * m.checkMarkW + 2 : 0;
  const int checkH = showCheck ? std::max(h, 2 * (m.checkMarkH + m.edge) + 2) : 0;
  int bw = m.bw;
  int bh = m.bh;
  // Each extra label line adds three quarters of the button height, rounded to the nearest pixel:
  // with bh 23 and one line feed, (69 + 2) / 4 = 17, giving 40. All buttons share the height of
  // the tallest label.
  if (m.maxLineFeeds > 0) bh += (bh * m.maxLineFeeds * 3 + 2) / 4;
  int rowW = bw;
  if (set == 2 || set == 3)
    rowW = 3 * bw + 2 * h;
  else if (set == 1 || set == 4 || set == 5)
    rowW = 2 * bw + h;
  const int W = std::max({rowW, m.iconW + 2 * h + m.textW, checkW});
  out.winW = W + 2 * h + 2 * m.frameW;
  out.winH = m.captionH + std::max(textH, m.iconH) + 2 * m.frameH + 4 * h + bh + checkH;
  out.bh = bh;

  int iconX = (out.winW - 2 * h - m.iconW - m.textW) / 2;
  int textX = iconX + m.iconW + h;
  int iconY = h, textY = h;
  // The shorter of icon and text is centred on the taller: a 16 pixel text beside a 32 pixel icon
  // moves down by 8.
  if (textH < m.iconH)
    textY += (m.iconH - textH) / 2;
  else
    iconY += (textH - m.iconH) / 2;
  out.icon = QRect(iconX, iconY, m.iconW, m.iconH);
  out.text = QRect(textX, textY, m.textW, textH);
  out.check = QRect((out.winW - checkW) / 2, std::max(textH, m.iconH) + 2 * h, checkW, checkH);

  const int clientH = out.winH - m.captionH - 2 * m.frameH;
  // Buttons are placed from the bottom edge up, one margin above it, so they stay clear of the
  // check box row already counted in winH.
  const int y = clientH - bh - h;
  const int x0 = (out.winW - rowW) / 2;
  for (int i = 0; i < 3; ++i) out.buttons[size_t(i)] = QRect(x0 + i * (bw + h), y, bw, bh);

  if (set != 0) {
    bool widened = false;
    int fitted = FitsThird(set) ? 3 : 2;
    for (int i = 0; i < fitted; ++i) {
      // The button height serves as the horizontal padding around the label, so taller buttons
      // also ask for more width.
      int need = m.labelW[size_t(i)] + bh;
      if (out.buttons[size_t(i)].width() < need) {
        out.buttons[size_t(i)].setWidth(need);
        widened = true;
      }
    }
    if (widened) {
      // The window keeps its width; the space the buttons leave is shared out in sixths. With
      // three buttons that is two units before the first, one in each gap and about two after the
      // last. For a 289 wide window and widths 75, 75 and 99, rest is 40 and unit 6, so the
      // buttons start at 12, 93 and 174.
      int rest = out.winW - out.buttons[0].width() - out.buttons[1].width();
      if (FitsThird(set)) rest -= out.buttons[2].width();
      int unit = rest / 6;
      out.buttons[0].moveLeft(2 * unit);
      // Uses left plus width because QRect::right() is one pixel less than that sum.
      out.buttons[1].moveLeft(out.buttons[0].left() + out.buttons[0].width() + unit);
      if (FitsThird(set)) out.buttons[2].moveLeft(out.buttons[1].left() + out.buttons[1].width() + unit);
    }
  }
  return out;
}

// Rows are sets, columns are button indexes, and -1 means the set has no such button. PressButton
// closes the box only on a positive result, so -1 leaves it open.
int MessageBoxButtonResult(int set, int button) {
  static const int kResults[6][3] = {
      {kIdOk, -1, -1},     {kIdOk, kIdCancel, -1},   {kIdAbort, kIdRetry, kIdIgnore}, {kIdYes, kIdNo, kIdCancel},
      {kIdYes, kIdNo, -1}, {kIdRetry, kIdCancel, -1}};
  if (set < 0 || set > 5) set = 0;
  return button >= 0 && button < 3 ? kResults[set][button] : -1;
}

// 0 means that Escape has no effect. Otherwise the answer is the second button's, which is not
// always a cancel: set 3 gives kIdNo and set 2 gives kIdRetry.
int MessageBoxEscapeResult(int set) { return set <= 0 || set > 5 ? 0 : MessageBoxButtonResult(set, 1); }

// ---- CMessageBoxDlg ----

CMessageBoxDlg::CMessageBoxDlg(QWidget* parent) : CDialog(parent) {
  // The title and the bracketed texts are placeholders that OnInitDialog replaces before the box
  // is shown.
  setWindowTitle("[Message Box Title]");
  m_pButtons[0] = new QPushButton("OK", this);
  m_pButtons[1] = new QPushButton("Cancel", this);
  m_pButtons[2] = new QPushButton("[Button]", this);
  m_pIcon = new QLabel(this);
  m_pText = new QLabel(this);
  m_pCheck = new QCheckBox("[CheckBox Text]", this);
  AddItem(IDC_OK, m_pButtons[0]);
  AddItem(IDC_CANCEL, m_pButtons[1]);
  AddItem(IDC_MB_BUTTON3, m_pButtons[2]);
  AddItem(IDC_MB_ICON, m_pIcon);
  AddItem(IDC_MB_TEXT, m_pText);
  AddItem(IDC_MB_CHECK, m_pCheck);
  // Plain text keeps QLabel from reading markup in a message, and so keeps the drawn lines equal
  // to those measured by splitting at line feeds.
  m_pText->setTextFormat(Qt::PlainText);
  for (int i = 0; i < 3; ++i) {
    // Without this a focused button would become the default one, and Enter would no longer follow
    // the choice made in OnInitDialog.
    m_pButtons[i]->setAutoDefault(false);
    QObject::connect(m_pButtons[i], &QPushButton::clicked, this, [this, i] { PressButton(i); });
  }
}

// Arms the box for one showing. It clears custom labels, so the label variants must set theirs
// after calling it. Check box visibility, default button and enable mask are not touched here.
void CMessageBoxDlg::Run(const std::string& caption, const std::string& text, const std::string& checkText, int check,
                         int style) {
  m_strCaption = caption;
  m_strText = text;
  m_strCheckText = checkText;
  m_nCheck = check;
  m_nStyle = style;
  m_bCustomLabels = 0;
  m_strLabel1.clear();
  m_strLabel2.clear();
  m_strLabel3.clear();
  m_bValid = 1;
}

void CMessageBoxDlg::RunFromIds(uint32_t captionId, uint32_t textId, uint32_t checkTextId, int check, int style) {
  Run(LoadString(captionId), LoadString(textId), LoadString(checkTextId), check, style);
}

// The label pointers choose the set: no label2 gives one button, even if label3 is present; label2
// alone gives set 4, and both give set 3. Only the wording changes, so the answers remain kIdOk,
// kIdYes, kIdNo and kIdCancel.
void CMessageBoxDlg::RunWithLabels(uint32_t captionId, uint32_t textId, uint32_t checkTextId, const std::string& label1,
                                   const std::string* label2, const std::string* label3, int check) {
  int set = !label2 ? 0 : (label3 ? 3 : 4);
  RunFromIds(captionId, textId, checkTextId, check, set);
  m_bCustomLabels = 1;
  m_strLabel1 = label1;
  m_strLabel2 = label2 ? *label2 : std::string();
  m_strLabel3 = label3 ? *label3 : std::string();
}

// The answers are those of set 3, in button order: kIdYes, kIdNo, kIdCancel. In enableMask 4
// stands for the first button, 2 for the second and 1 for the third, so 5 disables the middle one.
void CMessageBoxDlg::RunThreeLabels(uint32_t captionId, uint32_t textId, uint32_t label1, uint32_t label2,
                                    uint32_t label3, int defButton, uint8_t enableMask) {
  RunFromIds(captionId, textId, 0, 0, 3);
  m_bShowCheck = 0;
  m_bCustomLabels = 1;
  m_strLabel1 = LoadString(label1);
  m_strLabel2 = LoadString(label2);
  m_strLabel3 = LoadString(label3);
  m_nDefButton = defButton;
  m_nEnableMask = enableMask;
}

void CMessageBoxDlg::RunTwoLabels(uint32_t captionId, const std::string& text, uint32_t label1, uint32_t label2) {
  Run(LoadString(captionId), text, {}, 0, 4);
  m_bShowCheck = 0;
  m_bCustomLabels = 1;
  m_strLabel1 = LoadString(label1);
  m_strLabel2 = LoadString(label2);
}

int CMessageBoxDlg::ButtonSet() const { return NormalSet(m_nStyle); }

// Returns -1 without showing anything when no run operation has armed the box since it was last
// hidden.
int CMessageBoxDlg::DoModal() {
  if (!m_bValid) return -1;
  return CDialog::DoModal();
}

bool CMessageBoxDlg::OnInitDialog() {
  if (!m_bValid) return false;
  const int set = ButtonSet();
  setWindowTitle(QString::fromStdString(m_strCaption));

  // Icon.
  QStyle::StandardPixmap icon = QStyle::SP_MessageBoxWarning;
  // Styles without icon bits, or with a value not listed, keep the warning picture set above.
  switch (m_nStyle & int(kMbIconMask)) {
    case 0x10:
      icon = QStyle::SP_MessageBoxCritical;
      break;
    case 0x20:
      icon = QStyle::SP_MessageBoxQuestion;
      break;
    case 0x40:
      icon = QStyle::SP_MessageBoxInformation;
      break;
    default:
      break;
  }
  const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
  m_pIcon->setPixmap(style()->standardIcon(icon, nullptr, this).pixmap(iconSize, iconSize));

  // Labels: custom, or the set's standard ones.
  std::array<std::string, 3> labels;
  if (m_bCustomLabels) {
    labels = {m_strLabel1, m_strLabel2, m_strLabel3};
  } else {
    std::array<uint32_t, 3> ids = StandardLabels(set);
    for (size_t i = 0; i < 3; ++i) labels[i] = ids[i] ? LoadString(ids[i]) : std::string();
  }

  QFontMetrics fm(font());
  MessageBoxMetrics m;
  m.h = fm.height();
  QString text = QString::fromStdString(m_strText);
  // Splitting an empty text still yields one empty line, so the line count is at least 1.
  QStringList lines = text.split('\n');
  m.lines = int(lines.size());
  for (const QString& l : lines) m.textW = std::max(m.textW, fm.horizontalAdvance(l));
  m.checkTextW = fm.horizontalAdvance(QString::fromStdString(m_strCheckText));
  m.edge = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
  m.checkMarkW = style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, this);
  m.checkMarkH = style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, this);
  m.iconW = m.iconH = iconSize;
  // Read before the buttons get this run's labels; the width the labels need goes in separately
  // through labelW.
  QSize hint = m_pButtons[2]->sizeHint();
  m.bw = std::max(75, hint.width());
  m.bh = std::max(23, hint.height());
  for (size_t i = 0; i < 3; ++i) {
    // The ampersand marks the shortcut letter and is not drawn, so it must not count towards the
    // width.
    m.labelW[i] = fm.horizontalAdvance(QString::fromStdString(labels[i]).remove('&'));
    m.maxLineFeeds = std::max(m.maxLineFeeds, CountLineFeeds(labels[i]));
  }
  m_layout = ComputeMessageBoxLayout(m, set, m_bShowCheck != 0);

  setFixedSize(m_layout.winW, m_layout.winH);
  m_pIcon->setGeometry(m_layout.icon);
  m_pText->setGeometry(m_layout.text);
  m_pText->setText(text);
  m_pCheck->setText(QString::fromStdString(m_strCheckText));
  m_pCheck->setGeometry(m_layout.check);
  m_pCheck->setChecked(m_nCheck != 0);
  m_pCheck->setVisible(m_bShowCheck != 0);
  const int visible = VisibleButtons(set);
  for (int i = 0; i < 3; ++i) {
    m_pButtons[i]->setGeometry(m_layout.buttons[size_t(i)]);
    m_pButtons[i]->setText(QString::fromStdString(labels[size_t(i)]));
    m_pButtons[i]->setVisible(i < visible);
    m_pButtons[i]->setEnabled((m_nEnableMask & (4 >> i)) != 0);
    m_pButtons[i]->setDefault(false);
  }
  // The default button: the second or third when asked for and enabled, else the first.
  int def = 0;
  // m_nDefButton counts from 1. The loop above must have run first, since isEnabled() reads what
  // it set. Asking for button 3 in a two-button set falls back to the first.
  if ((m_nDefButton == 2 || m_nDefButton == 3) && m_pButtons[m_nDefButton - 1]->isEnabled() && m_nDefButton <= visible)
    def = m_nDefButton - 1;
  m_pButtons[def]->setDefault(true);
  m_pButtons[def]->setFocus();
  return true;
}

// OnCancel calls this directly and not through a click, so the enabled check here is what stops
// Escape from choosing a disabled button. The check box is read before EndDialog so that its state
// is stored when the box closes.
void CMessageBoxDlg::PressButton(int index) {
  if (index < 0 || index > 2 || !m_pButtons[index]->isEnabled()) return;
  m_nCheck = m_pCheck->isChecked() ? 1 : 0;
  int result = MessageBoxButtonResult(ButtonSet(), index);
  if (result > 0) EndDialog(result);
}

void CMessageBoxDlg::OnCancel() {
  // Escape and the close box act as the second button; in the OK-only set they do nothing.
  if (MessageBoxEscapeResult(ButtonSet()) == 0) return;
  PressButton(1);
}

void CMessageBoxDlg::hideEvent(QHideEvent* e) {
  CDialog::hideEvent(e);
  // A second run needs a new run operation.
  m_bValid = 0;
  m_bCustomLabels = 0;
  m_strLabel1.clear();
  m_strLabel2.clear();
  m_strLabel3.clear();
}

// ---- the free functions ----

int CheckedMessageBoxText(uint32_t captionId, const std::string& text, uint32_t checkTextId, unsigned style,
                          int* check) {
  bool checked = check ? *check != 0 : true;
  int answer =
      Ui().CheckedMessageBox(text, Caption(captionId), LoadString(checkTextId), style, check ? &checked : nullptr);
  if (check) *check = checked ? 1 : 0;
  return answer;
}

int CheckedMessageBox(uint32_t captionId, uint32_t textId, uint32_t checkTextId, unsigned style, int* check) {
  return CheckedMessageBoxText(captionId, LoadString(textId), checkTextId, style, check);
}

// Picks the set from the label pointers by the same rule as RunWithLabels, with the first button
// as default and all three bits of the enable mask set.
int CheckedMessageBoxEx(uint32_t captionId, uint32_t textId, uint32_t checkTextId, const std::string& label1,
                        const std::string* label2, const std::string* label3, int* check) {
  unsigned set = !label2 ? kMbOk : (label3 ? kMbYesNoCancel : kMbYesNo);
  IUserInterface::Labels labels{label1, label2 ? *label2 : std::string(), label3 ? *label3 : std::string()};
  bool checked = check ? *check != 0 : true;
  int answer = Ui().LabelledMessageBox(LoadString(textId), Caption(captionId), LoadString(checkTextId), set, labels, 1,
                                       7, check ? &checked : nullptr);
  if (check) *check = checked ? 1 : 0;
  return answer;
}

int ThreeButtonMessageBox(uint32_t captionId, uint32_t textId, uint32_t label1, uint32_t label2, uint32_t label3,
                          int defButton, uint8_t enableMask) {
  IUserInterface::Labels labels{LoadString(label1), LoadString(label2), LoadString(label3)};
  // The default button travels both in the style bits and as its own argument. A defButton other
  // than 2 or 3 adds no bits, though the argument is passed on unchanged.
  unsigned style = kMbYesNoCancel | (defButton == 2 ? kMbDefButton2 : defButton == 3 ? kMbDefButton3 : 0);
  return Ui().LabelledMessageBox(LoadString(textId), Caption(captionId), {}, style, labels, defButton, enableMask,
                                 nullptr);
}

}  // namespace vuvoze
