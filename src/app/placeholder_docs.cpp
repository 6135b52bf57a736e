/*
 * Shows a sequence, or one of its tracks, as a line of centred text, and lets the sequence
 * document steer the MDI frame around it. The frame operations look up the parent frame on each
 * call and pass over a missing one, so they can be called on a view that has no frame. Commands
 * for the document go through a forwarder that the view makes on demand.
 */
#include "app/placeholder_docs.h"

#include <QKeyEvent>
#include <QMdiArea>
#include <QPainter>
#include <QTimer>
#include <numeric>

#include "app/app.h"
#include "app/mainframe.h"
#include "app/sequence_commands.h"
#include "midi/mid_doc.h"
#include "platform/gfx/windows1252.h"

namespace vuvoze {
namespace {

constexpr int kTrackNameFlags = 7;  // "Track %2u : name"
constexpr size_t kTrackNameSize = 129;

}  // namespace

CPlaceholderView::CPlaceholderView(CDocTemplate& tmpl, CDocumentBase& doc, int kind)
    : CView(tmpl, doc), m_nKind(kind), m_nTrack(kNoTrack) {}

// The forwarder is made on the first request and then reused, hence the mutable member and the
// const_cast in a const method. A document that is not a sequence gets the base class's target.
CCmdTarget* CPlaceholderView::GetDocumentTarget() const {
  auto* doc = dynamic_cast<CMidDoc*>(GetDocument());
  if (!doc) return CView::GetDocumentTarget();
  if (!m_pCommands) m_pCommands = std::make_unique<CMidDocCommands>(*doc, const_cast<CPlaceholderView*>(this));
  return m_pCommands.get();
}

void CPlaceholderView::SetViewTrack(int track, int channelSlot) {
  m_nTrack = track;
  m_nChannelSlot = channelSlot;
  update();
}

QString CPlaceholderView::Caption() const {
  auto* doc = dynamic_cast<CMidDoc*>(GetDocument());
  if (!doc) return GetDocument() ? QString::fromStdString(GetDocument()->GetTitle()) : QString();
  // With no track chosen, or a track number the song does not have, the caption falls back to the
  // document title.
  const CMidiTrack* track = m_nTrack == kNoTrack ? nullptr : doc->m_Song.GetTrack(m_nTrack);
  if (!track) return QString::fromStdString(doc->GetTitle());
  std::string name = track->GetDisplayName(kTrackNameFlags, kTrackNameSize);
  int notes = std::accumulate(std::begin(track->m_aSlotCount), std::end(track->m_aSlotCount), 0);
  // tr() fills in the count before arg() inserts the name, so a "%n" inside a track name stays as
  // it is.
  return tr("%1\n%n note(s)", nullptr, notes).arg(FromWindows1252(name.data(), int(name.size())));
}

std::string CPlaceholderView::GetFrameText() const {
  CMDIChildWnd* frame = GetParentFrame();
  return frame ? frame->windowTitle().toStdString() : std::string();
}

void CPlaceholderView::SetFrameText(const std::string& text) {
  if (CMDIChildWnd* frame = GetParentFrame()) frame->setWindowTitle(QString::fromStdString(text));
}

void CPlaceholderView::MinimizeFrame() {
  if (CMDIChildWnd* frame = GetParentFrame()) frame->showMinimized();
}

void CPlaceholderView::ShowFrame() {
  if (CMDIChildWnd* frame = GetParentFrame()) frame->show();
}

void CPlaceholderView::MoveFrameToTopLeft() {
  if (CMDIChildWnd* frame = GetParentFrame()) frame->move(0, 0);
}

void CPlaceholderView::ActivateFrame() {
  CMDIChildWnd* frame = GetParentFrame();
  if (frame && frame->mdiArea()) frame->mdiArea()->setActiveSubWindow(frame);
  setFocus();
}

bool CPlaceholderView::IsFrameActive() const {
  CMDIChildWnd* frame = GetParentFrame();
  return frame && frame->mdiArea() && frame->mdiArea()->activeSubWindow() == frame;
}

// The frame is also the timer's context object, so if it is destroyed before the timer fires, the
// close is dropped.
void CPlaceholderView::DestroyFrame() {
  // Not inside the command that asked: the frame may be the one that runs it.
  if (CMDIChildWnd* frame = GetParentFrame()) QTimer::singleShot(0, frame, [frame] { frame->close(); });
}

void CPlaceholderView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().base());
  p.setPen(palette().text().color());
  p.drawText(rect(), Qt::AlignCenter, Caption());
}

// Only a plain space over a sequence is consumed here; with a modifier, another document or no
// main frame the key goes on to the base class.
void CPlaceholderView::keyPressEvent(QKeyEvent* e) {
  CNoteweaveApp* app = CNoteweaveApp::Get();
  if (e->key() == Qt::Key_Space && e->modifiers() == Qt::NoModifier && dynamic_cast<CMidDoc*>(GetDocument()) && app &&
      app->m_pMainFrame) {
    app->m_pMainFrame->route(ID_REALTIME_PLAY);
    return;
  }
  CView::keyPressEvent(e);
}

// The bits are tested in a fixed order, so a mask with both the score and the sequencer bit gives
// 1; a mask with none of the three gives 0.
uint32_t FrameMenuKind(uint32_t templateBit) {
  if (templateBit & kMaskScore) return 1;
  if (templateBit & kMaskSequencer) return 30;
  if (templateBit & kMaskImage) return 32;
  return 0;
}

}  // namespace vuvoze
