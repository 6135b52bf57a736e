/*
 * Carries out what a sequence document asks of the program around it: opening views, running
 * dialogs, showing the playback console and transport bar, and reaching the playback engines.
 * Engine calls look up the playback attached to the document and do nothing when it has none.
 * There is at most one console, tied to one document, and notifications for other documents do not
 * reach it. The transport bar follows the active sequence, or else the one last given to it.
 * Dialogs work on a copy of the caller's values and write back only on OK.
 */
#include "app/program_sequencer.h"

#include <QTimer>

#include "app/app.h"
#include "app/mainframe.h"
#include "app/placeholder_docs.h"
#include "app/settings.h"
#include "app/transport_bar.h"
#include "dialogs/play_range_dlg.h"
#include "document/emf_doc.h"
#include "midi/mid_doc.h"
#include "platform/gui/doctemplate.h"
#include "platform/gui/frame.h"
#include "playback/playback_console.h"
#include "playback/sequence_playback.h"
#include "playback/sequence_transport.h"
#include "playback/track_strip_panel.h"
#include "sequencer/edit_dialogs.h"
#include "sequencer/event_list.h"
#include "sequencer/file_settings_dlg.h"
#include "sequencer/instrument_settings_dlg.h"
#include "sequencer/measure_settings_dlg.h"
#include "sequencer/mid_frames.h"
#include "sequencer/mid_view.h"
#include "sequencer/new_view_dlg.h"
#include "sequencer/program_change_dlg.h"
#include "sequencer/track_properties_dlg.h"
#include "structure/score_dialogs.h"

namespace vuvoze {
namespace {

// The kind that ShowPlaybackConsole sends to the transport bar; any other value means the console
// window.
constexpr int kTransportBarKind = 1;
// Options > Instrument Settings... and View > Convert MIDI to VEZ.
constexpr uint32_t kInstrumentSettingsCommand = 22468;
constexpr uint32_t kConvertMidiToVezCommand = 32890;
// The application's source flags: the score comes from a console that closed.
constexpr uint32_t kFlagConvertedFromConsole = 0x80;

// Null until the application has a main frame with the bar, so callers must test it.
CTransportBar* TransportBar() {
  CNoteweaveApp* app = CNoteweaveApp::Get();
  CMainFrame* frame = app ? app->m_pMainFrame : nullptr;
  return frame ? frame->MiniConsole() : nullptr;
}

}  // namespace

// Compares addresses only and never reads through doc, so it can be asked about a pointer whose
// document may already be gone.
bool CProgramSequencer::IsOpen(const CMidDoc* doc) {
  if (!doc) return false;
  for (const CDocumentBase* open : documents::All())
    if (open == doc) return true;
  return false;
}

void CProgramSequencer::MidiMessage(CMidDoc& doc, uint32_t message, uint32_t value) {
  if (CSequencePlayback* playback = CSequencePlayback::Of(doc)) playback->Timing().MidiMessage(message, value);
}

// The transport bar is refreshed for a state change only, while the console, if it shows this
// document, receives every code.
void CProgramSequencer::NotifyTransport(CMidDoc& doc, int code, uint32_t value) {
  if (code == kNotifyState) ShowTransportState(doc);
  if (CPlaybackConsoleDlg* console = ConsoleOf(doc)) console->NotifyTransport(code, value);
}

// The strips live in the console's panel, which can be missing even when the console exists, so
// both are tested.
void CProgramSequencer::NotifyTrackStrips(CMidDoc& doc, int code, int track, int channel) {
  if (CPlaybackConsoleDlg* console = ConsoleOf(doc); console && console->Panel())
    console->Panel()->NotifyStrips(code, track, channel);
}

void CProgramSequencer::RefreshTrackStrips(CMidDoc& doc, uint16_t key, int firstKind, int lastKind) {
  if (CPlaybackConsoleDlg* console = ConsoleOf(doc); console && console->Panel())
    console->Panel()->RefreshStrips(key, firstKind, lastKind);
}

void CProgramSequencer::RefreshConsoleTempo(CMidDoc& doc) {
  if (CPlaybackConsoleDlg* console = ConsoleOf(doc)) console->UpdateTempo();
}

void CProgramSequencer::UpdateConsolePosition(CMidDoc& doc) {
  if (CPlaybackConsoleDlg* console = ConsoleOf(doc)) console->UpdatePosition();
}

// The mode is the low two bits of the byte, 0 to 3: a byte of 6 gives mode 2.
int CProgramSequencer::ScoreColorMode() { return g_VezViewSettings.Byte(0) & 3; }

std::optional<uint32_t> CProgramSequencer::ChooseColor(uint32_t start) { return ScoreDialogs().ChooseColor(start); }

CPlaybackConsoleDlg* CProgramSequencer::Console() const { return m_pConsole.data(); }

// A null window is refused first; otherwise it would match the null pointer of a console that is
// not open.
bool CProgramSequencer::IsConsoleWindow(const QWidget* window) const { return window && window == m_pConsole.data(); }

// Null also when the console is open for another document. The notifications above rely on this to
// keep one sequence's changes out of another's console.
CPlaybackConsoleDlg* CProgramSequencer::ConsoleOf(const CMidDoc& doc) const {
  CPlaybackConsoleDlg* console = m_pConsole.data();
  return console && &console->Doc() == &doc ? console : nullptr;
}

void CProgramSequencer::StopEngines(CMidDoc& doc) {
  if (CSequencePlayback* playback = CSequencePlayback::Of(doc)) CSequenceTransport(*playback).StopPlay();
}

void CProgramSequencer::AuditionNote(CMidDoc& doc, const CMidiNote& on) {
  if (CSequencePlayback* playback = CSequencePlayback::Of(doc)) playback->m_Player.AuditionNote(on);
}

void CProgramSequencer::PrepareSongStart(CMidDoc& doc) {
  if (CSequencePlayback* playback = CSequencePlayback::Of(doc)) CSequenceTransport(*playback).PrepareSongStart();
}

// True only while the recorder is running in step time; the step-time flag alone is not enough.
bool CProgramSequencer::IsStepRecording(CMidDoc& doc) {
  CSequencePlayback* playback = CSequencePlayback::Of(doc);
  return playback && playback->m_Recorder.IsRunning() && playback->m_Recorder.m_bStepTime;
}

void CProgramSequencer::SetStepPosition(CMidDoc& doc, int32_t time) {
  if (CSequencePlayback* playback = CSequencePlayback::Of(doc)) playback->m_Recorder.SetStepPosition(time);
}

int CProgramSequencer::CountOpenDocuments(uint32_t mask) {
  CNoteweaveApp* app = CNoteweaveApp::Get();
  return app ? app->CountOpenDocuments(mask) : 0;
}

// Picks a template for the frame, lets it build the frame, and hands back the view made inside.
// Null means there was no main frame, no template, or no frame or view came of it.
ISequenceView* CProgramSequencer::CreateView(CMidDoc& doc, int kind, bool visible) {
  CNoteweaveApp* app = CNoteweaveApp::Get();
  if (!app || !app->m_pMainFrame) return nullptr;
  // The new frame belongs to the template that already shows the sequence; a score's
  // sequence that no window shows yet (it belongs to no template) opens in the sequence
  // template's frames, as Window > MIDI Sequence opens it.
  CDocTemplate* owner = nullptr;
  // The document's observers need not be windows, so those that are not a CView are skipped and
  // the first real view decides.
  for (IDocumentObserver* observer : doc.Views())
    if (auto* view = dynamic_cast<CView*>(observer)) {
      owner = &view->GetTemplate();
      break;
    }
  if (!owner) owner = app->GetDocTemplate(kMaskMidiOverview);
  // A piano roll opens in the piano roll's frame, which holds the graphical controllers
  // under it.
  if (kind == kViewPianoRoll)
    if (CDocTemplate* roll = app->GetDocTemplate(kMaskPianoRoll)) owner = roll;
  // The karaoke view has its own frame and menu (text size, ball frequency).
  if (kind == kViewKaraoke)
    if (CDocTemplate* karaoke = app->GetDocTemplate(kMaskKaraoke)) owner = karaoke;
  if (!owner) return nullptr;
  // A kind the sequencer has no view for shows a placeholder.
  ISequenceView* made = nullptr;
  // CreateNewFrame gives back the frame, not the view, so the factory also leaves the view in
  // made, as the interface the caller needs.
  CMDIChildWnd* frame = owner->CreateNewFrame(doc, [&made, kind](CDocTemplate& t, CDocumentBase& d) -> CView* {
    CView* view = CreateSequencerView(t, d, kind);
    if (!view) view = new CPlaceholderView(t, d, kind);
    made = dynamic_cast<ISequenceView*>(view);
    return view;
  });
  if (!frame || !made) return nullptr;
  // A view that is not to be visible is minimized rather than hidden, so the user can still reach
  // its window.
  if (!visible) frame->showMinimized();
  return made;
}

// The choice is overwritten only after OK; on Cancel the caller's values stay as they were. The
// other dialog runners below keep the same rule.
bool CProgramSequencer::RunNewViewDialog(CMidDoc& doc, NewViewChoice& choice) {
  CNoteweaveApp* app = CNoteweaveApp::Get();
  CNewViewDlg dlg(doc, choice, app ? app->m_pMainFrame : nullptr);
  if (dlg.DoModal() != IDC_OK) return false;
  choice = dlg.Choice();
  return true;
}

// The active window counts only if it shows this very document and its view is a sequence view;
// otherwise the answer is null.
ISequenceView* CProgramSequencer::GetActiveMidiView(CMidDoc& doc) {
  CNoteweaveApp* app = CNoteweaveApp::Get();
  CMDIChildWnd* frame = app && app->m_pMainFrame ? app->m_pMainFrame->MDIGetActive() : nullptr;
  CView* view = frame ? frame->GetActiveView() : nullptr;
  if (!view || view->GetDocument() != &doc) return nullptr;
  return dynamic_cast<ISequenceView*>(view);
}

// The sequence holds only a key to its score. The open documents are searched for the score whose
// store is that same pointer, so a score that is not open gives null.
CDocumentBase* CProgramSequencer::GetScoreDocument(CMidDoc& doc) {
  if (!doc.m_pScoreKey) return nullptr;
  for (CDocumentBase* open : documents::All())
    if (auto* score = dynamic_cast<CEMFDoc*>(open); score && score->GetScoreStore() == doc.m_pScoreKey) return score;
  return nullptr;
}

void CProgramSequencer::ShowPlaybackConsole(CMidDoc& doc, int kind, bool show, bool enable, bool convertOnClose) {
  if (kind != kTransportBarKind) {
    ShowConsole(doc, show, enable, convertOnClose);
    return;
  }
  // Remembered before the state is shown, because ShowTransportState asks TransportDocument which
  // sequence the bar follows. Hiding clears the pointer only if it is this document's, so one
  // sequence cannot drop another's claim on the bar.
  if (show)
    m_pTransportDoc = &doc;
  else if (m_pTransportDoc == &doc)
    m_pTransportDoc = nullptr;
  if (CTransportBar* bar = TransportBar()) {
    bar->EnableButtons(show && enable);
    ShowTransportState(doc);
  }
}

// Hiding acts only on a console that shows this document. Showing reuses the console if it is
// already this document's and otherwise replaces it.
void CProgramSequencer::ShowConsole(CMidDoc& doc, bool show, bool enable, bool convertOnClose) {
  if (!show) {
    if (ConsoleOf(doc)) CloseConsole(convertOnClose);
    return;
  }
  // Moving the console to another sequence is not the user closing it, so the old sequence is not
  // converted to a score.
  if (m_pConsole && &m_pConsole->Doc() != &doc) CloseConsole(false);
  if (!m_pConsole) {
    CNoteweaveApp* app = CNoteweaveApp::Get();
    auto* console = new CPlaybackConsoleDlg(doc, app ? app->m_pMainFrame : nullptr);
    // The console must survive its own close event, since CloseConsole still reads its document
    // and then deletes it itself.
    console->setAttribute(Qt::WA_DeleteOnClose, false);
    // Where the console stood last time: x in the low 16 bits, y in the high 16 bits.
    const uint32_t place = g_AppSettings.Dword(kAppConsolePos);
    // The int16_t casts bring back the sign, which a position left of or above the main screen
    // needs: 0x0064FFF6 gives x = -10 and y = 100.
    console->move(int16_t(place & 0xFFFF), int16_t(place >> 16));
    // Packs the position the way it is read above. Going through uint16_t keeps a negative x
    // inside its own half: -10 becomes 0xFFF6, where a direct widening would set all the high bits
    // and spoil y.
    console->onMoved = [](QPoint p) {
      g_AppSettings.SetDword(kAppConsolePos, uint32_t(uint16_t(int16_t(p.x()))) | uint32_t(uint16_t(int16_t(p.y())))
                                                                                      << 16);
    };
    console->onClosed = [this](bool convert) {
      // After the handler that closed it has returned.
      QTimer::singleShot(0, [this, convert] { CloseConsole(convert); });
    };
    console->onInstrumentSettings = [] {
      CNoteweaveApp* a = CNoteweaveApp::Get();
      if (a && a->m_pMainFrame) a->m_pMainFrame->route(kInstrumentSettingsCommand);
    };
    m_pConsole = console;
    console->Create();
  }
  // Without enable the console exists and receives notifications, but it is not shown or raised
  // here.
  if (enable) {
    m_pConsole->show();
    m_pConsole->raise();
  }
}

// Does nothing when no console is open, so a delayed close that comes after another one is
// harmless.
void CProgramSequencer::CloseConsole(bool convertOnClose) {
  CPlaybackConsoleDlg* console = m_pConsole.data();
  if (!console) return;
  CMidDoc& doc = console->Doc();
  doc.m_bConsoleShown = false;
  // Cleared before the rest, so that whatever runs from here on, the conversion command included,
  // finds no console. The window is deleted later because its own events may still be under way.
  m_pConsole = nullptr;
  console->hide();
  console->deleteLater();
  // A sequence without a score becomes one when its console closes.
  if (convertOnClose && IsOpen(&doc) && !doc.GetScoreDocument()) {
    CNoteweaveApp* app = CNoteweaveApp::Get();
    if (app && app->m_pMainFrame) {
      // Set before the command is routed, so its handler can tell that the score comes from a
      // closed console.
      app->m_dwFlags |= kFlagConvertedFromConsole;
      app->m_pMainFrame->route(kConvertMidiToVezCommand);
    }
  }
}

void CProgramSequencer::PostScoreCommand(CDocumentBase& score, uint32_t command) {
  // To the score's own window (the document's first observer can be another, a pane or a
  // sequence's view).
  CView* view = nullptr;
  for (IDocumentObserver* observer : score.Views())
    if (auto* v = dynamic_cast<CView*>(observer); v && (v->KindBit() & kMaskScore)) {
      view = v;
      break;
    }
  // A score without a window of its own gets no command. The timer below is tied to the view, so
  // the command is also dropped if the view is destroyed before it runs.
  if (!view) return;
  // Later, as a posted command: the score's play command must not run inside this one.
  QTimer::singleShot(0, view, [view, command] { view->OnCmdMsg(command, nullptr); });
}

bool CProgramSequencer::SaveSequenceAs(CMidDoc& doc) { return SaveDocument(doc, true); }

bool CProgramSequencer::RunFileSettingsDialog(CMidDoc&, FileSettingsValues& values) {
  CNoteweaveApp* app = CNoteweaveApp::Get();
  CFileSettingsDlg dlg(values, app ? app->m_pMainFrame : nullptr);
  if (dlg.DoModal() != IDC_OK) return false;
  values = dlg.Values();
  return true;
}

bool CProgramSequencer::RunProgramChangeDialog(CMidDoc& doc, ProgramChangeValues& values) {
  CNoteweaveApp* app = CNoteweaveApp::Get();
  CProgramChangeDlg dlg(doc, values, app ? app->m_pMainFrame : nullptr);
  if (dlg.DoModal() != IDC_OK) return false;
  values = dlg.Values();
  return true;
}

bool CProgramSequencer::RunPasteSpecialDialog(CMidDoc& doc, PasteSpecialValues& values) {
  CNoteweaveApp* app = CNoteweaveApp::Get();
  CPasteSpecialDlg dlg(doc, values, app ? app->m_pMainFrame : nullptr);
  if (dlg.DoModal() != IDC_OK) return false;
  values = dlg.Values();
  return true;
}

bool CProgramSequencer::RunSelectDialog(CMidDoc& doc, SelectValues& values) {
  CNoteweaveApp* app = CNoteweaveApp::Get();
  CSelectDlg dlg(doc, values, app ? app->m_pMainFrame : nullptr);
  if (dlg.DoModal() != IDC_OK) return false;
  values = dlg.Values();
  return true;
}

bool CProgramSequencer::RunVelocityDurationDialog(CMidDoc&, VelocityDurationValues& values) {
  CNoteweaveApp* app = CNoteweaveApp::Get();
  CVelocityDurationDlg dlg(values, app ? app->m_pMainFrame : nullptr);
  if (dlg.DoModal() != IDC_OK) return false;
  values = dlg.Values();
  return true;
}

bool CProgramSequencer::RunTrackPropertiesDialog(CMidDoc& doc, TrackPropertiesValues& values) {
  CNoteweaveApp* app = CNoteweaveApp::Get();
  // The track cannot be deleted while the sequence plays or records.
  CSequencePlayback* playback = CSequencePlayback::Of(doc);
  // A document without playback counts as idle.
  const bool busy = playback && (playback->m_Player.IsPlaying() || playback->m_Recorder.IsRunning());
  CTrackPropertiesDlg dlg(values, doc.GetFileFormat() == 0, busy, app ? app->m_pMainFrame : nullptr);
  if (dlg.DoModal() != IDC_OK) return false;
  values = dlg.Values();
  return true;
}

bool CProgramSequencer::RunInstrumentSettingsDialog(CMidDoc& doc, InstrumentSettingsValues& values) {
  CNoteweaveApp* app = CNoteweaveApp::Get();
  // The instrument names come from the document's own environment, not from a global table.
  CInstrumentSettingsDlg dlg(values, doc.Env().Names, app ? app->m_pMainFrame : nullptr);
  if (dlg.DoModal() != IDC_OK) return false;
  values = dlg.Values();
  return true;
}

bool CProgramSequencer::RunMeasureSettingsDialog(CMidDoc&, MeasureSettingsValues& values) {
  CNoteweaveApp* app = CNoteweaveApp::Get();
  CMeasureSettingsDlg dlg(values, app ? app->m_pMainFrame : nullptr);
  if (dlg.DoModal() != IDC_OK) return false;
  values = dlg.Values();
  return true;
}

// The dialog counts measures as the score prints them, while the values count without the offset.
// With an offset of 1, measures 0 to 9 are offered as 1 to 10, and a choice of 3 to 5 comes back
// as 2 to 4. Without a linked score and editor the offset is 0 and the numbers pass unchanged.
bool CProgramSequencer::RunPlayRangeDialog(CMidDoc& doc, PlayRangeValues& values) {
  CNoteweaveApp* app = CNoteweaveApp::Get();
  // The measures as the linked score numbers them (its measure-number offset).
  auto* score = dynamic_cast<CEMFDoc*>(doc.GetScoreDocument());
  CScoreEditor* editor = score ? score->GetScoreEditor() : nullptr;
  const int m0 = editor ? editor->ToDisplayMeasure(0) : 0;
  // When the whole piece is selected, both ends are passed as a plain 0 without the offset, in
  // place of a range.
  CPlayRangeDlg dlg(values.nFirst + m0, values.nLast + m0, values.bWhole ? 0 : values.nFrom + m0,
                    values.bWhole ? 0 : values.nTo + m0, app ? app->m_pMainFrame : nullptr);
  dlg.m_bLoop = values.bLoop;
  if (dlg.DoModal() != IDC_OK) return false;
  // The mode alone decides whether the whole piece plays; the two ends are written back in either
  // case.
  values.bWhole = dlg.m_nMode == kPlayAllMode;
  values.nFrom = dlg.m_nFrom - m0;
  values.nTo = dlg.m_nTo - m0;
  values.bLoop = dlg.m_bLoop;
  return true;
}

// An active sequence window wins. Otherwise it is the sequence last given to the bar, and IsOpen
// checks that pointer before it is used because the document may have closed since.
CMidDoc* CProgramSequencer::TransportDocument() const {
  CNoteweaveApp* app = CNoteweaveApp::Get();
  if (app)
    if (auto* active = dynamic_cast<CMidDoc*>(app->GetActiveDocument())) return active;
  return IsOpen(m_pTransportDoc) ? const_cast<CMidDoc*>(m_pTransportDoc) : nullptr;
}

// Ignored unless doc is the sequence the bar follows, so one that plays in the background does not
// change the buttons.
void CProgramSequencer::ShowTransportState(CMidDoc& doc) {
  CTransportBar* bar = TransportBar();
  if (!bar || TransportDocument() != &doc) return;
  CSequencePlayback* playback = CSequencePlayback::Of(doc);
  if (!playback) return;
  const CMidiPlayer& player = playback->m_Player;
  const CMidiRecorder& recorder = playback->m_Recorder;
  bool running = player.IsPlaying() || recorder.IsRunning();
  bool paused = player.IsPaused() || recorder.m_bPaused;
  // Running is tested before paused, so if both hold the first value is 2; paused alone gives 1
  // and stopped 0. The second value is 1 in both the running and the paused state, and the third
  // follows the document's record mode whether or not anything runs.
  bar->ShowTransportState(running ? 2 : paused ? 1 : 0, running || paused ? 1 : 0, doc.m_bRecordMode ? 1 : 0);
}

}  // namespace vuvoze
