// The test pieces against lilypond's MIDI of the same pieces (made tool-side by
// pieces/make_reference.sh and committed): pitch, onset and duration of every note agree.
// Pieces with articulations, ornaments, grace notes or swing are not compared: those play
// differently from their notated lengths.

#include <filesystem>
#include <fstream>
#include <iterator>

#include "convert/convert_test.h"

namespace vuvoze::test {
namespace {

namespace fs = std::filesystem;

// Lilypond writes 384 ticks a quarter; both files are compared in those.
constexpr int kReferenceDivision = 384;

std::vector<uint8_t> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string Text(const std::vector<SmfNote>& notes) {
  std::string s;
  for (const SmfNote& n : notes)
    s += std::to_string(n.key) + "@" + std::to_string(n.onset) + "+" + std::to_string(n.length) + "\n";
  return s;
}

// Notes that agree in key, onset and length, as a count of matches between the two lists.
int Matches(std::vector<SmfNote> a, std::vector<SmfNote> b) {
  auto key = [](const SmfNote& n) { return std::tie(n.onset, n.key, n.length); };
  auto less = [&](const SmfNote& x, const SmfNote& y) { return key(x) < key(y); };
  std::sort(a.begin(), a.end(), less);
  std::sort(b.begin(), b.end(), less);
  int matches = 0;
  for (size_t i = 0, j = 0; i < a.size() && j < b.size();) {
    if (key(a[i]) == key(b[j])) {
      ++matches, ++i, ++j;
    } else if (less(a[i], b[j])) {
      ++i;
    } else {
      ++j;
    }
  }
  return matches;
}

std::vector<std::string> ComparedPieces() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(VUVOZE_PIECES_DIR))
    if (entry.path().extension() == ".piece" && fs::exists(fs::path(entry.path()).replace_extension(".mid")))
      names.push_back(entry.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

class Reference : public ConvertTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(Reference, PlaysAsLilypondPlaysIt) {
  const fs::path base = fs::path(VUVOZE_PIECES_DIR) / GetParam();
  Piece piece;
  std::string error;
  ASSERT_TRUE(LoadPiece(fs::path(base).replace_extension(".piece").string(), &piece, &error)) << error;
  ASSERT_TRUE(MakeFrom(piece));
  const SmfFile reference = ReadSmf(ReadBytes(fs::path(base).replace_extension(".mid")));
  ASSERT_TRUE(reference.error.empty()) << reference.error;
  const SmfFile ours = Written();
  ASSERT_TRUE(ours.error.empty()) << ours.error;
  const std::vector<SmfNote> want = NotesOf(reference, kReferenceDivision);
  const std::vector<SmfNote> got = NotesOf(ours, kReferenceDivision);
  ASSERT_FALSE(want.empty());
  const int matches = Matches(want, got);
  const double f1 = 2.0 * matches / double(want.size() + got.size());
  EXPECT_EQ(f1, 1.0) << GetParam() << ": " << matches << " of " << want.size() << " notes match";
  EXPECT_EQ(Text(got), Text(want));
}

INSTANTIATE_TEST_SUITE_P(Pieces, Reference, ::testing::ValuesIn(ComparedPieces()),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace vuvoze::test
