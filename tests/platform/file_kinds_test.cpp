// What a file is, told by its first bytes whatever its name, and the names of scores made from
// other files.

#include "platform/core/file_kinds.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "common/test_env.h"

namespace vuvoze::test {
namespace {

namespace fs = std::filesystem;

TEST(FileKinds, TheFirstBytesTellTheKind) {
  // Samples with zero bytes are built with an explicit length, since a plain literal would end at
  // the first zero. Some pairs share their opening: RIFF is MIDI or not depending on the form type
  // at offset 8, and "BM" alone does not make a bitmap, as the text sample shows.
  const struct {
    const char* name;
    std::string bytes;
    FileKind kind;
  } cases[] = {
      {"nothing", "", FileKind::kEmpty},
      {"a score", std::string("VEZ \x01\x2B", 6), FileKind::kScore},
      {"an old score", std::string("EMNF\x01\x08", 6), FileKind::kScore},
      {"a Standard MIDI File", std::string("MThd\0\0\0\6\0\1", 10), FileKind::kMidi},
      {"a RIFF MIDI file", std::string("RIFF\x20\0\0\0RMIDdata", 16), FileKind::kMidi},
      {"a NIFF file", std::string("RIFX\0\0\0\x20NIFF", 12), FileKind::kNiff},
      {"a RIFF wave", std::string("RIFF\x20\0\0\0WAVEfmt ", 16), FileKind::kOther},
      {"a little-endian TIFF", std::string("II*\0\x08\0\0\0", 8), FileKind::kTiff},
      {"a big-endian TIFF", std::string("MM\0*\0\0\0\x08", 8), FileKind::kTiff},
      {"a bitmap", std::string("BM\x36\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0", 18), FileKind::kBmp},
      {"a text starting BM", "BMW owners' club\n", FileKind::kText},
      {"a PDF", "%PDF-1.4\n", FileKind::kPdf},
      {"a PNG picture", std::string("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR", 16), FileKind::kPicture},
      {"a JPEG picture", std::string("\xFF\xD8\xFF\xE0\0\x10JFIF", 10), FileKind::kPicture},
      {"a GIF picture", "GIF89a", FileKind::kPicture},
      {"a chord library", std::string("glib\3\0\0\0\0\0\0\0", 12), FileKind::kChordLibrary},
      {"a drum style", std::string("NWDP\1\0", 6), FileKind::kDrumStyle},
      {"a text style library", std::string("STSL\1\0", 6), FileKind::kTextStyles},
      {"a text in UTF-8", "Noten f\xC3\xBCr Fl\xC3\xB6te\r\n\tzweite Zeile\n", FileKind::kText},
      {"binary bytes", std::string("\x01\x02\x03\x00", 4), FileKind::kOther},
  };
  // Compared as integers so that a failure prints numbers; the sample's name tells which one
  // failed.
  for (const auto& c : cases) EXPECT_EQ(int(FileKindOfBytes(c.bytes)), int(c.kind)) << c.name;
}

TEST(FileKinds, AFileIsReadForItsKindAndNotForItsName) {
  const fs::path dir = MakeTempDir("kinds");
  const fs::path text = dir / "fake.vez";
  // The stream is a temporary, closed at the end of the statement, so the text is on disk before
  // the kind is read.
  std::ofstream(text) << "not a score\n";
  EXPECT_EQ(FileKindOf(text), FileKind::kText);
  EXPECT_EQ(FileKindOf(dir / "missing.vez"), FileKind::kMissing);
  EXPECT_EQ(FileKindOf(dir), FileKind::kFolder);
  // Creates the file without writing to it: an existing file of zero bytes is kEmpty, while a path
  // with no file is kMissing.
  std::ofstream(dir / "empty.mid").close();
  EXPECT_EQ(FileKindOf(dir / "empty.mid"), FileKind::kEmpty);
  // Every kind has words of its own for messages.
  for (int k = int(FileKind::kMissing); k <= int(FileKind::kOther); ++k)
    EXPECT_FALSE(FileKindName(FileKind(k)).empty()) << k;
}

TEST(FileKinds, AScoreMadeFromAFileTakesAScoresEnding) {
  // Only the last ending of the file name is replaced, so "my.song.nif" keeps "my.song". A dot in
  // a folder name or at the very start of the name begins no ending, so there ".vez" is appended.
  // An empty name stays empty and does not become ".vez".
  const struct {
    const char* from;
    const char* score;
  } cases[] = {
      {"song.mid", "song.vez"},
      {"/music/song.midi", "/music/song.vez"},
      {"Song.KAR", "Song.vez"},
      {"song", "song.vez"},
      {"/music.d/song", "/music.d/song.vez"},
      {"my.song.nif", "my.song.vez"},
      {".hidden", ".hidden.vez"},
      {"song.vez", "song.vez"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ScoreFileName(c.from), c.score) << c.from;
}

}  // namespace
}  // namespace vuvoze::test
