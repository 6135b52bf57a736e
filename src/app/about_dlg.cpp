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

namespace vuvoze {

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

CAboutDlg::CAboutDlg(AboutFacts facts, QWidget* parent) : CDialog(parent), m_facts(std::move(facts)) {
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

  m_pBuildInfo = new QPlainTextEdit(this);
  m_pBuildInfo->setReadOnly(true);
  m_pBuildInfo->setTabStopDistance(fontMetrics().horizontalAdvance(QLatin1Char('x')) * 16);
  m_pBuildInfo->hide();
  AddItem(IDC_BUILD_INFO, m_pBuildInfo);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  AddItem(IDC_OK, buttons->button(QDialogButtonBox::Ok));
  connect(buttons, &QDialogButtonBox::accepted, this, [this] { OnOK(); });

  auto* text = new QVBoxLayout;
  text->addWidget(name);
  text->addWidget(version);
  text->addWidget(about);
  auto* top = new QHBoxLayout;
  top->addWidget(icon, 0, Qt::AlignTop);
  top->addLayout(text, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(buttons);
  layout->addWidget(m_pBuildInfo);
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

bool CAboutDlg::OnInitDialog() {
  m_pBuildInfo->hide();
  return true;
}

bool CAboutDlg::BuildInformationShown() const { return !m_pBuildInfo->isHidden(); }

void CAboutDlg::ToggleBuildInformation() {
  if (BuildInformationShown()) {
    m_pBuildInfo->hide();
    return;
  }
  m_pBuildInfo->setPlainText(BuildInformation(m_facts));
  m_pBuildInfo->show();
}

bool CAboutDlg::eventFilter(QObject* watched, QEvent* e) {
  // The build information is for support: a double click on the icon with Shift and Ctrl.
  if (e->type() == QEvent::MouseButtonDblClick && watched == item(IDC_ICON)) {
    const auto mods = static_cast<QMouseEvent*>(e)->modifiers();
    if ((mods & Qt::ShiftModifier) && (mods & Qt::ControlModifier)) {
      QApplication::beep();
      ToggleBuildInformation();
      return true;
    }
  }
  return CDialog::eventFilter(watched, e);
}

}  // namespace vuvoze
