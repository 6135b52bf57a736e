#pragma once
// The measure map: the song divided into measures in time order, each with its start, length,
// metre, key, tempo and playing marks (repeats, endings, Fine, Segno, Coda, jumps).
//
// The map is rebuilt from the tempo, time- and key-signature events of the first track
// (CMidiSong::BuildMeasureMap). Records are contiguous: each starts where the one before ends,
// the first at 0. Lookups beyond the map answer its end time.
//
// Tempos here are microseconds per whole note (four times a file's microseconds per quarter).
// Degenerate metres are held to usable values: a numerator of 0 counts as 4, a denominator
// power above 7 as a quarter, a tempo of 0 as the default; a measure is at least one tick long,
// and the map holds at most kMaxMeasures measures (the last one then reaches to the end).

#include <cstdint>
#include <vector>

#include "midi/midi_object.h"

namespace vuvoze {

// Marks of a measure (m_bMarks).
constexpr uint8_t kMarkRepeatFirst = 0x01;
constexpr uint8_t kMarkRepeatLast = 0x02;
constexpr uint8_t kMarkEndingFirst = 0x04;
constexpr uint8_t kMarkEndingLast = 0x08;
constexpr uint8_t kMarkFine = 0x10;
constexpr uint8_t kMarkSegno = 0x20;
constexpr uint8_t kMarkCoda = 0x40;

// Jump codes (m_wJump); other values below these are measure indexes.
constexpr uint16_t kJumpCoda = 32763;    // d. coda: to the Coda measure
constexpr uint16_t kJumpSegno = 32764;   // d. s.: to the Segno measure
constexpr uint16_t kJumpToFine = 32765;  // to the measure with the Fine mark
constexpr uint16_t kJumpDaCapo = 32766;  // d. c.: to the beginning
constexpr uint16_t kJumpNone = 0xFFFF;
constexpr uint16_t kJumpTaken = 0x8000;

// Meter byte: denominator power in bits 0-2, minor key in bit 5.
constexpr uint8_t kMeterDenominatorMask = 0x07;
constexpr uint8_t kMeterMinor = 0x20;

// Most measures of a map (about nine hours of 4/4 at 120 quarter notes a minute).
constexpr int kMaxMeasures = 65535;

class CMeasureRecord : public CMidiItem {
 public:
  VUVOZE_MIDI_COPYABLE(CMeasureRecord)

  // False when the jump is taken or absent; true when it applies on this pass (on-pass 0 or
  // equal to the pass).
  bool JumpApplies(int pass) const;
  int32_t End() const { return int32_t(int64_t(m_nStart) + m_nLength); }

  int32_t m_nStart = kNoTime;
  uint32_t m_nLength = 96;
  uint32_t m_nTicksPerSecond = 192;
  uint8_t m_nNumerator = 3;
  uint8_t m_bMeter = 0;
  uint8_t m_bMarks = 0;
  int8_t m_nKey = 0;
  uint32_t m_dwEndingPasses = 0;
  uint8_t m_nPasses = 0;
  uint8_t m_nSeekCount = 0;
  uint16_t m_wStopMarks = 0;
  uint16_t m_wJumpOnPass = 0;
  uint16_t m_wJump = kJumpNone;
  uint8_t m_nEntryCount = 0;
};

// The time base measures are laid out in: ticks a whole note are fixed (musical time) or
// ticks a second are (absolute time, for files timed in SMPTE frames).
struct MeasureTimeBase {
  bool absolute = false;
  uint32_t perWhole = kDefaultTicksPerWhole;
  uint32_t perSecond = kDefaultTicksPerSecond;
};

// The metre and tempo a measure is laid out with.
struct MeasureSettings {
  uint32_t nTempo = 2000000;  // microseconds per whole note
  uint8_t nNumerator = 4;
  uint8_t nDenominator = 2;  // power of two
  int8_t nKey = 0;
  bool bMinor = false;
};

class CMeasureMap {
 public:
  CMeasureMap() = default;
  virtual ~CMeasureMap();
  CMeasureMap(const CMeasureMap&) = delete;
  CMeasureMap& operator=(const CMeasureMap&) = delete;

  int GetCount() const { return int(m_Records.size()); }
  // The record at index, nullptr outside the map.
  CMeasureRecord* GetAt(int index);
  const CMeasureRecord* GetAt(int index) const;
  // The record at index, or a record with the defaults outside the map.
  const CMeasureRecord& GetMeasure(int index) const;
  int32_t GetMeasureStart(int index) const { return GetMeasure(index).m_nStart; }
  int32_t GetMeasureEnd(int index) const { return GetMeasure(index).End(); }
  int32_t GetMeasureLength(int index) const { return int32_t(GetMeasure(index).m_nLength); }
  int GetMeasureNumerator(int index) const { return GetMeasure(index).m_nNumerator; }
  // From `first` on, the first measure whose end is after time; -1 when time lies before that
  // measure's start or after the last measure.
  int FindMeasure(int32_t time, int first = 0) const;
  int FindMark(uint8_t marks) const;
  int32_t SnapToMeasureStart(int32_t time) const;
  // Copies record into place (index -1 appends); returns the index or -1.
  int Add(const CMeasureRecord& record, int index = -1);
  // Makes room for count records (no more than the map holds at most); false when memory ran out.
  bool Reserve(int count);
  int ExtendToTime(int32_t time);
  int ExtendToCount(int count);
  int Truncate(int count);
  void Compact();
  void RemoveAll();
  void ResetPasses();
  void Lock() { ++m_nLockCount; }
  void Unlock() {
    if (m_nLockCount > 0) --m_nLockCount;
  }
  int LockCount() const { return m_nLockCount; }
  // The end time of the map (start + length of its last record), 0 when empty.
  int32_t GetEndTime() const { return m_nEnd; }
  void SetEndTime(int32_t end) { m_nEnd = end; }

  // Lays a record out: start, length from the metre, ticks per second from the tempo, in the
  // sequence's time base.
  static void SetMeasure(CMeasureRecord& record, int32_t start, const MeasureSettings& settings,
                         const MeasureTimeBase& base);
  // The length of a measure of these settings in the time base.
  static uint32_t LengthOf(const MeasureSettings& settings, const MeasureTimeBase& base);

 private:
  std::vector<CMeasureRecord> m_Records;
  CMeasureRecord m_Scratch;
  int m_nLockCount = 0;
  int32_t m_nEnd = 0;
};

}  // namespace vuvoze
