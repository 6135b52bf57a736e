// The score context: packed positions, moving and comparing rows, the same staff in the
// neighbouring systems, row guards, accessors and structure changes with their controllers.

#include <gtest/gtest.h>

#include <vector>

#include "scorecontext/score_context.h"
#include "store/chord_cursors.h"
#include "store/chord_insertion.h"
#include "store/staff_builder.h"
#include "store/stem_links.h"
#include "store/store_test.h"

namespace vuvoze::test {
namespace {

// A score of two parts, each with two pages of two systems of three staves, and a context.
// Made after the fixture counts the live blocks, so that tests may change the structure.
class ScoreContext : public StoreTest {
 protected:
  // The base fixture runs first, then the score is built, then the context over its store and
  // header. The raw pointers below borrow from the two owners and are valid until TearDown.
  void SetUp() override {
    StoreTest::SetUp();
    owned = std::make_unique<TestScore>(ScoreShape{.parts = 2, .pages = 2, .systems = 2, .staves = 3});
    owner = std::make_unique<CScoreContext>(owned->store, owned->header);
    h = owned->header;
    store = owned->store;
    ctx = owner.get();
  }
  // Released in reverse order: the context holds pointers to the score's store and header, so it
  // goes first. Both are gone before the base TearDown runs, so their blocks are no longer live by
  // then.
  void TearDown() override {
    owner.reset();
    owned.reset();
    StoreTest::TearDown();
  }
  std::unique_ptr<TestScore> owned;
  std::unique_ptr<CScoreContext> owner;

  ScoreHeader* h = nullptr;
  CScoreStore* store = nullptr;
  CScoreContext* ctx = nullptr;

  // Reads back a row's part, page, system and staff indices in that order. A level the row does
  // not stand on reads as -1, so a row at page depth gives {part, page, -1, -1}.
  std::vector<int> At(int row) {
    return {GetPartIndex(h, row), GetPageIndex(h, row), GetSystemIndex(h, row), GetStaffIndex(h, row)};
  }
};

TEST_F(ScoreContext, ConstructionAndDestruction) {
  EXPECT_EQ(ctx->m_pStore, store);
  EXPECT_EQ(ctx->m_pHeader, h);
  EXPECT_EQ(ctx->m_nScorePart, 0);
  EXPECT_EQ(ctx->m_nUndoScope, 0);
  EXPECT_EQ(ctx->m_TextStyles.Count(), 5);
  EXPECT_EQ(ctx->m_TextStyles.Get(2)->m_strName, " Title (header)");
  EXPECT_EQ(ctx->m_ErrorMark.m_nCleared, 1);
  EXPECT_EQ(ctx->m_ErrorMark.m_bShown, 0);
  ASSERT_NE(ctx->m_pTempoBuffer, nullptr);
  EXPECT_EQ(ctx->m_pTempoBuffer->m_pScore, ctx);
  EXPECT_EQ(ctx->m_Panes.m_pContext, ctx);
  EXPECT_EQ(ctx->GetScore(), h);
  { CScoreContext onStack(store, nullptr); }
  EXPECT_NE(h, nullptr) << "a context never frees its header";
}

TEST_F(ScoreContext, PositionsPackOneByteALevel) {
  ASSERT_TRUE(EnterStaff(h, 1, 1, 1, 0, 2));
  // MakeScorePos takes part, page, system and staff, and puts the part in the top byte: (1, 1, 0,
  // 2) packs as 0x01010002.
  EXPECT_EQ(ctx->GetRowPosition(1), MakeScorePos(1, 1, 0, 2));
  EXPECT_EQ(ctx->GetRowPosition(1), 0x01010002u);
  // Row 1 shifted to bit 30 is 0x40000000, which joins the part in the top byte: 0x40 | 0x01 gives
  // 0x41. The lower three bytes are those of the plain position.
  EXPECT_EQ(ctx->GetRowKey(1), 0x41010002u) << "the row number in bits 30-31";
  LeaveTo(h, 1, kDepthPart);
  EXPECT_EQ(ctx->GetRowPosition(1), 0x01FFFFFFu) << "levels the row is not on pack as 255";

  int part, page, system, staff;
  EXPECT_TRUE(ctx->UnpackPosition(&part, &page, &system, &staff, MakeScorePos(0x21, 1, 1, 0), 2));
  EXPECT_EQ(part, 0x21) << "the whole top byte is reported";
  EXPECT_EQ(At(2), (std::vector<int>{1, 1, 1, 0})) << "but part 0x21 & 0x1F is entered";
  EXPECT_TRUE(ctx->UnpackPosition(&part, &page, &system, &staff, MakeScorePos(1, 0, 0, 1), -1));
  EXPECT_EQ(At(2), (std::vector<int>{1, 1, 1, 0})) << "row -1 moves nothing";
  // Part 0 and page 0 exist but system 5 does not, so the call fails after two successful steps. A
  // caller that needs the old position after a failure has to keep it itself.
  EXPECT_FALSE(ctx->GoToPosition(MakeScorePos(0, 0, 5, 0), 2));
  EXPECT_EQ(At(2), (std::vector<int>{0, 0, -1, -1})) << "stopped where the failed step left it";
}

TEST_F(ScoreContext, MovingARowStepsOnlyTheLevelsThatDiffer) {
  ASSERT_TRUE(EnterStaff(h, 0, 0, 1, 1, 2));
  EXPECT_EQ(ctx->MoveRowToPosition(0, MakeScorePos(0, 1, 1, 2)), 0) << "already there";
  // The result is a sum of level codes: part 32, page 64, system 128, staff 256. Only the staff
  // differs here, so it is 256 alone.
  EXPECT_EQ(ctx->DiffRowPosition(0, MakeScorePos(0, 1, 1, 0)), 256);
  EXPECT_EQ(ctx->MoveRowToPosition(0, MakeScorePos(0, 1, 1, 0)), 256);
  // The row stands on (0, 1, 1, 0) and only the page number differs, yet the result is 64 + 128 +
  // 256 = 448. A change at one level counts the levels below it too, even where their numbers
  // agree.
  EXPECT_EQ(ctx->DiffRowPosition(0, MakeScorePos(0, 0, 1, 0)), 448);
  EXPECT_EQ(ctx->MoveRowToPosition(0, MakeScorePos(0, 0, 0, 1)), 64 | 128 | 256);
  EXPECT_EQ(At(0), (std::vector<int>{0, 0, 0, 1}));
  // From (0, 0, 0, 1) the staff number is already right, but the new system brings the staff with
  // it: 128 + 256 = 384.
  EXPECT_EQ(ctx->DiffRowPosition(0, MakeScorePos(0, 0, 1, 1)), 384);
  // The context works on score-part 0 at this point, so a position in part 1 is refused by both
  // calls before the row is touched.
  EXPECT_EQ(ctx->MoveRowToPosition(0, MakeScorePos(1, 0, 0, 0)), kPositionRefused);
  EXPECT_EQ(ctx->DiffRowPosition(0, MakeScorePos(1, 0, 0, 0)), kPositionRefused);
  EXPECT_EQ(At(0), (std::vector<int>{0, 0, 0, 1})) << "another score-part moves nothing";
  EXPECT_EQ(ctx->MoveRowToPosition(0, MakeScorePos(0, 0, 9, 0)), kPositionRefused);
  // With the context switched to part 1 the same target is accepted. The row starts from the
  // header, so all four levels count: 32 + 64 + 128 + 256 = 480.
  ctx->m_nScorePart = 1;
  LeaveToHeader(h, 0);
  EXPECT_EQ(ctx->DiffRowPosition(0, MakeScorePos(1, 0, 0, 0)), 480);
  EXPECT_EQ(ctx->MoveRowToPosition(0, MakeScorePos(1, 0, 0, 0)), 480);
}

TEST_F(ScoreContext, ComparingRowsDownToADepth) {
  ASSERT_TRUE(EnterStaff(h, 0, 1, 0, 1, 2));
  ASSERT_TRUE(EnterStaff(h, 1, 0, 1, 0, 0));
  EXPECT_EQ(ctx->CompareRowPositions(0, 1, 16), 0) << "depth 16 compares nothing";
  // Rows 0 and 1 stand on parts 1 and 0, so the result is 1 - 0.
  EXPECT_EQ(ctx->CompareRowPositions(0, 1, 32), 1);
  ASSERT_TRUE(EnterStaff(h, 1, 1, 0, 0, 0));
  EXPECT_EQ(ctx->CompareRowPositions(0, 1, 64), 0);
  EXPECT_EQ(ctx->CompareRowPositions(0, 1, 128), 1);
  // The first level that differs decides: part and page agree, and the systems give 0 - 1 = -1.
  // The staves, 0 and 2, are not reached.
  EXPECT_EQ(ctx->CompareRowPositions(1, 0, 256), -1);
  // The first argument is the row that moves and the second the one it follows. Copying to system
  // depth leaves row 1 without a staff.
  EXPECT_EQ(ctx->CopyRowPosition(1, 0, 128), 128);
  EXPECT_EQ(At(1), (std::vector<int>{1, 0, 1, -1}));
  // The result is a difference and not just a sign: row 0 is on staff 2 and row 1 on none, which
  // counts as -1, so 2 - (-1) = 3.
  EXPECT_EQ(ctx->CompareRowPositions(0, 1, 256), 3);
  EXPECT_EQ(ctx->CopyRowPosition(1, 0, 8), 8);
  LeaveToHeader(h, 0);
  EXPECT_EQ(ctx->CopyRowPosition(1, 0, 256), 0) << "row 0 stands on no part";
}

TEST_F(ScoreContext, TheSameStaffInTheNeighbouringSystems) {
  ScorePos out = 0xDEADBEEF;
  // The first system of page 0 has no previous system.
  EXPECT_EQ(ctx->GetPrevSystemStaff(MakeScorePos(0, 0, 0, 1), &out, false, 0), 0);
  // The first system of page 1 finds the staff on the last system of page 0.
  EXPECT_EQ(ctx->GetPrevSystemStaff(MakeScorePos(0, 1, 0, 2), &out, false, 0), 1);
  EXPECT_EQ(out, MakeScorePos(0, 0, 1, 2));
  // The row named in the last argument does the walking and is left on the staff that was found.
  EXPECT_EQ(At(0), (std::vector<int>{0, 0, 1, 2}));
  // By part-staff number: give system (0, 0, 1) a list whose entry 0 shows part staff 2.
  ASSERT_TRUE(EnterStaff(h, 2, 0, 0, 1, 0));
  StaffList& own = h->m_aRow[2].m_pSystem->m_OwnList;
  // The reference writes into the system's own list. It starts as a copy of the part's list, so
  // that after the next lines it differs in the part staves of entries 0 and 2, which are swapped.
  own = h->m_aRow[2].m_pPart->m_Staves.m_List;
  own.m_nSystemsPerPage = 2;
  own.m_aEntry[0].m_nPartStaff = 2;
  own.m_aEntry[2].m_nPartStaff = 0;
  // Staff 2 of the starting system shows part staff 2, which the altered list of system (0, 0, 1)
  // has at entry 0, so the answer is staff 0. With false the same question gave staff 2 above.
  EXPECT_EQ(ctx->GetPrevSystemStaff(MakeScorePos(0, 1, 0, 2), &out, true, -1), 1);
  EXPECT_EQ(out, MakeScorePos(0, 0, 1, 0));
  EXPECT_EQ(At(kWalkRow), (std::vector<int>{0, 1, 0, 2})) << "row 3 goes back";
  // The same swap seen from the other side: staff 0 shows part staff 0, which the next system has
  // at entry 2.
  EXPECT_EQ(ctx->GetNextSystemStaff(MakeScorePos(0, 0, 0, 0), &out, true, 1), 1);
  EXPECT_EQ(out, MakeScorePos(0, 0, 1, 2));
  EXPECT_EQ(At(1), (std::vector<int>{0, 0, 1, -1})) << "the row is left at the next system";
  EXPECT_EQ(ctx->GetNextSystemStaff(MakeScorePos(0, 0, 1, 1), &out, false, 1), 1);
  EXPECT_EQ(out, MakeScorePos(0, 1, 0, 1)) << "across the page";
  // The earlier calls have written to out, so the marker value is set again to show that this one
  // does not.
  out = 0xDEADBEEF;
  EXPECT_EQ(ctx->GetNextSystemStaff(MakeScorePos(0, 1, 1, 1), &out, false, 1), 0);
  EXPECT_EQ(out, 0xDEADBEEFu) << "the last system of the last page leaves out unwritten";
}

TEST_F(ScoreContext, EdgeLinksNameTheStavesTheyReachAndTheStoreAsksThroughTheEditor) {
  // Staff 1 of page 0: the last note of system 0 linked forward to the first note of system 1;
  // on system 1 a second voice holds a backward byte without a partner.
  auto chord = [&](int row, int x, int voice, uint8_t link) {
    // Builds one chord on the staff the row stands on, then sets the voice and link bytes directly
    // in the stem's record. The stem's offset in the record area is returned instead of a pointer,
    // so the record can be found again later through another row.
    StaffBuilder b(h, row);
    b.Column(x, 1);
    const int stem = b.Stem(x, 4, 0x18);
    b.Note(130);
    SymbolRecord* r = reinterpret_cast<SymbolRecord*>(h->m_aRow[row].m_pStaff->RecordArea() + stem);
    SetRecU8(r, kStemVoiceOffset, uint8_t(voice));
    SetRecU8(r, kStemLinkOffset, link);
    return stem;
  };
  ASSERT_TRUE(EnterStaff(h, 0, 0, 0, 0, 1));
  StaffBuilder(h, 0).Barline(300);
  chord(0, 400, 0, kStemLinkNext);
  StaffBuilder(h, 0).Barline(900);
  ASSERT_TRUE(EnterStaff(h, 0, 0, 0, 1, 1));
  StaffBuilder(h, 0).Barline(20);
  chord(0, 100, 0, kStemLinkPrevious);
  const int lone = chord(0, 150, 1, kStemLinkPrevious);
  // Rows 0 and 3 are parked in the other part, away from the staves to be checked, so that the
  // test can tell whether the check puts them back.
  ASSERT_TRUE(EnterStaff(h, 0, 1, 1, 1, 2));
  ASSERT_TRUE(EnterStaff(h, kWalkRow, 1, 0, 0, 0));

  ScorePos before = 0xDEADBEEF, after = 0xDEADBEEF;
  EXPECT_EQ(ctx->CheckEdgeLinks(0, MakeScorePos(0, 0, 1, 1), &before, &after), kEdgeLinkBackward);
  EXPECT_EQ(before, MakeScorePos(0, 0, 0, 1));
  EXPECT_EQ(after, 0xDEADBEEFu) << "no forward link remains";
  EXPECT_EQ(At(0), (std::vector<int>{1, 1, 1, 2})) << "the row is put back";
  EXPECT_EQ(At(kWalkRow), (std::vector<int>{1, 0, 0, 0})) << "and so is row 3";
  // Row 0 was put back in part 1, so row 1 enters the checked staff to read the second voice's
  // link byte by its offset.
  ASSERT_TRUE(EnterStaff(h, 1, 0, 0, 1, 1));
  EXPECT_EQ(RecU8(reinterpret_cast<const SymbolRecord*>(h->m_aRow[1].m_pStaff->RecordArea() + lone), kStemLinkOffset),
            0)
      << "the second voice's broken link is repaired";
  // The same link from its other end: system 0 reports a forward link, and the staff it reaches is
  // the one checked above.
  EXPECT_EQ(ctx->CheckEdgeLinks(0, MakeScorePos(0, 0, 0, 1), &before, &after), kEdgeLinkForward);
  EXPECT_EQ(after, MakeScorePos(0, 0, 1, 1));
  EXPECT_EQ(ctx->CheckEdgeLinks(0, MakeScorePos(0, 5, 0, 1), &before, &after), 0) << "no such page";

  // The store's code reaches these through the context it is given (CStoreContext's).
  CStoreContext& store = *ctx;
  // The local reference hides the fixture's store pointer within this test. Calls through the base
  // type must give the results of the full context; row 0 still stands where it was parked.
  EXPECT_EQ(store.GetRowPosition(0), MakeScorePos(1, 1, 1, 2));
  EXPECT_EQ(store.GetNextSystemStaff(MakeScorePos(0, 0, 1, 2), &after, false, 1), 1);
  EXPECT_EQ(after, MakeScorePos(0, 1, 0, 2));
}

TEST_F(ScoreContext, StepsAndCountsOverAPart) {
  ASSERT_TRUE(EnterStaff(h, 0, 1, 0, 1, 1));
  // A system step leaves the row at system depth, without a staff. It returns the depth code 128
  // on success and 0 at either end of the part.
  EXPECT_EQ(ctx->StepNextSystem(0), kDepthSystem);
  EXPECT_EQ(At(0), (std::vector<int>{1, 1, 0, -1})) << "across the page";
  EXPECT_EQ(ctx->StepNextSystem(0), kDepthSystem);
  EXPECT_EQ(ctx->StepNextSystem(0), 0) << "the part's end";
  EXPECT_EQ(At(0), (std::vector<int>{1, 1, 1, -1}));
  EXPECT_EQ(ctx->StepPrevSystem(0), kDepthSystem);
  EXPECT_EQ(ctx->StepPrevSystem(0), kDepthSystem);
  EXPECT_EQ(At(0), (std::vector<int>{1, 0, 1, -1})) << "back across the page to its last system";
  ASSERT_TRUE(EnterStaff(h, 0, 1, 0, 0, 2));
  EXPECT_EQ(ctx->StepPrevSystem(0), 0);

  ASSERT_TRUE(EnterStaff(h, 2, 1, 1, 0, 2));
  EXPECT_EQ(ctx->CountPartSystems(2), 4);
  EXPECT_EQ(At(2), (std::vector<int>{1, 1, 0, 2})) << "the row is put back";
  // The third number counts systems from the given page on: page 0 holds counts 0 and 1, page 1
  // holds 2 and 3, so count 3 is system 1 of page 1.
  EXPECT_EQ(ctx->GoToPositionByCount(MakeScorePos(1, 0, 3, 2), 2), 1);
  EXPECT_EQ(At(2), (std::vector<int>{1, 1, 1, 2})) << "system counts cross pages";
  // Part 0 has four systems, counted 0 to 3, so 4 is one past the end.
  EXPECT_EQ(ctx->GoToPositionByCount(MakeScorePos(0, 0, 4, 0), 2), 0);
  // With row -1 there is no row to move, so even a position outside the score reports success.
  EXPECT_EQ(ctx->GoToPositionByCount(MakeScorePos(9, 9, 9, 9), -1), 1);
}

TEST_F(ScoreContext, RowGuardsPutRowsBack) {
  ASSERT_TRUE(EnterStaff(h, 0, 0, 1, 1, 2));
  ASSERT_TRUE(EnterStaff(h, 1, 0, 1, 1, 1));
  {
    // Remembers where the rows stand, row 0 on (0, 1, 1, 2) and row 1 on (0, 1, 1, 1), and enters
    // those positions again at the end of the block.
    CAllRowPositions guard(ctx);
    // Page 1 of part 0 goes away while the guard lives.
    ASSERT_TRUE(EnterStaff(h, 0, 0, 1, 0, 0));
    // RemovePage takes no row number: it removes the page row 0 stands on, which is why row 0 is
    // moved there first.
    ASSERT_TRUE(RemovePage(store, h));
    ASSERT_TRUE(EnterStaff(h, 1, 1, 0, 0, 0));
  }
  EXPECT_EQ(At(0), (std::vector<int>{0, 0, 1, 2})) << "row 0 falls back to page 0";
  EXPECT_EQ(At(1), (std::vector<int>{0, -1, -1, -1})) << "row 1 stops at the missing page";
  {
    CRowPosition guard(ctx, 0, false);
    LeaveToHeader(h, 0);
  }
  EXPECT_EQ(At(0), (std::vector<int>{0, 0, 1, 2}));
  ASSERT_EQ(SeekRecord(h, 0, 18), 18);
  {
    CRecordPosition kept(ctx, 0, false);
    // Guards end in reverse order: this armed one puts offset 18 back, then the unarmed one ends
    // and must leave it alone.
    CRecordPosition restored(ctx, 0, true);
    FirstRecord(h, 0);
  }
  EXPECT_EQ(GetRecordOffset(h, 0), 18) << "the armed guard restored the record position";
  CRowPosition cleared;
  // A guard without a context must be harmless to build and destroy, even when armed.
  CRowPosition none(nullptr, 0, true);
}

TEST_F(ScoreContext, Accessors) {
  ASSERT_TRUE(EnterStaff(h, 0, 0, 0, 1, 2));
  EXPECT_EQ(ctx->GetStaffIndex(0), 2);
  EXPECT_EQ(ctx->GetStaffCount(0), 3);
  EXPECT_TRUE(ctx->IsLastStaff(0));
  EXPECT_FALSE(ctx->IsLastSystemOfPart(0));
  Rect r;
  ASSERT_TRUE(ctx->GetStaffRect(0, &r));
  // System 1 starts at 600, and staff 2 lies two spacings of 100 below that.
  EXPECT_EQ(r.top, 600 + 200);
  int origin[2];
  ctx->GetStaffOrigin(origin, 0);
  EXPECT_EQ(origin[1], 800);
  const Rect moved{5, 810, 1900, 850};
  ctx->SetStaffRect(0, &moved);
  ctx->GetStaffRect(0, &r);
  EXPECT_EQ(r.left, 5);
  EXPECT_EQ(ctx->GetStaffRecords(0), GetRecordArea(h, 0));
  EXPECT_EQ(ctx->GetStaffBlockInfo(0), ctx->GetStaffBlock(0)->Bytes() + 2);
  EXPECT_EQ(ctx->GetStaffPart(0, 1), 1);
  EXPECT_EQ(ctx->GetStaffPart(0, 7), -1);
  EXPECT_EQ(ctx->GoToStaffOfPart(0, 1), 1);
  EXPECT_EQ(ctx->GoToStaffOfPart(0, 9), -1);
  EXPECT_EQ(ctx->GetPartStaves(0), &ctx->GetPartBlock(0)->m_Staves);
  EXPECT_EQ(ctx->IsScorePartSelected(0), 0);
  // The setter returns the number it replaces: first 0, then the 3 just stored.
  EXPECT_EQ(ctx->SetPageImageNumber(0, 3), 0);
  EXPECT_EQ(ctx->SetPageImageNumber(0, 4), 3);
  // Releasing down to system depth drops the staff, so the staff accessors below answer with null,
  // or with false and an emptied rectangle.
  EXPECT_EQ(ctx->ReleaseRow(0, kDepthSystem), kDepthSystem);
  EXPECT_EQ(ctx->GetStaffBlock(0), nullptr);
  EXPECT_FALSE(ctx->GetStaffRect(0, &r));
  EXPECT_TRUE(r.IsEmpty());
  // 99 is not a level code, so nothing is released.
  EXPECT_EQ(ctx->ReleaseRow(0, 99), 0);
  EXPECT_EQ(ctx->ReleaseRow(0, kDepthHeader), kDepthHeader);
  EXPECT_EQ(ctx->GetPartStaves(0), nullptr);
  EXPECT_EQ(ctx->SetCurrentSlot(0, 0, 0, 0, 0, 0), 0);

  ctx->SetTitle("A title that is much longer than forty-seven characters in all");
  EXPECT_EQ(std::string(h->m_szTitle).size(), 47u);
  ctx->SetComposer(nullptr);
  EXPECT_STREQ(h->m_szComposer, "");
  h->m_nMeasureOffset = 0;
  EXPECT_EQ(ctx->ToDisplayMeasure(5), 5) << "a Starting Measure of 1";
  // The offset is added for display and subtracted on the way back: 5 + 9 = 14 and 14 - 9 = 5.
  // Offset 0 therefore stands for a first measure shown as 1.
  h->m_nMeasureOffset = 9;
  EXPECT_EQ(ctx->ToDisplayMeasure(5), 14);
  EXPECT_EQ(ctx->FromDisplayMeasure(14), 5);
  CScoreContext headerless(store, nullptr);
  EXPECT_EQ(headerless.ToDisplayMeasure(5), 5);

  EXPECT_EQ(LevelCodeAtIndex(0), 16);
  // Indices 0 to 4 cover header to staff, codes 16 to 256; 5 is past the last level.
  EXPECT_EQ(LevelCodeAtIndex(5), 0);
}

TEST_F(ScoreContext, StructureChangesRefreshTheControllers) {
  ASSERT_TRUE(EnterStaff(h, 0, 0, 0, 0, 0));
  const int attached = ctx->m_pTempoBuffer->m_nAttachments;
  const int rebuilt = ctx->m_Panes.m_nRebuilds;
  EXPECT_EQ(ctx->InsertStaff(kStepNext, nullptr), 1);
  EXPECT_EQ(ctx->GetStaffCount(0), 4);
  EXPECT_EQ(ctx->InsertSystem(kStepNext, nullptr), 1);
  EXPECT_EQ(ctx->RemoveSystem(), 1);
  EXPECT_EQ(ctx->InsertPart(kStepNext, nullptr, nullptr), 1);
  EXPECT_STREQ(GetPartName(h, 0), "");
  EXPECT_EQ(ctx->RemovePart(), 1);
  // Five changes succeeded above, three insertions and two removals, and each refreshed the tempo
  // buffer and the panes exactly once.
  EXPECT_EQ(ctx->m_pTempoBuffer->m_nAttachments, attached + 5);
  EXPECT_EQ(ctx->m_Panes.m_nRebuilds, rebuilt + 5);
  LeaveToHeader(h, 0);
  EXPECT_EQ(ctx->InsertStaff(0, nullptr), 0);
  EXPECT_EQ(ctx->m_Panes.m_nRebuilds, rebuilt + 5) << "a refused change refreshes nothing";
}

TEST_F(ScoreContext, WalksOverAScorePart) {
  ASSERT_TRUE(EnterStaff(h, 0, 0, 1, 0, 0));
  EXPECT_TRUE(ctx->IsPartStaffShownElsewhere(1, 0));
  EXPECT_FALSE(ctx->IsPartStaffShownElsewhere(7, 0));
  EXPECT_FALSE(ctx->HasPageImages(0));
  // Row 3 is used to reach the page, so row 0 can stay put and show that the search restores it.
  EnterStaff(h, kWalkRow, 0, 1, 0, 0);
  std::strcpy(h->m_aRow[kWalkRow].m_pPage->m_szImageFile, "page2.tif");
  EXPECT_TRUE(ctx->HasPageImages(0));
  EXPECT_EQ(At(0), (std::vector<int>{0, 1, 0, 0})) << "the row is put back";

  EXPECT_EQ(ctx->SelectScorePart(0, true), 1);
  EXPECT_EQ(ctx->IsScorePartSelected(0), kLevelSelected);
  EnterStaff(h, kWalkRow, 0, 1, 1, 0);
  EXPECT_EQ(h->m_aRow[kWalkRow].m_pSystem->m_bFlags & kLevelSelected, kLevelSelected);
  EXPECT_EQ(h->m_aRow[kWalkRow].m_pStaff->m_bFlags & kLevelSelected, 0) << "staff blocks are not marked";
  EXPECT_EQ(ctx->SelectScorePart(0, false), 1);
  EXPECT_EQ(ctx->IsScorePartSelected(0), 0);
  LeaveToHeader(h, 0);
  EXPECT_EQ(ctx->SelectScorePart(0, true), 0);
}

TEST_F(ScoreContext, TheBandAroundAStaff) {
  // Staves of a system lie 100 pixels apart (40 high); systems 600 apart.
  struct Case {
    int system, staff;
    int top, bottom;  // the band's
  };
  const int pageBottom = h->m_PageFormat.m_nHeight - 1;
  // The band runs from the bottom of whatever lies above to the top of whatever lies below. Staff
  // 1 of system 0 gets 0 + 40 = 40 to 200; staff 0 of system 1 starts at the previous system's
  // last staff, 200 + 40 = 240, and ends at 700.
  const Case cases[] = {
      {0, 1, 40, 200},          // between the staves above and below
      {0, 0, 0, 100},           // the first system of the page begins the band at 0
      {0, 2, 140, 600},         // down to the next system's top
      {1, 0, 240, 700},         // up from the previous system's bottom
      {1, 2, 740, pageBottom},  // the last system of the page
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(EnterStaff(h, 0, 0, 0, c.system, c.staff));
    Rect staff, band;
    ASSERT_TRUE(ctx->GetStaffBand(0, &staff, &band));
    EXPECT_EQ(staff.top, 600 * c.system + 100 * c.staff);
    EXPECT_EQ(band.top, c.top) << c.system << "/" << c.staff;
    EXPECT_EQ(band.bottom, c.bottom) << c.system << "/" << c.staff;
    EXPECT_EQ(band.left, 0);
    // The right edge is the full page width, whereas the bottom on the last system is the page
    // height less one.
    EXPECT_EQ(band.right, h->m_PageFormat.m_nWidth);
    EXPECT_EQ(At(0), (std::vector<int>{0, 0, c.system, c.staff})) << "the row is put back";
  }
  LeaveStaff(h, 0);
  Rect staff, band;
  EXPECT_FALSE(ctx->GetStaffBand(0, &staff, &band));
}

TEST_F(ScoreContext, StaffGeometryDescribesTheRowsStaffAtAZoom) {
  CStaffGeometry g;
  ASSERT_EQ(GoToPart(h, 3, 0), 32);
  ASSERT_EQ(GoToPage(h, 3, 0), 64);
  ASSERT_EQ(GoToSystem(h, 3, 1), 128);
  EXPECT_FALSE(ctx->GetStaffGeometry(3, &g)) << "a row above staff depth has no staff";
  ASSERT_EQ(GoToStaff(h, 3, 1), 256);

  ASSERT_TRUE(ctx->GetStaffGeometry(3, &g));
  EXPECT_EQ(g.m_nLogTop, 700);  // system 1 at 600, staff 1 a spacing of 100 below
  EXPECT_EQ(g.m_nLogHeight, 40);
  EXPECT_EQ(g.m_nLogWidth, 2000);
  EXPECT_EQ(g.m_nLines, 5);
  EXPECT_EQ(g.m_nLogSpacing, 10);
  EXPECT_EQ(g.m_nDevTop, 700) << "without a zoom the device values are the page values";
  // The edit flag depends on row 0 standing on the same staff; here row 3 is the one described.
  EXPECT_FALSE(g.m_bEditStaff) << "row 0 stands elsewhere";

  CZoomRatio half(1, 2);
  ASSERT_TRUE(ctx->GetStaffGeometry(3, &g, &half));
  EXPECT_EQ(g.m_nDevTop, 350);
  EXPECT_EQ(g.m_nDevSpacing, 5);
  EXPECT_EQ(g.m_nDevHeight, 20);
  // The geometry keeps the caller's pointer, not a copy, so the zoom has to outlive its use.
  EXPECT_EQ(g.m_pZoom, &half);
}

}  // namespace
}  // namespace vuvoze::test

namespace vuvoze::test {
namespace {

// The stored tempo curve is normalised toward the middle of its range and written back into
// the score, and cleared with the header's block; the buffer keeps no pointer into the freed
// block.
TEST_F(ScoreContext, TheTempoCurveIsNormalisedAndClearedInTheScore) {
  CGrCtTempoBuffer& b = *ctx->m_pTempoBuffer;
  ctx->ReattachTempoBuffer();
  b.AddTempoEvent(1, 0, 60);
  b.AddTempoEvent(2, 0, 160);
  b.StoreToScore();
  ASSERT_EQ(h->m_nTempoCurveSize, int16_t(2 * sizeof(GrCtEvent)));

  EXPECT_EQ(ctx->NormalizeTempo(1.5), 0) << "a fraction outside 0..1 is refused";
  EXPECT_EQ(ctx->NormalizeTempo(0.5), 1);
  // What the header holds now, read afresh.
  b.AttachScore(ctx, false);
  ASSERT_EQ(b.m_Events.size(), 2u);
  // At 0.5 the two tempos close in on each other: 60 rises to 85 and 160 drops to 136, so the
  // spread shrinks from 100 to 51.
  EXPECT_EQ(b.m_Events[0].nValue, 85);
  EXPECT_EQ(b.m_Events[1].nValue, 136);

  EXPECT_EQ(ctx->ClearTempoCurve(), 1);
  EXPECT_EQ(h->m_nTempoCurveSize, 0);
  EXPECT_EQ(h->m_hTempoCurve, MemHandle(0));
  EXPECT_TRUE(b.m_Events.empty());
  EXPECT_EQ(b.m_pBuffer, nullptr);
  EXPECT_EQ(ctx->NormalizeTempo(0.5), 0) << "no curve left to normalise";
}

}  // namespace
}  // namespace vuvoze::test
