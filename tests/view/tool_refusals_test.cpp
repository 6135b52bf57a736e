// A palette tool's click or drag that changes nothing says why in the status bar's message pane,
// naming the tool, and leaves the score as it was; the next action that changes the score puts
// the pane back to its idle text.

#include "store/record_tags.h"
#include "view/tool_fixture.h"

namespace vuvoze::test {
namespace {

constexpr int kToolTie = 16414, kToolStaccato = 16434, kToolLegato = 16436, kToolCrescendo = 16504;
constexpr int kToolPedal = 16534, kToolQuarterNote = 16403;

class ToolRefusals : public ToolEditing {
 public:
  std::string Message() { return m_harness->StatusBar().GetPaneText(0).toStdString(); }
};

TEST_F(ToolRefusals, ARefusedClickOrDragSaysWhyInTheStatusBar) {
  const int t = kEditTrebleTop, b = kEditBassTop;
  // The treble's first note, a C5 with its stem down: just above what its chord covers there
  // is no note.
  const Point c5 = Head(0, 0, 133);
  Enter(0);
  const int aboveC5 = PageRect(Nth(kTagStem, 0)).top - 4;
  const Point gap{(Head(0, 0, 133).x + Head(0, 1, 133).x) / 2, (t + 4 * kEditSpacing + b) / 2};
  struct Case {
    const char* what;
    uint32_t mode;
    int tool;
    int staff;
    Point from, to;  // equal for a click
    const char* says;
  };
  const Case cases[] = {
      {"a staccato clicked just above a head", kModeInsert, kToolStaccato, 0, {c5.x, aboveC5}, {c5.x, aboveC5},
       "Staccato was not placed: there is no note at the click. Click on the note's head or stem; the mark goes on "
       "the side of the note where you click."},
      {"a tie clicked between the staves", kModeInsert, kToolTie, 0, gap, gap,
       "Tie was not placed: there is no note at the click. Click on the note's head or stem; the mark goes on the "
       "side of the note where you click."},
      {"a slur dragged clear of every chord", kModeInsert, kToolLegato, 1, {1400, b + 200}, {1450, b + 210},
       "Legato was not drawn: the band does not meet the chords it needs on the staff. Drag it over the notes it "
       "spans, from the first to the last."},
      {"a pedal line clicked, not dragged", kModeInsert, kToolPedal, 1, {600, b + 140}, {600, b + 140},
       "Pedal was not drawn: drag it along the staff, from where the pedal goes down to where it comes up."},
      {"Change on a note without a staccato", kModeChange, kToolStaccato, 0, gap, gap,
       "Nothing was changed: there is no Staccato at the click."},
      {"Delete by Group of a hairpin where there is none", kModeDeleteGroup, kToolCrescendo, 0, gap, gap,
       "Nothing was deleted: there is no Crescendo at the click."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string before = Bytes();
    Use(c.mode, c.tool);
    Enter(c.staff);
    if (c.from.x == c.to.x && c.from.y == c.to.y)
      Click(c.from);
    else
      Drag(c.from, c.to);
    EXPECT_TRUE(Bytes() == before) << "the score is as it was";
    EXPECT_EQ(Message(), c.says);
    // An action that changes the score takes the reason away.
    Use(kModeInsert, kToolQuarterNote);
    Click(Head(0, 1, 129));
    EXPECT_FALSE(Bytes() == before);
    EXPECT_EQ(Message(), "Ready");
    ASSERT_TRUE(Doc().OnEditUndo());
  }
}

}  // namespace
}  // namespace vuvoze::test
