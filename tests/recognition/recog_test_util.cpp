/*
 * Turns generated, drawn or loaded images into one-bit recognition pages, runs the geometry stages
 * on them and describes in text how a detected staff table differs from the drawn one. The set-up,
 * run-building and comparison helpers share the page object behind Geo(): its header and units are
 * filled from a bitmap before the run stores are sized, and the comparison takes a tolerance from
 * the unit set there last. The step helpers work on a copy of the program's step table, which
 * itself stays unchanged.
 */
#include "recog_test_util.h"
#include "common/test_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

#include "images/image_files.h"
#include "images/image_ops.h"
#include "platform/gfx/dib.h"
#include "recognition/geometry/page_setup.h"
#include "recognition/geometry/print_weight.h"
#include "recognition/geometry/run_store.h"
#include "store/store_units.h"

namespace vuvoze::test {

// The 8 bytes are the two four-byte palette colours of a one-bit bitmap. The pointer leads into
// dib, so it lasts only while that vector lives and keeps its storage.
const uint8_t* TestPage::pixels() const { return dib.data() + kBitmapInfoHeaderSize + 8; }

TestPage MakeTestPage(const pagegen::PageRecipe& recipe) {
  pagegen::Page page = pagegen::MakePage(recipe);
  return {pagegen::RecognitionDib(*page.image), page.truth};
}

TestPage DrawnPage(int width, int height, const std::function<bool(int, int)>& black) {
  pagegen::PageRecipe r;
  r.width = width;
  r.height = height;
  pagegen::Page p = pagegen::MakePage(r);
  // Pixels are only set, never cleared, and the truth returned is the recipe's: it knows nothing
  // of what is drawn here.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (black(x, y)) SetBit(ImgGetRow(p.image.get(), y), x);
  return {pagegen::RecognitionDib(*p.image), p.truth};
}

TestPage MakeTestPage(const std::string& recipe) { return MakeTestPage(pagegen::ParseRecipe(recipe)); }

TestPage LoadTestPage(const std::string& relativePath) {
  int format = 0;
  ShellPtr shell = LoadImageFile(vuvoze::test::JoinPath(VUVOZE_TEST_DATA_DIR, relativePath), &format);
  // A file that fails to load gives an empty dib; check for that before calling pixels().
  if (!shell || GetListCount(shell.get()) < 1) return {};
  return {pagegen::RecognitionDib(*GetListItem(shell.get(), 0)), {}};
}

TestPage PageAsRecognised(const EngineImage& image) {
  TestPage page{pagegen::RecognitionDib(image), {}};
  // Without a thickened copy the page keeps its thin strokes. The copy must be as long as dib,
  // since that many bytes are read from it.
  if (IsLightPrint(MeasurePrintWeight(page.dib.data())))
    if (const std::unique_ptr<uint8_t[]> thick = ThickenedCopy(page.dib.data()))
      std::copy(thick.get(), thick.get() + page.dib.size(), page.dib.begin());
  return page;
}

std::string WriteUndecodableCopy(const std::string& tiff, const std::string& name) {
  std::ifstream in(tiff, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() <= 8 || bytes.substr(0, 2) != "II") return "";
  uint32_t directory = 0;
  // Bytes 4 to 7 hold the directory's offset, lowest byte first, so the loop starts at byte 7: 10
  // 02 00 00 (hex) gives 0x210, or 528. The cast keeps bytes above 0x7F from turning negative.
  for (int i = 3; i >= 0; --i) directory = directory << 8 | uint8_t(bytes[size_t(4 + i)]);
  if (directory <= 8 || directory >= bytes.size()) return "";
  std::fill(bytes.begin() + 8, bytes.begin() + directory, '\0');
  const std::string path = (std::filesystem::temp_directory_path() / name).string();
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

CRecogPage& Geo() {
  static CRecogPage page;
  return page;
}

namespace {
void FillHeader(const TestPage& page) {
  const BitmapInfoHeader h = ReadBitmapInfoHeader(page.dib.data());
  Geo().SetGeometry(h.biWidth, h.biHeight, h.biXPelsPerMeter);
}
}  // namespace

int SetUpPage(const TestPage& page) {
  FillHeader(page);
  // Geo() lives as long as the program, so buffers of the page before would otherwise still be
  // there.
  Geo().ReleaseBuffers();
  const int result = PageSetUp(Geo(), page.pixels(), 1);
  Geo().m_Messages.ShowAll();
  return result;
}

bool BuildRunsOnly(const TestPage& page) {
  FillHeader(page);
  Geo().ReleaseBuffers();
  const PageImageHeader& p = Geo().m_PageImageHeader;
  return AllocRunStore(&Geo().m_RowRuns, p.imageSize / 2) && AllocRunStore(&Geo().m_ColumnRuns, p.imageSize / 2) &&
         BuildRowRuns(p, page.pixels(), &Geo().m_RowRuns) && BuildColumnRuns(p, page.pixels(), &Geo().m_ColumnRuns);
}

std::string CompareWithTruth(const StavesTable& t, const pagegen::PageTruth& truth, int yTol) {
  std::ostringstream o;
  const int u = Geo().m_nRecogUnit;
  // Past this check the index i is valid in both the table and the truth.
  if (t.staffCount != int(truth.staves.size())) {
    o << "staff count " << t.staffCount << ", drawn " << truth.staves.size() << "\n";
    return o.str();
  }
  for (int i = 0; i < t.staffCount; ++i) {
    const StaveEntry& e = t.entries[i];
    const pagegen::StaffTruth& s = truth.staves[size_t(i)];
    if (std::abs(e.left - s.left) > u) o << "staff " << i << " left " << e.left << ", drawn " << s.left << "\n";
    if (std::abs(e.right - s.right) > u) o << "staff " << i << " right " << e.right << ", drawn " << s.right << "\n";
    for (int k = 0; k < e.sampleCount; ++k)
      for (int l = 0; l < 5; ++l)
        if (std::abs(e.sample[k].y[l] - s.y[l]) > yTol)
          o << "staff " << i << " sample " << k << " line " << l << " y " << e.sample[k].y[l] << ", drawn " << s.y[l]
            << "\n";
  }
  for (auto [first, count] : truth.systems)
    for (int k = first; k < first + count; ++k) {
      // For a system of 3 from staff 2, staff 2 must be joined to the next only, staff 3 both ways
      // and staff 4 to the previous only; a staff alone has neither flag. The masked flags become
      // bool first so that they compare with true whatever bit they use.
      const int flags = t.entries[k].systemFlags;
      const bool prev = flags & kStaffJoinedPrev, next = flags & kStaffJoinedNext;
      if (prev != (k > first) || next != (k < first + count - 1))
        o << "staff " << k << " system flags " << flags << " in a system of " << count << " from " << first << "\n";
    }
  return o.str();
}

StaveEntry DrawnStaff(int top, int spacing, int left, int right) {
  StaveEntry e{};
  e.left = left;
  e.right = right;
  e.spacing = spacing;
  // Samples at both ends with equal heights make a level staff: top 100 and spacing 20 give lines
  // at 100, 120, 140, 160 and 180.
  e.sampleCount = 2;
  e.sample[0].x = left;
  e.sample[1].x = right;
  for (auto& s : e.sample)
    for (int i = 0; i < 5; ++i) s.y[i] = top + spacing * i;
  return e;
}

StavesTable DrawnStaves(const std::vector<int>& tops) {
  StavesTable staves{};
  for (int top : tops) staves.entries[staves.staffCount++] = DrawnStaff(top);
  return staves;
}

bool LoadSymbolTruth(const std::string& relativePath, std::vector<pagegen::SymbolTruth>* symbols) {
  std::ifstream in(vuvoze::test::JoinPath(VUVOZE_TEST_DATA_DIR, relativePath));
  std::stringstream text;
  text << in.rdbuf();
  // Draining rdbuf() sets no state on the stream itself, so this tests that the file opened; an
  // empty file reaches the parser as empty text.
  return in && pagegen::ParseSymbolTruth(text.str(), symbols);
}

std::vector<RecognitionStep> SwappedSteps(std::initializer_list<StepSwap> swaps) {
  std::vector<RecognitionStep> steps(RecognitionSteps().begin(), RecognitionSteps().end());
  for (const auto& [name, run] : swaps) {
    auto at =
        std::find_if(steps.begin(), steps.end(), [&](const RecognitionStep& s) { return s.name == std::string(name); });
    EXPECT_NE(at, steps.end()) << "no step " << name;
    // EXPECT_NE records the failure but does not return, so the end iterator must still be kept
    // from being written through.
    if (at != steps.end()) at->run = run;
  }
  return steps;
}

bool SkipStep(CPageRecognizer&) { return true; }

std::vector<RecognitionStep> StepsWithoutPagePasses(std::initializer_list<StepSwap> more) {
  std::vector<RecognitionStep> steps = SwappedSteps({{"system edges", SkipStep},
                                                     {"stems across staves", SkipStep},
                                                     {"beams", SkipStep},
                                                     {"notes", SkipStep},
                                                     {"head width", SkipStep},
                                                     {"mask", SkipStep},
                                                     {"late recheck", SkipStep},
                                                     {"line symbols", SkipStep}});
  // Applied after the skips, so a caller can put its own function in a skipped step such as
  // "notes", or replace one not skipped, such as "symbols". A name that matches no step changes
  // nothing here.
  for (const auto& [name, run] : more)
    for (RecognitionStep& s : steps)
      if (s.name == std::string(name)) s.run = run;
  return steps;
}

}  // namespace vuvoze::test
