#pragma once
// One track of a song: its events in time order, the sixteen channel slots through which its
// channel events reach an output port and MIDI channel, the counts of slot use and its name.
//
// A channel event stores a slot number 0-15 of its track; slot n starts with the key n
// (port 0, MIDI channel n), so a track read from a file plays each channel on itself.

#include <cstdint>
#include <string>
#include <vector>

#include "midi/event_index_list.h"
#include "midi/midi_event.h"
#include "platform/core/riff.h"
#include "platform/gfx/device_units.h"

namespace vuvoze {

class CMidiFile;
class IControllerCurve;
class IDocumentObserver;
struct MidiReadLosses;
struct TrackPropertiesValues;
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
  int ReorderEvent(uint16_t position, bool recordUndo = true) { return ReorderEvent(position, recordUndo, recordUndo); }
  // The same, recording a move of the end of the track (recordEnd) apart from the event's own.
  int ReorderEvent(uint16_t position, bool recordUndo, bool recordEnd);
  // Puts the event at position into time order by moving its node alone: no song length, no
  // end of track moved along (undo restores those with their own records). 1 when it moved.
  int SortIntoPlace(uint16_t position);
  // Moves the end of the track to the tail of the list when something stands after it.
  void KeepEndLast();
  // Of the halves of two notes of one key and channel at one time, the release of the one
  // stands before the strike of the other (else the release would silence the new note, and
  // a file read back would pair the halves wrongly): moves the half at position so. 1 when it
  // moved.
  int KeepReleaseBeforeStrike(uint16_t position, bool recordUndo = true);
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
  // Deletes the controller's events of the slot (254: the tempo events), each with its
  // deletion record; those the history keeps are added to removed. Their number.
  int RemoveControllerEvents(int slot, uint8_t controller, std::vector<CMidiEvent*>* removed = nullptr);
  int HasOverlappingNotes() const;

  // --- note overlaps (note_overlaps.cpp) ---
  // After a note was inserted, moved or lengthened: unless the document allows overlapping
  // notes, every older note of the key and channel of the note-on at position that it
  // overlaps is cut, split or removed; a zero-length note or a note-on without note-off is
  // removed itself. kHintEventsRemoved when the note itself went, kHintEventChanged when other
  // notes changed, 0 otherwise. Every change is recorded; the caller opens the undo group.
  long ResolveNoteOverlaps(uint16_t position, IDocumentObserver* view = nullptr);
  // Resolves the overlap of an older note (existing, its note-on) with a newer one (added):
  // 1 when the older note was changed, 0 when the two do not overlap.
  int ResolveNoteOverlap(CMidiEvent* existing, CMidiEvent* added);
  // ResolveNoteOverlaps for every note-on of the track, from the head.
  int ResolveAllNoteOverlaps(IDocumentObserver* view = nullptr);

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
  // Only the name stored for the slot (an instrument-name event before its program change);
  // empty when the file names none.
  std::string GetStoredInstrumentName(int slot) const;

  // --- colours, names and properties (track_display.cpp) ---
  // The slot (0-15) of a colour key (low byte a colour, high byte a score instrument) under a
  // colour scheme, given on first use; slot 0 when all sixteen are taken.
  int GetColorSlot(uint16_t key, int scheme);
  // The number of voices (colour slots) the views show: 16 without a linked score.
  int GetSlotCount() const;
  // A slot's colour (COLORREF), and the index of the document's brush it is painted with.
  ColorRef GetSlotColor(int slot) const;
  int GetSlotBrush(int slot) const;
  // The name sets of the bank of a slot's port and channel: its programs', its drum notes',
  // and the one that names its notes (the drum set on a drum channel).
  int GetMelodicNameSet(int slot) const;
  int GetDrumNameSet(int slot) const;
  int GetSlotNameSet(int slot) const;
  // A value that two slots share exactly when they name their keys alike.
  int GetSlotKeyOffset(int slot) const;
  // The name of a program (negative: the slot's current program) in the slot's name set.
  std::string GetProgramName(int slot, int program, size_t size = 64) const;
  // The events the piano roll draws, in the order it paints them: by draw layer, the layer
  // of the highlighted slot's events raised above the others, list order within a layer.
  std::vector<CMidiEvent*> GetDrawOrder(int highlightedSlot) const;
  // Options > Track...: the Track Properties dialog for the track, then ApplyProperties.
  // 1 when the track was deleted, else 0.
  int EditProperties();
  // The dialog's answer, as one undo step: a new or duplicated track (which then takes the
  // rest), the track deleted, a view opened; the name (when it differs from the one shown),
  // the muted flag and a transposition of every note.
  int ApplyProperties(const TrackPropertiesValues& values, const std::string& shownName);

  // --- controller curves (controller_curves.cpp) ---
  // Inserts one event per live point of the curve: a control change of the controller on
  // the slot, or for controller 254 a tempo (the value in beats a minute of the metre's beat)
  // into the song; none for 255. Each inserted event is added to inserted. The number of
  // points.
  int InsertCurvePoints(const IControllerCurve& curve, int slot, int controller, std::vector<CMidiEvent*>* inserted);
  // Replaces the controller's events of the slot by the curve's points, as one undo step
  // (hint 29 with the removed and the inserted events); nothing for 255.
  void ApplyControllerCurve(const IControllerCurve& curve, int slot, int controller, const void* viewCurve = nullptr);
  // Sets the velocities of the track's notes from the curve, chord by chord (notes that begin
  // together keep their differences and their average follows the curve), as one undo step.
  void ApplyVelocityCurve(const IControllerCurve& curve, int slot, const void* viewCurve = nullptr);

  // --- selection and copies ---
  // Sets or clears the selected flag; a change repaints the time range (hint 18). The old flag.
  int SetSelected(bool select);
  // Makes this empty track a copy of source: its settings and a copy of every event, each
  // insertion recorded for undo. Returns this track.
  CMidiTrack* CopyFrom(const CMidiTrack& source);
  // The notes of a score's sequence take their score address from their anchors: nothing to
  // derive again.
  void RefreshScoreLinks();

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
  // How many views show each voice (channel slot) of the track: a view claims the voice it
  // shows and releases it when it shows another or goes.
  int32_t m_aVoiceViews[kSlotCount] = {};
  void UseVoice(int slot) {
    if (slot >= 0 && slot < kSlotCount) ++m_aVoiceViews[slot];
  }
  void ReleaseVoice(int slot) {
    if (slot >= 0 && slot < kSlotCount && m_aVoiceViews[slot] > 0) --m_aVoiceViews[slot];
  }

 private:
  // The last event at or before time (in list order) that passes test, with its position.
  template <class Test>
  CMidiEvent* FindLastAtOrBefore(int32_t time, Test test, uint16_t* position) const;
};

}  // namespace vuvoze
