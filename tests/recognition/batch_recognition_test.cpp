// Batch recognition from image files into one score: parts, pages, systems and staves, the
// instruments a part starts with, the page fitted to the paper, failed and turned pages,
// cancelling, the part limit, two pages analysed at once, and the command-line front end.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <regex>
#include <sstream>
#include <thread>

#include "common/test_env.h"
#include "convert/voice_settings.h"
#include "editor/score_layout.h"
#include "images/image_files.h"
#include "images/image_ops.h"
#include "midi/drum_tracks.h"
#include "platform/core/progress.h"
#include "recog_test_util.h"
#include "recognition/driver/batch_recognition.h"
#include "recognition/driver/file_page_list.h"
#include "recognition/driver/page_recognizer.h"
#include "recognition/driver/recog_options.h"
#include "recognition/driver/recognize_page.h"
#include "recognize_tool.h"
#include "scorecontext/score_context.h"
#include "scorefile/vez_file.h"
#include "store/editor_bridge_fake.h"
#include "store/record_tags.h"
#include "store/store.h"
#include "store/store_blocks.h"
#include "store/store_context.h"
#include "store/vez_doc_settings.h"
#include "textocr/dictionary.h"

namespace vuvoze::test {
namespace {

namespace fs = std::filesystem;

// A generated page written as a TIFF file in the test's folder.
std::string WritePage(const std::string& recipe, const std::string& name) {
  const pagegen::Page page = pagegen::MakePage(pagegen::ParseRecipe(recipe));
  const fs::path path = fs::temp_directory_path() / name;
  EXPECT_EQ(SaveImageFile(path, page.image.get(), kFormatTiffG4), 0) << recipe;
  return path.string();
}

// The parts of a score as counts: per part, per page, the staves of each system.
using Layout = std::vector<std::vector<std::vector<int>>>;
Layout LayoutOf(ScoreHeader* header) {
  Layout parts;
  LeaveToHeader(header, 3);
  for (int p = 0; GoToPart(header, 3, p); ++p) {
    auto& pages = parts.emplace_back();
    for (int g = 0; GoToPage(header, 3, g); ++g) {
      auto& systems = pages.emplace_back();
      for (int s = 0; GoToSystem(header, 3, s); ++s) {
        systems.push_back(GetStaffCount(header, 3));
        LeaveSystem(header, 3);
      }
      LeavePage(header, 3);
    }
    LeavePart(header, 3);
  }
  LeaveToHeader(header, 3);
  return parts;
}

// Calls f() with row 3 on every staff of the score in turn, then leaves the row at the header.
template <typename F>
void ForEachStaff(ScoreHeader* header, F&& f) {
  LeaveToHeader(header, 3);
  for (int p = 0; GoToPart(header, 3, p); ++p) {
    for (int g = 0; GoToPage(header, 3, g); ++g) {
      for (int s = 0; GoToSystem(header, 3, s); ++s) {
        for (int i = 0; GoToStaff(header, 3, i); ++i) f();
        LeaveSystem(header, 3);
      }
      LeavePage(header, 3);
    }
    LeavePart(header, 3);
  }
  LeaveToHeader(header, 3);
}

int BarlineRecords(ScoreHeader* header) {
  int n = 0;
  ForEachStaff(header, [&] {
    for (SymbolRecord* r = FirstRecord(header, 3); r; r = NextRecord(header, 3))
      if (r->m_dwTag == kTagBarline) ++n;
  });
  return n;
}

// The tags of the top-level records of every staff of the score, in order, with spaces.
std::vector<std::string> StaffTags(ScoreHeader* header) {
  std::vector<std::string> staves;
  ForEachStaff(header, [&] {
    std::string& tags = staves.emplace_back();
    for (SymbolRecord* r = FirstRecord(header, 3); r; r = NextTopRecord(header, 3)) {
      const uint32_t t = r->m_dwTag;
      tags += std::string{char(t & 0xFF), char(t >> 8 & 0xFF), char(t >> 16 & 0xFF), char(t >> 24)} + ' ';
    }
  });
  return staves;
}

// Every record of every staff of the score, byte for byte, in order.
std::string StaffRecordBytes(ScoreHeader* header) {
  std::string bytes;
  ForEachStaff(header, [&] {
    for (SymbolRecord* r = FirstRecord(header, 3); r; r = NextRecord(header, 3))
      bytes.append(reinterpret_cast<const char*>(r), RecU8(r, kRecordLengthOffset));
  });
  return bytes;
}

class BatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    store = CreateScoreStore();
    ASSERT_NE(store, nullptr);
    header = InitScoreStore(store);
    ASSERT_NE(header, nullptr);
    BeginProgress(0, true);  // a page recognised on its own goes on while the display stands
  }
  void TearDown() override {
    EndProgress();
    DestroyScoreStore(store);
  }
  ScorePart* Part(int index) {
    LeaveToHeader(header, 3);
    if (!GoToPart(header, 3, index)) return nullptr;
    ScorePart* part = GetStoreCursor(header, 3)->m_pPart;
    LeaveToHeader(header, 3);
    return part;
  }

  ScriptedUi ui;
  ScopedUserInterface scoped{ui};
  CScoreStore* store = nullptr;
  ScoreHeader* header = nullptr;
};

// The most stems a chord column of the score holds.
int MostStemsInAColumn(ScoreHeader* header) {
  int most = 0;
  LeaveToHeader(header, 3);
  for (int p = 0; GoToPart(header, 3, p); ++p) {
    for (int g = 0; GoToPage(header, 3, g); ++g) {
      for (int s = 0; GoToSystem(header, 3, s); ++s) {
        for (int i = 0; GoToStaff(header, 3, i); ++i) {
          int stems = 0;
          for (SymbolRecord* r = FirstRecord(header, 3); r; r = NextRecord(header, 3)) {
            if (r->m_dwTag == kTagChordColumn || r->m_dwTag == kTagGraceColumn) stems = 0;
            if (r->m_dwTag == kTagStem) most = std::max(most, ++stems);
          }
        }
        LeaveSystem(header, 3);
      }
      LeavePage(header, 3);
    }
    LeavePart(header, 3);
  }
  LeaveToHeader(header, 3);
  return most;
}

// Two pages into one part: the part's staff list comes from the largest system, its staves
// start with the instruments of their count, and its empty measures hold whole rests.
TEST_F(BatchTest, TwoPagesIntoOnePartWithTheInstrumentsOfTheStaffCount) {
  struct Case {
    const char* first;
    const char* second;
    std::vector<std::vector<int>> systems;  // per page
    std::vector<int> instruments;
  } cases[] = {
      {"systems=1n,1n", "systems=1n", {{1, 1}, {1}}, {kInstrumentNylonGuitar}},
      {"systems=2b,2b", "systems=1n,2b", {{2, 2}, {1, 2}}, {kInstrumentPianoRight, kInstrumentPianoLeft}},
      {"systems=3k", "systems=3k", {{3}, {3}}, {kInstrumentFlute, kInstrumentPianoRight, kInstrumentPianoLeft}},
      {"systems=4k", "systems=2b,4l", {{4}, {2, 4}}, {-1, -1, -1, -1}},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    const std::string a = WritePage(std::string("dpi=300 ") + c.first, "batch_a.tif");
    const std::string b = WritePage(std::string("dpi=300 ") + c.second, "batch_b.tif");
    CFilePageList pages("Choir", {a, b});
    EXPECT_EQ(RecognizeFilesIntoParts(store, pages), 2) << c.first;
    EXPECT_EQ(LayoutOf(header), (Layout{c.systems})) << c.first;
    ScorePart* part = Part(0);
    ASSERT_NE(part, nullptr);
    EXPECT_STREQ(part->m_szName, "Choir");
    const StaffList& list = part->m_Staves.m_List;
    ASSERT_EQ(list.m_nCount, int(c.instruments.size())) << c.first;
    for (int i = 0; i < list.m_nCount; ++i) {
      const StaffInstrument& s = part->m_Staves.m_aStaff[i];
      EXPECT_EQ(s.m_nInstrument, c.instruments[size_t(i)]) << c.first << " staff " << i;
      EXPECT_EQ(list.m_aEntry[i].m_nPartStaff, i);
      EXPECT_EQ(list.m_aEntry[i].m_aInstrument[0], uint8_t(c.instruments[size_t(i)] & 0xFF));
      if (c.instruments[size_t(i)] == kInstrumentNamed) {
        EXPECT_EQ(std::string(s.m_szName), "Part " + std::to_string(i + 1));
        EXPECT_EQ(std::string(s.m_szShortName), "Prt" + std::to_string(i + 1));
      }
    }
    EXPECT_EQ(header->m_nTempo, -120);
    // The pages hold no notes: every measure gets its whole rest.
    const std::regex restInEveryMeasure("sbeg (barl vrte )+barl send ");
    for (const std::string& t : StaffTags(header)) EXPECT_TRUE(std::regex_match(t, restInEveryMeasure)) << t;
    EXPECT_TRUE(ui.Messages().empty()) << c.first;
    EXPECT_EQ(store->m_bUndoEnabled, 1);
  }
}

// A page is written without being laid out as it is written (a later list of the page
// places what it writes by what recognition measured, not by what the editor made of the
// lists before it): the editor of the caller's context is asked for the chord layout of the
// page's columns, keeping the stems recognition found, and for nothing else a page with
// clefs, clef changes, key and time signatures and rests writes. An editor that changes
// nothing leaves the score as a run without an editor writes it.
TEST_F(BatchTest, APageIsWrittenWithoutLayoutAndItsChordsAreLaidOutByTheCallersEditor) {
  const std::string page = std::string(VUVOZE_TEST_DATA_DIR) + "/engraved/clef_keys.tif";
  CFilePageList plain("Engraved", {page});
  ASSERT_EQ(RecognizeFilesIntoParts(store, plain), 1);
  const std::string without = StaffRecordBytes(header);
  ASSERT_NE(StaffTags(header).size(), 0u);

  TearDown();
  SetUp();
  RecordingEditorBridge editor;
  CStoreContext context(store, header, &editor);
  CFilePageList pages("Engraved", {page});
  ASSERT_EQ(RecognizeFilesIntoParts(store, pages, &context), 1);
  EXPECT_FALSE(editor.Calls("LayoutChord ").empty());
  for (const std::string& call : editor.calls) {
    const bool chordLayout = call.rfind("LayoutChord ", 0) == 0 && call.find(" mode=5 ") != std::string::npos;
    const bool textFitted = call.rfind("FitTaggedSymbol ", 0) == 0;
    EXPECT_TRUE(chordLayout || textFitted) << call;
  }
  EXPECT_TRUE(StaffRecordBytes(header) == without) << "the editor's answers changed nothing, yet the score differs";
}

// A 2,400 x 3,000 page at 300 dpi on 8.5 x 11 inch paper becomes 2,550 x 3,300: the music
// moves right by 75 and down by 150, the margins grow by as much; a page larger than the
// paper keeps its size.
TEST_F(BatchTest, FitPageToPaperCentresThePageOnThePaper) {
  struct Case {
    const char* recipe;
    int width, height, dx, dy;
  } cases[] = {
      {"dpi=300 width=2400 height=3000 systems=2b", 2550, 3300, 75, 150},
      {"dpi=300 width=2700 height=3400 systems=2b", 2700, 3400, 0, 0},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    ASSERT_TRUE(InsertPart(store, header, 0, "Part", "P"));
    const TestPage page = MakeTestPage(c.recipe);
    RecognitionJob job{};
    job.pDibHeader = page.dib.data();
    job.paperSize = 1;
    job.paperOrientation = 1;
    job.paperWidth = 8.5;
    job.paperHeight = 11;
    ASSERT_EQ(RecognizePage(store, header, &job), 1);
    const PageFormat before = *GetLevelPageFormat(header, 0);
    LeaveSystem(header, 0);
    ASSERT_TRUE(GoToSystem(header, 0, 0));
    const Rect16 system = *GetSystemRect(header, 0);
    LeaveSystem(header, 0);
    EXPECT_EQ(FitPageToPaper(header, job), 1);
    const PageFormat& after = *GetLevelPageFormat(header, 0);
    EXPECT_EQ(after.m_nWidth, c.width) << c.recipe;
    EXPECT_EQ(after.m_nHeight, c.height) << c.recipe;
    EXPECT_EQ(after.m_nMarginLeft - before.m_nMarginLeft, c.dx);
    EXPECT_EQ(after.m_nMarginRight - before.m_nMarginRight, c.dx);
    EXPECT_EQ(after.m_nMarginTop - before.m_nMarginTop, c.dy);
    EXPECT_EQ(after.m_nMarginBottom - before.m_nMarginBottom, c.dy);
    EXPECT_EQ(after.m_nResolution, 300);
    EXPECT_EQ(after.m_nSetup1, 1);
    ASSERT_TRUE(GoToSystem(header, 0, 0));
    EXPECT_EQ(GetSystemRect(header, 0)->left - system.left, c.dx);
    EXPECT_EQ(GetSystemRect(header, 0)->top - system.top, c.dy);
    LeaveSystem(header, 0);
    const PageFormat& part = GetStoreCursor(header, 0)->m_pPart->m_PageFormat;
    EXPECT_EQ(part.m_nWidth, c.width);
    EXPECT_EQ(part.m_nHeight, c.height);
    EXPECT_EQ(part.m_nResolution, 300);
  }
}

// A page turned by 2.5 degrees with staff lines 2 pixels thick shows no staff as it stands;
// its skew is measured, it is turned back and recognised.
TEST_F(BatchTest, ATurnedPageWithThinLinesIsRecognisedAfterTurningBack) {
  const std::string turned = WritePage("dpi=300 systems=2b,2b,2b turn=2.5 thickness=2", "batch_turned.tif");
  {
    // As it stands, the page is given back with the turn that straightens it.
    int format = 0;
    ShellPtr shell = LoadImageFile(turned, &format);
    ASSERT_TRUE(shell);
    const std::vector<uint8_t> dib = MakeRecognitionDib(*GetListItem(shell.get(), 0));
    ASSERT_TRUE(InsertPart(store, header, 0, "Part", "P"));
    RecognitionJob job{};
    job.pDibHeader = dib.data();
    job.deskewRetryAllowed = 1;
    EXPECT_EQ(RecognizePage(store, header, &job), 0);
    EXPECT_NE(job.deskewValue, 0);
    EXPECT_NEAR(job.deskewAngle, -2.5, 0.3);
    job.deskewRetryAllowed = 0;  // without the retry it fails for want of a staff
    job.deskewValue = 0;
    EXPECT_EQ(RecognizePage(store, header, &job), 0);
    EXPECT_EQ(job.deskewValue, 0);
    EXPECT_EQ(job.failure, kPageFailureNoStaff);
    TearDown();
    SetUp();
  }
  CFilePageList pages("Piano", {turned});
  EXPECT_EQ(RecognizeFilesIntoParts(store, pages), 1);
  EXPECT_EQ(LayoutOf(header), (Layout{{{2, 2, 2}}}));
  EXPECT_TRUE(ui.Messages().empty());
}

// A blank page fails with the warning; OK goes on with the next page, and the blank page is
// not in the score. An inked page without staff is named in its warning.
TEST_F(BatchTest, FailedPagesAreWarnedAboutAndRemoved) {
  const std::string blank = WritePage("dpi=300", "batch_blank.tif");
  const std::string page = WritePage("dpi=300 systems=2b", "batch_page.tif");
  const std::string ink = WritePage("dpi=300 speckles=2000", "batch_ink.tif");
  ui.Answer(kIdOk);
  ui.Answer(kIdOk);
  CFilePageList pages("Piano", {blank, page, ink});
  EXPECT_EQ(RecognizeFilesIntoParts(store, pages), 1);
  EXPECT_EQ(LayoutOf(header), (Layout{{{2}}}));
  ASSERT_EQ(ui.Messages().size(), 2u);
  // Each warning names its page and says why it failed. While pages follow, the user may end
  // the run there; the last page's warning only needs reading.
  EXPECT_EQ(ui.Messages()[0].text, "Nothing is printed on " + blank + ": the page is blank. It was not recognised.");
  EXPECT_EQ(ui.Messages()[0].caption, "WARNING");
  EXPECT_EQ(ui.Messages()[0].style & kMbButtonMask, kMbOkCancel);
  EXPECT_EQ(ui.Messages()[1].text, "No staff was found on " + ink + ". The page was not recognised.");
  EXPECT_EQ(ui.Messages()[1].style & kMbButtonMask, kMbOk);
  // Cancel at the warning ends the run: the part loses its pages (a score keeps its only
  // part), and the caller knows the user was told why.
  TearDown();
  SetUp();
  ui.Clear();
  ui.Answer(kIdCancel);
  CFilePageList again("Piano", {page, blank, page});
  EXPECT_EQ(RecognizeFilesIntoParts(store, again), kRunFailedAndTold);
  EXPECT_EQ(LayoutOf(header), (Layout{{}}));
  EXPECT_EQ(store->m_bUndoRecording, 1);
  // A run whose every page failed, told page by page, says so too.
  TearDown();
  SetUp();
  ui.Clear();
  CFilePageList none("Piano", {blank});
  EXPECT_EQ(RecognizeFilesIntoParts(store, none), kRunFailedAndTold);
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_EQ(ui.Messages()[0].style & kMbButtonMask, kMbOk);
}

// A page that cannot be had (damaged past its header, a file that is no image) fails as a page
// that is not recognised, whichever thread decodes it: its warning names it and says why, and
// OK goes on with the pages after it, Cancel ends the run. (The run had ended at the first
// such page without a word, the good pages after it not recognised.)
TEST_F(BatchTest, APageThatCannotBeHadIsNamedAndThePagesAfterItAreRecognised) {
  const std::string a = WritePage("dpi=300 systems=2b", "batch_a.tif");
  const std::string c = WritePage("dpi=300 systems=1n", "batch_c.tif");
  // A copy of the first page that opens and counts its page, which then fails to decode.
  const std::string damaged = WriteUndecodableCopy(a, "batch_damaged.tif");
  ASSERT_FALSE(damaged.empty());
  const std::string text = (fs::temp_directory_path() / "batch_text.tif").string();
  std::ofstream(text) << "words, not a page";
  for (const int jobs : {1, 4}) {
    SCOPED_TRACE(jobs);
    TearDown();
    SetUp();
    ui.Clear();
    ui.Answer(kIdOk);
    ui.Answer(kIdOk);
    CFilePageList pages("Piano", {a, damaged, text, c});
    EXPECT_EQ(RecognizeFilesIntoParts(store, pages, nullptr, jobs), 2);
    EXPECT_EQ(LayoutOf(header), (Layout{{{2}, {1}}}));
    ASSERT_EQ(ui.Messages().size(), 2u);
    EXPECT_EQ(ui.Messages()[0].text, "Recognition failed for this page: " + damaged + ".\n\nPage 1 is damaged.");
    EXPECT_EQ(ui.Messages()[0].style & kMbButtonMask, kMbOkCancel);
    EXPECT_EQ(ui.Messages()[1].text,
              "Recognition failed for this page: " + text + ".\n\nIt is not a BMP or TIFF image file.");

    // Cancel at the first warning ends the run with nothing of the part.
    TearDown();
    SetUp();
    ui.Clear();
    ui.Answer(kIdCancel);
    CFilePageList stopped("Piano", {a, damaged, c});
    EXPECT_EQ(RecognizeFilesIntoParts(store, stopped, nullptr, jobs), kRunFailedAndTold);
    EXPECT_EQ(LayoutOf(header), (Layout{{}}));
    EXPECT_EQ(ui.Messages().size(), 1u);
  }
  // Asked for its pages one by one (decoded at once), the list ends at the damaged page and
  // says why.
  CFilePageList pages("Piano", {a, damaged, c});
  RecognitionJob job{};
  ASSERT_EQ(pages.GetRecognitionPage(&job, kPageListFirst), kPageListGroup);
  ASSERT_EQ(pages.GetRecognitionPage(&job, kPageListNext), kPageListPage);
  EXPECT_NE(job.pDibHeader, nullptr);
  EXPECT_EQ(pages.GetRecognitionPage(&job, kPageListNext), kPageListEnd);
  EXPECT_EQ(pages.Failure(), damaged + ": page 1 is damaged");
}

// Cancelling in the progress display ends the run but keeps the pages recognised so far: the
// part being filled keeps its first page; cancelled before its first page, it goes.
TEST_F(BatchTest, CancellingInTheMiddleKeepsThePagesRecognisedSoFar) {
  ASSERT_TRUE(InsertPart(store, header, 0, "Earlier", "E"));
  const Layout before = LayoutOf(header);
  const std::string a = WritePage("dpi=300 systems=2b", "batch_a.tif");
  const std::string b = WritePage("dpi=300 systems=2b", "batch_b.tif");
  ui.CancelProgressAtText("batch_b.tif");
  CFilePageList pages("Piano", {a, b});
  EXPECT_EQ(RecognizeFilesIntoParts(store, pages), -1);
  Layout kept = LayoutOf(header);
  ASSERT_EQ(kept.size(), before.size() + 1);
  EXPECT_EQ(kept.back().size(), 1u) << "the first page stays";
  kept.pop_back();
  EXPECT_EQ(kept, before);
  EXPECT_EQ(store->m_bUndoEnabled, 1);
}

TEST_F(BatchTest, CancellingBeforeThePartsFirstPageLeavesTheScoreAsItWas) {
  ASSERT_TRUE(InsertPart(store, header, 0, "Earlier", "E"));
  const Layout before = LayoutOf(header);
  const std::string a = WritePage("dpi=300 systems=2b", "batch_a.tif");
  ui.CancelProgressAtText("batch_a.tif");
  CFilePageList pages("Piano", {a});
  EXPECT_EQ(RecognizeFilesIntoParts(store, pages), -1);
  EXPECT_EQ(LayoutOf(header), before);
}

// A score of 32 parts takes no further part: the run stops with its message and nothing goes
// into the last part.
TEST_F(BatchTest, AThirtyThirdPartStopsTheRun) {
  for (int i = 0; i < kMaxScoreParts; ++i) ASSERT_TRUE(InsertPart(store, header, 0x7FFF, "P", "P"));
  const Layout before = LayoutOf(header);
  const std::string a = WritePage("dpi=300 systems=2b", "batch_a.tif");
  CFilePageList pages("Piano", {a});
  EXPECT_EQ(RecognizeFilesIntoParts(store, pages), -1);
  EXPECT_EQ(LayoutOf(header), before);
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_NE(ui.Messages()[0].text.find("32"), std::string::npos);
}

// The pages of a file list with the option Text on in a language, looking for the
// dictionaries in the given folders.
class TextPageList final : public IRecognitionPageList {
 public:
  TextPageList(std::vector<std::string> files, int language, std::vector<std::string> folders)
      : m_files("Piano", std::move(files)),
        m_language(language),
        m_folders(std::make_shared<const std::vector<std::string>>(std::move(folders))) {}
  int GetRecognitionPage(RecognitionJob* job, int n) override {
    const int r = m_files.GetRecognitionPage(job, n);
    if (r == kPageListPage) {
      if (m_onPage) m_onPage(m_handedOut);
      ++m_handedOut;
      job->recognizeText = 1;
      job->textLanguage = m_language;
      job->dictionaryFolders = m_folders;
    }
    return r;
  }
  // Runs as each page is handed out, with the number of pages handed out before it.
  void OnPage(std::function<void(int)> onPage) { m_onPage = std::move(onPage); }

 private:
  CFilePageList m_files;
  int m_language;
  std::shared_ptr<const std::vector<std::string>> m_folders;
  std::function<void(int)> m_onPage;
  int m_handedOut = 0;
};

// A dictionary that cannot be read is told to the user once a run, with the file it looked
// for, and the pages are recognised all the same; a dictionary found, or no language, says
// nothing.
TEST_F(BatchTest, AMissingDictionaryIsToldOnceAndThePagesAreRecognised) {
  const std::string a = WritePage("dpi=300 systems=2b", "batch_a.tif");
  const std::string b = WritePage("dpi=300 systems=2b", "batch_b.tif");
  const std::string nowhere = (fs::temp_directory_path() / "no_dictionaries_here").string();
  TextPageList missing({a, b}, 2, {nowhere});
  EXPECT_EQ(RecognizeFilesIntoParts(store, missing), 2);
  EXPECT_EQ(LayoutOf(header), (Layout{{{2}, {2}}}));
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_EQ(ui.Messages()[0].caption, "WARNING");
  EXPECT_NE(ui.Messages()[0].text.find(nowhere + "/french.wdc"), std::string::npos) << ui.Messages()[0].text;
  EXPECT_NE(ui.Messages()[0].text.find("without it"), std::string::npos) << ui.Messages()[0].text;

  struct Case {
    int language;
    std::vector<std::string> folders;
  };
  for (const Case& c : {Case{1, textocr::DictionaryFolders()}, Case{0, {nowhere}}}) {
    TearDown();
    SetUp();
    ui.Clear();
    TextPageList pages({a}, c.language, c.folders);
    EXPECT_EQ(RecognizeFilesIntoParts(store, pages), 1) << c.language;
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{}) << c.language;
  }
}

// A run reads each dictionary once, when its first page is handed out, and every page reads
// with it: a dictionary file that goes away after that is not missed by the later pages,
// whether the pages are recognised one after the other or at once.
TEST_F(BatchTest, ARunReadsItsDictionaryOnceForAllItsPages) {
  const std::string a = WritePage("dpi=300 systems=2b", "batch_a.tif");
  const std::string b = WritePage("dpi=300 systems=2b", "batch_b.tif");
  const fs::path folder = fs::temp_directory_path() / "batch_run_dictionary";
  std::string source;
  for (const std::string& f : textocr::DictionaryFolders())
    if (fs::exists(fs::path(f) / "english.wdc")) source = f;
  ASSERT_FALSE(source.empty()) << "no English dictionary built";
  for (const int jobs : {1, 2}) {
    TearDown();
    SetUp();
    ui.Clear();
    fs::create_directories(folder);
    fs::copy_file(fs::path(source) / "english.wdc", folder / "english.wdc", fs::copy_options::overwrite_existing);
    TextPageList pages({a, b, a}, 1, {folder.string()});
    pages.OnPage([&](int before) {
      if (before == 1) fs::remove(folder / "english.wdc");
    });
    EXPECT_EQ(RecognizeFilesIntoParts(store, pages, nullptr, jobs), 3) << jobs;
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{}) << jobs;
  }
  fs::remove_all(folder);
}

// Two threads analysing the same page at once find what one finds alone.
TEST(ConcurrentPages, TheSamePageAnalysedInTwoThreadsGivesTheSameTables) {
  const TestPage page = MakeTestPage("dpi=300 systems=2b,4k,2b notes=4 bars=d,re measures=4 speckles=200");
  RecognitionJob job{};
  job.pDibHeader = page.dib.data();
  auto tables = [&](CPageRecognizer& r) {
    auto staves = std::make_unique<StavesTable>(*r.m_Page.m_pStavesTable);
    staves->pCurrent = nullptr;  // points into its own table
    std::string out(reinterpret_cast<const char*>(staves.get()), sizeof(StavesTable));
    out.append(reinterpret_cast<const char*>(r.m_Page.m_pBarlineTable), sizeof(BarlineTable));
    out.append(reinterpret_cast<const char*>(r.m_Page.m_pSpaceBarlineTable), sizeof(BarlineTable));
    return out;
  };
  CPageRecognizer alone;
  ASSERT_EQ(AnalysePage(alone, job, 1), 1);
  ASSERT_GT(alone.m_Page.m_pStavesTable->staffCount, 0);
  const std::string expected = tables(alone);
  CPageRecognizer one, two;
  int r1 = 0, r2 = 0;
  std::thread t1([&] { r1 = AnalysePage(one, job, 1); });
  std::thread t2([&] { r2 = AnalysePage(two, job, 1); });
  t1.join();
  t2.join();
  ASSERT_EQ(r1, 1);
  ASSERT_EQ(r2, 1);
  EXPECT_TRUE(tables(one) == expected);
  EXPECT_TRUE(tables(two) == expected);
}

// The options of the job reach the page being analysed: bow marks are sought, flags counted the
// hymnal way and the first beam thickness raised only when the settings ask for them, page by
// page.
TEST(PageOptions, BowingsHymnalFontsAndHeavyBeamsFollowTheSettings) {
  const TestPage page = MakeTestPage("dpi=300 systems=2b notes=4 measures=2");
  struct Case {
    uint16_t options;
    uint8_t heavyBeams;  // the settings block's Heavy beams byte
    bool bowings, hymnal;
  } cases[] = {
      {0, 0, false, false},
      {kRecogBowings, 0, true, false},
      {kRecogHymnalFonts, 1, false, true},
      {uint16_t(kRecogBowings | kRecogHymnalFonts), 0, true, true},
      {0, 1, false, false},
      {0, 0, false, false},  // the same recognizer again: nothing is left from the page before
  };
  CPageRecognizer recognizer;
  for (const Case& c : cases) {
    uint8_t block[kRecogHeavyBeams + 2] = {};
    SetRecogOptionWord(block, c.options);
    block[kRecogHeavyBeams] = c.heavyBeams;
    RecognitionJob job{};
    ApplyRecogSettings(block, &job);
    job.pDibHeader = page.dib.data();
    ASSERT_EQ(AnalysePage(recognizer, job, 1), 1);
    EXPECT_EQ(recognizer.m_Page.m_bBowings, c.bowings) << c.options;
    EXPECT_EQ(recognizer.m_Page.m_bHymnalFonts, c.hymnal) << c.options;
    EXPECT_EQ(recognizer.m_Page.m_bHeavyBeams, c.heavyBeams != 0) << int(c.heavyBeams);
  }
}

// The command-line front end on the engraved pages: a VEZ score that opens with every system
// and staff of the pages and the barlines recognition wrote.
TEST(RecognizeTool, EngravedPagesIntoAScoreThatOpens) {
  const std::string dir = std::string(VUVOZE_TEST_DATA_DIR) + "/engraved/";
  const std::string out = (fs::temp_directory_path() / "engraved.vez").string();
  std::vector<std::vector<int>> expected;  // per page, the staves of each system
  for (const char* name : {"choir", "melody", "piano"}) {
    std::ifstream in(dir + name + ".txt");
    auto& systems = expected.emplace_back();
    for (std::string line; std::getline(in, line);) {
      std::istringstream words(line);
      std::string kind;
      int first = 0, count = 0;
      if (words >> kind >> first >> count && kind == "system") systems.push_back(count);
    }
  }
  recognize::Options options;
  std::string error;
  ASSERT_TRUE(recognize::ParseArguments(
      {"--part", "Engraved", "-o", out, dir + "choir.tif", dir + "melody.tif", dir + "piano.tif"}, options, &error))
      << error;
  std::ostringstream err;
  ASSERT_EQ(recognize::Run(options, err), 0) << err.str();
  EXPECT_NE(err.str().find("Recognition of file:"), std::string::npos) << err.str();

  CScoreStore* store = CreateScoreStore();
  {
    CScoreContext context(store, nullptr);
    DrumTrackList drums;
    ScriptedUi ui;
    ScopedUserInterface scoped{ui};
    ASSERT_TRUE(LoadVEZ(context, drums, out)) << (ui.Messages().empty() ? "" : ui.Messages()[0].text);
    ScoreHeader* header = context.m_pHeader;
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(LayoutOf(header), (Layout{expected}));
    EXPECT_GT(BarlineRecords(header), 0);
    // Its voices play as a score recognised in the program does: at the default volume, on
    // a channel of their own.
    LeaveToHeader(header, kEditRow);
    ASSERT_TRUE(GoToPart(header, kEditRow, 0));
    VoiceInfo voice;
    ASSERT_TRUE(GetVoiceInfo(header, kEditRow, 0, 0, &voice));
    EXPECT_EQ(voice.volume, kDefaultVoiceVolume);
    EXPECT_NE(voice.channel, kUnassigned);
    // The piano page's grand staves keep their braces: the first staff of each system opens
    // a brace and the second closes it, in the list the score is drawn with.
    constexpr uint16_t kBraceMember = 0x100, kBraceFirst = 0x200, kBraceLast = 0x400;
    LeaveToHeader(header, 3);
    ASSERT_TRUE(GoToPart(header, 3, 0) && GoToPage(header, 3, 2));
    int braced = 0;
    for (int s = 0; GoToSystem(header, 3, s); ++s) {
      const StaffList* list = GetStaffList(header, 3);
      ASSERT_NE(list, nullptr);
      ASSERT_EQ(list->m_nCount, 2) << "system " << s;
      EXPECT_EQ(list->m_aEntry[0].m_wGroups & (kBraceMember | kBraceFirst | kBraceLast), kBraceMember | kBraceFirst)
          << "system " << s;
      EXPECT_EQ(list->m_aEntry[1].m_wGroups & (kBraceMember | kBraceFirst | kBraceLast), kBraceMember | kBraceLast)
          << "system " << s;
      ++braced;
      LeaveSystem(header, 3);
    }
    EXPECT_EQ(braced, int(expected[2].size()));
    LeaveToHeader(header, 3);
    // The chords are saved laid out: measuring them again, as the program does while it
    // recognises, changes no byte of the score.
    std::string saved, again;
    ASSERT_TRUE(EncodeVEZ(context, drums, saved));
    ASSERT_GT(LayoutScoreChords(context, kChordModeMeasureOnly), 0);
    ASSERT_TRUE(EncodeVEZ(context, drums, again));
    EXPECT_TRUE(saved == again) << "the recognised score was saved without its layout";
  }
  DestroyScoreStore(store);
}

// What the command line's options turn on and off.
TEST(RecognizeTool, CommandLineOptions) {
  struct Case {
    std::vector<std::string> args;
    int fretboard;
    bool cleanUp;
    uint16_t bits;
    int dpi;
  } cases[] = {
      {{"-o", "x.vez", "p.tif"}, -1, true, 0, 0},
      {{"--fretboard", "6", "-o", "x.vez", "p.tif"}, 6, true, 0, 0},
      {{"--no-clean-up", "--endings", "-o", "x.vez", "p.tif"}, -1, false, kRecogEndings, 0},
      {{"--dpi", "300", "-o", "x.vez", "p.tif"}, -1, true, 0, 300},
  };
  for (const Case& c : cases) {
    recognize::Options options;
    std::string error;
    ASSERT_TRUE(recognize::ParseArguments(c.args, options, &error)) << error;
    EXPECT_EQ(options.fretboardStrings, c.fretboard) << c.args[0];
    EXPECT_EQ(options.cleanUp, c.cleanUp) << c.args[0];
    EXPECT_EQ(options.optionBits, c.bits) << c.args[0];
    EXPECT_EQ(options.dpi, c.dpi) << c.args[0];
  }
}

// What the command line refuses.
TEST(RecognizeTool, CommandLineErrors) {
  struct Case {
    std::vector<std::string> args;
    const char* error;
  } cases[] = {
      {{"page.tif"}, "no output score (-o SCORE.vez)"},
      {{"-o", "x.vez"}, "no page images"},
      {{"-o"}, "-o needs a value"},
      {{"--part", "", "-o", "x.vez", "p.tif"}, "the part needs a name"},
      {{"--speed", "-o", "x.vez", "p.tif"}, "unknown option --speed"},
      {{"--jobs", "0", "-o", "x.vez", "p.tif"}, "--jobs needs a number from 1 to 256"},
      {{"--jobs", "4x", "-o", "x.vez", "p.tif"}, "--jobs needs a number from 1 to 256"},
      {{"-o", "x.vez", "p.tif", "--jobs"}, "--jobs needs a value"},
      {{"--dpi", "72", "-o", "x.vez", "p.tif"},
       "--dpi needs the resolution the pages were scanned at, from 100 to 1200"},
      {{"--dpi", "3oo", "-o", "x.vez", "p.tif"},
       "--dpi needs the resolution the pages were scanned at, from 100 to 1200"},
      {{"-o", "x.vez", "p.tif", "--dpi"}, "--dpi needs the resolution the pages were scanned at, from 100 to 1200"},
  };
  for (const Case& c : cases) {
    recognize::Options options;
    std::string error;
    EXPECT_FALSE(recognize::ParseArguments(c.args, options, &error));
    EXPECT_EQ(error, c.error);
  }
  // A page that cannot be read: exit status 1 with the file named.
  recognize::Options options;
  options.output = (fs::temp_directory_path() / "none.vez").string();
  options.pages = {"/nonexistent/page.tif"};
  std::ostringstream err;
  EXPECT_EQ(recognize::Run(options, err), 1);
  EXPECT_NE(err.str().find("/nonexistent/page.tif"), std::string::npos) << err.str();
  EXPECT_FALSE(fs::exists(options.output));
}

// Pages of a small blank page in a TIFF file.
void WriteBlankPages(const fs::path& path, int pages) {
  std::vector<ImagePtr> images;
  std::vector<const EngineImage*> list;
  for (int i = 0; i < pages; ++i) {
    images.push_back(NewImage());
    ASSERT_EQ(ImgInit(images.back().get(), 40, 60, kPixBilevel), kImgOk);
    list.push_back(images.back().get());
  }
  ASSERT_EQ(SaveImages(path, list, kFormatTiffG4), kImgOk);
}

TEST(RecognizeTool, MorePagesThanAPartHoldsAreRefusedBeforeAnyIsRecognised) {
  // Before, all 64 pages that fit were recognised, then the run failed with "Recognition
  // failed for this page" and no score.
  const fs::path dir = MakeTempDir("many-pages");
  WriteBlankPages(dir / "first.tif", 40);
  WriteBlankPages(dir / "second.tif", 25);
  recognize::Options options;
  options.output = (dir / "score.vez").string();
  options.pages = {(dir / "first.tif").string(), (dir / "second.tif").string()};
  std::ostringstream err;
  EXPECT_EQ(recognize::Run(options, err), 1);
  EXPECT_EQ(err.str(),
            "vuvoze_recognize: the files hold 65 pages, but a part holds at most 64; give the pages of one part at a "
            "time\n");
  EXPECT_FALSE(fs::exists(options.output));
}

TEST(RecognizeTool, AnOutputOrAPageThatCannotBeHadIsReportedWithItsReasonBeforeRecognition) {
  // Before, these ended with exit status 1 and no reason, some after every page was
  // recognised.
  const fs::path dir = MakeTempDir("reasons");
  WriteBlankPages(dir / "page.tif", 1);
  fs::create_directory(dir / "folder");
  std::ofstream(dir / "text.tif") << "not an image";
  const std::string page = (dir / "page.tif").string();
  const std::string kNoPage = "\nvuvoze_recognize: no page image can be read; no score written";
  struct Case {
    std::string output;
    std::vector<std::string> pages;
    std::string message;
  };
  const std::vector<Case> cases = {
      {(dir / "missing" / "s.vez").string(),
       {page},
       "cannot write " + (dir / "missing" / "s.vez").string() + ": No such file or directory"},
      {(dir / "folder").string(), {page}, "cannot write " + (dir / "folder").string() + ": it is a folder"},
      {(dir / "s.vez").string(),
       {(dir / "none.tif").string()},
       "cannot read the page image " + (dir / "none.tif").string() + ": No such file or directory" + kNoPage},
      {(dir / "s.vez").string(),
       {(dir / "folder").string()},
       "cannot read the page image " + (dir / "folder").string() + ": Is a directory" + kNoPage},
      {(dir / "s.vez").string(),
       {(dir / "text.tif").string(), (dir / "none.tif").string()},
       "cannot read the page image " + (dir / "text.tif").string() + ": it is not a BMP or TIFF image file" +
           "\nvuvoze_recognize: cannot read the page image " + (dir / "none.tif").string() +
           ": No such file or directory" + kNoPage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    recognize::Options options;
    options.output = c.output;
    options.pages = c.pages;
    std::ostringstream err;
    EXPECT_EQ(recognize::Run(options, err), 1);
    EXPECT_EQ(err.str(), "vuvoze_recognize: " + c.message + "\n");
  }
  EXPECT_FALSE(fs::exists(dir / "s.vez"));
}

// A good page among a damaged page and a file that is no image: the good page makes the score,
// each bad one is named with its reason, and the exit status says that pages were left out.
// (The tool had refused the whole run at the first file it could not read.)
TEST(RecognizeTool, TheGoodPagesAreRecognisedAndTheBadOnesNamed) {
  const fs::path dir = MakeTempDir("bad-pages");
  const pagegen::Page drawn = pagegen::MakePage(pagegen::ParseRecipe("dpi=300 systems=2b,2b measures=3"));
  const fs::path good = dir / "good.tif", text = dir / "notes.tif";
  ASSERT_EQ(SaveImageFile(good, drawn.image.get(), kFormatTiffG4), 0);
  const std::string damaged = WriteUndecodableCopy(good.string(), "tool_damaged.tif");
  ASSERT_FALSE(damaged.empty());
  std::ofstream(text) << "not an image";
  recognize::Options options;
  options.output = (dir / "score.vez").string();
  options.pages = {text.string(), good.string(), damaged};
  std::ostringstream err;
  EXPECT_EQ(recognize::Run(options, err), 1);
  const std::string said = err.str();
  EXPECT_NE(said.find("cannot read the page image " + text.string() + ": it is not a BMP or TIFF image file\n"),
            std::string::npos)
      << said;
  EXPECT_NE(said.find("Recognition failed for this page: " + damaged + ".\n\nPage 1 is damaged.\n"), std::string::npos)
      << said;
  EXPECT_NE(said.find("1 page recognised into " + options.output + "; 2 pages were not recognised (named above)\n"),
            std::string::npos)
      << said;
  // The score holds the good page.
  CScoreStore* store = CreateScoreStore();
  {
    CScoreContext context(store, nullptr);
    DrumTrackList drums;
    ScriptedUi ui;
    ScopedUserInterface scoped{ui};
    ASSERT_TRUE(LoadVEZ(context, drums, options.output));
    EXPECT_EQ(LayoutOf(context.m_pHeader), (Layout{{{2, 2}}}));
  }
  DestroyScoreStore(store);
}

// A page whose file says it has a resolution that cannot be right for a page of music (a page
// scanned at 300 dpi tagged 72, as some programs write) is refused before any page is
// recognised, naming the page and --dpi; with --dpi it is recognised at that resolution, as a
// page tagged so. (It had been recognised at 72 dpi into wrong notes, "1 page recognised".)
TEST(RecognizeTool, APageWhoseResolutionCannotBeRightIsRefusedOrTakenAtTheGivenDpi) {
  const fs::path dir = MakeTempDir("resolution");
  const pagegen::Page drawn = pagegen::MakePage(pagegen::ParseRecipe("dpi=300 systems=2b,2b measures=3"));
  const fs::path right = dir / "right.tif", tagged = dir / "tagged72.tif", fine = dir / "fine.tif";
  ASSERT_EQ(SaveImageFile(right, drawn.image.get(), kFormatTiffG4), 0);
  ImgSetXDpi(drawn.image.get(), 72);
  ImgSetYDpi(drawn.image.get(), 72);
  ASSERT_EQ(SaveImageFile(tagged, drawn.image.get(), kFormatTiffG4), 0);
  WriteBlankPages(fine, 1);
  auto run = [&](std::vector<std::string> pages, int dpi, const fs::path& output, std::string* messages) {
    recognize::Options options;
    options.output = output.string();
    options.pages = std::move(pages);
    options.dpi = dpi;
    options.jobs = 1;
    std::ostringstream err;
    const int status = recognize::Run(options, err);
    *messages = err.str();
    return status;
  };
  std::string messages;
  // Refused, even behind a page that is right.
  EXPECT_EQ(run({fine.string(), tagged.string()}, 0, dir / "refused.vez", &messages), 1);
  EXPECT_EQ(messages, "vuvoze_recognize: page 1 of " + tagged.string() +
                          " says it has 72 x 72 dpi, which cannot be right for a page of music (100 to 1200 dpi are "
                          "taken); give the resolution it was scanned at with --dpi\n");
  EXPECT_FALSE(fs::exists(dir / "refused.vez"));
  // Taken at 300 dpi: the score of the page tagged right, byte for byte in its music.
  ASSERT_EQ(run({tagged.string()}, 300, dir / "given.vez", &messages), 0) << messages;
  ASSERT_EQ(run({right.string()}, 0, dir / "right.vez", &messages), 0) << messages;
  ASSERT_EQ(run({right.string()}, 150, dir / "ignored.vez", &messages), 0) << messages;
  std::string given, expected, ignored;
  for (auto [file, bytes] :
       {std::pair{dir / "given.vez", &given}, {dir / "right.vez", &expected}, {dir / "ignored.vez", &ignored}}) {
    CScoreStore* store = CreateScoreStore();
    ASSERT_NE(store, nullptr);
    {
      CScoreContext context(store, nullptr);
      DrumTrackList drums;
      ScriptedUi ui;
      ScopedUserInterface scoped{ui};
      ASSERT_TRUE(LoadVEZ(context, drums, file.string())) << file;
      ScoreHeader* header = context.m_pHeader;
      ASSERT_NE(header, nullptr);
      EXPECT_EQ(LayoutOf(header), (Layout{{{2, 2}}})) << file;
      *bytes = StaffRecordBytes(header);
    }
    DestroyScoreStore(store);
  }
  EXPECT_EQ(given, expected);
  EXPECT_EQ(ignored, expected) << "--dpi changed a page whose own resolution is right";
}

// A third voice that shares its columns with two others is kept from the first run, whatever
// the options' rerun mark says: the part's stem limit takes every stem a column can hold, so no
// stem is refused and the score document has nothing to ask.
TEST_F(BatchTest, AThirdVoiceIsKeptFromTheFirstRun) {
  const std::string page = JoinPath(VUVOZE_TEST_DATA_DIR, "engraved/three_voices.tif");
  std::array<uint8_t, kVezDocSettingsBytes> settings{};
  std::memcpy(settings.data(), DefaultVezDocSettings(), settings.size());
  settings[kRecogRerunMark] = 0;
  CFilePageList pages("Trio", {page});
  pages.SetSettings(settings.data());
  ASSERT_EQ(RecognizeFilesIntoParts(store, pages), 1);
  EXPECT_EQ(MostStemsInAColumn(header), 3);
  ScorePart* part = Part(0);
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(part->m_aSettingBytes[1], 4) << "the stem limit, no stem refused";
}

}  // namespace
}  // namespace vuvoze::test
