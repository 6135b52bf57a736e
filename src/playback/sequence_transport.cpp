/*
 * Turns transport, option, record and step commands into calls on one sequence's player and
 * recorder. The document's m_bRecordMode and the engines' own state choose what a command does, so
 * the same Play command may start, pause, resume or record. ToggleRecord switches record mode and,
 * like RouteInputToView, stores the recorder's target, which StartRecording later uses or replaces
 * with the calling view's. RunViewCommand, ToggleOption and RunStepCommand repeat their enabled
 * test before acting and return false when it fails.
 */
#include "playback/sequence_transport.h"

#include <algorithm>
#include <iterator>

#include "midi/mid_doc.h"
#include "midi/sequence_views.h"
#include "midi/sequencer_hooks.h"
#include "platform/core/ui.h"
#include "playback/playback_system.h"
#include "playback/sequence_playback.h"
#include "playback/step_time_window.h"

namespace vuvoze {
namespace {

// The console kinds of ShowPlaybackConsole.
constexpr int kConsole = 0;
constexpr int kTransportBar = 1;
// The slot the virtual drum kit records into (MIDI channel 10).
constexpr int kDrumKitSlot = 10;
// The recorder's step unit: ticks a whole note divided by this.
constexpr uint32_t kStepDivisor = 96;
constexpr int kLastProgram = 127;

}  // namespace

CSequenceTransport::CSequenceTransport(CSequencePlayback& sequence) : m_seq(sequence), m_doc(sequence.Doc()) {}

// Asks IsPlaying, not IsIdle, so a player that is neither playing nor idle passes here although
// IsEngineBusy counts it as busy. Record mode without an input also counts as not idle, which
// keeps TogglePlay from starting anything.
bool CSequenceTransport::IsEngineIdle() const {
  const CMidiRecorder& recorder = m_seq.m_Recorder;
  if (m_seq.m_Player.IsPlaying() || recorder.IsRunning()) return false;
  return !(m_doc.m_bRecordMode && !recorder.HasInput());
}

bool CSequenceTransport::IsEngineBusy() const { return m_seq.IsBusy(); }

// Record mode alone is reason enough to stop, even with quiet engines, because Stop is what
// switches the mode off. Returns false when nothing had to be stopped.
bool StopSequenceEngines(CMidDoc& doc) {
  CSequencePlayback* playback = CSequencePlayback::Of(doc);
  if (!playback) return false;
  CSequenceTransport transport(*playback);
  if (!transport.IsEngineBusy() && !doc.m_bRecordMode) return false;
  transport.Stop();
  return true;
}

// Stays true while something runs because TogglePlay uses the same command to pause; it is false
// only in record mode without an input and with nothing running.
bool CSequenceTransport::CanPlay() const {
  return IsEngineIdle() || m_seq.m_Player.IsPlaying() || m_seq.m_Recorder.IsRunning();
}

bool CSequenceTransport::CanRecord() const { return m_seq.m_Recorder.HasInput() && CanArmDrumKit(); }

bool CSequenceTransport::CanArmDrumKit() const { return !m_seq.m_Player.IsPlaying() && !m_seq.m_Recorder.IsRunning(); }

int CSequenceTransport::FirstTicksPerSecond() const { return int(m_doc.m_MeasureMap.GetMeasure(0).m_nTicksPerSecond); }

void CSequenceTransport::NotifyState() { m_seq.Notify(kNotifyState); }

void CSequenceTransport::ShowConsoles() {
  ISequencerUi& ui = SequencerUi();
  ui.ShowPlaybackConsole(m_doc, kConsole, m_doc.m_bConsoleShown, true, false);
  ui.ShowPlaybackConsole(m_doc, kTransportBar, m_doc.m_bTransportShown, true, false);
}

// Stops the player first, then clears the document's play position through kNoTime; the 1 keeps
// the period message from being re-armed. Resetting the track to -1 lets the next start play all
// tracks unless it picks one again.
void CSequenceTransport::StopPlay() {
  CMidiPlayer& player = m_seq.m_Player;
  player.Stop(true);
  m_seq.ShowPlayTime(1, kNoTime);
  player.m_nPlayTrack = -1;
}

// In a running step-time recording only the step position goes back to 0 and the recording
// continues. Otherwise both engines are stopped and the player is started in its locate-only form,
// which places it without playing.
void CSequenceTransport::Rewind() {
  CMidiPlayer& player = m_seq.m_Player;
  CMidiRecorder& recorder = m_seq.m_Recorder;
  if (recorder.IsRunning() && recorder.m_bStepTime) {
    recorder.SetStepPosition(0);
    return;
  }
  if (!player.IsIdle()) {
    player.Stop(true);
    m_seq.ShowPlayTime(1, kNoTime);
  }
  if (recorder.m_hInBuffer || recorder.m_bPaused) recorder.StopRecord(false);
  // ShowPlayTime clears this only when the player was busy; with an idle player an old position
  // would otherwise survive the rewind.
  m_doc.m_nPlayTime = kNoTime;
  player.Start(&m_doc.m_Song, FirstTicksPerSecond(), 1, true, false);
  ShowConsoles();
}

// Outside record mode a playing song pauses, an idle one is located at its position, and a paused
// one is stopped. In record mode a running recording pauses, and otherwise record mode itself is
// left.
void CSequenceTransport::PlayOrPause() {
  CMidiPlayer& player = m_seq.m_Player;
  CMidiRecorder& recorder = m_seq.m_Recorder;
  if (m_doc.m_bRecordMode) {
    if (recorder.IsRunning()) {
      recorder.PauseRecord();
      return;
    }
    recorder.CancelRecord();
    m_doc.m_bRecordMode = false;
    recorder.SetStepTimeRecord(false);
    NotifyState();
    m_doc.ApplyStatesAt(m_doc.m_nPlayTime == kNoTime ? 0 : m_doc.m_nPlayTime);
    return;
  }
  if (player.IsPlaying()) {
    player.Pause();
  } else if (player.IsIdle()) {
    player.Start(&m_doc.m_Song, FirstTicksPerSecond(), 1, true, false);
  } else {
    StopPlay();
    m_doc.ApplyStatesAt(kNoTime);
  }
}

// Record mode decides which engine is stopped, so it is read before it is cleared. NotifyState
// comes last, so that listeners see the finished state.
void CSequenceTransport::Stop() {
  CMidiRecorder& recorder = m_seq.m_Recorder;
  if (m_doc.m_bRecordMode) {
    recorder.StopRecord(false);
    m_doc.m_bRecordMode = false;
    recorder.SetStepTimeRecord(false);
  } else {
    StopPlay();
  }
  NotifyState();
}

// Switching on places an idle player at the song position without playing; switching off stops a
// player only if it is paused, so music that is sounding goes on. An open recording is left alone
// both ways.
void CSequenceTransport::ToggleShuttle() {
  m_doc.m_bShuttle = !m_doc.m_bShuttle;
  CMidiPlayer& player = m_seq.m_Player;
  bool recording = m_seq.m_Recorder.m_hInBuffer != 0;
  if (m_doc.m_bShuttle && player.IsIdle() && !recording)
    player.Start(&m_doc.m_Song, FirstTicksPerSecond(), 1, true, false);
  else if (!m_doc.m_bShuttle && player.IsPaused() && !recording)
    StopPlay();
}

namespace {

// The one track Play plays with Play Track on: the view's; every track for the views of the
// whole song (overview, karaoke).
int PlayTrackOf(const CMidiPlayer& player, ISequenceView* view) {
  if (!player.m_bPlayTrack || !view || view->GetViewTrack() == kNoTrack) return -1;
  return view->GetViewTrack();
}

}  // namespace

void CSequenceTransport::StartPlay(ISequenceView* view, bool locateOnly, bool recordStart, bool refreshFirst) {
  CMidiPlayer& player = m_seq.m_Player;
  player.m_nPlayTrack = PlayTrackOf(player, view);
  // Refreshed before the lyric tables are built, so that tables and player work on the same song.
  // A start for recording or an open input buffer skips it.
  if (m_doc.m_pLinkedScore && !recordStart && !m_seq.m_Recorder.m_hInBuffer && refreshFirst)
    m_doc.RefreshFromScore(true, true);
  // The karaoke view follows the lyrics as they are now.
  m_doc.BuildLyricTables();
  player.Start(&m_doc.m_Song, FirstTicksPerSecond(), 1, locateOnly, recordStart);
}

bool CSequenceTransport::RouteInputToView(ISequenceView& view) {
  CMidiRecorder& recorder = m_seq.m_Recorder;
  if (view.GetViewKind() != kViewPianoRoll || view.GetViewTrack() == kNoTrack) return false;
  // The track armed for recording keeps the input: looking at another track (a click into its
  // roll) must not move what is played into it. Its own view may choose another voice.
  if (HasArmedTrack() && recorder.m_Target.view != &view) return false;
  RecordTarget target;
  target.track = view.GetViewTrack();
  // Slots count from 1 and voices from 0: slot 3 becomes voice 2, and slot 0 is held at voice 0.
  target.voice = std::clamp(view.GetChannelSlot() - 1, 0, kSlotCount - 1);
  target.view = &view;
  recorder.m_Target = target;
  recorder.m_bHasTarget = true;
  return recorder.RouteInputToCurrentTrack();
}

bool CSequenceTransport::IsRecordingInto(const ISequenceView& view) const {
  const CMidiRecorder& recorder = m_seq.m_Recorder;
  return m_doc.m_bRecordMode && recorder.m_bHasTarget && recorder.m_Target.view == &view;
}

// Stops before the recorder forgets the view, because IsRecordingInto compares the recorder's
// target with it and the recording would otherwise run on without its view.
void CSequenceTransport::ForgetView(const ISequenceView& view) {
  if (IsRecordingInto(view)) Stop();
  // The recorder holds its views as the observers RouteInputToView and StartRecording gave it.
  m_seq.m_Recorder.ForgetView(static_cast<const IDocumentObserver*>(&view));
}

bool CSequenceTransport::HasArmedTrack() const {
  const CMidiRecorder& recorder = m_seq.m_Recorder;
  return m_doc.m_bRecordMode && recorder.m_bHasTarget && !recorder.m_Target.overview &&
         recorder.m_Target.track != kNoTrack;
}

void CSequenceTransport::StartRecording(ISequenceView* view) {
  CMidiRecorder& recorder = m_seq.m_Recorder;
  if (HasArmedTrack()) {
    // Whichever window Play came from, the armed track records, and its window comes to the
    // front so that the user sees what lands there.
    if (auto* armed = dynamic_cast<ISequenceView*>(recorder.m_Target.view)) armed->ActivateFrame();
    // With no view a null target is passed below, so the armed target kept in the recorder is not
    // replaced by the window that called.
    view = nullptr;
  }
  RecordTarget target;
  if (view) {
    target.track = view->GetViewTrack();
    target.view = view;
    target.overview = view->GetViewKind() == kViewOverview;
    // The slot record mode chose for this track (the drum kit's channel 10) stays the one
    // recorded into.
    if (recorder.m_bHasTarget && recorder.m_Target.track == target.track) target.voice = recorder.m_Target.voice;
  }
  recorder.StartRecord(view ? &target : nullptr, &m_doc.m_Song, FirstTicksPerSecond(),
                       int(m_doc.m_nTicksPerWhole[1] / kStepDivisor), recorder.m_bSynchroStart, recorder.m_bStepTime);
}

// Starts or resumes but never pauses. Record mode with an input leads to the recorder; record mode
// without one falls through to plain playing.
void CSequenceTransport::PlayFromView(ISequenceView* view, bool refreshFirst) {
  ShowConsoles();
  CMidiPlayer& player = m_seq.m_Player;
  CMidiRecorder& recorder = m_seq.m_Recorder;
  bool recording = recorder.m_hInBuffer != 0;
  if (m_doc.m_bRecordMode && recorder.HasInput()) {
    if (recorder.m_bPaused)
      recorder.ResumeRecord();
    else if (!recording && !player.IsPlaying())
      StartRecording(view);
  } else if (player.IsPaused()) {
    player.Resume();
  } else if (player.IsIdle() && !recording) {
    StartPlay(view, false, false, refreshFirst);
  }
}

// Unlike PlayFromView, a second press pauses what is running. It also enters the recording branch
// on record mode alone, without asking for an input, and does not refresh the song from its score.
void CSequenceTransport::OnRealtimePlay(ISequenceView* view) {
  ShowConsoles();
  CMidiPlayer& player = m_seq.m_Player;
  CMidiRecorder& recorder = m_seq.m_Recorder;
  bool recording = recorder.m_hInBuffer != 0;
  if (m_doc.m_bRecordMode) {
    if (recorder.m_bPaused)
      recorder.ResumeRecord();
    else if (recorder.IsRunning())
      recorder.PauseRecord();
    else if (!player.IsPlaying())
      StartRecording(view);
  } else if (player.IsPaused()) {
    player.Resume();
  } else if (player.IsPlaying()) {
    player.Pause();
  } else if (!recording) {
    player.m_nPlayTrack = PlayTrackOf(player, view);
    m_doc.BuildLyricTables();
    player.Start(&m_doc.m_Song, FirstTicksPerSecond(), 1, false, false);
  }
}

void CSequenceTransport::TogglePlay(bool refreshFirst) {
  if (m_seq.m_Player.IsPlaying() || m_seq.m_Recorder.IsRunning())
    PlayOrPause();
  else if (IsEngineIdle())
    PlayFromView(nullptr, refreshFirst);
}

void CSequenceTransport::OnPlayFromScore() {
  if (CDocumentBase* score = m_doc.GetScoreDocument()) {
    SequencerUi().PostScoreCommand(*score, ID_PLAY_FROM_SCORE);
    return;
  }
  TogglePlay(false);
}

// Shows a message box when it fails, so it belongs in a command's execution and not in an enabled
// test; CanRecord answers silently.
bool CSequenceTransport::HasRecordInput() const {
  // The armed drum kit's keys are an input of their own.
  if (m_doc.m_DrumKeyMap.IsArmed() || m_seq.System().Inputs().CountDevices() > 0) return true;
  MessageBoxId(kIdsNoMidiInput, kMbOk | kMbIconStop);
  return false;
}

void CSequenceTransport::ToggleRecord(int track) {
  CMidiRecorder& recorder = m_seq.m_Recorder;
  // Both questions come before any engine is stopped, so a missing input or a cancelled dialog
  // leaves the playing song and record mode as they were.
  if (!m_doc.m_bRecordMode && !HasRecordInput()) return;
  if (!m_doc.m_bRecordMode && !m_doc.NewViewDialog(true, kViewPianoRoll, track)) {
    m_doc.m_DrumKeyMap.Disarm();
    return;
  }
  m_seq.m_Player.Stop(true);
  recorder.CancelRecord();
  m_doc.m_bRecordMode = !m_doc.m_bRecordMode;
  if (!m_doc.m_bRecordMode && recorder.m_bStepTime) recorder.SetStepTimeRecord(false);
  NotifyState();

  if (!m_doc.m_bRecordMode) {
    m_doc.m_DrumKeyMap.Disarm();
    return;
  }
  ISequenceView* view = m_doc.GetActiveMidiView();
  // Without a view on one definite track record mode stays on, but no target is set here and the
  // drum kit is disarmed.
  if (!view || view->GetViewTrack() == kCurrentTrack || view->IsControllerView() ||
      view->GetViewKind() == kViewOverview) {
    m_doc.m_DrumKeyMap.Disarm();
    return;
  }
  int viewTrack = view->GetViewTrack();
  bool linked = m_doc.m_pLinkedScore != nullptr;
  const bool drumKit = m_doc.m_DrumKeyMap.IsArmed();
  int slot = linked || drumKit ? m_doc.m_Song.ChooseRecordSlot(viewTrack, linked ? 1 : 0)
                               : m_doc.m_Song.ChooseRecordSlot(kCurrentTrack, 0);
  if (drumKit) slot = kDrumKitSlot;
  view->SetViewTrack(viewTrack, slot);
  RecordTarget target;
  target.track = viewTrack;
  target.voice = slot - 1;
  target.view = view;
  recorder.m_Target = target;
  recorder.m_bHasTarget = true;
  if (recorder.m_bStepTime) AskFirstProgram(viewTrack, slot);
}

// The dialog may change track and slot, so both are checked again, along with a program from 0 to
// 127. The program is sent to the channel only after the insert succeeded, so that what sounds
// matches what the track holds.
void CSequenceTransport::AskFirstProgram(int viewTrack, int slot) {
  ProgramChangeValues values;
  values.nTrack = viewTrack == kCurrentTrack ? 1 : viewTrack;
  values.nSlot = slot;
  if (!SequencerUi().RunProgramChangeDialog(m_doc, values)) return;
  CMidiTrack* track = m_doc.m_Song.GetTrack(values.nTrack);
  int index = values.nSlot - 1;
  if (!track || index < 0 || index >= kSlotCount || values.nProgram < 0 || values.nProgram > kLastProgram) return;
  uint8_t program = uint8_t(values.nProgram);
  if (!track->InsertProgramChange(index, values.nTime, program)) return;
  m_doc.SendProgram(track->m_aSlotKey[index], program);
}

void CSequenceTransport::ToggleVirtualDrumKit() {
  CDrumKeyMap& kit = m_doc.m_DrumKeyMap;
  if (m_doc.m_bRecordMode) {
    kit.Disarm();
  } else {
    kit.Arm(true, m_seq.m_Player.m_dwOutputDevs);
    // The kit's keys are the clock: an external one would stall them.
    m_seq.m_Player.m_bExternalTimer = false;
  }
  // The kit is armed before this call because HasRecordInput accepts it as an input and the slot
  // choice asks for it. ToggleRecord disarms it again when record mode does not come about or no
  // fitting view is active, which is what the next test finds out.
  ToggleRecord(kCurrentTrack);
  if (kit.IsArmed()) SequencerUi().ShowPlaybackConsole(m_doc, kConsole, true, true, false);
}

void CSequenceTransport::ToggleConsole(int kind) {
  if (kind != kConsole) return;
  m_doc.m_bConsoleShown = !m_doc.m_bConsoleShown;
  SequencerUi().ShowPlaybackConsole(m_doc, kConsole, m_doc.m_bConsoleShown, true, false);
}

bool CSequenceTransport::IsConsoleShown(int kind) const {
  return kind == kTransportBar ? m_doc.m_bTransportShown : m_doc.m_bConsoleShown;
}

// Runs the player's start and takes it down at once, leaving it idle. The play position is set
// aside so that the start does not begin from it, and is put back only after Stop.
void CSequenceTransport::PrepareSongStart() {
  CMidiPlayer& player = m_seq.m_Player;
  if (!player.IsIdle() || m_seq.m_Recorder.m_hInBuffer) return;
  int32_t position = m_doc.m_nPlayTime;
  m_doc.m_nPlayTime = kNoTime;
  player.Start(&m_doc.m_Song, int(m_doc.m_nTicksPerWhole[1] / kStepDivisor), 1, true, false);
  player.Stop(false);
  m_doc.m_nPlayTime = position;
  // The start announced a ready player; what stands now is an idle one.
  NotifyState();
}

namespace {

// The menu command whose option a second form switches; any other id stands for itself.
uint32_t MenuOption(uint32_t id) {
  switch (id) {
    case ID_VIEW_LOOP:
      return ID_REALTIME_LOOP;
    case ID_VIEW_SOLO:
      return ID_REALTIME_SOLO;
    case ID_VIEW_EXTERNAL_TIMER:
      return ID_REALTIME_EXTERNAL_TIMER;
    case ID_VIEW_SYNCHRO_START:
      return ID_REALTIME_SYNCHRO_START;
    case ID_VIEW_METRONOME:
      return ID_REALTIME_METRONOME;
    default:
      return id;
  }
}

}  // namespace

bool CSequenceTransport::IsOptionEnabled(uint32_t id) const {
  const CMidiRecorder& recorder = m_seq.m_Recorder;
  bool recording = recorder.m_hInBuffer != 0;
  bool playing = !m_seq.m_Player.IsIdle();
  bool quiet = !recording && !playing;
  switch (id) {
    case ID_REALTIME_EXTERNAL_TIMER:
      return m_doc.m_bRecordMode && quiet && !m_doc.m_DrumKeyMap.IsArmed();
    case ID_REALTIME_METRONOME:
      return m_doc.m_bRecordMode && quiet;
    case ID_REALTIME_SYNCHRO_START:
      return m_doc.m_bRecordMode && quiet && !m_seq.m_Player.m_bExternalTimer;
    case ID_REALTIME_SOLO:
      return !m_doc.m_bRecordMode && quiet;
    case ID_REALTIME_LOOP:
      // Allowed during playing, because ContinuePlayback reads the loop flag only when the
      // material ends.
      return !m_doc.m_bRecordMode && !recording;
    case ID_STEP_TIME_RECORD:
      return CanRecord();
    // The second forms ask nothing of record mode.
    case ID_VIEW_EXTERNAL_TIMER:
    case ID_VIEW_METRONOME:
    case ID_VIEW_SOLO:
      return quiet;
    case ID_VIEW_SYNCHRO_START:
      return quiet && !m_seq.m_Player.m_bExternalTimer;
    case ID_VIEW_LOOP:
      return !recording;
    default:
      return false;
  }
}

bool CSequenceTransport::IsOptionChecked(uint32_t id) const {
  const CMidiPlayer& player = m_seq.m_Player;
  const CMidiRecorder& recorder = m_seq.m_Recorder;
  switch (MenuOption(id)) {
    case ID_REALTIME_EXTERNAL_TIMER:
      return player.m_bExternalTimer;
    case ID_REALTIME_METRONOME:
      return recorder.m_bMetronome;
    case ID_REALTIME_SYNCHRO_START:
      return recorder.m_bSynchroStart;
    case ID_REALTIME_SOLO:
      return player.m_bPlayTrack;
    case ID_REALTIME_LOOP:
      return player.m_bLoop;
    case ID_STEP_TIME_RECORD:
      return recorder.m_bStepTime;
    default:
      return false;
  }
}

bool CSequenceTransport::ToggleOption(uint32_t id) {
  // Tested with the id as given, before MenuOption maps it, since a second form has looser
  // conditions than the option it stands for.
  if (!IsOptionEnabled(id)) return false;
  CMidiPlayer& player = m_seq.m_Player;
  CMidiRecorder& recorder = m_seq.m_Recorder;
  switch (MenuOption(id)) {
    case ID_REALTIME_EXTERNAL_TIMER:
      player.m_bExternalTimer = !player.m_bExternalTimer;
      break;
    case ID_REALTIME_METRONOME:
      recorder.m_bMetronome = !recorder.m_bMetronome;
      recorder.SetStepTimeRecord(false);
      break;
    case ID_REALTIME_SYNCHRO_START:
      recorder.m_bSynchroStart = !recorder.m_bSynchroStart;
      // A recording that waits for the first message has no count-in.
      if (recorder.m_bSynchroStart) m_seq.System().Settings().leadInMeasures = 0;
      break;
    case ID_REALTIME_SOLO:
      player.m_bPlayTrack = !player.m_bPlayTrack;
      break;
    case ID_REALTIME_LOOP:
      player.m_bLoop = !player.m_bLoop;
      break;
    case ID_STEP_TIME_RECORD:
      recorder.SetStepTimeRecord(!recorder.m_bStepTime);
      break;
    default:
      return false;
  }
  return true;
}

// The ID_REALTIME forms and step time are not in this list, so RunViewCommand refuses them
// although ToggleOption accepts them.
bool CSequenceTransport::IsViewCommand(uint32_t id) {
  switch (id) {
    case ID_VIEW_START_PLAY:
    case ID_VIEW_RESUME_PLAY:
    case ID_VIEW_PAUSE_PLAY:
    case ID_VIEW_STOP_PLAY:
    case ID_VIEW_LOOP:
    case ID_VIEW_SOLO:
    case ID_VIEW_START_RECORD:
    case ID_VIEW_STOP_RECORD:
    case ID_VIEW_EXTERNAL_TIMER:
    case ID_VIEW_SYNCHRO_START:
    case ID_VIEW_METRONOME:
    case ID_VIEW_PAUSE_RECORD:
    case ID_VIEW_RESUME_RECORD:
      return true;
    default:
      return false;
  }
}

bool CSequenceTransport::IsViewCommandEnabled(uint32_t id) {
  const CMidiPlayer& player = m_seq.m_Player;
  CMidiRecorder& recorder = m_seq.m_Recorder;
  // A paused recording has given its input buffer back but still holds the recording.
  const bool recording = recorder.m_hInBuffer != 0 || recorder.m_bPaused;
  const bool quiet = player.IsIdle() && !recording;
  switch (id) {
    case ID_VIEW_START_PLAY:
      return quiet;
    case ID_VIEW_RESUME_PLAY:
      return player.IsPaused() && !recording;
    case ID_VIEW_PAUSE_PLAY:
      // Also true for an idle player, where RunViewCommand locates the song instead of pausing it.
      return !player.IsPaused() && !recording;
    case ID_VIEW_STOP_PLAY:
      return !player.IsIdle() && !recording;
    case ID_VIEW_START_RECORD:
      return quiet && recorder.RouteInputToCurrentTrack();
    case ID_VIEW_STOP_RECORD:
      return recording;
    case ID_VIEW_PAUSE_RECORD:
      return !recorder.m_bPaused;
    case ID_VIEW_RESUME_RECORD:
      return recorder.m_bPaused;
    default:
      return IsViewCommand(id) && IsOptionEnabled(id);
  }
}

// True means that the command was accepted, not that something changed: ID_VIEW_PAUSE_RECORD with
// no running recording returns true and does nothing.
bool CSequenceTransport::RunViewCommand(uint32_t id, ISequenceView* view) {
  if (!IsViewCommandEnabled(id)) return false;
  CMidiPlayer& player = m_seq.m_Player;
  CMidiRecorder& recorder = m_seq.m_Recorder;
  switch (id) {
    case ID_VIEW_START_PLAY:
      StartPlay(view, false, false, false);
      break;
    case ID_VIEW_RESUME_PLAY:
      player.Resume();
      break;
    case ID_VIEW_PAUSE_PLAY:
      if (player.IsPlaying())
        player.Pause();
      else if (player.IsIdle())
        StartPlay(view, true, false, false);
      break;
    case ID_VIEW_STOP_PLAY:
      StopPlay();
      break;
    case ID_VIEW_START_RECORD:
      StartRecording(view);
      break;
    case ID_VIEW_STOP_RECORD:
      if (recorder.m_hInBuffer) {
        recorder.StopRecord(false);
      } else {
        // Paused: what was recorded is in the track already; the player waits paused.
        recorder.CancelRecord();
        StopPlay();
      }
      break;
    case ID_VIEW_PAUSE_RECORD:
      if (recorder.IsRunning()) recorder.PauseRecord();
      break;
    case ID_VIEW_RESUME_RECORD:
      recorder.ResumeRecord();
      break;
    default:
      return ToggleOption(id);
  }
  return true;
}

namespace {

// The step lengths of commands 310-322: a fraction of a whole note.
struct StepLength {
  int numerator, denominator;
};
// A command's place in this table is its number less kStepCommandFirst, so order matters: 313
// picks 3/4 and 318 picks 1/4. The fixed numbers from 323 on rely on there being thirteen rows.
constexpr StepLength kStepLengths[] = {
    {2, 12}, {2, 24}, {2, 48},                                     // triplet quarter, eighth, sixteenth
    {3, 4},  {3, 8},  {3, 16},                                     // dotted half, quarter, eighth
    {1, 1},  {1, 2},  {1, 4},  {1, 8}, {1, 16}, {1, 32}, {1, 64},  // whole to 64th
};
constexpr int kStepLengthLast = kStepCommandFirst + int(std::size(kStepLengths)) - 1;  // 322
constexpr int kStepTakeBack = 323;
constexpr int kStepBeatBack = 324;
constexpr int kStepBeatOn = 325;
constexpr int kStepMeasureBack = 326;
constexpr int kStepMeasureOn = 327;

// Where a step move from time p goes in the measure map.
int32_t StepMoveTarget(const CMeasureMap& map, int command, int32_t p) {
  // A negative result of FindMeasure is taken as the first measure. The floors of 1 on length,
  // numerator and beat keep the divisions below from dividing by zero; 1920 ticks with numerator 4
  // give beats of 480.
  const int m = std::max(map.FindMeasure(p), 0);
  const int32_t start = map.GetMeasureStart(m);
  const int32_t length = std::max(map.GetMeasureLength(m), 1);
  const int32_t beat = std::max(length / std::max(map.GetMeasureNumerator(m), 1), 1);
  switch (command) {
    case kStepBeatBack:
      // Subtracting 1 makes a position exactly on a beat go to the beat before: with beats of 480,
      // offset 960 gives 480, while offset 1000 gives 960.
      if (p > start) return start + (p - start - 1) / beat * beat;
      if (m == 0) return 0;
      {
        // At a measure start: the last beat of the measure before.
        const int32_t before = map.GetMeasureStart(m - 1);
        const int32_t beforeLength = std::max(map.GetMeasureLength(m - 1), 1);
        const int32_t beforeBeat = std::max(beforeLength / std::max(map.GetMeasureNumerator(m - 1), 1), 1);
        // For 1920 ticks and beats of 480 this is 1919 / 480 * 480 = 1440, the start of the fourth
        // beat.
        return before + (beforeLength - 1) / beforeBeat * beforeBeat;
      }
    case kStepMeasureBack:
      // Inside a measure the first move goes only to its start; a second goes to the measure
      // before.
      if (p > start || m == 0) return start;
      return map.GetMeasureStart(m - 1);
    case kStepBeatOn:
      // The limit matters when the numerator does not divide the length: 1000 ticks in 3 give
      // beats of 333, and from offset 999 the next would be 1332, so the move ends at 1000.
      return std::min(start + ((p - start) / beat + 1) * beat, start + length);
    case kStepMeasureOn:
    default:
      // The next measure's start; the last measure's end is where the next would start.
      return start + length;
  }
}

}  // namespace

bool CSequenceTransport::IsStepCommandEnabled(int command) const {
  const CMidiRecorder& recorder = m_seq.m_Recorder;
  if (!recorder.m_bStepTime || command < kStepCommandFirst || command > kStepCommandLast) return false;
  if (command <= kStepLengthLast) return true;
  return recorder.IsRunning();
}

bool CSequenceTransport::RunStepCommand(int command, bool restAfter) {
  if (!IsStepCommandEnabled(command)) return false;
  CMidiRecorder& recorder = m_seq.m_Recorder;
  if (command <= kStepLengthLast) {
    const StepLength& step = kStepLengths[command - kStepCommandFirst];
    recorder.m_nStepNum = step.numerator;
    recorder.m_nStepDen = step.denominator;
    // With notes still held the position moves on by one step; the new length is stored above
    // first. A negative step time counts as 0.
    if (restAfter && recorder.IsRunning() && recorder.m_nHeldCount > 0)
      recorder.SetStepPosition(std::max(recorder.m_nStepTime, 0) + recorder.StepLength());
    return true;
  }
  // Handled before StepMoveTarget, whose default case would take 323 for a move to the next
  // measure.
  if (command == kStepTakeBack) return recorder.TakeBackStep();
  recorder.SetStepPosition(StepMoveTarget(m_doc.m_MeasureMap, command, std::max(recorder.m_nStepTime, 0)));
  return true;
}

// The input is checked before the track is added, so that a missing device leaves no empty track
// behind. In record mode already, no track is added and ToggleRecord switches the mode off.
bool CSequenceTransport::RecordNewTrack() {
  if (!m_doc.m_bRecordMode) {
    if (!HasRecordInput()) return false;
    const int track = m_doc.m_Song.AddTrack(true, kNoTrack, true, true);
    if (track == kNoTrack || !m_doc.OpenView(kViewPianoRoll, track)) return false;
  }
  // The new track's piano roll is the active view, and an empty track is recorded into
  // without asking which.
  ToggleRecord(kCurrentTrack);
  return true;
}

}  // namespace vuvoze
