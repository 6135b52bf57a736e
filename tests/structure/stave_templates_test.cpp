// The Stave Templates dialog and the score's staff shapes taken from it.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <cstring>

#include "dialogs/stave_templates_dlg.h"
#include "platform/core/ui_recorder.h"
#include "structure/new_score_fixture.h"

namespace vuvoze::test {
namespace {

// Drives the Stave Templates dialog through its handlers, then runs the score document's command
// that uses it. In the dialog BeginEdit opens one cell of the table, and OK closes an open cell
// before it can end the dialog. The command test puts a scripted answer in the dialog's place and
// follows the table from the score header to the dialog and back, undo included.
StaveTemplateTable TwoShapes() {
  StaveTemplateTable t{};
  // Add takes lines, height and distance, while the dialog's columns run height, lines, distance.
  // The zero distance locks the lines and distance cells of this row.
  t.Add(5, 90, 0);
  t.Add(5, 100, 25);
  return t;
}

struct OpenDlg : CStaveTemplatesDlg {
  using CStaveTemplatesDlg::CStaveTemplatesDlg;
  bool Init() { return OnInitDialog(); }
  void Ok() { OnOK(); }
};

TEST(StaveTemplatesDialog, ValuesTypedAreBroughtIntoTheirColumnsRanges) {
  ScriptedUi ui;
  ScopedUserInterface scope{ui};
  struct Case {
    int column;
    const char* typed;
    int height, lines, distance;  // of template 2 afterwards
  };
  // Values are brought to the nearest limit: height 500 becomes 300 and 0 becomes 1, 12 lines
  // become 8, distance -3 becomes 1 and 150 becomes 100. Each case starts from a fresh table, so
  // the other two columns keep their values.
  const Case cases[] = {
      {1, "120", 120, 5, 25}, {1, "500", 300, 5, 25}, {1, "0", 1, 5, 25},   {2, "4", 100, 4, 25},
      {2, "12", 100, 8, 25},  {3, "-3", 100, 5, 1},   {3, "150", 100, 5, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.column << " " << c.typed);
    OpenDlg dlg(TwoShapes());
    ASSERT_TRUE(dlg.Init());
    ASSERT_TRUE(dlg.BeginEdit(c.column, 1));
    dlg.Item<QLineEdit>(kStaveTemplateEdit)->setText(c.typed);
    dlg.Ok();
    EXPECT_FALSE(dlg.Editing());
    EXPECT_EQ(dlg.result(), 0) << "OK with an open edit only ends the edit";
    const StaveTemplate& t = dlg.m_Templates.m_aTemplate[1];
    EXPECT_EQ(t.m_nHeight, c.height);
    EXPECT_EQ(t.m_nLines, c.lines);
    EXPECT_EQ(t.m_nThird, c.distance);
    EXPECT_EQ(dlg.GetItemText(1), std::to_string(2) + "\t" + std::to_string(c.height) + "\t" +
                                      std::to_string(c.lines) + "\t" + std::to_string(c.distance));
  }
  // Bringing a number into range is silent; a message appears only for text that is not a number.
  EXPECT_TRUE(ui.Texts().empty());
}

TEST(StaveTemplatesDialog, WhatCannotBeEditedAndAWordInsteadOfANumber) {
  ScriptedUi ui;
  ScopedUserInterface scope{ui};
  OpenDlg dlg(TwoShapes());
  ASSERT_TRUE(dlg.Init());
  EXPECT_FALSE(dlg.BeginEdit(0, 0)) << "the number column";
  EXPECT_FALSE(dlg.BeginEdit(2, 0)) << "lines of a shape without line distance";
  EXPECT_FALSE(dlg.BeginEdit(3, 0));
  EXPECT_FALSE(dlg.BeginEdit(1, 2)) << "no such row";
  ASSERT_TRUE(dlg.BeginEdit(1, 0));
  dlg.Item<QLineEdit>(kStaveTemplateEdit)->setText("tall");
  dlg.Ok();
  EXPECT_EQ(ui.Texts().size(), 1u);
  EXPECT_TRUE(dlg.Editing()) << "the edit stays open";
  EXPECT_EQ(dlg.m_Templates.m_aTemplate[0].m_nHeight, 90);
}

TEST(StaveTemplatesDialog, AddAppendsTheDefaultShapeUntilTheTableIsFull) {
  OpenDlg dlg(TwoShapes());
  ASSERT_TRUE(dlg.Init());
  dlg.Item<QPushButton>(kStaveTemplateAdd)->click();
  ASSERT_EQ(dlg.m_Templates.Count(), 3);
  EXPECT_EQ(dlg.GetItemText(2), "3\t100\t5\t25");
  while (dlg.m_Templates.Count() < kMaxStaveTemplates) dlg.OnAdd();
  EXPECT_FALSE(dlg.item(kStaveTemplateAdd)->isEnabled());
  // A direct call gets past the disabled button, so the handler has to hold the limit itself.
  dlg.OnAdd();
  EXPECT_EQ(dlg.m_Templates.Count(), kMaxStaveTemplates);
  dlg.Ok();
  EXPECT_EQ(dlg.result(), IDC_OK);
}

// The score document's command: OK is one structure edit that undo takes back whole; Cancel
// changes nothing.
class StaveTemplatesCommand : public NewScoreDocTest {
 protected:
  bool RunNewDocument(NewDocumentData& d) override {
    d.m_strPartName = "Piano";
    return true;
  }
  bool RunStaveTemplates(StaveTemplateTable& t) override {
    // The table is recorded before the answer is looked at, so a cancelled run records it too.
    given = t;
    if (!answer) return false;
    t.Add(1, 40, 10);
    return true;
  }
  StaveTemplateTable given{};
  bool answer = true;
};

TEST_F(StaveTemplatesCommand, OkIsOneStructureEditAndCancelChangesNothing) {
  // A copy, because the header's own table changes below.
  const StaveTemplateTable before = doc.GetEditorHeader()->m_StaveTemplates;
  answer = false;
  EXPECT_FALSE(doc.OnStaveTemplates());
  EXPECT_EQ(std::memcmp(&doc.GetEditorHeader()->m_StaveTemplates, &before, sizeof before), 0);
  EXPECT_FALSE(doc.CanEditUndo());

  answer = true;
  EXPECT_TRUE(doc.OnStaveTemplates());
  EXPECT_EQ(std::memcmp(&given, &before, sizeof before), 0) << "the dialog sees the score's table";
  const StaveTemplateTable& after = doc.GetEditorHeader()->m_StaveTemplates;
  ASSERT_EQ(after.Count(), before.Count() + 1);
  EXPECT_EQ(after.m_aTemplate[before.Count()].m_nLines, 1);
  ASSERT_TRUE(doc.CanEditUndo());
  // A single undo brings back the whole table, which shows that the command made one edit.
  ASSERT_TRUE(doc.OnEditUndo());
  EXPECT_EQ(std::memcmp(&doc.GetEditorHeader()->m_StaveTemplates, &before, sizeof before), 0);
}

}  // namespace
}  // namespace vuvoze::test
