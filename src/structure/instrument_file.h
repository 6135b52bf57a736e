#pragma once
// The user's instrument templates: the text file "instemp.def" in the user's configuration
// folder, which the Instrument Templates dialog writes and every new score reads for its
// instrument table.
//
// Format (lines end in CR LF; the reader also takes LF alone):
//   line 1       "N, instrument naming system, drum naming system,"
//   lines 2..N+1 "        i, "name\0....", "short\0..", program, transposition, 0, colour,
//                "\000", "\000", 0,"
// where i counts 0, 1, 2 ... and each quoted name is followed by a backslash, the digit 0 and
// full stops up to 25 (short names 11) characters. Numbers are decimal: leading blanks, an
// optional sign, digits; blanks between fields do not matter.
//
// A file is read whole into a copy of the table and taken only when every line checked out:
// a damaged file (no entries announced, more than 256, an entry out of its place, a file or
// line cut short, a value outside its range) changes nothing, is kept as it stands, and is
// reported once with its reason; the caller then uses the built-in table.

#include <filesystem>
#include <string>

#include "store/score_tables.h"

namespace vuvoze {

// What reading the file found.
enum class InstrumentFileStatus {
  kLoaded,   // the table holds the file's entries
  kMissing,  // no file (or it cannot be opened): the table is untouched
  kDamaged,  // the file is damaged: the table is untouched, `reason` says why
};

struct InstrumentFileResult {
  InstrumentFileStatus status = InstrumentFileStatus::kMissing;
  std::string reason;  // for kDamaged, a phrase for message 24733
};

// Message shown for a damaged file: "%1" the file, "%2" the reason.
constexpr uint32_t kStrInstrumentFileDamaged = 24733;
// Message shown when the file cannot be written: "%1" the file, "%2" the system's reason.
constexpr uint32_t kStrInstrumentFileNotWritten = 24734;

// Values a file may hold.
constexpr int kMaxTemplateNameChars = 25;   // name field of an entry, without its zero
constexpr int kMaxTemplateShortChars = 11;  // short-name field
constexpr int kMinProgram = 0, kMaxProgram = 127;
constexpr int kMinTransposition = -24, kMaxTransposition = 24;  // semitones
constexpr uint32_t kMaxColour = 0xFFFFFF;                       // red, green, blue bytes
constexpr int kMinInstrumentNaming = 0, kMaxInstrumentNaming = 5;
constexpr int kMinDrumNaming = 6, kMaxDrumNaming = 11;

// $XDG_CONFIG_HOME/Orvanel/instemp.def: beside the program's settings.
std::filesystem::path InstrumentTemplateFilePath();

// Reads `path` into the table (see above); nothing is shown.
InstrumentFileResult ReadInstrumentTemplateFile(const std::filesystem::path& path, InstrumentTemplateTable* table);
// The file's text for the table (CR LF line ends).
std::string FormatInstrumentTemplateFile(const InstrumentTemplateTable& table);

// Reads the user's file into the table: true when it was taken. A damaged file is reported
// (message 24733); a missing one is not. On false the table is as it was.
bool LoadInstrumentTemplateFile(InstrumentTemplateTable* table);
// Writes the table as the user's file, replacing the old one in one step (it stays whole if
// the write fails); the folder is made when missing. A failure is reported (message 24734)
// and false returned.
bool SaveInstrumentTemplateFile(const InstrumentTemplateTable& table);

}  // namespace vuvoze
