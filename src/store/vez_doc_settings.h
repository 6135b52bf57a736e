#pragma once
// The store's view of the VEZDocument settings block (110 bytes, little-endian): the
// options of the score menus and the page-setup defaults of new scores.
//
// The application loads the block at start-up and saves it at exit, and hands it out through
// the program's options (program_options.h). Without them the store reads a block of its own
// that holds the designed default values.

#include <cstddef>
#include <cstdint>

namespace vuvoze {

constexpr size_t kVezDocSettingsBytes = 110;

// Byte offsets of the page-setup defaults in the block.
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
constexpr uint16_t kScoreOptionOverlapNotes = 0x0008;
constexpr uint16_t kScoreOptionOverlapAccidentals = 0x0100;

// The block in use (never null; kVezDocSettingsBytes bytes).
uint8_t* GetVezDocSettings();
// The designed default contents of the block.
const uint8_t* DefaultVezDocSettings();

}  // namespace vuvoze
