/*
 * Reads the 32-bit view options word at the start of a score's settings block.
 */
#include "editor/view_settings.h"

#include "store/staff_block.h"

namespace vuvoze {
namespace {

constexpr int kViewOptionsOffset = 0;

}  // namespace

uint32_t GetViewOptions(const ScoreHeader* h) { return RecU32(ScoreViewSettings(h), kViewOptionsOffset); }

}  // namespace vuvoze
