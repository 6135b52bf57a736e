#include "app/about_dlg.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/dealers_dlg.h"
#include "app/publisher_dlg.h"
#include "platform/core/resources.h"
#include "platform/gui/hyperlink.h"

namespace vuvoze {
namespace {

constexpr uint32_t kStrStoreAddress = 63026, kStrWebAddress = 63027;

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

}  // namespace vuvoze
