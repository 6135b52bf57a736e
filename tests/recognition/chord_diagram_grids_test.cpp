// The grid arithmetic of chord diagrams: the distance between strings estimated from string
// candidates, and fret lines cleaned of ink that is no line and of lines lost; and small
// drawn diagrams over a staff, found and read.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "recog_test_util.h"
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

  // Ink above and below the strings (a chord name, stems under the grid) is passed over.
  std::vector<StringCandidate> strayInk = StringsAt({100, 106, 114, 117, 125, 134, 142, 151});
  for (size_t k : {1, 2, 4, 6}) strayInk[k].top = k % 2 ? 10 : 170;
  EXPECT_EQ(EstimateStringPitch(strayInk, kSpacing, kUnit, 0), 17);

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

// A chord diagram as printed over a staff: strings `pitch` apart and fret lines `fret` apart,
// all `stroke` thick, dots of radius `dot` in the middle of their fret spaces, and further
// boxes of ink (in the grid's own coordinates, from its top-left corner); the whole turned by
// `degrees` about that corner, as a page lies turned in a scanner.
struct DrawnGrid {
  int strings = 6, lines = 5;
  int pitch = 17, fret = 20, stroke = 2, dot = 6;
  double degrees = 0;
  std::vector<int> frets;                // the fret of each string's dot (0: none), from the first string
  std::vector<std::array<int, 4>> more;  // left, top, right, bottom
  int speck = 0;  // when not 0: the strings and fret lines faded away but for specks this wide where they cross
  int nut = 0;    // when not 0: the top line this thick, growing upward, and never faded
  int Width() const { return (strings - 1) * pitch + stroke; }
  int Height() const { return (lines - 1) * fret + stroke; }
  bool Black(int u, int v) const {
    if (nut > 0 && u >= 0 && u < Width() && v >= stroke - nut && v < stroke) return true;
    if (speck > 0) {
      const int lo = (stroke - speck) / 2, su = u - lo, sv = v - lo;
      if (su >= 0 && sv >= 0 && su < Width() + speck && sv < Height() + speck && su % pitch < speck &&
          sv % fret < speck && su / pitch < strings && sv / fret < lines)
        return true;
    } else if (u >= 0 && u < Width() && v >= 0 && v < Height()) {
      if (u % pitch < stroke || v % fret < stroke) return true;
    }
    for (size_t s = 0; s < frets.size(); ++s) {
      if (frets[s] <= 0) continue;
      const double cx = int(s) * pitch + (stroke - 1) / 2.0, cy = (frets[s] - 1) * fret + (fret + stroke - 1) / 2.0;
      if ((u - cx) * (u - cx) + (v - cy) * (v - cy) <= dot * dot) return true;
    }
    for (const auto& b : more)
      if (u >= b[0] && u < b[2] && v >= b[1] && v < b[3]) return true;
    return false;
  }
};

// The grid's top-left corner on the page, the staff's spacing and how far under the grid the
// staff starts.
constexpr int kGridLeft = 60, kGridTop = 70, kStaffSpacing = 20, kStaffBelow = 60;

// Draws the grid over a staff (whose lines the search does not look at) and seeks diagrams of
// `strings` strings above the staff.
std::vector<ChordDiagramFind> FindDrawnDiagrams(const DrawnGrid& g, int strings, int previousBottom = 0,
                                                int below = kStaffBelow) {
  const int staffTop = kGridTop + g.Height() + below, width = kGridLeft + g.Width() + 120;
  const double a = g.degrees * M_PI / 180, c = std::cos(a), s = std::sin(a);
  const test::TestPage page = test::DrawnPage(width, staffTop + 6 * kStaffSpacing, [&](int x, int y) {
    const double dx = x - kGridLeft, dy = y - kGridTop;
    return g.Black(int(std::lround(dx * c + dy * s)), int(std::lround(dy * c - dx * s)));
  });
  EXPECT_TRUE(test::BuildRunsOnly(page));
  DiagramStaff st;
  st.left = 20;
  st.right = width - 20;
  st.topLeft = st.topRight = staffTop;
  st.secondLine = staffTop + kStaffSpacing;
  st.staffHeight = 4 * kStaffSpacing;
  st.spacing = kStaffSpacing;
  st.unit = test::Geo().m_nRecogUnit;
  st.strings = strings;
  st.regionTop = previousBottom;
  return FindChordDiagrams(test::Geo(), st);
}

// The words a diagram of the grid's dots carries, with open strings where there is no dot;
// the test grids have no rings: an unmarked string reads 0.
std::vector<uint16_t> DotWords(const DrawnGrid& g) {
  std::vector<uint16_t> out;
  for (int s = 0; s < g.strings; ++s) {
    const int f = s < int(g.frets.size()) ? g.frets[size_t(s)] : 0;
    out.push_back(f > 0 ? uint16_t(kDiagramMarker | f) : 0);
  }
  return out;
}

std::vector<uint16_t> WordsOf(const ChordDiagramFind& d) { return {d.words, d.words + d.strings}; }

TEST(ChordDiagramGrids, DrawnGridsAreFoundAndRead) {
  DrawnGrid upright;
  upright.frets = {0, 3, 2, 0, 1, 0};
  DrawnGrid turned = upright;
  turned.lines = 6;
  turned.degrees = 1;
  // Ink between the third and the fourth string over their upper half: the two strings are
  // one run of the band's columns.
  DrawnGrid blotted = upright;
  blotted.lines = 6;
  blotted.frets = {0, 4, 0, 0, 5, 0};
  blotted.more = {{2 * blotted.pitch + blotted.stroke, 0, 3 * blotted.pitch, 50}};
  // Large dots on thin strings, and a speck on the first string three times as wide as the
  // string but half as wide as a dot.
  DrawnGrid specked = upright;
  specked.dot = 7;
  specked.frets = {0, 1, 2, 2, 3, 0};
  specked.more = {{-2, 28, 4, 31}};
  // A stroke of a grid's height one pitch right of the last string, the fret lines not
  // reaching it (a stem beside the grid).
  DrawnGrid stem = upright;
  stem.more = {{6 * stem.pitch, 0, 6 * stem.pitch + stem.stroke, stem.Height()}};
  // Notes under the grid reaching up into the band: a stem with its flag touching the third
  // string's columns, and a stem three columns left of the fourth string.
  DrawnGrid stems = upright;
  const int under = stems.Height();
  stems.more = {{2 * stems.pitch - 8, under + 12, 2 * stems.pitch, under + 60},
                {3 * stems.pitch - 3, under + 20, 3 * stems.pitch - 2, under + 60}};
  // A tall letter of a chord name over the grid, a pitch and a half left of the first string.
  DrawnGrid named = upright;
  named.more = {{-26, -65, -24, -15}};
  // A cross over the first string (a muted string) whose lower arm meets a glyph left of the
  // grid at one corner.
  DrawnGrid muted = upright;
  for (int d = -5; d <= 5; ++d) {
    muted.more.push_back({d, -13 + d, d + 2, -12 + d});
    muted.more.push_back({-d, -13 + d, 2 - d, -12 + d});
  }
  muted.more.push_back({-12, -7, -5, 3});
  std::vector<uint16_t> mutedWords = DotWords(muted);
  mutedWords[0] = kDiagramMuted;
  // Printed so thin that the strings and fret lines are gone but for the specks where they
  // cross, with the dots whole.
  DrawnGrid faded = upright;
  faded.speck = 4;
  // The same with a thick top line, which stays, and dots so large that they swallow the
  // specks next to them.
  DrawnGrid fadedNut = faded;
  fadedNut.lines = 4;
  fadedNut.nut = 5;
  fadedNut.dot = 8;
  fadedNut.frets = {0, 2, 3, 1, 0, 2};
  // Large dots in the fret spaces above and below the third line swallow all its specks but
  // the fifth string's: a row lost between rows found, which the grid keeps.
  DrawnGrid fadedRowLost = faded;
  fadedRowLost.dot = 8;
  fadedRowLost.frets = {2, 3, 2, 3, 0, 3};
  // Faded marks over a faded grid: of a ring over the first and the last string its top and
  // bottom arcs, meeting at corners only; of a cross over the fourth string the speck where
  // its strokes cross; of a barre bracket from the second to the fifth string the two corners
  // where its bar turns down into its hooks.
  DrawnGrid fadedMarks = faded;
  fadedMarks.frets = {0, 1, 2, 0, 1, 0};
  for (int s : {0, 5}) {
    const int u = s * fadedMarks.pitch - 4, v = -14;
    const int arcs[][3] = {{0, 3, 6}, {1, 1, 3}, {1, 6, 8}, {2, 0, 1}, {2, 8, 9}, {3, 0, 1}, {3, 8, 9}};
    for (const auto& a : arcs) {
      fadedMarks.more.push_back({u + a[1], v + a[0], u + a[2], v + a[0] + 1});
      fadedMarks.more.push_back({u + a[1], v + 10 - a[0], u + a[2], v + 11 - a[0]});
    }
  }
  fadedMarks.more.push_back({3 * fadedMarks.pitch, -10, 3 * fadedMarks.pitch + 2, -9});
  const int barreLeft = fadedMarks.pitch, barreRight = 4 * fadedMarks.pitch + 2;
  fadedMarks.more.push_back({barreLeft, -25, barreLeft + 2, -24});
  fadedMarks.more.push_back({barreLeft, -24, barreLeft + 1, -23});
  fadedMarks.more.push_back({barreRight - 2, -25, barreRight, -24});
  fadedMarks.more.push_back({barreRight - 1, -24, barreRight, -23});
  const std::vector<uint16_t> fadedMarkWords = {
      kDiagramMarker,
      uint16_t(kDiagramMarker | 1 | kDiagramBarre | (4 << kDiagramBarreEndShift)),
      uint16_t(kDiagramMarker | 2),
      kDiagramMuted,
      uint16_t(kDiagramMarker | 1),
      kDiagramMarker};
  // Over a faded grid, specks that are no faded marks: a speck between two strings, a flat
  // speck over each end of where a bracket would stand (no corners turning down), and a bar
  // wider than a speck over a string with nothing round its middle.
  DrawnGrid fadedStray = faded;
  fadedStray.more = {{fadedStray.pitch + 5, -10, fadedStray.pitch + 7, -9},
                     {fadedStray.pitch, -25, fadedStray.pitch + 2, -24},
                     {4 * fadedStray.pitch, -25, 4 * fadedStray.pitch + 2, -24},
                     {3 * fadedStray.pitch - 5, -9, 3 * fadedStray.pitch + 6, -8}};
  // Crosses over the first and the fourth string faded to specks shaped like a bracket's
  // corners, one turning right and down, the other left and down: two muted strings, no barre.
  DrawnGrid fadedCorners = faded;
  for (int s : {0, 3}) {
    const int u = s * fadedCorners.pitch, inner = s == 0 ? u : u + 1;
    fadedCorners.more.push_back({u, -10, u + 2, -9});
    fadedCorners.more.push_back({inner, -9, inner + 1, -8});
  }
  std::vector<uint16_t> fadedCornerWords = DotWords(fadedCorners);
  fadedCornerWords[0] = fadedCornerWords[3] = kDiagramMuted;
  const struct {
    const char* what;
    DrawnGrid grid;
    std::vector<uint16_t> words = {};  // when not the grid's dots alone
    int raised = 0;                    // rows the diagram's rectangle reaches over the grid: its marks
  } cases[] = {
      {"upright", upright},
      {"faded but for the crossings", faded},
      {"faded but for the crossings and a thick top line", fadedNut, {}, 3},
      {"faded rings, cross and barre bracket over a faded grid", fadedMarks, fadedMarkWords, 25},
      {"specks over a faded grid that are no marks", fadedStray},
      {"a faded grid's row swallowed by dots but for one speck", fadedRowLost},
      {"faded crosses shaped like a bracket's corners", fadedCorners, fadedCornerWords, 10},
      {"a muted string's cross touching a glyph at a corner", muted, mutedWords, 18},
      {"stems under the grid", stems},
      {"a chord name's letter over the grid", named},
      // A turned string steps sideways from column to column, so that none of its columns
      // holds it whole: the string is the rows inked in any of them.
      {"turned by a degree", turned},
      {"two strings joined by a blot", blotted},
      {"a speck on a thin string among large dots", specked},
      {"a stem one pitch beside the last string", stem},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<ChordDiagramFind> found = FindDrawnDiagrams(c.grid, c.grid.strings);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].strings, c.grid.strings);
    EXPECT_EQ(found[0].lines, c.grid.lines);
    EXPECT_EQ(WordsOf(found[0]), c.words.empty() ? DotWords(c.grid) : c.words);
    EXPECT_NEAR(found[0].rect.left, kGridLeft, 2);
    EXPECT_NEAR(found[0].rect.top, kGridTop - c.raised, 2);
    EXPECT_NEAR(found[0].rect.right, kGridLeft + c.grid.Width(), 2);
  }
}

// Diagrams are sought in a band two staff heights tall over the staff, never above the
// previous staff's bottom line: a grid reaching over that line, or standing higher, is not
// this staff's.
TEST(ChordDiagramGrids, TheSearchEndsAtThePreviousStaffAndTwoStaffHeightsUp) {
  DrawnGrid g;
  g.frets = {0, 3, 2, 0, 1, 0};
  const int staffHeight = 4 * kStaffSpacing;
  EXPECT_EQ(FindDrawnDiagrams(g, 6).size(), 1u);
  EXPECT_EQ(FindDrawnDiagrams(g, 6, kGridTop - 5).size(), 1u) << "the previous staff just above";
  EXPECT_EQ(FindDrawnDiagrams(g, 6, kGridTop + g.Height() / 2).size(), 0u) << "its line through the grid";
  EXPECT_EQ(FindDrawnDiagrams(g, 6, 0, 2 * staffHeight).size(), 0u) << "two staff heights over the staff";
}

// A grid is read with the number of strings sought and with four fret lines or more; a grid
// of more strings than sought is no grid of fewer.
TEST(ChordDiagramGrids, OnlyGridsOfTheStringsSoughtAreRead) {
  auto grid = [](int strings, int lines) {
    DrawnGrid g;
    g.strings = strings;
    g.lines = lines;
    return g;
  };
  const struct {
    const char* what;
    DrawnGrid grid;
    int sought;
    size_t found;
  } cases[] = {
      {"four fret lines", grid(6, 4), 6, 1},
      {"three fret lines", grid(6, 3), 6, 0},
      {"four strings", grid(4, 5), 4, 1},
      {"six strings sought as four", grid(6, 5), 4, 0},
      {"seven strings sought as six", grid(7, 5), 6, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(FindDrawnDiagrams(c.grid, c.sought).size(), c.found) << c.what;
}

}  // namespace
}  // namespace vuvoze
