// The Virtual Drum Kit Definition dialog: its lines kept by descending drum, a key changed by
// pressing it (with Shift and Ctrl), a drum chosen from the list, lines added and deleted,
// the keyboard sounding the kit instead of moving between the controls, and OK refusing a
// key or a drum given twice.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <string>
#include <vector>

#include "midi/instrument_names.h"
#include "platform/core/ui_recorder.h"
#include "sequencer/drum_kit_dlg.h"

namespace vuvoze::test {
namespace {

using Dlg = CDrumKitDefinitionDlg;

struct SoundLog : IDrumKitOutput {
  void StartNote(uint8_t channel, uint8_t note, uint8_t velocity, uint32_t mask) override {
    log.push_back("on " + std::to_string(channel) + " " + std::to_string(note) + " " + std::to_string(velocity) +
                  " mask " + std::to_string(mask));
  }
  void StopNote(uint8_t channel, uint8_t note) override {
    log.push_back("off " + std::to_string(channel) + " " + std::to_string(note));
  }
  void RecordMessage(uint32_t message) override { log.push_back("record " + std::to_string(message)); }
  bool Recording() const override { return true; }  // the dialog's kit never records
  std::vector<std::string> log;
};

class DrumKitDefinition : public ::testing::Test {
 protected:
  DrumKitDefinition() {
    m_keys.SetDefaults();
    m_dlg = std::make_unique<Dlg>(m_keys, m_names, m_out, 0x6);
    m_dlg->Create();
    m_dlg->activateWindow();
    m_dlg->Item<QPushButton>(Dlg::IDC_ADD)->setFocus();
  }
  // A key struck on whatever control has the focus.
  void Press(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : m_dlg.get();
    QTest::keyPress(target, key, mods);
  }
  void Release(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : m_dlg.get();
    QTest::keyRelease(target, key, mods);
  }
  int LineOf(int note) const {
    for (int line = 0; line < m_dlg->LineCount(); ++line)
      if (m_dlg->LineNote(line) == note) return line;
    return -1;
  }
  std::vector<int> Notes() const {
    std::vector<int> notes;
    for (int line = 0; line < m_dlg->LineCount(); ++line) notes.push_back(m_dlg->LineNote(line));
    return notes;
  }
  bool Enabled(int id) const { return m_dlg->item(id)->isEnabled(); }

  ScriptedUi m_ui;
  ScopedUserInterface m_scope{m_ui};
  CInstrumentNames m_names;
  CDrumKeyMap m_keys;
  SoundLog m_out;
  std::unique_ptr<Dlg> m_dlg;
};

TEST_F(DrumKitDefinition, ListsTheKeysByDescendingDrumAndTheKeyboardSoundsTheKit) {
  EXPECT_EQ(Notes(), (std::vector<int>{81, 64, 63, 54, 51, 49, 48, 46, 45, 44, 42, 41, 40, 38, 36, 35}));
  EXPECT_EQ(m_dlg->LineText(0), "Open Triangle\tK");
  EXPECT_EQ(m_dlg->LineText(LineOf(38)), "Acou Snare\tC");
  EXPECT_EQ(m_dlg->KeyName(DrumKeyCode('x', true, true)), "X + Shift + Ctrl");
  EXPECT_EQ(m_dlg->DrumName(0), "- 1 -") << "a note without a name";
  EXPECT_EQ(m_dlg->Item<QComboBox>(Dlg::IDC_DRUMS)->count(), 128);
  EXPECT_FALSE(Enabled(Dlg::IDC_CHANGE_KEY)) << "no line selected";

  // Whichever control has the focus, a key plays its drum on channel 10 of the first output
  // and nothing moves; a held key does not strike again; an unmapped key is silent.
  Press(Qt::Key_C);
  QKeyEvent repeat(QEvent::KeyPress, Qt::Key_C, Qt::NoModifier, "c", true);
  QApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget() : m_dlg.get(), &repeat);
  Release(Qt::Key_C);
  Press(Qt::Key_Q);
  // A key sent to the list itself does not move its line either.
  m_dlg->SelectLine(0);
  QTest::keyPress(m_dlg->item(Dlg::IDC_LINES), Qt::Key_Down);
  EXPECT_EQ(m_dlg->SelectedLine(), 0) << "Down is the kit's key, not the list's";
  EXPECT_EQ(m_out.log, (std::vector<std::string>{"on 9 38 85 mask 2", "off 9 38"}));
  EXPECT_EQ(m_dlg->Map().Keys(), m_keys.Keys());

  // Escape is Cancel.
  Press(Qt::Key_Escape);
  EXPECT_EQ(m_dlg->result(), IDC_CANCEL);
}

TEST_F(DrumKitDefinition, ChangingAKeyTakesTheNextKeyPressedWithItsModifiers) {
  m_dlg->SelectLine(LineOf(38));
  m_dlg->Item<QPushButton>(Dlg::IDC_CHANGE_KEY)->click();
  ASSERT_EQ(m_dlg->CurrentMode(), Dlg::kWaitingForKey);
  EXPECT_TRUE(m_dlg->item(Dlg::IDC_PROMPT)->isVisible());
  for (int id : {Dlg::IDC_CHANGE_KEY, Dlg::IDC_CHANGE_DRUM, Dlg::IDC_DELETE, IDC_OK, Dlg::IDC_LINES})
    EXPECT_FALSE(Enabled(id)) << id;
  EXPECT_TRUE(Enabled(IDC_CANCEL));

  // Shift alone is no key; Shift+Q is.
  Press(Qt::Key_Shift, Qt::ShiftModifier);
  EXPECT_EQ(m_dlg->CurrentMode(), Dlg::kWaitingForKey);
  Press(Qt::Key_Q, Qt::ShiftModifier);
  EXPECT_EQ(m_dlg->CurrentMode(), Dlg::kIdle);
  EXPECT_FALSE(m_dlg->item(Dlg::IDC_PROMPT)->isVisible());
  EXPECT_EQ(m_dlg->LineText(LineOf(38)), "Acou Snare\tQ + Shift");
  EXPECT_EQ(m_dlg->Map().Lookup(DrumKeyCode('Q', true, false)), 38);
  EXPECT_EQ(m_dlg->Map().Lookup(DrumKeyCode('C', false, false)), -1);

  // Escape ends a wait without a change, and Cancel does too, without closing.
  m_dlg->Item<QPushButton>(Dlg::IDC_CHANGE_KEY)->click();
  Press(Qt::Key_Escape);
  EXPECT_EQ(m_dlg->CurrentMode(), Dlg::kIdle);
  m_dlg->Item<QPushButton>(Dlg::IDC_CHANGE_KEY)->click();
  m_dlg->Item<QPushButton>(IDC_CANCEL)->click();
  EXPECT_EQ(m_dlg->CurrentMode(), Dlg::kIdle);
  EXPECT_TRUE(m_dlg->isVisible());
  EXPECT_EQ(m_dlg->LineText(LineOf(38)), "Acou Snare\tQ + Shift");
}

TEST_F(DrumKitDefinition, AddedLinesTakeAKeyThenADrumAndDeletedLinesGo) {
  m_dlg->Item<QPushButton>(Dlg::IDC_ADD)->click();
  ASSERT_EQ(m_dlg->CurrentMode(), Dlg::kWaitingForKey);
  EXPECT_EQ(m_dlg->LineNote(m_dlg->SelectedLine()), 0);
  EXPECT_EQ(m_dlg->LineKey(m_dlg->SelectedLine()), Dlg::kNewLineKey);
  Press(Qt::Key_P, Qt::ControlModifier);
  // The drum follows, the list shown over the line with the line's drum.
  ASSERT_EQ(m_dlg->CurrentMode(), Dlg::kChoosingDrum);
  auto* drums = m_dlg->Item<QComboBox>(Dlg::IDC_DRUMS);
  EXPECT_TRUE(drums->isVisible());
  EXPECT_EQ(drums->currentIndex(), 0);
  m_dlg->OnDrumChosen(39);
  EXPECT_EQ(m_dlg->CurrentMode(), Dlg::kIdle);
  EXPECT_FALSE(drums->isVisible());
  EXPECT_EQ(m_dlg->LineText(m_dlg->SelectedLine()), "Hand Clap\tP + Ctrl");
  EXPECT_EQ(Notes(), (std::vector<int>{81, 64, 63, 54, 51, 49, 48, 46, 45, 44, 42, 41, 40, 39, 38, 36, 35}));
  EXPECT_EQ(m_dlg->Map().Lookup(DrumKeyCode('P', false, true)), 39);

  // A double click on the drum column chooses the drum; choosing none ends the mode.
  m_dlg->OnDoubleClick(LineOf(81), 0);
  EXPECT_EQ(m_dlg->CurrentMode(), Dlg::kChoosingDrum);
  m_dlg->OnDrumChosen(-1);
  EXPECT_EQ(m_dlg->CurrentMode(), Dlg::kIdle);
  m_dlg->OnDoubleClick(LineOf(81), 1);
  EXPECT_EQ(m_dlg->CurrentMode(), Dlg::kWaitingForKey);
  Press(Qt::Key_Escape);

  // Delete selects the line after, or the last one.
  m_dlg->SelectLine(LineOf(39));
  m_dlg->Item<QPushButton>(Dlg::IDC_DELETE)->click();
  EXPECT_EQ(LineOf(39), -1);
  EXPECT_EQ(m_dlg->LineNote(m_dlg->SelectedLine()), 38);
  EXPECT_EQ(m_dlg->Map().Lookup(DrumKeyCode('P', false, true)), -1);
  m_dlg->SelectLine(m_dlg->LineCount() - 1);
  m_dlg->Item<QPushButton>(Dlg::IDC_DELETE)->click();
  EXPECT_EQ(m_dlg->SelectedLine(), m_dlg->LineCount() - 1);
  EXPECT_EQ(m_dlg->LineCount(), 15);

  // Default brings the sixteen keys back.
  m_dlg->Item<QPushButton>(Dlg::IDC_DEFAULT)->click();
  EXPECT_EQ(m_dlg->LineCount(), 16);
  EXPECT_EQ(m_dlg->Map().Keys(), m_keys.Keys());
}

// OK compares every pair of lines: a key twice is refused first, then a drum twice (even
// with different keys); each is named once in the message. Without either the lines are the
// map handed back.
TEST_F(DrumKitDefinition, OkRefusesAKeyOrADrumGivenTwice) {
  const struct {
    const char* what;
    std::vector<std::pair<char, int>> added;  // key, drum
    std::string message;                       // empty: accepted
  } cases[] = {
      {"a key twice", {{'c', 50}, {'c', 52}},
       "These keys are duplicated\n   C\nPlease change keys for some instruments or remove them."},
      {"a drum twice", {{'1', 38}, {'2', 38}},
       "These instruments have more than one key assigned\n   Acou Snare\nPlease remove some assignements - "
       "there can be only one assignment for each instrument."},
      {"both: keys first", {{'x', 38}}, "These keys are duplicated\n   X\nPlease change keys for some instruments "
                                        "or remove them."},
      {"every key and drum once", {{'1', 50}, {'2', 52}}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    m_ui.Clear();
    m_dlg = std::make_unique<Dlg>(m_keys, m_names, m_out, 1);
    m_dlg->Create();
    for (const auto& [key, drum] : c.added) {
      m_dlg->OnAdd();
      m_dlg->OnKey(true, key, false, false, false);
      m_dlg->OnDrumChosen(drum);
    }
    m_dlg->Item<QPushButton>(IDC_OK)->click();
    if (c.message.empty()) {
      EXPECT_TRUE(m_ui.Texts().empty());
      EXPECT_EQ(m_dlg->result(), IDC_OK);
      EXPECT_EQ(m_dlg->Map().Keys().size(), m_keys.Keys().size() + c.added.size());
      EXPECT_EQ(m_dlg->Map().Lookup(DrumKeyCode('2', false, false)), 52);
      EXPECT_FALSE(m_dlg->Map().IsArmed());
    } else {
      EXPECT_EQ(m_ui.Texts(), std::vector<std::string>{c.message});
      EXPECT_TRUE(m_dlg->isVisible()) << "the dialog stays open";
    }
  }
}

}  // namespace
}  // namespace vuvoze::test
