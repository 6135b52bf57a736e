#pragma once
// Beam upkeep after an edit: beam continuations left without the head record of their group
// go, their stems unbeamed, and the chords of groups left with a single member are laid out
// again (their stems take flags instead of a beam).

namespace vuvoze {

class CStoreContext;

// On the row's staff; no result.
void CleanUpBeams(CStoreContext& context, int row);

}  // namespace vuvoze
