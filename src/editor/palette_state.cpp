#include "editor/palette_state.h"

#include "store/record_tags.h"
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
    kTagFingering, kTagBowing,    kTagBreath,     kTagPedalMark, kTagOttava,      kTagRitardando, kTagAccelerando,
    kTagCrescendo, kTagArpeggio,  kTagBarline,    kTagClef,      kTagDynamicLine, kTagDynamic,    kTagGuitarChord,
    kTagKeySig,    kTagPedalLine, kTagRepeatMark, kTagSlur,      kTagStem,        kTagTempoMark,  kTagTempoWord,
    kTagText,      kTagTieEnd,    kTagTie,        kTagTimeSig,   kTagTrill,       kTagTuplet,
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
