#pragma once
// Turning the pages of a PDF file into a multi-page TIFF file, for PDF files opened as page
// images. The converter runs outside the program; until one is installed at start-up every
// conversion fails and the PDF is reported as not opened.

#include <string>

#include "platform/core/service_slot.h"

namespace vuvoze {

class IPdfConverter {
 public:
  virtual ~IPdfConverter() = default;
  // The path of a TIFF file made from every page of the PDF file, or empty when it could not
  // be made. The file is a new one: an existing file is never overwritten.
  virtual std::string ConvertToTiff(const std::string& pdfPath) = 0;
};

extern ServiceSlot<IPdfConverter> g_PdfConverter;

}  // namespace vuvoze
