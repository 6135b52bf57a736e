// The score clipboard: what a copy writes for symbols, systems and score-parts; symbols pasted
// into the same score and into another one; contents cut short or with counts past their end
// refused before anything reads them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>

#include "document/score_clipboard.h"
#include "editor/guitar_chord.h"
#include "scorecontext/score_context.h"
#include "store/arpeggios.h"
#include "store/chord_cursors.h"
#include "store/edit_score.h"
#include "store/line_groups.h"
#include "store/record_dump.h"
#include "store/record_tags.h"
#include "store/selection_delete.h"
#include "store/tagged_cursors.h"
#include "store/tempo_marks.h"
#include "store/text_pool.h"
#include "store/vez_doc_settings.h"

namespace vuvoze::test {
namespace {

class ScoreClipboard : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    a = std::make_unique<EditScore>();
    ASSERT_TRUE(a->ok);
  }
  void TearDown() override {
    b.reset();
    a.reset();
    StoreTest::TearDown();
  }
  static StaffBlock* Staff(EditScore& s) { return s.h->m_aRow[kEditRow].m_pStaff; }
  // Selects the chords and markings of the first measure (left of the barline at 500) on
  // both staves of system 0 of a score.
  static void SelectFirstMeasure(EditScore& s) {
    for (int t = 0; t < 2; ++t) {
      ASSERT_TRUE(s.Enter(t));
      StaffBlock* sb = Staff(s);
      int barline = -1;
      for (int at = 0; at <= sb->m_nLastRecord; at += s.Record(at)->m_nLength)
        if (GetKindOfTag(s.Record(at)) == SK_BARLINE && barline < 0) barline = at;
      ASSERT_GT(barline, 0);
      SelectVoiceRange(sb, 0, barline, nullptr, true, true);
      // The staff's own clef is selected by the range too: a copy leaves it behind anyway.
    }
    ASSERT_TRUE(s.Enter(0));
  }
  // The records of the staff from the first chord column to the first barline, as a dump.
  static std::string FirstMeasureDump(EditScore& s, int staff, int system) {
    EXPECT_TRUE(s.Enter(staff, system));
    const std::string all = RecordDump()(s.h, kEditRow);
    const size_t from = all.find("vrte");
    const size_t to = all.find("barl");
    return from == std::string::npos || to == std::string::npos || to < from ? "" : all.substr(from, to - from);
  }
  // Pastes a symbols content onto the upper staff of system `system` of s, where its origin
  // puts every symbol where it stood; 1 when an item was pasted.
  static int PasteOnto(EditScore& s, const std::vector<uint8_t>& bytes, int system, bool markings) {
    if (!s.Enter(0, system)) return -1;
    ClipboardStyles styles;
    size_t body = 0;
    if (ReadClipboardTextStyles(&s.context, bytes, styles, &body) != kClipSymbols) return -1;
    return PasteSymbols(s.context, bytes, body, {Staff(s)->m_rcStaff.left + 5, 0}, markings, nullptr, styles, nullptr);
  }
  static std::string ClearedDump(EditScore& s, int staff, int system) {
    EXPECT_TRUE(s.Enter(staff, system));
    return RecordDump()(s.h, kEditRow);
  }

  std::unique_ptr<EditScore> a, b;
  RecordingBridge midi;
};

TEST_F(ScoreClipboard, ACopyOfChordsOnTwoStavesWritesOneItemPerStaffWithOneOrigin) {
  SelectFirstMeasure(*a);
  ClipboardStyles styles;
  const std::vector<uint8_t> bytes = CopySelectionBytes(a->context, &styles);
  ASSERT_FALSE(bytes.empty());
  std::string why;
  ASSERT_TRUE(CheckClipboardBytes(bytes, &why)) << why;
  size_t body = 0;
  ASSERT_EQ(ClipboardKind(bytes, &body), kClipSymbols);
  int items = 0, width = 0;
  MeasurePasteArea(bytes, body, &items, &width);
  EXPECT_EQ(items, 2);
  // The leftmost selected record is the staff's clef at 5: every x counts from there.
  EXPECT_GT(width, 300);
  EXPECT_LT(width, 500);
  EXPECT_EQ(bytes.back(), 0);
  EXPECT_EQ(RecU16(bytes.data(), 0), a->context.m_TextStyles.Count());
  EXPECT_EQ(RecU16(bytes.data() + body, 0), 40) << "the staff height";
  EXPECT_EQ(RecU32(bytes.data() + body, 2), 1u) << "the staff's clef";
  // The score's own marks are left as they were.
  EXPECT_TRUE(Staff(*a)->m_bFlags & kLevelSelected);
  // Nothing selected, nothing copied.
  ClearAllSelectionMarks(a->h);
  EXPECT_TRUE(CopySelectionBytes(a->context).empty());
}

TEST_F(ScoreClipboard, PastedSymbolsEqualTheCopiedOnesInTheSameScoreAndInAnother) {
  SelectFirstMeasure(*a);
  const std::vector<uint8_t> bytes = CopySelectionBytes(a->context);
  ASSERT_FALSE(bytes.empty());
  const std::string want0 = FirstMeasureDump(*a, 0, 0), want1 = FirstMeasureDump(*a, 1, 0);
  ASSERT_NE(want0.find("vrte"), std::string::npos);
  for (int target = 0; target < 2; ++target) {
    SCOPED_TRACE(target == 0 ? "the same score, its second system" : "another score");
    EditScore* s = a.get();
    int system = 1;
    if (target == 1) {
      b = std::make_unique<EditScore>();
      ASSERT_TRUE(b->ok);
      s = b.get();
    }
    // The second system (of another score: after its own first measure was emptied).
    if (target == 1) {
      system = 0;
      for (int t = 0; t < 2; ++t) {
        ASSERT_TRUE(s->Enter(t, 0));
        ASSERT_TRUE(DeleteInArea(s->context, 1, Staff(*s)->m_rcStaff.left + 30, 460, nullptr));
      }
    }
    ASSERT_TRUE(s->Enter(0, system));
    ClipboardStyles styles;
    size_t body = 0;
    ASSERT_EQ(ReadClipboardTextStyles(&s->context, bytes, styles, &body), kClipSymbols);
    bool rest = false;
    // The copy's origin is the clef's left edge at 5: pasting at the staff's left + 5 puts
    // every symbol where it stood.
    const Point at{Staff(*s)->m_rcStaff.left + 5, Staff(*s)->m_rcStaff.top + 20};
    ASSERT_EQ(PasteSymbols(s->context, bytes, body, at, true, nullptr, styles, &rest), 1);
    EXPECT_FALSE(rest);
    EXPECT_EQ(GetStaffIndex(s->h, kEditRow), 0) << "row 0 keeps its staff";
    EXPECT_EQ(FirstMeasureDump(*s, 0, system), want0);
    EXPECT_EQ(FirstMeasureDump(*s, 1, system), want1);
    for (int t = 0; t < 2; ++t) {
      ASSERT_TRUE(s->Enter(t, system));
      for (int at2 = 0; at2 <= Staff(*s)->m_nLastRecord; at2 += s->Record(at2)->m_nLength)
        EXPECT_FALSE(s->Record(at2)->m_bFlags & kRecordSelected) << "nothing pasted stays selected";
    }
  }
}

TEST_F(ScoreClipboard, ATextTakesItsStyleAlongIntoAScoreThatLacksIt) {
  // A text in the first measure of score a in a style of its own.
  TextStyle fancy;
  fancy.m_strName = "Fancy";
  fancy.m_dwColor = 0x123456;
  const int style = a->context.m_TextStyles.Add(fancy);
  ASSERT_TRUE(a->Enter(0));
  const Rect16 staff = Staff(*a)->m_rcStaff;
  CTextCursor text(&a->context, kEditRow, 0);
  const int offset = text.Insert({staff.left + 250, staff.top - 30, staff.left + 290, staff.top - 10}, "dolce");
  ASSERT_GT(offset, 0);
  ASSERT_EQ(CTextCursor(&a->context, kEditRow, offset).SetStyleIndex(style), style);
  SelectFirstMeasure(*a);
  const std::vector<uint8_t> bytes = CopySelectionBytes(a->context);
  ASSERT_TRUE(CheckClipboardBytes(bytes));
  // The style block marks exactly the style the text uses.
  const int count = RecU16(bytes.data(), 0);
  ASSERT_EQ(count, a->context.m_TextStyles.Count());
  for (int i = 0; i < count; ++i)
    EXPECT_EQ(RecU32(bytes.data() + 2 + i * kClipStyleBytes, kClipStyleBytes - 4) & kClipStyleUsed,
              i == style ? kClipStyleUsed : 0u)
        << "style " << i;

  b = std::make_unique<EditScore>();
  ASSERT_TRUE(b->ok);
  const int before = b->context.m_TextStyles.Count();
  ASSERT_TRUE(b->Enter(0, 1));
  ClipboardStyles styles;
  size_t body = 0;
  ASSERT_EQ(ReadClipboardTextStyles(&b->context, bytes, styles, &body), kClipSymbols);
  ASSERT_EQ(b->context.m_TextStyles.Count(), before + 1) << "the style was added";
  EXPECT_EQ(b->context.m_TextStyles.Get(before)->m_strName, "Fancy");
  EXPECT_EQ(styles.Target(style), before);
  ASSERT_EQ(PasteSymbols(b->context, bytes, body, {Staff(*b)->m_rcStaff.left + 5, 0}, true, nullptr, styles, nullptr),
            1);
  ASSERT_TRUE(b->Enter(0, 1));
  int found = -1;
  for (int at = 0; at <= Staff(*b)->m_nLastRecord; at += b->Record(at)->m_nLength)
    if (GetKindOfTag(b->Record(at)) == SK_TEXT) found = at;
  ASSERT_GT(found, 0);
  CTextCursor pasted(&b->context, kEditRow, found);
  EXPECT_STREQ(pasted.GetText(), "dolce");
  EXPECT_EQ(pasted.GetStyleIndex(false), before);
  // Read again, the style is found, not added twice.
  ASSERT_EQ(ReadClipboardTextStyles(&b->context, bytes, styles, &body), kClipSymbols);
  EXPECT_EQ(b->context.m_TextStyles.Count(), before + 1);
}

// Every marking that its own class re-creates arrives where it stood with the fields it had:
// palette marks, a guitar chord, a metronome mark, line spanners with their playback amounts and
// a pedal line with its marks.
TEST_F(ScoreClipboard, MarkingsArriveWithTheirFieldsInTheSameScoreAndInAnother) {
  ASSERT_TRUE(a->Enter(0));
  const Rect16 staff = Staff(*a)->m_rcStaff;
  const int top = staff.top, x = staff.left;
  CStoreContext* c = &a->context;
  ASSERT_GT(CTaggedCursor(kTagFingering, c, kEditRow, -1).Insert({x + 200, top - 20, x + 208, top - 10}, 3), 0);
  ASSERT_GT(CTaggedCursor(kTagBowing, c, kEditRow, -1).Insert({x + 300, top - 20, x + 310, top - 10}, 2), 0);
  ASSERT_GT(CTaggedCursor(kTagBreath, c, kEditRow, -1).Insert({x + 430, top - 15, x + 436, top - 5}, 1), 0);
  ASSERT_GT(CTaggedCursor(kTagPedalMark, c, kEditRow, -1).Insert({x + 210, top + 50, x + 230, top + 60}, 1), 0);
  CTemkCursor metronome(c, kEditRow, -1);
  ASSERT_GT(metronome.Insert({x + 220, top - 40, x + 280, top - 25}, 4, 96), 0);
  CGuchCursor chord;
  ASSERT_TRUE(chord.CreateEmpty());
  chord.ResetChord();
  chord.SetLabel(5, 0, "m", "7", "");
  chord.GetRecord()->m_rcBounds = Rect16(300, -60, 370, -45);
  ASSERT_GT(CGuchCursor(c, kEditRow, -1).PasteRecord(reinterpret_cast<const uint8_t*>(chord.GetRecord()), nullptr), 0);
  const Rect cresc{x + 190, top + 45, x + 320, top + 55};
  CLineGroup hairpin(c, kEditRow);
  const int line = hairpin.Create(kTagCrescendo, 1, 0, &cresc);
  ASSERT_GT(line, 0);
  SetRecU16(a->Record(line), 22, 77);  // a playback amount of the user's, not the default
  const Rect ottava{x + 195, top - 35, x + 410, top - 28};
  ASSERT_GT(COttavaGroup(c, kEditRow).Create(kTagOttava, 1, -1, &ottava), 0);
  CPedalGroup pedal(c, kEditRow);
  ASSERT_GT(pedal.Create({x + 190, top + 60, x + 450, top + 70}, kPedalStyleWithMarks), 0);
  ASSERT_GT(pedal.InsertMark({x + 300, top + 65}, kPedalStyleWithMarks), 0);

  // The markings of a staff, one line each in sorted order (records at one x may come in
  // either order): tag, rectangle and fields, group ids left out (a pasted group has its own).
  auto markings = [](EditScore& s, int system) {
    std::vector<std::string> lines;
    std::string out;
    EXPECT_TRUE(s.Enter(0, system));
    const StaffBlock* sb = Staff(s);
    for (int at = 0; at <= sb->m_nLastRecord && s.Record(at)->m_nLength; at += s.Record(at)->m_nLength) {
      const SymbolRecord* r = s.Record(at);
      const int kind = GetKindOfTag(r);
      if (kind < SK_GUITAR_CHORD && kind != SK_OTTAVA && kind != SK_OTTAVA_END) continue;
      out += std::string(reinterpret_cast<const char*>(r), 4);
      if (KindHasRect(kind))
        out += " " + std::to_string(r->m_rcBounds.left) + "," + std::to_string(r->m_rcBounds.top) + "," +
               std::to_string(r->m_rcBounds.right) + "," + std::to_string(r->m_rcBounds.bottom);
      const int idAt = KindHasRect(kind) ? 16 : 10;
      const bool group = kind == SK_OTTAVA || (kind >= SK_PEDAL_LINE && kind != SK_FINGERING &&
                                                kind != SK_TEMPO_MARK && kind != SK_BOWING && kind != SK_BREATH);
      for (int k = 16; k < r->m_nLength; ++k)
        if (!(group && (k == idAt || k == idAt + 1))) out += " " + std::to_string(r->Bytes()[k]);
      if (!KindHasRect(kind))
        for (int k = 8; k < 16; ++k)
          if (k != 10 && k != 11) out += " " + std::to_string(r->Bytes()[k]);
      lines.push_back(out);
      out.clear();
    }
    std::sort(lines.begin(), lines.end());
    for (const std::string& line : lines) out += line + "\n";
    return out;
  };
  const std::string want = markings(*a, 0);
  for (const char* tag : {"fing", "bowg", "brth", "pedl", "temk", "guch", "cres", "cre^", "all8", "all^", "pedd", "ped^"})
    ASSERT_NE(want.find(tag), std::string::npos) << tag << " in\n" << want;

  SelectFirstMeasure(*a);
  const std::vector<uint8_t> bytes = CopySelectionBytes(a->context);
  std::string why;
  ASSERT_TRUE(CheckClipboardBytes(bytes, &why)) << why;
  b = std::make_unique<EditScore>();
  ASSERT_TRUE(b->ok);
  for (EditScore* s : {a.get(), b.get()}) {
    SCOPED_TRACE(s == a.get() ? "the same score, its second system" : "another score");
    ASSERT_EQ(PasteOnto(*s, bytes, 1, true), 1);
    EXPECT_EQ(markings(*s, 1), want);
  }
  // Without the markings flag none of them comes.
  auto fresh = std::make_unique<EditScore>();
  ASSERT_TRUE(fresh->ok);
  ASSERT_EQ(PasteOnto(*fresh, bytes, 1, false), 1);
  EXPECT_EQ(markings(*fresh, 1), "");
}

// A two-staff arpeggio copied from both its staves arrives as one again, with an id of its own;
// copied from its lower staff alone it becomes an arpeggio of the staff it lands on.
TEST_F(ScoreClipboard, AnArpeggioOfTwoStavesIsJoinedAgainOnlyWhenBothHalvesArrive) {
  // The quarters at 200 of both staves of system 0 under one arpeggio: their columns and stems
  // selected.
  for (int t = 0; t < 2; ++t) {
    ASSERT_TRUE(a->Enter(t));
    StaffBlock* sb = Staff(*a);
    int column = -1;
    for (int at = 0; at <= sb->m_nLastRecord; at += a->Record(at)->m_nLength)
      if (GetKindOfTag(a->Record(at)) == SK_CHORD_COLUMN && std::abs(GetAnchorX(a->Record(at)) - 200) <= 12) column = at;
    ASSERT_GT(column, 0);
    a->Record(column)->m_bFlags |= kRecordSelected;
    a->Record(column + a->Record(column)->m_nLength)->m_bFlags |= kRecordSelected;
  }
  ASSERT_TRUE(a->Enter(0));
  const int made = CArpgCursor(&a->context, kEditRow, -1).InsertOnSelection(0, false);
  ASSERT_NE(made, -1);
  ASSERT_NE(made >> 16 & 0xFFFF, 0xFFFF) << "the arpeggio spans both staves";
  ClearAllSelectionMarks(a->h);
  struct Arpeggio {
    int id, first, last, marks, markedStems;
  };
  // The arpeggios of staff t of a system, with the stems that carry their mark.
  auto arpeggios = [](EditScore& s, int t, int system) {
    std::vector<Arpeggio> out;
    EXPECT_TRUE(s.Enter(t, system));
    const StaffBlock* sb = Staff(s);
    for (int at = 0; at <= sb->m_nLastRecord && s.Record(at)->m_nLength; at += s.Record(at)->m_nLength) {
      const SymbolRecord* r = s.Record(at);
      if (GetKindOfTag(r) == SK_ARPEGGIO)
        out.push_back({RecU16(r, kArpeggioIdOffset), RecU8(r, kArpeggioFirstStaffOffset),
                       RecU8(r, kArpeggioLastStaffOffset), RecU8(r, kArpeggioLinkOffset), 0});
      if (GetKindOfTag(r) == SK_STEM && (RecU8(r, kStemArpeggioOffset) & kStemArpeggioMark) && !out.empty())
        ++out.back().markedStems;
    }
    return out;
  };
  const std::vector<Arpeggio> source = arpeggios(*a, 0, 0);
  ASSERT_EQ(source.size(), 1u);

  SelectFirstMeasure(*a);
  const std::vector<uint8_t> both = CopySelectionBytes(a->context);
  ASSERT_TRUE(CheckClipboardBytes(both));
  b = std::make_unique<EditScore>();
  ASSERT_TRUE(b->ok);
  for (EditScore* s : {a.get(), b.get()}) {
    SCOPED_TRACE(s == a.get() ? "the same score" : "another score");
    ASSERT_EQ(PasteOnto(*s, both, 1, true), 1);
    const std::vector<Arpeggio> upper = arpeggios(*s, 0, 1), lower = arpeggios(*s, 1, 1);
    ASSERT_EQ(upper.size(), 1u);
    ASSERT_EQ(lower.size(), 1u);
    EXPECT_EQ(upper[0].id, lower[0].id);
    if (s == a.get()) {
      EXPECT_NE(upper[0].id, source[0].id) << "a pasted arpeggio is one of its own";
    }
    for (const Arpeggio& half : {upper[0], lower[0]}) {
      EXPECT_EQ(half.first, 0);
      EXPECT_EQ(half.last, 1);
      EXPECT_EQ(half.marks, 0) << "no mark of the copy or the paste stays";
      EXPECT_EQ(half.markedStems, 1);
    }
  }

  // The lower staff's half alone, pasted onto the upper staff of the other score's second
  // system: an arpeggio of that staff.
  ClearAllSelectionMarks(a->h);
  ASSERT_TRUE(a->Enter(1));
  StaffBlock* sb = Staff(*a);
  int barline = -1;
  for (int at = 0; at <= sb->m_nLastRecord && barline < 0; at += a->Record(at)->m_nLength)
    if (GetKindOfTag(a->Record(at)) == SK_BARLINE) barline = at;
  ASSERT_GT(barline, 0);
  SelectVoiceRange(sb, 0, barline, nullptr, true, true);
  ASSERT_TRUE(a->Enter(0));
  const std::vector<uint8_t> lowerHalf = CopySelectionBytes(a->context);
  ASSERT_TRUE(CheckClipboardBytes(lowerHalf));
  auto c = std::make_unique<EditScore>();
  ASSERT_TRUE(c->ok);
  ASSERT_EQ(PasteOnto(*c, lowerHalf, 1, true), 1);
  const std::vector<Arpeggio> alone = arpeggios(*c, 0, 1);
  ASSERT_EQ(alone.size(), 1u);
  EXPECT_EQ(alone[0].first, 0);
  EXPECT_EQ(alone[0].last, 0);
  EXPECT_EQ(alone[0].marks, 0);
  EXPECT_TRUE(arpeggios(*c, 1, 1).empty());
}

// A measure of one score copied into a measure of another keeps its chords and their distance
// from the measure's start; the rests it held stay behind and the measure gets one of the value
// asked for.
TEST_F(ScoreClipboard, AMeasureRangeIsCopiedIntoAMeasureOfAnotherScore) {
  // The offsets of the staff-begin record and the barlines of row 0's staff.
  auto starts = [](EditScore& s) {
    std::vector<int> out;
    const StaffBlock* sb = Staff(s);
    for (int at = 0; at <= sb->m_nLastRecord && s.Record(at)->m_nLength; at += s.Record(at)->m_nLength)
      if (GetKindOfTag(s.Record(at)) == SK_STAFF_BEGIN || GetKindOfTag(s.Record(at)) == SK_BARLINE) out.push_back(at);
    return out;
  };
  // The dump of row 0's staff between two offsets, its x values left out (the copy moves them).
  auto between = [](EditScore& s, int first, int last) {
    std::string out;
    const StaffBlock* sb = Staff(s);
    RecordDump dump;
    const std::string all = dump(s.h, kEditRow);
    // One line a record, in record order: count the records before each offset.
    int index = 0, from = -1, to = -1;
    for (int at = 0; at <= sb->m_nLastRecord && s.Record(at)->m_nLength; at += s.Record(at)->m_nLength, ++index) {
      if (at == first) from = index;
      if (at == last) to = index;
    }
    std::istringstream lines(all);
    std::string line;
    for (int i = 0; std::getline(lines, line); ++i) {
      if (i <= from || i >= to) continue;
      if (line.find("clef") != std::string::npos) continue;
      const size_t x = line.find(" x=");
      if (x != std::string::npos) line = line.substr(0, x) + line.substr(line.find(' ', x + 1));
      const size_t stem = line.find("stem ");
      if (stem != std::string::npos) line = line.substr(0, stem + 5) + line.substr(line.find(' ', stem + 5));
      out += line + "\n";
    }
    return out;
  };
  b = std::make_unique<EditScore>();
  ASSERT_TRUE(b->ok);
  ASSERT_TRUE(a->Enter(0));
  const std::vector<int> source = starts(*a);
  ASSERT_GE(source.size(), 3u);
  const std::string want = between(*a, source[0], source[1]);
  ASSERT_NE(want.find("vrte"), std::string::npos) << want;
  ASSERT_NE(want.find("dyns"), std::string::npos) << "the dynamic comes as a marking";

  // Into b's second measure, emptied first.
  ASSERT_TRUE(b->Enter(0));
  ASSERT_TRUE(DeleteInArea(b->context, 1, Staff(*b)->m_rcStaff.left + 520, 460, nullptr));
  std::vector<int> target = starts(*b);
  ASSERT_GE(target.size(), 3u);
  ASSERT_EQ(between(*b, target[1], target[2]), "");
  // The source is only read: a selection on its other staff neither comes along nor goes.
  ASSERT_TRUE(a->Enter(1));
  SelectVoiceRange(Staff(*a), 0, Staff(*a)->m_nLastRecord, nullptr, true, true);
  const int otherSelected = FirstSelectedRecord(Staff(*a));
  ASSERT_GE(otherSelected, 0);
  // The source staff is the one a's row 3 stands on; its row 0 may be anywhere.
  ASSERT_TRUE(a->Enter(0));
  ASSERT_TRUE(CopyRowToRow(a->h, kWalkRow, kEditRow));
  ASSERT_TRUE(LeaveStaff(a->h, kEditRow));
  ASSERT_EQ(CopyMeasureRange(a->context, source[0], source[1], source[0], b->context, target[1], 500, 1, nullptr), 1);
  target = starts(*b);
  EXPECT_EQ(between(*b, target[1], target[2]), want);
  // The first chord of measure 1 stood 200 - 5 right of the clef, the copy's origin; in the
  // target it stands as far right of the measure's barline plus that origin.
  const int barline = b->Record(target[1])->m_rcBounds.left;
  const SymbolRecord* first = SeekColumnAtX(b->h, kEditRow, barline + 200);
  ASSERT_NE(first, nullptr);
  EXPECT_NEAR(GetAnchorX(first), barline + 200, 2);
  for (EditScore* s : {a.get(), b.get()}) {
    ASSERT_TRUE(s->Enter(0));
    EXPECT_LT(FirstSelectedRecord(Staff(*s)), 0) << "no selection stays";
    EXPECT_FALSE(Staff(*s)->m_bFlags & kLevelSelected);
  }
  ASSERT_TRUE(a->Enter(1));
  EXPECT_EQ(FirstSelectedRecord(Staff(*a)), otherSelected);
  SelectVoiceRange(Staff(*a), 0, Staff(*a)->m_nLastRecord, nullptr, true, false);

  // a's second measure holds only a whole rest: it stays behind, and the measure of b gets one
  // rest of value code 2 in its middle.
  ASSERT_TRUE(b->Enter(0));
  ASSERT_TRUE(DeleteInArea(b->context, 1, Staff(*b)->m_rcStaff.left + 30, 460, nullptr));
  target = starts(*b);
  ASSERT_EQ(between(*b, target[0], target[1]), "");
  ASSERT_TRUE(a->Enter(0));
  ASSERT_TRUE(CopyRowToRow(a->h, kWalkRow, kEditRow));
  ASSERT_EQ(CopyMeasureRange(a->context, source[1], source[2], source[1], b->context, target[0], 500, 1, nullptr), 1);
  target = starts(*b);
  const std::string rest = between(*b, target[0], target[1]);
  EXPECT_EQ(rest, "vrte stems=1\n  stem  value=02 dots=0 none notes=0 voice=0 entered\n") << rest;
}

TEST_F(ScoreClipboard, ATupletArrivesWithANewIdAndItsMemberCount) {
  ASSERT_TRUE(a->Enter(0));
  const Rect16 staff = Staff(*a)->m_rcStaff;
  ASSERT_GT(GroupStemsInRect(a->h, {staff.left + 190, staff.top, staff.left + 310, staff.bottom}, 3, 2), 0);
  const std::string want = FirstMeasureDump(*a, 0, 0);
  ASSERT_NE(want.find("tup~"), std::string::npos) << want;
  SelectFirstMeasure(*a);
  const std::vector<uint8_t> bytes = CopySelectionBytes(a->context);
  ASSERT_TRUE(a->Enter(0, 1));
  ClipboardStyles styles;
  size_t body = 0;
  ASSERT_EQ(ReadClipboardTextStyles(&a->context, bytes, styles, &body), kClipSymbols);
  ASSERT_EQ(PasteSymbols(a->context, bytes, body, {Staff(*a)->m_rcStaff.left + 5, 0}, true, nullptr, styles, nullptr),
            1);
  EXPECT_EQ(FirstMeasureDump(*a, 0, 1), want);
  // The pasted tuplet is a group of its own.
  auto tupletIds = [&](int system) {
    std::vector<int> ids;
    EXPECT_TRUE(a->Enter(0, system));
    for (int at = 0; at <= Staff(*a)->m_nLastRecord; at += a->Record(at)->m_nLength)
      if (GetKindOfTag(a->Record(at)) == SK_TUPLET) ids.push_back(RecU16(a->Record(at), 16));
    return ids;
  };
  const std::vector<int> source = tupletIds(0), pasted = tupletIds(1);
  ASSERT_EQ(source.size(), 1u);
  ASSERT_EQ(pasted.size(), 1u);
  EXPECT_NE(source[0], pasted[0]);
}

TEST_F(ScoreClipboard, AVoiceFilterLetsOnlyTheChosenVoicesArrive) {
  ASSERT_TRUE(a->Enter(0));
  // The down stem of the pair at 400 plays voice 1.
  StaffBlock* sb = Staff(*a);
  int pair = -1;
  for (int at = 0; at <= sb->m_nLastRecord; at += a->Record(at)->m_nLength)
    if (GetKindOfTag(a->Record(at)) == SK_CHORD_COLUMN && std::abs(GetAnchorX(a->Record(at)) - 400) <= 2) pair = at;
  ASSERT_GT(pair, 0);
  ChangeNoteVoice(sb, a->Record(pair + 24 + 36 + 18), 1);
  SelectFirstMeasure(*a);
  const std::vector<uint8_t> bytes = CopySelectionBytes(a->context);
  ASSERT_TRUE(a->Enter(0, 1));
  ClipboardStyles styles;
  size_t body = 0;
  ASSERT_EQ(ReadClipboardTextStyles(&a->context, bytes, styles, &body), kClipSymbols);
  const int voices[4] = {0, 1, 0, 0};
  ASSERT_EQ(PasteSymbols(a->context, bytes, body, {Staff(*a)->m_rcStaff.left + 5, 0}, false, voices, styles, nullptr),
            1);
  const std::string dump = FirstMeasureDump(*a, 0, 1);
  EXPECT_NE(dump.find("pos=126"), std::string::npos) << dump;
  EXPECT_EQ(dump.find("pos=134"), std::string::npos) << dump;
  EXPECT_EQ(dump.find("dyns"), std::string::npos) << "markings stay out without the flag";
}

TEST_F(ScoreClipboard, WholeSystemsAndAWholePartTravelWithCompactedTables) {
  // A score with five stave templates whose systems use only the first.
  for (int i = 0; i < 4; ++i) a->h->m_StaveTemplates.Add(5, 50 + 10 * i, 0);
  ASSERT_TRUE(a->Enter(0, 1));
  SetLevelSelection(a->h, 128, true);
  std::vector<uint8_t> bytes = CopySelectionBytes(a->context);
  std::string why;
  ASSERT_TRUE(CheckClipboardBytes(bytes, &why)) << why;
  size_t body = 0;
  ASSERT_EQ(ClipboardKind(bytes, &body), kClipSystem);
  EXPECT_EQ(RecU16(bytes.data() + body, 0), 1) << "one system";
  const uint8_t* tables = bytes.data() + body + 3;
  EXPECT_EQ(RecI16(tables, kClipTemplatesOffset), 1) << "only the template the system uses";
  const uint8_t* image = tables + kClipTablesBytes;
  EXPECT_EQ(image[0] & kLevelSelected, 0) << "the copy is not marked selected";
  EXPECT_EQ(RecI16(image, 450), 2) << "two staves follow";
  EXPECT_EQ(image[kClipSystemImageBytes], kClipStaff);

  ClearAllSelectionMarks(a->h);
  ASSERT_TRUE(a->Enter(0));
  SetLevelSelection(a->h, 32, true);
  bytes = CopySelectionBytes(a->context);
  ASSERT_TRUE(CheckClipboardBytes(bytes, &why)) << why;
  ASSERT_EQ(ClipboardKind(bytes, &body), kClipPart);
  const uint8_t* part = bytes.data() + body + kClipTablesBytes;
  EXPECT_EQ(RecI16(part, 7312), 1) << "one page";
  EXPECT_EQ(part[kClipPartImageBytes], kClipPage);
}

TEST_F(ScoreClipboard, SystemsGoIntoAScoreOfSeveralPartsOnlyWhereThePartHasTheSameStaves) {
  ASSERT_TRUE(a->Enter(0, 0));
  // A lyric under the first chord: it travels only with the lyrics setting.
  int first = -1;
  for (int at = 0; at <= Staff(*a)->m_nLastRecord && first < 0; at += a->Record(at)->m_nLength)
    if (GetKindOfTag(a->Record(at)) == SK_CHORD_COLUMN) first = at;
  ASSERT_GT(first, 0);
  ASSERT_GT(CVrteCursor(&a->context, kEditRow, first).SetLyric("la"), 0);
  SetLevelSelection(a->h, 128, true);
  const std::vector<uint8_t> bytes = CopySelectionBytes(a->context);
  TestScore other({.parts = 2, .systems = 1, .staves = 2});
  ASSERT_TRUE(other.ok());
  CScoreContext context(other.store, other.header);
  uint8_t& options = ScoreDocSettings(other.store)[kVezPasteOptions];
  const uint8_t kept = options;
  options = uint8_t(options & ~kPasteLyrics);
  for (const bool same : {false, true}) {
    SCOPED_TRACE(same ? "the same staves" : "the second staff named otherwise");
    ASSERT_TRUE(EnterStaff(other.header, kEditRow, 0, 0, 0, 0));
    std::strcpy(other.header->m_aRow[kEditRow].m_pPart->m_Staves.m_aStaff[1].m_szName, same ? "" : "Viola");
    ClipboardStyles styles;
    size_t body = 0;
    ASSERT_EQ(ReadClipboardTextStyles(&context, bytes, styles, &body), kClipSystem);
    EXPECT_EQ(PasteSystems(context, bytes, body, {0, 0x7FFF}, styles), same ? 1 : 0);
    ASSERT_TRUE(EnterStaff(other.header, kEditRow, 0, 0, 0, 0));
    EXPECT_EQ(GetSystemCount(other.header, kEditRow), same ? 2 : 1);
  }
  // The pasted system has its staves, their records copied; the barlines' measure numbers
  // are left for the renumbering that follows a paste; without the setting, no lyric.
  ASSERT_TRUE(EnterStaff(other.header, kEditRow, 0, 0, 1, 0));
  EXPECT_EQ(GetStaffCount(other.header, kEditRow), 2);
  EXPECT_EQ(CVrteCursor(&context, kEditRow, first).GetLyric(), nullptr);
  // With it, a second paste (after the first system) keeps the lyric.
  options = uint8_t(options | kPasteLyrics);
  ClipboardStyles styles;
  size_t body = 0;
  ASSERT_EQ(ReadClipboardTextStyles(&context, bytes, styles, &body), kClipSystem);
  ASSERT_TRUE(EnterStaff(other.header, kEditRow, 0, 0, 0, 0));
  ASSERT_EQ(PasteSystems(context, bytes, body, {0, 0x7FFF}, styles), 1);
  options = kept;
  ASSERT_TRUE(EnterStaff(other.header, kEditRow, 0, 0, 1, 0));
  ASSERT_NE(CVrteCursor(&context, kEditRow, first).GetLyric(), nullptr);
  EXPECT_STREQ(CVrteCursor(&context, kEditRow, first).GetLyric(), "la");
  ASSERT_TRUE(a->Enter(0, 0));
  std::string want = RecordDump()(a->h, kEditRow);
  for (const char* n : {"measure=2", "measure=3"}) want.replace(want.find(n), std::strlen(n), "measure=0");
  EXPECT_EQ(RecordDump()(other.header, kEditRow), want);
}

// Cutting a content short at every byte, and counts that run past its end: each is refused
// before anything reads it.
TEST_F(ScoreClipboard, ContentsCutShortOrWithCountsPastTheirEndAreRefused) {
  SelectFirstMeasure(*a);
  const std::vector<uint8_t> symbols = CopySelectionBytes(a->context);
  ClearAllSelectionMarks(a->h);
  ASSERT_TRUE(a->Enter(0, 1));
  SetLevelSelection(a->h, 128, true);
  const std::vector<uint8_t> systems = CopySelectionBytes(a->context);
  ASSERT_TRUE(CheckClipboardBytes(symbols));
  ASSERT_TRUE(CheckClipboardBytes(systems));
  for (size_t n = 0; n < symbols.size(); ++n)
    EXPECT_FALSE(CheckClipboardBytes(std::span(symbols.data(), n))) << "symbols cut at " << n;
  // Systems: every byte of the style block and the items' headers, then a stride through the
  // staff images.
  for (size_t n = 0; n < systems.size(); n += n < 2000 ? 1 : 97)
    EXPECT_FALSE(CheckClipboardBytes(std::span(systems.data(), n))) << "systems cut at " << n;

  size_t body = 0;
  ASSERT_EQ(ClipboardKind(symbols, &body), kClipSymbols);
  const size_t firstRecord = body + kClipSymbolHeaderBytes - 1;
  struct Damage {
    const char* what;
    const std::vector<uint8_t>* base;
    size_t at;
    std::vector<uint8_t> bytes;
  };
  const size_t systemImage = 0;
  (void)systemImage;
  size_t sysBody = 0;
  ASSERT_EQ(ClipboardKind(systems, &sysBody), kClipSystem);
  const size_t image = sysBody + 3 + kClipTablesBytes;
  const size_t staff = image + kClipSystemImageBytes + 1;
  const Damage cases[] = {
      {"a style count past the end", &symbols, 0, {0xFF, 0x7F}},
      {"a record length past the end", &symbols, firstRecord + 4, {0xFF}},
      {"a record length shorter than its kind", &symbols, firstRecord + 4, {4}},
      {"an unknown tag", &symbols, firstRecord, {'x', 'x', 'x', 'x'}},
      {"another item kind", &symbols, body - 1, {9}},
      {"a system count past the end", &systems, sysBody, {0x40, 0}},
      {"a staff count past the limit", &systems, image + 450, {37, 0}},
      {"a staff capacity past the end", &systems, staff + offsetof(StaffBlock, m_nCapacity), {0xF0, 0x7F}},
      {"a staff's used bytes past its capacity", &systems, staff + offsetof(StaffBlock, m_nUsed), {0xF0, 0x7F}},
      {"a template count past the table", &systems, sysBody + 3, {17, 0}},
  };
  for (const Damage& d : cases) {
    std::vector<uint8_t> bad = *d.base;
    ASSERT_LE(d.at + d.bytes.size(), bad.size()) << d.what;
    std::memcpy(bad.data() + d.at, d.bytes.data(), d.bytes.size());
    std::string why;
    EXPECT_FALSE(CheckClipboardBytes(bad, &why)) << d.what;
    EXPECT_FALSE(why.empty()) << d.what;
    ClipboardStyles styles;
    EXPECT_EQ(ReadClipboardTextStyles(&a->context, bad, styles, nullptr), 0) << d.what;
  }
  // Bytes after the terminator and a missing terminator.
  std::vector<uint8_t> longer = symbols;
  longer.push_back(0);
  EXPECT_FALSE(CheckClipboardBytes(longer));
  std::vector<uint8_t> noEnd = symbols;
  noEnd.back() = 7;
  EXPECT_FALSE(CheckClipboardBytes(noEnd));
}

}  // namespace
}  // namespace vuvoze::test
