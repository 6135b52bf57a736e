#include "platform/core/files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <set>

#include "common/test_env.h"

namespace vuvoze {
namespace {

namespace fs = std::filesystem;

mode_t ModeOf(const fs::path& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

std::string Contents(const fs::path& p) {
  std::string s;
  std::error_code ec;
  files::ReadWholeFile(p, s, ec);
  return s;
}

bool WriteText(const fs::path& p, const std::string& text) {
  std::error_code ec;
  return files::SaveFileAtomically(
      p, [&](std::FILE* f) { return std::fwrite(text.data(), 1, text.size(), f) == text.size(); }, ec);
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
  EXPECT_TRUE(files::PrivateTempFolder("vuvoze-open", ec).empty());
  EXPECT_EQ(ec, std::errc::permission_denied);

  // A symbolic link planted in its place is refused too.
  fs::path target = test::MakeTempDir("elsewhere");
  fs::path link = files::TempFolder() / ("vuvoze-link-" + std::to_string(::getuid()));
  fs::create_directory_symlink(target, link);
  EXPECT_TRUE(files::PrivateTempFolder("vuvoze-link", ec).empty());
  EXPECT_TRUE(ec);
}

TEST(UniqueFiles, AreNewPrivateAndDistinct) {
  fs::path dir = test::MakeTempDir("unique");
  std::set<fs::path> names;
  for (int i = 0; i < 20; ++i) {
    std::error_code ec;
    fs::path p = files::CreateUniqueFile(dir, "NWU", ".tmp", ec);
    ASSERT_FALSE(ec) << ec.message();
    EXPECT_EQ(p.parent_path(), dir);
    EXPECT_EQ(p.filename().string().rfind("NWU", 0), 0u);
    EXPECT_EQ(p.extension(), ".tmp");
    EXPECT_EQ(ModeOf(p), 0600u);
    names.insert(p);
  }
  EXPECT_EQ(names.size(), 20u);
  std::error_code ec;
  EXPECT_TRUE(files::CreateUniqueFile(dir / "missing", "NWU", "", ec).empty());
  EXPECT_TRUE(ec);
}

TEST(AtomicSave, ReplacesTheFileOnlyWhenAllWasWritten) {
  fs::path dir = test::MakeTempDir("save");
  fs::path file = dir / "score.vez";
  ASSERT_TRUE(WriteText(file, "first"));
  ::chmod(file.c_str(), 0640);
  ASSERT_TRUE(WriteText(file, "second"));
  EXPECT_EQ(Contents(file), "second");
  EXPECT_EQ(ModeOf(file), 0640u);  // the old file's permissions are kept

  std::error_code ec;
  bool ok = files::SaveFileAtomically(
      file,
      [](std::FILE* f) {
        std::fputs("half", f);
        return false;  // the writer failed midway
      },
      ec);
  EXPECT_FALSE(ok);
  EXPECT_EQ(ec, std::errc::operation_canceled);
  EXPECT_EQ(Contents(file), "second");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);  // no temporary file left

  EXPECT_FALSE(WriteText(dir / "no-such-folder" / "x.vez", "x"));
}

TEST(ReadWholeFile, ReportsAMissingFile) {
  std::string s = "old";
  std::error_code ec;
  EXPECT_FALSE(files::ReadWholeFile(test::MakeTempDir("read") / "none", s, ec));
  EXPECT_EQ(ec, std::errc::no_such_file_or_directory);
  EXPECT_TRUE(s.empty());
}

}  // namespace
}  // namespace vuvoze
