/*
 * Keeps all verses in one byte string and finds them by scanning for the marker, with no stored
 * positions, so an offset taken before an edit may be stale after it. CountMarkers gives the raw
 * number of headers, while GetVerseCount treats a lone empty word-end verse as none. SetVerse does
 * the rewriting for changes of format, additions and deletions. AddVerse, InsertVerse and
 * DeleteVerse trim trailing empty verses before they look at the count.
 */
#include "scorecontext/lyric_text.h"

#include <algorithm>
#include <stdexcept>

#include "store/vez_doc_settings.h"

namespace vuvoze {
namespace {

constexpr size_t kScoreOptionsByte = 44;     // VEZDocument settings: score option bits
constexpr uint8_t kOptionLyricsLeft = 0x20;  // lyrics aligned to the left
constexpr uint8_t kOlderFormFirst = 1;       // the older form's verse bytes 1, 2, 3 ...
constexpr uint8_t kOlderFormLast = 3;
constexpr uint8_t kOlderFormBase = 0x0C;  // ... become the formats 0x0D, 0x0E, 0x0F
constexpr char kVerseSeparator = 25;      // between verses in the display text

}  // namespace

uint8_t DefaultVerseFormat(const uint8_t* docSettings) {
  return docSettings && (docSettings[kScoreOptionsByte] & kOptionLyricsLeft) ? kSyllableWordEnd | kSyllableLeftAligned
                                                                             : kSyllableWordEnd;
}

uint8_t ScoreVerseFormat(const ScoreHeader* h) { return DefaultVerseFormat(ScoreDocSettings(h)); }

void SetDefaultVerseFormat(uint8_t* format, const uint8_t* docSettings) {
  if (format) *format = DefaultVerseFormat(docSettings);
}

void CLyricText::SetText(const char* text) {
  m_text.clear();
  if (!text) {
    m_text = {kVerseMarker, char(m_defaultFormat)};
    return;
  }
  const auto first = uint8_t(text[0]);
  // The first byte alone decides the form. An empty text also takes this branch and leaves a
  // string with no marker.
  if (first < kOlderFormFirst || first > kOlderFormLast) {
    m_text = text;
    return;
  }
  for (const char* p = text; *p; ++p) {
    const auto c = uint8_t(*p);
    if (c >= kOlderFormFirst && c <= kOlderFormLast) {
      m_text += kVerseMarker;
      // A byte 2 before "la" becomes the marker and 0x0E, then "la".
      m_text += char(kOlderFormBase + c);
    } else {
      m_text += *p;
    }
  }
}

// This counts each byte equal to the marker, so it agrees with FindVerseStart only while no format
// byte has that value.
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
    if (seen++ == n) return int(i);
    ++i;  // the format byte is never a marker
  }
  // The end serves as the start of the verse after the last, so callers can take n + 1 as the
  // upper bound for the last verse too.
  return int(m_text.size());
}

int CLyricText::GetVerseLength(int n) const {
  if (n < 0) return 0;
  if (n >= CountMarkers()) return kVerseHeaderBytes;
  const int start = FindVerseStart(n);
  return FindVerseStart(n + 1) - start;
}

uint8_t CLyricText::GetVerseFormat(int n) const {
  if (n < 0 || n >= kMaxVerses || n >= CountMarkers()) return m_defaultFormat;
  const size_t at = size_t(FindVerseStart(n)) + 1;
  return at < m_text.size() ? uint8_t(m_text[at]) : 0;
}

int CLyricText::SetVerse(int n, const char* text, uint8_t format) {
  if (n < 0 || n >= kMaxVerses) return 0;
  // Padding runs until verse n itself exists, so there is a verse to replace: with one verse and n
  // = 3, verses 1, 2 and 3 are appended.
  while (CountMarkers() <= n) {
    m_text += kVerseMarker;
    m_text += char(m_defaultFormat);
  }
  const size_t start = size_t(FindVerseStart(n));
  const size_t length = size_t(GetVerseLength(n));
  std::string verse;
  // A null text leaves the replacement empty, which removes the header as well; an empty text
  // keeps a header with no characters.
  if (text) {
    verse = {kVerseMarker, char(format)};
    verse += text;
  }
  m_text.replace(start, length, verse);
  return 1;
}

int CLyricText::SetVerseFormat(int n, uint8_t format) {
  if (n < 0 || n >= kMaxVerses) return 0;
  std::string own;
  if (n < CountMarkers()) {
    const size_t start = size_t(FindVerseStart(n)) + kVerseHeaderBytes;
    const size_t end = size_t(FindVerseStart(n + 1));
    if (start < end) own = m_text.substr(start, end - start);
  }
  // The text is passed as a copy because SetVerse rewrites m_text. For a verse that does not exist
  // it is empty, and SetVerse creates the verse.
  return SetVerse(n, own.c_str(), format);
}

std::string CLyricText::GetVerse(int n) const {
  if (n < 0 || n >= CountMarkers()) return {};
  const size_t start = size_t(FindVerseStart(n)) + kVerseHeaderBytes;
  const size_t end = size_t(FindVerseStart(n + 1));
  return start < end ? m_text.substr(start, end - start) : std::string();
}

void CLyricText::Replace(int offset, int count, const std::string& bytes) {
  CheckOffset(offset);
  if (count < 0 || size_t(offset) + size_t(count) > m_text.size())
    throw std::invalid_argument("lyric range outside the string");
  m_text.replace(size_t(offset), size_t(count), bytes);
}

void CLyricText::CheckOffset(int offset) const {
  // An offset equal to the length passes, since that is where an insertion appends.
  if (offset < 0 || size_t(offset) > m_text.size()) throw std::invalid_argument("lyric offset outside the string");
}

uint8_t CLyricText::GetMarkerFormat(int offset) const {
  CheckOffset(offset);
  const size_t at = size_t(offset) + 1;
  return at < m_text.size() ? uint8_t(m_text[at]) : 0;
}

int CLyricText::SetMarkerFormat(int offset, uint8_t format) {
  CheckOffset(offset);
  const size_t at = size_t(offset) + 1;
  // Unlike reading, writing needs a byte to be there. Whether a marker stands at the offset is not
  // checked, so the caller must pass a marker's offset.
  if (at >= m_text.size()) throw std::invalid_argument("no verse header at the lyric offset");
  m_text[at] = char(format);
  return offset + kVerseHeaderBytes;
}

void CLyricText::InsertVerseHeader(int offset, uint8_t format) {
  CheckOffset(offset);
  m_text.insert(size_t(offset), {kVerseMarker, char(format)});
}

int CLyricText::FindNextVerse(int position, uint8_t* format, int* textStart) const {
  // To walk through the verses, pass the returned text start as the next position; passing the
  // returned offset finds the same marker again. Both outputs stay untouched when the result is
  // -1.
  for (size_t i = size_t(std::max(position, 0)); i < m_text.size(); ++i) {
    if (m_text[i] != kVerseMarker) continue;
    if (format) *format = i + 1 < m_text.size() ? uint8_t(m_text[i + 1]) : 0;
    if (textStart) *textStart = int(std::min(i + kVerseHeaderBytes, m_text.size()));
    return int(i);
  }
  return -1;
}

void CLyricText::TrimEmptyVerses() {
  for (int n = CountMarkers() - 1; n >= 1; --n) {
    const bool wordEnd = (GetVerseFormat(n) & kSyllableFormatMask) == kSyllableWordEnd;
    // The first verse from the end that has text or another ending stops the trimming, so empty
    // verses between filled ones keep their places and no remaining index shifts.
    if (!GetVerse(n).empty() || !wordEnd) break;
    m_text.erase(size_t(FindVerseStart(n)));
  }
  if (m_text.empty()) m_text = {kVerseMarker, char(m_defaultFormat)};
}

int CLyricText::AddVerse(const char* text, uint8_t format) {
  TrimEmptyVerses();
  // A lone empty word-end verse is no lyric yet: the new verse takes its place.
  const int n = GetVerseCount();
  if (n >= kMaxVerses) return -1;
  // Null has to become an empty text here, as SetVerse would take it as a request to remove the
  // verse.
  SetVerse(n, text ? text : "", format);
  return n;
}

int CLyricText::DeleteVerse(int n) {
  TrimEmptyVerses();
  if (n < 0 || n >= CountMarkers()) return 0;
  SetVerse(n, nullptr, 0);
  // Removing the last filled verse can expose empty ones before it, and removing the sole verse
  // leaves an empty string that needs its header back.
  TrimEmptyVerses();
  return 1;
}

int CLyricText::InsertVerse(int n, bool force, uint8_t format) {
  TrimEmptyVerses();
  if (n < 0 || n >= kMaxVerses) return 0;
  if (CountMarkers() >= kMaxVerses) {
    if (!force) return 0;
    SetVerse(kMaxVerses - 1, nullptr, 0);
  }
  // Only the verses before n are padded, since the new header becomes verse n: with one verse and
  // n = 3, verses 1 and 2 are appended here.
  while (CountMarkers() < n) {
    m_text += kVerseMarker;
    m_text += char(m_defaultFormat);
  }
  InsertVerseHeader(FindVerseStart(n), format);
  return 1;
}

std::string CLyricText::GetLyricEventText() const {
  const int n = CountMarkers();
  if (n == 0) return m_text;
  // The marker-free case must be handled before this, because GetVerseCount is 0 there too and the
  // text would be lost.
  if (GetVerseCount() == 0) return {};
  std::string out;
  for (int i = 0; i < n; ++i) {
    if (i > 0) out += kVerseSeparator;
    out += GetVerse(i);
    // A hyphenated "la" followed by a word-end "mi" in verse 1 gives "la", the byte 25, then "mi"
    // and a blank.
    const uint8_t ending = GetVerseFormat(i) & kSyllableFormatMask;
    if (ending == kSyllableMelisma || ending == kSyllableLine)
      out += '_';
    else if (ending == kSyllableWordEnd || ending == kSyllableToStaffEnd)
      out += ' ';
  }
  return out;
}

}  // namespace vuvoze
