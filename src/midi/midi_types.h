#pragma once
// Values shared by the whole sequence model: the "none" markers, the time base defaults, the
// view-update hint codes and the rectangle of sequence coordinates.

#include <cstdint>

namespace vuvoze {

class CMidiEvent;
class CMidiTrack;
class CMidiSong;
class CMidDoc;
class CUndoList;
class CUndoRecord;
class CMeasureMap;

// No time, or not applicable (the largest 32-bit time).
constexpr int32_t kNoTime = 0x7FFFFFFF;
// The latest time an event may have; later running times of a file are held here.
constexpr int32_t kMaxEventTime = 0x7FFFFFFE;
// No track (an event outside any track, a view of no track).
constexpr uint8_t kNoTrack = 127;
// No channel, port or program.
constexpr uint8_t kNoChannel = 255;
// The channel of events that have none (system-exclusive, meta, system events).
constexpr uint8_t kChannelNone = 16;
// No port-and-channel key.
constexpr uint16_t kNoPortChannel = 0xFFF;
// No voice.
constexpr uint8_t kNoVoice = 255;
// A list position that names nothing (besides 0, which lists use for the same).
constexpr uint16_t kPosNone = 0xFFFF;

// Channel slots of a track, and the bit of the channel mask that stands for events without a
// channel; a mask of kAllChannelClasses passes everything.
constexpr int kSlotCount = 16;
constexpr uint32_t kNonChannelBit = 1u << 16;
constexpr uint32_t kAllChannelClasses = 0x1FFFF;

// Default time base: ticks per whole note (96 a quarter note) and ticks per second.
constexpr uint32_t kDefaultTicksPerWhole = 384;
constexpr uint32_t kDefaultTicksPerSecond = 192;
// Default tempo in microseconds per quarter note (120 quarter notes a minute) and per whole note.
constexpr uint32_t kDefaultTempoQuarter = 500000;
constexpr uint32_t kDefaultTempoWhole = 4 * kDefaultTempoQuarter;
// Largest tempo a tempo event can hold (three bytes).
constexpr uint32_t kMaxTempoQuarter = 0xFFFFFF;

// View-update hint codes that the model sends through CMidDoc::UpdateViews.
constexpr long kHintMeasuresRebuilt = 14;
constexpr long kHintSongLength = 17;
constexpr long kHintEventChanged = 19;
constexpr long kHintEventsMoved = 20;
constexpr long kHintSelection = 21;
constexpr long kHintEventsRemoved = 22;
constexpr long kHintEventsInserted = 23;
constexpr long kHintTrackRenamed = 26;

// Transport notification codes.
constexpr int kNotifyTracksChanged = 14;  // tracks added or channel keys changed
constexpr int kNotifySlotUsed = 15;
constexpr int kNotifySlotUnused = 16;
constexpr int kNotifyTiming = 17;
constexpr int kNotifyTrackRemoved = 24;  // value: the track's index

// A rectangle in sequence units: x in ticks, y in pitch units (128 a key row).
struct MidiRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  bool operator==(const MidiRect&) const = default;
};

}  // namespace vuvoze
