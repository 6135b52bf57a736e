// The piano roll's drawing: the keyboard strip with its key tools, the measure ruler, and the
// current track's notes with their tools.

#include <QFont>
#include <QPainter>
#include <algorithm>

#include "midi/mid_doc.h"
#include "midi/midi_note.h"
#include "midi/midi_song.h"
#include "midi/midi_track.h"
#include "platform/gfx/draw_context.h"
#include "sequencer/mid_view.h"
#include "sequencer/note_tools.h"

namespace vuvoze {
namespace {

// Key labels: two thirds of a key row high at most, in a semibold face.
constexpr int32_t kLabelHeightLog = 85;
constexpr int kLabelWeight = 600;
constexpr int32_t kLabelBaseline = 42;
constexpr QColor kLabelOnBlack(250, 250, 250);
constexpr QColor kLabelOnWhite(10, 10, 10);
// The handle flags of key tools: black keys 29, white keys 25 (edges to resize the strip).
constexpr uint32_t kBlackKeyHandles = 29;
constexpr uint32_t kWhiteKeyHandles = 25;
// Note bars: may be moved, resized at both ends of time, and made taller or shorter about
// their middle, which sets the velocity (their height shows it).
constexpr uint32_t kNoteHandles = kToolMove | kToolLeft | kToolRight | kToolSymmetricY;
// The ruler: its background, measure lines and numbers.
constexpr QColor kRulerBackground(255, 255, 240);
constexpr QColor kMeasureLine(112, 112, 112);
constexpr QColor kBeatLine(200, 200, 200);
// Beats narrower than this many pixels get no line of their own.
constexpr int kMinBeatPixels = 6;
constexpr QColor kPunchMark(255, 100, 100);
constexpr QColor kRowLine(0, 0, 0);
constexpr QColor kNoteOutline(255, 255, 255);
constexpr QColor kSelectedOutline(255, 0, 0);
constexpr int kSelectedPenWidth = 3;

QFont LabelFont(int pixelHeight, int weight) {
  QFont font(QStringLiteral("Liberation Sans"));
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(std::max(1, pixelHeight));
  font.setWeight(QFont::Weight(std::clamp(weight, 100, 900)));
  return font;
}

}  // namespace

void CMidView::DrawKeyboardStrip(QPainter& p, const MidiRect& logUpdate) {
  CMidDoc* doc = GetMidDoc();
  if (!doc) return;
  const MidiRect& strip = m_mapDC.KeybRect;
  // The label font: two thirds of a key, and no wider than a fifth of the strip allows.
  const int h = std::min(m_mapDC.LPtoDPSizeY(-kLabelHeightLog), std::max(1, KeybWidth / 5));
  p.setFont(LabelFont(h, kLabelWeight));
  int first = std::max(0, CKeyBoard::KeyFromLogY(std::max(strip.bottom, logUpdate.bottom)) - 1);
  int last = std::min(kKeyboardKeys - 1, CKeyBoard::KeyFromLogY(std::min(strip.top, logUpdate.top)) + 1);
  CMidiTrack* track = CurrentTrack();
  const int system = track && m_nChanSlot >= 0 ? track->GetSlotNameSet(m_nChanSlot) : 0;
  static const CKeyBoard keyboard;
  for (int pass = 0; pass < 2; ++pass) {
    for (int k = first; k <= last; ++k) {
      const CPianoKey& key = keyboard.Key(k);
      if (key.m_bBlack != (pass == 1)) continue;
      const MidiRect r = key.GetKeyRect(strip.left, strip.right);
      MidiRect device;
      p.setPen(QPen(Qt::black, 0));
      p.setBrush(key.m_bBlack ? Qt::black : Qt::white);
      m_mapDC.RectangleLP(r, &device);
      // The key's tool: sounds the key, and its edges resize the strip.
      auto* tool = new CKeyTool(*this, key.m_nNote);
      tool->Init(kToolKindKey, device);
      tool->SetHandleFlags(key.m_bBlack ? kBlackKeyHandles : kWhiteKeyHandles);
      m_tools.AddEditTool(tool, key.m_bBlack);
      const bool drum = CPianoKey::HasDrumNameFor(system, key.m_nNote, doc->Env().Names);
      if (key.m_nPitchClass != 0 && !drum) continue;
      const std::string name = key.GetDrumName(system, doc->Env().Names);
      p.setPen(key.m_bBlack ? kLabelOnBlack : kLabelOnWhite);
      const int x = device.right - 2;
      const int y = m_mapDC.LPtoDPY(key.m_nLogY + kLabelBaseline);
      const QString text = QString::fromLatin1(name.data(), int(name.size()));
      const int w = p.fontMetrics().horizontalAdvance(text);
      p.drawText(QPoint(x - w, y), text);
    }
  }
}

void CMidView::DrawRuler(QPainter& p, const MidiRect& logUpdate) {
  CMidDoc* doc = GetMidDoc();
  if (!doc) return;
  const QRect rc = ClientRect();
  p.fillRect(QRect(KeybWidth, 0, rc.width() - KeybWidth, AxesWidth), kRulerBackground);
  p.setPen(QPen(kMeasureLine, 0));
  p.drawLine(KeybWidth, AxesWidth - 1, rc.right(), AxesWidth - 1);
  const CMeasureMap& map = doc->m_MeasureMap;
  if (map.GetCount() == 0) return;
  p.setFont(LabelFont(std::max(6, AxesWidth * 3 / 5), QFont::Normal));
  int m = std::max(0, map.FindMeasure(std::max(0, logUpdate.left)) - 1);
  for (; m < map.GetCount(); ++m) {
    const int32_t start = map.GetMeasureStart(m);
    if (start > logUpdate.right) break;
    const int32_t length = map.GetMeasureLength(m);
    const int beats = std::max(1, map.GetMeasureNumerator(m));
    const int x = m_mapDC.LPtoDPX(start);
    // Beat ticks when there is room for them.
    const int beatPixels = m_mapDC.LPtoDPSizeX(length / beats);
    if (beatPixels >= 4) {
      p.setPen(QPen(kBeatLine.darker(150), 0));
      for (int b = 1; b < beats; ++b) {
        const int bx = m_mapDC.LPtoDPX(start + int32_t(int64_t(length) * b / beats));
        p.drawLine(bx, AxesWidth - 5, bx, AxesWidth - 2);
      }
    }
    p.setPen(QPen(kMeasureLine, 0));
    p.drawLine(x, 0, x, AxesWidth - 1);
    // Punch points: a triangle against the cell's left edge (in) or right edge (out), half the
    // ruler high wide.
    const int half = std::max(2, AxesWidth / 2);
    const int xEnd = m_mapDC.LPtoDPX(start + length);
    auto punch = [&](int edge, int dir) {
      const QPoint tri[3] = {QPoint(edge, 0), QPoint(edge, AxesWidth - 1), QPoint(edge + dir * half, half)};
      p.save();
      p.setPen(Qt::NoPen);
      p.setBrush(kPunchMark);
      p.drawPolygon(tri, 3);
      p.restore();
    };
    if (doc->m_nPunchIn != kNoTime && doc->m_nPunchIn == start) punch(x, 1);
    if (doc->m_nPunchOut != kNoTime && doc->m_nPunchOut == start + length) punch(xEnd, -1);
    const int measurePixels = m_mapDC.LPtoDPSizeX(length);
    const QString number = QString::number(m + 1);
    if (measurePixels >= p.fontMetrics().horizontalAdvance(number) + 4 || (m % 4) == 0)
      p.drawText(QPoint(x + 2, AxesWidth - 6), number);
  }
}

void DrawMeasureGrid(QPainter& p, const CMeasureMap& map, int32_t from, int32_t to, int top, int bottom,
                     const std::function<int(int32_t)>& x) {
  if (map.GetCount() == 0) return;
  for (int m = std::max(0, map.FindMeasure(std::max(0, from)) - 1); m < map.GetCount(); ++m) {
    const int32_t start = map.GetMeasureStart(m);
    if (start > to) break;
    const int32_t length = map.GetMeasureLength(m);
    const int beats = std::max(1, map.GetMeasureNumerator(m));
    const int measureX = x(start);
    if (x(start + length / beats) - measureX >= kMinBeatPixels) {
      p.setPen(QPen(kBeatLine, 0));
      for (int b = 1; b < beats; ++b) {
        const int bx = x(start + int32_t(int64_t(length) * b / beats));
        p.drawLine(bx, top, bx, bottom);
      }
    }
    p.setPen(QPen(kMeasureLine, 0));
    p.drawLine(measureX, top, measureX, bottom);
  }
}

void CMidView::DrawMeasureGrid(QPainter& p, const MidiRect& logUpdate, int top, int bottom) {
  if (CMidDoc* doc = GetMidDoc())
    vuvoze::DrawMeasureGrid(p, doc->m_MeasureMap, logUpdate.left, logUpdate.right, top, bottom,
                            [this](int32_t t) { return m_mapDC.LPtoDPX(t); });
}

void CMidView::DrawTrackEvents(QPainter& p, const MidiRect& logUpdate) {
  CMidDoc* doc = GetMidDoc();
  CMidiTrack* track = CurrentTrack();
  if (!doc) return;
  const QRect rc = ClientRect();
  // Measure and beat lines under the notes.
  DrawMeasureGrid(p, logUpdate, AxesWidth, rc.bottom());
  // The row lines of the keys (CKeyBoard::DrawKeys).
  p.setPen(QPen(kRowLine, 0));
  const int firstKey = std::max(0, CKeyBoard::KeyFromLogY(logUpdate.bottom) - 1);
  const int lastKey = std::min(kKeyboardKeys - 1, CKeyBoard::KeyFromLogY(logUpdate.top) + 1);
  for (int k = firstKey; k <= lastKey; ++k) {
    int32_t y = 0;
    CKeyBoard::KeyToLogY(k, &y, nullptr);
    const int dy = m_mapDC.LPtoDPY(y);
    if (dy < AxesWidth || dy > rc.bottom()) continue;
    p.drawLine(KeybWidth, dy, rc.right(), dy);
  }
  if (!track) return;
  // The key row height in pixels (the note tools' largest height).
  m_nKeyHeight = std::max(1, m_mapDC.LPtoDPSizeY(-kPianoKeyHeight));
  // The track's new-note tool comes first in the list: every note tool lies above it.
  auto* newNote = new CNewNoteTool(*this);
  newNote->Init(kToolKindNewNote,
                FromQRect(QRect(KeybWidth, AxesWidth, rc.width() - KeybWidth, rc.height() - AxesWidth)));
  newNote->SetHandleFlags(0);
  track->AddEditTool(newNote);
  m_tools.AddEditTool(newNote, true);

  const int highlighted = m_nChanSlot;
  const QPen outline(kNoteOutline, 0);
  const QPen selected(kSelectedOutline, kSelectedPenWidth);
  std::vector<CMidiEvent*> order = track->GetDrawOrder(highlighted);
  m_mapDC.SetMinSize(1, 1);
  // The events' times and the tools' list are read for every note: locked once for the walk.
  const CEventIndexList::WalkLock walkEvents(track->m_Events);
  const CEventIndexList::WalkLock walkTools(m_toolIndex);
  for (CMidiEvent* event : order) {
    if (!event->IsNoteOff()) continue;
    CMidiNote* off = AsNoteEvent(event);
    CMidiNote* on = off ? off->PartnerNote() : nullptr;
    if (!on || on->GetKey() == 0) continue;
    // The last bar of a tie chain runs from the chain's head: it is the note the chain sounds.
    CMidiNote* head = TieChainHead(on);
    const int32_t t0 = head->AbsTime(), t1 = off->AbsTime();
    if (t1 < logUpdate.left || t0 > logUpdate.right) continue;
    MidiRect bar = head->GetDrawRect(&m_mapDC);
    bar.left = t0;
    bar.right = std::max(t1, t0 + 1);
    const int slot = on->GetChannel() < kSlotCount ? on->GetChannel() : 0;
    p.setBrush(ColorFromRef(track->GetSlotColor(slot)));
    p.setPen(head->IsSelected() ? selected : outline);
    MidiRect device;
    m_mapDC.RectangleLP(bar, &device);
    AttachNoteTool(off, device, head->IsSelected(), head != on, m_nKeyHeight, true);
  }
}

void CMidView::AttachNoteTool(CMidiNote* off, const MidiRect& device, bool selected, bool spansTies, int keyPixels,
                              bool heightShowsVelocity) {
  CMidEditTool* existing = off->FindEditTool(this);
  CNoteTool* tool = existing ? static_cast<CNoteTool*>(existing) : nullptr;
  if (!tool) {
    tool = new CNoteTool(*this);
    off->AddEditTool(tool);
    m_tools.AddEditTool(tool, false);
  }
  tool->Init(kToolKindNote, device);
  tool->m_nKeyPixels = std::max(1, keyPixels);
  uint32_t flags = heightShowsVelocity ? kNoteHandles : kNoteHandles & ~kToolSymmetricY;
  if (selected) flags |= kToolFollows;
  if (spansTies) flags |= kToolSpansTies;
  tool->SetHandleFlags(flags);
}

}  // namespace vuvoze
