/*
 * Builds the PDF in memory as a list of objects, each numbered by its place there, and notes their
 * byte offsets for the table near the end.
 */
#include "common/pdf_fixture.h"

#include <cstdio>
#include <fstream>
#include <string>

namespace vuvoze::test {

// Written with an exact cross-reference table, so that no reader has to repair it.
void WriteSquaresPdf(const std::filesystem::path& path, const std::vector<int>& squares) {
  const int n = int(squares.size());
  std::vector<std::string> objects;
  objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
  std::string kids;
  // Page k is object 3 + 2k and its contents 4 + 2k, so two pages give kids 3 and 5; the pushes
  // must keep this order.
  for (int k = 0; k < n; ++k) kids += std::to_string(3 + 2 * k) + " 0 R ";
  objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(n) + " >>");
  for (int k = 0; k < n; ++k) {
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 72 72] /Contents " + std::to_string(4 + 2 * k) +
                      " 0 R >>");
    const std::string s = std::to_string(squares[size_t(k)]);
    const std::string content = "0 g 0 0 " + s + " " + s + " re f\n";
    objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream");
  }
  std::string pdf = "%PDF-1.4\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    // Taken before the object is appended, so it points at the object's number.
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t off : offsets) {
    // An entry must be exactly 20 bytes, hence the space before the newline; the terminator makes
    // 21.
    char line[24];
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", off);
    pdf += line;
  }
  pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  std::ofstream(path, std::ios::binary) << pdf;
}

}  // namespace vuvoze::test
