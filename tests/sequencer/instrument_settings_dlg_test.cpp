// The Instrument Settings dialog (ports, banks, name sets and drum channels stored as OK
// says, the bank edit and spin) and the Custom Instrument Names dialog (lines edited in
// place, cleared, taken from a name set; the tables change on OK only).

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <filesystem>
#include <vector>

#include "common/test_env.h"
#include "midi/instrument_names.h"
#include "platform/core/ui_recorder.h"
#include "sequencer/custom_names_dlg.h"
#include "sequencer/instrument_settings_dlg.h"

namespace vuvoze::test {
namespace {

using Dlg = CInstrumentSettingsDlg;

// Two ports: the mapper with banks 0 and 5, a synthesizer with bank 0 only.
InstrumentSettingsValues TwoPorts(int port, int bank) {
  InstrumentSettingsValues v;
  v.nPort = port;
  v.nBank = bank;
  OutputPort mapper;
  mapper.strName = "MIDI Mapper";
  // Bank numbers index this list, so banks 0 to 5 need six entries. The synthesizer's bank 0 is
  // written with no resize, which relies on a port starting with at least one bank.
  mapper.Banks.resize(6);
  // An entry holds the instrument set, the drum set and a mask with bit 0 for channel 1. 0x0300
  // sets bits 8 and 9, so channels 9 and 10 play drums.
  mapper.Banks[5] = {2, 8, 0x0300};
  OutputPort synth;
  synth.strName = "Synth";
  synth.Banks[0] = {3, 9, 0x0001};
  v.Ports = {mapper, synth};
  return v;
}

// GoogleTest builds a new fixture for each test, so custom names and scripted answers never carry
// over from one test to the next. Within a test, the dialogs made one after another share the same
// name tables and the same record of messages.
class InstrumentSettings : public ::testing::Test {
 protected:
  void Choose(Dlg& dlg, int id, int index) { dlg.Item<QComboBox>(id)->setCurrentIndex(index); }
  void Ok(CDialog& dlg) {
    dlg.Item<QPushButton>(IDC_OK)->click();
    EXPECT_EQ(dlg.result(), IDC_OK);
  }
  ScriptedUi m_ui;
  // Must stay declared after m_ui: members are built in order and destroyed in reverse, so the
  // scripted interface outlives the scope that refers to it.
  ScopedUserInterface m_scope{m_ui};
  CInstrumentNames m_names;
};

TEST_F(InstrumentSettings, ShowsThePortsBankAndOkStoresWhereItSays) {
  Dlg dlg(TwoPorts(1, 0), m_names);
  dlg.Create();
  auto* port = dlg.Item<QComboBox>(Dlg::IDC_PORT);
  // "All devices" comes first, so port n sits at index n + 1: port 1, the synthesizer, is at index
  // 2.
  ASSERT_EQ(port->count(), 3);
  EXPECT_EQ(port->currentText(), "Synth");
  EXPECT_EQ(dlg.GetDlgItemText(Dlg::IDC_BANK), "0");
  EXPECT_FALSE(dlg.Item<QCheckBox>(Dlg::IDC_ALL_BANKS)->isChecked());
  EXPECT_EQ(dlg.Item<QComboBox>(Dlg::IDC_INSTRUMENT_SYSTEM)->currentText(), "Yamaha XG");
  EXPECT_EQ(dlg.Item<QComboBox>(Dlg::IDC_DRUM_SYSTEM)->currentText(), "Yamaha XG Drums");
  EXPECT_EQ(dlg.ShownDrumMask(), 0x0001);

  // Bank 7 of the synthesizer: made, with GS names and drums on channels 10 and 16.
  dlg.SetDlgItemText(Dlg::IDC_BANK, "7");
  // The typed bank is taken before the choices below are made, so they land in bank 7 and bank 0
  // keeps its own entry.
  dlg.OnBankDone();
  Choose(dlg, Dlg::IDC_INSTRUMENT_SYSTEM, 2);
  Choose(dlg, Dlg::IDC_DRUM_SYSTEM, 2);
  // Each channel has two buttons, instruments at twice its zero-based number and drums one above.
  // Channel 1 goes to drums and back again, so its bit must end up clear.
  dlg.Item<QRadioButton>(Dlg::IDC_FIRST_CHANNEL + 1)->click();       // channel 1 back to instruments
  dlg.Item<QRadioButton>(Dlg::IDC_FIRST_CHANNEL + 0)->click();
  dlg.Item<QRadioButton>(Dlg::IDC_FIRST_CHANNEL + 2 * 9 + 1)->click();   // channel 10 drums
  dlg.Item<QRadioButton>(Dlg::IDC_FIRST_CHANNEL + 2 * 15 + 1)->click();  // channel 16 drums
  Ok(dlg);
  const InstrumentSettingsValues& out = dlg.Values();
  // The synthesizer started with one bank; storing bank 7 grows the list to eight entries.
  ASSERT_EQ(out.Ports[1].Banks.size(), 8u);
  // Index 2 of the drum list is stored as set 8, because the drum sets here are numbered from 6.
  // Bits 9 and 15, for channels 10 and 16, make 0x0200 + 0x8000 = 0x8200.
  EXPECT_EQ(out.Ports[1].Banks[7], (InstrumentBank{2, 8, 0x8200}));
  EXPECT_EQ(out.Ports[1].Banks[0], (InstrumentBank{3, 9, 0x0001})) << "other banks keep theirs";
  EXPECT_EQ(out.Ports[0].Banks[5], (InstrumentBank{2, 8, 0x0300})) << "other ports keep theirs";
  EXPECT_EQ(out.nBank, 7);
}

TEST_F(InstrumentSettings, AllPortsAndAllBanks) {
  Dlg dlg(TwoPorts(-1, -1), m_names);
  dlg.Create();
  EXPECT_EQ(dlg.Item<QComboBox>(Dlg::IDC_PORT)->currentIndex(), 0) << "All devices";
  EXPECT_FALSE(dlg.item(Dlg::IDC_ALL_BANKS)->isEnabled());
  EXPECT_FALSE(dlg.item(Dlg::IDC_BANK_LABEL)->isEnabled());
  EXPECT_FALSE(dlg.item(Dlg::IDC_BANK)->isEnabled());
  EXPECT_EQ(dlg.Item<QComboBox>(Dlg::IDC_INSTRUMENT_SYSTEM)->currentIndex(), 0) << "the default port's bank 0";
  Choose(dlg, Dlg::IDC_INSTRUMENT_SYSTEM, 1);
  Ok(dlg);
  // The whole entry is stored, not just the field that was changed: the synthesizer's bank 0 goes
  // from {3, 9, 0x0001} to the values shown for the default port.
  for (const OutputPort& p : dlg.Values().Ports)
    for (const InstrumentBank& b : p.Banks) EXPECT_EQ(b, (InstrumentBank{1, 7, 0x0200}));

  // One port, all banks: every bank of the mapper changes, the synthesizer keeps its own.
  Dlg one(TwoPorts(-1, -1), m_names);
  one.Create();
  one.Item<QComboBox>(Dlg::IDC_PORT)->setCurrentIndex(1);
  // The handler is called directly, so the checks below don't depend on which signal a
  // setCurrentIndex from code raises. Index 1 is port 0, the mapper.
  one.OnPortChanged(1);
  EXPECT_TRUE(one.item(Dlg::IDC_ALL_BANKS)->isEnabled());
  EXPECT_TRUE(one.Item<QCheckBox>(Dlg::IDC_ALL_BANKS)->isChecked());
  Choose(one, Dlg::IDC_DRUM_SYSTEM, 0);
  Ok(one);
  EXPECT_EQ(one.Values().Ports[0].Banks[0].wDrumSet, 6);
  EXPECT_EQ(one.Values().Ports[0].Banks[5].wDrumSet, 6);
  EXPECT_EQ(one.Values().Ports[1].Banks[0].wDrumSet, 9);
}

TEST_F(InstrumentSettings, TheBankTakesDigitsAndStaysInItsRangeAndCancelKeepsEverything) {
  Dlg dlg(TwoPorts(0, 0), m_names);
  dlg.Create();
  auto* bank = dlg.Item<QLineEdit>(Dlg::IDC_BANK);
  // (typed, shown): a refused text leaves the last good one.
  const std::vector<std::pair<const char*, const char*>> cases = {{"12", "12"}, {"12a", "12"}, {"", "12"}, {"-1", "12"}, {"5", "5"}};
  // The cases run in order on one field, so "12" is the last good text for the three refused after
  // it. QLineEdit doesn't emit textEdited for setText, hence the direct call of the handler.
  for (const auto& [typed, shown] : cases) {
    bank->setText(typed);
    dlg.OnBankEdited();
    EXPECT_EQ(bank->text(), shown) << typed;
  }
  dlg.OnBankDone();
  EXPECT_EQ(dlg.Bank(), 5);
  EXPECT_EQ(dlg.Item<QComboBox>(Dlg::IDC_INSTRUMENT_SYSTEM)->currentText(), "Roland GS") << "bank 5's names";
  bank->setText("99999");
  dlg.OnBankEdited();
  dlg.OnBankDone();
  // A bank number has 14 bits, so the largest is 2^14 - 1 = 16383; a larger number is held there,
  // and a step up stays there.
  EXPECT_EQ(dlg.Bank(), 16383);
  dlg.OnBankSpin(1);
  EXPECT_EQ(dlg.Bank(), 16383);
  bank->setText("0");
  dlg.OnBankEdited();
  // OnBankDone isn't called after typing 0, yet the step down ends at 0 and not at 16382, so the
  // spin counts from the edited text.
  dlg.OnBankSpin(-1);
  EXPECT_EQ(dlg.Bank(), 0);
  dlg.Item<QPushButton>(IDC_CANCEL)->click();
  EXPECT_EQ(dlg.Values().Ports[0].Banks.size(), 6u);
  EXPECT_EQ(dlg.Values().nBank, 0);
}

TEST_F(InstrumentSettings, CustomNamesAreSavedAndLoadedAndALoadThatFailsStillChoosesThem) {
  const std::filesystem::path file = MakeTempDir("cif") / "mine.CIF";
  m_names.SetCustomInstrumentName(0, "Grand");
  Dlg dlg(TwoPorts(0, 0), m_names);
  dlg.Create();
  // The answer is queued first because OnSave asks for the file while it runs.
  m_ui.AnswerFiles({file.string()});
  dlg.OnSave();
  ASSERT_TRUE(std::filesystem::exists(file));
  ASSERT_EQ(m_ui.FileRequests().size(), 1u);
  EXPECT_EQ(m_ui.FileRequests()[0].defaultSuffix, "CIF");
  // The name in memory is changed after saving, so "Grand" can only come back from the file.
  // Loading writes to the shared tables at once, without waiting for OK.
  m_names.SetCustomInstrumentName(0, "Changed");
  m_ui.AnswerFiles({file.string()});
  dlg.OnLoad();
  EXPECT_EQ(m_names.LookupInstrumentName(0, kCustomInstrumentSet), "Grand");
  EXPECT_EQ(dlg.Item<QComboBox>(Dlg::IDC_INSTRUMENT_SYSTEM)->currentText(), "Custom");

  Dlg other(TwoPorts(0, 0), m_names);
  other.Create();
  m_ui.AnswerFiles({(file.parent_path() / "missing.CIF").string()});
  other.OnLoad();
  // Both dialogs report to the same interface, so a count of one also shows that the earlier save
  // and load raised no message.
  EXPECT_EQ(m_ui.Texts().size(), 1u) << "the failure is reported";
  EXPECT_EQ(other.Item<QComboBox>(Dlg::IDC_INSTRUMENT_SYSTEM)->currentText(), "Custom");
  EXPECT_EQ(other.Item<QComboBox>(Dlg::IDC_DRUM_SYSTEM)->currentIndex(), 5);
}

// ---- custom names -----------------------------------------------------------------------

TEST_F(InstrumentSettings, CustomNamesAreEditedInPlaceAndTakenOnOkOnly) {
  m_names.SetCustomInstrumentName(0, "Grand");
  CCustomNamesDlg dlg(m_names);
  dlg.Create();
  auto* list = dlg.Item<QListWidget>(CCustomNamesDlg::IDC_LIST);
  ASSERT_EQ(list->count(), 128);
  EXPECT_EQ(dlg.LineText(0), "1\tGrand");
  // Clear with no line does nothing; Edit needs a line.
  dlg.OnClear();
  EXPECT_EQ(dlg.Name(0, 0), "Grand");
  EXPECT_FALSE(dlg.item(CCustomNamesDlg::IDC_EDIT)->isEnabled());

  dlg.SelectLine(0);
  dlg.StartEdit();
  EXPECT_TRUE(dlg.Editing());
  EXPECT_FALSE(dlg.item(CCustomNamesDlg::IDC_TAKE)->isEnabled());
  auto* editor = dlg.Item<QLineEdit>(CCustomNamesDlg::IDC_EDITOR);
  EXPECT_EQ(editor->text(), "Grand");
  dlg.MoveEdit(-1);
  EXPECT_EQ(list->currentRow(), 0) << "Up on the first line does nothing";
  editor->setText("Upright");
  dlg.MoveEdit(1);
  EXPECT_EQ(dlg.Name(0, 0), "Upright");
  EXPECT_EQ(list->currentRow(), 1);
  editor->setText("Bright");
  // OK (Enter) while editing takes the text and the dialog stays open.
  dlg.Item<QPushButton>(IDC_OK)->click();
  EXPECT_FALSE(dlg.Editing());
  EXPECT_EQ(dlg.Name(0, 1), "Bright");
  EXPECT_EQ(dlg.LineText(1), "2\tBright");
  // Esc while editing drops the text.
  dlg.SelectLine(127);
  dlg.StartEdit();
  editor->setText("Dropped");
  dlg.MoveEdit(1);
  EXPECT_EQ(list->currentRow(), 127) << "Down on the last line does nothing";
  // While a line is being edited, Cancel only ends the edit; the dialog stays usable for the steps
  // below.
  dlg.Item<QPushButton>(IDC_CANCEL)->click();
  EXPECT_FALSE(dlg.Editing());
  EXPECT_NE(dlg.Name(0, 127), "Dropped");
  EXPECT_EQ(m_names.LookupInstrumentName(1, kCustomInstrumentSet), "") << "nothing is stored before OK";

  // The drums tab from General MIDI drums: the kick drum keeps its name.
  dlg.OnTab(1);
  dlg.Item<QComboBox>(CCustomNamesDlg::IDC_SYSTEMS)->setCurrentIndex(0);
  dlg.OnTakeNames();
  // The first argument of Name picks the tab, 0 for instruments and 1 for drums; the second is the
  // line, counted from 0.
  EXPECT_EQ(dlg.Name(1, 36), m_names.LookupDrumName(36, kNameSetGeneralMidiDrums));
  EXPECT_FALSE(dlg.Name(1, 36).empty());
  dlg.SelectLine(36);
  dlg.OnClear();
  EXPECT_EQ(dlg.Name(1, 36), "");
  dlg.Item<QPushButton>(IDC_OK)->click();
  EXPECT_EQ(dlg.result(), IDC_OK);
  EXPECT_EQ(m_names.LookupInstrumentName(0, kCustomInstrumentSet), "Upright");
  // Drum 38 was taken from the set and left alone, while 36 was cleared afterwards, so OK has to
  // store both the taken names and the later change.
  EXPECT_EQ(m_names.LookupDrumName(38, kCustomDrumSet), m_names.LookupDrumName(38, kNameSetGeneralMidiDrums));
  EXPECT_EQ(m_names.LookupDrumName(36, kCustomDrumSet), "");

  CCustomNamesDlg cancelled(m_names);
  cancelled.Create();
  cancelled.OnClearAll();
  cancelled.Item<QPushButton>(IDC_CANCEL)->click();
  EXPECT_EQ(m_names.LookupInstrumentName(0, kCustomInstrumentSet), "Upright") << "Cancel keeps the tables";
}

}  // namespace
}  // namespace vuvoze::test
