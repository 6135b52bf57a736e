#pragma once
// The least of a sequencer view's edit tool that the model touches.
//
// A view draws an item and hangs one tool per item on it: the tool sits in the view's tool
// list (a CEventIndexList, remembering its position there) and in the item's chain of tools
// (through m_pNextTool). The model sets and clears the selected mark when events are selected
// and detaches the tools when an item goes away. The mouse handling, handles and feedback
// drawing belong to the views.

#include <cstdint>

namespace vuvoze {

class CEventIndexList;
class CMidiItem;

// Flag of a tool whose item is selected (drawn as selected); of a tool whose drag or resize
// was completed.
constexpr uint32_t kToolSelected = 0x100;
constexpr uint32_t kToolDragged = 0x200;

// Mouse flags the tools pass on: Shift and Ctrl held.
constexpr uint32_t kMouseShift = 0x04;
constexpr uint32_t kMouseControl = 0x08;

// What the model asks of the view that owns tools.
class IToolView {
 public:
  virtual ~IToolView() = default;
  // While closing, a view keeps its tools to itself.
  virtual bool IsClosing() const = 0;
  virtual CEventIndexList& ToolList() = 0;
};

class CMidEditTool {
 public:
  explicit CMidEditTool(IToolView* view) : m_pView(view) {}
  virtual ~CMidEditTool() = default;
  CMidEditTool(const CMidEditTool&) = delete;
  CMidEditTool& operator=(const CMidEditTool&) = delete;

  uint32_t m_wFlags = 0;
  IToolView* m_pView;
  uint16_t m_wListPos = 0;              // position in the view's tool list, 0 = none
  CMidEditTool* m_pNextTool = nullptr;  // next tool of the same item
  CMidiItem* m_pItem = nullptr;         // the item the tool edits
};

}  // namespace vuvoze
