#pragma once
// The tables of the user-interface resources (menus, tool bars, accelerators) that live
// under resources/. Plain data: the GUI layer turns them into Qt objects.

#include <cstdint>
#include <span>

namespace vuvoze::res {

// One menu line. Depth 0 items are the menu bar's popups; an item followed by deeper items
// is a popup holding them. id 0 with a null text is a separator. Texts use '&' for the
// mnemonic and '\t' before the shortcut shown.
struct MenuItem {
  int depth;
  uint32_t id;
  const char* text;
};
struct MenuResource {
  uint32_t id;
  std::span<const MenuItem> items;
};
std::span<const MenuResource> Menus();  // sorted by id

// A tool bar: its buttons' command ids in order (0 a separator) and the picture strip whose
// image i (16 x 15 pixels at x = 16 i) belongs to the i-th button that is not a separator.
struct ToolBarResource {
  uint32_t id;
  const char* picture;  // Qt resource path
  std::span<const uint32_t> buttons;
};
std::span<const ToolBarResource> ToolBars();  // sorted by id

// An accelerator: a Qt key code, Qt keyboard-modifier bits, and the command id.
struct AccelEntry {
  uint32_t key;
  uint32_t modifiers;
  uint32_t id;
};
struct AcceleratorResource {
  uint32_t id;
  std::span<const AccelEntry> entries;
};
std::span<const AcceleratorResource> Accelerators();  // sorted by id

const MenuResource* FindMenu(uint32_t id);
const ToolBarResource* FindToolBar(uint32_t id);
const AcceleratorResource* FindAccelerators(uint32_t id);

}  // namespace vuvoze::res
