// The sequence dialogs that take values refuse one way: OK, or Return in a field (Return is
// the default button's), refuses a value out of range with a message that names the field and
// what it takes; the dialog stays open with the field handed back. A value in range is taken
// by Return as by OK.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "midi/drum_data.h"
#include "midi/mid_doc.h"
#include "midi/midi_song.h"
#include "midi/midi_track.h"
#include "piano_roll_scene.h"
#include "platform/core/ui_recorder.h"
#include "sequencer/drum_pattern_dlg.h"
#include "sequencer/edit_dialogs.h"
#include "sequencer/program_change_dlg.h"

namespace vuvoze::test {
namespace {

constexpr const char* kStyle = "Refusal Test Groove";
constexpr int kMeasures = 24;

class SequenceDialogRefusals : public ::testing::Test {
 protected:
  // 24 measures of 4/4 on a drum track (channel 10), a drum note in each.
  SequenceDialogRefusals() {
    doc.NewSequence(false, false, false);
    const int32_t measure = doc.m_MeasureMap.GetMeasureLength(0);
    CMidiTrack& drums = *doc.m_Song.GetTrack(1);
    drums.m_aSlotKey[0] = uint16_t((drums.m_aSlotKey[0] & ~0x0F) | 9);
    for (int m = 0; m < kMeasures; ++m) InsertNote(drums, 0, 36, m * measure, m * measure + measure / 8, 100);
    doc.RebuildMeasureMap();
    RemoveStyle();
  }
  ~SequenceDialogRefusals() override { RemoveStyle(); }
  static void RemoveStyle() {
    CDrumData d;
    d.SetName(kStyle);
    std::error_code ec;
    std::filesystem::remove(d.GetFilePath(false), ec);
  }
  std::string Time(int32_t t) const { return doc.FormatTime(t); }

  CMidiEnvironment env;
  CMidDoc doc{env};
  ScriptedUi ui;
  ScopedUserInterface scope{ui};
};

TEST_F(SequenceDialogRefusals, EachRefusalNamesItsFieldAndRangeAndReturnActsAsOk) {
  ASSERT_EQ(Time(0), "1:1:000") << "the times below are written in measures, beats and ticks";
  const std::string end = Time(doc.m_Song.GetEndTime());
  const std::string times = "Time: please enter a time between 1:1:000 and " + end + ".";
  struct Case {
    const char* what;
    std::function<CDialog*(CMidDoc&)> open;
    int field;
    const char* typed;
    bool byReturn;        // Return in the field, else a click on OK
    std::string message;  // empty: taken, the dialog closes with OK
  };
  const auto programChange = [](CMidDoc& d) -> CDialog* { return new CProgramChangeDlg(d, {1, 1, 0, 0}); };
  const auto velocity = [](CMidDoc&) -> CDialog* { return new CVelocityDurationDlg({}); };
  const auto pattern = [](CMidDoc& d) -> CDialog* {
    auto* dlg = new CDrumPatternDlg(d);
    dlg->Item<QLineEdit>(CDrumPatternDlg::IDC_NAME)->setText(kStyle);
    return dlg;
  };
  const std::string velocities = "Velocity: please enter an integer between 1 and 200.";
  const std::string lengths = "Length (in measures): please enter an integer between 1 and 24.";
  const Case cases[] = {
      {"a measure far beyond the song", programChange, CProgramChangeDlg::IDC_TIME, "9999:1:000", false, times},
      {"the measure after the song", programChange, CProgramChangeDlg::IDC_TIME, "25:1:000", true, times},
      {"no time at all", programChange, CProgramChangeDlg::IDC_TIME, "abc", false, times},
      {"a time of the song, by Return", programChange, CProgramChangeDlg::IDC_TIME, "3:2:000", true, ""},
      {"a velocity beyond 200 %, by Return", velocity, CVelocityDurationDlg::IDC_VELOCITY, "250", true, velocities},
      {"a duration beyond 200 %", velocity, CVelocityDurationDlg::IDC_DURATION, "99999", false,
       "Duration: please enter an integer between 1 and 200."},
      {"a velocity in range, by Return", velocity, CVelocityDurationDlg::IDC_VELOCITY, "150", true, ""},
      {"no measures", pattern, CDrumPatternDlg::IDC_LENGTH, "0", false, lengths},
      {"more measures than the song holds", pattern, CDrumPatternDlg::IDC_LENGTH, "25", true, lengths},
      {"a first measure beyond the song", pattern, CDrumPatternDlg::IDC_BEGIN, "30", false,
       "Begining measure: please enter an integer between 1 and 24."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ui.Clear();
    std::unique_ptr<CDialog> dlg(c.open(doc));
    ASSERT_TRUE(dlg->Create());
    QApplication::setActiveWindow(dlg.get());
    auto* edit = dlg->Item<QLineEdit>(c.field);
    edit->setFocus();
    edit->setText(c.typed);
    if (c.byReturn)
      QTest::keyClick(edit, Qt::Key_Return);
    else
      dlg->Item<QPushButton>(IDC_OK)->click();
    if (c.message.empty()) {
      EXPECT_TRUE(ui.Texts().empty());
      EXPECT_EQ(dlg->result(), IDC_OK);
      continue;
    }
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{c.message});
    EXPECT_NE(dlg->result(), IDC_OK) << "the dialog stays open";
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(edit->text(), c.typed) << "what was typed stays, selected, to be mended";
    EXPECT_EQ(edit->selectedText(), c.typed);
  }
}

// Create Automatic Drum Track Pattern takes a length of two digits, and says where the style
// it made went (a file of the user's style folder).
TEST_F(SequenceDialogRefusals, AGeneratedPatternSaysWhereItWent) {
  CDrumPatternDlg dlg(doc);
  ASSERT_TRUE(dlg.Create());
  dlg.Item<QLineEdit>(CDrumPatternDlg::IDC_NAME)->setText(kStyle);
  auto* length = dlg.Item<QLineEdit>(CDrumPatternDlg::IDC_LENGTH);
  length->setFocus();
  length->selectAll();
  QTest::keyClicks(length, "12");
  EXPECT_EQ(length->text(), "12");
  QTest::keyClick(length, Qt::Key_Return);
  EXPECT_EQ(dlg.result(), IDC_OK);
  CDrumData style;
  style.SetName(kStyle);
  ASSERT_TRUE(style.UserFileExists());
  ASSERT_TRUE(style.Load(true));
  EXPECT_EQ(style.m_nMeasures, 12);
  EXPECT_EQ(ui.Texts(), std::vector<std::string>{"The drum style " + std::string(kStyle) + " was saved as\n" +
                                                 style.GetFilePath(false).string() +
                                                 "\nThe Automatic Drum Track dialog of a score (Options menu) offers it."});
}

}  // namespace
}  // namespace vuvoze::test
