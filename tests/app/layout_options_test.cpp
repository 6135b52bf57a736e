// The layout options of a score window's Options menu: Overlap modes and the Accidentals
// Stacking Rule show their state and store the choice where the layout reads it: in the
// window's own score, and in the program's block that scores made later start from.

#include <QAction>

#include "app/app_fixture.h"
#include "app/mainframe.h"
#include "document/emf_doc.h"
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
  auto* doc = dynamic_cast<CEMFDoc*>(App().OpenDocumentFile(MakeFile("score.vez").string()));
  ASSERT_NE(doc, nullptr);
  const ScoreHeader* h = doc->GetEditorHeader();
  ASSERT_NE(h, nullptr);
  // The designed defaults: diagonal stacking, neither overlap mode.
  EXPECT_EQ(State(ID_DIAGONAL), 3);
  EXPECT_EQ(State(ID_ZIG_ZAG), 1);
  EXPECT_EQ(State(ID_OVERLAP_ACCIDENTALS), 1);
  EXPECT_EQ(State(ID_OVERLAP_NOTES), 1);

  ASSERT_TRUE(Frame().route(ID_OVERLAP_ACCIDENTALS));
  EXPECT_EQ(State(ID_OVERLAP_ACCIDENTALS), 3);
  EXPECT_EQ(State(ID_OVERLAP_NOTES), 1) << "each toggle keeps to its own bit";
  EXPECT_TRUE(ChordLayoutOptions::Of(h).overlapAccidentals);

  ASSERT_TRUE(Frame().route(ID_ZIG_ZAG));
  EXPECT_EQ(State(ID_ZIG_ZAG), 3);
  EXPECT_EQ(State(ID_DIAGONAL), 1);
  EXPECT_EQ(ScoreDocSettings(h)[kVezStackingRule], 3) << "the command id minus 32772";
  EXPECT_EQ(GetVezDocSettings()[kVezStackingRule], 3) << "the program's block takes the last choice";
  EXPECT_EQ(ChordLayoutOptions::Of(h).accidentalStacking, kAccidentalStackingZigZag);

  ASSERT_TRUE(Frame().route(ID_OVERLAP_NOTES));
  EXPECT_TRUE(IsOverlapNotesOn(h));
  ASSERT_TRUE(Frame().route(ID_OVERLAP_ACCIDENTALS));
  EXPECT_FALSE(ChordLayoutOptions::Of(h).overlapAccidentals);
  EXPECT_TRUE(IsOverlapNotesOn(h));

  ASSERT_TRUE(Frame().route(ID_DIAGONAL));
  ASSERT_TRUE(Frame().route(ID_OVERLAP_NOTES));
  EXPECT_EQ(ScoreDocSettings(h)[kVezStackingRule], 4);
  EXPECT_EQ(GetVezDocSettings()[kVezStackingRule], 4);
  EXPECT_FALSE(IsOverlapNotesOn(h));
  Stop();
}

// Two score windows: a choice made in one changes that score's layout options only; a score
// opened afterwards starts from the last choice.
TEST_F(LayoutOptionsMenu, AChoiceBelongsToTheScoreOfTheWindowItIsMadeIn) {
  ASSERT_TRUE(Start());
  auto* first = dynamic_cast<CEMFDoc*>(App().OpenDocumentFile(MakeFile("first.vez").string()));
  auto* second = dynamic_cast<CEMFDoc*>(App().OpenDocumentFile(MakeFile("second.vez").string()));
  ASSERT_TRUE(first && second);
  const ScoreHeader* a = first->GetEditorHeader();
  const ScoreHeader* b = second->GetEditorHeader();
  ASSERT_TRUE(a && b);
  ASSERT_TRUE(Frame().route(ID_ZIG_ZAG));
  ASSERT_TRUE(Frame().route(ID_OVERLAP_NOTES));
  const bool firstChanged = IsOverlapNotesOn(a);
  EXPECT_NE(firstChanged, IsOverlapNotesOn(b)) << "one window's choice, one score's option";
  const ScoreHeader* changed = firstChanged ? a : b;
  const ScoreHeader* other = firstChanged ? b : a;
  EXPECT_EQ(ChordLayoutOptions::Of(changed).accidentalStacking, kAccidentalStackingZigZag);
  EXPECT_EQ(ChordLayoutOptions::Of(other).accidentalStacking, kAccidentalStackingDiagonal);

  auto* third = dynamic_cast<CEMFDoc*>(App().OpenDocumentFile(MakeFile("third.vez").string()));
  ASSERT_NE(third, nullptr);
  const ScoreHeader* c = third->GetEditorHeader();
  ASSERT_NE(c, nullptr);
  EXPECT_TRUE(IsOverlapNotesOn(c)) << "a score opened later starts from the last choice";
  EXPECT_EQ(ChordLayoutOptions::Of(c).accidentalStacking, kAccidentalStackingZigZag);
  EXPECT_FALSE(IsOverlapNotesOn(other)) << "and the other score still keeps its own";
  Stop();
}

}  // namespace
}  // namespace vuvoze::test
