// Printing: every page of the score at the printer's resolution through the page drawing, to a
// PDF file without a printer; the PDF, rendered back by Ghostscript, shows the view's pages;
// the print preview, which shows the pages scaled down, keeps every staff line.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <fstream>
#include <iterator>

#include "common/golden_image.h"
#include "common/test_env.h"
#include "document/emf_doc.h"
#include "store/store.h"
#include "view/emf_view.h"
#include "view/page_painter.h"
#include "view/view_fixture.h"

namespace vuvoze::test {
namespace {

namespace fs = std::filesystem;

// The resolution the PDF is printed at and rendered back at: enough for the staff lines to be
// whole pixels, little enough for a quick test.
constexpr int kDpi = 100;
constexpr int kPageDpi = 300;  // the fixture's pages

// Renders the pages of a PDF file as grey PNG files with Ghostscript (an argument vector, no
// shell); the images in page order.
std::vector<QImage> RenderPdf(const fs::path& pdf, const fs::path& folder) {
  const QString gs = QStandardPaths::findExecutable("gs");
  if (gs.isEmpty()) return {};
  QProcess p;
  p.start(gs,
          {"-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pnggray", QString("-r%1").arg(kDpi), "-dTextAlphaBits=4",
           "-dGraphicsAlphaBits=4", "-sOutputFile=" + QString::fromStdString((folder / "page-%d.png").string()),
           QString::fromStdString(pdf.string())});
  if (!p.waitForFinished(60000) || p.exitCode() != 0) return {};
  std::vector<QImage> pages;
  for (int i = 1;; ++i) {
    QImage page(QString::fromStdString((folder / ("page-" + std::to_string(i) + ".png")).string()));
    if (page.isNull()) break;
    pages.push_back(page.convertToFormat(QImage::Format_RGB32));
  }
  return pages;
}

TEST(Printing, AThreePageScoreGivesThreePdfPagesDrawnAsTheViewDrawsThem) {
  const fs::path dir = MakeTempDir("print");
  const fs::path score = dir / "three pages.vez";
  FixtureShape shape;
  shape.pages = 3;
  ASSERT_TRUE(WriteFixtureScore(score, shape));
  ViewHarness harness;
  CEMFView* view = harness.Open(score.string());
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->CountScorePages(), 3);

  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString((dir / "score.pdf").string()));
  printer.setResolution(kDpi);
  ASSERT_TRUE(view->PrintScore(printer));
  const std::vector<QImage> pages = RenderPdf(dir / "score.pdf", dir);
  ASSERT_EQ(pages.size(), 3u);

  // Each page as the view draws it, by the same page drawing at the same resolution.
  CEMFDoc* doc = harness.Document();
  ScoreHeader* h = doc->GetEditorHeader();
  const PageFormat* f = doc->m_pEditor->GetPageFormat(kEditRow);
  ASSERT_NE(f, nullptr);
  const CZoomRatio zoom(kDpi, kPageDpi);
  for (int n = 0; n < 3; ++n) {
    SCOPED_TRACE(n);
    ASSERT_TRUE(LeaveToHeader(h, kWalkRow) && GoToPart(h, kWalkRow, 0) && GoToPage(h, kWalkRow, n));
    QImage screen(zoom.Scale(f->m_nWidth), zoom.Scale(f->m_nHeight), QImage::Format_RGB32);
    screen.fill(Qt::white);
    {
      QPainter p(&screen);
      PaintScorePage(*doc->m_pEditor, kWalkRow, p, zoom, false, false);
    }
    ASSERT_EQ(pages[size_t(n)].size(), screen.size());
    const GoldenComparison c = CompareWithGolden(pages[size_t(n)], screen);
    EXPECT_GT(c.ink, 1000) << "the page must show its staves";
    EXPECT_TRUE(c.Matches()) << c.different << " pixels differ, " << c.allowed << " allowed";
  }
}

TEST(Printing, NothingToPrintIsRefused) {
  const fs::path dir = MakeTempDir("print");
  FixtureShape shape;
  shape.pages = 2;
  ASSERT_TRUE(WriteFixtureScore(dir / "s.vez", shape));
  ViewHarness harness;
  CEMFView* view = harness.Open((dir / "s.vez").string());
  ASSERT_NE(view, nullptr);
  QPrinter printer;
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString((dir / "none.pdf").string()));
  EXPECT_FALSE(view->PrintScore(printer, 3, 5));
  EXPECT_FALSE(fs::exists(dir / "none.pdf"));
  EXPECT_TRUE(view->PrintScore(printer, 2, 2));
  EXPECT_TRUE(fs::exists(dir / "none.pdf"));
}

}  // namespace
}  // namespace vuvoze::test

namespace vuvoze::test {
namespace {

// File > Print to PDF of a score window writes its pages into the file the user names, as
// the page-image window does.
TEST(Printing, PrintToPdfWritesTheScoresPagesIntoTheFileNamed) {
  const fs::path dir = MakeTempDir("print pdf");
  const fs::path score = dir / "two pages.vez";
  ASSERT_TRUE(WriteFixtureScore(score, FixtureShape{}));
  ViewHarness harness;
  CEMFView* view = harness.Open(score.string());
  ASSERT_NE(view, nullptr);
  const fs::path pdf = dir / "two pages.pdf";
  harness.Ui().AnswerFiles({pdf.string()});
  ASSERT_TRUE(harness.Frame().route(34106));
  ASSERT_EQ(harness.Ui().FileRequests().size(), 1u);
  EXPECT_EQ(harness.Ui().FileRequests()[0].defaultSuffix, "pdf");
  ASSERT_TRUE(fs::exists(pdf));
  std::ifstream in(pdf, std::ios::binary);
  std::string head(5, '\0');
  in.read(head.data(), 5);
  EXPECT_EQ(head, "%PDF-");
  const std::vector<QImage> pages = RenderPdf(pdf, dir);
  EXPECT_EQ(pages.size(), 2u);
  // A cancelled file dialog writes nothing.
  fs::remove(pdf);
  harness.Ui().AnswerFiles({});
  ASSERT_TRUE(harness.Frame().route(34106));
  EXPECT_FALSE(fs::exists(pdf));
}

std::string FileBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Print to PDF offers "<score>.pdf" beside the score; whatever name the user gives, the file
// written ends in ".pdf", and a file that is not a PDF is never replaced by one (the score
// itself had been, by one Yes to the dialog's question).
TEST(Printing, PrintToPdfWritesOnlyPdfFilesAndNeverOverAnotherFile) {
  const fs::path dir = MakeTempDir("print pdf names");
  const fs::path score = dir / "two pages.vez";
  ASSERT_TRUE(WriteFixtureScore(score, FixtureShape{}));
  const std::string scoreBytes = FileBytes(score);
  ViewHarness harness;
  ASSERT_NE(harness.Open(score.string()), nullptr);
  ScriptedUi& ui = harness.Ui();

  constexpr const char* kOldPdf = "%PDF-1.4\n% an older print\n";
  struct Case {
    const char* name;
    const char* typed;     // the name the user gives in the dialog
    const char* existing;  // what a file of that name holds beforehand (null: no file)
    int replace;           // the answer to "replace it?" (0: not asked)
    const char* written;   // the PDF written (null: none)
  };
  const Case cases[] = {
      {"the name offered", "two pages.pdf", nullptr, 0, "two pages.pdf"},
      {"the score's own name", "two pages.vez", nullptr, 0, "two pages.vez.pdf"},
      {"a name without an ending", "handout", nullptr, 0, "handout.pdf"},
      {"an ending in capitals", "HANDOUT.PDF", nullptr, 0, "HANDOUT.PDF"},
      {"an older PDF, replaced", "old.pdf", kOldPdf, kIdYes, "old.pdf"},
      {"an older PDF, kept", "kept.pdf", kOldPdf, kIdNo, nullptr},
      {"notes named like a PDF", "notes.pdf", "my own notes", 0, nullptr},
      {"an older PDF reached by the ending added", "print", kOldPdf, kIdYes, "print.pdf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& e : fs::directory_iterator(dir))
      if (e.path() != score) fs::remove_all(e.path());
    const fs::path typed = dir / c.typed;
    const fs::path aside = c.written ? dir / c.written : typed;
    if (c.existing) std::ofstream(c.replace && c.written ? aside : typed, std::ios::binary) << c.existing;
    ui.Clear();
    const size_t before = ui.FileRequests().size();
    ui.AnswerFiles({typed.string()});
    if (c.replace) ui.Answer(c.replace);
    // A name refused, or not to be replaced, brings the dialog back: the user cancels it.
    ASSERT_TRUE(harness.Frame().route(34106));

    ASSERT_GT(ui.FileRequests().size(), before);
    const IUserInterface::FileRequest& asked = ui.FileRequests()[before];
    EXPECT_EQ(asked.fileName, "two pages.pdf");
    EXPECT_EQ(fs::path(asked.folder), dir) << "beside the score";
    EXPECT_FALSE(asked.confirmOverwrite) << "the question is asked about the name really written";
    EXPECT_EQ(ui.FileRequests().size(), before + (c.written ? 1 : 2));
    EXPECT_EQ(FileBytes(score), scoreBytes) << "the score is never replaced";
    if (c.written) {
      const std::string bytes = FileBytes(dir / c.written);
      EXPECT_EQ(bytes.substr(0, 5), "%PDF-");
      EXPECT_EQ(RenderPdf(dir / c.written, dir).size(), 2u) << "both pages of the score";
    } else {
      EXPECT_EQ(FileBytes(typed), c.existing) << "the file stays as it was";
      const bool pdf = std::string(c.existing).rfind("%PDF-", 0) == 0;
      const std::vector<std::string> texts = ui.Texts();
      ASSERT_EQ(texts.size(), 1u);
      EXPECT_NE(texts[0].find(c.typed), std::string::npos) << "the message names the file: " << texts[0];
      EXPECT_NE(texts[0].find(pdf ? "replace" : "not a PDF"), std::string::npos) << texts[0];
    }
    if (c.written && c.replace) {
      EXPECT_EQ(ui.Texts().size(), 1u) << "the replacing was asked";
    }
    if (c.written && !c.replace) {
      EXPECT_TRUE(ui.Texts().empty());
    }
  }
}

TEST(Printing, ThePreviewShowsTheStaffLinesThePrinterGets) {
  const fs::path dir = MakeTempDir("preview");
  const fs::path score = dir / "one page.vez";
  FixtureShape shape;
  shape.pages = 1;
  ASSERT_TRUE(WriteFixtureScore(score, shape));
  ViewHarness harness;
  CEMFView* view = harness.Open(score.string());
  ASSERT_NE(view, nullptr);
  QPrinter printer(QPrinter::HighResolution);
  QPrintPreviewWidget preview(&printer);
  QObject::connect(&preview, &QPrintPreviewWidget::paintRequested, [&](QPrinter* p) { view->PrintScore(*p); });
  preview.resize(700, 900);
  preview.show();
  preview.updatePreview();
  preview.fitInView();
  QApplication::processEvents();
  const QImage shot = preview.grab().toImage();
  // Down a column through the staves, left of every text: each staff line a dark run.
  const int x = shot.width() * 2 / 7;
  // Within the page (white), not the workspace around it.
  int top = 0, bottom = shot.height() - 1;
  while (top < bottom && qGray(shot.pixel(x, top)) < 250) ++top;
  while (bottom > top && qGray(shot.pixel(x, bottom)) < 250) --bottom;
  int lines = 0;
  bool inLine = false;
  for (int y = top; y <= bottom; ++y) {
    const bool dark = qGray(shot.pixel(x, y)) < 200;
    if (dark && !inLine) ++lines;
    inLine = dark;
  }
  EXPECT_EQ(lines, shape.systems * shape.staves * 5) << "every line of every staff, as the printer gets them";
}

}  // namespace
}  // namespace vuvoze::test
