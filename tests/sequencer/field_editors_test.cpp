// The in-place field editors and the value selectors: texts checked as they are typed (a
// value out of range is taken back with a beep), Enter and leaving applying a changed text as
// one undo step, Escape bringing the stored value back, a choice applied to an event's field
// as one undo step, Tab moving on; and what each selector lists.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "midi/channel_events.h"
#include "midi/instrument_names.h"
#include "midi/mid_doc.h"
#include "midi/midi_song.h"
#include "midi/midi_track.h"
#include "piano_roll_scene.h"
#include "sequencer/field_editors.h"
#include "sequencer/voice_selectors.h"

namespace vuvoze::test {
namespace {

TEST(RangeEdit, TypedValuesOutOfRangeAreRefusedAndEnterAppliesOnce) {
  QWidget host;
  CRangeEdit edit(&host);
  edit.SetRange(0, 127);
  std::vector<std::string> applied;
  edit.SetApply([&](const std::string& t) {
    applied.push_back(t);
    return 1L;
  });
  edit.ShowValue("64");
  host.show();
  edit.setFocus();
  edit.selectAll();
  QTest::keyClicks(&edit, "12");
  EXPECT_EQ(edit.text(), "12");
  QTest::keyClicks(&edit, "8");  // 128: beyond the range
  EXPECT_EQ(edit.text(), "12");
  EXPECT_EQ(edit.Refusals(), 1);
  EXPECT_EQ(edit.selectedText(), "12");  // the whole text, to type again
  QTest::keyClick(&edit, Qt::Key_End);
  QTest::keyClicks(&edit, "x");
  EXPECT_EQ(edit.text(), "12");
  EXPECT_EQ(edit.Refusals(), 2);
  QTest::keyClick(&edit, Qt::Key_Return);
  EXPECT_EQ(applied, std::vector<std::string>{"12"});
  // Enter on a text not changed since applies nothing.
  QTest::keyClick(&edit, Qt::Key_Return);
  EXPECT_EQ(applied.size(), 1u);
  // An emptied field is allowed while typing; Escape brings the stored value back.
  QTest::keyClick(&edit, Qt::Key_Backspace);
  QTest::keyClick(&edit, Qt::Key_Backspace);
  EXPECT_EQ(edit.text(), "");
  EXPECT_EQ(edit.Refusals(), 2);
  QTest::keyClick(&edit, Qt::Key_Escape);
  EXPECT_EQ(edit.text(), "12");
  QTest::keyClick(&edit, Qt::Key_Return);
  EXPECT_EQ(applied.size(), 1u);
}

TEST(RangeEdit, NegativeRangesTakeASignAndTimesTakeTheDocumentsFormat) {
  CMidiEnvironment env;
  CMidDoc doc(env);
  doc.NewSequence(false, false, false);
  const struct {
    bool time;
    const char* typed;
    const char* shown;
  } cases[] = {
      {false, "-64", "-64"}, {false, "-65", "-6"}, {false, "+", ""}, {true, "2:3:0", "2:3:0"}, {true, "2:x", "2:"},
  };
  for (const auto& c : cases) {
    QWidget host;
    CRangeEdit edit(&host);
    if (c.time)
      edit.SetTimeField(doc);
    else
      edit.SetRange(-64, 63);
    host.show();
    edit.setFocus();
    QTest::keyClicks(&edit, c.typed);
    EXPECT_EQ(edit.text().toStdString(), c.shown) << c.typed;
  }
}

TEST(FieldComboBox, AChoiceIsAppliedToTheEventsFieldAsOneUndoStep) {
  PianoRollScene scene;
  CMidDoc& doc = *scene.doc;
  CMidiTrack& track = scene.Track();
  const uint16_t pos = track.InsertProgramChange(0, 0, 5);
  CMidiEvent* change = track.EventAt(pos);
  ASSERT_NE(change, nullptr);
  ASSERT_EQ(change->GetEditorKind(kColumnValue1), kEditorProgram);
  doc.m_Song.m_Undo.Clear();
  QWidget host;
  CProgramComboBox combo;
  ASSERT_TRUE(combo.CreateInPlace(QRect(0, 0, 120, 18), &host, change, kColumnValue1, nullptr, 1));
  combo.Fill(&doc, 1, 0);
  ASSERT_EQ(combo.count(), 128);
  combo.setCurrentIndex(change->GetEditorIndex(kColumnValue1));
  EXPECT_EQ(combo.Commit(), 0);  // the event's own value: nothing to do
  EXPECT_FALSE(doc.m_Song.m_Undo.GetCount());
  combo.setCurrentIndex(40);
  EXPECT_NE(combo.Commit(), 0);
  EXPECT_EQ(change->GetEditorIndex(kColumnValue1), 40);
  ASSERT_TRUE(doc.OnEditUndo());
  EXPECT_EQ(change->GetEditorIndex(kColumnValue1), 5);
}

// The program combo a score's dialog lays over a voice cell: hidden, in the dialog's font, the
// programs named as the score's sequence names them, or by General MIDI without one.
TEST(FieldComboBox, AScoreDialogsProgramComboNamesProgramsAsItsSequenceDoes) {
  QWidget dialog;
  QFont font = dialog.font();
  font.setPointSize(font.pointSize() + 3);
  dialog.setFont(font);
  CMidiEnvironment env;
  CMidDoc doc(env);
  doc.NewSequence(false, false, false);
  env.Devices.SetAllInstrumentSets(1);  // the sequence names programs as an MT32 does
  const CInstrumentNames gm;

  CProgramComboBox* plain = CreateProgramCombo(nullptr, &dialog);
  CProgramComboBox* named = CreateProgramCombo(&doc, &dialog);
  for (CProgramComboBox* combo : {plain, named}) {
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->parentWidget(), &dialog);
    EXPECT_TRUE(combo->isHidden());
    EXPECT_EQ(combo->font(), font);
    EXPECT_EQ(combo->height(), 12);
    ASSERT_EQ(combo->count(), 128);
  }
  int differ = 0;
  for (int p = 0; p < 128; ++p) {
    EXPECT_EQ(plain->itemText(p).toStdString(), gm.LookupInstrumentName(p, 0)) << p;
    EXPECT_EQ(named->itemText(p).toStdString(), env.Names.LookupInstrumentName(p, 1)) << p;
    if (plain->itemText(p) != named->itemText(p)) ++differ;
  }
  EXPECT_GT(differ, 0) << "the two namings are told apart";
}

TEST(FieldEditors, TabMovesFromTheLastEditorToTheFirst) {
  QWidget host;
  CRangeEdit a(&host), b(&host);
  CMidiEnvironment env;
  CMidDoc doc(env);
  doc.NewSequence(false, false, false);
  // In place (a document) they keep Tab to themselves and pass the focus on.
  a.m_pDoc = b.m_pDoc = &doc;
  host.show();
  QApplication::setActiveWindow(&host);
  b.setFocus();
  QTest::keyClick(&b, Qt::Key_Tab);
  EXPECT_TRUE(a.hasFocus());
  QTest::keyClick(&a, Qt::Key_Tab);
  EXPECT_TRUE(b.hasFocus());
}

TEST(ValueSelectors, ListTheirValuesInOrder) {
  CKeySignatureComboBox keys;
  ASSERT_EQ(keys.count(), 15);
  EXPECT_EQ(keys.itemText(0), "7 b");
  EXPECT_EQ(keys.itemText(7), "C");
  EXPECT_EQ(keys.itemText(14), "7 #");
  CPow2ComboBox pow2;
  ASSERT_EQ(pow2.count(), 7);
  EXPECT_EQ(pow2.itemText(6), "64");
  CCountComboBox counts;
  ASSERT_EQ(counts.count(), 32);
  EXPECT_EQ(counts.itemText(31), "32");
  CKeyModeComboBox modes;
  EXPECT_EQ(modes.itemText(1), "minor");

  PianoRollScene scene;
  CNoteNameComboBox names;
  names.Fill(*scene.doc, 1, 0);
  ASSERT_EQ(names.count(), 96);
  EXPECT_EQ(names.itemText(0), "B-8");
  names.SelectKey(107);
  EXPECT_EQ(names.currentIndex(), 0);
  names.SelectKey(12);
  EXPECT_EQ(names.currentIndex(), 95);
  EXPECT_EQ(names.GetKey(), 12);
  names.SelectKey(60);
  EXPECT_EQ(names.currentText(), "C-5");

  CChanComboBox voices;
  voices.m_pDoc = scene.doc.get();
  voices.m_nTrack = 1;
  voices.Fill(1);
  ASSERT_EQ(voices.count(), 16);
  EXPECT_EQ(voices.VoiceAt(0), 1);
  EXPECT_EQ(voices.VoiceAt(15), 16);
  voices.Fill(0);
  ASSERT_EQ(voices.count(), 17);
  EXPECT_EQ(voices.VoiceAt(0), 0);
  // A track beyond the song's is held to its last track.
  voices.m_nTrack = 99;
  voices.Fill(1);
  EXPECT_EQ(voices.m_nTrack, int(scene.doc->m_Song.m_Tracks.size()) - 1);
}

TEST(ValueSelectors, PortsAndDevicesTranslateThroughTheSelectedDevices) {
  // Devices 0, 2 and 3 of five selected.
  const uint32_t mask = 0b01101;
  const struct {
    int port, device;
  } toDevice[] = {{0, 0}, {1, 2}, {2, 3}, {3, 3}, {9, 3}};
  for (const auto& c : toDevice) EXPECT_EQ(PortToDevice(c.port, 5, mask), c.device) << c.port;
  const struct {
    int device, port;
  } toPort[] = {{0, 0}, {1, 0}, {2, 1}, {3, 2}, {4, 0}, {7, 0}};
  for (const auto& c : toPort) EXPECT_EQ(DeviceToPort(c.device, 5, mask), c.port) << c.device;
  EXPECT_EQ(PortToDevice(0, 5, 0), 0);
}

}  // namespace
}  // namespace vuvoze::test

namespace vuvoze::test {
namespace {

// The port list: the selected devices only, labelled by number, letter or name, "All devices"
// first only when asked for and several devices are selected; ports and devices map both
// ways; a side with nothing selected leaves the list as it was.
TEST(PortComboBox, ListsTheSelectedDevicesAndMapsPortsToDevices) {
  PortDevices devices;
  devices.nCount = 4;
  devices.bSelected = 0b1010;  // devices 1 and 3
  devices.Names = {"Synth", "Out A", "Out B", "Out C"};
  struct Case {
    int labels;
    bool all;
    QStringList items;
  };
  const Case cases[] = {
      {CPortComboBox::kLabelLetter, true, {"All devices", "B", "D"}},
      {CPortComboBox::kLabelNumber, false, {"1", "3"}},
      {CPortComboBox::kLabelName, false, {"Out A", "Out C"}},
  };
  for (const Case& c : cases) {
    CPortComboBox combo;
    combo.m_nLabels = c.labels;
    combo.SetDevices(devices, false);
    ASSERT_TRUE(combo.SetMode(QRect(0, 0, 80, 20), nullptr, 3, false, 1234, c.all, false));
    QStringList items;
    for (int i = 0; i < combo.count(); ++i) items << combo.itemText(i);
    EXPECT_EQ(items, c.items);
    EXPECT_EQ(combo.GetSelectedPort(), 3) << "the device asked for is chosen";
    EXPECT_TRUE(combo.SelectPort(1));
    EXPECT_EQ(combo.GetSelectedPort(), 1);
    EXPECT_FALSE(combo.SelectPort(2)) << "device 2 is not selected";
  }
  // One device selected: no "All devices", whatever is asked.
  PortDevices one = devices;
  one.bSelected = 0b0100;
  CPortComboBox single;
  single.SetDevices(one, true);
  ASSERT_TRUE(single.SetMode(QRect(), nullptr, CPortComboBox::kAllDevices, true, 1, true, false));
  ASSERT_EQ(single.count(), 1);
  EXPECT_EQ(single.GetSelectedPort(), 2) << "the first item when the one asked for is not there";
  // Nothing selected: false, and the list keeps what it held.
  PortDevices none = devices;
  none.bSelected = 0;
  single.SetDevices(none, true);
  EXPECT_FALSE(single.FillPorts());
  EXPECT_EQ(single.count(), 1);

  struct Map {
    int port, device;
  };
  for (const Map& m : {Map{0, 1}, Map{1, 3}, Map{5, 3}}) EXPECT_EQ(PortToDevice(devices, m.port), m.device) << m.port;
  for (const Map& m : {Map{0, 1}, Map{1, 3}, Map{0, 2}, Map{0, 7}})
    EXPECT_EQ(DeviceToPort(devices, m.device), m.port) << m.device;
}

}  // namespace
}  // namespace vuvoze::test
