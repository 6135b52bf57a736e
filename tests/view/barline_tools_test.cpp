// The barline, repeat-mark and ending tools used with the mouse in the score view, and the
// Repeats dialog: what each writes on which staves, what the sequence plays afterwards, and
// each edit one undo step that Undo and Redo take back and bring again byte for byte.

#include <QLineEdit>
#include <QTimer>

#include <functional>

#include "editor/barline_layout.h"
#include "editor/repeats_dialog.h"
#include "editor/score_editor.h"
#include "store/record_tags.h"
#include "view/repeats_dlg.h"
#include "view/tool_fixture.h"

namespace vuvoze::test {
namespace {

constexpr int kToolBarline = 16456, kToolDoubleBarline = 16457, kToolRightRepeat = 16460;
constexpr int kToolSegno = 16467, kToolCoda = 16471, kToolDaCapo = 16559;
constexpr int kToolEndingStart = 16468, kToolEndingEnd = 16469;
// Byte offsets into a barline record. The byte at kEndingNibbles holds two values: its low nibble
// is set where an ending starts, its high nibble where one closes, so a test has to mask or shift
// before comparing.
constexpr int kBarlineType = 22, kEndingNibbles = 24, kEndingPasses = 25;

// The Repeats dialog as a user answers it: OK with a count, or Cancel.
class ScriptedRepeats : public IRepeatsDialog {
 public:
  // Records the offered count before anything else, so a cancelled question is still counted and
  // its value can be checked. Cancel returns with *count untouched.
  bool AskRepeatCount(int* count) override {
    ++asked;
    shown = *count;
    if (!ok) return false;
    *count = answer;
    return true;
  }
  int asked = 0, shown = 0, answer = 2;
  bool ok = true;
};

// Puts the scripted dialog in place of the installed one for the length of a test, so a click with
// the ending tool is answered without a window, and gives the previous dialog back afterwards.
class BarlineTools : public ToolEditing {
 public:
  BarlineTools() : m_previousRepeats(g_RepeatsDialog.Install(&m_repeats)) {}
  ~BarlineTools() override { g_RepeatsDialog.Install(m_previousRepeats); }
  Rect Barline(int n) { return PageRect(Nth(kTagBarline, n)); }
  // The x comes from the nth barline, counted from 0, of the staff last entered, but the y is
  // fixed on the treble staff. A click on a lower staff has to build its own point.
  Point BarlineCentre(int n) {
    const Rect r = Barline(n);
    return {(r.left + r.right) / 2, kEditTrebleTop + 40};
  }
  int Measures() { return int(Played().size()); }

  // Must stay declared before m_previousRepeats: members are built in declaration order, and the
  // initializer of m_previousRepeats hands out this object's address.
  ScriptedRepeats m_repeats;
  IRepeatsDialog* m_previousRepeats;
};

struct Case {
  const char* what;
  uint32_t mode;
  int tool;
  // A function and not a fixed point, because the position is measured in the score as it stands
  // when the case runs.
  std::function<Point(BarlineTools&)> at;
  std::function<void(BarlineTools&, const std::vector<SmfNote>& before)> check;
};

// Each case expects to start from the unedited score: the barline cases count from the same
// original number although the first one inserts a barline. ExpectOneUndoStep therefore has to end
// with the edit undone.
void RunCases(BarlineTools& f, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    f.Enter(0);
    const std::string before = f.Bytes();
    const std::vector<SmfNote> played = f.Played();
    f.Use(c.mode, c.tool);
    f.Click(c.at(f));
    const std::string after = f.Bytes();
    // The comparison sits inside EXPECT_FALSE so that a failure prints the case's name; EXPECT_NE
    // would print both serialized scores.
    EXPECT_FALSE(after == before) << c.what << ": nothing changed";
    c.check(f, played);
    f.ExpectOneUndoStep(before, after, c.what);
  }
}

TEST_F(BarlineTools, BarlineToolsInsertRetypeAndDeleteTheBarlinesOfEveryStaff) {
  const int barlines = Count(0, kTagBarline);
  ASSERT_EQ(Count(1, kTagBarline), barlines);
  // The 16-bit value at offset 20 is the barline's measure number. Its sign is dropped, so only
  // the size of the number is compared after the insertion.
  const int finalNumber = std::abs(RecI16(At(Nth(kTagBarline, barlines - 1)), 20));
  const std::vector<Case> cases = {
      {"a barline inserted between the second measure's chords", kModeInsert, kToolBarline,
       [](BarlineTools& f) {
         // Aims at the middle of the gap between the columns with indexes 7 and 8, from the right
         // edge of one to the left edge of the next, so the click touches neither chord.
         const Rect a = f.PageRect(f.Nth(kTagChordColumn, 7)), b = f.PageRect(f.Nth(kTagChordColumn, 8));
         return Point{(a.right + b.left) / 2, kEditTrebleTop + 40};
       },
       [&](BarlineTools& f, const std::vector<SmfNote>& before) {
         EXPECT_EQ(f.Count(0, kTagBarline), barlines + 1);
         EXPECT_EQ(f.Count(1, kTagBarline), barlines + 1);
         // The measures after it are numbered one further.
         const SymbolRecord* last = f.At(f.Nth(kTagBarline, barlines));
         // Indexes start at 0, so the old count is the index of the last barline after one is
         // added: with 4 barlines the last was 3 and is now 4.
         EXPECT_EQ(std::abs(RecI16(last, 20)), finalNumber + 1);
         EXPECT_EQ(f.Played().size(), before.size());
       }},
      {"the first barline made a double barline on both staves", kModeChange, kToolDoubleBarline,
       [](BarlineTools& f) { return f.BarlineCentre(0); },
       [&](BarlineTools& f, const std::vector<SmfNote>&) {
         for (int staff : {0, 1}) {
           f.Enter(staff);
           EXPECT_EQ(RecU8(f.At(f.Nth(kTagBarline)), kBarlineType), 131) << staff;
         }
         // The loop above ends on staff 1; later reads through Nth expect the top staff again.
         f.Enter(0);
       }},
      {"the first barline made a right repeat: the first measure plays twice", kModeChange, kToolRightRepeat,
       [](BarlineTools& f) { return f.BarlineCentre(0); },
       [&](BarlineTools& f, const std::vector<SmfNote>& before) {
         EXPECT_EQ(RecU8(f.At(f.Nth(kTagBarline)), kBarlineType), 137);
         EXPECT_GT(f.Played().size(), before.size());
       }},
      {"the first barline deleted on both staves", kModeDeleteGroup, kToolBarline,
       [](BarlineTools& f) { return f.BarlineCentre(0); },
       [&](BarlineTools& f, const std::vector<SmfNote>&) {
         EXPECT_EQ(f.Count(0, kTagBarline), barlines - 1);
         EXPECT_EQ(f.Count(1, kTagBarline), barlines - 1);
       }},
  };
  RunCases(*this, cases);
}

TEST_F(BarlineTools, RepeatMarksStandAboveTheTopStaffAtABarlineAndAreLiftedOverAnother) {
  CStaffGeometry g;
  ASSERT_TRUE(Ed().GetStaffGeometry(kEditRow, &g));
  const int space = g.m_nLogSpacing;
  const Point onBarline = BarlineCentre(0);
  // Record bounds are relative to the staff while PageRect gives page positions, so the staff's
  // left edge is taken off: a centre at page x 700 on a staff starting at 500 becomes 200.
  const int barlineCentre = (Barline(0).left + Barline(0).right) / 2 - Staff()->m_rcStaff.left;
  // Refused: away from a barline, and on a barline of a lower staff.
  const std::string untouched = Bytes();
  Use(kModeInsert, kToolSegno);
  Click({onBarline.x - 120, onBarline.y});
  Enter(1);
  const Rect bass = PageRect(Nth(kTagBarline));
  Mouse(QEvent::MouseMove, {(bass.left + bass.right) / 2, kEditBassTop + 40}, Qt::NoButton, Qt::NoButton);
  Click({(bass.left + bass.right) / 2, kEditBassTop + 40});
  // Checked once for both refused clicks. Neither may change the score, nor leave an empty step on
  // the undo stack.
  EXPECT_TRUE(Bytes() == untouched);
  EXPECT_FALSE(Doc().CanEditUndo());

  const std::vector<Case> cases = {
      {"a Segno dropped on the first barline", kModeInsert, kToolSegno, [&](BarlineTools&) { return onBarline; },
       [&](BarlineTools& f, const std::vector<SmfNote>&) {
         ASSERT_EQ(f.Count(0, kTagRepeatMark), 1);
         const SymbolRecord* m = f.At(f.Nth(kTagRepeatMark));
         EXPECT_EQ(RecU8(m, 16), 6);
         EXPECT_NEAR((m->m_rcBounds.left + m->m_rcBounds.right) / 2, barlineCentre, 1);
         // Y grows downwards from the staff's own top, so above means negative: with a spacing of
         // 10 the mark's bottom must be at -30 or less.
         EXPECT_LE(m->m_rcBounds.bottom, -3 * space) << "above the staff";
         EXPECT_EQ(f.Count(1, kTagRepeatMark), 0);
       }},
  };
  RunCases(*this, cases);

  // A Coda dropped where a Segno stands goes above it.
  Use(kModeInsert, kToolSegno);
  // The case above ended undone, so the Segno is placed again for the Coda to meet.
  Click(onBarline);
  const Rect16 segno = At(Nth(kTagRepeatMark))->m_rcBounds;
  Use(kModeInsert, kToolCoda);
  Click(onBarline);
  ASSERT_EQ(Count(0, kTagRepeatMark), 2);
  const SymbolRecord* coda = nullptr;
  // Finds the Coda by its code, 8, so the test does not depend on the order in which the two marks
  // are stored.
  for (int n = 0; n < 2; ++n)
    if (RecU8(At(Nth(kTagRepeatMark, n)), 16) == 8) coda = At(Nth(kTagRepeatMark, n));
  ASSERT_NE(coda, nullptr);
  // With a spacing of 10 and the Segno's top at -60, the Coda's bottom must be at -69 or less: one
  // spacing clear, with one unit allowed for rounding.
  EXPECT_LE(coda->m_rcBounds.bottom, segno.top - space + 1);

  // Changed to a Da Capo, then deleted.
  const Rect16 at = coda->m_rcBounds;
  // Turns the staff-relative centre back into a page point. It is worked out once and used for
  // both the change and the delete, so the Da Capo must be hit where the Coda stood.
  const Point codaPoint{(at.left + at.right) / 2 + Staff()->m_rcStaff.left,
                        (at.top + at.bottom) / 2 + Staff()->m_rcStaff.top};
  Use(kModeChange, kToolDaCapo);
  Click(codaPoint);
  int codes = 0;
  // Collects the codes as bits, which makes the order irrelevant: 6 and 11 give 64 + 2048 = 2112,
  // and a Coda left behind would add 256.
  for (int n = 0; n < Count(0, kTagRepeatMark); ++n) codes |= 1 << RecU8(At(Nth(kTagRepeatMark, n)), 16);
  EXPECT_EQ(codes, (1 << 6) | (1 << 11));
  Use(kModeDeleteGroup, kToolDaCapo);
  Click(codaPoint);
  EXPECT_EQ(Count(0, kTagRepeatMark), 1);
}

TEST_F(BarlineTools, AnEndingStartsWithItsPassesFromTheRepeatsDialogAndTheToolTurnsIntoTheEndTool) {
  const Point first = BarlineCentre(0);
  // Cancel in the dialog: nothing, no step.
  m_repeats.ok = false;
  const std::string before = Bytes();
  Use(kModeInsert, kToolEndingStart);
  Click(first);
  EXPECT_EQ(m_repeats.asked, 1);
  EXPECT_EQ(m_repeats.shown, 1) << "a stored count of 0 shows 1";
  EXPECT_TRUE(Bytes() == before);
  EXPECT_FALSE(Doc().CanEditUndo());
  EXPECT_EQ(m_harness->Palettes().GetCurrentTool(), kToolEndingStart);

  m_repeats.ok = true;
  const std::string unstarted = RecordsWithoutSequenceLinks();
  // The tool is not chosen again: the cancelled attempt left it selected.
  Click(first);
  for (int staff : {0, 1}) {
    Enter(staff);
    const SymbolRecord* b = At(Nth(kTagBarline));
    EXPECT_EQ(RecU8(b, kEndingNibbles) & 0x0F, 1) << staff << ": the first ending starts";
    // The 2 is ScriptedRepeats' default answer, stored on both staves although only the top one
    // was clicked.
    EXPECT_EQ(RecU8(b, kEndingPasses), 2) << staff;
  }
  Enter(0);
  EXPECT_EQ(m_harness->Palettes().GetCurrentTool(), kToolEndingEnd);
  // Each edit is one undo step; the records compared leave the barlines' links to the
  // sequence out, since every undo and redo of a system links them anew.
  auto oneStep = [&](const std::string& before, const char* what) {
    // Called right after an edit, this undoes and redoes it and leaves it in place, so the next
    // edit builds on it. An ASSERT failing here leaves only the lambda, not the test.
    const std::string after = RecordsWithoutSequenceLinks();
    ASSERT_TRUE(Doc().OnEditUndo()) << what;
    EXPECT_EQ(FirstDifference(RecordsWithoutSequenceLinks(), before), "same") << what << ": undo";
    ASSERT_TRUE(Doc().OnEditRedo()) << what;
    EXPECT_EQ(FirstDifference(RecordsWithoutSequenceLinks(), after), "same") << what << ": redo";
  };
  oneStep(unstarted, "the ending started");

  // The end tool asks nothing and closes the ending at the last barline.
  const std::string started = RecordsWithoutSequenceLinks();
  const int last = Count(0, kTagBarline) - 1;
  const Rect end = Barline(last);
  Click({(end.left + end.right) / 2, kEditTrebleTop + 40});
  // Still the cancelled and the accepted question from the start tool; closing an ending adds
  // none.
  EXPECT_EQ(m_repeats.asked, 2);
  EXPECT_NE(RecU8(At(Nth(kTagBarline, last)), kEndingNibbles) >> 4, 0) << "an ending closes there";
  oneStep(started, "the ending closed");

  // Delete by Group takes the start away again.
  const std::string closed = RecordsWithoutSequenceLinks();
  Use(kModeDeleteGroup, kToolEndingStart);
  Click(first);
  EXPECT_EQ(RecU8(At(Nth(kTagBarline)), kEndingNibbles) & 0x0F, 0);
  oneStep(closed, "the start deleted");
}

TEST_F(BarlineTools, AnEndingCannotStartAtTheLastBarlineOfASystem) {
  const int last = Count(0, kTagBarline) - 1;
  const Rect end = Barline(last);
  const std::string before = Bytes();
  Use(kModeInsert, kToolEndingStart);
  // The answer is queued before the click because the message comes up while the click is being
  // handled.
  m_harness->Ui().Answer(kIdOk);
  Click({(end.left + end.right) / 2, kEditTrebleTop + 40});
  ASSERT_EQ(m_harness->Ui().Texts().size(), 1u);
  EXPECT_NE(m_harness->Ui().Texts()[0].find("This is the last barline in system."), std::string::npos);
  EXPECT_EQ(m_repeats.asked, 0);
  EXPECT_TRUE(Bytes() == before);
  EXPECT_FALSE(Doc().CanEditUndo());
}

TEST_F(BarlineTools, AnEndingEntersWithoutAViewKeepingItsCount) {
  CScoreEditor& ed = Ed();
  ed.SetPalettes(nullptr);
  // Builds a rectangle without width or height, so the tool is given a single point as its place.
  Rect at{BarlineCentre(0).x, BarlineCentre(0).y, 0, 0};
  at.right = at.left;
  at.bottom = at.top;
  EXPECT_EQ(ed.ApplyEndingTool(kToolEndingStart, &at, nullptr), kToolChangedAll);
  EXPECT_EQ(m_repeats.asked, 0);
  EXPECT_EQ(RecU8(At(Nth(kTagBarline)), kEndingNibbles) & 0x0F, 1);
  // The scripted answer would have stored 2, so a 1 shows that the count did not come from the
  // dialog.
  EXPECT_EQ(RecU8(At(Nth(kTagBarline)), kEndingPasses), 1);
}

// An ending that opens a system starts on the barline at the system's start, whose key (the
// barline's x) is negative: the tool had looked its barlines up by that key read unsigned, found
// none and marked nothing.
TEST_F(BarlineTools, AnEndingStartsOnTheBarlineThatOpensASystem) {
  CScoreEditor& ed = Ed();
  ed.SetPalettes(nullptr);
  ASSERT_EQ(LayoutEdgeBarlines(ed), 1);
  ASSERT_TRUE(Enter(0));
  const SymbolRecord* opening = At(Nth(kTagBarline));
  // Offset 18 is read as signed: a key of -10 read unsigned would be 65526 and seem to lie far to
  // the right.
  ASSERT_LT(RecI16(opening, 18), 0) << "the opening barline stands left of the staff";
  Rect at{BarlineCentre(0).x, BarlineCentre(0).y, 0, 0};
  at.right = at.left;
  at.bottom = at.top;
  EXPECT_EQ(ed.ApplyEndingTool(kToolEndingStart, &at, nullptr), kToolChangedAll);
  for (int staff : {0, 1}) {
    Enter(staff);
    EXPECT_EQ(RecU8(At(Nth(kTagBarline)), kEndingNibbles) & 0x0F, 1) << staff << ": the first ending starts";
  }
}

TEST(RepeatsDialog, AcceptsOneToTenOnly) {
  struct Case {
    const char* typed;
    bool accepted;
    int count;
  };
  const std::vector<Case> cases = {
      {"1", true, 1}, {"10", true, 10}, {"0", false, 3}, {"11", false, 3}, {"x", false, 3}};
  for (const Case& c : cases) {
    ScriptedUi ui;
    ScopedUserInterface scoped(ui);
    ui.Answer(kIdOk);
    CRepeatsDlg dlg(3);
    int result = -2;
    // DoModal blocks until the dialog closes, so the typing is queued first and runs once the
    // dialog's event loop starts.
    QTimer::singleShot(0, [&] {
      dlg.Item<QLineEdit>(1152)->setText(c.typed);
      static_cast<QDialog&>(dlg).accept();
      // A refused count leaves the dialog open; without this reject DoModal would not return.
      if (dlg.isVisible()) static_cast<QDialog&>(dlg).reject();
    });
    result = dlg.DoModal();
    EXPECT_EQ(result == IDC_OK, c.accepted) << c.typed;
    // A refused entry leaves the count given to the constructor, 3, and brings up one message.
    EXPECT_EQ(dlg.Count(), c.count) << c.typed;
    EXPECT_EQ(ui.Texts().size(), c.accepted ? 0u : 1u) << c.typed;
  }
  EXPECT_EQ(CRepeatsDlg(0).Count(), 1) << "a stored count of 0 shows 1";
}

}  // namespace
}  // namespace vuvoze::test
