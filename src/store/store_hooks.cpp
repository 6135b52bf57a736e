/*
 * Forwards two score operations through one shared table of function pointers, doing nothing when
 * a pointer is null.
 */
#include "store/store_hooks.h"

namespace vuvoze {

StoreHooks& GetStoreHooks() {
  static StoreHooks hooks;
  return hooks;
}

void UpdateBarlines(ScoreHeader* h, int row, int scope) {
  if (auto f = GetStoreHooks().updateBarlines) f(h, row, scope);
}

void ClearScoreSelection(ScoreHeader* h) {
  if (auto f = GetStoreHooks().clearSelection) f(h);
}

}  // namespace vuvoze
