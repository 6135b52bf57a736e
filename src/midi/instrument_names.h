#pragma once
// Names of programs and drum notes.
//
// Twelve name sets: sets 0-5 name programs (General MIDI, MT-32, Roland GS, Yamaha XG,
// numbers, the user's custom names), sets 6-11 drum notes (none, General MIDI drums, Roland
// GS drums, Yamaha XG drums, numbers, the user's custom drum names); each set also names the
// programs played on a drum channel. The fixed names are the string table's; the two custom
// tables are edited by the user and kept in custom instrument-name files (".CIF", an INI file
// with the sections "InstrumentNames" and "DrumNames", keys "0" to "127").
//
// Which set applies to a note depends on its port, bank and channel (midi_devices.h).

#include <cstddef>
#include <cstdint>
#include <string>

namespace vuvoze {

class CMidiDevices;
struct ChannelState;

constexpr int kNameSetCount = 12;
constexpr int kCustomInstrumentSet = 5;
constexpr int kFirstDrumSet = 6;
constexpr int kCustomDrumSet = 11;
// Name buffers hold 63 characters and the terminating zero.
constexpr size_t kNameBuffer = 64;
constexpr int kNamedCount = 128;  // programs and notes 0-127

// Messages of the custom instrument-name files.
constexpr uint32_t kStrCannotSaveNames = 24720;  // "Cannot save instrument names to file:\n%1"
constexpr uint32_t kStrCannotLoadNames = 24721;  // "Cannot load instrument names from file:\n%1"

class CInstrumentNames {
 public:
  // Empty custom tables; the custom drum set's named range covers every note.
  CInstrumentNames();

  // The name of a program in an instrument set, of at most size - 1 characters: the custom
  // name, the string table's name, or the program's number plus 1.
  std::string LookupInstrumentName(int program, int set, size_t size = kNameBuffer) const;
  // The name of a drum note in a drum set: the custom name, the string table's name, or
  // outside the set's range nothing (or the number plus 1 for the numbering set).
  std::string LookupDrumName(int note, int set, size_t size = kNameBuffer) const;
  // The display name of a set.
  static std::string GetNameSetName(int set, size_t size = kNameBuffer);
  // The notes a drum set names: first note and count (the custom set's named range).
  void GetDrumRange(int set, int* first, int* count) const;

  // Stores at most 63 characters (control characters become blanks); numbers outside 0-127
  // are ignored.
  void SetCustomInstrumentName(int program, const std::string& text);
  void SetCustomDrumName(int note, const std::string& text);
  // Fills the custom tables from General MIDI and General MIDI drums; the lowest named note.
  int ResetCustomInstrumentNames();

  // Writes the names of an instrument set and a drum set (the dialog passes the custom sets)
  // as a custom instrument-name file, replacing the file only when the new one is complete.
  // A name without a folder is saved in the user's configuration folder. True on success;
  // the file becomes the current one.
  bool SaveCustomInstrumentNames(int instrumentSet, int drumSet, const std::string& path);
  // Reads a custom instrument-name file into the custom tables. A file that cannot be read,
  // or is damaged (not text, too large, a line too long, a key that is no number 0-127 or
  // comes twice, a section twice), is refused and leaves the tables as they were. A missing
  // key or section reads as empty names. True on success; the file becomes the current one.
  bool LoadCustomInstrumentNames(const std::string& path);
  // Start-up: the names of the current file, or when it cannot be loaded the General MIDI
  // names.
  void InitInstrumentNames(const std::string& path);

  const std::string& CurrentFile() const { return m_strCurrentFile; }
  // Where a file name without a folder is kept: the user's configuration folder.
  static std::string ResolvePath(const std::string& path);

 private:
  void SetNamedDrumRange();

  char m_aCustomInstrument[kNamedCount][kNameBuffer] = {};
  char m_aCustomDrum[kNamedCount][kNameBuffer] = {};
  int m_nCustomDrumFirst = 0;
  int m_nCustomDrumCount = kNamedCount;
  std::string m_strCurrentFile;
};

// The set that names the notes played on a port-and-channel key: the drum set of the key's
// bank when the bank's drum channels hold the key's channel, else its instrument set.
int GetNameSetOfKey(const CMidiDevices& devices, const ChannelState* states, uint16_t key);

}  // namespace vuvoze
