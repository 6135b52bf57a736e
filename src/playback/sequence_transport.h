#pragma once
// The transport of one sequence: what the Realtime menu, the space bar, the main frame's
// transport bar and the playback console do to it. Each operation decides between playing,
// pausing, recording and stopping from the state of the sequence's own engines, so that one
// sequence can be played while another is edited.
//
// The transport holds no state of its own: the record mode, shuttle and console flags live in
// the document, the loop, play-track and external-timer flags in the player, the metronome,
// synchro-start and step-time flags in the recorder. Make one wherever it is needed.

#include <cstdint>

#include "playback/metronome.h"

namespace vuvoze {

class CMidDoc;
class CSequencePlayback;
class ISequenceView;

// Command ids of the realtime options (Realtime menu and the views' tool bars).
constexpr uint32_t ID_REALTIME_EXTERNAL_TIMER = 22450;
constexpr uint32_t ID_REALTIME_METRONOME = 22453;
constexpr uint32_t ID_REALTIME_SYNCHRO_START = 22451;
constexpr uint32_t ID_REALTIME_SOLO = 22455;
constexpr uint32_t ID_REALTIME_LOOP = 22456;
// Step Time Record: the recorder's step-time flag (with its keypad window).
constexpr uint32_t ID_STEP_TIME_RECORD = 22459;
// Record New Track: a new track, its piano roll, and record mode into it.
constexpr uint32_t ID_RECORD_NEW_TRACK = 33176;

// The realtime commands a sequencer view handles when they are sent to it; no menu item, tool
// button or key issues them. The engine ones act on this view's playback or recording; the
// others are second forms of the realtime options that can be switched whenever nothing runs.
constexpr uint32_t ID_VIEW_START_PLAY = 22421;
constexpr uint32_t ID_VIEW_RESUME_PLAY = 22422;
constexpr uint32_t ID_VIEW_PAUSE_PLAY = 22423;
constexpr uint32_t ID_VIEW_STOP_PLAY = 22424;
constexpr uint32_t ID_VIEW_LOOP = 22425;
constexpr uint32_t ID_VIEW_SOLO = 22426;
constexpr uint32_t ID_VIEW_START_RECORD = 22427;
constexpr uint32_t ID_VIEW_STOP_RECORD = 22428;
constexpr uint32_t ID_VIEW_EXTERNAL_TIMER = 22431;
constexpr uint32_t ID_VIEW_SYNCHRO_START = 22434;
constexpr uint32_t ID_VIEW_METRONOME = 22436;
constexpr uint32_t ID_VIEW_PAUSE_RECORD = 22437;
constexpr uint32_t ID_VIEW_RESUME_RECORD = 22438;
// The range those ids lie in (not every id inside it is one of them).
constexpr uint32_t ID_VIEW_REALTIME_FIRST = ID_VIEW_START_PLAY;
constexpr uint32_t ID_VIEW_REALTIME_LAST = ID_VIEW_RESUME_RECORD;
// The score's own play command, which a sequence linked to a score passes on to it.
constexpr uint32_t ID_PLAY_FROM_SCORE = 32922;

// Options > Shuttle On and Options > Metronome Settings...
constexpr uint32_t ID_OPTIONS_SHUTTLE = 32924;
constexpr uint32_t ID_OPTIONS_METRONOME = 22474;

// The track a command means when it names none: the current one.
constexpr int kCurrentTrack = 127;

// Stops what the sequence plays or records (paused or not), as the transport's Stop does, and
// tells its transport bar and console; nothing while it stands still or has no playback. The
// sequence can then be read standing still (a conversion into a score). True when something
// was stopped.
bool StopSequenceEngines(CMidDoc& doc);

class CSequenceTransport {
 public:
  explicit CSequenceTransport(CSequencePlayback& sequence);

  // Neither playback nor recording runs unpaused, and record mode is not waiting for input
  // devices that are not there (an armed drum kit is input enough).
  bool IsEngineIdle() const;
  // Playing or recording, paused or not.
  bool IsEngineBusy() const;
  bool CanPlay() const;
  // Input devices are selected (or the drum kit is armed) and nothing runs unpaused.
  bool CanRecord() const;
  // The virtual drum kit can be armed or put away: nothing runs unpaused. It needs no input
  // device, being one itself.
  bool CanArmDrumKit() const;

  // Stops the player and shows that no position is played any more.
  void StopPlay();
  // Back to the start of the play range, the player standing ready there.
  void Rewind();
  // The space bar: pause what runs; leave record mode; a paused playback stops.
  void PlayOrPause();
  void Stop();
  void ToggleShuttle();
  // Starts the player for a view (whose track plays alone when the player's play-track flag
  // is on): ready at the position (locateOnly) or sounding, for a recording or not.
  void StartPlay(ISequenceView* view, bool locateOnly, bool recordStart, bool refreshFirst);
  // Play (or record, in record mode) from where the sequence stands: resumes what is paused.
  void PlayFromView(ISequenceView* view, bool refreshFirst);
  // Realtime > Play: as PlayFromView, but pauses what runs.
  void OnRealtimePlay(ISequenceView* view);
  // The transport bar's and the console's Play.
  void TogglePlay(bool refreshFirst);
  // Play through the linked score when it is open, else as TogglePlay.
  void OnPlayFromScore();
  // MIDI input goes to the track and voice a view shows (its voice chosen or the view
  // focused): the recorder takes the view as its target and routes the input there. A view of
  // every track takes no input. False when nothing was routed.
  bool RouteInputToView(ISequenceView& view);
  // Whether the recorder records, armed, into the view.
  bool IsRecordingInto(const ISequenceView& view) const;
  // A view closes: a recording armed into it stops, and the recorder keeps nothing of it (the
  // view the input went to, its record slots).
  void ForgetView(const ISequenceView& view);
  // Switches record mode; entering it asks for the view to record into (the track it names,
  // or kCurrentTrack). A cancelled choice leaves record mode off and the drum kit disarmed.
  // Without a MIDI input device (and the drum kit not armed) it only says so
  // (kIdsNoMidiInput).
  void ToggleRecord(int track);
  // "There is no MIDI input device to record from. ..."
  static constexpr uint32_t kIdsNoMidiInput = 63007;
  // Options > Virtual Drum Kit: arms the kit and enters record mode on its channel (10), or
  // disarms it and leaves record mode; an armed kit shows the playback console.
  void ToggleVirtualDrumKit();
  // Kind 0 the playback console, kind 1 the transport bar (which follows the document).
  void ToggleConsole(int kind);
  bool IsConsoleShown(int kind) const;
  // Prepares the song's start and stops again, so that the timing library holds its first
  // tempo and settings.
  void PrepareSongStart();

  // What the Metronome Settings dialog shows: the program's click settings with this
  // sequence's switches.
  MetronomeChoice GetMetronome() const;
  // Takes the dialog's values: every changed click setting is kept and sent to the timing
  // library; a synchronised start needs a lead-in of 0. While nothing runs the player is
  // started and stopped at once, so that the library holds the new settings.
  void ApplyMetronome(const MetronomeChoice& chosen);

  // The realtime options: whether a command can be used now, whether it is checked, and
  // switching it. False for an id that is not one of them.
  // The second forms of the options (ID_VIEW_LOOP ... ID_VIEW_METRONOME) switch and show the
  // same option as their menu command.
  bool IsOptionEnabled(uint32_t id) const;
  bool IsOptionChecked(uint32_t id) const;
  bool ToggleOption(uint32_t id);

  // The view realtime commands (ID_VIEW_*): whether one is a command of the kind, whether it
  // can run now for a view, and running it (false when it is not enabled). Starting to record
  // also routes input to the view's track, and is enabled only when that succeeds.
  static bool IsViewCommand(uint32_t id);
  bool IsViewCommandEnabled(uint32_t id);
  bool RunViewCommand(uint32_t id, ISequenceView* view);

  // The step-time commands (kStepCommandFirst..kStepCommandLast), only while the recorder is
  // in step time: 310-322 set the step length (restAfter: then step on by one step, a rest,
  // when input holds a note); 323 takes the last recorded chord back; 324-327 move the step
  // position by beats and measures while the recording runs. False when the command did nothing.
  bool RunStepCommand(int command, bool restAfter);
  // Whether a step-time command can run now (step time on; 323 and the moves while recording
  // runs).
  bool IsStepCommandEnabled(int command) const;

  // Record New Track: outside record mode, appends a track, opens a piano roll on it and
  // enters record mode into it; in record mode, leaves it. False when no track or view could
  // be made, or when there is no MIDI input device to record from (said as ToggleRecord says
  // it).
  bool RecordNewTrack();

 private:
  // Whether record mode has an input to record from: a MIDI input device or the armed drum
  // kit. Says so when there is none.
  bool HasRecordInput() const;
  // Starts a recording into the track armed in record mode, else into the view (the
  // recorder's settings decide synchro and step time).
  void StartRecording(ISequenceView* view);
  // Record mode is on with a track chosen to record into (the recorder's target).
  bool HasArmedTrack() const;
  // Step-time recording into a view begins with the program the user picks for its slot.
  void AskFirstProgram(int viewTrack, int slot);
  // The console and the transport bar as the document wants them.
  void ShowConsoles();
  // The player's time base argument: the ticks a second of the first measure.
  int FirstTicksPerSecond() const;
  void NotifyState();

  CSequencePlayback& m_seq;
  CMidDoc& m_doc;
};

}  // namespace vuvoze
