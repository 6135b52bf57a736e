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

  // Reads the "MThd" chunk; 1 when read. Reports "This is not MIDI file" otherwise.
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
  // returns it, or nullptr when the song already holds kMaxTracks slots.
  CMidiTrack* AppendTrack(std::unique_ptr<CMidiTrack> track);
  // Deletes every track and empties the selection and both histories.
  void Clear();
  // The song of a new document: two tracks, 10,000 ticks, the default tempo and 4/4 at time
  // 0, empty histories. 0 when a track cannot be made.
  int InitNewSong();
  // A new track at index (127: appended): with withEnd a key signature of C major and an
  // end of track at time 0, its slots on the first selected output port. The index of the
  // track (an existing one is kept), or 127 when none can be made.
  int AddTrack(bool withEnd, int index, bool notify, bool withUndo);
  // Empties the selection range and deselects every event (views other than view are told).
  void ResetSelection(IDocumentObserver* view);

  // --- times and ranges ---
  int32_t GetEndTime() const;
  MidiRect GetSelectionBounds() const;
  int RemoveFromSelection(CMidiEvent* event);
  void DeselectAll(IDocumentObserver* view);
  // The time cursor: the document's selection collapses to [start, end].
  void SetSelectionRange(int32_t start, int32_t end);
  void GetKeyRange(int* lowest, int* highest, int32_t from, int32_t to, int track) const;
  uint32_t GetTicksPerWhole() const;
  int HasNoteOverlapConflict() const;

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
  // The last meta event of a type at or before time in track 0, levels compared as tempo
  // events compare them.
  const CMidiEvent* FindMetaInForce(uint8_t type, int32_t time) const;
  // Inserts a copy of a meta event at time into track 0 inside an undo group.
  uint16_t InsertIntoTrack0(CMidiEvent& event, int32_t time, bool forward, bool replace, uint16_t start);
};

}  // namespace vuvoze
