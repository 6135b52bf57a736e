// The texts of MIDI files (names, lyrics, other text events) as the program shows them and
// takes them into a score: UTF-8 where the bytes are UTF-8, else Latin-1; and their bytes kept
// in the file unless the user changes the text.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "midi/data_events.h"
#include "midi/mid_doc.h"
#include "midi/midi_song.h"
#include "midi/midi_text.h"
#include "midi/midi_track.h"
#include "midi_test_support.h"

namespace vuvoze::test {
namespace {

// The event list's column of a text event's text and of a lyric's first verse (the next
// columns hold the lyric's further verses).
constexpr int kTextColumn = 5;

// "Sängers Morgenlied" and "Süßes" in the encodings files use.
const std::string kSingerUtf8 = "S\xC3\xA4ngers Morgenlied";
const std::string kSingerLatin1 = "S\xE4ngers Morgenlied";
const std::string kSweetUtf8 = "S\xC3\xBC\xC3\x9F" "es";
const std::string kSweetLatin1 = "S\xFC\xDF" "es";

TEST(MidiText, ValidUtf8IsReadAsUtf8AndAnythingElseAsLatin1) {
  const struct {
    const char* what;
    std::string bytes;
    std::string shown;   // MidiTextToUtf8
    std::string score;   // MidiTextToLatin1
  } cases[] = {
      {"ASCII", "Morning song", "Morning song", "Morning song"},
      {"empty", "", "", ""},
      {"Latin-1", kSingerLatin1, kSingerUtf8, kSingerLatin1},
      {"UTF-8", kSweetUtf8, kSweetUtf8, kSweetLatin1},
      {"UTF-8 past Latin-1 (a quarter-note sign)", "\xE2\x99\xA9 = 96", "\xE2\x99\xA9 = 96", "? = 96"},
      {"UTF-8 of four bytes", "a\xF0\x9F\x8E\xB5", "a\xF0\x9F\x8E\xB5", "a?"},
      {"a UTF-8 lead byte at the end", "Caf\xC3", "Caf\xC3\x83", "Caf\xC3"},
      {"an overlong form", "\xC0\xAF", "\xC3\x80\xC2\xAF", "\xC0\xAF"},
      {"a surrogate", "\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xC2\x80", "\xED\xA0\x80"},
      {"a continuation byte alone", "\xA9 1998", "\xC2\xA9 1998", "\xA9 1998"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(MidiTextToUtf8(c.bytes), c.shown);
    EXPECT_EQ(MidiTextToLatin1(c.bytes), c.score);
  }
}

TEST(MidiText, ACutNeverSplitsACharacter) {
  const std::string text = "S\xC3\xBC\xE2\x99\xA9";  // S, ü (2 bytes), ♩ (3 bytes)
  const struct {
    size_t bytes;
    std::string kept;
  } cases[] = {{0, ""}, {1, "S"}, {2, "S"}, {3, "S\xC3\xBC"}, {5, "S\xC3\xBC"}, {6, text}, {9, text}};
  for (const auto& c : cases) EXPECT_EQ(CutUtf8Text(text, c.bytes), c.kept) << c.bytes << " bytes";
}

// A track named, with an instrument name on its channel, a text and a lyric of two verses,
// each in the encoding given.
Bytes NamedTrackFile(const std::string& name, const std::string& word) {
  const Bytes events = Cat({Meta(0, 0x03, Text(name)), Meta(0, 0x20, {0x00}), Meta(0, 0x04, Text(name)),
                            {0x00, 0xC0, 0x00}, Meta(0, 0x01, Text(word)),
                            Meta(0, 0x05, Text(word + "\x19" + word)), {0x00, 0x90, 0x3C, 0x40},
                            {0x60, 0x80, 0x3C, 0x00}, EndOfTrack()});
  return Cat({HeaderChunk(0, 1, 96), TrackChunk(events)});
}

class MidiTexts : public MidiTest {
 protected:
  CMidiMetaEvent* FirstMeta(uint8_t type) {
    CMidiTrack& track = *Song().GetTrack(0);
    for (uint16_t pos = track.m_Events.GetHeadPosition(); pos; pos = track.m_Events.NextPosition(pos))
      if (auto* meta = AsMetaEvent(track.EventAt(pos)); meta && meta->m_nType == type) return meta;
    return nullptr;
  }
};

bool Holds(const Bytes& file, const std::string& text) {
  const Bytes bytes(text.begin(), text.end());
  return std::search(file.begin(), file.end(), bytes.begin(), bytes.end()) != file.end();
}

// The names and texts of a file show as the same letters in either encoding; the file written
// again holds the bytes it was read with, also after the shown text was typed back unchanged.
TEST_F(MidiTexts, NamesAndTextsShowTheirLettersAndKeepTheirBytes) {
  const struct {
    const char* what;
    std::string name, word;
  } cases[] = {
      {"Latin-1", kSingerLatin1, kSweetLatin1},
      {"UTF-8", kSingerUtf8, kSweetUtf8},
      {"ASCII", "Morning song", "Sweet"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(Load(NamedTrackFile(c.name, c.word)), 1);
    const std::string name = MidiTextToUtf8(c.name), word = MidiTextToUtf8(c.word);
    CMidiTrack& track = *Song().GetTrack(0);
    EXPECT_EQ(track.GetDisplayName(4), name);
    EXPECT_EQ(track.GetStoredInstrumentName(0), name);
    CMidiMetaEvent* text = FirstMeta(0x01);
    CMidiMetaEvent* lyric = FirstMeta(0x05);
    ASSERT_TRUE(text && lyric);
    EXPECT_EQ(text->GetColumnText(kTextColumn), word);
    EXPECT_EQ(lyric->GetColumnText(kTextColumn), word);
    EXPECT_EQ(lyric->GetColumnText(kTextColumn + 1), word);
    // Typed back as shown, nothing changes.
    EXPECT_EQ(text->SetText(kTextColumn, word), 0);
    EXPECT_EQ(lyric->SetText(kTextColumn + 1, word), 0);
    const Bytes written = Save(kWriteFormat1);
    EXPECT_TRUE(Holds(written, c.name));
    EXPECT_TRUE(Holds(written, c.word + "\x19" + c.word));
    // A name cut to the room it is shown in keeps whole letters.
    EXPECT_EQ(track.GetDisplayName(4, 3), CutUtf8Text(name, 2));
  }
}

// A text the user changes is written in UTF-8, and reads back as typed; the other verse of the
// lyric keeps its bytes.
TEST_F(MidiTexts, AChangedTextIsWrittenInUtf8) {
  ASSERT_EQ(Load(NamedTrackFile(kSingerLatin1, kSweetLatin1)), 1);
  CMidiMetaEvent* lyric = FirstMeta(0x05);
  ASSERT_NE(lyric, nullptr);
  EXPECT_EQ(lyric->SetText(kTextColumn + 1, "Gr\xC3\xBC\xC3\x9F" "e"), kHintEventChanged);
  EXPECT_EQ(lyric->GetColumnText(kTextColumn), kSweetUtf8);
  EXPECT_EQ(lyric->GetColumnText(kTextColumn + 1), "Gr\xC3\xBC\xC3\x9F" "e");
  EXPECT_TRUE(Holds(Save(kWriteFormat1), kSweetLatin1 + "\x19" "Gr\xC3\xBC\xC3\x9F" "e"));
}

}  // namespace
}  // namespace vuvoze::test
