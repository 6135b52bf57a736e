#include "recognition/driver/page_text.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/resources.h"
#include "platform/gfx/font_faces.h"
#include "recognition/driver/page_recognizer.h"
#include "recognition/driver/recog_options.h"
#include "recognition/driver/recognize_page.h"
#include "recognition/geometry/page_setup.h"
#include "recognition/geometry/recog_messages.h"
#include "recognition/geometry/run_measure.h"
#include "scorecontext/lyric_text.h"
#include "store/chord_cursors.h"
#include "store/markings.h"
#include "store/score_editor_bridge.h"
#include "store/staff_block.h"
#include "store/store_blocks.h"
#include "store/store_context.h"
#include "store/store_rows.h"
#include "store/symbol_kinds.h"
#include "store/text_pool.h"
#include "textocr/lyric_lines.h"
#include "textocr/musical_terms.h"

namespace vuvoze {

using textocr::CTextRecognizer;
using textocr::LyricColumn;
using textocr::RecognizedWord;
using textocr::TextRect;

namespace {

// The driver writes the page on row 0.
constexpr int kRow = 0;
// The recognizer's slot that holds the lyric search's place while a line is settled.
constexpr int kReadingSlot = 0;
// Under the last staff of the page, lyrics are looked for no further than this many staff
// heights below it (the rest of the page is for text blocks).
constexpr double kBottomLyricStaffHeights = 1.5;
// Words below this quality are never lyrics.
constexpr int kMinLyricQuality = 30;
// A hyphen drawn as a bar between two syllables is longer than this many pixels and than a
// quarter of the syllable's height; it is looked for from this far above the syllables.
constexpr int kMinHyphenBar = 10;
constexpr int kHyphenBarRise = 10;
// An extender line is looked for in a strip this high at the syllable's base; a column under
// it starts less than kExtenderReach pixels past its end.
constexpr int kExtenderStrip = 10;
constexpr int kExtenderReach = 5;
// Bars are followed across gaps shorter than this (pixels).
constexpr int kBarGap = 2;
// Blocks of text: dropped below this mean quality; a short block (fewer words) needs a first
// word of at least kMinShortBlockLetters characters and a clear place on its staff.
constexpr int kMinGatheredQuality = 50;
constexpr int kShortBlockWords = 3;
constexpr int kMinShortBlockLetters = 2;
// Words of fewer characters are not kept from the symbol search.
constexpr size_t kMinAreaCharacters = 2;
// Text styles made for recognised text.
constexpr int kNormalWeight = 400;
constexpr int kBoldWeight = 700;
constexpr int kLyricPoints = 10;
constexpr const char* kSerifFace = "Times New Roman";
constexpr const char* kSansFace = "Arial";

TextRect ToTextRect(const Rect16& r) { return {r.left, r.top, r.right, r.bottom}; }
Rect ToRect(const TextRect& r) { return Rect{r.left, r.top, r.right, r.bottom}; }
bool Meets(const TextRect& a, const TextRect& b) { return !textocr::IntersectRectValue(a, b).Empty(); }

// A staff of the page as the store holds it.
struct PageStaff {
  int system = 0, staff = 0;
  TextRect rect;  // page pixels
  bool lastOfSystem = false;
};

// One band of the page and the staves around it.
struct Band {
  enum Kind { kTitle, kGap, kBottom } kind;
  TextRect rect;
  int upper = -1, lower = -1;  // indices into the page's staves (-1: none)
};

// The row on a staff of the page: part, page, system and staff entered from the header.
bool EnterStaff(const PageWriteTarget& t, const PageStaff& s) {
  ScoreHeader* h = t.header;
  return LeaveToHeader(h, kRow) && GoToPart(h, kRow, t.partIndex) && GoToPage(h, kRow, t.pageIndex) &&
         GoToSystem(h, kRow, s.system) && GoToStaff(h, kRow, s.staff);
}

std::vector<PageStaff> PageStaves(const PageWriteTarget& t) {
  std::vector<PageStaff> staves;
  ScoreHeader* h = t.header;
  if (!LeaveToHeader(h, kRow) || !GoToPart(h, kRow, t.partIndex) || !GoToPage(h, kRow, t.pageIndex)) return staves;
  const int systems = GetSystemCount(h, kRow);
  for (int sys = 0; sys < systems; ++sys) {
    if (!GoToSystem(h, kRow, sys)) break;
    const int count = GetStaffCount(h, kRow);
    for (int st = 0; st < count; ++st) {
      if (!GoToStaff(h, kRow, st)) break;
      const Rect16* r = GetStaffRect(h, kRow);
      if (r) staves.push_back({sys, st, ToTextRect(*r), st == count - 1});
      LeaveStaff(h, kRow);
    }
    LeaveSystem(h, kRow);
  }
  return staves;
}

// The chord columns of the row's staff, with their lyric strings, as the lyric decisions see
// them (boxes in page pixels).
struct StaffColumns {
  std::vector<int> offsets;
  std::vector<LyricColumn> columns;
};

StaffColumns ReadColumns(CStoreContext& context, const TextRect& staff) {
  StaffColumns out;
  CVrteCursor cursor(&context, kRow, -1);
  for (int at = cursor.Next(); at >= 0; at = cursor.Next()) {
    if (!cursor.GetColumnRecord()) continue;
    Rect r;
    if (!cursor.GetColumnRect(&r)) continue;
    LyricColumn c;
    c.box = {r.left + staff.left, r.top + staff.top, r.right + staff.left, r.bottom + staff.top};
    CLyricText lyric(cursor.GetLyric(), ScoreVerseFormat(context.GetScore()));
    const int verses = std::min(lyric.GetVerseCount(), textocr::kMaxVerses);
    for (int v = 0; v < verses; ++v) {
      c.text[size_t(v)] = lyric.GetVerse(v);
      c.format[size_t(v)] = lyric.GetVerseFormat(v);
    }
    out.offsets.push_back(at);
    out.columns.push_back(c);
  }
  return out;
}

// Writes the model's verses back into the staff's columns; a column without verses loses its
// lyric.
void WriteColumns(CStoreContext& context, const StaffColumns& staff) {
  const uint8_t newVerse = ScoreVerseFormat(context.GetScore());
  for (size_t i = 0; i < staff.columns.size(); ++i) {
    const LyricColumn& c = staff.columns[i];
    int verses = 0;
    for (int v = 0; v < textocr::kMaxVerses; ++v)
      if (!c.text[size_t(v)].empty() || (c.format[size_t(v)] & 0x0F) == textocr::kVerseExtension) verses = v + 1;
    CVrteCursor cursor(&context, kRow, staff.offsets[i]);
    if (!cursor.GetColumnRecord()) continue;
    if (verses == 0) {
      if (cursor.GetLyric()) cursor.SetLyric(nullptr);
      continue;
    }
    CLyricText lyric(newVerse);
    lyric.SetText("");
    for (int v = 0; v < verses; ++v) {
      const uint8_t format = c.format[size_t(v)] ? c.format[size_t(v)] : newVerse;
      lyric.SetVerse(v, c.text[size_t(v)].c_str(), format);
    }
    cursor.SetLyric(lyric.GetText().c_str());
    cursor.SetLyricStyleIndex(kStyleLyric);
  }
}

class TextPlacement {
 public:
  TextPlacement(CPageRecognizer& page, PageWriteTarget& target, CStoreContext& context, CTextRecognizer& words,
                bool lyricsUnderLastStaff)
      : m_page(page),
        m_target(target),
        m_context(context),
        m_words(words),
        m_lyricsUnderLast(lyricsUnderLastStaff),
        m_leftAligned((ScoreVerseFormat(context.GetScore()) & kSyllableLeftAligned) != 0) {}

  void Run() {
    m_staves = PageStaves(m_target);
    if (m_staves.empty()) return;
    const int pageBottom = m_page.m_Page.Height() - 1;
    std::vector<Band> bands;
    const PageStaff& first = m_staves.front();
    bands.push_back({Band::kTitle, {first.rect.left, 0, first.rect.right, first.rect.top}, -1, 0});
    for (size_t i = 1; i < m_staves.size(); ++i) {
      const TextRect& u = m_staves[i - 1].rect;
      const TextRect& l = m_staves[i].rect;
      if (l.top <= u.bottom) continue;
      bands.push_back({Band::kGap, {u.left, u.bottom, u.right, l.top}, int(i - 1), int(i)});
    }
    const PageStaff& last = m_staves.back();
    bands.push_back(
        {Band::kBottom, {last.rect.left, last.rect.bottom, last.rect.right, pageBottom}, int(m_staves.size() - 1), -1});
    for (const Band& band : bands) {
      if (band.kind != Band::kTitle && !(m_staves[size_t(band.upper)].lastOfSystem && !m_lyricsUnderLast))
        PlaceLyrics(band);
      PlaceBlocks(band);
    }
    if (m_syllables > 0) SetLyricStyle();
  }

 private:
  // ---- lyrics ----------------------------------------------------------------------------

  bool LyricCandidate(CTextRecognizer::WordList::iterator w, const TextRect& band, const TextRect& upper,
                      const TextRect& lower) const {
    if ((w->lineFlags & textocr::kFirstOfLine) && (w->lineFlags & textocr::kLastOfLine)) return false;
    if (!Meets(w->box, band) || Meets(w->box, upper) || (!lower.Empty() && Meets(w->box, lower))) return false;
    if (w->quality < kMinLyricQuality) return false;
    Rect r = ToRect(w->box);
    // A tuplet bracket's number and ends, and an ending's number, are no syllable.
    if (m_page.m_LineSymbols.IsPartOfBracket(r) || m_page.m_LineSymbols.IsEndingNumber(r)) return false;
    return !m_page.FindOverlappingAreaLoose(r);
  }

  // A hyphen printed as a bar in the middle half of the gap between two syllables.
  bool HyphenBarBetween(const TextRect& before, const TextRect& after, const TextRect& band) const {
    const int gap = after.left - before.right;
    if (gap <= 4) return false;
    const int top = std::max(band.top, std::min(before.top, after.top) - kHyphenBarRise);
    const int bottom = std::min(band.bottom, std::max(before.bottom, after.bottom));
    if (bottom <= top) return false;
    const Rect16 strip(int16_t(before.right + gap / 4), int16_t(top), int16_t(after.left - gap / 4), int16_t(bottom));
    Point16 l{}, r{};
    FindHorizontalBar(m_page.m_Page, strip, kBarGap, &l, &r);
    const int length = r.x - l.x;
    return length > 0 && l.x >= strip.left && r.x <= strip.right + 1 &&
           length > std::max(kMinHyphenBar, (after.bottom - after.top) / 4);
  }

  // The end of an extender line beside the syllable, or -1.
  int ExtenderEnd(const TextRect& syl, const TextRect& band) const {
    const int bottom = std::min(band.bottom, syl.bottom + kExtenderStrip / 2);
    const int top = std::max(band.top, bottom - kExtenderStrip);
    const int left = syl.right + 1, right = std::min(band.right, syl.right + 4 * (syl.bottom - syl.top));
    if (right <= left || bottom <= top) return -1;
    Point16 l{}, r{};
    FindHorizontalBar(m_page.m_Page, Rect16(int16_t(left), int16_t(top), int16_t(right), int16_t(bottom)), kBarGap, &l,
                      &r);
    const int length = r.x - l.x;
    if (length <= 0 || l.x - left >= length / 2) return -1;
    return r.x;
  }

  void PlaceLyrics(const Band& band) {
    const PageStaff& upper = m_staves[size_t(band.upper)];
    if (!EnterStaff(m_target, upper)) return;
    TextRect area = band.rect;
    if (band.kind == Band::kBottom)
      area.bottom = std::min(area.bottom,
                             upper.rect.bottom + int(kBottomLyricStaffHeights * (upper.rect.bottom - upper.rect.top)));
    const TextRect lowerRect = band.lower >= 0 ? m_staves[size_t(band.lower)].rect : TextRect{};
    StaffColumns staff = ReadColumns(m_context, upper.rect);
    if (staff.columns.empty()) return;
    const StaffColumns before = staff;
    auto& words = m_words.Words();
    int verse = CountVerses(staff.columns);
    bool lineOpen = false, lineHasSyllables = false;
    TextRect lastBox{};
    bool lastHyphen = false;
    int lastColumn = -1;
    // The syllables of the line being read go into `staff`; a line that proves not to be
    // lyrics is taken back out by restoring `committed`.
    StaffColumns committed = staff;
    auto commit = [&](bool finalPass) {
      if (!lineHasSyllables) return;
      if (textocr::IsLyricLine(words, finalPass && band.kind == Band::kBottom)) {
        verse = textocr::PruneVerses(staff.columns);
        committed = staff;
        RemoveMarkedLines();
      } else {
        staff = committed;
        for (RecognizedWord& w : words) w.mark = 0;
      }
      lineHasSyllables = false;
    };
    for (auto w = words.begin(); w != words.end();) {
      if (w->mark || !LyricCandidate(w, area, upper.rect, lowerRect)) {
        ++w;
        continue;
      }
      if ((w->lineFlags & textocr::kFirstOfLine) || !lineOpen) {
        if (lineHasSyllables) {
          // The line before is settled: the lines that hold its syllables leave the list, as
          // far as the list's line marks say they run. A line whose end mark is missing runs
          // on into the next, and so may take this word with it: the recognizer holds the
          // place, moved on to the word after what leaves, and that word is read afresh.
          w = SettleLine(w, [&] { commit(false); });
          lineOpen = false;
          continue;
        }
        lineOpen = true;
        lastColumn = -1;
        lastHyphen = false;
        if (verse >= textocr::kMaxVerses) break;
      }
      // A musical term is no lyric, nor are the further words of a phrase such as To Coda
      // (taken as syllables, they would go out of the list with the line).
      if (const int termWords = LongTermWords(w)) {
        std::advance(w, termWords);
        continue;
      }
      std::vector<textocr::Syllable> syllables = textocr::SplitSyllables(*w);
      bool allPlaced = !syllables.empty();
      const auto next = std::next(w);
      const bool nextInLine = next != words.end() && !(next->lineFlags & textocr::kFirstOfLine);
      for (size_t k = 0; k < syllables.size(); ++k) {
        textocr::Syllable& s = syllables[k];
        TextRect box = s.box;
        std::vector<bool> nextOverlaps(staff.columns.size(), false);
        if (nextInLine)
          for (size_t c = 0; c < staff.columns.size(); ++c)
            nextOverlaps[c] =
                staff.columns[c].box.left < next->box.right && next->box.left < staff.columns[c].box.right;
        const int chosen = textocr::ChooseLyricColumn(staff.columns, box, verse, nextOverlaps, true);
        if (chosen < 0) {
          allPlaced = false;
          continue;
        }
        bool continues = lastHyphen || s.continues;
        if (!continues && lastColumn >= 0 && HyphenBarBetween(lastBox, box, area)) continues = true;
        if (continues && lastColumn >= 0 && chosen > 0) {
          LyricColumn& prev = staff.columns[size_t(lastColumn)];
          if ((prev.format[size_t(verse)] & 0x0F) != textocr::kVerseExtension && !prev.text[size_t(verse)].empty())
            prev.format[size_t(verse)] = Format(textocr::kVerseHyphen);
        }
        LyricColumn& col = staff.columns[size_t(chosen)];
        col.text[size_t(verse)] = s.text;
        col.format[size_t(verse)] = Format(s.hyphenAfter ? textocr::kVerseHyphen : textocr::kVerseEndsWord);
        CountSyllable(*w);
        lineHasSyllables = true;
        lastColumn = chosen;
        lastBox = box;
        lastHyphen = s.hyphenAfter;
        if (!s.hyphenAfter) {
          const int end = ExtenderEnd(box, area);
          if (end >= 0)
            for (size_t c = size_t(chosen) + 1; c < staff.columns.size(); ++c) {
              LyricColumn& under = staff.columns[c];
              if (under.box.left >= end + kExtenderReach || !under.text[size_t(verse)].empty()) break;
              under.format[size_t(verse)] = Format(textocr::kVerseExtension);
            }
        }
      }
      if (allPlaced || syllables.empty()) w->mark = 1;
      ++w;
    }
    commit(true);
    staff = committed;
    if (!SameLyrics(before, staff)) WriteColumns(m_context, staff);
    for (RecognizedWord& w : words) w.mark = 0;
  }

  static bool SameLyrics(const StaffColumns& a, const StaffColumns& b) {
    for (size_t i = 0; i < a.columns.size(); ++i)
      if (a.columns[i].text != b.columns[i].text || a.columns[i].format != b.columns[i].format) return false;
    return true;
  }

  static int CountVerses(const std::vector<LyricColumn>& columns) {
    int verses = 0;
    for (const LyricColumn& c : columns)
      for (int v = 0; v < textocr::kMaxVerses; ++v)
        if (!c.text[size_t(v)].empty()) verses = std::max(verses, v + 1);
    return verses;
  }

  uint8_t Format(uint8_t format) const {
    return uint8_t(format | (m_leftAligned && format != textocr::kVerseHyphen ? textocr::kLeftAligned : 0));
  }

  void CountSyllable(const RecognizedWord& w) {
    ++m_syllables;
    if (w.attributes & textocr::kWordItalic) ++m_italic;
    if (w.attributes & textocr::kWordBold) ++m_bold;
    if (w.attributes & textocr::kWordUnderlined) ++m_underlined;
  }

  // Runs `settle`, which may take words out of the list, with the recognizer holding the
  // place of the word at `w`: the word there afterwards (the same one, or the one after what
  // left with it).
  template <typename Settle>
  CTextRecognizer::WordList::iterator SettleLine(CTextRecognizer::WordList::iterator w, Settle settle) {
    m_words.SetPosition(w);
    m_words.SaveWordPosition(kReadingSlot);
    settle();
    m_words.RestoreWordPosition(kReadingSlot);
    const auto at = m_words.CurrentPosition();
    m_words.SetPosition(m_words.Words().end());
    return at;
  }

  // Removes every line that holds a marked word.
  void RemoveMarkedLines() {
    auto& words = m_words.Words();
    for (auto w = words.begin(); w != words.end();) {
      if (!w->mark) {
        ++w;
        continue;
      }
      // The line of the word before the position goes; the position stays on the word after
      // the line.
      m_words.SetPosition(std::next(w));
      m_words.RemoveLine();
      w = m_words.CurrentPosition();
    }
    m_words.SetPosition(words.end());
  }

  // The number of words of the musical term longer than three letters that starts at the
  // word (no lyric); 0 when none does.
  int LongTermWords(CTextRecognizer::WordList::iterator w) {
    m_words.SetPosition(std::next(w));
    const textocr::TermMatch m = textocr::MatchMusicalTerm(m_words);
    m_words.SetPosition(m_words.Words().end());
    return m.term >= 0 && std::string(textocr::MusicalTerms()[size_t(m.term)].text).size() > 3 ? m.words : 0;
  }

  void SetLyricStyle() {
    CTextStyleLib& styles = m_context.m_TextStyles;
    const TextStyle* lyric = styles.Get(kStyleLyric);
    if (!lyric) return;
    TextStyle s = *lyric;
    LogFont lf = MakeLogFont(kSerifFace, textocr::BlockFontHeight(kLyricPoints),
                             2 * m_bold > m_syllables ? kBoldWeight : kNormalWeight, 2 * m_italic > m_syllables);
    lf.m_bUnderline = 2 * m_underlined > m_syllables ? 1 : 0;
    WriteLogFont(lf, s.m_aFont.data());
    s.m_dwColor = CTextStyleLib().Get(kStyleLyric)->m_dwColor;
    styles.Set(kStyleLyric, s);
  }

  // ---- terms and blocks -------------------------------------------------------------------

  // The staff a word of the band belongs to.
  int StaffOf(const Band& band, const RecognizedWord& w, bool toCoda) const {
    if (band.kind == Band::kTitle) return 0;
    if (band.kind == Band::kBottom) return band.upper;
    if (toCoda) return band.lower;
    return w.box.top >= (band.rect.top + band.rect.bottom) / 2 ? band.lower : band.upper;
  }

  // Places the term read at the word before the recognizer's position; its words leave the
  // list. False when the words are no term.
  bool PlaceTerm(const Band& band, CTextRecognizer::WordList::iterator w) {
    m_words.SetPosition(std::next(w));
    const textocr::TermMatch m = textocr::MatchMusicalTerm(m_words);
    if (m.term < 0) return false;
    const textocr::MusicalTerm& term = textocr::MusicalTerms()[size_t(m.term)];
    const bool toCoda = std::string(term.text) == "To Coda";
    const PageStaff& staff = m_staves[size_t(StaffOf(band, *w, toCoda))];
    const Point centre{(m.box.left + m.box.right) / 2, (m.box.top + m.box.bottom) / 2};
    if (term.storeCode > 0 && EnterStaff(m_target, staff)) {
      if (term.kind == textocr::TermKind::kTempo)
        FitPlaced(InsertTempoWord(m_target.header, centre, term.storeCode), SK_TEMPO_WORD, m.box, staff);
      else if (term.kind == textocr::TermKind::kRepeatMark)
        FitPlaced(InsertRepeatMark(m_target.header, centre, term.storeCode), SK_REPEAT_MARK, m.box, staff);
    }
    // The words of the term leave the list: the word read and the phrase's further words.
    m_words.SetPosition(w);
    m_words.RemoveWords(true, m.words);
    return true;
  }

  // A placed symbol takes the place of its words, then the editor sizes it to its glyph.
  void FitPlaced(int offset, int kind, const TextRect& box, const PageStaff& staff) {
    if (offset < 0) return;
    CSymbolCursor cursor(&m_context, kRow, offset);
    if (GetKindOfTag(cursor.GetRecord()) != kind) return;
    cursor.SetRecordRect(Rect{box.left - staff.rect.left, box.top - staff.rect.top, box.right - staff.rect.left,
                              box.bottom - staff.rect.top},
                         (box.right - box.left) / 2);
    m_context.Editor().FitTaggedSymbol(m_context, TagOfKind(kind), offset);
  }

  void PlaceBlocks(const Band& band) {
    auto& words = m_words.Words();
    for (auto w = words.begin(); w != words.end();) {
      if (!Meets(w->box, band.rect)) {
        ++w;
        continue;
      }
      const auto after = std::next(w);
      if (PlaceTerm(band, w)) {
        w = words.begin();
        continue;
      }
      textocr::TextBlock block = textocr::GatherTextBlock(w, words.end());
      if (PlaceBlock(band, w, block)) {
        m_words.SetPosition(w);
        m_words.RemoveWords(true, block.words);
        w = m_words.IsValid() ? m_words.CurrentPosition() : words.end();
        continue;
      }
      w = after;
    }
    m_words.SetPosition(words.end());
  }

  bool PlaceBlock(const Band& band, CTextRecognizer::WordList::iterator w, textocr::TextBlock& block) {
    if (!Meets(block.box, band.rect) || block.quality < kMinGatheredQuality) return false;
    Rect r = ToRect(block.box);
    if (m_page.m_LineSymbols.IsPartOfBracket(r) || m_page.m_LineSymbols.IsEndingNumber(r) ||
        m_page.FindOverlappingArea(r))
      return false;
    const PageStaff& staff = m_staves[size_t(StaffOf(band, *w, false))];
    if (block.words < kShortBlockWords) {
      if (w->text.size() < size_t(kMinShortBlockLetters)) return false;
      if (HoldsMusic(staff, block.box)) return false;
    }
    if (!textocr::IsReadableBlock(block) || Meets(block.box, staff.rect)) return false;
    if (!EnterStaff(m_target, staff)) return false;
    CTextCursor cursor(&m_context, kRow, -1);
    const uint8_t format = ScoreVerseFormat(m_context.GetScore());
    CLyricText text(format);
    text.SetText("");
    text.SetVerse(0, block.text.c_str(), format);
    const int offset = cursor.Insert(ToRect(block.box), text.GetText().c_str());
    if (offset < 0) return true;
    CTextCursor placed(&m_context, kRow, offset);
    SymbolRecord* rec = placed.GetRecord();
    if (GetKindOfTag(rec) != SK_TEXT) return true;
    placed.SetStyleIndex(StyleFor(block));
    {
      SetRecU16(rec, kTextLayoutOffset, 1);
      const int base = block.baseline - staff.rect.top;
      rec->m_rcBounds.top = int16_t(base);
      rec->m_rcBounds.bottom = int16_t(base);
    }
    return true;
  }

  // Whether anything but texts stands on the staff where a short block would go.
  bool HoldsMusic(const PageStaff& staff, const TextRect& box) {
    if (!EnterStaff(m_target, staff)) return true;
    const Rect local{box.left - staff.rect.left, box.top - staff.rect.top, box.right - staff.rect.left,
                     box.bottom - staff.rect.top};
    CSymbolCursor cursor(&m_context, kRow, -1);
    for (int at = cursor.Next(); at >= 0; at = cursor.Next()) {
      const SymbolRecord* r = cursor.GetRecord();
      const int kind = GetKindOfTag(r);
      if (kind < 0 || kind == SK_TEXT || kind == SK_STAFF_BEGIN || kind == SK_STAFF_END || IsContinuationKind(kind))
        continue;
      Rect rr;
      cursor.GetRecordRect(&rr);
      if (rr.left < local.right && local.left < rr.right && rr.top < local.bottom && local.top < rr.bottom) return true;
    }
    return false;
  }

  // The style of a block's print: the first of the score's styles (other than the lyric style)
  // with its font, else a new one.
  int StyleFor(const textocr::TextBlock& block) {
    CTextStyleLib& styles = m_context.m_TextStyles;
    const bool paragraph = textocr::IsParagraphBlock(block);
    const int charWidth = block.text.empty() ? 0 : (block.box.right - block.box.left) / int(block.text.size());
    LogFont want = MakeLogFont((block.attributes & textocr::kWordSerif) ? kSerifFace : kSansFace,
                               textocr::BlockFontHeight(block.fontSize),
                               (block.attributes & textocr::kWordBold) ? kBoldWeight : kNormalWeight,
                               (block.attributes & textocr::kWordItalic) != 0);
    want.m_bUnderline = (block.attributes & textocr::kWordUnderlined) ? 1 : 0;
    for (int i = 0; i < styles.Count(); ++i) {
      if (i == kStyleLyric) continue;
      const TextStyle* s = styles.Get(i);
      const LogFont f = ReadLogFont(s->m_aFont.data());
      const bool isParagraph = s->m_strName.size() > 7 && s->m_strName[7] == ' ';
      if (f.m_nHeight != want.m_nHeight || bool(f.m_bItalic) != bool(want.m_bItalic) ||
          bool(f.m_bUnderline) != bool(want.m_bUnderline) || f.m_nWeight != want.m_nWeight ||
          std::string(f.m_szFaceName) != want.m_szFaceName)
        continue;
      if (paragraph ? (isParagraph && std::abs(f.m_nWidth - charWidth) <= 1) : !isParagraph) return i;
    }
    TextStyle s = *styles.Get(kStyleDefault);
    char name[16];
    std::snprintf(name, sizeof name, "Style%02d", std::max(0, styles.Count() - 2) % 100);
    s.m_strName = name;
    if (paragraph) {
      s.m_strName += ' ';
      want.m_nWidth = charWidth;
    }
    WriteLogFont(want, s.m_aFont.data());
    return styles.Add(s);
  }

  CPageRecognizer& m_page;
  PageWriteTarget& m_target;
  CStoreContext& m_context;
  CTextRecognizer& m_words;
  const bool m_lyricsUnderLast;
  const bool m_leftAligned;
  std::vector<PageStaff> m_staves;
  int m_syllables = 0, m_italic = 0, m_bold = 0, m_underlined = 0;
};

}  // namespace

bool StepText(CPageRecognizer& page) {
  const RecognitionJob& job = page.Job();
  if (!job.recognizeText) return true;
  auto text = std::make_unique<PageText>();
  text->image = JobPageImage(job);
  if (!text->image) return true;
  CTextRecognizer& reader = text->reader;
  reader.Init();
  if (job.dictionaryFolders) reader.SetDictionaryFolders(*job.dictionaryFolders);
  if (job.dictionary) reader.UseDictionary(job.dictionary);
  if (!reader.SetImage(text->image.get()) || !reader.SetZone(nullptr) || !reader.SetLanguage(job.textLanguage))
    return true;
  if (!reader.Run()) return true;
  // The areas of the words go to the page's lists, which keep the symbol search off them. A
  // word of one character is left out: among the music it is a symbol read as a letter far
  // more often than text (a bow mark as W or n, a fermata as m, a staccato dot as a full
  // stop), and keeping the symbols off it would lose them.
  for (const textocr::RecognizedWord& w : reader.Words())
    if (w.text.size() >= kMinAreaCharacters)
      page.AddTextArea(Rect16(int16_t(w.box.left), int16_t(w.box.top), int16_t(w.box.right), int16_t(w.box.bottom)));
  page.SetText(std::move(text));
  return true;
}

std::string MissingDictionaryMessage(const CPageRecognizer& page) {
  const PageText* text = page.Text();
  if (!text || text->reader.DictionaryProblem().empty()) return {};
  std::string message = LoadString(kStrTextWithoutDictionary);
  if (const size_t at = message.find("%1"); at != std::string::npos)
    message.replace(at, 2, text->reader.DictionaryProblem());
  return message;
}

bool StepPlaceText(CPageRecognizer& page) {
  if (page.Text() && page.Target())
    PlaceRecognizedText(page, *page.Target(), (page.Job().options & kRecogLyricsUnderLastStaff) != 0);
  return true;
}

int PlaceRecognizedText(CPageRecognizer& page, PageWriteTarget& target, bool lyricsUnderLastStaff) {
  PageText* text = page.Text();
  if (!text || !text->reader.Initialised()) return 0;
  if (text->reader.GetLanguage() < 0 || text->reader.Words().empty()) return 1;
  // Without the score's own context the texts take the built-in styles.
  std::optional<CStoreContext> own;
  CStoreContext* context = target.context;
  if (!context) context = &own.emplace(target.store, target.header);
  // The row is put back where the page's writing left it.
  StorePosition row{};
  SavePosition(target.header, kRow, &row);
  TextPlacement(page, target, *context, text->reader, lyricsUnderLastStaff).Run();
  RestorePosition(target.header, kRow, &row);
  return 1;
}

}  // namespace vuvoze
