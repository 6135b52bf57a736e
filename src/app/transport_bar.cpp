/*
 * Turns drags of a spring-loaded slider into tempo-scale messages for a sink, and shows the
 * transport's state on the bar's buttons. Drags and releases go through OnTempoSlider, which
 * remembers the last position and sends a message only when it changes. ShowTransportState stores
 * the three button states and ApplyStates writes them to the actions, also after a click. The
 * slider exists from construction but joins the bar only in LoadToolBar.
 */
#include "app/transport_bar.h"

#include <QAction>
#include <QIcon>
#include <QSlider>
#include <algorithm>

#include "platform/timing/timing_types.h"

namespace vuvoze {
namespace {

// Each step of the slider away from its centre changes the speed by this many hundredths.
constexpr uint32_t kScaleStep = 4;
constexpr uint32_t kScaleUnit = 100;
constexpr int kSliderLength = 120;
// The parameter of the tempo-scale command: none.
constexpr uint32_t kNoParameter = 0xFFFFFFFF;

}  // namespace

CTransportBar::CTransportBar(uint32_t id, QWidget* parent)
    : CToolBar(id, parent), m_pSlider(new QSlider(Qt::Horizontal, this)) {
  m_pSlider->setObjectName("item1175");
  m_pSlider->setRange(0, kSliderMax);
  m_pSlider->setValue(kSliderCentre);
  FitSlider(Qt::Horizontal);
  // Docked on a side the bar stands upright, and the slider with it (faster upwards).
  connect(this, &QToolBar::orientationChanged, this, [this](Qt::Orientation o) { FitSlider(o); });
  m_pSlider->setFocusPolicy(Qt::NoFocus);
  m_pSlider->setToolTip(tr("Spring-loaded tempo slider"));
  connect(m_pSlider, &QSlider::sliderMoved, this, [this](int p) { OnTempoSlider(false, p); });
  connect(m_pSlider, &QSlider::sliderReleased, this, [this] { OnTempoSlider(true, kSliderCentre); });
  // Only dragging moves the thumb: steps, pages and the wheel leave it where it is.
  connect(m_pSlider, &QAbstractSlider::actionTriggered, this, [this](int action) {
    // Qt emits this signal after moving the slider position but before taking it over as the
    // value, so putting the last position back here cancels the step.
    if (action != QAbstractSlider::SliderMove) m_pSlider->setSliderPosition(m_nPosition);
  });
}

void CTransportBar::FitSlider(Qt::Orientation orientation) {
  m_pSlider->setOrientation(orientation);
  if (orientation == Qt::Horizontal) {
    // The earlier orientation may have fixed this dimension; unless it is released, the slider
    // would stay 120 pixels in both directions.
    m_pSlider->setMinimumHeight(0);
    m_pSlider->setMaximumHeight(QWIDGETSIZE_MAX);
    m_pSlider->setFixedWidth(kSliderLength);
  } else {
    m_pSlider->setMinimumWidth(0);
    m_pSlider->setMaximumWidth(QWIDGETSIZE_MAX);
    m_pSlider->setFixedHeight(kSliderLength);
  }
}

bool CTransportBar::LoadToolBar(uint32_t id, CMDIFrameWnd& frame) {
  if (!CToolBar::LoadToolBar(id, frame)) return false;
  addWidget(m_pSlider);
  for (int i = 0; i < GetButtonCount(); ++i)
    if (QAction* action = ButtonAction(i)) {
      uint32_t command = GetItemID(i);
      if (command == ID_TRANSPORT_PLAY || command == ID_TRANSPORT_STOP || command == ID_TRANSPORT_RECORD)
        action->setCheckable(true);
      // Qt toggles a checkable action before it emits triggered, so the stored state is written
      // back here. Setting the check mark does not emit triggered, so this cannot loop.
      connect(action, &QAction::triggered, this, [this] { ApplyStates(); });
    }
  ApplyStates();
  return true;
}

void CTransportBar::EnableButtons(bool enable) {
  m_bEnabled = enable;
  m_pSlider->setEnabled(enable);
  for (int i = 0; i < GetButtonCount(); ++i)
    if (QAction* action = ButtonAction(i)) action->setEnabled(enable);
  update();
}

uint32_t CTransportBar::TempoScaleMessage(int position) {
  uint32_t p = uint32_t(std::clamp(position, 0, kSliderMax));
  uint32_t centre = kSliderCentre;
  uint32_t num = kScaleUnit, den = kScaleUnit;
  // Only one side grows: position 75 gives 200/100, twice the speed, and position 25 gives
  // 100/200, half of it. The largest value, 300, fits the 12 bits of each field.
  if (p > centre) num += kScaleStep * (p - centre);
  if (p < centre) den += kScaleStep * (centre - p);
  return Code(kCodeTempoScale) | num << 12 | den;
}

void CTransportBar::OnTempoSlider(bool released, int position) {
  int p = released ? kSliderCentre : std::clamp(position, 0, kSliderMax);
  // This comes before the return for an unchanged position, so the thumb springs back even when
  // the centre was the last position sent.
  if (released && m_pSlider->sliderPosition() != p) {
    QSignalBlocker block(m_pSlider);
    m_pSlider->setValue(p);
  }
  if (p == m_nPosition) return;
  m_nPosition = p;
  {
    QSignalBlocker block(m_pSlider);
    m_pSlider->setValue(p);
  }
  if (m_sink) m_sink(TempoScaleMessage(p), kNoParameter);
}

void CTransportBar::ShowTransportState(int play, int stop, int record) {
  m_nPlayState = play;
  m_nStopState = stop;
  m_nRecordState = record;
  ApplyStates();
}

int CTransportBar::ButtonState(uint32_t id) const {
  switch (id) {
    case ID_TRANSPORT_PLAY:
      return m_nPlayState;
    case ID_TRANSPORT_STOP:
      return m_nStopState;
    case ID_TRANSPORT_RECORD:
      return m_nRecordState;
    default:
      return 0;
  }
}

void CTransportBar::ApplyStates() {
  for (int i = 0; i < GetButtonCount(); ++i) {
    QAction* action = ButtonAction(i);
    if (!action) continue;
    uint32_t id = GetItemID(i);
    if (id == ID_TRANSPORT_PLAY) {
      // While it runs the button offers the pause.
      QIcon icon = QIcon::fromTheme(m_nPlayState == 2 ? "media-playback-pause" : "media-playback-start");
      // An icon theme without this icon leaves the button with the one it has.
      if (!icon.isNull()) action->setIcon(icon);
      // Paused (1) stays checked like running (2), but with the start icon.
      action->setChecked(m_nPlayState != 0);
    } else if (id == ID_TRANSPORT_STOP || id == ID_TRANSPORT_RECORD) {
      action->setChecked(ButtonState(id) != 0);
    }
  }
}

}  // namespace vuvoze
