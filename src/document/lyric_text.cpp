/*
 * Holds all verses of a lyric in one byte string and finds a verse by scanning for its marker on
 * each call, so no offsets are stored that an edit could make stale. Loading turns the older form
 * into marker and format pairs, and both edits end in SetVerse, which replaces the whole span of
 * one verse.
 */
#include "document/lyric_text.h"

#include <algorithm>

#include "store/vez_doc_settings.h"

namespace vuvoze {
namespace {

constexpr size_t kScoreOptionsByte = 44;     // VEZDocument settings: score option bits
constexpr uint8_t kOptionLyricsLeft = 0x20;  // lyrics aligned to the left
constexpr uint8_t kOlderFormFirst = 1;       // the older form's verse bytes 1, 2, 3 ...
constexpr uint8_t kOlderFormLast = 3;
constexpr uint8_t kOlderFormBase = 0x0C;  // ... become the formats 0x0D, 0x0E, 0x0F

}  // namespace

uint8_t DefaultVerseFormat() {
  return (GetVezDocSettings()[kScoreOptionsByte] & kOptionLyricsLeft) ? kSyllableWordEnd | kSyllableLeftAligned
                                                                      : kSyllableWordEnd;
}

void SetDefaultVerseFormat(uint8_t* format) {
  if (format) *format = DefaultVerseFormat();
}

void CLyricText::SetText(const char* text) {
  m_text.clear();
  if (!text) {
    m_text = {kVerseMarker, char(DefaultVerseFormat())};
    return;
  }
  // The first byte alone decides the form. For example, bytes 01 'l' 'a' 02 'l' 'o' become 04 0D
  // 'l' 'a' 04 0E 'l' 'o'.
  const auto first = uint8_t(text[0]);
  if (first < kOlderFormFirst || first > kOlderFormLast) {
    m_text = text;
    return;
  }
  for (const char* p = text; *p; ++p) {
    const auto c = uint8_t(*p);
    if (c >= kOlderFormFirst && c <= kOlderFormLast) {
      m_text += kVerseMarker;
      m_text += char(kOlderFormBase + c);
    } else {
      m_text += *p;
    }
  }
}

int CLyricText::CountMarkers() const { return int(std::count(m_text.begin(), m_text.end(), kVerseMarker)); }

int CLyricText::GetVerseCount() const {
  const int n = CountMarkers();
  // A single verse with no text that ends as a word is no lyric.
  if (n == 1 && m_text.size() <= size_t(kVerseHeaderBytes) &&
      (GetVerseFormat(0) & kSyllableFormatMask) == kSyllableWordEnd)
    return 0;
  return n;
}

int CLyricText::FindVerseStart(int n) const {
  if (n < 1) return 0;
  int seen = 0;
  for (size_t i = 0; i < m_text.size(); ++i) {
    if (m_text[i] != kVerseMarker) continue;
    // With n = 1 and 04 0D 'l' 'a' 04 0E, the marker at 0 only raises seen to 1; the one at 4
    // matches.
    if (seen++ == n) return int(i);
    ++i;  // the format byte is never a marker
  }
  return int(m_text.size());
}

int CLyricText::GetVerseLength(int n) const {
  if (n < 0) return 0;
  if (n >= CountMarkers()) return kVerseHeaderBytes;
  const int start = FindVerseStart(n);
  // For the last verse the second call returns the string's length, so the verse runs to the end.
  return FindVerseStart(n + 1) - start;
}

uint8_t CLyricText::GetVerseFormat(int n) const {
  if (n < 0 || n >= kMaxVerses || n >= CountMarkers()) return DefaultVerseFormat();
  const size_t at = size_t(FindVerseStart(n)) + 1;
  return at < m_text.size() ? uint8_t(m_text[at]) : 0;
}

int CLyricText::SetVerse(int n, const char* text, uint8_t format) {
  if (n < 0 || n >= kMaxVerses) return 0;
  while (CountMarkers() <= n) {
    m_text += kVerseMarker;
    m_text += char(DefaultVerseFormat());
  }
  const size_t start = size_t(FindVerseStart(n));
  const size_t length = size_t(GetVerseLength(n));
  std::string verse;
  if (text) {
    verse = {kVerseMarker, char(format)};
    verse += text;
  }
  // With a null text the replacement is empty, so later verses move down by one index.
  m_text.replace(start, length, verse);
  return 1;
}

int CLyricText::SetVerseFormat(int n, uint8_t format) {
  if (n < 0 || n >= kMaxVerses) return 0;
  // The characters are copied out first because SetVerse rewrites m_text; a verse not yet present
  // gets an empty text, which is not null and so removes nothing.
  std::string own;
  if (n < CountMarkers()) {
    const size_t start = size_t(FindVerseStart(n)) + kVerseHeaderBytes;
    const size_t end = size_t(FindVerseStart(n + 1));
    if (start < end) own = m_text.substr(start, end - start);
  }
  return SetVerse(n, own.c_str(), format);
}

}  // namespace vuvoze
