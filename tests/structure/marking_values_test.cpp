// Playback values given to every marking of a kind in the whole score: the records that
// qualify (and their end records) take them, others keep theirs, a pair whose end lies on
// another system leaves the rest of its staff alone, and row 0 ends where it began.

#include <gtest/gtest.h>

#include <cstring>

#include "document/emf_doc.h"
#include "document/vez_test.h"
#include "scorecontext/marking_values.h"
#include "store/record_tags.h"
#include "store/staff_block.h"
#include "store/store.h"
#include "store/symbol_cursor.h"
#include "store/vez_doc_settings.h"
#include "structure/new_document.h"
#include "structure/new_score_fixture.h"

namespace vuvoze::test {
namespace {

uint32_t TagOf(const char* name) {
  char tag[5] = {};
  std::memcpy(tag, name, 4);
  return MakeTag(tag);
}

class MarkingValuesTest : public NewScoreDocTest {
 protected:
  void SetUp() override {
    NewScoreDocTest::SetUp();
    if (HasFatalFailure()) return;
    c = doc.GetScoreEditor();
  }
  bool RunNewDocument(NewDocumentData& d) override {
    InitNewDocumentData(d, true);
    d.m_nSystemType = kCustomSystemType;
    d.m_nStaves = 1;
    d.m_nSystems = 2;
    BuildCustomLayout(d);
    return true;
  }
  void OnStaff(int system) {
    ScoreHeader* h = c->GetScore();
    LeaveToHeader(h, kEditRow);
    ASSERT_TRUE(GoToPart(h, kEditRow, 0) && GoToPage(h, kEditRow, 0) && GoToSystem(h, kEditRow, system) &&
                c->GoToStaff(kEditRow, 0));
  }
  // A record of the tag at x (staff units) on row 0's staff; `id` at +16, `at` set to `flags`
  // (at 0: none), `endOf` at +10 (0: none). Its offset.
  int Add(const char* tag, int length, int x, int id, int at = 0, int flags = 0, int endOf = 0) {
    Rect staff;
    c->GetStaffRect(kEditRow, &staff);
    CSymbolCursor cursor(c, kEditRow, -1);
    const int offset = cursor.InsertRecord(Rect{staff.left + x, staff.top + 10, staff.left + x + 20, staff.top + 30},
                                           TagOf(tag), length);
    EXPECT_GE(offset, 0) << tag << " at " << x;
    SymbolRecord* r = cursor.GetRecord();
    SetRecU16(r, 16, uint16_t(id));
    if (at) SetRecU8(r, at, uint8_t(flags));
    if (endOf) SetRecU16(r, 10, uint16_t(endOf));
    return offset;
  }
  // Field of the record of `tag` whose 16-bit id at +16 (or, with byEnd, at +10) is id, on
  // the staff of `system`.
  int Field(int system, const char* tag, int id, int at, int width, bool byEnd = false) {
    OnStaff(system);
    CSymbolCursor cursor(c, kEditRow, -1);
    while (cursor.FindNext(TagOf(tag)) >= 0) {
      const SymbolRecord* r = cursor.GetRecord();
      if (RecU16(r, byEnd ? 10 : 16) != id) continue;
      return width == 1 ? RecU8(r, at) : width == 2 ? RecU16(r, at) : int(RecU32(r, at));
    }
    ADD_FAILURE() << tag << " " << id << " not found";
    return -1;
  }

  CScoreEditor* c = nullptr;
};

TEST_F(MarkingValuesTest, HairpinsOfOneDirectionTakeTheValuesUnlessTheirEndIsOnAnotherStaff) {
  OnStaff(0);
  Add("dyna", 22, 100, 1, 18, 1);  // a crescendo
  Add("dyn-", 22, 150, 1);
  Add("dyna", 22, 200, 2, 18, 0);  // a decrescendo
  Add("dyn-", 22, 250, 2);
  Add("dyna", 22, 300, 6, 18, 1);  // ends on the next system
  Add("dyna", 22, 350, 7, 18, 1);
  Add("dyn-", 22, 400, 7);
  OnStaff(1);
  Add("dyn-", 22, 100, 6);
  Add("dyna", 22, 150, 8, 18, 1);
  Add("dyn-", 22, 200, 8);
  OnStaff(0);
  const ScorePos before = c->GetRowPosition(kEditRow);

  EXPECT_EQ(SetAllHairpinValues(*c, 60, 90, true), 0);
  EXPECT_EQ(c->GetRowPosition(kEditRow), before) << "row 0 ends where it began";
  struct Expect {
    int system;
    const char* tag;
    int id, value;
  };
  const Expect expected[] = {
      {0, "dyna", 1, 60}, {0, "dyn-", 1, 90}, {0, "dyna", 2, 0}, {0, "dyn-", 2, 0},  {0, "dyna", 6, 0},
      {0, "dyna", 7, 0},  {0, "dyn-", 7, 0},  {1, "dyn-", 6, 0}, {1, "dyna", 8, 60}, {1, "dyn-", 8, 90},
  };
  for (const Expect& e : expected)
    EXPECT_EQ(Field(e.system, e.tag, e.id, 19, 1), e.value) << e.tag << " " << e.id << " on system " << e.system;
}

TEST_F(MarkingValuesTest, EachKindWritesItsOwnFieldsInItsOwnWidth) {
  OnStaff(0);
  Add("cres", 26, 100, 3, 20, 1);
  Add("cre^", 20, 150, 0, 0, 0, 3);
  Add("acct", 26, 200, 4, 20, 8);
  Add("acc^", 20, 250, 0, 0, 0, 4);
  Add("ritt", 26, 300, 5);
  Add("rit^", 20, 350, 0, 0, 0, 5);
  Add("dyns", 18, 400, 0, 16, 8);  // forte
  Add("dyns", 18, 450, 0, 16, 5);  // piano
  Add("slur", 42, 500, 9);
  Add("slu-", 42, 550, 9);
  Add("temp", 22, 600, 0, 16, 2);  // code 2 (and so named 2 by its first 16 bits)
  Add("tril", 22, 650, 0);
  Add("arpg", 26, 700, 0);

  SetAllCrescendoLineValues(*c, 300, 301, true);
  EXPECT_EQ(Field(0, "cres", 3, 22, 2), 300 & 0xFF);
  EXPECT_EQ(Field(0, "cre^", 3, 16, 2, true), 301 & 0xFF);
  SetAllAccelerandoValues(*c, 300, 301, true);
  EXPECT_EQ(Field(0, "acct", 4, 22, 2), 300);
  EXPECT_EQ(Field(0, "acc^", 4, 16, 2, true), 301);
  SetAllAccelerandoValues(*c, 7, 7, false);
  EXPECT_EQ(Field(0, "acct", 4, 22, 2), 300) << "an accelerando line is not of the other kind";
  SetAllRitardandoValues(*c, 40, 50);
  EXPECT_EQ(Field(0, "ritt", 5, 22, 2), 40);
  EXPECT_EQ(Field(0, "rit^", 5, 16, 2, true), 50);

  OnStaff(0);
  SetAllDynamicVelocities(*c, 95, 8);
  OnStaff(0);
  int velocities[2] = {};
  CSymbolCursor cursor(c, kEditRow, -1);
  for (int& v : velocities) {
    ASSERT_GE(cursor.FindNext(kTagDynamic), 0);
    v = RecU8(cursor.GetRecord(), 17);
  }
  EXPECT_EQ(velocities[0], 95) << "the forte";
  EXPECT_EQ(velocities[1], 0) << "the piano keeps its own";

  SetAllSlurLegato(*c, 20, false);
  EXPECT_EQ(Field(0, "slur", 9, 19, 1), 0x94);
  EXPECT_EQ(Field(0, "slu-", 9, 19, 1), 0x94);
  SetAllTempoWordValues(*c, 70000, 2);
  EXPECT_EQ(Field(0, "temp", 2, 18, 4), 70000 & 0xFFFF) << "an unsigned 16-bit value, zero-extended";
  SetAllTrillValues(*c, 3);
  EXPECT_EQ(Field(0, "tril", 0, 19, 1), 3);
  SetAllArpeggioValues(*c, 2);
  EXPECT_EQ(Field(0, "arpg", 0, 22, 1), 2);
}

}  // namespace
}  // namespace vuvoze::test
