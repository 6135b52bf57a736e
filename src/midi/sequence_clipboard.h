#pragma once
// The sequence clipboard format "MIDI_EDIT": the events of a song's selection as one block of
// bytes, which Edit > Copy puts on the desktop's clipboard and Paste and Paste Special put
// into tracks of the same or another sequence, in this or another running copy of the
// program.
//
// The block, all numbers little-endian:
//   0   count N (signed 32 bits)     8  first time    16 lowest track (127: none)
//   4   reference time               12 last time     17 highest track (0: none)
//   18  N records: image size S (4 bytes), the event's image of S bytes, and after the image
//       the data of a system-exclusive event or of a meta event longer than 4 bytes.
// An event's image: class tag (4), tool list (4, 0), status with channel (1), 0, absolute
// time (4, signed), track index (1), 0, position in the track (2), position in the selection
// (2), parent (4, 0), level (2), then its class's fields: a channel message's channel and two
// data bytes (S 30); a note's channel, key, velocity, release velocity, flags, partner (0),
// voice and scale (S 38); a system-exclusive event's data length and a data mark (S 38); a
// meta event's type, data length, data mark, 4 inline bytes and a 0 (S 42); a system common
// message's two data bytes (S 28).
//
// The clipboard carries the playable events of a sequence; the score anchors and score
// dynamics of a score's sequence are made from the score and are not copied.
//
// A block from the clipboard is outside data: ReadMidiEditBlock checks every count, size,
// tag, status and length before anything is pasted, and a damaged block is refused whole.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "midi/midi_event.h"

namespace vuvoze {

// The format's name, and the MIME type the block travels under on the desktop's clipboard.
constexpr const char* kMidiEditFormatName = "MIDI_EDIT";
constexpr const char* kMidiEditMimeType = "application/x-midi-edit";

// The 18-byte head of a block.
struct MidiEditHeader {
  static constexpr size_t kBytes = 18;
  int32_t nCount = 0;
  int32_t nReference = kNoTime;
  int32_t nFirst = kNoTime;
  int32_t nLast = kNoTime;
  uint8_t nLowestTrack = kNoTrack;
  uint8_t nHighestTrack = 0;
};

// One event of a block: a free event (absolute time, no track) and the track it came from.
struct MidiEditRecord {
  std::unique_ptr<CMidiEvent> pEvent;
  int8_t nTrack = int8_t(kNoTrack);
};

struct MidiEditBlock {
  MidiEditHeader header;
  std::vector<MidiEditRecord> records;
};

// The block of a song's selection (Edit > Copy). reference: the time that maps to the paste
// time; kNoTime takes the earliest copied time snapped to the grid of its measure.
std::vector<uint8_t> WriteMidiEditBlock(CMidiSong& song, int32_t reference);
// Reads the head alone; false when the bytes are shorter than a head or its count is not one.
bool ReadMidiEditHeader(std::span<const uint8_t> bytes, MidiEditHeader& header);
// Reads a whole block; false and the reason when any part of it is damaged (the block is
// then refused whole).
bool ReadMidiEditBlock(std::span<const uint8_t> bytes, MidiEditBlock& block, std::string* reason);

// The desktop's clipboard: whether it holds a block, and the head of the block it holds
// (false when it holds none or its head is damaged).
bool ClipboardHasMidiEdit();
bool ReadClipboardHeader(MidiEditHeader& header);
// The clipboard's block: false when it holds none, and when it holds a damaged one (the user
// is told why).
bool ReadClipboardBlock(MidiEditBlock& block);

}  // namespace vuvoze
