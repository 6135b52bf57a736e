#pragma once
// PDF pages to a multi-page TIFF file through Ghostscript, run as a program of its own, for PDF
// files opened as page images.

#include <chrono>
#include <filesystem>
#include <string>

namespace vuvoze {

// The resolution at which PDF pages are rendered: enough for the recognition of printed music.
constexpr int kPdfPageDpi = 300;

// What one conversion may take. A PDF is outside data: a small file can hold thousands of
// pages, or pages that take Ghostscript minutes each. Only its first kPdfMaxPages pages are
// converted (four parts of 64 pages, 300 letter pages at 300 dpi fit the page files'
// budget), and a conversion still running after kPdfTimeLimit is stopped and fails.
constexpr int kPdfMaxPages = 256;
constexpr std::chrono::seconds kPdfTimeLimit{300};

class CGhostscriptPdfConverter {
 public:
  // program: the Ghostscript executable (looked up on PATH without a slash). ownFolder: where
  // the TIFF file goes when the PDF's folder cannot be written (the user's own folder).
  // maxPages and timeLimit: the limits above (tests give smaller ones).
  CGhostscriptPdfConverter(std::string program, std::filesystem::path ownFolder, int maxPages = kPdfMaxPages,
                           std::chrono::milliseconds timeLimit = kPdfTimeLimit);

  // Renders every page (up to the page limit) as a black-and-white Group 4 page into a new
  // file named after the PDF ("score.tif", else "score-2.tif", ...) beside it or in the own
  // folder; an existing file is never touched. Empty when Ghostscript fails or passes the
  // time limit; the new file is then removed.
  std::string ConvertToTiff(const std::string& pdfPath);

 private:
  std::string m_program;
  std::filesystem::path m_ownFolder;
  int m_nMaxPages;
  std::chrono::milliseconds m_TimeLimit;
};

// A PDF file opened as page images: its pages converted by the Ghostscript on the PATH, with
// the limits above, into a new TIFF file beside it or, where its folder is not the user's to
// write, in the user's documents folder. The TIFF file's path; empty when it could not be made.
std::string ConvertPdfPages(const std::string& pdfPath);

// Ghostscript reads "%" in an output file name as the start of a page-number format; doubled
// it stands for itself.
std::string EscapeGhostscriptOutputName(const std::string& path);

}  // namespace vuvoze
