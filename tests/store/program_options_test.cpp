// The show-once pattern of the silenceable hints and questions: a box is shown only while its
// show bit is set, a tick in its check box clears that bit and no other, whichever button.

#include <gtest/gtest.h>

#include "platform/core/ui_recorder.h"
#include "store/program_options.h"
#include "store/program_options_fake.h"

namespace vuvoze::test {
namespace {

// The scripted interface, keeping also the labels a labelled box was given.
class LabelsUi : public IUserInterface {
 public:
  int MessageBox(const std::string& text, const std::string& caption, unsigned style) override {
    return script.MessageBox(text, caption, style);
  }
  int CheckedMessageBox(const std::string& text, const std::string& caption, const std::string& checkText,
                        unsigned style, bool* checked) override {
    return script.CheckedMessageBox(text, caption, checkText, style, checked);
  }
  // Records what is special to a labelled box, then passes it on as a checked box. Messages()
  // therefore lists labelled boxes along with checked ones, while the vectors here grow for
  // labelled boxes alone.
  int LabelledMessageBox(const std::string& text, const std::string& caption, const std::string& checkText,
                         unsigned style, const Labels& l, int defButton, unsigned enableMask, bool* checked) override {
    labels.push_back(l);
    defaults.push_back(defButton);
    masks.push_back(enableMask);
    // Must be read before the call below, which may write the user's tick through the same
    // pointer. A null pointer counts as unticked.
    tickedBefore.push_back(checked && *checked);
    return script.CheckedMessageBox(text, caption, checkText, style, checked);
  }
  std::unique_ptr<IProgressDisplay> OpenProgress(const std::string& text, bool cancelable) override {
    return script.OpenProgress(text, cancelable);
  }
  void WaitCursor(bool begin) override { script.WaitCursor(begin); }
  void Answer(int button, bool checked) { script.Answer(button, checked); }
  const std::vector<ScriptedUi::Shown>& Messages() const { return script.Messages(); }
  void Clear() { script.Clear(); }

  ScriptedUi script;
  // These four vectors run in parallel: index i in each describes the same labelled box.
  std::vector<Labels> labels;
  std::vector<int> defaults;
  std::vector<unsigned> masks;
  std::vector<bool> tickedBefore;
};

class ShowOnce : public ::testing::Test {
 protected:
  // The setter hands back the interface it replaces; TearDown reinstalls that one before the ui
  // member is destroyed, so no pointer to a dead object stays installed.
  void SetUp() override { previousUi = SetUserInterface(&ui); }
  void TearDown() override { SetUserInterface(previousUi); }
  LabelsUi ui;
  IUserInterface* previousUi = nullptr;
};

// Three separate bits. No step asks about kRemembered, so it shows whether a tick clears more than
// the bit it was given.
constexpr uint32_t kHint = 0x4, kOther = 0x10, kRemembered = 0x8;

TEST_F(ShowOnce, ShowsWhileItsBitIsSetAndATickClearsOnlyThatBit) {
  FakeProgramOptions options{kHint | kOther | kRemembered};
  // One call after another on the same show bits.
  const struct {
    const char* what;
    uint32_t setBefore;  // bits set again before the call (Reset Warnings)
    uint32_t bit;
    unsigned style;
    int button;  // the user's answer
    bool tick;
    int result;  // 0: nothing shown
    uint32_t bitsAfter;
  } steps[] = {
      {"first call shows; its tick silences it", 0, kHint, kMbOk, kIdOk, true, kIdOk, kOther | kRemembered},
      {"second call shows nothing", 0, kHint, kMbOk, kIdOk, false, 0, kOther | kRemembered},
      {"another message's bit is its own; no tick keeps it", 0, kOther, kMbOk, kIdOk, false, kIdOk,
       kOther | kRemembered},
      {"a tick with Cancel silences too", 0, kOther, kMbOkCancel, kIdCancel, true, kIdCancel, kRemembered},
      {"a cleared bit set again shows again", kHint, kHint, kMbOk, kIdOk, false, kIdOk, kHint | kRemembered},
      {"the other stays silent", 0, kOther, kMbOk, kIdOk, false, 0, kHint | kRemembered},
  };
  // Boxes expected so far; the message list is not cleared between steps.
  size_t shown = 0;
  // The steps depend on their order, because the bits carry over. They start at 0x1C; the first
  // tick clears 0x4 and leaves 0x18, the tick with Cancel clears 0x10 and leaves 0x8, and setting
  // 0x4 again gives 0xC.
  for (const auto& s : steps) {
    SCOPED_TRACE(s.what);
    options.showBits |= s.setBefore;
    // An answer is scripted just for the steps that should show a box.
    if (s.result) ui.Answer(s.button, s.tick);
    EXPECT_EQ(ShowOnceMessageBox(options, s.bit, {"Hint text", "Do not show", s.style}), s.result);
    EXPECT_EQ(options.showBits, s.bitsAfter);
    if (s.result) ++shown;
    ASSERT_EQ(ui.Messages().size(), shown);
    // After a silent step, the last message would still be that of an earlier step, so its
    // contents are not checked.
    if (!s.result) continue;
    const auto& m = ui.Messages().back();
    EXPECT_EQ(m.text, "Hint text");
    EXPECT_EQ(m.caption, ProgramName());
    EXPECT_EQ(m.checkText, "Do not show");
    EXPECT_EQ(m.style, s.style);
  }
  EXPECT_TRUE(ui.labels.empty());  // plain boxes keep the standard buttons
}

TEST_F(ShowOnce, AQuestionWithItsOwnButtonsGetsItsLabelsAndStartsUnticked) {
  FakeProgramOptions options{kHint};
  // Answers No without a tick: the button reaches the caller and the show bit must stay set.
  ui.Answer(kIdNo, false);
  const int answer = ShowOnceMessageBox(
      options, kHint, {"Question", "Do not ask", kMbYesNoCancel | kMbIconQuestion, {"Apply", "Discard", "Cancel"}});
  EXPECT_EQ(answer, kIdNo);
  EXPECT_EQ(options.showBits, kHint);
  ASSERT_EQ(ui.labels.size(), 1u);
  EXPECT_EQ(ui.labels[0].first, "Apply");
  EXPECT_EQ(ui.labels[0].second, "Discard");
  EXPECT_EQ(ui.labels[0].third, "Cancel");
  EXPECT_EQ(ui.defaults[0], 1);
  // Three bits set, as many as there are labels.
  EXPECT_EQ(ui.masks[0], 0x7u);
  EXPECT_FALSE(ui.tickedBefore[0]);
}

TEST_F(ShowOnce, TheOptionsHintShowsItsStringsAndTheInertOptionsShowNothing) {
  // The base class's hint is the pattern over the string table: message 131, check text 30
  // unless another is named.
  struct Options : IProgramOptions {
    // Overrides just the two show-bit accessors, so the hint calls below run the base class's own
    // ShowSilenceableHint.
    uint32_t bits = kHint | kOther;
    uint32_t GetShowBits() override { return bits; }
    void SetShowBits(uint32_t b) override { bits = b; }
  } options;
  ui.Answer(kIdOk, true);
  options.ShowSilenceableHint(kHint, 131);
  ui.Answer(kIdOk, false);
  // Left unticked, so bit 0x10 survives while the ticked hint's 0x4 is cleared; the final bits
  // equal kOther.
  options.ShowSilenceableHint(kOther, 131, 124);
  ASSERT_EQ(ui.Messages().size(), 2u);
  // rfind with position 0 can match only at the start, which makes this a prefix test on the long
  // hint text.
  EXPECT_EQ(ui.Messages()[0].text.rfind("HINTS\n\n1. To move header up or down", 0), 0u);
  EXPECT_EQ(ui.Messages()[0].checkText, "Do not display this dialog box in the future");
  EXPECT_EQ(ui.Messages()[0].style, kMbOk | kMbIconInformation);
  EXPECT_EQ(ui.Messages()[1].checkText, "Do not display this information in the future");
  EXPECT_EQ(options.bits, kOther);

  // Without a shell nothing is asked, whatever the hint.
  IProgramOptions* previous = SetProgramOptions(nullptr);
  // Forgets the two hints shown above, so that the emptiness check covers the loop alone.
  ui.Clear();
  for (uint32_t bit : {0x1u, 0x2u, 0x4u, 0x10u, 0x20u, 0x1000u, 0x4000u, 0x8000u, 0x10000u}) {
    ProgramOptions().ShowSilenceableHint(bit, 131);
    // A result of 0 means that no box was shown, the same value as for a silenced bit.
    EXPECT_EQ(ShowOnceMessageBox(ProgramOptions(), bit, {"Question", "Do not ask", kMbYesNo}), 0);
  }
  EXPECT_TRUE(ui.Messages().empty());
  // Puts the earlier options back for later tests. The checks since the swap are EXPECTs, so a
  // failed one still reaches this line.
  SetProgramOptions(previous);
}

}  // namespace
}  // namespace vuvoze::test
