// The dialogs at the end of a recognition run: the answer of Unify after recognition as its
// radio buttons and check box leave it, and the System Report's text, its results and when
// it reads its check box; the counts that fill it from a score.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include "recognition/gui/report_dialogs.h"
#include "store/store.h"
#include "store/store_fixture.h"

namespace vuvoze::test {
namespace {

TEST(UnifyAfterRecognitionDialog, TheAnswerFollowsTheRadiosAndTheBox) {
  struct Case {
    const char* what;
    int16_t in;
    bool yes;  // the radio clicked (the opening one when equal)
    bool dontShow;
    bool ok;  // OK, else Cancel
    int16_t out;
  };
  const Case cases[] = {
      {"No, asked again", 0, false, false, true, 2},
      {"No, never asked again", 0, false, true, true, 0},
      {"Yes, never asked again", 0, true, true, true, 1},
      {"Yes, asked again", 0, true, false, true, 3},
      {"No chosen over a remembered Yes", 1, false, false, true, 2},
      {"Cancel keeps the answer and asks again", 1, false, true, false, 3},
      {"Cancel of No", 0, true, false, false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CUnifyAfterRecogDlg dlg;
    dlg.m_nAnswer = c.in;
    ASSERT_TRUE(dlg.Create());
    EXPECT_EQ(dlg.Item<QRadioButton>(kUnifyYesRadio)->isChecked(), (c.in & 1) != 0) << "the opening shows the answer";
    EXPECT_EQ(dlg.Item<QRadioButton>(kUnifyNoRadio)->isChecked(), (c.in & 1) == 0);
    dlg.Item<QRadioButton>(c.yes ? kUnifyYesRadio : kUnifyNoRadio)->click();
    dlg.Item<QCheckBox>(kDontShowAgainBox)->setChecked(c.dontShow);
    dlg.Item<QPushButton>(c.ok ? IDC_OK : IDC_CANCEL)->click();
    EXPECT_EQ(dlg.result(), c.ok ? IDC_OK : IDC_CANCEL);
    EXPECT_EQ(dlg.m_nAnswer, c.out);
  }
}

TEST(SystemReportDialog, TheReportNamesTheLargestAndSmallestSystems) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> systems;  // (staves, page) in walk order
    int pages;
    const char* report;
  };
  const Case cases[] = {
      {"twelve systems of two staves on four pages",
       {{2, 1}, {2, 1}, {2, 1}, {2, 2}, {2, 2}, {2, 2}, {2, 3}, {2, 3}, {2, 3}, {2, 4}, {2, 4}, {2, 4}},
       4,
       "Number of Systems Found = 12  system(s) found on 4 pages\r\n"
       "Largest System Found = 2 parts found in 12 systems\r\n"
       "Smallest System Found = 2 parts found in 12 systems\r\n"},
      {"one system of three staves on page 2",
       {{2, 1}, {2, 1}, {3, 2}, {2, 2}},
       2,
       "Number of Systems Found = 4  system(s) found on 2 pages\r\n"
       "Largest System Found = 3 parts found in 1 system on Page 2\r\n"
       "Smallest System Found = 2 parts found in 3 systems\r\n"},
      {"a single smaller system",
       {{4, 1}, {1, 3}, {4, 3}},
       3,
       "Number of Systems Found = 3  system(s) found on 3 pages\r\n"
       "Largest System Found = 4 parts found in 2 systems\r\n"
       "Smallest System Found = 1 parts found in 1 system on Page 3\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SystemCounts counts;
    counts.pages = c.pages;
    for (const auto& [staves, page] : c.systems) counts.AddSystem(staves, page);
    CSystemReportDlg dlg;
    dlg.SetCounts(counts);
    ASSERT_TRUE(dlg.Create());
    EXPECT_EQ(dlg.m_strReport.toStdString(), c.report);
    // The edit shows it, its line ends as the platform's.
    EXPECT_EQ(dlg.Item<QPlainTextEdit>(kReportEdit)->toPlainText().simplified(), dlg.m_strReport.simplified());
    EXPECT_TRUE(dlg.Item<QPlainTextEdit>(kAdviceEdit)->toPlainText().startsWith("Light leaking"));
    dlg.close();
  }
}

TEST(SystemReportDialog, OnlyOpenVezFileReadsTheCheckBox) {
  struct Case {
    const char* button;
    int result;
    int dontShow;
  };
  const Case cases[] = {
      {"Open VEZ file", kReportOpenScore, 1},
      {"Open &Image Editor", kReportOpenImageEditor, 0},
      {"Open Super &System", kReportOpenSuperSystem, 0},
      {"Check &Measures", kReportCheckMeasures, 0},
      {"Cancel", IDC_CANCEL, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    CSystemReportDlg dlg;
    ASSERT_TRUE(dlg.Create());
    dlg.Item<QCheckBox>(kDontShowAgainBox)->setChecked(true);
    QPushButton* button = nullptr;
    for (QPushButton* b : dlg.findChildren<QPushButton*>())
      if (b->text() == c.button) button = b;
    ASSERT_NE(button, nullptr);
    button->click();
    EXPECT_EQ(dlg.result(), c.result);
    EXPECT_EQ(dlg.m_bDontShow, c.dontShow);
  }
}

// Measures that do not match their time signature are counted in the report, and Check
// Measures (shown only then) takes the user to the first.
TEST(SystemReportDialog, MeasuresNotMatchingTheirSignatureAreReportedWithAWayToTheFirst) {
  for (const int overfull : {0, 3}) {
    SCOPED_TRACE(overfull);
    SystemCounts counts;
    counts.pages = 1;
    counts.AddSystem(2, 1);
    counts.overfullMeasures = overfull;
    counts.shortMeasures = overfull ? 1 : 0;
    CSystemReportDlg dlg;
    dlg.SetCounts(counts);
    ASSERT_TRUE(dlg.Create());
    const bool line = dlg.m_strReport.contains("Measures Not Matching Their Time Signature = 3 too full, 1 too short");
    EXPECT_EQ(line, overfull > 0) << dlg.m_strReport.toStdString();
    EXPECT_EQ(dlg.Item<QPushButton>(kCheckMeasuresButton)->isVisibleTo(&dlg), overfull > 0);
    dlg.close();
  }
}

TEST(SystemReportDialog, TheCountsComeFromEverySystemOfTheScore) {
  // Two parts of two pages of three systems of two staves: 12 systems on 4 pages.
  TestScore score(ScoreShape{2, 2, 3, 2});
  ASSERT_TRUE(score.ok());
  const SystemCounts counts = CountScoreSystems(score.header);
  EXPECT_EQ(counts.systems, 12);
  EXPECT_EQ(counts.pages, 4);
  EXPECT_EQ(counts.largestStaves, 2);
  EXPECT_EQ(counts.largestCount, 12);
  EXPECT_EQ(counts.smallestStaves, 2);
  EXPECT_EQ(counts.smallestPage, 1);
}

}  // namespace
}  // namespace vuvoze::test
