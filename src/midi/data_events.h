#pragma once
// Events that carry a block of data: system-exclusive (and its escape form) and meta events.
//
// Contents:
//   MidiData          the data: up to 4 bytes inline, longer in a heap block of its own
//   CMidiSysExEvent   0xF0 (system exclusive) and 0xF7 (escape: bytes sent as they stand)
//   CMidiMetaEvent    0xFF with a type; tempo, time and key signatures, texts, lyrics with
//                     verses, end of track
//
// A heap block belongs to exactly one event; every copy gets its own.

#include <memory>
#include <string>

#include "midi/midi_event.h"

namespace vuvoze {

class MidiData {
 public:
  static constexpr uint32_t kInlineBytes = 4;

  MidiData() = default;
  MidiData(const MidiData& other);
  MidiData& operator=(const MidiData& other);

  uint32_t Length() const { return m_nLength; }
  // The bytes, inline or on the heap; nullptr when empty or when the block could not be had.
  const uint8_t* Bytes() const;
  uint8_t* Bytes();
  bool OnHeap() const { return m_pHeap != nullptr; }
  // Gives room for length bytes (inline up to 4); false (length kept, no bytes) when the heap
  // block cannot be had.
  bool Alloc(uint32_t length);
  // Alloc, then copies the bytes.
  bool Assign(const uint8_t* bytes, uint32_t length);
  void Free();
  // Shortens the data; data that now fit move inline.
  void Truncate(uint32_t length);

 private:
  uint32_t m_nLength = 0;
  std::unique_ptr<uint8_t[]> m_pHeap;
  uint8_t m_aInline[kInlineBytes] = {};
};

// The data block operations shared by system-exclusive and meta events.
class CMidiDataEvent : public CMidiEvent {
 public:
  explicit CMidiDataEvent(uint8_t status) : CMidiEvent(status) {}
  VUVOZE_MIDI_COPYABLE(CMidiDataEvent)

  int AllocData(uint32_t length) override { return m_Data.Alloc(length); }
  uint32_t GetDataLength() const override { return m_Data.OnHeap() ? m_Data.Length() : 0; }
  uint8_t* GetDataBlock() override { return m_Data.OnHeap() ? m_Data.Bytes() : nullptr; }
  void FreeData() override { m_Data.Free(); }
  const uint8_t* GetData() const override { return m_Data.Bytes(); }
  // The data length whether inline or on the heap.
  uint32_t DataSize() const { return m_Data.Length(); }

  MidiData m_Data;

 protected:
  // Reads a length-prefixed block; the length is bounded by what is left of the chunk.
  void ReadBlock(CMidiFile& file, uint32_t length);
};

class CMidiSysExEvent : public CMidiDataEvent {
 public:
  explicit CMidiSysExEvent(uint8_t status = kStatusSysEx) : CMidiDataEvent(status) {}
  VUVOZE_MIDI_COPYABLE(CMidiSysExEvent)

  int ReadFromFile(CMidiFile& file, uint8_t status, uint32_t delta) override;
  int WriteToFile(CMidiFile& file, uint8_t& runningStatus, int32_t& lastTime, int32_t offset, int pass) override;
  uint32_t GetShortMessage(int) const override { return 0; }
  int SetShortMessage(uint32_t) override { return 0; }
  int PassesFilter(uint32_t mask) const override { return (mask & kFilterSysEx) != 0; }
  std::string GetTypeName() const override;
};

// Meta types the model gives a meaning.
constexpr uint8_t kMetaSequenceNumber = 0x00;
constexpr uint8_t kMetaText = 0x01;
constexpr uint8_t kMetaCopyright = 0x02;
constexpr uint8_t kMetaTrackName = 0x03;
constexpr uint8_t kMetaInstrumentName = 0x04;
constexpr uint8_t kMetaLyric = 0x05;
constexpr uint8_t kMetaLastText = 0x0F;
constexpr uint8_t kMetaChannelPrefix = 0x20;
constexpr uint8_t kMetaEndOfTrack = 0x2F;
constexpr uint8_t kMetaTempo = 0x51;
constexpr uint8_t kMetaSmpteOffset = 0x54;
constexpr uint8_t kMetaTimeSignature = 0x58;
constexpr uint8_t kMetaKeySignature = 0x59;

// Separates the verses of a lyric.
constexpr uint8_t kVerseSeparator = 0x19;

class CMidiMetaEvent : public CMidiDataEvent {
 public:
  CMidiMetaEvent() : CMidiDataEvent(kStatusMeta) {}
  // Copies the data (inline up to 4 bytes); when the block cannot be had the event keeps the
  // length without data.
  CMidiMetaEvent(uint8_t type, uint32_t length, const uint8_t* data);
  VUVOZE_MIDI_COPYABLE(CMidiMetaEvent)

  int ReadFromFile(CMidiFile& file, uint8_t status, uint32_t delta) override;
  // pass chooses a lyric's verse; 0 writes the whole text.
  int WriteToFile(CMidiFile& file, uint8_t& runningStatus, int32_t& lastTime, int32_t offset, int pass) override;
  uint32_t GetShortMessage(int which) const override;
  int SetShortMessage(uint32_t) override { return 0; }
  int IsMetaOfType(uint8_t type) const override { return m_nType == type; }
  int IsEndOfTrack() const override { return m_nType == kMetaEndOfTrack; }
  int IsTrackEnd() const override { return m_nType == kMetaEndOfTrack; }
  int IsTimingMeta() const override { return m_nType == kMetaTempo || m_nType == kMetaTimeSignature; }
  int GetMetaKind() const override;
  int IsHeaderMeta() const override;
  int PassesFilter(uint32_t mask) const override { return (mask & kFilterMeta) != 0; }
  int Matches(const CMidiEvent& other) const override;
  int IsAudible() const override;
  int GetMetaValues(int32_t* time, uint32_t* tempo, uint8_t* numerator, uint8_t* denominator, int8_t* key,
                    uint8_t* minor) const override;
  int GetLastColumn() const override;

  // The tempo in microseconds per quarter note, after the relative-tempo rule of a sequence
  // linked to a score; 0 for a tempo whose data are not three bytes.
  uint32_t GetTempoQuarter() const;
  // The raw 24-bit value of a tempo event (0 when its data are not three bytes).
  uint32_t GetTempoValue() const;
  // The index-th verse (1-based) of a lyric: start and length. An index beyond the verses
  // present gives the number of verses found (as its result) with length 0.
  int GetVerse(int index, uint32_t* start, uint32_t* length) const;
  // The verse a repeat pass plays (verses repeat in turn when there are fewer); returns the
  // pass, or 0 when no verse is found.
  int GetVerseForPass(int pass, uint32_t* start, uint32_t* length) const;
  // The typed text of a text event (column 5) or of verse column - 4 of a lyric (columns 5 to
  // 9; missing verses before it are added empty, an emptied last verse goes with its
  // separator); recorded for undo. kHintEventChanged, or 0 when nothing changed.
  long SetText(int column, const std::string& text) override;
  // The event list's columns of meta events (event_columns.cpp).
  std::string GetTypeName() const override;
  std::string GetP2Text() const override;
  std::string GetColumnText(int column) const override;
  int32_t GetValue(int column) const override;
  int IsValidValue(int column, int32_t value) const override;
  long SetValue(int column, int32_t value) override;
  // Stores count data bytes from first as one undo step when they differ; a tempo, time or
  // key signature then rebuilds the measures (hint 17, the transport told). kHintEventChanged,
  // or 0 when nothing changed.
  long SetDataBytes(uint32_t first, const uint8_t* bytes, uint32_t count);
  // The value columns of time and key signatures (event_editors.cpp).
  int GetEditorKind(int column) const override;
  int GetEditorIndex(int column) const override;
  long ApplyEditorIndex(int column, int index, IDocumentObserver* view) override;

  uint8_t m_nType = 0;
  uint8_t m_nTempoPercent = 0;  // scales a relative tempo mark of value 2
};

// The event when it is a meta event, else nullptr.
CMidiMetaEvent* AsMetaEvent(CMidiEvent* event);
const CMidiMetaEvent* AsMetaEvent(const CMidiEvent* event);

}  // namespace vuvoze
