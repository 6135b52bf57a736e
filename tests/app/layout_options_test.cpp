// The layout options of a score window's Options menu: Overlap modes and the Accidentals
// Stacking Rule show their state and store the choice where the layout reads it.

#include <QAction>

#include "app/app_fixture.h"
#include "app/mainframe.h"
#include "editor/chord_layout.h"
#include "store/stem_layout.h"
#include "store/vez_doc_settings.h"

namespace vuvoze::test {
namespace {

constexpr uint32_t ID_OVERLAP_NOTES = 32916, ID_OVERLAP_ACCIDENTALS = 33178, ID_ZIG_ZAG = 32775, ID_DIAGONAL = 32776;

class LayoutOptionsMenu : public AppTest {
 protected:
  // The item as the score window's menu shows it after its update: -1 when the menu lacks it,
  // else enabled (bit 0) and checked (bit 1).
  int State(uint32_t id) {
    QAction* action = Frame().FindMenuAction(id);
    if (!action) return -1;
    Frame().UpdateAction(action);
    return (action->isEnabled() ? 1 : 0) | (action->isChecked() ? 2 : 0);
  }
};

TEST_F(LayoutOptionsMenu, OverlapModesAndTheStackingRuleShowAndStoreTheChoice) {
  ASSERT_TRUE(Start());
  ASSERT_NE(App().OpenDocumentFile(MakeFile("score.vez").string()), nullptr);
  // The designed defaults: diagonal stacking, neither overlap mode.
  EXPECT_EQ(State(ID_DIAGONAL), 3);
  EXPECT_EQ(State(ID_ZIG_ZAG), 1);
  EXPECT_EQ(State(ID_OVERLAP_ACCIDENTALS), 1);
  EXPECT_EQ(State(ID_OVERLAP_NOTES), 1);

  ASSERT_TRUE(Frame().route(ID_OVERLAP_ACCIDENTALS));
  EXPECT_EQ(State(ID_OVERLAP_ACCIDENTALS), 3);
  EXPECT_EQ(State(ID_OVERLAP_NOTES), 1) << "each toggle keeps to its own bit";
  EXPECT_TRUE(ChordLayoutOptions::Current().overlapAccidentals);

  ASSERT_TRUE(Frame().route(ID_ZIG_ZAG));
  EXPECT_EQ(State(ID_ZIG_ZAG), 3);
  EXPECT_EQ(State(ID_DIAGONAL), 1);
  EXPECT_EQ(GetVezDocSettings()[kVezStackingRule], 3) << "the command id minus 32772";
  EXPECT_EQ(ChordLayoutOptions::Current().accidentalStacking, kAccidentalStackingZigZag);

  ASSERT_TRUE(Frame().route(ID_OVERLAP_NOTES));
  EXPECT_TRUE(IsOverlapNotesOn());
  ASSERT_TRUE(Frame().route(ID_OVERLAP_ACCIDENTALS));
  EXPECT_FALSE(ChordLayoutOptions::Current().overlapAccidentals);
  EXPECT_TRUE(IsOverlapNotesOn());

  ASSERT_TRUE(Frame().route(ID_DIAGONAL));
  ASSERT_TRUE(Frame().route(ID_OVERLAP_NOTES));
  EXPECT_EQ(GetVezDocSettings()[kVezStackingRule], 4);
  EXPECT_FALSE(IsOverlapNotesOn());
  Stop();
}

}  // namespace
}  // namespace vuvoze::test
