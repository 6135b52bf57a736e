#include <gtest/gtest.h>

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

}  // namespace
}  // namespace vuvoze
