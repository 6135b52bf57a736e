/*
 * Builds a desktop entry and a shared MIME description as text from the template string's lines,
 * and compares each with the file on disk before replacing it. The two are tied together by the
 * MIME type derived from the file-type id, which appears in both. Each outcome is reported
 * separately, so a failure of the first does not stop the second.
 */
#include "app/shell_registration.h"

#include "app/settings.h"

#include <QStandardPaths>
#include <filesystem>
#include <vector>

#include "platform/core/files.h"
#include "platform/core/resources.h"

namespace vuvoze {
namespace {

namespace fs = std::filesystem;

constexpr const char* kDesktopFile = "vuvoze.desktop";
constexpr const char* kMimeFile = "vuvoze-score.xml";

// A single pass over the input, so the ampersands it adds are not escaped again; the quote is
// covered because values also go into attributes.
std::string XmlEscape(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Desktop entry values may not hold line breaks.
std::string OneLine(std::string s) {
  for (char& c : s)
    if (c == '\n' || c == '\r') c = ' ';
  return s;
}

ShellRegistration WriteIfChanged(const fs::path& path, const std::string& contents) {
  std::error_code ec;
  std::string old;
  // A file that cannot be read counts as different and is written anew.
  if (files::ReadWholeFile(path, old, ec) && old == contents) return ShellRegistration::Unchanged;
  fs::create_directories(path.parent_path(), ec);
  // The error code is tested because create_directories also returns false when the folder already
  // exists.
  if (ec) return ShellRegistration::Failed;
  bool ok = files::SaveFileAtomically(
      path, [&](std::FILE* f) { return std::fwrite(contents.data(), 1, contents.size(), f) == contents.size(); }, ec);
  return ok ? ShellRegistration::Written : ShellRegistration::Failed;
}

}  // namespace

std::string MimeTypeFor(const std::string& fileTypeId) { return "application/x-" + fileTypeId; }

std::string QuoteDesktopExec(const std::string& path) {
  // Inside double quotes the desktop entry format reserves ", `, $ and \ ; each is escaped
  // with a backslash, and the value's own escaping doubles the backslashes again.
  std::string quoted = "\"";
  for (char c : path) {
    if (c == '\\') {
      // Four backslashes for one: reading the value halves them to two, and undoing the quoting
      // leaves one.
      quoted += "\\\\\\\\";
      continue;
    }
    // Two backslashes go before the character, so $ becomes \\$ in the file.
    if (c == '"' || c == '`' || c == '$') quoted += "\\\\";
    // A single % would start a field code such as %f; doubled, it stands for itself.
    if (c == '%') {
      quoted += "%%";
      continue;
    }
    quoted += c;
  }
  return quoted + "\"";
}

ShellRegistrationResult RegisterShellFileType(uint32_t templateStringId, int, const char*, const std::string& program) {
  ShellRegistrationResult result;
  std::vector<std::string> lines = SplitLines(LoadString(templateStringId));
  // A line beyond the end of the template string reads as empty instead of out of range.
  auto line = [&](size_t i) { return i < lines.size() ? lines[i] : std::string(); };
  std::string typeId = line(5);
  // Both outcomes are still Skipped here.
  if (typeId.empty()) return result;
  std::string typeName = line(6).empty() ? typeId : line(6);
  std::string extension = line(4);
  std::string mime = MimeTypeFor(typeId);

  fs::path data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toStdString();
  // The %f stays outside the quoted program path, since field codes are not to be used inside
  // quotes.
  std::string desktop = "[Desktop Entry]\nType=Application\nName=" + OneLine(LoadString(57344)) +
                        "\nComment=" + OneLine(typeName) + "\nExec=" + QuoteDesktopExec(program) +
                        " %f\nMimeType=" + mime + ";\nCategories=AudioVideo;Audio;Music;\nTerminal=false\n";
  result.desktopEntry = WriteIfChanged(data / "applications" / kDesktopFile, desktop);

  // Without an extension the desktop entry is still written, and mimeType stays Skipped.
  if (!extension.empty()) {
    // Accepts the extension with or without its dot: ".abc" and "abc" both give "*.abc".
    std::string glob = extension[0] == '.' ? "*" + extension : "*." + extension;
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
        "  <mime-type type=\"" +
        XmlEscape(mime) +
        "\">\n"
        "    <comment>" +
        XmlEscape(typeName) +
        "</comment>\n"
        "    <glob pattern=\"" +
        XmlEscape(glob) +
        "\"/>\n"
        "  </mime-type>\n"
        "</mime-info>\n";
    result.mimeType = WriteIfChanged(data / "mime" / "packages" / kMimeFile, xml);
  }
  return result;
}

}  // namespace vuvoze
