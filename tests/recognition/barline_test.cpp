// Barlines from page to score: generated pages of every barline kind at three resolutions,
// the engraved pages, the score written from a page against its reviewed dump, and what a
// page that fails while its layout is written leaves behind.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "common/test_env.h"
#include "images/image_files.h"
#include "pagegen/pagegen.h"
#include "pagegen/print_recipe.h"
#include "platform/core/memory.h"
#include "platform/core/progress.h"
#include "recog_test_util.h"
#include "recognition/driver/page_recognizer.h"
#include "recognition/driver/recognition_steps.h"
#include "recognition/driver/recognize_page.h"
#include "recognition/geometry/loc_exc.h"
#include "recognition/geometry/page_buffers.h"
#include "recognition/geometry/page_setup.h"
#include "recognition/geometry/score_barlines.h"
#include "score_dump.h"
#include "store/record_tags.h"
#include "store/store.h"

namespace vuvoze::test {
namespace {

using pagegen::BarKind;

int CodeOf(BarKind kind) {
  switch (kind) {
    case BarKind::kSingle:
    case BarKind::kStart:
      return kBarlineSingle;
    case BarKind::kDouble:
      return kBarlineDouble;
    case BarKind::kFinal:
      return kBarlineEnding;
    case BarKind::kRepeatStart:
      return kBarlineLeftRepeat;
    case BarKind::kRepeatEnd:
      return kBarlineRightRepeat;
    case BarKind::kRepeatBoth:
      return kBarlineDoubleRepeat;
  }
  return 0;
}

// A barline record as written: page columns and type code.
struct Written {
  int left, right, code;
};

class BarlinePageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    store = CreateScoreStore();
    ASSERT_NE(store, nullptr);
    header = InitScoreStore(store);
    ASSERT_NE(header, nullptr);
    ASSERT_TRUE(InsertPart(store, header, 0, "Part", "P"));
    BeginProgress(0, true);
  }
  void TearDown() override {
    MemFailAfter(-1);
    EndProgress();
    Geo().ReleaseBuffers();
    DestroyScoreStore(store);
  }
  // The page recognised and written with its staves and barlines only: no symbol is looked
  // for (classifiers that find nothing, no page passes).
  int Recognize(const TestPage& page) { return Recognize(page, steps); }
  int Recognize(const TestPage& page, const std::vector<RecognitionStep>& with) {
    RecognitionJob job{};
    std::strcpy(job.imagePath, "page.tif");
    job.imageNumber = 1;
    job.pDibHeader = page.dib.data();
    CPageRecognizer recognizer({&noClassifiers, nullptr});
    recognizer.SetSteps(with);
    int recognised = RecognizePageImage(recognizer, job);
    recognizer.m_Page.m_Messages.ShowAll();
    if (recognised) recognised = WriteRecognizedPage(recognizer, store, header, nullptr);
    return recognised;
  }
  // Pages of the part so far (row 3 walks; row 0 stays where the next page goes after it).
  int Pages() {
    LeaveToHeader(header, 3);
    GoToPart(header, 3, 0);
    const int n = GetPageCount(header, 3);
    LeaveToHeader(header, 3);
    return n;
  }
  // The barline records of every staff of page `page` from the top, and the staff-list
  // grouping flags of the staves.
  void ReadPage(int page, std::vector<std::vector<Written>>* bars, std::vector<int>* groups) {
    LeaveToHeader(header, 3);
    ASSERT_TRUE(GoToPart(header, 3, 0));
    ASSERT_TRUE(GoToPage(header, 3, page));
    for (int s = 0; GoToSystem(header, 3, s); ++s) {
      const StaffList* list = GetOwnStaffList(header, 3);
      for (int i = 0; GoToStaff(header, 3, i); ++i) {
        const Rect16 rc = GetStoreCursor(header, 3)->m_pStaff->m_rcStaff;
        std::vector<Written> staff;
        for (SymbolRecord* r = FirstRecord(header, 3); r; r = NextRecord(header, 3))
          if (r->m_dwTag == kTagBarline)
            staff.push_back({rc.left + r->m_rcBounds.left, rc.left + r->m_rcBounds.right, RecU8(r, 22)});
        bars->push_back(staff);
        groups->push_back(list && i < list->Count() ? list->m_aEntry[i].m_wGroups : -1);
      }
      LeaveStaff(header, 3);
    }
    LeaveToHeader(header, 3);
  }

  ScriptedUi ui;
  IStaffSymbolClassifiers noClassifiers;
  std::vector<RecognitionStep> steps = StepsWithoutPagePasses();
  ScopedUserInterface scoped{ui};
  CScoreStore* store = nullptr;
  ScoreHeader* header = nullptr;
};

// Every barline of the truth found on every staff it spans, with its code, and nothing else:
// an empty string, or what differs. A record matches a drawn barline when it overlaps the
// barline's strokes grown by two units (records are widened and lined up by a few pixels).
std::string CompareBarlines(const std::vector<std::vector<Written>>& written, const pagegen::PageTruth& truth, int u) {
  std::ostringstream o;
  std::vector<std::vector<const pagegen::BarTruth*>> drawn(written.size());
  for (const pagegen::BarTruth& b : truth.bars)
    for (int s = b.firstStaff; s < b.firstStaff + b.staves; ++s)
      if (s < int(drawn.size())) drawn[size_t(s)].push_back(&b);
  if (written.size() != truth.staves.size())
    o << "staves written " << written.size() << ", drawn " << truth.staves.size() << "\n";
  for (size_t s = 0; s < written.size(); ++s) {
    std::vector<bool> used(written[s].size());
    for (const pagegen::BarTruth* b : drawn[s]) {
      int hit = -1;
      for (size_t k = 0; k < written[s].size() && hit < 0; ++k)
        if (!used[k] && written[s][k].right > b->left - 2 * u && written[s][k].left < b->right + 2 * u) hit = int(k);
      if (hit < 0) {
        o << "staff " << s << ": " << pagegen::BarKindName(b->kind) << " at " << b->left << " not found\n";
        continue;
      }
      used[size_t(hit)] = true;
      if (written[s][size_t(hit)].code != CodeOf(b->kind))
        o << "staff " << s << ": " << pagegen::BarKindName(b->kind) << " at " << b->left << " written with code "
          << written[s][size_t(hit)].code << "\n";
    }
    for (size_t k = 0; k < written[s].size(); ++k)
      if (!used[k])
        o << "staff " << s << ": extra barline " << written[s][k].left << ".." << written[s][k].right << " code "
          << written[s][k].code << "\n";
  }
  return o.str();
}

// Generated pages of every barline kind, drawn through the gaps of their systems or per
// staff, with notes and with stems that reach into the staves from notes beyond them, at
// three resolutions: every barline written with its code on every staff it spans, nothing
// where only stems touch a staff, and the staff lists grouping barlines through the gaps
// (0x1 member, 0x2 first, 0x4 last), brackets (0x10 ...) and braces (0x100 ...).
TEST_F(BarlinePageTest, GeneratedPagesHaveEveryBarlineWithItsKind) {
  struct Case {
    const char* recipe;
    std::vector<int> groups;  // staff-list grouping flags of the staves, from the top
    bool written = true;      // false: no barline is written at all
  } cases[] = {
      {"systems=1n,1n bars=d,rs,re,rb,f measures=5 notes=3 stems=4", {0x006, 0x006}},
      {"systems=2b,2b bars=s,rs,re,f measures=4 notes=2 stems=4", {0x303, 0x505, 0x303, 0x505}},
      {"systems=4k bars=d,rb,s,f measures=4 notes=2 stems=2", {0x036, 0x016, 0x016, 0x056}},
      {"systems=4kt bars=rs,d,re,f measures=4 notes=2", {0x033, 0x011, 0x011, 0x055}},
      {"systems=2bs,3l bars=re,rs,s measures=3 notes=2 stems=2", {0x306, 0x506, 0x003, 0x001, 0x005}},
      // Only stems touch the staves. A system's start bar alone is written neither (its
      // staves need another bar), and without bars the grand staff is not joined through.
      {"systems=1n,2b,4k measures=0 notes=5 stems=6", {0x006, 0x306, 0x506, 0x036, 0x016, 0x016, 0x056}, false},
  };
  for (int dpi : {200, 300, 600})
    for (const Case& c : cases) {
      const std::string recipe = "dpi=" + std::to_string(dpi) + " " + c.recipe;
      SCOPED_TRACE(recipe);
      const int page = Pages();
      TestPage p = MakeTestPage(recipe);
      if (!c.written) p.truth.bars.clear();
      ui.Clear();
      ASSERT_EQ(Recognize(p), 1);
      EXPECT_TRUE(ui.Texts().empty());
      std::vector<std::vector<Written>> bars;
      std::vector<int> groups;
      ReadPage(page, &bars, &groups);
      EXPECT_EQ(CompareBarlines(bars, p.truth, dpi / 64), "");
      EXPECT_EQ(groups, c.groups);
    }
}

// The pages engraved by lilypond (engraved/engrave.sh; their barlines come from the same
// engraving): every barline found with its kind, and none extra; the piano's grand staves
// braced with their barlines through the gap, the choir bracketed with barlines per staff.
TEST_F(BarlinePageTest, EngravedPagesHaveEveryBarlineAndNoneExtra) {
  struct Case {
    const char* name;
    std::vector<int> groups;  // of the first system
  } cases[] = {
      {"melody", {0x006}},
      {"piano", {0x303, 0x505}},
      {"choir", {0x036, 0x016, 0x016, 0x056}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TestPage page = LoadTestPage(std::string("engraved/") + c.name + ".tif");
    ASSERT_FALSE(page.dib.empty());
    std::ifstream in(vuvoze::test::JoinPath(VUVOZE_TEST_DATA_DIR, std::string("engraved/") + c.name + ".txt"));
    std::stringstream text;
    text << in.rdbuf();
    pagegen::PageTruth truth;
    ASSERT_TRUE(pagegen::ParseTruth(text.str(), &truth));
    ASSERT_FALSE(truth.bars.empty());
    for (auto [first, count] : truth.systems)
      for (int k = 0; k < count; ++k) truth.staves.emplace_back();
    const int pageIndex = Pages();
    ui.Clear();
    ASSERT_EQ(Recognize(page), 1);
    EXPECT_TRUE(ui.Texts().empty());
    std::vector<std::vector<Written>> bars;
    std::vector<int> groups;
    ReadPage(pageIndex, &bars, &groups);
    EXPECT_EQ(CompareBarlines(bars, truth, 4), "");
    groups.resize(c.groups.size());
    EXPECT_EQ(groups, c.groups);
  }
}

// Specks of a worn page beside a bar are paper to the measure of its sides. The engraver's page
// of time signatures (time_keys_3), ninth system: its third bar (before five flats and 6/4) has
// two specks a pixel or two left of its upper half in the speckled print, which made that side
// as dark as the bar's own stroke: the bar was refused as not clear of its sides, the key and
// time signature after it were never looked for, and every later note of the page was re-timed.
// The bar is found in the clean, thinner and speckled print alike.
TEST_F(BarlinePageTest, ASpeckBesideABarIsPaperToItsSides) {
  constexpr size_t kSpeckledBarStaff = 8;
  constexpr int kSpeckledBarLeft = 1586, kSpeckledBarRight = 1591;  // the bar's stroke on the page
  constexpr int kSpeckledBarSlack = 8;  // a record is lined up within two units (pixels at 300 dpi)
  int format = 0;
  const ShellPtr shell =
      LoadImageFile(vuvoze::test::JoinPath(VUVOZE_TEST_DATA_DIR, "engraved/time_keys_3.tif"), &format);
  ASSERT_TRUE(shell && GetListCount(shell.get()) == 1);
  for (const char* variant : {"clean", "thinner", "speckled"}) {
    SCOPED_TRACE(variant);
    const ImagePtr printed = pagegen::PrintVariant(*GetListItem(shell.get(), 0), variant);
    ASSERT_NE(printed, nullptr);
    const int pageIndex = Pages();
    ASSERT_EQ(Recognize(TestPage{pagegen::RecognitionDib(*printed), {}}), 1);
    std::vector<std::vector<Written>> bars;
    std::vector<int> groups;
    ReadPage(pageIndex, &bars, &groups);
    ASSERT_GT(bars.size(), kSpeckledBarStaff);
    std::string found;
    bool barFound = false;
    for (const Written& w : bars[kSpeckledBarStaff]) {
      found += " " + std::to_string(w.left) + "-" + std::to_string(w.right);
      barFound = barFound ||
                 (w.left < kSpeckledBarRight + kSpeckledBarSlack && w.right > kSpeckledBarLeft - kSpeckledBarSlack);
    }
    EXPECT_TRUE(barFound) << "bars of the ninth system at" << found;
  }
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The score written from one page (a braced grand staff, a bracketed four-staff system and a
// lone staff, with every barline kind): templates, margins, systems and their staff lists,
// staff blocks and barline records, against the reviewed dump beside this test. When the
// writing changes on purpose, review the new dump this test prints and replace the file.
TEST_F(BarlinePageTest, WrittenScoreMatchesItsReviewedDump) {
  const TestPage page = MakeTestPage("dpi=300 systems=2b,4k,1n bars=d,rs,re,rb,f measures=5 notes=2");
  ASSERT_EQ(Recognize(page), 1);
  const std::string dump = DumpScorePage(header, 0, 0);
  EXPECT_EQ(dump, ReadFile(vuvoze::test::JoinPath(VUVOZE_TEST_DATA_DIR, "dumps/written_page.txt"))) << dump;
}

// Running out of memory at any point while the page is set up and written: the page fails
// with a message saying why, and the score is as it was (no new page, the stave templates as
// before). The first run that succeeds writes the page.
TEST_F(BarlinePageTest, OutOfMemoryAnywhereLeavesTheScoreAsItWas) {
  const TestPage page = MakeTestPage("dpi=200 systems=2b,4k measures=3 bars=rs,re");
  const StaveTemplateTable templatesBefore = *GetStaveTemplates(header);
  int failures = 0;
  for (long n = 0;; ++n) {
    ui.Clear();
    MemFailAfter(n);
    const int result = Recognize(page);
    MemFailAfter(-1);
    if (result == 1) break;
    ++failures;
    SCOPED_TRACE("allocation " + std::to_string(n));
    EXPECT_FALSE(ui.Texts().empty());
    EXPECT_EQ(Pages(), 0);
    EXPECT_EQ(GetStaveTemplates(header)->Differs(templatesBefore), 0);
    ASSERT_LT(n, 5000);
  }
  EXPECT_GT(failures, 5);
  EXPECT_EQ(GetSystemCount(header, 0), 2);
}

// An exception that leaves the writing of the symbols fails the page with its reason, and the
// page with its systems and the templates they added is taken back.
TEST_F(BarlinePageTest, RecognitionExceptionFailsThePageWithItsReason) {
  const std::vector<RecognitionStep> throwing = StepsWithoutPagePasses(
      {{"symbols", [](CPageRecognizer&) -> bool { throw CLocExc_BadNumStem(300); }}});
  const int templatesBefore = GetStaveTemplates(header)->Count();
  EXPECT_EQ(Recognize(MakeTestPage("dpi=300 systems=2b"), throwing), 0);
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_NE(ui.Messages()[0].text.find("CLocExc_BadNumStem(300)"), std::string::npos);
  EXPECT_EQ(Pages(), 0);
  EXPECT_EQ(GetStaveTemplates(header)->Count(), templatesBefore);
}

}  // namespace
}  // namespace vuvoze::test
