// Recognising page images in the program as a user does, from the image window: the page as
// the user prepared it there, a page whose resolution tag cannot be right, and what the user
// hears when a page cannot be recognised.

#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QTimer>

#include "app/app_fixture.h"
#include "app/mainframe.h"
#include "app/modal_steps.h"
#include "dialogs/system_manager_dlg.h"
#include "document/emf_doc.h"
#include "images/image_files.h"
#include "images/image_ops.h"
#include "imagewin/image_doc.h"
#include "imagewin/image_view.h"
#include "imagewin/resolution_dlg.h"
#include "pagegen/pagegen.h"
#include "platform/core/resources.h"
#include "recognition/gui/begin_recognition_dlg.h"
#include "recognition/gui/report_dialogs.h"
#include "store/store.h"

namespace vuvoze::test {
namespace {

constexpr uint32_t ID_FILE_RECOGNIZE = 32863;
constexpr uint32_t kEditDelete = 57632;  // the image window's Edit > Delete: the selection turns white
// Two systems of a piano's two staves.
constexpr const char* kTwoSystems = "dpi=300 systems=2b,2b measures=3";

using PageRecognitionTest = AppTest;

// A generated page of music (two systems of a piano's two staves) written as a TIFF file whose
// resolution tag says dpi.
std::filesystem::path WritePage(const std::filesystem::path& dir, const std::string& name, int dpi) {
  const pagegen::Page page = pagegen::MakePage(pagegen::ParseRecipe(kTwoSystems));
  ImgSetXDpi(page.image.get(), dpi);
  ImgSetYDpi(page.image.get(), dpi);
  const std::filesystem::path path = dir / name;
  const EngineImage* pages[] = {page.image.get()};
  EXPECT_EQ(SaveImages(path, pages, kFormatTiffG4), kImgOk);
  return path;
}

// Systems of the active score's first page; -1 without a score.
int SystemsOfActiveScore(CNoteweaveApp& app) {
  auto* score = dynamic_cast<CEMFDoc*>(app.GetActiveDocument());
  ScoreHeader* h = score ? score->GetEditorHeader() : nullptr;
  if (!h) return -1;
  LeaveToHeader(h, 3);
  int systems = -1;
  if (GoToPart(h, 3, 0) && GoToPage(h, 3, 0)) systems = GetSystemCount(h, 3);
  LeaveToHeader(h, 3);
  return systems;
}

// A system whitened in the image window and not saved: File > Recognize asks to save the page
// first (recognition reads the file). Cancel does nothing; No recognises the file as saved,
// both systems, the page staying changed in the window; Yes saves it and recognises one system
// fewer.
TEST_F(PageRecognitionTest, AnEditedPageIsSavedBeforeRecognitionWhenTheUserSaysSo) {
  ASSERT_TRUE(Start());
  const pagegen::Page drawn = pagegen::MakePage(pagegen::ParseRecipe(kTwoSystems));
  const std::filesystem::path page = WritePage(m_dir, "prelude.tif", 300);
  ASSERT_NE(App().OpenDocumentFile(page.string()), nullptr);
  auto* view = dynamic_cast<CImageView*>(Frame().GetActiveView());
  ASSERT_NE(view, nullptr);
  CImageDoc* doc = view->GetImageDoc();
  // The second system whitened with the selection tool and Edit > Delete: a band from well
  // above its top staff to well below its bottom one, across the page (view coordinates).
  ASSERT_EQ(drawn.truth.systems.size(), 2u);
  const pagegen::StaffTruth& top = drawn.truth.staves[size_t(drawn.truth.systems[1].first)];
  const pagegen::StaffTruth& bottom = drawn.truth.staves[size_t(drawn.truth.systems[1].first + 1)];
  const int margin = 4 * (top.y[4] - top.y[0]);
  view->m_tracker.m_rect = {0, view->ToView(top.y[0] - margin), view->ToView(drawn.truth.width),
                            view->ToView(bottom.y[4] + margin)};
  ASSERT_TRUE(Frame().route(kEditDelete));
  ASSERT_TRUE(doc->IsModified());
  const std::string question = FormatString(65350, {doc->GetTitle()});

  struct Case {
    const char* name;
    int answer;
    bool recognised;
    int systems;
    bool savedAfter;
  } cases[] = {
      {"Cancel", kIdCancel, false, -1, false},
      {"No: the file as saved", kIdNo, true, 2, false},
      {"Yes: the page as edited", kIdYes, true, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_ui.Clear();
    m_ui.Answer(c.answer);
    bool begun = false;
    ModalSteps steps;
    steps
        .Then<CBeginRecognitionDlg>([&](CBeginRecognitionDlg& d) {
          begun = true;
          d.Item<QPushButton>(IDC_OK)->click();
        })
        .Then<CSystemReportDlg>([](CSystemReportDlg& d) { d.Item<QPushButton>(IDC_CANCEL)->click(); });
    steps.Start();
    // From the image window, in front.
    QMdiArea* area = Frame().MdiArea();
    area->setActiveSubWindow(view->GetParentFrame());
    ASSERT_TRUE(WaitFor([&] { return Frame().GetActiveView() == view; }));
    Frame().route(ID_FILE_RECOGNIZE);
    ASSERT_FALSE(Texts().empty());
    EXPECT_EQ(Texts()[0], question);
    EXPECT_EQ(begun, c.recognised);
    EXPECT_EQ(SystemsOfActiveScore(App()), c.systems);
    EXPECT_EQ(doc->IsModified(), !c.savedAfter);
    int pages = 0;
    ASSERT_EQ(GetImageFilePageCount(page, &pages), kImgOk);
    ShellPtr onDisk = LoadImageFile(page, nullptr);
    ASSERT_NE(onDisk, nullptr);
    const int inkBelow = [&] {
      const EngineImage* p = GetListItem(onDisk.get(), 0);
      int n = 0;
      for (int y = top.y[0]; y <= bottom.y[4]; ++y)
        for (int x = top.left; x < top.right; ++x) n += GetBit(ImgGetRow(p, y), x);
      return n;
    }();
    EXPECT_EQ(inkBelow == 0, c.savedAfter) << "the file holds the second system: " << inkBelow;
    // The score goes (unsaved) before the next case.
    if (auto* score = dynamic_cast<CEMFDoc*>(App().GetActiveDocument())) score->SetModifiedFlag(false);
    ASSERT_TRUE(App().CloseScoreAndMidiDocuments());
  }
  Stop();
}

TEST_F(PageRecognitionTest, APageTaggedSeventyTwoDpiAsksForItsResolutionOnce) {
  ASSERT_TRUE(Start());
  const std::filesystem::path page = WritePage(m_dir, "prelude.tif", 72);
  ASSERT_NE(App().OpenDocumentFile(page.string()), nullptr);
  // Every Image Resolution Correction dialog: the first is answered 300 dpi, any other one
  // (the score window's picture of the page had asked again) is cancelled.
  std::vector<int> offered;
  QTimer resolution;
  resolution.setInterval(2);
  QObject::connect(&resolution, &QTimer::timeout, [&] {
    auto* d = dynamic_cast<CResolutionDlg*>(QApplication::activeModalWidget());
    if (!d || !d->isVisible() || d->property("answered").toBool()) return;
    d->setProperty("answered", true);
    offered.push_back(int(d->m_nXDpi));
    if (offered.size() == 1) d->Item<QLineEdit>(1152)->setText("300");
    d->Item<QPushButton>(offered.size() == 1 ? IDC_OK : IDC_CANCEL)->click();
  });
  resolution.start();
  ModalSteps steps;
  steps.Then<CBeginRecognitionDlg>([](CBeginRecognitionDlg& d) { d.Item<QPushButton>(IDC_OK)->click(); })
      .Then<CSystemReportDlg>([](CSystemReportDlg& d) { d.Item<QPushButton>(IDC_CANCEL)->click(); });
  steps.Start();
  Frame().route(ID_FILE_RECOGNIZE);
  // The score window shows the page beside the score once its events have run.
  WaitFor([] { return false; }, 500);
  resolution.stop();
  EXPECT_EQ(steps.Done(), steps.Count());
  EXPECT_EQ(offered, std::vector<int>{72});
  EXPECT_EQ(SystemsOfActiveScore(App()), 2);
  EXPECT_TRUE(Texts().empty()) << Texts().front();
  if (auto* score = dynamic_cast<CEMFDoc*>(App().GetActiveDocument())) score->SetModifiedFlag(false);
  Stop();
}

// A recognition that fails is told once, by a message that says what failed (three message
// boxes had come one after the other: the page's warning, asking whether to go on with no page
// left, then "Recognition failed or canceled"); no score is left.
TEST_F(PageRecognitionTest, AFailedRecognitionIsToldOnceWithWhatFailed) {
  ASSERT_TRUE(Start());
  const pagegen::Page blank = pagegen::MakePage(pagegen::ParseRecipe("dpi=300"));
  const pagegen::Page speckled = pagegen::MakePage(pagegen::ParseRecipe("dpi=300 speckles=2000"));
  // Ruled paper: more lines than staff detection follows, which the page's own message says.
  const pagegen::Page ruled = pagegen::MakePage(pagegen::ParseRecipe("dpi=300"));
  for (int y = 60; y < 3200; y += 14)
    for (int yy = y; yy < y + 2; ++yy) SetBits(ImgGetRow(ruled.image.get(), yy), 300, 2200);
  struct Case {
    const pagegen::Page* page;
    const char* name;
    std::string told;
  } cases[] = {
      {&blank, "blank.tif", "blank.tif"},
      {&speckled, "speckled.tif", "speckled.tif"},
      {&ruled, "ruled.tif", "ruled.tif"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path path = m_dir / c.name;
    const EngineImage* pages[] = {c.page->image.get()};
    ASSERT_EQ(SaveImages(path, pages, kFormatTiffG4), kImgOk);
    ASSERT_NE(App().OpenDocumentFile(path.string()), nullptr);
    m_ui.Clear();
    ModalSteps steps;
    steps.Then<CBeginRecognitionDlg>([](CBeginRecognitionDlg& d) { d.Item<QPushButton>(IDC_OK)->click(); });
    steps.Start();
    Frame().route(ID_FILE_RECOGNIZE);
    EXPECT_EQ(steps.Done(), steps.Count());
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_NE(Texts()[0].find(c.told), std::string::npos) << Texts()[0];
    if (c.page == &ruled) {
      EXPECT_NE(Texts()[0].find("at most 198"), std::string::npos) << Texts()[0];
    }
    EXPECT_EQ(App().CountOpenDocuments(kMaskScore), 0);
  }
  Stop();
}

// The System Report's Open Super System opens the System Manager, and the score's Save As
// only once the System Manager is closed (both had opened together).
TEST_F(PageRecognitionTest, OpenSuperSystemShowsTheSystemManagerThenSaveAs) {
  ASSERT_TRUE(Start());
  const std::filesystem::path page = WritePage(m_dir, "prelude.tif", 300);
  ASSERT_NE(App().OpenDocumentFile(page.string()), nullptr);
  size_t savesWhileManagerOpen = 99;
  bool managerSeen = false;
  ModalSteps steps;
  steps.Then<CBeginRecognitionDlg>([](CBeginRecognitionDlg& d) { d.Item<QPushButton>(IDC_OK)->click(); })
      .Then<CSystemReportDlg>([](CSystemReportDlg& d) { d.OnOpenSuperSystem(); })
      .Then<CSystemManagerDlg>([&](CSystemManagerDlg& d) {
        managerSeen = true;
        // Whatever was posted beside it has had its turn.
        WaitFor([] { return false; }, 300);
        savesWhileManagerOpen = m_ui.FileRequests().size();
        d.Item<QPushButton>(IDC_CANCEL)->click();
      });
  steps.Start();
  m_ui.AnswerFiles({});  // the Save As that follows is cancelled
  Frame().route(ID_FILE_RECOGNIZE);
  ASSERT_TRUE(WaitFor([&] { return steps.Done() == steps.Count() && !m_ui.FileRequests().empty(); }));
  EXPECT_TRUE(managerSeen);
  EXPECT_EQ(savesWhileManagerOpen, 0u) << "Save As came beside the System Manager";
  ASSERT_EQ(m_ui.FileRequests().size(), 1u);
  EXPECT_EQ(m_ui.FileRequests()[0].title, "Save As");
  if (auto* score = dynamic_cast<CEMFDoc*>(App().GetActiveDocument())) score->SetModifiedFlag(false);
  Stop();
}

}  // namespace
}  // namespace vuvoze::test
