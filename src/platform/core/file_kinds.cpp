#include "platform/core/file_kinds.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/core/resources.h"

namespace vuvoze {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t kStrNotOfKind = 65603;  // "It is %1, not %2."

// Names of the kinds in messages, in the order of FileKind.
constexpr uint32_t kKindNameIds[] = {
    65610,  // kMissing      "a file that is not there"
    65611,  // kFolder       "a folder"
    65612,  // kUnreadable   "a file that cannot be read"
    65613,  // kEmpty        "an empty file"
    65614,  // kScore        "a VEZ score"
    65615,  // kMidi         "a MIDI file"
    65616,  // kNiff         "a NIFF file"
    65617,  // kTiff         "a TIFF image"
    65618,  // kBmp          "a BMP image"
    65619,  // kPdf          "a PDF document"
    65620,  // kPicture      "a picture (PNG, JPEG or GIF)"
    65621,  // kChordLibrary "a guitar chord library"
    65622,  // kDrumStyle    "a drum style"
    65623,  // kTextStyles   "a text style library"
    65624,  // kText         "a text file"
    65625,  // kOther        "a file of a kind the program does not read"
};
static_assert(std::size(kKindNameIds) == size_t(FileKind::kOther) + 1);

bool StartsWith(std::string_view head, std::string_view magic, size_t at = 0) {
  return head.size() >= at + magic.size() && head.compare(at, magic.size(), magic) == 0;
}

// Text: no zero bytes and no control characters but the ones text is laid out with (tab, line
// feed, form feed, carriage return, and the end-of-file mark of old editors). Bytes above 127
// pass, so that texts in any 8-bit code page or in UTF-8 count as text.
bool LooksLikeText(std::string_view head) {
  for (unsigned char c : head)
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\f' && c != '\r' && c != 0x1A) return false;
  return true;
}

}  // namespace

FileKind FileKindOfBytes(std::string_view head) {
  using namespace std::string_view_literals;
  if (head.empty()) return FileKind::kEmpty;
  if (StartsWith(head, "VEZ ") || StartsWith(head, "EMNF")) return FileKind::kScore;
  if (StartsWith(head, "MThd")) return FileKind::kMidi;
  if (StartsWith(head, "RIFF") || StartsWith(head, "RIFX")) {
    if (StartsWith(head, "RMID", 8)) return FileKind::kMidi;
    if (StartsWith(head, "NIFF", 8)) return FileKind::kNiff;
    return FileKind::kOther;
  }
  if (StartsWith(head, "II*\0"sv) || StartsWith(head, "MM\0*"sv)) return FileKind::kTiff;
  if (StartsWith(head, "%PDF")) return FileKind::kPdf;
  if (StartsWith(head, "\x89PNG\r\n\x1A\n"sv) || StartsWith(head, "\xFF\xD8\xFF"sv) || StartsWith(head, "GIF8"))
    return FileKind::kPicture;
  if (StartsWith(head, "glib")) return FileKind::kChordLibrary;
  if (StartsWith(head, "NWDP")) return FileKind::kDrumStyle;
  if (StartsWith(head, "STSL")) return FileKind::kTextStyles;
  // "BM" begins many texts too ("BMW"); a bitmap's header after it is binary.
  if (StartsWith(head, "BM") && !LooksLikeText(head)) return FileKind::kBmp;
  return LooksLikeText(head) ? FileKind::kText : FileKind::kOther;
}

FileKind FileKindOf(const fs::path& path) {
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  if (status.type() == fs::file_type::not_found) return FileKind::kMissing;
  if (status.type() == fs::file_type::directory) return FileKind::kFolder;
  // A device or a pipe is never read here: it might never end.
  if (ec || status.type() != fs::file_type::regular) return FileKind::kUnreadable;
  std::ifstream in(path, std::ios::binary);
  if (!in) return FileKind::kUnreadable;
  std::string head(kFileKindHeadBytes, '\0');
  in.read(head.data(), std::streamsize(head.size()));
  head.resize(size_t(in.gcount()));
  return FileKindOfBytes(head);
}

uint32_t FileKindNameId(FileKind kind) { return kKindNameIds[size_t(kind)]; }

std::string FileKindName(FileKind kind) { return LoadString(FileKindNameId(kind)); }

std::string NotOfKindText(FileKind found, FileKind wanted) {
  return FormatString(kStrNotOfKind, {FileKindName(found), FileKindName(wanted)});
}

bool ScoreMayReplace(FileKind kind) {
  return kind == FileKind::kMissing || kind == FileKind::kEmpty || kind == FileKind::kScore;
}

std::string NameWithEnding(const std::string& name, const std::string& ending) {
  const size_t slash = name.find_last_of('/');
  const size_t start = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = name.find_last_of('.');
  // A dot that starts the file name (".hidden") is no ending.
  if (dot == std::string::npos || dot <= start) return name + ending;
  return name.substr(0, dot) + ending;
}

std::string ScoreFileName(const std::string& name) { return name.empty() ? name : NameWithEnding(name, ".vez"); }

}  // namespace vuvoze
