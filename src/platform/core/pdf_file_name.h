#pragma once
// Asking where a PDF file goes (Print to PDF): the name offered is the document's with ".pdf"
// for its ending, the name taken always ends in ".pdf", and a file that is not a PDF is never
// replaced by one.

#include <filesystem>
#include <string>

namespace vuvoze {

// The name offered for a PDF of a document called name: the name without its ending (".vez",
// ".tif") and with ".pdf"; "Untitled.pdf" for an empty name.
std::string PdfNameFor(const std::string& name);

// True when a PDF may be written at path: no file is there, or an empty one, or a PDF file
// (one whose bytes start "%PDF-"). A folder, or a file with other content, is not to be
// replaced by a PDF.
bool MayReplaceWithPdf(const std::filesystem::path& path);

// Runs the Save dialog for a PDF of the document called name, starting in folder: the path
// chosen, with ".pdf" added when the user gave another ending. A chosen file that is not a
// PDF is refused with a message naming it, and the dialog comes again; an existing PDF is
// replaced only when the user answers Yes to the question (asked here, not by the dialog,
// since the name the dialog showed may not be the one written). Empty when the user
// cancelled.
std::string AskPdfFileName(const std::string& name, const std::string& folder);

}  // namespace vuvoze
