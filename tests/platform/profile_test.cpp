/*
 * Checks a settings store kept in an INI file: where that file lies by default, that written
 * values are read back after the path is cleared and set again, and that a missing or
 * unconvertible value gives the caller's default. The chosen path outlives a single test, so the
 * fixture clears it after each one. Tests that write first point the store at a temporary folder,
 * which keeps them away from the default file.
 */
#include "platform/core/profile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "common/test_env.h"

namespace vuvoze {
namespace {

namespace fs = std::filesystem;

class ProfileTest : public ::testing::Test {
 protected:
  void TearDown() override { profile::SetFilePath({}); }
};

TEST_F(ProfileTest, LivesInTheMakersFolderOfTheConfigHome) {
  fs::path expected = fs::path(std::getenv("XDG_CONFIG_HOME")) / "Orvanel" / "Vuvoze.ini";
  EXPECT_EQ(profile::FilePath(), expected.string());
}

TEST_F(ProfileTest, ValuesSurviveAReopenOfTheFile) {
  fs::path file = test::MakeTempDir("profile") / "settings.ini";
  profile::SetFilePath(file.string());
  profile::WriteInt("Settings", "Version", 93);
  profile::WriteString("Settings", "Recent", "/home/u/a score.vez");
  // The zero bytes inside and at the end would expose a store that cut the block at a NUL, and 255
  // one that mangled high bytes.
  profile::WriteBinary("ControlBars", "Block10", {0, 1, 2, 255, 0});
  ASSERT_TRUE(profile::Flush());
  ASSERT_TRUE(fs::exists(file));

  profile::SetFilePath({});
  profile::SetFilePath(file.string());  // a fresh reader of the same file
  EXPECT_EQ(profile::GetInt("Settings", "Version", -1), 93);
  EXPECT_EQ(profile::GetString("Settings", "Recent", ""), "/home/u/a score.vez");
  auto block = profile::GetBinary("ControlBars", "Block10");
  ASSERT_TRUE(block.has_value());
  EXPECT_EQ(*block, (std::vector<uint8_t>{0, 1, 2, 255, 0}));
}

TEST_F(ProfileTest, MissingOrMistypedValuesGiveTheDefault) {
  profile::SetFilePath((test::MakeTempDir("profile") / "p.ini").string());
  EXPECT_EQ(profile::GetInt("Settings", "Nothing", 7), 7);
  EXPECT_EQ(profile::GetString("Settings", "Nothing", "d"), "d");
  EXPECT_FALSE(profile::GetBinary("Settings", "Nothing").has_value());
  profile::WriteString("Settings", "Word", "not a number");
  // The key exists here, so the 5 comes from text that is no number, not from a missing entry.
  EXPECT_EQ(profile::GetInt("Settings", "Word", 5), 5);
  EXPECT_FALSE(profile::GetBinary("Settings", "Word").has_value());
  profile::Remove("Settings", "Word");
  EXPECT_FALSE(profile::Contains("Settings", "Word"));
}

}  // namespace
}  // namespace vuvoze
