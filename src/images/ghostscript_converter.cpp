#include "images/ghostscript_converter.h"

#include <QStandardPaths>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/core/process.h"

namespace fs = std::filesystem;

namespace vuvoze {
namespace {

// Past this many files of one name something else is wrong; give up rather than loop.
constexpr int kMaxNameTries = 1000;

bool CanWriteIn(const fs::path& folder) {
  std::error_code ec;
  return fs::is_directory(folder, ec) && ::access(folder.c_str(), W_OK | X_OK) == 0;
}

// Creates an empty file "<stem>.tif", "<stem>-2.tif", ... that did not exist before (O_EXCL:
// no other program's file, nor one made meanwhile, is ever taken); empty when none could be.
fs::path ReserveNewFile(const fs::path& folder, const std::string& stem) {
  for (int n = 1; n <= kMaxNameTries; ++n) {
    const fs::path candidate = folder / (n == 1 ? stem + ".tif" : stem + "-" + std::to_string(n) + ".tif");
    const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
      ::close(fd);
      return candidate;
    }
    if (errno != EEXIST) return {};
  }
  return {};
}

}  // namespace

std::string ConvertPdfPages(const std::string& pdfPath) {
  const std::string documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString();
  return CGhostscriptPdfConverter("gs", documents).ConvertToTiff(pdfPath);
}

std::string EscapeGhostscriptOutputName(const std::string& path) {
  std::string out;
  out.reserve(path.size());
  for (char c : path) {
    out += c;
    if (c == '%') out += '%';
  }
  return out;
}

CGhostscriptPdfConverter::CGhostscriptPdfConverter(std::string program, fs::path ownFolder, int maxPages,
                                                   std::chrono::milliseconds timeLimit)
    : m_program(std::move(program)), m_ownFolder(std::move(ownFolder)), m_nMaxPages(maxPages), m_TimeLimit(timeLimit) {}

std::string CGhostscriptPdfConverter::ConvertToTiff(const std::string& pdfPath) {
  std::error_code ec;
  if (pdfPath.empty()) return {};
  // An absolute path never starts with "-", so Ghostscript cannot take it for an option.
  const fs::path pdf = fs::absolute(pdfPath, ec);
  if (ec || !fs::is_regular_file(pdf, ec)) return {};

  fs::path folder = pdf.parent_path();
  if (!CanWriteIn(folder)) {
    if (m_ownFolder.empty()) return {};
    fs::create_directories(m_ownFolder, ec);
    if (!CanWriteIn(m_ownFolder)) return {};
    folder = m_ownFolder;
  }
  const fs::path tiff = ReserveNewFile(folder, pdf.stem().string());
  if (tiff.empty()) return {};

  const std::vector<std::string> argv = {
      m_program,
      "-q",
      "-dSAFER",
      "-dBATCH",
      "-dNOPAUSE",
      "-dFirstPage=1",
      "-dLastPage=" + std::to_string(m_nMaxPages),
      "-sDEVICE=tiffg4",
      "-r" + std::to_string(kPdfPageDpi),
      "-sOutputFile=" + EscapeGhostscriptOutputName(tiff.string()),
      "-f",
      pdf.string(),
  };
  const bool ok = process::RunProgram(argv, m_TimeLimit) == 0 && fs::file_size(tiff, ec) > 0 && !ec;
  if (!ok) {
    fs::remove(tiff, ec);
    return {};
  }
  return tiff.string();
}

}  // namespace vuvoze
