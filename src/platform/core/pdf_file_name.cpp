/*
 * Builds the name offered for a PDF and runs the Save dialog until the user picks a path that may
 * be written or cancels. Each round goes from the dialog to the ending, then to the look at the
 * file already there, and last to the question about replacing it. The request is kept across
 * rounds, so a refusal or a No brings the dialog back in the folder just chosen. The PDF itself is
 * not written here; the caller gets only its path.
 */
#include "platform/core/pdf_file_name.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <system_error>

#include "platform/core/file_kinds.h"
#include "platform/core/ui.h"

namespace vuvoze {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t kIdsNotAPdf = 65341;     // "%1 is not a PDF file ..."
constexpr uint32_t kIdsReplacePdf = 65342;  // "%1 already exists. ... replace it?"

constexpr char kPdfEnding[] = ".pdf";
constexpr char kPdfMagic[] = "%PDF-";

bool EndsWithPdf(const std::string& path) {
  const size_t n = sizeof kPdfEnding - 1;
  // A path that is nothing but ".pdf" has no name before the ending, so it does not count.
  if (path.size() <= n) return false;
  std::string end = path.substr(path.size() - n);
  std::transform(end.begin(), end.end(), end.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return end == kPdfEnding;
}

}  // namespace

std::string PdfNameFor(const std::string& name) {
  const std::string file = fs::path(name).filename().string();
  return NameWithEnding(file.empty() ? std::string("Untitled") : file, kPdfEnding);
}

bool MayReplaceWithPdf(const fs::path& path) {
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  if (status.type() == fs::file_type::not_found) return true;
  if (ec || status.type() != fs::file_type::regular) return false;
  // An empty file would fail the header test below, so it is let through first. When the size
  // cannot be read, ec is set and the header decides.
  if (fs::file_size(path, ec) == 0 && !ec) return true;
  std::ifstream in(path, std::ios::binary);
  std::string head(sizeof kPdfMagic - 1, '\0');
  // A file shorter than the five bytes, or one that cannot be opened, fails the read and is
  // refused.
  return in.read(head.data(), std::streamsize(head.size())) && head == kPdfMagic;
}

std::string AskPdfFileName(const std::string& name, const std::string& folder) {
  IUserInterface::FileRequest request;
  request.title = "Print to PDF";
  request.folder = folder;
  request.fileName = PdfNameFor(name);
  request.filters = "PDF (*.pdf)";
  request.defaultSuffix = "pdf";
  request.confirmOverwrite = false;
  for (;;) {
    std::string path = Ui().AskSaveFileName(request);
    if (path.empty()) return {};
    if (!EndsWithPdf(path)) path += kPdfEnding;
    const std::string shown = fs::path(path).filename().string();
    // The next dialog offers the name the user gave.
    request.folder = fs::path(path).parent_path().string();
    request.fileName = shown;
    std::error_code ec;
    // This has to follow the added ending: for "notes" the file at stake is "notes.pdf".
    if (!MayReplaceWithPdf(path)) {
      MessageBoxId(kIdsNotAPdf, kMbOk | kMbIconStop, 0, shown);
      request.fileName = PdfNameFor(shown);
      continue;
    }
    if (fs::exists(path, ec) &&
        MessageBoxId(kIdsReplacePdf, kMbYesNo | kMbIconWarning | kMbDefButton2, 0, shown) != kIdYes)
      continue;
    return path;
  }
}

}  // namespace vuvoze
