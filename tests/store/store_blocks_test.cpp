// Store blocks and levels: a store's life, new and grown staff blocks, accessors.

#include <gtest/gtest.h>

#include <cstring>

#include "store/record_tags.h"
#include "store/store_test.h"

namespace vuvoze::test {
namespace {

using StoreBlocks = StoreTest;

// Exercises a score store through its public functions and then checks the raw fields of the
// blocks behind them. The tests follow a store's life, its settings copies, the layout and growth
// of staff blocks, and the accessors that answer by cursor depth. Most build a TestScore, move one
// of the header's cursor rows onto a staff, act through that row and read the row's block again,
// since growth replaces the block under it. Memory failure is switched on with MemFailAfter(0) and
// off again with MemFailAfter(-1) around the call under test.
constexpr int kUnit = kDefaultRecogUnit;  // the unit of a new score (300 dpi)

// A second score-header version in ring slot 2 that holds `staff` in its only system, as a
// structure edit leaves one behind.
ScoreHeader* AddVersionHolding(CScoreStore* store, MemHandle staff) {
  // Builds the version by hand because it must share the staff block instead of getting one of its
  // own. Only the newest index moves to 2; the current index stays at 1, so the caller's header
  // remains the one in use.
  MemHandle block = CreateScoreBlock(kDepthHeader);
  auto* h = static_cast<ScoreHeader*>(LockScoreBlock(block));
  h->m_pStore = store;
  store->m_aHeader[2] = {block, h};
  store->m_nHeaderNewest = 2;
  // The rows of the new block have to stand at header depth before the insertions below, which
  // build downwards from there through the edit row.
  for (int r = 0; r < kCursorRows; ++r) LeaveToHeader(h, r);
  EXPECT_TRUE(InsertPart(store, h, 0, "old", "o"));
  EXPECT_TRUE(InsertPage(store, h, 0));
  EXPECT_TRUE(InsertSystem(store, h, 0, Rect16(0, 0, 100, 100)));
  ScoreSystem* system = h->m_aRow[kEditRow].m_pSystem;
  // The handle is stored as it is, with no copy and no extra lock, so two header versions now name
  // the same block. That sharing is what CountStaffBlockUsers has to see.
  system->m_ahStaff[0] = staff;
  system->m_nStaffCount = 1;
  LeaveToHeader(h, kEditRow);
  return h;
}

TEST_F(StoreBlocks, CreateAndInitialiseAStore) {
  RecordingBridge bridge;
  // A score recognised at 600 dpi beside it keeps its own units.
  CScoreStore* recognised = CreateScoreStore();
  ASSERT_NE(recognised, nullptr);
  // Changed before the second store is made, so units kept in one common place would show up as
  // 600 in the new store instead of 300.
  SetStoreUnits(recognised, {600, 9, 100});
  CScoreStore* store = CreateScoreStore();
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(MemLockCount(store->m_hSelf), 1);
  EXPECT_EQ(store->m_bUndoEnabled, 0);
  EXPECT_EQ(store->m_bUndoRecording, 0);
  EXPECT_EQ(store->m_Units, (StoreUnits{300, 4, 50}));
  EXPECT_EQ(recognised->m_Units, (StoreUnits{600, 9, 100}));
  DestroyScoreStore(recognised);

  ScoreHeader* h = InitScoreStore(store);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(StoreOf(h), store);
  EXPECT_EQ(GetStoreUnits(h), (StoreUnits{300, 4, 50}));
  EXPECT_EQ(GetCurrentScoreHeader(store), h);
  EXPECT_EQ(store->m_aHeader[1].m_pHeader, h);
  EXPECT_EQ(MemLockCount(store->m_aHeader[1].m_hHeader), 1);
  // Slot 0 is the ring's base and holds no header, so a store with a single version in slot 1 has
  // nothing to go back to.
  EXPECT_EQ(GetPreviousScoreHeader(store), nullptr);
  EXPECT_EQ(GetWorkScoreHeader(store), nullptr);
  EXPECT_EQ(store->m_nHeaderBase, 0);
  EXPECT_EQ(store->m_nHeaderOldest, 0);
  EXPECT_EQ(store->m_nHeaderCurrent, 1);
  EXPECT_EQ(store->m_nHeaderNewest, 1);
  EXPECT_EQ(store->m_nUndoOldest, 0);
  EXPECT_EQ(store->m_nUndoCurrent, 1);
  EXPECT_EQ(store->m_nUndoNewest, 1);
  EXPECT_EQ(store->m_aUndoKind[1], kUndoHeaderVersion);
  // The three other rings start in the same state as the header ring: oldest 0, current and newest
  // 1.
  for (const RingIndices& ring : {store->m_aScoreFile.m_Ring, store->m_aCursorSet.m_Ring, store->m_aSnapshot.m_Ring}) {
    EXPECT_EQ(ring.m_nOldest, 0);
    EXPECT_EQ(ring.m_nCurrent, 1);
    EXPECT_EQ(ring.m_nNewest, 1);
  }
  EXPECT_EQ(store->m_aSnapshot.m_anVersion[1], -1);
  // A row at header depth has index -1 on each level. Stepping with kStepNext, as ForEachStaff
  // does, begins from this state.
  for (int r = 0; r < kCursorRows; ++r) {
    const StoreCursor& c = h->m_aRow[r];
    EXPECT_EQ(c.m_nDepth, kDepthHeader);
    EXPECT_EQ(c.m_nPart, -1);
    EXPECT_EQ(c.m_nPage, -1);
    EXPECT_EQ(c.m_nSystem, -1);
    EXPECT_EQ(c.m_nStaff, -1);
  }
  EXPECT_EQ(h->m_nTempoCurveSize, 0);
  EXPECT_EQ(h->m_hTempoCurve, 0u);
  EXPECT_EQ(bridge.calls, (std::vector<std::string>{"ResetVoicePlayback", "ClearVoiceChannels"}));
  // Both voice calls must be given the new header, so it has to exist before the bridge is called.
  EXPECT_EQ(bridge.headers, (std::vector<ScoreHeader*>{h, h}));
  EXPECT_EQ(DestroyScoreStore(store), 1);
  EXPECT_EQ(DestroyScoreStore(nullptr), 0);
}

// Each store starts on a copy of the program's settings blocks as they stand when it is made
// and then keeps its own; a choice made in a score goes to that score and to the program's
// blocks (what later scores start from), never to another open score.
TEST_F(StoreBlocks, AStoreKeepsItsOwnCopyOfTheSettingsBlocks) {
  uint8_t* programDoc = GetVezDocSettings();
  uint8_t* programView = GetVezViewSettings();
  // These blocks belong to the whole program and outlive the test, so the two bytes changed here
  // are kept and put back at the end.
  const uint8_t savedRule = programDoc[kVezStackingRule], savedView = programView[0];
  programDoc[kVezStackingRule] = 3;
  programView[0] = 0x11;
  CScoreStore* first = CreateScoreStore();
  ASSERT_NE(first, nullptr);
  ScoreHeader* h = InitScoreStore(first);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(ScoreDocSettings(h)[kVezStackingRule], 3);
  EXPECT_EQ(ScoreViewSettings(h)[0], 0x11);
  // Equal values alone would not prove a copy, so the addresses are compared too.
  EXPECT_NE(ScoreDocSettings(h), programDoc) << "a copy, not the program's block";

  programDoc[kVezStackingRule] = 4;
  programView[0] = 0x22;
  CScoreStore* second = CreateScoreStore();
  ASSERT_NE(second, nullptr);
  ASSERT_NE(InitScoreStore(second), nullptr);
  EXPECT_EQ(ScoreDocSettings(h)[kVezStackingRule], 3) << "a later change of the program's block";
  EXPECT_EQ(ScoreViewSettings(h)[0], 0x11);
  EXPECT_EQ(ScoreDocSettings(second)[kVezStackingRule], 4) << "a store made later starts from it";
  EXPECT_EQ(ScoreViewSettings(second)[0], 0x22);

  // Both values differ from what the second store holds, 4 and 0x22, so each write is visible in
  // the store and in the program's block.
  const uint8_t zigZag = 3, flags = 0x80;
  SetScoreDocBytes(second, kVezStackingRule, &zigZag, 1);
  SetScoreViewBytes(second, 0, &flags, 1);
  EXPECT_EQ(ScoreDocSettings(second)[kVezStackingRule], 3);
  EXPECT_EQ(ScoreViewSettings(second)[0], 0x80);
  EXPECT_EQ(programDoc[kVezStackingRule], 3) << "the program's block takes the last choice";
  EXPECT_EQ(programView[0], 0x80);
  // Only the view byte can show this: the first score's stacking rule is already 3, the same value
  // just written to the second.
  EXPECT_EQ(ScoreViewSettings(h)[0], 0x11) << "the other score does not";

  // Spans that do not fit the block change nothing; a header outside any store reads the
  // program's block, and a choice made without a store is the program's alone.
  const uint8_t two[2] = {0xEE, 0xEE};
  struct Span {
    size_t offset, count;
  };
  // The spans are one that starts on the last byte and runs one past the end, one that starts just
  // past the end, and one whose offset plus count wraps round to 1, which a check of the bare sum
  // would let through. The last byte is read afterwards because a write cut short to fit would
  // land there.
  for (const Span& s : {Span{kVezDocSettingsBytes - 1, 2}, Span{kVezDocSettingsBytes, 1}, Span{size_t(-1), 2}}) {
    SetScoreDocBytes(second, s.offset, two, s.count);
    EXPECT_NE(ScoreDocSettings(second)[kVezDocSettingsBytes - 1], 0xEE) << s.offset;
  }
  // The casts choose between the overloads for a header and for a store. They differ on null: the
  // header form falls back to the program's block, the store form returns null.
  EXPECT_EQ(ScoreDocSettings(static_cast<const ScoreHeader*>(nullptr)), programDoc);
  EXPECT_EQ(ScoreViewSettings(static_cast<CScoreStore*>(nullptr)), nullptr);
  const uint8_t diagonal = 4;
  SetScoreDocBytes(nullptr, kVezStackingRule, &diagonal, 1);
  EXPECT_EQ(programDoc[kVezStackingRule], 4);
  // The program's rule has just become 4, while the second store keeps the 3 it was given earlier.
  EXPECT_EQ(ScoreDocSettings(second)[kVezStackingRule], 3);

  programDoc[kVezStackingRule] = savedRule;
  programView[0] = savedView;
  EXPECT_EQ(DestroyScoreStore(first), 1);
  EXPECT_EQ(DestroyScoreStore(second), 1);
}

TEST_F(StoreBlocks, OutOfMemoryShowsTheStoreMessageAndFails) {
  // The allowance of zero makes the very next allocation fail. It has to be lifted before the
  // checks, which need memory themselves.
  MemFailAfter(0);
  EXPECT_EQ(CreateScoreStore(), nullptr);
  MemFailAfter(-1);
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_EQ(ui.Messages()[0].text, "Can't allocate memory for score header buffer");
  EXPECT_EQ(ui.Messages()[0].caption, "MESSAGE");
  EXPECT_EQ(ui.Messages()[0].style & kMbButtonMask, kMbYesNo);

  CScoreStore* store = CreateScoreStore();
  ASSERT_NE(store, nullptr);
  MemFailAfter(0);
  EXPECT_EQ(InitScoreStore(store), nullptr);
  MemFailAfter(-1);
  // After a failed start slot 1 must hold no handle, so that destroying the store finds nothing
  // there to free.
  EXPECT_EQ(store->m_aHeader[1].m_hHeader, 0u);
  EXPECT_EQ(ui.Messages().size(), 2u);
  DestroyScoreStore(store);
}

TEST_F(StoreBlocks, ANewStaffBlockHoldsTheStaffBeginAndEndRecordsOnly) {
  // With a left margin of 100 the begin record spans -99 to -98, one pixel wide. With no margin it
  // falls back to two units left of the staff, ending at -2 * kUnit.
  struct Case {
    int leftMargin;
    Rect16 begin;  // the staff-begin record reaches into the left margin
  } cases[] = {
      {100, Rect16(1 - 100, 0, 2 - 100, 40)},
      {0, Rect16(-2 * kUnit - 1, 0, -2 * kUnit, 40)},
  };
  for (const Case& c : cases) {
    TestScore score({.staffHeight = 40});
    ScoreHeader* h = score.header;
    ASSERT_TRUE(EnterStaff(h, 0, 0, 0, 0, 0));
    GetLevelPageFormat(h, 0)->m_nMarginLeft = int16_t(c.leftMargin);
    ASSERT_EQ(h->m_aRow[0].m_pSystem->m_OwnList.Append(1, false), 1);  // the new staff's entry: template 0
    ASSERT_TRUE(InsertStaffBlock(h, 1, Rect16(0, 200, 2000, 240)));

    const StaffBlock* sb = h->m_aRow[0].m_pStaff;
    EXPECT_EQ(MemSize(h->m_aRow[0].m_hStaff), 1024u);
    EXPECT_EQ(sb->m_nCapacity, 1024);
    EXPECT_EQ(sb->m_nUsed, 36);
    // The parts of a block add up to its capacity: 44 bytes of block header, 36 of records, 940
    // free and 4 of text pool make 1024. Code that changes one of them must adjust another to
    // match.
    EXPECT_EQ(sb->m_nFree, 940);
    EXPECT_EQ(sb->m_nPoolSize, 4);
    // This is an offset in the record area, not a count: the staff-end record starts at 18, right
    // after the 18-byte staff-begin record.
    EXPECT_EQ(sb->m_nLastRecord, 18);
    EXPECT_EQ(sb->m_rcStaff, Rect16(0, 200, 2000, 240));
    EXPECT_EQ(sb->m_nIdBase, 1 * 1024);  // the page's first staff has slot 0
    EXPECT_EQ(sb->m_nIdCurrent, sb->m_nIdBase);
    const auto* begin = reinterpret_cast<const SymbolRecord*>(sb->RecordArea());
    const auto* end = reinterpret_cast<const SymbolRecord*>(sb->RecordArea() + 18);
    EXPECT_EQ(begin->m_dwTag, kTagStaffBegin);
    EXPECT_EQ(begin->m_nLength, 18);
    EXPECT_EQ(begin->m_rcBounds, c.begin) << "left margin " << c.leftMargin;
    EXPECT_EQ(end->m_dwTag, kTagStaffEnd);
    EXPECT_EQ(end->m_nLength, 18);
    EXPECT_EQ(end->m_rcBounds, Rect16(2549, 0, 2550, 40));
    // Starts at byte 80, after the block header and the two records, and runs to the end, so the
    // 4-byte text pool is covered as well.
    for (int i = 44 + 36; i < 1024; ++i) ASSERT_EQ(sb->Bytes()[i], 0) << "byte " << i;
    EXPECT_EQ(GetRecordOffset(h, 0), 36);  // row 0 is left after the staff-end record
    EXPECT_EQ(GetCursorDepth(h, kWalkRow), kDepthHeader);
  }
}

TEST_F(StoreBlocks, StaffIdentitiesAreTheLowestFreeSlotsOfThePage) {
  TestScore score({.systems = 1, .staves = 36});
  ScoreHeader* h = score.header;
  // Slots are handed out in order, each worth 1024 identities: staff 0 starts at 0, staff 1 at
  // 1024 and staff 35 at 35840.
  ForEachStaff(h, 1, [&](int, int, int, int t) { EXPECT_EQ(int(h->m_aRow[1].m_pStaff->m_nIdBase), t * 1024); });
  // The 37th staff of the page finds every slot taken.
  ASSERT_TRUE(EnterStaff(h, 0, 0, 0, 0, 35));
  ASSERT_TRUE(InsertSystem(score.store, h, 1, Rect16(0, 4000, 2000, 4040)));
  ASSERT_TRUE(InsertStaffBlock(h, 0, Rect16(0, 4000, 2000, 4040)));
  // With no slot left the insertion still succeeds and the identity base falls back to 0, which
  // the first staff of the page already has.
  EXPECT_EQ(h->m_aRow[0].m_pStaff->m_nIdBase, 0);
  EXPECT_EQ(h->m_aRow[0].m_pStaff->m_nIdCurrent, 0);
}

TEST_F(StoreBlocks, InitStaffBlockLinksBothFrameRecordsToTheMidiSequence) {
  TestScore score({.parts = 2, .staves = 2});
  ScoreHeader* h = score.header;
  ASSERT_TRUE(EnterStaff(h, 0, 1, 0, 0, 1));
  // Differs from the entry's index on purpose, so the second half of the test can tell a number
  // read from the list from a plain index.
  GetStaffList(h, 0)->m_aEntry[1].m_nPartStaff = 5;
  // Made after the score is built, so the calls recorded are those of the insertions below and not
  // those of the fixture.
  RecordingBridge bridge;
  ASSERT_TRUE(InsertStaffBlock(h, 1, Rect16(0, 300, 2000, 340)));
  EXPECT_EQ(bridge.calls, (std::vector<std::string>{
                              "EnsureScoreVoiceTrack part=1 staff=2",  // staff 2 has no list entry: its index
                              "InsertNoteMidiEvents offset=0 staff=2 index=2",
                              "InsertNoteMidiEvents offset=18 staff=2 index=2",
                              "UpdateScoreMidiRepeats",
                          }));
  const uint8_t* area = h->m_aRow[0].m_pStaff->RecordArea();
  // The link sits in the last two bytes of each 18-byte record, and the two frame records carry
  // different values.
  EXPECT_EQ(RecU16(area, 16), 0x1000);
  EXPECT_EQ(RecU16(area + 18, 16), 0x1001);

  bridge.calls.clear();
  ASSERT_TRUE(GoToStaff(h, 0, 0));
  ASSERT_TRUE(InsertStaffBlock(h, 1, Rect16(0, 100, 2000, 140)));  // now staff 1, entry 1
  EXPECT_EQ(bridge.calls.front(), "EnsureScoreVoiceTrack part=1 staff=5");
}

TEST_F(StoreBlocks, GetStaffNumberReadsThePartStaffNumberOfTheEntry) {
  TestScore score({.staves = 3});
  ScoreHeader* h = score.header;
  EXPECT_EQ(GetStaffNumber(h, 0), -1);  // not on a staff
  ASSERT_TRUE(EnterStaff(h, 0, 0, 0, 0, 1));
  StaffListEntry& entry = GetStaffList(h, 0)->m_aEntry[1];
  // Part staff numbers are taken up to 36. The values 37 and 200 are out of range and read as 1,
  // which is also the index of the staff entered here.
  struct Case {
    int partStaff, expected;
  } cases[] = {{1, 1}, {7, 7}, {36, 36}, {37, 1}, {200, 1}};
  for (const Case& c : cases) {
    entry.m_nPartStaff = uint8_t(c.partStaff);
    EXPECT_EQ(GetStaffNumber(h, 0), c.expected) << c.partStaff;
  }
}

// Fills the row's staff with zero bytes until exactly `free` bytes are free.
void FillTo(ScoreHeader* h, int row, int free) {
  // Inserting in front of the staff-end record keeps that record last. The block must have at
  // least 256 bytes free on entry, or the insertion would grow it and the final check would fail.
  ASSERT_GE(SeekRecord(h, row, h->m_aRow[row].m_pStaff->m_nLastRecord), 0);
  ASSERT_NE(InsertRecordSpace(h, row, h->m_aRow[row].m_pStaff->m_nFree - free), nullptr);
  ASSERT_EQ(h->m_aRow[row].m_pStaff->m_nFree, free);
}

TEST_F(StoreBlocks, ABlockGrowsBy1024BeforeAnInsertionOnlyWhenFewerThan256BytesAreFree) {
  // The test is on the space before the insertion, not on whether the new bytes fit: with 255 free
  // a single byte would fit, yet the block still grows.
  struct Case {
    int free;
    int capacityAfter;
  } cases[] = {{256, 1024}, {255, 2048}, {0, 2048}};
  for (const Case& c : cases) {
    TestScore score;
    ScoreHeader* h = score.header;
    ASSERT_TRUE(EnterStaff(h, 0, 0, 0, 0, 0));
    FillTo(h, 0, c.free);
    // Copied out because growth moves the records to a new block and the old one may be freed.
    const std::vector<uint8_t> stream(h->m_aRow[0].m_pStaff->RecordArea(),
                                      h->m_aRow[0].m_pStaff->RecordArea() + h->m_aRow[0].m_pStaff->m_nUsed);
    ASSERT_GE(SeekRecord(h, 0, h->m_aRow[0].m_pStaff->m_nLastRecord), 0);
    ASSERT_NE(InsertRecordSpace(h, 0, 1), nullptr) << "free " << c.free;
    const StaffBlock* sb = h->m_aRow[0].m_pStaff;
    EXPECT_EQ(sb->m_nCapacity, c.capacityAfter) << "free " << c.free;
    EXPECT_EQ(MemSize(h->m_aRow[0].m_hStaff), size_t(c.capacityAfter));
    // With 255 bytes free the block gains 1024 and spends 1, leaving 1278. With 256 it does not
    // grow and 255 remain.
    EXPECT_EQ(sb->m_nFree, c.free + (c.capacityAfter - 1024) - 1);
    EXPECT_EQ(sb->m_nUsed + sb->m_nFree + sb->m_nPoolSize + 44, sb->m_nCapacity);
    // The stream is the old one with one zero byte before the staff-end record.
    std::vector<uint8_t> expected = stream;
    expected.insert(expected.begin() + (stream.size() - 18), 0);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), sb->RecordArea()));
  }
}

TEST_F(StoreBlocks, GrowingReentersEveryRowOnThatBlockAtItsRecordAndFreesTheOldBlock) {
  TestScore score({.systems = 2, .staves = 2});
  ScoreHeader* h = score.header;
  ASSERT_TRUE(EnterStaff(h, 0, 0, 0, 0, 1));
  // The dynamics are 18 bytes each, so they lie at offsets 18, 36 and 54, between the two frame
  // records.
  ASSERT_EQ(AppendRecords(h, 0, SK_DYNAMIC, 3, 100, 100), 3);
  ASSERT_TRUE(EnterStaff(h, 1, 0, 0, 0, 1));
  ASSERT_EQ(SeekRecord(h, 1, 54), 54);  // the third dynamic
  // Row 2 takes a staff of the other system as a control: growth must touch only the rows that
  // stand on the block being replaced.
  ASSERT_TRUE(EnterStaff(h, 2, 0, 0, 1, 1));
  const StoreCursor& r2 = h->m_aRow[2];
  const MemHandle otherStaff = r2.m_hStaff;
  const StaffBlock* otherAddress = r2.m_pStaff;
  ASSERT_GE(SeekRecord(h, 0, 18), 0);
  const MemHandle old = h->m_aRow[0].m_hStaff;
  const size_t live = MemLiveBlocks();

  ASSERT_EQ(GrowStaffBlock(h, 0), 2048);
  const MemHandle grown = h->m_aRow[0].m_hStaff;
  EXPECT_NE(grown, old);
  EXPECT_FALSE(MemIsValid(old)) << "no header version holds the old block any more";
  // One block was allocated and one freed, so the number of live blocks is unchanged.
  EXPECT_EQ(MemLiveBlocks(), live);
  EXPECT_EQ(h->m_aRow[1].m_hStaff, grown);
  // Each row on a block holds its own lock. Rows 0 and 1 both moved over, hence two.
  EXPECT_EQ(MemLockCount(grown), 2);
  EXPECT_EQ(GetRecordOffset(h, 0), 18);
  EXPECT_EQ(GetRecordOffset(h, 1), 54);
  // The record pointer must be worked out again from the new block's address; one kept from before
  // the growth would point into freed memory.
  EXPECT_EQ(GetCurrentRecord(h, 1), reinterpret_cast<SymbolRecord*>(h->m_aRow[1].m_pStaff->RecordArea() + 54));
  EXPECT_EQ(GetCurrentRecord(h, 1)->m_dwTag, kTagDynamic);
  EXPECT_EQ(r2.m_nSystem, 1) << "a row on another system stays";
  EXPECT_EQ(r2.m_hStaff, otherStaff);
  EXPECT_EQ(r2.m_pStaff, otherAddress);
  EXPECT_EQ(MemLockCount(otherStaff), 1);
}

TEST_F(StoreBlocks, TheOldBlockStaysWhileAnEarlierVersionHoldsIt) {
  TestScore score;
  ScoreHeader* h = score.header;
  ASSERT_TRUE(EnterStaff(h, 0, 0, 0, 0, 0));
  const MemHandle old = h->m_aRow[0].m_hStaff;
  AddVersionHolding(score.store, old);
  EXPECT_EQ(CountStaffBlockUsers(score.store, old), 2);
  ASSERT_EQ(GrowStaffBlock(h, 0), 2048);
  EXPECT_TRUE(MemIsValid(old));
  // The current version now names the new block, so only the earlier version still counts as a
  // user of the old one.
  EXPECT_EQ(CountStaffBlockUsers(score.store, old), 1);
  EXPECT_EQ(CountStaffBlockUsers(score.store, h->m_aRow[0].m_hStaff), 1);
  // DestroyScoreStore frees the shared block once (the fixture's leak check).
}

TEST_F(StoreBlocks, GrowingKeepsATextPoolLargerThanAGrowthStep) {
  TestScore score;
  ScoreHeader* h = score.header;
  ASSERT_TRUE(EnterStaff(h, 0, 0, 0, 0, 0));
  // Two growths are needed first, because a pool of 1100 bytes does not fit into a block of 1024.
  ASSERT_EQ(GrowStaffBlock(h, 0), 2048);
  ASSERT_EQ(GrowStaffBlock(h, 0), 3072);
  StaffBlock* sb = h->m_aRow[0].m_pStaff;
  const int pool = 1100;
  for (int i = 0; i < pool; ++i) sb->Bytes()[3072 - pool + i] = uint8_t(i * 7 + 1);
  sb->m_nPoolSize = pool;
  // The pool size is set by hand, so the free count must follow: 3072 - 44 - 36 - 1100 = 1892.
  sb->m_nFree = int16_t(3072 - 44 - sb->m_nUsed - pool);
  FillTo(h, 0, 100);

  ASSERT_GE(SeekRecord(h, 0, h->m_aRow[0].m_pStaff->m_nLastRecord), 0);
  ASSERT_NE(InsertRecordSpace(h, 0, 18), nullptr);
  sb = h->m_aRow[0].m_pStaff;
  ASSERT_EQ(sb->m_nCapacity, 4096);
  // The pool stays at the end of the block, so it moves from offset 1972 to 2996. As it is longer
  // than the 1024-byte step, the old and new ranges overlap by 76 bytes.
  for (int i = 0; i < pool; ++i) ASSERT_EQ(sb->Bytes()[4096 - pool + i], uint8_t(i * 7 + 1)) << "pool byte " << i;
  // The gap between records and pool must be zero again, including the part where the pool used to
  // begin.
  for (int i = 44 + sb->m_nUsed; i < 4096 - pool; ++i) ASSERT_EQ(sb->Bytes()[i], 0) << "byte " << i;
  EXPECT_EQ(sb->m_nFree, 100 + 1024 - 18);
}

TEST_F(StoreBlocks, AFailedGrowthChangesNothing) {
  TestScore score;
  ScoreHeader* h = score.header;
  ASSERT_TRUE(EnterStaff(h, 0, 0, 0, 0, 0));
  ASSERT_TRUE(EnterStaff(h, 1, 0, 0, 0, 0));
  // Ten free bytes cannot hold the 18 asked for below, and fewer than 256 free forces the growth
  // that is made to fail.
  FillTo(h, 0, 10);
  ASSERT_GE(SeekRecord(h, 0, h->m_aRow[0].m_pStaff->m_nLastRecord), 0);
  const int offset = GetRecordOffset(h, 0);
  const std::vector<uint8_t> before = StaffBytes(h, 0);
  const MemHandle block = h->m_aRow[0].m_hStaff;

  MemFailAfter(0);
  EXPECT_EQ(InsertRecordSpace(h, 0, 18), nullptr);
  MemFailAfter(-1);
  EXPECT_EQ(ui.Texts(), std::vector<std::string>{"Can't allocate memory for score header buffer"});
  // Row 1 only shares the block and takes no part in the insertion, but it too must still be on
  // the staff after the failure.
  for (int row : {0, 1}) {
    EXPECT_EQ(GetCursorDepth(h, row), kDepthStaff) << "row " << row;
    EXPECT_EQ(h->m_aRow[row].m_hStaff, block);
  }
  EXPECT_EQ(GetRecordOffset(h, 0), offset);
  EXPECT_EQ(StaffBytes(h, 0), before);
}

TEST_F(StoreBlocks, AStaffBlockStopsGrowingBeforeItsSizeLeavesSixteenBits) {
  TestScore score;
  ScoreHeader* h = score.header;
  ASSERT_TRUE(EnterStaff(h, 0, 0, 0, 0, 0));
  int capacity = 1024;
  while (int grown = GrowStaffBlock(h, 0)) capacity = grown;
  EXPECT_EQ(capacity, kMaxStaffBlockBytes);
  EXPECT_EQ(h->m_aRow[0].m_pStaff->m_nCapacity, kMaxStaffBlockBytes);
  FillTo(h, 0, 200);
  ASSERT_GE(SeekRecord(h, 0, h->m_aRow[0].m_pStaff->m_nLastRecord), 0);
  // The 18 bytes would fit into the 200 free. The insertion is refused because it must grow first
  // and the block is at its limit.
  EXPECT_EQ(InsertRecordSpace(h, 0, 18), nullptr);
  EXPECT_EQ(h->m_aRow[0].m_pStaff->m_nFree, 200);
}

TEST_F(StoreBlocks, StaffListInForceFallsBackToThePartsList) {
  TestScore score({.staves = 2});
  ScoreHeader* h = score.header;
  ASSERT_TRUE(EnterStaff(h, 0, 0, 0, 0, 0));
  StaffList* own = &h->m_aRow[0].m_pSystem->m_OwnList;
  StaffList* part = &h->m_aRow[0].m_pPart->m_Staves.m_List;
  EXPECT_EQ(GetStaffList(h, 0), own);
  // Zero systems per page marks a list as not defined, which makes the lookup move on to the
  // part's list.
  own->m_nSystemsPerPage = 0;
  EXPECT_EQ(GetStaffList(h, 0), part);
  LeaveStaff(h, 0);
  // The system's own list is returned here although it was just marked undefined: this accessor
  // goes by depth alone, while GetStaffList also asks whether the list is in force.
  EXPECT_EQ(GetOwnStaffList(h, 0), own);  // exactly at system depth
  LeaveSystem(h, 0);
  EXPECT_EQ(GetOwnStaffList(h, 0), part);
  EXPECT_EQ(GetStaffList(h, 0), part);
  LeavePart(h, 0);
  EXPECT_EQ(GetOwnStaffList(h, 0), nullptr);
  EXPECT_EQ(GetStaffList(h, 0), nullptr);
}

TEST_F(StoreBlocks, AccessorsAnswerOnlyAtTheirDepth) {
  TestScore score;
  ScoreHeader* h = score.header;
  struct Case {
    int depth;
    bool part, page, system, staff;
  } cases[] = {
      {kDepthHeader, false, false, false, false}, {kDepthPart, true, false, false, false},
      {kDepthPage, true, true, false, false},     {kDepthSystem, true, true, true, false},
      {kDepthStaff, true, true, true, true},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(EnterStaff(h, 2, 0, 0, 0, 0));
    LeaveTo(h, 2, c.depth);
    ASSERT_EQ(GetCursorDepth(h, 2), c.depth);
    EXPECT_EQ(GetPartName(h, 2) != nullptr, c.part) << c.depth;
    EXPECT_EQ(GetPartAbbreviation(h, 2) != nullptr, c.part) << c.depth;
    EXPECT_EQ(GetPageImageName(h, 2) != nullptr, c.page) << c.depth;
    EXPECT_EQ(GetSystemRect(h, 2) != nullptr, c.system) << c.depth;
    EXPECT_EQ(GetStaffRect(h, 2) != nullptr, c.staff) << c.depth;
    EXPECT_EQ(GetStaffBlockInfo(h, 2) != nullptr, c.staff) << c.depth;
    EXPECT_EQ(GetRecordArea(h, 2) != nullptr, c.staff) << c.depth;
  }
  // The last case left row 2 at staff depth, and the checks from here on rely on that.
  EXPECT_EQ(GetStaffBlockInfo(h, 2), h->m_aRow[2].m_pStaff->Bytes() + 2);
  EXPECT_STREQ(GetPartName(h, 2), "Part");
  EXPECT_EQ(GetInstrumentTable(h), &h->m_Instruments);
  EXPECT_EQ(GetStaveTemplates(h), &h->m_StaveTemplates);
  EXPECT_EQ(GetInstrumentTable(nullptr), nullptr);
  EXPECT_EQ(GetPartName(h, 4), nullptr) << "row 4 does not exist";
}

TEST_F(StoreBlocks, PageFormatInForceComesFromTheDeepestDefinedLevel) {
  TestScore score;
  ScoreHeader* h = score.header;
  ASSERT_TRUE(EnterStaff(h, 0, 0, 0, 0, 0));
  PageFormat* page = &h->m_aRow[0].m_pPage->m_PageFormat;
  PageFormat* part = &h->m_aRow[0].m_pPart->m_PageFormat;
  EXPECT_EQ(GetPageFormat(h, 0), page);
  page->m_nDefined = 0;
  EXPECT_EQ(GetPageFormat(h, 0), part);
  part->m_nDefined = 0;
  EXPECT_EQ(GetPageFormat(h, 0), &h->m_PageFormat);
  h->m_PageFormat.m_nDefined = 0;
  EXPECT_EQ(GetPageFormat(h, 0), nullptr);
  // Defined again while part and header stay undefined, so a lookup that still reached the page
  // would return it instead of null.
  page->m_nDefined = 1;
  LeavePage(h, 0);
  EXPECT_EQ(GetPageFormat(h, 0), nullptr) << "a page's format is not in force above page depth";
}

TEST_F(StoreBlocks, SetPageFormatWritesTheLevelAndEveryLevelBelow) {
  TestScore score({.parts = 2, .pages = 3});
  ScoreHeader* h = score.header;
  PageFormat pf{};
  pf.m_nDefined = 1;
  pf.m_nWidth = 1234;

  // The return value is the depth just below the level written, and the row is left on the first
  // item there: part 0, with no page entered.
  EXPECT_EQ(SetPageFormat(h, 0, &pf), kDepthPart);
  EXPECT_EQ(GetPartIndex(h, 0), 0);
  EXPECT_EQ(GetPageIndex(h, 0), -1);
  EXPECT_EQ(h->m_PageFormat.m_nWidth, 1234);
  int pages = 0;
  ForEachStaff(h, 3, [&](int, int, int, int) {
    EXPECT_EQ(h->m_aRow[3].m_pPart->m_PageFormat.m_nWidth, 1234);
    EXPECT_EQ(h->m_aRow[3].m_pPage->m_PageFormat.m_nWidth, 1234);
    ++pages;
  });
  // Each page has one system with one staff, so counting staves counts pages: 2 parts of 3 pages.
  EXPECT_EQ(pages, 6);

  pf.m_nWidth = 777;
  ASSERT_TRUE(GoToPart(h, 0, 1));
  EXPECT_EQ(SetPageFormat(h, 0, &pf), kDepthPage);
  EXPECT_EQ(GetPageIndex(h, 0), 0);
  EXPECT_EQ(h->m_aRow[0].m_pPart->m_PageFormat.m_nWidth, 777);
  EXPECT_EQ(h->m_PageFormat.m_nWidth, 1234);
  ForEachStaff(
      h, 3, [&](int p, int, int, int) { EXPECT_EQ(h->m_aRow[3].m_pPage->m_PageFormat.m_nWidth, p == 1 ? 777 : 1234); });

  EXPECT_EQ(SetPageFormat(h, 0, &pf), 1) << "at page depth only the page";
  ASSERT_TRUE(GoToSystem(h, 0, 0));
  pf.m_nWidth = 1;
  // Below page depth there is no format to set: the call returns 0 and the page keeps its 777.
  EXPECT_EQ(SetPageFormat(h, 0, &pf), 0);
  EXPECT_EQ(h->m_aRow[0].m_pPage->m_PageFormat.m_nWidth, 777);
}

TEST_F(StoreBlocks, CreateStaffBlocksBuildsOneStaffPerListEntry) {
  TestScore score({.staves = 0});
  ScoreHeader* h = score.header;
  ASSERT_EQ(h->m_StaveTemplates.Add(5, 60, 0), 1);
  // The failed last step leaves the row on the system, which is where CreateStaffBlocks needs it.
  ASSERT_FALSE(EnterStaff(h, 0, 0, 0, 0, 0)) << "the system has no staves yet";
  ASSERT_EQ(GetCursorDepth(h, 0), kDepthSystem);
  StaffList* list = GetStaffList(h, 0);
  const int templates[] = {0, 1, 0};
  const int spacings[] = {100, 120, 90};
  list->m_nSystemsPerPage = 1;
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(list->Append(9, false), i);
    list->m_aEntry[i].m_nTemplate = uint8_t(templates[i]);
    list->m_aEntry[i].m_nSpacing = int16_t(spacings[i]);
  }
  ASSERT_EQ(CreateStaffBlocks(h), 1);
  ASSERT_EQ(GetStaffCount(h, 0), 3);
  // The gap below a staff comes from that staff's own entry: staff 1 ends at 40 + 100 + 60 = 200
  // and staff 2 at 200 + 120 + 40 = 360. The last spacing, 90, is not used.
  const int bottoms[] = {40, 40 + 100 + 60, 40 + 100 + 60 + 120 + 40};
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(GoToStaff(h, 0, i));
    EXPECT_EQ(h->m_aRow[0].m_pStaff->m_rcStaff, Rect16(0, 0, 0, bottoms[i])) << i;
    // Record bounds are measured from the staff's own top, so the bottom is the template's height
    // and not the position in the system.
    EXPECT_EQ(FirstRecord(h, 0)->m_rcBounds.bottom, templates[i] ? 60 : 40) << i;
    EXPECT_EQ(list->m_aEntry[i].m_nIndex, i);
  }
  LeaveStaff(h, 0);
  EXPECT_EQ(CreateStaffBlocks(h), 0) << "standing on a system that has staves";
  ASSERT_TRUE(GoToStaff(h, 0, 2));
  while (list->Count() < 34) list->Append(0, false);
  const size_t live = MemLiveBlocks();
  EXPECT_EQ(CreateStaffBlocks(h), 0) << "3 + 34 staves would pass 36";
  EXPECT_EQ(GetStaffCount(h, 0), 3);
  // The limit is checked before anything is built, or what was built is released: no block is left
  // over from the refused call.
  EXPECT_EQ(MemLiveBlocks(), live);
}

}  // namespace
}  // namespace vuvoze::test
