// The commands on selected stems over a hand-built staff (40 high, line spacing 10, at the
// page's top-left corner): Beam Notes, Flip Stem, Default Voices and the voice of a selection.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "editor/chord_layout.h"
#include "editor/chord_placement.h"
#include "editor/edit_staff_fixture.h"
#include "editor/score_editor.h"
#include "editor/stem_commands.h"
#include "store/barlines.h"
#include "store/chord_cursors.h"
#include "store/chord_insertion.h"
#include "store/record_walk.h"
#include "store/stem_groups.h"
#include "store/staff_block.h"
#include "store/symbol_kinds.h"
#include "store/vez_doc_settings.h"

namespace vuvoze::test {
namespace {

class StemCommands : public EditStaffTest {
 protected:
  StaffBlock* Block() const { return h->m_aRow[kEditRow].m_pStaff; }
  // A note of the value at staff x, position 130 (below the middle line: stem up).
  void Note(int x, int value, int position = 130) {
    const int flags = value >= 3 ? kStemUp | 0x01 : 0;
    CStoreContext entry(StoreOf(h), h, kWithoutEditor);  // entered as the store enters it, nothing laid out
    ASSERT_GT(InsertChord(entry, {x, YOf(position)}, value, 0, flags, true, 0, kAnyVoice, false), 0) << x;
    ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, 0, 0));
  }
  void Barline(int x) {
    ASSERT_GT(InsertBarline(h, {x, 20}, 1), 0) << x;
    ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, 0, 0));
  }
  std::vector<int> Offsets(uint32_t tag) const {
    std::vector<int> out;
    WalkRecords(Block(), 0, [&](int at, SymbolRecord* r) {
      if (r->m_dwTag == tag) out.push_back(at);
      return true;
    });
    return out;
  }
  // Selects the stems with those indexes (and the barlines with those indexes).
  void Select(const std::vector<int>& stems, const std::vector<int>& barlines = {}) {
    const std::vector<int> s = Offsets(kTagStem), b = Offsets(kTagBarline);
    for (int i : stems) At(s[size_t(i)])->m_bFlags |= kRecordSelected;
    for (int i : barlines) At(b[size_t(i)])->m_bFlags |= kRecordSelected;
    Block()->m_bFlags |= 0x80;
  }
  // Per stem: its beam sides (+20), its break mark (+31) and the tag of its group record
  // ("-" when it has none).
  std::string Beams() const {
    std::string out;
    char buf[32];
    for (int at : Offsets(kTagStem)) {
      const SymbolRecord* s = At(at);
      const SymbolRecord* next = At(at + s->m_nLength);
      const bool grouped = next->m_dwTag == kTagBeam || next->m_dwTag == kTagBeamCont;
      std::snprintf(buf, sizeof buf, "%02x/%02x/%s ", RecU8(s, 20), RecU8(s, 31),
                    grouped ? (next->m_dwTag == kTagBeam ? "beam" : "bea~") : "-");
      out += buf;
    }
    return out;
  }

  // A column of two stems at x 200 (a two-note chord split into its voices), with neither its
  // stems nor its column left selected.
  void TwoStemColumn(CScoreEditor& ed) {
    Note(200, 4, 130);
    CStoreContext entry(StoreOf(h), h, kWithoutEditor);
    ASSERT_GT(AddNoteToChord(entry, {200, YOf(134)}, 0), 0);
    ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, 0, 0));
    Select({0});
    ASSERT_EQ(SplitVoices(ed), 1);
    for (int at : Offsets(kTagStem)) At(at)->m_bFlags &= uint8_t(~kRecordSelected);
    for (int at : Offsets(kTagChordColumn)) At(at)->m_bFlags &= uint8_t(~kRecordSelected);
    ASSERT_EQ(Offsets(kTagStem).size(), 2u);
    ASSERT_EQ(Offsets(kTagChordColumn).size(), 1u);
  }
  // Gives the first two stems those rectangles and selects them with every chord column.
  void SelectTwoStemsAt(Rect16 first, Rect16 second) {
    const std::vector<int> stems = Offsets(kTagStem);
    ASSERT_GE(stems.size(), 2u);
    At(stems[0])->m_rcBounds = first;
    At(stems[1])->m_rcBounds = second;
    for (int at : Offsets(kTagChordColumn)) At(at)->m_bFlags |= kRecordSelected;
    Select({0, 1});
  }

  // A new empty score for a case of a table, its editor, and h on it; the fixture's own
  // score stays for what follows the table.
  CScoreEditor& Restart() {
    m_freshEditor.reset();  // an editor goes before its score: it leaves the score's store
    m_fresh = std::make_unique<TestScore>();
    EXPECT_TRUE(m_fresh->ok());
    h = m_fresh->header;
    EXPECT_TRUE(EnterStaff(h, kEditRow, 0, 0, 0, 0));
    m_freshEditor = std::make_unique<CScoreEditor>(m_fresh->store, m_fresh->header);
    return *m_freshEditor;
  }

  CScoreEditor editor{score.store, score.header};
  std::unique_ptr<TestScore> m_fresh;
  std::unique_ptr<CScoreEditor> m_freshEditor;
};

TEST_F(StemCommands, BeamNotesJoinsTheRunsOfSelectedShortNotes) {
  struct Case {
    const char* what;
    std::vector<int> values;       // the notes, left to right (0: a barline there)
    std::vector<int> stems;        // the stems selected
    std::vector<int> barlines;     // the barlines selected
    int groups;
    const char* beams;
  };
  const Case cases[] = {
      {"four eighths become one group", {5, 5, 5, 5}, {0, 1, 2, 3}, {}, 1,
       "01/00/beam 11/00/bea~ 11/00/bea~ 10/00/bea~ "},
      {"sixteenths get two beams a side", {6, 6, 6}, {0, 1, 2}, {}, 1, "02/00/beam 22/00/bea~ 20/00/bea~ "},
      {"a quarter among eighths splits them and joins neither", {5, 5, 4, 5, 5}, {0, 1, 2, 3, 4}, {}, 2,
       "01/00/beam 10/00/bea~ 00/00/- 01/00/beam 10/00/bea~ "},
      {"unselected notes stay out", {5, 5, 5, 5}, {1, 2}, {}, 1, "00/00/- 01/00/beam 10/00/bea~ 00/00/- "},
      {"across an unselected barline the group runs on", {5, 5, 0, 5, 5}, {0, 1, 2, 3}, {}, 1,
       "01/00/beam 11/00/bea~ 11/00/bea~ 10/00/bea~ "},
      {"a selected barline closes the group and marks both sides", {5, 5, 0, 5, 5}, {0, 1, 2, 3}, {0}, 2,
       "01/00/beam 10/0f/bea~ 01/f0/beam 10/00/bea~ "},
      {"a single eighth before a selected barline begins a beam of its own", {5, 0, 5, 5}, {0, 1, 2}, {0}, 2,
       "0f/0f/beam 01/f0/beam 10/00/bea~ "},
      {"nothing selected: nothing", {5, 5}, {}, {}, 0, "00/00/- 00/00/- "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CScoreEditor& ed = Restart();
    int x = 200;
    for (int v : c.values) {
      if (v == 0)
        Barline(x);
      else
        Note(x, v);
      x += 150;
    }
    if (!c.stems.empty() || !c.barlines.empty()) Select(c.stems, c.barlines);
    EXPECT_EQ(BeamSelectedStems(ed, false), c.groups);
    EXPECT_EQ(Beams(), c.beams);
    // Every beamed stem is flagged beamed, the others show their own flags.
    for (int at : Offsets(kTagStem)) {
      const uint8_t flags = RecU8(At(at), 18);
      const SymbolRecord* next = At(at + At(at)->m_nLength);
      EXPECT_EQ((flags & 0x02) != 0, next->m_dwTag == kTagBeam || next->m_dwTag == kTagBeamCont);
    }
  }
}

TEST_F(StemCommands, BeamNotesDissolvesTheWholeOldGroupOfASelectedStem) {
  for (int x : {200, 350, 500, 650}) Note(x, 5);
  Select({0, 1, 2, 3});
  ASSERT_EQ(BeamSelectedStems(editor, false), 1);
  for (int at : Offsets(kTagStem)) At(at)->m_bFlags &= uint8_t(~kRecordSelected);
  // Now the last two alone: the old group of four goes, the first two are unbeamed.
  Select({2, 3});
  EXPECT_EQ(BeamSelectedStems(editor, false), 1);
  EXPECT_EQ(Beams(), "00/00/- 00/00/- 01/00/beam 10/00/bea~ ");
  EXPECT_EQ(RecU8(At(Offsets(kTagStem)[0]), 18) & 0x03, 0x01);
  EXPECT_EQ(Offsets(kTagBeam).size(), 1u);
}

TEST_F(StemCommands, BeamCountOfAValue) {
  struct Case {
    int value, beams;
  };
  const Case cases[] = {{4, 0}, {5, 1}, {6, 2}, {9, 5}, {10, 6}, {3, 0}, {11, 0}};
  for (const Case& c : cases) {
    uint8_t stem[36] = {};
    stem[16] = uint8_t(c.value);
    EXPECT_EQ(GetBeamCount(reinterpret_cast<SymbolRecord*>(stem)), c.beams) << c.value;
  }
}

TEST_F(StemCommands, AFlippedStemPointsTheOtherWayAndStaysSoAfterARelayout) {
  Note(200, 4, 130);
  Note(400, 4, 130);
  const int first = Offsets(kTagStem)[0];
  ASSERT_TRUE(RecU8(At(first), 18) & kStemUp);
  Select({0});
  EXPECT_EQ(FlipStems(editor), 1);
  const int stem = Offsets(kTagStem)[0];
  EXPECT_TRUE(RecU8(At(stem), 18) & kStemDown);
  // Its head changed sides.
  const int note = stem + At(stem)->m_nLength;
  ASSERT_EQ(At(note)->m_dwTag, kTagNote);
  const uint8_t side = RecU8(At(note), 10) & 0xC0;
  // The stem line now hangs below the head.
  const Rect16 rect = At(stem)->m_rcBounds;
  EXPECT_GT(rect.bottom, YOf(130));
  // A relayout of the column keeps it down.
  ASSERT_GE(LayoutChord(editor, Offsets(kTagChordColumn)[0], kChordModeAuto, kEditRow, 0), 0);
  EXPECT_TRUE(RecU8(At(Offsets(kTagStem)[0]), 18) & kStemDown);
  EXPECT_EQ(RecU8(At(note), 10) & 0xC0, side);
  // The unselected stem was left alone.
  EXPECT_TRUE(RecU8(At(Offsets(kTagStem)[1]), 18) & kStemUp);
  // Nothing selected: nothing turned.
  for (int at : Offsets(kTagStem)) At(at)->m_bFlags &= uint8_t(~kRecordSelected);
  Block()->m_bFlags &= uint8_t(~0x80);
  EXPECT_EQ(FlipStems(editor), 0);
}

TEST_F(StemCommands, VoicesOfASelectionAreSetByTheUserAndDefaultVoicesLetsThemGo) {
  Note(200, 4);
  Note(350, 4);
  Barline(500);
  Note(650, 4);
  Note(800, 4);
  Select({0, 1, 2});
  EXPECT_EQ(SetVoiceOfSelection(editor, 2), 3);
  std::vector<int> voices;
  for (int at : Offsets(kTagStem)) voices.push_back(RecU8(At(at), 19));
  EXPECT_EQ(voices, (std::vector<int>{0x42, 0x42, 0x42, 0}));
  EXPECT_EQ(GetVoiceStemCount(Block(), 2), 3);
  // Default Voices: the three stems lie in two measures, converted once each.
  EXPECT_EQ(ResetDefaultVoices(editor), 2);
  voices.clear();
  for (int at : Offsets(kTagStem)) voices.push_back(RecU8(At(at), 19));
  EXPECT_EQ(voices, (std::vector<int>{2, 2, 2, 0}));
}

// A chord column dragged sideways (its records already carry the new x) is put where its x
// belongs in the staff's record order.
TEST_F(StemCommands, AMovedChordGoesToItsPlaceInTheRecordOrder) {
  struct Case {
    const char* what;
    int dx;                       // how far the first of three chords (x 200, 400, 600) moves
    std::vector<int> order;       // the chords' original indexes in record order afterwards
    int position;                 // the moved chord's index in record order afterwards
  };
  const Case cases[] = {
      {"within its gap: the order stays", 60, {0, 1, 2}, 0},
      {"past its right neighbour: behind it", 300, {1, 0, 2}, 1},
      {"past both: last", 500, {1, 2, 0}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CScoreEditor& ed = Restart();
    Note(200, 4, 128);
    Note(400, 4, 130);
    Note(600, 4, 132);
    const int column = Offsets(kTagChordColumn)[0];
    CVrteCursor chord(&ed, kEditRow, column);
    chord.OffsetColumn(c.dx);
    CSymbolCursor cursor(&ed, kEditRow, column);
    ASSERT_EQ(PlaceMovedChord(cursor), 1);
    // The chords by their note positions (128, 130, 132 for the chords 0, 1, 2).
    std::vector<int> order;
    for (int at : Offsets(kTagNote)) order.push_back((RecU8(At(at), 9) - 128) / 2);
    EXPECT_EQ(order, c.order);
    EXPECT_EQ(cursor.m_nOffset, Offsets(kTagChordColumn)[size_t(c.position)]);
    // Columns stand in x order.
    std::vector<int> lefts;
    for (int at : Offsets(kTagChordColumn)) lefts.push_back(At(at)->m_rcBounds.left);
    EXPECT_TRUE(std::is_sorted(lefts.begin(), lefts.end()));
  }
}

TEST_F(StemCommands, SplitVoicesPutsTheTwoNotesOfAChordOnAnUpAndADownStem) {
  Note(200, 4, 130);
  CStoreContext entry(StoreOf(h), h, kWithoutEditor);
  ASSERT_GT(AddNoteToChord(entry, {200, YOf(134)}, 0), 0);
  ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, 0, 0));
  Note(500, 4, 130);  // one note: nothing to split
  Select({0, 1});
  EXPECT_EQ(SplitVoices(editor), 1);
  const std::vector<int> stems = Offsets(kTagStem);
  ASSERT_EQ(stems.size(), 3u);
  // The column of the chord holds both stems; the upper note on the up stem.
  EXPECT_EQ(RecU8(At(Offsets(kTagChordColumn)[0]), 16) & 0x0F, 2);
  // Up and down, one note each, the stem's own-flags bit kept.
  EXPECT_EQ(RecU8(At(stems[0]), 18), 0x19);
  EXPECT_EQ(RecU8(At(stems[1]), 18), 0x15);
  const std::vector<int> notes = Offsets(kTagNote);
  ASSERT_EQ(notes.size(), 3u);
  EXPECT_LT(stems[0], notes[0]);
  EXPECT_LT(notes[0], stems[1]);
  EXPECT_EQ(RecU8(At(notes[0]), 9), 134);
  EXPECT_EQ(RecU8(At(notes[1]), 9), 130);
  EXPECT_LT(notes[1], stems[2]);
  EXPECT_EQ(RecU8(At(stems[0]), 19) & 0x40, 0);
  EXPECT_EQ(RecU8(At(stems[1]), 19) & 0x40, 0);
}

TEST_F(StemCommands, SwapStemsExchangesTheTwoStemsOfASelectedColumn) {
  struct Case {
    const char* what;
    Rect16 first, second;  // the two stems' rectangles before
    int firstLeft, secondLeft;
  };
  const Case cases[] = {
      {"apart in height: they change places", Rect16(100, 0, 110, 20), Rect16(120, 30, 130, 50), 120, 100},
      {"overlapping: the left one goes right after the other", Rect16(100, 10, 110, 40), Rect16(120, 0, 134, 50), 114,
       100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CScoreEditor& ed = Restart();
    ASSERT_NO_FATAL_FAILURE(TwoStemColumn(ed));
    ASSERT_NO_FATAL_FAILURE(SelectTwoStemsAt(c.first, c.second));
    const std::vector<int> stems = Offsets(kTagStem);
    EXPECT_EQ(SwapStems(ed), 1);
    EXPECT_EQ(At(stems[0])->m_rcBounds.left, c.firstLeft);
    EXPECT_EQ(At(stems[1])->m_rcBounds.left, c.secondLeft);
    EXPECT_EQ(At(stems[0])->m_rcBounds.right - At(stems[0])->m_rcBounds.left, c.first.right - c.first.left);
  }
  h = score.header;  // back to the fixture's own score
  // A column of one stem is left alone.
  Note(200, 4, 130);
  At(Offsets(kTagChordColumn)[0])->m_bFlags |= kRecordSelected;
  Select({0});
  EXPECT_EQ(SwapStems(editor), 0);
}

TEST_F(StemCommands, SetStemDirectionTurnsAStemOnlyWhenItPointsTheOtherWay) {
  Note(200, 4, 130);
  const int stem = Offsets(kTagStem)[0];
  ASSERT_TRUE(RecU8(At(stem), 18) & kStemUp);
  const int note = stem + At(stem)->m_nLength;
  ASSERT_EQ(At(note)->m_dwTag, kTagNote);
  // Already up: nothing changes.
  EXPECT_EQ(SetStemDirection(editor, kEditRow, stem, true), 1);
  EXPECT_TRUE(RecU8(At(stem), 18) & kStemUp);
  // Down: the stem turns, its line hangs below the head, the head keeps its place.
  const int top = At(stem)->m_rcBounds.top;
  EXPECT_EQ(SetStemDirection(editor, kEditRow, stem, false), 1);
  EXPECT_EQ(RecU8(At(stem), 18) & (kStemUp | kStemDown), kStemDown);
  EXPECT_GT(At(stem)->m_rcBounds.top, top);
  EXPECT_EQ(RecU8(At(note), 9), 130);
}

TEST_F(StemCommands, JoinVoicesAndVerticalAlignmentJoinNeighbouringSelectedColumns) {
  struct Case {
    const char* what;
    int distance;  // 0: Vertical Alignment
    int gap;       // from the first stem's right edge to the second's left edge
    int joins;
  };
  // Stems 3 units wide: Vertical Alignment joins within 2 x 3 + 3 / 4 = 6.
  const Case cases[] = {
      {"alignment: overlapping", 0, -2, 1},  {"alignment: 5 apart", 0, 5, 1},
      {"alignment: 6 apart", 0, 6, 0},       {"join voices 20: 15 apart", 20, 15, 1},
      {"join voices 20: 25 apart", 20, 25, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CScoreEditor& ed = Restart();
    Note(200, 4, 130);
    Note(600, 4, 136);
    ASSERT_NO_FATAL_FAILURE(
        SelectTwoStemsAt(Rect16(100, 0, 103, 20), Rect16(int16_t(103 + c.gap), 10, int16_t(106 + c.gap), 30)));
    EXPECT_EQ(JoinColumns(ed, c.distance), c.joins);
    const std::vector<int> columns = Offsets(kTagChordColumn);
    ASSERT_EQ(int(columns.size()), 2 - c.joins);
    if (c.joins == 1) {
      EXPECT_EQ(RecU8(At(columns[0]), 16) & 0x0F, 2);
      // Both stems follow the joined column, with their notes.
      EXPECT_EQ(Offsets(kTagStem).size(), 2u);
      EXPECT_EQ(Offsets(kTagNote).size(), 2u);
    }
  }
}

TEST_F(StemCommands, RecordsBetweenJoinedColumnsGoInFrontOfTheJoinedColumn) {
  Note(200, 4, 130);
  ASSERT_TRUE(CreateRecordAtX(h, kEditRow, 400, g_SymbolKinds[SK_TEXT].m_nLength, SK_TEXT));
  ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, 0, 0));
  Note(600, 4, 136);
  ASSERT_NO_FATAL_FAILURE(SelectTwoStemsAt(Rect16(100, 0, 103, 20), Rect16(104, 10, 107, 30)));
  ASSERT_LT(Offsets(kTagChordColumn)[0], Offsets(kTagText)[0]);
  EXPECT_EQ(JoinColumns(editor, 0), 1);
  ASSERT_EQ(Offsets(kTagChordColumn).size(), 1u);
  EXPECT_LT(Offsets(kTagText)[0], Offsets(kTagChordColumn)[0]);
  // The joined column is followed by its two stems, each with its note.
  std::string tags;
  WalkRecords(Block(), Offsets(kTagChordColumn)[0], [&](int, SymbolRecord* r) {
    tags.append(reinterpret_cast<const char*>(&r->m_dwTag), 4);
    tags += ' ';
    return r->m_dwTag != kTagStaffEnd;
  });
  EXPECT_EQ(tags.substr(0, 25), "vrte stem not~ stem not~ ");
}


// The stems' note positions in record order, one list per chord column.
std::vector<std::vector<int>> ColumnNotes(StaffBlock* block) {
  std::vector<std::vector<int>> out;
  WalkRecords(block, 0, [&](int, SymbolRecord* r) {
    if (IsColumnTag(r->m_dwTag)) out.emplace_back();
    if (r->m_dwTag == kTagNote && !out.empty()) out.back().push_back(RecU8(r, 9));
    return r->m_dwTag != kTagStaffEnd;
  });
  return out;
}

TEST_F(StemCommands, AlignJoinedVoicesLaysTheJoinedColumnOutWithItsStemsFromTopToBottom) {
  struct Case {
    const char* what;
    bool align;
    std::vector<int> notes;  // the joined column's note positions in record order
  };
  const Case cases[] = {
      {"option off: the stems keep their places", false, {124, 136}},
      {"option on: the higher voice comes first", true, {136, 124}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CScoreEditor& ed = Restart();
    uint8_t* settings = ScoreDocSettings(m_fresh->store);
    ASSERT_NE(settings, nullptr);
    SetRecU16(settings, int(kVezScoreOptions), c.align ? kScoreOptionAlignJoinedVoices : 0);
    // The lower voice (a smaller position) stands first; the two stems overlap, so Vertical
    // Alignment joins them.
    Note(200, 4, 124);
    Note(600, 4, 136);
    ASSERT_NO_FATAL_FAILURE(SelectTwoStemsAt(Rect16(100, 0, 103, 20), Rect16(102, 10, 105, 30)));
    ASSERT_EQ(AlignSelectedColumns(ed, 0), 1);
    const std::vector<std::vector<int>> columns = ColumnNotes(Block());
    ASSERT_EQ(columns.size(), 1u);
    EXPECT_EQ(columns[0], c.notes);
    EXPECT_EQ(RecU8(At(Offsets(kTagChordColumn)[0]), 16) & 0x0F, 2);
  }
}

// Vertical Alignment on a single selected chord: the other voices' chords printed just beside
// it (their stems overlapping or nearly) come into its column; a chord further away stays.
TEST_F(StemCommands, ASingleSelectedColumnTakesInTheChordsBesideIt) {
  struct Case {
    const char* what;
    std::vector<Rect16> stems;  // one chord column each, left to right
    int selected;               // the stem selected
    int joins;
    std::vector<std::vector<int>> notes;  // the columns' note positions afterwards, lowest first
  };
  const Rect16 a(100, 0, 103, 20), b(102, 10, 105, 30), c(104, 20, 107, 40), far(160, 10, 163, 30);
  const Case cases[] = {
      {"the chord after it overlaps", {a, b}, 0, 1, {{124, 136}}},
      {"the chord before it overlaps", {a, b}, 1, 1, {{124, 136}}},
      {"a chord on each side", {a, b, c}, 1, 2, {{124, 130, 136}}},
      {"the chord after it is too far", {a, far}, 0, 0, {{124}, {136}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    CScoreEditor& ed = Restart();
    const int positions[] = {124, 136, 130};
    for (size_t i = 0; i < k.stems.size(); ++i) Note(200 + 400 * int(i), 4, positions[i]);
    const std::vector<int> stems = Offsets(kTagStem);
    ASSERT_EQ(stems.size(), k.stems.size());
    for (size_t i = 0; i < stems.size(); ++i) At(stems[i])->m_rcBounds = k.stems[i];
    Select({k.selected});
    const std::vector<uint8_t> before(Block()->RecordArea(), Block()->RecordArea() + Block()->m_nUsed);

    EXPECT_EQ(AlignSelectedColumns(ed, 0), k.joins);
    std::vector<std::vector<int>> notes = ColumnNotes(Block());
    for (std::vector<int>& column : notes) std::sort(column.begin(), column.end());  // in any order
    EXPECT_EQ(notes, k.notes);
    if (k.joins == 0) {
      EXPECT_EQ(std::vector<uint8_t>(Block()->RecordArea(), Block()->RecordArea() + Block()->m_nUsed), before)
          << "nothing changes, not even the selection";
      continue;
    }
    const std::vector<int> columns = Offsets(kTagChordColumn);
    ASSERT_EQ(columns.size(), 1u);
    EXPECT_EQ(RecU8(At(columns[0]), 16) & 0x0F, int(k.stems.size()));
  }
}

}  // namespace
}  // namespace vuvoze::test
