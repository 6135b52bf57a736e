#pragma once
// PDF pages to a multi-page TIFF file through Ghostscript, run as a program of its own.

#include <filesystem>
#include <string>

#include "images/pdf_converter.h"

namespace vuvoze {

// The resolution at which PDF pages are rendered: enough for the recognition of printed music.
constexpr int kPdfPageDpi = 300;

class CGhostscriptPdfConverter final : public IPdfConverter {
 public:
  // program: the Ghostscript executable (looked up on PATH without a slash). ownFolder: where
  // the TIFF file goes when the PDF's folder cannot be written (the user's own folder).
  CGhostscriptPdfConverter(std::string program, std::filesystem::path ownFolder);

  // Renders every page as a black-and-white Group 4 page into a new file named after the PDF
  // ("score.tif", else "score-2.tif", ...) beside it or in the own folder; an existing file is
  // never touched. Empty when Ghostscript fails; the new file is then removed.
  std::string ConvertToTiff(const std::string& pdfPath) override;

 private:
  std::string m_program;
  std::filesystem::path m_ownFolder;
};

// Ghostscript reads "%" in an output file name as the start of a page-number format; doubled
// it stands for itself.
std::string EscapeGhostscriptOutputName(const std::string& path);

}  // namespace vuvoze
