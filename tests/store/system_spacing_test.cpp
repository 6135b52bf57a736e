// System spacing: re-spacing a staff to a new width, the horizontal remapping of each kind of
// record, making room after a clef and after aligned signatures, and the vertical rescaling.

#include <gtest/gtest.h>

#include <map>

#include "store/editor_bridge_fake.h"
#include "store/score_ops_test.h"

namespace vuvoze::test {
namespace {

class SystemSpacing : public ScoreOpsTest {
 protected:
  void SetUp() override {
    ScoreOpsTest::SetUp();
    Start({.staves = 1});  // 2000 wide, 40 high
  }
  // A staff of every group: the staff's own clef, a key right after it, chords with notes,
  // a dynamic, a crescendo line with its "^" continuation, a slur, a tied pair and barlines
  // (the last at the staff's end). The offsets by name.
  std::map<std::string, int> FillStaff() {
    std::map<std::string, int> at;
    StaffBuilder b(h, kEditRow);
    at["clef"] = b.Append(SK_CLEF, 10, 20);
    SetRecU8(Record(at["clef"]), kClefTypeOffset, kClefTreble);
    at["key"] = b.Append(SK_KEY_SIG, 40, 20);
    at["chord"] = b.Column(900, 1);
    at["stem"] = b.Stem(900, 4, 0x18);
    at["note"] = b.Note(130);
    at["dynamic"] = b.Append(SK_DYNAMIC, 1000, 20);
    at["cres"] = b.Append(SK_CRESCENDO, 1100, 300);
    SetRecU16(Record(at["cres"]), kGroupIdOffset, 77);
    at["cre^"] = b.Append(SK_CRESCENDO_END);
    SetRecI16(Record(at["cre^"]), kCaretDistanceOffset, 200);
    SetRecU16(Record(at["cre^"]), kCaretGroupIdOffset, 77);
    at["slur"] = b.Append(SK_SLUR, 1200, 100);
    SetRecI16(Record(at["slur"]), 22, 1200);
    SetRecI16(Record(at["slur"]), 34, 1300);
    at["bar"] = b.Barline(1500);
    at["end bar"] = b.Barline(1798);  // its right edge (1800) at the end of a 1800 wide layout
    return at;
  }
};

TEST_F(SystemSpacing, NoGrowthMovesNothing) {
  FillStaff();
  const std::vector<uint8_t> before = StaffBytes(h, kEditRow);
  RespaceStaff(score->Context(), 0);
  EXPECT_EQ(StaffBytes(h, kEditRow), before);
}

TEST_F(SystemSpacing, GrowingATenthScalesEveryXAndMovesTheEndBarlineByTheGrowth) {
  std::map<std::string, int> at = FillStaff();
  const int width = 2000, growth = 200;  // laid out for 1800
  auto anchor = [&](const char* name) { return GetAnchorX(Record(at[name])); };
  const int chord = anchor("chord"), dynamic = anchor("dynamic"), bar = anchor("bar");
  const int endBar = anchor("end bar");
  const int cresLeft = Record(at["cres"])->m_rcBounds.left;
  SeekRecord(h, kEditRow, at["dynamic"]);
  RespaceStaff(score->Context(), growth);
  EXPECT_EQ(GetRecordOffset(h, kEditRow), at["dynamic"]) << "the current record is kept";
  auto scaled = [&](int x) { return x + int(x * (double(width) / (width - growth) - 1.0)); };
  EXPECT_EQ(anchor("chord"), scaled(chord));
  EXPECT_EQ(anchor("stem"), scaled(chord));
  EXPECT_EQ(anchor("dynamic"), scaled(dynamic));
  EXPECT_EQ(anchor("bar"), scaled(bar));
  EXPECT_EQ(anchor("end bar"), endBar + growth) << "a barline at the old end moves by the growth";
  EXPECT_EQ(anchor("clef"), 10) << "the staff's own clef never moves";
  EXPECT_EQ(anchor("key"), 40) << "nor the key signature right after it";
  // The line's continuation keeps its place relative to its begin record.
  const int newLeft = Record(at["cres"])->m_rcBounds.left;
  EXPECT_EQ(newLeft, width - int((width - growth - cresLeft) * (double(width) / (width - growth))));
  EXPECT_EQ(newLeft + RecI16(Record(at["cre^"]), kCaretDistanceOffset),
            width - int((width - growth - (cresLeft + 200)) * (double(width) / (width - growth))));
  EXPECT_EQ(RecI16(Record(at["slur"]), 22), width - int((width - growth - 1200) * (double(width) / (width - growth))));
}

TEST_F(SystemSpacing, EveryLineSpannerAndTieOfAFullStaffIsFollowed) {
  // More line spanners and ties than a table of fifty would hold.
  RecordingEditorBridge editor;
  CStoreContext context(score->store, h, &editor);
  StaffBuilder b(h, kEditRow);
  constexpr int kCount = 60;
  std::vector<int> carets, tieBegins;
  for (int i = 0; i < kCount; ++i) {
    const int x = 10 + 15 * i;
    const int begin = b.Append(SK_PEDAL_LINE, x, 10);
    SetRecU16(Record(begin), kGroupIdOffset, uint16_t(100 + i));
    const int caret = b.Append(SK_PEDAL_LINE_END);
    SetRecI16(Record(caret), kCaretDistanceOffset, 5);
    SetRecU16(Record(caret), kCaretGroupIdOffset, uint16_t(100 + i));
    carets.push_back(caret);
  }
  for (int i = 0; i < kCount; ++i) {
    const int x = 10 + 15 * i;
    tieBegins.push_back(b.Append(SK_TIE, x, 5));
    SetRecU16(Record(tieBegins.back()), kGroupIdOffset, uint16_t(500 + i));
    const int end = b.Append(SK_TIE_END, x + 10, 5);
    SetRecU16(Record(end), kGroupIdOffset, uint16_t(500 + i));
  }
  // The records shift while the ties are appended: read the begin offsets again.
  tieBegins = OffsetsOf(SK_TIE);
  carets = OffsetsOf(SK_PEDAL_LINE_END);
  RespaceStaff(context, 1000);  // laid out for 1000, now 2000: everything doubles
  const std::vector<int> begins = OffsetsOf(SK_PEDAL_LINE);
  for (int i = 0; i < kCount; ++i) {
    const int x = 10 + 15 * i;
    EXPECT_EQ(Record(begins[size_t(i)])->m_rcBounds.left, 2 * x) << i;
    EXPECT_EQ(Record(begins[size_t(i)])->m_rcBounds.left + RecI16(Record(carets[size_t(i)]), kCaretDistanceOffset),
              2 * (x + 5))
        << "the continuation of line " << i;
  }
  const std::vector<std::string> shaped = editor.Calls("ShapeTie");
  ASSERT_EQ(shaped.size(), size_t(kCount)) << "every tie's end is reshaped from its own begin";
  for (int i = 0; i < kCount; ++i)
    EXPECT_EQ(shaped[size_t(i)].find("ShapeTie " + std::to_string(tieBegins[size_t(i)]) + " "), 0u) << i;
}

TEST_F(SystemSpacing, RescalingTheHeightScalesByKindAndAZeroChangeNothing) {
  std::map<std::string, int> at = FillStaff();
  const int text = StaffBuilder(h, kEditRow).Append(SK_TEXT, 1600, 30);
  Record(text)->m_rcBounds = Rect16(1600, -30, 1630, -10);
  const std::vector<uint8_t> before = StaffBytes(h, kEditRow);
  RescaleStaffHeight(score->Context(), 0);
  EXPECT_EQ(StaffBytes(h, kEditRow), before);
  // From 20 high to the staff's 40: f = 2.
  RescaleStaffHeight(score->Context(), 20);
  EXPECT_EQ(Record(at["bar"])->m_rcBounds.bottom, 80);
  EXPECT_EQ(Record(at["dynamic"])->m_rcBounds.bottom, 80);
  EXPECT_EQ(Record(at["dynamic"])->m_rcBounds.Width(), 40) << "the width of a glyph symbol scales too";
  EXPECT_EQ(Record(at["key"])->m_rcBounds.left, 40) << "its left edge stays";
  EXPECT_EQ(Record(text)->m_rcBounds, Rect16(1600, -30, 1630, -10)) << "texts keep their place";
  RescaleStaffHeight(score->Context(), 40);
  EXPECT_EQ(Record(at["bar"])->m_rcBounds.bottom, 80) << "no height left to scale from";
}

TEST_F(SystemSpacing, AClefIsMovedClearOfWhatPrecedesAndWhatFollowsIsCompressed) {
  // A clef entered over the barline before it moves clear of it by a staff space.
  StaffBuilder b(h, kEditRow);
  const int bar = b.Barline(300);
  int clef = b.Append(SK_CLEF, 295, 20);
  SetRecU8(Record(clef), kClefTypeOffset, kClefBass | kClefNotLeading);
  const int chord = b.Column(400, 1);
  SeekRecord(h, kEditRow, clef);
  MakeRoomAfterClef(score->Context());
  EXPECT_EQ(GetRecordOffset(h, kEditRow), clef);
  EXPECT_EQ(Record(clef)->m_rcBounds.left, 302 + 10);
  EXPECT_EQ(Record(chord)->m_rcBounds.left, 400) << "nothing to compress";
  EXPECT_EQ(GetStaffStartWidth(h->m_aRow[kEditRow].m_pStaff, bar),
            Record(clef)->m_rcBounds.right - Record(bar)->m_rcBounds.right);

  // A clef over the chord after it: the measure is compressed toward its barline so that the
  // chord starts a staff space after the clef.
  Start({.staves = 1});
  StaffBuilder c(h, kEditRow);
  c.Barline(300);
  clef = c.Append(SK_CLEF, 320, 20);
  SetRecU8(Record(clef), kClefTypeOffset, kClefBass | kClefNotLeading);
  const int column = c.Column(330, 1);
  c.Stem(330, 4, 0x18);
  c.Note(130);
  const int end = c.Barline(700);
  SeekRecord(h, kEditRow, clef);
  MakeRoomAfterClef(score->Context());
  EXPECT_EQ(Record(clef)->m_rcBounds.left, 320) << "clear of the barline already";
  EXPECT_EQ(Record(column)->m_rcBounds.left, 340 + 10);
  EXPECT_EQ(GetAnchorX(Record(end)), 700) << "the barline that ends the measure stays";
  EXPECT_EQ(GetStaffStartWidth(h->m_aRow[kEditRow].m_pStaff, end), 0) << "no clef after it";
}

TEST_F(SystemSpacing, SignaturesOfAMeasureAreAlignedAcrossTheSystem) {
  Start({.staves = 2});
  // Staff 0: a key at 400 after its barline; staff 1: a key at 420 and a chord overlapping it.
  for (int t = 0; t < 2; ++t) {
    Enter(t, 0, 0, kWalkRow);
    StaffBuilder b(h, kWalkRow);
    b.Barline(390);
    const int key = b.Append(SK_KEY_SIG, 400 + 20 * t, 30);
    SetRecU8(Record(key, kWalkRow), kKeyCountOffset, 2);
    b.Column(t ? 445 : 600, 1);
    b.Barline(900);
  }
  Enter(0);
  AlignSystemMeasures(score->Context());
  EXPECT_EQ(GetStaffIndex(h, kEditRow), 0);
  int chordLeft[2], keyLeft[2], keyRight[2];
  for (int t = 0; t < 2; ++t) {
    Enter(t, 0, 0, kWalkRow);
    const SymbolRecord* key = Record(OffsetsOf(SK_KEY_SIG, kWalkRow)[0], kWalkRow);
    keyLeft[t] = key->m_rcBounds.left;
    keyRight[t] = key->m_rcBounds.right;
    chordLeft[t] = Record(OffsetsOf(SK_CHORD_COLUMN, kWalkRow)[0], kWalkRow)->m_rcBounds.left;
  }
  EXPECT_EQ(keyLeft[0], keyLeft[1]) << "one column of key signatures";
  for (int t = 0; t < 2; ++t) EXPECT_GT(chordLeft[t], keyRight[t]) << "room opened after the keys on staff " << t;
}

}  // namespace
}  // namespace vuvoze::test
