/*
 * Checks private folders, unique files, atomic saves and guarded reads against the real file
 * system. A save writes to a temporary file, gives it a name if it has none, and then puts it in
 * the target's place; SaveStage marks these steps. While it runs, it keeps a note in the
 * "vuvoze-saves" folder, from which a later start-up can find what a killed save left. Many tests
 * run once with an unnamed and once with a named temporary file, and most end by listing the
 * folder for leftovers.
 */
#include "platform/core/files.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <limits>
#include <set>

#include "common/killed_save.h"
#include "common/test_env.h"

namespace vuvoze {
namespace {

namespace fs = std::filesystem;

// The mask keeps the set-id and sticky bits besides the permissions. Links are followed, and a
// failed stat gives 0, which looks the same as a file with no permissions.
mode_t ModeOf(const fs::path& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// Drops the error: a file that can't be read comes back as an empty string, just like an empty
// file.
std::string Contents(const fs::path& p) {
  std::string s;
  std::error_code ec;
  files::ReadWholeFile(p, s, ec);
  return s;
}

// A short write makes the callback return false, which fails the save. The error code is dropped,
// so tests that need the reason call SaveFileAtomically themselves.
bool WriteText(const fs::path& p, const std::string& text, bool unnamed = true) {
  std::error_code ec;
  files::SaveOptions options;
  options.unnamedTemporary = unnamed;
  return files::SaveFileAtomically(
      p, [&](std::FILE* f) { return std::fwrite(text.data(), 1, text.size(), f) == text.size(); }, ec, options);
}

// Names in folder other than `keep`.
std::vector<std::string> OthersIn(const fs::path& folder, const fs::path& keep = {}) {
  // Compares file names only. With the default empty keep nothing matches, so the whole folder is
  // listed.
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.path().filename() != keep.filename()) out.push_back(e.path().filename().string());
  return out;
}

// Whether the file system of folder makes unnamed files (O_TMPFILE); where it does not, saves
// write a named temporary file from the start.
bool MakesUnnamedFiles(const fs::path& folder) {
  // O_TMPFILE takes the folder, not a file name. The probe file never gets a name, so closing the
  // descriptor is enough to remove it.
  const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR, 0600);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

TEST(PrivateTempFolder, IsMadeForThisUserOnly) {
  std::error_code ec;
  fs::path dir = files::PrivateTempFolder("vuvoze-undo", ec);
  ASSERT_FALSE(ec) << ec.message();
  EXPECT_EQ(ModeOf(dir), 0700u);
  EXPECT_EQ(files::PrivateTempFolder("vuvoze-undo", ec), dir);  // found again
  EXPECT_FALSE(ec);
}

TEST(PrivateTempFolder, RefusesAFolderOthersCanReach) {
  std::error_code ec;
  fs::path dir = files::PrivateTempFolder("vuvoze-open", ec);
  ASSERT_FALSE(ec);
  ::chmod(dir.c_str(), 0777);
  // An existing folder is checked again at every call. Once its mode is opened to others it is
  // turned down with an empty path, not quietly repaired.
  EXPECT_TRUE(files::PrivateTempFolder("vuvoze-open", ec).empty());
  EXPECT_EQ(ec, std::errc::permission_denied);

  // A symbolic link planted in its place is refused too.
  fs::path target = test::MakeTempDir("elsewhere");
  // The user's id is part of the folder name, so the link sits exactly where the private folder
  // would be looked for.
  fs::path link = files::TempFolder() / ("vuvoze-link-" + std::to_string(::getuid()));
  fs::create_directory_symlink(target, link);
  EXPECT_TRUE(files::PrivateTempFolder("vuvoze-link", ec).empty());
  EXPECT_TRUE(ec);
}

TEST(UniqueFiles, AreNewPrivateDistinctAndWrittenThroughTheirDescriptor) {
  fs::path dir = test::MakeTempDir("unique");
  std::set<fs::path> names;
  for (int i = 0; i < 20; ++i) {
    std::error_code ec;
    fs::path p;
    const int fd = files::OpenUniqueFile(dir, "NWU", ".tmp", p, ec);
    ASSERT_GE(fd, 0) << ec.message();
    EXPECT_EQ(p.parent_path(), dir);
    // rfind with start 0 can only match at the beginning, so this is a prefix test.
    EXPECT_EQ(p.filename().string().rfind("NWU", 0), 0u);
    EXPECT_EQ(p.extension(), ".tmp");
    EXPECT_EQ(ModeOf(p), 0600u);
    // Without close-on-exec, a program started by this process would inherit the open descriptor.
    EXPECT_TRUE(::fcntl(fd, F_GETFD) & FD_CLOEXEC);
    const std::string text = "undo " + std::to_string(i);
    EXPECT_TRUE(files::WriteAll(fd, text.data(), text.size()));
    ::close(fd);
    EXPECT_EQ(Contents(p), text);
    names.insert(p);
  }
  // The set drops duplicates, so twenty entries mean that no name came twice.
  EXPECT_EQ(names.size(), 20u);
  std::error_code ec;
  // Given a value first, so that the check below shows a failure clears the path.
  fs::path p = "unchanged";
  EXPECT_LT(files::OpenUniqueFile(dir / "missing", "NWU", "", p, ec), 0);
  EXPECT_TRUE(p.empty());
  EXPECT_TRUE(ec);
}

TEST(AtomicSave, ReplacesTheFileOnlyWhenAllWasWritten) {
  for (bool unnamed : {true, false}) {
    SCOPED_TRACE(unnamed ? "unnamed temporary file" : "named temporary file");
    fs::path dir = test::MakeTempDir("save");
    fs::path file = dir / "score.vez";
    ASSERT_TRUE(WriteText(file, "first", unnamed));
    // A new file gets 0666 less the umask, for example 0644 with 022. The umask can only be read
    // by setting it, so it is set to 0 and put back at once.
    EXPECT_EQ(
        ModeOf(file), 0666u & ~[] {
          const mode_t mask = ::umask(0);
          ::umask(mask);
          return mask;
        }());
    ::chmod(file.c_str(), 0640);
    ASSERT_TRUE(WriteText(file, "second", unnamed));
    EXPECT_EQ(Contents(file), "second");
    EXPECT_EQ(ModeOf(file), 0640u);  // the old file's permissions are kept

    std::error_code ec;
    files::SaveOptions options;
    options.unnamedTemporary = unnamed;
    bool ok = files::SaveFileAtomically(
        file,
        [](std::FILE* f) {
          std::fputs("half", f);
          return false;  // the writer failed midway
        },
        ec, options);
    EXPECT_FALSE(ok);
    // The writer gave up without any system error, so the save reports a cancellation. The "half"
    // it had written went to the temporary file only.
    EXPECT_EQ(ec, std::errc::operation_canceled);
    EXPECT_EQ(Contents(file), "second");
    EXPECT_TRUE(OthersIn(dir, file).empty()) << "no temporary file left";

    EXPECT_FALSE(WriteText(dir / "no-such-folder" / "x.vez", "x", unnamed));
    EXPECT_FALSE(WriteText(dir, "x", unnamed)) << "the target is a folder";
    EXPECT_TRUE(fs::is_directory(dir));
  }
}

TEST(AtomicSave, RefusesATargetThatIsNotARegularFileAndLeavesItAsItWas) {
  // A FIFO, a link to a device and a link to a FIFO: none may be replaced by a file that
  // takes its place (and its mode).
  const fs::path dir = test::MakeTempDir("special");
  const fs::path fifo = dir / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
  fs::create_symlink("/dev/null", dir / "to-null");
  fs::create_symlink(fifo, dir / "to-pipe");
  for (const char* name : {"pipe", "to-null", "to-pipe"}) {
    for (bool unnamed : {true, false}) {
      SCOPED_TRACE(testing::Message() << name << (unnamed ? ", unnamed" : ", named"));
      std::error_code ec;
      files::SaveOptions options;
      options.unnamedTemporary = unnamed;
      bool wrote = false;
      EXPECT_FALSE(files::SaveFileAtomically(
          dir / name, [&](std::FILE*) { return wrote = true; }, ec, options));
      EXPECT_EQ(ec, files::FileError::kNotRegularFile);
      EXPECT_EQ(ec.message(), "not a regular file");
      EXPECT_FALSE(wrote) << "refused before anything is written";
    }
  }
  // symlink_status looks at the entry itself and does not follow links, so it shows that the pipe
  // and the link are still there and were not replaced by files.
  EXPECT_TRUE(fs::is_fifo(fs::symlink_status(fifo)));
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / "to-null")));
  EXPECT_TRUE(fs::is_character_file(fs::status("/dev/null")));
  std::vector<std::string> left = OthersIn(dir);
  // Directory entries come in no fixed order, so they are sorted before the comparison.
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"pipe", "to-null", "to-pipe"})) << "no temporary file left";

  // A link to a regular file is saved as before: the link becomes the new file, the file it
  // named is left alone.
  ASSERT_TRUE(WriteText(dir / "real", "real"));
  fs::create_symlink(dir / "real", dir / "to-real");
  ASSERT_TRUE(WriteText(dir / "to-real", "saved"));
  EXPECT_EQ(Contents(dir / "to-real"), "saved");
  EXPECT_EQ(Contents(dir / "real"), "real");
}

TEST(AtomicSave, TheNewFileKeepsThePermissionsButNeverTheSetIdOrStickyBits) {
  const fs::path dir = test::MakeTempDir("setid");
  // Set-user and set-group id together, set-user id alone, the sticky bit, and a plain mode as a
  // control.
  for (const mode_t old : {mode_t(06777), mode_t(04750), mode_t(01644), mode_t(0600)}) {
    SCOPED_TRACE(testing::Message() << std::oct << old);
    const fs::path file = dir / "score.mid";
    ASSERT_TRUE(WriteText(file, "old"));
    ASSERT_EQ(::chmod(file.c_str(), old), 0);
    // The system may drop special bits on chmod; without this check the test could pass without
    // having tried them.
    ASSERT_EQ(ModeOf(file), old);
    ASSERT_TRUE(WriteText(file, "new"));
    // Only the nine permission bits carry over: 04750 becomes 0750 and 01644 becomes 0644.
    EXPECT_EQ(ModeOf(file), old & 0777);
  }
}

TEST(AtomicSave, AWriteThatFailsForTheSystemReportsTheSystemsReason) {
  // A file size limit stands in for a full disk: the data stop reaching the file, and the
  // save says why instead of "Operation canceled".
  const fs::path dir = test::MakeTempDir("full");
  const fs::path file = dir / "render.wav";
  ASSERT_TRUE(WriteText(file, "old"));
  struct rlimit before;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
  struct sigaction ignore {}, previous{};
  // By default SIGXFSZ ends the process. Ignored, it lets the write fail with an error that the
  // save can report.
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGXFSZ, &ignore, &previous);
  struct rlimit small = before;
  // Only the soft limit is lowered; the hard limit stays, so the process may raise it again
  // afterwards.
  small.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // 65536 bytes, far beyond the limit of 4096, so the first save fails while it is being written.
  const std::string block(1 << 16, 'x');
  std::error_code ec;
  const bool saved = files::SaveFileAtomically(
      file, [&](std::FILE* f) { return std::fwrite(block.data(), 1, block.size(), f) == block.size(); }, ec);
  std::error_code atCommit;
  files::AtomicFile streamed;
  ASSERT_TRUE(streamed.Open(file, atCommit));
  // The three writes add up to 7000 bytes, again past 4096. Their results are ignored on purpose:
  // Commit has to notice the failure by itself.
  std::fwrite(block.data(), 1, 1000, streamed.File());  // buffered: the failure shows at the end
  std::fwrite(block.data(), 1, 3000, streamed.File());
  std::fwrite(block.data(), 1, 3000, streamed.File());
  const bool committed = streamed.Commit(atCommit);
  ::setrlimit(RLIMIT_FSIZE, &before);
  ::sigaction(SIGXFSZ, &previous, nullptr);
  // Checked only after the limit and the signal handler are back, since both apply to the whole
  // process.
  EXPECT_FALSE(saved);
  EXPECT_EQ(ec, std::errc::file_too_large);
  EXPECT_FALSE(committed);
  // A stream remembers that a write failed but not why, so by the time of the commit the general
  // I/O error is accepted as well.
  EXPECT_TRUE(atCommit == std::errc::file_too_large || atCommit == std::errc::io_error) << atCommit.message();
  EXPECT_EQ(Contents(file), "old");
  EXPECT_TRUE(OthersIn(dir, file).empty());
}

TEST(AtomicFile, WritesOverTimeAndReplacesTheTargetOnlyOnCommit) {
  const fs::path dir = test::MakeTempDir("stream");
  const fs::path file = dir / "take.wav";
  ASSERT_TRUE(WriteText(file, "old take"));
  std::error_code ec;
  {
    files::AtomicFile abandoned;
    ASSERT_TRUE(abandoned.Open(file, ec)) << ec.message();
    std::fputs("half a take", abandoned.File());
    // Pushes the text out of the buffer, so the next check shows that data already written still
    // do not touch the target.
    std::fflush(abandoned.File());
    EXPECT_EQ(Contents(file), "old take");
  }  // destroyed without a commit, as a render that fails midway
  EXPECT_EQ(Contents(file), "old take");
  EXPECT_TRUE(OthersIn(dir, file).empty());

  files::AtomicFile take;
  ASSERT_TRUE(take.Open(file, ec));
  std::fputs("new take, header to be patched", take.File());
  // The stream can be repositioned before the commit: "NEW" overwrites the first three bytes and
  // the rest stays, as when a header is filled in last.
  ASSERT_EQ(std::fseek(take.File(), 0, SEEK_SET), 0);
  std::fputs("NEW", take.File());
  ASSERT_TRUE(take.Commit(ec)) << ec.message();
  // The commit closes the stream, so the null pointer shows that nothing more can be written.
  EXPECT_EQ(take.File(), nullptr);
  EXPECT_EQ(Contents(file), "NEW take, header to be patched");
  EXPECT_TRUE(OthersIn(dir, file).empty());
  EXPECT_FALSE(take.Commit(ec)) << "a second commit has nothing to commit";
}

// A name of `size` bytes ending in ".vez", with a two-byte character where a cut would fall.
std::string NameOfBytes(size_t size) {
  // The two-byte character is added only where the stem is 6, 13, 20 and so on bytes long and both
  // bytes still fit, so the length comes out exact. For size 12 that is six letters, one such
  // character and the ending: 6 + 2 + 4.
  std::string name;
  while (name.size() + 4 < size) name += (name.size() % 7 == 6 && name.size() + 6 <= size) ? "\xc3\xa9" : "a";
  return name + ".vez";
}

TEST(AtomicSave, KilledSaveLeavesTheOldOrTheNewFileAndItsTemporaryGoesAtTheNextSaveOrStart) {
  using files::SaveStage;
  // Who clears up after the killed save: the clean-up at start-up, or the next save of the same
  // target.
  enum class Clear { kStartUp, kNextSave };
  struct Case {
    bool unnamed;
    SaveStage killedAt;
    // 9 is an ordinary name; 250 and 255 leave little or no room to build a longer temporary name
    // from it.
    size_t nameBytes;
    Clear clear;
  };
  const Case cases[] = {
      {true, SaveStage::kWritten, 9, Clear::kStartUp},  {true, SaveStage::kNamed, 9, Clear::kStartUp},
      {true, SaveStage::kNamed, 9, Clear::kNextSave},   {true, SaveStage::kNamed, 255, Clear::kStartUp},
      {true, SaveStage::kNamed, 255, Clear::kNextSave}, {true, SaveStage::kReplaced, 9, Clear::kStartUp},
      {false, SaveStage::kWritten, 9, Clear::kStartUp}, {false, SaveStage::kWritten, 9, Clear::kNextSave},
      {false, SaveStage::kNamed, 250, Clear::kStartUp}, {false, SaveStage::kReplaced, 9, Clear::kNextSave},
  };
  // Support depends on the file system, so it is tried once in a folder made the same way as those
  // of the cases.
  const bool unnamedFiles = MakesUnnamedFiles(test::MakeTempDir("probe"));
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "unnamed " << c.unnamed << ", killed at step " << int(c.killedAt) << ", name of "
                                    << c.nameBytes << " bytes, cleared at "
                                    << (c.clear == Clear::kStartUp ? "start-up" : "the next save"));
    const fs::path dir = test::MakeTempDir("killed");
    const fs::path file = dir / NameOfBytes(c.nameBytes);
    ASSERT_TRUE(WriteText(file, "old score"));
    ASSERT_TRUE(test::SaveKilledAt(file, "new score, longer", c.killedAt, c.unnamed));

    // The target is one of the two files, whole.
    EXPECT_EQ(Contents(file), c.killedAt == SaveStage::kReplaced ? "new score, longer" : "old score");
    // Only a file that had its name when the save died is left beside it: an unnamed file
    // vanishes with the process.
    const bool hadName =
        c.killedAt == SaveStage::kNamed || (c.killedAt == SaveStage::kWritten && !(c.unnamed && unnamedFiles));
    const std::vector<std::string> left = OthersIn(dir, file);
    ASSERT_EQ(left.size(), hadName ? 1u : 0u);
    if (hadName) {
      EXPECT_EQ(left[0][0], '.') << "hidden";
      // 255 bytes is the longest name the usual file systems take, so a temporary name built from
      // a long target name has to be shortened.
      EXPECT_LE(left[0].size(), 255u);
    }

    if (c.clear == Clear::kStartUp) {
      // The result is the number of files removed. A save killed after the replacement, or with a
      // file that never had a name, leaves none to count.
      EXPECT_EQ(files::RemoveLeftOverSaves(), hadName ? 1 : 0);
      EXPECT_EQ(Contents(file), c.killedAt == SaveStage::kReplaced ? "new score, longer" : "old score");
    } else {
      ASSERT_TRUE(WriteText(file, "next score"));
      EXPECT_EQ(Contents(file), "next score");
    }
    EXPECT_TRUE(OthersIn(dir, file).empty());
    // The note of the killed save is gone too (the next save's own note went with it).
    files::RemoveLeftOverSaves();
    std::error_code ec;
    // Run after the clean-up above, so notes that pointed at no remaining file must be gone as
    // well.
    EXPECT_TRUE(OthersIn(files::PrivateTempFolder("vuvoze-saves", ec)).empty());
  }
}

TEST(AtomicSave, CleanUpNeverTakesTheFilesOfASaveStillRunning) {
  // While one save has its temporary name, start-up's clean-up runs and a second save of
  // the same target ends: both leave the first save alone, which then ends as usual.
  files::RemoveLeftOverSaves();  // what earlier tests of this process left
  std::error_code ec;
  const fs::path notes = files::PrivateTempFolder("vuvoze-saves", ec);
  for (bool unnamed : {true, false}) {
    SCOPED_TRACE(unnamed ? "unnamed temporary file" : "named temporary file");
    const fs::path dir = test::MakeTempDir("running");
    const fs::path file = dir / "score.vez";
    ASSERT_TRUE(WriteText(file, "old"));
    // Starts at -1, so the 0 expected below also proves that the stage callback ran.
    int removedMeanwhile = -1;
    size_t notesMeanwhile = 0;
    bool secondSaved = false;
    std::vector<std::string> besideMeanwhile;
    files::SaveOptions options;
    options.unnamedTemporary = unnamed;
    // Runs inside the first save, after its temporary file has a name and before it replaces the
    // target, so everything done here happens in the middle of that save.
    options.onStage = [&](files::SaveStage s) {
      if (s != files::SaveStage::kNamed) return;
      removedMeanwhile = files::RemoveLeftOverSaves();
      notesMeanwhile = OthersIn(notes).size();
      // This save completes and puts "second" in place; the first one then goes on and replaces it
      // with "first".
      secondSaved = WriteText(file, "second");
      besideMeanwhile = OthersIn(dir, file);
    };
    const std::string text = "first";
    ASSERT_TRUE(files::SaveFileAtomically(
        file, [&](std::FILE* f) { return std::fwrite(text.data(), 1, text.size(), f) == text.size(); }, ec, options))
        << ec.message();
    EXPECT_EQ(removedMeanwhile, 0);
    EXPECT_EQ(notesMeanwhile, 1u) << "the running save's note stays for a later start-up";
    EXPECT_TRUE(secondSaved);
    // The second save's own temporary is already gone, and the target is left out of the list, so
    // one entry remains.
    EXPECT_EQ(besideMeanwhile.size(), 1u) << "the first save's temporary file";
    EXPECT_EQ(Contents(file), "first") << "the save that ended last wins";
    EXPECT_TRUE(OthersIn(dir, file).empty());
  }
}

TEST(AtomicSave, EveryNameTheFileSystemTakesSavesAndReopens) {
  for (bool unnamed : {true, false}) {
    // 5 is one letter plus ".vez". The others come close to the limit of 255, where adding
    // anything to the name to make a temporary one would go past it.
    for (size_t size : {1u + 4u, 247u, 248u, 250u, 254u, 255u}) {
      SCOPED_TRACE(testing::Message() << (unnamed ? "unnamed" : "named") << ", " << size << " bytes");
      const fs::path dir = test::MakeTempDir("long");
      const fs::path file = dir / NameOfBytes(size);
      ASSERT_EQ(file.filename().string().size(), size);
      ASSERT_TRUE(WriteText(file, "first", unnamed));
      ASSERT_TRUE(WriteText(file, "second", unnamed)) << "replacing it";
      EXPECT_EQ(Contents(file), "second");
      EXPECT_TRUE(OthersIn(dir, file).empty());
    }
    // A name the file system refuses is reported, and nothing is left.
    const fs::path dir = test::MakeTempDir("too-long");
    std::error_code ec;
    files::SaveOptions options;
    options.unnamedTemporary = unnamed;
    // One byte past the limit. The system's own reason must come back, and the temporary file must
    // be gone although the target could never be made.
    EXPECT_FALSE(files::SaveFileAtomically(
        dir / NameOfBytes(256), [](std::FILE* f) { return std::fputs("x", f) >= 0; }, ec, options));
    EXPECT_EQ(ec, std::errc::filename_too_long);
    EXPECT_TRUE(OthersIn(dir).empty());
  }
}

TEST(ReadWholeFile, ReportsAMissingFile) {
  // Filled beforehand to show that a failed read empties the string and does not leave old text to
  // be taken for the file's.
  std::string s = "old";
  std::error_code ec;
  EXPECT_FALSE(files::ReadWholeFile(test::MakeTempDir("read") / "none", s, ec));
  EXPECT_EQ(ec, std::errc::no_such_file_or_directory);
  EXPECT_TRUE(s.empty());
}

TEST(ReadWholeFile, RefusesAFifoADeviceAFolderAndAFilePastItsLimitAtOnce) {
  // Before, a FIFO held the reader until someone wrote into it and /dev/zero was read until
  // memory ran out.
  const fs::path dir = test::MakeTempDir("special-read");
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  ASSERT_TRUE(WriteText(dir / "ten", "0123456789"));
  struct Case {
    fs::path path;
    // The limit is inclusive: ten bytes are refused at 9 and read at 10.
    uintmax_t limit;
    std::error_code expected;
  };
  const uintmax_t kAny = std::numeric_limits<uintmax_t>::max();
  const Case cases[] = {
      {dir / "pipe", kAny, files::FileError::kNotRegularFile},
      {"/dev/zero", kAny, files::FileError::kNotRegularFile},
      {dir, kAny, std::make_error_code(std::errc::is_a_directory)},
      {dir / "ten", 9, std::make_error_code(std::errc::file_too_large)},
      {dir / "ten", 10, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.path << " up to " << c.limit);
    std::string s = "old";
    std::error_code ec;
    // An error code without an error counts as false, so the read must succeed exactly where no
    // error is expected.
    EXPECT_EQ(files::ReadRegularFile(c.path, c.limit, s, ec), !c.expected);
    EXPECT_EQ(ec, c.expected) << ec.message();
    EXPECT_EQ(s, c.expected ? "" : "0123456789");
  }
  std::string s;
  std::error_code ec;
  // The variant without a limit must turn the pipe away too; opening it for reading would
  // otherwise wait for a writer.
  EXPECT_FALSE(files::ReadWholeFile(dir / "pipe", s, ec));
  EXPECT_EQ(ec, files::FileError::kNotRegularFile);
}

}  // namespace
}  // namespace vuvoze
