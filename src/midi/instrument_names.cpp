/*
 * Turns program and drum note numbers into display names, and keeps the user's own names. A fixed
 * table maps each name set to ranges of string resources, while the two custom sets read from
 * fixed-size buffers in the object. Those buffers are filled from a text file with two sections,
 * which is parsed completely before a buffer changes, or from the General MIDI names when loading
 * fails at initialization. Saving goes through the same lookups, so the names of any set can be
 * written to such a file. The range of named custom drums is derived again after each load or
 * reset.
 */
#include "midi/instrument_names.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include "midi/mid_doc.h"
#include "midi/midi_devices.h"
#include "midi/midi_environment.h"
#include "platform/core/files.h"
#include "platform/core/profile.h"
#include "platform/core/resources.h"

namespace vuvoze {
namespace {

constexpr uint32_t kStrFirstSetName = 20756;
constexpr uint32_t kStrGeneralMidi = 22001;
constexpr uint32_t kStrMt32 = 22129;
constexpr uint32_t kStrDrums = 22301;
constexpr int kFirstDrumNote = 35;
// Together with the first note this covers notes 35 to 81, as 35 + 47 - 1 = 81.
constexpr int kDrumNoteCount = 47;
constexpr int kMaxNameChars = int(kNameBuffer) - 1;

// A file larger than this is no custom instrument-name file (256 names of 63 characters and
// their keys need about 18 KB).
constexpr size_t kMaxFileBytes = 256 * 1024;
// The longest line the reader accepts; longer lines are damage.
constexpr size_t kMaxLineBytes = 1024;

constexpr const char* kSectionInstruments = "InstrumentNames";
constexpr const char* kSectionDrums = "DrumNames";

// Maps the numbers first to first + count - 1 onto consecutive string resources starting at
// firstString. A count of 0 means the set has no names of its own.
struct NameRange {
  uint32_t firstString = 0;
  int first = 0;
  int count = 0;
};

struct NameSet {
  NameRange instruments;
  NameRange drums;
  // Chooses what a note outside the drum range shows: an empty name when true, its number when
  // false.
  bool blankUnnamedDrums = true;
};

constexpr NameRange kGmPrograms = {kStrGeneralMidi, 0, kNamedCount};
constexpr NameRange kGmDrums = {kStrDrums, kFirstDrumNote, kDrumNoteCount};

// The row index is the set number, and GetNameSetName adds the same index to kStrFirstSetName, so
// rows and name strings must stay in the same order.
constexpr NameSet kNameSets[kNameSetCount] = {
    {kGmPrograms, {}, true},                 // 0 General Midi
    {{kStrMt32, 0, kNamedCount}, {}, true},  // 1 MT32
    {kGmPrograms, {}, true},                 // 2 Roland GS
    {kGmPrograms, {}, true},                 // 3 Yamaha XG
    {{}, {}, true},                          // 4 Numeric
    {{}, {}, true},                          // 5 Custom (the custom table)
    {kGmPrograms, {}, true},                 // 6 No Drums
    {kGmPrograms, kGmDrums, true},           // 7 General Midi Drums
    {kGmPrograms, kGmDrums, true},           // 8 Roland GS Drums
    {kGmPrograms, kGmDrums, true},           // 9 Yamaha XG Drums
    {kGmPrograms, {}, false},                // 10 Numeric
    {kGmPrograms, {}, true},                 // 11 Custom (the custom drum table)
};

// size counts a terminating zero as a buffer would: 64 leaves room for 63 characters, and 1 or 0
// gives an empty string.
std::string Cut(std::string text, size_t size) {
  if (size == 0) return {};
  if (text.size() > size - 1) text.resize(size - 1);
  return text;
}

std::string Number(int value) { return std::to_string(static_cast<unsigned>(value)); }

// A name as the tables keep it: at most 63 characters, no control characters (a line break
// would split the line of a file).
void StoreName(char (&slot)[kNameBuffer], const std::string& text) {
  std::string name = text.substr(0, size_t(kMaxNameChars));
  for (char& c : name)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  // The cut to 63 characters makes the copy at most 64 bytes with its terminator, which just fills
  // the slot. Zero bytes inside the text have become spaces by now, so the stored name is not cut
  // short at one.
  std::memcpy(slot, name.c_str(), name.size() + 1);
}

std::string Trim(const std::string& text) {
  size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string::npos) return {};
  size_t end = text.find_last_not_of(" \t");
  return text.substr(begin, end - begin + 1);
}

bool EqualsNoCase(const std::string& a, const char* b) {
  size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// A key of the two sections: a decimal number 0-127 without sign or leading zeros; -1 else.
int ParseKey(const std::string& key) {
  // Three digits at most keep the value below 1,000, so the sum cannot overflow. "7" gives 7,
  // while "007" and "128" give -1.
  if (key.empty() || key.size() > 3) return -1;
  if (key.size() > 1 && key[0] == '0') return -1;
  int value = 0;
  for (char c : key) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value < kNamedCount ? value : -1;
}

// The names of a custom instrument-name file; false when the file is damaged.
struct ParsedNames {
  std::string instruments[kNamedCount];
  std::string drums[kNamedCount];
};

// Reads the text line by line and fills out as it goes, so after a false return out may be partly
// filled and must be dropped. Blank lines and lines starting with a semicolon are skipped; keys or
// sections that do not occur leave their names empty.
bool ParseNames(const std::string& bytes, ParsedNames& out) {
  if (bytes.size() > kMaxFileBytes || bytes.find('\0') != std::string::npos) return false;
  enum Section { kOther, kInstruments, kDrums } section = kOther;
  bool seen[2] = {};
  bool keySeen[2][kNamedCount] = {};
  size_t pos = 0;
  while (pos < bytes.size()) {
    size_t end = bytes.find('\n', pos);
    if (end == std::string::npos) end = bytes.size();
    if (end - pos > kMaxLineBytes) return false;
    std::string line = bytes.substr(pos, end - pos);
    // For a last line without a line break this steps past the end of the text, which ends the
    // loop.
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string trimmed = Trim(line);
    if (trimmed.empty() || trimmed[0] == ';') continue;
    if (trimmed[0] == '[') {
      // A lone "[" fails here, so the substring below always has both brackets to strip.
      if (trimmed.back() != ']') return false;
      std::string name = Trim(trimmed.substr(1, trimmed.size() - 2));
      section = EqualsNoCase(name, kSectionInstruments) ? kInstruments
                : EqualsNoCase(name, kSectionDrums)     ? kDrums
                                                        : kOther;
      if (section != kOther) {
        // A section or a key that occurs twice counts as damage. The enum starts at kOther = 0,
        // hence the index section - 1.
        if (seen[section - 1]) return false;
        seen[section - 1] = true;
      }
      continue;
    }
    // Lines in unknown sections, or before the first section, are passed over without checking
    // their form.
    if (section == kOther) continue;
    size_t equals = trimmed.find('=');
    if (equals == std::string::npos) return false;
    int key = ParseKey(Trim(trimmed.substr(0, equals)));
    if (key < 0 || keySeen[section - 1][key]) return false;
    keySeen[section - 1][key] = true;
    std::string value = Trim(trimmed.substr(equals + 1));
    // The cut can leave a space at the new end, so the name is trimmed a second time.
    if (value.size() > size_t(kMaxNameChars)) value = Trim(value.substr(0, size_t(kMaxNameChars)));
    (section == kInstruments ? out.instruments : out.drums)[key] = value;
  }
  return true;
}

}  // namespace

CInstrumentNames::CInstrumentNames() = default;

// Falls back to the program number counted from 1 when the set has no string for it: program 0 in
// set 4 gives "1", and program 5 in set 0 gives string 22001 + 5 = 22006. An empty custom name is
// returned empty, without this fallback.
std::string CInstrumentNames::LookupInstrumentName(int program, int set, size_t size) const {
  if (set == kCustomInstrumentSet && program >= 0 && program < kNamedCount)
    return Cut(m_aCustomInstrument[program], size);
  if (set >= 0 && set < kNameSetCount) {
    const NameRange& range = kNameSets[set].instruments;
    if (range.count && program >= range.first && program < range.first + range.count)
      return Cut(LoadString(range.firstString + uint32_t(program - range.first)), size);
  }
  return Cut(Number(program + 1), size);
}

// For note 35, set 7 gives string 22301 and set 10 gives "36"; note 34 in set 7 is blank. An
// unknown set gives the number counted from 1.
std::string CInstrumentNames::LookupDrumName(int note, int set, size_t size) const {
  if (set == kCustomDrumSet && note >= 0 && note < kNamedCount) return Cut(m_aCustomDrum[note], size);
  if (set < 0 || set >= kNameSetCount) return Cut(Number(note + 1), size);
  const NameRange& range = kNameSets[set].drums;
  if (range.count && note >= range.first && note < range.first + range.count)
    return Cut(LoadString(range.firstString + uint32_t(note - range.first)), size);
  return kNameSets[set].blankUnnamedDrums ? std::string() : Cut(Number(note + 1), size);
}

std::string CInstrumentNames::GetNameSetName(int set, size_t size) {
  if (set < 0 || set >= kNameSetCount) return {};
  return Cut(LoadString(kStrFirstSetName + uint32_t(set)), size);
}

// Either pointer may be null. Unknown sets and sets without drum names report 0 and 0.
void CInstrumentNames::GetDrumRange(int set, int* first, int* count) const {
  int f = 0, n = 0;
  if (set == kCustomDrumSet) {
    f = m_nCustomDrumFirst;
    n = m_nCustomDrumCount;
  } else if (set >= 0 && set < kNameSetCount) {
    f = kNameSets[set].drums.first;
    n = kNameSets[set].drums.count;
  }
  if (first) *first = f;
  if (count) *count = n;
}

void CInstrumentNames::SetCustomInstrumentName(int program, const std::string& text) {
  if (program >= 0 && program < kNamedCount) StoreName(m_aCustomInstrument[program], text);
}

void CInstrumentNames::SetCustomDrumName(int note, const std::string& text) {
  if (note >= 0 && note < kNamedCount) StoreName(m_aCustomDrum[note], text);
}

// The range runs from the lowest to the highest named note, gaps included: names at 36 and 40
// alone give first 36 and count 5.
void CInstrumentNames::SetNamedDrumRange() {
  int lowest = -1, highest = -1;
  for (int n = 0; n < kNamedCount; ++n) {
    if (!m_aCustomDrum[n][0]) continue;
    if (lowest < 0) lowest = n;
    highest = n;
  }
  if (lowest < 0) return;  // no name: the range stays as it was
  m_nCustomDrumFirst = lowest;
  m_nCustomDrumCount = highest - lowest + 1;
}

// Overwrites both custom tables with the General MIDI names and returns the first note that has a
// drum name, or 127 when there is none.
int CInstrumentNames::ResetCustomInstrumentNames() {
  for (int n = 0; n < kNamedCount; ++n) {
    StoreName(m_aCustomInstrument[n], LookupInstrumentName(n, kNameSetGeneralMidi));
    StoreName(m_aCustomDrum[n], LookupDrumName(n, kNameSetGeneralMidiDrums));
  }
  SetNamedDrumRange();
  for (int n = 0; n < kNamedCount; ++n)
    if (m_aCustomDrum[n][0]) return n;
  return kNamedCount - 1;
}

// A bare file name is placed in the directory of the profile file; a path with a directory part is
// used unchanged.
std::string CInstrumentNames::ResolvePath(const std::string& path) {
  std::filesystem::path p(path);
  if (p.has_parent_path()) return path;
  return (std::filesystem::path(profile::FilePath()).parent_path() / p).string();
}

// Writes all 128 entries of both sections, looked up from the two given sets, and leaves the
// custom tables alone. The file becomes the current one only after a successful write.
bool CInstrumentNames::SaveCustomInstrumentNames(int instrumentSet, int drumSet, const std::string& path) {
  if (path.empty()) return false;
  std::string target = ResolvePath(path);
  std::string text;
  auto section = [&](const char* name, bool drums) {
    text += std::string("[") + name + "]\r\n";
    for (int n = 0; n < kNamedCount; ++n) {
      char slot[kNameBuffer];
      // StoreName removes line breaks and limits the length, so each entry stays on one line that
      // ParseNames accepts.
      StoreName(slot, drums ? LookupDrumName(n, drumSet) : LookupInstrumentName(n, instrumentSet));
      text += std::to_string(n) + "=" + slot + "\r\n";
    }
  };
  section(kSectionInstruments, false);
  section(kSectionDrums, true);
  std::error_code ec;
  // An error here is not checked, because a missing directory makes the save below fail and ec is
  // handed on to it.
  std::filesystem::create_directories(std::filesystem::path(target).parent_path(), ec);
  bool saved = files::SaveFileAtomically(
      target, [&](std::FILE* f) { return std::fwrite(text.data(), 1, text.size(), f) == text.size(); }, ec);
  if (!saved) return false;
  m_strCurrentFile = target;
  return true;
}

// The tables, the drum range and the current file change only after the whole file has been read
// and parsed; on a false return the previous names remain.
bool CInstrumentNames::LoadCustomInstrumentNames(const std::string& path) {
  if (path.empty()) return false;
  std::string target = ResolvePath(path);
  std::error_code ec;
  auto size = std::filesystem::file_size(target, ec);
  // ec is tested first because file_size returns the largest possible value on an error. Testing
  // the size here avoids reading a huge file into memory.
  if (ec || size > kMaxFileBytes) return false;
  std::string bytes;
  if (!files::ReadWholeFile(target, bytes, ec)) return false;
  auto parsed = std::make_unique<ParsedNames>();
  if (!ParseNames(bytes, *parsed)) return false;
  for (int n = 0; n < kNamedCount; ++n) {
    StoreName(m_aCustomInstrument[n], parsed->instruments[n]);
    StoreName(m_aCustomDrum[n], parsed->drums[n]);
  }
  // A file without any drum name clears the drum table but leaves the earlier range in force.
  SetNamedDrumRange();
  m_strCurrentFile = target;
  return true;
}

void CInstrumentNames::InitInstrumentNames(const std::string& path) {
  if (!LoadCustomInstrumentNames(path)) ResetCustomInstrumentNames();
}

// The key holds the port above the low four bits and the channel in them: 0x19 is port 1, channel
// 9, tested with mask 0x200 in the bank's drum channels. Without channel states, or with a key
// beyond them, bank 0 is used. The result is a set number for the lookups above.
int GetNameSetOfKey(const CMidiDevices& devices, const ChannelState* states, uint16_t key) {
  int port = key >> 4;
  int channel = key & 0x0F;
  int bank = states && key < kChannelStateCount ? states[key].wBank : 0;
  const InstrumentBank& b = devices.Bank(port, bank);
  return (b.wDrumChannels & (1u << channel)) ? b.wDrumSet : b.wInstrumentSet;
}

CMidiEnvironment& CMidiEnvironment::Program() {
  // Created on the first call and shared by all callers from then on; the language makes this
  // initialization happen once even with several threads.
  static CMidiEnvironment environment;
  return environment;
}

}  // namespace vuvoze
