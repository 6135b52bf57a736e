#pragma once
// The edit tools of the sequencer views.
//
// A view draws an item (a note bar, a key of the keyboard strip) and hangs one tool on it: a
// device rectangle with handles that knows how to show a cursor over them, take the mouse,
// and drag or resize its rectangle within limits while showing an inverted frame. The tool
// sits in the view's tool list (a CEventIndexList, remembering its position there) and in the
// item's chain of tools (through m_pNextTool). The model sets and clears the selected mark
// when events are selected and detaches the tools when an item goes away. What a drag does to
// the item is the derived tool's, which the views make.
//
// Coordinates are device pixels of the tool's view (y downwards). The tool sees its view only
// through IToolView, so the geometry here needs no window system.

#include <cstdint>

#include "midi/midi_types.h"
#include "platform/core/ui.h"

namespace vuvoze {

class CEventIndexList;
class CMidiItem;
class CMidDoc;

// Handle and state bits of a tool (m_wFlags). The creating object sets the handles (the low
// nine bits and 0x2000); the others are the tool's state.
constexpr uint32_t kToolMove = 0x0001;
constexpr uint32_t kToolLeft = 0x0002;
constexpr uint32_t kToolTop = 0x0004;
constexpr uint32_t kToolRight = 0x0008;
constexpr uint32_t kToolBottom = 0x0010;
constexpr uint32_t kToolSymmetricX = 0x0020;
constexpr uint32_t kToolSymmetricY = 0x0040;
constexpr uint32_t kToolTakeDisallowed = 0x0080;
// The tool follows the primary tool of a press: a selected item's tool (the model sets and
// clears it with the selection).
constexpr uint32_t kToolFollows = 0x0100;
constexpr uint32_t kToolDragging = 0x0200;
constexpr uint32_t kToolArmed = 0x0400;
constexpr uint32_t kToolActive = 0x0800;
constexpr uint32_t kToolPending = 0x1000;
constexpr uint32_t kToolSpansTies = 0x2000;
constexpr uint32_t kToolCreatorBits = 0x21FF;
// Kept for the model's older name of the dragging bit.
constexpr uint32_t kToolDragged = kToolDragging;

// Handles (m_nHandle): 0 none, 1 body, 2 left, 3 top, 4 right, 5 bottom, 6 top-left,
// 7 top-right, 8 bottom-right, 9 bottom-left; kHandleCornerLater on an edge (3 or 5) whose
// corner the first horizontal movement decides.
constexpr int kHandleNone = 0;
constexpr int kHandleBody = 1;
constexpr int kHandleLeft = 2;
constexpr int kHandleTop = 3;
constexpr int kHandleRight = 4;
constexpr int kHandleBottom = 5;
constexpr int kHandleTopLeft = 6;
constexpr int kHandleTopRight = 7;
constexpr int kHandleBottomRight = 8;
constexpr int kHandleBottomLeft = 9;
constexpr int kHandleCornerLater = 0x1000;

// Results of the mouse operations: not taken; taken (offer it to no other tool); taken as
// the primary tool (the followers get it too); taken for this kind (only tools of the kind
// are offered it from now on).
constexpr int kToolNotTaken = 0;
constexpr int kToolTaken = 1;
constexpr int kToolPrimary = 2;
constexpr int kToolKindOnly = 3;

// Tool kinds: the note bars of a piano roll, the new-note tool of a track, the keys of the
// keyboard strip.
constexpr int kToolKindKey = 3;
constexpr int kToolKindNote = 3;
constexpr int kToolKindNewNote = 4;

// Mouse flags the tools are passed: buttons (kMouseLeft, kMouseRight of the user interface),
// Shift and Ctrl held.
constexpr uint32_t kMouseShift = 0x04;
constexpr uint32_t kMouseControl = 0x08;

// Cursor indexes of the tool cursors: arrow, move, west-east (2, 4), north-south (3, 5),
// north-west to south-east (6, 8), north-east to south-west (7, 9).
constexpr int kToolCursorArrow = 0;

// What the tools ask of the view that owns them.
class IToolView {
 public:
  virtual ~IToolView() = default;
  // While closing, a view keeps its tools to itself.
  virtual bool IsClosing() const = 0;
  virtual CEventIndexList& ToolList() = 0;
  // The mouse goes to the view until released, whatever lies under it.
  virtual void CaptureMouse(bool /*capture*/) {}
  // An inverted frame on the view's picture: drawing the same rectangle twice removes it.
  virtual void DrawDragFrame(const MidiRect& /*deviceRect*/) {}
  // The cursor the tools chose for the mouse position (kCursor... or a handle's index).
  virtual void SetToolCursor(int /*cursor*/) {}
  // The status read-out for a mouse position (the end of each move dispatch).
  virtual void ShowCursorInfo(int /*x*/, int /*y*/) {}
  // The document whose undo history a release dispatch groups; nullptr for none.
  virtual CMidDoc* ToolDocument() const { return nullptr; }
  // True while the view's tools run a release: a tool whose item goes is then marked dead
  // (kind -1, no item) and left for the view to take out.
  virtual bool IsDispatchingTools() const { return false; }

  // Where the drag under way in this view was pressed (device coordinates): one drag at a
  // time in a view, its tools share it.
  int m_nPressX = 0, m_nPressY = 0;
};

class CMidEditTool {
 public:
  explicit CMidEditTool(IToolView* view) : m_pView(view) {}
  virtual ~CMidEditTool() = default;
  CMidEditTool(const CMidEditTool&) = delete;
  CMidEditTool& operator=(const CMidEditTool&) = delete;

  // Limits and steps of drags, in pixels.
  virtual int GetMinWidth() const { return 2; }
  virtual int GetMinHeight() const { return 2; }
  virtual int GetMaxWidth() const { return 0x7FFF; }
  virtual int GetMaxHeight() const { return 0x7FFF; }
  virtual int GetResizeStepX() const { return 1; }
  virtual int GetResizeStepY() const { return 1; }
  virtual int GetMoveStepX() const { return 1; }
  virtual int GetMoveStepY() const { return 1; }
  // Mouse operations; each answers kTool... (see above).
  virtual int OnMouseMove(uint32_t flags, int x, int y, int handle);
  virtual int OnLButtonDown(uint32_t flags, int x, int y, int handle);
  virtual int OnLButtonUp(uint32_t flags, int x, int y, int handle);
  virtual int OnRButtonDown(uint32_t, int x, int y, int) { return HitTest(x, y) ? kToolTaken : kToolNotTaken; }
  virtual int OnRButtonUp(uint32_t, int x, int y, int) { return HitTest(x, y) ? kToolTaken : kToolNotTaken; }
  virtual int OnLButtonDblClk(uint32_t, int x, int y, int) { return HitTest(x, y) ? kToolTaken : kToolNotTaken; }

  void Init(int kind, const MidiRect& rect) {
    m_nKind = kind;
    m_rect = rect;
  }
  // Sets the handle bits (those under kToolCreatorBits); a symmetric side allows both its
  // edges. The new flags.
  uint32_t SetHandleFlags(uint32_t flags, uint32_t dirsX = 0, uint32_t dirsY = 0);
  // The handle under a device point: 0 none, 1 body, 2-5 the edges.
  int HitHandle(int x, int y) const;
  // The cursor of a handle when that handle may be dragged, else the arrow.
  int GetHandleCursor(int handle) const;
  bool HitTest(int x, int y) const { return HitHandle(x, y) != kHandleNone; }
  bool Intersects(const MidiRect& r) const;
  bool IsAllowed(int handle) const { return handle >= 1 && handle <= 9 && (m_wFlags & (1u << ((handle - 1) & 0x1F))); }
  // A drag distance snapped to a step (steps below 2 do not snap).
  static int SnapDelta(int step, int delta);

  int m_nKind = 0;
  uint32_t m_wFlags = 0;
  uint32_t m_wDirsX = 0, m_wDirsY = 0;
  int m_nHandle = kHandleNone;
  MidiRect m_rect;    // device rectangle (top < bottom)
  MidiRect m_rcDrag;  // the frame shown while dragging; after the release, the new rectangle
  IToolView* m_pView;
  uint16_t m_wListPos = 0;              // position in the view's tool list, 0 = none
  CMidEditTool* m_pNextTool = nullptr;  // next tool of the same item
  CMidiItem* m_pItem = nullptr;         // the item the tool edits

 protected:
  // The press point of the view's drag (0, 0 for a tool without a view).
  int PressX() const { return m_pView ? m_pView->m_nPressX : 0; }
  int PressY() const { return m_pView ? m_pView->m_nPressY : 0; }
};

// The tools of one view, and the dispatch of the view's mouse input to them.
class CMidEditToolList {
 public:
  explicit CMidEditToolList(IToolView& view, CEventIndexList& list) : m_view(view), m_list(list) {}
  ~CMidEditToolList() { ResetTools(); }

  // Adds a tool at the head or the tail and notes its position in it.
  void AddEditTool(CMidEditTool* tool, bool atHead);
  // Takes every tool apart (unlinked from its item) and empties the list.
  void ResetTools();
  // Before a repaint: the tools inside the update rectangle go (all when it is the client).
  void PrepareRepaint(const MidiRect& update, const MidiRect& client);
  // After the picture was scrolled: the tools in rect move with it.
  void OffsetTools(int dx, int dy, const MidiRect& rect);
  // Removes one tool (unlinked from its item) and deletes it.
  void RemoveTool(CMidEditTool* tool);
  int Count() const;
  CMidEditTool* At(uint16_t pos) const;

  // Dispatch: true when a tool took the input.
  bool OnMouseMove(uint32_t flags, int x, int y);
  bool OnLButtonDown(uint32_t flags, int x, int y);
  bool OnLButtonUp(uint32_t flags, int x, int y);
  bool OnLButtonDblClk(uint32_t flags, int x, int y);
  bool OnRButtonDown(uint32_t flags, int x, int y);
  bool OnRButtonUp(uint32_t flags, int x, int y);

  CMidEditTool* Primary() const { return m_pPrimary; }
  // While a release is dispatched, tools whose items go are only marked (kind -1) and taken
  // out afterwards: the tool that runs may be one of them.
  bool IsDispatching() const { return m_bDispatching; }

 private:
  using Operation = int (CMidEditTool::*)(uint32_t, int, int, int);
  bool Dispatch(Operation op, uint32_t flags, int x, int y, bool press, bool followBit0);
  void TakeApart(CMidEditTool* tool);

  IToolView& m_view;
  CEventIndexList& m_list;
  uint16_t m_wPrimaryPos = 0;
  CMidEditTool* m_pPrimary = nullptr;
  bool m_bLeft = false;
  bool m_bDispatching = false;
};

}  // namespace vuvoze
