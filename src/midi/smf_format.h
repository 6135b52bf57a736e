#pragma once
// What the Standard MIDI File reader and writer share: chunk identifiers, limits, the
// messages they show, and the event made for each status byte.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/core/riff.h"

namespace vuvoze {

class CMidiEvent;

constexpr FourCC kChunkHeader = MakeFourCC("MThd");
constexpr FourCC kChunkTrack = MakeFourCC("MTrk");
constexpr FourCC kChunkRiffData = MakeFourCC("data");
constexpr FourCC kFormRmid = MakeFourCC("RMID");

// Bytes of the header chunk's data: format, track count, division.
constexpr uint32_t kHeaderBytes = 6;
// Files larger than this are not MIDI files (the whole file is read into memory).
constexpr size_t kMaxMidiFileBytes = size_t(256) << 20;

// Messages.
constexpr uint32_t kStrNotMidiFile = 24674;    // "This is not MIDI file"
constexpr uint32_t kStrUnableToOpen = 24675;   // "Unable to open file %1"
constexpr uint32_t kStrPartlyLoaded = 24677;   // the file holds more than a sequence keeps
constexpr uint32_t kStrUnableToWrite = 24678;  // "Unable to write file %1" with the reason

// A new event of the class the track reader uses for a status byte (0x80 a note in the
// note-off role, 0x90 one in the note-on role); nullptr for a data byte.
std::unique_ptr<CMidiEvent> CreateEventForStatus(uint8_t status);

}  // namespace vuvoze
