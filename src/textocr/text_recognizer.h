#pragma once
// The text recognizer: reads the text of a page image with the text engine and turns the
// engine's characters and events into a list of words in reading order, each with its box,
// style, font size, line flags, estimated base line and quality. Words of poor quality are
// dropped as they arrive, and each finished line is moved into place by its height on the
// page. Music recognition keeps away from the words' boxes, asks whether a candidate symbol
// lies on text, and the placement walks and prunes the list through the word cursor.

#include <array>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "images/engine_image.h"
#include "textocr/dictionary.h"

namespace vuvoze::textocr {

// A rectangle of the recognized image: right and bottom one past the last pixel.
struct TextRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  bool Empty() const { return right <= left || bottom <= top; }
};
// The intersection (empty when they do not meet).
TextRect IntersectRectValue(const TextRect& a, const TextRect& b);

// Word attributes and line flags.
constexpr uint16_t kWordSerif = 0x1;
constexpr uint16_t kWordItalic = 0x2;
constexpr uint16_t kWordBold = 0x4;
constexpr uint16_t kWordUnderlined = 0x8;
constexpr uint16_t kFirstOfLine = 0x1;
constexpr uint16_t kLastOfLine = 0x4;

// Quality: a word is kept above this; characters below kMinCharConfidence add nothing.
constexpr int kMinWordQuality = 60;
constexpr int kMinCharConfidence = 60;
// A space between characters that do not lie side by side stays inside the word and counts
// this much quality.
constexpr int kInnerSpaceQuality = 100;
// A character more than this many of its widths left of the word's right edge starts a line.
constexpr int kNewLineWidths = 10;

struct RecognizedWord {
  std::string text;  // Windows-1252; may hold spaces
  TextRect box;
  uint16_t attributes = 0;
  int16_t fontSize = 0;
  uint16_t lineFlags = 0;
  int16_t baseline = 0;
  int16_t quality = 0;
  int32_t mark = 0;   // set and cleared by the placement
  int32_t line = -1;  // the index of its line in the line table (the order lines were read)
};

class CTextRecognizer {
 public:
  using WordList = std::list<RecognizedWord>;
  using Position = WordList::iterator;

  CTextRecognizer();
  ~CTextRecognizer();
  CTextRecognizer(const CTextRecognizer&) = delete;
  CTextRecognizer& operator=(const CTextRecognizer&) = delete;

  // 1, or 0 when already initialised.
  int Init();
  // The page (not owned; the caller keeps it until the recognizer is ended): 0 when not
  // initialised. Empties the words and the zone.
  int SetImage(EngineImage* page);
  // The part of the page to read (null: the whole page).
  int SetZone(const TextRect* zone);
  // Stores the language and loads its dictionary from the program's dictionary folders; a
  // dictionary that cannot be loaded is reported once (through `missingReport`) and the text
  // is read without it.
  int SetLanguage(int language);
  int GetLanguage() const { return m_language; }
  // Reads the page or zone into the word list: 0 when not initialised.
  int Run();
  int Shutdown();
  bool Initialised() const { return m_initialised; }
  // The message of the dictionary that could not be loaded (empty when none failed).
  const std::string& DictionaryProblem() const { return m_dictionaryProblem; }
  // Folders to look for dictionaries in (tests point it elsewhere).
  void SetDictionaryFolders(std::vector<std::string> folders) { m_dictFolders = std::move(folders); }
  // A dictionary read already (once for a run of pages, and read by all of them at once):
  // SetLanguage takes it instead of reading the file again when it holds the language asked
  // for, and reads its own otherwise.
  void UseDictionary(std::shared_ptr<const Dictionary> dictionary) { m_shared = std::move(dictionary); }

  // The word list and its cursor.
  WordList& Words() { return m_words; }
  bool First();
  bool IsValid() const { return m_pos != m_words.end(); }
  RecognizedWord* GetCurrent() { return IsValid() ? &*m_pos : nullptr; }
  RecognizedWord* GetNext(bool forward);
  bool Step(bool forward, bool restart);
  int SaveWordPosition(int slot);
  int RestoreWordPosition(int slot);
  void ClearWords();
  Position CurrentPosition() const { return m_pos; }
  void SetPosition(Position p) { m_pos = p; }

  // Removal keeping the line flags consistent.
  void RemoveWord(Position p);
  int RemovePrevious();
  int RemoveWords(bool forward, int n);
  int RemoveLine();

  // Engine output (also fed directly by tests).
  void ResetCollector();
  void CollectCharacter(uint8_t c, int confidence, int left, int top, int width, int height);
  void CollectEvent(int event, int value);
  void FlushWord(bool endOfLine);

  // Non-zero when a kept word's box meets `rect`: the longest such word (the first of equal
  // length) is copied into `buffer` (at most size - 1 characters, 0-terminated) and its box
  // into `out`.
  int GetTextInRect(const TextRect& rect, TextRect* out, char* buffer, int bufferSize) const;

 private:
  void ReorderLastLine();

  EngineImage* m_page = nullptr;
  bool m_initialised = false;
  TextRect m_zone;
  int m_language = 1;
  Dictionary m_dict;
  std::shared_ptr<const Dictionary> m_shared;
  bool m_useShared = false;  // the language asked for is the shared dictionary's
  std::vector<std::string> m_dictFolders;
  std::string m_dictionaryProblem;
  bool m_reportedMissing = false;
  WordList m_words;
  Position m_pos;
  std::array<Position, 4> m_saved;
  // Collector.
  RecognizedWord m_word;
  int m_quality = 0;  // sum of the confidences of the word being built
  uint16_t m_attributes = 0;
  int16_t m_fontSize = 0;
  bool m_breakPending = false;
  std::vector<int32_t> m_lines;
  int m_currentLine = -1;
  int m_wordsInLine = 0;
};

}  // namespace vuvoze::textocr
