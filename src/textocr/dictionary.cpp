/*
 * Decides whether a word or an accepted variant of it is in a language's letter graph, finds near
 * spellings, and reads and writes the graph's file. Load opens the file and LoadBytes turns its
 * records into nodes; queries then start at the last node, the root, going down by child and
 * across by sibling. Accented letters are split into base and mark before a lookup, because the
 * graph stores them that way. Until a load succeeds the graph is empty and nothing is found.
 * WriteDictionaryBytes needs no loaded dictionary, but must number its records in the order that
 * LoadBytes accepts.
 */
#include "textocr/dictionary.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <tuple>

#include "textocr/letter_case.h"

namespace vuvoze::textocr {
namespace {

struct AccentPair {
  uint8_t accented, base, mark;
};
// Each accented letter and each pair of base and mark occurs once, so the table can be read in
// both directions. It has no capitals: DecomposeWord passes an accented capital through whole.
constexpr AccentPair kAccents[] = {
    {0xE0, 'a', '`'}, {0xE2, 'a', '^'}, {0xE4, 'a', '"'}, {0xE7, 'c', ','}, {0xE8, 'e', '`'},
    {0xE9, 'e', '\''}, {0xEA, 'e', '^'}, {0xEB, 'e', '"'}, {0xEE, 'i', '^'}, {0xEF, 'i', '"'},
    {0xF4, 'o', '^'}, {0xF6, 'o', '"'}, {0xF9, 'u', '`'}, {0xFB, 'u', '^'}, {0xFC, 'u', '"'},
};

constexpr size_t kRecordSize = 6;

std::string Lower(std::string_view s, size_t from) {
  std::string out(s);
  for (size_t i = from; i < out.size(); ++i) out[i] = char(ToSmallLetter(uint8_t(out[i])));
  return out;
}
// Tests only the beginning of `s`. `lowerPrefix` must already be in small letters, since only `s`
// is folded.
bool EqualNoCase(std::string_view s, std::string_view lowerPrefix) {
  if (s.size() < lowerPrefix.size()) return false;
  for (size_t i = 0; i < lowerPrefix.size(); ++i)
    if (ToSmallLetter(uint8_t(s[i])) != uint8_t(lowerPrefix[i])) return false;
  return true;
}

}  // namespace

const char* DictionaryFileName(Language language) {
  switch (language) {
    case Language::kEnglish: return "english.wdc";
    case Language::kFrench: return "french.wdc";
    case Language::kDutch: return "dutch.wdc";
    default: return "";
  }
}

bool DecomposeAccent(uint8_t accented, uint8_t* base, uint8_t* mark) {
  for (const AccentPair& p : kAccents)
    if (p.accented == accented) {
      *base = p.base;
      *mark = p.mark;
      return true;
    }
  return false;
}

bool ComposeAccent(uint8_t mark, uint8_t base, uint8_t* accented) {
  for (const AccentPair& p : kAccents)
    if (p.mark == mark && p.base == base) {
      *accented = p.accented;
      return true;
    }
  return false;
}

// "été" (3 bytes) becomes "e'te'" (5 bytes), so positions in the result do not match those in
// `word`.
std::string DecomposeWord(std::string_view word) {
  std::string out;
  out.reserve(word.size() + 4);
  for (char ch : word) {
    uint8_t base, mark;
    if (DecomposeAccent(uint8_t(ch), &base, &mark)) {
      out += char(base);
      out += char(mark);
    } else {
      out += ch;
    }
  }
  return out;
}

// The apostrophe and the comma are also ordinary punctuation, so a true result means a mark only
// where the character follows a base letter.
bool IsAccentMark(uint8_t c) { return c == '`' || c == '\'' || c == '^' || c == '"' || c == ','; }

std::vector<std::string> DictionaryFolders() {
  std::vector<std::string> folders;
#ifdef VUVOZE_BUILD_DICTIONARY_DIR
  folders.push_back(VUVOZE_BUILD_DICTIONARY_DIR);
#endif
#ifdef VUVOZE_INSTALL_DICTIONARY_DIR
  folders.push_back(VUVOZE_INSTALL_DICTIONARY_DIR);
#endif
  return folders;
}

// A missing or damaged file makes the search go on to the next folder. When all fail, the first
// folder's message is the one reported.
bool LoadDictionaryFrom(Dictionary& dict, const std::vector<std::string>& folders, Language language,
                        std::string* error) {
  std::string first;
  for (const std::string& folder : folders) {
    std::string why;
    if (dict.Load(folder, language, &why)) return true;
    if (first.empty()) first = why;
  }
  if (error) *error = folders.empty() ? std::string("no dictionary folder") : first;
  return false;
}

bool Dictionary::Load(const std::string& folder, Language language, std::string* error) {
  if (language != Language::kEnglish && language != Language::kFrench && language != Language::kDutch) {
    m_language = Language::kNone;
    m_loaded = Language::kNone;
    return true;
  }
  m_language = language;
  // Compares with m_loaded, because m_language is set even when the load fails. The folder plays
  // no part: a loaded language is not read again from another one.
  if (m_loaded == language) return true;
  const std::string path = folder + "/" + DictionaryFileName(language);
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    m_loaded = Language::kNone;
    if (error) *error = "cannot open the dictionary " + path;
    return false;
  }
  std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::string why;
  if (!LoadBytes(bytes, language, &why)) {
    if (error) *error = "the dictionary " + path + " is damaged: " + why;
    return false;
  }
  return true;
}

// Builds the nodes in a local vector and moves it into m_nodes after the last check, so a refused
// file leaves the graph and both language fields alone.
bool Dictionary::LoadBytes(std::string_view bytes, Language language, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  // The placeholder at index 0 puts record k at nodes[k], so the file's indices are used
  // unchanged.
  std::vector<Node> nodes(1);
  size_t pos = 0;
  for (; pos + kRecordSize <= bytes.size(); pos += kRecordSize) {
    const auto* r = reinterpret_cast<const uint8_t*>(bytes.data() + pos);
    if (r[0] == kDictionaryEndMark) break;
    // The size includes the placeholder: after 159999 records it is 160000, and one more record is
    // refused.
    if (nodes.size() > size_t(kMaxDictionaryNodes))
      return fail("more than " + std::to_string(kMaxDictionaryNodes) + " letters");
    if (r[1] & 0x80) return fail("record " + std::to_string(nodes.size()) + " has a reserved flag set");
    Node n;
    n.letter = r[0];
    n.endOfWord = r[1] & 1;
    // Indices have 19 bits. Flags 0x05 with bytes 2-3 of 0x10 0x00 mean end of word and child (2
    // << 16) + 16 = 131088.
    n.child = uint32_t(r[2] | (r[3] << 8)) | (uint32_t((r[1] >> 1) & 7) << 16);
    n.sibling = uint32_t(r[4] | (r[5] << 8)) | (uint32_t((r[1] >> 4) & 7) << 16);
    // Indices point back: every walk through the graph then ends.
    const uint32_t self = uint32_t(nodes.size());
    if (n.child >= self || n.sibling >= self)
      return fail("record " + std::to_string(self) + " points to a record that is not before it");
    nodes.push_back(n);
  }
  // Leftover bytes too few for a record are refused unless they begin with the end mark. A file
  // that stops exactly after a record needs no end mark.
  if (pos < bytes.size() && pos + kRecordSize > bytes.size() && uint8_t(bytes[pos]) != kDictionaryEndMark)
    return fail("the file ends inside a record");
  m_nodes = std::move(nodes);
  m_language = language;
  m_loaded = language;
  return true;
}

// Compares bytes exactly, so the caller decomposes accents and settles the case first. An empty
// string gives -1, not the root.
int64_t Dictionary::FindNode(std::string_view s) const {
  if (m_nodes.size() <= 1) return -1;
  uint32_t node = m_nodes[Root()].child;
  uint32_t found = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    while (node && m_nodes[node].letter != uint8_t(s[i])) node = m_nodes[node].sibling;
    if (!node) return -1;
    found = node;
    node = m_nodes[node].child;
  }
  return s.empty() ? -1 : int64_t(found);
}

bool Dictionary::IsWordOrPrefix(std::string_view s, bool prefix) const {
  const int64_t n = FindNode(s);
  return n >= 0 && (prefix || m_nodes[size_t(n)].endOfWord);
}

bool Dictionary::Lookup(std::string_view s, bool prefix) const { return IsWordOrPrefix(DecomposeWord(s), prefix); }

// Matches s[i] among `node` and its siblings, then recurses for the rest. With "ete" against a
// stored "e'te'", each 'e' may step over the mark node below it. An accent already in `s` is
// matched as a letter of its own, so it stays required.
bool Dictionary::AccentTolerantFrom(uint32_t node, std::string_view s, size_t i, bool prefix) const {
  for (; node; node = m_nodes[node].sibling) {
    if (m_nodes[node].letter != uint8_t(s[i])) continue;
    if (i + 1 == s.size()) {
      if (prefix || m_nodes[node].endOfWord) return true;
    } else if (AccentTolerantFrom(m_nodes[node].child, s, i + 1, prefix)) {
      return true;
    }
    // An unaccented letter also matches its accented forms.
    if (std::strchr("aceiou", s[i])) {
      for (uint32_t d = m_nodes[node].child; d; d = m_nodes[d].sibling) {
        if (!IsAccentMark(m_nodes[d].letter)) continue;
        if (i + 1 == s.size()) {
          if (prefix || m_nodes[d].endOfWord) return true;
        } else if (AccentTolerantFrom(m_nodes[d].child, s, i + 1, prefix)) {
          return true;
        }
      }
    }
    // The writer gives a letter one node per sibling chain, so after a match the remaining
    // siblings cannot help.
    return false;
  }
  return false;
}

bool Dictionary::AccentTolerant(std::string_view s, bool prefix) const {
  if (m_nodes.size() <= 1 || s.empty()) return false;
  const std::string d = DecomposeWord(s);
  return AccentTolerantFrom(m_nodes[Root()].child, d, 0, prefix);
}

// Tries the word as it stands, then looser readings, and returns at the first hit. What a step
// strips stays stripped for the steps after it. The recursive calls get a shorter string each
// time, so they end.
bool Dictionary::IsInDict(std::string_view w, bool hyphen) const {
  if (m_language == Language::kNone) return false;
  const bool french = m_language == Language::kFrench;
  std::string word(w);
  bool prefix = false;
  if (french) {
    std::string_view rest = w;
    const size_t n = w.size();
    // The test for a nonzero w[0] is needed because strchr also finds the terminating zero. The
    // length minimums leave at least one letter after the elision: "l'an" is looked up as "an".
    if (n >= 3 && w[1] == '\'' && std::strchr("cjsmdltn", ToSmallLetter(uint8_t(w[0]))) && w[0])
      rest = w.substr(2);
    else if (n >= 4 && w[2] == '\'' &&
             (ToSmallLetter(uint8_t(w[0])) == 'q' || ToSmallLetter(uint8_t(w[1])) == 'u'))
      rest = w.substr(3);
    else if (n >= 8 && EqualNoCase(w, "lorsqu'"))
      rest = w.substr(7);
    else if (n >= 7 && EqualNoCase(w, "jusqu'"))
      rest = w.substr(6);
    std::string core(rest);
    // At a line end "impor-" is looked up as the prefix "impor". `prefix` also holds for the later
    // lookups made directly in this call.
    if (hyphen && core.size() >= 2 && core.back() == '-') {
      core.pop_back();
      prefix = true;
    }
    if (Lookup(core, prefix)) return true;
    // The rules below read the word without its elision.
    word = core;
  } else {
    if (hyphen && word.size() >= 2 && word.back() == '-') {
      word.pop_back();
      prefix = true;
    }
    if (Lookup(word, prefix)) return true;
  }
  // Punctuation around the word.
  std::string_view s = word;
  // "(word)" loses its ')' here; the recursive call then takes off the '(' and finds "word".
  while (s.size() >= 2 && std::strchr(".,?!;:)}]'", s.back())) {
    s.remove_suffix(1);
    if (IsInDict(s, hyphen)) return true;
  }
  while (s.size() >= 2 && std::strchr("({['", s.front())) {
    s.remove_prefix(1);
    if (IsInDict(s, hyphen)) return true;
  }
  // English possessive: the rules below then read the word without it.
  if (m_language == Language::kEnglish && s.size() >= 3 && s[s.size() - 2] == '\'' &&
      ToSmallLetter(uint8_t(s.back())) == 's') {
    s.remove_suffix(2);
    if (Lookup(s, prefix)) return true;
  }
  // Compounds: both halves of the first '/' or '-' inside the word.
  for (size_t i = 1; i + 2 <= s.size() && s.size() >= 3; ++i) {
    // Only the first separator splits, but the halves are checked recursively: "up-to-date" gives
    // "up" and "to-date", then "to" and "date". The halves must be whole words, as `hyphen` is
    // passed as false.
    if (s[i] != '/' && s[i] != '-') continue;
    if (i <= s.size() - 2) {
      if (IsInDict(s.substr(0, i), false) && IsInDict(s.substr(i + 1), false)) return true;
    }
    break;
  }
  // Capitals.
  if (!s.empty() && IsCapitalLetter(uint8_t(s[0]))) {
    // "PARIS" is tried as "Paris" first, which finds names stored with a capital, and then as
    // "paris". In French the second try ignores missing accents, so "ETE" finds "été".
    if (s.size() >= 2 && IsCapitalLetter(uint8_t(s[1])) && Lookup(Lower(s, 1), prefix)) return true;
    const std::string lower = Lower(s, 0);
    if (french ? AccentTolerant(lower, prefix) : Lookup(lower, prefix)) return true;
  }
  return false;
}

// The first `depth` characters of `q` spell the path from the root to `node`. Every change is made
// on a copy, so the siblings still to come see `q` unaltered, and a `q` that reaches its end on an
// end-of-word node is itself the dictionary word.
void Dictionary::SuggestAux(std::string& q, size_t depth, uint32_t node, int errors, int allowed,
                            std::vector<std::string>& out) const {
  if (depth == q.size()) {
    if (m_nodes[node].endOfWord) out.push_back(q);
    return;
  }
  const uint8_t c = uint8_t(q[depth]);
  const bool nextIsMark = depth + 1 < q.size() && IsAccentMark(uint8_t(q[depth + 1]));
  for (uint32_t d = m_nodes[node].child; d; d = m_nodes[d].sibling) {
    const uint8_t letter = m_nodes[d].letter;
    // Within the first two characters only one error is possible; from the third on, the total may
    // reach `allowed`.
    const bool errorAllowed = errors < (depth < 2 ? 1 : allowed);
    if (letter == c) {
      SuggestAux(q, depth + 1, d, errors, allowed, out);
      if (errorAllowed && nextIsMark) {
        std::string dropped = q;
        dropped.erase(depth + 1, 1);
        SuggestAux(dropped, depth + 1, d, errors + 1, allowed, out);
      }
    } else if (errorAllowed && !IsAccentMark(c)) {
      // A replaced letter with an accent is tried without its mark and, if the new letter is a
      // vowel, also with it: "e^" against 'a' gives "a" and "a^". A mark itself is never
      // substituted.
      if (std::strchr("aeiouc", char(c)) && c && nextIsMark) {
        std::string merged = q;
        merged.replace(depth, 2, 1, char(letter));
        SuggestAux(merged, depth + 1, d, errors + 1, allowed, out);
        if (std::strchr("aeiou", char(letter)) && letter) {
          std::string kept = q;
          kept[depth] = char(letter);
          SuggestAux(kept, depth + 1, d, errors + 1, allowed, out);
        }
      } else {
        std::string swapped = q;
        swapped[depth] = char(letter);
        SuggestAux(swapped, depth + 1, d, errors + 1, allowed, out);
      }
    }
  }
}

std::vector<std::string> Dictionary::SuggestApprox(std::string_view word) const {
  std::vector<std::string> out;
  if (m_nodes.size() <= 1 || word.empty()) return out;
  if (m_language != Language::kFrench) {
    std::string q(word);
    // One error for every five characters begun: 5 characters allow 1, 6 allow 2, 11 allow 3.
    SuggestAux(q, 0, Root(), 0, int(q.size() + 4) / 5, out);
    return out;
  }
  std::string q = DecomposeWord(word);
  std::vector<std::string> raw;
  SuggestAux(q, 0, Root(), 0, int(q.size() + 4) / 5, raw);
  for (const std::string& r : raw) {
    std::string composed;
    for (size_t i = 0; i < r.size(); ++i) {
      uint8_t a;
      if (i + 1 < r.size() && ComposeAccent(uint8_t(r[i + 1]), uint8_t(r[i]), &a)) {
        composed += char(a);
        ++i;
      } else {
        composed += r[i];
      }
    }
    // Substitution can put a mark where a letter was: "et" may become "e'", which composes to the
    // single byte "é". Comparing the composed length with the original drops such results.
    if (composed.size() == word.size()) out.push_back(composed);
  }
  return out;
}

// The words must already be decomposed, as they are stored byte for byte. `out` is left untouched
// on failure.
bool WriteDictionaryBytes(std::vector<std::string> words, std::string* out, std::string* error) {
  // A trie, then nodes shared bottom-up: two nodes with the same letter, end flag, child
  // and sibling are one record. Records are written children and siblings first, root last.
  struct TrieNode {
    uint8_t letter;
    bool end;
    std::vector<int> children;  // in ascending letter order
  };
  std::vector<TrieNode> trie(1, TrieNode{0, false, {}});
  std::sort(words.begin(), words.end());
  words.erase(std::unique(words.begin(), words.end()), words.end());
  for (const std::string& w : words) {
    if (w.empty()) continue;
    int node = 0;
    for (char ch : w) {
      // `kids` may dangle once trie.push_back reallocates, which is why the new child is added
      // through a fresh index into `trie`.
      auto& kids = trie[size_t(node)].children;
      int next = -1;
      for (int k : kids)
        if (trie[size_t(k)].letter == uint8_t(ch)) next = k;
      if (next < 0) {
        next = int(trie.size());
        trie.push_back(TrieNode{uint8_t(ch), false, {}});
        trie[size_t(node)].children.push_back(next);  // sorted input: letters arrive in order
      }
      node = next;
    }
    trie[size_t(node)].end = true;
  }
  std::map<std::tuple<uint8_t, bool, uint32_t, uint32_t>, uint32_t> shared;
  std::vector<std::tuple<uint8_t, bool, uint32_t, uint32_t>> records;
  // Returns the record's number, counted from 1 so that 0 can stand for none. For "at" and "it"
  // both final 't' nodes share record 1, 'i' is 2, 'a' is 3 and the root 4.
  auto emit = [&](uint8_t letter, bool end, uint32_t child, uint32_t sibling) {
    const auto key = std::make_tuple(letter, end, child, sibling);
    if (auto it = shared.find(key); it != shared.end()) return it->second;
    records.push_back(key);
    const uint32_t id = uint32_t(records.size());
    shared.emplace(key, id);
    return id;
  };
  // The record of the chain of `kids` from position i: siblings are emitted last to first.
  std::vector<uint32_t> idOf(trie.size(), 0);
  std::vector<std::pair<int, bool>> stack{{0, false}};
  while (!stack.empty()) {
    auto [n, expanded] = stack.back();
    stack.pop_back();
    if (!expanded) {
      // The node goes back below its children, so it is popped again only after their chains have
      // been written and their idOf entries set.
      stack.push_back({n, true});
      for (int k : trie[size_t(n)].children) stack.push_back({k, false});
      continue;
    }
    // All children have their chains' records: build this node's chain of children.
    const auto& kids = trie[size_t(n)].children;
    uint32_t sibling = 0;
    // Going backwards gives the next sibling its number first; LoadBytes refuses a record that
    // points to itself or a later one.
    for (size_t i = kids.size(); i-- > 0;) {
      const TrieNode& k = trie[size_t(kids[i])];
      sibling = emit(k.letter, k.end, idOf[size_t(kids[i])], sibling);
    }
    idOf[size_t(n)] = sibling;  // the first child of n
  }
  // Added directly, not through emit, which could return an earlier equal record; Root() relies on
  // this one being last.
  records.push_back(std::make_tuple(uint8_t(0), false, idOf[0], uint32_t(0)));
  if (records.size() > size_t(kMaxDictionaryNodes)) {
    if (error) *error = std::to_string(records.size()) + " letters, more than a dictionary holds";
    return false;
  }
  out->clear();
  out->reserve((records.size() + 1) * kRecordSize);
  for (const auto& [letter, end, child, sibling] : records) {
    out->push_back(char(letter));
    out->push_back(char((end ? 1 : 0) | (((child >> 16) & 7) << 1) | (((sibling >> 16) & 7) << 4)));
    out->push_back(char(child & 0xFF));
    out->push_back(char((child >> 8) & 0xFF));
    out->push_back(char(sibling & 0xFF));
    out->push_back(char((sibling >> 8) & 0xFF));
  }
  // The end mark fills a whole record, so the file's length stays a multiple of kRecordSize.
  out->append(std::string(kRecordSize, '\0'));
  (*out)[out->size() - kRecordSize] = char(kDictionaryEndMark);
  return true;
}

}  // namespace vuvoze::textocr
