/*
 * Connects the playback system to the timing library, the main frame and the stored options.
 * Timing messages arrive in OnTimingMessage, are posted to the frame when there is one, and come
 * back through OnFrameTimerMessage, which passes them to the system and then tidies the status
 * bar. The object is also the host that creates the step-time keypad and routes its clicks to the
 * view being recorded into.
 */
#include "app/program_playback.h"

#include <QGuiApplication>
#include <QScreen>

#include <QKeyEvent>

#include "app/app.h"
#include "app/main_bars.h"
#include "app/mainframe.h"
#include "app/modal_pause.h"
#include "app/settings.h"
#include "midi/mid_doc.h"
#include "platform/core/messages.h"
#include "platform/core/resources.h"
#include "playback/sequence_playback.h"
#include "playback/step_keyboard_wnd.h"

namespace vuvoze {
namespace {

constexpr uint32_t kIdsSilentPlayback = 24679;  // "Playing silently: %1."
constexpr uint32_t kIdsReady = 57345;           // the status bar's idle text
constexpr uint32_t kAppStepWindowBit = 0x80;

}  // namespace

// The stored thru option is copied to both the inputs and the playback settings, the same two
// places SetMidiThru keeps in step. The modal pause refers to m_system, so it must stay declared
// after it, to be built later and destroyed sooner.
CProgramPlayback::CProgramPlayback(CTimingLibrary& timing)
    : m_timing(timing), m_system(timing), m_pModalPause(std::make_unique<CModalPause>(m_system)) {
  m_timing.SetNotice(this);
  m_system.SetStepTimeWindowHost(this);
  m_system.Inputs().SetMidiThru(IsMidiThruOn());
  m_system.Settings().thru = IsMidiThruOn();
}

// The timing library is only referenced and can outlive this object, so its pointers back here are
// taken out before the members go.
CProgramPlayback::~CProgramPlayback() {
  m_system.SetStepTimeWindowHost(nullptr);
  m_timing.SetNotice(nullptr);
  m_timing.ForgetListener(this);
}

void CProgramPlayback::SetFrame(CMainFrame* frame) {
  m_pFrame = frame;
  m_system.SetNotifyWindow(frame ? this : nullptr);
}

void CProgramPlayback::AttachTo(CMidDoc& doc) { CSequencePlayback::Attach(doc, m_system); }

void CProgramPlayback::SetMidiThru(bool on) {
  uint32_t bits = g_AppSettings.Dword(kAppShowBits);
  // Only the thru bit changes; the same word also holds other options, such as the step window's.
  g_AppSettings.SetDword(kAppShowBits, on ? bits | kAppMidiThru : bits & ~kAppMidiThru);
  m_system.Inputs().SetMidiThru(on);
  m_system.Settings().thru = on;
}

bool CProgramPlayback::IsMidiThruOn() const { return (g_AppSettings.Dword(kAppShowBits) & kAppMidiThru) != 0; }

void CProgramPlayback::OnTimingMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  // As Qt events through the frame, so that a handler never runs inside another.
  if (m_pFrame)
    PostMessage(m_pFrame, message, wParam, lParam);
  else
    m_system.OnTimerMessage(message, wParam, lParam);
}

intptr_t CProgramPlayback::OnFrameTimerMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  // The system handles the message first, so the busy test below sees the state after it. The pane
  // is reset only if it still shows the silent note, so text written there since is not
  // overwritten.
  const intptr_t result = m_system.OnTimerMessage(message, wParam, lParam);
  CSequencePlayback* active = m_system.Active();
  CMainStatusBar* bar = m_pFrame ? m_pFrame->MainStatusBar() : nullptr;
  if (bar && !m_silentNote.empty() && !(active && active->IsBusy()) &&
      bar->GetPaneText(0).toStdString() == m_silentNote)
    bar->SetPaneText(0, QString::fromStdString(LoadString(kIdsReady)));
  return result;
}

void CProgramPlayback::OnSilentPlayback(const std::string& reason) {
  // The exact text is kept because OnFrameTimerMessage later compares the pane with it.
  m_silentNote = FormatString(kIdsSilentPlayback, {reason});
  ++m_nSilentNotes;
  if (m_pFrame && m_pFrame->MainStatusBar())
    m_pFrame->MainStatusBar()->SetPaneText(0, QString::fromStdString(m_silentNote));
}

// Gives null when the user has turned the keypad off. Otherwise the window is sized first, since
// its place is worked out from its size, the frame's central area in global coordinates and the
// screen's free area. Without a usable frame area the whole free area stands in for it.
std::unique_ptr<IStepTimeWindow> CProgramPlayback::CreateStepTimeWindow() {
  if (!(g_AppSettings.Dword(kAppShowBits) & kAppStepWindowBit)) return nullptr;
  auto* window = new CStepKeyboardWnd(m_pFrame);
  window->adjustSize();
  QRect client;
  if (m_pFrame) {
    QWidget* area = m_pFrame->centralWidget() ? m_pFrame->centralWidget() : m_pFrame;
    client = QRect(area->mapToGlobal(QPoint(0, 0)), area->size());
  }
  QScreen* screen = m_pFrame && m_pFrame->screen() ? m_pFrame->screen() : QGuiApplication::primaryScreen();
  QRect work = screen ? screen->availableGeometry() : QRect();
  if (!client.isValid()) client = work;
  window->move(StepKeyboardPlace(client, window->size(), work));
  // Keys typed while the window has the focus go where the program's keys go.
  window->SetKeyRouting([window](QEvent* e) {
    CNoteweaveApp* app = CNoteweaveApp::Get();
    return app && app->TranslateDialogKey(window, static_cast<QKeyEvent*>(e));
  });
  // A clicked key gives its command as the key would: to the sequence window while its
  // recorder records in step time.
  window->SetCommandRouting([this](int command) { return RouteStepCommand(command); });
  window->show();
  return std::make_unique<CStepKeyboardHandle>(window);
}

bool CProgramPlayback::RouteStepCommand(int command) {
  CSequencePlayback* seq = m_system.Active();
  if (!seq || !seq->m_Recorder.IsRunning() || !seq->m_Recorder.m_bStepTime) return false;
  // To the view the recording writes into, as the keypad's keys go, whichever window is active.
  const CMidiRecorder& recorder = seq->m_Recorder;
  // If the recording has no target, or its view is not a command target, the command goes through
  // the main frame instead.
  if (auto* view = recorder.m_bHasTarget ? dynamic_cast<CCmdTarget*>(recorder.m_Target.view) : nullptr)
    return view->OnCmdMsg(uint32_t(command), nullptr);
  return m_pFrame && m_pFrame->route(uint32_t(command));
}

// Clears the stored bit only: the next CreateStepTimeWindow gives null, but a window already up is
// not closed here.
void CProgramPlayback::SilenceStepTimeWindow() {
  g_AppSettings.SetDword(kAppShowBits, g_AppSettings.Dword(kAppShowBits) & ~kAppStepWindowBit);
}

}  // namespace vuvoze
