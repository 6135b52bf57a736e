// The Transpose sheet: the key bar's page steps, the key names, which controls each kind of
// change enables, the clef and part remembered per kind, the Limits page's opening range, its
// voice list and the refusal of a measure outside the score.

#include <gtest/gtest.h>

#include <QAbstractSlider>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

#include "dialogs/transpose_sheet.h"
#include "platform/core/ui_recorder.h"

namespace vuvoze::test {
namespace {

// The sheet works on the fixture's own `data`: each test fills it before opening, and the Limits
// test reads the accepted values back from it after OK. `data` therefore has to outlive the sheet,
// which it does because each sheet is a local of the test body.
class TransposeSheetTest : public ::testing::Test {
 protected:
  // A sheet on the given options, without a score, opened (its pages started).
  std::unique_ptr<CTransposeSheet> Open(const TransposeOptions& o, int key = 0, int clef = kClefTreble) {
    // These four fields are overwritten on each call, so a test passes them as arguments. The
    // current staff and the selection are left alone and must be set in `data` before the call,
    // since the pages read them as they open.
    data.m_Options = o;
    data.m_nKey = key;
    data.m_nClef = clef;
    data.m_nHighestMeasure = 12;
    auto sheet = std::make_unique<CTransposeSheet>(data);
    sheet->show();
    return sheet;
  }
  ScriptedUi ui;
  // Declared after `ui` because it is built on it: members are constructed in order and destroyed
  // in reverse, so the scope ends while `ui` still exists.
  ScopedUserInterface scope{ui};
  TransposeSheetData data;
};

TEST_F(TransposeSheetTest, PageStepsOnTheKeyBarGoToTheMiddleThenToTheEnd) {
  auto sheet = Open(TransposeOptions{}, 3);
  CTransposeTypePage& type = sheet->TypePage();
  EXPECT_EQ(type.GetDlgItemText(kTransposeMajorName), "A Major");
  EXPECT_EQ(type.GetDlgItemText(kTransposeMinorName), "F# Minor");
  struct Step {
    int action;
    int key;
    const char* major;
  };
  // The steps run in order on one sheet, each from the key the last one left: 3, 0, -7, -7, -6, 0,
  // 7. The bar has sharps at the top and flats at the bottom, so an Add action lowers the key and
  // a Sub action raises it.
  const Step steps[] = {
      {QAbstractSlider::SliderPageStepAdd, 0, "C Major"},     // three sharps lie above the middle
      {QAbstractSlider::SliderPageStepAdd, -7, "Cb Major"},   // from the middle to seven flats
      {QAbstractSlider::SliderPageStepAdd, -7, "Cb Major"},   // and no further
      {QAbstractSlider::SliderSingleStepSub, -6, "Gb Major"}, // a line up: one flat fewer
      {QAbstractSlider::SliderPageStepSub, 0, "C Major"},
      {QAbstractSlider::SliderPageStepSub, 7, "C# Major"},
  };
  for (const Step& s : steps) {
    type.OnScroll(s.action);
    EXPECT_EQ(type.GetKey(), s.key);
    EXPECT_EQ(type.GetDlgItemText(kTransposeMajorName), s.major);
  }
}

TEST_F(TransposeSheetTest, EachKindOfChangeEnablesItsControls) {
  struct Case {
    int type;
    bool scroll, octaves, move, halfSteps;
  };
  // The half steps column also covers the enharmonic box, and the move column also covers the Up
  // button, which holds only while Move notes is checked.
  const Case cases[] = {{kChangeClef, true, true, false, false},
                        {kChangeKey, true, false, true, false},
                        {kChangePitch, false, false, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    TransposeOptions o;
    o.m_nChangeType = c.type;
    auto sheet = Open(o);
    CTransposeTypePage& type = sheet->TypePage();
    EXPECT_EQ(type.item(kTransposeScroll)->isEnabled(), c.scroll);
    EXPECT_EQ(type.item(kTransposeOctaves)->isEnabled(), c.octaves);
    EXPECT_EQ(type.item(kTransposeMoveNotes)->isEnabled(), c.move);
    EXPECT_EQ(type.item(kTransposeUp)->isEnabled(), c.move) << "Move notes is checked";
    EXPECT_EQ(type.item(kTransposeHalfSteps)->isEnabled(), c.halfSteps);
    EXPECT_EQ(type.item(kTransposeEnharmonic)->isEnabled(), c.halfSteps);
  }
  auto sheet = Open(TransposeOptions{});
  CTransposeTypePage& type = sheet->TypePage();
  // A click toggles the box, so this unchecks it only because the default options open with it
  // checked. Qt ignores click() on a disabled button, so the box must also be enabled, as it is
  // for a key change.
  type.Item<QCheckBox>(kTransposeMoveNotes)->click();
  EXPECT_FALSE(type.item(kTransposeUp)->isEnabled()) << "without Move notes there is no direction";
  EXPECT_EQ(type.GetDirection(), kDirectionKeep);
  EXPECT_TRUE(type.item(kTransposeAskChord)->isEnabled());
  type.Item<QCheckBox>(kTransposeSymbols)->click();
  EXPECT_FALSE(type.item(kTransposeAskChord)->isEnabled());
}

TEST_F(TransposeSheetTest, SwitchingKindsRemembersTheClefAndPartOfEach) {
  TransposeOptions o;
  o.m_nChangeType = kChangeClef;
  // Staffs count from 0 here, but the Limits page keeps 0 for all parts, so staff 1 shows up as
  // part 2.
  data.m_nCurrentPartStaff = 1;
  auto sheet = Open(o);
  CTransposeTypePage& type = sheet->TypePage();
  CTransposeLimitsPage& limits = sheet->LimitsPage();
  EXPECT_EQ(limits.m_nPart, 2) << "a clef change opens on the current staff";
  type.OnScroll(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_EQ(type.GetClef(), kClefBass);
  type.Item<QRadioButton>(kTransposeKeyRadio)->click();
  EXPECT_EQ(limits.m_nPart, 0) << "a key change opens on all parts";
  // The same scroll bar serves clefs and keys and has now taken the key range, so it cannot hold
  // on to the chosen clef; that has to be kept elsewhere until the clef kind returns.
  EXPECT_EQ(type.Item<QScrollBar>(kTransposeScroll)->minimum(), -7);
  type.Item<QRadioButton>(kTransposePitchRadio)->click();
  EXPECT_EQ(limits.m_nPart, 0);
  type.Item<QRadioButton>(kTransposeClefRadio)->click();
  EXPECT_EQ(type.GetClef(), kClefBass) << "the clef chosen before comes back";
  EXPECT_EQ(limits.m_nPart, 2) << "and so does its part";
}

TEST_F(TransposeSheetTest, TheLimitsPageOpensOnTheSelectionAndRefusesMeasuresOutsideTheScore) {
  data.m_nFirstSelected = 3;
  data.m_nLastSelected = 5;
  data.m_bChordsSelected = true;
  auto sheet = Open(TransposeOptions{});
  CTransposeLimitsPage& limits = sheet->LimitsPage();
  EXPECT_TRUE(limits.Item<QRadioButton>(kLimitsSelected)->isChecked());
  EXPECT_EQ(limits.GetDlgItemText(kLimitsFrom), "3");
  EXPECT_EQ(limits.GetDlgItemText(kLimitsThrough), "5");
  EXPECT_FALSE(limits.item(kLimitsFrom)->isEnabled()) << "measures only for Measure";
  limits.Item<QRadioButton>(kLimitsMeasures)->click();
  EXPECT_TRUE(limits.item(kLimitsFrom)->isEnabled());

  // 13 is one past the highest measure, 12, that the fixture sets. The lower bound in the message
  // matches the 3 in the From field.
  limits.SetDlgItemText(kLimitsThrough, "13");
  sheet->Item<QPushButton>(IDC_OK)->click();
  ASSERT_EQ(ui.Texts().size(), 1u);
  EXPECT_EQ(ui.Texts()[0], "Measure through: please enter an integer between 3 and 12.");
  EXPECT_TRUE(sheet->isVisible()) << "the sheet stays open";

  // The refused OK must leave the sheet usable: the same sheet accepts 7 and only then are the
  // results checked in `data`.
  limits.SetDlgItemText(kLimitsThrough, "7");
  sheet->Item<QPushButton>(IDC_OK)->click();
  EXPECT_EQ(data.m_nRange, 2);
  EXPECT_EQ(data.m_nFirstMeasure, 3);
  EXPECT_EQ(data.m_nLastMeasure, 7);
  EXPECT_EQ(data.m_Options.m_nChangeType, kChangeKey);
}

TEST_F(TransposeSheetTest, TheVoiceListNeedsAPitchChangeOfOnePart) {
  TransposeOptions o;
  o.m_nChangeType = kChangePitch;
  auto sheet = Open(o);
  CTransposeLimitsPage& limits = sheet->LimitsPage();
  EXPECT_FALSE(limits.item(kLimitsVoice)->isEnabled()) << "all parts";
  // Setting the member directly raises no control signal, so EnableControls() has to be called for
  // the voice list to follow.
  limits.m_nPart = 1;
  limits.EnableControls();
  EXPECT_TRUE(limits.item(kLimitsVoice)->isEnabled());
  limits.Item<QComboBox>(kLimitsVoice)->setCurrentIndex(2);
  sheet->TypePage().Item<QRadioButton>(kTransposeKeyRadio)->click();
  EXPECT_FALSE(limits.item(kLimitsVoice)->isEnabled());
  EXPECT_EQ(limits.Item<QComboBox>(kLimitsVoice)->currentIndex(), 0) << "back to All Voices";
}

TEST(KeySignaturePlaces, TheSignsOfEachClefRow) {
  // The second argument is which sign of the signature is meant, counted from 1 and negative for
  // flats. Sharps run F C G D A E B, so 7 asks for B sharp, and 2 asks for C sharp, which in clef
  // 8 lies at 131 as in the bass clef.
  EXPECT_EQ(KeySignatureAccidentalPosition(1, 1), 136) << "F sharp on the top line";
  EXPECT_EQ(KeySignatureAccidentalPosition(2, -1), 130) << "B flat in the bass clef";
  EXPECT_EQ(KeySignatureAccidentalPosition(4, 7), 131);
  EXPECT_EQ(KeySignatureAccidentalPosition(8, 2), 131) << "octave clefs take their clef's row";
  // Zero means no place: an unknown clef row, a sign past the seventh, or sign number 0.
  EXPECT_EQ(KeySignatureAccidentalPosition(11, 1), 0);
  EXPECT_EQ(KeySignatureAccidentalPosition(1, 8), 0);
  EXPECT_EQ(KeySignatureAccidentalPosition(1, 0), 0);
  EXPECT_STREQ(MajorKeyName(-7), "Cb");
  EXPECT_STREQ(MinorKeyName(7), "A#");
}

}  // namespace
}  // namespace vuvoze::test
