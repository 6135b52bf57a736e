/*
 * Maps ticks and pitch units to pixels for a piano roll and turns scrolling, zooming, track
 * changes and playback into changes of that mapping. The chained setters store origins and extents
 * in this view and its partners; SetupMapping then copies them into m_mapDC, so it has to run
 * before a conversion uses them. What changed is marked in m_pending, PaintPending has OnDraw
 * render it into m_picture, and paintEvent copies the picture to the window. Scrolling shifts that
 * picture and marks the uncovered strip. The play line is inverted into it, so picture, mapping
 * and m_nPlayTime must agree.
 */
#include "sequencer/mid_view.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "midi/mid_doc.h"
#include "midi/midi_note.h"
#include "midi/midi_song.h"
#include "midi/midi_track.h"
#include "platform/core/ui.h"
#include "platform/gfx/draw_context.h"
#include "playback/sequence_playback.h"
#include "playback/sequence_transport.h"
#include "sequencer/mid_doc_commands.h"
#include "sequencer/note_tools.h"
#include "sequencer/program_change_tool.h"
#include "sequencer/score_glyphs.h"
#include "sequencer/voice_selectors.h"

namespace vuvoze {
namespace {

constexpr int32_t kMinXExt = kMinZoomExtent, kMaxXExt = kMaxZoomXExtent;
constexpr int32_t kMinYExt = kMinZoomExtent, kMaxYExt = kMaxZoomYExtent;
// The view shows twenty first measures when it switches to a track.
constexpr int kMeasuresShown = 20;
// "Track %2u : name", as the document titles the frames of tracks.
constexpr int kTrackNameFlags = 7;
constexpr int kTrackNameSize = 128;
// Pixels around an invalidated event, and around the edit cursor's line.
constexpr int kInflate = 5;
constexpr int kCursorStrip = 10;

CSequencePlayback* PlaybackOf(CMidDoc* doc) { return doc ? CSequencePlayback::Of(*doc) : nullptr; }

}  // namespace

CMidView::CMidView(CDocTemplate& tmpl, CDocumentBase& doc) : CView(tmpl, doc) {
  // Qt does not clear the background of an opaque widget before a paint, so paintEvent has to
  // cover what is exposed: the picture fills the client part, and the corner between the bars is
  // filled separately.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  m_pHorz = new QScrollBar(Qt::Horizontal, this);
  m_pVert = new QScrollBar(Qt::Vertical, this);
  QObject::connect(m_pHorz, &QScrollBar::actionTriggered, this, [this](int a) { OnHorzAction(a); });
  QObject::connect(m_pVert, &QScrollBar::actionTriggered, this, [this](int a) { OnVertAction(a); });
  m_pChanCombo = new CChanComboBox(this);
  m_pChanCombo->setObjectName(QString::number(kVoiceComboId));
  m_pChanCombo->m_pDoc = GetMidDoc();
  m_pChanCombo->m_pOwner = this;
  // A click opens the list; the keyboard stays the view's (the space bar plays, it does not
  // open the voice list).
  m_pChanCombo->setFocusPolicy(Qt::NoFocus);
  QObject::connect(m_pChanCombo, QOverload<int>::of(&QComboBox::activated), this, [this](int i) { OnVoiceChosen(i); });
  // Slots count from 0 and voice numbers from 1, so -1 stands for no voice and GetChanSlotNumber
  // then gives 0.
  m_nChanSlot = -1;
  FitCornerCombo();
}

CMidView::~CMidView() {
  m_bClosing = true;
  // A recording armed into this view ends with it, and the recorder forgets the view: the keys
  // of the step-time keypad and the input go nowhere near it any more.
  if (CSequencePlayback* playback = Playback()) CSequenceTransport(*playback).ForgetView(*this);
  // The partner is unhooked first so that SetChannelSlot stops at this view. Number 0 turns the
  // slot into -1, which gives back the voice claimed on the track and, while the document is still
  // there, clears its input channel.
  m_pPartner = nullptr;
  SetChannelSlot(0);
  m_tools.ResetTools();
}

CMidDoc* CMidView::GetMidDoc() const { return dynamic_cast<CMidDoc*>(GetDocument()); }

CMidiTrack* CMidView::CurrentTrack() const {
  CMidDoc* doc = GetMidDoc();
  if (!doc || m_nTrack < 0 || m_nTrack == int8_t(kNoTrack)) return nullptr;
  return doc->m_Song.GetTrack(m_nTrack);
}

CCmdTarget* CMidView::GetDocumentTarget() const {
  CMidDoc* doc = GetMidDoc();
  if (!doc) return CView::GetDocumentTarget();
  // The command target is made on first use and then kept; m_pCommands is mutable because this
  // happens in a const method.
  if (!m_pCommands) m_pCommands = std::make_unique<CMidDocCommands>(*doc, const_cast<CMidView*>(this));
  return m_pCommands.get();
}

// ---- frames ----

std::string CMidView::GetFrameText() const {
  CMDIChildWnd* frame = GetParentFrame();
  return frame ? frame->windowTitle().toStdString() : std::string();
}

void CMidView::SetFrameText(const std::string& text) {
  if (CMDIChildWnd* frame = GetParentFrame()) frame->setWindowTitle(QString::fromStdString(text));
}

void CMidView::MinimizeFrame() {
  if (CMDIChildWnd* frame = GetParentFrame()) frame->showMinimized();
}

void CMidView::ShowFrame() {
  if (CMDIChildWnd* frame = GetParentFrame()) frame->show();
}

void CMidView::MoveFrameToTopLeft() {
  if (CMDIChildWnd* frame = GetParentFrame()) frame->move(0, 0);
}

void CMidView::ActivateFrame() {
  CMDIChildWnd* frame = GetParentFrame();
  if (frame && frame->mdiArea()) frame->mdiArea()->setActiveSubWindow(frame);
  setFocus();
}

bool CMidView::IsFrameActive() const {
  CMDIChildWnd* frame = GetParentFrame();
  return frame && frame->mdiArea() && frame->mdiArea()->activeSubWindow() == frame;
}

void CMidView::DestroyFrame() {
  // Closing waits for the event loop, so a caller running inside the view or its frame returns
  // before the frame goes. With the frame as the timer's context, the call is dropped if the frame
  // is destroyed earlier.
  if (CMDIChildWnd* frame = GetParentFrame()) QTimer::singleShot(0, frame, [frame] { frame->close(); });
}

// ---- the mapping ----

QRect CMidView::ClientRect() const {
  // A view that hides its scroll bars (the karaoke view) has the whole window.
  const int w = std::max(0, width() - (m_bScrollBars ? m_pVert->sizeHint().width() : 0));
  const int h = std::max(0, height() - (m_bScrollBars ? m_pHorz->sizeHint().height() : 0));
  // QRect::right() and bottom() name the last pixel inside: a client 800 wide has right() 799.
  // Code that needs the edge after it adds 1.
  return QRect(0, 0, w, h);
}

// The walk ends at a view without a partner, so partners must form an open chain, not a ring.
// These setters store the value and nothing more: m_mapDC follows at the next SetupMapping, and
// repainting is left to the caller.
void CMidView::SetWindXOrg(int32_t v) {
  for (CMidView* p = this; p; p = p->m_pPartner) p->WindXOrg = v;
}
void CMidView::SetWindXExt(int32_t v) {
  for (CMidView* p = this; p; p = p->m_pPartner) p->WindXExt = v;
}
void CMidView::SetWindYOrg(int32_t v) {
  for (CMidView* p = this; p; p = p->m_pPartner) p->WindYOrg = v;
}
void CMidView::SetWindYExt(int32_t v) {
  for (CMidView* p = this; p; p = p->m_pPartner) p->WindYExt = v;
}
void CMidView::SetViewXOrg(int32_t v) {
  for (CMidView* p = this; p; p = p->m_pPartner) p->ViewXOrg = v;
}
void CMidView::SetViewXExt(int32_t v) {
  for (CMidView* p = this; p; p = p->m_pPartner) p->ViewXExt = v;
}
void CMidView::SetViewYOrg(int32_t v) {
  for (CMidView* p = this; p; p = p->m_pPartner) p->ViewYOrg = v;
}
void CMidView::SetViewYExt(int32_t v) {
  for (CMidView* p = this; p; p = p->m_pPartner) p->ViewYExt = v;
}

void CMidView::SetKeybWidth(int width) {
  KeybWidth = width;
  if (m_pPartner) m_pPartner->SetKeybWidth(width);
}

ViewMapping CMidView::GetMapping() const {
  ViewMapping m;
  m.WindXOrg = WindXOrg;
  m.WindXExt = WindXExt;
  m.WindYOrg = WindYOrg;
  m.WindYExt = WindYExt;
  m.ViewXOrg = ViewXOrg;
  m.ViewXExt = ViewXExt;
  m.ViewYOrg = ViewYOrg;
  m.ViewYExt = ViewYExt;
  m.KeybWidth = KeybWidth;
  m.AxesWidth = AxesWidth;
  return m;
}

void CMidView::ApplyMapping(const ViewMapping& m) {
  // A record the document never filled (its first fields are "none") changes nothing.
  if (m.WindXOrg == 0x7FFFFFFF || m.WindXExt == 0x7FFFFFFF) return;
  SetWindXOrg(m.WindXOrg);
  // The lower limit keeps the extent above 0, which SetZoom relies on when it divides by it.
  SetWindXExt(std::clamp(m.WindXExt, kMinXExt, kMaxXExt));
  SetWindYOrg(m.WindYOrg);
  SetWindYExt(std::clamp(m.WindYExt, kMinYExt, kMaxYExt));
  SetViewXOrg(m.ViewXOrg);
  SetViewXExt(m.ViewXExt);
  SetViewYOrg(m.ViewYOrg);
  SetViewYExt(m.ViewYExt);
  SetKeybWidth(m.KeybWidth);
  // The height of the time-axis band stays this view's own; it is not passed on to the partners as
  // the values above are.
  AxesWidth = m.AxesWidth;
  FitCornerCombo();
  InvalidateAll();
}

CMappingDC& CMidView::GetMapDC() {
  SetupMapping();
  return m_mapDC;
}

CMappingDC* CMidView::GetMapDC(int) {
  SetupMapping();
  return &m_mapDC;
}

// Works out the vertical viewport from the window's size, loads the mapping into m_mapDC and
// derives the four area rectangles from it. It has effects beyond the view: it may lengthen the
// song, and it files the mapping with the document under m_nTrack, so it matters when it runs
// during a change of track.
void CMidView::SetupMapping() {
  const QRect rc = ClientRect();
  const int top = rc.top(), bottom = rc.bottom() + 1, left = rc.left(), right = rc.right() + 1;
  const bool uncomputed = ViewYExt == -0x7FFF;
  if (m_bOverview) {
    // The overview's rows hang from the lower edge of the time-axis band.
    ViewYOrg = AxesWidth;
  } else {
    // The origin is the middle pixel row of the note area, which makes WindYOrg the pitch shown at
    // mid-height. With a 20-pixel band and a client 420 pixels high it is 220, and a first extent
    // becomes 20 - 420 = -400, negative because pitch rises while pixel rows count downwards.
    // Later calls keep that extent, so a taller window shows more keys rather than larger ones.
    ViewYOrg = (AxesWidth + top + bottom) / 2;
    if (uncomputed && bottom > top) ViewYExt = AxesWidth - bottom + top;
    // A client exactly as high as the band would give 0, a scale that cannot turn pixels back into
    // pitch units.
    if (ViewYExt == 0) ViewYExt = -1;
  }
  m_mapDC.SetViewportExt(ViewXExt, ViewYExt);
  m_mapDC.SetWindowExt(WindXExt, WindYExt);
  m_mapDC.SetViewportOrg(ViewXOrg, ViewYOrg);
  m_mapDC.SetWindowOrg(WindXOrg, WindYOrg);
  // The rectangles are converted with the mapping just loaded, so they have to come after the
  // extents and origins.
  m_mapDC.KeybRect = m_mapDC.DPtoLPRect({left, AxesWidth, KeybWidth, bottom});
  m_mapDC.NotesRect = m_mapDC.DPtoLPRect({KeybWidth, AxesWidth, right, bottom});
  m_mapDC.AxesRect = m_mapDC.DPtoLPRect({KeybWidth, top, right, AxesWidth});
  m_mapDC.CornerRect = m_mapDC.DPtoLPRect({left, top, KeybWidth, AxesWidth});
  // A piano roll's markers (program changes) stand in its time-axis band, over the notes.
  m_mapDC.SetMarkerBand(m_mapDC.AxesRect.top, m_mapDC.AxesRect.bottom);
  CMidDoc* doc = GetMidDoc();
  // The song reaches at least to the right edge, so that notes can be drawn there; the
  // measure map follows.
  if (doc && right > KeybWidth && m_mapDC.NotesRect.right > doc->GetSongLength() && !m_bPainting)
    doc->SetSongLength(m_mapDC.NotesRect.right, true, false, nullptr);
  // A window that is not visible yet may not have its final size. The marker goes back so that a
  // later call computes the extent again; m_mapDC keeps the provisional one until then.
  if (uncomputed && !isVisible()) ViewYExt = -0x7FFF;
  if (doc && m_nTrack != int8_t(kNoTrack) && !m_bOverview) {
    ViewMapping mapping = GetMapping();
    doc->SetViewSettings(m_nTrack, &mapping);
  }
}

MidiRect CMidView::GetUsedArea() const {
  CMidDoc* doc = GetMidDoc();
  // Pitch grows upwards, so top is the larger of the two pitch values. Without a document the time
  // span is empty.
  return {doc ? doc->m_nTimeOrigin : 0, CKeyBoard::logYmax, doc ? doc->m_nTimeEnd : 0, CKeyBoard::logYmin};
}

int32_t CMidView::FirstMeasureLength() const {
  CMidDoc* doc = GetMidDoc();
  if (!doc) return int32_t(kDefaultTicksPerWhole);
  return doc->m_MeasureMap.GetCount() > 0 ? doc->m_MeasureMap.GetMeasureLength(0)
                                          : int32_t(doc->m_nTicksPerWhole[1]);
}

void CMidView::SetScrollRangeScaled(int min, int max) {
  max = std::max(max, 0);
  m_nHorzShift = 0;
  // A song end of 100000 is halved to 50000 and then 25000, so the shift is 2 and one unit of the
  // bar stands for 4 ticks. The lower end is shifted alike to keep both on the same scale.
  while (max > 0x7FFF) {
    max >>= 1;
    ++m_nHorzShift;
  }
  min >>= m_nHorzShift;
  const QSignalBlocker block(m_pHorz);
  m_pHorz->setRange(min, std::max(min, max));
}

int CMidView::SetScrollPosScaled(int pos) {
  // The old position is returned in ticks, rounded down to what the current shift can express.
  const int old = m_pHorz->value() << m_nHorzShift;
  const QSignalBlocker block(m_pHorz);
  m_pHorz->setValue(pos >> m_nHorzShift);
  return old;
}

void CMidView::UpdateHorzScroll(bool) {
  SetupMapping();
  const QRect rc = ClientRect();
  const int32_t L = m_mapDC.DPtoLPX(KeybWidth), R = m_mapDC.DPtoLPX(rc.right() + 1);
  const MidiRect used = GetUsedArea();
  const int32_t W = R - L;
  const int32_t largest = std::max(used.left, used.right - W);
  // When the song fits into the view, the range shrinks to its start and the thumb rests there.
  const int32_t pos = used.right - W > used.left ? L : used.left;
  SetScrollRangeScaled(used.left, largest);
  // The steps use the shift that SetScrollRangeScaled has just set, so the range comes first. A
  // step that the shift would reduce to 0 is kept at 1.
  m_pHorz->setPageStep(std::max(1, W >> m_nHorzShift));
  m_pHorz->setSingleStep(std::max(1, FirstMeasureLength() >> m_nHorzShift));
  SetScrollPosScaled(pos);
  // The partner must hold this time mapping before its OnUpdate runs. The setters carry the values
  // further down the chain themselves.
  if (m_pPartner) {
    m_pPartner->SetWindXOrg(WindXOrg);
    m_pPartner->SetWindXExt(WindXExt);
    m_pPartner->SetViewXOrg(ViewXOrg);
    m_pPartner->SetViewXExt(ViewXExt);
    m_pPartner->SetKeybWidth(KeybWidth);
    m_pPartner->OnUpdate(AsObserver(), 30, nullptr);
  }
}

void CMidView::UpdateVertScroll(bool) {
  SetupMapping();
  const QRect rc = ClientRect();
  const int32_t Yt = m_mapDC.DPtoLPY(rc.top()), Yb = m_mapDC.DPtoLPY(rc.bottom() + 1);
  const int32_t half = (Yt - Yb) / 2;
  const int32_t low = CKeyBoard::logYmin + half, high = CKeyBoard::logYmax - half;
  const QSignalBlocker block(m_pVert);
  if (high > low) {
    m_pVert->setRange(low, high);
    m_pVert->setPageStep(std::max(1, Yt - Yb));
    m_pVert->setSingleStep(kPianoKeyHeight);
    // The bar's value grows downwards and pitch upwards, so the position is mirrored: with limits
    // 1000 and 5000 a centre of 4500 gives 1500, near the top. low + high equals logYmin + logYmax
    // because half cancels out, and OnVScroll uses that sum to turn a thumb position back into a
    // pitch.
    m_pVert->setValue(low + high - (Yt + Yb) / 2);
  } else {
    // The whole keyboard fits into the view, so a range of one value leaves nothing to scroll.
    m_pVert->setRange(low, low);
    m_pVert->setValue(low);
  }
}

void CMidView::OnHorzAction(int action) {
  int code;
  switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: code = SB_LINEDOWN; break;
    case QAbstractSlider::SliderSingleStepSub: code = SB_LINEUP; break;
    case QAbstractSlider::SliderPageStepAdd: code = SB_PAGEDOWN; break;
    case QAbstractSlider::SliderPageStepSub: code = SB_PAGEUP; break;
    case QAbstractSlider::SliderToMinimum: code = SB_TOP; break;
    case QAbstractSlider::SliderToMaximum: code = SB_BOTTOM; break;
    case QAbstractSlider::SliderMove: code = SB_THUMBTRACK; break;
    default: return;
  }
  // Qt emits actionTriggered when the slider position has moved but the value has not. OnHScroll
  // decides on the real origin and sets the value through UpdateHorzScroll; putting the slider
  // position back on that value afterwards keeps Qt from applying its own step on top.
  const int thumb = m_pHorz->sliderPosition();
  OnHScroll(code, thumb);
  m_pHorz->setSliderPosition(m_pHorz->value());
}

void CMidView::OnVertAction(int action) {
  int code;
  switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: code = SB_LINEDOWN; break;
    case QAbstractSlider::SliderSingleStepSub: code = SB_LINEUP; break;
    case QAbstractSlider::SliderPageStepAdd: code = SB_PAGEDOWN; break;
    case QAbstractSlider::SliderPageStepSub: code = SB_PAGEUP; break;
    case QAbstractSlider::SliderToMinimum: code = SB_TOP; break;
    case QAbstractSlider::SliderToMaximum: code = SB_BOTTOM; break;
    case QAbstractSlider::SliderMove: code = SB_THUMBTRACK; break;
    default: return;
  }
  const int thumb = m_pVert->sliderPosition();
  OnVScroll(code, thumb);
  m_pVert->setSliderPosition(m_pVert->value());
}

void CMidView::OnHScroll(int code, int thumb) {
  const int32_t step = std::max<int32_t>(1, FirstMeasureLength());
  // The thumb counts in the bar's scaled units, and shifting it back gives ticks. The sums are
  // done in 64 bits so that a step past the limits cannot overflow before the origin is clamped.
  const int64_t shifted = int64_t(thumb) << m_nHorzShift;
  SetupMapping();
  const QRect rc = ClientRect();
  const int32_t L = m_mapDC.DPtoLPX(KeybWidth), R = m_mapDC.DPtoLPX(rc.right() + 1);
  const int32_t W = R - L;
  const int midX = (KeybWidth + rc.right() + 1) / 2;
  const MidiRect used = GetUsedArea();
  int64_t org = WindXOrg;
  switch (code) {
    case SB_LINEUP: org -= step; break;
    case SB_LINEDOWN: org += step; break;
    case SB_PAGEUP: org -= int64_t(step) * (W / step); break;
    // A page is the number of whole measures that fit: with 10000 ticks shown and measures of 1920
    // it is 5 measures, or 9600 ticks.
    case SB_PAGEDOWN: org += int64_t(step) * (W / step); break;
    case SB_THUMBPOSITION:
    // The thumb snaps down to a multiple of the first measure's length: 5000 with a step of 1920
    // becomes 3840.
    case SB_THUMBTRACK: org = int64_t(step) * (shifted / step); break;
    case SB_TOP: org = used.left; break;
    case SB_BOTTOM: org = int64_t(used.right) - W; break;
    default: return;
  }
  // The lower limit is applied last, so a song shorter than the view stays at its start.
  org = std::min<int64_t>(org, int64_t(used.right) - W);
  org = std::max<int64_t>(org, used.left);
  const int32_t old = WindXOrg;
  if (org == old) return;
  // The time at the middle pixel is noted under the old mapping. UpdateHorzScroll then loads the
  // new one, and the distance this time has travelled on the screen is the shift in whole pixels.
  const int32_t midLog = m_mapDC.DPtoLPX(midX);
  SetWindXOrg(int32_t(org));
  UpdateHorzScroll(true);
  const int dx = m_mapDC.LPtoDPX(midLog) - midX;
  const QRect area(QPoint(KeybWidth, 0), rc.bottomRight());
  if (org == used.left || org == int64_t(used.right) - W) {
    // The ends of the song are reached exactly; the picture is drawn afresh unless the
    // shift happens to be a whole number of pixels.
    SetupMapping();
    // Both sides are negative when scrolling towards the end. At 16 ticks a pixel, 1920 ticks give
    // dx = -120 and -1920 on both sides, so the picture can be shifted; 1000 ticks fall between 62
    // and 63 pixels, so the area is drawn again.
    if (m_mapDC.DPtoLPSizeX(dx) == old - org)
      ScrollPicture(dx, 0, area);
    else
      Invalidate(area);
  } else {
    // The picture moves by whole pixels: the origin is the old one less the ticks of dx.
    SetWindXOrg(old - m_mapDC.DPtoLPSizeX(dx));
    // The rounded origin must reach m_mapDC too. The play line is erased by inverting the column
    // its time maps to, which works as long as picture and mapping have moved by the same amount.
    SetupMapping();
    ScrollPicture(dx, 0, area);
  }
  CMidDoc* doc = GetMidDoc();
  if (doc && doc->m_bSyncViews) SyncOtherViews(kSyncScrolled);
}

void CMidView::OnVScroll(int code, int thumb) {
  SetupMapping();
  const QRect rc = ClientRect();
  const int32_t Yt = m_mapDC.DPtoLPY(AxesWidth), Yb = m_mapDC.DPtoLPY(rc.bottom() + 1);
  const int midY = (AxesWidth + rc.bottom() + 1) / 2;
  const int32_t half = (Yt - Yb) / 2;
  int64_t org = WindYOrg;
  switch (code) {
    case SB_LINEUP: org += kPianoKeyHeight; break;
    case SB_LINEDOWN: org -= kPianoKeyHeight; break;
    case SB_PAGEUP: org += int64_t(kPianoKeyHeight) * ((Yt - Yb) / kPianoKeyHeight); break;
    case SB_PAGEDOWN: org -= int64_t(kPianoKeyHeight) * ((Yt - Yb) / kPianoKeyHeight); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: org = int64_t(CKeyBoard::logYmax) + CKeyBoard::logYmin - thumb; break;
    case SB_TOP: org = CKeyBoard::logYmax - half; break;
    case SB_BOTTOM: org = CKeyBoard::logYmin + half; break;
    default: return;
  }
  // Keeping half a view's height from both ends holds the visible part inside the keyboard. When
  // the view is taller than the keyboard, the upper limit is raised to the lower one, because
  // std::clamp needs its limits in order.
  org = std::clamp<int64_t>(org, int64_t(CKeyBoard::logYmin) + half, std::max<int64_t>(int64_t(CKeyBoard::logYmin) + half, int64_t(CKeyBoard::logYmax) - half));
  const int32_t old = WindYOrg;
  if (org == old) return;
  const int32_t midLog = m_mapDC.DPtoLPY(midY);
  SetWindYOrg(int32_t(org));
  int dy = 0;
  // The origin is replaced by the old one moved by exactly dy pixels, but that change can alter
  // the rounding of dy itself. So the distance is measured again until the origin settles, four
  // times at the most.
  for (int round = 0; round < 4; ++round) {
    UpdateVertScroll(true);
    dy = m_mapDC.LPtoDPY(midLog) - midY;
    const int32_t t = m_mapDC.DPtoLPSize({0, dy}).y;
    const int32_t next = old - t;
    if (next == WindYOrg) break;
    SetWindYOrg(next);
  }
  SetupMapping();
  // The area starts below the ruler, which does not move with pitch, and includes the keyboard
  // strip, which does.
  ScrollPicture(0, dy, QRect(QPoint(0, AxesWidth), rc.bottomRight()));
}

void CMidView::SetZoom(int32_t xExt, int32_t yExt, int32_t anchorX, int32_t anchorY) {
  xExt = std::clamp(xExt, kMinXExt, kMaxXExt);
  yExt = std::clamp(yExt, kMinYExt, kMaxYExt);
  SetupMapping();
  const MidiRect notes = m_mapDC.NotesRect;
  const int64_t W = int64_t(notes.right) - notes.left, H = int64_t(notes.top) - notes.bottom;
  const MidiRect used = GetUsedArea();
  bool changed = false;
  if (xExt != WindXExt) {
    // The visible width scales with the extent, rounded to the nearest tick: 8000 ticks at extent
    // 16000 become 2000 at extent 4000. An anchor at 10000 then gives the origin 9000, which puts
    // it in the middle of the notes unless the start of the song is in the way.
    const int64_t width = int64_t(std::trunc((double(W) * xExt + WindXExt / 2) / WindXExt));
    const int32_t org = int32_t(std::max<int64_t>(anchorX - width / 2, used.left));
    SetWindXExt(xExt);
    if (org != WindXOrg) SetWindXOrg(org);
    changed = true;
  }
  if (yExt != WindYExt) {
    const int64_t height = int64_t(std::trunc((double(H) * yExt + WindYExt / 2) / WindYExt));
    // The vertical origin is the centre of the note area, so the anchor can serve as it is. It is
    // lowered when the upper half would reach past the highest key.
    int64_t org = anchorY;
    if (org + height / 2 > used.top) org = used.top - height / 2;
    SetWindYExt(yExt);
    if (org != WindYOrg) SetWindYOrg(int32_t(org));
    changed = true;
  }
  if (!changed) return;
  UpdateHorzScroll(true);
  UpdateVertScroll(true);
  InvalidateAll();
}

// Converts with the mapping last set up, since a const method cannot refresh it. The corner box
// and the space above or below the keys count as no area.
int CMidView::HitArea(int x, int y) const {
  const QRect rc = ClientRect();
  if (!rc.contains(x, y)) return 0;
  if (y < AxesWidth) return x < KeybWidth ? 0 : 3;
  const int32_t ly = m_mapDC.DPtoLPY(y);
  const MidiRect used = GetUsedArea();
  if (ly < used.bottom || ly > used.top) return 0;
  return x < KeybWidth ? 2 : 1;
}

// ---- tracks and voices ----

void CMidView::SetCurrentTrack(int track) {
  // An overview keeps its own track setting, but the change is still handed on to its partner.
  if (!m_bOverview && m_pChanCombo) {
    m_nTrack = int8_t(track);
    m_pChanCombo->m_nTrack = track;
    m_pChanCombo->Fill(1);
  }
  if (m_pPartner) m_pPartner->SetCurrentTrack(track);
}

void CMidView::SetViewTrack(int track, int channelSlot) {
  CMidDoc* doc = GetMidDoc();
  m_tools.ResetTools();
  // The track is set before the voice because SetChannelSlot claims the voice on the current
  // track.
  SetCurrentTrack(track);
  SetChannelSlot(channelSlot);
  if (CMidiTrack* t = CurrentTrack(); t && doc) doc->SetFrameTitle(*this, t->GetDisplayName(kTrackNameFlags, kTrackNameSize));
  UpdateHorzScroll(false);
  UpdateVertScroll(false);
  InvalidateAll();
}

void CMidView::SelectTrack(int track) {
  CMidDoc* doc = GetMidDoc();
  if (!doc || track == 0 || track == int8_t(kNoTrack) || track == m_nTrack) return;
  CMidiTrack* t = doc->m_Song.GetTrack(track);
  if (!t) return;
  m_tools.ResetTools();
  doc->SetFrameTitle(*this, t->GetDisplayName(kTrackNameFlags, kTrackNameSize));
  // From here until ShowTrackRange has looked up the stored mapping, SetupMapping must not run: it
  // files the current mapping under m_nTrack and would replace the new track's stored view with
  // the one left behind.
  SetCurrentTrack(track);
  const int first = t->GetFirstChannel();
  SetChannelSlot(first ? first : 1);
  ShowTrackRange(track);
  UpdateHorzScroll(false);
  UpdateVertScroll(false);
  InvalidateAll();
}

void CMidView::ShowTrackRange(int track) {
  CMidDoc* doc = GetMidDoc();
  if (!doc) return;
  // The zoom limit can cut this short: twenty measures of 1920 ticks are 38400, clamped to 32768,
  // or about seventeen measures. The extent counts over ViewXExt pixels, not over the window's
  // width.
  SetWindXExt(std::clamp(kMeasuresShown * FirstMeasureLength(), kMinXExt, kMaxXExt));
  int low = 0, high = 0;
  doc->GetShownKeyRange(track, &low, &high);
  SetPitchRange(low, high);
  // A track shown before comes back as it was left.
  ViewSettings stored;
  if (doc->GetViewSettings(track, &stored)) ApplyMapping(stored);
}

void CMidView::SetHorzExtent(int32_t ticks) {
  SetWindXExt(std::clamp(ticks, kMinXExt, kMaxXExt));
  InvalidateAll();
}

void CMidView::SetPitchRange(int low, int high) {
  int32_t bottom = 0, top = 0;
  CKeyBoard::KeyToLogY(low - kKeyboardFirstNote, &bottom, nullptr);
  CKeyBoard::KeyToLogY(high - kKeyboardFirstNote, nullptr, &top);
  // The span runs from the lower edge of the lowest key to the upper edge of the highest, and its
  // middle becomes the origin: edges at 1000 and 3560 give an extent of 2560 around 2280.
  SetWindYExt(std::clamp(top - bottom, kMinYExt, kMaxYExt));
  SetWindYOrg(bottom + (top - bottom) / 2);
  InvalidateAll();
}

void CMidView::SetChannelSlot(int number) {
  m_nChanSlot = number - 1;
  if (m_pChanCombo) {
    const QSignalBlocker block(m_pChanCombo);
    m_pChanCombo->setCurrentIndex(std::max(0, number - 1));
  }
  SetInputChannel();
  // The track counts the views that show each of its voices.
  CMidiTrack* track = CurrentTrack();
  const int shown = track && !m_bOverview && m_nChanSlot >= 0 ? m_nTrack : -1;
  // The claimed track and slot are remembered so that each UseVoice is matched by one
  // ReleaseVoice, even after m_nTrack has changed. Choosing the same voice again leaves the count
  // alone; going from slot 0 to slot 3 releases 0 and then claims 3.
  if (shown != m_nClaimedTrack || m_nChanSlot != m_nClaimedSlot) {
    CMidDoc* doc = GetMidDoc();
    if (CMidiTrack* old = doc && m_nClaimedTrack >= 0 ? doc->m_Song.GetTrack(m_nClaimedTrack) : nullptr)
      old->ReleaseVoice(m_nClaimedSlot);
    m_nClaimedTrack = shown;
    m_nClaimedSlot = shown >= 0 ? m_nChanSlot : -1;
    if (shown >= 0) track->UseVoice(m_nChanSlot);
  }
  if (m_pPartner) m_pPartner->SetChannelSlot(number);
}

void CMidView::SetInputChannel() {
  CMidDoc* doc = GetMidDoc();
  if (!doc) return;
  CMidiTrack* track = CurrentTrack();
  if (!track || m_bOverview || m_nChanSlot < 0) {
    doc->m_nThruChannel = -1;
    doc->m_nThruValue = -1;
    return;
  }
  // The voice's key: the output port above the low four bits, the MIDI channel in them.
  const uint16_t key = track->m_aSlotKey[m_nChanSlot & 0x0F];
  // A key of 0x25 gives channel 5 and port 2.
  doc->m_nThruChannel = key & 0x0F;
  doc->m_nThruValue = key >> 4;
}

void CMidView::RouteInput() {
  CSequencePlayback* playback = Playback();
  if (playback && !m_bOverview) CSequenceTransport(*playback).RouteInputToView(*this);
}

void CMidView::OnVoiceChosen(int index) {
  const int number = m_pChanCombo ? m_pChanCombo->VoiceAt(index) : index + 1;
  if (number < 1) return;
  CMidDoc* doc = GetMidDoc();
  CMidiTrack* track = CurrentTrack();
  // The selected events take the voice chosen (nothing when none is selected).
  if (doc && track && !doc->m_Song.m_Selection.IsEmpty()) doc->m_Song.SetSelectionChannel(true, number);
  // This test comes after the selection has been changed, so choosing the voice already shown
  // still moves the selected events to it.
  if (number - 1 == m_nChanSlot) return;
  // The key labels stay when both voices name their keys alike.
  const bool sameNames =
      track && m_nChanSlot >= 0 && track->GetSlotKeyOffset(m_nChanSlot) == track->GetSlotKeyOffset(number - 1);
  SetChannelSlot(number);
  const QRect rc = ClientRect();
  Invalidate(QRect(QPoint(sameNames ? KeybWidth : 0, AxesWidth), rc.bottomRight()));
  RouteInput();
  // Back to the view: the keys (the space bar above all) are the view's, not the list's.
  setFocus(Qt::OtherFocusReason);
}

void CMidView::FitCornerCombo() {
  if (m_bOverview || !m_pChanCombo) return;
  m_pChanCombo->SetSize(KeybWidth, AxesWidth);
}

// ---- painting ----

void CMidView::EnsurePicture() {
  const QRect rc = ClientRect();
  // A picture of another size is replaced, and what referred to the old pixels goes with it: the
  // tools are reset, and m_nPlayTime is cleared because the new picture holds no line to invert
  // away.
  if (m_picture.size() == rc.size()) return;
  m_picture = QImage(rc.size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
  m_picture.fill(ColorFromRef(kPianoRollBackground));
  m_pending = QRegion(rc);
  m_tools.ResetTools();
  m_nPlayTime = kNoTime;
}

void CMidView::Invalidate(const QRect& r) {
  const QRect clipped = r.intersected(ClientRect());
  if (clipped.isEmpty()) return;
  // Both records are needed: m_pending tells what must be drawn into the picture, update() what
  // the window must copy from it. A part merely uncovered on the screen is copied without being
  // drawn again.
  m_pending += clipped;
  update(clipped);
}

void CMidView::ScrollPicture(int dx, int dy, const QRect& area) {
  EnsurePicture();
  const QRect a = area.intersected(ClientRect());
  if (a.isEmpty() || (dx == 0 && dy == 0)) return;
  if (std::abs(dx) >= a.width() || std::abs(dy) >= a.height()) {
    Invalidate(a);
    return;
  }
  // The pixels that stay move; the strip they leave is painted afresh.
  const QRect source = a.translated(-dx, -dy).intersected(a);
  // The kept pixels are copied out first because source and target overlap. For columns 100 to 899
  // and dx = -120, columns 220 to 899 move to 100 to 779, and 780 to 899 are left to paint.
  const QImage moved = m_picture.copy(source);
  {
    QPainter p(&m_picture);
    p.drawImage(source.topLeft() + QPoint(dx, dy), moved);
  }
  // Parts still waiting to be painted hold stale pixels that have just moved, so their marks move
  // too; marks outside the area stay where they are.
  QRegion inside = m_pending.intersected(a);
  m_pending = m_pending.subtracted(a) + inside.translated(dx, dy).intersected(a);
  m_tools.OffsetTools(dx, dy, FromQRect(a));
  // A play-position line moves with the picture; it is drawn again where it belongs.
  QRegion uncovered = QRegion(a).subtracted(QRegion(source.translated(dx, dy)));
  m_pending += uncovered;
  // The window has to copy the whole area again, since its pixels have shifted, though just the
  // uncovered strip and the older marks need drawing.
  update(a);
}

void CMidView::PaintPending() {
  EnsurePicture();
  // A drawing may find that the whole view must be drawn again (the overview's rows change
  // their scale): the second round does it.
  for (int round = 0; round < 2 && !m_pending.isEmpty(); ++round) {
    // The region is taken and cleared before drawing, so what OnDraw marks meanwhile is kept for
    // the next round. Marks made in the second round wait for a later call.
    const QRegion pending = m_pending;
    m_pending = QRegion();
    for (const QRect& r : pending) OnDraw(r);
  }
}

void CMidView::paintEvent(QPaintEvent* e) {
  PaintPending();
  QPainter p(this);
  p.drawImage(e->rect().topLeft(), m_picture, e->rect());
  // The scroll bars' corner.
  const QRect rc = ClientRect();
  QRect corner(rc.right() + 1, rc.bottom() + 1, width() - rc.width(), height() - rc.height());
  if (!corner.isEmpty() && corner.intersects(e->rect())) p.fillRect(corner, palette().window());
}

void CMidView::resizeEvent(QResizeEvent* e) {
  CView::resizeEvent(e);
  const QRect rc = ClientRect();
  const int bw = m_pVert->sizeHint().width(), bh = m_pHorz->sizeHint().height();
  m_pHorz->setGeometry(0, rc.height(), rc.width(), bh);
  m_pVert->setGeometry(rc.width(), 0, bw, rc.height());
  EnsurePicture();
  InvalidateAll();
  UpdateVertScroll(true);
  UpdateHorzScroll(true);
}

int FirstTrackWithNotes(const CMidDoc& doc) {
  const CMidiSong& song = doc.m_Song;
  const int first = doc.GetFileFormat() == 0 ? 0 : 1;
  int fallback = -1;
  for (int t = first; t < int(song.m_Tracks.size()); ++t) {
    const CMidiTrack* track = song.GetTrack(t);
    if (!track) continue;
    if (fallback < 0) fallback = t;
    // Position 0 ends the event list, so it cannot stand for an event.
    for (uint16_t pos = track->m_Events.GetHeadPosition(); pos; pos = track->m_Events.NextPosition(pos))
      if (track->EventAt(pos)->IsNote()) return t;
  }
  return fallback >= 0 ? fallback : 0;
}

void CMidView::OnInitialUpdate() {
  // A window opened on the whole sequence shows its first track of notes.
  if (CMidDoc* doc = GetMidDoc(); doc && m_nTrack == int8_t(kNoTrack) && doc->m_Song.GetTrackCount() > 0) {
    const int track = FirstTrackWithNotes(*doc);
    CMidiTrack* t = doc->m_Song.GetTrack(track);
    const int slot = t && t->GetFirstChannel() ? t->GetFirstChannel() : 1;
    SetViewTrack(track, slot);
    ShowTrackRange(track);
  }
  // A view that was given its track beforehand skips the choice above and just has its bars fitted
  // and its client area marked.
  UpdateHorzScroll(true);
  UpdateVertScroll(true);
  InvalidateAll();
}

void CMidView::OnDraw(const QRect& updateRect) {
  CMidDoc* doc = GetMidDoc();
  EnsurePicture();
  const QRect rc = ClientRect();
  const QRect upd = updateRect.intersected(rc);
  if (!doc || upd.isEmpty()) return;
  SetupMapping();
  // The flag goes up after the mapping is ready. While it is up, a further SetupMapping does not
  // lengthen the song and ShowPlayPosition returns without touching the picture.
  m_bPainting = 1;
  MidiRect logUpdate = m_mapDC.DPtoLPRect(FromQRect(upd));
  // Pitch runs against the pixel rows, so the converted rectangle is put in order before the
  // drawing compares against it.
  CMappingDC::NormalizeRectLP(logUpdate);
  m_tools.PrepareRepaint(FromQRect(upd), FromQRect(rc));

  QPainter p(&m_picture);
  // The painter lives in this call, so the mapping context is unbound again before returning.
  m_mapDC.Bind(&p);
  p.setClipRect(upd);
  p.fillRect(upd, ColorFromRef(kPianoRollBackground));

  // The keyboard strip.
  const QRect strip(0, AxesWidth, KeybWidth, rc.height() - AxesWidth);
  if (strip.intersects(upd)) {
    p.setClipRect(strip.intersected(upd));
    DrawKeyboardStrip(p, logUpdate);
  }
  // The measure ruler.
  const QRect band(KeybWidth, 0, rc.width() - KeybWidth, AxesWidth);
  if (band.intersects(upd)) {
    p.setClipRect(band.intersected(upd));
    DrawRuler(p, logUpdate);
    if (CMidiTrack* track = CurrentTrack()) {
      DrawMeasureRepeatSigns(p, m_mapDC, *track, band.intersected(upd));
      DrawProgramChangeMarkers(*this, p, m_mapDC, *track, band.intersected(upd));
    }
  }
  // The note area: the time selection, then the events.
  const QRect notes(KeybWidth, AxesWidth, rc.width() - KeybWidth, rc.height() - AxesWidth);
  if (notes.intersects(upd)) {
    p.setClipRect(notes.intersected(upd));
    CMidiTrack* track = CurrentTrack();
    if (doc->m_nSelStart < doc->m_nSelEnd && doc->m_nSelEnd != kNoTime && track && (track->m_wFlags & kTrackSelected)) {
      const int x0 = m_mapDC.LPtoDPX(doc->m_nSelStart) + 1, x1 = m_mapDC.LPtoDPX(doc->m_nSelEnd) + 1;
      p.fillRect(QRect(x0, AxesWidth, x1 - x0, rc.height() - AxesWidth), QColor(192, 192, 192));
    }
    DrawTrackEvents(p, logUpdate);
  }
  // The play-position line lies over everything it crosses.
  if (m_nPlayTime != kNoTime) {
    // The rectangle has been drawn afresh and lost its piece of the line, while the pieces outside
    // still stand. The inversion is therefore limited to the rectangle; a longer one would wipe
    // out the rest.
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

// Inverting with the same colour a second time restores the pixels, so one call draws the line and
// an identical call removes it. Both need the same time, mapping, top and bottom. A column outside
// the notes is skipped.
void CMidView::DrawPlayLine(int32_t time, int top, int bottom) {
  EnsurePicture();
  SetupMapping();
  const int x = m_mapDC.LPtoDPX(time);
  if (x < KeybWidth || x >= ClientRect().width()) return;
  QPainter p(&m_picture);
  p.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
  p.setPen(QPen(ColorFromRef(kPlayLineColor), 0));
  p.drawLine(x, top, x, bottom);
  update(QRect(x, top, 1, bottom - top + 1));
}

void CMidView::ShowPlayPosition(int32_t time) {
  CMidDoc* doc = GetMidDoc();
  if (!doc) return;
  SetupMapping();
  const QRect rc = ClientRect();
  const int32_t L = std::max<int32_t>(0, m_mapDC.DPtoLPX(KeybWidth)), R = m_mapDC.DPtoLPX(rc.right() + 1);
  const int32_t W = R - L;
  if (m_bPainting) return;
  // Lines already in the picture are painted there; what waits to be painted draws its own.
  PaintPending();
  if (time != kNoTime && (time < L || time > R)) {
    CSequencePlayback* playback = PlaybackOf(doc);
    // WindXOrg is the time at pixel ViewXOrg and L the time at the keyboard's edge, so their
    // difference puts the play time at the left edge of the notes. With both at 10000 and 8000
    // ticks shown, time 18500 turns to origin 18500. Scrubbing past the right edge takes W off, so
    // the origin is 10500 and 18500 lands at the right edge.
    int64_t org = int64_t(time) + WindXOrg - L;
    if (playback && playback->m_Player.m_bScrubbing && time > R) org -= W;
    org = std::max<int64_t>(org, doc->m_nTimeOrigin);
    // The song's end is moved out before UpdateHorzScroll reads it for the scroll range, so a page
    // reaching past the end can be shown. kMaxEventTime bounds the extension.
    if (doc->m_nTimeEnd < org + W) {
      doc->SetSongLength(int32_t(std::min<int64_t>(org + W, kMaxEventTime)), true, false, nullptr);
      doc->m_nTimeEnd = std::max<int32_t>(doc->m_nTimeEnd, int32_t(std::min<int64_t>(org + W, kMaxEventTime)));
    }
    SetWindXOrg(int32_t(org));
    UpdateHorzScroll(true);
    // The note area and ruler are painted anew, which removes the old line without inverting it.
    // The time must be cleared first, or OnDraw would draw that line into the new page.
    m_nPlayTime = kNoTime;
    Invalidate(QRect(QPoint(KeybWidth, 0), rc.bottomRight()));
    PaintPending();
    if (doc->m_bSyncViews) SyncOtherViews(kSyncScrolled);
  }
  // The old line is inverted away with the extent it was drawn with, and m_nPlayTime then names
  // the line that is in the picture now.
  if (m_nPlayTime != kNoTime) {
    DrawPlayLine(m_nPlayTime, rc.top(), rc.bottom());
    m_nPlayTime = kNoTime;
  }
  if (time != kNoTime) {
    DrawPlayLine(time, rc.top(), rc.bottom());
    m_nPlayTime = time;
  }
}

void CMidView::SyncOtherViews(long code) {
  CMidDoc* doc = GetMidDoc();
  if (!doc) return;
  // The hint's fields are borrowed to carry the horizontal mapping, so a receiver has to read them
  // in this same assignment. The vertical mapping is not sent.
  CMidUpdateHint hint;
  hint.m_nTrack = kNoTrack;
  hint.m_nData = WindXOrg;
  hint.m_nOldLength = WindXExt;
  hint.m_nNewLength = ViewXOrg;
  hint.m_nEndTime = ViewXExt;
  hint.m_nSlot = KeybWidth;
  hint.m_pCurve = this;  // marks the record as a horizontal mapping
  doc->UpdateViews(AsObserver(), code, &hint);
}

}  // namespace vuvoze
