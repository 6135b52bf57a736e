#pragma once
// Helpers of the recognition tests: pages from the generator set up as recognition takes
// them, a scripted user interface for the messages, and comparisons with the truth.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "pagegen/pagegen.h"
#include "pagegen/symbol_page.h"
#include "platform/core/ui_recorder.h"
#include "recognition/driver/recognition_steps.h"
#include "recognition/geometry/recog_page.h"
#include "recognition/geometry/staff_tables.h"

namespace vuvoze::test {

// A recognition DIB and the truth of its page.
struct TestPage {
  std::vector<uint8_t> dib;
  pagegen::PageTruth truth;
  const uint8_t* pixels() const;  // the first stored (bottom) row
};
TestPage MakeTestPage(const std::string& recipe);
TestPage MakeTestPage(const pagegen::PageRecipe& recipe);
// A 300 dpi page of width x height whose pixel (x, y) is black where black(x, y).
TestPage DrawnPage(int width, int height, const std::function<bool(int, int)>& black);
// The first page of an image file beside the tests (the truth stays empty).
TestPage LoadTestPage(const std::string& relativePath);
// A page image as recognition reads it: light print (lines a pixel thick) from a copy whose
// strokes are thickened, as the recognizer thickens it (the truth stays empty).
TestPage PageAsRecognised(const EngineImage& image);

// A copy (in the test's folder, under `name`) of a one-page little-endian TIFF file whose coded
// rows, everything between the file's header and its page directory, are made invalid: the
// file opens and counts its page, which then fails to decode. Its path; "" when the file is
// not such a file.
std::string WriteUndecodableCopy(const std::string& tiff, const std::string& name);

// The symbol truth file beside the tests; false when it cannot be read or parsed.
bool LoadSymbolTruth(const std::string& relativePath, std::vector<pagegen::SymbolTruth>* symbols);

// A staff of five lines `spacing` apart from x left to right, the top one at `top` (the staff
// table's entry; draw the lines apart when the page needs them).
StaveEntry DrawnStaff(int top, int spacing = 20, int left = 20, int right = 380);
// A staff table of those staves, in order.
StavesTable DrawnStaves(const std::vector<int>& tops);

// The page whose geometry the tests of one executable build and look at.
CRecogPage& Geo();

// Sets the units and the page header of Geo() from the DIB and runs PageSetUp; its result.
// The page's messages are shown then, as the page's turn shows them.
int SetUpPage(const TestPage& page);
// Fills the page header and units and builds only the run stores.
bool BuildRunsOnly(const TestPage& page);

// What a detected staff table says about the page, against its truth: an empty string when
// the staff count is exact, every line's y at every sample within `yTolerance` of the truth,
// the ends within one unit and the systems grouped as drawn; otherwise what differs.
// The program's recognition steps with those named swapped for the functions given (a test's
// fakes); a name the table lacks fails the test.
using StepSwap = std::pair<const char*, bool (*)(CPageRecognizer&)>;
std::vector<RecognitionStep> SwappedSteps(std::initializer_list<StepSwap> swaps);
// A step that does nothing.
bool SkipStep(CPageRecognizer& page);
// The page passes of the table (every step from the system edges to the line symbols), as a
// swap list that skips them all: the classifiers' findings as they are.
std::vector<RecognitionStep> StepsWithoutPagePasses(std::initializer_list<StepSwap> more = {});

std::string CompareWithTruth(const StavesTable& table, const pagegen::PageTruth& truth, int yTolerance = 1);

}  // namespace vuvoze::test
