#pragma once
// The VEZ score file: the versions read and written, the messages of reading and writing,
// and the limits every file is checked against.
//
// A VEZ file is one flat big-endian stream in the nesting order of the store: the magic and
// a 16-bit version, the score-wide sections, then every score-part with its pages, systems
// and staff blocks, each staff block with its symbol records and its text pool. Nothing in it
// is addressed by offset. Every version branch sits in vez_fields.h, which both the reader
// and the writer use, so the writer is the exact mirror of the reader for the newest version.

#include <cstdint>

#include "store/staff_block.h"

namespace vuvoze {

constexpr uint32_t kVezMagic = MakeTag("VEZ ");
constexpr uint32_t kVezOldMagic = MakeTag("EMNF");  // read like "VEZ ", never written
constexpr int kVezVersion = 299;                    // the version written

// The versions read: three ranges.
struct VezVersionRange {
  int first;
  int last;
};
inline constexpr VezVersionRange kVezVersionRanges[] = {{264, 265}, {271, 276}, {281, 299}};

// True for a version in one of the ranges.
bool CheckFileVersion(int version);

// Messages of reading and writing (string ids).
constexpr uint32_t kStrUnknownChunkRead = 32;     // "Unknown chunk ('%1') or file is corrupted..." Yes/No
constexpr uint32_t kStrUnknownChunkSaved = 33;    // "Unknown chunk ('%1') has been saved"
constexpr uint32_t kStrIncorrectFormat = 34;      // "Incorrect file format"
constexpr uint32_t kStrIncorrectVersion = 35;     // "Incorrect file version"
constexpr uint32_t kStrOldVersionProblems = 121;  // "This is an old VEZ file version. Problems detected."
constexpr uint32_t kStrFileCorrupted = 162;       // "File corrupted"
constexpr uint32_t kStrLoadingVez = 257;          // "Loading VEZ file, please wait..."
constexpr uint32_t kStrDefaultStyleName = 24580;  // " Default"
constexpr uint32_t kStrLyricStyleName = 24581;    // " Lyric"
constexpr uint32_t kStrFailedToSave = 61698;      // "Failed to save document."
constexpr uint32_t kStrCannotOpen = 65281;        // "Cannot open %1:\n%2"
constexpr uint32_t kStrUnableToWrite = 24678;     // "Unable to write file %1\n%2"

// Sizes of the stream.
constexpr int kTextStyleBytes = 132;      // one text style: name, font, colour, one more word
constexpr int kOldStylesInFile = 2;       // files 267-297: the first two styles stand first ...
constexpr int kStylesInsertedBefore = 3;  // ... and the three built-in header styles follow
constexpr int kVoiceSettingBytes = 10;
constexpr int kOldVoiceStaves = 32;             // staves of voice settings in files before 288
constexpr int kOldPoolBytes = kEmptyPoolBytes;  // files before 266 keep no pool
constexpr int kRecordGrowFree = 128;            // a staff block grows when fewer bytes are free before a record
constexpr uint8_t kOldLengthMask = 0x7F;        // files before 285: a record's length in seven bits
constexpr uint8_t kMasterLevelDefault = 80;
constexpr int16_t kTempoNoteDefault = 4;  // a quarter note
constexpr uint8_t kPartFlagValue = 4;     // the part flag byte's low bits after reading

}  // namespace vuvoze
