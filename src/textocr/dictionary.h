#pragma once
// Word dictionaries: one letter graph per language, loaded from a ".wdc" file ("english.wdc",
// "french.wdc", "dutch.wdc"), which tools/wdcbuild makes from word lists at build time.
//
// File format: 6-byte node records, ended by a record whose first byte is 0xFF (or by the end
// of the file); records are numbered from 1, index 0 means none.
//   byte 0   letter (Windows-1252)
//   byte 1   flags: bit 0 end of word; bits 1-3 bits 16-18 of the child index; bits 4-6
//            bits 16-18 of the sibling index; bit 7 zero
//   bytes 2-3 child index bits 0-15, little-endian: the first of the letters that may follow
//   bytes 4-5 sibling index bits 0-15, little-endian: the next letter at the same place
// The last record is the root; its child is the first of the first letters. Accented letters
// are stored as the base letter followed by a mark: ` grave, ' acute, ^ circumflex,
// " diaeresis, ',' cedilla; queries are decomposed the same way.
//
// A file is checked whole before it replaces the loaded graph: every index must point to an
// earlier record (so every walk ends), the flags' reserved bit must be clear, and a file may
// hold at most kMaxDictionaryNodes records. A damaged file is refused with a message and the
// dictionary stays as it was.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vuvoze::textocr {

enum class Language { kNone = 0, kEnglish = 1, kFrench = 2, kDutch = 3 };
// The language of a text language code of the recognition options (1 English, 2 French,
// 3 Dutch); kNone for any other.
constexpr Language LanguageOfCode(int code) { return code >= 1 && code <= 3 ? Language(code) : Language::kNone; }
// "english.wdc", "french.wdc", "dutch.wdc"; empty for kNone.
const char* DictionaryFileName(Language language);

constexpr int kMaxDictionaryNodes = 159999;
constexpr uint8_t kDictionaryEndMark = 0xFF;

// Accents: `DecomposeAccent` gives the base letter and mark of an accented letter (false for
// any other character); `ComposeAccent` accepts exactly the pairs DecomposeAccent gives.
bool DecomposeAccent(uint8_t accented, uint8_t* base, uint8_t* mark);
bool ComposeAccent(uint8_t mark, uint8_t base, uint8_t* accented);
std::string DecomposeWord(std::string_view word);
bool IsAccentMark(uint8_t c);

class Dictionary {
 public:
  struct Node {
    uint8_t letter = 0;
    bool endOfWord = false;
    uint32_t child = 0;
    uint32_t sibling = 0;
  };

  // Loads the language's file from `folder` unless that language is loaded already; any
  // language but the three clears the language. Returns false with `error` set when the
  // file cannot be read or is damaged (the graph then stays as it was, and the language is
  // the one asked for: lookups run against what the graph holds).
  bool Load(const std::string& folder, Language language, std::string* error = nullptr);
  // Reads a graph from the bytes of a file: false with `error` for a damaged one.
  bool LoadBytes(std::string_view bytes, Language language, std::string* error = nullptr);

  Language GetLanguage() const { return m_language; }
  // The language whose file is loaded, or kNone.
  Language LoadedLanguage() const { return m_loaded; }
  int NodeCount() const { return int(m_nodes.size()) - 1; }
  uint32_t Root() const { return uint32_t(m_nodes.size() - 1); }

  // True when the word, or an accepted variant of it, is in the dictionary. With `hyphen`
  // set (the word ends a line and goes on in the next), a word ending in '-' only has to
  // begin a dictionary word.
  bool IsInDict(std::string_view word, bool hyphen) const;
  // Dictionary words that differ from `word` by substituted letters (a few by its length).
  std::vector<std::string> SuggestApprox(std::string_view word) const;
  // The node reached by following the string from the root, or -1.
  int64_t FindNode(std::string_view s) const;
  bool IsWordOrPrefix(std::string_view s, bool prefix) const;

 private:
  bool Lookup(std::string_view s, bool prefix) const;
  bool AccentTolerant(std::string_view s, bool prefix) const;
  bool AccentTolerantFrom(uint32_t first, std::string_view s, size_t i, bool prefix) const;
  void SuggestAux(std::string& query, size_t depth, uint32_t node, int errors, int allowed,
                  std::vector<std::string>& out) const;

  std::vector<Node> m_nodes = std::vector<Node>(1);  // index 0 stands for none
  Language m_language = Language::kNone;
  Language m_loaded = Language::kNone;
};

// The folders where the program's dictionaries are looked for, in order: the build's data
// folder, then the installed one.
std::vector<std::string> DictionaryFolders();
// Loads the language's dictionary from the first folder that has its file: true when loaded
// (or already loaded, or kNone); otherwise `error` says why.
bool LoadDictionaryFrom(Dictionary& dict, const std::vector<std::string>& folders, Language language,
                        std::string* error);

// Writes a letter graph of the words (Windows-1252, accented letters decomposed as stored)
// in the file format above, suffixes shared. Fails (false, with `error`) when the graph
// would need more than kMaxDictionaryNodes records.
bool WriteDictionaryBytes(std::vector<std::string> words, std::string* out, std::string* error);

}  // namespace vuvoze::textocr
