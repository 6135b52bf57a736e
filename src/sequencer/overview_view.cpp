#include "sequencer/overview_view.h"

#include <QApplication>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

#include "midi/mid_doc.h"
#include "midi/midi_note.h"
#include "midi/midi_song.h"
#include "midi/midi_track.h"
#include "platform/core/ui.h"
#include "platform/gfx/draw_context.h"
#include "playback/sequence_transport.h"
#include "sequencer/note_tools.h"
#include "sequencer/overview_tools.h"
#include "sequencer/program_change_tool.h"
#include "sequencer/score_glyphs.h"
#include "sequencer/voice_selectors.h"

namespace vuvoze {
namespace {

// The initial mapping: 16000 ticks on 1000 pixels, rows of 256 logical units on 32 pixels.
constexpr int32_t kInitialViewYExt = -512;
// A note in a row is at least this many pixels wide and high, so that short notes and the
// rows of songs with a wide key range still show.
constexpr int32_t kMinNoteSize = 4;
// Row events are drawn two pixels inside their row's borders.
constexpr int kRowInset = 2;
// A label reads "%2u : name" (the number alone for a track without a name), at most 80
// characters: the row is narrow, the frame titles say "Track".
constexpr int kLabelNameFlags = 6;
constexpr size_t kLabelNameSize = 80;
constexpr QColor kLabelBackground(255, 255, 255);
constexpr QColor kSelectedLabel(0, 0, 128);
constexpr QColor kSelectedLabelText(255, 255, 255);
constexpr QColor kLabelText(0, 0, 0);
// The title box: a frame three pixels wide in orange-blue (COLORREF 0xFF7F00) on pale green
// (0xA0E0A0), the title in bold serif navy (0x7F0000), inset by a fifth of the box's height
// at the sides and a tenth at top and bottom.
constexpr QColor kTitleFrame(0x00, 0x7F, 0xFF);
constexpr int kTitleFrameWidth = 3;
constexpr QColor kTitleFill(0xA0, 0xE0, 0xA0);
constexpr QColor kTitleText(0x00, 0x00, 0x7F);
constexpr QColor kSelectionFill(192, 192, 192);
constexpr QColor kNoteOutline(0, 0, 0);
constexpr QColor kSelectedNoteOutline(255, 0, 0);
// Every track and every event class: Select All in the overview.
constexpr int kAllTracks = 0x7FFF;

QFont TitleFont(int pixels) {
  QFont font(QStringLiteral("Liberation Serif"));
  font.setStyleHint(QFont::Serif);
  font.setBold(true);
  font.setPixelSize(std::max(1, pixels));
  return font;
}

QFont LabelFont(int pixels) {
  QFont font(QStringLiteral("Liberation Serif"));
  font.setStyleHint(QFont::Serif);
  font.setPixelSize(std::max(1, pixels));
  return font;
}

// The text's room in a box: a fifth of the box's height off each side, a tenth off the top and
// the bottom (the title box and the labels alike).
QRect TextRoom(const QRect& box) {
  const int h = box.height();
  return box.adjusted(h / 5, h / 10, -(h / 5), -(h / 10));
}

}  // namespace

COverView::COverView(CDocTemplate& tmpl, CDocumentBase& doc) : CMidView(tmpl, doc) {
  // The overview has no voice selector: the corner box shows the song's title.
  delete m_pChanCombo;
  m_pChanCombo = nullptr;
  m_bOverview = 1;
  m_nTrack = int8_t(kNoTrack);
  m_nChanSlot = -1;
  WindXOrg = 0;
  WindXExt = 16000;
  WindYOrg = 0;
  WindYExt = 4096;
  ViewXOrg = 100;
  ViewXExt = 1000;
  ViewYExt = kInitialViewYExt;
  KeybWidth = 100;
  AxesWidth = 20;
}

void COverView::SetViewTrack(int, int) {
  m_nChanSlot = -1;
  InvalidateAll();
}

void COverView::OnInitialUpdate() {
  UpdateHorzScroll(true);
  UpdateVertScroll(true);
  InvalidateAll();
}

std::vector<int> COverView::RowTracks() const {
  CMidDoc* doc = GetMidDoc();
  if (!doc) return {};
  return doc->m_Song.GetLabelRows(m_bShowTrack0 != 0 || doc->GetFileFormat() == 0);
}

MidiRect COverView::GetUsedArea() const {
  CMidDoc* doc = GetMidDoc();
  return {doc ? doc->m_nTimeOrigin : 0, 0, doc ? doc->m_nTimeEnd : 0, ContentBottom()};
}

int32_t COverView::ContentBottom() const { return -int32_t(RowTracks().size()) * m_LogDY; }

int32_t COverView::VisibleHeight() {
  SetupMapping();
  const QRect rc = ClientRect();
  return m_mapDC.DPtoLPY(AxesWidth) - m_mapDC.DPtoLPY(rc.bottom() + 1);
}

void COverView::UpdateVertScroll(bool) {
  const int32_t H = VisibleHeight();
  const int32_t K = ContentBottom();
  const QSignalBlocker block(m_pVert);
  int32_t low = 0, pos = 0;
  if (K + H < 0) {
    low = K + H;
    pos = K + H - WindYOrg;
  } else if (WindYOrg < 0 || K < m_mapDC.DPtoLPY(ClientRect().bottom() + 1)) {
    low = K;
    pos = K - WindYOrg;
  }
  m_pVert->setRange(low, 0);
  m_pVert->setPageStep(std::max(1, H));
  m_pVert->setSingleStep(m_LogDY);
  m_pVert->setValue(pos);
}

void COverView::OnVScroll(int code, int thumb) {
  const int32_t H = VisibleHeight();
  const int32_t D = std::min(0, H + ContentBottom());
  int64_t org = WindYOrg;
  switch (code) {
    case SB_LINEUP:
      org += m_LogDY;
      break;
    case SB_LINEDOWN:
      org -= m_LogDY;
      break;
    case SB_PAGEUP:
      org += int64_t(m_LogDY) * (H / m_LogDY);
      break;
    case SB_PAGEDOWN:
      org -= int64_t(m_LogDY) * (H / m_LogDY);
      break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
      org = int64_t(D) - thumb;
      break;
    case SB_TOP:
      org = 0;
      break;
    case SB_BOTTOM:
      org = D;
      break;
    default:
      return;
  }
  org = std::clamp<int64_t>(org, D, 0);
  const int32_t old = WindYOrg;
  if (org == old) return;
  // The picture moves by whole pixels: the origin becomes the old one less the logical
  // equivalent of the device shift of logical 0.
  SetupMapping();
  const int y0 = m_mapDC.LPtoDPY(0);
  WindYOrg = int32_t(org);
  int dy = 0;
  for (int round = 0; round < 4; ++round) {
    UpdateVertScroll(true);
    dy = m_mapDC.LPtoDPY(0) - y0;
    const int32_t next = old - m_mapDC.DPtoLPSize({0, dy}).y;
    if (next == WindYOrg) break;
    WindYOrg = next;
  }
  SetupMapping();
  const QRect rc = ClientRect();
  ScrollPicture(0, dy, QRect(QPoint(0, AxesWidth), rc.bottomRight()));
}

int COverView::TrackAtY(int y) {
  SetupMapping();
  if (y < AxesWidth) return -1;
  const int32_t ly = m_mapDC.DPtoLPY(y);
  if (ly > 0) return -1;
  const std::vector<int> rows = RowTracks();
  const size_t r = size_t(-ly / m_LogDY);
  return r < rows.size() ? rows[r] : -1;
}

void COverView::VisibleKeyRange(int32_t* logMin, int32_t* logMax) {
  CMidDoc* doc = GetMidDoc();
  const QRect rc = ClientRect();
  int low = 0x7FFF, high = 0;
  if (doc) doc->m_Song.GetKeyRange(&low, &high, m_mapDC.DPtoLPX(KeybWidth), m_mapDC.DPtoLPX(rc.right() + 1), kNoTrack);
  if (high < low) {
    low = kOverviewEmptyLowKey;
    high = kOverviewEmptyHighKey;
  }
  CKeyBoard::KeyToLogY(low - kKeyboardFirstNote, logMin, nullptr);
  CKeyBoard::KeyToLogY(high - kKeyboardFirstNote, nullptr, logMax);
}

void COverView::OnDraw(const QRect& updateRect) {
  CMidDoc* doc = GetMidDoc();
  EnsurePicture();
  const QRect rc = ClientRect();
  const QRect upd = updateRect.intersected(rc);
  if (!doc || upd.isEmpty()) return;
  // A single-track file keeps its notes in track 0: its row is always shown.
  if (doc->GetFileFormat() == 0) m_bShowTrack0 = 1;
  SetupMapping();
  m_bPainting = 1;
  MidiRect logUpdate = m_mapDC.DPtoLPRect(FromQRect(upd));
  CMappingDC::NormalizeRectLP(logUpdate);
  m_tools.PrepareRepaint(FromQRect(upd), FromQRect(rc));

  QPainter p(&m_picture);
  m_mapDC.Bind(&p);
  p.setClipRect(upd);
  p.fillRect(upd, ColorFromRef(kPianoRollBackground));
  const std::vector<int> tracks = RowTracks();

  // The rows' boundaries in pixels.
  std::vector<int> bounds(tracks.size() + 1);
  for (size_t i = 0; i < bounds.size(); ++i) bounds[i] = m_mapDC.LPtoDPY(-int32_t(i) * m_LogDY);

  // Labels, the title in the corner box, the ruler.
  const QRect labels(0, AxesWidth, KeybWidth, rc.height() - AxesWidth);
  if (labels.intersects(upd)) {
    p.setClipRect(labels.intersected(upd));
    DrawLabels(p, tracks);
  }
  const QRect corner(0, 0, KeybWidth, AxesWidth);
  if (corner.intersects(upd)) {
    p.setClipRect(corner.intersected(upd));
    DrawTitleBox(p, corner);
  }
  const QRect band(KeybWidth, 0, rc.width() - KeybWidth, AxesWidth);
  if (band.intersects(upd)) {
    p.setClipRect(band.intersected(upd));
    DrawRuler(p, logUpdate);
  }

  const QRect notes(KeybWidth, AxesWidth, rc.width() - KeybWidth, rc.height() - AxesWidth);
  if (!tracks.empty() && notes.intersects(upd)) {
    // All rows share one scale: a key range that changed with a partial repaint asks for the
    // whole view.
    int32_t logMin = 0, logMax = 0;
    VisibleKeyRange(&logMin, &logMax);
    const bool changed = logMin != m_LogYmin || logMax != m_LogYmax;
    m_LogYmin = logMin;
    m_LogYmax = logMax;
    if (changed && !upd.contains(notes)) {
      m_mapDC.Bind(nullptr);
      m_bPainting = 0;
      InvalidateAll();
      return;
    }
    // The song's x span.
    const int xStart = std::max(KeybWidth, m_mapDC.LPtoDPX(doc->m_nTimeOrigin));
    const int xEnd = std::min(rc.right() + 1, m_mapDC.LPtoDPX(doc->m_nTimeEnd));
    p.setClipRect(notes.intersected(upd));
    const bool hasRange = doc->m_nSelStart < doc->m_nSelEnd && doc->m_nSelEnd != kNoTime;
    for (size_t r = 0; r < tracks.size(); ++r) {
      const QRect row(QPoint(xStart, bounds[r]), QPoint(xEnd, bounds[r + 1]));
      p.setPen(QPen(Qt::black, 0));
      p.setBrush(Qt::white);
      p.drawRect(row);
      const CMidiTrack* track = doc->m_Song.GetTrack(tracks[r]);
      if (hasRange && track && (track->m_wFlags & kTrackSelected)) {
        const int x0 = m_mapDC.LPtoDPX(doc->m_nSelStart) + 1, x1 = m_mapDC.LPtoDPX(doc->m_nSelEnd) + 1;
        p.fillRect(QRect(QPoint(x0, bounds[r] + 1), QPoint(x1 - 1, bounds[r + 1] - 1)), kSelectionFill);
      }
    }
    DrawMeasureGrid(p, logUpdate, AxesWidth, std::min(rc.bottom(), bounds.back()));

    // The events of each row, under the row's own vertical mapping.
    const MapPair oldMin = m_mapDC.SetMinSize(kMinNoteSize, kMinNoteSize);
    m_Rows.assign(tracks.size(), Row());
    for (size_t r = 0; r < tracks.size(); ++r) {
      Row& row = m_Rows[r];
      row.nTrack = tracks[r];
      row.WindYOrg = m_LogYmax;
      row.WindYExt = m_LogYmax - m_LogYmin;
      row.ViewYOrg = bounds[r] + kRowInset;
      row.ViewYExt = bounds[r] - bounds[r + 1] + 2 * kRowInset;
      const QRect clip =
          QRect(QPoint(xStart, bounds[r] + 1), QPoint(xEnd - 1, bounds[r + 1] - 1)).intersected(notes).intersected(upd);
      if (clip.isEmpty()) continue;
      DrawRowEvents(p, row, clip, logUpdate);
    }
    m_mapDC.SetMinSize(oldMin.x, oldMin.y);
  }
  // The view's own mapping back, and the play-position line over everything.
  SetupMapping();
  if (m_nPlayTime != kNoTime) {
    const int x = m_mapDC.LPtoDPX(m_nPlayTime);
    if (x >= upd.left() && x <= upd.right() && x >= KeybWidth) {
      p.setClipRect(upd);
      p.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
      p.setPen(QPen(ColorFromRef(kPlayLineColor), 0));
      p.drawLine(x, upd.top(), x, upd.bottom());
    }
  }
  m_mapDC.Bind(nullptr);
  m_bPainting = 0;
}

int COverView::LabelFontPixels(int rowPixels, int columnWidth) {
  // Two fifths of the row, never wider than the label column.
  return std::max(1, std::min(rowPixels * 2 / 5, columnWidth));
}

void COverView::DrawLabels(QPainter& p, const std::vector<int>& tracks) {
  CMidDoc* doc = GetMidDoc();
  const int rowPixels = std::max(1, m_mapDC.LPtoDPSizeY(-m_LogDY));
  p.setFont(LabelFont(LabelFontPixels(rowPixels, KeybWidth)));
  for (size_t r = 0; r < tracks.size(); ++r) {
    const int top = m_mapDC.LPtoDPY(-int32_t(r) * m_LogDY);
    const QRect box(0, top, KeybWidth - 1, rowPixels);
    const CMidiTrack* track = doc->m_Song.GetTrack(tracks[r]);
    const bool selected = track && (track->m_wFlags & kTrackSelected);
    p.setPen(QPen(Qt::black, 0));
    p.setBrush(selected ? kSelectedLabel : kLabelBackground);
    p.drawRect(box);
    if (!track) continue;
    p.setPen(selected ? kSelectedLabelText : kLabelText);
    const QString name = QString::fromStdString(track->GetDisplayName(kLabelNameFlags, kLabelNameSize));
    // One line, cut at the text's room.
    p.drawText(TextRoom(box), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, name);
    // The label's tool for this view: found, or made and put at the tail of the list.
    auto* tool = static_cast<CTrackLabelTool*>(track->FindEditTool(this));
    if (!tool) {
      tool = new CTrackLabelTool(*this, tracks[r]);
      const_cast<CMidiTrack*>(track)->AddEditTool(tool);
      m_tools.AddEditTool(tool, false);
    }
    tool->Init(kToolKindTrackLabel, FromQRect(box));
  }
}

void COverView::DrawTitleBox(QPainter& p, const QRect& box) {
  CMidDoc* doc = GetMidDoc();
  if (!doc) return;
  const int h = box.height();
  p.setPen(QPen(kTitleFrame, kTitleFrameWidth));
  p.setBrush(kTitleFill);
  p.drawRect(box.adjusted(1, 1, -2, -2));
  p.setFont(TitleFont(std::min(h * 2 / 3, box.width())));
  p.setPen(kTitleText);
  const QRect text = TextRoom(box);
  const QString title = QString::fromStdString(doc->m_Song.GetTitleText());
  p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
             p.fontMetrics().elidedText(title, Qt::ElideRight, text.width()));
  auto* tool = static_cast<CTitleBoxTool*>(doc->m_Song.FindEditTool(this));
  if (!tool) {
    tool = new CTitleBoxTool(*this);
    doc->m_Song.AddEditTool(tool);
    m_tools.AddEditTool(tool, false);
  }
  tool->Init(kToolKindTitleBox, FromQRect(box));
}

void COverView::ZoomByLabel(const MidiRect& before, const MidiRect& after) {
  const int oldWidth = before.right - before.left, newWidth = after.right - after.left;
  const int oldHeight = before.bottom - before.top, newHeight = after.bottom - after.top;
  SetupMapping();
  const bool horizontal = newWidth != oldWidth && oldWidth > 0;
  if (horizontal) SetKeybWidth(int(unsigned(KeybWidth) * unsigned(std::max(newWidth, 1)) / unsigned(oldWidth)));
  if (newHeight != oldHeight) {
    // A row (m_LogDY logical units) takes the label's new height in pixels.
    const int pixels = std::max(newHeight, 1);
    SetWindYExt(std::max<int32_t>(1, int32_t(int64_t(m_LogDY) * std::abs(ViewYExt) / pixels)));
  }
  Rescaled(horizontal);
}

void COverView::RescaleByTitleBox(const MidiRect& before, const MidiRect& after) {
  const int64_t oldWidth = before.right - before.left, newWidth = after.right - after.left;
  const int64_t oldHeight = before.bottom - before.top, newHeight = after.bottom - after.top;
  SetupMapping();
  const bool horizontal = newWidth != oldWidth && oldWidth > 0;
  if (horizontal) {
    SetWindXExt(int32_t(
        std::clamp<int64_t>(WindXExt * std::max<int64_t>(newWidth, 1) / oldWidth, kMinZoomExtent, kMaxZoomXExtent)));
    SetKeybWidth(KeybWidth);
  }
  if (newHeight != oldHeight && oldHeight > 0)
    SetWindYExt(int32_t(
        std::clamp<int64_t>(WindYExt * std::max<int64_t>(newHeight, 1) / oldHeight, kMinZoomExtent, kMaxZoomYExtent)));
  Rescaled(horizontal);
}

void COverView::Rescaled(bool horizontal) {
  SetupMapping();
  UpdateVertScroll(true);
  UpdateHorzScroll(true);
  CMidDoc* doc = GetMidDoc();
  if (horizontal && doc && doc->m_bSyncViews) SyncOtherViews(kSyncScrolled);
  m_tools.ResetTools();
  InvalidateAll();
  PaintPending();
}

void COverView::ApplyRowMapping(const Row& row) {
  m_mapDC.SetViewportExt(ViewXExt, row.ViewYExt);
  m_mapDC.SetWindowExt(WindXExt, row.WindYExt);
  m_mapDC.SetViewportOrg(ViewXOrg, row.ViewYOrg);
  m_mapDC.SetWindowOrg(WindXOrg, row.WindYOrg);
  // A track's markers stand in its row.
  m_mapDC.SetMarkerBand(row.WindYOrg, row.WindYOrg - row.WindYExt);
}

CMappingDC* COverView::GetMapDC(int track) {
  if (m_bRowMapping) return nullptr;
  const auto row = std::find_if(m_Rows.begin(), m_Rows.end(), [track](const Row& r) { return r.nTrack == track; });
  if (row == m_Rows.end()) return nullptr;
  SetupMapping();
  ApplyRowMapping(*row);
  m_bRowMapping = 1;
  return &m_mapDC;
}

void COverView::ReleaseMapDC() {
  if (!m_bRowMapping) return;
  m_bRowMapping = 0;
  SetupMapping();
}

void COverView::DrawRowEvents(QPainter& p, const Row& row, const QRect& clip, const MidiRect& logUpdate) {
  CMidDoc* doc = GetMidDoc();
  CMidiTrack* track = doc ? doc->m_Song.GetTrack(row.nTrack) : nullptr;
  if (!track) return;
  ApplyRowMapping(row);
  p.setClipRect(clip);
  // The program-change markers first: the notes drawn after them leave them whole.
  DrawMeasureRepeatSigns(p, m_mapDC, *track, clip);
  DrawProgramChangeMarkers(*this, p, m_mapDC, *track, clip);
  const int keyPixels = m_mapDC.LPtoDPSizeY(-kPianoKeyHeight);
  // The events' times and the tools' list are read for every note: locked once for the walk.
  const CEventIndexList::WalkLock walkEvents(track->m_Events);
  const CEventIndexList::WalkLock walkTools(m_toolIndex);
  for (uint16_t pos = track->m_Events.GetHeadPosition(); pos; pos = track->m_Events.NextPosition(pos)) {
    CMidiEvent* event = track->EventAt(pos);
    if (!event->IsNoteOn()) continue;
    auto* on = static_cast<CMidiNote*>(event);
    // A tie chain is one bar, from its head to its last release.
    if (TieChainHead(on) != on) continue;
    CMidiNote* off = on->PartnerNote();
    if (!off) continue;
    CMidiNote* last = off->IsTied() ? AsNoteEvent(FollowTieChain(off)) : off;
    if (!last) last = off;
    const int32_t t0 = std::min(on->AbsTime(), last->AbsTime());
    const int32_t t1 = std::max(last->AbsTime(), t0 + 1);
    if (t1 < logUpdate.left || t0 > logUpdate.right) continue;
    // The key row, not the velocity's height: a row is too low to show loudness.
    int32_t bottom = 0, top = 0;
    CKeyBoard::KeyToLogY(event->GetKey() - kKeyboardFirstNote, &bottom, &top);
    const int slot = event->GetChannel() < kSlotCount ? event->GetChannel() : 0;
    p.setBrush(ColorFromRef(track->GetSlotColor(slot)));
    p.setPen(QPen(event->IsSelected() ? kSelectedNoteOutline : kNoteOutline, 0));
    MidiRect device;
    m_mapDC.RectangleLP({t0, top, t1, bottom}, &device);
    // The bar's tool edits the note with the mouse, as in the piano roll, but for its height:
    // the bar here is as high as the key row, whatever the velocity.
    AttachNoteTool(last, device, on->IsSelected(), last != off, keyPixels, false);
  }
}

void COverView::OnUpdate(IDocumentObserver* sender, long hint, void* object) {
  auto* record = static_cast<CMidUpdateHint*>(object);
  switch (hint) {
    case kHintLyricsBuilt:
    case 30:
      return;
    case kHintMeasuresRebuilt:
    case kHintTrackDeleted:
    case kHintTrackAdded:
    case kHintEventsShifted:
    case kHintTracksSelected:
      m_tools.ResetTools();
      InvalidateAll();
      UpdateVertScroll(true);
      UpdateHorzScroll(true);
      return;
    case kHintTrackRenamed:
      Invalidate(QRect(0, AxesWidth, KeybWidth, ClientRect().height() - AxesWidth));
      return;
    case kHintRetitled:
      Invalidate(QRect(0, 0, KeybWidth, AxesWidth));  // the title box
      return;
    default:
      break;
  }
  if (hint < kHintTimeRange || !record) {
    CMidView::OnUpdate(sender, hint, object);
    return;
  }
  if (hint == kHintCurveApplied && record->m_nController != kControllerVelocity) return;
  const QRect rc = ClientRect();
  if (hint == kHintTimeRange || hint == kHintSelection)
    Invalidate(QRect(KeybWidth, 0, rc.width() - KeybWidth, AxesWidth));
  if (m_LogYmax == m_LogYmin || m_Rows.empty()) {
    Invalidate(QRect(KeybWidth, AxesWidth, rc.width() - KeybWidth, rc.height() - AxesWidth));
    return;
  }
  // Events of some tracks changed: each row repaints what changed in it, under its own
  // mapping (a key range that moves with it has the whole view drawn again).
  for (const Row& row : m_Rows) {
    CMidUpdateHint part;
    part.m_nTrack = uint8_t(row.nTrack);
    if (record->m_nTrack == kNoTrack || record->m_nTrack == uint8_t(row.nTrack)) part.m_Rects = record->m_Rects;
    for (CMidiEvent* event : record->m_Events)
      if (event && event->m_nTrack == uint8_t(row.nTrack)) part.m_Events.push_back(event);
    if (part.m_Rects.empty() && part.m_Events.empty() && !EditCursorMoved()) continue;
    ApplyRowMapping(row);
    InvalidateChanged(hint, part);
  }
  SetupMapping();
  // A selection whose events the hint does not name may lie anywhere.
  if (hint == kHintSelection && record->m_Events.empty())
    Invalidate(QRect(KeybWidth, AxesWidth, rc.width() - KeybWidth, rc.height() - AxesWidth));
}

void COverView::OnLButtonDown(uint32_t flags, int x, int y) {
  // A press over the labels that no label's tool takes starts no rubber band.
  if (!m_bZoomMode && x < KeybWidth && y >= AxesWidth) {
    m_tools.OnLButtonDown(flags, x, y);
    return;
  }
  CMidView::OnLButtonDown(flags, x, y);
}

void COverView::OnRButtonDown(uint32_t flags, int x, int y) {
  // Outside zoom mode a right press changes nothing here.
  if (m_bZoomMode) CMidView::OnRButtonDown(flags, x, y);
}

void COverView::OnRButtonUp(uint32_t flags, int x, int y) {
  if (!m_bZoomMode) m_tools.OnRButtonUp(flags, x, y);
}

// ---- commands ----

bool COverView::OnCmdMsg(uint32_t id, CCmdUI* ui) {
  struct Entry {
    uint32_t id;
    void (COverView::*run)(uint32_t);
    void (COverView::*update)(CCmdUI&);
  };
  static const Entry entries[] = {
      {ID_VIEW_SHOW_TRACK0, &COverView::OnShowTrack0, &COverView::OnUpdateShowTrack0},
      {ID_SEQ_DELETE_TRACK, &COverView::OnDeleteTrack, &COverView::OnUpdateDeleteTrack},
  };
  for (const Entry& e : entries) {
    if (e.id != id) continue;
    if (ui)
      (this->*e.update)(*ui);
    else
      (this->*e.run)(id);
    return true;
  }
  // No track of its own: the piano roll's track stepping is not here, nor the external timer
  // and the pausing and resuming of a recording sent to a view.
  if (id == ID_SEQ_NEXT_TRACK || id == ID_SEQ_PREV_TRACK || id == ID_VIEW_EXTERNAL_TIMER ||
      id == ID_VIEW_PAUSE_RECORD || id == ID_VIEW_RESUME_RECORD)
    return false;
  return CMidView::OnCmdMsg(id, ui);
}

void COverView::OnShowTrack0(uint32_t) {
  m_bShowTrack0 = !m_bShowTrack0;
  UpdateVertScroll(true);
  InvalidateAll();
}

void COverView::OnUpdateShowTrack0(CCmdUI& ui) {
  CMidDoc* doc = GetMidDoc();
  ui.Enable(doc && doc->GetFileFormat() != 0);
  ui.SetCheck(m_bShowTrack0 ? 1 : 0);
}

std::span<const uint32_t> COverView::MenuCommandsLeftOut() const {
  // No track of its own: the track's options, a program change on the track, stepping from
  // track to track and playing the current track alone are not here.
  static constexpr uint32_t kLeftOut[] = {ID_SEQ_OPTIONS_TRACK, ID_SEQ_EDIT_PROGRAM_CHANGE, ID_SEQ_NEXT_TRACK,
                                          ID_SEQ_PREV_TRACK, ID_REALTIME_SOLO};
  return kLeftOut;
}

int COverView::TrackToDelete() const {
  CMidDoc* doc = GetMidDoc();
  if (!doc) return -1;
  const CMidiTrack* zero = doc->m_Song.GetTrack(0);
  if (zero && (zero->m_wFlags & kTrackSelected)) return -1;
  int found = -1;
  for (int t : doc->m_Song.GetLabelRows(false)) {
    const CMidiTrack* track = doc->m_Song.GetTrack(t);
    if (!track || !(track->m_wFlags & kTrackSelected)) continue;
    if (found >= 0) return -1;
    found = t;
  }
  return found;
}

void COverView::OnDeleteTrack(uint32_t) {
  CMidDoc* doc = GetMidDoc();
  const int track = TrackToDelete();
  if (!doc || track < 0) return;
  doc->m_Song.DeleteTrack(track, true, true);
}

void COverView::OnUpdateDeleteTrack(CCmdUI& ui) { ui.Enable(TrackToDelete() >= 0); }

}  // namespace vuvoze
