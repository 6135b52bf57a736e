#include "app/about_dlg.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/dealers_dlg.h"
#include "app/publisher_dlg.h"
#include "platform/core/resources.h"
#include "platform/gfx/units.h"
#include "platform/gui/hyperlink.h"

namespace vuvoze {
namespace {

constexpr uint32_t kStrStoreAddress = 63026, kStrWebAddress = 63027;

// The music font's face, as the start-up found it.
QFont PictureMusicFace(int pixelSize) {
  QFont f(QString::fromStdString(g_strMusicFace.empty() ? "Bravura" : g_strMusicFace));
  f.setPixelSize(pixelSize);
  return f;
}

QString PictureGlyph(char32_t c) { return QString::fromUcs4(&c, 1); }

// The About dialog's pictures are drawn in the colour scheme's face, edge and text colours, so
// that they sit on the dialog as its controls do in whatever scheme the desktop uses.

// The upper picture: a line of music on a raised band.
QPixmap MusicLinePicture(const QPalette& pal) {
  constexpr int kWidth = 240, kHeight = 64, kSpace = 6, kTop = 22, kLeft = 8;
  constexpr int kBottom = kTop + 4 * kSpace;
  QPixmap picture(kWidth, kHeight);
  picture.fill(pal.color(QPalette::Window));
  QPainter p(&picture);
  p.setPen(pal.color(QPalette::Light));
  p.drawLine(0, 0, kWidth - 1, 0);
  p.drawLine(0, 0, 0, kHeight - 1);
  p.setPen(pal.color(QPalette::Dark));
  p.drawLine(1, kHeight - 1, kWidth - 1, kHeight - 1);
  p.drawLine(kWidth - 1, 1, kWidth - 1, kHeight - 1);
  const QColor ink = pal.color(QPalette::WindowText);
  p.setPen(ink);
  for (int line = 0; line < 5; ++line) p.drawLine(kLeft, kTop + line * kSpace, kWidth - kLeft, kTop + line * kSpace);
  p.drawLine(kWidth / 2, kTop, kWidth / 2, kBottom);
  p.fillRect(QRect(kWidth - kLeft - 2, kTop, 3, 4 * kSpace + 1), ink);
  p.drawLine(kWidth - kLeft - 5, kTop, kWidth - kLeft - 5, kBottom);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setFont(PictureMusicFace(4 * kSpace));
  // A glyph's origin is its reference line: the G line for the clef, the head's middle for a
  // note, the middle line for a time signature digit.
  p.drawText(QPointF(kLeft + 4, kBottom - kSpace), PictureGlyph(0xE050));
  p.drawText(QPointF(kLeft + 30, kTop + kSpace), PictureGlyph(0xE084));
  p.drawText(QPointF(kLeft + 30, kTop + 3 * kSpace), PictureGlyph(0xE084));
  // Two measures of a rising and falling tune, in half spaces above the lowest line.
  const int steps[] = {2, 4, 6, 7, 8, 7, 6, 4};
  for (int i = 0; i < 8; ++i) {
    const int x = kLeft + 52 + i * 21 + (i >= 4 ? 8 : 0);
    p.drawText(QPointF(x, kBottom - steps[i] * kSpace / 2.0), PictureGlyph(steps[i] >= 4 ? 0xE1D6 : 0xE1D5));
  }
  return picture;
}

// The lower picture: a printed page, and the notes it becomes.
QPixmap PageToScorePicture(const QPalette& pal) {
  constexpr int kWidth = 140, kHeight = 56;
  QPixmap picture(kWidth, kHeight);
  picture.fill(pal.color(QPalette::Window));
  QPainter p(&picture);
  const QRect page(6, 3, 38, 50);
  p.fillRect(page, pal.color(QPalette::Base));
  p.setPen(pal.color(QPalette::Dark));
  p.drawRect(page);
  p.setPen(pal.color(QPalette::Mid));
  for (int staff = 0; staff < 3; ++staff)
    for (int line = 0; line < 5; ++line) {
      const int y = page.top() + 7 + staff * 15 + line * 2;
      p.drawLine(page.left() + 4, y, page.right() - 4, y);
    }
  const QColor ink = pal.color(QPalette::WindowText);
  p.setPen(QPen(ink, 2));
  p.drawLine(52, 28, 74, 28);
  p.drawLine(74, 28, 68, 23);
  p.drawLine(74, 28, 68, 33);
  p.setPen(ink);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setFont(PictureMusicFace(32));
  p.drawText(QPointF(86, 40), PictureGlyph(0xE1D7));
  p.drawText(QPointF(108, 36), PictureGlyph(0xE1D7));
  return picture;
}

}  // namespace

QString BuildInformation(const AboutFacts& f) {
  const uint32_t s = f.totalSeconds;
  const QString running =
      QString::asprintf("%u:%02u:%02u", unsigned(s / 3600), unsigned(s / 60 % 60), unsigned(s % 60));
  const QStringList lines = {
      "\tApplication version:\t" + f.version,
      "\tRegistry version:\t" + QString::number(f.settingsVersion),
      "\tInstance version:\t" + QString::number(f.startCount),
      "\tTotal running time:\t" + running,
      "\tCompilation date:\t" + f.buildDate.simplified(),
  };
  return lines.join("\r\n");
}

CAboutDlg::CAboutDlg(AboutFacts facts, QWidget* parent, IAboutSound* sound,
                     std::function<Qt::KeyboardModifiers()> keys)
    : CDialog(parent), m_facts(std::move(facts)), m_pSound(sound), m_keys(std::move(keys)) {
  setWindowTitle(tr("About Vuvoze"));
  auto* icon = new QLabel(this);
  const QIcon programIcon = QApplication::windowIcon();
  if (!programIcon.isNull()) icon->setPixmap(programIcon.pixmap(48, 48));
  icon->installEventFilter(this);
  AddItem(IDC_ICON, icon);

  auto* name = new QLabel(tr("<b>Vuvoze</b>"), this);
  auto* version = new QLabel(tr("Version %1").arg(m_facts.version), this);
  AddItem(IDC_VERSION, version);
  auto* about = new QLabel(tr("Printed sheet music made an editable and playable score."), this);
  about->setWordWrap(true);
  auto* maker = new QLabel(tr("Copyright \u00a9 Orvanel. All rights reserved.\nOrvanel, 12 Harbour Row, Salem"), this);

  auto* picture = new QLabel(this);
  AddItem(IDC_PICTURE, picture);
  auto* secondPicture = new QLabel(this);
  AddItem(IDC_PICTURE_2, secondPicture);

  auto* order = new QLabel(tr("Order Vuvoze from our online store or from a dealer near you:"), this);
  order->setWordWrap(true);
  auto* store = new CHyperLink(tr("Online store"), this);
  store->SetLink(QString::fromStdString(LoadString(kStrStoreAddress)));
  AddItem(IDC_STORE, store);
  auto* web = new CHyperLink(tr("Orvanel on the web"), this);
  web->SetLink(QString::fromStdString(LoadString(kStrWebAddress)));
  AddItem(IDC_WEB, web);

  m_pBuildInfo = new QPlainTextEdit(this);
  m_pBuildInfo->setReadOnly(true);
  m_pBuildInfo->setTabStopDistance(fontMetrics().horizontalAdvance(QLatin1Char('x')) * 16);
  m_pBuildInfo->hide();
  AddItem(IDC_BUILD_INFO, m_pBuildInfo);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  AddItem(IDC_OK, buttons->button(QDialogButtonBox::Ok));
  QPushButton* dealers = buttons->addButton(tr("&Dealers"), QDialogButtonBox::ActionRole);
  AddItem(IDC_DEALERS, dealers);
  connect(buttons->button(QDialogButtonBox::Ok), &QPushButton::clicked, this, [this] { OnOK(); });
  connect(dealers, &QPushButton::clicked, this, [this] { OnDealers(); });

  auto* text = new QVBoxLayout;
  text->addWidget(name);
  text->addWidget(version);
  text->addWidget(about);
  text->addWidget(maker);
  auto* top = new QHBoxLayout;
  top->addWidget(icon, 0, Qt::AlignTop);
  top->addLayout(text, 1);
  auto* links = new QHBoxLayout;
  links->addWidget(store);
  links->addWidget(web);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(picture, 0, Qt::AlignHCenter);
  layout->addWidget(secondPicture, 0, Qt::AlignHCenter);
  layout->addWidget(order);
  layout->addLayout(links);
  layout->addWidget(buttons);
  layout->addWidget(m_pBuildInfo);
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

CAboutDlg::~CAboutDlg() {
  if (m_pSound) m_pSound->Stop();
  if (m_bPausedMidi && m_pSound) m_pSound->ResumeMidi();
}

Qt::KeyboardModifiers CAboutDlg::Keys() const {
  return m_keys ? m_keys() : QGuiApplication::queryKeyboardModifiers();
}

bool CAboutDlg::OnInitDialog() {
  // The pictures take the colours of the scheme the dialog opens in; the upper one stands a
  // fifth of its height lower than its place.
  const QPixmap upper = MusicLinePicture(palette());
  auto* picture = Item<QLabel>(IDC_PICTURE);
  picture->setPixmap(upper);
  picture->setContentsMargins(0, upper.height() / 5, 0, 0);
  Item<QLabel>(IDC_PICTURE_2)->setPixmap(PageToScorePicture(palette()));
  m_pBuildInfo->hide();
  // Shift held while the dialog opens keeps it quiet.
  if (!(Keys() & Qt::ShiftModifier)) PlayChime();
  return true;
}

void CAboutDlg::PlayChime() {
  if (!m_pSound || m_pSound->Play()) return;
  // The device is busy, most likely with the synthesizer: the sequence stops for the chime.
  // A second failure is not reported.
  if (!m_bPausedMidi) m_bPausedMidi = m_pSound->PauseMidi();
  m_pSound->ReleaseMidiOutputs();
  m_pSound->Play();
}

void CAboutDlg::OnOK() {
  if (Keys() & Qt::ShiftModifier) {
    // Shift+OK plays the chime again instead of closing.
    if (m_pSound) {
      m_pSound->Stop();
      m_pSound->Play();
    }
    return;
  }
  if (m_pSound) m_pSound->Stop();
  CDialog::OnOK();
}

void CAboutDlg::OnCancel() {
  if (m_pSound) m_pSound->Stop();
  CDialog::OnCancel();
}

bool CAboutDlg::BuildInformationShown() const { return !m_pBuildInfo->isHidden(); }

CHyperLink* CAboutDlg::Link(int id) const { return Item<CHyperLink>(id); }

void CAboutDlg::ToggleBuildInformation() {
  if (BuildInformationShown()) {
    m_pBuildInfo->hide();
    return;
  }
  m_pBuildInfo->setPlainText(BuildInformation(m_facts));
  m_pBuildInfo->show();
}

void CAboutDlg::OnDealers() {
  CDealersDlg dealers(this);
  dealers.DoModal();
}

void CAboutDlg::OnPublisher() {
  CPublisherDlg publisher(this);
  publisher.DoModal();
}

bool CAboutDlg::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::MouseButtonDblClick && watched == item(IDC_ICON)) {
    const auto mods = static_cast<QMouseEvent*>(e)->modifiers();
    // The build information is for support: a double click on the icon with Shift and Ctrl.
    if ((mods & Qt::ShiftModifier) && (mods & Qt::ControlModifier)) {
      QApplication::beep();
      ToggleBuildInformation();
    } else {
      OnPublisher();
    }
    return true;
  }
  return CDialog::eventFilter(watched, e);
}

CAboutHelpDlg::CAboutHelpDlg(QWidget* parent) : CDialog(parent) {
  setWindowTitle(tr("Using the Help"));
  auto* text = new QLabel(tr("The help of Vuvoze opens in your web browser: follow its links, use the browser's "
                             "Back button and search the page with its Find command.\n\nThe manual, the "
                             "utilities and the latest news are on the web:"),
                          this);
  text->setWordWrap(true);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(text);
  // A link without an address of its own opens its text: here the address itself.
  const std::pair<int, const char*> links[] = {{IDC_MANUAL, "https://www.orvanel.example/manual"},
                                               {IDC_DOWNLOADS, "https://www.orvanel.example/downloads"},
                                               {IDC_WEB_SITE, "https://www.orvanel.example"}};
  for (const auto& [id, address] : links) {
    auto* link = new CHyperLink(QString::fromLatin1(address), this);
    AddItem(id, link);
    layout->addWidget(link);
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  AddItem(IDC_OK, buttons->button(QDialogButtonBox::Ok));
  connect(buttons->button(QDialogButtonBox::Ok), &QPushButton::clicked, this, [this] { OnOK(); });
  layout->addWidget(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

CHyperLink* CAboutHelpDlg::Link(int id) const { return Item<CHyperLink>(id); }

}  // namespace vuvoze
