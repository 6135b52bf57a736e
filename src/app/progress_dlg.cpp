/*
 * Gives long operations a progress window, and the program its message boxes, wait cursor and
 * address opening, through Qt. OpenProgress returns a ProgressDisplay, which forwards text, bar
 * and pump calls to one CProgressDlg; the operation calls Pump between its steps and stops when it
 * returns false. The status bar is shared with the rest of the program, so both cancelling and
 * destroying the dialog reset it. The three message box calls differ only in what they pass to
 * RunBox.
 */
#include "app/progress_dlg.h"

#include <QApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QUrl>
#include <QEvent>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/msgbox.h"
#include "platform/core/resources.h"
#include "platform/gui/bars.h"
#include "platform/gui/frame.h"
#include "platform/gui/winapp.h"

namespace vuvoze {
namespace {

constexpr uint32_t kIdsReady = 57345;
constexpr const char* kPicture = ":/pictures/picture186.png";

QWidget* MainWindow() {
  CWinApp* app = CWinApp::Current();
  return app ? app->m_pMainWnd : nullptr;
}

bool IsInputEvent(QEvent::Type t) {
  switch (t) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
      return true;
    default:
      return false;
  }
}

// Drops input meant for anything but the dialog while it pumps.
class InputGate final : public QObject {
 public:
  explicit InputGate(QWidget* dialog) : m_dialog(dialog) { qApp->installEventFilter(this); }
  ~InputGate() override { qApp->removeEventFilter(this); }
  bool eventFilter(QObject* receiver, QEvent* e) override {
    // Paint, timer and other unlisted events pass, so the windows go on redrawing while input is
    // held back.
    if (!IsInputEvent(e->type())) return false;
    auto* w = qobject_cast<QWidget*>(receiver);
    return !(w && m_dialog && (w == m_dialog || m_dialog->isAncestorOf(w)));
  }

 private:
  QPointer<QWidget> m_dialog;
};

// The dialog may be destroyed before this object. The QPointer then reads null: SetText and SetBar
// do nothing, and Pump, Alive and Cancelled all return false.
class ProgressDisplay final : public IProgressDisplay {
 public:
  ProgressDisplay(const std::string& text, bool cancelable) : m_dlg(new CProgressDlg(text, cancelable, MainWindow())) {
    m_dlg->Create();
  }
  ~ProgressDisplay() override { delete m_dlg.data(); }
  void SetText(const std::string& text) override {
    if (m_dlg) m_dlg->SetTextString(&text);
  }
  void SetBar(int low, int high, int pos) override {
    if (m_dlg) m_dlg->SetBar(low, high, pos);
  }
  bool Pump() override { return m_dlg && m_dlg->PumpMessages(); }
  bool Alive() const override { return m_dlg && !m_dlg->WasCancelled(); }
  bool Cancelled() const override { return m_dlg && m_dlg->WasCancelled(); }

 private:
  QPointer<CProgressDlg> m_dlg;
};

}  // namespace

void SetStatusMessage(const std::string& text) {
  CWinApp* app = CWinApp::Current();
  if (!app || !app->m_pMainWnd || !app->m_pMainWnd->FrameStatusBar()) return;
  CStatusBar* bar = app->m_pMainWnd->FrameStatusBar();
  bar->SetPaneText(0, QString::fromStdString(text));
  // Painted at once, not queued: a dialog without Cancel never processes events, so a queued
  // repaint could wait until the operation ends.
  bar->repaint();
}

CProgressDlg::CProgressDlg(const std::string& text, bool cancelable, QWidget* owner)
    : CDialog(owner), m_bCancelable(cancelable) {
  setWindowTitle(QString::fromUtf8(ProgramName()));
  m_pBar = new QProgressBar(this);
  m_pText = new QLabel(this);
  m_pPicture = new QLabel(this);
  m_pCancel = new QPushButton(QString::fromStdString(LoadString(24603)), this);
  auto* ok = new QPushButton("OK", this);
  ok->hide();
  AddItem(IDC_PROGRESS_BAR, m_pBar);
  AddItem(IDC_PROGRESS_TEXT, m_pText);
  AddItem(IDC_PROGRESS_PICTURE, m_pPicture);
  AddItem(IDC_CANCEL, m_pCancel);
  AddItem(IDC_OK, ok);
  // Text with angle brackets in it is shown as written instead of being taken for rich text.
  m_pText->setTextFormat(Qt::PlainText);
  m_pPicture->setPixmap(QPixmap(kPicture));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_pText);
  layout->addWidget(m_pBar);
  layout->addWidget(m_pCancel, 0, Qt::AlignHCenter);
  layout->addWidget(m_pPicture, 0, Qt::AlignHCenter);
  m_pCancel->setVisible(cancelable);
  m_pPicture->setVisible(!cancelable);
  QObject::connect(m_pCancel, &QPushButton::clicked, this, [this] { OnCancel(); });
  setMinimumWidth(320);
  SetBar(0, 1000, 0);
  SetTextString(&text);
}

CProgressDlg::~CProgressDlg() {
  // Whether the operation ended or was cancelled, the status bar goes back to its idle text.
  SetStatusMessage(LoadString(kIdsReady));
}

// A null text keeps the label and sends its present text to the status bar again, in case another
// message has replaced it there.
void CProgressDlg::SetTextString(const std::string* text) {
  if (text) m_pText->setText(QString::fromStdString(*text));
  SetStatusMessage(m_pText->text().toStdString());
}

void CProgressDlg::SetBar(int low, int high, int pos) {
  m_pBar->setRange(low, high);
  // QProgressBar ignores values outside its range, so 1200 in a range of 0 to 1000 is set as 1000
  // and the bar still moves. The min and max give std::clamp its bounds in order, as it requires,
  // even when low exceeds high.
  m_pBar->setValue(std::clamp(pos, std::min(low, high), std::max(low, high)));
}

bool CProgressDlg::PumpMessages() {
  if (!m_bCancelable) return true;
  // A handler run by processEvents or RunIdle may delete this dialog, so the guarded pointer is
  // tested before m_bCancelled is read.
  QPointer<CProgressDlg> self(this);
  {
    // The block removes the gate before RunIdle, so the filter is installed only while events are
    // processed.
    InputGate gate(this);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
  }
  if (!self || m_bCancelled) return false;
  if (CWinApp* app = CWinApp::Current()) app->RunIdle();
  return self && !m_bCancelled;
}

// Marks and hides the dialog without deleting it; the operation finds out at its next Pump or
// Cancelled call. The flag also makes a second cancel do nothing.
void CProgressDlg::OnCancel() {
  if (!m_bCancelable || m_bCancelled) return;
  m_bCancelled = true;
  hide();
  SetStatusMessage(LoadString(kIdsReady));
}

// ---- CQtUserInterface ----

namespace {

int RunBox(const std::string& text, const std::string& caption, const std::string& checkText, bool showCheck,
           unsigned style, const IUserInterface::Labels& labels, int defButton, unsigned enableMask, bool* checked) {
  CMessageBoxDlg box(MainWindow());
  // Without a checked pointer the check box starts ticked. Only the low byte of the style goes in
  // here; the default-button flags are read from the full style below.
  box.Run(caption, text, checkText, checked ? (*checked ? 1 : 0) : 1, int(style & 0xFF));
  box.m_bShowCheck = showCheck ? 1 : 0;
  // The first label decides: when it is empty, the second and third are ignored.
  if (!labels.first.empty()) {
    box.m_bCustomLabels = 1;
    box.m_strLabel1 = labels.first;
    box.m_strLabel2 = labels.second;
    box.m_strLabel3 = labels.third;
  }
  if (style & kMbDefButton2) defButton = 2;
  if (style & kMbDefButton3) defButton = 3;
  box.m_nDefButton = defButton;
  box.m_nEnableMask = uint8_t(enableMask);
  int answer = box.DoModal();
  // An answer of 0 or less leaves the caller's value as it was.
  if (checked && answer > 0) *checked = box.m_nCheck != 0;
  return answer;
}

}  // namespace

int CQtUserInterface::MessageBox(const std::string& text, const std::string& caption, unsigned style) {
  return RunBox(text, caption, {}, false, style, {}, 0, 7, nullptr);
}

int CQtUserInterface::CheckedMessageBox(const std::string& text, const std::string& caption,
                                        const std::string& checkText, unsigned style, bool* checked) {
  return RunBox(text, caption, checkText, true, style, {}, 0, 7, checked);
}

int CQtUserInterface::LabelledMessageBox(const std::string& text, const std::string& caption,
                                         const std::string& checkText, unsigned style, const Labels& labels,
                                         int defButton, unsigned enableMask, bool* checked) {
  return RunBox(text, caption, checkText, !checkText.empty(), style, labels, defButton, enableMask, checked);
}

std::unique_ptr<IProgressDisplay> CQtUserInterface::OpenProgress(const std::string& text, bool cancelable) {
  return std::make_unique<ProgressDisplay>(text, cancelable);
}

bool CQtUserInterface::OpenAddress(const std::string& address) {
  // The desktop chooses the browser or mail program; the address is never a command line.
  const QUrl url(QString::fromStdString(address), QUrl::StrictMode);
  // A bare host name parses as a valid relative URL but has no scheme, so it is refused before the
  // desktop is asked.
  if (!url.isValid() || url.scheme().isEmpty()) return false;
  WaitCursor(true);
  const bool opened = QDesktopServices::openUrl(url);
  WaitCursor(false);
  return opened;
}

unsigned CQtUserInterface::MouseButtons() const {
  const Qt::MouseButtons held = QGuiApplication::mouseButtons();
  return (held & Qt::LeftButton ? kMouseLeft : 0u) | (held & Qt::RightButton ? kMouseRight : 0u);
}

// Qt keeps override cursors on a stack, so each begin needs its own end, also when waits are
// nested.
void CQtUserInterface::WaitCursor(bool begin) {
  if (begin)
    QApplication::setOverrideCursor(Qt::WaitCursor);
  else
    QApplication::restoreOverrideCursor();
}

}  // namespace vuvoze
