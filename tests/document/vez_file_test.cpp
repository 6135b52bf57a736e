// VEZ files of the newest version: round trips, the magic and version checks, refusals of
// damaged files, records without layout, staff blocks that grow, symbol ids.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "common/test_env.h"
#include "scorefile/staff_block_check.h"
#include "scorefile/vez_format.h"
#include "document/vez_test.h"
#include "document/vez_test_score.h"
#include "platform/core/files.h"
#include "platform/core/resources.h"
#include "store/vez_doc_settings.h"

namespace vuvoze::test {
namespace {

constexpr ScoreShape kOneStaff{1, 1, 1, 1};

// The file of a score, encoded; fails the test when it cannot be.
std::string Encode(CScoreContext& context, const DrumTrackList& drums) {
  std::string out;
  EXPECT_TRUE(EncodeVEZ(context, drums, out));
  return out;
}

// Where the files differ first, for a readable failure.
::testing::AssertionResult SameBytes(const std::string& a, const std::string& b) {
  if (a == b) return ::testing::AssertionSuccess();
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  return ::testing::AssertionFailure() << "sizes " << a.size() << " and " << b.size() << ", first difference at " << i;
}

// The offset of the staff header words of the first staff block of a newest-version file:
// they stand just before its "sbeg" record (26 bytes of header fields).
constexpr size_t kStaffHeaderFieldBytes = 26;
constexpr size_t kCapacityFromSbeg = 10, kFreeFromSbeg = 8, kUsedFromSbeg = 6, kLastFromSbeg = 4, kPoolFromSbeg = 2;

TEST_F(VezTest, AScoreOfEveryKindSavedLoadedAndSavedAgainGivesTheSameBytes) {
  VezTestScore built;
  ASSERT_TRUE(built.ok);
  const std::string first = Encode(*built.context, built.drums);
  ASSERT_GT(first.size(), 10000u);

  LoadedScore loaded;
  ASSERT_TRUE(loaded.Load(first)) << (Shown().empty() ? "" : Shown().front());
  EXPECT_TRUE(SameBytes(Encode(*loaded.context, loaded.drums), first));
  EXPECT_TRUE(Shown().empty());

  // What came back, beyond the bytes: the structure, the styles with their fonts, the drum
  // tracks, the tempo curve, the strings of the pool.
  ScoreHeader* h = loaded.header();
  EXPECT_STREQ(h->m_szTitle, "A score of every kind");
  ASSERT_EQ(loaded.context->m_TextStyles.Count(), 6);
  const TextStyle* chorus = loaded.context->m_TextStyles.Get(5);
  EXPECT_EQ(chorus->m_strName, "Chorus");
  EXPECT_EQ(chorus->m_aFont[59], 60);
  EXPECT_EQ(chorus->m_dwExtra, 0xCAFEu);
  ASSERT_EQ(loaded.drums.Count(), 2);
  EXPECT_EQ(loaded.drums.Definitions()[1].m_strStyle, "Swing");
  ASSERT_EQ(h->m_nTempoCurveSize, 30);
  EXPECT_EQ(std::memcmp(h->m_pTempoCurve, built.score.header->m_pTempoCurve, 30), 0);
  int staves = 0;
  ForEachStaff(h, 0, [&](int p, int g, int s, int t) {
    ++staves;
    EnterStaff(h, 1, p, g, s, t);
    EnterStaff(built.score.header, 1, p, g, s, t);
    const StaffBlock* sb = h->m_aRow[1].m_pStaff;
    EXPECT_TRUE(CheckStaffBlockImage(sb->Bytes(), size_t(sb->m_nCapacity)));
    CTextPool pool(loaded.context.get(), 1);
    const uint8_t* text = FindRecord(h, 1, "text", 1);  // the one with a string
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(pool.GetText(RecI16(text, kTextIdOffset)), "Allegro");
    EXPECT_EQ(pool.GetStyleIndex(RecI16(text, kTextIdOffset), true), 5);
    LeaveToHeader(built.score.header, 1);
    LeaveToHeader(h, 1);
  });
  EXPECT_EQ(staves, 16);
}

TEST_F(VezTest, RecordsWithoutLayoutSurviveASaveAndLoadByteForByte) {
  // Kinds 40 and 41 ("sfzd", "sfz^") have no field layout: they are written and read back as
  // the raw bytes their length states, instead of being dropped.
  VezTestScore built(kOneStaff);
  ASSERT_TRUE(built.ok);
  ASSERT_TRUE(EnterStaff(built.score.header, 1, 0, 0, 0, 0));
  std::vector<uint8_t> originals[2];
  const char* tags[2] = {"sfzd", "sfz^"};
  for (int i = 0; i < 2; ++i) {
    const uint8_t* rec = FindRecord(built.score.header, 1, i == 0 ? "sfzd" : "sfz^");
    ASSERT_NE(rec, nullptr) << tags[i];
    originals[i].assign(rec, rec + rec[kRecordLengthOffset]);
  }
  LeaveToHeader(built.score.header, 1);

  LoadedScore loaded;
  ASSERT_TRUE(loaded.Load(Encode(*built.context, built.drums)));
  EXPECT_TRUE(Shown().empty()) << "neither writing nor reading asks about them";
  ASSERT_TRUE(EnterStaff(loaded.header(), 1, 0, 0, 0, 0));
  for (int i = 0; i < 2; ++i) {
    const uint8_t* rec = FindRecord(loaded.header(), 1, i == 0 ? "sfzd" : "sfz^");
    ASSERT_NE(rec, nullptr) << tags[i];
    EXPECT_EQ(std::vector<uint8_t>(rec, rec + rec[kRecordLengthOffset]), originals[i]) << tags[i];
  }
}

TEST_F(VezTest, SavingWritesTheFileAndLoadingReadsItBack) {
  VezTestScore built(kOneStaff);
  ASSERT_TRUE(built.ok);
  const std::filesystem::path path = MakeTempDir() / "score.vez";
  ASSERT_TRUE(SaveVEZ(*built.context, built.drums, path.string()));
  std::string bytes;
  std::error_code ec;
  ASSERT_TRUE(files::ReadWholeFile(path, bytes, ec));
  EXPECT_EQ(bytes, Encode(*built.context, built.drums));
  EXPECT_EQ(bytes.substr(0, 6), std::string("VEZ \x01\x2B", 6)) << "magic and version 299";

  LoadedScore loaded;
  EXPECT_TRUE(LoadVEZ(*loaded.context, loaded.drums, path.string()));
  EXPECT_FALSE(LoadVEZ(*loaded.context, loaded.drums, (path.parent_path() / "missing.vez").string()));
}

TEST_F(VezTest, TheOlderMagicReadsExactlyLikeTheCurrentOne) {
  VezTestScore built(kOneStaff);
  ASSERT_TRUE(built.ok);
  const std::string file = Encode(*built.context, built.drums);
  std::string old = file;
  old.replace(0, 4, "EMNF");
  LoadedScore loaded;
  ASSERT_TRUE(loaded.Load(old));
  EXPECT_TRUE(SameBytes(Encode(*loaded.context, loaded.drums), file)) << "written back with the current magic";
}

TEST_F(VezTest, AfterALoadTheRunningIdStandsAboveEveryIdOfTheFile) {
  // The highest id may be the group id of a "^" group's begin record: new groups must not
  // take an id that an existing group of the file holds.
  struct Case {
    const char* tag;
    uint16_t id;
  };
  for (const Case& c : {Case{"arpg", 40}, Case{"cres", 500}, Case{"pedd", 1200}, Case{"tieb", 65000}}) {
    SCOPED_TRACE(c.tag);
    VezTestScore built(kOneStaff);
    ASSERT_TRUE(built.ok);
    ASSERT_TRUE(EnterStaff(built.score.header, 1, 0, 0, 0, 0));
    auto* rec = const_cast<uint8_t*>(FindRecord(built.score.header, 1, c.tag));
    ASSERT_NE(rec, nullptr);
    SetRecU16(rec, kGroupIdOffset, c.id);
    LeaveToHeader(built.score.header, 1);
    LoadedScore loaded;
    ASSERT_TRUE(loaded.Load(Encode(*built.context, built.drums)));
    EXPECT_EQ(NewSymbolId(loaded.context->m_pStore), c.id + 1);
  }
}

TEST_F(VezTest, AScoreIsReadBackInTheUnitsOfTheResolutionItWasRecognisedAt) {
  // The first page's format says the resolution; one out of range leaves the units as they
  // were before the file was read.
  constexpr StoreUnits kBefore{1200, 18, 200};
  struct Case {
    int resolution;
    StoreUnits units;
  };
  for (const Case& c : {Case{600, {600, 9, 100}}, Case{200, {200, 3, 33}}, Case{300, kDefaultStoreUnits},
                        Case{0, kBefore}, Case{63, kBefore}}) {
    SCOPED_TRACE(c.resolution);
    VezTestScore built(kOneStaff);
    ASSERT_TRUE(built.ok);
    ASSERT_TRUE(EnterStaff(built.score.header, kWalkRow, 0, 0, 0, 0));
    PageFormat* page = GetLevelPageFormat(built.score.header, kWalkRow);
    ASSERT_NE(page, nullptr);
    *page = built.score.header->m_PageFormat;
    page->m_nResolution = int16_t(c.resolution);
    LeaveToHeader(built.score.header, kWalkRow);
    LoadedScore loaded;
    SetStoreUnits(loaded.store, kBefore);
    ASSERT_TRUE(loaded.Load(Encode(*built.context, built.drums)));
    EXPECT_EQ(GetStoreUnits(loaded.header()), c.units);
  }
}

TEST_F(VezTest, TwoScoresOpenAtOnceKeepTheirOwnSymbolIdsUnitsAndSettings) {
  // Two files recognised at different resolutions, with different highest group ids.
  struct File {
    int resolution;
    uint16_t id;
    StoreUnits units;
    std::string bytes;
  };
  File files[] = {{600, 40, {600, 9, 100}, {}}, {200, 1200, {200, 3, 33}, {}}};
  for (File& f : files) {
    VezTestScore built(kOneStaff);
    ASSERT_TRUE(built.ok);
    ASSERT_TRUE(EnterStaff(built.score.header, kWalkRow, 0, 0, 0, 0));
    PageFormat* page = GetLevelPageFormat(built.score.header, kWalkRow);
    ASSERT_NE(page, nullptr);
    *page = built.score.header->m_PageFormat;
    page->m_nResolution = int16_t(f.resolution);
    auto* tie = const_cast<uint8_t*>(FindRecord(built.score.header, kWalkRow, "tieb"));
    ASSERT_NE(tie, nullptr);
    SetRecU16(tie, kGroupIdOffset, f.id);
    LeaveToHeader(built.score.header, kWalkRow);
    f.bytes = Encode(*built.context, built.drums);
  }

  LoadedScore a, b;
  ASSERT_TRUE(a.Load(files[0].bytes));
  ASSERT_TRUE(b.Load(files[1].bytes));
  EXPECT_EQ(GetStoreUnits(a.header()), files[0].units);
  EXPECT_EQ(GetStoreUnits(b.header()), files[1].units);

  // Editing one (its tie takes a new id, its layout options change) moves neither the ids,
  // the units nor the settings of the other.
  const uint8_t stackingB = ScoreDocSettings(b.header())[kVezStackingRule];
  const uint8_t viewB = ScoreViewSettings(b.header())[0];
  ScoreDocSettings(a.store)[kVezStackingRule] = uint8_t(stackingB ^ 7);
  ScoreViewSettings(a.store)[0] = uint8_t(viewB ^ 0x80);
  EXPECT_EQ(ScoreDocSettings(b.header())[kVezStackingRule], stackingB);
  EXPECT_EQ(ScoreViewSettings(b.header())[0], viewB);
  EXPECT_EQ(NewSymbolId(b.store), 1201);
  const uint16_t newId = NewSymbolId(a.store);
  EXPECT_EQ(newId, 41);
  EXPECT_EQ(NewSymbolId(b.store), 1202);
  ASSERT_TRUE(EnterStaff(a.header(), kWalkRow, 0, 0, 0, 0));
  auto* tie = const_cast<uint8_t*>(FindRecord(a.header(), kWalkRow, "tieb"));
  ASSERT_NE(tie, nullptr);
  SetRecU16(tie, kGroupIdOffset, newId);
  LeaveToHeader(a.header(), kWalkRow);

  // Both saved and read again: each as it was, the edit kept in the one edited.
  const std::string savedA = Encode(*a.context, a.drums), savedB = Encode(*b.context, b.drums);
  EXPECT_TRUE(SameBytes(savedB, files[1].bytes)) << "the score not edited is saved as it was read";
  EXPECT_FALSE(SameBytes(savedA, files[0].bytes));
  LoadedScore a2, b2;
  ASSERT_TRUE(a2.Load(savedA));
  ASSERT_TRUE(b2.Load(savedB));
  EXPECT_EQ(GetStoreUnits(a2.header()), files[0].units);
  EXPECT_EQ(GetStoreUnits(b2.header()), files[1].units);
  EXPECT_EQ(NewSymbolId(a2.store), newId + 1);
  EXPECT_EQ(NewSymbolId(b2.store), 1201);
  EXPECT_EQ(ScoreDocSettings(a.header())[kVezStackingRule], uint8_t(stackingB ^ 7)) << "the edited score keeps its own";
}

TEST_F(VezTest, AStaffBlockWithFewFreeBytesGrowsAsItIsRead) {
  VezTestScore built(kOneStaff);
  ASSERT_TRUE(built.ok);
  std::string file = Encode(*built.context, built.drums);
  const size_t sbeg = Find(file, "sbeg");
  const int used = GetBE16(file, sbeg - kUsedFromSbeg);
  const int pool = GetBE16(file, sbeg - kPoolFromSbeg);
  // The same staff in a block that leaves only 100 bytes free.
  const int capacity = kStaffBlockHeaderBytes + used + pool + 100;
  ASSERT_GE(capacity, kNewStaffBlockBytes);
  PutBE16(file, sbeg - kCapacityFromSbeg, capacity);
  PutBE16(file, sbeg - kFreeFromSbeg, 100);

  LoadedScore loaded;
  ASSERT_TRUE(loaded.Load(file));
  ASSERT_TRUE(EnterStaff(loaded.header(), 1, 0, 0, 0, 0));
  const StaffBlock* sb = loaded.header()->m_aRow[1].m_pStaff;
  EXPECT_EQ(sb->m_nCapacity, capacity + kStaffBlockGrowBytes);
  EXPECT_EQ(sb->m_nFree, 100 + kStaffBlockGrowBytes);
  EXPECT_EQ(sb->m_nUsed, used);
  CTextPool text(loaded.context.get(), 1);
  EXPECT_STREQ(text.GetText(RecI16(FindRecord(loaded.header(), 1, "text", 1), kTextIdOffset)), "Allegro")
      << "the pool moved to the grown block's end";
}

TEST_F(VezTest, AFullStaffBlockThatCannotGrowIsRefusedRatherThanReadOutOfStep) {
  // A block at the largest size with fewer than 128 free bytes cannot take its records: the
  // rest of them would be read as the next items of the file.
  TestScore score(kOneStaff);
  CScoreContext context(score.store, score.header);
  ASSERT_TRUE(EnterStaff(score.header, 0, 0, 0, 0, 0));
  StaffBuilder b(score.header, 0);
  while (b.Append(SK_STDR, 10, 4) >= 0) {
  }
  // Records stop at 256 free bytes; a string of the pool takes most of the rest.
  const StaffBlock* sb = score.header->m_aRow[0].m_pStaff;
  ASSERT_GT(CTextPool(&context, 0).Add(std::string(size_t(sb->m_nFree - 100 - kPoolEntryOverhead), 'x').c_str()), 0);
  sb = score.header->m_aRow[0].m_pStaff;
  ASSERT_EQ(sb->m_nCapacity, kMaxStaffBlockBytes);
  ASSERT_LT(sb->m_nFree, kRecordGrowFree);
  LeaveToHeader(score.header, 0);
  DrumTrackList drums;
  const std::string file = Encode(context, drums);

  LoadedScore loaded;
  EXPECT_FALSE(loaded.Load(file));
  EXPECT_EQ(Shown(), std::vector<std::string>{"Cannot open test.vez:\n" + LoadString(kStrOldVersionProblems)});
}

}  // namespace
}  // namespace vuvoze::test
