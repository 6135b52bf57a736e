// Builds a word dictionary (".wdc" letter graph) from a word list:
//   vuvoze_wdcbuild LANGUAGE WORDLIST OUT.wdc
// LANGUAGE is english, french or dutch. The list has one word a line in UTF-8 (the Debian
// word lists); words are converted to Windows-1252 and kept when they hold only letters,
// apostrophes and hyphens. English possessives ("dog's") are left out: the reader accepts a
// possessive of any word it knows. The file is written atomically.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/files.h"
#include "textocr/dictionary.h"

using namespace vuvoze;
using namespace vuvoze::textocr;

namespace {

// A UTF-8 line in Windows-1252, or false when it holds a character that code page lacks.
bool ToWindows1252(const std::string& in, std::string* out) {
  out->clear();
  for (size_t i = 0; i < in.size();) {
    const auto b = uint8_t(in[i]);
    uint32_t cp;
    int len;
    if (b < 0x80) {
      cp = b;
      len = 1;
    } else if ((b & 0xE0) == 0xC0) {
      cp = b & 0x1F;
      len = 2;
    } else if ((b & 0xF0) == 0xE0) {
      cp = b & 0x0F;
      len = 3;
    } else {
      return false;
    }
    if (i + size_t(len) > in.size()) return false;
    for (int k = 1; k < len; ++k) {
      const auto c = uint8_t(in[i + size_t(k)]);
      if ((c & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (c & 0x3F);
    }
    i += size_t(len);
    if (cp >= 0xA0 && cp <= 0xFF) {
      *out += char(cp);
    } else if (cp < 0x80) {
      *out += char(cp);
    } else if (cp == 0x152) {
      *out += char(0x8C);
    } else if (cp == 0x153) {
      *out += char(0x9C);
    } else {
      return false;
    }
  }
  return true;
}

bool IsWordChar(uint8_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '\'' || c == '-' || c == 0x8C || c == 0x9C ||
         (c >= 0xC0 && c != 0xD7 && c != 0xF7);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
    std::printf("usage: vuvoze_wdcbuild english|french|dutch WORDLIST OUT.wdc\n");
    return 0;
  }
  if (argc != 4) {
    std::fprintf(stderr, "usage: vuvoze_wdcbuild english|french|dutch WORDLIST OUT.wdc\n");
    return 2;
  }
  const std::string language = argv[1];
  if (language != "english" && language != "french" && language != "dutch") {
    std::fprintf(stderr, "vuvoze_wdcbuild: unknown language %s\n", argv[1]);
    return 2;
  }
  std::ifstream in(argv[2]);
  if (!in) {
    std::fprintf(stderr, "vuvoze_wdcbuild: cannot read %s\n", argv[2]);
    return 1;
  }
  std::vector<std::string> words;
  std::string line, word;
  size_t skipped = 0;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    bool ok = ToWindows1252(line, &word);
    for (char c : word) ok = ok && IsWordChar(uint8_t(c));
    if (ok && language == "english" && word.size() > 2 && word.compare(word.size() - 2, 2, "'s") == 0) ok = false;
    if (!ok) {
      ++skipped;
      continue;
    }
    words.push_back(DecomposeWord(word));
  }
  // A list too large for a dictionary (Dutch, with its long compounds) loses its longest
  // words until the graph fits: the reader accepts a compound of two known words written
  // with a hyphen, and long words are the ones shapes identify best without help. The graph
  // only shrinks as words are left out, so the longest length that fits is found by halving
  // the range: a handful of builds of the graph instead of one for every length (forty for
  // the Dutch list, a minute and a half of the build).
  std::string bytes, error;
  size_t count = 0;
  auto build = [&](size_t longest, std::string* out) {
    std::vector<std::string> kept;
    for (const std::string& w : words)
      if (w.size() <= longest) kept.push_back(w);
    const size_t kept_count = kept.size();
    if (!WriteDictionaryBytes(std::move(kept), out, &error)) return false;
    count = kept_count;
    return true;
  };
  size_t longest = 0;
  for (const std::string& w : words) longest = std::max(longest, w.size());
  if (!build(longest, &bytes)) {
    constexpr size_t kShortestKept = 4;  // letters: below this a list is not worth a dictionary
    if (longest <= kShortestKept || !build(kShortestKept, &bytes)) {
      std::fprintf(stderr, "vuvoze_wdcbuild: %s: %s\n", argv[2], error.c_str());
      return 1;
    }
    size_t fits = kShortestKept, too_long = longest;
    std::string candidate;
    while (too_long - fits > 1) {
      const size_t middle = fits + (too_long - fits) / 2;
      if (build(middle, &candidate)) {
        fits = middle;
        bytes.swap(candidate);
      } else {
        too_long = middle;
      }
    }
  }
  skipped += words.size() - count;
  std::error_code ec;
  if (!files::SaveFileAtomically(
          argv[3], [&](std::FILE* f) { return std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size(); }, ec)) {
    std::fprintf(stderr, "vuvoze_wdcbuild: cannot write %s: %s\n", argv[3], ec.message().c_str());
    return 1;
  }
  std::printf("vuvoze_wdcbuild: %s: %zu words (%zu left out), %zu letters\n", argv[3], count, skipped,
              bytes.size() / 6 - 1);
  return 0;
}
