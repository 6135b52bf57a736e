/*
 * Reads and changes playback values directly in the document settings block, so a change shows at
 * the next read. Setters ignore an index outside their table.
 */
#include "convert/playback_tables.h"

#include "store/program_options.h"
#include "store/staff_block.h"
#include "store/vez_doc_settings.h"

namespace vuvoze {
namespace {

uint8_t* Block() { return GetVezDocSettings(); }

}  // namespace

void SetDynamicsVelocity(int level, int velocity) {
  if (level < 0 || level >= kDynamicsLevels) return;
  Block()[kSettingDynamicsTable + level] = uint8_t(velocity);
}

void SetTempoMarkBpm(int code, int bpm) {
  // Code 0 is refused: its entry would begin at byte 72, which is also the velocity of dynamics
  // level 15 (57 + 15).
  if (code < 1 || code > kTempoWordCodes) return;
  SetRecU16(Block(), kSettingTempoWordTable + 2 * code, uint16_t(bpm));
}

uint8_t GetDefaultMarkingValue() { return Block()[kSettingMarkingValue]; }

int GetDrumMapKey(int position) {
  const int i = position - kFirstDrumPosition;
  if (i < 0 || i >= kDrumMapPositions) return 0;
  const uint8_t* map = ProgramOptions().GetDrumMap();
  // The first byte speaks for the whole map: when it holds the marker, no entry is used.
  if (!map || map[0] == kDrumMapNotSet) return DefaultDrumMapKey(i);
  return map[i];
}

uint32_t GetPlaybackOptionFlags() { return RecU32(Block(), kSettingOptionFlags); }

bool GetPlaybackOption(uint32_t option) { return (GetPlaybackOptionFlags() & option) != 0; }

bool StorePlaybackOption(uint32_t option, bool value) {
  const uint32_t flags = GetPlaybackOptionFlags();
  const uint32_t next = value ? flags | option : flags & ~option;
  if (next == flags) return false;
  SetRecU32(Block(), kSettingOptionFlags, next);
  return true;
}

}  // namespace vuvoze
