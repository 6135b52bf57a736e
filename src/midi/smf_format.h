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
constexpr uint32_t kStrPartlyLoaded = 24677;   // only part of the file was read: %1 the file, %2 the losses
constexpr uint32_t kStrUnableToWrite = 24678;  // "Unable to write file %1" with the reason
constexpr uint32_t kStrEmptyFile = 24689;      // the file holds no byte at all
constexpr uint32_t kStrNoTracks = 24681;       // the file holds no track: it opens as an empty sequence
// The losses a partial load lists, one line each; a counted loss has a line for a count of
// one (...One) and one for any other count.
constexpr uint32_t kStrLossTooManyTracks = 24682;
constexpr uint32_t kStrLossTooManyEvents = 24683;
constexpr uint32_t kStrLossDamagedEvents = 24684;  // %1 events
constexpr uint32_t kStrLossDamagedEventsOne = 24860;
constexpr uint32_t kStrLossTrackCut = 24686;
constexpr uint32_t kStrLossSkippedBytes = 24687;  // %1 bytes
constexpr uint32_t kStrLossSkippedBytesOne = 24862;
constexpr uint32_t kStrLossMissingTracks = 24688;  // %1 announced, %2 found
constexpr uint32_t kStrLossMissingTracksOne = 24863;
constexpr uint32_t kStrLossUnclosedNotes = 24698;  // %1 notes
constexpr uint32_t kStrLossUnclosedNotesOne = 24861;
// A refusal names its file: "Cannot open %1:\n%2", the refusal's own text second.
constexpr uint32_t kStrCannotOpenFile = 65281;

// What a read could not keep, and what it found. Every loss is reported to the user, so that
// nothing of a file is dropped without a word.
struct MidiReadLosses {
  bool bOverlappingNotes = false;  // a key sounded again on its channel before it ended (no loss)
  bool bTooManyTracks = false;     // more track chunks than a song keeps
  bool bTooManyEvents = false;     // a track held more events than a track keeps
  int nDamagedEvents = 0;          // events dropped as damaged (bad lengths, bytes out of place)
  bool bTrackCut = false;          // the file ends inside a track
  size_t nSkippedBytes = 0;        // bytes that are no chunk, stepped over to find the next track
  int nUnclosedNotes = 0;          // note-ons without note-off, ended at the end of their track

  bool Any() const {
    return bTooManyTracks || bTooManyEvents || nDamagedEvents || bTrackCut || nSkippedBytes || nUnclosedNotes;
  }
};

// What reading one file keeps from track to track: the event objects that read each kind of
// event and the table that pairs note-offs with their note-ons. Made once a file, not once a
// track.
class CTrackReadScratch;

// A new event of the class the track reader uses for a status byte (0x80 a note in the
// note-off role, 0x90 one in the note-on role); nullptr for a data byte.
std::unique_ptr<CMidiEvent> CreateEventForStatus(uint8_t status);

}  // namespace vuvoze
