// Whole-score snapshots: their layout, restoring one into a score whose blocks must grow,
// and snapshots that do not fit, which must leave the score untouched.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "store/score_dump.h"
#include "store/store_test.h"

namespace vuvoze::test {
namespace {

using UndoFiles = StoreTest;

// Checks that a score's staff blocks, voice settings and playback block can be saved as one run of
// bytes and put back. Capturing writes the bytes, preparing checks them against the score and
// takes the memory that is needed, and restoring then puts the prepared blocks in place. All that
// can fail belongs to the preparing step, so the tests compare dumps of the score around it and
// expect no difference. The two offsets here let a test damage single fields of a block inside the
// captured bytes.
constexpr int kCapacityOffset = 34;  // staff block header: capacity
constexpr int kFreeOffset = 36;      // staff block header: free bytes

// Grows staff 1 of system 0 to 2,048 bytes by adding records.
void GrowSecondStaff(ScoreHeader* h) {
  // An ASSERT inside a helper leaves only the helper, so a caller runs on after a failure here.
  ASSERT_TRUE(EnterStaff(h, kWalkRow, 0, 0, 0, 1));
  // Sixty 18-byte records need 1,080 bytes, more than the first 1,024 can hold.
  ASSERT_EQ(AppendRecords(h, kWalkRow, SK_DYNAMIC, 60, 100, 20), 60);
  ASSERT_EQ(h->m_aRow[kWalkRow].m_pStaff->m_nCapacity, 2048);
  LeaveToHeader(h, kWalkRow);
}

TEST_F(UndoFiles, ASnapshotIsEveryStaffBlockInWalkOrder) {
  TestScore score({.staves = 2});
  ScoreHeader* h = score.header;
  GrowSecondStaff(h);
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(CaptureScoreSnapshot(h, bytes));
  // The blocks, then the one part's voice table and the score's playback block.
  ASSERT_EQ(bytes.size(), 1024u + 2048u + sizeof(PartStaves::m_aVoice) + sizeof(ScorePlayback));
  // The helper left the walk row on the header, so the staff is entered again to compare its bytes
  // with the snapshot.
  ASSERT_TRUE(EnterStaff(h, kWalkRow, 0, 0, 0, 1));
  const std::vector<uint8_t> second = StaffBytes(h, kWalkRow);
  // Staff 0 still has its first 1,024 bytes, so the grown block of staff 1 starts right after
  // them.
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 1024, bytes.begin() + 1024 + 2048), second);
}

// A whole-score step must give back the channels an edit moved the voices to (a percussion
// clef puts a staff on the drum channel), not only the staves.
TEST_F(UndoFiles, ASnapshotGivesBackTheVoicesChannelsAndTheScoresPlaybackBlock) {
  TestScore score({.staves = 2});
  ScoreHeader* h = score.header;
  ASSERT_TRUE(EnterStaff(h, kWalkRow, 0, 0, 0, 0));
  // Held as a reference, so the checks below see a restore only if it writes into the same part
  // block.
  VoiceMidiSettings& voice = h->m_aRow[kWalkRow].m_pPart->m_Staves.m_aVoice[1][0];
  voice.m_aBytes[1] = 3;
  h->m_Playback.m_aLockCount[0][3] = 1;
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(CaptureScoreSnapshot(h, bytes));
  const ScoreDump before = DumpScore(h);
  // Imitates an edit that moves the voice from channel 3 to 9: the lock count follows from one
  // channel to the other, and the restore must bring back both counts.
  voice.m_aBytes[1] = 9;
  h->m_Playback.m_aLockCount[0][3] = 0;
  h->m_Playback.m_aLockCount[0][9] = 1;
  ScoreSnapshot snapshot;
  ASSERT_TRUE(PrepareScoreSnapshot(score.store, h, bytes, snapshot));
  EXPECT_EQ(voice.m_aBytes[1], 9) << "preparing changes nothing";
  RestoreScoreSnapshot(snapshot);
  EXPECT_EQ(voice.m_aBytes[1], 3);
  EXPECT_EQ(h->m_Playback.m_aLockCount[0][3], 1);
  EXPECT_EQ(h->m_Playback.m_aLockCount[0][9], 0);
  EXPECT_EQ(DumpDifference(before, DumpScore(h)), "");
}

TEST_F(UndoFiles, RestoringGrowsABlockThatIsSmallerThanItsSnapshot) {
  TestScore grown({.staves = 2});
  GrowSecondStaff(grown.header);
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(CaptureScoreSnapshot(grown.header, bytes));
  const ScoreDump wanted = DumpScore(grown.header);

  TestScore score({.staves = 2});
  ScoreHeader* h = score.header;
  // Row 0 stands on the very staff whose block will be replaced, so the restore must also move the
  // row to the new block, or it would point at freed memory.
  ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, 0, 1));
  const MemHandle old = h->m_aRow[kEditRow].m_hStaff;
  const ScoreDump before = DumpScore(h);
  ScoreSnapshot snapshot;
  // The size difference is settled here: the score's staff 1 has 1,024 bytes, its snapshot 2,048.
  ASSERT_TRUE(PrepareScoreSnapshot(score.store, h, bytes, snapshot));
  EXPECT_EQ(DumpDifference(before, DumpScore(h)), "") << "preparing changes nothing";
  RestoreScoreSnapshot(snapshot);
  // The dumps come from two separate scores of the same shape, so equality means that the whole
  // content was carried over.
  EXPECT_EQ(DumpDifference(DumpScore(h), wanted), "");
  EXPECT_FALSE(MemIsValid(old)) << "the block nobody holds any more is freed";
  EXPECT_EQ(MemSize(h->m_aRow[kEditRow].m_hStaff), 2048u) << "row 0 stands on the new block";
  EXPECT_EQ(GetStaffIndex(h, kEditRow), 1);
  EXPECT_FALSE(snapshot.IsReady()) << "a snapshot is used once";
}

TEST_F(UndoFiles, ASnapshotThatDoesNotFitTheScoreIsRefused) {
  TestScore score({.systems = 2, .staves = 2});
  ScoreHeader* h = score.header;
  std::vector<uint8_t> good;
  ASSERT_TRUE(CaptureScoreSnapshot(h, good));
  const ScoreDump before = DumpScore(h);
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
  };
  // Two systems of two staves give four blocks of 1,024 bytes, so an offset of n * 1024 picks the
  // block with index n. Each case changes the length of the snapshot or one header field.
  const Case cases[] = {
      {"empty", [](auto& b) { b.clear(); }},
      {"one byte short", [](auto& b) { b.pop_back(); }},
      {"one block short", [](auto& b) { b.resize(b.size() - 1024); }},
      {"one byte over", [](auto& b) { b.push_back(0); }},
      {"without its playback settings", [](auto& b) { b.resize(4 * 1024); }},
      {"a capacity below a block", [](auto& b) { SetRecI16(b.data(), kCapacityOffset, 512); }},
      {"a capacity past the snapshot", [](auto& b) { SetRecI16(b.data() + 3 * 1024, kCapacityOffset, 2048); }},
      {"a negative capacity", [](auto& b) { SetRecI16(b.data() + 1024, kCapacityOffset, -1024); }},
      {"a layout that does not add up", [](auto& b) { SetRecI16(b.data() + 2048, kFreeOffset, 0); }},
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh copy of the good bytes, so damages do not add up.
    std::vector<uint8_t> bytes = good;
    c.damage(bytes);
    ScoreSnapshot snapshot;
    EXPECT_FALSE(PrepareScoreSnapshot(score.store, h, bytes, snapshot)) << c.what;
    EXPECT_FALSE(snapshot.IsReady()) << c.what;
    EXPECT_EQ(DumpDifference(before, DumpScore(h)), "") << c.what;
  }
  ScoreSnapshot snapshot;
  // The undamaged bytes are still accepted by the same score, so the refusals above come from the
  // damage.
  EXPECT_TRUE(PrepareScoreSnapshot(score.store, h, good, snapshot));
}

TEST_F(UndoFiles, RunningOutOfMemoryWhilePreparingChangesNothing) {
  TestScore grown({.staves = 2});
  GrowSecondStaff(grown.header);
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(CaptureScoreSnapshot(grown.header, bytes));
  TestScore score({.staves = 2});
  const ScoreDump before = DumpScore(score.header);
  const size_t blocks = MemLiveBlocks();
  // With 0 the very next allocation fails; -1 below switches the failures off again.
  MemFailAfter(0);
  ScoreSnapshot snapshot;
  // EXPECT and not ASSERT, because the test must go on to switch the failures off even when this
  // check fails.
  EXPECT_FALSE(PrepareScoreSnapshot(score.store, score.header, bytes, snapshot));
  MemFailAfter(-1);
  // Nothing that preparing had taken may stay allocated after it gives up.
  EXPECT_EQ(MemLiveBlocks(), blocks);
  EXPECT_EQ(DumpDifference(before, DumpScore(score.header)), "");
  EXPECT_EQ(Shown(), (std::vector<std::string>{"Can't allocate memory for score header buffer"}));
}

TEST_F(UndoFiles, WithoutInstalledFilesNothingIsWrittenOrRead) {
  TestScore score;
  // Filled beforehand, so that an empty name afterwards shows that the failed write cleared it.
  char name[kPathChars] = "stale";
  EXPECT_EQ(WriteScoreUndoFile(score.header, name), 0);
  EXPECT_STREQ(name, "");
  EXPECT_EQ(ReadScoreUndoFile(score.store, score.header, "NWU0001.TMP"), 0);
}

}  // namespace
}  // namespace vuvoze::test
