// The score-file library on its own: what a tool that only reads or writes scores links.

#include <gtest/gtest.h>

#include <string>

#include "midi/drum_tracks.h"
#include "scorecontext/score_context.h"
#include "scorefile/vez_file.h"
#include "store/store_fixture.h"

namespace vuvoze::test {
namespace {

// Records of every staff, in order, as "part.page.system.staff:count".
std::string Shape(ScoreHeader* h) {
  std::string out;
  ForEachStaff(h, kWalkRow, [&](int part, int page, int system, int staff) {
    int records = 0;
    for (SymbolRecord* r = FirstRecord(h, kWalkRow); r; r = NextRecord(h, kWalkRow)) ++records;
    out += std::to_string(part) + "." + std::to_string(page) + "." + std::to_string(system) + "." +
           std::to_string(staff) + ":" + std::to_string(records) + " ";
  });
  return out;
}

TEST(ScoreFile, AScoreWrittenAndReadByTheFileLibraryAloneComesBackTheSame) {
  TestScore score({.parts = 2, .pages = 1, .systems = 2, .staves = 2});
  ASSERT_TRUE(score.ok());
  ASSERT_TRUE(EnterStaff(score.header, kEditRow, 1, 0, 1, 1));
  ASSERT_EQ(AppendRecords(score.header, kEditRow, SK_DYNAMIC, 3, 400, 400), 3);
  LeaveToHeader(score.header, kEditRow);
  CScoreContext written(score.store, score.header);
  std::string bytes;
  ASSERT_TRUE(EncodeVEZ(written, DrumTrackList(), bytes));

  CScoreStore* store = CreateScoreStore();
  ASSERT_NE(store, nullptr);
  {
    CScoreContext read(store, nullptr);
    DrumTrackList drums;
    ASSERT_TRUE(LoadVEZFromMemory(read, drums, bytes, "two parts.vez"));
    ASSERT_NE(read.m_pHeader, nullptr);
    EXPECT_EQ(Shape(read.m_pHeader), Shape(score.header));
    std::string again;
    ASSERT_TRUE(EncodeVEZ(read, drums, again));
    // A score read from a file is written as it was read (the first file came from a score
    // built in memory, whose part flags reading normalises).
    CScoreStore* second = CreateScoreStore();
    ASSERT_NE(second, nullptr);
    {
      CScoreContext reread(second, nullptr);
      DrumTrackList drumsAgain;
      ASSERT_TRUE(LoadVEZFromMemory(reread, drumsAgain, again, "two parts again.vez"));
      std::string third;
      ASSERT_TRUE(EncodeVEZ(reread, drumsAgain, third));
      EXPECT_TRUE(third == again) << "written again byte for byte";
      EXPECT_EQ(third.size(), bytes.size());
    }
    DestroyScoreStore(second);
  }
  DestroyScoreStore(store);
}

}  // namespace
}  // namespace vuvoze::test
