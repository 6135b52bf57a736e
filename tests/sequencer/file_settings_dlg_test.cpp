// The File Settings dialog: what it shows of a sequence, the tempo's bar and edit, and what
// OK hands back.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>

#include "sequencer/file_settings_dlg.h"

namespace vuvoze::test {
namespace {

using Dlg = CFileSettingsDlg;

FileSettingsValues ThreeFlatsMinorIn68() {
  FileSettingsValues v;
  v.nTempo = 240;  // eighths a minute
  v.strTimeBase = "96";
  v.nNumeratorIndex = 5;
  v.nDenominatorIndex = 3;
  v.nKeyIndex = 4;
  v.bMinor = true;
  v.nInstrumentSet = 1;
  return v;
}

TEST(FileSettingsDialog, ShowsTheSequencesValuesAndHandsBackTheChoice) {
  Dlg dlg(ThreeFlatsMinorIn68());
  dlg.Create();
  EXPECT_EQ(dlg.GetDlgItemText(Dlg::IDC_TEMPO), "240");
  EXPECT_EQ(dlg.Item<QScrollBar>(Dlg::IDC_TEMPO_BAR)->value(), 240);
  EXPECT_EQ(dlg.Item<QComboBox>(Dlg::IDC_TIME_BASE)->currentText(), "96");
  EXPECT_EQ(dlg.Item<QComboBox>(Dlg::IDC_NUMERATOR)->currentText(), "6");
  EXPECT_EQ(dlg.Item<QComboBox>(Dlg::IDC_DENOMINATOR)->currentText(), "8");
  EXPECT_EQ(dlg.Item<QComboBox>(Dlg::IDC_KEY)->currentText(), "3 flats");
  EXPECT_TRUE(dlg.Item<QRadioButton>(Dlg::IDC_MINOR)->isChecked());
  EXPECT_EQ(dlg.Item<QComboBox>(Dlg::IDC_INSTRUMENT_SET)->currentIndex(), 1);

  // Two sharps major in 3/4 at 120 ticks a quarter, tempo typed.
  dlg.Item<QComboBox>(Dlg::IDC_KEY)->setCurrentIndex(9);
  dlg.Item<QRadioButton>(Dlg::IDC_MAJOR)->setChecked(true);
  dlg.Item<QComboBox>(Dlg::IDC_NUMERATOR)->setCurrentIndex(2);
  dlg.Item<QComboBox>(Dlg::IDC_DENOMINATOR)->setCurrentIndex(2);
  dlg.Item<QComboBox>(Dlg::IDC_TIME_BASE)->setCurrentText("120");
  dlg.SetDlgItemText(Dlg::IDC_TEMPO, "90");
  dlg.Item<QPushButton>(IDC_OK)->click();
  EXPECT_EQ(dlg.result(), IDC_OK);
  const FileSettingsValues& v = dlg.Values();
  EXPECT_EQ(v.nKeyIndex, 9);
  EXPECT_FALSE(v.bMinor);
  EXPECT_EQ(v.nNumeratorIndex, 2);
  EXPECT_EQ(v.nDenominatorIndex, 2);
  EXPECT_EQ(v.strTimeBase, "120");
  EXPECT_EQ(v.nTempo, 90u);
}

TEST(FileSettingsDialog, TheTempoBarAndEditKeepATempoThatMeansSomething) {
  Dlg dlg(ThreeFlatsMinorIn68());
  dlg.Create();
  auto* bar = dlg.Item<QScrollBar>(Dlg::IDC_TEMPO_BAR);
  auto* edit = dlg.Item<QLineEdit>(Dlg::IDC_TEMPO);

  // Steps of the bar, stopping at the range's end.
  struct Step {
    QAbstractSlider::SliderAction action;
    const char* shown;
  };
  const Step steps[] = {{QAbstractSlider::SliderSingleStepAdd, "241"}, {QAbstractSlider::SliderPageStepSub, "231"},
                        {QAbstractSlider::SliderToMaximum, "300"},     {QAbstractSlider::SliderPageStepAdd, "300"},
                        {QAbstractSlider::SliderToMinimum, "20"},      {QAbstractSlider::SliderSingleStepSub, "20"}};
  for (const Step& s : steps) {
    bar->triggerAction(s.action);
    EXPECT_EQ(edit->text(), s.shown) << "after action " << s.action;
    EXPECT_EQ(bar->value(), edit->text().toInt());
  }

  // Typed texts: zeros only and letters are undone; a tempo beyond the bar widens it.
  struct Typed {
    const char* text;
    const char* shown;
  };
  const Typed typed[] = {{"000", "20"}, {"12a", "12"}, {"450", "450"}};
  for (const Typed& t : typed) {
    SCOPED_TRACE(t.text);
    // Typed as the user types, so each key goes through the field's own edit handling.
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, t.text);
    dlg.OnTempoDone();
    EXPECT_EQ(edit->text(), t.shown);
  }
  EXPECT_EQ(bar->minimum(), 12);
  EXPECT_EQ(bar->maximum(), 450);
  EXPECT_EQ(bar->value(), 450);
}

}  // namespace
}  // namespace vuvoze::test
