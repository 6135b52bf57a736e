// Opening a file for which other documents must close first (a sequence of its own closes
// every document): the file is read and checked before anything is asked or closed, so that a
// file that cannot open leaves every window open and says only why it cannot.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/app_fixture.h"
#include "midi/drum_data.h"
#include "midi/mid_doc.h"
#include "platform/core/ui.h"
#include "structure/guitar_chord_lib.h"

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
      {"a picture named .mid", "picture.mid", gif, "Cannot open %1:\nThis is not MIDI file"},
      {"an empty file", "empty.mid", "", "The file %1 is empty: it holds no MIDI data."},
      {"a header cut short", "cut.mid", std::string("MThd\0\0\0\x06\0\x01", 10),
       "Cannot open %1:\nThis is not MIDI file"},
      {"a RIFF form without a header", "form.rmi", std::string("RIFF\x04\0\0\0RMID", 12),
       "Cannot open %1:\nThis is not MIDI file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path path = m_dir / c.file;
    std::ofstream(path, std::ios::binary).write(c.bytes.data(), std::streamsize(c.bytes.size()));
    m_ui.Clear();
    EXPECT_EQ(App().OpenDocumentFile(path.string()), nullptr);
    EXPECT_EQ(App().GetActiveDocument(), score) << "the score stays the active document";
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

std::string FileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every kind of file the program opens, wrong or damaged, while a sequence of its own is open
// (which any other document replaces): the file is refused with its reason and the sequence
// stays, unasked.
TEST_F(OpenBeforeClose, AFileOfAnyKindThatCannotOpenLeavesTheSequenceOpen) {
  ASSERT_TRUE(Start());
  auto* sequence = dynamic_cast<CMidDoc*>(App().OpenDocumentFile(MakeEightQuarters().string()));
  ASSERT_NE(sequence, nullptr);
  const std::string score = FileBytes(MakeFile("good.vez"));
  // A page whose header and page directory are whole, its coded rows zeroed: it opens and
  // counts its page, which cannot be decoded.
  std::string damagedPage = FileBytes(MakeFile("good.tif"));
  ASSERT_EQ(damagedPage.substr(0, 2), "II");
  uint32_t directory = 0;
  for (int i = 3; i >= 0; --i) directory = directory << 8 | uint8_t(damagedPage[size_t(4 + i)]);
  ASSERT_GT(directory, 8u);
  std::fill(damagedPage.begin() + 8, damagedPage.begin() + directory, '\0');
  CGuitarChordLib chords;
  chords.LoadDefault();
  const std::vector<uint8_t> library = chords.FileBytes();
  CDrumData drums;
  drums.SetName("Funk");
  drums.AddEvent(DrumPatternEvent{});

  struct Case {
    const char* name;
    const char* file;
    std::string bytes;
    const char* reason;  // what the one message says
  };
  const Case cases[] = {
      {"a text file named .vez", "fake.vez", "words, not a score\n", "Incorrect file format"},
      {"a score cut short", "cut.vez", score.substr(0, score.size() / 2), "cut short"},
      {"a text file named .nif", "fake.nif", "words, not NIFF\n", "RIFX form of type NIFF"},
      {"a text file named .mid", "fake.mid", "words, not MIDI\n", "This is not MIDI file"},
      {"a text file named .tif", "fake.tif", "words, not a page\n", "Cannot open"},
      {"a Group 4 page whose coded rows are damaged", "damaged.tif", damagedPage, "Page 1 is damaged"},
      {"a bitmap header alone", "cut.bmp", std::string("BM\x40\0\0\0\0\0\0\0", 10), "Cannot open"},
      {"a text file named .pdf", "fake.pdf", "words, not a PDF\n", "PDF to Tiff conversion failed."},
      {"a chord library", "chords.gcl", std::string(library.begin(), library.end()), "Cannot open"},
      {"a drum style", "Funk.nwd", drums.Encode(), "Cannot open"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path path = m_dir / c.file;
    std::ofstream(path, std::ios::binary).write(c.bytes.data(), std::streamsize(c.bytes.size()));
    m_ui.Clear();
    EXPECT_EQ(App().OpenDocumentFile(path.string()), nullptr);
    const std::vector<std::string> texts = Texts();
    ASSERT_EQ(texts.size(), 1u) << "one message, no question to close anything: " << ::testing::PrintToString(texts);
    EXPECT_NE(texts.front().find(c.reason), std::string::npos) << texts.front();
    EXPECT_NE(texts.front().find(path.string()), std::string::npos) << "names the file: " << texts.front();
    EXPECT_EQ(App().CountOpenDocuments(kMaskSequencer), 1);
    EXPECT_EQ(App().CountOpenDocuments(kMaskScore | kMaskImage), 0);
    EXPECT_EQ(App().GetActiveDocument(), sequence);
  }

  // A score that opens asks first: Cancel keeps the sequence and drops the score read, OK
  // closes the sequence and shows the score.
  const std::filesystem::path good = m_dir / "good.vez";
  m_ui.Clear();
  m_ui.Answer(kIdCancel);
  EXPECT_EQ(App().OpenDocumentFile(good.string()), sequence);
  EXPECT_EQ(App().CountOpenDocuments(kMaskScore), 0);
  EXPECT_EQ(App().CountOpenDocuments(kMaskSequencer), 1);
  m_ui.Clear();
  m_ui.Answer(kIdOk);
  CDocumentBase* opened = App().OpenDocumentFile(good.string());
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(App().CountOpenDocuments(kMaskScore), 1);
  EXPECT_EQ(App().CountOpenDocuments(kMaskSequencer), 0);
  Stop();
}

}  // namespace
}  // namespace vuvoze::test
