#pragma once
// Small PDF files written by hand, for tests of what turns PDF pages into page images.

#include <filesystem>
#include <vector>

namespace vuvoze::test {

// A PDF of one-inch pages; page k holds a black square of squares[k] points in its lower-left
// corner.
void WriteSquaresPdf(const std::filesystem::path& path, const std::vector<int>& squares);

}  // namespace vuvoze::test
