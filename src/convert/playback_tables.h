#pragma once
// The values the conversion reads from the score document's settings (settings block 3): the
// MIDI velocity of each dynamics level, the tempo of each tempo word, the percentages by
// which staccato, tenuto, fermata and accent marks change their notes, the default playback
// value of new slurs and hairpins, and the four playback options.
//
// The tables and percentages are used when a mark is placed (the mark's record keeps its own
// value) and, for the sforzando velocity, during conversion. They live in the settings block,
// which the shell loads at start-up and writes back at exit, so nothing here keeps a copy.

#include <cstdint>

#include "midi/drum_map.h"
#include "scoremidi/score_midi_api.h"
#include "store/playback_values.h"

namespace vuvoze {

// Byte offsets in the VEZDocument settings block.
constexpr int kSettingOptionFlags = 44;       // 32-bit playback option flags (kOption...)
constexpr int kSettingDynamicsTable = 57;     // 16 velocities, by dynamics level
constexpr int kSettingTempoWordTable = 72;    // nine 16-bit tempos, by tempo-word code 0-8
constexpr int kSettingMarkingValue = 99;      // the default marking value
constexpr int kSettingStaccatoPercent = 104;  // then tenuto, fermata and accent
constexpr int kSettingTenutoPercent = 105;
constexpr int kSettingFermataPercent = 106;
constexpr int kSettingAccentPercent = 107;

// Bit 7 of an articulation percentage: the mark does not change playback.
constexpr uint8_t kPercentNotPlayed = 0x80;
constexpr uint8_t kPercentMask = 0x7F;

constexpr int kDynamicsLevels = 16;
constexpr int kSforzandoLevel = 12;
constexpr int kTempoWordCodes = 8;

// The readers of these values are the store's (store/playback_values.h), one definition for
// the program; the conversion adds the setters.
void SetDynamicsVelocity(int level, int velocity);
void SetTempoMarkBpm(int code, int bpm);
uint8_t GetDefaultMarkingValue();

// The drum map (midi/drum_map.h) covers staff positions 120 to 144 of a drum staff. The
// program's options hand out the DrumSet settings block; without them, and while the block
// is not set, the General MIDI defaults apply.
constexpr int kFirstDrumPosition = 120;
// The key of a staff position on a drum staff; 0 outside the map.
int GetDrumMapKey(int position);

// The option flags word and one option of it.
uint32_t GetPlaybackOptionFlags();
bool GetPlaybackOption(uint32_t option);
// Stores an option; true when it changed.
bool StorePlaybackOption(uint32_t option, bool value);

inline bool GetLockToTimeSignature() { return GetPlaybackOption(kOptionLockToTimeSignature); }
inline bool GetGraceNotesBeforeBeat() { return GetPlaybackOption(kOptionGraceBeforeBeat); }
inline bool GetSwing() { return GetPlaybackOption(kOptionSwing); }
inline bool GetTrillsUp() { return GetPlaybackOption(kOptionTrillsUp); }

}  // namespace vuvoze
