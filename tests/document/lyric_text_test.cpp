// The verse operations of lyric strings: strings are written with "|" for the marker byte 4
// and the format byte as two hex digits after it, so "|0Dla|0Eli" is two verses.

#include <gtest/gtest.h>

#include "common/lyric_strings.h"

#include <stdexcept>
#include <string>

#include "scorecontext/lyric_text.h"
#include "store/vez_doc_settings.h"

namespace vuvoze {
namespace {

using test::LyricBytes;
using test::ReadableLyric;
// Offsets in these tests count encoded bytes, not readable characters: "|0Dla" is four bytes, the
// marker, its format byte, "l" and "a".
std::string L(const std::string& readable) { return LyricBytes(readable); }
std::string Readable(const std::string& bytes) { return ReadableLyric(bytes); }

// Lyrics of a score that does not align them to the left: new verses end as a word (0x0D).
class LyricTextTest : public ::testing::Test {};

// Each row builds its own string, runs one operation on it and checks two things: the bytes left
// in the string and the operation's return value as text. An operation that returns nothing yields
// an empty result.
TEST_F(LyricTextTest, VerseEditingOperations) {
  struct Case {
    const char* name;
    const char* before;
    std::string (*op)(CLyricText&);
    // For a row that only reads or is refused, this equals the text before, so the row also proves
    // that the string was left untouched.
    const char* after;
    const char* result;
  };
  // Verses count from 0. Inserting at 3 into a single verse therefore adds verses 1 and 2 as
  // padding in the string's default format, 0x0D here, and only verse 3 takes the 0x0E passed in.
  const Case cases[] = {
      {"trim drops empty word-end verses from the end", "|0Dla|0D|0D",
       [](CLyricText& t) { t.TrimEmptyVerses(); return std::string(); }, "|0Dla", ""},
      {"trim stops at an extender verse", "|0Dla|0F|0D",
       [](CLyricText& t) { t.TrimEmptyVerses(); return std::string(); }, "|0Dla|0F", ""},
      {"trim keeps verse 0 and leaves one empty verse", "|0D|0D",
       [](CLyricText& t) { t.TrimEmptyVerses(); return std::string(); }, "|0D", ""},
      {"add appends after the last verse", "|0Dla|0D",
       [](CLyricText& t) { return std::to_string(t.AddVerse("li", 0x0E)); }, "|0Dla|0Eli", "1"},
      {"delete removes a middle verse", "|0Da|0Eb|0Dc",
       [](CLyricText& t) { return std::to_string(t.DeleteVerse(1)); }, "|0Da|0Dc", "1"},
      {"delete of a missing verse refuses", "|0Da",
       [](CLyricText& t) { return std::to_string(t.DeleteVerse(3)); }, "|0Da", "0"},
      {"insert pushes later verses down", "|0Da|0Db",
       [](CLyricText& t) { return std::to_string(t.InsertVerse(1, false, 0x0E)); }, "|0Da|0E|0Db", "1"},
      {"insert beyond the last appends empty verses first", "|0Da",
       [](CLyricText& t) { return std::to_string(t.InsertVerse(3, false, 0x0E)); }, "|0Da|0D|0D|0E", "1"},
      {"insert into eight verses refuses unless forced", "|0D1|0D2|0D3|0D4|0D5|0D6|0D7|0D8",
       [](CLyricText& t) { return std::to_string(t.InsertVerse(0, false, 0x0D)); },
       "|0D1|0D2|0D3|0D4|0D5|0D6|0D7|0D8", "0"},
      {"a forced insert drops the eighth verse", "|0D1|0D2|0D3|0D4|0D5|0D6|0D7|0D8",
       [](CLyricText& t) { return std::to_string(t.InsertVerse(0, true, 0x0D)); },
       "|0D|0D1|0D2|0D3|0D4|0D5|0D6|0D7", "1"},
      {"display text joins verses with their endings", "|0Dla|0Eli|0F|0Clo",
       [](CLyricText& t) { return t.GetLyricEventText(); }, "|0Dla|0Eli|0F|0Clo", "la \x19li\x19_\x19lo_"},
      {"next verse from inside a verse", "|0Dla|0Eli",
       [](CLyricText& t) {
         uint8_t f = 0;
         int text = 0;
         // The search starts at byte 1, the format byte of verse 0, so that verse's own marker at
         // 0 is not found again. The next marker is at 4, its format 0x0E (14) at 5 and its text
         // at 6.
         const int at = t.FindNextVerse(1, &f, &text);
         return std::to_string(at) + "," + std::to_string(f) + "," + std::to_string(text);
       },
       "|0Dla|0Eli", "4,14,6"},
      {"no next verse at the end", "|0Dla",
       [](CLyricText& t) { return std::to_string(t.FindNextVerse(2, nullptr, nullptr)); }, "|0Dla", "-1"},
      {"verse text without its header", "|0Dla|0Eli",
       [](CLyricText& t) { return t.GetVerse(1) + "/" + t.GetVerse(2); }, "|0Dla|0Eli", "li/"},
      {"marker format written and read", "|0Dla|0Eli",
       [](CLyricText& t) {
         // The offset names the marker byte, not the format byte behind it. The return value is
         // the offset just after the pair, 4 + 2 = 6, where the verse's text starts.
         const int after = t.SetMarkerFormat(4, 0x0F);
         return std::to_string(after) + "," + std::to_string(t.GetMarkerFormat(4));
       },
       "|0Dla|0Fli", "6,15"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CLyricText t(L(c.before).c_str(), kSyllableWordEnd);
    // The operation edits the string in place, so it must run before the text is compared.
    const std::string result = c.op(t);
    EXPECT_EQ(Readable(t.GetText()), c.after);
    EXPECT_EQ(result, c.result);
  }
}

TEST_F(LyricTextTest, OffsetsBeyondTheStringRaiseInvalidArgument) {
  CLyricText t(L("|0Dla").c_str(), kSyllableWordEnd);
  EXPECT_EQ(t.GetMarkerFormat(4), 0) << "the terminating zero at the very end";
  EXPECT_THROW(t.GetMarkerFormat(5), std::invalid_argument);
  EXPECT_THROW(t.SetMarkerFormat(9, 0x0E), std::invalid_argument);
  // The start, 3, lies within the four bytes but the range runs past their end, so a valid start
  // alone is not enough.
  EXPECT_THROW(t.Replace(3, 5, "x"), std::invalid_argument);
  EXPECT_EQ(Readable(t.GetText()), "|0Dla") << "a refused change leaves the string as it was";
}

TEST_F(LyricTextTest, NewVersesTakeTheLeftAlignmentOptionOfTheirScoresBlock) {
  // The two blocks are opposites in the options byte: one has only bit 0x20 set, the other every
  // bit but that one. Together they show that this bit alone decides the format.
  uint8_t left[kVezDocSettingsBytes] = {}, centred[kVezDocSettingsBytes] = {};
  left[kVezScoreOptions] = 0x20;
  centred[kVezScoreOptions] = uint8_t(~0x20);  // every other option on
  // The left-aligned default is the word end 0x0D with bit 0x10 added.
  EXPECT_EQ(DefaultVerseFormat(left), 0x1D);
  EXPECT_EQ(DefaultVerseFormat(centred), 0x0D);
  // Without a settings block the default is the one for lyrics not aligned to the left.
  EXPECT_EQ(DefaultVerseFormat(nullptr), 0x0D);
  uint8_t byte = 0;
  SetDefaultVerseFormat(&byte, left);
  EXPECT_EQ(byte, 0x1D);

  // Padding, a null text, an emptied string and an absent verse's format all take the
  // string's default.
  CLyricText t(L("|0Da").c_str(), DefaultVerseFormat(left));
  // Verse 1 is missing, so it is padded with the default 0x1D, while the inserted verse 2 keeps
  // the 0x0E it was given.
  t.InsertVerse(2, false, 0x0E);
  EXPECT_EQ(Readable(t.GetText()), "|0Da|1D|0E");
  EXPECT_EQ(t.GetVerseFormat(5), 0x1D);
  // A null text still leaves one empty verse, not a string without verses.
  t.SetText(nullptr);
  EXPECT_EQ(Readable(t.GetText()), "|1D");
  CLyricText other(L("|0Da").c_str(), DefaultVerseFormat(centred));
  // Index 1 is directly after the last verse, so no padding is needed. Setting verse 3 below skips
  // verse 2, which is filled in as an empty 0x0D verse.
  other.SetVerse(1, "b", 0x0E);
  EXPECT_EQ(Readable(other.GetText()), "|0Da|0Eb");
  other.SetVerse(3, "c", 0x0E);
  EXPECT_EQ(Readable(other.GetText()), "|0Da|0Eb|0D|0Ec");
}

}  // namespace
}  // namespace vuvoze
