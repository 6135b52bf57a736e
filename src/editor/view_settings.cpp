#include "editor/view_settings.h"

#include "platform/core/resources.h"
#include "store/program_options.h"
#include "store/staff_block.h"

namespace vuvoze {
namespace {

// Settings block 14 holds the designed defaults, the same data block the shell overlays the
// user's stored values on.
constexpr uint32_t kVezViewSettingsBlockId = 14;
constexpr int kViewOptionsOffset = 0;

uint8_t* OwnBlock() {
  static uint8_t block[kVezViewSettingsBytes];
  static bool filled = CResourceData().Load(kVezViewSettingsBlockId, block, sizeof block);
  (void)filled;
  return block;
}

}  // namespace

uint8_t* GetVezViewSettings() {
  uint8_t* program = ProgramOptions().GetVezViewSettings();
  return program ? program : OwnBlock();
}

uint32_t GetViewOptions() { return RecU32(GetVezViewSettings(), kViewOptionsOffset); }

}  // namespace vuvoze
