#include "chord_rule.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace vuvoze::chordlib {
namespace {

constexpr int X = -99;  // a string not played
using Frets = std::array<int, 6>;  // low E string first

struct Quality {
  const char* name;  // how kOpenShapes names it
  const char* tonality;
  const char* extension;
  const char* augmentation;
  bool hasE, hasA;
  Frets eShape;  // frets from the root's fret on the low E string
  Frets aShape;  // frets from the root's fret on the A string
};

// The qualities in library order, with their movable shapes.
const Quality kQualities[] = {
    {"", "", "", "", true, true, {0, 2, 2, 1, 0, 0}, {X, 0, 2, 2, 2, 0}},
    {"m", "m", "", "", true, true, {0, 2, 2, 0, 0, 0}, {X, 0, 2, 2, 1, 0}},
    {"7", "", "7", "", true, true, {0, 2, 0, 1, 0, 0}, {X, 0, 2, 0, 2, 0}},
    {"m7", "m", "7", "", true, true, {0, 2, 0, 0, 0, 0}, {X, 0, 2, 0, 1, 0}},
    {"maj7", "M", "7", "", true, true, {0, X, 1, 1, 0, X}, {X, 0, 2, 1, 2, 0}},
    {"6", "", "6", "", true, true, {0, X, -1, 1, 0, X}, {X, 0, 2, 2, 2, 2}},
    {"m6", "m", "6", "", true, true, {0, X, -1, 0, 0, X}, {X, 0, 2, -1, 1, 0}},
    {"9", "", "9", "", true, true, {0, X, 0, 1, 0, 2}, {X, 0, -1, 0, 0, 0}},
    {"m9", "m", "9", "", true, true, {0, X, 0, 0, 0, 2}, {X, 0, -2, 0, 0, X}},
    {"13", "", "13", "", true, true, {0, X, 0, 1, 2, X}, {X, 0, -1, 0, 2, 2}},
    {"dim", "dim", "", "", true, true, {0, 1, 2, 0, X, X}, {X, 0, 1, 2, 1, X}},
    {"dim7", "dim", "7", "", true, true, {0, X, -1, 0, -1, X}, {X, 0, 1, -1, 1, X}},
    {"aug", "aug", "", "", true, true, {0, X, 2, 1, 1, 0}, {X, 0, -1, -2, -2, X}},
    {"sus", "", "", "sus", true, true, {0, 2, 2, 2, 0, 0}, {X, 0, 2, 2, 3, 0}},
    {"7sus", "", "7", "sus", true, true, {0, 2, 0, 2, 0, 0}, {X, 0, 2, 0, 3, 0}},
    {"add9", "", "", "(add9)", true, false, {0, X, 2, 1, 0, 2}, {}},
    {"m7b5", "m", "7", "(b5)", true, true, {0, X, 0, 0, -1, X}, {X, 0, 1, 0, 1, X}},
    {"7-9", "", "7", "-9", true, true, {0, X, 0, 1, 0, 1}, {X, 0, -1, 0, -1, X}},
    {"7#5", "", "7", "(#5)", true, true, {0, X, 0, 1, 1, X}, {X, 0, 3, 0, 2, 1}},
    {"mmaj7", "m", "", "(maj7)", true, true, {0, 2, 1, 0, 0, 0}, {X, 0, 2, 1, 1, 0}},
};

// The standard open-position shapes (absolute frets, 0 an open string).
struct OpenShape {
  char letter;
  const char* quality;
  Frets frets;
};
const OpenShape kOpenShapes[] = {
    {'C', "", {X, 3, 2, 0, 1, 0}},      {'C', "7", {X, 3, 2, 3, 1, 0}},     {'C', "maj7", {X, 3, 2, 0, 0, 0}},
    {'C', "6", {X, 3, 2, 2, 1, 0}},     {'C', "sus", {X, 3, 3, 0, 1, 1}},   {'C', "add9", {X, 3, 2, 0, 3, 0}},
    {'C', "aug", {X, 3, 2, 1, 1, 0}},   {'D', "", {X, X, 0, 2, 3, 2}},      {'D', "m", {X, X, 0, 2, 3, 1}},
    {'D', "7", {X, X, 0, 2, 1, 2}},     {'D', "m7", {X, X, 0, 2, 1, 1}},    {'D', "maj7", {X, X, 0, 2, 2, 2}},
    {'D', "6", {X, X, 0, 2, 0, 2}},     {'D', "m6", {X, X, 0, 2, 0, 1}},    {'D', "dim", {X, X, 0, 1, 3, 1}},
    {'D', "dim7", {X, X, 0, 1, 0, 1}},  {'D', "aug", {X, X, 0, 3, 3, 2}},   {'D', "sus", {X, X, 0, 2, 3, 3}},
    {'D', "7sus", {X, X, 0, 2, 1, 3}},  {'E', "", {0, 2, 2, 1, 0, 0}},      {'E', "m", {0, 2, 2, 0, 0, 0}},
    {'E', "7", {0, 2, 0, 1, 0, 0}},     {'E', "m7", {0, 2, 0, 0, 0, 0}},    {'E', "maj7", {0, 2, 1, 1, 0, 0}},
    {'E', "6", {0, 2, 2, 1, 2, 0}},     {'E', "m6", {0, 2, 2, 0, 2, 0}},    {'E', "9", {0, 2, 0, 1, 0, 2}},
    {'E', "aug", {0, 3, 2, 1, 1, 0}},   {'E', "sus", {0, 2, 2, 2, 0, 0}},   {'E', "7sus", {0, 2, 0, 2, 0, 0}},
    {'E', "mmaj7", {0, 2, 1, 0, 0, 0}}, {'F', "", {X, X, 3, 2, 1, 1}},      {'F', "maj7", {X, X, 3, 2, 1, 0}},
    {'G', "", {3, 2, 0, 0, 0, 3}},      {'G', "7", {3, 2, 0, 0, 0, 1}},     {'G', "maj7", {3, 2, 0, 0, 0, 2}},
    {'G', "6", {3, 2, 0, 0, 0, 0}},     {'A', "", {X, 0, 2, 2, 2, 0}},      {'A', "m", {X, 0, 2, 2, 1, 0}},
    {'A', "7", {X, 0, 2, 0, 2, 0}},     {'A', "m7", {X, 0, 2, 0, 1, 0}},    {'A', "maj7", {X, 0, 2, 1, 2, 0}},
    {'A', "6", {X, 0, 2, 2, 2, 2}},     {'A', "m6", {X, 0, 2, 2, 1, 2}},    {'A', "aug", {X, 0, 3, 2, 2, 1}},
    {'A', "sus", {X, 0, 2, 2, 3, 0}},   {'A', "7sus", {X, 0, 2, 0, 3, 0}},  {'A', "mmaj7", {X, 0, 2, 1, 1, 0}},
    {'B', "7", {X, 2, 1, 2, 0, 2}},
};

struct Root {
  char letter;
  uint8_t accidental;  // kChordSharp or kChordFlat
  int pitch;           // semitones above C
};
// Library order: the naturals, the sharps, the flats.
const Root kRoots[] = {
    {'C', 0, 0},           {'D', 0, 2},           {'E', 0, 4},           {'F', 0, 5},           {'G', 0, 7},
    {'A', 0, 9},           {'B', 0, 11},          {'C', kChordSharp, 1}, {'D', kChordSharp, 3}, {'F', kChordSharp, 6},
    {'G', kChordSharp, 8}, {'A', kChordSharp, 10}, {'D', kChordFlat, 1},  {'E', kChordFlat, 3},  {'G', kChordFlat, 6},
    {'A', kChordFlat, 8},  {'B', kChordFlat, 10},
};

constexpr int kPitchE = 4, kPitchA = 9;
constexpr int kRows = 4;  // the grid's four frets

uint8_t RootByte(const Root& r) {
  static const char kLetters[] = "CDEFGAB";
  return uint8_t((std::strchr(kLetters, r.letter) - kLetters + 1) | r.accidental);
}

void SetText(char* field, size_t size, const char* text) {
  std::memset(field, 0, size);
  std::strncpy(field, text, size - 1);
}

// One fingering of absolute frets: open shapes at base fret 1, movable ones from their lowest
// fretted fret, with a barre on their lowest row.
GuitarChordDef Fingering(const Root& root, const Quality& q, const Frets& frets, bool movable) {
  GuitarChordDef d{};
  d.m_nRoot = RootByte(root);
  SetText(d.m_szTonality, sizeof d.m_szTonality, q.tonality);
  SetText(d.m_szExtension, sizeof d.m_szExtension, q.extension);
  SetText(d.m_szAugmentation, sizeof d.m_szAugmentation, q.augmentation);
  d.m_nGrid = kChordDefaultGrid;
  int lowest = 99;
  for (int f : frets)
    if (f > 0) lowest = std::min(lowest, f);
  const int base = movable ? lowest : 1;
  d.m_nPosition = uint8_t(base);
  for (int s = 0; s < 6; ++s) {
    const int f = frets[size_t(s)];
    if (f == X) {
      d.SetWord(s, kChordMuteMarker);
    } else if (f == 0) {
      d.SetWord(s, kChordStringMarker);
    } else {
      const int row = f - base + 1;
      if (row < 1 || row > kRows) throw std::logic_error("a shape wider than the grid");
      d.SetWord(s, uint16_t(kChordStringMarker | row));
    }
  }
  if (movable) {
    int first = -1, last = -1;
    for (int s = 0; s < 6; ++s)
      if (frets[size_t(s)] == lowest) {
        if (first < 0) first = s;
        last = s;
      }
    bool covered = last > first;
    for (int s = first; covered && s <= last; ++s) covered = frets[size_t(s)] > 0;
    if (covered)
      d.SetWord(first, uint16_t(d.Word(first) | kChordBarre | 1 << kChordBarreRowShift | last << kChordBarreEndShift));
  }
  return d;
}

// A movable shape placed with its root on a string tuned to `stringPitch`.
GuitarChordDef Movable(const Root& root, const Quality& q, const Frets& shape, int stringPitch) {
  int fret = ((root.pitch - stringPitch) % 12 + 12) % 12;
  if (fret == 0) fret = 12;
  auto place = [&](int at) {
    Frets frets{};
    bool fits = true;
    for (size_t s = 0; s < 6; ++s) {
      frets[s] = shape[s] == X ? X : shape[s] + at;
      if (shape[s] != X && frets[s] < 1) fits = false;
    }
    return std::make_pair(frets, fits);
  };
  auto [frets, fits] = place(fret);
  if (!fits) frets = place(fret + 12).first;
  return Fingering(root, q, frets, true);
}

// The library's first chords, as every library of this program has begun: root and bass
// bytes, the three texts, grid and position bytes and the six string words.
struct FixedRow {
  uint8_t root, bass;
  const char* tonality;
  const char* extension;
  const char* augmentation;
  uint8_t grid, position;
  uint16_t words[6];
};
constexpr uint8_t kRootC = 1, kBassD = 2, kBassE = 3, kBassG = 5;
const FixedRow kFirstRows[] = {
    {kRootC, 0, "", "", "", 0x65, 0x81, {0x0000, 0x0013, 0x0012, 0x0010, 0x0011, 0x0010}},
    {kRootC, 0, "", "", "", 0x65, 0x01, {0x0000, 0x0013, 0x0012, 0x0010, 0x0011, 0x0013}},
    {kRootC, kBassD, "", "", "", 0x65, 0x01, {0x0020, 0x0020, 0x0010, 0x0010, 0x0011, 0x0010}},
    {kRootC, kBassE, "", "", "", 0x65, 0x01, {0x0010, 0x0013, 0x0012, 0x0010, 0x0011, 0x0010}},
    {kRootC, kBassG, "", "", "", 0x65, 0x81, {0x0013, 0x0020, 0x0012, 0x0010, 0x0011, 0x0010}},
    {kRootC, 0, "", "", "sus", 0x65, 0x01, {0x0020, 0x0013, 0x0020, 0x0010, 0x5091, 0x0011}},
    {kRootC, 0, "", "11", "", 0x65, 0x01, {0x5293, 0x0013, 0x0013, 0x0013, 0x0013, 0x0013}},
};

GuitarChordDef FixedChord(const FixedRow& row) {
  GuitarChordDef d{};
  d.m_nRoot = row.root;
  d.m_nBass = row.bass;
  SetText(d.m_szTonality, sizeof d.m_szTonality, row.tonality);
  SetText(d.m_szExtension, sizeof d.m_szExtension, row.extension);
  SetText(d.m_szAugmentation, sizeof d.m_szAugmentation, row.augmentation);
  d.m_nGrid = row.grid;
  d.m_nPosition = row.position;
  for (int s = 0; s < 6; ++s) d.SetWord(s, row.words[s]);
  return d;
}

// Same label, same base fret and every string on the same row: the same fingering, whatever
// marks the strings carry.
bool SameFingering(const GuitarChordDef& a, const GuitarChordDef& b) {
  if (CompareChordLabels(a, b) != 0 || a.BaseFret() != b.BaseFret() || a.Strings() != b.Strings()) return false;
  for (int s = 0; s < a.Strings(); ++s)
    if ((a.Word(s) & kChordRowMask) != (b.Word(s) & kChordRowMask)) return false;
  return true;
}

}  // namespace

CGuitarChordLib MakeBuiltInLibrary() {
  CGuitarChordLib library;
  std::vector<GuitarChordDef> first;
  for (const FixedRow& row : kFirstRows) {
    first.push_back(FixedChord(row));
    library.Append(first.back());
  }
  auto known = [&](const GuitarChordDef& d) {
    return std::any_of(first.begin(), first.end(), [&](const GuitarChordDef& f) { return SameFingering(f, d); });
  };
  auto hasPrimary = [&](const GuitarChordDef& d) {
    return std::any_of(first.begin(), first.end(),
                       [&](const GuitarChordDef& f) { return f.IsPrimary() && CompareChordLabels(f, d) == 0; });
  };
  for (const Root& root : kRoots)
    for (const Quality& q : kQualities) {
      std::vector<GuitarChordDef> label;
      for (const OpenShape& open : kOpenShapes)
        if (root.accidental == 0 && open.letter == root.letter && std::strcmp(open.quality, q.name) == 0)
          label.push_back(Fingering(root, q, open.frets, false));
      std::vector<GuitarChordDef> movable;
      if (q.hasE) movable.push_back(Movable(root, q, q.eShape, kPitchE));
      if (q.hasA) movable.push_back(Movable(root, q, q.aShape, kPitchA));
      std::stable_sort(movable.begin(), movable.end(),
                       [](const GuitarChordDef& a, const GuitarChordDef& b) { return a.BaseFret() < b.BaseFret(); });
      for (const GuitarChordDef& m : movable)
        if (std::none_of(label.begin(), label.end(),
                         [&](const GuitarChordDef& l) { return CompareChordDiagrams(l, m) == 0; }))
          label.push_back(m);
      // A fingering the first chords hold already is not repeated, and a label that has its
      // primary fingering among them keeps that one.
      label.erase(std::remove_if(label.begin(), label.end(), known), label.end());
      if (label.empty()) continue;
      if (!hasPrimary(label.front())) label.front().m_nPosition |= kChordPrimary;
      for (const GuitarChordDef& d : label) library.Append(d);
    }
  return library;
}

std::string ResourceSource(const CGuitarChordLib& library) {
  const std::vector<uint8_t> bytes = library.CompactForm();
  std::string s =
      "// The built-in guitar-chord library (data block 73) in its compact form, and the filter text of\n"
      "// the chord library file dialogs (data block 72). Made by vuvoze_chordlib (tools/chordlib) from\n"
      "// the rule written in chord_rule.h: do not edit by hand; run the tool and commit what it writes.\n"
      "// " +
      std::to_string(library.GetCount()) + " chords, " + std::to_string(bytes.size()) +
      " bytes.\n"
      "// clang-format off\n\n"
      "#include \"data_blocks.h\"\n\n"
      "#include <iterator>\n\n"
      "namespace vuvoze::res {\n"
      "namespace {\n\n"
      "constexpr uint8_t kChords[] = {\n";
  char hex[8];
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i % 16 == 0) s += "   ";
    std::snprintf(hex, sizeof hex, " 0x%02x,", bytes[i]);
    s += hex;
    if (i % 16 == 15 || i + 1 == bytes.size()) s += '\n';
  }
  s +=
      "};\n\n"
      "// Two texts, each zero-terminated, and a zero after them.\n"
      "constexpr char kFilter[] = \"Guitar Chord Library (*.gcl)\\0*.GCL\\0\";\n\n"
      "}  // namespace\n\n"
      "std::vector<uint8_t> BuildGuitarChordLibrary() { return std::vector<uint8_t>(std::begin(kChords), "
      "std::end(kChords)); }\n\n"
      "std::vector<uint8_t> BuildChordLibraryFilter() { return std::vector<uint8_t>(std::begin(kFilter), "
      "std::end(kFilter)); }\n\n"
      "}  // namespace vuvoze::res\n";
  return s;
}

}  // namespace vuvoze::chordlib
