// The lyrics of a score's chord columns become lyric events of the staff's track, each at its
// column's time; a column without a lyric, or with an empty one, writes none.

#include <string>
#include <utility>
#include <vector>

#include "convert/convert_test.h"
#include "convert/record_walk.h"
#include "store/chord_cursors.h"
#include "store/store.h"
#include "store/store_context.h"

namespace vuvoze::test {
namespace {

constexpr uint8_t kMetaLyricType = 0x05;

class Lyrics : public ConvertTest {
 protected:
  // The lyric events of the written file as (tick of 96 a quarter, text).
  std::vector<std::pair<int64_t, std::string>> LyricEvents() {
    const SmfFile f = Written();
    EXPECT_TRUE(f.error.empty()) << f.error;
    std::vector<std::pair<int64_t, std::string>> out;
    for (const auto& track : f.tracks)
      for (const SmfEvent& e : track)
        if (e.bytes.size() >= 2 && e.bytes[0] == 0xFF && e.bytes[1] == kMetaLyricType)
          out.emplace_back(e.time * 96 / f.division, std::string(e.bytes.begin() + 2, e.bytes.end()));
    return out;
  }
};

TEST_F(Lyrics, EachColumnsLyricIsWrittenAtItsTime) {
  struct Case {
    const char* what;
    std::vector<const char*> lyrics;  // by column of the first staff; null: none given
    std::vector<std::pair<int64_t, std::string>> expected;
  };
  const Case cases[] = {
      {"no lyrics", {}, {}},
      {"the first and third notes", {"Hap", nullptr, "py"}, {{0, "Hap"}, {192, "py"}}},
      {"into the second measure, an empty lyric skipped",
       {"one", "", nullptr, nullptr, "five"},
       {{0, "one"}, {384, "five"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(Make("staff treble time=4/4\nv1: c'4 d'4 e'4 f'4 | g'1\n"));
    ScoreHeader* h = score->header();
    CStoreContext context(score->store(), h);
    ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, 0, 0));
    std::vector<int> columns;
    WalkRecords(h->m_aRow[kEditRow].m_pStaff, 0, [&](int at, SymbolRecord* r) {
      if (r->m_dwTag == kTagChordColumn) columns.push_back(at);
      return true;
    });
    ASSERT_GE(columns.size(), c.lyrics.size());
    for (size_t k = 0; k < c.lyrics.size(); ++k) {
      if (!c.lyrics[k]) continue;
      ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, 0, 0));
      CVrteCursor(&context, kEditRow, columns[k]).SetLyric(c.lyrics[k]);
    }
    ASSERT_EQ(midi.RebuildScoreMidi(h, kEditRow, 0), 1);
    EXPECT_EQ(LyricEvents(), c.expected);
  }
}

}  // namespace
}  // namespace vuvoze::test
