/*
 * Steps through the publisher's pages and can turn the shown page back into string-table source.
 * OnInitDialog shows page 0, and each click on Next goes through OnNext to ShowPage, which loads
 * and unscrambles a string into m_shown. The edit displays that copy, and CopyScrambledSource
 * works from it rather than from the edit.
 */
#include "app/publisher_dlg.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/core/resources.h"

namespace vuvoze {
namespace {

constexpr uint32_t kStrFirstPage = 240;       // the five pages, 240-244, scrambled
constexpr uint32_t kStrThanksCaption = 246;   // the caption from the third page on
constexpr uint32_t kStrLastCaption = 247;     // the caption of the last page
constexpr uint32_t kStrOk = 24604;            // "Next" becomes "OK" on the last page
constexpr int kThanksPage = 2, kLastPage = CPublisherDlg::kPages - 1;

QString Load(uint32_t id) { return QString::fromStdString(LoadString(id)); }

}  // namespace

QString ScramblePublisherText(const QString& text) {
  QString out = text;
  for (QChar& c : out)
    if (c.unicode() > 31) c = QChar(char16_t(c.unicode() ^ kPublisherMask));
  return out;
}

QString PublisherStringSource(const QString& text) {
  QString out;
  // Escaping has to follow scrambling, because the mask can produce a backslash: the letter O,
  // 0x4F, becomes 0x5C and is then written as two backslashes.
  for (QChar c : ScramblePublisherText(text)) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '\r')
      out += "\\r";
    else if (c == '\n')
      out += "\\n";
    else
      out += c;
  }
  return out;
}

CPublisherDlg::CPublisherDlg(QWidget* parent) : CDialog(parent) {
  setWindowTitle(tr("Publisher"));
  auto* icon = new QLabel(this);
  const QIcon programIcon = QGuiApplication::windowIcon();
  if (!programIcon.isNull()) icon->setPixmap(programIcon.pixmap(32, 32));
  m_pText = new QPlainTextEdit(this);
  m_pText->setReadOnly(true);
  // The pages are read on white whatever the desktop's colours.
  QPalette pal = m_pText->palette();
  pal.setColor(QPalette::Base, Qt::white);
  pal.setColor(QPalette::Text, Qt::black);
  m_pText->setPalette(pal);
  // Mouse events of a text edit arrive at its viewport, so a filter on the edit itself would miss
  // the double click.
  m_pText->viewport()->installEventFilter(this);
  AddItem(IDC_TEXT, m_pText);
  m_pNext = new QPushButton(tr("Next"), this);
  m_pNext->setDefault(true);
  AddItem(IDC_OK, m_pNext);
  auto* cancel = new QPushButton(tr("Cancel"), this);
  AddItem(IDC_CANCEL, cancel);
  connect(m_pNext, &QPushButton::clicked, this, [this] { OnNext(); });
  connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });

  auto* top = new QHBoxLayout;
  top->addWidget(icon, 0, Qt::AlignTop);
  top->addWidget(m_pText, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(m_pNext);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(buttons);
}

bool CPublisherDlg::OnInitDialog() {
  ShowPage(0);
  return true;
}

// Takes a page from 0 to 4 and leaves m_nPage one past it. Page 4 loads string 244 and sets
// m_nPage to 5, which makes the next OnNext close the dialog. Captions are never set back, so the
// one from page 2 also serves page 3.
void CPublisherDlg::ShowPage(int page) {
  m_shown = ScramblePublisherText(Load(kStrFirstPage + uint32_t(page)));
  m_pText->setPlainText(m_shown);
  if (page == kThanksPage) setWindowTitle(Load(kStrThanksCaption));
  if (page == kLastPage) {
    setWindowTitle(Load(kStrLastCaption));
    m_pNext->setText(Load(kStrOk));
  }
  m_nPage = page + 1;
}

void CPublisherDlg::OnNext() {
  if (m_nPage >= kPages) {
    OnOK();
    return;
  }
  ShowPage(m_nPage);
}

void CPublisherDlg::CopyScrambledSource() {
  // The page as loaded: the edit turns its line breaks into paragraphs of its own.
  const QString source = PublisherStringSource(m_shown);
  // m_shown stays unscrambled, so repeating the double click gives the same source again.
  m_pText->setPlainText(source);
  m_pText->selectAll();
  if (QClipboard* clip = QGuiApplication::clipboard()) clip->setText(source);
}

bool CPublisherDlg::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::MouseButtonDblClick && watched == m_pText->viewport() &&
      (static_cast<QMouseEvent*>(e)->modifiers() & Qt::ShiftModifier)) {
    CopyScrambledSource();
    // Consumed here, or the edit would select the word under the mouse and lose the full
    // selection.
    return true;
  }
  return CDialog::eventFilter(watched, e);
}

}  // namespace vuvoze
