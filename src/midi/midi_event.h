#pragma once
// The base of every event of a sequence.
//
// Contents:
//   EventIdentity      the identity of a stored event (never shared by copies)
//   CMidiEvent         fields, times and levels relative to a parent, and the table of event
//                      operations with their defaults
//   FindEventById      finds a live event by identity (undo records use it)
//
// An event's time is stored relative to a parent event: absolute time = base time + m_nTime,
// where the base time is the parent's absolute time (0 without a parent); levels work the
// same way. Every stored event knows its track index, its node in the track's list and its
// node in the song's selection list, so that all list work is direct.
//
// What a track stores is always a copy (Clone) of an event that the caller built, usually on
// the stack. The placement operations (insertion, search, deletion, selection, undo) are in
// event_placement.cpp; the file encodings are with each class.

#include <cstdint>
#include <string>

#include "midi/midi_object.h"

namespace vuvoze {

class CMidiFile;
class IDocumentObserver;

// The identity of a stored event. A copy is another object and starts without identity;
// overwriting an event keeps its own. Identities are handed out on first request.
class EventIdentity {
 public:
  EventIdentity();
  EventIdentity(const EventIdentity&);
  EventIdentity& operator=(const EventIdentity&) { return *this; }
  ~EventIdentity();
  uint32_t m_nId = 0;
};

// The links of an event recorded as identities, so that a snapshot of an event restores its
// links to the very objects it had, or to none when they are gone.
struct EventLinkIds {
  uint32_t nParent = 0;
  uint32_t nPartner = 0;
};

// View filter bits (PassesFilter): one bit per kind of event.
constexpr uint32_t kFilterNoteOn = 1u << 0;
constexpr uint32_t kFilterNoteOff = 1u << 1;
constexpr uint32_t kFilterControl = 1u << 2;
constexpr uint32_t kFilterMeta = 1u << 3;
constexpr uint32_t kFilterSysEx = 1u << 4;
constexpr uint32_t kFilterProgram = 1u << 5;
constexpr uint32_t kFilterPolyPressure = 1u << 6;
constexpr uint32_t kFilterChannelPressure = 1u << 7;
constexpr uint32_t kFilterPitchBend = 1u << 8;
constexpr uint32_t kFilterOther = 1u << 9;

// Status codes of events.
constexpr uint8_t kStatusNoteOff = 0x80;
constexpr uint8_t kStatusNoteOn = 0x90;
constexpr uint8_t kStatusPolyPressure = 0xA0;
constexpr uint8_t kStatusControl = 0xB0;
constexpr uint8_t kStatusProgram = 0xC0;
constexpr uint8_t kStatusChannelPressure = 0xD0;
constexpr uint8_t kStatusPitchBend = 0xE0;
constexpr uint8_t kStatusSysEx = 0xF0;
constexpr uint8_t kStatusQuarterFrame = 0xF1;
constexpr uint8_t kStatusSongPointer = 0xF2;
constexpr uint8_t kStatusSongSelect = 0xF3;
constexpr uint8_t kStatusEscape = 0xF7;
constexpr uint8_t kStatusMeta = 0xFF;

// The event list's columns that some classes edit with a choice list, and those lists:
// the key of a pressure event, the first and second value (program; numerator and
// denominator; key and mode).
constexpr int kColumnKey = 4;
constexpr int kColumnValue1 = 5;
constexpr int kColumnValue2 = 6;
constexpr int kEditorBase = 0;          // the column's own text editor
constexpr int kEditorNoteName = 1;      // keys from 107 down
constexpr int kEditorProgram = 2;       // programs 0-127 by name
constexpr int kEditorCount = 3;         // numerators from 1
constexpr int kEditorPow2 = 4;          // denominators as powers of two from 0
constexpr int kEditorKeySignature = 5;  // seven flats to seven sharps
constexpr int kEditorKeyMode = 6;       // major, minor
constexpr int kEditorChannel = 7;       // the track's voices from 1 (entry = channel)

// The event list's columns: status, channel, time, duration, P1 to P6. What GetValue answers
// for a column that does not apply, and for a column that holds a text.
constexpr int kEventColumnStatus = 0;
constexpr int kEventColumnChannel = 1;
constexpr int kEventColumnTime = 2;
constexpr int kEventColumnDuration = 3;
constexpr int kEventColumnCount = 10;
constexpr int32_t kColumnNoValue = 0x7FFFFFFF;
constexpr int32_t kColumnTextValue = 0x7FFFFFFE;
// ParseVelocity's answer for a text that is no velocity.
constexpr uint8_t kInvalidVelocity = 255;

// A velocity 0-127 as the velocity format shows it (kVelocityFormat...): the number, or the
// percentage followed by " %".
std::string FormatVelocity(int value, int format);
// A velocity typed in that format: 1-127, or kInvalidVelocity.
uint8_t ParseVelocity(const std::string& text, int format);

class CMidiEvent : public CMidiItem {
 public:
  CMidiEvent() = default;
  explicit CMidiEvent(uint8_t status) : m_bStatus(status) {}
  ~CMidiEvent() override;
  CMidiEvent(const CMidiEvent&) = default;
  CMidiEvent& operator=(const CMidiEvent&) = default;
  VUVOZE_MIDI_COPYABLE(CMidiEvent)

  // --- operations of the roots, given their event meaning ---
  int GetTrackSlot() const override { return int8_t(m_nTrack); }
  uint16_t GetPosition(int /*which*/) const override { return m_wPos; }
  uint16_t GetNextInTrack() const override;
  uint16_t GetPrevInTrack() const override;
  // The event stored at that position of that track; nullptr for an unknown track or node.
  CMidiEvent* GetEventAt(int track, uint16_t position) const override;
  MidiRect GetRect() const override;
  int UndoChange(CUndoRecord& record) override;
  int UndoDeletion(CUndoRecord& record) override;
  int UndoInsertion(CUndoRecord& record) override;
  uint8_t GetTrackIndex() const override { return m_nTrack; }
  uint32_t GetShortMessage(int /*which*/) const override { return m_bStatus; }
  int SetShortMessage(uint32_t message) override;
  int IsSelected() const override { return m_wSelPos != 0; }
  uint32_t GetIdentity() override;
  void DetachEditTools() override;

  // --- operations the event adds (defaults; classes override) ---
  virtual uint8_t GetVoice() const { return kNoVoice; }
  virtual void Select(bool select, bool notify, IDocumentObserver* view);
  // Prepares a copy for a new place: no tools, not selected, no parent (absolute time kept).
  virtual void ResetLinks();
  virtual void NotifyViews(long hint, IDocumentObserver* view, int data);
  // Removes the event from its track and disposes of it: the undo history takes it over, or
  // it is released. Returns 1 when the history took it. The event must not be used after.
  virtual int DeleteFromTrack(CMidiTrack* track, bool notify, IDocumentObserver* view);
  // Reads the event's bytes after its status; 1 when read, 0 when damaged.
  virtual int ReadFromFile(CMidiFile& file, uint8_t status, uint32_t delta);
  // Writes delta time, status (running status for channel messages) and data; pass is the
  // repeat pass the event is played in (lyrics choose their verse by it). 0 when a write failed.
  virtual int WriteToFile(CMidiFile& file, uint8_t& runningStatus, int32_t& lastTime, int32_t offset, int pass);
  virtual int IsEndOfTrack() const { return 0; }
  // Places a copy into the track's list without undo, hints or the modified flag; returns
  // its position, 0 when nothing was inserted.
  virtual uint16_t InsertCopy(CMidiTrack& track, bool atHead, uint16_t position);
  virtual void AttachToTrack(CMidiTrack* /*track*/) {}
  virtual void DetachFromTrack(CMidiTrack* /*track*/) {}
  virtual uint16_t FindMatch(CMidiTrack& track, bool forward, bool exact, int32_t time, uint16_t start) const;
  virtual uint16_t InsertIntoTrack(CMidiTrack& track, bool forward, bool replace, uint16_t start, int32_t length,
                                   bool select, bool notify);
  virtual uint8_t GetChannel() const { return kChannelNone; }
  virtual uint16_t GetPortChannelKey() const { return kNoPortChannel; }
  virtual void SetChannel(uint8_t /*channel*/) {}
  virtual uint8_t GetKey() const { return 0; }
  virtual void SetKey(uint8_t /*key*/) {}
  virtual uint8_t GetVelocity() const { return 0; }
  virtual void SetVelocity(uint8_t /*velocity*/) {}
  virtual uint8_t GetVelocity2() const { return 0; }
  virtual void SetVelocity2(uint8_t /*velocity*/) {}
  virtual int32_t GetLength() const { return 0; }
  virtual int32_t GetDuration() const { return 0; }
  virtual void SetDuration(int32_t /*length*/) {}
  virtual uint8_t SetNoteOn(bool /*on*/) { return m_bStatus; }
  virtual int AllocData(uint32_t /*length*/) { return 0; }
  // The data length when the data live in a heap block; 0 for data held inline.
  virtual uint32_t GetDataLength() const { return 0; }
  virtual uint8_t* GetDataBlock() { return nullptr; }
  void ReleaseDataBlock() {}
  virtual void FreeData() {}
  virtual int ApplyToNotes(uint8_t /*voice*/, int /*flag*/) { return 0; }
  // Tempo (microseconds per whole note), metre and key of tempo, time- and key-signature
  // events; 1 for those, 0 (outputs untouched) for every other event.
  virtual int GetMetaValues(int32_t* /*time*/, uint32_t* /*tempo*/, uint8_t* /*numerator*/, uint8_t* /*denominator*/,
                            int8_t* /*key*/, uint8_t* /*minor*/) const {
    return 0;
  }
  virtual uint16_t GetLinkId() const { return 0; }
  virtual void SetLinkId(uint16_t /*id*/) {}
  virtual int IsAudible() const { return IsAudibleStatus(); }
  virtual int IsNote() const { return 0; }
  virtual int IsNoteOn() const { return 0; }
  virtual int IsNoteOff() const { return 0; }
  virtual int IsScoreMark() const { return 0; }
  virtual int IsMarkStart() const { return 0; }
  virtual int IsMarkEnd() const { return 0; }
  virtual void SetTied(bool /*tied*/) {}
  virtual int IsTied() const { return 0; }
  virtual int IsVelocityScaled() const { return 0; }
  virtual int IsController(uint8_t /*controller*/) const { return 0; }
  virtual int PassesFilter(uint32_t mask) const { return (mask & kFilterOther) != 0; }
  virtual int GetMetaKind() const { return 0; }
  virtual int IsHeaderMeta() const { return 0; }
  virtual int IsTrackEnd() const { return 0; }
  virtual int IsTimingMeta() const { return 0; }
  virtual int IsScoreNote() const { return 0; }
  virtual CMidiEvent* GetNoteOff() const { return nullptr; }
  virtual CMidiEvent* GetNoteOn() const { return nullptr; }
  virtual CMidiEvent* GetPartner() const { return nullptr; }
  virtual void SetPartner(CMidiEvent* /*partner*/) {}
  // True when other stands for the same setting (a later one replaces it at the same time).
  virtual int Matches(const CMidiEvent& /*other*/) const { return 0; }
  // The event list's row: each column's text, title and value (kColumnNoValue: the column
  // does not apply; kColumnTextValue: it holds a text), the checks of a value or a typed text
  // and the setting of one (the view hint to send, 0 when nothing changed). event_columns.cpp.
  virtual std::string GetTypeName() const;
  virtual std::string GetChannelText() const { return {}; }
  virtual std::string GetTimeText() const;
  virtual std::string GetDurationText() const { return {}; }
  virtual std::string GetP1Text() const { return {}; }
  virtual std::string GetP2Text() const { return {}; }
  virtual std::string GetColumnText(int column) const;
  virtual std::string GetColumnTitle(int column) const;
  virtual int32_t GetValue(int column) const;
  virtual int IsValidText(int column, const std::string& text) const;
  virtual int IsValidValue(int column, int32_t value) const;
  virtual long SetText(int column, const std::string& text);
  virtual long SetValue(int column, int32_t value);
  // Whether the column can be edited in place (a text or a choice).
  virtual int IsEditableColumn(int column) const;
  // The text an editor of the column starts with (the time column also puts the time cursor
  // on the event while nothing is selected).
  virtual std::string GetEditText(int column);
  // An edited text applied to the column: SetText, then a moved event goes to its place in
  // its track and the views are told (all of them after a change of time, else all but the
  // editing view). The hint sent, 0 when nothing changed.
  virtual long ApplyColumnText(int column, const std::string& text, IDocumentObserver* view);
  virtual int GetLastColumn() const { return 5; }
  virtual int32_t GetFixedTime() const { return kNoTime; }
  virtual void SetParent(CMidiEvent* parent, bool recordUndo, bool keepAbsolute);
  virtual int32_t GetTime() const { return AbsTime(); }
  virtual int GetScoreAddress(uint8_t* part, uint8_t* page, uint8_t* system, uint8_t* staff) const;
  virtual void SetScoreAddress(uint8_t part, uint8_t page, uint8_t system, uint8_t staff);
  virtual CMidiEvent* FindTieNext(int /*which*/, uint8_t /*key*/, uint8_t /*channel*/) const { return nullptr; }
  virtual CMidiEvent* FindTiePrev(int /*which*/, uint8_t /*key*/, uint8_t /*channel*/) const { return nullptr; }
  virtual CMidiEvent* FindTieNeighbour(int /*which*/, uint8_t /*key*/, uint8_t /*channel*/) const { return nullptr; }
  // The data of system-exclusive and meta events, inline or on the heap; nullptr when empty.
  virtual const uint8_t* GetData() const { return nullptr; }
  void ReleaseData() const {}
  virtual int GetDrawLayer() const { return 0; }
  // The choice list a column is edited with (kEditor...), the entry that shows the event's
  // value (-1: none) and the value an entry gives: the view hint of the change (0 when it
  // changed nothing or the entry is out of the list).
  virtual int GetEditorKind(int /*column*/) const { return kEditorBase; }
  virtual int GetEditorIndex(int /*column*/) const { return -1; }
  virtual long ApplyEditorIndex(int /*column*/, int /*index*/, IDocumentObserver* /*view*/) { return 0; }

  // --- plain operations ---
  // The owning track (through the event's song), nullptr for none.
  CMidiTrack* GetTrack() const;
  // The document of the event's song; nullptr for an event in no track.
  CMidDoc* GetDoc() const override;
  // Records that the event now stands in track (its index and song).
  void JoinTrack(const CMidiTrack& track);
  // The absolute time of this very event (base time + m_nTime); GetTime of a tied note
  // answers the time of its chain's end instead. Lists are ordered by AbsTime.
  int32_t AbsTime() const;
  int32_t GetBaseTime() const;
  int GetBaseLevel() const;
  int GetAbsLevel() const { return GetBaseLevel() + m_nLevel; }
  // Stores level minus the base level; returns the base level.
  int SetAbsLevel(int level);
  // Sets the absolute time (negative gives 0); a time beyond the song's end lengthens it.
  void SetTime(int32_t time);
  // Makes this event a copy of source (of the same kind; of another kind only the event
  // fields are copied).
  void CopyEvent(const CMidiEvent& source);

  // The list bookkeeping of an event, kept around a CopyEvent.
  struct Placement {
    CMidiSong* pSong = nullptr;
    uint8_t nTrack = kNoTrack;
    uint16_t wPos = 0;
    uint16_t wSelPos = 0;
    CMidiEvent* pParent = nullptr;
    int nAbsLevel = 0;
  };
  Placement SavePlacement() const;
  void RestorePlacement(const Placement& placement);
  // Re-places the event in its track after its time changed; 0 without a track.
  int ResortInTrack();
  // The first (or, with last, the last) event that follows this one in its track at exactly
  // the same time and matches it; nullptr for none.
  CMidiEvent* FindSameTimeMatch(bool last) const;

  // Records the identities of this (snapshot) event's links; restores the links of this
  // event from a snapshot's identities.
  void CaptureLinkIds();
  void RestoreLinks(const CMidiEvent& snapshot);

  uint8_t m_bStatus = 0;
  int32_t m_nTime = 0;
  // The song and track the event stands in (set together by JoinTrack).
  CMidiSong* m_pSong = nullptr;
  uint8_t m_nTrack = kNoTrack;
  uint16_t m_wPos = 0;
  uint16_t m_wSelPos = 0;
  CMidiEvent* m_pParent = nullptr;
  int16_t m_nLevel = 0;
  EventIdentity m_Id;
  EventLinkIds m_LinkIds;  // filled in snapshots only

 protected:
  bool IsAudibleStatus() const { return (m_bStatus & 0x80) != 0; }
  // Writes the delta time and, unless it repeats the running status of a channel message,
  // the status byte; updates running status and last time.
  void WriteHead(CMidiFile& file, uint8_t status, uint8_t& runningStatus, int32_t& lastTime, int32_t offset) const;
  // The relinking of a partner restored from a snapshot (notes).
  virtual void RestorePartner(CMidiEvent* /*partner*/) {}
  void PrepareSnapshot(CMidiObject& copy) override;
};

// The live event with that identity, nullptr when it is gone.
CMidiEvent* FindEventById(uint32_t id);
// Number of live event objects (leak checks in tests).
long LiveEventCount();

}  // namespace vuvoze
