// Cursors of the simple tagged kinds: palette marks inserted with their value, copies fitted
// by the editor, the end records of line spanners, slurs and dynamic lines, and the classes
// made from a tag.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "store/editor_bridge_fake.h"
#include "store/record_tags.h"
#include "store/staff_builder.h"
#include "store/store_test.h"

namespace vuvoze::test {
namespace {

// Checks the cursors of tagged records against the raw bytes of one staff. Each test inserts or
// appends records in the staff of row kEditRow, points a cursor at a byte offset there, and
// compares what the cursor reports or changes with the bytes found through At. A cursor can stand
// on a staff record, or own a detached record that belongs to no staff, and copying behaves
// differently for the two. The last test needs no staff, because it only asks each class for a new
// cursor and compares tags.
class TaggedCursors : public OneStaffTest {
 protected:
  // The staff pointer is read from the row on each call, so the result follows the row if its
  // block is replaced. Fetch the record again after an insert instead of keeping the pointer. The
  // offset is not checked, so callers must rule out -1 first.
  SymbolRecord* At(int offset) const {
    return reinterpret_cast<SymbolRecord*>(h->m_aRow[kEditRow].m_pStaff->RecordArea() + offset);
  }
  CStoreContext context{score.store, score.header};
};

TEST_F(TaggedCursors, PaletteMarksAreInsertedWithTheirValue) {
  // Offset -1 puts the cursor on no record; Insert finds the place itself and returns the new
  // record's offset.
  CDynamicCursor dynamic(&context, kEditRow, -1);
  const int at = dynamic.Insert({300, 50, 320, 70}, 5);
  ASSERT_GT(at, 0);
  const SymbolRecord* r = At(at);
  EXPECT_EQ(r->m_dwTag, kTagDynamic);
  EXPECT_EQ(r->m_nLength, 18);
  EXPECT_EQ(RecU8(r, 16), 5);
  // Taken after the good insert, so the comparison below covers the refused insert alone.
  const std::vector<uint8_t> before = StaffBytes(h, kEditRow);
  EXPECT_EQ(dynamic.Insert({5000, 50, 5020, 70}, 5), -1) << "no place right of the staff";
  EXPECT_EQ(StaffBytes(h, kEditRow), before);
}

TEST_F(TaggedCursors, CopiesAreFittedToTheirPaletteGlyphOnlyInTheStore) {
  RecordingEditorBridge editor;
  context.SetEditor(&editor);
  CFingeringCursor source;
  ASSERT_EQ(source.CreateDetached(CFingeringCursor::kTag, 18), 1);
  // The value 7 differs from the 0 of a fresh detached record and from the 1 inserted below, so
  // the byte at +16 shows whether a copy took place.
  SetRecU8(source.GetRecord(), 16, 7);
  source.GetRecord()->m_rcBounds.Set(0, 0, 9, 9);

  CFingeringCursor detached;
  ASSERT_EQ(detached.CreateDetached(CFingeringCursor::kTag, 18), 1);
  // The return value is the record length, 18, even when nothing is copied, so only the byte tells
  // the two cases apart.
  EXPECT_EQ(detached.CopyFrom(source, nullptr), 18);
  EXPECT_EQ(RecU8(detached.GetRecord(), 16), 0) << "a detached record copies nothing";

  CFingeringCursor attached(&context, kEditRow, -1);
  const int at = attached.Insert({300, 50, 320, 70}, 1);
  ASSERT_GT(at, 0);
  EXPECT_EQ(attached.CopyFrom(source, nullptr), 18);
  EXPECT_EQ(RecU8(At(at), 16), 7);
  // The calls are never cleared, so a list of exactly one entry also shows that neither the
  // detached copy nor the insert called the editor.
  EXPECT_EQ(editor.calls, std::vector<std::string>{"FitTaggedSymbol fing " + std::to_string(at)});
}

TEST_F(TaggedCursors, EndRecordsAreFoundByTheirIdAfterTheBegin) {
  StaffBuilder b(h, kEditRow);
  const int earlyEnd = b.Append(SK_CRESCENDO_END);
  // A crescendo's end keeps its id at +10, while its begin keeps it at +16. This end has the right
  // id but lies before the begin, so the search must run forward only.
  SetRecU16(At(earlyEnd), 10, 3);
  const int begin = b.Append(SK_CRESCENDO, 100, 50);
  SetRecU16(At(begin), 16, 3);
  const int other = b.Append(SK_CRESCENDO_END);
  SetRecU16(At(other), 10, 4);
  CCrescendoCursor crescendo(&context, kEditRow, begin);
  EXPECT_EQ(crescendo.FindEnd(), -1) << "the end before the begin and one of another id";
  // FindEnd returns an offset and leaves the cursor on the begin, whether or not it finds an end.
  EXPECT_EQ(crescendo.m_nOffset, begin);
  const int end = b.Append(SK_CRESCENDO_END);
  SetRecU16(At(end), 10, 3);
  // The search passes the end with id 4 and goes on to the one with id 3.
  EXPECT_EQ(crescendo.FindEnd(), end);
  EXPECT_EQ(crescendo.m_nOffset, begin);

  // Slurs and dynamic lines keep both ids at +16.
  const int slur = b.Append(SK_SLUR, 300, 50);
  SetRecU16(At(slur), 16, 8);
  const int slurEnd = b.Append(SK_SLUR_END, 360, 10);
  SetRecU16(At(slurEnd), 16, 8);
  CSlurCursor s(&context, kEditRow, slur);
  EXPECT_EQ(s.FindEnd(), slurEnd);
  ASSERT_NE(s.SetLegato(30, false), nullptr);
  // With false as second argument the top bit of the byte at +19 is set beside the value: 0x80 |
  // 30 is 0x9E. The call with true must clear that bit again, leaving 30.
  EXPECT_EQ(RecU8(At(slur), 19), 0x80 | 30);
  s.SetLegato(30, true);
  EXPECT_EQ(RecU8(At(slur), 19), 30);
}

TEST_F(TaggedCursors, EachClassMakesCursorsOfItsOwnTag) {
  // Built by a function because a braced list copies its elements and a unique_ptr cannot be
  // copied.
  const std::vector<std::pair<std::unique_ptr<CSymbolCursor>, const char*>> cases = [] {
    std::vector<std::pair<std::unique_ptr<CSymbolCursor>, const char*>> v;
    v.emplace_back(std::make_unique<CClefCursor>(), "clef");
    v.emplace_back(std::make_unique<CDynamicCursor>(), "dyns");
    v.emplace_back(std::make_unique<CTempoWordCursor>(), "temp");
    v.emplace_back(std::make_unique<CTrillCursor>(), "tril");
    v.emplace_back(std::make_unique<CSlurCursor>(), "slur");
    v.emplace_back(std::make_unique<CSlurEndCursor>(), "slu-");
    v.emplace_back(std::make_unique<CDynamicLineCursor>(), "dyna");
    v.emplace_back(std::make_unique<CDynamicLineEndCursor>(), "dyn-");
    v.emplace_back(std::make_unique<CPedalMarkCursor>(), "pedl");
    v.emplace_back(std::make_unique<CFingeringCursor>(), "fing");
    v.emplace_back(std::make_unique<CBowingCursor>(), "bowg");
    v.emplace_back(std::make_unique<CBreathCursor>(), "brth");
    v.emplace_back(std::make_unique<CRitardandoCursor>(), "ritt");
    v.emplace_back(std::make_unique<CRitardandoEndCursor>(), "rit^");
    v.emplace_back(std::make_unique<CAccelerandoCursor>(), "acct");
    v.emplace_back(std::make_unique<CAccelerandoEndCursor>(), "acc^");
    v.emplace_back(std::make_unique<CCrescendoCursor>(), "cres");
    v.emplace_back(std::make_unique<CCrescendoEndCursor>(), "cre^");
    v.emplace_back(std::make_unique<CTupletCursor>(), "tupl");
    return v;
  }();
  for (const auto& [cursor, tag] : cases) {
    const std::unique_ptr<CSymbolCursor> made = cursor->CreateNew();
    ASSERT_NE(made, nullptr) << tag;
    // RecU32 reads the four letters of the literal just as it would read them from a record, so
    // the table can list tags as text.
    EXPECT_EQ(cursor->GetTag(), RecU32(tag, 0)) << tag;
    EXPECT_EQ(made->GetTag(), RecU32(tag, 0)) << tag;
    EXPECT_EQ(made->GetRecordLength(), 18) << tag;
  }
  // The generic class gets its tag as a constructor argument, and CreateNew does not pass it on,
  // hence tag 0 instead of the fingering tag.
  const CTaggedCursor generic(kTagFingering, nullptr, -1, -1);
  EXPECT_EQ(generic.CreateNew()->GetTag(), 0u) << "the generic class makes a base cursor";
}

}  // namespace
}  // namespace vuvoze::test
