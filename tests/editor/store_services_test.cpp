// What the editor does for the store: the chord layout, the tempo-mark layout, palette marks
// fitted to their glyphs, tuplet ratios shown, and when an entered note is sounded.
//
// A staff 40 high: line spacing 10, unit 1, a black head 12 wide.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "edit_staff_fixture.h"
#include "editor/chord_layout.h"
#include "editor/score_editor.h"
#include "editor/store_services.h"
#include "platform/core/document.h"
#include "scorecontext/score_lookup.h"
#include "store/store.h"
#include "store/store_test.h"
#include "store/vez_doc_settings.h"

namespace vuvoze::test {
namespace {

class StoreServices : public EditStaffTest {
 protected:
  CStoreContext context{score.store, score.header};
};

TEST_F(StoreServices, ChordLayoutPlacesEachStemThenTheStemsSideBySide) {
  // A stem down at position 130, then (voice 0: after it) a stem up a second higher.
  const int column = InsertChord(context, {200, YOf(130)}, 4, 0, kStemDown, true, 0, kAnyVoice, false);
  ASSERT_GT(column, 0);
  const int down = GetStemOffset(h, kEditRow);
  ASSERT_GT(InsertChord(context, {200, YOf(131)}, 4, 0, kStemUp, true, 0, 0, false), 0);
  const int up = GetStemOffset(h, kEditRow);
  EXPECT_EQ(LayoutChord(context, column, 0, kEditRow, 0), column);
  EXPECT_EQ(At(down)->m_rcBounds.left, 196);
  EXPECT_EQ(At(down)->m_rcBounds.bottom, 35 + 31) << "heads and a stem of 90 % less half a head";
  EXPECT_EQ(At(up)->m_rcBounds.left, At(down)->m_rcBounds.right - 1) << "the second starts one unit into the first";

  // Mode 5 keeps the stems' heights and does not place them side by side.
  At(up)->m_rcBounds.Set(300, 0, 300, 90);
  EXPECT_EQ(LayoutChord(context, column, kChordLayoutKeepHeight, kEditRow, 0), column);
  EXPECT_EQ(At(up)->m_rcBounds.bottom, 90);
  EXPECT_EQ(At(up)->m_rcBounds.left, 300);
  EXPECT_EQ(LayoutChord(context, down, 0, kEditRow, 0), -1) << "a stem is no column";
}

TEST_F(StoreServices, TempoMarksSitAboveTheStaff) {
  CTemkCursor mark(&context, kEditRow, -1);
  const int at = mark.Insert({100, -30, 150, -10}, 4, 90);
  ASSERT_GT(at, 0);
  const struct {
    int x;
    bool staffX;
    int left;
  } cases[] = {{100, true, 100}, {100, false, 60}};
  for (const auto& c : cases) {
    EXPECT_EQ(LayoutTempoMark(context, kEditRow, at, c.x, c.staffX), at);
    const Rect16 r = At(at)->m_rcBounds;
    EXPECT_EQ(r.left, c.left);
    EXPECT_EQ(r.Width(), 80) << "8 line spaces";
    EXPECT_EQ(r.top, -40);
    EXPECT_EQ(r.bottom, -10);
  }
  EXPECT_EQ(LayoutTempoMark(context, kEditRow, -1, 0, true), -1);
}

TEST_F(StoreServices, PaletteMarksTakeTheSizeOfTheirGlyph) {
  CFingeringCursor finger(&context, kEditRow, -1);
  const int at = finger.Insert({100, 50, 110, 60}, 3);
  ASSERT_GT(at, 0);
  EXPECT_EQ(FitTaggedSymbol(context, CFingeringCursor::kTag, at), at);
  EXPECT_EQ(At(at)->m_rcBounds.Width(), 26) << "the rehearsal mark 3: 66 % of the staff height";
  EXPECT_EQ(At(at)->m_rcBounds.Height(), 26);
  EXPECT_EQ(At(at)->m_nAnchorOffset, 13);
  SetRecU8(At(at), 16, 99);
  EXPECT_EQ(FitTaggedSymbol(context, CFingeringCursor::kTag, at), -1) << "no palette mark of that value";
  EXPECT_EQ(FitTaggedSymbol(context, CFingeringCursor::kTag, -1), -1);
}

TEST_F(StoreServices, ATupletShowsItsRatioOnEveryMember) {
  for (int x : {100, 200, 300}) ASSERT_GT(InsertChord(context, {x, 20}, 4, 0, kStemUp, true, 0, kAnyVoice, false), 0);
  const int head = GroupStemsInRect(h, {90, 0, 310, 40}, 3, 2);
  ASSERT_GT(head, 0);
  CTupletCursor tuplet(&context, kEditRow, head);
  EXPECT_EQ(tuplet.SetDisplay(5, 4), 1);
  EXPECT_EQ(tuplet.m_nOffset, head);
  EXPECT_EQ(RecU8(At(head), kTupletCountOffset), 5);
  CBeamGroup group(&context, kEditRow, head, kTagTuplet);
  ASSERT_EQ(group.GetCount(), 3);
  for (int i = 1; i < 3; ++i) {
    EXPECT_EQ(RecU8(group.GetMemberRecord(i), kTupletContCountOffset), 5);
    EXPECT_EQ(RecU8(group.GetMemberRecord(i), kTupletContInTimeOfOffset), 4);
  }
  EXPECT_EQ(CTupletCursor(&context, kEditRow, 0).SetDisplay(5, 4), 0) << "no tuplet there";
}

// A note entered through a score's editor sounds when the score's option and that editor's
// edit state both allow it; another score's editor and option have no say, and a context that
// is no editor (a tool's) never sounds one.
TEST_F(StoreServices, EnteredNotesSoundOnlyWhenTheOptionAndTheirOwnEditorAllow) {
  CScoreEditor editor(score.store, h);
  // A second score beside it, whose editor allows sounding all the time.
  TestScore otherScore;
  ASSERT_TRUE(otherScore.ok());
  CScoreEditor other(otherScore.store, otherScore.header);
  other.m_dwEditState = kEditStateSoundNotes;
  // The option is the score's own, as its Playback menu shows it checked: the other score's
  // option stays on throughout.
  auto setOption = [](CScoreStore* store, bool on) {
    const uint16_t word = RecU16(ScoreDocSettings(store), int(kVezDrawOptions));
    uint8_t bytes[2];
    SetRecU16(bytes, 0, on ? uint16_t(word | kDrawOptionSoundInsertedNotes) : uint16_t(word & ~kDrawOptionSoundInsertedNotes));
    SetScoreDocBytes(store, kVezDrawOptions, bytes, sizeof bytes);
  };
  setOption(otherScore.store, true);
  const struct {
    bool option;
    uint32_t state;
    int sounded;
  } cases[] = {{false, kEditStateSoundNotes, 0}, {true, 0, 0}, {true, kEditStateStepDrawing, 0},
               {true, kEditStateSoundNotes, 1}};
  int x = 100;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "option " << c.option << ", state " << c.state);
    setOption(score.store, c.option);
    editor.m_dwEditState = c.state;
    x += 100;
    ASSERT_GT(InsertChord(editor, {x, 20}, 4, 0, kStemUp, true, 0, kAnyVoice, false), 0);
    EXPECT_EQ(RecU8(At(GetNoteOffset(h, kEditRow)), kNoteSoundOffset) & 1, c.sounded);
  }
  CStoreContext tool(score.store, h, &EditorStoreServices());
  ASSERT_GT(InsertChord(tool, {x + 100, 20}, 4, 0, kStemUp, true, 0, kAnyVoice, false), 0);
  EXPECT_EQ(RecU8(At(GetNoteOffset(h, kEditRow)), kNoteSoundOffset) & 1, 0) << "no editor's state allows it";
}

// A tool or a test works on a score with no document open: the context it makes carries the
// editor's services, and what it inserts through that context is laid out as what a score
// editor inserts (the chord layout sets a whole-measure rest to its glyph's box, centred in
// the measure). A context made without them lays out nothing: the rest keeps the empty box it
// was written with.
TEST(ToolContext, WithNoOpenDocumentAnInsertedChordIsLaidOutAsTheScoreEditorLaysItOut) {
  const struct {
    const char* name;
    Point at;
    int value, dots, flags;
    bool withNote;
    bool laidOutShows;  // the layout changes what the insertion wrote
  } cases[] = {
      {"a quarter note", {200, YOf(130)}, 4, 0, kStemUp, true, false},
      {"a chord of two quarters", {200, YOf(131)}, 4, 0, kStemDown, true, false},
      {"a whole-measure rest", {600, 20}, 0x82, 10, 0, false, true},
  };
  enum Through { kScoreEditor, kToolWithServices, kToolWithout };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes[3];
    Rect16 column[3];
    for (const Through through : {kScoreEditor, kToolWithServices, kToolWithout}) {
      TestScore score;
      ASSERT_TRUE(score.ok());
      ScoreHeader* h = score.header;
      ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, 0, 0));
      std::unique_ptr<CStoreContext> context;
      if (through == kScoreEditor)
        context = std::make_unique<CScoreEditor>(score.store, h);
      else
        context = std::make_unique<CStoreContext>(
            score.store, h, through == kToolWithServices ? &EditorStoreServices() : kWithoutEditor);
      const int at = InsertChord(*context, c.at, c.value, c.dots, c.flags, c.withNote, 0, kAnyVoice, false);
      ASSERT_GT(at, 0);
      ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, 0, 0));
      column[through] = reinterpret_cast<SymbolRecord*>(h->m_aRow[kEditRow].m_pStaff->RecordArea() + at)->m_rcBounds;
      bytes[through] = StaffBytes(h, kEditRow);
    }
    EXPECT_EQ(bytes[kToolWithServices], bytes[kScoreEditor]) << "the tool's score is laid out as the editor's";
    if (c.laidOutShows) {
      EXPECT_NE(bytes[kToolWithout], bytes[kScoreEditor]) << "without the services nothing is laid out";
      EXPECT_EQ(column[kToolWithout].Width(), 0) << "the rest keeps the box it was written with";
      EXPECT_GT(column[kToolWithServices].Width(), 0) << "the rest takes its glyph's box";
    }
  }
}

// The score's conversion to MIDI collects its tempo events for the curve of the editor that
// works on the score. An editor made for a moment on the same score (recognition writes its
// line symbols through one) must leave the score's own editor its curve when it goes.
TEST(ToolContext, AnEditorMadeForAMomentLeavesTheScoresEditorItsTempoCurve) {
  TestScore score;
  ASSERT_TRUE(score.ok());
  {
    CScoreEditor own(score.store, score.header);
    EXPECT_EQ(score.store->m_pEditorTempo, own.m_pTempoBuffer.get());
    {
      CScoreEditor moment(score.store, score.header);
      EXPECT_EQ(score.store->m_pEditorTempo, own.m_pTempoBuffer.get());
    }
    EXPECT_EQ(score.store->m_pEditorTempo, own.m_pTempoBuffer.get());
  }
  EXPECT_EQ(score.store->m_pEditorTempo, nullptr) << "no curve is left behind when the editor goes";
}

}  // namespace
}  // namespace vuvoze::test
