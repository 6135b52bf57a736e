// The edit tools' geometry and their dispatch: handles under a point, snapped drags, limits of
// a resize, the drag threshold, and which tools the list offers a press, a move and a release.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "midi/edit_tool.h"
#include "midi/event_index_list.h"
#include "midi/midi_object.h"

namespace vuvoze::test {
namespace {

struct RecordingView : IToolView {
  bool IsClosing() const override { return false; }
  CEventIndexList& ToolList() override { return list; }
  void CaptureMouse(bool capture) override { captured = capture; }
  void DrawDragFrame(const MidiRect& r) override { frames.push_back(r); }
  void SetToolCursor(int cursor) override { this->cursor = cursor; }
  CEventIndexList list;
  bool captured = false;
  int cursor = -1;
  std::vector<MidiRect> frames;
};

// A tool with a minimum width that can be set.
struct SizedTool : CMidEditTool {
  using CMidEditTool::CMidEditTool;
  int GetMinWidth() const override { return minWidth; }
  int minWidth = 2;
};

TEST(EditTool, SnapDeltaRoundsToTheStepAwayFromZeroAtHalf) {
  const struct {
    int step, delta, result;
  } cases[] = {{4, 5, 4}, {4, 6, 8}, {4, -6, -8}, {4, -5, -4}, {1, 7, 7}, {0, -3, -3}, {4, 0, 0}, {10, 4, 0}};
  for (const auto& c : cases) EXPECT_EQ(CMidEditTool::SnapDelta(c.step, c.delta), c.result) << c.step << " " << c.delta;
}

TEST(EditTool, HandlesNarrowOnSmallRectanglesAndReachOutsideThem) {
  RecordingView view;
  CMidEditTool tool(&view);
  tool.SetHandleFlags(kToolMove | kToolLeft | kToolRight);
  // Wide: edges 3 pixels inside, nothing outside.
  tool.Init(3, {100, 10, 140, 20});
  EXPECT_EQ(tool.HitHandle(120, 15), kHandleBody);
  EXPECT_EQ(tool.HitHandle(102, 15), kHandleLeft);
  EXPECT_EQ(tool.HitHandle(138, 15), kHandleRight);
  EXPECT_EQ(tool.HitHandle(99, 15), kHandleNone);
  EXPECT_EQ(tool.HitHandle(96, 15), kHandleNone);
  // 8 wide: handles of 2 inside and 1 outside.
  tool.Init(3, {100, 10, 108, 20});
  EXPECT_EQ(tool.HitHandle(99, 15), kHandleLeft);
  EXPECT_EQ(tool.HitHandle(102, 15), kHandleLeft);
  EXPECT_EQ(tool.HitHandle(104, 15), kHandleBody);
  EXPECT_EQ(tool.HitHandle(109, 15), kHandleRight);
  EXPECT_EQ(tool.HitHandle(98, 15), kHandleNone);
  // 4 wide: no handle inside, 3 outside; the body is the rectangle.
  tool.Init(3, {100, 10, 104, 20});
  EXPECT_EQ(tool.HitHandle(102, 15), kHandleBody);
  EXPECT_EQ(tool.HitHandle(97, 15), kHandleLeft);
  EXPECT_EQ(tool.HitHandle(107, 15), kHandleRight);
  // Edges of a side that may not be dragged belong to the body.
  tool.SetHandleFlags(kToolMove);
  tool.Init(3, {100, 10, 140, 20});
  EXPECT_EQ(tool.HitHandle(101, 15), kHandleBody);
}

TEST(EditTool, APressOnADisallowedEdgeIsRefusedOrKeptPending) {
  RecordingView view;
  CMidEditTool tool(&view);
  tool.Init(3, {100, 10, 140, 20});
  tool.SetHandleFlags(kToolMove);
  // With only the body allowed, the edge outside the rectangle is no handle of it.
  EXPECT_EQ(tool.OnLButtonDown(kMouseLeft, 98, 15, kHandleNone), kToolNotTaken);
  EXPECT_EQ(tool.OnLButtonDown(kMouseLeft, 98, 15, kHandleLeft), kToolNotTaken);
  tool.SetHandleFlags(kToolMove | kToolTakeDisallowed);
  EXPECT_EQ(tool.OnLButtonDown(kMouseLeft, 98, 15, kHandleLeft), kToolTaken);
  EXPECT_TRUE(tool.m_wFlags & kToolPending);
  EXPECT_FALSE(view.captured);
  EXPECT_EQ(tool.OnLButtonUp(0, 98, 15, 0), kToolTaken);
  EXPECT_FALSE(tool.m_wFlags & kToolPending);
}

TEST(EditTool, ADragStartsBeyondTheThresholdAndEndsWithTheNewRectangle) {
  RecordingView view;
  CMidEditTool tool(&view);
  tool.Init(3, {100, 10, 140, 20});
  tool.SetHandleFlags(kToolMove | kToolLeft | kToolRight);
  ASSERT_EQ(tool.OnLButtonDown(kMouseLeft, 120, 15, kHandleNone), kToolTaken);
  EXPECT_TRUE(view.captured);
  // One pixel across and one down: still a click.
  EXPECT_EQ(tool.OnMouseMove(kMouseLeft, 121, 16, 0), kToolNotTaken);
  EXPECT_TRUE(view.frames.empty());
  EXPECT_EQ(tool.OnMouseMove(kMouseLeft, 130, 15, 0), kToolTaken);
  EXPECT_TRUE(tool.m_wFlags & kToolDragging);
  // Every frame drawn is drawn again to remove it, but for the one shown.
  EXPECT_EQ(view.frames.size() % 2, 1u);
  EXPECT_EQ(view.frames.back(), (MidiRect{110, 10, 150, 20}));
  EXPECT_EQ(tool.OnLButtonUp(0, 130, 15, 0), kToolTaken);
  EXPECT_EQ(view.frames.size() % 2, 0u);
  EXPECT_EQ(tool.m_rcDrag, (MidiRect{110, 10, 150, 20}));
  EXPECT_FALSE(view.captured);
}

TEST(EditTool, ResizesStopAtTheLimitsAndSymmetricSidesMoveBothEdges) {
  RecordingView view;
  const struct {
    uint32_t flags;
    int minWidth;
    int pressX, moveX;
    MidiRect result;
  } cases[] = {
      {kToolRight, 2, 139, 180, {100, 10, 181, 20}},                    // plain right edge
      {kToolRight, 10, 139, 60, {100, 10, 110, 20}},                    // stops at the least width
      {kToolLeft, 10, 101, 170, {130, 10, 140, 20}},                    // from the left side too
      {kToolSymmetricX, 2, 139, 142, {97, 10, 143, 20}},                // both edges by 3
  };
  for (const auto& c : cases) {
    SizedTool tool(&view);
    tool.minWidth = c.minWidth;
    tool.Init(3, {100, 10, 140, 20});
    tool.SetHandleFlags(c.flags);
    ASSERT_EQ(tool.OnLButtonDown(kMouseLeft, c.pressX, 15, kHandleNone), kToolTaken) << c.flags;
    tool.OnMouseMove(kMouseLeft, c.moveX, 15, 0);
    tool.OnLButtonUp(0, c.moveX, 15, 0);
    EXPECT_EQ(tool.m_rcDrag, c.result) << c.flags << " " << c.moveX;
  }
}

// Tools that count what they were offered, on items of their own.
struct CountingTool : CMidEditTool {
  CountingTool(IToolView* view, int answer) : CMidEditTool(view), answer(answer) {}
  int OnLButtonDown(uint32_t f, int x, int y, int h) override {
    presses.push_back(h);
    const int r = CMidEditTool::OnLButtonDown(f, x, y, h);
    return r == kToolNotTaken ? r : answer;
  }
  int answer;
  std::vector<int> presses;
};

TEST(EditToolList, APressGoesToTheTopmostToolAndItsFollowers) {
  RecordingView view;
  CMidiItem items[3];  // outlive the list, which unlinks its tools from them
  CMidEditToolList tools(view, view.list);
  CountingTool* t[3];
  for (int i = 0; i < 3; ++i) {
    t[i] = new CountingTool(&view, kToolPrimary);
    t[i]->Init(3, {100 + 50 * i, 10, 140 + 50 * i, 20});
    t[i]->SetHandleFlags(kToolMove | kToolLeft | kToolRight | (i == 0 ? kToolFollows : 0));
    items[i].AddEditTool(t[i]);
    tools.AddEditTool(t[i], false);
  }
  ASSERT_TRUE(tools.OnLButtonDown(kMouseLeft, 220, 15));
  EXPECT_EQ(tools.Primary(), t[2]);
  // The selected tool follows with the primary's handle; the other one is not offered it.
  ASSERT_EQ(t[0]->presses.size(), 1u);
  EXPECT_EQ(t[0]->presses[0], kHandleBody);
  EXPECT_TRUE(t[0]->m_wFlags & kToolArmed);
  EXPECT_FALSE(t[1]->m_wFlags & kToolArmed);
  // A press on nothing is taken by none.
  tools.OnLButtonUp(0, 220, 15);
  EXPECT_FALSE(tools.OnLButtonDown(kMouseLeft, 400, 15));
  // A partial repaint takes out the tools it covers; a full one all of them.
  tools.PrepareRepaint({145, 0, 195, 30}, {0, 0, 500, 300});
  EXPECT_EQ(tools.Count(), 2);
  EXPECT_EQ(items[1].m_pFirstTool, nullptr);
  tools.PrepareRepaint({0, 0, 500, 300}, {0, 0, 500, 300});
  EXPECT_EQ(tools.Count(), 0);
  EXPECT_EQ(items[0].m_pFirstTool, nullptr);
}

}  // namespace
}  // namespace vuvoze::test
