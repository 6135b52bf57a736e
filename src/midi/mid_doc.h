#pragma once
// The sequence document: it owns the song and the measure map and holds the settings that the
// sequence model reads (time base, snap grid, undo switch, overlap option, selection range).
//
// The document is the context of its sequence: the song points to it, tracks to their song
// and stored events to their song, so every operation reaches the sequence it works on
// without a current document. Several sequences may be open, one playing while another is
// edited.

#include <QObject>
#include <QPointer>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "midi/drum_key_map.h"
#include "midi/measure_map.h"
#include "midi/midi_environment.h"
#include "midi/midi_song.h"
#include "midi/sequence_views.h"
#include "midi/update_hint.h"
#include "platform/core/document.h"
#include "platform/core/follow_messages.h"

namespace vuvoze {

// The pan of the centre (controller 10); a score voice's signed pan counts from it.
constexpr uint8_t kPanCentre = 64;

// The playback state of one output port and channel.
struct ChannelState {
  uint16_t wBank = 0;
  uint8_t nProgram = 255;  // 255: none sent yet
  uint8_t nVolume = 100;
  uint8_t nPan = kPanCentre;
  uint8_t nScoreInstrument = 0;
  int8_t nTranspose = 0;  // semitones added to the keys of notes written for this channel
  uint8_t bFlags = 0;
};

// Channel state flags (ChannelState::bFlags): a value held by the console is not replaced by
// the song's events; a muted channel does not sound.
constexpr uint8_t kStateHoldProgram = 0x01;
constexpr uint8_t kStateHoldVolume = 0x02;
constexpr uint8_t kStateHoldPan = 0x04;
constexpr uint8_t kStateMuted = 0x80;

// Port-and-channel keys of the channel state table (port * 16 + channel).
constexpr int kChannelStateCount = 512;

// Staff rows of a score whose tracks a sequence numbers (CMidDoc::GetTrackOfVoice).
constexpr int kScoreRows = 32;

// View-update hints of the document besides the model's (midi_types.h).
constexpr long kHintPlayTime = 6;
constexpr long kHintEventOrMeasure = 7;
constexpr long kHintDisplayFormat = 8;
constexpr long kHintInstrumentName = 9;
constexpr long kHintPortSettings = 10;
constexpr long kHintTimeRange = 18;
constexpr long kHintTrackDeleted = 24;
constexpr long kHintTrackAdded = 25;
constexpr long kHintEventsShifted = 27;
constexpr long kHintTracksSelected = 28;
constexpr long kHintCurveApplied = 29;
constexpr long kHintScoreCleared = 31;
constexpr long kHintLyricsBuilt = 32;
// The sequence took a new name: what shows it (the overview's title box) is drawn again.
constexpr long kHintRetitled = 33;

// Template bits of the score and the sequencer templates (counting open documents).
constexpr uint32_t kScoreAndSequencerTemplates = 0x1F;

// Flow control of the follow messages: posting stops when this many wait unacknowledged,
// and starts again when acknowledgements bring the count down to the second.
constexpr int kFollowStopPending = 40;
constexpr int kFollowResumePending = 20;

// The playback and recording engines of a sequence (src/playback); a document owns its own.
class CSequencePlayback;
struct MidiEditBlock;

// Longest time text a dialog shows.
constexpr size_t kMaxTimeText = 40;
// The console strips of every port and channel, and the setting kind of their instrument.
constexpr uint16_t kAllPortChannels = 0xFFF;
constexpr int kStripKindInstrument = 10;
struct ScorePartSettings;

// One text of the karaoke tables: its time, the time it ends (0 until known) and the text.
struct LyricEntry {
  int32_t nTime = 0;
  int32_t nEnd = 0;
  std::string strText;
  bool operator==(const LyricEntry&) const = default;
};
using LyricList = std::vector<LyricEntry>;

class CMidDoc : public CDocumentBase {
 public:
  // A document of the program's environment, or of one given (tests).
  CMidDoc();
  explicit CMidDoc(CMidiEnvironment& environment);
  ~CMidDoc() override;

  CMidiEnvironment& Env() const { return m_Env; }

  // --- new, open, save (mid_doc.cpp) ---
  // An empty song of two tracks and its views; false when it cannot be made.
  bool NewSequence(bool createOverview, bool createTrackViews, bool showConsole);
  // Reads a MIDI file and sets up its views; false when it cannot be read.
  bool OpenSequence(const std::string& path, bool createOverview, bool createTrackViews, bool showConsole);
  bool OnNewDocument() override;
  bool OnOpenDocument(const std::string& path) override;
  bool OnSaveDocument(const std::string& path) override;
  void DeleteContents() override;
  // A name is taken over; an empty one leaves the old name.
  void SetPathName(const std::string& path);
  // The title, or the title cut before its last "." when the extension is not kept.
  std::string GetTitle(bool keepExtension = true) const;
  // The title and path of the score document with the extension "mid".
  void SetScoreTitle();
  // After Save As: each window's title keeps what it says after the name ("name: Track 1"),
  // and the views are told of the new name.
  bool RetitleViews() override;
  // Writes the song in the given mode; clears the modified flag on success.
  bool SaveMidiFile(const std::string& path, int mode);
  // The write mode that keeps a file's form and format.
  int SaveMode() const;
  // True when a note of the song plays on MIDI channel 10.
  bool HasDrumEvents() const;
  // The track of a voice of a staff row of the score, and the row and voice of a track.
  int GetTrackOfVoice(int row, int voice);
  void GetVoiceOfTrack(int track, int* row, int* voice) const;
  // The per-track view settings of piano rolls: nullptr removes the track's entry (with
  // clearAll, every entry).
  void SetViewSettings(int track, const ViewSettings* settings, bool clearAll = false);
  bool GetViewSettings(int track, ViewSettings* out) const;

  // --- views, frames and update hints (sequence_views.cpp) ---
  // Sends an update hint to the views, closing the frames of tracks that are gone (hints 24
  // and 14) and clearing the built-from-score mark after edits; nothing reaches the views
  // while notifications are held back.
  void UpdateViews(IDocumentObserver* sender, long hint, CMidUpdateHint* record);
  // After a song was read or made: the path, the frames (an overview, one piano roll a track),
  // the channel states, the console and the transport bar. False when a frame cannot be made.
  bool SetUpViews(const std::string& path, bool createOverview, bool createTrackViews, bool showConsole);
  // Finishes an open whose views were not there yet: the first view of a document that a
  // template opened calls it.
  bool FinishPendingSetUp();
  bool HasPendingSetUp() const { return m_bSetUpPending; }
  bool HasSequenceViews() const;
  // A new frame of a kind on a track (the track is made when it does not exist).
  bool OpenView(int kind, int track);
  // The keys a piano roll opens a track on: its lowest to its highest note, at least twelve
  // keys around them; 51 to 68 for a track without notes.
  void GetShownKeyRange(int track, int* lowest, int* highest) const;
  // The New View dialog (for recording: the record view); true when a view was opened or found.
  bool NewViewDialog(bool forRecording, int kind, int track);
  ISequenceView* FindView(int kind, int track) const;
  ISequenceView* GetActiveMidiView();
  void CloseAllFrames();
  void SetFrameTitle(ISequenceView& view, const std::string& suffix);
  void RetitleFrames();
  // The song's file format (track 0 of a format-1 song is the tempo track).
  uint16_t GetFileFormat() const { return m_Song.m_Header.m_wFormat; }

  // --- channel states (channel_states.cpp) ---
  // Sends program, volume and pan of every used port and channel as they are at time
  // (kNoTime: the play time); with force also what did not change. Returns 1.
  int SendChannelStates(int32_t time, bool force, bool fromScore);
  // The channel states and the time base at time (kNoTime: the play time).
  void ApplyStatesAt(int32_t time);
  void ResetChannelStates(bool keepScoreValues);
  uint16_t GetSoloChannel();
  void SoloChannel(uint16_t key);
  void UnsoloAll();
  int CountChannelUsers(uint16_t key) const;
  void NotifyTrackStrips(int code, int track, int channel);
  // A program chosen for a port and channel: sent there at once and kept as its state.
  void SendProgram(uint16_t key, uint8_t program);
  // Gives the used channel slots whose port is not selected the first selected port; for a
  // new track every slot.
  void AssignFreePorts();
  void AssignFreePorts(CMidiTrack& track);
  void SetPlayTime(int32_t time) { m_nPlayTime = time; }
  void OnTempoReport(uint32_t kind, uint32_t value);
  // A program (kReportProgram), volume or pan the timing library sent: value bits 0-7, and
  // bits 8-19 the key when no key was announced before (SetKeyForNext).
  void OnChannelReport(int what, uint32_t value, int32_t time);
  static constexpr int kReportProgram = 0;
  static constexpr int kReportVolume = 1;
  static constexpr int kReportPan = 2;
  void SetKeyForNext(uint16_t key) { m_wKeyForNext = key & 0xFFF; }
  // Sends a message to the timing library.
  void MidiMessage(uint32_t message, uint32_t value = 0);
  // Tells the transport bar and the console (unless notifications are held back).
  void NotifyTransport(int code, uint32_t value = 0);

  // --- score links (score_links.cpp) ---
  // The colour scheme of event colours: 3 without a linked score, else the score's mode.
  int GetColorScheme() const;
  // The number of event colours of the scheme.
  int GetColorCount() const;
  int32_t GetScorePartColor(int index);
  uint8_t GetScoreInstrumentByte(int index);
  int SetScorePartInstrument(const ScorePartSettings& settings);
  int WriteLevelsToScore();
  int WriteNoteToScore(const CMidiEvent& event);
  // The tempo events of the first track become the score's tempo curve, in the open undo
  // group of the sequence: undoing it gives the score its curve back. 1 when written.
  int WriteTempoToScore();
  int GetScoreVoiceOfTrack(int track);
  int SetScoreTempo(int tempo);
  int SetScoreStaffName(int track);
  // Builds the sequence again from its score, asking first when it was edited by hand;
  // 0 when nothing was done.
  int RefreshFromScore(bool ask, bool makeRefreshDefault);
  // Before the sequence of a score is built again: when it was edited by hand, asks whether to
  // save it as a MIDI file first (Save As), to drop the edits, or to keep the sequence. True
  // when the rebuild may go on; a standing sequence, or one not edited, asks nothing.
  bool MayDropHandEdits(bool refreshIsDefault);
  CDocumentBase* GetScoreDocument();
  // Rebuilds the measure map from the song; 0 when it cannot be built.
  int RebuildMeasureMap();
  // Extends the measure map to the song's length.
  int ExtendMeasureMap();
  // Measure Settings for a measure (0-based) of the map: what the dialog shows of it and the
  // measure after it (which carries the Fine mark and the jump taken at its end), and the
  // write-back of what the user changed: metre, key and tempo as events of the first track at
  // the measure's start (one undo step), the punch points, the marks, passes and jump in the
  // map. EditMeasureSettings runs the dialog between the two; 1 when OK was chosen.
  MeasureSettingsValues GetMeasureSettings(int measure) const;
  bool ApplyMeasureSettings(int measure, const MeasureSettingsValues& shown, const MeasureSettingsValues& chosen);
  int EditMeasureSettings(int measure);
  int32_t SnapTime(int32_t time) const;
  int32_t SnapTimeUp(int32_t time) const;
  // The semitones added to keys written on a port-and-channel key.
  int GetOutputTransposition(uint16_t key) const;
  // The time base that measures are laid out in.
  MeasureTimeBase GetMeasureTimeBase() const;

  // --- karaoke text tables (lyric_tables.cpp) ---
  // One list of texts per track with lyrics, in playing order (repeats and jumps unfolded, an
  // empty line for each visited measure with notes but no text), each ending at the next;
  // then hint 32 to the views.
  void BuildLyricTables();
  // Every list's position back to its first text.
  void ResetLyricPositions();
  // Moves each list's position on by at most one text towards time (a text that jumps back
  // in time, a repeat, is reached once time passes the text before it).
  void AdvanceLyricPositions(int32_t time);
  std::vector<LyricList> m_LyricLines;
  std::vector<int32_t> m_LyricPos;
  bool m_bLyricsBuilt = false;

  // --- sequencer services ---
  int32_t GetSongLength() const { return m_nSongLength; }
  // Stores a new song length. With update the measure map follows (extended when the song
  // grew, rebuilt when it shrank); with notify the views get hint 17. 1 when it changed.
  int SetSongLength(int32_t length, bool update, bool notify, IDocumentObserver* view);
  int32_t GetSnapTicks() const { return m_nSnapTicks; }
  void SetSnapTicks(int32_t ticks) { m_nSnapTicks = ticks; }
  uint8_t GetDefaultVelocity() const { return m_nNewNoteVelocity; }
  // Store the value as the file's and the current time base and tell the timing library.
  void SetTicksPerSecond(uint32_t ticks);
  void SetTicksPerWhole(uint32_t ticks);
  // Nearest grid point counted from origin; the next grid point at or after time. A grid of
  // 0 means the document's grid, and then time is returned unchanged while snapping is off.
  int32_t RoundToGrid(int32_t time, int32_t origin, int32_t grid) const;
  int32_t RoundUpToGrid(int32_t time, int32_t origin, int32_t grid) const;
  // Formats a time (format 0: the display's); measures and beats one-based unless zeroBased.
  std::string FormatTime(int32_t time, int format = 0, bool zeroBased = false) const;
  // Parses a time in the display's format; kNoTime when the text is not one.
  int32_t ParseTime(const std::string& text, bool zeroBased = false) const;
  // Opens or closes one undo group of the song's history (a new edit ends the redo
  // history). Nothing while undo is off; 1 when a group record was written.
  int BeginUndoGroup(uint16_t tag = 0);
  int EndUndoGroup(uint16_t flags = 0);

  // --- commands of the document and those its views forward (doc_commands.cpp) ---
  // The enable rules: events selected; a "MIDI_EDIT" block on the clipboard; a song whose
  // last event lies after time 0.
  bool HasSelectedEvents() const;
  bool CanPaste() const;
  bool CanSelectRange() const;
  // Edit > Delete, Copy, Cut (one undo step), Paste (into the view's track, or the block's
  // own tracks from a view of all tracks), Undo and Redo. 1 when something was done.
  int OnEditDelete();
  int OnEditCopy();
  int OnEditCut();
  int OnEditPaste(ISequenceView* view);
  int OnEditUndo();
  int OnEditRedo();
  // Edit > Paste Special... from a view (track: the view's, 127 for none): the dialog preset
  // from the clipboard's block and the selection, then PasteSpecial. Nothing without a block.
  int OnEditPasteSpecial(ISequenceView* view, int track);
  // Pastes the clipboard's block (or a given one) as the dialog's values say, repeatedly, as
  // one undo step; hintTrack: the track of the new track's hint (127: all tracks' view).
  int PasteSpecial(const PasteSpecialValues& values, int hintTrack);
  int PasteSpecialBlock(const MidiEditBlock& block, const PasteSpecialValues& values, int hintTrack);
  // Edit > Select...: the dialog preset with the time range; then SelectRange.
  int OnEditSelect(ISequenceView* view, int track);
  // Deselects every event and selects the events of the chosen tracks, classes and range.
  int SelectRange(const SelectValues& values, IDocumentObserver* view);
  // Edit > Velocity/Duration...: the dialog at 100 % and 100 %; scales the selected notes
  // when either differs.
  int EditVelocityDuration(ISequenceView* view);
  // Edit > Program Change...: a program for a slot of the view's track from the selection
  // start on, as one undo step; nothing from a view of all tracks.
  int InsertProgramChange(ISequenceView* view);
  // Options > Instrument Settings...: the port and bank of a track's slot (none: 127, 255)
  // and the output ports' banks and name sets.
  int EditInstrumentSettings(int track, int slot);
  // Options > Snap to (ID_SNAP_...): Nothing switches snapping off; every other grid switches
  // it on at the whole note's fraction and snaps the selected notes to it.
  int OnSnapTo(uint32_t id);
  bool IsSnapChecked(uint32_t id) const;
  // Options > Time Format and Velocity Format: the program's format; hint 8 when it changed.
  int OnTimeFormat(uint32_t id);
  int OnVelocityFormat(uint32_t id);
  // Overlap Notes: switching it off (with clean-up) resolves every note overlap of the song
  // as one undo step and sends hint 14. The value becomes the default of later documents.
  bool SetAllowOverlap(bool allow, bool allowCleanUp);

  // One more follow message was posted: counts it; at kFollowStopPending switches posting off
  // and, when the score's view is alive, posts WM_FOLLOW_STOP with the last position.
  // Returns whether posting is on.
  bool CountFollowMessage(uint32_t message);
  // The view handled a follow message: one fewer waits; posting comes back on when the count
  // has fallen to kFollowResumePending. Returns whether posting is on.
  bool AckFollowMessage(uint32_t message);

  int32_t m_nTimeOrigin = 0;
  int32_t m_nTimeEnd = 10000;
  ChannelState m_ChannelStates[kChannelStateCount];
  uint16_t m_wSoloKey = 255;
  uint8_t m_nGeneralValue = 0;
  CMeasureMap m_MeasureMap;
  CMidiSong m_Song{*this};
  bool m_bRecordMode = false;
  // The virtual drum kit: while armed, the computer keyboard plays (and records) its drums.
  CDrumKeyMap m_DrumKeyMap;
  bool m_bConsoleShown = false;
  bool m_bTransportShown = false;
  bool m_bShuttle = false;
  bool m_bSyncViews = false;
  // The key of the linked score in the score-MIDI link table, and the score this sequence
  // belongs to; nullptr for a MIDI file opened on its own.
  const void* m_pScoreKey = nullptr;
  const void* m_pLinkedScore = nullptr;
  int32_t m_nUpdateDepth = 0;
  bool m_bBuiltFromScore = true;
  uint8_t m_RowTrackCount[kScoreRows] = {};
  bool m_bHoldNotify = false;
  int32_t m_nSongLength = 0;
  bool m_bAbsoluteTime = false;
  // File value, then current value. 32 bits: a file's division times four exceeds 16 bits.
  uint32_t m_nTicksPerWhole[2] = {kDefaultTicksPerWhole, kDefaultTicksPerWhole};
  uint32_t m_nTicksPerSecond[2] = {kDefaultTicksPerSecond, kDefaultTicksPerSecond};
  int32_t m_nSnapTicks = 24;
  bool m_bSnap = true;
  uint8_t m_nNewNoteVelocity = 120;
  uint8_t m_nNumerator[2] = {4, 4};
  uint8_t m_nDenominator[2] = {2, 2};
  uint8_t m_nSmpteFrames = 0;
  int32_t m_nSelStart = 0;
  int32_t m_nSelEnd = 0;
  int32_t m_nPlayTime = kNoTime;
  int32_t m_nPunchIn = kNoTime;
  int32_t m_nPunchOut = kNoTime;
  bool m_bUndo = true;
  bool m_bAllowOverlap;
  // Set while a file is read: inserted notes keep their overlaps and channels as the file has
  // them (overlap resolution and channel choice act on edits).
  bool m_bReadingFile = false;
  int32_t m_nFollowTime = 0;
  int32_t m_nThruChannel = -1;
  int32_t m_nThruValue = -1;
  uint16_t m_wKeyForNext = 0xFFF;
  bool m_bRebuilding = false;

  // Playback (src/playback): the engines, attached by the program and destroyed with the
  // document (before its song); transport notifications held back; the score view that
  // receives the follow messages (it may go away at any time) and their flow control.
  std::unique_ptr<CSequencePlayback, void (*)(CSequencePlayback*)> m_pPlayback{nullptr, nullptr};
  bool m_bNotifySuspended = false;
  QPointer<QObject> m_hFollowWnd;
  bool m_bFollowPost = true;
  int m_nFollowPending = 0;
  uint32_t m_lLastFollowPos = 0;

 private:
  CMidiEnvironment& m_Env;
  std::map<int8_t, ViewSettings> m_ViewSettings;
  // An open whose views were not there yet (the template makes the first one after it).
  bool m_bSetUpPending = false;
  bool m_bPendingTrackViews = false;
  bool m_bPendingConsole = false;
  // Reads the file into the song and lays out its measures (the first steps of an open).
  bool ReadSequence(const std::string& path);
  // Closes the frames whose track is gone (hints 24 and 14).
  void CloseFramesOfGoneTracks(long hint, const CMidUpdateHint* record);
  // The first measure's length, which the views span twenty times.
  int32_t FirstMeasureLength() const;
};

}  // namespace vuvoze
