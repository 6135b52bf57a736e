// Edit > Join Voices: its dialog (the distance, 1 to 20, refused outside with the designed
// message) and the command on a score: close chords of offset voices become one chord as
// one undo step, the distance is remembered, Cancel changes nothing.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>

#include "dialogs/join_voices_dlg.h"
#include "document/emf_doc.h"
#include "document/vez_test.h"
#include "editor/score_passes.h"
#include "platform/core/ui_recorder.h"
#include "store/chord_cursors.h"
#include "store/record_walk.h"
#include "store/selection.h"
#include "store/staff_builder.h"
#include "store/store.h"
#include "store/undo_history.h"
#include "store/vez_doc_settings.h"
#include "structure/new_document.h"

namespace vuvoze::test {
namespace {

TEST(JoinVoicesDialog, TheDistanceIsHeldToOneToTwenty) {
  ScriptedUi ui;
  ScopedUserInterface scope{ui};
  struct Case {
    const char* typed;
    bool accepted;
    int distance;
  };
  const Case cases[] = {{"1", true, 1}, {"20", true, 20}, {"0", false, 6}, {"21", false, 6}, {"x", false, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    ui.Clear();
    CJoinVoicesDlg dlg;
    dlg.m_nDistance = 6;
    ASSERT_TRUE(dlg.Create());
    EXPECT_EQ(dlg.GetDlgItemText(kJoinDistanceEdit), "6") << "the dialog shows the last distance";
    dlg.SetDlgItemText(kJoinDistanceEdit, c.typed);
    dlg.Item<QPushButton>(IDC_OK)->click();
    EXPECT_EQ(dlg.result(), c.accepted ? IDC_OK : 0);
    EXPECT_EQ(dlg.m_nDistance, c.distance);
    if (!c.accepted) {
      ASSERT_EQ(ui.Messages().size(), 1u);
      EXPECT_EQ(ui.Messages()[0].text, "Maximum horizontal distance: please enter an integer between 1 and 20.");
    }
    dlg.close();
  }
}

class ScriptedJoin : public IScoreDialogs {
 public:
  ScriptedJoin() : m_previous(SetScoreDialogs(this)) {}
  ~ScriptedJoin() override { SetScoreDialogs(m_previous); }
  bool RunNewDocument(NewDocumentData& d) override {
    InitNewDocumentData(d, true);
    return true;
  }
  bool RunJoinVoices(int& distance) override {
    shown.push_back(distance);
    if (!ok) return false;
    distance = answer;
    return true;
  }
  std::vector<int> shown;
  int answer = 6;
  bool ok = true;

 private:
  IScoreDialogs* m_previous;
};

class JoinVoicesCommand : public VezTest {
 protected:
  void SetUp() override {
    VezTest::SetUp();
    std::memcpy(GetVezDocSettings(), DefaultVezDocSettings(), kVezDocSettingsBytes);
    ASSERT_TRUE(doc.OnNewDocument());
    h = doc.GetEditorHeader();
    doc.SetModifiedFlag(false);
  }
  void TearDown() override {
    doc.DeleteContents();
    VezTest::TearDown();
  }
  // On the first staff: a chord of one note with its stem up at x, its stem's rectangle
  // from top to bottom, another with its stem down `gap` units right of it.
  void OffsetVoices(int x, int gap) {
    ASSERT_TRUE(LeaveToHeader(h, kEditRow) && GoToPart(h, kEditRow, 0) && GoToPage(h, kEditRow, 0) &&
                GoToSystem(h, kEditRow, 0) && GoToStaff(h, kEditRow, 0));
    StaffBuilder b(h, kEditRow);
    for (int k = 0; k < 2; ++k) {
      const int at = x + k * (4 + gap);
      b.Column(at, 1);
      const int stem = b.Stem(at, 4, 0x10 | (k == 0 ? kStemUp : kStemDown));
      reinterpret_cast<SymbolRecord*>(b.At(stem))->m_rcBounds =
          k == 0 ? Rect16(at, 0, at + 4, 20) : Rect16(at, 20, at + 4, 40);
      SetRecU8(b.At(b.Append(SK_NOTE)), 9, 130);
    }
  }
  int Columns() {
    ScoreHeader* live = doc.GetEditorHeader();
    EXPECT_TRUE(LeaveToHeader(live, kWalkRow) && GoToPart(live, kWalkRow, 0) && GoToPage(live, kWalkRow, 0) &&
                GoToSystem(live, kWalkRow, 0) && GoToStaff(live, kWalkRow, 0));
    int n = 0;
    WalkRecords(RowStaffBlock(live, kWalkRow), 0, [&](int, SymbolRecord* r) {
      n += r->m_dwTag == kTagChordColumn;
      return true;
    });
    return n;
  }
  ScriptedJoin dialogs;
  InstalledUndoFiles undoFiles;
  CEMFDoc doc;
  ScoreHeader* h = nullptr;
};

TEST_F(JoinVoicesCommand, CloseOffsetVoicesBecomeOneChordAsOneUndoStep) {
  OffsetVoices(200, 5);   // within 6
  OffsetVoices(800, 7);   // beyond it, but within the join's own tolerance
  ASSERT_EQ(Columns(), 4);
  ASSERT_TRUE(doc.OnJoinVoices());
  EXPECT_EQ(dialogs.shown, std::vector<int>{6}) << "the first join offers 6";
  EXPECT_EQ(Columns(), 3);
  EXPECT_TRUE(doc.IsModified());
  EXPECT_FALSE(HasSelectedChords(doc.GetEditorHeader())) << "the selection the join made is gone";
  // Undo brings the two chords back.
  ASSERT_TRUE(doc.CanEditUndo());
  doc.OnEditUndo();
  EXPECT_EQ(Columns(), 4);

  // A wider distance joins the far pair too, and is the one offered next time.
  dialogs.answer = 12;
  ASSERT_TRUE(doc.OnJoinVoices());
  EXPECT_EQ(Columns(), 2);
  dialogs.ok = false;
  EXPECT_FALSE(doc.OnJoinVoices());
  EXPECT_EQ(dialogs.shown, (std::vector<int>{6, 6, 12}));
}

TEST_F(JoinVoicesCommand, CancelChangesNothing) {
  OffsetVoices(200, 2);
  dialogs.ok = false;
  EXPECT_FALSE(doc.OnJoinVoices());
  EXPECT_EQ(Columns(), 2);
  EXPECT_FALSE(doc.IsModified());
}

}  // namespace
}  // namespace vuvoze::test
