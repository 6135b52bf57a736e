// The grid arithmetic of chord diagrams: the distance between strings estimated from string
// candidates, and fret lines cleaned of ink that is no line and of lines lost.

#include <gtest/gtest.h>

#include <vector>

#include "recognition/classifiers/chord_diagrams.h"

namespace vuvoze {
namespace {

constexpr int kUnit = 4, kSpacing = 20;

std::vector<StringCandidate> StringsAt(std::initializer_list<int> xs) {
  std::vector<StringCandidate> out;
  for (int x : xs) out.push_back({x, 2, 100, 60});
  return out;
}

TEST(ChordDiagramGrids, TheStringPitchIsTheCommonestDistanceBetweenCandidates) {
  const struct {
    const char* what;
    std::vector<StringCandidate> candidates;
    int pitch;
  } cases[] = {
      {"six strings", StringsAt({100, 117, 134, 151, 168, 185}), 17},
      {"a string lost between two", StringsAt({100, 117, 134, 168, 185}), 17},
      {"the scan ends at a gap over two spacings", StringsAt({100, 117, 134, 300, 310, 320, 330}), 17},
      {"a single distance is no pitch", StringsAt({100, 117}), 0},
      {"strings closer than two units", StringsAt({100, 106, 112, 118}), 0},
      {"one candidate", StringsAt({100}), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(EstimateStringPitch(c.candidates, kSpacing, kUnit, 0), c.pitch) << c.what;

  // From a later candidate on, and passing over the discarded ones.
  std::vector<StringCandidate> later = StringsAt({10, 100, 105, 120, 140, 160});
  later[2].discarded = true;
  EXPECT_EQ(EstimateStringPitch(later, kSpacing, kUnit, 1), 20);
}

std::vector<GridLine> LinesAt(std::initializer_list<int> ys) {
  std::vector<GridLine> out;
  for (int y : ys) out.push_back({y, y + 2});
  return out;
}

std::vector<int> Starts(const std::vector<GridLine>& lines) {
  std::vector<int> out;
  for (const GridLine& l : lines) out.push_back(l.start);
  return out;
}

TEST(ChordDiagramGrids, FretLinesAreRegularisedToTheirSpacing) {
  const struct {
    const char* what;
    std::vector<GridLine> lines;
    std::vector<int> kept;
  } cases[] = {
      {"a regular grid", LinesAt({0, 20, 40, 60, 80}), {0, 20, 40, 60, 80}},
      {"a thin first line close to the next", LinesAt({0, 8, 28, 48, 68}), {8, 28, 48, 68}},
      {"a line crowded between two", LinesAt({0, 20, 30, 40, 60, 80}), {0, 20, 40, 60, 80}},
      {"a line lost in a double gap", LinesAt({0, 20, 60, 80}), {0, 20, 40, 60, 80}},
  };
  for (const auto& c : cases) {
    std::vector<GridLine> lines = c.lines;
    RegulariseLines(lines, kUnit);
    EXPECT_EQ(Starts(lines), c.kept) << c.what;
  }
  // A thick first line (a nut) stays however close its middle comes to the next line.
  std::vector<GridLine> nut = {{0, 6}, {9, 11}, {29, 31}, {49, 51}, {69, 71}};
  RegulariseLines(nut, kUnit);
  EXPECT_EQ(nut.size(), 5u);
}

}  // namespace
}  // namespace vuvoze
