#include "editor/palette_state.h"

#include "store/staff_block.h"

namespace vuvoze {
namespace {

class CInertPaletteState final : public IPaletteState {
 public:
  uint32_t GetMode() override { return 0; }
};
CInertPaletteState g_InertPaletteState;

// The kinds that Edit Shape reshapes: the marks of the fingering, bowing, breath and pedal
// table and of the line-mark table, and the kinds with a shape of their own.
constexpr uint32_t kShapeTags[] = {
    MakeTag("fing"), MakeTag("bowg"), MakeTag("brth"), MakeTag("pedl"), MakeTag("all8"), MakeTag("ritt"),
    MakeTag("acct"), MakeTag("cres"), MakeTag("arpg"), MakeTag("barl"), MakeTag("clef"), MakeTag("dyna"),
    MakeTag("dyns"), MakeTag("guch"), MakeTag("kysg"), MakeTag("pedd"), MakeTag("repe"), MakeTag("slur"),
    MakeTag("stem"), MakeTag("temk"), MakeTag("temp"), MakeTag("text"), MakeTag("tie-"), MakeTag("tieb"),
    MakeTag("tmsg"), MakeTag("tril"), MakeTag("tupl"),
};

}  // namespace

ServiceSlot<IPaletteState> g_PaletteState("IPaletteState", &g_InertPaletteState);

bool CanEditShape(uint32_t mode, uint32_t tag) {
  if (!(mode & kModeEditShape)) return false;
  for (uint32_t t : kShapeTags)
    if (t == tag) return true;
  return false;
}

}  // namespace vuvoze
