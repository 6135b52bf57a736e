// The Automatic Drum Track dialog: the styles to choose from, the definitions it edits (insert,
// silence, delete, swap, begin and end typed), and the score taking them on OK only.

#include <gtest/gtest.h>

#include <QListWidget>
#include <QSpinBox>
#include <QTreeWidget>
#include <string>
#include <vector>

#include "dialogs/auto_drum_track_dlg.h"
#include "midi/drum_data.h"
#include "structure/new_score_fixture.h"

namespace vuvoze::test {
namespace {

using Dlg = CAutoDrumTrackDlg;

int RowOf(const Dlg& dlg, const QString& name) {
  for (int r = 0; r < dlg.StyleCount(); ++r)
    if (dlg.StyleText(r, 0) == name) return r;
  return -1;
}

TEST(AutoDrumTrackDialog, ListsTheStylesAndSortsThemByAnyColumn) {
  CDrumData mine;
  mine.SetName("Afro");
  mine.m_nStyle = 21;
  mine.AddEvent({2, 5, 0, 36, 100, 100});  // three measures of six beats
  ASSERT_TRUE(mine.Save());
  Dlg dlg{DrumTrackList()};
  dlg.Create();
  ASSERT_EQ(dlg.StyleCount(), 5);
  const int afro = RowOf(dlg, "Afro");
  ASSERT_EQ(afro, 0) << "sorted by name";
  EXPECT_EQ(dlg.StyleText(afro, 1), "AfroCuban");
  EXPECT_EQ(dlg.StyleText(afro, 2), "6");
  EXPECT_EQ(dlg.StyleText(afro, 3), "3");
  dlg.SortStyles(2);  // beats, as numbers
  std::vector<int> beats;
  for (int r = 0; r < dlg.StyleCount(); ++r) beats.push_back(dlg.StyleText(r, 2).toInt());
  EXPECT_EQ(beats, (std::vector<int>{3, 4, 4, 4, 6}));
  std::filesystem::remove(mine.GetFilePath(false));
}

TEST(AutoDrumTrackDialog, EditsTheDefinitionsOfACopy) {
  DrumTrackList original;
  Dlg dlg(original);
  dlg.Create();
  EXPECT_EQ(dlg.DefinitionTexts(), QStringList{"  1 - ...\t"}) << "an empty list opens as silence";
  // Insert without a chosen style does nothing.
  dlg.OnInsert();
  EXPECT_EQ(dlg.DefinitionTexts().size(), 1);

  dlg.SelectStyle(RowOf(dlg, "Rock"));
  dlg.Item<QSpinBox>(Dlg::IDC_FROM)->setValue(5);
  dlg.OnInsert();
  EXPECT_EQ(dlg.DefinitionTexts(), (QStringList{"  1 - 4  \t", "  5 - ...\tRock"}));
  dlg.SelectStyle(RowOf(dlg, "Waltz"));
  dlg.Item<QSpinBox>(Dlg::IDC_FROM)->setValue(9);
  dlg.OnInsert();
  dlg.Item<QSpinBox>(Dlg::IDC_FROM)->setValue(12);
  dlg.OnInsertSilents();
  EXPECT_EQ(dlg.DefinitionTexts(), (QStringList{"  1 - 4  \t", "  5 - 8  \tRock", "  9 - 11 \tWaltz", " 12 - ...\t"}));

  // A silent line has no begin or end to edit; a style's line has both, or only a begin when
  // it runs to the end.
  auto* list = dlg.Item<QListWidget>(Dlg::IDC_DEFINITIONS);
  list->setCurrentRow(0);
  EXPECT_FALSE(dlg.item(Dlg::IDC_BEGIN)->isEnabled());
  EXPECT_FALSE(dlg.item(Dlg::IDC_SWAP_PREV)->isEnabled());
  list->setCurrentRow(2);
  EXPECT_TRUE(dlg.item(Dlg::IDC_BEGIN)->isEnabled());
  EXPECT_TRUE(dlg.item(Dlg::IDC_END)->isEnabled());
  EXPECT_EQ(dlg.Item<QSpinBox>(Dlg::IDC_BEGIN)->value(), 9);
  EXPECT_EQ(dlg.Item<QSpinBox>(Dlg::IDC_END)->value(), 11);

  // Waltz from measure 7: Rock gives way; its end to 13: the silence after it shrinks.
  dlg.OnBeginChanged(7);
  EXPECT_EQ(dlg.DefinitionTexts(), (QStringList{"  1 - 4  \t", "  5 - 6  \tRock", "  7 - 11 \tWaltz", " 12 - ...\t"}));
  EXPECT_EQ(list->currentRow(), 2) << "the definition stays selected";
  dlg.OnEndChanged(13);
  EXPECT_EQ(dlg.DefinitionTexts(), (QStringList{"  1 - 4  \t", "  5 - 6  \tRock", "  7 - 13 \tWaltz", " 14 - ...\t"}));

  dlg.OnSwapPrevious();
  EXPECT_EQ(dlg.DefinitionTexts(), (QStringList{"  1 - 4  \t", "  5 - 6  \tWaltz", "  7 - 13 \tRock", " 14 - ...\t"}));
  EXPECT_EQ(list->currentRow(), 1);
  dlg.OnDelete();
  EXPECT_EQ(dlg.DefinitionTexts(), (QStringList{"  1 - 6  \t", "  7 - 13 \tRock", " 14 - ...\t"}));
  dlg.OnDeleteAll();
  EXPECT_EQ(dlg.DefinitionTexts(), QStringList{"  1 - ...\t"});
  EXPECT_EQ(original.Count(), 0) << "the dialog works on a copy";
}

// The score document runs the dialog through its dialogs interface; this test answers it.
class AutoDrumTrackCommand : public NewScoreDocTest {
 protected:
  bool RunNewDocument(NewDocumentData& d) override {
    d.m_strPartName = "Piano";
    return true;
  }
  bool RunAutoDrumTrack(DrumTrackList& list) override {
    Dlg dlg(list);
    dlg.Create();
    dlg.SelectStyle(RowOf(dlg, "Swing"));
    dlg.Item<QSpinBox>(Dlg::IDC_FROM)->setValue(3);
    dlg.OnInsert();
    if (!m_ok) return false;
    list = dlg.List();
    return true;
  }
  bool m_ok = true;
};

TEST_F(AutoDrumTrackCommand, OkGivesTheScoreTheDefinitionsAndCancelLeavesThem) {
  doc.SetModifiedFlag(false);
  m_ok = false;
  EXPECT_FALSE(doc.OnAutoDrumTrack());
  EXPECT_EQ(doc.m_DrumTracks.Count(), 0);
  EXPECT_FALSE(doc.IsModified());
  m_ok = true;
  EXPECT_TRUE(doc.OnAutoDrumTrack());
  const auto defs = doc.m_DrumTracks.Definitions();
  ASSERT_EQ(defs.size(), 2u);
  EXPECT_EQ(defs[0].m_strStyle, "");
  EXPECT_EQ(defs[0].m_nLastMeasure, 1);
  EXPECT_EQ(defs[1].m_strStyle, "Swing");
  EXPECT_EQ(defs[1].m_nFirstMeasure, 2);
  EXPECT_TRUE(doc.IsModified());
}

}  // namespace
}  // namespace vuvoze::test
