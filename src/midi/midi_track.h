#pragma once
// One track of a song: its events in time order, the sixteen channel slots through which its
// channel events reach an output port and MIDI channel, the counts of slot use and its name.
//
// A channel event stores a slot number 0-15 of its track; slot n starts with the key n
// (port 0, MIDI channel n), so a track read from a file plays each channel on itself.

#include <cstdint>
#include <string>

#include "midi/event_index_list.h"
#include "midi/midi_event.h"
#include "platform/core/riff.h"

namespace vuvoze {

class CMidiFile;
struct MidiReadLosses;
class CTrackReadScratch;

// Track flag bits (m_wFlags).
constexpr uint16_t kTrackMuted = 0x01;
constexpr uint16_t kTrackTempo = 0x02;
constexpr uint16_t kTrackSelected = 0x04;
constexpr uint16_t kTrackKeepSlotKeys = 0x08;

// Controller numbers that stand for other curves in controller queries.
constexpr uint8_t kControllerTempo = 254;
constexpr uint8_t kControllerVelocity = 255;

class CMidiTrack : public CMidiItem {
 public:
  CMidiTrack();
  // Frees the track's events.
  ~CMidiTrack() override;
  CMidiTrack(const CMidiTrack&) = delete;
  CMidiTrack& operator=(const CMidiTrack&) = delete;

  // The document of the song the track belongs to; nullptr before it joins one.
  CMidDoc* GetDoc() const override;

  // Reads the next track chunk of a file, stepping over other chunks and over damaged bytes
  // to the next track header; 0 when there is none. What cannot be kept is added to losses.
  // The scratch of a file's earlier tracks may be passed on (none: the read makes its own).
  int ReadMTrk(CMidiFile& file, const RiffChunkInfo* parent, MidiReadLosses& losses,
               CTrackReadScratch* scratch = nullptr);

  // The event at a position, nullptr for none.
  CMidiEvent* EventAt(uint16_t position) const { return static_cast<CMidiEvent*>(m_Events.GetAt(position)); }
  CMidiEvent* FirstEvent() const { return EventAt(m_Events.GetHeadPosition()); }
  CMidiEvent* LastEvent() const { return EventAt(m_Events.GetTailPosition()); }

  // The absolute time of the last event, kNoTime when the track is empty.
  int32_t GetEndTime() const;
  // Re-places the event at position after its time changed; 1 when it moved. The moves are
  // recorded as changes unless recordUndo is clear (undo itself re-places events).
  int ReorderEvent(uint16_t position, bool recordUndo = true);
  // flags: 2 the number (1: in the "Track %2u" text), 4 the name; returns the text.
  std::string GetDisplayName(int flags, size_t size = 64) const;
  void SetKeySignature(int8_t key, bool minor, int32_t time);
  void GetKeySignature(int8_t* key, uint8_t* minor, int32_t time) const;
  int HasLyrics() const;
  int GetFirstChannel() const;
  // Counts one more use of a slot (a note-on joined it); explicit: the user set the channel.
  void AddChannelUse(int slot, bool isExplicit);
  int RemoveChannelUse(int slot, bool isExplicit);
  int CountSlotEvents(int slot, bool includeExplicit) const;
  int GetProgramAt(int slot, int32_t time, uint16_t* position = nullptr) const;
  int GetControllerAt(int slot, uint8_t controller, int32_t time, uint16_t* position = nullptr) const;
  uint16_t InsertControlChange(int slot, int32_t time, uint8_t controller, uint8_t value);
  int CountControllerEvents(int slot, uint8_t controller) const;
  int RemoveControllerEvents(int slot, uint8_t controller);
  int HasOverlappingNotes() const;

  // --- channel settings (channel_settings.cpp) ---
  // Chooses a free output channel for the slot's key (the next channels of its port while
  // another used slot plays on it) and, when that channel has no program yet, gives it the
  // settings of the nearest used slot before it and sends them.
  void AssignSlotChannel(int slot);
  void AssignAllSlotChannels();
  // A program change for the slot at time (replacing one there); its list position.
  uint16_t InsertProgramChange(int slot, int32_t time, uint8_t program);
  // The track's name: a track-name event at time 0 (in an undo group).
  void SetTrackName(const std::string& text, bool notify);
  // The slot's program at time 0 and, with a text, its instrument name: at time 0 a channel
  // prefix, the instrument name and the program change, in that order. 0 when the program
  // change cannot be inserted.
  int SetChannelInstrumentName(int slot, const std::string* text, uint8_t program, bool notify);
  // The slot's program at time 0 (0 when none) and its instrument name: the name stored for
  // the slot, else the name of the program on the slot's output port.
  int GetChannelInstrumentName(int slot, std::string* name) const;
  // The number of voices (colour slots) the track shows: 16 without a linked score.
  int GetSlotCount() const;

  // The song the track belongs to (set when it joins one).
  CMidiSong* m_pSong = nullptr;
  // The chunk last read, its size as it stands in the file.
  RiffChunkInfo m_ChunkInfo;
  uint16_t m_wNamePos = 0;
  uint16_t m_wInstrumentPos = 0;
  uint16_t m_wFlags = 0;
  int8_t m_nIndex = int8_t(kNoTrack);
  int32_t m_nNumber = 0;
  CEventIndexList m_Events;
  // Where the last event placed in score order went (InsertScoreEvent starts its search
  // there); any position, even a stale one, only changes how far the search walks.
  uint16_t m_wScoreInsertHint = 0;
  int32_t m_nEndTime = 0;
  uint32_t m_dwChannelMask = 0;
  uint16_t m_aSlotKey[kSlotCount];
  int32_t m_aSlotCount[kSlotCount] = {};
  uint8_t m_aSlotExplicit[kSlotCount] = {};
  uint16_t m_aColorKey[kSlotCount];
  uint16_t m_nColorKeys = 0;

 private:
  // The last event at or before time (in list order) that passes test, with its position.
  template <class Test>
  CMidiEvent* FindLastAtOrBefore(int32_t time, Test test, uint16_t* position) const;
};

}  // namespace vuvoze
