#include "sequencer/controller_view.h"

#include <QComboBox>
#include <QEvent>
#include <QPainter>
#include <QResizeEvent>
#include <algorithm>
#include <cmath>
#include <map>
#include <string_view>

#include "midi/channel_events.h"
#include "midi/data_events.h"
#include "midi/mid_doc.h"
#include "midi/midi_environment.h"
#include "midi/midi_note.h"
#include "midi/midi_song.h"
#include "midi/midi_track.h"
#include "midi/update_hint.h"
#include "platform/core/resources.h"
#include "platform/gfx/draw_context.h"
#include "platform/gui/bars.h"
#include "sequencer/mid_view.h"

namespace vuvoze {
namespace {

// The pane's time axis runs as far as a 32-bit time goes.
constexpr double kMaxTime = 4294967295.0;
// The value axis' width left of the plot until the roll's keyboard width takes over.
constexpr int kPaneMargin = 30;
// Values before the first point, and the ranges of each kind of curve.
constexpr int kDefaultVelocity = 85;
constexpr int kDefaultTempo = 120;
constexpr int kTempoMin = 30;
constexpr int kTempoMax = 200;
constexpr int kValueMax = 127;
// The whole value range shows: one pixel a step, more units a step than any range holds.
constexpr int kWholeStep = 1;
constexpr double kWholeUnitsPerStep = 100;
// The selector's texts: "VELOCITY", "TEMPO", and the names of controllers 0-127, marked "@ "
// for a controller ("@ Volume" for 7) and "~ " for a channel mode message ("~ All Sound Off"
// for 120).
constexpr uint32_t kIdsVelocity = 33128;
constexpr uint32_t kIdsTempo = 33129;
constexpr uint32_t kIdsFirstControllerName = 20580;
constexpr std::string_view kControllerNameMarks[] = {"@ ", "~ "};
// The selector's items: velocity, tempo, then controllers 1-127 from this index on.
constexpr int kFirstControllerItem = 2;
constexpr uint8_t kPointFixed = 0x02;
constexpr uint32_t kMicrosAMinute = 60000000;
constexpr int kQuarterPower = 2;
// The hint that asks for the ruler band again.
constexpr long kHintRulerBand = 30;
// The hints whose events may touch the curve, and those after which it is read again.
constexpr long kHintsWithEvents[] = {kHintTimeRange, kHintEventChanged, kHintEventsMoved, kHintEventsRemoved,
                                     kHintEventsInserted};
// The play line's strip in the band: the line and a pixel either side.
constexpr int kPlayStripHalfWidth = 1;

QString ControllerName(int number) {
  std::string name = LoadString(kIdsFirstControllerName + uint32_t(number));
  for (std::string_view mark : kControllerNameMarks)
    if (name.rfind(mark, 0) == 0) name.erase(0, mark.size());
  if (name.empty()) name = "Controller";
  return QString::asprintf("%3d - ", number) + QString::fromStdString(name);
}

// Beats a minute of the metre's beat (denominator power d) for microseconds a quarter.
int TempoValue(uint32_t micros, int d) {
  if (!micros) return 0;
  const uint64_t q = (kMicrosAMinute + micros / 2) / micros;
  return int(d >= kQuarterPower ? q << (d - kQuarterPower) : q >> (kQuarterPower - d));
}

// The curve of a selector item, and the item of a curve.
int ControllerOfItem(int item) {
  return item <= 0 ? kCurveVelocity : item == 1 ? kCurveTempo : item - kFirstControllerItem + 1;
}

}  // namespace

// ---------------------------------------------------------------- the pane

CGrCtMidiPane::CGrCtMidiPane(CGrCtView& view) : CGrCtPaneWnd(&view), m_view(view) {
  ControllerPaneFrame frame;
  frame.vScroll = true;
  frame.hScroll = false;
  frame.leftMargin = kPaneMargin;
  frame.topMargin = 0;
  frame.tolerance = 1;
  SetFrame(frame);
  // The colours of the program's settings: plot and background alike, the axis on white.
  const CMidiEnvironment& env = view.Doc().Env();
  const QColor plot = ColorFromRef(env.crControllerPlot), curve = ColorFromRef(env.crControllerCurve);
  SetColors(0, {plot, curve, Qt::black, Qt::white, plot, curve});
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
  const auto& points = Points().m_Points;
  // The points are sorted: only those within half a tick of the time can round to it.
  auto it =
      std::lower_bound(points.begin(), points.end(), time - 0.5, [](const GrCtPoint& p, double x) { return p.x < x; });
  for (; it != points.end() && it->x < time + 0.5; ++it)
    if (!(it->flags & kPointOriginMask) && int32_t(std::floor(it->x + 0.5)) == time) {
      value = it->value;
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
  // The grid of the roll above, its measures and beats, inside the plot.
  const QRect plot = PlotRect();
  painter.save();
  painter.setClipRect(plot.adjusted(0, 0, 1, 1));
  const auto x = [this](int32_t time) {
    int px, py;
    ValueToPixel(time, int32_t(ValueFrom()), &px, &py);
    return px;
  };
  DrawMeasureGrid(painter, m_view.Doc().m_MeasureMap, int32_t(std::max(0.0, XFrom())),
                  int32_t(std::min(XTo(), double(INT32_MAX))), plot.top(), plot.bottom(), x);
  painter.restore();
}

bool CGrCtMidiPane::ShowValueAt(bool insideX, double x, bool insideY, int32_t value) {
  if (!CGrCtPaneWnd::ShowValueAt(insideX, x, insideY, value)) return false;
  const int32_t time = int32_t(std::clamp(std::floor(x + 0.5), 0.0, double(INT32_MAX)));
  SetMainStatusText(kCurveTimeStatusPane, insideX ? QString::fromStdString(m_view.Doc().FormatTime(time)) : QString());
  SetMainStatusText(kCurveValueStatusPane, insideY ? QString::asprintf("%d", int(value)) : QString());
  return true;
}

void CGrCtMidiPane::leaveEvent(QEvent* e) {
  ShowValueAt(false, XFrom(), false, int32_t(ValueFrom()));
  CGrCtPaneWnd::leaveEvent(e);
}

void CGrCtMidiPane::resizeEvent(QResizeEvent* e) {
  // A pane made taller or shorter shows the same values, spread over its new height.
  const double from = ValueFrom(), to = ValueTo();
  const bool keep = to > from;
  CGrCtPaneWnd::resizeEvent(e);
  if (keep) SetValueView(from, to);
}

// ---------------------------------------------------------------- the view

CGrCtView::CGrCtView(CMidView& roll, CMidDoc& doc, QWidget* parent)
    : QWidget(parent),
      m_roll(roll),
      m_doc(doc),
      m_pSelector(new QComboBox(this)),
      m_pPane(nullptr),
      m_nPlayTime(kNoTime) {
  m_pPane = new CGrCtMidiPane(*this);
  m_pSelector->setObjectName(QStringLiteral("selector"));
  m_pSelector->setProperty("controlId", kSelectorComboId);
  m_pSelector->addItem(QString::fromStdString(LoadString(kIdsVelocity)), kCurveVelocity);
  m_pSelector->addItem(QString::fromStdString(LoadString(kIdsTempo)), kCurveTempo);
  for (int c = 1; c <= kValueMax; ++c) m_pSelector->addItem(ControllerName(c), c);
  QFont small = m_pSelector->font();
  small.setPointSize(7);
  m_pSelector->setFont(small);
  // The view opens on the curve chosen last.
  m_pSelector->setCurrentIndex(std::clamp<int>(m_doc.Env().nControllerSelection, 0, m_pSelector->count() - 1));
  QObject::connect(m_pSelector, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (index < 0) return;
    m_doc.Env().nControllerSelection = uint8_t(index);
    LoadControllerPoints();
    update();
  });
  setMinimumHeight(m_roll.AxesWidth);
  m_doc.AddView(this);
  m_roll.installEventFilter(this);
  SetZoomTool(m_roll.m_bZoomMode);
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
  int controller = 0;
  // Without a track or voice the curve is still the one chosen last.
  if (!GetSelectedController(&controller)) controller = ControllerOfItem(m_doc.Env().nControllerSelection);
  // A change between velocity, tempo and controllers changes the pane's settings; between two
  // controllers only the points change.
  const auto outside = [](int c) { return c < 1 || c > kValueMax; };
  if (controller != m_nController && (outside(controller) || outside(m_nController))) {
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
      // What a controller stood at before its first event is not in the sequence: the curve
      // shows nothing there.
      m_nDefault = kDefaultVelocity;
      style.valueBeforeFirst = false;
    }
    style.showPoints = false;
    style.highlight = false;
    m_pPane->SetStyle(style);
    m_pPane->SetRanges(0, kMaxTime, lo, hi);
    m_pPane->SetVerticalScale(kWholeStep, kWholeUnitsPerStep, hi);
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
  // The value in force from the start: a fixed point of the default, where a default holds.
  if (m_pPane->Style().valueBeforeFirst) points.AddPoint(0, value, kPointFixed);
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
  FollowRoll();
  m_pPane->InvalidateImage();
}

void CGrCtView::StoreControllerPoints() {
  int controller = 0;
  if (!GetSelectedController(&controller)) return;
  CMidiTrack* track = GetControllerTrack(controller);
  if (!track) return;
  m_bStoring = true;
  if (controller == kCurveVelocity) {
    track->ApplyVelocityCurve(*m_pPane, m_roll.m_nChanSlot, m_pPane);
  } else if (controller == kCurveTempo) {
    // The tempo of a score's sequence is the score's too: both change in one undo step.
    m_doc.BeginUndoGroup();
    track->ApplyControllerCurve(*m_pPane, m_roll.m_nChanSlot, controller, m_pPane);
    m_doc.WriteTempoToScore();
    m_doc.EndUndoGroup();
  } else {
    track->ApplyControllerCurve(*m_pPane, m_roll.m_nChanSlot, controller, m_pPane);
  }
  m_bStoring = false;
  LoadControllerPoints();
}

void CGrCtView::SetZoomTool(bool on) { m_pPane->SetTool(on ? CGrCtPaneWnd::kToolZoom : CGrCtPaneWnd::kToolDraw); }

bool CGrCtView::TouchesCurve(const CMidUpdateHint& hint) const {
  const bool tempo = m_nController == kCurveTempo;
  const uint8_t track = uint8_t(m_roll.m_nTrack);
  // The tempo lives in the first track, whichever track the roll shows.
  if (hint.m_nTrack != kNoTrack && hint.m_nTrack != track && !(tempo && hint.m_nTrack == 0)) return false;
  for (const CMidiEvent* e : hint.m_Events) {
    if (!e) continue;
    if (tempo) {
      if (e->IsMetaOfType(kMetaTempo) && e->GetTrackIndex() == 0) return true;
      continue;
    }
    if (e->GetTrackIndex() != track || e->GetChannel() != m_roll.m_nChanSlot) continue;
    if (m_nController == kCurveVelocity ? AsNoteEvent(const_cast<CMidiEvent*>(e)) != nullptr
                                        : e->IsController(uint8_t(m_nController)) != 0)
      return true;
  }
  return false;
}

void CGrCtView::TakeAppliedCurve(const CMidUpdateHint& hint) {
  if (hint.m_nController != m_nController || hint.m_pCurve == m_pPane) return;
  // The curve is the pane of another controller view of this document showing the same
  // curve: the tempo, or the same track's velocities or controller of the same voice.
  const bool same =
      m_nController == kCurveTempo || (hint.m_nTrack == uint8_t(m_roll.m_nTrack) && hint.m_nSlot == m_roll.m_nChanSlot);
  if (!same) return;
  for (IDocumentObserver* observer : m_doc.Views()) {
    auto* other = dynamic_cast<CGrCtView*>(observer);
    if (!other || other == this || hint.m_pCurve != &other->Pane()) continue;
    m_pPane->Points().CopyPoints(other->Pane().Points());
    for (GrCtPoint& p : m_pPane->Points().m_Points) p.flags &= uint8_t(~kPointMarked);
    m_pPane->Points().m_bModified = false;
    m_pPane->InvalidateImage();
    return;
  }
}

void CGrCtView::OnUpdate(IDocumentObserver*, long hint, void* object) {
  auto* record = static_cast<CMidUpdateHint*>(object);
  if (hint == kHintPlayTime) {
    ShowPlayTime(record ? record->m_nData : kNoTime);
    return;
  }
  if (hint == kHintRulerBand) {
    update(m_roll.KeybWidth, 0, width(), m_roll.AxesWidth);
    return;
  }
  int controller = 0;
  if (m_bStoring || !GetSelectedController(&controller)) return;
  if (hint == kHintMeasuresRebuilt || hint == kHintEventsShifted) {
    LoadControllerPoints();
  } else if (hint == kHintCurveApplied) {
    if (record) TakeAppliedCurve(*record);
  } else if (std::find(std::begin(kHintsWithEvents), std::end(kHintsWithEvents), hint) != std::end(kHintsWithEvents)) {
    if (record && TouchesCurve(*record)) LoadControllerPoints();
  }
}

void CGrCtView::FollowRoll() {
  CMappingDC& map = m_roll.GetMapDC();
  // The plot ends at the pane's scroll bar: its right edge shows the roll's time there.
  const int left = m_roll.KeybWidth;
  const int right = std::max(left + 1, m_pPane->x() + m_pPane->ClientArea().width() - 1);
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

QRect CGrCtView::PlayLineStrip(int32_t time) const {
  const int x = m_roll.GetMapDC().LPtoDPX(time);
  return QRect(x - kPlayStripHalfWidth, 0, 2 * kPlayStripHalfWidth + 1, m_roll.AxesWidth);
}

void CGrCtView::ShowPlayTime(int32_t time) {
  if (time == m_nPlayTime) return;
  if (m_nPlayTime != kNoTime) update(PlayLineStrip(m_nPlayTime));
  m_nPlayTime = time;
  if (m_nPlayTime != kNoTime) update(PlayLineStrip(m_nPlayTime));
}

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
  // The play position, inverted over the band as the roll draws it over the notes.
  if (m_nPlayTime != kNoTime) {
    const int x = map.LPtoDPX(m_nPlayTime);
    if (x >= m_roll.KeybWidth && x < width()) {
      painter.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
      painter.setPen(QPen(ColorFromRef(kPlayLineColor), 0));
      painter.drawLine(x, 0, x, band - 1);
    }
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
