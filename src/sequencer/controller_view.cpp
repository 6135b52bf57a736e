#include "sequencer/controller_view.h"

#include <QComboBox>
#include <QEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <map>

#include "midi/channel_events.h"
#include "midi/data_events.h"
#include "midi/mid_doc.h"
#include "midi/midi_note.h"
#include "midi/midi_song.h"
#include "midi/midi_track.h"
#include "platform/core/resources.h"
#include "sequencer/mid_view.h"

namespace vuvoze {
namespace {

// The pane's time axis runs as far as a 32-bit time goes.
constexpr double kMaxTime = 4294967295.0;
// Values before the first point, and the ranges of each kind of curve.
constexpr int kDefaultVelocity = 85;
constexpr int kDefaultTempo = 120;
constexpr int kTempoMin = 30;
constexpr int kTempoMax = 200;
constexpr int kValueMax = 127;
// The selector's texts: "VELOCITY", "TEMPO", and the controller names ("@ Volume" for 7).
constexpr uint32_t kIdsVelocity = 33128;
constexpr uint32_t kIdsTempo = 33129;
constexpr uint32_t kIdsFirstControllerName = 20580;
constexpr int kNamedControllers = 120;
constexpr uint8_t kPointFixed = 0x02;
constexpr uint32_t kMicrosAMinute = 60000000;
constexpr int kQuarterPower = 2;
// The hints that say nothing about the curve: the play position and the ruler band.
constexpr long kHintRulerBand = 30;

QString ControllerName(int number) {
  std::string name = number < kNamedControllers ? LoadString(kIdsFirstControllerName + uint32_t(number)) : std::string();
  if (name.rfind("@ ", 0) == 0) name.erase(0, 2);
  if (name.empty()) name = "Controller";
  return QString::asprintf("%3d - ", number) + QString::fromStdString(name);
}

// Beats a minute of the metre's beat (denominator power d) for microseconds a quarter.
int TempoValue(uint32_t micros, int d) {
  if (!micros) return 0;
  const uint64_t q = (kMicrosAMinute + micros / 2) / micros;
  return int(d >= kQuarterPower ? q << (d - kQuarterPower) : q >> (kQuarterPower - d));
}

}  // namespace

// ---------------------------------------------------------------- the pane

CGrCtMidiPane::CGrCtMidiPane(CGrCtView& view) : CGrCtPaneWnd(&view), m_view(view) {
  m_plotBackground = QColor(0xE0, 0xE0, 0xD0);
  m_curve = QColor(0, 0, 180);
}

int CGrCtMidiPane::CountPoints() const {
  int n = 0;
  for (const GrCtPoint& p : Points().m_Points)
    if (!(p.flags & kPointOriginMask)) ++n;
  return n;
}

bool CGrCtMidiPane::GetNextPoint(int& index, int32_t& time, int& value) const {
  const auto& points = Points().m_Points;
  for (int i = std::max(index + 1, 0); i < int(points.size()); ++i) {
    if (points[size_t(i)].flags & kPointOriginMask) continue;
    index = i;
    time = int32_t(std::floor(points[size_t(i)].x + 0.5));
    value = points[size_t(i)].value;
    return true;
  }
  return false;
}

bool CGrCtMidiPane::ValueAt(int32_t time, int& value) const {
  for (const GrCtPoint& p : Points().m_Points)
    if (!(p.flags & kPointOriginMask) && int32_t(std::floor(p.x + 0.5)) == time) {
      value = p.value;
      return true;
    }
  return false;
}

double CGrCtMidiPane::TransformX(double x) const {
  return m_view.Doc().SnapTime(int32_t(std::clamp(x, 0.0, double(INT32_MAX))));
}

void CGrCtMidiPane::OnEditDone() {
  m_view.StoreControllerPoints();
  Points().m_bModified = false;
}

void CGrCtMidiPane::DrawBackground(QPainter& painter) {
  CGrCtPaneWnd::DrawBackground(painter);
  // The measure lines of the roll above.
  const CMeasureMap& map = m_view.Doc().m_MeasureMap;
  const QRect plot = PlotRect();
  painter.setPen(QColor(150, 150, 140));
  for (int m = 0; m < map.GetCount(); ++m) {
    const double t = map.GetMeasureStart(m);
    if (t < XFrom()) continue;
    if (t > XTo()) break;
    int px, py;
    ValueToPixel(t, int32_t(ValueFrom()), &px, &py);
    painter.drawLine(px, plot.top(), px, plot.bottom());
  }
}

// ---------------------------------------------------------------- the view

CGrCtView::CGrCtView(CMidView& roll, CMidDoc& doc, QWidget* parent)
    : QWidget(parent), m_roll(roll), m_doc(doc), m_pSelector(new QComboBox(this)), m_pPane(new CGrCtMidiPane(*this)) {
  m_pSelector->setObjectName(QStringLiteral("selector"));
  m_pSelector->setProperty("controlId", kSelectorComboId);
  m_pSelector->addItem(QString::fromStdString(LoadString(kIdsVelocity)), kCurveVelocity);
  m_pSelector->addItem(QString::fromStdString(LoadString(kIdsTempo)), kCurveTempo);
  for (int c = 1; c <= kValueMax; ++c) m_pSelector->addItem(ControllerName(c), c);
  QFont small = m_pSelector->font();
  small.setPointSize(7);
  m_pSelector->setFont(small);
  QObject::connect(m_pSelector, &QComboBox::currentIndexChanged, this, [this](int) { LoadControllerPoints(); });
  m_pPane->setMinimumHeight(0);
  setMinimumHeight(m_roll.AxesWidth);
  m_doc.AddView(this);
  m_roll.installEventFilter(this);
  LayoutPane();
  LoadControllerPoints();
}

CGrCtView::~CGrCtView() {
  if (m_bObserving) m_doc.RemoveView(this);
}

void CGrCtView::OnDocumentGone() { m_bObserving = false; }

bool CGrCtView::GetSelectedController(int* controller) const {
  if (m_roll.m_nTrack == int8_t(kNoTrack) || m_roll.m_nChanSlot < 0) return false;
  const int c = m_pSelector->currentData().toInt();
  *controller = c;
  return (c >= 1 && c <= kValueMax) || c == kCurveTempo || c == kCurveVelocity;
}

void CGrCtView::SelectController(int controller) {
  const int index = m_pSelector->findData(controller);
  if (index >= 0 && index != m_pSelector->currentIndex())
    m_pSelector->setCurrentIndex(index);
  else
    LoadControllerPoints();
}

CMidiTrack* CGrCtView::GetControllerTrack(int controller) const {
  const auto& tracks = m_doc.m_Song.m_Tracks;
  if (controller == kCurveTempo) return tracks.empty() ? nullptr : tracks.front().get();
  const int t = m_roll.m_nTrack;
  return t >= 0 && t < int(tracks.size()) ? tracks[size_t(t)].get() : nullptr;
}

int CGrCtView::ApplyControllerSettings() {
  int controller = m_pSelector->currentData().toInt();
  // A change between velocity, tempo and controllers changes the pane's settings; between two
  // controllers only the points change.
  const auto kindOf = [](int c) { return c == kCurveVelocity ? 0 : c == kCurveTempo ? 1 : 2; };
  if (m_nController < 0 || kindOf(controller) != kindOf(m_nController)) {
    ControllerPaneStyle style;
    int lo = 0, hi = kValueMax;
    if (controller == kCurveVelocity) {
      m_nDefault = kDefaultVelocity;
      style.bars = true;
      style.pointMode = false;
    } else if (controller == kCurveTempo) {
      m_nDefault = kDefaultTempo;
      lo = kTempoMin;
      hi = kTempoMax;
      style.constrain = true;
    } else {
      m_nDefault = kDefaultVelocity;
    }
    m_pPane->SetStyle(style);
    m_pPane->SetRanges(0, kMaxTime, lo, hi);
    m_pPane->ResetValueView();
  }
  m_nController = controller;
  return m_nDefault;
}

void CGrCtView::LoadControllerPoints() {
  const int value = ApplyControllerSettings();
  CGrCtPointList& points = m_pPane->Points();
  points.SetSize(0);
  points.m_nDefault = value;
  points.AddPoint(0, value, kPointFixed);
  int controller = 0;
  m_nLoadedTrack = m_roll.m_nTrack;
  m_nLoadedSlot = m_roll.m_nChanSlot;
  CMidiTrack* track = GetSelectedController(&controller) ? GetControllerTrack(controller) : nullptr;
  if (track) {
    const int slot = m_roll.m_nChanSlot;
    if (controller == kCurveVelocity) {
      // One point per start time: the rounded average velocity of the notes there.
      std::map<int32_t, std::pair<int, int>> chords;
      for (uint16_t pos = track->m_Events.GetHeadPosition(); pos; pos = track->m_Events.NextPosition(pos)) {
        CMidiNote* note = AsNoteEvent(track->EventAt(pos));
        if (!note || !note->IsNoteOn() || note->GetChannel() != slot) continue;
        auto& [sum, count] = chords[note->AbsTime()];
        sum += note->GetVelocity();
        ++count;
      }
      for (const auto& [time, chord] : chords)
        points.AddPoint(time, (chord.first + chord.second / 2) / chord.second, 0);
    } else if (controller == kCurveTempo) {
      for (uint16_t pos = track->m_Events.GetHeadPosition(); pos; pos = track->m_Events.NextPosition(pos)) {
        const CMidiEvent* e = track->EventAt(pos);
        if (!e->IsMetaOfType(kMetaTempo)) continue;
        const int v = TempoValue(static_cast<const CMidiMetaEvent*>(e)->GetTempoQuarter(), m_doc.m_nDenominator[1]);
        if (v > 0) points.AddPoint(e->AbsTime(), std::clamp(v, kTempoMin, kTempoMax), 0);
      }
    } else {
      for (uint16_t pos = track->m_Events.GetHeadPosition(); pos; pos = track->m_Events.NextPosition(pos)) {
        const CMidiEvent* e = track->EventAt(pos);
        if (!e->IsController(uint8_t(controller)) || e->GetChannel() != slot) continue;
        points.AddPoint(e->AbsTime(), static_cast<const CMidiChannelEvent*>(e)->m_nData2, 0);
      }
    }
  }
  points.m_bModified = false;
  m_pPane->update();
}

void CGrCtView::StoreControllerPoints() {
  int controller = 0;
  if (!GetSelectedController(&controller)) return;
  CMidiTrack* track = GetControllerTrack(controller);
  if (!track) return;
  m_bStoring = true;
  if (controller == kCurveVelocity)
    track->ApplyVelocityCurve(*m_pPane, m_roll.m_nChanSlot, m_pPane);
  else
    track->ApplyControllerCurve(*m_pPane, m_roll.m_nChanSlot, controller, m_pPane);
  m_bStoring = false;
  LoadControllerPoints();
}

void CGrCtView::OnUpdate(IDocumentObserver*, long hint, void*) {
  if (m_bStoring) return;
  if (hint == kHintPlayTime || hint == kHintRulerBand) return;
  LoadControllerPoints();
}

void CGrCtView::FollowRoll() {
  CMappingDC& map = m_roll.GetMapDC();
  const int left = m_roll.KeybWidth;
  const int right = std::max(left + 1, m_roll.ClientRect().right());
  m_pPane->SetTimeWindow(left, map.DPtoLPX(left), map.DPtoLPX(right));
}

void CGrCtView::LayoutPane() {
  const int band = m_roll.AxesWidth;
  m_pSelector->setGeometry(0, 0, m_roll.KeybWidth, band);
  const QRect below(0, band, width(), std::max(0, height() - band));
  m_pPane->setVisible(!below.isEmpty());
  m_pPane->setGeometry(below);
  FollowRoll();
}

void CGrCtView::resizeEvent(QResizeEvent*) { LayoutPane(); }

void CGrCtView::paintEvent(QPaintEvent*) {
  // The time band: measure numbers over the measure lines, as the roll's ruler shows them.
  QPainter painter(this);
  const int band = m_roll.AxesWidth;
  painter.fillRect(QRect(0, 0, width(), band), palette().color(QPalette::Window));
  CMappingDC& map = m_roll.GetMapDC();
  const CMeasureMap& measures = m_doc.m_MeasureMap;
  QFont f = font();
  f.setPointSize(7);
  painter.setFont(f);
  painter.setPen(palette().color(QPalette::WindowText));
  for (int m = 0; m < measures.GetCount(); ++m) {
    const int x = map.LPtoDPX(measures.GetMeasureStart(m));
    if (x < m_roll.KeybWidth) continue;
    if (x > width()) break;
    painter.drawLine(x, band / 2, x, band - 1);
    painter.drawText(x + 2, band - 4, QString::number(m + 1));
  }
}

bool CGrCtView::eventFilter(QObject* watched, QEvent* e) {
  // The roll scrolled, zoomed or was resized: the pane follows its time axis.
  if (watched == &m_roll && (e->type() == QEvent::Paint || e->type() == QEvent::Resize)) {
    m_pSelector->setGeometry(0, 0, m_roll.KeybWidth, m_roll.AxesWidth);
    // The roll shows another track or voice: so does the curve.
    if (m_roll.m_nTrack != m_nLoadedTrack || m_roll.m_nChanSlot != m_nLoadedSlot) LoadControllerPoints();
    FollowRoll();
    update(0, 0, width(), m_roll.AxesWidth);
  }
  return QWidget::eventFilter(watched, e);
}

}  // namespace vuvoze
