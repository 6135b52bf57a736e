#pragma once
// Score operations that the undo history runs after a restore but that belong to operations
// of the store built apart from it: the barline clean-up of a system or page and the
// clearing of the whole score's selection. Those operations install their functions here;
// until they do, the hooks do nothing.

namespace vuvoze {

struct ScoreHeader;

struct StoreHooks {
  // Merges and joins the barlines of the row's current system (scope 128) or page (scope 64)
  // across the staves that are connected.
  void (*updateBarlines)(ScoreHeader* h, int row, int scope) = nullptr;
  // Clears every selection mark of the score (level blocks and records).
  void (*clearSelection)(ScoreHeader* h) = nullptr;
};

// The installed hooks; a member left null does nothing.
StoreHooks& GetStoreHooks();

// Run the hooks when installed.
void UpdateBarlines(ScoreHeader* h, int row, int scope);
void ClearScoreSelection(ScoreHeader* h);

}  // namespace vuvoze
