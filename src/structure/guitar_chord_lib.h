#pragma once
// The guitar-chord library: an ordered list of chord definitions (GuitarChordDef,
// editor/guitar_chord.h) pairing labels with fretboard diagrams. A label may have several
// fingerings, one of them marked primary. The Guitar Chord dialog browses and edits it;
// labelling recognised diagrams looks shapes up in it.
//
// Library order: labels (root: naturals C..B, then sharps, then flats; tonality in its short
// form; extension; augmentation ignoring case; bass like the root), then primary entries
// first, then diagrams (base fret, strings, fret lines, string words from string 0).
//
// The library file (".gcl", little-endian): the magic "glib", the version (3 written, 1 to 3
// read), the count n, then n 56-byte definitions (version 3) or n 70-byte records whose last
// 56 bytes are the definition (versions 1 and 2; version 1 keeps barre rows one higher). The
// reader checks the count against the file's length and every entry's texts; a damaged file
// is refused whole with a message, never loaded in part. Files are written atomically.
//
// The user's library is "Vuvoze.gcl" in the program's folder of the user's data folder
// ($XDG_DATA_HOME/Orvanel/Vuvoze); libraries the user exports and imports live beside it and
// are named, not given as paths. Without the user's library the built-in one is used: data
// block 73, made by tools/chordlib from its rule (resources/data/guitar_chords.cpp).

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "editor/guitar_chord.h"

namespace vuvoze {

// Data blocks: the built-in library in its compact form, and the file dialogs' filter text.
constexpr uint32_t kBuiltInChordLibrary = 73;
constexpr uint32_t kChordLibraryFilter = 72;
// Messages.
constexpr uint32_t kStrCantLoadResource = 160;
constexpr uint32_t kStrNotAChordLibrary = 161;  // "... Default library will be loaded instead."
// "%1 is not a guitar chord library ...": an import that leaves the library as it was.
constexpr uint32_t kStrNotAChordLibraryKept = 65334;
constexpr uint32_t kStrChordLibraryDamaged = 65320;
constexpr uint32_t kStrChordLibraryNotWritten = 65325;
constexpr uint32_t kStrNotALibraryName = 65326;

constexpr uint32_t kChordLibraryVersion = 3;
constexpr int kChordLibraryHeaderBytes = 12;
constexpr int kOldChordRecordBytes = 70;
// A library holds a few thousand chords at most; a count above this is no library.
constexpr uint32_t kMaxChordLibraryEntries = 65536;

// The label order: below 0, 0 or above 0. Texts compare in the user's locale.
int CompareChordLabels(const GuitarChordDef& a, const GuitarChordDef& b);
// The diagram order.
int CompareChordDiagrams(const GuitarChordDef& a, const GuitarChordDef& b);

class CGuitarChordLib {
 public:
  int GetCount() const { return int(m_entries.size()); }
  const GuitarChordDef* At(int index) const;
  // Copies entry index into *out; the index, or -1 (out unchanged) when out of range.
  int GetEntry(int index, GuitarChordDef* out) const;
  // Replaces entry index; the index, or -1.
  int SetEntry(int index, const GuitarChordDef& chord);
  // Appends a chord; its index.
  int Append(const GuitarChordDef& chord);
  // Removes count entries from index on (as many as there are).
  void RemoveAt(int index, int count = 1);
  void RemoveAll() { m_entries.clear(); }

  // The first index from start on whose label equals the chord's; -1.
  int FindLabel(const GuitarChordDef& chord, int start = 0) const;
  // The first index whose label and diagram equal the chord's (the primary bit takes no part).
  int FindExact(const GuitarChordDef& chord) const;
  // How many entries have the label of entry *index; *index becomes that entry's rank among
  // them (0 for the first). Out of range: 0, and *index becomes -1.
  int CountLabel(int* index) const;
  // Makes entry index the primary one of its label; how many entries have that label.
  int SetPrimary(int index);
  // Moves every barre row one down (direction < 0, rows above 0) or one up (rows below F - 1).
  void ShiftBarreRows(int direction);
  // Sorts in library order; the count.
  int Sort();

  // Replaces the library by the compact form of a data block; the number of chords, 0 (the
  // library unchanged) when the block is missing, empty or damaged.
  int LoadFromResource(uint32_t id);
  // The same from bytes of that form.
  int LoadCompact(std::span<const uint8_t> bytes);
  // The compact form of the library (the built-in data block's format).
  std::vector<uint8_t> CompactForm() const;

  // Replaces the library by a library file; the number of entries, -1 on failure, the
  // library then unchanged: silently when it cannot be opened; with message `foreign` (the
  // file's name as its argument) for a file of another kind or a version above 3; with a
  // message naming the damage for a damaged file. LoadDefault says that the built-in library
  // comes instead (161); an import, that the library stays as it was.
  int LoadFile(const std::filesystem::path& path, uint32_t foreign = kStrNotAChordLibrary);
  // Writes the library as a version-3 file, atomically; false (with a message) on failure.
  bool SaveFile(const std::filesystem::path& path) const;
  // The user's library, else the built-in one (message 160 when that is missing too); the
  // number of entries.
  int LoadDefault();
  int LoadDefault(const std::filesystem::path& userLibrary);

  // The library file's bytes (version 3).
  std::vector<uint8_t> FileBytes() const;
  // Reads a library file's bytes into *out, whole or not at all: 0 on success (and *version
  // set), else the id of the message saying what is wrong, with its arguments in *args.
  static uint32_t ParseFile(std::span<const uint8_t> bytes, std::vector<GuitarChordDef>* out, uint32_t* version,
                            std::vector<std::string>* args);

 private:
  std::vector<GuitarChordDef> m_entries;
};

// The folder of the user's chord libraries: the program's own folder in the user's data folder.
std::filesystem::path ChordLibraryFolder();
// The user's library: ChordLibraryFolder() / "Vuvoze.gcl".
std::filesystem::path ChordLibraryPath();
// The file of a library the user names: the name with ".gcl" added unless it ends in it (any
// case), in `folder`. Empty for an empty name or one that is not a plain file name (a "/", a
// leading ".", a zero byte or a control character).
std::filesystem::path ChordLibraryFileNamed(const std::filesystem::path& folder, const std::string& name);
// The names of the libraries in a folder (files ending in ".gcl", any case), sorted.
std::vector<std::string> ListChordLibraries(const std::filesystem::path& folder);

}  // namespace vuvoze
