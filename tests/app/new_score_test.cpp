// File > New makes a score of the ensemble the New Document dialog chose, shown in a score
// window, which saves and reopens the same; the score's settings commands reach it from the
// menus.

#include <filesystem>

#include "app/app_fixture.h"
#include "app/mainframe.h"
#include "document/emf_doc.h"
#include "platform/core/files.h"
#include "store/store.h"
#include "structure/new_document.h"
#include "view/emf_view.h"

namespace vuvoze::test {
namespace {

namespace fs = std::filesystem;

// Drives the score commands through the main frame by their menu ids, with scripted dialogs in
// place of the real ones. One test makes a score, runs the settings commands on it, and saves and
// reopens it; the other steps through its versions with undo and redo. An edit can lay the score
// out as a new version, so the header pointer is fetched again from the document after such
// commands. The dialogs live in an inner block, which ends before the application is stopped.
constexpr uint32_t ID_FILE_NEW = 57600;
constexpr uint32_t ID_EDIT_TEMPO = 32889;
constexpr uint32_t ID_STARTING_MEASURE = 33170;
constexpr uint32_t ID_FILE_PAGE_SETUP = 32818;
constexpr uint32_t ID_FORMAT_SCORE = 32947;
constexpr uint32_t ID_SCORE_HEADER = 32888;
constexpr uint32_t ID_VIEW_GOTO = 32876;
constexpr uint32_t ID_INSERT_PART_AFTER = 32829;
constexpr uint32_t ID_EDIT_UNDO = 57643;
constexpr uint32_t ID_EDIT_REDO = 57644;

// Answers each score dialog at once by filling its data and returning true for OK. The constructor
// installs the object and keeps the previous dialogs, which the destructor puts back, so it must
// stay alive while commands are routed.
class ScriptedScoreDialogs : public IScoreDialogs {
 public:
  ScriptedScoreDialogs() : m_previous(SetScoreDialogs(this)) {}
  ~ScriptedScoreDialogs() override { SetScoreDialogs(m_previous); }
  // Serves both File > New and the insertion of a part. The data is filled in even when answer is
  // false, so a cancelled run must be recognised by the return value alone.
  bool RunNewDocument(NewDocumentData& d) override {
    ++newRuns;
    d.m_nSystemType = 6;  // S, A, T, B
    LoadSystemPreset(d);
    d.m_strTitle = "Chorale";
    return answer;
  }
  bool RunTempo(TempoData& d) override {
    d = {4, 72, 1};
    return true;
  }
  bool RunStartingMeasure(int& start) override {
    start = 9;
    return true;
  }
  bool RunPageSetup(PageSetupData& d) override {
    d.m_fmtInitial.m_nMarginTop = 300;
    d.m_nScope = 0;
    return true;
  }
  bool RunScoreHeader(ScoreHeaderData& d) override {
    d.m_strComposer = "J. S. Bach";
    return true;
  }
  bool RunGoTo(GoToData& d) override {
    ++goToRuns;
    d.m_nKind = kGoToPart;
    return true;
  }
  int newRuns = 0, goToRuns = 0;
  bool answer = true;

 private:
  IScoreDialogs* m_previous;
};

class NewScoreTest : public AppTest {};

TEST_F(NewScoreTest, FileNewMakesTheChosenEnsembleInAScoreWindow) {
  ASSERT_TRUE(Start());
  {
    ScriptedScoreDialogs dialogs;
    // Cancelled: no document.
    dialogs.answer = false;
    // The command counts as handled although the dialog was cancelled; only the document count
    // shows that nothing was made.
    ASSERT_TRUE(Frame().route(ID_FILE_NEW));
    EXPECT_EQ(App().CountOpenDocuments(kMaskScore), 0);

    dialogs.answer = true;
    ASSERT_TRUE(Frame().route(ID_FILE_NEW));
    EXPECT_EQ(dialogs.newRuns, 2);
    ASSERT_EQ(App().CountOpenDocuments(kMaskScore), 1);
    auto* view = dynamic_cast<CEMFView*>(App().GetActiveView());
    ASSERT_NE(view, nullptr);
    CEMFDoc& doc = view->Document();
    ScoreHeader* h = doc.GetEditorHeader();
    ASSERT_NE(h, nullptr);
    EXPECT_STREQ(h->m_szTitle, "Chorale");
    // Row 3 of the store cursor is taken back to the header before it goes down through part, page
    // and system, and again afterwards, so the walk leaves no position behind.
    LeaveToHeader(h, 3);
    ASSERT_TRUE(GoToPart(h, 3, 0) && GoToPage(h, 3, 0) && GoToSystem(h, 3, 0));
    EXPECT_EQ(GetStoreCursor(h, 3)->m_pSystem->m_nStaffCount, 4);
    LeaveToHeader(h, 3);

    // The score's own commands reach the document through the view.
    ASSERT_TRUE(Frame().route(ID_EDIT_TEMPO));
    h = doc.GetEditorHeader();  // a shown tempo lays the score out as a new version
    EXPECT_EQ(h->m_nTempo, 72);
    ASSERT_TRUE(Frame().route(ID_STARTING_MEASURE));
    // The dialog gives the number of the first measure, the header stores the offset from 1: 9
    // becomes 8.
    EXPECT_EQ(h->m_nMeasureOffset, 8);
    ASSERT_TRUE(Frame().route(ID_FILE_PAGE_SETUP));
    h = doc.GetEditorHeader();
    EXPECT_EQ(h->m_PageFormat.m_nMarginTop, 300);
    ASSERT_TRUE(Frame().route(ID_FORMAT_SCORE));
    h = doc.GetEditorHeader();
    ASSERT_TRUE(Frame().route(ID_SCORE_HEADER));
    h = doc.GetEditorHeader();
    EXPECT_STREQ(h->m_szComposer, "J. S. Bach");
    ASSERT_TRUE(Frame().route(ID_VIEW_GOTO));
    EXPECT_EQ(dialogs.goToRuns, 1);
    ASSERT_TRUE(Frame().route(ID_INSERT_PART_AFTER));
    // Inserting a part runs the new document dialog again, the third run after the cancelled and
    // the accepted one.
    EXPECT_EQ(dialogs.newRuns, 3);
    h = doc.GetEditorHeader();
    EXPECT_EQ(GetPartCount(h), 2);
    EXPECT_EQ(GetPartIndex(h, kEditRow), 1) << "the new part is the one edited";

    // Saved and reopened, the same bytes again.
    const fs::path first = m_dir / "chorale.vez", second = m_dir / "again.vez";
    ASSERT_TRUE(doc.DoSave(first.string(), true));
    CEMFDoc reopened;
    ASSERT_TRUE(reopened.OnOpenDocument(first.string()));
    EXPECT_EQ(reopened.GetEditorHeader()->m_nTempo, 72);
    ASSERT_TRUE(reopened.DoSave(second.string(), false));
    std::string a, b;
    std::error_code ec;
    ASSERT_TRUE(files::ReadWholeFile(first, a, ec) && files::ReadWholeFile(second, b, ec));
    EXPECT_TRUE(a == b) << "the reopened score saves other bytes";
    // The second document was opened directly, not through the application, so the test empties it
    // itself while the application is still running.
    reopened.DeleteContents();
  }
  Stop();
}

TEST_F(NewScoreTest, EditUndoAndRedoStepThroughTheScoresVersions) {
  ASSERT_TRUE(Start());
  {
    ScriptedScoreDialogs dialogs;
    ASSERT_TRUE(Frame().route(ID_FILE_NEW));
    auto* view = dynamic_cast<CEMFView*>(App().GetActiveView());
    ASSERT_NE(view, nullptr);
    CEMFDoc& doc = view->Document();
    // route() returns false when the command cannot act, which is how this test sees both ends of
    // the version history.
    EXPECT_FALSE(Frame().route(ID_EDIT_UNDO)) << "a new score has nothing to undo";
    EXPECT_FALSE(Frame().route(ID_EDIT_REDO));

    ASSERT_TRUE(Frame().route(ID_SCORE_HEADER));
    ASSERT_TRUE(Frame().route(ID_INSERT_PART_AFTER));
    ASSERT_EQ(GetPartCount(doc.GetEditorHeader()), 2);
    // The edits above have marked the document as changed. Clearing the flag makes the later check
    // prove that undo itself sets it.
    doc.SetModifiedFlag(false);

    ASSERT_TRUE(Frame().route(ID_EDIT_UNDO));
    ScoreHeader* h = doc.GetEditorHeader();
    EXPECT_EQ(GetPartCount(h), 1) << "the inserted part is gone";
    EXPECT_STREQ(h->m_szComposer, "J. S. Bach") << "the header edit before it stays";
    // The inserted part was the one being edited, and undo removes it, so the edit row has to move
    // to a staff that still exists.
    EXPECT_GE(GetStaffIndex(h, kEditRow), 0) << "row 0 stands on a staff of what is left";
    EXPECT_TRUE(doc.IsModified());
    ASSERT_TRUE(Frame().route(ID_EDIT_UNDO));
    EXPECT_STREQ(doc.GetEditorHeader()->m_szComposer, "") << "and then the header edit";
    EXPECT_FALSE(Frame().route(ID_EDIT_UNDO)) << "back at the new score";

    // Two undos allow exactly two redos: the first brings back the header edit, the second the
    // inserted part, and a third is refused.
    ASSERT_TRUE(Frame().route(ID_EDIT_REDO));
    ASSERT_TRUE(Frame().route(ID_EDIT_REDO));
    h = doc.GetEditorHeader();
    EXPECT_EQ(GetPartCount(h), 2);
    EXPECT_STREQ(h->m_szComposer, "J. S. Bach");
    EXPECT_FALSE(Frame().route(ID_EDIT_REDO));
  }
  Stop();
}

}  // namespace
}  // namespace vuvoze::test
