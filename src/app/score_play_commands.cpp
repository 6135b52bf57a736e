// The score window's commands on its sequence: Playback > Play and Stop (the score's own
// sequence plays, made from the score first when it never was, through the program's
// playback), Rewind, the play range, the mini console, the MIDI devices, Refresh MIDI, the
// four playback options, and the window that shows the sequence as a document of its own,
// which saves as a MIDI file.

#include <QMdiArea>
#include <bit>

#include "app/app.h"
#include "app/mainframe.h"
#include "app/program_playback.h"
#include "app/program_sequencer.h"
#include "app/score_view_services.h"
#include "app/sequence_commands.h"
#include "app/transport_bar.h"
#include "dialogs/play_range_dlg.h"
#include "document/emf_doc.h"
#include "editor/score_editor.h"
#include "editor/score_selection.h"
#include "midi/mid_doc.h"
#include "midi/midi_types.h"
#include "midi/play_range.h"
#include "platform/core/resources.h"
#include "platform/gui/doctemplate.h"
#include "platform/gui/frame.h"
#include "playback/current_sequence.h"
#include "playback/device_choice.h"
#include "playback/sequence_playback.h"
#include "playback/sequence_transport.h"
#include "scoremidi/score_midi_api.h"
#include "sequencer/mid_view.h"
#include "sequencer/midi_devices_dlg.h"
#include "store/row_guards.h"
#include "store/staff_scanners.h"
#include "store/store.h"
#include "store/store_limits.h"
#include "structure/score_dialogs.h"
#include "view/emf_view.h"
#include "view/view_environment.h"

namespace vuvoze {
namespace {

// A rebuild from the score's menu walks the sequence's own row of the score and shows the
// whole-score progress caption.
constexpr int kSequenceRow = 1;
constexpr int kWholeScoreCaption = 256;

// The playback options of the Playback menu: a toggle flips its option, a choice sets it.
struct OptionCommand {
  uint32_t id;
  uint32_t option;
  bool toggles;
  bool value;  // what a choice sets
};

constexpr OptionCommand kOptionCommands[] = {
    {32954, kOptionLockToTimeSignature, true, false},
    {32955, kOptionGraceBeforeBeat, false, false},  // grace notes on the beat
    {32956, kOptionGraceBeforeBeat, false, true},   // grace notes before the beat
    {32794, kOptionSwing, true, false},
    {32791, kOptionTrillsUp, false, true},
    {32792, kOptionTrillsUp, false, false},
};

const OptionCommand* FindOptionCommand(uint32_t id) {
  for (const OptionCommand& c : kOptionCommands)
    if (c.id == id) return &c;
  return nullptr;
}

constexpr uint32_t ID_SCORE_REWIND = 22441;
constexpr uint32_t ID_SCORE_STOP = 32870;
constexpr uint32_t ID_SCORE_PLAY = 32869;
constexpr uint32_t ID_SCORE_MIDI_DEVICES = 22433;
constexpr uint32_t ID_LOCK_TO_TIME_SIGNATURE = 32954;
// The console kind of the transport bar (the mini console).
constexpr int kMiniConsoleKind = 1;
constexpr int kConsoleKind = 0;

CSequencePlayback* PlaybackOf(CMidDoc* doc) { return doc ? CSequencePlayback::Of(*doc) : nullptr; }

// A voice's output or channel not set; the channel of thru that keeps the channel of the
// message played in.
constexpr int kNoOutput = 255;
constexpr int kThruOwnChannel = -1;

// The lowest device of a device mask (0 for none).
int LowestDevice(uint32_t mask) { return mask ? std::countr_zero(mask) : 0; }

// Playback > Play's text while the score plays, and otherwise; at most 16 characters shown.
constexpr uint32_t kStrPlay = 24614, kStrPause = 24615;
constexpr int kPlayTextChars = 16;

// The number of the first score-part's last measure (at least 1).
int LastMeasureOfFirstPart(CScoreEditor& ed) {
  ScoreHeader* h = ed.GetScore();
  CRowPosition keep(&ed, kWalkRow, true);
  LeaveToHeader(h, kWalkRow);
  if (!GoToPart(h, kWalkRow, 0)) return 1;
  CMeasureLocator here(&ed, kWalkRow);
  return std::max(here.LastMeasureOfPart(0), 1);
}

}  // namespace

struct ScoreSequenceCommands {
  using A = CNoteweaveApp;
  static constexpr CommandEntry<A> kTable[] = {
      {ID_SCORE_REWIND, ID_SCORE_REWIND, &A::OnScoreRewind, &A::OnUpdateScoreHasSequence},
      {ID_SCORE_MIDI_DEVICES, ID_SCORE_MIDI_DEVICES, &A::OnScoreMidiDevices, &A::OnUpdateScoreMidiDevices},
      {ID_STEP_TIME_RECORD, ID_STEP_TIME_RECORD, &A::OnScoreStepTimeRecord, &A::OnUpdateScoreStepTimeRecord},
      {ID_VIRTUAL_DRUM_KIT, ID_VIRTUAL_DRUM_KIT, &A::OnScoreDrumKit, &A::OnUpdateScoreDrumKit},
      {ID_DRUM_KIT_DEFINITION, ID_DRUM_KIT_DEFINITION, &A::OnScoreDrumKitDefinition, &A::OnUpdateScoreHasSequence},
      // The console of the score's own sequence, not of the one the transport bar drives.
      {ID_PLAYBACK_CONSOLE, ID_PLAYBACK_CONSOLE, &A::OnScoreConsole, &A::OnUpdateScoreConsole},
  };
};

bool CNoteweaveApp::OnScoreSequenceCmdMsg(uint32_t id, CCmdUI* ui) {
  return ActiveScore() && DispatchCommand<CNoteweaveApp>(this, ScoreSequenceCommands::kTable, id, ui);
}

CEMFDoc* CNoteweaveApp::ActiveScore() const {
  auto* score = dynamic_cast<CEMFDoc*>(GetActiveDocument());
  return score && score->GetScoreStore() && score->GetEditorHeader() ? score : nullptr;
}

CMidDoc* CNoteweaveApp::ActiveScoreSequence(bool make) {
  CEMFDoc* score = ActiveScore();
  if (!score || !m_pPlayback) return nullptr;
  CScoreStore* store = score->GetScoreStore();
  ScoreHeader* h = score->GetEditorHeader();
  CMidDoc* doc = ScoreMidi().GetScoreMidDoc(store, h, make);
  if (!doc || !make) return doc;
  ScoreMidi().BuildScoreMidiIfNeeded(store, h);
  if (!CSequencePlayback::Of(*doc)) m_pPlayback->AttachTo(*doc);
  return doc;
}

CMidDoc* CNoteweaveApp::ScoreSequenceOf(CEMFDoc& score) {
  return ScoreMidi().GetScoreMidDoc(score.GetScoreStore(), score.GetEditorHeader(), false);
}

void CNoteweaveApp::InstallScoreFollow() {
  CScoreViewEnvironment& env = ViewServices().Environment();
  env.ackFollowMessage = [this](CEMFDoc& score, uint32_t message) {
    if (CMidDoc* doc = ScoreSequenceOf(score)) doc->AckFollowMessage(message);
  };
  env.isSequenceIdle = [this](CEMFDoc& score) {
    CSequencePlayback* playback = PlaybackOf(ScoreSequenceOf(score));
    return !playback || !playback->IsBusy();
  };
  env.viewActivated = [this](CEMFDoc& score, QObject* view) { OnScoreViewActivated(score, view); };
  env.pauseSequence = [this](CEMFDoc& score) {
    CSequencePlayback* playback = PlaybackOf(ScoreSequenceOf(score));
    if (playback && playback->m_Player.IsPlaying()) playback->m_Player.Pause();
  };
  env.hoverStaff = [this](CEMFDoc& score, int device, int channel) {
    CMidDoc* doc = ScoreSequenceOf(score);
    if (!doc) return;
    // A staff without an output of its own: the score's first port, that is the first of the
    // devices its sequence plays on, and no channel of its own (thru keeps the channel of what
    // is played in, as before any hover).
    if (device == kNoOutput || channel == kNoOutput) {
      const CSequencePlayback* playback = PlaybackOf(doc);
      device = playback ? LowestDevice(playback->m_Player.m_dwOutputDevs) : 0;
      channel = kThruOwnChannel;
    }
    m_services.Thru().SetHover(*doc, device, channel);
  };
}

void CNoteweaveApp::OnScoreViewActivated(CEMFDoc& score, QObject* view) {
  if (!score.GetScoreStore() || !score.GetEditorHeader()) return;
  CMidDoc* doc = ScoreSequenceOf(score);
  // Only one sequence sounds: another score's playback or recording ends when the user turns
  // to this score.
  if (m_pPlayback) {
    CSequencePlayback* active = m_pPlayback->System().Active();
    if (active && &active->Doc() != doc && IsCurrentMidiActive(m_pPlayback->System())) {
      if (active->IsRecording())
        active->m_Recorder.StopRecord(false);
      else
        active->m_Player.Stop(true);
    }
  }
  if (doc) doc->m_hFollowWnd = view;
  // An open console shows the sequence of the score the user works in.
  CProgramSequencer& sequencer = m_services.Sequencer();
  if (sequencer.Console() && (!doc || !sequencer.ConsoleOf(*doc)) && m_pPlayback) {
    doc = ScoreMidi().GetScoreMidDoc(score.GetScoreStore(), score.GetEditorHeader(), true);
    if (!doc) return;
    ScoreMidi().BuildScoreMidiIfNeeded(score.GetScoreStore(), score.GetEditorHeader());
    if (!CSequencePlayback::Of(*doc)) m_pPlayback->AttachTo(*doc);
    doc->m_hFollowWnd = view;
    doc->m_bConsoleShown = true;
    sequencer.ShowPlaybackConsole(*doc, kConsoleKind, true, true, false);
  }
}

void CNoteweaveApp::OnScorePlayPause(uint32_t) {
  CMidDoc* doc = ActiveScoreSequence(true);
  CSequencePlayback* playback = doc ? CSequencePlayback::Of(*doc) : nullptr;
  if (!playback || playback->IsRecording()) return;
  // The first Play makes the sequence: the score's view in front receives what it plays.
  if (m_pMainFrame && m_pMainFrame->GetActiveView() && !doc->m_hFollowWnd)
    doc->m_hFollowWnd = m_pMainFrame->GetActiveView();
  // The transport bar drives the sequence the score plays: its Stop and Play/Pause (and the
  // space bar) act on it from now on.
  if (m_services.Sequencer().TransportDocument() != doc || !doc->m_bTransportShown) {
    doc->m_bTransportShown = true;
    m_services.Sequencer().ShowPlaybackConsole(*doc, kMiniConsoleKind, true, true, false);
  }
  CMidiPlayer& player = playback->m_Player;
  if (player.IsPlaying()) {
    player.Pause();
  } else if (player.IsPaused()) {
    player.Resume();
  } else {
    auto* score = dynamic_cast<CEMFDoc*>(GetActiveDocument());
    ScoreMidi().RefreshScoreMidiOutputs(score->GetScoreStore(), score->GetEditorHeader());
    player.Start(&doc->m_Song, 0, 1, false, false);
  }
}

void CNoteweaveApp::OnUpdateScorePlayPause(CCmdUI& ui) {
  // Any score window can play: its sequence is made on the first Play.
  ui.Enable(m_pPlayback && dynamic_cast<CEMFDoc*>(GetActiveDocument()) != nullptr);
  // The item says what it does now: Pause while the score's sequence plays or records.
  CSequencePlayback* playback = PlaybackOf(ActiveScoreSequence(false));
  const bool running = playback && playback->IsBusy() && !playback->m_Player.IsPaused();
  ui.SetText(QString::fromStdString(LoadString(running ? kStrPause : kStrPlay)).left(kPlayTextChars));
}

void CNoteweaveApp::OnScoreStop(uint32_t) {
  CMidDoc* doc = ActiveScoreSequence(false);
  CSequencePlayback* playback = doc ? CSequencePlayback::Of(*doc) : nullptr;
  if (!playback) return;
  if (playback->IsRecording())
    playback->m_Recorder.StopRecord(false);
  else
    playback->m_Player.Stop(true);
}

void CNoteweaveApp::OnUpdateScoreStop(CCmdUI& ui) {
  CMidDoc* doc = ActiveScoreSequence(false);
  CSequencePlayback* playback = doc ? CSequencePlayback::Of(*doc) : nullptr;
  ui.Enable(playback && playback->IsBusy());
}

void CNoteweaveApp::OnScoreRefreshMidi(uint32_t) {
  CEMFDoc* score = ActiveScore();
  if (!score) return;
  // Edits made by hand in the sequence's windows are not dropped without a question.
  if (CMidDoc* doc = ScoreMidi().GetScoreMidDoc(score->GetScoreStore(), score->GetEditorHeader(), true))
    doc->RefreshFromScore(true, true);
}

void CNoteweaveApp::OnUpdateScoreCommand(CCmdUI& ui) { ui.Enable(ActiveScore() != nullptr); }

void CNoteweaveApp::OnScorePlaybackOption(uint32_t id) {
  const OptionCommand* c = FindOptionCommand(id);
  if (!c) return;
  const bool value = c->toggles ? !ScoreMidi().GetPlaybackOption(c->option) : c->value;
  // The active score's sequence follows the new choice at once; others at their next rebuild.
  CEMFDoc* score = ActiveScore();
  ScoreHeader* h = score && ScoreMidi().GetScoreMidDoc(score->GetScoreStore(), score->GetEditorHeader(), false)
                       ? score->GetEditorHeader()
                       : nullptr;
  // A rebuild moves the measures in time: the play range keeps its measures.
  CMidDoc* doc = h ? ActiveScoreSequence(false) : nullptr;
  // A sequence edited by hand is rebuilt only when the user lets its edits go; the choice is
  // stored either way.
  if (doc && !doc->MayDropHandEdits(true)) h = nullptr, doc = nullptr;
  int first = 0, last = 0;
  if (doc && id == ID_LOCK_TO_TIME_SIGNATURE) PlayMeasuresOf(*doc, &first, &last);
  ScoreMidi().SetPlaybackOption(c->option, value, h, kSequenceRow, kWholeScoreCaption);
  if (doc && id == ID_LOCK_TO_TIME_SIGNATURE) SetPlayMeasures(*doc, first, last);
}

void CNoteweaveApp::OnUpdateScorePlaybackOption(CCmdUI& ui) {
  const OptionCommand* c = FindOptionCommand(ui.m_nID);
  ui.Enable(c != nullptr);
  if (!c) return;
  const bool on = ScoreMidi().GetPlaybackOption(c->option);
  ui.SetCheck(c->toggles ? on : on == c->value);
}

void CNoteweaveApp::OnMidiWindow(uint32_t id) {
  const int kind = int(id) - 33130;
  int track = kNoTrack;
  CMidDoc* doc = dynamic_cast<CMidDoc*>(GetActiveDocument());
  if (!doc) return;
  if (ISequenceView* view = doc->GetActiveMidiView()) track = view->GetViewTrack();
  if (kind == kViewEventList) {
    // From a view of every track (the overview), the lowest track selected there.
    uint8_t lowest = kNoTrack, highest = kNoTrack;
    if (track == kNoTrack && doc->m_Song.GetSelectedTrackRange(&lowest, &highest) > 0) track = lowest;
    if (track == kNoTrack || !doc->m_Song.GetTrack(track)) track = FirstTrackWithNotes(*doc);
    doc->OpenView(kViewEventList, track);
    return;
  }
  // A sequence has one overview and one karaoke window: an open one comes forward.
  if (ISequenceView* open = doc->FindView(kind, kNoTrack)) {
    open->ShowFrame();
    open->ActivateFrame();
    return;
  }
  doc->OpenView(kind, 0);
}

void CNoteweaveApp::OnUpdateMidiWindow(CCmdUI& ui) {
  ui.Enable(dynamic_cast<CMidDoc*>(GetActiveDocument()) != nullptr);
}

void CNoteweaveApp::OnScoreRewind(uint32_t) {
  // The score window goes back to the first page of its score-part, where the music starts
  // again.
  if (auto* view = m_pMainFrame ? dynamic_cast<CEMFView*>(m_pMainFrame->GetActiveView()) : nullptr)
    view->GoToTarget(kGoToPage, 1);
  if (CSequencePlayback* seq = PlaybackOf(ActiveScoreSequence(false))) CSequenceTransport(*seq).Rewind();
}

void CNoteweaveApp::OnUpdateScoreHasSequence(CCmdUI& ui) { ui.Enable(ActiveScoreSequence(false) != nullptr); }

// Step-time recording into the score's sequence: the step-time flag flips, then Record asks
// for the track (and, in step time, for its first program) as the sequence's Record does.
void CNoteweaveApp::OnScoreStepTimeRecord(uint32_t) {
  CSequencePlayback* seq = PlaybackOf(ActiveScoreSequence(true));
  if (!seq) return;
  CSequenceTransport transport(*seq);
  if (!transport.CanRecord()) return;
  seq->m_Recorder.SetStepTimeRecord(!seq->m_Recorder.m_bStepTime);
  transport.ToggleRecord(kCurrentTrack);
}

void CNoteweaveApp::OnUpdateScoreStepTimeRecord(CCmdUI& ui) {
  // A score whose sequence is not made yet is asked once the command has made it.
  CSequencePlayback* seq = PlaybackOf(ActiveScoreSequence(false));
  ui.Enable(m_pPlayback && ActiveScore() && (!seq || CSequenceTransport(*seq).CanRecord()));
  ui.SetCheck(seq && seq->m_Recorder.m_bStepTime ? 1 : 0);
}

void CNoteweaveApp::PlayMeasuresOf(const CMidDoc& doc, int* first, int* last) {
  const CMeasureMap& map = doc.m_MeasureMap;
  *first = 0;
  *last = 0;
  if (doc.m_nSelStart != kNoTime && doc.m_nSelStart > 0) {
    const int m = map.FindMeasure(doc.m_nSelStart);
    if (m >= 0) *first = m + 1;
  }
  if (doc.m_nSelEnd != kNoTime) {
    // The range ends with the measure whose end it is.
    const int m = map.FindMeasure(doc.m_nSelEnd - 1);
    if (m >= 0) *last = m + 1;
  }
  if (*last && !*first) *first = 1;
}

void CNoteweaveApp::OnScorePlayRange(uint32_t) {
  CEMFDoc* score = ActiveScore();
  CMidDoc* doc = ActiveScoreSequence(true);
  CSequencePlayback* seq = PlaybackOf(doc);
  if (!score || !seq) return;
  CScoreEditor* ed = score->GetScoreEditor();
  const int measures = LastMeasureOfFirstPart(*ed);
  int first = 0, last = 0;
  // Measures selected in the score are the range offered; else the range the sequence plays.
  if (const uint32_t selected = GetSelectedMeasureRange(*ed, kEditRow)) {
    first = std::clamp(int(selected & 0xFFFF), 1, measures);
    last = std::clamp(int(selected >> 16), first, measures);
  } else {
    PlayMeasuresOf(*doc, &first, &last);
    if (first && !last) last = measures;
  }
  // The dialog counts measures as the score shows them.
  CPlayRangeDlg dlg(ed->ToDisplayMeasure(1), ed->ToDisplayMeasure(measures), first ? ed->ToDisplayMeasure(first) : 0,
                    ed->ToDisplayMeasure(last), m_pMainFrame);
  dlg.m_bLoop = seq->m_Player.m_bLoop;
  if (dlg.DoModal() != IDC_OK) return;
  if (dlg.m_nMode == kPlayAllMode)
    SetPlayMeasures(*doc, 0, 0);
  else
    SetPlayMeasures(*doc, ed->FromDisplayMeasure(dlg.m_nFrom), ed->FromDisplayMeasure(dlg.m_nTo));
  seq->m_Player.m_bLoop = dlg.m_bLoop;
}

void CNoteweaveApp::OnScoreConsole(uint32_t) {
  CMidDoc* doc = ActiveScoreSequence(true);
  if (!doc) return;
  doc->m_bConsoleShown = !(doc->m_bConsoleShown && m_services.Sequencer().ConsoleOf(*doc));
  // Closing the console of a score's sequence never converts anything.
  m_services.Sequencer().ShowPlaybackConsole(*doc, kConsoleKind, doc->m_bConsoleShown, true, false);
}

void CNoteweaveApp::OnUpdateScoreConsole(CCmdUI& ui) {
  CMidDoc* doc = ActiveScoreSequence(false);
  ui.Enable(ActiveScore() != nullptr && m_pPlayback);
  ui.SetCheck(doc && m_services.Sequencer().ConsoleOf(*doc) ? 1 : 0);
}

void CNoteweaveApp::OnScoreMiniConsole(uint32_t) {
  CMidDoc* doc = ActiveScoreSequence(true);
  if (!doc) return;
  doc->m_bTransportShown = !MiniConsoleShown();
  m_services.Sequencer().ShowPlaybackConsole(*doc, kMiniConsoleKind, doc->m_bTransportShown, true, false);
  if (m_pMainFrame && m_pMainFrame->MiniConsole()) m_pMainFrame->MiniConsole()->setVisible(doc->m_bTransportShown);
}

void CNoteweaveApp::OnUpdateScoreMiniConsole(CCmdUI& ui) {
  ui.Enable(ActiveScore() != nullptr && m_pPlayback);
  ui.SetCheck(MiniConsoleShown() ? 1 : 0);
}

uint32_t CNoteweaveApp::ScoreCommandForTransport(uint32_t button) {
  // Rewind, Stop and Play of the score's Playback menu; Record stays the console's own.
  static constexpr std::pair<uint32_t, uint32_t> kScoreCommands[] = {
      {ID_TRANSPORT_REWIND, ID_SCORE_REWIND}, {ID_TRANSPORT_STOP, ID_SCORE_STOP}, {ID_TRANSPORT_PLAY, ID_SCORE_PLAY}};
  CEMFDoc* score = ActiveScore();
  if (!score) return 0;
  const CMidDoc* driven = m_services.Sequencer().TransportDocument();
  if (driven && driven == ScoreSequenceOf(*score)) return 0;
  for (const auto& [bar, command] : kScoreCommands)
    if (bar == button) return command;
  return 0;
}

// The mini console is one bar of the main frame: Playback > Mini Console is checked while
// the bar is shown, as View > Mini Console is.
bool CNoteweaveApp::MiniConsoleShown() const {
  return m_pMainFrame && m_pMainFrame->MiniConsole() && !m_pMainFrame->MiniConsole()->isHidden();
}

void CNoteweaveApp::OnScoreDrumKit(uint32_t) {
  CMidDoc* doc = ActiveScoreSequence(true);
  if (CSequencePlayback* seq = doc ? CSequencePlayback::Of(*doc) : nullptr) CSequenceCommands::ToggleDrumKit(*seq);
}

void CNoteweaveApp::OnUpdateScoreDrumKit(CCmdUI& ui) {
  CMidDoc* doc = ActiveScoreSequence(false);
  if (CSequencePlayback* seq = doc ? CSequencePlayback::Of(*doc) : nullptr) {
    CSequenceCommands::UpdateDrumKit(seq, ui);
    return;
  }
  // A score whose sequence (or its playback) is not made yet: the command makes them.
  ui.Enable(m_pPlayback && ActiveScore());
  ui.SetCheck(0);
}

void CNoteweaveApp::OnScoreDrumKitDefinition(uint32_t) {
  CMidDoc* doc = ActiveScoreSequence(true);
  if (CSequencePlayback* seq = doc ? CSequencePlayback::Of(*doc) : nullptr)
    CSequenceCommands::EditDrumKit(*seq, m_pMainFrame);
}

bool CNoteweaveApp::ChooseMidiDevices(CMidDoc& doc) {
  CSequencePlayback* seq = PlaybackOf(&doc);
  if (!seq || !CanChangeMidiDevices(*seq)) return false;
  CTimingLibrary& timing = seq->Timing();
  std::vector<std::string> outputs, inputs;
  for (int i = 0; i < timing.CountOutputDevices(); ++i) outputs.push_back(timing.OutputDeviceName(i));
  for (int i = 0; i < seq->System().Inputs().CountDevices(); ++i) inputs.push_back(timing.InputDeviceName(i));
  CMidiDevicesDlg dlg(std::move(outputs), std::move(inputs), seq->m_Player.m_dwOutputDevs,
                      seq->m_Recorder.m_dwInputDevs, m_pMainFrame);
  if (dlg.DoModal() != IDC_OK) return false;
  ApplyMidiDevices(*seq, dlg.InputMask(), dlg.OutputMask());
  m_services.Thru().Follow(&doc);
  return true;
}

void CNoteweaveApp::OnScoreMidiDevices(uint32_t) {
  if (CMidDoc* doc = ActiveScoreSequence(true)) ChooseMidiDevices(*doc);
}

void CNoteweaveApp::OnUpdateScoreMidiDevices(CCmdUI& ui) {
  // A score without a sequence yet gets one when the command runs.
  CSequencePlayback* seq = PlaybackOf(ActiveScoreSequence(false));
  ui.Enable(m_pPlayback && (!seq || CanChangeMidiDevices(*seq)));
}

}  // namespace vuvoze
