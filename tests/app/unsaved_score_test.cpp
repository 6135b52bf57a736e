// A score that was never saved. Changed and closed by every road that asks "Save changes to
// ...?": Yes asks where to save it (Save As) and saves it there before the road goes on;
// cancelling Save As stops the road with every window kept and the score still changed.
// Printed to PDF: the file is offered under the score's name where the last PDF went.

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStandardPaths>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/app_fixture.h"
#include "app/mainframe.h"
#include "app/modal_steps.h"
#include "app/settings.h"
#include "document/emf_doc.h"
#include "midi/drum_tracks.h"
#include "platform/gui/doctemplate.h"
#include "recognition/gui/begin_recognition_dlg.h"
#include "scorecontext/score_context.h"
#include "scorefile/vez_file.h"
#include "sequencer/new_view_dlg.h"
#include "store/store.h"
#include "structure/new_document.h"
#include "structure/score_dialogs.h"
#include "view/emf_view.h"

namespace vuvoze::test {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t ID_FILE_NEW = 57600;
constexpr uint32_t ID_FILE_CLOSE = 57602;
constexpr uint32_t ID_FILE_RECOGNIZE = 32863;
constexpr uint32_t ID_EDIT_TEMPO = 32889;
constexpr uint32_t ID_NEW_MIDI_VIEW = 22411;
constexpr uint32_t ID_FILE_PRINT_PDF = 34106;
constexpr int kChangedTempo = 72;

// New Document makes a four-staff score; Tempo sets 72 to the quarter.
class NewScoreDialogs : public IScoreDialogs {
 public:
  NewScoreDialogs() : m_previous(SetScoreDialogs(this)) {}
  ~NewScoreDialogs() override { SetScoreDialogs(m_previous); }
  bool RunNewDocument(NewDocumentData& d) override {
    d.m_nSystemType = 6;
    LoadSystemPreset(d);
    d.m_strTitle = "Sketch";
    return true;
  }
  bool RunTempo(TempoData& d) override {
    d = {4, kChangedTempo, 1};
    return true;
  }

 private:
  IScoreDialogs* m_previous;
};

// The tempo of the score saved in path; 0 when it cannot be read as a score.
int SavedTempo(const fs::path& path) {
  CScoreStore* store = CreateScoreStore();
  int tempo = 0;
  {
    CScoreContext context(store, nullptr);
    DrumTrackList drums;
    if (LoadVEZ(context, drums, path.string()) && context.m_pHeader) tempo = context.m_pHeader->m_nTempo;
  }
  DestroyScoreStore(store);
  return tempo;
}

class UnsavedScoreTest : public AppTest {
 public:
  // The roads below are taken by functions of a table.
  using AppTest::App;
  using AppTest::Frame;

  // A new score (File > New) whose tempo was changed: never saved, modified, in front.
  CEMFDoc* NewChangedScore() {
    if (!Frame().route(ID_FILE_NEW)) return nullptr;
    auto* view = dynamic_cast<CEMFView*>(App().GetActiveView());
    if (!view) return nullptr;
    CEMFDoc& doc = view->Document();
    doc.SetModifiedFlag(false);
    if (!Frame().route(ID_EDIT_TEMPO) || !doc.IsModified() || !doc.GetPathName().empty()) return nullptr;
    return &doc;
  }
  CMDIChildWnd* FrameOf(CEMFDoc& doc) {
    for (CMDIChildWnd* child : Frame().ChildFrames())
      if (child->GetActiveView() && child->GetActiveView()->GetDocument() == &doc) return child;
    return nullptr;
  }
  bool IsOpen(const CEMFDoc* doc) {
    const CDocTemplate* scores = App().GetDocTemplate(kMaskScore);
    return scores && scores->OwnsDocument(doc);
  }
};

struct ClosePath {
  const char* name;
  // The answers to the questions asked before "Save changes to ...?" (the document-kind
  // question of File > Recognize and of New MIDI View).
  std::vector<int> before;
  // A second score, saved and in front, is open too (New MIDI View closes the others).
  bool otherInFront = false;
  // Takes the road; done, when given, says whether the road went on after the save.
  std::function<void(UnsavedScoreTest&, CEMFDoc& sketch, bool* wentOn)> take;
};

TEST_F(UnsavedScoreTest, YesOnAScoreNeverSavedAsksWhereToSaveItOnEveryRoad) {
  const std::vector<ClosePath> paths = {
      {"File > Recognize",
       {kIdOk},
       false,
       [](UnsavedScoreTest& t, CEMFDoc&, bool* wentOn) {
         ModalSteps steps;
         steps.Then<CBeginRecognitionDlg>([](CBeginRecognitionDlg& d) { d.Item<QPushButton>(IDC_CANCEL)->click(); });
         steps.Start();
         t.Frame().route(ID_FILE_RECOGNIZE);
         *wentOn = steps.Done() == 1;  // the recognition's dialog came
       }},
      {"closing the window",
       {},
       false,
       [](UnsavedScoreTest& t, CEMFDoc& sketch, bool* wentOn) {
         CMDIChildWnd* frame = t.FrameOf(sketch);
         ASSERT_NE(frame, nullptr);
         *wentOn = frame->close();
       }},
      {"File > Close",
       {},
       false,
       [](UnsavedScoreTest& t, CEMFDoc&, bool* wentOn) {
         t.Frame().route(ID_FILE_CLOSE);
         *wentOn = WaitFor([&] { return t.App().CountOpenDocuments(kMaskScore) == 0; }, 1000);
       }},
      {"New MIDI View",
       {kIdOk},
       true,
       [](UnsavedScoreTest& t, CEMFDoc&, bool* wentOn) {
         ModalSteps steps;
         steps.Then<CNewViewDlg>([](CNewViewDlg& d) { d.Item<QPushButton>(IDC_OK)->click(); });
         steps.Start();
         t.Frame().route(ID_NEW_MIDI_VIEW);
         // A sequencer window came.
         for (CMDIChildWnd* child : t.Frame().ChildFrames())
           *wentOn = *wentOn || !dynamic_cast<CEMFView*>(child->GetActiveView());
       }},
      {"leaving the program",
       {},
       false,
       [](UnsavedScoreTest& t, CEMFDoc&, bool* wentOn) { *wentOn = t.Frame().close(); }},
  };
  for (const ClosePath& path : paths) {
    for (const bool saveAsCancelled : {false, true}) {
      SCOPED_TRACE(std::string(path.name) + (saveAsCancelled ? ", Save As cancelled" : ", saved"));
      ASSERT_TRUE(Start());
      NewScoreDialogs dialogs;
      CEMFDoc* sketch = NewChangedScore();
      ASSERT_NE(sketch, nullptr);
      CEMFDoc* other = nullptr;
      if (path.otherInFront) {
        ASSERT_NE(App().OpenDocumentFile(MakeFile("other.vez").string()), nullptr);
        other = dynamic_cast<CEMFDoc*>(App().GetActiveDocument());
        ASSERT_NE(other, nullptr);
        ASSERT_NE(other, sketch);
      }
      const int windows = int(Frame().ChildFrames().size());
      const fs::path target = m_dir / (saveAsCancelled ? "never.vez" : "sketch.vez");
      // The document-kind questions are asked (their show bit set).
      g_AppSettings.SetDword(kAppShowBits, g_AppSettings.Dword(kAppShowBits) | kAppAskCloseDocuments);
      m_ui.Clear();
      for (int answer : path.before) m_ui.Answer(answer);
      m_ui.Answer(kIdYes);
      m_ui.AnswerFiles(saveAsCancelled ? std::vector<std::string>{} : std::vector<std::string>{target.string()});
      const size_t requests = m_ui.FileRequests().size();
      bool wentOn = false;
      path.take(*this, *sketch, &wentOn);

      // The question was asked, and Yes opened Save As.
      bool asked = false;
      for (const std::string& text : Texts()) asked = asked || text.rfind("Save changes to ", 0) == 0;
      EXPECT_TRUE(asked);
      ASSERT_EQ(m_ui.FileRequests().size(), requests + 1) << "Yes asks where to save the score";
      EXPECT_EQ(m_ui.FileRequests().back().defaultSuffix, "vez");
      if (!saveAsCancelled) {
        EXPECT_TRUE(wentOn) << "the road goes on once the score is saved";
        EXPECT_EQ(SavedTempo(target), kChangedTempo) << "the changed score is in the file";
      } else {
        EXPECT_FALSE(wentOn) << "cancelling Save As stops the road";
        EXPECT_FALSE(fs::exists(target));
        ASSERT_TRUE(IsOpen(sketch)) << "the score is kept";
        EXPECT_TRUE(sketch->IsModified());
        EXPECT_EQ(int(Frame().ChildFrames().size()), windows) << "every window is kept";
        if (other) {
          EXPECT_TRUE(IsOpen(other));
        }
        // Leaving the test's program without saving.
        sketch->SetModifiedFlag(false);
      }
      Stop();
    }
  }
}

TEST_F(UnsavedScoreTest, APdfOfANewScoreGoesWhereTheLastPdfWent) {
  ASSERT_TRUE(Start());
  NewScoreDialogs dialogs;
  CEMFDoc* sketch = NewChangedScore();
  ASSERT_NE(sketch, nullptr);
  const std::string documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString();
  // No PDF yet: the user's documents folder.
  m_ui.AnswerFiles({});
  ASSERT_TRUE(Frame().route(ID_FILE_PRINT_PDF));
  ASSERT_EQ(m_ui.FileRequests().size(), 1u);
  EXPECT_EQ(m_ui.FileRequests()[0].folder, documents);
  EXPECT_EQ(m_ui.FileRequests()[0].fileName, fs::path(sketch->GetTitle()).stem().string() + ".pdf");

  // A saved score prints beside itself, into another folder when the user says so.
  const fs::path prints = m_dir / "prints";
  fs::create_directories(prints);
  ASSERT_NE(App().OpenDocumentFile(MakeFile("first.vez").string()), nullptr);
  m_ui.AnswerFiles({(prints / "first.pdf").string()});
  ASSERT_TRUE(Frame().route(ID_FILE_PRINT_PDF));
  ASSERT_EQ(m_ui.FileRequests().size(), 2u);
  EXPECT_EQ(fs::path(m_ui.FileRequests()[1].folder), m_dir);
  EXPECT_EQ(m_ui.FileRequests()[1].fileName, "first.pdf");
  ASSERT_TRUE(fs::exists(prints / "first.pdf"));

  // The new score now goes where that PDF went.
  CMDIChildWnd* frame = FrameOf(*sketch);
  ASSERT_NE(frame, nullptr);
  Frame().MdiArea()->setActiveSubWindow(frame);
  ASSERT_TRUE(WaitFor([&] { return App().GetActiveDocument() == sketch; }));
  m_ui.AnswerFiles({});
  ASSERT_TRUE(Frame().route(ID_FILE_PRINT_PDF));
  ASSERT_EQ(m_ui.FileRequests().size(), 3u);
  EXPECT_EQ(fs::path(m_ui.FileRequests()[2].folder), prints);
  sketch->SetModifiedFlag(false);
  Stop();
}

}  // namespace
}  // namespace vuvoze::test
