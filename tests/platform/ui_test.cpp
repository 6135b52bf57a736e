#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/core/progress.h"
#include "platform/core/resources.h"
#include "platform/core/ui.h"
#include "platform/core/ui_recorder.h"

namespace vuvoze {
namespace {

TEST(MessageBoxes, DefaultButtonFollowsButtonSetAndDefaultChoice) {
  struct Case {
    unsigned style;
    int button;
  } cases[] = {
      {kMbOk, kIdOk},
      {kMbOkCancel | kMbDefButton2, kIdCancel},
      {kMbYesNo | kMbIconQuestion, kIdYes},
      {kMbYesNo | kMbDefButton2, kIdNo},
      {kMbYesNoCancel | kMbDefButton3, kIdCancel},
      {kMbAbortRetryIgnore | kMbDefButton2, kIdRetry},
      {kMbRetryCancel, kIdRetry},
  };
  for (const Case& c : cases) EXPECT_EQ(DefaultButton(c.style), c.button) << std::hex << c.style;
}

TEST(MessageBoxes, ScriptedAnswersAreGivenInOrderAndRecorded) {
  ScriptedUi ui;
  ScopedUserInterface scope(ui);
  ui.Answer(kIdNo);
  EXPECT_EQ(MessageBoxId(24578, kMbYesNo, 24579), kIdNo);
  EXPECT_EQ(MessageBoxId(24578, kMbYesNo | kMbDefButton2, 0), kIdNo);  // no answer queued: the default
  ASSERT_EQ(ui.Messages().size(), 2u);
  EXPECT_EQ(ui.Messages()[0].text, "Can't allocate memory for score header buffer");
  EXPECT_EQ(ui.Messages()[0].caption, "MESSAGE");
  EXPECT_EQ(ui.Messages()[1].caption, ProgramName());
}

TEST(MessageBoxes, CheckedMessageWritesTheFinalCheckStateBack) {
  ScriptedUi ui;
  ScopedUserInterface scope(ui);
  bool checked = false;
  ui.Answer(kIdOk, true);
  EXPECT_EQ(Ui().CheckedMessageBox("hint", "cap", LoadString(30), kMbOk, &checked), kIdOk);
  EXPECT_TRUE(checked);
  EXPECT_EQ(ui.Messages().back().checkText, "Do not display this dialog box in the future");
}

TEST(MessageBoxes, ScopedInterfaceIsRemovedAtScopeEnd) {
  ScriptedUi ui;
  {
    ScopedUserInterface scope(ui);
    EXPECT_EQ(&Ui(), &ui);
  }
  EXPECT_NE(&Ui(), &ui);
}

class ProgressTest : public ::testing::Test {
 protected:
  ScriptedUi ui;
  ScopedUserInterface scope{ui};
  void TearDown() override {
    while (IsProgressOpen()) EndProgress();
  }
};

TEST_F(ProgressTest, NestedOperationsShareOneDisplay) {
  ASSERT_EQ(BeginProgress(257, false), 1);
  EXPECT_EQ(ui.WaitCursorDepth(), 1);
  SetProgressPos(400);
  EXPECT_EQ(BeginProgress(268, false), 1);
  EXPECT_EQ(ProgressNesting(), 2);
  EXPECT_EQ(GetProgressPos(), 0);  // the inner begin resets the bar
  EXPECT_EQ(EndProgress(), 1);
  EXPECT_TRUE(IsProgressOpen());
  EXPECT_EQ(EndProgress(), 1);
  EXPECT_FALSE(IsProgressOpen());
  EXPECT_EQ(ui.WaitCursorDepth(), 0);
  int opens = 0, closes = 0;
  for (const std::string& e : ui.ProgressEvents()) {
    opens += e.rfind("open:", 0) == 0;
    closes += e == "close";
  }
  EXPECT_EQ(opens, 1);
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(ui.ProgressEvents().front(), "open:Loading VEZ file, please wait...");
}

TEST_F(ProgressTest, CallsWithoutDisplayDoNothing) {
  EXPECT_EQ(EndProgress(), 0);
  EXPECT_EQ(StepProgress(), 0);
  EXPECT_EQ(SetProgressPos(5), 0);
  EXPECT_TRUE(ui.ProgressEvents().empty());
}

TEST_F(ProgressTest, CancelIsReportedByEveryLaterCall) {
  ui.CancelProgressAtPump(2);
  ASSERT_EQ(BeginProgress(0, true), 1);
  EXPECT_EQ(StepProgress(), 1);
  EXPECT_EQ(StepProgress(), 1);
  EXPECT_EQ(StepProgress(), 0);  // the user pressed Cancel during this call
  EXPECT_EQ(StepProgress(), 0);
  EXPECT_EQ(SetProgressPos(3), 0);
  EXPECT_EQ(EndProgress(), 0);
  EXPECT_EQ(ui.WaitCursorDepth(), 0);
  EXPECT_EQ(ui.ProgressEvents().front(), "open:Time consuming operation, please wait...");
}

TEST_F(ProgressTest, StepWrapsAtTheEndOfTheRange) {
  ASSERT_EQ(BeginProgress(0, false), 1);
  SetProgressRange(0, 100);
  EXPECT_EQ(SetProgressStep(30), 10);
  SetProgressPos(90);
  StepProgress();
  EXPECT_EQ(GetProgressPos(), 20);
}

// Threads other than the one that opened the display move its bar without touching it: the
// owner shows their position at its next call, and a Cancel the owner saw reaches them. Many
// threads at once leave the display consistent (run under ThreadSanitizer too).
TEST_F(ProgressTest, OtherThreadsMoveTheBarThatItsOwnerShows) {
  ui.CancelProgressAtPump(0);  // the owner's first pump after the workers
  ASSERT_EQ(BeginProgress(0, true), 1);
  const size_t eventsBefore = ui.ProgressEvents().size();
  std::vector<std::thread> threads;
  std::atomic<int> refused{0};
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i)
        if (!SetProgressPos(100 * t + i % 100) || !StepProgress()) ++refused;
      SetProgressText("from a worker");
      EXPECT_EQ(ProgressNesting(), 1);
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(refused, 0);
  EXPECT_EQ(ui.ProgressEvents().size(), eventsBefore) << "only the owner drives the display";
  const int pos = GetProgressPos();
  EXPECT_GE(pos, 0);
  EXPECT_LE(pos, 1000);
  // The owner's next call shows what the workers left, and sees the user's Cancel.
  EXPECT_EQ(OffsetProgressPos(0), 0);
  ASSERT_GE(ui.ProgressEvents().size(), eventsBefore + 2);
  EXPECT_EQ(ui.ProgressEvents()[eventsBefore], "text:from a worker");
  EXPECT_EQ(ui.ProgressEvents()[eventsBefore + 1], "bar:0,1000," + std::to_string(pos));
  std::thread late([] { EXPECT_EQ(SetProgressPos(5), 0) << "the display went with the Cancel"; });
  late.join();
}

// Two operations on two threads share the display: when the thread that opened it ends its
// last level first, the other thread drives it from then on and closes it with its own last
// level; nothing is left open for the next operation.
TEST_F(ProgressTest, TheThreadThatEndsTheLastLevelClosesTheDisplay) {
  ASSERT_EQ(BeginProgress(0, false), 1);
  std::thread second([] {
    EXPECT_EQ(BeginProgress(0, false), 1);
    EXPECT_EQ(ProgressNesting(), 2);
  });
  second.join();
  EXPECT_EQ(EndProgress(), 1);  // the opener's level
  EXPECT_TRUE(IsProgressOpen());
  const size_t eventsBefore = ui.ProgressEvents().size();
  std::thread last([&] {
    EXPECT_EQ(SetProgressText("second run"), 1);
    EXPECT_EQ(ui.ProgressEvents().size(), eventsBefore + 2) << "the display's new owner shows it";
    EXPECT_EQ(EndProgress(), 1);
    EXPECT_FALSE(IsProgressOpen());
  });
  last.join();
  ASSERT_FALSE(ui.ProgressEvents().empty());
  EXPECT_EQ(ui.ProgressEvents().back(), "close");
  EXPECT_EQ(BeginProgress(0, false), 1) << "a new display opens";
  EXPECT_EQ(ProgressNesting(), 1);
  EXPECT_EQ(EndProgress(), 1);
}

// A task's own bar: steps wrap at its end, and a Cancel from another thread makes every later
// call of the task say stop; a reset keeps the Cancel.
TEST(TaskProgress, StepsWrapAndACancelFromAnotherThreadStopsTheTask) {
  CTaskProgress task;
  EXPECT_EQ(task.SetStep(300), 10);
  EXPECT_EQ(task.SetPos(900), 1);
  EXPECT_EQ(task.Step(), 1);
  EXPECT_EQ(task.GetPos(), 200);
  EXPECT_EQ(task.OffsetPos(50), 1);
  EXPECT_EQ(task.GetPos(), 250);
  std::thread cancel([&] { task.Cancel(); });
  cancel.join();
  EXPECT_TRUE(task.Cancelled());
  EXPECT_EQ(task.Step(), 0);
  task.Reset();
  EXPECT_EQ(task.GetPos(), 0);
  EXPECT_EQ(task.SetPos(10), 0);
}

}  // namespace
}  // namespace vuvoze
