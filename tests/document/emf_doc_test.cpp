// The score document: opening a file, the ids and page images of an opened score, saving
// safely, emptying and closing, and the choice of a new score's source.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "common/test_env.h"
#include "document/emf_doc.h"
#include "document/vez_test.h"
#include "document/vez_test_score.h"
#include "platform/core/files.h"
#include "platform/core/resources.h"
#include "scorefile/buffered_file.h"
#include "store/record_walk.h"
#include "store/selection.h"

namespace vuvoze::test {
namespace {

namespace fs = std::filesystem;

// Records what the document asks of the program's shell; its flag word is the test's.
class RecordingDocShell : public IScoreDocShell {
 public:
  RecordingDocShell() : m_previous(SetScoreDocShell(this)) {}
  ~RecordingDocShell() override { SetScoreDocShell(m_previous); }
  uint32_t GetAppFlags() override { return flags; }
  void ClearAppFlags(uint32_t bits) override { flags &= ~bits; }
  void SetLastFolder(const std::string& folder) override { lastFolder = folder; }

  uint32_t flags = 0;
  std::string lastFolder;

 private:
  IScoreDocShell* m_previous;
};

// Records the hints a document announces to its observers.
class HintRecorder : public IDocumentObserver {
 public:
  void OnUpdate(IDocumentObserver*, long hint, void*) override { hints.push_back(hint); }
  std::vector<long> hints;
};

class EmfDocTest : public VezTest {
 protected:
  void SetUp() override {
    VezTest::SetUp();
    folder = MakeTempDir("doc");
  }
  // A file of the test score (images named on its pages unless told otherwise).
  fs::path WriteScore(const std::string& name, bool withImages = true) {
    VezTestScore built({1, 2, 1, 2});
    EXPECT_TRUE(built.ok);
    if (!withImages)
      ForEachStaff(built.score.header, 0, [&](int p, int g, int s, int t) {
        EnterStaff(built.score.header, 1, p, g, s, t);
        GetPageImageName(built.score.header, 1)[0] = '\0';
      });
    // Selection marks are dropped when a score opens; the files here carry none, so that an
    // opened score written again is the same file.
    ClearAllSelectionMarks(built.score.header);
    for (int r = 0; r < kCursorRows; ++r) LeaveToHeader(built.score.header, r);
    const fs::path path = folder / name;
    EXPECT_TRUE(SaveVEZ(*built.context, built.drums, path.string()));
    return path;
  }
  static std::string Bytes(const fs::path& path) {
    std::string bytes;
    std::error_code ec;
    files::ReadWholeFile(path, bytes, ec);
    return bytes;
  }

  RecordingDocShell shell;
  RecordingBridge& bridge = midi;  // the store's calls, in the one recorder the slot holds
  fs::path folder;
};

TEST_F(EmfDocTest, AnOpenedFileBecomesTheDocumentsScoreReadyToEdit) {
  const fs::path path = WriteScore("score.vez");
  HintRecorder hints;  // outlives the document, which tells it when it goes
  CEMFDoc doc;
  doc.AddView(&hints);
  ASSERT_TRUE(doc.OnOpenDocument(path.string()));
  ASSERT_NE(doc.GetScoreStore(), nullptr);
  ASSERT_NE(doc.GetScoreEditor(), nullptr);
  ScoreHeader* h = doc.GetEditorHeader();
  EXPECT_EQ(h, GetCurrentScoreHeader(doc.GetScoreStore()));
  EXPECT_EQ(FindScoreDocument(h), &doc);
  EXPECT_STREQ(h->m_szTitle, "A score of every kind");
  EXPECT_EQ(doc.m_DrumTracks.Count(), 2);
  EXPECT_EQ(doc.m_strFolder, folder.string() + "/");
  EXPECT_EQ(shell.lastFolder, doc.m_strFolder);
  EXPECT_FALSE(doc.IsModified());
  // Row 0 on the first staff, the score the base of its undo history.
  EXPECT_EQ(GetCursorDepth(h, kEditRow), kDepthStaff);
  EXPECT_EQ(GetPageIndex(h, kEditRow) + GetSystemIndex(h, kEditRow) + GetStaffIndex(h, kEditRow), 0);
  EXPECT_TRUE(doc.GetScoreStore()->m_bUndoEnabled);
  // Its sequence made and built from the whole score; the opening announced (the palettes
  // take the Hand tool from it).
  EXPECT_EQ(midi.calls,
            (std::vector<std::string>{"CreateScoreMidDoc", "RefreshScoreMidiOutputs", "SetScoreMidDocModified 0"}));
  EXPECT_NE(std::find(bridge.calls.begin(), bridge.calls.end(), "RebuildScoreMidi row=1 progress=256"),
            bridge.calls.end());
  EXPECT_NE(std::find(hints.hints.begin(), hints.hints.end(), kHintScoreOpened), hints.hints.end());
}

TEST_F(EmfDocTest, PageImagesAreFoundOnAnyPage) {
  for (bool withImages : {true, false}) {
    SCOPED_TRACE(withImages);
    CEMFDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(WriteScore("score.vez", withImages).string()));
    EXPECT_EQ(doc.m_bHasPageImages, withImages);
    EXPECT_EQ(GetCursorDepth(doc.GetEditorHeader(), kEditRow), kDepthStaff) << "row 0 put back on the first staff";
  }
}

TEST_F(EmfDocTest, SymbolsMadeAfterAnOpenGetIdsAboveEveryIdOfTheFile) {
  // The file's highest id is 40. Ids given out in another open score before or after the
  // open change nothing of this one's.
  const fs::path path = WriteScore("score.vez");
  CEMFDoc other;
  ASSERT_TRUE(other.OnOpenDocument(path.string()));
  for (int i = 0; i < 100; ++i) NewSymbolId(other.GetScoreStore());
  CEMFDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(path.string()));
  EXPECT_EQ(NewSymbolId(doc.GetScoreStore()), 41);
  EXPECT_EQ(NewSymbolId(other.GetScoreStore()), 141);
}

TEST_F(EmfDocTest, AFileThatCannotBeReadLeavesTheDocumentEmptyAndMakesNoSequence) {
  const fs::path path = WriteScore("score.vez");
  std::string bytes = Bytes(path);
  bytes.resize(bytes.size() - 1);
  std::ofstream(folder / "short.vez", std::ios::binary) << bytes;
  std::ofstream(folder / "empty.vez", std::ios::binary).close();
  struct Case {
    const char* name;
    std::string message;
  };
  const Case cases[] = {
      {"short.vez", "Cannot open " + (folder / "short.vez").string() +
                        ":\nThe file ends before the score it announces (it is cut short or damaged)."},
      {"empty.vez", "Cannot open " + (folder / "empty.vez").string() + ":\nThe file is empty."},
      {"missing.vez", "Cannot open " + (folder / "missing.vez").string() + ":\nNo such file or directory"},
      {"pipe.vez", "Cannot open " + (folder / "pipe.vez").string() + ":\nnot a regular file"},
      {"huge.vez", "Cannot open " + (folder / "huge.vez").string() + ":\nFile too large"},
      {".", "Cannot open " + (folder / ".").string() + ":\nIs a directory"}};
  // A FIFO is refused at once instead of waited on; a file past the size that any score
  // could reach is refused before it is read (a sparse file: nothing is written).
  ASSERT_EQ(::mkfifo((folder / "pipe.vez").c_str(), 0600), 0);
  std::ofstream(folder / "huge.vez").close();
  fs::resize_file(folder / "huge.vez", kMaxScoreFileBytes + 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui.Clear();
    CEMFDoc doc;
    EXPECT_FALSE(doc.OnOpenDocument((folder / c.name).string()));
    EXPECT_EQ(Shown(), std::vector<std::string>{c.message});
    EXPECT_EQ(doc.GetScoreStore(), nullptr);
    EXPECT_EQ(doc.GetScoreEditor(), nullptr);
    EXPECT_EQ(doc.m_DrumTracks.Count(), 0);
    EXPECT_TRUE(midi.calls.empty());
  }
}

TEST_F(EmfDocTest, AScoreSavedWithASelectionOpensWithNothingSelectedAndItsHiddenSymbolsKept) {
  // Every level selected, every record selected and every third one hidden, then saved.
  VezTestScore built({1, 2, 1, 2});
  ASSERT_TRUE(built.ok);
  ScoreHeader* saved = built.score.header;
  std::vector<bool> hidden;
  ForEachStaff(saved, 1, [&](int p, int g, int s, int t) {
    EnterStaff(saved, 1, p, g, s, t);
    StoreCursor* c = GetStoreCursor(saved, 1);
    c->m_pPart->m_bFlags |= 0x80;
    c->m_pPage->m_bFlags |= 0xC0;
    c->m_pSystem->m_bFlags |= 0xC0;
    c->m_pStaff->m_bFlags |= 0x80;
    WalkRecords(c->m_pStaff, 0, [&](int, SymbolRecord* r) {
      r->m_bFlags |= kRecordSelected;
      if (hidden.size() % 3 == 0) r->m_bFlags |= kRecordHidden;
      hidden.push_back(r->m_bFlags & kRecordHidden);
      return true;
    });
  });
  for (int r = 0; r < kCursorRows; ++r) LeaveToHeader(saved, r);
  const fs::path path = folder / "selected.vez";
  ASSERT_TRUE(SaveVEZ(*built.context, built.drums, path.string()));

  CEMFDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(path.string()));
  ScoreHeader* h = doc.GetEditorHeader();
  size_t at = 0;
  ForEachStaff(h, 1, [&](int p, int g, int s, int t) {
    EnterStaff(h, 1, p, g, s, t);
    StoreCursor* c = GetStoreCursor(h, 1);
    EXPECT_EQ(c->m_pPart->m_bFlags & 0x80, 0);
    EXPECT_EQ(c->m_pPage->m_bFlags & 0xC0, 0);
    EXPECT_EQ(c->m_pSystem->m_bFlags & 0xC0, 0);
    EXPECT_EQ(c->m_pStaff->m_bFlags & 0x80, 0);
    WalkRecords(c->m_pStaff, 0, [&](int offset, SymbolRecord* r) {
      EXPECT_EQ(r->m_bFlags & kRecordSelected, 0) << "record at " << offset;
      if (at < hidden.size()) {
        EXPECT_EQ(bool(r->m_bFlags & kRecordHidden), hidden[at]) << "record at " << offset;
      }
      ++at;
      return true;
    });
  });
  EXPECT_EQ(at, hidden.size()) << "the same records came back";
  EXPECT_FALSE(doc.IsModified());
}

TEST_F(EmfDocTest, SavingReplacesTheFileInOneStepAndClearsTheModifiedFlag) {
  const fs::path path = WriteScore("score.vez");
  CEMFDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(path.string()));
  doc.SetPathName(path.string());
  std::ofstream(folder / "other.vez") << "an older file";
  doc.SetModifiedFlag(true);
  // A file that is no score is replaced once the user says so.
  ui.Clear();
  ui.Answer(kIdYes);
  ASSERT_TRUE(doc.DoSave((folder / "other.vez").string(), true));
  EXPECT_EQ(Shown(), std::vector<std::string>{FormatString(65600, {"other.vez", "a text file"})});
  EXPECT_FALSE(doc.IsModified());
  EXPECT_EQ(doc.GetPathName(), (folder / "other.vez").string());
  EXPECT_EQ(doc.GetTitle(), "other.vez");
  EXPECT_EQ(Bytes(folder / "other.vez"), Bytes(path)) << "the opened score, written again";
  int entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder)) ++entries;
  EXPECT_EQ(entries, 2) << "no temporary file left beside them";

  // Save without a path writes to the document's own; a copy keeps the document's path.
  doc.SetModifiedFlag(true);
  EXPECT_TRUE(doc.OnSaveDocument(""));
  EXPECT_TRUE(doc.DoSave((folder / "copy.vez").string(), false));
  EXPECT_EQ(doc.GetPathName(), (folder / "other.vez").string());
}

TEST_F(EmfDocTest, ScoresSaveAndReopenUnderTheLongestNameTheFileSystemTakes) {
  // The temporary name of a save adds to the target's name; it must still fit.
  const fs::path path = WriteScore("score.vez");
  CEMFDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(path.string()));
  for (size_t size : {248u, 255u}) {
    SCOPED_TRACE(size);
    const fs::path longest = folder / (std::string(size - 4, 'n') + ".vez");
    doc.SetModifiedFlag(true);
    ASSERT_TRUE(doc.DoSave(longest.string(), false));
    ASSERT_TRUE(doc.DoSave(longest.string(), false)) << "replacing it";
    CEMFDoc reopened;
    ASSERT_TRUE(reopened.OnOpenDocument(longest.string()));
    EXPECT_EQ(Bytes(longest), Bytes(path));
    fs::remove(longest);
  }
  int entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder)) ++entries;
  EXPECT_EQ(entries, 1) << "no temporary file left beside them";
}

TEST_F(EmfDocTest, AFailedSaveIsReportedLeavesTheOldFileAndKeepsTheDocumentModified) {
  const fs::path path = WriteScore("score.vez");
  CEMFDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(path.string()));
  doc.SetPathName(path.string());
  const std::string before = Bytes(path);
  fs::create_directory(folder / "a folder.vez");
  ASSERT_EQ(::mkfifo((folder / "pipe.vez").c_str(), 0600), 0);
  struct Case {
    const char* name;
    fs::path target;
    bool damageScore;
    std::string message;
  };
  // A failed save says which file and why.
  const auto unableToWrite = [](const fs::path& target, const char* why) {
    return FormatString(kStrUnableToWrite, {target.string(), why});
  };
  const Case cases[] = {
      {"a target that is a folder", folder / "a folder.vez", false,
       unableToWrite(folder / "a folder.vez", "Is a directory")},
      {"a folder that does not exist", folder / "missing" / "score.vez", false,
       unableToWrite(folder / "missing" / "score.vez", "No such file or directory")},
      {"a FIFO, which is not replaced", folder / "pipe.vez", false,
       unableToWrite(folder / "pipe.vez", "not a regular file")},
      {"a score whose staff breaks the store's invariants", path, true,
       unableToWrite(path, LoadString(kStrFileCorrupted).c_str())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui.Clear();
    doc.SetModifiedFlag(true);
    StaffBlock* sb = doc.GetEditorHeader()->m_aRow[kEditRow].m_pStaff;
    const int16_t used = sb->m_nUsed;
    if (c.damageScore) sb->m_nUsed = int16_t(used + 2);
    EXPECT_FALSE(doc.DoSave(c.target.string(), true));
    sb->m_nUsed = used;
    EXPECT_EQ(Shown(), std::vector<std::string>{c.message});
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(doc.GetPathName(), path.string());
    EXPECT_EQ(Bytes(path), before);
    EXPECT_TRUE(fs::is_directory(folder / "a folder.vez"));
  }
  EXPECT_TRUE(fs::is_fifo(fs::symlink_status(folder / "pipe.vez")));
  int entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder)) ++entries;
  EXPECT_EQ(entries, 3) << "no temporary file left behind";
}

TEST_F(EmfDocTest, EmptyingTheDocumentRemovesItsSequenceEditorAndStore) {
  CEMFDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(WriteScore("score.vez").string()));
  ScoreHeader* h = doc.GetEditorHeader();
  midi.calls.clear();
  doc.DeleteContents();
  EXPECT_EQ(doc.GetScoreStore(), nullptr);
  EXPECT_EQ(doc.GetScoreEditor(), nullptr);
  EXPECT_EQ(FindScoreDocument(h), nullptr);
  EXPECT_EQ(midi.calls, std::vector<std::string>{"RemoveScoreMidDoc"});
}

TEST_F(EmfDocTest, ADocumentGoingAwayTellsItsObserversAndNoUserInterface) {
  HintRecorder recorder;
  auto doc = CEMFDoc::CreateObject();
  ASSERT_TRUE(doc);
  doc->AddView(&recorder);
  doc.reset();
  EXPECT_EQ(recorder.hints, std::vector<long>{kHintScoreClosing});
}

TEST_F(EmfDocTest, ANewScoreComesFromTheSourceTheFlagsNameTheMidiSequenceFirst) {
  shell.flags = kSourceMidi | kSourceRecognition | 0x4;
  CEMFDoc doc;
  ASSERT_TRUE(doc.OnNewDocument());
  EXPECT_EQ(midi.Count("ConvertMidiToScore"), 1);
  ASSERT_NE(doc.GetScoreEditor(), nullptr);
  EXPECT_TRUE(doc.m_bHasPageImages) << "set by the recognition bit";
  EXPECT_TRUE(doc.IsModified());
  EXPECT_TRUE(doc.GetScoreStore()->m_bUndoEnabled);
  EXPECT_EQ(shell.flags, 0x4u) << "the source flags are cleared";

  // A conversion that fails leaves nothing.
  midi.convertSucceeds = false;
  shell.flags = kSourceMidi;
  CEMFDoc failed;
  EXPECT_FALSE(failed.OnNewDocument());
  EXPECT_EQ(failed.GetScoreStore(), nullptr);
  EXPECT_EQ(shell.flags, 0u);
}

}  // namespace
}  // namespace vuvoze::test
