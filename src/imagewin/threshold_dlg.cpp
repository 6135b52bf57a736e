/*
 * Builds the threshold dialog and runs it as a modal question that one object can ask several
 * times. The slider only shows the value: OnInitDialog fills it from m_nThreshold before each run,
 * and OnOK and OnPreview write it back, so Cancel leaves the member as it stood when that run
 * began. AskThreshold repeats the run until an answer other than Preview comes, and
 * ThresholdQuestion wraps it as the callback for image loads.
 */
#include "imagewin/threshold_dlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include "images/image_files.h"

namespace vuvoze {
namespace {

constexpr int IDC_SLIDER = 1156;
constexpr int IDC_EXPLAIN = 2033;
constexpr int kLevels = 255;

}  // namespace

CThresholdDlg::CThresholdDlg(QWidget* parent) : CDialog(parent), m_slider(new QSlider(Qt::Horizontal, this)) {
  setWindowTitle("Thresholding");
  auto* explain =
      new QLabel("This image was scanned and saved as a gray image and need to be converted to black and white.", this);
  explain->setWordWrap(true);
  AddItem(IDC_EXPLAIN, explain);
  AddItem(IDC_SLIDER, m_slider);
  m_slider->setRange(0, kLevels);
  auto* ends = new QHBoxLayout;
  ends->addWidget(new QLabel("Lightest", this));
  ends->addStretch(1);
  ends->addWidget(new QLabel("Darkest", this));
  auto* ok = new QPushButton("OK", this);
  auto* cancel = new QPushButton("Cancel", this);
  auto* preview = new QPushButton("Preview", this);
  ok->setDefault(true);
  AddItem(IDC_OK, ok);
  AddItem(IDC_CANCEL, cancel);
  AddItem(IDC_PREVIEW, preview);
  QObject::connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
  QObject::connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
  QObject::connect(preview, &QPushButton::clicked, this, [this] { OnPreview(); });
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(preview);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(explain);
  layout->addWidget(new QLabel("Please select threshold level:", this));
  layout->addWidget(m_slider);
  layout->addLayout(ends);
  layout->addLayout(buttons);
}

int CThresholdDlg::DoModal() {
  // Each run starts afresh: the place and value come from the members.
  return OnInitDialog() ? exec() : -1;
}

bool CThresholdDlg::OnInitDialog() {
  // A width of 0 means Preview has not been pressed on this object yet, so the first run sets no
  // place of its own.
  if (m_rcLast.width() != 0) setGeometry(m_rcLast);
  item(IDC_EXPLAIN)->setVisible(m_bShowExplanation);
  m_slider->setRange(0, kLevels);
  m_slider->setValue(m_nThreshold);
  return true;
}

void CThresholdDlg::OnOK() {
  m_nThreshold = m_slider->value();
  CDialog::OnOK();
}

void CThresholdDlg::OnPreview() {
  m_nThreshold = m_slider->value();
  m_rcLast = geometry();
  EndDialog(IDC_PREVIEW);
}

int AskThreshold(int proposal, QWidget* parent) {
  CThresholdDlg dlg(parent);
  dlg.m_nThreshold = proposal;
  dlg.m_bShowExplanation = true;
  // While a file loads there is no page to preview: Preview only reopens the dialog.
  int result = dlg.DoModal();
  while (result == IDC_PREVIEW) result = dlg.DoModal();
  // After Preview and then Cancel the member holds the previewed value, so the proposal is
  // returned instead of the member.
  return result == IDC_OK ? dlg.m_nThreshold : proposal;
}

ThresholdAsker ThresholdQuestion() {
  return [](const EngineImage&, int* threshold) {
    const int chosen = AskThreshold(*threshold);
    // False covers Cancel as well as OK at the unchanged value: a proposal of 128 confirmed at 128
    // gives false, moved to 140 it gives true and 140.
    if (chosen == *threshold) return false;
    *threshold = chosen;
    return true;
  };
}

}  // namespace vuvoze
