// The layout options of a score window's Options menu: Overlap modes and the Accidentals
// Stacking Rule show their state and store the choice where the layout reads it: in the
// window's own score, and in the program's block that scores made later start from.

#include <QAction>

#include "app/app_fixture.h"
#include "app/mainframe.h"
#include "document/emf_doc.h"
#include "editor/chord_layout.h"
#include "store/stem_layout.h"
#include "store/staff_block.h"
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

// Every setting option of the Options, View and Playback menus: the word and bits it keeps, the
// check mark that follows them, and a radio choice's partner unchecked.
TEST_F(LayoutOptionsMenu, EverySettingOptionStoresItsBitsAndShowsThem) {
  ASSERT_TRUE(Start());
  auto* doc = dynamic_cast<CEMFDoc*>(App().OpenDocumentFile(MakeFile("score.vez").string()));
  ASSERT_NE(doc, nullptr);
  const ScoreHeader* h = doc->GetEditorHeader();
  ASSERT_NE(h, nullptr);
  struct Case {
    uint32_t id;
    int offset;
    uint16_t mask;
    uint16_t after;     // the bits under the mask after the command
    uint32_t partner;   // a radio choice's other item (0: a toggle)
  };
  const Case cases[] = {
      {33130, 44, 0x0020, 0x0020, 0},       {33177, 44, 0x0010, 0x0010, 0},
      {32887, 44, 0x0080, 0x0080, 32886},   {32886, 44, 0x0080, 0x0000, 32887},
      {32784, 38, 0x0007, 0x0004, 32781},   {32782, 38, 0x0007, 0x0001, 32783},
      {32796, 38, 0x0100, 0x0100, 0},       {32787, 38, 0x0020, 0x0020, 32788},
      {32788, 38, 0x0020, 0x0000, 32787},   {32785, 38, 0x0010, 0x0010, 32786},
      {32790, 38, 0x0080, 0x0080, 0},
  };
  auto checked = [&](uint32_t id) {
    CCmdUI ui(id);
    Frame().RouteUpdate(id, ui);
    return ui.m_nCheck;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    uint8_t* settings = ScoreDocSettings(StoreOf(h));
    // A toggle starts from its bit cleared.
    if (!c.partner) SetRecU16(settings, c.offset, uint16_t(RecU16(settings, c.offset) & ~c.mask));
    const uint16_t others = RecU16(settings, c.offset) & ~c.mask;
    ASSERT_TRUE(Frame().route(c.id));
    EXPECT_EQ(RecU16(settings, c.offset) & c.mask, c.after);
    EXPECT_EQ(RecU16(settings, c.offset) & ~c.mask, others) << "the other bits stay";
    EXPECT_EQ(RecU16(GetVezDocSettings(), c.offset) & c.mask, c.after) << "the program's block takes the last choice";
    EXPECT_EQ(checked(c.id), 1);
    if (c.partner) {
      EXPECT_EQ(checked(c.partner), 0);
    }
    if (!c.partner) {
      ASSERT_TRUE(Frame().route(c.id));
      EXPECT_EQ(RecU16(settings, c.offset) & c.mask, 0) << "a second choice clears it";
      EXPECT_EQ(checked(c.id), 0);
    }
  }
  Stop();
}

}  // namespace
}  // namespace vuvoze::test
