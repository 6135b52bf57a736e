// The text of music pages recognised with their music: a generated page of notes with a
// title, a tempo word and two verses of lyrics printed under the first staff goes through the
// whole recognition of a page, and the score must hold the title as a text, the tempo word as
// a tempo word and each syllable under its note.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "images/image_files.h"
#include "pagegen/note_page.h"
#include "recog_test_util.h"
#include "recognition/driver/file_page_list.h"
#include "recognition/driver/page_recognizer.h"
#include "recognition/driver/page_text.h"
#include "recognition/driver/recog_options.h"
#include "recognition/driver/recognize_page.h"
#include "recognition/geometry/page_setup.h"
#include "scorecontext/lyric_text.h"
#include "store/chord_cursors.h"
#include "store/staff_block.h"
#include "store/store.h"
#include "store/store_blocks.h"
#include "store/store_context.h"
#include "store/store_rows.h"
#include "store/symbol_kinds.h"
#include "store/text_pool.h"
#include "textpage/text_page.h"

namespace vuvoze::test {
namespace {

// Prints `text` onto a bilevel page (set bits black) with its base line at `baseline`,
// centred on `centreX` (or starting there when not centred): the text is rendered on a page
// of its own by the text page generator and its ink copied over. The box of its ink.
textpage::Box StampText(EngineImage* page, const std::string& text, int centreX, int baseline, double points,
                        bool centred = true, bool italic = false, bool bold = false) {
  textpage::PageRecipe r;
  r.dpi = ImgGetXDpi(page) > 0 ? ImgGetXDpi(page) : 300;
  r.widthInches = 8.0;
  r.marginInches = 0.3;
  textpage::Block b;
  b.lines = {text};
  b.points = points;
  b.italic = italic;
  b.bold = bold;
  r.blocks.push_back(b);
  const textpage::Page source = textpage::MakePage(r);
  const textpage::LineTruth& line = source.truth.zones.at(0).lines.at(0);
  const textpage::Box& ink = line.box;
  const int dx = (centred ? centreX - (ink.left + ink.right) / 2 : centreX - ink.left);
  const int dy = baseline - int(line.baseLine + 0.5);
  textpage::Box out;
  for (int y = ink.top; y <= ink.bottom; ++y) {
    const uint8_t* from = ImgGetRow(source.image.get(), y);
    const int ty = y + dy;
    if (ty < 0 || ty >= ImgGetHeight(page)) continue;
    uint8_t* to = ImgGetRow(page, ty);
    for (int x = ink.left; x <= ink.right; ++x) {
      if (!(from[x >> 3] & (0x80 >> (x & 7)))) continue;
      const int tx = x + dx;
      if (tx < 0 || tx >= ImgGetWidth(page)) continue;
      to[tx >> 3] = uint8_t(to[tx >> 3] | (0x80 >> (tx & 7)));
      out.Add(tx, ty);
    }
  }
  return out;
}

// Moves the rows of the page from `at` down by `rows` (what falls off the bottom is lost) and
// blanks the rows opened.
void InsertRows(EngineImage* page, int at, int rows) {
  const int h = ImgGetHeight(page);
  const size_t bytes = size_t(std::abs(ImgGetStride(page)));
  for (int y = h - 1; y >= at; --y) {
    uint8_t* to = ImgGetRow(page, y);
    if (y - rows >= at)
      std::memcpy(to, ImgGetRow(page, y - rows), bytes);
    else
      std::memset(to, 0, bytes);
  }
}

// Two verses sung to the notes of the first staff: the syllables in order, a trailing '-'
// where the word goes on.
const std::vector<std::string> kVerses[2] = {
    {"Glo-", "ry", "to", "thee", "my", "God", "this", "night", "for", "all", "the", "bless-", "ings", "of", "the",
     "light", "keep", "me", "O", "keep", "me", "King", "of", "kings"},
    {"be-", "neath", "thine", "own", "al-", "migh-", "ty", "wings", "and", "lead", "us", "home", "on", "dark",
     "and", "day", "sing", "we", "all", "in", "hap-", "py", "ac-", "cord"},
};
constexpr const char* kTitle = "Evening Hymn";
constexpr const char* kTempo = "Allegro";
constexpr int kTempoCode = 5;  // the score's code of Allegro

// The score's codes of the jump marks Fine and To Coda.
constexpr int kFineCode = 5;
constexpr int kToCodaCode = 9;

// A note under a syllable: its x and the syllables of both verses.
struct SungNote {
  int x = 0;
  std::string syllable[2];
  bool hyphen[2] = {false, false};
};
// Line spacings of room made above the music for the title, and under the first staff for
// the verses.
constexpr int kTitleRoom = 12;
constexpr int kVerseRoom = 8;
constexpr int kJumpRoom = 16;

struct TextMusicPage {
  bool engraved = false;  // bold title and tempo word, jump marks under the second staff
  pagegen::NotePage notes;
  std::vector<uint8_t> dib;
  std::vector<SungNote> sung;
  textpage::Box title, tempo;
};

// The "values" page of one voice a staff, its first staff sung in two verses. Printed as
// engraved scores print it, its title and tempo word are bold and the second staff ends with
// the jump marks Fine and To Coda, one line under the other in the upper half of the gap.
TextMusicPage MakeSungPage(bool engraved) {
  TextMusicPage p;
  p.engraved = engraved;
  p.notes = pagegen::MakeNotePage(pagegen::ParseNoteRecipe("kind=marks systems=3 measures=5 seed=7"));
  EngineImage* image = p.notes.page.image.get();
  const pagegen::StaffTruth& staff = p.notes.page.truth.staves.at(0);
  const int spacing = (staff.y[4] - staff.y[0]) / 4;
  // The extent of a staff's ink, its notes and marks included.
  auto extent = [&](int n, int* highest, int* lowest) {
    *highest = p.notes.page.truth.staves.at(size_t(n)).y[0];
    *lowest = p.notes.page.truth.staves.at(size_t(n)).y[4];
    for (const pagegen::ChordTruth& c : p.notes.chords) {
      if (c.staff != n) continue;
      *highest = std::min(*highest, c.stemBox.top);
      *lowest = std::max(*lowest, c.stemBox.bottom);
      for (const pagegen::HeadTruth& h : c.heads) {
        *highest = std::min(*highest, h.box.top);
        *lowest = std::max(*lowest, h.box.bottom);
      }
    }
    *highest -= 2 * spacing;  // marks above the notes
    *lowest += 2 * spacing;   // and below
  };
  int highest, lowest, highest1, lowest1;
  extent(0, &highest, &lowest);
  extent(1, &highest1, &lowest1);
  std::vector<int> xs;
  for (const pagegen::ChordTruth& c : p.notes.chords)
    if (c.staff == 0 && c.voice == 0 && !c.heads.empty())
      xs.push_back((c.heads[0].box.left + c.heads[0].box.right) / 2);
  std::sort(xs.begin(), xs.end());
  // Room for the jump marks under the second staff, for the verses under the first and for
  // the title above the music, from the bottom up.
  if (engraved) InsertRows(image, lowest1 + 1, kJumpRoom * spacing);
  InsertRows(image, lowest + 1, kVerseRoom * spacing);
  InsertRows(image, 0, kTitleRoom * spacing);
  const int shift = kTitleRoom * spacing;
  const int base0 = lowest + shift + 3 * spacing, base1 = base0 + 3 * spacing;
  for (size_t i = 0; i < xs.size() && i < kVerses[0].size(); ++i) {
    SungNote n;
    n.x = xs[i];
    for (int v = 0; v < 2; ++v) {
      const std::string& syllable = kVerses[v][i];
      StampText(image, syllable, xs[i], v == 0 ? base0 : base1, 11);
      n.syllable[v] = syllable.back() == '-' ? syllable.substr(0, syllable.size() - 1) : syllable;
      n.hyphen[v] = syllable.back() == '-';
    }
    p.sung.push_back(n);
  }
  // The title centred above the music, the tempo word over the first staff's start.
  p.tempo = StampText(image, kTempo, staff.left, highest + shift - spacing, 12, false, false, engraved);
  p.title =
      StampText(image, kTitle, (staff.left + staff.right) / 2, p.tempo.top - 3 * spacing, 20, true, false, engraved);
  if (engraved) {
    const int end = p.notes.page.truth.staves.at(1).right - 6 * spacing;
    const int under = lowest1 + shift + kVerseRoom * spacing;
    StampText(image, "Fine", end, under + 3 * spacing, 12);
    StampText(image, "To Coda", end, under + 6 * spacing, 12);
  }
  p.dib = pagegen::RecognitionDib(*image);
  return p;
}

const TextMusicPage& SungPage() {
  static const TextMusicPage page = MakeSungPage(false);
  return page;
}
const TextMusicPage& EngravedSungPage() {
  static const TextMusicPage page = MakeSungPage(true);
  return page;
}

class TextPages : public ::testing::Test {
 protected:
  void SetUp() override {
    store = CreateScoreStore();
    ASSERT_NE(store, nullptr);
    header = InitScoreStore(store);
    ASSERT_NE(header, nullptr);
    ASSERT_TRUE(InsertPart(store, header, 0, "Part", "P"));
    context = std::make_unique<CStoreContext>(store, header);
  }
  void TearDown() override {
    context.reset();
    DestroyScoreStore(store);
  }
  // Recognises the page with the option Text on or off (English; lyrics also under the last
  // staff of a system).
  int Recognise(const std::vector<uint8_t>& dib, bool text) {
    RecognitionJob job = Job(dib, text);
    return RecognizePage(store, header, &job, context.get());
  }
  static RecognitionJob Job(const std::vector<uint8_t>& dib, bool text) {
    RecognitionJob job{};
    std::strcpy(job.imagePath, "/scans/hymn.tif");
    job.imageNumber = 1;
    job.pDibHeader = dib.data();
    job.options = uint16_t((text ? kRecogText : 0) | kRecogLyricsUnderLastStaff);
    job.recognizeText = text ? 1 : 0;
    job.textLanguage = 1;
    return job;
  }
  // Row 1 on staff n (a system of one staff each) of page p.
  bool OnPageStaff(int p, int n) {
    return LeaveToHeader(header, 1) && GoToPart(header, 1, 0) && GoToPage(header, 1, p) && GoToSystem(header, 1, n) &&
           GoToStaff(header, 1, 0);
  }
  bool OnStaff(int n) { return OnPageStaff(0, n); }
  // The texts of staff n (their strings' first verse).
  std::vector<std::string> Texts(int n) {
    std::vector<std::string> out;
    if (!OnStaff(n)) return out;
    CTextCursor cursor(context.get(), 1, -1);
    for (int at = cursor.FindNext(kTagText); at >= 0; at = cursor.FindNext(kTagText)) {
      out.push_back(CLyricText(cursor.GetText(), kSyllableWordEnd).GetVerse(0));
      if (cursor.Next() < 0) break;
    }
    return out;
  }
  // The codes of the tempo words of staff n.
  std::vector<int> TempoWords(int n) {
    std::vector<int> out;
    if (!OnStaff(n)) return out;
    CSymbolCursor cursor(context.get(), 1, -1);
    for (int at = cursor.Next(); at >= 0; at = cursor.Next())
      if (GetKindOfTag(cursor.GetRecord()) == SK_TEMPO_WORD) out.push_back(RecU8(cursor.GetRecord(), 16));
    return out;
  }
  // The codes of the repeat and jump marks of staff n.
  std::vector<int> RepeatMarks(int n) {
    std::vector<int> out;
    if (!OnStaff(n)) return out;
    CSymbolCursor cursor(context.get(), 1, -1);
    for (int at = cursor.Next(); at >= 0; at = cursor.Next())
      if (GetKindOfTag(cursor.GetRecord()) == SK_REPEAT_MARK)
        out.push_back(RecU8(cursor.GetRecord(), kRepeatMarkCodeOffset));
    return out;
  }
  // The chord columns of staff n: page x of their middle and their lyric.
  std::vector<std::pair<int, CLyricText>> Columns(int n) {
    if (!OnStaff(n)) return {};
    return ColumnsOnRow();
  }
  std::vector<std::pair<int, CLyricText>> ColumnsOnRow() {
    std::vector<std::pair<int, CLyricText>> out;
    const Rect16 staff = *GetStaffRect(header, 1);
    CVrteCursor cursor(context.get(), 1, -1);
    for (int at = cursor.Next(); at >= 0; at = cursor.Next()) {
      if (!cursor.GetColumnRecord()) continue;
      Rect r;
      cursor.GetColumnRect(&r);
      out.emplace_back(staff.left + (r.left + r.right) / 2, CLyricText(cursor.GetLyric(), kSyllableWordEnd));
    }
    return out;
  }

  // Each syllable of the first staff under its note: the column nearest the note's x holds it
  // in its verse, a syllable that its word goes on from marked with a hyphen.
  void ExpectSyllablesUnderTheirNotes(const TextMusicPage& page);

  CScoreStore* store = nullptr;
  ScoreHeader* header = nullptr;
  std::unique_ptr<CStoreContext> context;
  ScriptedUi ui;
  ScopedUserInterface scoped{ui};
};

// The level reached: syllables of each verse written to the column of their note.
constexpr int kSyllablesPlacedRight = 12;

void TextPages::ExpectSyllablesUnderTheirNotes(const TextMusicPage& page) {
  const auto columns = Columns(0);
  ASSERT_FALSE(columns.empty());
  int right[2] = {0, 0};
  std::string report;
  for (const SungNote& n : page.sung) {
    auto best = std::min_element(columns.begin(), columns.end(), [&](const auto& a, const auto& b) {
      return std::abs(a.first - n.x) < std::abs(b.first - n.x);
    });
    for (int v = 0; v < 2; ++v) {
      const std::string got = best->second.GetVerse(v);
      const uint8_t format = best->second.GetVerseFormat(v) & kSyllableFormatMask;
      if (got == n.syllable[v] && format == (n.hyphen[v] ? kSyllableHyphen : kSyllableWordEnd))
        ++right[v];
      else
        report += " [" + std::to_string(v) + "] " + n.syllable[v] + "/" + got;
    }
  }
  std::printf("syllables placed right%s: verse 1 %d, verse 2 %d of %zu\n", page.engraved ? " (engraved)" : "", right[0],
              right[1], page.sung.size());
  EXPECT_GE(right[0], kSyllablesPlacedRight) << report;
  EXPECT_GE(right[1], kSyllablesPlacedRight) << report;
}

TEST_F(TextPages, TitleTempoWordAndTwoVersesOfLyricsAreWrittenIntoTheScore) {
  const TextMusicPage& page = SungPage();
  ASSERT_EQ(page.sung.size(), 13u);
  ASSERT_EQ(Recognise(page.dib, true), 1);
  const std::vector<std::string> texts = Texts(0);
  EXPECT_EQ(texts, std::vector<std::string>{kTitle});
  EXPECT_EQ(TempoWords(0), std::vector<int>{kTempoCode});
  ExpectSyllablesUnderTheirNotes(page);
  // Nothing else of the page became lyrics: the second staff's columns have none.
  for (const auto& [x, lyric] : Columns(1)) EXPECT_EQ(lyric.GetVerseCount(), 0) << "column at " << x;
}

// The page as engraved scores print it: the bold title and tempo word are read and placed as
// the upright ones are, and of the two jump marks under the second staff's end, in the upper
// half of the gap, Fine stays with that staff and To Coda goes to the staff below, where the
// music it names goes on. Neither becomes a text or a lyric.
TEST_F(TextPages, BoldHeadingsAndJumpMarksUnderAStaffArePlacedWhereTheyBelong) {
  const TextMusicPage& page = EngravedSungPage();
  ASSERT_EQ(Recognise(page.dib, true), 1);
  EXPECT_EQ(Texts(0), std::vector<std::string>{kTitle});
  EXPECT_EQ(TempoWords(0), std::vector<int>{kTempoCode});
  EXPECT_EQ(RepeatMarks(0), std::vector<int>{});
  EXPECT_EQ(RepeatMarks(1), std::vector<int>{kFineCode});
  EXPECT_EQ(RepeatMarks(2), std::vector<int>{kToCodaCode});
  EXPECT_TRUE(Texts(1).empty()) << testing::PrintToString(Texts(1));
  EXPECT_TRUE(Texts(2).empty()) << testing::PrintToString(Texts(2));
  ExpectSyllablesUnderTheirNotes(page);
  for (int n : {1, 2})
    for (const auto& [x, lyric] : Columns(n))
      EXPECT_EQ(lyric.GetVerseCount(), 0) << "staff " << n << " column at " << x;
}

// Without the option Text the words stay unread: no text, tempo word or lyric, and the notes
// found are those found with it (the words' ink is no music either way).
TEST_F(TextPages, WithoutTheOptionTextNothingIsReadAndTheMusicIsTheSame) {
  const TextMusicPage& page = SungPage();
  ASSERT_EQ(Recognise(page.dib, false), 1);
  EXPECT_TRUE(Texts(0).empty());
  EXPECT_TRUE(TempoWords(0).empty());
  const auto without = Columns(0);
  for (const auto& [x, lyric] : without) EXPECT_EQ(lyric.GetVerseCount(), 0) << "column at " << x;
  ASSERT_EQ(Recognise(page.dib, true), 1);
  ASSERT_TRUE(LeaveToHeader(header, 1) && GoToPart(header, 1, 0));
  ASSERT_EQ(GetPageCount(header, 1), 2);
  std::vector<int> xsWithout, xsWith;
  for (const auto& c : without) xsWithout.push_back(c.first);
  if (OnPageStaff(1, 0))
    for (const auto& c : ColumnsOnRow()) xsWith.push_back(c.first);
  EXPECT_EQ(xsWith, xsWithout);
}

// Under the last staff of a system, lines of words are lyrics only with the option "Lyrics
// Under Last Staff of Systems": without it the verses under the sung page's staves (each the
// last of its system) stay words, and those that read as text become texts of the staff.
TEST_F(TextPages, WithoutLyricsUnderLastStaffTheVersesAreNoLyrics) {
  const TextMusicPage& page = SungPage();
  RecognitionJob job = Job(page.dib, true);
  job.options = kRecogText;
  ASSERT_EQ(RecognizePage(store, header, &job, context.get()), 1);
  for (const auto& [x, lyric] : Columns(0)) EXPECT_EQ(lyric.GetVerseCount(), 0) << "column at " << x;
  EXPECT_EQ(TempoWords(0), std::vector<int>{kTempoCode});
  const std::vector<std::string> texts = Texts(0);
  EXPECT_NE(std::find(texts.begin(), texts.end(), kTitle), texts.end());
  int sung = 0;
  for (const std::string& t : texts)
    for (const SungNote& n : page.sung)
      if (t.find(n.syllable[0]) != std::string::npos || t.find(n.syllable[1]) != std::string::npos) {
        ++sung;
        break;
      }
  EXPECT_GT(sung, 0) << testing::PrintToString(texts);
}

// The words read are kept from the symbol search, but for those of one character: among the
// music those are mostly symbols read as letters (bow marks, fermatas, dots), which the search
// would lose. The sung page has such a word of its own, the syllable O.
TEST_F(TextPages, WordsOfOneCharacterAreNotKeptFromTheSymbolSearch) {
  const TextMusicPage& sung = SungPage();
  CPageRecognizer page;
  RecognitionJob job = Job(sung.dib, true);
  ASSERT_EQ(RecognizePageImage(page, job), kPageRecognized);
  ASSERT_NE(page.Text(), nullptr);
  using Box = std::array<int, 4>;
  std::vector<Box> kept, single;
  for (const textocr::RecognizedWord& w : page.Text()->reader.Words())
    (w.text.size() > 1 ? kept : single).push_back(Box{w.box.left, w.box.top, w.box.right, w.box.bottom});
  EXPECT_GT(kept.size(), 20u);
  EXPECT_FALSE(single.empty());
  std::vector<Box> areas;
  for (const CandidateItem& a : page.TextAreas().Items())
    areas.push_back(Box{a.rect.left, a.rect.top, a.rect.right, a.rect.bottom});
  EXPECT_EQ(areas, kept);
}

// The engraved hymn (engraved/hymn.ly): its title, its tempo word, and two verses under the
// notes of three systems, one syllable a note, sung in this order.
const char* const kHymnVerses[2][3] = {
    {"Wake and sing the day is here the light is come", "up on the land hill and field are glad a- gain",
     "all the wood- land hears the morn- ing song of joy"},
    {"Lift your eyes and see the sun gold- en o- ver", "all the sea the birds are wak- ing in the trees",
     "all the riv- ers run to play and sing with glee"},
};
// The levels reached: syllables of both verses written to the column of their note, of 66;
// letters of the bold title read in their places.
constexpr int kHymnSyllablesPlacedRight = 66;
constexpr const char* kHymnTitle = "Morning Song";
constexpr int kHymnTitleLettersRight = 12;

std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < line.size()) {
    const size_t end = std::min(line.find(' ', i), line.size());
    out.push_back(line.substr(i, end - i));
    i = end + 1;
  }
  return out;
}

TEST_F(TextPages, TheEngravedHymnKeepsItsTitleTempoWordAndVerses) {
  int format = 0;
  ShellPtr shell = LoadImageFile(std::string(VUVOZE_TEST_DATA_DIR) + "/engraved/hymn.tif", &format);
  ASSERT_TRUE(shell);
  const std::vector<uint8_t> dib = MakeRecognitionDib(*GetListItem(shell.get(), 0));
  ASSERT_EQ(Recognise(dib, true), 1);
  // The title and the tempo word are printed bold: the title becomes a text of its first
  // staff with its letters read right; the tempo word, whose A and l touch (once read as one
  // m, "mlegro" too far from any term, it became another text), becomes the tempo word.
  EXPECT_EQ(TempoWords(0), std::vector<int>{kTempoCode});
  const std::vector<std::string> texts = Texts(0);
  int titleLetters = 0;
  for (const std::string& t : texts)
    if (t.size() == std::strlen(kHymnTitle)) {
      int same = 0;
      for (size_t i = 0; i < t.size(); ++i) same += t[i] == kHymnTitle[i];
      titleLetters = std::max(titleLetters, same);
    }
  std::printf("hymn title letters read right: %d of %zu (%s)\n", titleLetters, std::strlen(kHymnTitle),
              testing::PrintToString(texts).c_str());
  EXPECT_GE(titleLetters, kHymnTitleLettersRight);
  EXPECT_EQ(texts.size(), 1u);
  int right = 0, total = 0;
  std::string report;
  for (int system = 0; system < 3; ++system) {
    const auto columns = Columns(system);
    for (int v = 0; v < 2; ++v) {
      const std::vector<std::string> sung = Words(kHymnVerses[v][system]);
      total += int(sung.size());
      for (size_t i = 0; i < sung.size() && i < columns.size(); ++i) {
        const bool hyphen = sung[i].back() == '-';
        const std::string syllable = hyphen ? sung[i].substr(0, sung[i].size() - 1) : sung[i];
        const CLyricText& lyric = columns[i].second;
        if (lyric.GetVerse(v) == syllable &&
            (lyric.GetVerseFormat(v) & kSyllableFormatMask) == (hyphen ? kSyllableHyphen : kSyllableWordEnd))
          ++right;
        else
          report += " " + syllable + "/" + lyric.GetVerse(v);
      }
    }
  }
  std::printf("hymn syllables placed right: %d of %d\n", right, total);
  EXPECT_EQ(total, 66);
  EXPECT_GE(right, kHymnSyllablesPlacedRight) << report;
}

}  // namespace
}  // namespace vuvoze::test
