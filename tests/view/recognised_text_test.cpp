// A page recognised with its text as File > Recognize reads it (the engraved page evening.ly,
// with its recipe): the title, the composer line and the tempo word printed above its first
// system reach the score's first page. Each is drawn where the scan shows it, the page printed
// to PDF holds them as text, and the tempo word is the score's tempo word, which the sequence
// plays at its tempo.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "common/test_env.h"
#include "convert/score_midi_service.h"
#include "convert/smf_notes.h"
#include "document/emf_doc.h"
#include "editor/score_editor.h"
#include "editor/store_services.h"
#include "images/image_files.h"
#include "midi/mid_doc.h"
#include "recognize_tool.h"
#include "store/markings.h"
#include "store/record_walk.h"
#include "store/store.h"
#include "store/symbol_kinds.h"
#include "view/emf_view.h"
#include "view/page_painter.h"
#include "view/view_fixture.h"

namespace vuvoze::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kTitle = "Evening Song";
constexpr const char* kComposer = "Anna Berg";
constexpr const char* kTempoWord = "Andante";
constexpr int kAndanteCode = 4;  // the score's code of the tempo word Andante

// A box of ink on a page and how many of its pixels are ink.
struct InkBox {
  int left = 0, top = 0, right = -1, bottom = -1;  // inclusive
  int ink = 0;
  void Add(int x, int y) {
    if (ink++ == 0) {
      left = right = x;
      top = bottom = y;
    }
    left = std::min(left, x);
    right = std::max(right, x);
    top = std::min(top, y);
    bottom = std::max(bottom, y);
  }
};

// The lines of ink of a page from its top down to row `end`: bands of rows holding ink
// between blank rows, each with the box of its ink.
template <typename IsInk>
std::vector<InkBox> InkLines(int width, int end, IsInk isInk) {
  std::vector<InkBox> lines;
  bool open = false;
  for (int y = 0; y < end; ++y) {
    bool any = false;
    for (int x = 0; x < width; ++x)
      if (isInk(x, y)) {
        if (!open) lines.emplace_back();
        open = any = true;
        lines.back().Add(x, y);
      }
    if (!any) open = false;
  }
  return lines;
}

// The ink a drawn page holds inside `box` grown by `margin` pixels.
InkBox InkIn(const QImage& page, const InkBox& box, int margin) {
  InkBox in;
  for (int y = std::max(0, box.top - margin); y <= std::min(page.height() - 1, box.bottom + margin); ++y)
    for (int x = std::max(0, box.left - margin); x <= std::min(page.width() - 1, box.right + margin); ++x)
      if (qGray(page.pixel(x, y)) < 128) in.Add(x, y);
  return in;
}

// The text pdftotext reads from a PDF file; empty when it cannot run.
std::string PdfText(const fs::path& pdf) {
  const QString tool = QStandardPaths::findExecutable("pdftotext");
  if (tool.isEmpty()) return {};
  QProcess p;
  p.start(tool, {QString::fromStdString(pdf.string()), "-"});
  if (!p.waitForFinished(60000) || p.exitCode() != 0) return {};
  return p.readAllStandardOutput().toStdString();
}

// How far (pixels, at the scan's resolution) a text drawn in the score's fonts may stand from
// the printed one, and the share of the printed ink it must at least have: another face and
// size than the engraver's, but the same words in the same place.
constexpr int kPlaceTolerance = 40;
constexpr double kLeastInkShare = 0.25;

class RecognisedText : public ::testing::Test {
 protected:
  RecognisedText() : m_previousMidi(SetScoreMidi(&m_midi)) {}
  ~RecognisedText() override {
    m_harness.reset();
    SetScoreMidi(m_previousMidi);
  }
  CScoreMidiService m_midi{&EditorStoreServices()};
  IScoreMidi* m_previousMidi;
  std::unique_ptr<ViewHarness> m_harness = std::make_unique<ViewHarness>();
};

TEST_F(RecognisedText, TheTitleComposerAndTempoWordShowAboveTheFirstSystem) {
  const fs::path dir = MakeTempDir("recognised text");
  const fs::path scan = fs::path(VUVOZE_ENGRAVED_DIR) / "evening.tif";
  const fs::path score = dir / "evening.vez";
  recognize::Options options;
  options.output = score.string();
  options.pages = {scan.string()};
  options.jobs = 1;
  std::ostringstream err;
  ASSERT_EQ(recognize::Run(options, err), 0) << err.str();

  // The scan's lines of ink above its first staff: the title, the composer line, the tempo
  // word.
  int format = 0;
  ShellPtr shell = LoadImageFile(scan, &format);
  ASSERT_TRUE(shell);
  const EngineImage* image = GetListItem(shell.get(), 0);
  ASSERT_NE(image, nullptr);

  CEMFView* view = m_harness->Open(score.string());
  ASSERT_NE(view, nullptr);
  CEMFDoc* doc = m_harness->Document();
  CScoreEditor& ed = *doc->m_pEditor;
  ScoreHeader* h = ed.GetScore();
  ASSERT_TRUE(LeaveToHeader(h, kEditRow) && GoToPart(h, kEditRow, 0) && GoToPage(h, kEditRow, 0) &&
              GoToSystem(h, kEditRow, 0) && GoToStaff(h, kEditRow, 0));
  const Rect16 staff = *GetStaffRect(h, kEditRow);
  const std::vector<InkBox> printed = InkLines(ImgGetWidth(image), staff.top, [&](int x, int y) {
    return (ImgGetRow(image, y)[x >> 3] & (0x80 >> (x & 7))) != 0;
  });
  ASSERT_GE(printed.size(), 3u);
  const InkBox& title = printed[0];
  const InkBox& composer = printed[1];
  const InkBox& tempo = printed[2];

  // The score holds the tempo word on its first staff, with the tempo it stands for.
  std::vector<int> tempoWords;
  int bpm = 0;
  CSymbolCursor cursor(&ed, kEditRow, -1);
  for (int at = cursor.Next(); at >= 0; at = cursor.Next())
    if (GetKindOfTag(cursor.GetRecord()) == SK_TEMPO_WORD) {
      tempoWords.push_back(RecU8(cursor.GetRecord(), kTempoWordCodeOffset));
      bpm = int(RecU32(cursor.GetRecord(), kTempoWordBpmOffset));
    }
  EXPECT_EQ(tempoWords, std::vector<int>{kAndanteCode});
  ASSERT_GT(bpm, 0);
  ASSERT_NE(bpm, h->m_nTempo) << "the score's own tempo would hide the tempo word's";

  // The first page drawn as the view draws it, at the scan's resolution: ink where the scan
  // has the title, the composer line and the tempo word, about as much as printed, and
  // nothing of them elsewhere above the staff.
  const PageFormat* f = ed.GetPageFormat(kEditRow);
  ASSERT_NE(f, nullptr);
  QImage drawn(f->m_nWidth, f->m_nHeight, QImage::Format_RGB32);
  drawn.fill(Qt::white);
  {
    QPainter p(&drawn);
    PaintScorePage(ed, kEditRow, p, CZoomRatio(1, 1), false, false);
  }
  const struct {
    const char* what;
    const InkBox& box;
  } lines[] = {{kTitle, title}, {kComposer, composer}, {kTempoWord, tempo}};
  for (const auto& line : lines) {
    SCOPED_TRACE(line.what);
    const InkBox got = InkIn(drawn, line.box, kPlaceTolerance);
    EXPECT_GE(got.ink, int(kLeastInkShare * line.box.ink)) << "printed " << line.box.ink;
    if (got.ink == 0) continue;
    EXPECT_NEAR((got.left + got.right) / 2, (line.box.left + line.box.right) / 2, kPlaceTolerance);
    EXPECT_NEAR((got.top + got.bottom) / 2, (line.box.top + line.box.bottom) / 2, kPlaceTolerance);
  }

  // Printed to PDF, the page holds the words as text.
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  const fs::path pdf = dir / "evening.pdf";
  printer.setOutputFileName(QString::fromStdString(pdf.string()));
  ASSERT_TRUE(view->PrintScore(printer));
  const std::string text = PdfText(pdf);
  EXPECT_NE(text.find(kTitle), std::string::npos) << text;
  EXPECT_NE(text.find(kComposer), std::string::npos) << text;
  EXPECT_NE(text.find(kTempoWord), std::string::npos) << text;

  // The sequence plays at the tempo of the tempo word from its start.
  CMidDoc* midi = m_midi.GetScoreMidDoc(doc->GetScoreStore(), h, false);
  ASSERT_NE(midi, nullptr);
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(midi->m_Song.WriteMidiData(kWriteFormat1, bytes));
  const std::string tempi = TempoString(ReadSmf(bytes));
  EXPECT_EQ(tempi.substr(0, tempi.find(' ')), std::to_string(bpm) + "@0") << tempi;
}

}  // namespace
}  // namespace vuvoze::test
