#pragma once
// A page of music to place words on: a generated page of notes (systems of one staff)
// recognised into a score without its text and kept as the score file it saves to, and the
// page object set up as the text step finds it (its size and run forms, where hyphens and
// extender lines are looked for). A word list of one's own is then placed into a fresh copy
// of that score, as the placement step places the words the text step read. The text
// placement's tests and its fuzz target both stand on it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "midi/drum_tracks.h"
#include "recognition/driver/page_recognizer.h"
#include "textocr/text_recognizer.h"

namespace vuvoze {
class CScoreContext;
}

namespace vuvoze::test {

class PlacementPage {
 public:
  // Draws and recognises the page; ok() false when it could not be made.
  PlacementPage();
  PlacementPage(const PlacementPage&) = delete;
  PlacementPage& operator=(const PlacementPage&) = delete;
  bool ok() const { return m_ok; }

  int Width() const { return m_width; }
  int Height() const { return m_height; }
  // The staves of the page in page order, and per staff its chord columns, in page pixels.
  const std::vector<textocr::TextRect>& Staves() const { return m_staves; }
  const std::vector<std::vector<textocr::TextRect>>& Columns() const { return m_columns; }
  // The recognised score as its file.
  const std::string& ScoreFile() const { return m_score; }
  // The page object the words are placed from.
  CPageRecognizer& Page() { return m_page; }

 private:
  bool m_ok = false;
  int m_width = 0, m_height = 0;
  std::vector<uint8_t> m_dib;
  CPageRecognizer m_page;
  std::string m_score;
  std::vector<textocr::TextRect> m_staves;
  std::vector<std::vector<textocr::TextRect>> m_columns;
};

// A fresh copy of the page's score, read from its file into a context with the editor's
// services (as recognition writes through), and what a placement left in it.
class PlacedScore {
 public:
  explicit PlacedScore(const PlacementPage& page);
  ~PlacedScore();
  PlacedScore(const PlacedScore&) = delete;
  PlacedScore& operator=(const PlacedScore&) = delete;
  bool ok() const { return m_ok; }

  // Places `words` (as the text step would have read them, in reading order) into the score
  // with the option "Lyrics Under Last Staff of Systems" as given: PlaceRecognizedText's
  // result. The word list left afterwards is Left().
  int Place(PlacementPage& page, textocr::CTextRecognizer::WordList words, bool lyricsUnderLastStaff = true);
  const textocr::CTextRecognizer::WordList& Left() const { return m_left; }

  // Per chord column of page staff n, the text of verse v ("" when it has none) and its format
  // (0 when it has none).
  std::vector<std::string> Verse(int staff, int v);
  std::vector<int> VerseFormats(int staff, int v);
  // The texts of page staff n (their first verse), and the codes of its tempo words.
  std::vector<std::string> Texts(int staff);
  std::vector<int> TempoWords(int staff);

  CScoreContext& Context() { return *m_context; }

 private:
  bool OnStaff(int staff);

  bool m_ok = false;
  CScoreStore* m_store = nullptr;
  std::unique_ptr<CScoreContext> m_context;
  DrumTrackList m_drums;
  textocr::CTextRecognizer::WordList m_left;
};

}  // namespace vuvoze::test
