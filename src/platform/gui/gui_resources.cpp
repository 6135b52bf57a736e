/*
 * Finds a menu, tool bar or accelerator table by id with one shared binary search.
 */
#include "platform/gui/gui_resources.h"

#include <algorithm>

namespace vuvoze::res {
namespace {

template <class T>
const T* FindById(std::span<const T> table, uint32_t id) {
  // This stops at the first id not below the wanted one, so line order matters and equality is
  // still checked.
  auto it = std::lower_bound(table.begin(), table.end(), id, [](const T& e, uint32_t v) { return e.id < v; });
  return (it != table.end() && it->id == id) ? &*it : nullptr;
}

}  // namespace

const MenuResource* FindMenu(uint32_t id) { return FindById(Menus(), id); }
const ToolBarResource* FindToolBar(uint32_t id) { return FindById(ToolBars(), id); }
const AcceleratorResource* FindAccelerators(uint32_t id) { return FindById(Accelerators(), id); }

}  // namespace vuvoze::res
