/*
 * Keeps an ordered list of guitar chord definitions and moves it between memory, library files and
 * a compact resource form. Loading parses into a separate vector and replaces the list only after
 * all of the input has been accepted, so a failed load leaves the chords as they were. Label and
 * diagram comparisons underlie searching, sorting and the choice of a primary diagram among chords
 * of the same label. The cursor method at the end uses the list to label a recognised shape, and
 * the free functions build and list library paths.
 */
#include "structure/guitar_chord_lib.h"

#include <QString>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "platform/core/files.h"
#include "platform/core/resources.h"
#include "platform/core/ui.h"
#include "platform/gfx/windows1252.h"

namespace vuvoze {
namespace {

namespace fs = std::filesystem;

constexpr char kMagic[4] = {'g', 'l', 'i', 'b'};
constexpr int kOldRecordSkip = kOldChordRecordBytes - kGuitarChordDefBytes;  // 14 bytes not read
constexpr const char* kExtension = ".gcl";
constexpr uint32_t kIdsAppName = 12;
// Reasons of message kStrChordLibraryDamaged.
constexpr uint32_t kStrHeaderCutShort = 65321;    // "its header is cut short"
constexpr uint32_t kStrLengthMismatch = 65322;    // "it announces %1 chords of %2 bytes but holds %3 bytes of them"
constexpr uint32_t kStrTooManyChords = 65323;     // "it announces %1 chords; a library holds at most %2"
constexpr uint32_t kStrTextUnterminated = 65324;  // "a text of chord %1 does not end within its field"
constexpr size_t kMaxNameBytes = 200;

// Puts the value together byte by byte, lowest first, so neither the alignment of p nor the byte
// order of the machine matters: 02 01 00 00 gives 258. The caller has to make sure that four bytes
// are there.
uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
void PutU32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

QString Text(const std::string& bytes) { return FromWindows1252(bytes.data(), int(bytes.size())); }

int CompareText(const std::string& a, const std::string& b, bool caseSensitive) {
  if (a == b) return 0;
  const QString x = Text(a), y = Text(b);
  // The order follows the collation rules of the current locale, so the sorted order of a library
  // can differ between systems.
  return caseSensitive ? QString::localeAwareCompare(x, y) : QString::localeAwareCompare(x.toLower(), y.toLower());
}

// Roots and basses: by letter when the accidentals are the same, else natural, sharp, flat.
int CompareNotes(uint8_t a, uint8_t b) {
  const uint8_t accidentals = kChordSharp | kChordFlat;
  if ((a & accidentals) == (b & accidentals)) return int(a) - int(b);
  // A natural has neither accidental bit, giving 0, and so comes before any note with an
  // accidental, whatever the letters are. The result is a plain difference, which callers reduce
  // with Sign.
  return int(a & accidentals) - int(b & accidentals);
}

int Sign(int v) { return (v > 0) - (v < 0); }

std::string Reason(uint32_t id, std::initializer_list<std::string> args = {}) { return FormatString(id, args); }

// Reads a zero-terminated text of at most size - 1 characters into field; false when it does
// not end in time or runs past the bytes.
bool ReadCompactText(std::span<const uint8_t> bytes, size_t* at, char* field, size_t size) {
  // No terminator is written into field, so it has to be zero-filled beforehand. A field of 4
  // bytes takes up to 3 characters; a fourth byte other than 0 makes the read fail.
  for (size_t i = 0; i < size; ++i) {
    if (*at >= bytes.size()) return false;
    const uint8_t c = bytes[(*at)++];
    if (c == 0) return true;
    if (i + 1 == size) return false;
    field[i] = char(c);
  }
  return false;
}

void WriteCompactText(std::vector<uint8_t>& out, const char* field, size_t size) {
  // Limiting the length to size - 1 keeps the text within what ReadCompactText accepts for a field
  // of the same size.
  const size_t n = strnlen(field, size - 1);
  out.insert(out.end(), field, field + n);
  out.push_back(0);
}

}  // namespace

// ---- order ----------------------------------------------------------------------------------------

int CompareChordLabels(const GuitarChordDef& a, const GuitarChordDef& b) {
  // The first part that differs decides: root, tonality, extension, augmentation, then bass.
  // Tonalities are compared in their short form, so two texts with the same short form count as
  // the same label. Only the augmentation ignores case.
  if (int c = CompareNotes(a.m_nRoot, b.m_nRoot)) return Sign(c);
  if (int c = CompareText(TonalityForm(a.Tonality(), kChordShortTonality),
                          TonalityForm(b.Tonality(), kChordShortTonality), true))
    return Sign(c);
  if (int c = CompareText(a.Extension(), b.Extension(), true)) return Sign(c);
  if (int c = CompareText(a.Augmentation(), b.Augmentation(), false)) return Sign(c);
  return Sign(CompareNotes(a.m_nBass, b.m_nBass));
}

int CompareChordDiagrams(const GuitarChordDef& a, const GuitarChordDef& b) {
  if (a.BaseFret() != b.BaseFret()) return Sign(a.BaseFret() - b.BaseFret());
  if (a.Strings() != b.Strings()) return Sign(a.Strings() - b.Strings());
  if (a.FretLines() != b.FretLines()) return Sign(a.FretLines() - b.FretLines());
  // All string words are compared, also those beyond Strings(), so left-over values in unused
  // words make two diagrams differ.
  for (int s = 0; s < kChordMaxStrings; ++s)
    if (a.Word(s) != b.Word(s)) return a.Word(s) < b.Word(s) ? -1 : 1;
  return 0;
}

// ---- the list -------------------------------------------------------------------------------------

const GuitarChordDef* CGuitarChordLib::At(int index) const {
  // The pointer leads into the vector, so it must not be kept across Append, RemoveAt, Sort or a
  // load.
  return index >= 0 && index < GetCount() ? &m_entries[size_t(index)] : nullptr;
}

int CGuitarChordLib::GetEntry(int index, GuitarChordDef* out) const {
  const GuitarChordDef* entry = At(index);
  if (!entry || !out) return -1;
  *out = *entry;
  return index;
}

int CGuitarChordLib::SetEntry(int index, const GuitarChordDef& chord) {
  if (!At(index)) return -1;
  m_entries[size_t(index)] = chord;
  return index;
}

int CGuitarChordLib::Append(const GuitarChordDef& chord) {
  m_entries.push_back(chord);
  return GetCount() - 1;
}

void CGuitarChordLib::RemoveAt(int index, int count) {
  if (index < 0 || index >= GetCount() || count <= 0) return;
  const int end = std::min(GetCount(), index + count);
  m_entries.erase(m_entries.begin() + index, m_entries.begin() + end);
}

int CGuitarChordLib::FindLabel(const GuitarChordDef& chord, int start) const {
  // The search includes start itself; to find the next chord of the same label, pass the last hit
  // plus 1.
  for (int i = std::max(0, start); i < GetCount(); ++i)
    if (CompareChordLabels(m_entries[size_t(i)], chord) == 0) return i;
  return -1;
}

int CGuitarChordLib::FindExact(const GuitarChordDef& chord) const {
  // The diagrams are compared first, so the costlier text comparison runs only for entries whose
  // diagram already matches.
  for (int i = 0; i < GetCount(); ++i)
    if (CompareChordDiagrams(m_entries[size_t(i)], chord) == 0 && CompareChordLabels(m_entries[size_t(i)], chord) == 0)
      return i;
  return -1;
}

int CGuitarChordLib::CountLabel(int* index) const {
  const GuitarChordDef* entry = index ? At(*index) : nullptr;
  if (!entry) {
    if (index) *index = -1;
    return 0;
  }
  // The index parameter goes in as a position in the library and comes out as the rank among
  // entries of the same label. It is overwritten only after the loop, which still needs the
  // position. With the label at 3, 5 and 9, an index of 5 becomes 1 and the result is 3.
  int count = 0, rank = 0;
  for (int i = 0; i < GetCount(); ++i)
    if (CompareChordLabels(m_entries[size_t(i)], *entry) == 0) {
      if (i < *index) ++rank;
      ++count;
    }
  *index = rank;
  return count;
}

int CGuitarChordLib::SetPrimary(int index) {
  if (!At(index)) return 0;
  // The entry at index matches its own label, so it is always counted and marked, while every
  // other entry of that label loses the mark. This leaves one primary diagram for the label.
  const GuitarChordDef label = m_entries[size_t(index)];
  int count = 0;
  for (int i = 0; i < GetCount(); ++i) {
    GuitarChordDef& e = m_entries[size_t(i)];
    if (CompareChordLabels(e, label) != 0) continue;
    ++count;
    if (i == index)
      e.m_nPosition |= kChordPrimary;
    else
      e.m_nPosition &= uint8_t(~kChordPrimary);
  }
  return count;
}

void CGuitarChordLib::ShiftBarreRows(int direction) {
  for (GuitarChordDef& e : m_entries)
    for (int s = 0; s < std::min(e.Strings(), kChordMaxStrings); ++s) {
      const uint16_t w = e.Word(s);
      if (!(w & kChordBarre)) continue;
      // The shift binds tighter than the mask, so this takes the four-bit row out of the word.
      const int row = w >> kChordBarreRowShift & 0x0F;
      int moved = row;
      // Rows stop at the edges: going down, row 0 stays 0; going up, the last row is FretLines() -
      // 1. Going down, row 3 becomes 2.
      if (direction < 0) {
        if (row > 0) moved = row - 1;
      } else if (row < e.FretLines() - 1) {
        moved = row + 1;
      }
      // The mask clears bits 8 to 11 for the new row and keeps the rest of the word.
      e.SetWord(s, uint16_t((w & 0xF0FF) | moved << kChordBarreRowShift));
    }
}

int CGuitarChordLib::Sort() {
  // Within a label the primary diagram comes first, then the others by diagram. Entries that
  // compare equal keep their order. Positions obtained before the sort no longer point to the same
  // chords.
  std::stable_sort(m_entries.begin(), m_entries.end(), [](const GuitarChordDef& a, const GuitarChordDef& b) {
    if (int c = CompareChordLabels(a, b)) return c < 0;
    if (a.IsPrimary() != b.IsPrimary()) return a.IsPrimary();
    return CompareChordDiagrams(a, b) < 0;
  });
  return GetCount();
}

// ---- the compact form -------------------------------------------------------------------------------

int CGuitarChordLib::LoadFromResource(uint32_t id) { return LoadCompact(FindResourceData(id)); }

int CGuitarChordLib::LoadCompact(std::span<const uint8_t> bytes) {
  if (bytes.size() < 4) return 0;
  const uint32_t n = U32(bytes.data());
  // Every chord takes at least its two notes, three empty texts, grid and position.
  constexpr size_t kLeastChordBytes = 7;
  // The count is checked against the bytes present before memory is set aside for it: 3 chords
  // need at least 21 bytes after the count. The subtraction cannot wrap, since fewer than 4 bytes
  // were refused above. An empty library is refused too, so 0 always means that nothing was
  // loaded.
  if (n == 0 || n > kMaxChordLibraryEntries || size_t(n) * kLeastChordBytes > bytes.size() - 4) return 0;
  std::vector<GuitarChordDef> chords(n, GuitarChordDef{});
  size_t at = 4;
  for (GuitarChordDef& d : chords) {
    if (at + 2 > bytes.size()) return 0;
    d.m_nRoot = bytes[at++];
    d.m_nBass = bytes[at++];
    if (!ReadCompactText(bytes, &at, d.m_szTonality, sizeof d.m_szTonality) ||
        !ReadCompactText(bytes, &at, d.m_szExtension, sizeof d.m_szExtension) ||
        !ReadCompactText(bytes, &at, d.m_szAugmentation, sizeof d.m_szAugmentation) || at + 2 > bytes.size())
      return 0;
    d.m_nGrid = bytes[at++];
    d.m_nPosition = bytes[at++];
    // Only the words of the strings in use are stored, at two bytes each, so a chord with 4
    // strings takes 8 bytes here. The limit keeps the copy inside m_aStrings.
    const size_t words = size_t(std::min(d.Strings(), kChordMaxStrings));
    if (at + 2 * words > bytes.size()) return 0;
    std::memcpy(d.m_aStrings, bytes.data() + at, 2 * words);
    at += 2 * words;
  }
  // Bytes left over mean that the count and the data do not agree, so the whole input is refused.
  if (at != bytes.size()) return 0;
  m_entries = std::move(chords);
  return GetCount();
}

std::vector<uint8_t> CGuitarChordLib::CompactForm() const {
  std::vector<uint8_t> out;
  // The fields must follow in the order in which LoadCompact reads them. An empty list gives just
  // four zero bytes, which LoadCompact does not accept.
  PutU32(out, uint32_t(GetCount()));
  for (const GuitarChordDef& d : m_entries) {
    out.push_back(d.m_nRoot);
    out.push_back(d.m_nBass);
    WriteCompactText(out, d.m_szTonality, sizeof d.m_szTonality);
    WriteCompactText(out, d.m_szExtension, sizeof d.m_szExtension);
    WriteCompactText(out, d.m_szAugmentation, sizeof d.m_szAugmentation);
    out.push_back(d.m_nGrid);
    out.push_back(d.m_nPosition);
    out.insert(out.end(), d.m_aStrings, d.m_aStrings + 2 * std::min(d.Strings(), kChordMaxStrings));
  }
  return out;
}

// ---- the file ---------------------------------------------------------------------------------------

uint32_t CGuitarChordLib::ParseFile(std::span<const uint8_t> bytes, std::vector<GuitarChordDef>* out,
                                    uint32_t* version, std::vector<std::string>* args) {
  // The result is a message id, or 0 for success. Every return of kStrChordLibraryDamaged has to
  // put a reason in args first, because LoadFile takes the first element without checking. The
  // output vector is written only on success.
  args->clear();
  if (bytes.size() < sizeof kMagic || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
    return kStrNotAChordLibrary;
  if (bytes.size() < size_t(kChordLibraryHeaderBytes)) {
    // A header cut short says nothing about the version: damaged.
    *args = {Reason(kStrHeaderCutShort)};
    return kStrChordLibraryDamaged;
  }
  *version = U32(bytes.data() + 4);
  // The version decides the record size, so an unknown one ends the parse before the count is
  // used.
  if (*version < 1 || *version > kChordLibraryVersion) return kStrNotAChordLibrary;
  const uint32_t n = U32(bytes.data() + 8);
  if (n > kMaxChordLibraryEntries) {
    *args = {Reason(kStrTooManyChords, {std::to_string(n), std::to_string(kMaxChordLibraryEntries)})};
    return kStrChordLibraryDamaged;
  }
  const size_t record = *version == kChordLibraryVersion ? kGuitarChordDefBytes : kOldChordRecordBytes;
  const size_t held = bytes.size() - kChordLibraryHeaderBytes;
  // The length has to match exactly; both missing and surplus bytes count as damage.
  if (held != size_t(n) * record) {
    *args = {Reason(kStrLengthMismatch, {std::to_string(n), std::to_string(record), std::to_string(held)})};
    return kStrChordLibraryDamaged;
  }
  std::vector<GuitarChordDef> chords(n);
  // An older record carries 14 more bytes in front of the same definition, so only the start of
  // the copy moves and the number of bytes copied stays the same.
  const size_t skip = record == kGuitarChordDefBytes ? 0 : kOldRecordSkip;
  for (uint32_t i = 0; i < n; ++i) {
    std::memcpy(&chords[i], bytes.data() + kChordLibraryHeaderBytes + i * record + skip, kGuitarChordDefBytes);
    // The records are copied as raw bytes, so nothing before this check guarantees that their
    // texts end inside their fields.
    if (!ChordTextsTerminated(chords[i])) {
      *args = {Reason(kStrTextUnterminated, {std::to_string(i + 1)})};
      return kStrChordLibraryDamaged;
    }
  }
  *out = std::move(chords);
  return 0;
}

int CGuitarChordLib::LoadFile(const fs::path& path, uint32_t foreign) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return -1;
  // The largest file a library can be; a larger one is read only as far as needed to say so.
  const uintmax_t size = fs::file_size(path, ec);
  if (ec) return -1;
  std::string bytes;
  // The older record is the larger one, so this limit holds for files of every accepted version.
  const uintmax_t limit = kChordLibraryHeaderBytes + uintmax_t(kMaxChordLibraryEntries) * kOldChordRecordBytes;
  if (size > limit) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return -1;
    // The header is enough for ParseFile to tell a foreign file from a damaged library. The second
    // resize cuts the buffer to the bytes actually read.
    bytes.resize(kChordLibraryHeaderBytes);
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
    std::fclose(f);
  } else if (!files::ReadWholeFile(path, bytes, ec)) {
    return -1;
  }
  std::vector<GuitarChordDef> chords;
  uint32_t version = 0;
  std::vector<std::string> args;
  uint32_t problem =
      ParseFile({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, &chords, &version, &args);
  if (problem == 0 && size > limit) {
    // A header announcing no chords in front of far more bytes than any library holds.
    problem = kStrChordLibraryDamaged;
    args = {Reason(kStrLengthMismatch, {"0", std::to_string(kGuitarChordDefBytes), std::to_string(size - 12)})};
  }
  if (problem == kStrNotAChordLibrary) {
    // The library stays as it was: whoever asked decides what comes instead (LoadDefault the
    // built-in library; an import nothing, so that the user's chords are not lost).
    MessageBoxId(foreign, kMbOk | kMbIconWarning, 0, path.filename().string());
    return -1;
  }
  if (problem != 0) {
    MessageBoxId(kStrChordLibraryDamaged, kMbOk | kMbIconWarning, 0, path.filename().string(), args.at(0));
    return -1;
  }
  m_entries = std::move(chords);
  // Version 1 counts barre rows one higher than the list does, so they are moved down once after
  // loading. FileBytes writes the current version, so a saved library is not shifted again.
  if (version < 2) ShiftBarreRows(-1);
  return GetCount();
}

std::vector<uint8_t> CGuitarChordLib::FileBytes() const {
  std::vector<uint8_t> out(kMagic, kMagic + sizeof kMagic);
  PutU32(out, kChordLibraryVersion);
  PutU32(out, uint32_t(GetCount()));
  // The entries are written as they lie in memory. The layout of GuitarChordDef is therefore the
  // file format, and its size has to stay kGuitarChordDefBytes.
  const auto* data = reinterpret_cast<const uint8_t*>(m_entries.data());
  out.insert(out.end(), data, data + m_entries.size() * kGuitarChordDefBytes);
  return out;
}

bool CGuitarChordLib::SaveFile(const fs::path& path) const {
  const std::vector<uint8_t> bytes = FileBytes();
  std::error_code ec;
  if (!path.empty() && path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
  // An empty path skips the writing and ends in the same message and false result as a failed
  // save. The callback reports success only when fwrite took every byte.
  const bool saved = !path.empty() && files::SaveFileAtomically(
                                          path,
                                          [&](std::FILE* f) {
                                            return std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
                                          },
                                          ec);
  if (!saved)
    MessageBoxId(kStrChordLibraryNotWritten, kMbOk | kMbIconWarning, 0, path.string(),
                 ec ? ec.message() : std::string());
  return saved;
}

int CGuitarChordLib::LoadDefault() { return LoadDefault(ChordLibraryPath()); }

int CGuitarChordLib::LoadDefault(const fs::path& userLibrary) {
  if (userLibrary.empty()) return -1;
  // A user library with no chords loads with 0 and is kept; the built-in one is tried only after a
  // result of -1 and has to bring at least one chord. If both fail, the list keeps its earlier
  // entries and their count is returned.
  if (LoadFile(userLibrary) < 0 && LoadFromResource(kBuiltInChordLibrary) <= 0)
    MessageBoxId(kStrCantLoadResource, kMbOk | kMbIconWarning);
  return GetCount();
}

// ---- labelling recognised diagrams -------------------------------------------------------------------

bool CGuchCursor::LabelFromLibrary(const CGuitarChordLib& library, bool preferSharps, bool preferFlats) {
  GuitarChordDef* d = Def();
  if (!d) return false;
  bool found = false;
  for (int i = 0; i < library.GetCount(); ++i) {
    const GuitarChordDef& e = *library.At(i);
    if (!MatchShape(e)) continue;
    const bool flat = e.m_nRoot & kChordFlat, sharp = e.m_nRoot & kChordSharp;
    // A match is first taken as a stopgap, and a later one in the preferred spelling replaces it.
    if (!found || (preferFlats && flat) || (preferSharps && sharp)) {
      // The recognised diagram keeps its own grid byte; everything else comes from the library
      // entry.
      const uint8_t grid = d->m_nGrid;
      *d = e;
      d->m_nGrid = grid;
    }
    // A flat match does not settle the stopgap, so the next match of any spelling replaces it.
    // With sharps preferred and matches flat, natural, flat, the natural label stays and the
    // result is false, as no sharp was met.
    if (!flat) found = true;
    // Without a preference the first match is final; with one, only a match in that spelling ends
    // the search.
    if ((!preferSharps && !preferFlats) || (preferFlats && flat) || (preferSharps && sharp)) return true;
  }
  return false;
}

// ---- where the libraries live ------------------------------------------------------------------------

fs::path ChordLibraryFolder() { return files::UserDataFolder(); }

fs::path ChordLibraryPath() {
  const fs::path folder = ChordLibraryFolder();
  // Without a folder the path is empty, which LoadDefault and SaveFile both treat as having no
  // library.
  return folder.empty() ? fs::path() : folder / (LoadString(kIdsAppName) + kExtension);
}

fs::path ChordLibraryFileNamed(const fs::path& folder, const std::string& name) {
  // Refusing a leading dot and, below, both kinds of slash keeps the result directly inside
  // folder; a name such as ".." yields an empty path. The length limit counts bytes before the
  // extension is added.
  if (folder.empty() || name.empty() || name.size() > kMaxNameBytes || name[0] == '.') return {};
  for (const char c : name)
    if (c == '/' || c == '\\' || (static_cast<unsigned char>(c) < 0x20)) return {};
  const bool hasExtension =
      name.size() > 4 && QString::fromStdString(name.substr(name.size() - 4)).compare(kExtension, Qt::CaseInsensitive) == 0;
  // An extension in any case is kept, so "Jazz.GCL" stays as it is, while "Jazz" becomes
  // "Jazz.gcl".
  return folder / (hasExtension ? name : name + kExtension);
}

std::vector<std::string> ListChordLibraries(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  // A folder that cannot be opened gives an empty list, and an error on the way ends the walk with
  // the names found so far.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // A separate error code, so that an entry whose type cannot be read is passed over without
    // ending the walk.
    std::error_code kind;
    if (name.size() > 4 && name[0] != '.' && it->is_regular_file(kind) &&
        QString::fromStdString(name.substr(name.size() - 4)).compare(kExtension, Qt::CaseInsensitive) == 0)
      names.push_back(name);
  }
  // This sorts by byte value, so capital letters come before small ones.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace vuvoze
