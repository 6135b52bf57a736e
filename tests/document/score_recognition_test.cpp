// A score made from recognised pages: the pages chosen and grouped into parts become a score
// of those parts, pages, systems and staves; a cancelled choice or a recognition cancelled on
// its first page leaves no score, one cancelled later opens with the pages recognised; a file already chosen is
// recognised as one part; more pages recognised into an open score add parts; the passes run after recognition.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <utility>

#include "convert/score_midi_service.h"
#include "document/emf_doc.h"
#include "document/recognition_passes.h"
#include "document/recognized_score.h"
#include "document/score_doc_services.h"
#include "editor/guitar_chord.h"
#include "editor/store_services.h"
#include "images/image_files.h"
#include "pagegen/pagegen.h"
#include "platform/core/progress.h"
#include "platform/core/resources.h"
#include "platform/core/ui.h"
#include "recognition/driver/batch_recognition.h"
#include "recognition/driver/file_page_list.h"
#include "recognition/driver/recog_options.h"
#include "recognition/driver/recog_page_list.h"
#include "recognition/driver/recognition_dialogs.h"
#include "recognize_tool.h"
#include "scoremidi/score_midi_api.h"
#include "store/program_options_fake.h"
#include "store/score_editor_bridge.h"
#include "store/staff_builder.h"
#include "store/staff_signatures.h"
#include "store/store.h"
#include "store/store_fixture.h"
#include "store/vez_doc_settings.h"
#include "structure/guitar_chord_lib.h"

namespace vuvoze::test {
namespace {

namespace fs = std::filesystem;

std::string WritePage(const std::string& recipe, const std::string& name) {
  const pagegen::Page page = pagegen::MakePage(pagegen::ParseRecipe(recipe));
  const fs::path path = fs::temp_directory_path() / name;
  EXPECT_EQ(SaveImageFile(path, page.image.get(), kFormatTiffG4), 0) << recipe;
  return path.string();
}

// Part names with, per page, the staves of each system.
struct PartLayout {
  std::string name;
  std::vector<std::vector<int>> pages;
  bool operator==(const PartLayout&) const = default;
};
std::ostream& operator<<(std::ostream& out, const PartLayout& p) {
  out << p.name << ":";
  for (const auto& page : p.pages) {
    out << " [";
    for (int s : page) out << s << " ";
    out << "]";
  }
  return out;
}

std::vector<PartLayout> LayoutOf(ScoreHeader* h) {
  std::vector<PartLayout> parts;
  LeaveToHeader(h, 3);
  for (int p = 0; GoToPart(h, 3, p); ++p) {
    PartLayout& part = parts.emplace_back();
    part.name = GetStoreCursor(h, 3)->m_pPart->m_szName;
    for (int g = 0; GoToPage(h, 3, g); ++g) {
      auto& systems = part.pages.emplace_back();
      for (int s = 0; GoToSystem(h, 3, s); ++s) {
        systems.push_back(GetStaffCount(h, 3));
        LeaveSystem(h, 3);
      }
      LeavePage(h, 3);
    }
    LeavePart(h, 3);
  }
  LeaveToHeader(h, 3);
  return parts;
}

class Shell : public IScoreDocShell {
 public:
  Shell() : m_previous(SetScoreDocShell(this)) {}
  ~Shell() override { SetScoreDocShell(m_previous); }
  uint32_t GetAppFlags() override { return flags; }
  void ClearAppFlags(uint32_t bits) override { flags &= ~bits; }
  std::string TakeRecognitionFile() override { return std::exchange(chosenFile, std::string()); }
  uint32_t flags = 0;
  std::string chosenFile;

 private:
  IScoreDocShell* m_previous;
};

// The user's choice in the page dialogs: groups of files, each group a part.
class Dialogs : public IRecognitionDialogs {
 public:
  Dialogs() : m_previous(g_RecognitionDialogs.Install(this)) {}
  ~Dialogs() override { g_RecognitionDialogs.Install(m_previous); }
  bool RunBeginRecognition(CRecogPageList& list) override {
    ++beginRuns;
    if (!answer) return false;
    for (const auto& [name, files] : parts) {
      list.Append(std::make_unique<CRecogPageItem>(name, 0, std::make_unique<CRecogPageList>()));
      for (const std::string& f : files) list.Append(std::make_unique<CRecogPageItem>(f, 1));
    }
    return true;
  }
  bool RunRecognitionOptions() override {
    ++optionRuns;
    return answer;
  }
  void ShowPageInformation(const CPageImage&, const std::string& file, int page) override {
    informed.push_back(file + " " + std::to_string(page));
  }
  // The Unify after recognition question: what it was opened with, answered with unifyAnswer.
  int RunSystemReport(const SystemCounts& counts, bool* dontShow) override {
    reported.push_back(counts);
    *dontShow = reportDontShow;
    return reportResult;
  }
  std::vector<std::pair<std::string, std::vector<std::string>>> parts;
  bool answer = true;
  int beginRuns = 0, optionRuns = 0;
  std::vector<std::string> informed;
  std::vector<SystemCounts> reported;
  int reportResult = kReportCancelled;
  bool reportDontShow = false;

 private:
  IRecognitionDialogs* m_previous;
};

// The passes after recognition, in the order they ran.
class Passes : public IRecognitionPasses {
 public:
  bool SpellChordSymbols(CScoreContext&) override { return log("spell"), true; }
  void RunChordRepair(CScoreContext&) override { log("chords"); }
  void RunSignatureClear(CScoreContext&) override { log("signatures"); }
  void RunSystemEdgeSlurs(CScoreContext&) override { log("edge slurs"); }
  void RunSlurBeams(CScoreContext&) override { log("slur beams"); }
  void RunUnisonAccidentals(CScoreContext&) override { log("unisons"); }
  bool JoinVoices(CScoreContext&, int distance, int) override { return log("join " + std::to_string(distance)), true; }
  void PostProcessSlurs(CScoreContext&) override { log("slurs"); }
  void log(const std::string& s) { ran.push_back(s); }
  std::vector<std::string> ran;
};

// A score document whose recognitions are cleaned up by the given passes.
class RecognisedDoc : public CEMFDoc {
 public:
  explicit RecognisedDoc(IRecognitionPasses& passes) { SetRecognitionPasses(&passes); }
};

// Answers messages with their default button and records them; the progress display is
// cancelled at the first pump after its text names `cancelAt`.
class Ui final : public IUserInterface {
 public:
  Ui() : m_previous(SetUserInterface(this)) {}
  ~Ui() override { SetUserInterface(m_previous); }
  int MessageBox(const std::string& text, const std::string&, unsigned style) override {
    texts.push_back(text);
    return DefaultButton(style);
  }
  int CheckedMessageBox(const std::string& text, const std::string& c, const std::string&, unsigned style,
                        bool*) override {
    return MessageBox(text, c, style);
  }
  // The question with its own buttons: answered by `answer` (the default button when 0),
  // its check box ticked by `tick`.
  int LabelledMessageBox(const std::string& text, const std::string&, const std::string& checkText, unsigned style,
                         const Labels& labels, int, unsigned, bool* checked) override {
    texts.push_back(text);
    buttons.push_back(labels.first + "|" + labels.second + "|" + checkText);
    if (checked) *checked = tick;
    return answer ? answer : DefaultButton(style);
  }
  std::unique_ptr<IProgressDisplay> OpenProgress(const std::string&, bool) override {
    return std::make_unique<Display>(*this);
  }
  void WaitCursor(bool) override {}

  std::vector<std::string> texts, buttons;
  int answer = 0;
  bool tick = false;
  std::vector<std::string> progressTexts;
  std::string cancelAt;

 private:
  class Display final : public IProgressDisplay {
   public:
    explicit Display(Ui& ui) : m_ui(ui) {}
    void SetText(const std::string& text) override {
      m_ui.progressTexts.push_back(text);
      if (!m_ui.cancelAt.empty() && text.find(m_ui.cancelAt) != std::string::npos) m_cancel = true;
    }
    void SetBar(int, int, int) override {}
    bool Pump() override { return !(m_cancelled = m_cancelled || m_cancel); }
    bool Alive() const override { return !m_cancelled; }
    bool Cancelled() const override { return m_cancelled; }

   private:
    Ui& m_ui;
    bool m_cancel = false, m_cancelled = false;
  };
  IUserInterface* m_previous;
};

class ScoreRecognitionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::memcpy(m_settings, DefaultVezDocSettings(), sizeof m_settings);
    options.docSettings = m_settings;
    shell.flags = kSourceRecognition;
  }
  uint8_t m_settings[kVezDocSettingsBytes];
  FakeProgramOptions options{kShowDroppedVoicesQuestion};
  Ui ui;
  Shell shell;
  Dialogs dialogs;
  Passes passes;
};

TEST_F(ScoreRecognitionTest, TwoPagesInTwoPartsMakeAScoreOfThoseParts) {
  const std::string violin = WritePage("dpi=300 systems=1n,1n,1n", "violin.tif");
  const std::string piano = WritePage("dpi=300 systems=2k,2k", "piano.tif");
  dialogs.parts = {{"Violin", {violin}}, {"Piano", {piano}}};
  RecognisedDoc doc(passes);
  ASSERT_TRUE(doc.OnNewDocument());
  EXPECT_EQ(dialogs.beginRuns, 1);
  ScoreHeader* h = doc.GetEditorHeader();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(LayoutOf(h), (std::vector<PartLayout>{{"Violin", {{1, 1, 1}}}, {"Piano", {{2, 2}}}}));
  EXPECT_EQ(doc.GetTitle(), "Violin.vez");
  EXPECT_TRUE(doc.GetPathName().empty()) << "the first Save asks where the score goes";
  EXPECT_TRUE(doc.m_bHasPageImages);
  EXPECT_EQ(doc.m_pRecogPages, nullptr);
  EXPECT_EQ(shell.flags, 0u);
  EXPECT_TRUE(doc.GetScoreStore()->m_bUndoEnabled);
  EXPECT_TRUE(ui.texts.empty());
  // A page per part was recognised, each announced by its file.
  ASSERT_GE(ui.progressTexts.size(), 2u);
  EXPECT_NE(ui.progressTexts.front().find("violin.tif"), std::string::npos);
  // Its pages name the images they came from.
  LeaveToHeader(h, 3);
  ASSERT_TRUE(GoToPart(h, 3, 1) && GoToPage(h, 3, 0));
  EXPECT_EQ(fs::path(GetPageImageName(h, 3)).filename(), "piano.tif");
  LeaveToHeader(h, 3);
}

TEST_F(ScoreRecognitionTest, CancellingLeavesNoScore) {
  const std::string a = WritePage("dpi=300 systems=2b", "first.tif");
  const std::string b = WritePage("dpi=300 systems=2b", "second.tif");
  struct Case {
    const char* name;
    bool chooseAnswer;
    std::string cancelAt;
    bool failureMessage;
  } cases[] = {
      {"the page dialog cancelled", false, "", false},
      {"recognition cancelled on the first page", true, "first.tif", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui.texts.clear();
    ui.cancelAt = c.cancelAt;
    dialogs.answer = c.chooseAnswer;
    dialogs.parts = {{"One", {a}}, {"Two", {b}}};
    shell.flags = kSourceRecognition | 0x4;
    RecognisedDoc doc(passes);
    EXPECT_FALSE(doc.OnNewDocument());
    EXPECT_EQ(doc.GetScoreStore(), nullptr);
    EXPECT_EQ(doc.m_pRecogPages, nullptr);
    EXPECT_EQ(shell.flags, 0x4u);
    EXPECT_EQ(ui.texts, c.failureMessage ? std::vector<std::string>{LoadString(40)} : std::vector<std::string>{});
    EXPECT_TRUE(passes.ran.empty());
  }
}

// Recognition cancelled after some pages opens a score of the pages recognised so far: the
// part cancelled on its second page is finished (its staves, a piano's two) and cleaned up
// like any recognised part; a group cancelled before its first page goes. Into an open
// score, the pages recognised come as its new part.
TEST_F(ScoreRecognitionTest, CancellingAfterAPageKeepsThePagesRecognisedSoFar) {
  const std::string a = WritePage("dpi=300 systems=2b", "kept_a.tif");
  const std::string b = WritePage("dpi=300 systems=2b", "kept_b.tif");
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::vector<std::string>>> parts;
    bool intoOpenScore;
    std::vector<PartLayout> layout;
  } cases[] = {
      {"cancelled on the part's second page", {{"One", {a, b}}}, false, {{"One", {{2}}}}},
      {"cancelled on the next part's first page", {{"One", {a}}, {"Two", {b}}}, false, {{"One", {{2}}}}},
      {"into an open score", {{"More", {a, b}}}, true, {{"Open", {{2}}}, {"More", {{2}}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui.texts.clear();
    ui.cancelAt.clear();
    passes.ran.clear();
    shell.flags = kSourceRecognition;
    RecognisedDoc doc(passes);
    if (c.intoOpenScore) {
      dialogs.parts = {{"Open", {a}}};
      ASSERT_TRUE(doc.OnNewDocument());
      doc.SetModifiedFlag(false);
      passes.ran.clear();
      dialogs.parts = c.parts;
      ui.cancelAt = "kept_b.tif";
      EXPECT_TRUE(doc.RecognizeIntoScore());
    } else {
      dialogs.parts = c.parts;
      ui.cancelAt = "kept_b.tif";
      EXPECT_TRUE(doc.OnNewDocument());
    }
    ScoreHeader* h = doc.GetEditorHeader();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(LayoutOf(h), c.layout);
    EXPECT_TRUE(ui.texts.empty()) << "no failure to report";
    EXPECT_FALSE(passes.ran.empty()) << "cleaned up as a recognised score";
    EXPECT_TRUE(doc.IsModified());
    EXPECT_TRUE(doc.GetScoreStore()->m_bUndoEnabled);
    // The part the run was filling is finished: its staves and their instruments.
    LeaveToHeader(h, 3);
    ASSERT_TRUE(GoToPart(h, 3, int(c.layout.size()) - 1));
    const ScorePart& part = *GetStoreCursor(h, 3)->m_pPart;
    EXPECT_EQ(part.m_Staves.m_List.m_nCount, 2);
    EXPECT_EQ(part.m_Staves.m_aStaff[0].m_nInstrument, kInstrumentPianoRight);
    EXPECT_EQ(part.m_Staves.m_aStaff[1].m_nInstrument, kInstrumentPianoLeft);
    // A new score is finished whole: insertions realign again.
    if (!c.intoOpenScore) {
      EXPECT_EQ(part.m_bSwitches & 0x80, 0);
    }
    LeaveToHeader(h, 3);
  }
}

// A file already chosen (pages just scanned) is recognised as one part named after it, every
// page of it, after the options alone.
TEST_F(ScoreRecognitionTest, AFileAlreadyChosenBecomesOnePartOfAllItsPages) {
  const pagegen::Page one = pagegen::MakePage(pagegen::ParseRecipe("dpi=300 systems=1n,1n"));
  const pagegen::Page two = pagegen::MakePage(pagegen::ParseRecipe("dpi=300 systems=2b"));
  const fs::path path = fs::temp_directory_path() / "scanned.tif";
  const EngineImage* pages[] = {one.image.get(), two.image.get()};
  ASSERT_EQ(SaveImages(path, pages, kFormatTiffG4), 0);
  shell.chosenFile = path.string();
  RecognisedDoc doc(passes);
  ASSERT_TRUE(doc.OnNewDocument());
  EXPECT_EQ(dialogs.optionRuns, 1);
  EXPECT_EQ(dialogs.beginRuns, 0);
  EXPECT_TRUE(shell.chosenFile.empty()) << "used once";
  // The part's staff list comes from its largest system: one system of two staves.
  EXPECT_EQ(LayoutOf(doc.GetEditorHeader()), (std::vector<PartLayout>{{"scanned", {{1, 1}, {2}}}}));
}

// One page recognised by File > Recognize and by the recognize tool (whose run the batch
// benchmark times) makes the same score file, byte for byte: both run the same recognition
// steps and finish the score with the same function.
TEST_F(ScoreRecognitionTest, APageMakesTheSameScoreInTheProgramAndInTheRecognizeTool) {
  const std::string page = WritePage("dpi=300 systems=2b,1n notes=4 measures=2 bars=d seed=11", "same_score.tif");
  auto bytesOf = [](const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  const fs::path programFile = fs::temp_directory_path() / "same_score_program.vez";
  const fs::path toolFile = fs::temp_directory_path() / "same_score_tool.vez";
  {
    // The services the program installs at its start for every score.
    CScoreMidiService midi(&EditorStoreServices());
    IScoreMidi* previousMidi = SetScoreMidi(&midi);
    shell.chosenFile = page;
    {
      RecognisedDoc doc(passes);
      EXPECT_TRUE(doc.OnNewDocument());
      EXPECT_TRUE(doc.OnSaveDocument(programFile.string()));
    }
    SetScoreMidi(previousMidi);
  }
  recognize::Options options;
  options.partName = "same_score";
  options.pages = {page};
  options.output = toolFile.string();
  std::ostringstream err;
  ASSERT_EQ(recognize::Run(options, err), 0) << err.str();
  const std::string program = bytesOf(programFile), tool = bytesOf(toolFile);
  ASSERT_FALSE(program.empty());
  EXPECT_EQ(program.size(), tool.size());
  const auto differ = std::mismatch(program.begin(), program.end(), tool.begin(), tool.end());
  EXPECT_TRUE(program == tool) << "the program's score differs from the tool's at byte "
                               << (differ.first - program.begin());
}

// The passes after recognition run in their order; the join distance follows the Join Offset
// Voices choice and the recognised note-head width; the edge-slur pass needs two pages.
TEST_F(ScoreRecognitionTest, TheCleanUpRunsItsPassesByTheOptions) {
  const std::string a = WritePage("dpi=300 systems=1n", "clean_a.tif");
  const std::string b = WritePage("dpi=300 systems=1n", "clean_b.tif");
  struct Case {
    int join;
    std::vector<std::string> files;
    std::vector<std::string> ran;
  } cases[] = {
      {0, {a}, {"spell", "chords", "signatures", "slur beams", "unisons", "slurs"}},
      // Index 3 joins voices up to half a note-head width apart.
      {3, {a, b}, {"spell", "chords", "signatures", "join HALF", "edge slurs", "slur beams", "unisons", "slurs"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.join);
    passes.ran.clear();
    m_settings[kRecogJoinOffsetVoices] = uint8_t(c.join);
    dialogs.parts = {{"P", c.files}};
    shell.flags = kSourceRecognition;
    RecognisedDoc doc(passes);
    ASSERT_TRUE(doc.OnNewDocument());
    // The mean width of the note heads recognised, about a staff space (25 pixels at 300 dpi).
    EXPECT_GE(doc.m_nRecogDistance, 20);
    EXPECT_LE(doc.m_nRecogDistance, 30);
    std::vector<std::string> ran = c.ran;
    for (std::string& pass : ran)
      if (pass == "join HALF") pass = "join " + std::to_string(doc.m_nRecogDistance / 2);
    EXPECT_EQ(passes.ran, ran);
  }
}

// More pages recognised into an open score come as new parts; a cancelled choice changes
// nothing.
TEST_F(ScoreRecognitionTest, RecognisingIntoAnOpenScoreAddsItsParts) {
  const std::string a = WritePage("dpi=300 systems=1n", "open_a.tif");
  const std::string b = WritePage("dpi=300 systems=2b", "open_b.tif");
  dialogs.parts = {{"First", {a}}};
  RecognisedDoc doc(passes);
  ASSERT_TRUE(doc.OnNewDocument());
  dialogs.parts = {{"Second", {b}}};
  dialogs.answer = false;
  EXPECT_FALSE(doc.RecognizeIntoScore());
  EXPECT_EQ(LayoutOf(doc.GetEditorHeader()).size(), 1u);
  dialogs.answer = true;
  ASSERT_TRUE(doc.RecognizeIntoScore());
  EXPECT_EQ(LayoutOf(doc.GetEditorHeader()), (std::vector<PartLayout>{{"First", {{1}}}, {"Second", {{2}}}}));
  EXPECT_EQ(doc.m_pRecogPages, nullptr);
}

// A page's image moved beside the score is found there: the finding alone changes nothing,
// fixing stores the new place and marks the score modified; an image found nowhere fails the
// check, and pages that name no image pass it.
TEST_F(ScoreRecognitionTest, PageImagesAreFoundAgainBesideTheScore) {
  const fs::path scans = fs::temp_directory_path() / "scans";
  const fs::path scores = fs::temp_directory_path() / "scores";
  fs::create_directories(scans);
  fs::create_directories(scores);
  const pagegen::Page made = pagegen::MakePage(pagegen::ParseRecipe("dpi=300 systems=1n"));
  const fs::path image = scans / "Moved.tif";
  const EngineImage* pages[] = {made.image.get()};
  ASSERT_EQ(SaveImages(image, pages, kFormatTiffG4), 0);
  dialogs.parts = {{"P", {image.string()}}};
  RecognisedDoc doc(passes);
  ASSERT_TRUE(doc.OnNewDocument());
  ASSERT_TRUE(doc.DoSave((scores / "moved.vez").string(), true));
  ScoreHeader* h = doc.GetEditorHeader();
  LeaveToHeader(h, 3);
  ASSERT_TRUE(GoToPart(h, 3, 0) && GoToPage(h, 3, 0));
  EXPECT_EQ(std::string(GetPageImageName(h, 3)), image.string());
  EXPECT_TRUE(doc.ResolvePageImagePath(3));

  fs::rename(image, scores / "Moved.tif");
  EXPECT_TRUE(doc.ResolvePageImagePath(3));
  EXPECT_EQ(std::string(GetPageImageName(h, 3)), image.string()) << "finding changes nothing";
  EXPECT_FALSE(doc.IsModified());
  std::vector<CEMFDoc::PageImageEntry> entries;
  EXPECT_EQ(doc.CollectPageImages(entries), 1);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].pagesInFile, 1);
  EXPECT_EQ(entries[0].imageNumber, 1);
  EXPECT_TRUE(doc.CheckImageAssociations());
  EXPECT_EQ(std::string(GetPageImageName(h, 3)), (scores / "Moved.tif").string());
  EXPECT_TRUE(doc.IsModified());
  EXPECT_EQ(GetCursorDepth(h, 3), kDepthPage) << "row 3 is put back";

  fs::remove(scores / "Moved.tif");
  EXPECT_FALSE(doc.ResolvePageImagePath(3));
  EXPECT_FALSE(doc.CheckImageAssociations());
  GetPageImageName(h, 3)[0] = '\0';
  EXPECT_TRUE(doc.CheckImageAssociations()) << "a page without an image passes";
  LeaveToHeader(h, 3);
}

// A recognised score's parts get their flag byte (its dropped-voices bit kept) and lose the
// selection bit of their switches; a score whose first staff starts in 4/2 has its tempo
// halved toward zero, any other keeps it.
TEST_F(ScoreRecognitionTest, ARecognisedScoreIsMarkedAndAFourTwoTempoHalved) {
  const std::string a = WritePage("dpi=300 systems=1n", "marked.tif");
  dialogs.parts = {{"P", {a}}, {"Q", {a}}};
  RecognisedDoc doc(passes);
  ASSERT_TRUE(doc.OnNewDocument());
  ScoreHeader* h = doc.GetEditorHeader();
  LeaveToHeader(h, 3);
  for (int p = 0; p < 2; ++p) {
    ASSERT_TRUE(GoToPart(h, 3, p));
    const ScorePart& part = *GetStoreCursor(h, 3)->m_pPart;
    EXPECT_EQ(part.m_aSettingBytes[1], 4) << p;
    EXPECT_EQ(part.m_bSwitches & 0x80, 0) << p;
    LeavePart(h, 3);
  }
  LeaveToHeader(h, 3);
  ASSERT_TRUE(GoToPart(h, 3, 1));
  GetStoreCursor(h, 3)->m_pPart->m_aSettingBytes[1] = 0x80 | 0x13;
  GetStoreCursor(h, 3)->m_pPart->m_bSwitches = 0xFF;
  LeaveToHeader(h, 3);
  EXPECT_TRUE(HasDroppedVoices(h));
  MarkRecognizedParts(h);
  ASSERT_TRUE(GoToPart(h, 3, 1));
  EXPECT_EQ(GetStoreCursor(h, 3)->m_pPart->m_aSettingBytes[1], 0x84);
  EXPECT_EQ(GetStoreCursor(h, 3)->m_pPart->m_bSwitches, 0x7F);
  LeaveToHeader(h, 3);

  struct Case {
    int numerator, denominator, tempo, halved;
  } cases[] = {{4, 2, 121, 60}, {4, 2, -121, -60}, {3, 4, 121, 121}, {4, 4, 100, 100}, {2, 2, 100, 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.numerator) + "/" + std::to_string(c.denominator));
    dialogs.parts = {{"P", {a}}};
    shell.flags = kSourceRecognition;
    RecognisedDoc score(passes);
    ASSERT_TRUE(score.OnNewDocument());
    ScoreHeader* sh = score.GetEditorHeader();
    ASSERT_TRUE(LeaveToHeader(sh, kEditRow) && GoToPart(sh, kEditRow, 0) && GoToPage(sh, kEditRow, 0) &&
                GoToSystem(sh, kEditRow, 0) && GoToStaff(sh, kEditRow, 0));
    SymbolRecord* time = CreateRecordAtX(sh, kEditRow, 40, kTimeSigRecordBytes, SK_TIME_SIG);
    ASSERT_NE(time, nullptr);
    SetRecU8(time, kTimeNumeratorOffset, uint8_t(c.numerator));
    SetRecU8(time, kTimeDenominatorOffset, uint8_t(c.denominator));
    sh->m_nTempo = int16_t(c.tempo);
    EXPECT_EQ(HalveTempoOfFourTwo(*score.m_pEditor), c.tempo != c.halved);
    EXPECT_EQ(sh->m_nTempo, c.halved);
  }
}

// Batch recognition marks each part it fills: its kind byte 8 (which keeps the store's stem
// limit in force), the stem limit 4 once the score is finished, the switches that defer the system-wide passes (cleared
// when the score is finished); a part of one staff a system gets the single-staff system type.
TEST_F(ScoreRecognitionTest, RecognisedPartsCarryTheMarksOfRecognition) {
  const std::string violin = WritePage("dpi=300 systems=1n,1n", "one staff.tif");
  const std::string piano = WritePage("dpi=300 systems=2k,2k", "two staves.tif");
  dialogs.parts = {{"Violin", {violin}}, {"Piano", {piano}}};
  RecognisedDoc doc(passes);
  ASSERT_TRUE(doc.OnNewDocument());
  ScoreHeader* h = doc.GetEditorHeader();
  struct Case {
    const char* part;
    uint8_t systemType, variant;
  } cases[] = {{"Violin", 0, 1}, {"Piano", 0, 0}};
  LeaveToHeader(h, 3);
  for (int p = 0; p < 2; ++p) {
    SCOPED_TRACE(cases[p].part);
    ASSERT_TRUE(GoToPart(h, 3, p));
    const ScorePart& part = *GetStoreCursor(h, 3)->m_pPart;
    EXPECT_EQ(part.m_bFlags & 0x0F, 8);
    EXPECT_EQ(part.m_aSettingBytes[1] & 0x7F, 4);
    EXPECT_EQ(part.m_bSwitches & 0x80, 0) << "finished: insertions realign again";
    EXPECT_EQ(part.m_bKept1, cases[p].systemType);
    EXPECT_EQ(part.m_bKept2, cases[p].variant);
    LeavePart(h, 3);
  }
  LeaveToHeader(h, 3);
}

// While recognition fills a part, the part is marked and insertions skip the system-wide
// realignment until the score document finishes the score.
TEST_F(ScoreRecognitionTest, APartBeingRecognisedCarriesItsMarksUntilTheScoreIsFinished) {
  const std::string page = WritePage("dpi=300 systems=1n", "marks.tif");
  // The first run already keeps every voice: whatever the options' rerun mark holds, a column
  // may take every stem the store takes (four), so that no third or fourth voice is dropped
  // and the document has nothing to ask about.
  for (const uint8_t rerunMark : {0, 3, 4}) {
    SCOPED_TRACE(int(rerunMark));
    CScoreStore* store = CreateScoreStore();
    ASSERT_NE(store, nullptr);
    ScoreHeader* h = InitScoreStore(store);
    ASSERT_NE(h, nullptr);
    CScoreContext context(store, h);
    ScoreMidi().CreateScoreMidDoc(store, h);
    std::array<uint8_t, kVezDocSettingsBytes> settings{};
    std::memcpy(settings.data(), DefaultVezDocSettings(), settings.size());
    settings[kRecogRerunMark] = rerunMark;
    CFilePageList pages("Marked", {page});
    pages.SetSettings(settings.data());
    EXPECT_GT(RecognizeFilesIntoParts(store, pages, &context, 1), 0);
    LeaveToHeader(h, 3);
    EXPECT_TRUE(GoToPart(h, 3, 0));
    if (const StoreCursor* cursor = GetStoreCursor(h, 3); cursor && cursor->m_pPart) {
      const ScorePart& part = *cursor->m_pPart;
      EXPECT_EQ(part.m_bFlags, 8);
      EXPECT_EQ(part.m_bSwitches, 0x80) << "the document clears the deferral when it finishes the score";
      EXPECT_EQ(part.m_aSettingBytes[1], 4) << "the stem limit, no stem refused";
    }
    LeaveToHeader(h, 3);
    ScoreMidi().RemoveScoreMidDoc(store);
    DestroyScoreStore(store);
  }
}

// Dropped voices: the question with Continue and Re-Recognize, its answer remembered; a
// ticked box stops the asking, and then the remembered answer decides without a word.
TEST_F(ScoreRecognitionTest, TheDroppedVoicesQuestionRemembersItsAnswer) {
  constexpr uint32_t kAsk = kShowDroppedVoicesQuestion, kKeep = kDroppedVoicesContinue, kOther = 0x5;
  struct Case {
    const char* name;
    uint32_t bits;
    int answer;
    bool tick;
    bool keep;
    uint32_t after;
    bool asked;
  } cases[] = {
      {"asked, Continue", kAsk | kOther, kIdYes, false, true, kAsk | kKeep | kOther, true},
      {"asked, Re-Recognize", kAsk | kKeep, kIdNo, false, false, kAsk, true},
      {"asked, Continue, not again", kAsk, kIdYes, true, true, kKeep, true},
      {"not asked, kept", kKeep | kOther, 0, false, true, kKeep | kOther, false},
      {"not asked, recognised again", kOther, 0, false, false, kOther, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui.texts.clear();
    ui.buttons.clear();
    ui.answer = c.answer;
    ui.tick = c.tick;
    options.showBits = c.bits;
    EXPECT_EQ(ContinueWithDroppedVoices(), c.keep);
    EXPECT_EQ(options.showBits, c.after);
    EXPECT_EQ(ui.texts, c.asked ? std::vector<std::string>{LoadString(127)} : std::vector<std::string>{});
    if (c.asked) {
      EXPECT_EQ(ui.buttons, std::vector<std::string>{"&Continue|&Re-Recognize|" + LoadString(30)});
    }
  }
}

// The System Report counts the recognised score's systems and leads to the step its button
// names; "Open VEZ file", and a report switched off, go on in the score's window (no Save As
// comes up: the new score stays unsaved, as any new score does, until the user saves it). "Do not show System
// Reports anymore" counts only when the dialog says it was read (Open VEZ file).
TEST_F(ScoreRecognitionTest, TheSystemReportCountsTheSystemsAndLeadsToTheNextStep) {
  const std::string violin = WritePage("dpi=300 systems=1n,1n", "report_violin.tif");
  const std::string piano = WritePage("dpi=300 systems=2k,2k,2k", "report_piano.tif");
  constexpr uint32_t kShow = 0x200000, kOther = 0x5;
  using Step = CEMFDoc::ReportStep;
  struct Case {
    const char* name;
    uint32_t bits;
    int result;
    bool dontShow;
    Step step;
    bool shown, modified, superSystem;
    uint32_t bitsAfter;
  } cases[] = {
      {"Open VEZ file", kShow | kOther, kReportOpenScore, false, Step::kShowScore, true, true, false, kShow | kOther},
      {"Open VEZ file, not again", kShow, kReportOpenScore, true, Step::kShowScore, true, true, false, 0},
      {"Open Image Editor", kShow, kReportOpenImageEditor, false, Step::kOpenImages, true, true, false, kShow},
      {"Open Super System", kShow, kReportOpenSuperSystem, false, Step::kSuperSystem, true, true, true, kShow},
      {"Cancel", kShow, kReportCancelled, false, Step::kNone, true, false, false, kShow},
      {"switched off", kOther, kReportCancelled, false, Step::kShowScore, false, true, false, kOther},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dialogs.parts = {{"Violin", {violin}}, {"Piano", {piano}}};
    dialogs.reported.clear();
    dialogs.reportResult = c.result;
    dialogs.reportDontShow = c.dontShow;
    shell.flags = kSourceRecognition;
    RecognisedDoc doc(passes);
    ASSERT_TRUE(doc.OnNewDocument());
    doc.SetModifiedFlag(false);
    options.showBits = c.bits;
    EXPECT_EQ(doc.OnSystemReport(), c.step);
    EXPECT_EQ(doc.IsModified(), c.modified);
    EXPECT_EQ(doc.m_bOpenSuperSystem, c.superSystem);
    EXPECT_EQ(options.showBits, c.bitsAfter);
    ASSERT_EQ(dialogs.reported.size(), c.shown ? 1u : 0u);
    if (c.shown) {
      // Two systems of one staff on page 1, three of two staves on page 2.
      const SystemCounts& n = dialogs.reported[0];
      EXPECT_EQ(std::vector<int>({n.systems, n.pages, n.largestStaves, n.largestCount, n.largestPage, n.smallestStaves,
                                  n.smallestCount, n.smallestPage}),
                std::vector<int>({5, 2, 2, 3, 2, 1, 2, 1}));
    }
  }
  // The image editor gets each page's image file once, in page order.
  dialogs.parts = {{"Violin", {violin}}, {"Piano", {piano, piano}}};
  shell.flags = kSourceRecognition;
  RecognisedDoc doc(passes);
  ASSERT_TRUE(doc.OnNewDocument());
  EXPECT_EQ(doc.PageImageFilesInOrder(), (std::vector<std::string>{violin, piano}));
}

// A recognised chord diagram is named from the chord library: the sharp name of its shape
// after a key signature with sharps, the flat name after one with flats, the library's first
// name where no key signature came before it on its staff (the key of one staff is not that
// of the next).
TEST(ChordSymbolSpelling, EachDiagramTakesTheNameItsKeyPrefers) {
  auto chord = [](uint8_t root) {
    GuitarChordDef d{};
    d.m_nRoot = root;
    d.m_nGrid = 0x65;
    d.m_nPosition = 4;
    const int rows[] = {-1, 1, 3, 3, 3, 1};
    for (int s = 0; s < 6; ++s) d.SetWord(s, rows[s] < 0 ? kChordMuteMarker : uint16_t(kChordStringMarker | rows[s]));
    return d;
  };
  constexpr uint8_t kC = 1, kD = 2;
  CGuitarChordLib library;
  library.Append(chord(kC | kChordSharp));
  library.Append(chord(kD | kChordFlat));

  TestScore score(ScoreShape{1, 1, 1, 2});
  ASSERT_TRUE(score.ok());
  ScoreHeader* h = score.header;
  CScoreContext context(score.store, h);
  // Staff 0: flats, a diagram, sharps, a diagram. Staff 1: a diagram alone.
  const struct {
    int staff;
    bool key;
    uint8_t sign;
  } records[] = {{0, true, kKeySignFlats}, {0, false, 0}, {0, true, kKeySignSharps}, {0, false, 0}, {1, false, 0}};
  int x = 100;
  for (const auto& r : records) {
    ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, 0, r.staff));
    StaffBuilder b(h, kEditRow);
    const int at = b.Append(r.key ? SK_KEY_SIG : SK_GUITAR_CHORD, x += 100, 40);
    ASSERT_GE(at, 0);
    if (r.key) {
      SetRecU8(b.At(at), kKeySignOffset, r.sign);
      SetRecU8(b.At(at), kKeyCountOffset, 2);
    } else {
      GuitarChordDef unnamed = chord(0);
      std::memcpy(b.At(at) + kRecordHeaderBytes, &unnamed, sizeof unnamed);
    }
  }
  ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, 0, 1));
  EXPECT_TRUE(SpellChordSymbolsInKey(context, library));
  EXPECT_EQ(GetStaffIndex(h, kEditRow), 1) << "row 0 is put back";
  std::vector<std::string> names;
  for (int staff = 0; staff < 2; ++staff) {
    ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, 0, staff));
    CGuchCursor walk(&context, kEditRow, -1);
    for (int at = walk.FindNext(kTagGuitarChord); at >= 0; at = walk.FindNext(kTagGuitarChord))
      names.push_back(ComposeChordLabel(*CGuchCursor(&context, kEditRow, at).Def(), kChordShortTonality));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Db", "C#", "C#"}));
  EXPECT_FALSE(SpellChordSymbolsInKey(context, CGuitarChordLib())) << "no library, no spelling";
}

// With the view option on (bit 14 of the VEZView settings' first word) each page recognised is
// shown in the Image Information dialog, in the order of the list; with it off none is.
TEST_F(ScoreRecognitionTest, EachPageIsShownInImageInformationWhileTheViewOptionSaysSo) {
  const std::string a = WritePage("dpi=300 systems=1n", "info_a.tif");
  const std::string b = WritePage("dpi=300 systems=1n", "info_b.tif");
  // The settings outlive the documents made below; the fixture's options stop pointing at them
  // before they go.
  std::vector<uint8_t> settings(DefaultVezViewSettings(), DefaultVezViewSettings() + kVezViewSettingsBytes);
  uint8_t* view = settings.data();
  options.viewSettings = view;
  for (const bool on : {true, false}) {
    SCOPED_TRACE(on);
    SetRecU16(view, 0, uint16_t(on ? RecU16(view, 0) | 0x4000 : RecU16(view, 0) & ~0x4000));
    dialogs.parts = {{"P", {a, b}}};
    dialogs.informed.clear();
    shell.flags = kSourceRecognition;
    RecognisedDoc doc(passes);
    ASSERT_TRUE(doc.OnNewDocument());
    const std::vector<std::string> both = {a + " 1", b + " 1"};
    EXPECT_EQ(dialogs.informed, on ? both : std::vector<std::string>());
  }
  options.viewSettings = nullptr;
}

}  // namespace
}  // namespace vuvoze::test
