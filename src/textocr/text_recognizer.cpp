/*
 * Builds a list of words from what the text engine reports for a page or a zone of it. Run hooks
 * the engine to CollectCharacter and CollectEvent, which grow one pending word; FlushWord rates
 * that word and drops it or appends it, and ReorderLastLine moves a line into place once its last
 * word is kept. Init and SetImage must come before Run. The cursor and the four saved positions
 * are list iterators, so code that erases words has to move them first.
 */
#include "textocr/text_recognizer.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "images/image_ops.h"
#include "textocr/engine_run.h"
#include "textocr/text_prepare.h"
#include "textocr/text_reader.h"

namespace vuvoze::textocr {
namespace {

TextRect Union(const TextRect& a, const TextRect& b) {
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

bool IsLetterOrDigit(uint8_t c) {
  return std::isalnum(c) || (c >= 0xC0 && c != 0xD7 && c != 0xF7) || c == 0x8C || c == 0x9C;
}

}  // namespace

// Edges are half-open, so rectangles that only touch share nothing: a right edge of 10 against a
// left edge of 10 gives the all-zero rectangle.
TextRect IntersectRectValue(const TextRect& a, const TextRect& b) {
  TextRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  if (r.Empty()) return {};
  return r;
}

// m_words is declared before m_pos in the class, so its end exists when m_pos is initialised from
// it.
CTextRecognizer::CTextRecognizer() : m_dictFolders(DictionaryFolders()), m_pos(m_words.end()) {
  m_saved.fill(m_words.end());
}

CTextRecognizer::~CTextRecognizer() {
  ClearWords();
  if (m_initialised) Shutdown();
}

int CTextRecognizer::Init() {
  if (m_initialised) return 0;
  m_initialised = true;
  return 1;
}

int CTextRecognizer::SetImage(EngineImage* page) {
  if (!m_initialised) return 0;
  ClearWords();
  m_zone = {};
  m_page = page;
  return page != nullptr;
}

int CTextRecognizer::SetZone(const TextRect* zone) {
  m_zone = zone ? *zone : TextRect{};
  return 1;
}

int CTextRecognizer::SetLanguage(int language) {
  m_language = language;
  const Language wanted = LanguageOfCode(language);
  // The shared dictionary counts only if UseDictionary supplied it before this call and its
  // language matches; Run then reads with it instead of m_dict.
  m_useShared = m_shared && wanted != Language::kNone && m_shared->LoadedLanguage() == wanted;
  if (m_useShared) return 1;
  std::string error;
  // A failed load still returns 1, and only the first failure's message is kept.
  if (!LoadDictionaryFrom(m_dict, m_dictFolders, wanted, &error)) {
    if (!m_reportedMissing) m_dictionaryProblem = error;
    m_reportedMissing = true;
  }
  return 1;
}

int CTextRecognizer::Run() {
  if (!m_initialised || !m_page) return 0;
  ClearWords();
  ResetCollector();
  TextReader reader(m_useShared ? m_shared.get() : &m_dict);
  EngineRun run(&reader);
  run.SetOutputMode(kFullOutput);
  run.SetEventHook([this](const TextEvent& e) { CollectEvent(e.code, e.value); });
  run.SetCharHook([this](uint8_t c, int confidence, int left, int top, int width, int height) {
    CollectCharacter(c, confidence, left, top, width, height);
  });
  if (m_zone.Empty()) {
    RecognizeTextImage(m_page, 0, run);
  } else {
    const int w = ImgGetWidth(m_page), h = ImgGetHeight(m_page);
    // Left and top are clamped first and then bound right and bottom, which keeps each std::clamp
    // range valid. On a page 100 wide, a zone from 120 to 150 becomes 100 to 100 and is not read.
    const int left = std::clamp(m_zone.left, 0, w), top = std::clamp(m_zone.top, 0, h);
    const int right = std::clamp(m_zone.right, left, w), bottom = std::clamp(m_zone.bottom, top, h);
    if (right > left && bottom > top) {
      if (ImagePtr cut = CropImage(m_page, left, top, right - left, bottom - top))
        RecognizeTextImageArea(cut.get(), 0, run);
    }
  }
  // The last word may have no event after it that closes it; unflushed, it would miss the list.
  FlushWord(true);
  return 1;
}

int CTextRecognizer::Shutdown() {
  ClearWords();
  if (!m_initialised) return 0;
  m_initialised = false;
  m_page = nullptr;
  return 1;
}

bool CTextRecognizer::First() {
  m_pos = m_words.begin();
  return IsValid();
}

// Returns the word the cursor was on, then moves the cursor. Moving back from the first word gives
// the end position, so the next call returns null in either direction.
RecognizedWord* CTextRecognizer::GetNext(bool forward) {
  if (!IsValid()) return nullptr;
  RecognizedWord* w = &*m_pos;
  if (forward) {
    ++m_pos;
  } else {
    m_pos = m_pos == m_words.begin() ? m_words.end() : std::prev(m_pos);
  }
  return w;
}

bool CTextRecognizer::Step(bool forward, bool restart) {
  if (IsValid()) {
    if (forward)
      ++m_pos;
    else
      m_pos = m_pos == m_words.begin() ? m_words.end() : std::prev(m_pos);
  } else if (restart && !m_words.empty()) {
    m_pos = forward ? m_words.begin() : std::prev(m_words.end());
  }
  return IsValid();
}

int CTextRecognizer::SaveWordPosition(int slot) {
  if (slot < 0 || slot > 3) return 0;
  m_saved[size_t(slot)] = m_pos;
  return 1;
}

int CTextRecognizer::RestoreWordPosition(int slot) {
  if (slot < 0 || slot > 3) return 0;
  m_pos = m_saved[size_t(slot)];
  return 1;
}

void CTextRecognizer::ClearWords() {
  m_words.clear();
  m_pos = m_words.end();
  m_saved.fill(m_words.end());
}

void CTextRecognizer::RemoveWord(Position p) {
  if (p == m_words.end()) return;
  const uint16_t f = p->lineFlags;
  // A flag passes to the neighbour left in the same line. A word with both flags is a whole line
  // and hands on nothing, since its neighbours belong to other lines.
  if ((f & kFirstOfLine) && !(f & kLastOfLine) && std::next(p) != m_words.end()) std::next(p)->lineFlags |= kFirstOfLine;
  if ((f & kLastOfLine) && !(f & kFirstOfLine) && p != m_words.begin()) std::prev(p)->lineFlags |= kLastOfLine;
  // Positions on the word move to the one after it.
  const Position after = std::next(p);
  if (m_pos == p) m_pos = after;
  for (Position& s : m_saved)
    if (s == p) s = after;
  m_words.erase(p);
}

int CTextRecognizer::RemovePrevious() {
  if (m_words.empty() || m_pos == m_words.begin()) return 0;
  RemoveWord(std::prev(m_pos));
  return 1;
}

// Starts with the word at the cursor. Running out of words early returns 0, though those already
// passed are gone.
int CTextRecognizer::RemoveWords(bool forward, int n) {
  for (int i = 0; i < n; ++i) {
    if (!IsValid()) return 0;
    const Position p = m_pos;
    if (forward)
      ++m_pos;
    else
      m_pos = m_pos == m_words.begin() ? m_words.end() : std::prev(m_pos);
    const Position keep = m_pos;
    RemoveWord(p);
    m_pos = keep;
  }
  return 1;
}

// Removes the line of the word before the cursor, from its first word through its last. A cursor
// in mid-line therefore loses the words after it too, and ends on the word following the line.
int CTextRecognizer::RemoveLine() {
  if (m_words.empty() || m_pos == m_words.begin()) return 0;
  Position p = std::prev(m_pos);
  while (p != m_words.begin() && !(p->lineFlags & kFirstOfLine)) --p;
  for (;;) {
    const bool last = p->lineFlags & kLastOfLine;
    const Position next = std::next(p);
    if (m_pos == p) m_pos = next;
    for (Position& s : m_saved)
      if (s == p) s = next;
    m_words.erase(p);
    p = next;
    if (last || p == m_words.end()) break;
  }
  m_pos = p;
  return 1;
}

void CTextRecognizer::ResetCollector() {
  m_word = RecognizedWord{};
  m_word.lineFlags = kFirstOfLine;
  m_quality = 0;
  m_attributes = 0;
  m_fontSize = 0;
  m_breakPending = false;
  m_lines.clear();
  m_currentLine = -1;
  m_wordsInLine = 0;
}

void CTextRecognizer::CollectCharacter(uint8_t c, int confidence, int left, int top, int width, int height) {
  // A character that begins a new line ends the word there, whatever break is pending: a
  // space kept for it would end the word with a blank.
  const TextRect& b = m_word.box;
  // A line starts when the character lies more than its height below the word, jumps far back to
  // the left, or lies below and somewhat left. With a right edge of 500, one 20 wide at 250
  // qualifies, as 250 + 10 * 20 = 450. This is worked out before a flush can empty the box.
  const bool newLine = !m_word.text.empty() && (top - height > b.bottom || left + kNewLineWidths * width < b.right ||
                                                (top > b.bottom && left + height < b.right));
  if (m_breakPending && !m_word.text.empty() && !newLine) {
    // A character starting at or before the word's right edge is not beside it, so the space stays
    // inside the word. The added quality offsets the extra character in FlushWord's division.
    if (left - m_word.box.right <= 0) {
      m_word.text += ' ';
      m_quality += kInnerSpaceQuality;
    } else {
      FlushWord(false);
    }
  }
  m_breakPending = false;
  if (newLine) FlushWord(true);
  m_word.fontSize = m_fontSize;
  if (confidence >= kMinCharConfidence) m_quality += confidence;
  const TextRect box{left, top, left + width, top + height};
  m_word.box = m_word.box.Empty() ? box : Union(m_word.box, box);
  m_word.text += char(c);
}

void CTextRecognizer::CollectEvent(int event, int value) {
  switch (event) {
    case kEventChar:
      if ((value & 0xFF) == kSpace) m_breakPending = true;
      break;
    case kEventItalic:
      m_attributes = value ? uint16_t(m_attributes | kWordItalic) : uint16_t(m_attributes & ~kWordItalic);
      break;
    case kEventUnderline:
      m_attributes = value ? uint16_t(m_attributes | kWordUnderlined) : uint16_t(m_attributes & ~kWordUnderlined);
      break;
    case kEventFontSize:
      m_fontSize = int16_t(value);
      break;
    case kEventLineContinues:
    case kEventPicture:
      FlushWord(true);
      break;
    case kEventParagraphEnd:
      // Only a break is noted: the next character's position decides between an inner space, a new
      // word and a new line.
      m_breakPending = true;
      break;
    default:
      break;
  }
}

// The empty word left behind inherits the font size and any line flag still owed. With no pending
// text nothing happens, so repeated line ends are harmless.
void CTextRecognizer::FlushWord(bool endOfLine) {
  RecognizedWord& w = m_word;
  if (w.text.empty()) return;
  if (endOfLine) w.lineFlags |= kLastOfLine;
  w.attributes = m_attributes;
  const int n = int(w.text.size());
  int quality = m_quality / n;
  bool ascender = false, descender = false;
  int good = 0;
  for (char ch : w.text) {
    const auto c = uint8_t(ch);
    // strchr also matches a zero byte against the string's terminator, hence the tests for a
    // non-zero character.
    if (std::isdigit(c) || (c >= 'A' && c <= 'Z') || std::strchr("bdfhijklt()[]", ch)) ascender = ascender || c != 0;
    if (c && std::strchr("gjpqy()[]", ch)) descender = true;
    if (IsLetterOrDigit(c) || (c && std::strchr("()[],.!?'\"", ch))) ++good;
  }
  const int top = w.box.top, bottom = w.box.bottom;
  // For a box from 10 to 40, tall and hanging characters together put the base line at 30, hanging
  // ones alone at 25, and others at the bottom.
  if (descender && ascender)
    w.baseline = int16_t(top + 2 * (bottom - top) / 3);
  else if (descender)
    w.baseline = int16_t((top + bottom) / 2);
  else
    w.baseline = int16_t(bottom);
  // Half the rating is mean confidence, half the percentage of letters, digits and common marks.
  // Three letters at 90, 80 and 40 give (90 + 80) / 3 = 56, as 40 adds nothing, then (100 + 56) /
  // 2 = 78, and the word is kept.
  quality = (good * 100 / n + quality) / 2;
  w.quality = int16_t(std::clamp(quality, -32768, 32767));
  uint16_t nextFlags = 0;
  // A dropped word must not take its line flags with it. A dropped last word hands its flag to the
  // last kept word, where the cursor also moves; a dropped first word passes its flag to the next
  // one; a whole dropped line makes the next word a first one.
  if (quality <= kMinWordQuality) {
    if ((w.lineFlags & kLastOfLine) && (w.lineFlags & kFirstOfLine)) {
      nextFlags = kFirstOfLine;
    } else if (w.lineFlags & kLastOfLine) {
      if (!m_words.empty()) {
        m_pos = std::prev(m_words.end());
        m_pos->lineFlags |= kLastOfLine;
      }
      nextFlags = kFirstOfLine;
    } else {
      nextFlags = w.lineFlags;
    }
  } else {
    if (w.lineFlags & kFirstOfLine) {
      m_lines.push_back(0);
      m_currentLine = int(m_lines.size()) - 1;
      m_wordsInLine = 0;
    }
    if (m_currentLine >= 0) {
      m_lines[size_t(m_currentLine)] += (top + bottom) / 2;
      ++m_wordsInLine;
      if ((w.lineFlags & kLastOfLine) && m_wordsInLine > 0) m_lines[size_t(m_currentLine)] /= m_wordsInLine;
    }
    w.line = m_currentLine;
    m_words.push_back(w);
    if (w.lineFlags & kLastOfLine) ReorderLastLine();
    nextFlags = (w.lineFlags & kLastOfLine) ? kFirstOfLine : 0;
  }
  const int16_t size = w.fontSize;
  w = RecognizedWord{};
  w.fontSize = size;
  w.lineFlags = nextFlags;
  m_quality = 0;
}

// The finished line's words are still the tail of the list. With line heights 100, 300 and 200, m
// becomes 1 and the third line's words go before the second's.
void CTextRecognizer::ReorderLastLine() {
  const int L = m_currentLine;
  if (L < 0 || m_words.empty()) return;
  // Lines m to L - 1 stand at the height of line L or lower on the page.
  int m = L;
  while (m > 0 && m_lines[size_t(m - 1)] >= m_lines[size_t(L)]) --m;
  Position first = std::prev(m_words.end());
  while (first != m_words.begin() && std::prev(first)->line == L) --first;
  if (m < L) {
    // The line goes before the first of those lines that lies lower, or after those level
    // with it (text beside it, as in a second column, joins their line below).
    Position target = m_words.end(), afterLevel = m_words.end();
    for (Position p = m_words.begin(); p != first; ++p) {
      if (p->line < m || p->line >= L) continue;
      if (m_lines[size_t(p->line)] > m_lines[size_t(L)]) {
        target = p;
        break;
      }
      afterLevel = std::next(p);
    }
    // Lines joined to the line beside them are one line of the list (their words keep the
    // indices they were read with): the last line goes before or after such a line whole,
    // never between its words, so that every line of the list ends before the next begins.
    if (target != m_words.end()) {
      while (target != m_words.begin() && !(target->lineFlags & kFirstOfLine)) --target;
    } else {
      target = afterLevel;
      while (target != m_words.end() && target != first && !(target->lineFlags & kFirstOfLine)) ++target;
    }
    // Splicing moves the nodes themselves, so the cursor and saved positions stay on their words.
    if (target != m_words.end() && target != first) m_words.splice(target, m_words, first, m_words.end());
  }
  // A line level with the one before it and to its right continues it.
  if (first != m_words.begin()) {
    const Position q = std::prev(first);
    // Clearing the two flags between them makes both pieces one line for RemoveLine and for later
    // reordering.
    if (q->box.right < first->box.left && q->box.bottom >= first->box.top) {
      q->lineFlags &= uint16_t(~kLastOfLine);
      first->lineFlags &= uint16_t(~kFirstOfLine);
    }
  }
}

int CTextRecognizer::GetTextInRect(const TextRect& rect, TextRect* out, char* buffer, int bufferSize) const {
  size_t best = 0;
  for (const RecognizedWord& w : m_words) {
    if (IntersectRectValue(w.box, rect).Empty() || w.text.size() <= best) continue;
    best = w.text.size();
    if (buffer && bufferSize > 0) {
      // A word of 7 characters in a buffer of 5 leaves its first 4 and the terminator. When no
      // word meets the rectangle, neither buffer nor out is written.
      const size_t n = std::min(w.text.size() + 1, size_t(std::max(bufferSize - 1, 0)));
      std::memcpy(buffer, w.text.c_str(), std::min(n, w.text.size() + 1));
      buffer[bufferSize - 1] = 0;
    }
    if (out) *out = w.box;
  }
  return best > 0;
}

}  // namespace vuvoze::textocr
