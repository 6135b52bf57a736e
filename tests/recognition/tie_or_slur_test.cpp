// The tie-or-slur writer's decision: from the notes at an arc's two ends, a tie between two
// notes (or one running on past the staff's end), a slur, or nothing; and what it writes.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "recognition/classifiers/line_localizer.h"
#include "recognition/classifiers/line_symbol_classifiers.h"
#include "recognition/classifiers/line_symbol_inserter.h"
#include "recognition/geometry/staff_tables.h"
#include "scorecontext/score_context.h"
#include "store/chord_editing.h"
#include "store/chord_insertion.h"
#include "store/editor_bridge_fake.h"
#include "store/record_walk.h"
#include "store/staff_builder.h"
#include "store/store_fixture.h"
#include "store/symbol_kinds.h"

namespace vuvoze::test {
namespace {

// The staff: its block from x 0, its top line at y 100 and bottom line at 140 (steps of 5
// pixels, 128 the bottom line); 300 dpi (unit 4).
constexpr int kTop = 100, kBottom = 140;
int StepY(int step) { return kBottom - (step - 128) * 5; }

struct Chord {
  int x;
  std::vector<int> steps;
  int voice = 0;
  int ties = 0;                 // the tie byte of every note
  std::vector<int> headTies{};  // when given, each note's tie byte instead
};

struct Arc {
  int lx, ly, rx, ry;
  int height;  // of the bounding box
};

// A staff of chords (a barline at x 250) and the staves table recognition saw it with.
class TieStaff {
 public:
  explicit TieStaff(const std::vector<Chord>& chords) : score(ScoreShape{1, 1, 1, 1}) {
    ok = score.ok() && EnterStaff(score.header, kEditRow, 0, 0, 0, 0);
    if (!ok) return;
    h = score.header;
    RowStaffBlock(h, kEditRow)->m_rcStaff = Rect16(0, kTop, 1000, kBottom);
    StaffBuilder b(h, kEditRow);
    bool barline = false;
    for (const Chord& c : chords) {
      if (!barline && c.x > 250) {
        b.Append(SK_BARLINE, 250, 2);
        barline = true;
      }
      columns.push_back(b.Column(c.x, 1));
      const int stem = b.Stem(c.x, 4, kStemUp | int(c.steps.size()) << 4);
      stems.push_back(stem);
      SetRecU8(b.At(stem), 19, uint8_t(c.voice));
      std::vector<int> offsets;
      for (size_t k = 0; k < c.steps.size(); ++k) {
        const int note = b.Append(SK_NOTE);
        SetRecU8(b.At(note), kNotePositionOffset, uint8_t(c.steps[k]));
        SetRecU8(b.At(note), kNoteTiesOffset, uint8_t(k < c.headTies.size() ? c.headTies[k] : c.ties));
        offsets.push_back(note);
      }
      notes.push_back(offsets);
    }
    table.staffCount = 1;
    StaveEntry& e = table.entries[0];
    e.spacing = 10;
    e.left = 0;
    e.right = 1000;
    e.sampleCount = 3;
    for (int k = 0; k < 3; ++k) {
      e.sample[k].x = k * 500;
      for (int l = 0; l < 5; ++l) e.sample[k].y[l] = kTop + 10 * l;
    }
  }

  TieSlurRequest Request(const Arc& a, bool below) {
    TieSlurRequest r;
    r.ends = Rect16(int16_t(a.lx), int16_t(a.ly), int16_t(a.rx), int16_t(a.ry));
    const int top = below ? std::min(a.ly, a.ry) : std::min(a.ly, a.ry) - a.height;
    r.arcBox = Rect16(int16_t(a.lx), int16_t(top), int16_t(a.rx), int16_t(top + a.height));
    r.orientation = below ? 2 : 1;
    r.staves = &table;
    r.row = kEditRow;
    r.staff = 0;
    r.unit = 4;
    r.kind = &kind;
    r.context = context;
    return r;
  }

  TestScore score;
  ScoreHeader* h = nullptr;
  bool ok = false;
  StavesTable table{};
  std::vector<std::vector<int>> notes;  // offsets, per chord and head
  std::vector<int> columns, stems;      // offsets, per chord
  int32_t kind = kSymbolTie;
  CStoreContext* context = nullptr;  // the score's context the requests carry
};

// A tie's end above the note at `step` of the chord at x (its right end at the next chord).
Arc TieAbove(int x0, int x1, int step, int height = 8) {
  return {x0 + 15, StepY(step) - 6, x1 - 10, StepY(step) - 6, height};
}

TEST(TieOrSlur, TheNotesAtTheEndsDecide) {
  // Notes named by chord and head: {chord, head}; {-1, -1} for none.
  struct Case {
    const char* what;
    std::vector<Chord> chords;
    Arc arc;
    bool below;
    int result;
    int leftChord, leftHead, rightChord, rightHead;
  };
  const Case cases[] = {
      {"equal pitches", {{100, {132}}, {200, {132}}}, TieAbove(100, 200, 132), false, kTieNotes, 0, 0, 1, 0},
      {"different pitches", {{100, {132}}, {200, {134}}}, TieAbove(100, 200, 132), false, kTieSlur, 0, 0, -1, -1},
      // A tie a pixel or two from a whole note at 200 dpi is followed onto the head's rim.
      {"the left end over its note's head, a spacing left of its middle",
       {{100, {132}}, {200, {132}}},
       {90, StepY(132) - 6, 190, StepY(132) - 6, 8},
       false,
       kTieNotes,
       0,
       0,
       1,
       0},
      {"across a barline", {{200, {131}}, {300, {131}}}, TieAbove(200, 300, 131), false, kTieNotes, 0, 0, 1, 0},
      {"below the notes",
       {{100, {132}}, {200, {132}}},
       {115, StepY(132) + 6, 190, StepY(132) + 6, 8},
       true,
       kTieNotes,
       0,
       0,
       1,
       0},
      {"across a system: nothing follows on the staff",
       {{100, {132}}, {800, {133}}, {900, {132}}},
       TieAbove(900, 995, 132),
       false,
       kTieNotes,
       2,
       0,
       -1,
       -1},
      {"the arc reaches past the next chord: a slur",
       {{100, {132}}, {200, {136}}, {300, {132}}},
       TieAbove(100, 300, 132),
       false,
       kTieSlur,
       0,
       0,
       -1,
       -1},
      {"too high for a tie", {{100, {132}}, {200, {132}}}, TieAbove(100, 200, 132, 30), false, kTieSlur, 0, 0, 2, 0},
      {"a chord's upper tie",
       {{100, {130, 134}}, {200, {130, 134}}},
       TieAbove(100, 200, 134),
       false,
       kTieNotes,
       0,
       1,
       1,
       1},
      {"a chord's lower tie",
       {{100, {130, 134}}, {200, {130, 134}}},
       {115, StepY(130) + 6, 190, StepY(130) + 6, 8},
       true,
       kTieNotes,
       0,
       0,
       1,
       0},
      {"a note that starts a tie already",
       {{100, {132}, 0, 0x10}, {200, {132}}},
       TieAbove(100, 200, 132),
       false,
       kTieSlur,
       -1,
       -1,
       -1,
       -1},
      {"the right half of a tie cut by a system break",
       {{60, {132}, 0, 0x01}, {200, {134}}},
       {10, StepY(132) - 6, 50, StepY(132) - 6, 8},
       false,
       -1,
       -1,
       -1,
       -1,
       -1},
      {"an arc into the first chord that ends no tie",
       {{60, {132}}, {200, {134}}},
       {10, StepY(132) - 6, 50, StepY(132) - 6, 8},
       false,
       kTieSlur,
       -1,
       -1,
       -1,
       -1},
      {"the next chord of another voice",
       {{100, {132}}, {150, {125}, 1}, {200, {132}}},
       TieAbove(100, 200, 132),
       false,
       kTieNotes,
       0,
       0,
       2,
       0},
      // The chord's second tie, its left end well left of the stem (outside the window about the
      // end): the chord already starts a tie on its upper head, so the arc starts from the lower.
      {"a chord's second tie, left of its stem",
       {{100, {130, 134}, 0, 0, {0x00, 0x10}}, {200, {130, 134}}},
       {80, StepY(130) + 6, 190, StepY(130) + 6, 8},
       true,
       kTieNotes,
       0,
       0,
       1,
       0},
      {"the same arc beside a chord that starts no tie",
       {{100, {130, 134}}, {200, {130, 134}}},
       {80, StepY(130) + 6, 190, StepY(130) + 6, 8},
       true,
       kTieSlur,
       -1,
       -1,
       -1,
       -1},
      // A tie drawn short of its note: its right end lies before the next chord of the voice,
      // further from it than an end's reach, but left of the chord's right edge.
      {"a tie ending short of the next chord",
       {{100, {132}}, {300, {132}}},
       TieAbove(100, 240, 132),
       false,
       kTieNotes,
       0,
       0,
       1,
       0},
      {"an arc ending past the next chord",
       {{100, {132}}, {300, {132}}, {400, {134}}},
       TieAbove(100, 360, 132),
       false,
       kTieSlur,
       0,
       0,
       -1,
       -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TieStaff staff(c.chords);
    ASSERT_TRUE(staff.ok);
    const TieNotes got = FindTieNotes(staff.h, kEditRow, staff.Request(c.arc, c.below));
    EXPECT_EQ(got.result, c.result);
    if (c.leftChord >= 0) {
      EXPECT_EQ(got.left, staff.notes[size_t(c.leftChord)][size_t(c.leftHead)]);
    }
    if (c.result == kTieNotes) {
      EXPECT_EQ(got.right, c.rightChord < 0 ? -1 : staff.notes[size_t(c.rightChord)][size_t(c.rightHead)]);
    }
  }
}

// The editor's tie insertion as the writer reaches it.
class TieEditor : public RecordingEditorBridge {
 public:
  int InsertTie(CStoreContext&, int first, int second, int direction, int*) override {
    ties.push_back(std::to_string(first) + "-" + std::to_string(second) + " side " + std::to_string(direction));
    return answer;
  }
  int ShapeSlur(CStoreContext&, int, int, const Rect&, int, const Rect*) override {
    ++shaped;
    return 0;
  }
  std::vector<std::string> ties;
  int answer = 1;
  int shaped = 0;
};

TEST(TieOrSlur, TiesGoToTheEditorAndSlursOnlyWhereAllowed) {
  TieStaff staff({{100, {132}}, {200, {132}}, {300, {135}}});
  ASSERT_TRUE(staff.ok);
  CStoreContext context(staff.score.store, staff.h);
  TieEditor editor;
  context.SetEditor(&editor);
  staff.context = &context;
  const std::string tie = std::to_string(staff.notes[0][0]) + "-" + std::to_string(staff.notes[1][0]);

  EXPECT_EQ(WriteTieOrSlur(staff.h, staff.Request(TieAbove(100, 200, 132), false)), kSymbolTie);
  EXPECT_EQ(staff.kind, kSymbolTie);
  EXPECT_EQ(WriteTieOrSlur(staff.h, staff.Request({115, StepY(132) + 6, 190, StepY(132) + 6, 8}, true)), kSymbolTie);
  EXPECT_EQ(editor.ties, (std::vector<std::string>{tie + " side -1", tie + " side 1"}));

  // Refused by the editor, the tie is a slur, written only where slurs are allowed.
  editor.answer = 0;
  EXPECT_EQ(WriteTieOrSlur(staff.h, staff.Request(TieAbove(100, 200, 132), false)), 0);
  EXPECT_EQ(staff.kind, kSymbolSlur);
  // A slur between different pitches is not written while slurs are not allowed.
  TieSlurRequest slur = staff.Request({215, StepY(132) - 6, 290, StepY(135) - 6, 20}, false);
  EXPECT_EQ(WriteTieOrSlur(staff.h, slur), 0);
  int slurs = 0;
  WalkRecords(RowStaffBlock(staff.h, kEditRow), 0, [&](int, SymbolRecord* r) {
    slurs += r->m_dwTag == kTagSlur;
    return true;
  });
  EXPECT_EQ(slurs, 0);
}

// Slurs refused before they are written: the arc of a fermata over a chord at least as wide as
// the arc (here reaching the next chord, so that the slur would span two), and an arc about as
// wide as an area set apart below the staves that it meets.
TEST(TieOrSlur, NoSlurIsWrittenForAFermataOrOverAnAreaBelowTheStaves) {
  const struct Case {
    const char* what;
    std::vector<Chord> chords;
    Arc arc;
    bool below;
    uint8_t fermata;  // the first chord's fermata bits
    int firstColumnWidth;
    std::vector<Rect> lower;
    bool written;
  } cases[] = {
      {"a slur over two chords",
       {{100, {132}}, {200, {135}}},
       {115, StepY(132) - 6, 190, StepY(135) - 6, 20},
       false,
       0,
       20,
       {},
       true},
      {"an arc over a chord with a fermata, reaching the next",
       {{100, {132}}, {125, {135}}},
       {98, StepY(132) - 6, 118, StepY(132) - 8, 10},
       false,
       0x02,
       20,
       {},
       false},
      {"the same arc under the chord",
       {{100, {132}}, {125, {135}}},
       {98, StepY(132) + 6, 118, StepY(132) + 8, 10},
       true,
       0x03,
       20,
       {},
       false},
      {"the same arc without the fermata",
       {{100, {132}}, {125, {135}}},
       {98, StepY(132) - 6, 118, StepY(132) - 8, 10},
       false,
       0,
       20,
       {},
       true},
      {"the fermata's chord narrower than the arc",
       {{100, {132}}, {125, {135}}},
       {98, StepY(132) - 6, 118, StepY(132) - 8, 10},
       false,
       0x02,
       12,
       {},
       true},
      {"a slur meeting an area below of its width",
       {{100, {132}}, {200, {135}}},
       {115, StepY(132) - 6, 190, StepY(135) - 6, 20},
       false,
       0,
       20,
       {{80, 90, 200, 150}},
       false},
      {"a slur meeting a much wider area below",
       {{100, {132}}, {200, {135}}},
       {115, StepY(132) - 6, 190, StepY(135) - 6, 20},
       false,
       0,
       20,
       {{0, 90, 400, 150}},
       true},
      {"a slur clear of an area below",
       {{100, {132}}, {200, {135}}},
       {115, StepY(132) - 6, 190, StepY(135) - 6, 20},
       false,
       0,
       20,
       {{80, 200, 200, 240}},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TieStaff staff(c.chords);
    ASSERT_TRUE(staff.ok);
    CStoreContext context(staff.score.store, staff.h);
    TieEditor editor;
    context.SetEditor(&editor);
    staff.context = &context;
    auto record = [&](int offset) {
      return reinterpret_cast<SymbolRecord*>(GetRecordArea(staff.h, kEditRow) + offset);
    };
    SetRecU8(record(staff.stems[0]), 25, c.fermata);
    Rect16& column = record(staff.columns[0])->m_rcBounds;
    column.right = int16_t(column.left + c.firstColumnWidth);
    // A score-part that recognition fills (its kind byte 8) takes a slur where the arc lies,
    // not over a selection.
    staff.h->m_aRow[kEditRow].m_pPart->m_bFlags = 8;
    TieSlurRequest request = staff.Request(c.arc, c.below);
    request.allowSlur = true;
    request.lowerAreas = &c.lower;
    EXPECT_EQ(WriteTieOrSlur(staff.h, request), c.written ? kSymbolSlur : 0);
    EXPECT_EQ(editor.shaped, c.written ? 1 : 0);
  }
}

// The chord columns a slur is written over: those its probe meets (the arc's box widened by
// a quarter of the staff's height, 10 pixels, on the right and by half of it, 20, on the
// left) are marked selected, and the slur reaches three quarters of the height (30) toward a
// column standing out of the probe with its left edge moved another 20 pixels left (the arc
// from 115 to 190: from 75 to 200).
TEST(TieOrSlur, ASlurReachesTowardTheChordColumnsItMeetsAndMarksThem) {
  struct Column {
    int x;  // the chord's
    int left, right;
  };
  const struct Case {
    const char* what;
    std::vector<Column> columns;
    uint8_t fermata;  // the first chord's fermata bits
    bool slur;
    int left, right;  // the slur's box
    std::vector<bool> selected;
  } cases[] = {
      {"columns inside the probe", {{100, 100, 120}, {180, 180, 200}}, 0, true, 115, 190, {true, true}},
      {"a column standing out on the left", {{100, 40, 120}, {180, 180, 200}}, 0, true, 85, 190, {true, true}},
      {"a column on the moved left edge", {{100, 75, 120}, {180, 180, 200}}, 0, true, 115, 190, {true, true}},
      {"a column a pixel past it", {{100, 74, 120}, {180, 180, 200}}, 0, true, 85, 190, {true, true}},
      {"a column standing out on the right", {{100, 100, 120}, {180, 180, 201}}, 0, true, 115, 220, {true, true}},
      {"a column enclosing the probe", {{100, 40, 230}, {180, 180, 200}}, 0, true, 85, 220, {true, true}},
      {"two columns standing out on the left: the slur reaches once",
       {{100, 30, 120}, {110, 50, 125}, {180, 180, 200}},
       0,
       true,
       85,
       190,
       {true, true, true}},
      {"a column the probe does not meet",
       {{100, 100, 120}, {180, 180, 200}, {300, 300, 320}},
       0,
       true,
       115,
       190,
       {true, true, false}},
      {"a fermata's column as wide as the arc",
       {{100, 100, 200}, {180, 180, 200}},
       0x02,
       false,
       115,
       190,
       {false, false}},
      {"a fermata's column narrower than the arc",
       {{100, 100, 120}, {180, 180, 200}},
       0x02,
       true,
       115,
       190,
       {true, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Chord> chords;
    for (const Column& k : c.columns) chords.push_back({k.x, {132}});
    TieStaff staff(chords);
    ASSERT_TRUE(staff.ok);
    auto record = [&](int offset) {
      return reinterpret_cast<SymbolRecord*>(GetRecordArea(staff.h, kEditRow) + offset);
    };
    for (size_t i = 0; i < c.columns.size(); ++i) {
      Rect16& r = record(staff.columns[i])->m_rcBounds;
      r.left = int16_t(c.columns[i].left);
      r.right = int16_t(c.columns[i].right);
    }
    SetRecU8(record(staff.stems[0]), 25, c.fermata);
    const TieSlurRequest request = staff.Request({115, StepY(132) - 6, 190, StepY(133) - 6, 12}, false);
    Rect16 box = request.arcBox;
    EXPECT_EQ(MeetSlurColumns(staff.h, kEditRow, request, &box), c.slur);
    EXPECT_EQ(box.left, c.left);
    EXPECT_EQ(box.right, c.right);
    EXPECT_EQ(box.top, request.arcBox.top);
    EXPECT_EQ(box.bottom, request.arcBox.bottom);
    for (size_t i = 0; i < c.columns.size(); ++i)
      EXPECT_EQ((record(staff.columns[i])->m_bFlags & kRecordSelected) != 0, c.selected[i]) << "column " << i;
  }
}

// The line-symbol writer as recognition reaches it, writing through the tie and slur writer
// and counting the chord columns it leaves selected.
class WritingInserter : public ILineSymbolInserter {
 public:
  WritingInserter() : m_previous(SetLineSymbolInserter(this)) {}
  ~WritingInserter() override { SetLineSymbolInserter(m_previous); }
  int InsertTieOrSlur(ScoreHeader* h, const TieSlurRequest& r) override {
    const int written = WriteTieOrSlur(h, r);
    selectedAfterWriting = SelectedColumns(h);
    return written;
  }
  static int SelectedColumns(ScoreHeader* h) {
    int n = 0;
    WalkRecords(RowStaffBlock(h, kEditRow), 0, [&](int, SymbolRecord* r) {
      n += r->m_dwTag == kTagChordColumn && (r->m_bFlags & kRecordSelected);
      return true;
    });
    return n;
  }
  int selectedAfterWriting = -1;

 private:
  ILineSymbolInserter* m_previous;
};

// Marking the chord columns selected is a working mark of the page's writing: the score must
// come out of recognition with nothing selected, or the user's first command would act on
// chords recognition chose.
TEST(TieOrSlur, TheColumnsASlurMarkedAreNoLongerSelectedWhenThePageIsWritten) {
  TieStaff staff({{100, {132}}, {180, {135}}, {300, {132}}});
  ASSERT_TRUE(staff.ok);
  CStoreContext context(staff.score.store, staff.h);
  TieEditor editor;
  context.SetEditor(&editor);
  staff.context = &context;
  staff.h->m_aRow[kEditRow].m_pPart->m_bFlags = 8;  // a score-part recognition fills
  CLineLocalizer loc;
  loc.stavesTable = &staff.table;
  loc.staffCount = 1;
  auto slur = std::make_unique<CCurveTrace>();
  slur->kind = kSymbolSlur;
  slur->staff = 0;
  const TieSlurRequest request = staff.Request({115, StepY(132) - 6, 190, StepY(133) - 6, 12}, false);
  slur->arcBox = {request.arcBox.left, request.arcBox.top, request.arcBox.right, request.arcBox.bottom};
  slur->rect = {140, request.arcBox.top, 160, request.arcBox.top + 3};
  slur->ends[0] = request.ends.left;
  slur->ends[1] = request.ends.top;
  slur->ends[2] = request.ends.right;
  slur->ends[3] = request.ends.bottom;
  loc.curves.push_back(std::move(slur));
  WritingInserter writer;

  loc.EmitLineSymbols(staff.h, kEditRow, 0, &context);
  EXPECT_EQ(loc.curves[0]->insertedId, kSymbolSlur);
  EXPECT_EQ(editor.shaped, 1);
  EXPECT_EQ(writer.selectedAfterWriting, 2) << "the slur's two chords are marked while the page is written";
  ASSERT_TRUE(EnterStaff(staff.h, kEditRow, 0, 0, 0, 0));
  EXPECT_EQ(WritingInserter::SelectedColumns(staff.h), 0);
}

}  // namespace
}  // namespace vuvoze::test
