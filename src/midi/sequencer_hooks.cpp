/*
 * Keeps the installed hooks in one slot whose fallback is an object that inherits every neutral
 * default, so callers need no null check.
 */
#include "midi/sequencer_hooks.h"
#include "platform/core/service_slot.h"

namespace vuvoze {
namespace {

class InertHooks final : public ISequencerHooks {};

InertHooks g_inertHooks;
ServiceSlot<ISequencerHooks> g_Hooks("ISequencerHooks", &g_inertHooks);

}  // namespace

ISequencerHooks& SequencerHooks() { return g_Hooks.Get(); }

ISequencerHooks* SetSequencerHooks(ISequencerHooks* hooks) { return g_Hooks.Exchange(hooks); }

}  // namespace vuvoze
