// Bracket groups carried into systems and repaired, staves of another part matched with a
// score's, instruments and stave templates merged into a score, the default staff size, the
// templates of a new part brought in, a scanned page's lay-out kept when a system goes, and
// the quiet re-lay-out of a score.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "common/test_env.h"
#include "document/blank_score.h"
#include "document/emf_doc.h"
#include "document/vez_test.h"
#include "scorecontext/staff_groups.h"
#include "scorecontext/system_removal.h"
#include "scorecontext/template_merge.h"
#include "store/store.h"
#include "store/vez_doc_settings.h"
#include "structure/new_document.h"
#include "structure/new_score_fixture.h"

namespace vuvoze::test {
namespace {

constexpr int kWalk = 3;

// A list whose entry i shows part staff shows[i] with group word words[i].
StaffList ListOf(std::initializer_list<int> shows, std::initializer_list<uint16_t> words) {
  StaffList l{};
  l.m_nSystemsPerPage = 1;
  auto w = words.begin();
  for (int s : shows) {
    StaffListEntry& e = l.m_aEntry[l.m_nCount++];
    e.m_nPartStaff = uint8_t(s);
    e.m_wGroups = w != words.end() ? *w++ : 0;
  }
  return l;
}

TEST(StaffGroupsTest, ASystemShowingSomeStavesFoldsThePartsGroups) {
  struct Case {
    const char* what;
    StaffList part;
    std::initializer_list<int> shows;
    std::vector<uint16_t> expected;
  };
  const Case cases[] = {
      {"all staves: the groups as they are", ListOf({0, 1, 2}, {0x033, 0x055, 0}), {0, 1, 2}, {0x033, 0x055, 0}},
      {"the middle of a bracket left out", ListOf({0, 1, 2}, {0x030, 0x010, 0x050}), {0, 2}, {0x030, 0x050}},
      {"only the first staff of a bracket: a group of one", ListOf({0, 1, 2}, {0x030, 0x010, 0x050}), {0}, {0x070}},
      {"a brace whose end falls in the next staff's run",
       ListOf({0, 1, 2, 3}, {0x300, 0x500, 0x300, 0x500}),
       {1, 3},
       {0x700, 0x700}},
      {"a staff outside every group ends the group before it",
       ListOf({0, 1, 2}, {0x003, 0x001, 0}),
       {0, 1, 2},
       {0x003, 0x005, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StaffList system = ListOf(c.shows, {});
    for (int j = 0; j < system.Count(); ++j) system.m_aEntry[j].m_wGroups = 0x888;  // bits 3, 7, 11 stay
    CopyBracketsToStaffList(c.part, system);
    ASSERT_EQ(system.Count(), int(c.expected.size()));
    for (int j = 0; j < system.Count(); ++j)
      EXPECT_EQ(system.m_aEntry[j].m_wGroups, c.expected[size_t(j)] | 0x888) << "system staff " << j;
  }
}

// A blank score of one part: `staves` staves per system, four systems on one page, each
// system with its own copy of the part's list.
class PartTemplatesTest : public NewScoreDocTest {
 protected:
  void SetUp() override {
    NewScoreDocTest::SetUp();
    if (HasFatalFailure()) return;
    h = doc.GetEditorHeader();
    ed = doc.GetScoreEditor();
  }
  bool RunNewDocument(NewDocumentData& d) override {
    InitNewDocumentData(d, true);
    d.m_nSystemType = kCustomSystemType;
    d.m_nStaves = staves;
    d.m_nSystems = 4;
    d.m_nStaffSpacing = 150;
    d.m_nSystemSpacing = 200;
    d.m_nLineSpacing = 100;
    BuildCustomLayout(d);
    return true;
  }
  PartStaves& Staves() { return *ed->GetPartStaves(kEditRow); }
  // The own list of system s of page 0.
  StaffList* SystemList(int s) {
    LeaveToHeader(h, kWalk);
    EXPECT_TRUE(GoToPart(h, kWalk, 0) && GoToPage(h, kWalk, 0) && GoToSystem(h, kWalk, s));
    return GetOwnStaffList(h, kWalk);
  }

  int staves = 2;
  ScoreHeader* h = nullptr;
  CScoreEditor* ed = nullptr;
};

TEST_F(PartTemplatesTest, NormalizingMakesATwoStaffGroupABraceAndCarriesItIntoEverySystem) {
  StaffList& l = Staves().m_List;
  ASSERT_EQ(l.Count(), 2);
  l.m_aEntry[0].m_wGroups = 0x003;
  l.m_aEntry[1].m_wGroups = 0x005;
  NormalizeStaffGroups(*ed);
  EXPECT_EQ(l.m_aEntry[0].m_wGroups, 0x303);
  EXPECT_EQ(l.m_aEntry[1].m_wGroups, 0x505);
  for (int s = 0; s < 4; ++s) {
    SCOPED_TRACE(s);
    const StaffList* own = SystemList(s);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->m_aEntry[0].m_wGroups, 0x303);
    EXPECT_EQ(own->m_aEntry[1].m_wGroups, 0x505);
  }
  // An end mark that the next staff does not follow with a begin goes.
  l.m_aEntry[0].m_wGroups = 0x007;
  l.m_aEntry[1].m_wGroups = 0x001;
  NormalizeStaffGroups(*ed);
  EXPECT_EQ(l.m_aEntry[0].m_wGroups, 0x003);
}

TEST_F(PartTemplatesTest, MatchingPastedStavesFindsEqualOnesInOrderAndInsertsTheRest) {
  // The score's part: A, B (instruments 0 and 1). Pasted: X, A, B, A.
  PartStaves& mine = Staves();
  for (int i = 0; i < 2; ++i) {
    std::memset(mine.m_List.m_aEntry[i].m_aInstrument, i, 4);
    mine.SetStaffInstrument(i, i, GetInstrumentTable(h));
  }
  auto other = std::make_unique<PartStaves>();
  const int from[] = {5, 0, 1, 0};
  for (int j = 0; j < 4; ++j) {
    other->AppendStaff(GetInstrumentTable(h), j, 0);
    std::memset(other->m_List.m_aEntry[j].m_aInstrument, from[j], 4);
    other->SetStaffInstrument(j, from[j], GetInstrumentTable(h));
    for (auto& v : other->m_aVoice[j]) std::memset(v.m_aBytes, 0x50 + j, sizeof v.m_aBytes);
  }
  // Row 0 stands on the third system; it is put back there.
  ASSERT_TRUE(GoToSystem(h, kEditRow, 2));
  int map[4];
  MatchPartStaves(*ed, *other, map);
  EXPECT_EQ(GetSystemIndex(h, kEditRow), 2);
  // X goes before A (after "no staff"), A and B move up one; the second A has no partner and,
  // coming after the last match, goes to the end.
  EXPECT_EQ(map[0], 0);
  EXPECT_EQ(map[1], 1);
  EXPECT_EQ(map[2], 2);
  EXPECT_EQ(map[3], 3);
  ASSERT_EQ(mine.m_List.Count(), 4);
  EXPECT_EQ(mine.m_List.m_aEntry[0].m_aInstrument[0], 5);
  EXPECT_EQ(mine.m_aVoice[0][0].m_aBytes[0], 0x50) << "the inserted staff brings its voices";
  EXPECT_EQ(mine.m_List.m_aEntry[3].m_aInstrument[0], 0);
  // Every system's staves follow their part staves to their new numbers.
  for (int s = 0; s < 4; ++s) {
    const StaffList* own = SystemList(s);
    EXPECT_EQ(own->m_aEntry[0].m_nPartStaff, 1);
    EXPECT_EQ(own->m_aEntry[1].m_nPartStaff, 2);
  }
}

TEST_F(PartTemplatesTest, AnInsertedStaffMovesOnlyTheMatchesAtOrAfterIt) {
  // Score: A, B. Pasted: B, X, A. X goes after B (index 2); A keeps its staff 0.
  PartStaves& mine = Staves();
  for (int i = 0; i < 2; ++i) {
    std::memset(mine.m_List.m_aEntry[i].m_aInstrument, i, 4);
    mine.SetStaffInstrument(i, i, GetInstrumentTable(h));
  }
  auto other = std::make_unique<PartStaves>();
  const int from[] = {1, 7, 0};
  for (int j = 0; j < 3; ++j) {
    other->AppendStaff(GetInstrumentTable(h), j, 0);
    std::memset(other->m_List.m_aEntry[j].m_aInstrument, from[j], 4);
    other->SetStaffInstrument(j, from[j], GetInstrumentTable(h));
  }
  int map[3];
  MatchPartStaves(*ed, *other, map);
  EXPECT_EQ(map[0], 1);
  EXPECT_EQ(map[1], 2);
  EXPECT_EQ(map[2], 0) << "a staff before the insertion does not move";
  EXPECT_EQ(mine.m_List.m_aEntry[2].m_aInstrument[0], 7);

  // A full part has no room: what is not matched maps to staff 0.
  while (mine.m_List.Count() < kMaxStaffListEntries) mine.AppendStaff(GetInstrumentTable(h), 0, 0);
  int full[3];
  MatchPartStaves(*ed, *other, full);
  EXPECT_EQ(mine.m_List.Count(), kMaxStaffListEntries);
  EXPECT_EQ(full[0], 1);
  EXPECT_EQ(full[1], 2) << "the X inserted before is matched now";
  std::memset(other->m_List.m_aEntry[1].m_aInstrument, 9, 4);
  other->SetStaffInstrument(1, 9, GetInstrumentTable(h));
  MatchPartStaves(*ed, *other, full);
  EXPECT_EQ(full[1], 0);
}

TEST_F(PartTemplatesTest, InstrumentsMergeByNameAndWhatFindsNoPlaceIsListed) {
  InstrumentTable* t = GetInstrumentTable(h);
  const int before = t->Count();
  auto source = std::make_unique<InstrumentTable>();
  auto missing = std::make_unique<InstrumentTable>();
  source->m_nCount = 3;
  std::strcpy(source->m_aEntry[0].m_szName, t->m_aEntry[0].m_szName);
  for (char* c = source->m_aEntry[0].m_szName; *c; ++c) *c = char(std::tolower(*c));
  std::strcpy(source->m_aEntry[1].m_szName, "Hurdy-gurdy");
  std::strcpy(source->m_aEntry[2].m_szName, "Hurdy-gurdy");
  source->m_aEntry[2].m_nProgram = 41;
  int map[3];
  EXPECT_EQ(MergeInstruments(*ed, *source, map, missing.get()), 0);
  EXPECT_EQ(map[0], 0) << "letter case does not count";
  EXPECT_EQ(map[1], before);
  EXPECT_EQ(map[2], before + 1) << "entries appended by this merge are not searched";
  EXPECT_EQ(t->Count(), before + 2);
  EXPECT_EQ(t->m_aEntry[before + 1].m_nNumber, before + 1);
  EXPECT_EQ(t->m_aEntry[before + 1].m_nProgram, 41);

  // A full table: new names are refused, listed with their source index.
  t->m_nCount = kMaxInstruments;
  std::strcpy(source->m_aEntry[2].m_szName, "Serpent");
  EXPECT_EQ(MergeInstruments(*ed, *source, map, missing.get()), 1);
  EXPECT_EQ(map[1], before) << "a name the table had before";
  EXPECT_EQ(map[2], -1);
  ASSERT_EQ(missing->Count(), 1);
  EXPECT_STREQ(missing->m_aEntry[0].m_szName, "Serpent");
  EXPECT_EQ(missing->m_aEntry[0].m_nNumber, 2);
  EXPECT_EQ(t->Count(), kMaxInstruments);
}

TEST_F(PartTemplatesTest, StaveTemplatesMergeExactlyThenToTheNearestWhenTheTableIsFull) {
  StaveTemplateTable* t = GetStaveTemplates(h);
  t->m_nCount = 0;
  t->Add(5, 100, 0);
  t->Add(5, 90, 0);
  StaveTemplateTable source{};
  source.Add(5, 90, 7);  // the third value does not count
  source.Add(4, 80, 0);
  int map[3];
  EXPECT_EQ(MergeStaveTemplates(*ed, source, map, nullptr), 0);
  EXPECT_EQ(map[0], 1);
  EXPECT_EQ(map[1], 2);
  ASSERT_EQ(t->Count(), 3);

  for (int i = t->Count(); i < kMaxStaveTemplates; ++i) t->Add(1, 40 + i, 0);
  StaveTemplateTable late{}, missing{};
  late.Add(5, 92, 0);
  late.Add(3, 100, 0);
  late.Add(5, 140, 0);  // 40 from the nearest, a quarter of 100 is 25
  EXPECT_EQ(MergeStaveTemplates(*ed, late, map, &missing), 2);
  EXPECT_EQ(map[0], 1) << "height 90 is nearest to 92";
  EXPECT_EQ(map[1], -1) << "no three-line template";
  EXPECT_EQ(map[2], -1);
  ASSERT_EQ(missing.Count(), 2);
  EXPECT_EQ(missing.m_aTemplate[0].m_nLines, 3);
  EXPECT_EQ(missing.m_aTemplate[1].m_nHeight, 140);
  EXPECT_EQ(t->Count(), kMaxStaveTemplates);
}

TEST_F(PartTemplatesTest, TheDefaultStaffSizeReachesThePartAndEverySystem) {
  StaveTemplateTable* t = GetStaveTemplates(h);
  t->m_nCount = 0;
  t->Add(5, 100, 0);
  t->Add(1, 100, 0);
  t->Add(5, 90, 0);
  StaffList& part = Staves().m_List;
  std::vector<StaffList*> lists{&part};
  for (int s = 0; s < 4; ++s) lists.push_back(SystemList(s));
  for (StaffList* l : lists) {
    l->m_aEntry[0].m_nTemplate = 0;
    l->m_aEntry[1].m_nTemplate = 1;  // a one-line staff
  }
  NormalizeStaves(*ed);
  ASSERT_EQ(t->Count(), 4);
  EXPECT_EQ(t->m_aTemplate[3].m_nLines, 1);
  EXPECT_EQ(t->m_aTemplate[3].m_nHeight, 90);
  for (StaffList* l : lists) {
    EXPECT_EQ(l->m_aEntry[0].m_nTemplate, 2) << "the five-line staff takes the existing (5, 90, 0)";
    EXPECT_EQ(l->m_aEntry[1].m_nTemplate, 3);
    EXPECT_EQ(l->m_aEntry[0].m_nSpacing, 200);
    EXPECT_EQ(l->m_aEntry[1].m_nSpacing, 300);
  }
}

TEST_F(PartTemplatesTest, ANewPartsTemplatesAreBroughtInAndItsListRenumbered) {
  NewDocumentData d;
  InitNewDocumentData(d, false);
  d.m_nSystemType = 6;  // S, A, T, B
  LoadSystemPreset(d);
  const uint8_t firstVoice = d.m_layout.m_aEntry[0].m_aInstrument[0];
  auto builtIn = std::make_unique<InstrumentTable>();
  LoadDefaultInstruments(builtIn.get());
  // The score's table starts with the ensemble's first instrument elsewhere.
  InstrumentTable* t = GetInstrumentTable(h);
  t->m_nCount = 2;
  std::strcpy(t->m_aEntry[0].m_szName, "Lute");
  t->m_aEntry[1] = builtIn->m_aEntry[firstVoice];
  GetStaveTemplates(h)->m_nCount = 1;  // room for the ensemble's templates
  NewDocumentData ok = d;
  EXPECT_TRUE(ImportPartTemplates(*ed, ok));
  EXPECT_EQ(ok.m_layout.m_aEntry[0].m_aInstrument[0], 1);
  EXPECT_STREQ(t->m_aEntry[ok.m_layout.m_aEntry[3].m_aInstrument[0]].m_szName,
               builtIn->m_aEntry[d.m_layout.m_aEntry[3].m_aInstrument[0]].m_szName);

  // A full table that lacks one of them: that voice plays instrument 0 and the import says so.
  t->m_nCount = kMaxInstruments;
  for (int i = 2; i < kMaxInstruments; ++i) std::snprintf(t->m_aEntry[i].m_szName, 26, "Other %d", i);
  std::strcpy(t->m_aEntry[1].m_szName, "Not it");
  NewDocumentData full = d;
  EXPECT_FALSE(ImportPartTemplates(*ed, full));
  EXPECT_EQ(full.m_layout.m_aEntry[0].m_aInstrument[0], 0);
}

TEST_F(PartTemplatesTest, RemovingASystemOfAScannedPageKeepsTheOthersWhereTheyAre) {
  auto place = [&](int system) {
    LeaveToHeader(h, kEditRow);
    EXPECT_TRUE(GoToPart(h, kEditRow, 0) && GoToPage(h, kEditRow, 0) && GoToSystem(h, kEditRow, system));
  };
  place(0);
  EXPECT_EQ(KeepLayoutOnSystemRemoval(*ed, kEditRow), 1) << "no page image";
  EXPECT_EQ(KeepLayoutOnSystemRemoval(*ed, 4), 2);
  std::strcpy(ed->GetPageImageName(kEditRow), "page1.tif");
  const int room = 2 * 100 + 150 + 200;  // two staves, the spacing between them and after them
  const int scoreTop = h->m_PageFormat.m_nMarginTop;

  place(0);
  const int top = ed->GetPageFormat(kEditRow)->m_nMarginTop;
  EXPECT_EQ(KeepLayoutOnSystemRemoval(*ed, kEditRow), 0);
  EXPECT_EQ(GetSystemIndex(h, kEditRow), 0) << "the row is put back";
  EXPECT_EQ(ed->GetPageFormat(kEditRow)->m_nMarginTop, top + room);
  EXPECT_EQ(h->m_PageFormat.m_nMarginTop, scoreTop) << "only the page's own format grows";

  place(2);
  EXPECT_EQ(KeepLayoutOnSystemRemoval(*ed, kEditRow), 0);
  EXPECT_EQ(SystemList(1)->m_aEntry[1].m_nSpacing, 200 + room);
  EXPECT_EQ(SystemList(0)->m_aEntry[1].m_nSpacing, 200);

  place(3);
  EXPECT_EQ(KeepLayoutOnSystemRemoval(*ed, kEditRow), 1) << "the part's last system";
}

TEST_F(PartTemplatesTest, AQuietReLayoutMakesANewVersionOfAnOpenScoreOnly) {
  ScoreHeader other{};
  EXPECT_FALSE(RepaginateScore(&other));
  ASSERT_TRUE(RepaginateScore(h));
  ScoreHeader* next = doc.GetEditorHeader();
  EXPECT_NE(next, h);
  ScoreHeader* back = next;
  EXPECT_EQ(UndoStep(doc.GetScoreStore(), &back), kUndoHeaderVersion);
}

}  // namespace
}  // namespace vuvoze::test
