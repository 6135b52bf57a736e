#include "app/splash.h"

#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTimerEvent>
#include <QVBoxLayout>

namespace vuvoze {

namespace {
constexpr const char* kPicture = ":/pictures/picture290.png";
}

CSplashDlg::CSplashDlg() : CDialog(nullptr) {
  setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
  auto* picture = new QLabel(this);
  // Read as an image and turned into the screen's form in place: a pixmap read from the file
  // decodes the picture and then copies it whole to convert it, which a start-up pays for.
  QImage image(kPicture);
  image.convertTo(QImage::Format_ARGB32_Premultiplied);
  picture->setPixmap(QPixmap::fromImage(std::move(image)));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(picture);
  auto* ok = new QPushButton("OK", this);
  auto* cancel = new QPushButton("Cancel", this);
  ok->hide();
  cancel->hide();
  AddItem(IDC_OK, ok);
  AddItem(IDC_CANCEL, cancel);
  AddItem(290, picture);
}

bool CSplashDlg::OnInitDialog() {
  m_timer.start(kShowMs, this);
  return true;
}

void CSplashDlg::timerEvent(QTimerEvent* e) {
  if (e->timerId() == m_timer.timerId()) CloseSplash();
}

void CSplashDlg::CloseSplash() {
  m_timer.stop();
  if (isVisible()) EndDialog(IDC_OK);
}

}  // namespace vuvoze
