#pragma once
// What a file is, by its first bytes: the kinds of file the program reads and writes, and the
// few others a user is likely to pick by mistake. Code that is about to open, replace or
// refuse a file asks here first, so that a message can say what the file really is ("a MIDI
// file", "a text file") instead of only that it is not what was expected.
//
// The name of a file never decides its kind here: a text file named fake.vez is a text file.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace vuvoze {

enum class FileKind {
  kMissing,       // nothing at that path
  kFolder,        // a folder
  kUnreadable,    // there, but it cannot be read (no permission, a device)
  kEmpty,         // a file of no bytes
  kScore,         // a VEZ score ("VEZ " or "EMNF")
  kMidi,          // a Standard MIDI File ("MThd") or a RIFF MIDI file ("RMID")
  kNiff,          // a NIFF file (RIFF or RIFX form "NIFF")
  kTiff,          // a TIFF image
  kBmp,           // a Windows bitmap
  kPdf,           // a PDF document
  kPicture,       // a PNG, JPEG or GIF picture (no page image the program reads)
  kChordLibrary,  // a guitar chord library ("glib")
  kDrumStyle,     // a drum style of the automatic drum track ("NWDP")
  kTextStyles,    // a text style library ("STSL")
  kText,          // plain text
  kOther,         // bytes of none of these kinds
};

// The kind of the bytes a file starts with; `head` may hold the whole file or only its first
// bytes (kHeadBytes are enough). Empty bytes are kEmpty.
FileKind FileKindOfBytes(std::string_view head);
constexpr size_t kFileKindHeadBytes = 512;

// The kind of the file at path, read from its first bytes.
FileKind FileKindOf(const std::filesystem::path& path);

// The kind as messages name it: "a MIDI file", "a TIFF image", "an empty file"... (string ids
// of the program's string table, so that the words are translated with the messages).
uint32_t FileKindNameId(FileKind kind);
std::string FileKindName(FileKind kind);

// "It is a text file, not a VEZ score.": what a refused file is instead of what was wanted.
std::string NotOfKindText(FileKind found, FileKind wanted);

// True when a score may be written over a file of this kind without asking: nothing is
// there, an empty file, or a score.
bool ScoreMayReplace(FileKind kind);

// A name for a score made from a file or document called `name`: its ending (".mid", ".midi",
// ".nif", ".tif") replaced by ".vez", or ".vez" added to a name without one. Folders in the
// name stay; an empty name stays empty.
std::string ScoreFileName(const std::string& name);

// `name` with its ending replaced by `ending` (which starts with a dot), or `ending` added to
// a name without one.
std::string NameWithEnding(const std::string& name, const std::string& ending);

}  // namespace vuvoze
