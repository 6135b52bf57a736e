// Opening a file for which other documents must close first (a sequence of its own closes
// every document): the file is read and checked before anything is asked or closed, so that a
// file that cannot open leaves every window open and says only why it cannot.

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/app_fixture.h"
#include "midi/mid_doc.h"
#include "platform/core/ui.h"

namespace vuvoze::test {
namespace {

constexpr const char* kOnlyDocumentQuestion =
    "MIDI document must be the only document open at a time.\nDo you want to close all document windows ?";

using OpenBeforeClose = AppTest;

TEST_F(OpenBeforeClose, AMidiFileThatCannotOpenClosesNothing) {
  ASSERT_TRUE(Start());
  CDocumentBase* score = App().OpenDocumentFile(MakeFile("score.vez").string());
  ASSERT_NE(score, nullptr);
  ASSERT_EQ(App().CountOpenDocuments(kMaskScore), 1);

  struct Case {
    const char* name;
    const char* file;
    std::string bytes;
    std::string message;  // "%1" stands for the file's path
  };
  // The start of a GIF picture: a file of another kind under a MIDI file's name.
  const std::string gif("GIF89a\x01\x00\x01\x00\x80\x00\x00\xFF\xFF\xFF\x00\x00\x00,", 20);
  const Case cases[] = {
      {"a picture named .mid", "picture.mid", gif, "This is not MIDI file"},
      {"an empty file", "empty.mid", "", "The file %1 is empty: it holds no MIDI data."},
      {"a header cut short", "cut.mid", std::string("MThd\0\0\0\x06\0\x01", 10), "This is not MIDI file"},
      {"a RIFF form without a header", "form.rmi", std::string("RIFF\x04\0\0\0RMID", 12), "This is not MIDI file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path path = m_dir / c.file;
    std::ofstream(path, std::ios::binary).write(c.bytes.data(), std::streamsize(c.bytes.size()));
    m_ui.Clear();
    EXPECT_EQ(App().OpenDocumentFile(path.string()), score) << "the score stays the active document";
    std::string message = c.message;
    if (const size_t at = message.find("%1"); at != std::string::npos) message.replace(at, 2, path.string());
    EXPECT_EQ(Texts(), std::vector<std::string>{message}) << "no question to close anything";
    EXPECT_EQ(App().CountOpenDocuments(kMaskScore), 1);
    EXPECT_EQ(App().CountOpenDocuments(kMaskSequencer), 0);
  }

  // A MIDI file that opens asks, closes the score and takes its place.
  m_ui.Clear();
  m_ui.Answer(kIdOk);
  auto* sequence = dynamic_cast<CMidDoc*>(App().OpenDocumentFile(MakeEightQuarters().string()));
  ASSERT_NE(sequence, nullptr);
  ASSERT_FALSE(Texts().empty());
  EXPECT_EQ(Texts().front(), kOnlyDocumentQuestion);
  EXPECT_EQ(App().CountOpenDocuments(kMaskScore), 0);
  Stop();
}

}  // namespace
}  // namespace vuvoze::test
