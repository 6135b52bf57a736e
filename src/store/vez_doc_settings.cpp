#include "store/vez_doc_settings.h"

#include <cstring>

#include "platform/core/resources.h"

namespace vuvoze {
namespace {

// Settings block 3 holds the designed defaults; the shell overlays the user's stored values
// on the same data block, so the two never disagree about a default.
constexpr uint32_t kVezDocSettingsBlockId = 3;

const uint8_t* Defaults() {
  static uint8_t block[kVezDocSettingsBytes];
  static bool filled = CResourceData().Load(kVezDocSettingsBlockId, block, sizeof block);
  (void)filled;
  return block;
}

uint8_t* OwnBlock() {
  static uint8_t block[kVezDocSettingsBytes];
  static bool filled = (std::memcpy(block, Defaults(), sizeof block), true);
  (void)filled;
  return block;
}

uint8_t* g_pVezDocSettings = nullptr;

}  // namespace

uint8_t* GetVezDocSettings() { return g_pVezDocSettings ? g_pVezDocSettings : OwnBlock(); }

void SetVezDocSettings(uint8_t* block) { g_pVezDocSettings = block; }

const uint8_t* DefaultVezDocSettings() { return Defaults(); }

}  // namespace vuvoze
