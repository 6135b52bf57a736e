// Staff and system detection on generated pages.

#include <gtest/gtest.h>

#include "recog_test_util.h"
#include "recognition/geometry/page_buffers.h"
#include "recognition/geometry/page_setup.h"

namespace vuvoze::test {
namespace {

TEST(StaffDetection, Probe) {
  ScriptedUi ui;
  ScopedUserInterface scoped(ui);
  const TestPage page = MakeTestPage("dpi=300 systems=1n,1n,2b,2l,4k");
  ASSERT_TRUE(SetUpPage(page));
  EXPECT_EQ(CompareWithTruth(*g_pStavesTable, page.truth), "");
  EXPECT_TRUE(ui.Messages().empty());
  ReleasePageBuffers();
}

}  // namespace
}  // namespace vuvoze::test
namespace vuvoze::test {
TEST(StaffDetection, Dump) {
  ScriptedUi ui;
  ScopedUserInterface scoped(ui);
  const TestPage page = MakeTestPage(getenv("RECIPE") ? getenv("RECIPE") : "dpi=300 systems=1n,1n,2b,2l,4k");
  int r = SetUpPage(page);
  printf("setup %d\n", r);
  if (g_pStavesTable) {
    printf("count %d drift %d\n", g_pStavesTable->staffCount, g_pStavesTable->drift);
    for (int i = 0; i < g_pStavesTable->staffCount; ++i) {
      auto& e = g_pStavesTable->entries[i];
      printf("staff %d flags %d marks %d left %d right %d sp %d n %d:", i, e.systemFlags, e.barlineMarks, e.left,
             e.right, e.spacing, e.sampleCount);
      for (int k = 0; k < e.sampleCount; ++k)
        printf(" [%d: %d %d %d %d %d]", e.sample[k].x, e.sample[k].y[0], e.sample[k].y[1], e.sample[k].y[2],
               e.sample[k].y[3], e.sample[k].y[4]);
      printf("\n");
    }
  }
  printf("%s", pagegen::TruthText(page.truth).c_str());
  for (auto& m : ui.Messages()) printf("MSG %s\n", m.text.c_str());
  ReleasePageBuffers();
}
}  // namespace vuvoze::test
