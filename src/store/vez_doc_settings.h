#pragma once
// The VEZDocument (110 bytes) and VEZView (176 bytes) settings blocks, little-endian, in two
// roles:
//
// - the program's blocks: loaded by the application at start-up, saved at exit and handed
//   out through the program's options (program_options.h); they hold what is program-wide
//   (the defaults new scores are made with, playback values, recognition options) and what
//   each new score starts from. Without the program's options a block of the store's own
//   holds the designed default values.
// - a score's blocks: every store keeps a copy of both, taken from the program's when the
//   store is made. Layout and drawing read their score's copy, so a choice made in one score
//   window (an Options-menu layout option, a View-menu option) changes that score and not
//   another score open beside it.

#include <cstddef>
#include <cstdint>

namespace vuvoze {

struct CScoreStore;
struct ScoreHeader;

constexpr size_t kVezDocSettingsBytes = 110;
constexpr size_t kVezViewSettingsBytes = 176;

// Byte offsets of the page-setup defaults in the document block.
constexpr size_t kVezPageSetup1 = 18;  // three one-byte page-setup codes
constexpr size_t kVezPageSetup2 = 19;
constexpr size_t kVezPageSetup3 = 20;
constexpr size_t kVezPageSetup4 = 21;      // a fourth one-byte code
constexpr size_t kVezPageResolution = 22;  // 16-bit, dots per inch
constexpr size_t kVezPageWidth = 24;       // 16-bit, pixels
constexpr size_t kVezPageHeight = 26;      // 16-bit, pixels

// The options of the score menus that layout reads: the accidental stacking rule (a byte:
// the Options menu's command id minus 32772, so 3 zig-zag and 4 diagonal) and the 16-bit
// score option word.
constexpr size_t kVezStackingRule = 36;
constexpr size_t kVezScoreOptions = 44;
// The drawing and entry options word; bit 0x0080: "Sound tone when inserting notes".
constexpr size_t kVezDrawOptions = 38;
constexpr uint16_t kDrawOptionSoundInsertedNotes = 0x0080;
constexpr uint16_t kDrawOptionBreakBarlines = 0x0100;  // View > Break Barlines
constexpr uint16_t kScoreOptionOverlapNotes = 0x0008;
// Options > Align Joined Voices: columns joined by Join Voices or Vertical Alignment are laid
// out again with their stems put in order from top to bottom.
constexpr uint16_t kScoreOptionAlignJoinedVoices = 0x0010;
constexpr uint16_t kScoreOptionOverlapAccidentals = 0x0100;

// ---- the program's blocks ----

// The blocks in use program-wide (never null; kVezDocSettingsBytes / kVezViewSettingsBytes).
uint8_t* GetVezDocSettings();
uint8_t* GetVezViewSettings();
// The designed default contents of the blocks.
const uint8_t* DefaultVezDocSettings();
const uint8_t* DefaultVezViewSettings();

// ---- a score's blocks ----

// Gives the store its own copy of the program's blocks as they stand now (a new store takes
// it when it is made).
void InitScoreSettings(CScoreStore* store);
// The blocks of h's score, for reading; the program's for a header outside any store.
const uint8_t* ScoreDocSettings(const ScoreHeader* h);
const uint8_t* ScoreViewSettings(const ScoreHeader* h);
// The store's own blocks, to change (null for no store).
uint8_t* ScoreDocSettings(CScoreStore* store);
uint8_t* ScoreViewSettings(CScoreStore* store);
// A choice of the user made in a score window: `count` bytes at `offset` of the score's block
// become `bytes`, and so do those of the program's block, so that the scores made from now on
// (and the next session) start from the last choice. Out-of-range spans change nothing.
void SetScoreDocBytes(CScoreStore* store, size_t offset, const void* bytes, size_t count);
void SetScoreViewBytes(CScoreStore* store, size_t offset, const void* bytes, size_t count);

}  // namespace vuvoze
