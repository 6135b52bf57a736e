#pragma once
// Registers the score file type with the desktop: a desktop entry for the program and a MIME
// type for the template's extension, under the user's data folder
// ($XDG_DATA_HOME/applications and $XDG_DATA_HOME/mime/packages). Files are written only
// when missing or different, so an unchanged registration touches nothing.

#include <cstdint>
#include <string>

namespace vuvoze {

enum class ShellRegistration { Written, Unchanged, Skipped, Failed };

struct ShellRegistrationResult {
  ShellRegistration desktopEntry = ShellRegistration::Skipped;
  ShellRegistration mimeType = ShellRegistration::Skipped;
};

// templateStringId names the template string (lines: ..., extension, file-type id,
// file-type name); program is the program file to run. Nothing is registered when the
// template has no file-type id. iconIndex and shellNew are kept for the record: the desktop
// has no icon index and no "new file" entry.
ShellRegistrationResult RegisterShellFileType(uint32_t templateStringId, int iconIndex, const char* shellNew,
                                              const std::string& program);

// The MIME type named after a file-type id ("vezfile" -> "application/x-vezfile").
std::string MimeTypeFor(const std::string& fileTypeId);
// A program path quoted for the Exec key of a desktop entry.
std::string QuoteDesktopExec(const std::string& path);

}  // namespace vuvoze
