// The message box: its answers, its sizing rules, its check box, and the show bits of the
// silenceable messages that it maintains (also across a restart).

#include <QCheckBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>

#include "app/app_fixture.h"
#include "app/mainframe.h"
#include "app/msgbox.h"
#include "app/progress_dlg.h"
#include "app/settings.h"
#include "platform/core/profile.h"
#include "store/program_options.h"

namespace vuvoze::test {
namespace {

// Checks the message box at three levels: the plain functions that map button sets to answers and
// compute the layout, the dialog itself, and the application messages that a tick silences. A
// modal box blocks its caller, so a test that runs one first queues a zero-delay timer, which
// inspects the box from inside its event loop and presses a button to end it. Boxes opened by the
// program's own functions are found among the top-level widgets. The silenced-message tests use
// the fixture's scripted answers and read the texts it recorded and the bits under kAppShowBits.
TEST(MessageBoxAnswers, EachButtonSetAnswersWithItsStandardResults) {
  struct Case {
    int set;
    int first, second, third, escape;
  };
  // In the button columns -1 means that the set has no such button; an escape value of 0 means
  // that Escape gives no answer. Wherever a set has a second button, Escape answers as that one,
  // so set 2 gives Retry and set 3 gives No, not Cancel.
  const Case cases[] = {{0, kIdOk, -1, -1, 0},
                        {1, kIdOk, kIdCancel, -1, kIdCancel},
                        {2, kIdAbort, kIdRetry, kIdIgnore, kIdRetry},
                        {3, kIdYes, kIdNo, kIdCancel, kIdNo},
                        {4, kIdYes, kIdNo, -1, kIdNo},
                        {5, kIdRetry, kIdCancel, -1, kIdCancel},
                        {9, kIdOk, -1, -1, 0}};  // unknown sets behave as set 0
  for (const Case& c : cases) {
    SCOPED_TRACE(c.set);
    EXPECT_EQ(MessageBoxButtonResult(c.set, 0), c.first);
    EXPECT_EQ(MessageBoxButtonResult(c.set, 1), c.second);
    EXPECT_EQ(MessageBoxButtonResult(c.set, 2), c.third);
    EXPECT_EQ(MessageBoxEscapeResult(c.set), c.escape);
  }
}

// Common starting metrics; each test gets its own copy and changes only what it needs. Two lines
// at h = 10 make the text 20 high, less than the 32 of the icon, so the vertical centring shows in
// the results.
MessageBoxMetrics Metrics() {
  MessageBoxMetrics m;
  m.h = 10;
  m.textW = 200;
  m.lines = 2;
  m.checkTextW = 150;
  m.iconW = m.iconH = 32;
  m.bw = 75;
  m.bh = 23;
  return m;
}

TEST(MessageBoxLayout, SizesFollowTheTextTheButtonsAndTheCheckBox) {
  MessageBoxMetrics m = Metrics();
  MessageBoxLayout l = ComputeMessageBoxLayout(m, 3, true);
  // Content width: icon + 2h + text = 252 beats three buttons (3 * 75 + 20 = 245).
  EXPECT_EQ(l.winW, 252 + 20);
  int checkH = std::max(10, 2 * (13 + 2) + 2);
  // Here checkH is max(10, 32) = 32, so the height is 32 + 40 + 23 + 32 = 127: the taller of icon
  // and text, four gaps of h, the button row and the check box.
  EXPECT_EQ(l.winH, 32 + 40 + 23 + checkH);
  // The content exactly fills the width in this case, so the icon starts at (272 - 252) / 2 = 10
  // and the text at 10 + 32 + 10 = 52.
  EXPECT_EQ(l.icon.left(), (272 - 20 - 32 - 200) / 2);
  EXPECT_EQ(l.text.left(), l.icon.left() + 32 + 10);
  // The shorter of icon (32) and text (20) is moved down by half the difference.
  EXPECT_EQ(l.text.top(), 10 + 6);
  EXPECT_EQ(l.icon.top(), 10);
  EXPECT_EQ(l.check.top(), 32 + 20);
  // Buttons centred on one row, one h apart, h above the bottom.
  EXPECT_EQ(l.buttons[0].left(), (272 - 245) / 2);
  // The step is one button and one gap, 75 + 10 = 85, which puts the first two buttons at 13 and
  // 98.
  EXPECT_EQ(l.buttons[1].left(), l.buttons[0].left() + 85);
  // The rectangle's bottom() is its last row inside, so the edge below the button is one further
  // down.
  EXPECT_EQ(l.buttons[0].bottom() + 1, l.winH - 10);

  // Without the check box the box is shorter by the check box's height.
  EXPECT_EQ(ComputeMessageBoxLayout(m, 3, false).winH, l.winH - checkH);
  // A single button needs a narrower row.
  m.textW = 10;
  m.checkTextW = 0;
  // With a text width of 10 the content needs only 32 + 20 + 10 = 62, so the button row sets the
  // width: 95 for one button, and 180 for the two of set 1.
  EXPECT_EQ(ComputeMessageBoxLayout(m, 0, false).winW, 75 + 20);
  EXPECT_EQ(ComputeMessageBoxLayout(m, 1, false).winW, 2 * 75 + 10 + 20);
}

TEST(MessageBoxLayout, LongLabelsWidenTheirButtonsAndLineFeedsMakeAllTaller) {
  MessageBoxMetrics m = Metrics();
  m.labelW = {20, 120, 30};  // the second label is longer than its button
  MessageBoxLayout l = ComputeMessageBoxLayout(m, 3, false);
  EXPECT_EQ(l.buttons[1].width(), 120 + 23);
  EXPECT_EQ(l.buttons[0].width(), 75);
  // The widened row is no longer spaced by h. The width left over is cut into six units: two
  // before the first button, one in each of the two gaps and two after the last.
  int unit = (l.winW - 75 - 143 - 75) / 6;
  EXPECT_EQ(l.buttons[0].left(), 2 * unit);
  EXPECT_EQ(l.buttons[1].left(), l.buttons[0].left() + 75 + unit);
  EXPECT_EQ(l.buttons[2].left(), l.buttons[1].left() + 143 + unit);

  // Two line feeds in a label: every button grows by (bh * 2 * 3 + 2) / 4.
  m.labelW = {0, 0, 0};
  m.maxLineFeeds = 2;
  l = ComputeMessageBoxLayout(m, 4, false);
  // The integer arithmetic gives (138 + 2) / 4 = 35, so the buttons become 23 + 35 = 58 high. The
  // labels were set back to zero width first, so that only the line feeds act here.
  EXPECT_EQ(l.bh, 23 + (23 * 6 + 2) / 4);
  EXPECT_EQ(l.buttons[0].height(), l.bh);
  // In the OK-only set nothing is widened, however long the label.
  m.maxLineFeeds = 0;
  m.labelW = {500, 0, 0};
  EXPECT_EQ(ComputeMessageBoxLayout(m, 0, false).buttons[0].width(), 75);
}

// Runs the box modally and acts on it from the event loop.
int RunModal(CMessageBoxDlg& box, const std::function<void(CMessageBoxDlg&)>& act) {
  // The timer is queued before DoModal() because that call does not return until the box ends; the
  // action then runs inside the modal loop. With the box as its context, a call still pending when
  // the box is destroyed is dropped.
  QTimer::singleShot(0, &box, [&] { act(box); });
  return box.DoModal();
}

// sendEvent() delivers the key at once and does not take ownership of the event, so the event can
// live on the stack and the caller can check the result on its next line.
void PressEscape(CMessageBoxDlg& box) {
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QCoreApplication::sendEvent(&box, &esc);
}

TEST(MessageBoxDialog, EscapeLeavesTheOkOnlyBoxOpenAndAnswersAsTheSecondButtonElsewhere) {
  CMessageBoxDlg okOnly;
  okOnly.Run("Caption", "Text", "Check", 0, kMbOk);
  bool stillOpen = false;
  // Neither Escape nor close() may end a box that has only OK. The visibility is read before the
  // button press, which the test needs in order to get out of the modal loop.
  int answer = RunModal(okOnly, [&](CMessageBoxDlg& b) {
    PressEscape(b);
    b.close();
    stillOpen = b.isVisible();
    b.PressButton(0);
  });
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(answer, kIdOk);

  CMessageBoxDlg yesNo;
  yesNo.Run("Caption", "Text", "Check", 0, kMbYesNoCancel);
  EXPECT_EQ(RunModal(yesNo, PressEscape), kIdNo);
}

TEST(MessageBoxDialog, TickedCheckBoxIsReportedWhicheverButtonEndsTheBox) {
  for (int button : {0, 1}) {
    CMessageBoxDlg box;
    box.Run("Caption", "Line one\nLine two", "Do not display this dialog box in the future", 0,
            kMbOkCancel | kMbIconQuestion);
    int answer = RunModal(box, [&](CMessageBoxDlg& b) {
      b.Item<QCheckBox>(IDC_MB_CHECK)->setChecked(true);
      b.Item<QPushButton>(button == 0 ? IDC_OK : IDC_CANCEL)->click();
    });
    EXPECT_EQ(answer, button == 0 ? kIdOk : kIdCancel);
    // The tick is read after the box has ended, so the dialog must keep it in m_nCheck beyond the
    // modal run, whether the first or the second button ended it.
    EXPECT_EQ(box.m_nCheck, 1);
    // A finished box needs a new run operation.
    EXPECT_EQ(box.DoModal(), -1);
  }
}

// DoModal() must return -1 at once here. No timer is queued to press a button, so a box that did
// open would hold the test.
TEST(MessageBoxDialog, UnpreparedBoxDoesNotRun) {
  CMessageBoxDlg box;
  EXPECT_EQ(box.DoModal(), -1);
  EXPECT_FALSE(box.isVisible());
}

TEST(MessageBoxDialog, DisabledDefaultButtonLeavesTheFirstAsDefault) {
  struct Case {
    int defButton;
    uint8_t enableMask;
    int expectedDefault;  // control id
  };
  // defButton counts from 1. Mask 6 is binary 110, which clears bit 0 and disables the third
  // button; asking for button 3 as default then falls back to the first.
  const Case cases[] = {{2, 7, IDC_CANCEL}, {3, 7, IDC_MB_BUTTON3}, {3, 6, IDC_OK}, {1, 7, IDC_OK}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.defButton * 10 + c.enableMask);
    CMessageBoxDlg box;
    box.RunThreeLabels(57344, 27, 24634, 24650, 24603, c.defButton, c.enableMask);
    // Stays 0, which the expected control ids do not match, if no button turns out to be the
    // default.
    int found = 0;
    RunModal(box, [&](CMessageBoxDlg& b) {
      for (int id : {IDC_OK, IDC_CANCEL, IDC_MB_BUTTON3})
        if (b.Item<QPushButton>(id)->isDefault()) found = id;
      EXPECT_EQ(b.Item<QPushButton>(IDC_MB_BUTTON3)->isEnabled(), (c.enableMask & 1) != 0);
      // The second button ends the box in every case because bit 1 is set in both masks used, 7
      // and 6.
      b.PressButton(1);
    });
    EXPECT_EQ(found, c.expectedDefault);
  }
}

TEST(MessageBoxDialog, CustomLabelsKeepTheResultsOfTheirSet) {
  std::string yes = "Apply", no = "Discard", cancel = "Cancel";
  CMessageBoxDlg box;
  box.RunWithLabels(57344, 112, 30, yes, &no, &cancel, 0);
  // Three labels select set 3, so the answers are Yes, No and Cancel whatever the buttons say.
  EXPECT_EQ(box.ButtonSet(), 3);
  QString shown;
  int answer = RunModal(box, [&](CMessageBoxDlg& b) {
    // The control ids name positions, not meanings: IDC_CANCEL is the second button and carries
    // "Discard" here, while the answer kIdCancel comes from the third button, index 2.
    shown = b.GetDlgItemText(IDC_CANCEL);
    b.PressButton(2);
  });
  EXPECT_EQ(shown.toStdString(), "Discard");
  EXPECT_EQ(answer, kIdCancel);
}

TEST(MessageBoxDialog, QtCheckedBoxWithoutACheckPointerStartsTicked) {
  CQtUserInterface qt;
  // Declared after qt and therefore destroyed before it, so the interface object outlives the
  // scope that refers to it.
  ScopedUserInterface scope(qt);
  bool ticked = false;
  // The box is created inside CheckedMessageBox(), out of the test's reach, so the queued call
  // looks for it among the visible top-level widgets.
  QTimer::singleShot(0, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* b = dynamic_cast<CMessageBoxDlg*>(w); b && b->isVisible()) {
        ticked = b->Item<QCheckBox>(IDC_MB_CHECK)->isChecked();
        b->PressButton(0);
      }
  });
  EXPECT_EQ(CheckedMessageBox(57344, 131, 30, kMbOk | kMbIconInformation, nullptr), kIdOk);
  EXPECT_TRUE(ticked);
}

// What the user saw of the box the Qt interface ran: the visible buttons' labels, whether the
// check box was shown, the default button's index; then sets the check box to `tick` and
// presses `button`.
struct SeenBox {
  std::vector<std::string> labels;
  bool checkShown = false;
  // An index into the three button positions, not into labels, which leaves hidden buttons out; -1
  // when no visible button is the default.
  int defaultButton = -1;
  std::vector<bool> enabled;
};

void PressWhenShown(SeenBox& seen, int button, bool tick) {
  // The lambda runs after this function has returned, so button and tick are copied. The SeenBox
  // is captured by reference and must still exist when the modal loop fires the timer.
  QTimer::singleShot(0, [&seen, button, tick] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* b = dynamic_cast<CMessageBoxDlg*>(w); b && b->isVisible()) {
        const int ids[] = {IDC_OK, IDC_CANCEL, IDC_MB_BUTTON3};
        for (int i = 0; i < 3; ++i) {
          auto* pb = b->Item<QPushButton>(ids[i]);
          if (!pb->isVisible()) continue;
          seen.labels.push_back(pb->text().toStdString());
          seen.enabled.push_back(pb->isEnabled());
          if (pb->isDefault()) seen.defaultButton = i;
        }
        auto* check = b->Item<QCheckBox>(IDC_MB_CHECK);
        // The visibility is recorded before the box is changed, and the button press comes last
        // because it ends the box.
        seen.checkShown = check->isVisible();
        check->setChecked(tick);
        b->PressButton(button);
      }
  });
}

TEST(MessageBoxDialog, LabelledCheckedBoxShowsOneTwoOrThreeOwnLabelsAndReportsTheTick) {
  CQtUserInterface qt;
  ScopedUserInterface scope(qt);
  const std::string apply = "Apply", discard = "Discard", cancel = "Cancel";
  struct Case {
    const std::string* second;
    const std::string* third;
    int press;
    std::vector<std::string> labels;
    int answer;
  };
  // The number of labels picks the set and with it the answers: one label gives OK, two give Yes
  // and No, three give Yes, No and Cancel. "Discard" as the second of two therefore answers No.
  const Case cases[] = {{nullptr, nullptr, 0, {"Apply"}, kIdOk},
                        {&discard, nullptr, 1, {"Apply", "Discard"}, kIdNo},
                        {&discard, &cancel, 2, {"Apply", "Discard", "Cancel"}, kIdCancel},
                        {&discard, &cancel, 0, {"Apply", "Discard", "Cancel"}, kIdYes}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.labels.size() * 10 + size_t(c.press));
    SeenBox seen;
    PressWhenShown(seen, c.press, /*tick=*/true);
    // Starts at the opposite of the expected result, so a 1 afterwards can only come from the
    // tick. The unticked run below starts from 1 for the same reason.
    int check = 0;
    EXPECT_EQ(CheckedMessageBoxEx(57344, 112, 30, apply, c.second, c.third, &check), c.answer);
    EXPECT_EQ(seen.labels, c.labels);
    EXPECT_TRUE(seen.checkShown);
    EXPECT_EQ(check, 1);
  }
  // Left unticked, the caller's state comes back cleared.
  SeenBox seen;
  PressWhenShown(seen, 0, /*tick=*/false);
  int check = 1;
  EXPECT_EQ(CheckedMessageBoxEx(57344, 112, 30, apply, &discard, nullptr, &check), kIdYes);
  EXPECT_EQ(check, 0);
}

TEST(MessageBoxDialog, ThreeButtonBoxHasNoCheckBoxAndHonoursItsDefaultAndDisabledButtons) {
  CQtUserInterface qt;
  ScopedUserInterface scope(qt);
  struct Case {
    int defButton;
    uint8_t enableMask;
    int press;
    int expectedDefault;  // button index
    std::vector<bool> enabled;
    int answer;
  };
  // Mask bit 0 is the third button, bit 1 the second, bit 2 the first.
  const Case cases[] = {{1, 7, 0, 0, {true, true, true}, kIdYes},
                        {3, 7, 2, 2, {true, true, true}, kIdCancel},
                        {2, 5, 0, 0, {true, false, true}, kIdYes}};
  for (const Case& c : cases) {
    // Mask 5 is binary 101: the second button is disabled, so the case that asks for it as default
    // expects index 0. The trace for that case reads 25.
    SCOPED_TRACE(c.defButton * 10 + c.enableMask);
    SeenBox seen;
    PressWhenShown(seen, c.press, /*tick=*/false);
    EXPECT_EQ(ThreeButtonMessageBox(57344, 112, 24634, 24650, 24603, c.defButton, c.enableMask), c.answer);
    EXPECT_EQ(seen.labels, (std::vector<std::string>{"Apply", "Discard", "Cancel"}));
    EXPECT_FALSE(seen.checkShown);
    EXPECT_EQ(seen.defaultButton, c.expectedDefault);
    EXPECT_EQ(seen.enabled, c.enabled);
  }
}

TEST(MessageBoxDialog, TwoLabelBoxAnswersYesOrNoWithoutACheckBox) {
  for (int press : {0, 1}) {
    CMessageBoxDlg box;
    box.RunTwoLabels(57344, "Keep the new order?", 24604, 24603);
    EXPECT_EQ(box.ButtonSet(), 4);
    std::vector<std::string> labels;
    // Starts as true so that the check after the run fails if the lambda never looked at the box.
    bool checkShown = true;
    const int answer = RunModal(box, [&](CMessageBoxDlg& b) {
      for (int id : {IDC_OK, IDC_CANCEL, IDC_MB_BUTTON3})
        if (b.Item<QPushButton>(id)->isVisible()) labels.push_back(b.GetDlgItemText(id).toStdString());
      checkShown = b.Item<QCheckBox>(IDC_MB_CHECK)->isVisible();
      b.PressButton(press);
    });
    // The answer follows set 4, not the captions: the button that reads "OK" answers Yes and the
    // one that reads "Cancel" answers No.
    EXPECT_EQ(answer, press == 0 ? kIdYes : kIdNo);
    EXPECT_EQ(labels, (std::vector<std::string>{"OK", "Cancel"}));
    EXPECT_FALSE(checkShown);
  }
}

using SilencedMessageTest = AppTest;

TEST_F(SilencedMessageTest, SilencedQuestionStaysSilentAfterARestartUntilWarningsAreReset) {
  ASSERT_TRUE(Start());
  m_ui.Answer(kIdOk, /*checked=*/true);
  EXPECT_EQ(App().AskCloseDocuments(27, "MIDI"), kIdOk);
  ASSERT_EQ(Texts().size(), 1u);
  EXPECT_EQ(Texts()[0],
            "MIDI document must be the only document open at a time.\nDo you want to close all document windows ?");
  EXPECT_EQ(m_ui.Messages()[0].checkText, "Do not display this dialog box in the future");
  // The application is stopped and started again so that the silenced state has to come from what
  // was kept across the restart, not from memory of the first run.
  Stop();

  m_ui.Clear();
  ASSERT_TRUE(Start());
  // Another document kind with another string, yet it stays silent too: one show bit covers the
  // question in both wordings. The silent call answers OK, as if the user had agreed.
  EXPECT_EQ(App().AskCloseDocuments(28, "VEZ and MIDI"), kIdOk);
  EXPECT_TRUE(Texts().empty());

  // View > Reset Warnings brings it back.
  ASSERT_TRUE(Frame().route(32926));
  m_ui.Answer(kIdCancel, /*checked=*/false);
  EXPECT_EQ(App().AskCloseDocuments(28, "VEZ and MIDI"), kIdCancel);
  EXPECT_EQ(Texts().size(), 1u);
  // Answered without the tick: the question stays.
  EXPECT_NE(g_AppSettings.Dword(kAppShowBits) & kAppAskCloseDocuments, 0u);
}

TEST_F(SilencedMessageTest, SilencedHintClearsOnlyItsBitAndResetWarningsKeepsRememberedAnswers) {
  ASSERT_TRUE(Start());
  // The value is 0xFFFFFFF7. Silencing the hint must clear bit 2 as well and nothing else, which
  // gives 0xFFFFFFF3, written below as ~0xC.
  g_AppSettings.SetDword(kAppShowBits, 0xFFFFFFFF & ~0x8u);  // bit 3, a remembered answer, clear
  m_ui.Answer(kIdOk, true);
  // The Score Header's hint (bit 2), through the program's options as the command shows it.
  ProgramOptions().ShowSilenceableHint(0x4, 131);
  ASSERT_EQ(Texts().size(), 1u);
  EXPECT_EQ(m_ui.Messages()[0].checkText, "Do not display this dialog box in the future");
  EXPECT_EQ(g_AppSettings.Dword(kAppShowBits), 0xFFFFFFFF & ~0xCu);
  // A second request for the same hint shows nothing, so the count of recorded texts stays at 1.
  ProgramOptions().ShowSilenceableHint(0x4, 131);
  EXPECT_EQ(Texts().size(), 1u);
  // From all bits clear, the value after the command is exactly what the command sets. Bit 3 is
  // outside the mask, so a remembered answer is not undone by the reset.
  g_AppSettings.SetDword(kAppShowBits, 0);
  ASSERT_TRUE(Frame().route(32926));
  EXPECT_EQ(g_AppSettings.Dword(kAppShowBits), kResetWarningsMask);
  EXPECT_EQ(kResetWarningsMask & 0x8u, 0u);
}

}  // namespace
}  // namespace vuvoze::test
