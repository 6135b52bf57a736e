// Chord and note editing: deleting, changing, flipping and moving; whole-measure rests; the
// delete tool with its undo steps and its refusals; and, for every edit of chords, notes and
// articulations, undo and redo giving back the score byte for byte.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "store/edit_score.h"
#include "store/record_dump.h"
#include "store/score_dump.h"

namespace vuvoze::test {
namespace {

class ChordEditing : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    Fresh();
  }
  void Fresh() {
    s.reset();
    s = std::make_unique<EditScore>();
    ASSERT_TRUE(s->ok);
    h = s->h;
    store = s->score.store;
  }
  void TearDown() override {
    s.reset();
    StoreTest::TearDown();
  }
  std::string Dump(int row = kEditRow) { return RecordDump()(h, row); }
  // The offsets of the row's records of a kind.
  std::vector<int> OffsetsOf(int kind, int row = kEditRow) {
    std::vector<int> out;
    const StaffBlock* sb = h->m_aRow[row].m_pStaff;
    for (int at = 0; at <= sb->m_nLastRecord; at += s->Record(at, row)->m_nLength)
      if (GetKindOfTag(s->Record(at, row)) == kind) out.push_back(at);
    return out;
  }
  int Column(int x) {
    for (int at : OffsetsOf(SK_CHORD_COLUMN))
      if (std::abs(GetAnchorX(s->Record(at)) - x) <= 2) return at;
    return -1;
  }

  std::unique_ptr<EditScore> s;
  ScoreHeader* h = nullptr;
  CScoreStore* store = nullptr;
  RecordingBridge midi;
};

TEST_F(ChordEditing, DeletingAStemTakesItsColumnOnlyWithTheLastStem) {
  const int counter = RecI16(h->m_aRow[kEditRow].m_pStaff, 22);
  EXPECT_EQ(DeleteChordAt(s->context, s->Head(200, 130), 4, 0, 0, false, 0, false, false), -1) << "it has notes";
  EXPECT_EQ(DeleteChordAt(s->context, s->Head(200, 130), 4, 0, 0, true, 0, true, false), -1) << "no grace column";
  EXPECT_EQ(DeleteChordAt(s->context, s->Head(200, 130), 4, 0, 0, true, 0, false, false), 0);
  EXPECT_EQ(Column(200), -1);
  EXPECT_EQ(RecI16(h->m_aRow[kEditRow].m_pStaff, 22), counter - 1) << "the voice's counter";
  // One stem of the pair at 400: the column stays with the other.
  const int pair = Column(400);
  EXPECT_EQ(DeleteChordAt(s->context, {402, s->YOf(126)}, 4, 0, 0, true, 0, false, false), pair);
  EXPECT_EQ(ColumnStemCount(s->Record(pair)), 1);
  EXPECT_EQ(Dump().find("pos=126"), std::string::npos);
}

TEST_F(ChordEditing, ASlurOverTheDeletedChordAloneGoesWithIt) {
  // A slur over the chord at 200 alone, and one from 200 to the chord at 300.
  for (const auto& [to, id] : {std::pair{215, 7}, std::pair{320, 8}}) {
    SymbolRecord* begin = CreateRecordAtX(h, kEditRow, 195, 42, SK_SLUR);
    ASSERT_NE(begin, nullptr);
    SetRecU16(begin, 16, uint16_t(id));
    begin->m_rcBounds = Rect16(195, 0, to, 10);
    SymbolRecord* end = CreateRecordAtX(h, kEditRow, to, 42, SK_SLUR_END);
    ASSERT_NE(end, nullptr);
    SetRecU16(end, 16, uint16_t(id));
    end->m_rcBounds = Rect16(to, 0, to + 1, 10);
  }
  ASSERT_EQ(DeleteChordAt(s->context, s->Head(300, 130), 4, 0, 0, true, 0, false, false), 0);
  EXPECT_EQ(OffsetsOf(SK_SLUR).size(), 2u) << "the chord at 300 had no slur of its own";
  ASSERT_EQ(DeleteChordAt(s->context, s->Head(200, 130), 4, 0, 0, true, 0, false, false), 0);
  const std::vector<int> slurs = OffsetsOf(SK_SLUR);
  ASSERT_EQ(slurs.size(), 1u);
  EXPECT_EQ(RecU16(s->Record(slurs[0]), 16), 8) << "the slur over two chords stays";
  EXPECT_EQ(OffsetsOf(SK_SLUR_END).size(), 1u);
}

TEST_F(ChordEditing, TiesGoWithTheirNotes) {
  // The note at 200 tied to the lower note of the chord at 300.
  const int note = OffsetsOf(SK_NOTE)[0];
  ASSERT_GT(InsertAfterNote(h, note, 42, SK_TIE), 0);
  const int tieb = OffsetsOf(SK_TIE)[0];
  SetRecU16(s->Record(tieb), 16, 33);
  SetRecU8(s->Record(note), kNoteTiesOffset, 0x80);
  const int target = OffsetsOf(SK_NOTE)[2];  // 130 of the chord at 300
  ASSERT_GT(InsertAfterNote(h, target, 42, SK_TIE_END), 0);
  SetRecU16(s->Record(OffsetsOf(SK_TIE_END)[0]), 16, 33);
  SetRecU8(s->Record(target), kNoteTiesOffset, 0x08);
  const int column = DeleteNoteAt(s->context, s->Head(300, 130));
  EXPECT_EQ(column, Column(300));
  EXPECT_TRUE(OffsetsOf(SK_TIE).empty()) << "both ends of the tie";
  EXPECT_TRUE(OffsetsOf(SK_TIE_END).empty());
  EXPECT_EQ(RecU8(s->Record(OffsetsOf(SK_NOTE)[0]), kNoteTiesOffset), 0) << "the first note lost its tie byte";
  EXPECT_EQ(DeleteTie(h, 33), 0) << "nothing left of it";
}

TEST_F(ChordEditing, NotesAreDeletedAndMoved) {
  // One note of two goes alone; the last note takes its chord.
  const int chord = Column(300);
  EXPECT_EQ(DeleteNoteAt(s->context, s->Head(300, 134)), chord);
  EXPECT_EQ(StemNoteCount(s->Record(chord + 24)), 1);
  EXPECT_EQ(DeleteNoteAt(s->context, s->Head(300, 130)), 0);
  EXPECT_EQ(Column(300), -1);
  // Moving: to its own place -1; onto another note of the stem 0; a single note in place.
  Fresh();
  const std::vector<uint8_t> before = StaffBytes(h, kEditRow);
  EXPECT_EQ(MoveNoteAt(s->context, s->Head(200, 130), s->Head(200, 130)), -1);
  EXPECT_EQ(MoveNoteAt(s->context, s->Head(300, 130), s->Head(300, 134)), 0);
  EXPECT_EQ(StaffBytes(h, kEditRow), before);
  EXPECT_EQ(MoveNoteAt(s->context, s->Head(200, 130), s->Head(200, 133)), Column(200));
  EXPECT_EQ(RecU8(s->Record(OffsetsOf(SK_NOTE)[0]), kNotePositionOffset), 133);
  // In a chord the note moves to its new place among the others (highest first).
  EXPECT_EQ(MoveNoteAt(s->context, s->Head(300, 130), s->Head(300, 136)), Column(300));
  EXPECT_EQ(RecU8(s->Record(OffsetsOf(SK_NOTE)[1]), kNotePositionOffset), 136);
  EXPECT_EQ(RecU8(s->Record(OffsetsOf(SK_NOTE)[2]), kNotePositionOffset), 134);
}

TEST_F(ChordEditing, MeasureRestsChangeOnEveryStaffOrOnNone) {
  EXPECT_EQ(ChangeMeasureRests(h, {750, 20}, 0x84, false), Column(750));
  for (int t = 0; t < 2; ++t) {
    s->Enter(t);
    EXPECT_NE(Dump().find("value=84"), std::string::npos) << "staff " << t;
  }
  // The second staff without its rest: nothing changes.
  s->Enter(1);
  const int rest = Column(750);
  ASSERT_GE(SeekRecord(h, kEditRow, rest), 0);
  ASSERT_TRUE(DeleteRecordBytes(h, kEditRow,
                                ColumnSpanLength(s->Record(rest), h->m_aRow[kEditRow].m_pStaff->RecordArea() +
                                                                      h->m_aRow[kEditRow].m_pStaff->m_nUsed)));
  s->Enter(0);
  const ScoreDump before = DumpScore(h);
  EXPECT_EQ(ChangeMeasureRests(h, {750, 20}, 0x82, false), -1);
  EXPECT_EQ(DeleteChordAt(s->context, {750, 20}, 0x81, 0, 0, false, 0, false, false), -1);
  EXPECT_EQ(DumpDifference(before, DumpScore(h)), "");
}

TEST_F(ChordEditing, AChangedStemKeepsItsDirectionAndARightClickFlipsIt) {
  const int column = Column(200);
  EXPECT_EQ(ChangeChordAt(s->context, s->Head(200, 130), kMouseLeft, 5, 1, EditScore::kDown, true, 0, false), column);
  const SymbolRecord* stem = s->Record(column + 24);
  EXPECT_EQ(RecU8(stem, kStemValueOffset), 5);
  EXPECT_EQ(RecU8(stem, kStemDotsOffset), 1);
  EXPECT_EQ(RecU8(stem, kStemFlagsOffset) & 0x0C, EditScore::kUp) << "a stem keeps its direction";
  EXPECT_EQ(ChangeChordAt(s->context, s->Head(200, 130), kMouseLeft, 4, 0, EditScore::kUp, false, 0, false), -1)
      << "it has a note";
  // The buttons of the input that asks count, not those the user interface reports now.
  ui.buttons = kMouseRight;
  EXPECT_EQ(ChangeChordAt(s->context, s->Head(200, 130), kMouseLeft, 6, 1, EditScore::kDown, true, 0, false), column);
  EXPECT_EQ(RecU8(stem, kStemValueOffset), 6) << "changed, not flipped";
  EXPECT_EQ(RecU8(stem, kStemFlagsOffset) & 0x0C, EditScore::kUp);
  ui.buttons = 0;
  EXPECT_EQ(ChangeChordAt(s->context, s->Head(200, 130), kMouseRight, 9, 0, EditScore::kUp, true, 0, false), column);
  EXPECT_EQ(RecU8(stem, kStemFlagsOffset) & 0x0C, EditScore::kDown) << "flipped";
  EXPECT_EQ(RecU8(stem, kStemValueOffset), 6) << "but not changed";
}

TEST_F(ChordEditing, TheDeleteToolRecordsTheStepItsSymbolNeeds) {
  ASSERT_EQ(BeginUndoHistory(store), 1);
  s->Enter(0);
  struct Case {
    const char* name;
    Point at;
    int16_t kind;  // the kind of the newest undo entry
  };
  const Case cases[] = {
      {"a dynamic: one staff", {352, 20}, kUndoStaffCopy},
      {"a barline: the system", {500, 20}, kUndoOneSystem},
      {"a chord: one staff", s->Head(200, 130), kUndoStaffCopy},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int newest = store->m_nUndoNewest;
    EXPECT_GE(DeleteSymbolAt(s->context, c.at), 0);
    EXPECT_NE(store->m_nUndoNewest, newest);
    EXPECT_EQ(store->m_aUndoKind[store->m_nUndoNewest], c.kind);
  }
  // A text record is no symbol the tool deletes: nothing happens, nothing is recorded.
  ASSERT_NE(CreateRecordAtX(h, kEditRow, 600, 20, SK_TEXT), nullptr);
  const int newest = store->m_nUndoNewest;
  EXPECT_EQ(DeleteSymbolAt(s->context, {600, 20}), -1);
  EXPECT_EQ(store->m_nUndoNewest, newest);
}

TEST_F(ChordEditing, AFailedDeletionReportsFailureAndLeavesNoEmptyUndoStep) {
  // A whole-measure rest that is not on every staff, and a grace stem without a note that
  // none of the three attempts deletes.
  s->Enter(1);
  const int rest = Column(750);
  ASSERT_GE(SeekRecord(h, kEditRow, rest), 0);
  const StaffBlock* sb = h->m_aRow[kEditRow].m_pStaff;
  ASSERT_TRUE(DeleteRecordBytes(h, kEditRow, ColumnSpanLength(s->Record(rest), sb->RecordArea() + sb->m_nUsed)));
  s->Enter(0);
  const int grace = InsertGraceNote(h, {380, 20}, 5, 0, 0, false, 0);
  ASSERT_GT(grace, 0);
  s->LayoutColumn(grace);
  const SymbolRecord* graceStem = s->Record(grace + 24);
  const Point onGrace{graceStem->m_rcBounds.left + 1, (graceStem->m_rcBounds.top + graceStem->m_rcBounds.bottom) / 2};
  ASSERT_EQ(BeginUndoHistory(store), 1);
  s->Enter(0);
  for (const Point at : {s->Rest(), onGrace}) {
    const ScoreDump before = DumpScore(h);
    const int newest = store->m_nUndoNewest, files = store->m_aSnapshot.m_Ring.m_nNewest;
    EXPECT_EQ(DeleteSymbolAt(s->context, at), -1) << at.x;
    EXPECT_EQ(store->m_nUndoNewest, newest) << "no empty undo step";
    EXPECT_EQ(store->m_aSnapshot.m_Ring.m_nNewest, files) << "no staff copies kept";
    EXPECT_EQ(DumpDifference(before, DumpScore(h)), "");
    EXPECT_EQ(CanUndo(store), 0);
  }
}

// Every edit of chords, notes and articulations, bracketed as the editor brackets it (the
// delete tool records its own step), undone and redone: the score's bytes are exactly those
// before and after the edit.
TEST_F(ChordEditing, UndoAndRedoOfEveryEditGiveBackTheScoreExactly) {
  struct Case {
    const char* name;
    int scope;  // of the caller's bracket; 0: the operation records its own step
    std::function<int(EditScore&)> edit;
  };
  const Case cases[] = {
      {"delete a chord", kScopeStaff,
       [](EditScore& e) { return DeleteChordAt(e.context, e.Head(200, 130), 4, 0, 0, true, 0, false, false); }},
      {"delete one stem of two", kScopeStaff,
       [](EditScore& e) {
         return DeleteChordAt(e.context, {402, e.YOf(126)}, 4, 0, 0, true, 0, false, false);
       }},
      {"change a chord", kScopeStaff,
       [](EditScore& e) {
         return ChangeChordAt(e.context, e.Head(300, 130), kMouseLeft, 5, 1, EditScore::kUp, true, 0, false);
       }},
      {"change the measure rests", kScopeSystem,
       [](EditScore& e) {
         return ChangeMeasureRests(e.h, {750, 20}, 0x82, false);
       }},
      {"delete the measure rests", kScopeSystem,
       [](EditScore& e) {
         return ChangeMeasureRests(e.h, {750, 20}, 0x81, true);
       }},
      {"delete a note", kScopeStaff, [](EditScore& e) { return DeleteNoteAt(e.context, e.Head(300, 134)); }},
      {"move a note", kScopeStaff,
       [](EditScore& e) { return MoveNoteAt(e.context, e.Head(300, 130), e.Head(300, 136)); }},
      {"tie a note", kScopeStaff,
       [](EditScore& e) { return InsertAfterNoteAt(e.context, e.Head(200, 130), 42, SK_TIE); }},
      {"the delete tool on a chord", 0, [](EditScore& e) { return DeleteSymbolAt(e.context, e.Head(200, 130)); }},
      {"the delete tool on a dynamic", 0,
       [](EditScore& e) {
         return DeleteSymbolAt(e.context, {352, 20});
       }},
      {"the delete tool on a barline", 0,
       [](EditScore& e) {
         return DeleteSymbolAt(e.context, {500, 20});
       }},
      {"the delete tool on a measure rest", 0, [](EditScore& e) { return DeleteSymbolAt(e.context, e.Rest()); }},
      {"set an articulation", kScopeStaff,
       [](EditScore& e) { return SetArticulation(e.h, e.Head(200, 130), kArtStaccato, 0); }},
      {"replace the articulations", kScopeStaff,
       [](EditScore& e) { return ReplaceArticulation(e.h, e.Head(200, 130), kArtFermata, 0); }},
      {"clear an articulation", kScopeStaff,
       [](EditScore& e) { return ClearArticulation(e.h, e.Head(200, 130), kArtStaccato); }},
      {"set an accidental", kScopeStaff,
       [](EditScore& e) { return SetNoteProperty(e.context, e.Head(200, 130), kNoteAccidental, 0x80); }},
      {"clear an accidental", kScopeStaff,
       [](EditScore& e) { return ClearNoteProperty(e.h, e.Head(200, 130), kNoteAccidental); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    ASSERT_EQ(BeginUndoHistory(store), 1);
    s->Enter(0);
    const ScoreDump before = DumpScore(h);
    if (c.scope) {
      SetUndoRecording(store, 1);
      ASSERT_EQ(BeginBlockUndo(store, c.scope), 1);
      SetUndoRecording(store, 0);
    }
    ASSERT_GE(c.edit(*s), 0);
    if (c.scope) {
      s->Enter(0);
      SetUndoRecording(store, 1);
      ASSERT_EQ(c.scope == kScopeStaff ? RecordStaffAfter(store) : RecordScopeCopies(store, c.scope), 1);
      SetUndoRecording(store, 0);
    }
    const ScoreDump after = DumpScore(h);
    ASSERT_NE(DumpDifference(before, after), "") << "the edit changed something";
    ASSERT_NE(UndoStep(store, &h), 0);
    EXPECT_EQ(DumpDifference(before, DumpScore(h)), "");
    ASSERT_NE(RedoStep(store, &h), 0);
    EXPECT_EQ(DumpDifference(after, DumpScore(h)), "");
  }
}

}  // namespace
}  // namespace vuvoze::test
