#pragma once
// CLyricText: the lyric string of a chord column (and the string of a free text).
//
// A lyric string is a byte string of up to eight verses. Each verse is a two-byte header, the
// marker byte 4 and a format byte, followed by its characters; verse 0 begins at offset 0.
// The format byte's low four bits say how the syllable ends (0xD word end, 0xE hyphenated,
// 0xF and 0xC extended by a line, 0xB a further kind); bit 4 (0x10) aligns it to the left.
// The default format of a new verse is 0xD, with 0x10 while the score's option "Align Lyrics
// to the Left" (bit 5 of byte 44 of its VEZDocument settings) is on. Each score has its own
// option, so a lyric string is made with the default of the score it belongs to: a verse
// added in one score window follows that score's choice, not the last one made anywhere.
//
// Strings are bytes in the Windows-1252 code page, as the text pools hold them. Offsets are
// byte indexes into the string; an offset beyond its end raises std::invalid_argument (the
// editor keeps its caret inside the verse so that its own keys never do).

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
constexpr uint8_t kSyllableMelisma = 0x0C;  // continuation column, drawn as dashes or a line
constexpr uint8_t kSyllableToStaffEnd = 0x0B;  // extended to the end of the staff
constexpr uint8_t kSyllableLeftAligned = 0x10;

struct ScoreHeader;

// The default format of a new verse under a VEZDocument settings block (0x0D, or 0x1D while
// it aligns lyrics to the left; 0x0D for no block).
uint8_t DefaultVerseFormat(const uint8_t* docSettings);
// The default format of a new verse in h's score (its own settings block).
uint8_t ScoreVerseFormat(const ScoreHeader* h);
// Sets a verse format byte to the default format under a settings block.
void SetDefaultVerseFormat(uint8_t* format, const uint8_t* docSettings);

class CLyricText {
 public:
  // An empty string; verses made without a format of their own (padding, a null text, an
  // emptied string) take defaultFormat, the default of the lyric's score.
  explicit CLyricText(uint8_t defaultFormat) : m_defaultFormat(defaultFormat) {}
  CLyricText(const char* text, uint8_t defaultFormat) : m_defaultFormat(defaultFormat) { SetText(text); }
  uint8_t DefaultFormat() const { return m_defaultFormat; }

  // Loads the whole string. Null gives one empty word-end verse; a string beginning with one
  // of the bytes 1, 2 or 3 (the older form) has each such byte turned into the marker with
  // the format 0x0D, 0x0E or 0x0F; any other text is kept as it is.
  void SetText(const char* text);
  const std::string& GetText() const { return m_text; }
  // Replaces `count` bytes at `offset` by `bytes` (the editor's typing).
  void Replace(int offset, int count, const std::string& bytes);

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
  // The text of verse n without its header; empty when it does not exist.
  std::string GetVerse(int n) const;

  // The format byte after the marker at `offset` (the terminating zero at the very end).
  uint8_t GetMarkerFormat(int offset) const;
  // Writes the format byte after the marker at `offset`; offset + 2.
  int SetMarkerFormat(int offset, uint8_t format);
  // Inserts a verse header (the marker and `format`) at `offset`.
  void InsertVerseHeader(int offset, uint8_t format);
  // The next marker at or after `position`: its offset (-1 at the end), with its format byte
  // and the position after its header.
  int FindNextVerse(int position, uint8_t* format, int* textStart) const;

  // From the last verse down to verse 1, removes verses that are empty and end as a word; an
  // empty result becomes one empty word-end verse.
  void TrimEmptyVerses();
  // After trimming, appends a verse; its index, -1 when eight verses exist.
  int AddVerse(const char* text, uint8_t format);
  // After trimming, removes verse n and trims again; 0 when n is no existing verse.
  int DeleteVerse(int n);
  // After trimming, inserts an empty verse of `format` as verse n (empty verses appended
  // first when n lies beyond the last). 0 for n above 7, and with eight verses unless forced,
  // in which case verse 7 is dropped first.
  int InsertVerse(int n, bool force, uint8_t format);
  // The text a lyric event of the score's sequence holds: the verses' texts joined by the
  // byte 25, each followed by "_" when it ends extended (0xC, 0xF) or by a blank when it ends
  // a word (0xD, 0xB); a hyphenated syllable (0xE) ends without a blank, which is how a
  // sequence's words tell that the syllable goes on. Empty for a lyric of no verse; a string
  // without verse markers is given as it stands.
  std::string GetLyricEventText() const;

 private:
  // The number of markers in the string.
  int CountMarkers() const;
  // Throws std::invalid_argument for an offset outside the string (its end included).
  void CheckOffset(int offset) const;

  std::string m_text;
  uint8_t m_defaultFormat;
};

}  // namespace vuvoze
