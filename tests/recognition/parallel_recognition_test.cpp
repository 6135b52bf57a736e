// Pages recognised at once: the score a book of pages makes is the same whatever the number of
// pages recognised at once, and two scores made at once in two threads are the scores made one
// after the other. Scores are compared byte for byte as VEZ files hold them.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "images/image_files.h"
#include "midi/drum_tracks.h"
#include "pagegen/pagegen.h"
#include "platform/core/ui_recorder.h"
#include "recognition/driver/batch_recognition.h"
#include "recognition/driver/file_page_list.h"
#include "scorecontext/score_context.h"
#include "scorefile/vez_file.h"
#include "store/store.h"

namespace vuvoze::test {
namespace {

namespace fs = std::filesystem;

// Ten small pages of every kind of system, notes and barlines, at two resolutions, written
// once for the whole executable.
const std::vector<std::string>& TenPages() {
  static const std::vector<std::string> files = [] {
    const char* const recipes[] = {
        "dpi=300 width=1200 height=1100 systems=2b,2b notes=4 measures=2 speckles=40",
        "dpi=200 width=900 height=800 systems=1n,1n notes=3 measures=3 bars=d,f",
        "dpi=300 width=1200 height=1300 systems=3k notes=4 measures=2 bars=rs,re seed=3",
        "dpi=300 width=1200 height=900 systems=1n,2b notes=2 stems=2 measures=2 seed=4",
        "dpi=200 width=900 height=700 systems=2b notes=4 measures=2 bars=s,rb seed=5",
        "dpi=300 width=1200 height=1100 systems=2bs notes=3 measures=3 seed=6 speckles=60",
        "dpi=300 width=1200 height=1000 systems=1n,1n,1n notes=3 measures=2 seed=7",
        "dpi=200 width=900 height=900 systems=2b,1n notes=2 measures=2 bars=d seed=8",
        "dpi=300 width=1200 height=1200 systems=4k notes=2 measures=2 seed=9",
        "dpi=300 width=1200 height=1000 systems=2b,2b notes=5 measures=2 bars=re,f seed=10",
    };
    std::vector<std::string> out;
    const fs::path dir = fs::temp_directory_path() / "vuvoze_parallel_pages";
    fs::create_directories(dir);
    int i = 0;
    for (const char* recipe : recipes) {
      const pagegen::Page page = pagegen::MakePage(pagegen::ParseRecipe(recipe));
      const fs::path path = dir / ("page" + std::to_string(i++) + ".tif");
      EXPECT_EQ(SaveImageFile(path, page.image.get(), kFormatTiffG4), 0) << recipe;
      out.push_back(path.string());
    }
    return out;
  }();
  return files;
}

// The pages recognised into a new score of one part, `jobs` at once; the score as a VEZ file
// holds it (empty when the recognition or the encoding failed).
std::string RecognisedScore(const std::vector<std::string>& files, int jobs) {
  CScoreStore* store = CreateScoreStore();
  if (!store) return {};
  std::string bytes;
  {
    ScoreHeader* header = InitScoreStore(store);
    CScoreContext context(store, header);
    CFilePageList pages("Book", files);
    if (RecognizeFilesIntoParts(store, pages, &context, jobs) == int(files.size())) {
      DrumTrackList drums;
      if (!EncodeVEZ(context, drums, bytes)) bytes.clear();
    }
  }
  DestroyScoreStore(store);
  return bytes;
}

class ParallelRecognition : public ::testing::Test {
 protected:
  ScriptedUi ui;
  ScopedUserInterface scoped{ui};
};

TEST_F(ParallelRecognition, TenPagesGiveTheSameScoreWithOneJobAndWithEight) {
  const std::string one = RecognisedScore(TenPages(), 1);
  ASSERT_FALSE(one.empty());
  const std::string eight = RecognisedScore(TenPages(), 8);
  ASSERT_FALSE(eight.empty());
  EXPECT_TRUE(one == eight) << "the score differs with eight pages at once";
  EXPECT_TRUE(ui.Messages().empty()) << ui.Messages()[0].text;
}

// Two books of one page each, of different resolutions, recognised at once on two threads
// into two scores of their own: each score is the one its page makes alone. Nothing of one
// score's recognition (its units, its symbol ids, the page's geometry) reaches the other.
TEST_F(ParallelRecognition, TwoScoresMadeAtOnceInTwoThreadsAreTheScoresMadeOneAfterTheOther) {
  const std::vector<std::string> at300 = {TenPages()[0]}, at200 = {TenPages()[1]};
  const std::string alone300 = RecognisedScore(at300, 1), alone200 = RecognisedScore(at200, 1);
  ASSERT_FALSE(alone300.empty());
  ASSERT_FALSE(alone200.empty());
  ASSERT_NE(alone300, alone200);
  for (int round = 0; round < 3; ++round) {
    std::string together300, together200;
    std::thread first([&] { together300 = RecognisedScore(at300, 1); });
    std::thread second([&] { together200 = RecognisedScore(at200, 1); });
    first.join();
    second.join();
    EXPECT_TRUE(together300 == alone300) << "round " << round << ": the 300 dpi score differs";
    EXPECT_TRUE(together200 == alone200) << "round " << round << ": the 200 dpi score differs";
  }
  EXPECT_TRUE(ui.Messages().empty()) << ui.Messages()[0].text;
}

// A page list that notes, each time the run asks it for an item, whether the score being
// filled and another open score keep their sequences in step.
class SyncProbeList final : public IRecognitionPageList {
 public:
  SyncProbeList(std::vector<std::string> files, CScoreStore* filled, CScoreStore* other)
      : m_pages("Book", std::move(files)), m_pFilled(filled), m_pOther(other) {}
  int GetRecognitionPage(RecognitionJob* job, int n) override {
    filledOn.push_back(IsMidiSyncEnabled(m_pFilled));
    otherOn.push_back(IsMidiSyncEnabled(m_pOther));
    return m_pages.GetRecognitionPage(job, n);
  }
  std::vector<bool> filledOn, otherOn;

 private:
  CFilePageList m_pages;
  CScoreStore* m_pFilled;
  CScoreStore* m_pOther;
};

// Recognising a book into one score holds back only that score's sequence: another score
// open meanwhile (edited, or its sequence playing) keeps following its edits, and the filled
// score follows its own again once the run ends.
TEST_F(ParallelRecognition, ABookRecognisedIntoOneScoreLeavesAnotherScoresSequenceInStep) {
  CScoreStore* filled = CreateScoreStore();
  CScoreStore* other = CreateScoreStore();
  ASSERT_TRUE(filled && other);
  ScoreHeader* header = InitScoreStore(filled);
  ASSERT_NE(InitScoreStore(other), nullptr);
  {
    CScoreContext context(filled, header);
    SyncProbeList pages({TenPages()[0], TenPages()[1]}, filled, other);
    EXPECT_EQ(RecognizeFilesIntoParts(filled, pages, &context, 2), 2);
    ASSERT_GE(pages.filledOn.size(), 3u);
    // The first item is asked for after the run switched the filled score off.
    EXPECT_EQ(pages.filledOn, std::vector<bool>(pages.filledOn.size(), false));
    EXPECT_EQ(pages.otherOn, std::vector<bool>(pages.otherOn.size(), true));
  }
  EXPECT_TRUE(IsMidiSyncEnabled(filled));
  EXPECT_TRUE(IsMidiSyncEnabled(other));
  // A score whose own bulk change is under way keeps it off through another score's run.
  EXPECT_TRUE(EnableMidiSync(other, false));
  {
    CScoreContext context(filled, GetCurrentScoreHeader(filled));
    CFilePageList pages("Book", {TenPages()[2]});
    EXPECT_EQ(RecognizeFilesIntoParts(filled, pages, &context, 1), 1);
  }
  EXPECT_FALSE(IsMidiSyncEnabled(other));
  DestroyScoreStore(other);
  DestroyScoreStore(filled);
  EXPECT_TRUE(ui.Messages().empty()) << ui.Messages()[0].text;
}

}  // namespace
}  // namespace vuvoze::test
