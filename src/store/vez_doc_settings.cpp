#include "store/vez_doc_settings.h"

#include <cstring>

#include "platform/core/resources.h"
#include "store/program_options.h"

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

}  // namespace

uint8_t* GetVezDocSettings() {
  uint8_t* program = ProgramOptions().GetVezDocSettings();
  return program ? program : OwnBlock();
}

const uint8_t* DefaultVezDocSettings() { return Defaults(); }

}  // namespace vuvoze
