// The Metronome Settings dialog: switches that exclude each other, the numbers' spin bars and
// edits, and the port, channel and keys it hands back.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "sequencer/metronome_dlg.h"

namespace vuvoze::test {
namespace {

using Dlg = CMetronomeDlg;

MetronomeChoice Defaults() {
  MetronomeChoice c;
  c.metronomeOn = false;
  c.stepOn = true;
  c.primaryOn = true;
  c.secondaryOn = true;
  c.synchroOn = true;
  c.leadIn = 0;
  c.primaryVolume = 120;
  c.secondaryVolume = 90;
  c.channelIndex = 9;
  c.port = 0;
  c.primaryPitchIndex = MetronomePitchIndex(42);
  c.secondaryPitchIndex = MetronomePitchIndex(42);
  return c;
}

// Names keys as "<channel code>:<key>", so that a test sees which channel filled a list.
std::string CodeAndKey(int code, int key) { return std::to_string(code) + ":" + std::to_string(key); }

class MetronomeDialog : public ::testing::Test {
 protected:
  MetronomeDialog() : dlg(Defaults(), {"Synthesizer", "External port"}, CodeAndKey) { dlg.Create(); }
  bool Checked(int id) { return dlg.Item<QCheckBox>(id)->isChecked(); }
  Dlg dlg;
};

TEST_F(MetronomeDialog, MetronomeAndStepTimeNeverBothOnAndALeadInCancelsTheSynchroStart) {
  EXPECT_TRUE(Checked(Dlg::IDC_STEP_ON));
  EXPECT_FALSE(Checked(Dlg::IDC_METRONOME_ON));
  dlg.Item<QCheckBox>(Dlg::IDC_METRONOME_ON)->click();
  EXPECT_TRUE(Checked(Dlg::IDC_METRONOME_ON));
  EXPECT_FALSE(Checked(Dlg::IDC_STEP_ON));
  EXPECT_FALSE(dlg.Values().stepOn);
  dlg.Item<QCheckBox>(Dlg::IDC_STEP_ON)->click();
  EXPECT_TRUE(dlg.Values().stepOn);
  EXPECT_FALSE(dlg.Values().metronomeOn);
  EXPECT_FALSE(Checked(Dlg::IDC_METRONOME_ON));

  // One step up on the lead-in's spin bar: counting in, no synchronised start.
  ASSERT_TRUE(Checked(Dlg::IDC_SYNCHRO_ON));
  dlg.Item<QSpinBox>(Dlg::IDC_LEAD_IN_SPIN)->stepUp();
  EXPECT_EQ(dlg.GetDlgItemText(Dlg::IDC_LEAD_IN), "1");
  EXPECT_EQ(dlg.Values().leadIn, 1);
  EXPECT_FALSE(Checked(Dlg::IDC_SYNCHRO_ON));
  EXPECT_FALSE(dlg.Values().synchroOn);
  // Checking it again takes the lead-in back to 0.
  dlg.Item<QCheckBox>(Dlg::IDC_SYNCHRO_ON)->click();
  EXPECT_TRUE(dlg.Values().synchroOn);
  EXPECT_EQ(dlg.GetDlgItemText(Dlg::IDC_LEAD_IN), "0");
  EXPECT_EQ(dlg.Values().leadIn, 0);
}

TEST_F(MetronomeDialog, NumbersStayWithinTheirRangeAndRefuseAnythingButDigits) {
  struct Case {
    const char* what;
    int edit, spin;
    const char* typed;
    int steps;
    const char* shown;
  };
  const Case cases[] = {
      {"the volume stops at 127", Dlg::IDC_PRIMARY_VOLUME, Dlg::IDC_PRIMARY_VOLUME_SPIN, nullptr, 10, "127"},
      {"the lead-in stops at 0", Dlg::IDC_LEAD_IN, Dlg::IDC_LEAD_IN_SPIN, nullptr, -3, "0"},
      {"a typed number is taken", Dlg::IDC_SECONDARY_VOLUME, Dlg::IDC_SECONDARY_VOLUME_SPIN, "64", 0, "64"},
      {"a letter after digits is undone", Dlg::IDC_SECONDARY_VOLUME, Dlg::IDC_SECONDARY_VOLUME_SPIN, "64x", 0, "64"},
      {"an emptied number is undone", Dlg::IDC_PRIMARY_VOLUME, Dlg::IDC_PRIMARY_VOLUME_SPIN, "", 0, "127"},
      {"a typed number above the range", Dlg::IDC_PRIMARY_VOLUME, Dlg::IDC_PRIMARY_VOLUME_SPIN, "300", 0, "127"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto* edit = dlg.Item<QLineEdit>(c.edit);
    if (c.typed) {
      // Typed one character at a time, as the user would.
      edit->selectAll();
      edit->del();
      dlg.OnEditChanged(c.edit);
      for (const char* p = c.typed; *p; ++p) {
        edit->insert(QString(QChar(*p)));
        dlg.OnEditChanged(c.edit);
      }
      dlg.OnEditDone(c.edit);
    }
    auto* spin = dlg.Item<QSpinBox>(c.spin);
    for (int i = 0; i < c.steps; ++i) spin->stepUp();
    for (int i = 0; i > c.steps; --i) spin->stepDown();
    EXPECT_EQ(edit->text(), c.shown);
  }
  EXPECT_EQ(dlg.Values().primaryVolume, 127);
  EXPECT_EQ(dlg.Values().secondaryVolume, 64);
}

TEST_F(MetronomeDialog, PitchListsFollowThePortAndChannelAndKeepTheirChoice) {
  auto* primary = dlg.Item<QComboBox>(Dlg::IDC_PRIMARY_PITCH);
  // Channel 10 of port 0: code 9; item i is key 107 - i.
  EXPECT_EQ(primary->count(), 108);
  EXPECT_EQ(primary->itemText(0), "9:107");
  EXPECT_EQ(primary->currentText(), "9:42");
  primary->setCurrentIndex(MetronomePitchIndex(76));
  dlg.Item<QComboBox>(Dlg::IDC_CHANNEL)->setCurrentIndex(2);
  dlg.Item<QComboBox>(Dlg::IDC_PORT)->setCurrentIndex(1);
  // Port 1, channel 3: code 0x12; the secondary beat keeps its key.
  EXPECT_EQ(dlg.Item<QComboBox>(Dlg::IDC_SECONDARY_PITCH)->currentText(), "18:42");
  EXPECT_EQ(primary->currentText(), "18:76");
  dlg.Item<QPushButton>(IDC_OK)->click();
  EXPECT_EQ(dlg.result(), IDC_OK);
  EXPECT_EQ(dlg.Values().port, 1);
  EXPECT_EQ(dlg.Values().channelIndex, 2);
  EXPECT_EQ(MetronomeKey(dlg.Values().primaryPitchIndex), 76);
  EXPECT_EQ(MetronomeKey(dlg.Values().secondaryPitchIndex), 42);
}

}  // namespace
}  // namespace vuvoze::test
