// Setting descriptors, the settings blocks and their defaults, stored rectangles, and the
// desktop registration of the score file type.

#include <gtest/gtest.h>

#include <QStandardPaths>
#include <QWidget>
#include <filesystem>
#include <fstream>

#include "app/app.h"
#include "app/settings.h"
#include "app/shell_registration.h"
#include "common/test_env.h"
#include "editor/view_settings.h"
#include "platform/core/files.h"
#include "platform/core/profile.h"
#include "platform/core/resources.h"
#include "store/score_tables.h"
#include "store/store_blocks.h"

namespace vuvoze::test {
namespace {

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override { profile::SetFilePath((MakeTempDir("settings") / "Vuvoze.ini").string()); }
  void TearDown() override { profile::SetFilePath(""); }
};

TEST_F(SettingsTest, DescriptorsSplitIntoSectionKeyAndDefault) {
  struct Case {
    uint32_t id;
    const char *section, *key, *def;
  };
  const Case cases[] = {
      {2, "Settings", "INIVersion", "0"},
      {168, "Installation", "Installation", "Installation"},  // one line stands for all three
      {93, "Settings", "DirSaveDUZ", ""},                     // an empty default line
      // Backslashes in a section name nest sections; the profile writes them as '/'.
      {1010, "ControlBars/ToolBarNoView", "ControlBars\\ToolBarNoView", "ControlBars\\ToolBarNoView"},
      {269, "ControlBars", "OpenAtStartup", "1"},
      {99999, "", "", ""},  // no such string
  };
  for (const Case& c : cases) {
    SettingDescriptor d = GetSettingDescriptor(c.id);
    EXPECT_EQ(d.section, c.section) << c.id;
    EXPECT_EQ(d.key, c.key) << c.id;
    EXPECT_EQ(d.def, c.def) << c.id;
  }
}

TEST_F(SettingsTest, IntegersFallBackToTheDescriptorDefault) {
  EXPECT_EQ(GetSettingInt(269), 1);
  EXPECT_EQ(GetSettingInt(2), 0);
  EXPECT_EQ(GetSettingInt(99999), 0);
  ASSERT_TRUE(WriteSettingInt(2, -93));
  EXPECT_EQ(GetSettingInt(2), -93);
  EXPECT_EQ(GetSettingString(23), "%sAutoSave.VEZ");
  ASSERT_TRUE(WriteSettingString(23, "/x/y.VEZ"));
  EXPECT_EQ(GetSettingString(23), "/x/y.VEZ");
}

TEST_F(SettingsTest, DefaultsHaveTheirFixedSizesAndBytes) {
  struct Case {
    uint32_t id;
    size_t size;
  };
  for (Case c : {Case{10, 28}, Case{13, 12}, Case{15, 2}, Case{3, 110}, Case{14, 173}, Case{96, 2}, Case{106, 256},
                 Case{107, 25}, Case{135, 8}, Case{20, 10}})
    EXPECT_EQ(FindResourceData(c.id).size(), c.size) << c.id;

  CSettingsBlock<176> view(14);
  view.Load();
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(view.Data()) + 138), "Times New Roman");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(view.Data()) + 154), std::string(16, ' '));
  for (size_t i = 170; i < 176; ++i) EXPECT_EQ(view.Byte(i), 0) << i;
  EXPECT_EQ(view.Byte(137), 0x1C);  // the byte before the face
  CSettingsBlock<28> app(10);
  app.Load();
  EXPECT_EQ(app.Dword(0), 0x067DFDB7u);
  CSettingsBlock<110> doc(3);
  doc.Load();
  EXPECT_EQ(doc.Word(0), 0x000F);
  EXPECT_EQ(doc.Byte(109), 0x40);
}

TEST_F(SettingsTest, StoredBlocksOverlayTheDefaultByteForByte) {
  CSettingsBlock<176> view(14);
  // A stored value of only 100 bytes keeps bytes 100 to 175 at their defaults.
  ASSERT_TRUE(WriteSettingBinary(14, std::vector<uint8_t>(100, 0xAB).data(), 100));
  EXPECT_TRUE(view.Load());
  EXPECT_EQ(view.Byte(99), 0xAB);
  EXPECT_EQ(view.Byte(138), 'T');
  // A longer one is cut to the block's size.
  ASSERT_TRUE(WriteSettingBinary(15, std::vector<uint8_t>(9, 0x07).data(), 9));
  CSettingsBlock<2> image(15);
  EXPECT_TRUE(image.Load());
  EXPECT_EQ(image.Word(0), 0x0707);
  // Nothing stored: the default, and a buffer left as it was.
  CSettingsBlock<2> midi(96);
  EXPECT_FALSE(midi.Load());
  EXPECT_EQ(midi.Word(0), 0x0100);
  uint8_t untouched[2] = {9, 9};
  EXPECT_EQ(GetSettingBinary(96, untouched, 2), 0);
  EXPECT_EQ(untouched[0], 9);
}

TEST_F(SettingsTest, RectanglesRoundTripAsFourSignedWords) {
  for (Rect r : {Rect{58, 0, 1024, 768}, Rect{-200, -10, -1, 5}}) {
    ASSERT_TRUE(WriteSettingRect(4, r));
    Rect back;
    ASSERT_TRUE(GetSettingRect(4, back));
    EXPECT_EQ(back.left, r.left);
    EXPECT_EQ(back.top, r.top);
    EXPECT_EQ(back.right, r.right);
    EXPECT_EQ(back.bottom, r.bottom);
  }
  Rect none;
  EXPECT_FALSE(GetSettingRect(297, none));
}

TEST_F(SettingsTest, WindowPlacementIsRestoredInsideTheWorkAreaOrLeftAlone) {
  QWidget w;
  w.setGeometry(100, 100, 300, 200);
  Rect work = GetDesktopWorkArea();
  // Nothing stored: the window stays where it is (and keeps its size).
  EXPECT_EQ(RestoreWindowRect(4, &w), 1);
  EXPECT_EQ(w.geometry(), QRect(100, 100, 300, 200));
  // A place entirely off the screen is not taken either.
  WriteSettingRect(4, {work.right + 10, 0, work.right + 400, 300});
  RestoreWindowRect(4, &w);
  EXPECT_EQ(w.geometry(), QRect(100, 100, 300, 200));
  // A place reaching beyond the work area is cut to it.
  WriteSettingRect(4, {work.left + 20, work.top + 30, work.right + 500, work.top + 230});
  RestoreWindowRect(4, &w);
  EXPECT_EQ(w.geometry(), QRect(work.left + 20, work.top + 30, work.Width() - 20, 200));
  // Saving writes the window's rectangle, but not while it is maximised.
  w.setGeometry(50, 60, 200, 100);
  SaveWindowRect(4, &w);
  Rect saved;
  ASSERT_TRUE(GetSettingRect(4, saved));
  EXPECT_EQ(saved.left, 50);
  EXPECT_EQ(saved.bottom, 160);
}

TEST_F(SettingsTest, AutoSavePatternTakesTheUsersPrivateFolder) {
  const std::filesystem::path expanded = ExpandAutoSavePattern("%sAutoSave.VEZ");
  EXPECT_EQ(expanded.filename(), "AutoSave.VEZ");
  // A folder of the user's own inside the temporary folder, not the shared folder itself.
  EXPECT_EQ(expanded.parent_path().filename().string().rfind("vuvoze-autosave", 0), 0u);
  EXPECT_TRUE(std::filesystem::equivalent(expanded.parent_path().parent_path(), files::TempFolder()));
  EXPECT_EQ(ExpandAutoSavePattern("/home/me/auto.vez"), "/home/me/auto.vez");
  // Only a leading "%s" is a placeholder; other text is never used as a format.
  EXPECT_EQ(ExpandAutoSavePattern("%n%x"), "%n%x");
  EXPECT_EQ(ExpandAutoSavePattern("auto%s.vez"), "auto%s.vez");
}

TEST_F(SettingsTest, DeleteSettingsRemovesEverythingStored) {
  WriteSettingInt(2, 42);
  profile::Flush();
  ASSERT_TRUE(DeleteSettings());
  EXPECT_EQ(GetSettingInt(2), 0);
  EXPECT_FALSE(std::filesystem::exists(profile::FilePath()));
}

TEST_F(SettingsTest, EmptyFoldersBecomeTheFolderOfTheMostRecentFile) {
  CNoteweaveApp app;
  profile::WriteString("Recent File List", "File1", "/music/scores/last.vez");
  app.LoadStdProfileSettings(4);
  ASSERT_TRUE(app.LoadSettings());
  EXPECT_EQ(g_strMidiFolder, "/music/scores");
  EXPECT_EQ(g_strImageFolder, "/music/scores");
  // With no recent file, the user's documents folder, never the program's.
  profile::Remove("Recent File List", "File1");
  app.LoadStdProfileSettings(4);
  ASSERT_TRUE(app.LoadSettings());
  EXPECT_EQ(g_strMidiFolder, QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString());
  EXPECT_NE(g_strMidiFolder, g_strProgramFolder);
  EXPECT_NE(g_strProgramFolder.back(), '/');
}

TEST_F(SettingsTest, NewScoresTakeTheirPageSetupFromTheLoadedDocumentSettings) {
  CNoteweaveApp app;
  app.Services().Install();  // the libraries reach the loaded blocks through the program's options
  ASSERT_TRUE(app.LoadSettings());
  g_VezDocSettings.SetWord(22, 600);   // resolution the user chose in Page Setup
  g_VezDocSettings.SetWord(24, 5100);  // page width at that resolution
  PageFormat pf{};
  pf.SetDefaults();
  EXPECT_EQ(pf.m_nResolution, 600);
  EXPECT_EQ(pf.m_nWidth, 5100);
}

// A score starts from the view settings the program loaded and then keeps its own: a later
// change of the program's block reaches the scores made after it, not this one.
TEST_F(SettingsTest, AScoreStartsFromTheLoadedViewSettingsAndKeepsItsOwn) {
  CNoteweaveApp app;
  app.Services().Install();
  ASSERT_TRUE(app.LoadSettings());
  g_VezViewSettings.SetDword(0, g_VezViewSettings.Dword(0) | kViewLayoutFrames);
  CScoreStore* store = CreateScoreStore();
  ScoreHeader* h = InitScoreStore(store);
  ASSERT_NE(h, nullptr);
  EXPECT_TRUE(GetViewOptions(h) & kViewLayoutFrames);
  g_VezViewSettings.SetDword(0, g_VezViewSettings.Dword(0) & ~kViewLayoutFrames);
  EXPECT_TRUE(GetViewOptions(h) & kViewLayoutFrames) << "the score keeps its own block";
  EXPECT_FALSE(GetViewOptions(nullptr) & kViewLayoutFrames) << "outside a score: the program's block";
  DestroyScoreStore(store);
}

TEST_F(SettingsTest, RunningTimeUsesSixtyFourBitTicks) {
  CNoteweaveApp app;
  // A machine up for more than 49.7 days: the 32-bit millisecond count would have wrapped.
  app.m_dwStartTicks = (uint64_t(1) << 32) - 500;
  EXPECT_EQ(app.RunningSeconds((uint64_t(1) << 32) + 1500), 2u);
  EXPECT_EQ(app.RunningSeconds(app.m_dwStartTicks + 999), 0u);
  EXPECT_EQ(app.RunningSeconds(app.m_dwStartTicks - 1), 0u);
}

TEST_F(SettingsTest, ViewColorModeTakesTheLowNibbleAndKeepsTheHighBits) {
  CNoteweaveApp app;
  g_VezViewSettings.SetByte(104, 0x10);
  struct Case {
    int mode;
    uint8_t byte;
  };
  for (Case c : {Case{2, 0x12}, Case{3, 0x13}, Case{1, 0x11}, Case{0x1F, 0x1F}}) {
    app.SetViewColorMode(c.mode);
    EXPECT_EQ(g_VezViewSettings.Byte(104), c.byte) << c.mode;
  }
}

class ShellRegistrationTest : public ::testing::Test {
 protected:
  std::filesystem::path Data() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toStdString();
  }
  std::string Read(const std::filesystem::path& p) {
    std::ifstream in(p);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

TEST_F(ShellRegistrationTest, WritesDesktopEntryAndMimeTypeOnlyWhenMissingOrChanged) {
  auto desktop = Data() / "applications/vuvoze.desktop";
  auto mime = Data() / "mime/packages/vuvoze-score.xml";
  std::filesystem::remove(desktop);
  std::filesystem::remove(mime);

  ShellRegistrationResult r = RegisterShellFileType(129, 1, nullptr, "/opt/vuvoze/bin/vuvoze");
  EXPECT_EQ(r.desktopEntry, ShellRegistration::Written);
  EXPECT_EQ(r.mimeType, ShellRegistration::Written);
  std::string entry = Read(desktop);
  EXPECT_NE(entry.find("Exec=\"/opt/vuvoze/bin/vuvoze\" %f\n"), std::string::npos);
  EXPECT_NE(entry.find("MimeType=application/x-vezfile;\n"), std::string::npos);
  std::string xml = Read(mime);
  EXPECT_NE(xml.find("<glob pattern=\"*.vez\"/>"), std::string::npos);
  EXPECT_NE(xml.find("<comment>VEZ Score File</comment>"), std::string::npos);

  r = RegisterShellFileType(129, 1, nullptr, "/opt/vuvoze/bin/vuvoze");
  EXPECT_EQ(r.desktopEntry, ShellRegistration::Unchanged);
  EXPECT_EQ(r.mimeType, ShellRegistration::Unchanged);
  // Moving the program rewrites the entry, not the type.
  r = RegisterShellFileType(129, 1, nullptr, "/usr/bin/vuvoze");
  EXPECT_EQ(r.desktopEntry, ShellRegistration::Written);
  EXPECT_EQ(r.mimeType, ShellRegistration::Unchanged);
  // A template without a file-type id registers nothing.
  r = RegisterShellFileType(130, 1, nullptr, "/usr/bin/vuvoze");
  EXPECT_EQ(r.desktopEntry, ShellRegistration::Skipped);
}

TEST(DesktopExec, ProgramPathsAreQuotedSoNoCharacterChangesTheCommand) {
  EXPECT_EQ(QuoteDesktopExec("/usr/bin/vuvoze"), "\"/usr/bin/vuvoze\"");
  EXPECT_EQ(QuoteDesktopExec("/a b/$HOME`x`\"q\"\\z%f"), "\"/a b/\\\\$HOME\\\\`x\\\\`\\\\\"q\\\\\"\\\\\\\\z%%f\"");
}

}  // namespace
}  // namespace vuvoze::test
