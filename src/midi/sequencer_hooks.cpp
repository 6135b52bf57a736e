#include "midi/sequencer_hooks.h"

namespace vuvoze {
namespace {

class InertHooks final : public ISequencerHooks {};

InertHooks g_inertHooks;
ISequencerHooks* g_pHooks = &g_inertHooks;

}  // namespace

ISequencerHooks& SequencerHooks() { return *g_pHooks; }

ISequencerHooks* SetSequencerHooks(ISequencerHooks* hooks) {
  ISequencerHooks* previous = g_pHooks == &g_inertHooks ? nullptr : g_pHooks;
  g_pHooks = hooks ? hooks : &g_inertHooks;
  return previous;
}

}  // namespace vuvoze
