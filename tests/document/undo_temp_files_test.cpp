// Whole-score undo files on disk: where they live, who may read them, what start-up removes,
// and an undo whose file was cut short.

#include <set>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "common/test_env.h"
#include "document/emf_doc.h"
#include "document/undo_temp_files.h"
#include "document/vez_test.h"
#include "document/vez_test_score.h"
#include "platform/core/files.h"
#include "platform/core/resources.h"
#include "platform/core/ui_recorder.h"
#include "scorefile/vez_file.h"
#include "store/store_blocks.h"
#include "store/undo_files.h"

namespace vuvoze::test {
namespace {

namespace fs = std::filesystem;

// The undo files of the instance folder `folder`, by name.
std::vector<fs::path> UndoFilesIn(const fs::path& folder) {
  std::vector<fs::path> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec))
    if (e.path().filename().string().rfind("NWU", 0) == 0) out.push_back(e.path());
  std::sort(out.begin(), out.end());
  return out;
}

// A folder that looks like an instance's: a lock file and `count` undo files.
fs::path MakeInstanceFolder(const fs::path& root, const std::string& name, int count) {
  const fs::path folder = root / name;
  fs::create_directories(folder);
  std::ofstream(folder / "lock") << "";
  for (int i = 0; i < count; ++i) std::ofstream(folder / ("NWU" + std::to_string(i) + ".TMP")) << "undo";
  return folder;
}

class UndoTempFilesTest : public VezTest {
 protected:
  void SetUp() override {
    VezTest::SetUp();
    const fs::path path = MakeTempDir("scores") / "score.vez";
    VezTestScore built({1, 1, 1, 2});
    ASSERT_TRUE(built.ok);
    ASSERT_TRUE(SaveVEZ(*built.context, built.drums, path.string()));
    ASSERT_TRUE(doc.OnOpenDocument(path.string()));
    h = doc.GetEditorHeader();
    ui.Clear();  // the opening warned that the page images the fixture names are not there
  }
  void TearDown() override {
    doc.DeleteContents();
    VezTest::TearDown();
  }
  CEMFDoc doc;
  ScoreHeader* h = nullptr;
};

TEST_F(UndoTempFilesTest, SnapshotsAreUniqueFilesInAFolderOfThisUsersOwn) {
  CScoreUndoTempFiles files;
  const std::vector<uint8_t> bytes = {1, 2, 3, 4, 5};
  char first[kPathChars], second[kPathChars];
  ASSERT_TRUE(files.WriteScoreUndoFile(h, bytes, first));
  ASSERT_TRUE(files.WriteScoreUndoFile(h, bytes, second));
  EXPECT_STRNE(first, second);
  const fs::path root = UndoFilesRoot();
  EXPECT_EQ(root.parent_path(), files::TempFolder());
  struct stat st {};
  ASSERT_EQ(::lstat(root.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(fs::path(first).parent_path(), files.InstanceFolder());
  EXPECT_EQ(files.InstanceFolder().parent_path(), root);
  EXPECT_EQ(fs::path(first).filename().string().rfind("NWU", 0), 0u);
  EXPECT_EQ(fs::path(first).extension(), ".TMP");
  std::vector<uint8_t> read;
  ASSERT_TRUE(files.ReadScoreUndoFile(h, first, read));
  EXPECT_EQ(read, bytes);

  files.DeleteScoreUndoFile(first);
  EXPECT_FALSE(fs::exists(first));
  EXPECT_FALSE(files.ReadScoreUndoFile(h, first, read));
}

TEST_F(UndoTempFilesTest, AWholeScoreSnapshotIsTheScoresStaffBlocksOneAfterAnother) {
  CScoreUndoTempFiles files;
  IScoreUndoFiles* previous = SetScoreUndoFiles(&files);
  char name[kPathChars];
  ASSERT_EQ(WriteScoreUndoFile(h, name), 1);
  SetScoreUndoFiles(previous);
  std::string bytes;
  std::error_code ec;
  ASSERT_TRUE(files::ReadWholeFile(name, bytes, ec));
  std::string expected;
  int capacities = 0;
  std::set<int> parts;
  ForEachStaff(h, kWalkRow, [&](int p, int g, int s, int t) {
    parts.insert(p);
    EnterStaff(h, 1, p, g, s, t);
    const StaffBlock* sb = h->m_aRow[1].m_pStaff;
    capacities += sb->m_nCapacity;
    expected.append(reinterpret_cast<const char*>(sb->Bytes()), size_t(sb->m_nCapacity));
  });
  LeaveToHeader(h, 1);
  // The staves, then each part's voice table and the score's playback block.
  EXPECT_EQ(bytes.size(), size_t(capacities) + parts.size() * sizeof(PartStaves::m_aVoice) + sizeof(ScorePlayback));
  EXPECT_TRUE(bytes.compare(0, expected.size(), expected) == 0) << "every block as it lies in memory, in walk order";
}

TEST_F(UndoTempFilesTest, OnlyFilesOfThisInstanceForAnOpenScoreAreWrittenReadOrRemoved) {
  CScoreUndoTempFiles files;
  const std::vector<uint8_t> bytes = {9, 9};
  char name[kPathChars];
  // A header that no open score document holds: a work copy of a structure edit.
  ScoreHeader* work = CreateWorkHeader(doc.GetScoreStore());
  ASSERT_NE(work, nullptr);
  EXPECT_FALSE(files.WriteScoreUndoFile(work, bytes, name));
  EXPECT_STREQ(name, "");
  FreeWorkHeader(doc.GetScoreStore());

  // A file of the same name pattern elsewhere is another program's.
  const fs::path foreign = files::TempFolder() / "NWU1234.TMP";
  std::ofstream(foreign) << "not ours";
  ASSERT_TRUE(files.WriteScoreUndoFile(h, bytes, name));
  std::vector<uint8_t> read;
  EXPECT_FALSE(files.ReadScoreUndoFile(h, foreign.c_str(), read));
  files.DeleteScoreUndoFile(foreign.c_str());
  EXPECT_TRUE(fs::exists(foreign));
  EXPECT_FALSE(files.ReadScoreUndoFile(work, name, read));
}

TEST_F(UndoTempFilesTest, TheInstanceFolderGoesWithTheObject) {
  fs::path folder;
  {
    CScoreUndoTempFiles files;
    char name[kPathChars];
    ASSERT_TRUE(files.WriteScoreUndoFile(h, std::vector<uint8_t>{1}, name));
    folder = files.InstanceFolder();
    EXPECT_TRUE(fs::exists(name));
  }
  EXPECT_FALSE(fs::exists(folder));
}

TEST_F(UndoTempFilesTest, StartUpRemovesOnlyTheFilesOfInstancesThatNoLongerRun) {
  // This run's own instance, another running instance (its lock held), two that ended, and
  // files of the same pattern that are not in an instance folder.
  CScoreUndoTempFiles running;
  char name[kPathChars];
  ASSERT_TRUE(running.WriteScoreUndoFile(h, std::vector<uint8_t>{1}, name));
  const fs::path root = UndoFilesRoot();
  const fs::path held = MakeInstanceFolder(root, "run-held01", 2);
  const int holder = ::open((held / "lock").c_str(), O_RDWR);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
  const fs::path ended = MakeInstanceFolder(root, "run-ended1", 17);
  const fs::path crashedEarly = MakeInstanceFolder(root, "run-ended2", 1);
  fs::remove(crashedEarly / "lock");
  const fs::path foreign = files::TempFolder() / "NWU0001.TMP";
  std::ofstream(foreign) << "another program's";
  std::ofstream(root / "NWU0002.TMP") << "not in an instance folder";

  EXPECT_EQ(RemoveUndoFiles(), 18);
  EXPECT_FALSE(fs::exists(ended));
  EXPECT_FALSE(fs::exists(crashedEarly));
  EXPECT_TRUE(fs::exists(name));
  EXPECT_EQ(UndoFilesIn(held).size(), 2u);
  EXPECT_TRUE(fs::exists(foreign));
  EXPECT_TRUE(fs::exists(root / "NWU0002.TMP"));
  ::close(holder);
  EXPECT_EQ(RemoveUndoFiles(), 2) << "once its lock is free, the other instance has ended";
  EXPECT_TRUE(fs::exists(name));
}

TEST_F(UndoTempFilesTest, StartUpRemovesFoldersWhoseMakingACrashCutShortButNoLiveOne) {
  // A folder is made as new-XXXXXX, locked, then renamed run-XXXXXX. A crash after making
  // it leaves it empty; one after locking it leaves its free lock. A live instance and a
  // new- folder whose lock is held stay.
  CScoreUndoTempFiles running;
  char name[kPathChars];
  ASSERT_TRUE(running.WriteScoreUndoFile(h, std::vector<uint8_t>{1}, name));
  const fs::path root = UndoFilesRoot();
  const fs::path empty = root / "new-crash1";
  fs::create_directories(empty);
  const fs::path unlocked = MakeInstanceFolder(root, "new-crash2", 0);
  const fs::path held = MakeInstanceFolder(root, "new-held01", 0);
  const int holder = ::open((held / "lock").c_str(), O_RDWR);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);

  EXPECT_EQ(RemoveUndoFiles(), 0) << "no undo file was in them";
  EXPECT_FALSE(fs::exists(empty));
  EXPECT_FALSE(fs::exists(unlocked));
  EXPECT_TRUE(fs::exists(held / "lock"));
  EXPECT_TRUE(fs::exists(name));
  ::close(holder);

  // The live instance still writes beside its first file.
  char second[kPathChars];
  ASSERT_TRUE(running.WriteScoreUndoFile(h, std::vector<uint8_t>{2}, second));
  EXPECT_EQ(fs::path(second).parent_path(), fs::path(name).parent_path());
}

TEST_F(UndoTempFilesTest, AnUndoFileShorterThanItMustBeIsRefusedAndTheHistoryStaysAsItWas) {
  CScoreUndoTempFiles files;
  IScoreUndoFiles* previous = SetScoreUndoFiles(&files);
  CScoreStore* store = doc.GetScoreStore();
  CScoreEditor* editor = doc.GetScoreEditor();
  ASSERT_TRUE(BeginUndoHistory(store));
  // A whole-score edit: the clef's type changes.
  ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, 0, 0));
  auto* clef = const_cast<uint8_t*>(FindRecord(h, kEditRow, "clef"));
  ASSERT_NE(clef, nullptr);
  const uint8_t before = clef[kClefTypeOffset];
  editor->BeginUndo(kScopeScore);
  clef[kClefTypeOffset] = uint8_t(before + 1);
  editor->EndUndo(true);
  ASSERT_TRUE(CanUndo(store));

  // Every file of the history loses its last byte.
  std::vector<std::pair<fs::path, std::string>> kept;
  for (const fs::path& f : UndoFilesIn(files.InstanceFolder())) {
    std::string bytes;
    std::error_code ec;
    ASSERT_TRUE(files::ReadWholeFile(f, bytes, ec));
    kept.emplace_back(f, bytes);
    fs::resize_file(f, bytes.size() - 1);
  }
  ASSERT_FALSE(kept.empty());
  const int16_t current = store->m_nUndoCurrent;
  ScoreHeader* live = h;
  EXPECT_EQ(UndoStep(store, &live), 0);
  EXPECT_EQ(Shown(), std::vector<std::string>{LoadString(kStrUndoReadFailed)});
  EXPECT_EQ(store->m_nUndoCurrent, current);
  EXPECT_TRUE(CanUndo(store));
  ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, 0, 0));
  EXPECT_EQ(FindRecord(h, kEditRow, "clef")[kClefTypeOffset], before + 1) << "the score was left as it was";

  // With the files whole again the same step undoes the edit.
  for (const auto& [f, bytes] : kept) std::ofstream(f, std::ios::binary | std::ios::trunc) << bytes;
  EXPECT_NE(UndoStep(store, &live), 0);
  ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, 0, 0));
  EXPECT_EQ(FindRecord(h, kEditRow, "clef")[kClefTypeOffset], before);
  doc.DeleteContents();  // the history's files go with the store, while the files are installed
  SetScoreUndoFiles(previous);
  EXPECT_TRUE(UndoFilesIn(files.InstanceFolder()).empty());
}

// A snapshot the checks let through must leave a score that saves into a file that reads
// back: anything else loses the user's work at the next save. The input is a fuzzer's find.
TEST(UndoSnapshotFile, ASnapshotThatFitsLeavesAScoreWhoseSavedFileReadsBack) {
  ScriptedUi ui;
  ScopedUserInterface scopedUi{ui};
  std::ifstream in(std::string(VUVOZE_TEST_DATA_DIR) + "/data/snapshot_unreadable_after_save.bin", std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(bytes.empty());
  VezTestScore built({1, 1, 1, 2});
  ASSERT_TRUE(built.ok);
  std::string file;
  ASSERT_TRUE(EncodeVEZ(*built.context, built.drums, file));
  CScoreStore* store = CreateScoreStore();
  {
    CScoreContext context(store, nullptr);
    DrumTrackList drums;
    ASSERT_TRUE(LoadVEZFromMemory(context, drums, file, "undo.vez"));
    ScoreSnapshot snapshot;
    if (PrepareScoreSnapshot(store, context.GetScore(), bytes, snapshot)) {
      RestoreScoreSnapshot(snapshot);
      std::string after;
      ASSERT_TRUE(EncodeVEZ(context, drums, after));
      CScoreStore* again = CreateScoreStore();
      {
        CScoreContext reread(again, nullptr);
        DrumTrackList drumsAgain;
        ui.Clear();
        EXPECT_TRUE(LoadVEZFromMemory(reread, drumsAgain, after, "again.vez"))
            << (ui.Texts().empty() ? std::string("no message") : ui.Texts().front());
      }
      DestroyScoreStore(again);
    }
  }
  DestroyScoreStore(store);
}

}  // namespace
}  // namespace vuvoze::test
