// The rules every record's drawing follows: which records are drawn at all, in which colour,
// the curve records drawn only in some cases, and the step-drawing trace.

#include <utility>
#include <vector>

#include "dialogs/step_drawing_dlg.h"
#include "draw_fixture.h"
#include "editor/palette_state.h"
#include "editor/store_services.h"
#include "platform/gfx/draw_context.h"
#include "store/record_tags.h"

namespace vuvoze::test {
namespace {

constexpr ColorRef kMagenta = 0xFF00FF;
constexpr ColorRef kGrey = 0xC0C0C0;

class DrawRules : public DrawFixture {
 protected:
  void SetUp() override {
    DrawFixture::SetUp();
    MakeStaves(2);
  }
  static EngravedChord Quarter(int x, int step, bool up = true) {
    EngravedChord c;
    c.x = x;
    c.up = up;
    c.notes = {step};
    return c;
  }
  CScoreDrawer Drawer(CDrawContext& dc, const DrawEditState& state = {}) {
    return CScoreDrawer(*score.context, dc, state, settings);
  }
};

TEST_F(DrawRules, HiddenRecordsShowOnlyWhenSelectedOrInHiddenSymbolsModeAndNeverOnPaper) {
  struct Case {
    uint8_t flags;
    bool printing;
    uint32_t mode;
    bool drawn;
  };
  const Case cases[] = {
      {0, false, 0, true},                                                 // an ordinary record
      {kRecordHidden, false, 0, false},                                    // hidden
      {kRecordHidden | kRecordSelected, false, 0, true},                   // hidden but selected
      {kRecordHidden, false, kModeHiddenSymbols, true},                    // Hidden Symbols mode
      {kRecordHidden | kRecordSelected, true, kModeHiddenSymbols, false},  // never printed
      {kRecordSelected, true, 0, true},
  };
  QImage image(4, 4, QImage::Format_RGB32);
  QPainter painter(&image);
  for (const Case& c : cases) {
    CDrawContext dc(&painter, c.printing);
    DrawEditState state;
    state.paletteMode = c.mode;
    EXPECT_EQ(Drawer(dc, state).IsRecordVisible(c.flags), c.drawn)
        << "flags " << int(c.flags) << " printing " << c.printing << " mode " << c.mode;
  }
  // And as drawn: a hidden, selected note leaves no ink on a printer's page.
  EngravedChord c = Quarter(100, 131);
  c.hidden = c.selected = true;
  Staff(0).Chord(c);
  DrawEditState hiddenMode;
  hiddenMode.paletteMode = kModeHiddenSymbols;
  EXPECT_GT(InkCount(Records(0, CZoomRatio(1, 2), hiddenMode, false)), 20);
  EXPECT_EQ(InkCount(Records(0, CZoomRatio(1, 2), hiddenMode, true)), 0);
}

TEST_F(DrawRules, ColourRulesOverrideEachOtherInTheirOrder) {
  Engraver upper = Staff(0);
  const int stem = upper.Chord(Quarter(100, 131));
  SetRecU8(score.At(1, stem), 19, 4);  // voice 4
  QImage image(4, 4, QImage::Format_RGB32);
  QPainter painter(&image);
  CDrawContext dc(&painter);
  const CZoomRatio one;
  const CStaffGeometry upperStaff = Geometry(0, one);
  ASSERT_TRUE(score.Enter(1, 0, 0, 0));
  settings.m_aVoice[0] = 0x0000FF;
  settings.m_aVoice[1] = 0x00FF00;
  settings.m_crNoVoice = 0x123456;
  settings.m_crPrint = 0x777777;
  // By voice: voices 0 and 4 share a colour; voice -1 has its own.
  settings.m_dwViewOptions = 1;
  EXPECT_EQ(Drawer(dc).GetVoiceColour(1, 4, 0, -1), Drawer(dc).GetVoiceColour(1, 0, 0, -1));
  EXPECT_EQ(Drawer(dc).GetVoiceColour(1, -1, 0, -1), 0x123456u);
  EXPECT_EQ(Drawer(dc).GetStemColour(1, Record(stem), upperStaff), 0x0000FFu);
  // Selected: magenta even under a scheme; the print colour of the controller display wins.
  Record(stem)->m_bFlags |= kRecordSelected;
  EXPECT_EQ(Drawer(dc).GetStemColour(1, Record(stem), upperStaff), kMagenta);
  settings.m_nController = 2;
  EXPECT_EQ(Drawer(dc).GetStemColour(1, Record(stem), upperStaff), 0x777777u);
  settings.m_nController = 0;
  Record(stem)->m_bFlags &= uint8_t(~kRecordSelected);
  // Show Active Staff: every staff but row 0's is grey.
  settings.m_dwViewOptions = kViewGreyOtherStaves;
  ASSERT_TRUE(score.Enter(0, 0, 0, 1));
  EXPECT_EQ(Drawer(dc).GetStemColour(1, Record(stem), Geometry(0, one)), kGrey);
  ASSERT_TRUE(score.Enter(0, 0, 0, 0));
  EXPECT_EQ(Drawer(dc).GetStemColour(1, Record(stem), Geometry(0, one)), settings.m_crDefault);
  // Row 3, the row of copies, always draws in the default colour.
  ASSERT_TRUE(score.Enter(3, 0, 0, 0));
  Record(stem)->m_bFlags |= kRecordSelected;
  EXPECT_EQ(Drawer(dc).GetStemColour(3, Record(stem), Geometry(0, one)), settings.m_crDefault);
}

TEST_F(DrawRules, ATieEndDrawsOnlyWithItsCurveAndASlurEndOnlyWithLayoutFrames) {
  Engraver e = Staff(0);
  const int tie = e.Tie(Engraver::NotePoint(100, 131, false), Engraver::NotePoint(300, 131, false), false);
  // The record becomes a tie's end record, which carries no curve of its own until bit 0 of
  // its byte 18 says so.
  std::memcpy(score.At(1, tie), "tie-", 4);
  EXPECT_EQ(InkCount(Records(0)), 0);
  SetRecU8(score.At(1, tie), 18, 1);
  EXPECT_GT(InkCount(Records(0)), 20);

  Engraver lower = Staff(1);
  const int slur = lower.Slur(Engraver::NotePoint(100, 131, true), Engraver::NotePoint(300, 131, true), true, 5);
  std::memcpy(score.At(1, slur), "slu-", 4);  // only the end record is left
  EXPECT_EQ(InkCount(Records(1)), 0);
  settings.m_dwViewOptions = kViewFrames;
  const QImage framed = Records(1);
  int red = 0;
  for (int y = 0; y < framed.height(); ++y)
    for (int x = 0; x < framed.width(); ++x) red += framed.pixel(x, y) == qRgb(255, 0, 0);
  EXPECT_GT(red, 3) << "the dotted connector";
}

// A single note linked across a barline is joined to its partner by a line at the heads'
// height, drawn from both ends; no line without the link bytes, from a grace note, or when
// the partner stands two barlines away. One staff a case.
class StemLinks : public DrawFixture {
 protected:
  void SetUp() override {
    DrawFixture::SetUp();
    MakeStaves(4);
  }
};

TEST_F(StemLinks, StemsLinkedAcrossABarlineAreJoinedByALine) {
  struct Case {
    const char* what;
    uint8_t first, second;
    int barlines;
    bool grace;
    bool line;
  };
  const Case cases[] = {
      {"linked", 0x80, 0xC0, 1, false, true},
      {"not linked", 0, 0, 1, false, false},
      {"partner two barlines away", 0x80, 0xC0, 2, false, false},
      {"grace notes", 0x80, 0xC0, 1, true, false},
  };
  constexpr int kLinkByte = 28;
  for (int staff = 0; staff < 4; ++staff) {
    const Case& c = cases[staff];
    SCOPED_TRACE(c.what);
    Engraver e = Staff(staff);
    EngravedChord a, b;
    a.x = 300;
    b.x = 900;
    a.notes = b.notes = {131};
    a.grace = b.grace = c.grace;
    const int first = e.Chord(a);
    e.Barline(600, 129);
    if (c.barlines == 2) e.Barline(620, 129);
    const int second = e.Chord(b);
    e.Barline(1150, 129);
    SetRecU8(Record(first), kLinkByte, c.first);
    SetRecU8(Record(second), kLinkByte, c.second);
    const QImage image = Records(staff);
    // At half size: from the first stem to the barline, and from the barline(s) to the
    // second head, over the staff's height.
    const int top = (kTop + 220 * staff) / 2 - 10;
    const QRect before(275, top, 115, 60), after(420, top, 120, 60);
    for (const QRect& window : {before, after}) {
      const QRect ink = InkBox(image, window);
      EXPECT_EQ(!ink.isNull(), c.line);
      if (c.line) {
        EXPECT_EQ(ink.width(), window.width()) << "the line crosses the window";
        EXPECT_LE(ink.height(), 3) << "one line a staff unit thick";
      }
    }
  }
}

class RecordingTrace final : public IStepDrawingTrace {
 public:
  bool RecordDrawn(int offset, uint32_t tag, const Rect&) override {
    drawn.emplace_back(offset, tag);
    return int(drawn.size()) < stopAfter;
  }
  std::vector<std::pair<int, uint32_t>> drawn;
  int stopAfter = 1000;
};

TEST_F(DrawRules, StepDrawingReportsEachRecordDrawnInPassOrderAndCanBeStopped) {
  Engraver e = Staff(0);
  const int clef = e.Clef(20, 1);
  std::vector<EngravedChord> beamed = {Quarter(200, 131), Quarter(300, 132)};
  beamed[0].value = beamed[1].value = 5;
  beamed[0].levelsRight = beamed[1].levelsLeft = 1;
  const std::vector<int> stems = e.BeamRun(beamed, 1, -40, -40, 3);
  const int barline = e.Barline(400, 129);
  RecordingTrace trace;
  DrawEditState state;
  state.traceSteps = true;
  state.trace = &trace;
  Records(0, CZoomRatio(1, 2), state);
  const int beam = stems[0] + 36;
  const int firstColumn = stems[0] - 24, secondColumn = stems[1] - 24;
  const std::vector<std::pair<int, uint32_t>> expected = {
      {beam, kTagBeam},                 // pass 1: beams under everything
      {clef, kTagClef},                 // pass 2: the symbols in stored order
      {firstColumn, kTagChordColumn},   //
      {secondColumn, kTagChordColumn},  //
      {barline, kTagBarline},           //
  };
  EXPECT_EQ(trace.drawn, expected);
  // A trace that answers "stop" after the second record hears of no more in this paint.
  RecordingTrace stopping;
  stopping.stopAfter = 2;
  state.trace = &stopping;
  Records(0, CZoomRatio(1, 2), state);
  EXPECT_EQ(stopping.drawn.size(), 2u);
  // Without the flag nothing is reported.
  RecordingTrace silent;
  state.traceSteps = false;
  state.trace = &silent;
  Records(0, CZoomRatio(1, 2), state);
  EXPECT_TRUE(silent.drawn.empty());
}

// The program's trace asks at each record; Cancel ends the stepping of this paint and clears
// the editor's flag, so that the next paint runs through, and leaves the other flags alone.
TEST_F(DrawRules, TheProgramsStepTraceAsksAtEachRecordUntilCancelled) {
  Engraver e = Staff(0);
  const int clef = e.Clef(20, 1);
  const int first = e.Barline(400, 129);
  e.Barline(800, 129);
  std::vector<std::pair<int, uint32_t>> asked;
  CStepDrawingDialogTrace dialog([&](int offset, uint32_t tag) {
    asked.emplace_back(offset, tag);
    return asked.size() == 1 ? IDC_OK : IDC_CANCEL;
  });
  IStepDrawingTrace* previous = g_StepDrawingTrace.Install(&dialog);
  uint32_t editState = kEditStateStepDrawing | kEditStateSoundNotes;
  DrawEditState state;
  state.traceSteps = true;  // as the editor sets it from the flag
  state.editState = &editState;
  Records(0, CZoomRatio(1, 2), state);
  const std::vector<std::pair<int, uint32_t>> expected = {{clef, kTagClef}, {first, kTagBarline}};
  EXPECT_EQ(asked, expected) << "OK went on to the next record, Cancel stopped before the last";
  EXPECT_EQ(editState, kEditStateSoundNotes) << "Cancel ended the stepping of the editor";
  g_StepDrawingTrace.Install(previous);
}

}  // namespace
}  // namespace vuvoze::test
