// The Paste Part dialog: the result codes of its choices and the refusal of an OK without a
// placement.

#include <gtest/gtest.h>

#include <QPushButton>
#include <QRadioButton>

#include "dialogs/paste_part_dlg.h"
#include "platform/core/ui_recorder.h"

namespace vuvoze::test {
namespace {

// Runs a fresh dialog for each row: picks the radio buttons, clicks OK and compares the outcome.
// The code is a sum of two independent choices: below adds 0x1000 and overlap adds 0x2000, so
// below with overlap gives 0x3000. A row without a placement must leave the result at 0 and put
// exactly one text in the recorder.
TEST(PastePartDialog, EachChoiceGivesItsCodeAndNoPlacementIsRefused) {
  ScriptedUi ui;
  ScopedUserInterface scope{ui};
  struct Case {
    int placement;  // 0: none chosen
    bool overlap;
    int code;  // -1: refused, the dialog stays open
  };
  const Case cases[] = {
      {kPastePartAbove, false, 0},
      {kPastePartBelow, false, 0x1000},
      {kPastePartBelow, true, 0x3000},
      {kPastePartAbove, true, 0x2000},
      {0, false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.placement << " " << c.overlap);
    // The recorder outlives the dialogs, so a text left from an earlier row would upset the counts
    // below.
    ui.Clear();
    CPastePartDlg dlg;
    EXPECT_TRUE(dlg.Item<QRadioButton>(kPastePartAdd)->isChecked()) << "Add is chosen at first";
    EXPECT_FALSE(dlg.Item<QRadioButton>(kPastePartAbove)->isChecked());
    EXPECT_FALSE(dlg.Item<QRadioButton>(kPastePartBelow)->isChecked());
    if (c.placement) dlg.Item<QRadioButton>(c.placement)->setChecked(true);
    if (c.overlap) dlg.Item<QRadioButton>(kPastePartOverlap)->setChecked(true);
    dlg.Item<QPushButton>(IDC_OK)->click();
    if (c.code < 0) {
      ASSERT_EQ(ui.Texts().size(), 1u);
      EXPECT_EQ(ui.Texts()[0], "Part placement not specified !");
      EXPECT_EQ(dlg.result(), 0) << "still open";
    } else {
      EXPECT_TRUE(ui.Texts().empty());
      EXPECT_EQ(dlg.m_nChoice, c.code);
      EXPECT_EQ(dlg.result(), IDC_OK);
    }
  }
}

}  // namespace
}  // namespace vuvoze::test
