#pragma once
// CLyricText: the lyric string of a chord column (and the string of a free text).
//
// A lyric string is a byte string of up to eight verses. Each verse is a two-byte header, the
// marker byte 4 and a format byte, followed by its characters; verse 0 begins at offset 0.
// The format byte's low four bits say how the syllable ends (0xD word end, 0xE hyphenated,
// 0xF and 0xC extended by a line, 0xB a further kind); bit 4 (0x10) aligns it to the left.
// The default format of a new verse is 0xD, with 0x10 while the option "Align Lyrics to the
// Left" (bit 5 of byte 44 of the VEZDocument settings) is on.
//
// Strings are bytes in the Windows-1252 code page, as the text pools hold them. This is the
// least of the type that the score files need; the in-place text editor adds its editing
// operations.

#include <cstdint>
#include <string>

namespace vuvoze {

constexpr char kVerseMarker = 4;
constexpr int kVerseHeaderBytes = 2;
constexpr int kMaxVerses = 8;
constexpr uint8_t kSyllableFormatMask = 0x0F;
constexpr uint8_t kSyllableWordEnd = 0x0D;
constexpr uint8_t kSyllableHyphen = 0x0E;
constexpr uint8_t kSyllableLine = 0x0F;
constexpr uint8_t kSyllableLeftAligned = 0x10;

// The default format of a new verse (0x0D, or 0x1D while lyrics are aligned to the left).
uint8_t DefaultVerseFormat();
// Sets a verse format byte to the default format.
void SetDefaultVerseFormat(uint8_t* format);

class CLyricText {
 public:
  CLyricText() = default;
  explicit CLyricText(const char* text) { SetText(text); }

  // Loads the whole string. Null gives one empty word-end verse; a string beginning with one
  // of the bytes 1, 2 or 3 (the older form) has each such byte turned into the marker with
  // the format 0x0D, 0x0E or 0x0F; any other text is kept as it is.
  void SetText(const char* text);
  const std::string& GetText() const { return m_text; }

  // The number of verses: 0 for an empty string or a single empty word-end verse.
  int GetVerseCount() const;
  // The format byte of verse n (below 8) when it exists, else the default format.
  uint8_t GetVerseFormat(int n) const;
  // Offset of verse n's marker: 0 for n below 1, the string's length when fewer verses exist.
  int FindVerseStart(int n) const;
  // Bytes of verse n with its header: 2 for a verse beyond the last, 0 for a negative n.
  int GetVerseLength(int n) const;
  // Replaces verse n (n at most 7) by the header with `format` and `text`, first appending
  // empty verses of the default format up to n; a null text removes the verse. 1, or 0 for n
  // above 7 or negative.
  int SetVerse(int n, const char* text, uint8_t format);
  // SetVerse with verse n's own text.
  int SetVerseFormat(int n, uint8_t format);

 private:
  // The number of markers in the string.
  int CountMarkers() const;

  std::string m_text;
};

}  // namespace vuvoze
