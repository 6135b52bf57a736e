// The page's candidate lists: their order, the rules of their adders, and the writing of
// clefs, key and time signatures into the score, staff by staff, on a small score and on a
// recognised page of signs.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "../store/store_fixture.h"
#include "pagegen/glyph_painter.h"
#include "pagegen/sign_page.h"
#include "pagegen/symbol_page.h"
#include "platform/core/progress.h"
#include "recog_test_util.h"
#include "recognition/classifiers/rest_recognizer.h"
#include "recognition/driver/candidate_lists.h"
#include "recognition/driver/chord_output.h"
#include "recognition/driver/note_stages.h"
#include "recognition/driver/page_recognizer.h"
#include "recognition/driver/recog_options.h"
#include "recognition/driver/recognition_page_passes.h"
#include "recognition/driver/recognize_page.h"
#include "recognition/driver/staff_symbol_classifiers.h"
#include "scoremidi/score_midi_api.h"
#include "sign_test_util.h"
#include "store/barlines.h"
#include "store/chord_cursors.h"
#include "store/chord_insertion.h"
#include "store/playback_values.h"
#include "store/record_stream.h"
#include "store/signatures.h"
#include "store/staff_block.h"
#include "store/staff_signatures.h"
#include "store/store.h"
#include "store/symbol_kinds.h"

namespace vuvoze::test {
namespace {

using StaffX = std::pair<int, int>;

Rect Box(int left, int top, int right, int bottom) { return {left, top, right, bottom}; }

template <typename List>
std::vector<StaffX> Order(const List& list) {
  std::vector<StaffX> out;
  for (int i = 0; i < list.GetCount(); ++i) out.emplace_back(list.ItemAt(i).staff, list.ItemAt(i).rect.left);
  return out;
}

TEST(CandidateLists, SortIsByStaffThenRightToLeft) {
  CClefList clefs;
  for (const StaffX& s : std::vector<StaffX>{{2, 50}, {0, 100}, {1, 10}, {0, 300}, {2, 60}, {1, 10}})
    clefs.Append({{s.first, Box(s.second, 0, s.second + 20, 40)}, kClefTreble});
  clefs.Sort();
  EXPECT_EQ(Order(clefs), (std::vector<StaffX>{{0, 300}, {0, 100}, {1, 10}, {1, 10}, {2, 60}, {2, 50}}));
  // Areas are searched in the order found and never sorted.
  CAreaList areas;
  areas.Append({1, Box(10, 0, 20, 10)});
  areas.Append({0, Box(50, 0, 60, 10)});
  areas.Sort();
  EXPECT_EQ(Order(areas), (std::vector<StaffX>{{1, 10}, {0, 50}}));
}

TEST(CandidateLists, BarlinesStayOrderedByStaffThenLeftEdge) {
  CPageRecognizer page;
  const std::vector<StaffX> added = {{1, 500}, {0, 300}, {1, 100}, {0, 300}, {0, 900}, {0, 50}};
  for (const StaffX& s : added)
    page.AddBarlineCandidate(s.first, Rect16(s.second, 0, s.second + 4, 40),
                             s.second == 900 ? kSpaceBarlineCandidate : kBarlineCandidate);
  EXPECT_EQ(Order(page.Barlines()), (std::vector<StaffX>{{0, 50}, {0, 300}, {0, 300}, {0, 900}, {1, 100}, {1, 500}}));
}

TEST(CandidateLists, AKeySignatureKeepsEightAccidentalsAndTheirUnion) {
  Rect16 rects[9];
  for (int a = 0; a < 9; ++a) rects[a] = Rect16(100 + 12 * a, 200 - a, 110 + 12 * a, 230 + a);
  CPageRecognizer page;
  page.AddKeySignatureCandidate(3, true, 9, rects);
  page.AddKeySignatureCandidate(4, false, 0, rects);
  ASSERT_EQ(page.KeySignatures().size(), 2u);
  const KeySignatureCandidate& k = page.KeySignatures()[0];
  EXPECT_EQ(k.item.staff, 3);
  EXPECT_TRUE(k.flats);
  EXPECT_EQ(k.count, 8);
  EXPECT_EQ(k.accidentals[7].left, 100 + 12 * 7);
  EXPECT_EQ(k.item.rect.left, 100);
  EXPECT_EQ(k.item.rect.top, 193);
  EXPECT_EQ(k.item.rect.right, 110 + 12 * 7);
  EXPECT_EQ(k.item.rect.bottom, 237);
  EXPECT_EQ(page.KeySignatures()[1].count, 0);
}

// The readings of a system make one group; a reading that neither starts a system nor
// repeats the values of the group before it on the page is dropped.
TEST(CandidateLists, TimeSignatureReadingsGroupBySystem) {
  struct Reading {
    bool first;
    int staff, x, a, b;
  };
  struct Group {
    int staff, a, b, count, left, right;
  };
  const struct Case {
    const char* name;
    std::vector<Reading> readings;
    std::vector<Group> groups;
  } cases[] = {
      {"a three-staff system",
       {{true, 0, 100, 3, 4}, {false, 1, 104, 3, 4}, {false, 2, 98, 3, 4}},
       {{0, 3, 4, 3, 98, 124}}},
      {"no group to join", {{false, 1, 100, 3, 4}, {true, 2, 100, 6, 8}}, {{2, 6, 8, 1, 100, 120}}},
      {"a second system with other values",
       {{true, 0, 100, 3, 4}, {false, 1, 100, 3, 4}, {true, 2, 90, 6, 8}, {false, 3, 95, 6, 8}},
       {{0, 3, 4, 2, 100, 120}, {2, 6, 8, 2, 90, 115}}},
      // A group stays within its system: a later system restating the same values starts its
      // own (joined to the first, its box spanned both systems and hid the notes between).
      {"the same values at a later system's start",
       {{true, 0, 100, 4, 4}, {true, 1, 80, 4, 4}, {false, 2, 400, 4, 4}},
       {{0, 4, 4, 1, 100, 120}, {1, 4, 4, 2, 80, 420}}},
      {"an unflagged reading of other values", {{true, 0, 100, 4, 4}, {false, 1, 100, 2, 2}}, {{0, 4, 4, 1, 100, 120}}},
      // The driver reads every system's start before any system's second measure: a change
      // within the first system comes after the second system's start, which still restates
      // the first signature after that change on the page.
      {"readings in slot order are settled in page order",
       {{true, 0, 100, 4, 4},
        {false, 1, 100, 4, 4},
        {true, 2, 100, 4, 4},
        {false, 3, 100, 4, 4},
        {true, 0, 500, 3, 4},
        {false, 1, 500, 3, 4}},
       {{0, 4, 4, 2, 100, 120}, {0, 3, 4, 2, 500, 520}, {2, 4, 4, 2, 100, 120}}},
      // A system whose bars run out before the others' reads its start again at the slot
      // after its last bar: that reading joins the start's group, not the last one read.
      {"a start read again after later readings",
       {{true, 0, 100, 4, 4}, {true, 2, 100, 4, 4}, {true, 0, 500, 3, 4}, {true, 2, 100, 4, 4}},
       {{0, 4, 4, 1, 100, 120}, {0, 3, 4, 1, 500, 520}, {2, 4, 4, 2, 100, 120}}},
      {"common and cut time",
       {{true, 0, 100, 0, 4}, {true, 1, 100, 0, 2}},
       {{0, 0, 4, 1, 100, 120}, {1, 0, 2, 1, 100, 120}}},
  };
  for (const Case& c : cases) {
    CPageRecognizer page;
    for (const Reading& r : c.readings)
      page.AddTimeSignatureCandidate(r.first, r.staff, Rect16(r.x, 10, r.x + 20, 50), r.a, r.b);
    ASSERT_EQ(page.TimeSignatures().size(), c.groups.size()) << c.name;
    for (size_t g = 0; g < c.groups.size(); ++g) {
      const TimeSignatureCandidate& t = page.TimeSignatures()[g];
      const Group& want = c.groups[g];
      EXPECT_EQ(t.item.staff, want.staff) << c.name;
      EXPECT_EQ(t.first, want.a) << c.name;
      EXPECT_EQ(t.second, want.b) << c.name;
      EXPECT_EQ(t.count, want.count) << c.name;
      EXPECT_EQ(t.item.rect.left, want.left) << c.name;
      EXPECT_EQ(t.item.rect.right, want.right) << c.name;
    }
  }
  // A group holds at most 36 staves.
  CPageRecognizer page;
  for (int s = 0; s < 40; ++s) page.AddTimeSignatureCandidate(s == 0, s, Rect16(100, 10, 120, 50), 2, 4);
  ASSERT_EQ(page.TimeSignatures().size(), 1u);
  EXPECT_EQ(page.TimeSignatures()[0].count, kTimeCandidateMembers);
  // The next page groups none of this page's readings.
  page.ClearFindings();
  page.AddTimeSignatureCandidate(true, 0, Rect16(100, 10, 120, 50), 2, 4);
  ASSERT_EQ(page.TimeSignatures().size(), 1u);
  EXPECT_EQ(page.TimeSignatures()[0].count, 1);
}

TEST(CandidateLists, AChordDiagramAreaFoundAgainIsKeptOnce) {
  CPageRecognizer page;
  page.AddChordDiagramArea(0, Rect16(100, 100, 200, 160));
  page.AddChordDiagramArea(0, Rect16(104, 96, 199, 162));   // every edge within 4 of the kept one
  page.AddChordDiagramArea(1, Rect16(100, 100, 210, 160));  // its right edge 7 from 203
  ASSERT_EQ(page.m_ChordDiagramAreas.size(), 2u);
  EXPECT_EQ(page.m_ChordDiagramAreas[0].rect.right, 203);
  EXPECT_EQ(page.m_ChordDiagramAreas[0].rect.bottom, 163);
  page.ClearFindings();
  EXPECT_TRUE(page.m_ChordDiagramAreas.empty());
}

TEST(CandidateLists, QueriesReturnTheFirstItemMet) {
  CPageRecognizer page;
  page.AddChordDiagramArea(0, Rect16(100, 100, 200, 160));  // kept as 100,100,203,163: 63 high
  page.AddVerticalEvent(0, Rect16(300, 100, 310, 130), 2);
  page.AddVerticalEvent(0, Rect16(320, 100, 330, 130), 5);
  page.AddClefCandidate(1, Rect16(10, 400, 30, 460), kClefBass);
  page.AddTimeSignatureCandidate(true, 1, Rect16(60, 400, 80, 440), 3, 4);
  BeamCandidate falling;  // from (500, 100) down to (600, 140)
  falling.line.x0 = 500, falling.line.y0 = 100, falling.line.x1 = 600, falling.line.y1 = 140;
  page.m_Beams.AppendBeam(falling);
  using Query = bool (CPageRecognizer::*)(Rect&) const;
  const struct Case {
    const char* name;
    Query query;
    Rect rect;
    bool found;
    int left;  // of the item returned
  } cases[] = {
      {"area, within a sixth above", &CPageRecognizer::FindOverlappingArea, Box(150, 85, 160, 90), true, 100},
      {"area, higher", &CPageRecognizer::FindOverlappingArea, Box(150, 70, 160, 89), false, 0},
      {"area, inside", &CPageRecognizer::FindOverlappingArea, Box(150, 120, 160, 130), true, 100},
      {"text, within half above", &CPageRecognizer::FindOverlappingAreaLoose, Box(150, 70, 160, 75), true, 100},
      {"text, starting inside", &CPageRecognizer::FindOverlappingAreaLoose, Box(150, 120, 160, 130), false, 0},
      {"text, right of it", &CPageRecognizer::FindOverlappingAreaLoose, Box(204, 90, 220, 130), false, 0},
      {"rest of another class", &CPageRecognizer::FindOverlappingRest, Box(305, 110, 308, 112), false, 0},
      {"rest of class 5, edge touching", &CPageRecognizer::FindOverlappingRest, Box(330, 130, 340, 140), true, 320},
      {"clef", &CPageRecognizer::FindOverlappingClef, Box(0, 450, 10, 470), true, 10},
      {"clef of nothing", &CPageRecognizer::FindOverlappingClef, Box(31, 450, 40, 470), false, 0},
      {"time signature", &CPageRecognizer::FindOverlappingTimeSignature, Box(70, 430, 90, 450), true, 60},
      {"beam, under its high end", &CPageRecognizer::FindOverlappingBeam, Box(505, 130, 510, 135), true, 500},
      {"beam, over its low end", &CPageRecognizer::FindOverlappingBeam, Box(590, 95, 595, 100), true, 500},
      {"beam, right of it", &CPageRecognizer::FindOverlappingBeam, Box(601, 110, 610, 120), false, 0},
  };
  for (const Case& c : cases) {
    Rect r = c.rect;
    EXPECT_EQ((page.*c.query)(r), c.found) << c.name;
    EXPECT_EQ(r.left, c.found ? c.left : c.rect.left) << c.name;
  }
}

// ---- writing into the score ------------------------------------------------------------

// Two systems of three staves: staves 40 pixels high, 100 apart, systems 600 apart.
class EmissionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(score.ok());
    ASSERT_TRUE(EnterStaff(score.header, 0, 0, 0, 0, 0));
    LeaveSystem(score.header, 0);
  }
  // The records of `kind` on page staff n (0 .. 5), in stream order.
  std::vector<SymbolRecord> RecordsOn(int n, int kind) {
    std::vector<SymbolRecord> out;
    if (!EnterStaff(score.header, 3, 0, 0, n / 3, n % 3)) return out;
    for (SymbolRecord* r = FirstRecord(score.header, 3); r; r = NextRecord(score.header, 3))
      if (GetKindOfTag(r) == kind) out.push_back(*r);
    LeaveToHeader(score.header, 3);
    return out;
  }
  std::vector<std::vector<uint8_t>> BytesOn(int n, int kind) {
    std::vector<std::vector<uint8_t>> out;
    if (!EnterStaff(score.header, 3, 0, 0, n / 3, n % 3)) return out;
    for (SymbolRecord* r = FirstRecord(score.header, 3); r; r = NextRecord(score.header, 3))
      if (GetKindOfTag(r) == kind) out.emplace_back(r->Bytes(), r->Bytes() + r->m_nLength);
    LeaveToHeader(score.header, 3);
    return out;
  }
  // The clefs, key and time signatures of page staff n in stream order.
  std::vector<int> KindsOn(int n) {
    std::vector<int> out;
    if (!EnterStaff(score.header, 3, 0, 0, n / 3, n % 3)) return out;
    for (SymbolRecord* r = FirstRecord(score.header, 3); r; r = NextRecord(score.header, 3))
      if (const int k = GetKindOfTag(r); k == SK_CLEF || k == SK_KEY_SIG || k == SK_TIME_SIG) out.push_back(k);
    LeaveToHeader(score.header, 3);
    return out;
  }
  // Page y of staff n's top line.
  static int Top(int n) { return (n / 3) * 600 + (n % 3) * 100; }

  TestScore score{{1, 1, 2, 3, 40, 100, 600, 2000}};
  CPageRecognizer page;
  CRecognitionPagePasses passes;
};

// Items of staves 2, 0, 1 and 4 are written staff by staff, each on its own staff.
TEST_F(EmissionTest, EachItemIsWrittenOnItsOwnStaff) {
  struct Where : CClefList {
    std::vector<std::pair<int, int>> rows;  // system, staff of row 0 when an item is written
    int EmitItem(int i, CStoreContext& context, int row) override {
      ScoreHeader* h = context.GetScore();
      rows.emplace_back(GetSystemIndex(h, row), GetStaffIndex(h, row));
      return CClefList::EmitItem(i, context, row);
    }
  } list;
  for (int n : {2, 0, 4, 1, 2}) list.Append({{n, Box(10 + n, Top(n) - 10, 30 + n, Top(n) + 50)}, kClefBass});
  EXPECT_EQ(list.EmitAll(score.Context(), 0), 5);
  EXPECT_EQ(list.rows, (std::vector<std::pair<int, int>>{{0, 0}, {0, 1}, {0, 2}, {0, 2}, {1, 1}}));
  for (int n : {0, 1, 4}) EXPECT_EQ(RecordsOn(n, SK_CLEF).size(), 1u) << n;
  EXPECT_TRUE(RecordsOn(3, SK_CLEF).empty());
}

TEST_F(EmissionTest, ClefsKeepTheirTypeAndStartClefsStayNearTheStaffStart) {
  const int h = 40, limit = (h >> 1) - (h >> 3);  // 15: 3/8 of the staff's height
  page.AddClefCandidate(0, Rect16(4, Top(0) - 12, 24, Top(0) + 52), kClefTreble);
  page.AddClefCandidate(1, Rect16(40, Top(1), 60, Top(1) + 40), kClefAlto);  // ink right of the clef taken in
  page.AddClefCandidate(3, Rect16(6, Top(3), 26, Top(3) + 30), kClefBass);
  page.AddClefCandidate(0, Rect16(700, Top(0) - 5, 715, Top(0) + 30), 0x80 | kClefBass);  // a clef change
  page.AddClefCandidate(5, Rect16(2100, Top(5), 2120, Top(5) + 40), kClefTreble);         // beyond the staff: refused
  passes.EmitRecognitionResults(page, score.Context(), 0);

  const auto staff0 = BytesOn(0, SK_CLEF);
  ASSERT_EQ(staff0.size(), 2u);
  EXPECT_EQ(staff0[0][kClefTypeOffset], kClefTreble);
  EXPECT_EQ(staff0[1][kClefTypeOffset] & 0x7F, kClefBass);
  EXPECT_TRUE(staff0[1][kClefTypeOffset] & 0x80) << "a change is no staff's leading clef";
  const auto rects0 = RecordsOn(0, SK_CLEF);
  EXPECT_EQ(rects0[0].m_rcBounds.left, 4);
  EXPECT_EQ(rects0[0].m_rcBounds.top, -12);
  EXPECT_EQ(rects0[0].m_rcBounds.right, 24);
  EXPECT_EQ(rects0[0].m_rcBounds.bottom, 52);
  // Moved left so that it starts one pixel inside the limit, its width kept.
  const auto rects1 = RecordsOn(1, SK_CLEF);
  ASSERT_EQ(rects1.size(), 1u);
  EXPECT_EQ(BytesOn(1, SK_CLEF)[0][kClefTypeOffset], kClefAlto);
  EXPECT_EQ(rects1[0].m_rcBounds.left, limit - 1);
  EXPECT_EQ(rects1[0].m_rcBounds.right, limit - 1 + 20);
  ASSERT_EQ(BytesOn(3, SK_CLEF).size(), 1u);
  EXPECT_EQ(BytesOn(3, SK_CLEF)[0][kClefTypeOffset], kClefBass);
  EXPECT_TRUE(RecordsOn(5, SK_CLEF).empty());
}

TEST_F(EmissionTest, KeySignaturesCarryTheirSignAndCount) {
  page.AddClefCandidate(0, Rect16(4, Top(0), 24, Top(0) + 40), kClefTreble);
  page.AddClefCandidate(4, Rect16(4, Top(4), 24, Top(4) + 40), kClefBass);
  Rect16 flats[2] = {Rect16(40, Top(0), 50, Top(0) + 20), Rect16(52, Top(0), 62, Top(0) + 20)};
  Rect16 sharps[3] = {Rect16(30, Top(4), 38, Top(4) + 20), Rect16(40, Top(4), 48, Top(4) + 20),
                      Rect16(50, Top(4), 58, Top(4) + 20)};
  page.AddKeySignatureCandidate(0, true, 2, flats);
  page.AddKeySignatureCandidate(4, false, 3, sharps);
  passes.EmitRecognitionResults(page, score.Context(), 0);

  const auto keys0 = BytesOn(0, SK_KEY_SIG);
  ASSERT_EQ(keys0.size(), 1u);
  EXPECT_EQ(keys0[0][kKeySignOffset], 0x01);
  EXPECT_EQ(keys0[0][kKeyCountOffset], 2);
  EXPECT_EQ(KindsOn(0), (std::vector<int>{SK_CLEF, SK_KEY_SIG}));
  const auto keys4 = BytesOn(4, SK_KEY_SIG);
  ASSERT_EQ(keys4.size(), 1u);
  EXPECT_EQ(keys4[0][kKeySignOffset], 0x10);
  EXPECT_EQ(keys4[0][kKeyCountOffset], 3);
  for (int n : {1, 2, 3, 5}) EXPECT_TRUE(RecordsOn(n, SK_KEY_SIG).empty()) << n;
}

// A group of a system writes its time signature on every staff of that system, whichever
// staves read it, after the staff's clef and key.
TEST_F(EmissionTest, ATimeSignatureGroupIsWrittenOnEveryStaffOfItsSystem) {
  for (int n = 0; n < 6; ++n) page.AddClefCandidate(n, Rect16(4, Top(n), 24, Top(n) + 40), kClefTreble);
  const Rect16 sharp[1] = {Rect16(28, Top(1), 36, Top(1) + 20)};
  page.AddKeySignatureCandidate(1, false, 1, sharp);
  page.AddTimeSignatureCandidate(true, 0, Rect16(30, Top(0), 50, Top(0) + 40), 3, 4);
  page.AddTimeSignatureCandidate(false, 1, Rect16(40, Top(1), 60, Top(1) + 40), 3, 4);
  page.AddTimeSignatureCandidate(true, 3, Rect16(30, Top(3), 50, Top(3) + 40), 0, 2);
  passes.EmitRecognitionResults(page, score.Context(), 0);
  EXPECT_EQ(KindsOn(1), (std::vector<int>{SK_CLEF, SK_KEY_SIG, SK_TIME_SIG}));
  for (int n = 0; n < 6; ++n) {
    const auto times = BytesOn(n, SK_TIME_SIG);
    ASSERT_EQ(times.size(), 1u) << n;
    EXPECT_EQ(times[0][kTimeNumeratorOffset], n < 3 ? 3 : 0) << n;
    EXPECT_EQ(times[0][kTimeDenominatorOffset], n < 3 ? 4 : 2) << n;
  }
}

// What stands on the staff already (here the first barline of each system) keeps its place
// when a clef, key or time signature is written before it.
TEST_F(EmissionTest, WritingSignaturesMovesNothingWrittenBefore) {
  ASSERT_TRUE(EnterStaff(score.header, 0, 0, 0, 0, 0));
  ASSERT_GE(InsertBarline(score.header, Point{200, int16_t(Top(0) + 20)}, 0), 0);
  ASSERT_TRUE(EnterStaff(score.header, 0, 0, 0, 1, 0));
  ASSERT_GE(InsertBarline(score.header, Point{240, int16_t(Top(3) + 20)}, 0), 0);
  LeaveSystem(score.header, 0);
  auto barlineLefts = [&] {
    std::vector<int> out;
    for (int n = 0; n < 6; ++n)
      for (const SymbolRecord& r : RecordsOn(n, SK_BARLINE)) out.push_back(r.m_rcBounds.left);
    return out;
  };
  const std::vector<int> before = barlineLefts();
  ASSERT_EQ(before.size(), 6u);
  for (int n = 0; n < 6; ++n) page.AddClefCandidate(n, Rect16(4, Top(n), 24, Top(n) + 40), kClefTreble);
  const Rect16 sharps[2] = {Rect16(30, Top(0), 38, Top(0) + 20), Rect16(40, Top(0), 48, Top(0) + 20)};
  page.AddKeySignatureCandidate(0, false, 2, sharps);
  page.AddTimeSignatureCandidate(true, 0, Rect16(60, Top(0), 80, Top(0) + 40), 6, 8);
  page.AddTimeSignatureCandidate(true, 3, Rect16(30, Top(3), 50, Top(3) + 40), 3, 4);
  passes.EmitRecognitionResults(page, score.Context(), 0);
  EXPECT_EQ(barlineLefts(), before);
  for (int n = 0; n < 6; ++n) EXPECT_EQ(KindsOn(n).back(), SK_TIME_SIG) << n;
}

TEST_F(EmissionTest, APageWithoutFindingsWritesNothing) {
  passes.EmitRecognitionResults(page, score.Context(), 0);
  for (int n = 0; n < 6; ++n)
    for (int kind : {SK_CLEF, SK_KEY_SIG, SK_TIME_SIG}) EXPECT_TRUE(RecordsOn(n, kind).empty()) << n;
}

// The page's systems are its groups of joined staves (three systems of two staves here).
TEST(PagePasses, SystemEdgesUnlinkTheFirstAndLastStaffOfEachSystem) {
  auto staves = std::make_unique<StavesTable>();
  staves->staffCount = 6;
  for (int n : {0, 2, 4}) {
    staves->entries[n].systemFlags |= kStaffJoinedNext;
    staves->entries[n + 1].systemFlags |= kStaffJoinedPrev;
  }
  CPageRecognizer page;
  page.m_Page.m_pStavesTable = staves.get();
  EXPECT_EQ(page.Systems(), (std::vector<std::pair<int, int>>{{0, 2}, {2, 2}, {4, 2}}));
  CRecognitionPagePasses().MarkSystemEdges(page);
  page.m_Page.m_pStavesTable = nullptr;
  for (int n = 0; n < 7; ++n) {
    EXPECT_EQ(page.LinkUp(n), n % 2 == 0 && n < 6 ? 0 : 1) << n;
    EXPECT_EQ(page.LinkDown(n), n % 2 == 1 && n < 6 ? 0 : 1) << n;
  }
}

// ---- a recognised page -------------------------------------------------------------------

// The program's classifiers, with each staff's start clef taken from the page's truth: the
// A page recognised into a fresh score of one part through the program's steps, with the
// classifiers given (null: the program's) and stem stages that find no note (the chords of a
// page are the note tests'); the store is the current one for as long as the object lives.
class RecognisedPage {
 public:
  RecognisedPage(const std::vector<uint8_t>& dib, const char* path, int32_t options = 0,
                 IStaffSymbolClassifiers* classifiers = nullptr) {
    ScopedUserInterface scoped{m_ui};
    m_store = CreateScoreStore();
    if (!m_store) return;
    header = InitScoreStore(m_store);
    if (!InsertPart(m_store, header, 0, "Part", "P")) return;
    RecognitionJob job{};
    std::strncpy(job.imagePath, path, sizeof job.imagePath - 1);
    job.pDibHeader = dib.data();
    job.options = options;
    CPageRecognizer page({classifiers, &m_noNotes});
    result = RecognizePageImage(page, job);
    page.m_Page.m_Messages.ShowAll();
    if (result) result = WriteRecognizedPage(page, m_store, header, nullptr);
    jobPageKept = job.pDibHeader == dib.data();
  }
  ~RecognisedPage() {
    if (!m_store) return;
    DestroyScoreStore(m_store);
  }
  RecognisedPage(const RecognisedPage&) = delete;
  RecognisedPage& operator=(const RecognisedPage&) = delete;

  // Calls f(page x of the staff block's left, its top, record) for every record of every
  // staff of the first page, staff by staff.
  template <typename F>
  void ForEachRecord(F&& f) {
    LeaveToHeader(header, 3);
    if (!GoToPart(header, 3, 0) || !GoToPage(header, 3, 0)) return;
    while (GoToSystem(header, 3, kStepNext))
      for (int t = 0; GoToStaff(header, 3, t); ++t) {
        const Rect16 block = GetStoreCursor(header, 3)->m_pStaff->m_rcStaff;
        for (SymbolRecord* r = FirstRecord(header, 3); r; r = NextRecord(header, 3)) f(block, r);
      }
    LeaveToHeader(header, 3);
  }

  ScoreHeader* header = nullptr;
  int result = 0;
  bool jobPageKept = false;

 private:
  ScriptedUi m_ui;
  INoteStages m_noNotes;
  CScoreStore* m_store = nullptr;
};

// key signatures are read for the clef the staff has.
struct TruthClefs : CStaffSymbolClassifiers {
  std::vector<pagegen::SignStaffTruth> staves;
  int FindStaffStartClef(CPageRecognizer&, StaffSymbolRects& r, WorkBufferTable&, const StaveEntry&,
                         int staff) override {
    if (staff < 0 || staff >= int(staves.size())) return 0;
    r.rect[kClefRect] = BoxOf(staves[size_t(staff)].clefBox);
    return int(staves[size_t(staff)].clef) + 1;
  }
};

TEST(RecognisedSigns, TheScoreShowsTheClefKeyAndTimeSignatureOfEachStaff) {
  pagegen::SignRecipe recipe;
  recipe.staves = {{pagegen::ClefKind::kTreble, 3, {3, 4}},
                   {pagegen::ClefKind::kBass, -4, {6, 8}},
                   {pagegen::ClefKind::kAlto, 2, {0, 4}},
                   {pagegen::ClefKind::kTenor, -1, {2, 2}}};
  recipe.notes = false;
  const pagegen::SignPage signs = pagegen::MakeSignPage(recipe);
  const std::vector<uint8_t> dib = pagegen::RecognitionDib(*signs.page.image);

  TruthClefs classifiers;
  classifiers.staves = signs.staves;
  RecognisedPage recognised(dib, "/scans/signs.tif", 0, &classifiers);
  ASSERT_NE(recognised.header, nullptr);
  EXPECT_EQ(recognised.result, 1);

  // One staff a system; each staff leads with its clef, its key and its time signature.
  std::vector<std::string> got, want;
  for (const pagegen::SignStaffTruth& t : signs.staves)
    want.push_back("clef " + std::to_string(int(t.clef) + 1) + " key " + std::to_string(t.key) + " time " +
                   std::to_string(t.time.numerator) + "/" + std::to_string(t.time.denominator));
  int lastTop = -1;
  recognised.ForEachRecord([&](const Rect16& block, SymbolRecord* r) {
    if (block.top != lastTop) got.emplace_back();
    lastTop = block.top;
    const uint8_t* b = r->Bytes();
    switch (GetKindOfTag(r)) {
      case SK_CLEF:
        got.back() += "clef " + std::to_string(b[kClefTypeOffset] & 0x7F);
        break;
      case SK_KEY_SIG:
        got.back() += " key " + std::to_string(b[kKeySignOffset] == 0x01 ? -b[kKeyCountOffset] : b[kKeyCountOffset]);
        break;
      case SK_TIME_SIG:
        got.back() +=
            " time " + std::to_string(b[kTimeNumeratorOffset]) + "/" + std::to_string(b[kTimeDenominatorOffset]);
        break;
      default:
        break;
    }
  });
  EXPECT_EQ(got, want);
}

// Rests become rest columns of their value where they were drawn; whole and half rests are set
// onto the line they hang from or sit on.
TEST(RecognisedRests, RestsAreWrittenWhereDrawnAndWholeAndHalfRestsOntoTheirLines) {
  const pagegen::SymbolPage symbols = pagegen::MakeSymbolPage(pagegen::ParseSymbolRecipe("staves=8 repeats=2"));
  const std::vector<uint8_t> dib = pagegen::RecognitionDib(*symbols.page.image);
  RecognisedPage recognised(dib, "/scans/symbols.tif");
  ASSERT_NE(recognised.header, nullptr);
  EXPECT_EQ(recognised.result, 1);

  struct Rest {
    int value, centreX, top, bottom, height;
  };
  std::vector<Rest> rests;
  recognised.ForEachRecord([&](const Rect16& block, SymbolRecord* r) {
    if (r->m_dwTag != kTagStem) return;
    const Rect16 b = r->m_rcBounds;
    rests.push_back(
        {r->Bytes()[kStemValueOffset], block.left + (b.left + b.right) / 2, b.top, b.bottom, block.Height()});
    EXPECT_EQ(r->Bytes()[kStemDotsOffset], 0);
  });

  const struct {
    const char* cls;
    int value;
  } kinds[] = {{"rest-1", kWholeRestCode},       {"rest-2", kHalfRestCode},       {"rest-4", kQuarterRestCode},
               {"rest-8", kEighthRestCode},      {"rest-16", kSixteenthRestCode}, {"rest-32", kThirtySecondRestCode},
               {"rest-64", kSixtyFourthRestCode}};
  ASSERT_EQ(rests.size(), 14u);
  for (const auto& kind : kinds) {
    int matched = 0;
    for (const pagegen::SymbolTruth& s : symbols.symbols) {
      if (s.cls != kind.cls) continue;
      for (const Rest& r : rests) {
        if (r.value != kind.value || std::abs(r.centreX - (s.left + s.right) / 2) > 2) continue;
        ++matched;
        if (kind.value != kWholeRestCode && kind.value != kHalfRestCode) continue;
        const int q = r.height / 4;
        const int edge = kind.value == kWholeRestCode ? r.top : r.bottom;
        EXPECT_EQ(edge % q, 0) << kind.cls << " not on a line: " << edge;
      }
    }
    EXPECT_EQ(matched, 2) << kind.cls;
  }
}

// A fermata over a rest holds the music there as over a note: the rest's column carries it
// with the tempo a fermata takes; the rests drawn without one carry none.
TEST(RecognisedRests, AFermataOverARestIsWrittenWithItsTempo) {
  pagegen::SymbolPage symbols = pagegen::MakeSymbolPage(pagegen::ParseSymbolRecipe("staves=8 repeats=2"));
  const std::vector<pagegen::StaffTruth>& staves = symbols.page.truth.staves;
  const int sp = staves[0].y[1] - staves[0].y[0];
  const pagegen::MusicFont font(pagegen::DefaultMusicFontFile(), sp);
  pagegen::Painter painter(symbols.page.image.get(), font);
  constexpr char32_t kFermataGlyph = 0xE4C0;
  constexpr uint8_t kFermataAboveField = 2;  // the stem's fermata field: 2 above, 3 below
  // Over the first rest of each value that recognition knows; the second stays bare.
  std::set<std::string> bare = {"rest-1", "rest-2", "rest-4", "rest-8", "rest-16", "rest-32", "rest-64"};
  std::vector<int> held;  // centre x of the rests under a fermata
  for (const pagegen::SymbolTruth& s : symbols.symbols) {
    if (!bare.erase(s.cls)) continue;
    const int cx = (s.left + s.right) / 2, cy = (s.top + s.bottom) / 2;
    const pagegen::StaffTruth* staff = &staves[0];
    for (const pagegen::StaffTruth& t : staves)
      if (std::abs((t.y[0] + t.y[4]) / 2 - cy) < std::abs((staff->y[0] + staff->y[4]) / 2 - cy)) staff = &t;
    int box[4];
    pagegen::EmptyBox(box);
    painter.Glyph(kFermataGlyph, cx - 6 * sp / 5, std::min(staff->y[0], s.top) - sp / 2, box);
    held.push_back(cx);
  }
  ASSERT_EQ(held.size(), 7u);
  const std::vector<uint8_t> dib = pagegen::RecognitionDib(*symbols.page.image);
  RecognisedPage recognised(dib, "/scans/symbols.tif");
  ASSERT_NE(recognised.header, nullptr);
  EXPECT_EQ(recognised.result, 1);

  int rests = 0, withFermata = 0;
  recognised.ForEachRecord([&](const Rect16& block, SymbolRecord* r) {
    if (r->m_dwTag != kTagStem) return;
    ++rests;
    const int cx = block.left + (r->m_rcBounds.left + r->m_rcBounds.right) / 2;
    const bool under = std::any_of(held.begin(), held.end(), [&](int x) { return std::abs(x - cx) <= 2; });
    const uint8_t fermata = r->Bytes()[kStemFermataBowingOffset] & 0x03;
    SCOPED_TRACE(cx);
    EXPECT_EQ(fermata, under ? kFermataAboveField : 0);
    if (under) {
      ++withFermata;
      EXPECT_EQ(r->Bytes()[kStemFermataPercentOffset], ScoreMidi().GetFermataTempoPercent());
    }
  });
  EXPECT_EQ(rests, 14);
  EXPECT_EQ(withFermata, 7);
}

// The dynamics and pedal marks between the staves reach the score as marks of their own code,
// where they were drawn; pedal marks only when the user asked for them.
TEST(RecognisedMarks, DynamicsAndPedalMarksAreWrittenWithTheirCodes) {
  const pagegen::SymbolPage symbols = pagegen::MakeSymbolPage(pagegen::ParseSymbolRecipe("staves=8 repeats=2"));
  const std::vector<uint8_t> dib = pagegen::RecognitionDib(*symbols.page.image);
  struct Mark {
    uint32_t tag;
    int code, velocity;
    Point centre;
  };
  for (const bool pedals : {true, false}) {
    SCOPED_TRACE(pedals ? "with pedals" : "without pedals");
    RecognisedPage recognised(dib, "/scans/symbols.tif", pedals ? kRecogPedals : 0);
    ASSERT_NE(recognised.header, nullptr);
    EXPECT_EQ(recognised.result, 1);
    EXPECT_TRUE(recognised.jobPageKept) << "the job's page is given back when the page is done";
    std::vector<Mark> marks;
    recognised.ForEachRecord([&](const Rect16& block, SymbolRecord* r) {
      if (r->m_dwTag == kTagDynamic || r->m_dwTag == kTagPedalMark)
        marks.push_back({r->m_dwTag,
                         r->Bytes()[16],
                         r->Bytes()[17],
                         {block.left + (r->m_rcBounds.left + r->m_rcBounds.right) / 2,
                          block.top + (r->m_rcBounds.top + r->m_rcBounds.bottom) / 2}});
    });
    // Every mark written stands within a drawn mark of its own class (the box recognised, which
    // the sign pass may have cut to the glyph's core) with that class's code; each drawn mark
    // is written once at most, and as often as the level reached on this page holds.
    const struct {
      const char* cls;
      uint32_t tag;
      int code;
      int written;  // of the two drawn, with pedals asked
    } kinds[] = {{"dyn-pp", kTagDynamic, 4, 2},  {"dyn-p", kTagDynamic, 5, 2},   {"dyn-mp", kTagDynamic, 6, 2},
                 {"dyn-mf", kTagDynamic, 7, 2},  {"dyn-f", kTagDynamic, 8, 2},   {"dyn-ff", kTagDynamic, 9, 2},
                 {"dyn-sf", kTagDynamic, 12, 2}, {"dyn-fp", kTagDynamic, 15, 2}, {"ped-down", kTagPedalMark, 1, 2},
                 {"ped-up", kTagPedalMark, 0, 2}};
    std::vector<int> used(marks.size(), 0);
    for (const auto& kind : kinds) {
      const bool pedal = kind.tag == kTagPedalMark;
      int written = 0;
      for (const pagegen::SymbolTruth& t : symbols.symbols) {
        if (t.cls != kind.cls) continue;
        int found = 0;
        for (size_t k = 0; k < marks.size(); ++k) {
          const Mark& m = marks[k];
          if (m.centre.x < t.left || m.centre.x >= t.right || m.centre.y < t.top || m.centre.y >= t.bottom) continue;
          ++found;
          ++used[k];
          EXPECT_EQ(m.tag, kind.tag) << kind.cls;
          EXPECT_EQ(m.code, kind.code) << kind.cls;
          if (!pedal) {
            EXPECT_EQ(m.velocity, GetDynamicsVelocity(kind.code)) << kind.cls;
          }
        }
        EXPECT_LE(found, 1) << kind.cls << " at " << t.left << "," << t.top;
        written += found;
      }
      EXPECT_EQ(written, pedal && !pedals ? 0 : kind.written) << kind.cls;
    }
    EXPECT_EQ(std::count(used.begin(), used.end(), 0), 0) << "a mark written where none was drawn";
  }
}

}  // namespace
}  // namespace vuvoze::test
