// The frame of a piano roll: the proportion of its panes as it is resized, and the lower pane
// a module installs.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>

#include "piano_roll_scene.h"
#include "sequencer/mid_frames.h"

namespace vuvoze::test {
namespace {

TEST(PianoRollFrame, PanesKeepTheirProportionAsTheFrameIsResized) {
  const struct {
    int top, bottom, cy, last, result;
  } cases[] = {
      {300, 100, 500, 400, 375},  // grown by 100: three quarters of it above
      {300, 100, 300, 400, 225},  // shrunk
      {300, 100, 400, 400, 300},  // unchanged
      {300, 0, 500, 400, 400},    // no lower pane: everything above
      {0, 100, 500, 400, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SplitterTopHeight(c.top, c.bottom, c.cy, c.last), c.result) << c.top << "/" << c.bottom << " " << c.cy;
}

TEST(PianoRollFrame, ThePianoRollSitsAboveTheInstalledLowerPane) {
  CMidiEnvironment env;
  CMidDoc doc(env);
  doc.NewSequence(false, false, false);
  CDocTemplate tmpl(kTemplatePianoRoll, nullptr, nullptr, nullptr);
  CMidView* linked = nullptr;
  CMidiChildSplitterWnd::SetLowerPaneFactory([&](CMidView& roll, QWidget* parent) -> QWidget* {
    linked = &roll;
    return new QLabel(QStringLiteral("controllers"), parent);
  });
  {
    CMidiChildSplitterWnd frame(tmpl);
    frame.resize(600, 400);
    auto* view = new CMidView(tmpl, doc);
    frame.SetView(view);
    EXPECT_EQ(linked, view);
    ASSERT_EQ(frame.Splitter()->count(), 2);
    EXPECT_EQ(frame.Splitter()->widget(0), view);
    EXPECT_EQ(frame.GetActiveView(), view);
  }
  CMidiChildSplitterWnd::SetLowerPaneFactory(nullptr);
  CMidiChildSplitterWnd alone(tmpl);
  auto* view = new CMidView(tmpl, doc);
  alone.SetView(view);
  EXPECT_EQ(alone.Splitter()->count(), 1);
}

}  // namespace
}  // namespace vuvoze::test
