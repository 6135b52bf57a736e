// The placement of a page's words into its score on any word list: lines, line flags, boxes,
// texts, styles, qualities and marks as the input gives them, against a fixed page of staves
// and chord columns (a generated page of notes recognised without its text,
// tests/recognition/placement_page.h). Each run places into a fresh copy of that score, which
// must still save afterwards.
//
// Input: words one after another, each kWordBytes bytes and then its text:
//   0      flags: bit 0 first of its line, bit 1 last of its line, bit 2 marked, bits 3-6 the
//          attributes (serif, italic, bold, underlined)
//   1      where: the staff (low 5 bits, modulo the page's staves); bit 5 over a chord column of
//          that staff (byte 2 picks it), else at x = bytes 2-3; bit 6 measured from the staff's
//          top instead of its bottom
//   2-3    x (little-endian, modulo the page width) or the column
//   4      y from the staff's edge, signed, in steps of kStepPixels
//   5      width: a column's width plus this signed number of pixels, or this many steps
//   6      height in pixels (modulo kMaxWordHeight); the box is then cut to the page
//   7      quality, signed
//   8      font size
//   9      the baseline's distance from the top (modulo the height plus one)
//   10     text: bit 7 set, a word of kWords (low 7 bits, modulo their count); else this many
//          bytes (modulo kMaxTextBytes) follow as the text
// Seeds: make_placement_seeds.py (the recipe of fuzz/corpus/text_placement).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "recognition/placement_page.h"
#include "scorefile/vez_file.h"
#include "silent_ui.h"

using namespace vuvoze;

namespace {

constexpr size_t kWordBytes = 11;
constexpr int kStepPixels = 4;
constexpr int kMaxWordHeight = 120;
constexpr size_t kMaxTextBytes = 24;

// Words that reach the placement's decisions: terms and their misreadings, the words of the
// phrases, syllables with hyphens, one-letter words.
constexpr const char* kWords[] = {
    "Lento", "Largo", "Adagio", "Andante", "Allegro", "Alegro", "Allegretto",   "Presto", "Prestissimo", "pp",
    "p",     "mf",    "f",      "fff",     "Sfz",     "d.c.",   "d.s.",         "al",     "coda",        "fine",
    "segno", "To",    "Coda",   "Fine",    "Rit.",    "Accel.", "crescendo",    "hap-",   "py",          "hap-py",
    "-py",   "a",     "-",      "--",      "la",      "ing",    "Morning Song", "O",
};

test::PlacementPage& Page() {
  static test::PlacementPage page;
  if (!page.ok()) __builtin_trap();
  return page;
}

uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzzing::SilentUi ui;
  ScopedUserInterface scoped(ui);
  test::PlacementPage& page = Page();
  const auto& staves = page.Staves();
  const auto& columns = page.Columns();
  textocr::CTextRecognizer::WordList words;
  size_t at = 0;
  while (at + kWordBytes <= size) {
    const uint8_t* b = data + at;
    at += kWordBytes;
    textocr::RecognizedWord w;
    w.lineFlags = uint16_t(((b[0] & 1) ? textocr::kFirstOfLine : 0) | ((b[0] & 2) ? textocr::kLastOfLine : 0));
    w.mark = (b[0] >> 2) & 1;
    w.attributes = uint16_t((b[0] >> 3) & 0x0F);
    const size_t staff = size_t(b[1] & 0x1F) % staves.size();
    const textocr::TextRect& s = staves[staff];
    const int edge = (b[1] & 0x40) ? s.top : s.bottom;
    const int top = edge + int(int8_t(b[4])) * kStepPixels;
    int left = 0, width = 0;
    if ((b[1] & 0x20) && !columns[staff].empty()) {
      const textocr::TextRect& c = columns[staff][size_t(b[2]) % columns[staff].size()];
      left = c.left;
      width = c.right - c.left + int(int8_t(b[5]));
    } else {
      left = U16(b + 2) % page.Width();
      width = int(b[5]) * kStepPixels;
    }
    // Within the page, as the text engine reads them.
    const int height = b[6] % kMaxWordHeight;
    w.box.left = std::clamp(left, 0, page.Width());
    w.box.right = std::clamp(left + std::max(width, 0), w.box.left, page.Width());
    w.box.top = std::clamp(top, 0, page.Height());
    w.box.bottom = std::clamp(top + height, w.box.top, page.Height());
    w.quality = int16_t(int8_t(b[7]));
    w.fontSize = int16_t(b[8]);
    w.baseline = int16_t(w.box.top + b[9] % (w.box.bottom - w.box.top + 1));
    if (b[10] & 0x80) {
      w.text = kWords[size_t(b[10] & 0x7F) % std::size(kWords)];
    } else {
      const size_t n = std::min(size_t(b[10]) % kMaxTextBytes, size - at);
      w.text.assign(reinterpret_cast<const char*>(data + at), n);
      at += n;
    }
    words.push_back(std::move(w));
  }
  test::PlacedScore score(page);
  if (!score.ok()) __builtin_trap();
  if (score.Place(page, std::move(words)) != 1) __builtin_trap();
  // What was placed leaves a score that saves.
  DrumTrackList drums;
  std::string saved;
  if (!EncodeVEZ(score.Context(), drums, saved)) __builtin_trap();
  return 0;
}
