#pragma once
// The song of a sequence document: its tracks, the header of the file it came from, the
// selected events, the undo and redo histories and the song-wide counts of channel use. It
// answers the tempo, time signature and key signature in force at any time from the meta
// events of its first track (the conductor track).
//
// Track index: a signed byte everywhere in the model. 127 is no track, 0-126 address the
// ordinary tracks, -n the n-th score-voice track.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "midi/event_index_list.h"
#include "midi/midi_track.h"
#include "midi/undo_list.h"

namespace vuvoze {

class CMeasureMap;
class IDocumentObserver;
struct MidiEditBlock;
struct FileSettingsValues;

// Standard MIDI File write modes.
constexpr int kWriteFormat0 = 1;
constexpr int kWriteFormat1 = 2;
constexpr int kWriteRiffFormat0 = 3;
constexpr int kWriteRiffFormat1 = 4;

// Most ordinary tracks of a song (indexes 0-126).
constexpr int kMaxTracks = 127;

// The image of a file's header chunk.
class CMidiFileHeader : public CMidiObject {
 public:
  VUVOZE_MIDI_COPYABLE(CMidiFileHeader)
  static constexpr uint16_t kDefaultDivision = 96;
  static constexpr uint16_t kMaxDivision = 0x7FFF;  // ticks a quarter note a file can give

  // Reads the "MThd" chunk; 1 when read, 0 (nothing said: the caller names the file) otherwise.
  int Read(CMidiFile& file, RiffChunkInfo* parent);
  int Write(CMidiFile& file, int mode, int trackCount) const;

  RiffChunkInfo m_ChunkInfo;
  uint16_t m_wFormat = 0;
  uint8_t m_nTrackCount = 0;
  uint16_t m_nAnnouncedTracks = 0;  // the whole count the header gives
  uint16_t m_wDivision = kDefaultDivision;
};

class CMidiSong : public CMidiItem {
 public:
  // A song belongs to one document, for its whole life.
  explicit CMidiSong(CMidDoc& doc);
  ~CMidiSong() override;
  CMidDoc* GetDoc() const override { return m_pDoc; }
  CMidiSong(const CMidiSong&) = delete;
  CMidiSong& operator=(const CMidiSong&) = delete;

  // --- tracks ---
  CMidiTrack* GetTrack(int index) const;
  int GetTrackCount() const;
  // The first track only conducts: the song has more tracks and the first plays on no
  // channel (it holds the tempo, metre and key).
  bool HasConductorTrack() const;
  int GetFirstTrack() const;
  int GetNextTrack(int index) const;
  int GetLastTrack() const;
  int GetPrevTrack(int index) const;
  int GetNthTrackIndex(int n) const;
  CMidiTrack* GetNthTrack(int n) const { return GetTrack(GetNthTrackIndex(n)); }
  int GetTrackOrdinal(int index) const;
  // Appends a track as the next ordinary track (its index and number become its slot);
  // returns it, or nullptr when the song already holds kMaxTracks slots. (File reading.)
  CMidiTrack* AppendTrack(std::unique_ptr<CMidiTrack> track);

  // --- adding and deleting tracks (song_tracks.cpp) ---
  // Deletes every track, empties the selection and both histories, and sets the document's
  // time base, grid, selection, play and punch times and song length back to a new
  // document's.
  void Clear();
  // The song of a new document: two tracks, 10,000 ticks, the default tempo and 4/4 at time
  // 0, empty histories. 0 when a track cannot be made.
  int InitNewSong();
  // A new track at index (127: appended after the last slot): with withEnd a key signature
  // of C major and an end of track at time 0, its slots on the first selected output port;
  // with notify hint 25 for it and hint 26 for each track whose display number grew; with
  // undo one group the track's undo object opens. The index of the track (an existing one is
  // kept and nothing happens), or 127 when none can be made.
  int AddTrack(bool withEnd, int index, bool notify, bool withUndo);
  // Deletes a track (a negative index: a score-voice track): with undo its events go to the
  // history one by one and the track's undo object follows, so that Undo brings the track
  // back and then its events. The index deleted, 127 when there was no such track.
  int DeleteTrack(int index, bool notify, bool withUndo);
  int DeleteVoiceTrack(int n, bool notify, bool withUndo);
  // Score-voice track n (0: ordinary track 0), made when missing; n, or 127 when it cannot
  // be made. No undo, no hint.
  int EnsureVoiceTrack(bool withEnd, int n);
  // The number of existing ordinary tracks below index (a track's display number).
  int GetTrackOrdinalBelow(int index) const;
  // Re-derives the score links of the notes of a track (0xFF: every ordinary track; 0 does
  // nothing) after note edits and their undo.
  void RelinkScoreNotes(int index);

  // --- selection (selection.cpp) ---
  // Sets the time range (kNoTime keeps a bound; the bounds are put in order): a range chooses
  // the view's track, or every track, when no track is selected; an empty one deselects every
  // track; then the events of the selected tracks in the range are selected (mask: channel
  // classes) and the changed time ranges are repainted (hint 28). Returns 1.
  int SetSelectionRange(int32_t start, int32_t end, IDocumentObserver* view = nullptr,
                        uint32_t mask = kAllChannelClasses);
  // Selects, in every selected track, the events of the mask whose times (and partner's
  // times) lie in the time range; 0 for an empty range.
  int SelectEventsInRange(uint32_t mask);
  // Deselects every selected event and sends hint 21 with them (nothing when none is).
  int DeselectAll(IDocumentObserver* view);
  // Collapses the time range to its start, then DeselectAll.
  void ResetSelection(IDocumentObserver* view);
  // Edit > Select All: every event of the mask in tracks first..last (hint 28 for a single
  // track).
  int SelectEvents(int first, int last, uint32_t mask);
  // A click on a track's label (mouse flags: Ctrl toggles the track, Shift extends from the
  // anchor track, neither selects the track alone), then the events of the selected tracks
  // in the time range, or in the whole song when there is no range. 0 for no such track.
  int ClickTrackLabel(int index, uint32_t mouseFlags);
  // The number of selected tracks; their lowest and highest index when there are any.
  int GetSelectedTrackRange(uint8_t* lowest, uint8_t* highest) const;

  // --- the sequence clipboard (sequence_clipboard.cpp) ---
  // Edit > Copy: the selection as a "MIDI_EDIT" block on the desktop's clipboard; the
  // reference time maps to the paste time (kNoTime: the earliest copied time on the grid).
  // 1 when the clipboard took it.
  int CopyToClipboard(int32_t reference = kNoTime);
  // Edit > Paste: the clipboard's block into tracks at time (kNoTime: the selection start),
  // as one undo group: into the target track (127: the block's own tracks, shifted by offset,
  // tracks made as needed), notes paired and their overlaps resolved, the pasted events
  // selected. 0 when the clipboard holds no block or a damaged one (said to the user); the
  // song is then unchanged.
  int PasteFromClipboard(int target, int32_t time, int offset);
  int PasteBlock(const MidiEditBlock& block, int target, int32_t time, int offset);

  // --- labels and title (track_display.cpp) ---
  // The tracks of the overview's label rows, top down (track 0 only when the view shows it).
  std::vector<int> GetLabelRows(bool showTrack0) const;
  // The title box's text: the document's title without its extension, at most 80 characters.
  std::string GetTitleText() const;

  // --- edits of many events (event_edits.cpp) ---
  // Transposes (semitones; keys stay within 12-108) and shifts (ticks) the events of tracks
  // first..last of the channel-class mask from `from` to `to`: a note that began before the
  // range is cut where a positive shift opens room, a note that lasts past the range is cut
  // at its end by a negative one. Hint 27; with undo its undo object. Opens no undo group.
  void TransposeAndShift(int transpose, int shift, int first, int last, uint32_t mask, int32_t from, int32_t to,
                         bool withoutUndo);
  // Removes the events of a time range, cutting the notes that cross its bounds at them and
  // moving an end of track inside it to its start. Opens no undo group.
  void ClearRange(int first, int last, uint32_t mask, int32_t from, int32_t to, bool notify);
  // Deletes the selected events as one undo group (hint 22); 0 when nothing was selected.
  int DeleteSelection(bool notify);
  // Moves the selected notes by shift ticks, snaps them to the grid (a snapped note keeps at
  // least one grid step) and transposes them, as one undo group; the time range collapses on
  // the earliest new time. 0 when nothing was selected.
  int MoveSelection(bool notify, IDocumentObserver* view, int32_t shift, int transpose, bool snap);
  // Gives the selected events the channel (1-16) as one undo group; 0 when nothing was
  // selected.
  int SetSelectionChannel(bool notify, int channel);
  // Scales the velocity and the duration (percent) of the selected notes, the start (0), the
  // centre (1) or the end (2) staying where it is, as one undo group; 0 when nothing was
  // selected.
  int ScaleVelocityDuration(bool notify, IDocumentObserver* view, int velocityPercent, int durationPercent,
                            int fixedPoint, bool snap);

  // --- times and ranges ---
  int32_t GetEndTime() const;
  MidiRect GetSelectionBounds() const;
  int RemoveFromSelection(CMidiEvent* event);
  void GetKeyRange(int* lowest, int* highest, int32_t from, int32_t to, int track) const;
  uint32_t GetTicksPerWhole() const;
  int HasNoteOverlapConflict() const;
  // Resolves the note overlaps of every ordinary track (score-voice tracks keep theirs), as
  // one undo group.
  int ResolveAllNoteOverlaps();

  // --- tempo, metre, key and time-code offset (track 0) ---
  void GetTempo(uint32_t* out, int32_t time) const;
  uint16_t SetTempo(uint32_t tempo, int32_t time, bool forward = true, bool replace = true, uint16_t start = kPosNone,
                    bool notify = true, uint8_t percent = 0);
  void GetTimeSignature(uint8_t* num, uint8_t* den, uint8_t* clocks, uint8_t* thirtySeconds, int32_t time) const;
  void SetTimeSignature(uint8_t num, uint8_t den, uint8_t clocks, uint8_t thirtySeconds, int32_t time);
  void SetKeySignature(int8_t key, bool minor, int32_t time);
  void SetSmpteOffset(uint8_t hours, uint8_t minutes, uint8_t seconds, uint8_t frames, uint8_t fractions);
  void ApplyFileDivision();
  uint16_t ComputeFileDivision();

  // --- channel settings across tracks ---
  CMidiEvent* FindControllerEvent(uint8_t controller, uint16_t key, int32_t time) const;
  CMidiEvent* FindProgramEvent(uint16_t key, int32_t time) const;
  int SetChannelController(uint16_t key, int32_t time, uint8_t controller, uint8_t value);
  int GetFreeChannelKeys(uint16_t* keys, int capacity) const;
  // A program change at time into every slot of every track that plays on key.
  int SetChannelProgram(uint16_t key, int32_t time, uint8_t program);
  // Writes the programs, volumes and pans the console holds into the tracks at time 0, as
  // one undo group (the writer takes them out again after a save).
  int StoreChannelStates();
  // The 1-based slot a recording into a track uses (key: the input's port and channel, 0
  // for none).
  int ChooseRecordSlot(int track, uint16_t inputKey);

  // --- time base (time_base.cpp) ---
  // The current rates and metre at time (tempo in microseconds a quarter, 0: the song's;
  // numerator or denominator power 0: the song's); at time 0 also the file values.
  void UpdateTimeBase(int32_t time, uint32_t tempo, uint8_t numerator, uint8_t denominator);
  // Options > File Settings: the tempo, time base, metre, key and instrument names at time 0.
  void EditFileSettings();
  // The values the dialog shows, and what the chosen ones change (true when the song's
  // tempo, time base, metre or key changed).
  FileSettingsValues GetFileSettings() const;
  bool ApplyFileSettings(const FileSettingsValues& shown, const FileSettingsValues& chosen);

  // --- measures ---
  int BuildMeasureMap(CMeasureMap& map) const;

  // --- files (smf_reader.cpp, smf_writer.cpp) ---
  // Reads a Standard MIDI File or RIFF MIDI file into this (empty) song; 1 on success.
  int ReadMidiFile(const std::string& path);
  int ReadMidiData(std::span<const uint8_t> bytes, const std::string& name);
  // Writes the song (mode kWrite...); 1 when the file was written completely.
  int WriteMidiFile(const std::string& path, int mode);
  // The bytes of the file the song would be written as; false when memory ran out.
  bool WriteMidiData(int mode, std::vector<uint8_t>& bytes);
  int WriteMTrk(CMidiFile& file, int firstTrack, int lastTrack, uint32_t channelMask);

  RiffChunkInfo m_ChunkInfo;
  CMidDoc* const m_pDoc;
  CMidiFileHeader m_Header;
  std::vector<std::unique_ptr<CMidiTrack>> m_Tracks;
  std::vector<std::unique_ptr<CMidiTrack>> m_VoiceTracks;
  uint32_t m_dwChannelMask = 0;
  CEventIndexList m_Selection;
  CUndoList m_Undo;
  CUndoList m_Redo;
  int8_t m_nAnchorTrack = int8_t(kNoTrack);
  int32_t m_aSlotTotal[kSlotCount] = {};
  uint8_t m_aSlotExplicitTotal[kSlotCount] = {};

 private:
  CMidiTrack* Track0() const { return GetTrack(0); }
  // Counts the display numbers of the tracks after index again; with notify hint 26 and the
  // console's strip notice for each that changed.
  void RenumberTracksAfter(int index, bool notify);
  // The last meta event of a type at or before time in track 0, levels compared as tempo
  // events compare them.
  const CMidiEvent* FindMetaInForce(uint8_t type, int32_t time) const;
  // Inserts a copy of a meta event at time into track 0 inside an undo group.
  uint16_t InsertIntoTrack0(CMidiEvent& event, int32_t time, bool forward, bool replace, uint16_t start);
};

// The intersection of two rectangles of the time-by-pitch plane (y grows upwards).
MidiRect IntersectTimeRect(const MidiRect& a, const MidiRect& b);

}  // namespace vuvoze
