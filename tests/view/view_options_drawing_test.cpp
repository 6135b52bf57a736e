// What the view options change in the drawn score, checked on the pixels of the score pane:
// each case draws the editing fixture with the option one way and the other, and the pixels
// that the option is about must differ (so the check fails when drawing ignores the option).

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <fstream>

#include "convert/piece.h"
#include "editor/guitar_chord.h"
#include "scorecontext/score_controllers.h"
#include "store/record_tags.h"
#include "store/vez_doc_settings.h"
#include "view/tool_fixture.h"

namespace vuvoze::test {
namespace {

constexpr int kControllerByte = 104, kControllerSizes = 105;

class ViewOptionsDrawing : public ToolEditing {
 public:
  // The score pane as the window shows it now.
  QImage Picture() {
    const QRect client = m_view->ClientRect();
    QImage image(client.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    m_view->DrawScorePane(p, QRect(QPoint(0, 0), client.size()));
    return image;
  }
  // Pixels of colour in a client rectangle of picture.
  static int CountColour(const QImage& picture, const QRect& area, QRgb colour) {
    int n = 0;
    const QRect r = area.intersected(picture.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x) n += (picture.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
    return n;
  }
  uint8_t* ScoreView() { return ScoreViewSettings(StoreOf(H())); }
  // Pixels darker than mid grey.
  static int CountInk(const QImage& picture, const QRect& area) {
    int n = 0;
    const QRect r = area.intersected(picture.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x) n += qGray(picture.pixel(x, y)) < 128;
    return n;
  }
};

// The Guitar Chord dialog answered with OK on the chord it is opened on.
class ChordOk : public IGuitarChordDialog {
 public:
  bool Run(CGuchCursor& chord) override {
    chord.SetLabel(chord.Def()->m_nRoot, chord.Def()->m_nBass, nullptr, "maj7", nullptr);
    return true;
  }
};

// The velocity graph behind the staves stretches over the band the pane size keeps around the
// staff's lines: with no band it stays between the lines, with one it reaches below the staff.
TEST_F(ViewOptionsDrawing, TheVelocityGraphBehindTheStavesTakesTheBandThePaneSizeKeeps) {
  ScoreView()[kControllerByte] = uint8_t(kPanesVelocity | kPanesBackground);
  const ControllerViewSettings s = ControllerViewSettings::FromBlock(ScoreView());
  const QRgb graph =
      qRgb(int(s.backgroundGraph & 0xFF), int(s.backgroundGraph >> 8 & 0xFF), int(s.backgroundGraph >> 16 & 0xFF));
  // Between the treble staff's bottom line and the bass staff's top line.
  const QRect below =
      m_view->PageToClient({kEditStaffLeft, kEditTrebleTop + 4 * kEditSpacing + 3, 2400, kEditBassTop - 3});
  int counts[2] = {};
  for (int i : {0, 1}) {
    ScoreView()[kControllerSizes] = i == 0 ? 0x00 : 0x44;  // no band; half the free band
    m_view->update();
    counts[i] = CountColour(Picture(), below, graph);
  }
  EXPECT_GT(counts[1], 10 * (counts[0] + 1)) << counts[0] << " " << counts[1];
}

}  // namespace
}  // namespace vuvoze::test

namespace vuvoze::test {
namespace {

uint32_t RefOf(QColor c) { return uint32_t(c.red()) | uint32_t(c.green()) << 8 | uint32_t(c.blue()) << 16; }

// Options > Define Colors > Background: the VEZ pane's colour is the page's paper in the score
// pane (and the graphical controllers' colour); the image pane's colour the paper of a scanned
// page; with Shift and Ctrl held the two colours beside them are chosen instead.
TEST_F(ViewOptionsDrawing, TheBackgroundColoursPaintThePanes) {
  const QColor chosen(200, 40, 30);
  m_harness->Environment().chooseColor = [&](QColor) -> std::optional<QColor> { return chosen; };
  bool shiftCtrl = false;
  m_harness->Environment().shiftCtrlHeld = [&] { return shiftCtrl; };
  // A blank piece of the page, left of the staves.
  const QRect paper = m_view->PageToClient({20, kEditTrebleTop, 100, kEditTrebleTop + 60});
  EXPECT_EQ(CountColour(Picture(), paper, chosen.rgb()), 0);
  ASSERT_TRUE(Route(32932));  // VEZ Pane...
  EXPECT_EQ(CountColour(Picture(), paper, chosen.rgb()), paper.width() * paper.height());
  EXPECT_EQ(BlockDword(ScoreView(), 8), RefOf(chosen));
  EXPECT_EQ(BlockDword(ScoreView(), 40), RefOf(chosen)) << "the controllers' colour follows";
  EXPECT_EQ(BlockDword(m_harness->vezView, 8), RefOf(chosen)) << "and scores opened later start from it";

  // Image Pane...: the paper of a bilevel page image the view prepares.
  CPageImage page;
  ASSERT_EQ(page.CreateBlank(40, 30, 1), 0);
  ASSERT_TRUE(Route(32931));
  EXPECT_EQ(BlockDword(ScoreView(), 4), RefOf(chosen));
  m_view->PreparePageImage(page, 100);
  QImage drawn(40, 30, QImage::Format_RGB32);
  drawn.fill(Qt::black);
  {
    QPainter p(&drawn);
    page.Draw(p, -1, false);
  }
  EXPECT_EQ(CountColour(drawn, drawn.rect(), chosen.rgb()), 40 * 30);

  // With Shift and Ctrl: the ink of page images and the fourth colour.
  shiftCtrl = true;
  const uint32_t paperBefore = BlockDword(ScoreView(), 4), backgroundBefore = BlockDword(ScoreView(), 8);
  const QColor other(10, 120, 240);
  m_harness->Environment().chooseColor = [&](QColor) -> std::optional<QColor> { return other; };
  ASSERT_TRUE(Route(32931));
  ASSERT_TRUE(Route(32932));
  EXPECT_EQ(BlockDword(ScoreView(), 12), RefOf(other));
  EXPECT_EQ(BlockDword(ScoreView(), 16), RefOf(other));
  EXPECT_EQ(BlockDword(ScoreView(), 4), paperBefore);
  EXPECT_EQ(BlockDword(ScoreView(), 8), backgroundBefore);
}

// View > Chord Symbols > Fonts...: the chord symbols' labels take the font and colour chosen.
TEST_F(ViewOptionsDrawing, TheChordSymbolsFontAndColourAreThoseChosen) {
  ChordOk ok;
  IGuitarChordDialog* previous = g_GuitarChordDialog.Install(&ok);
  ScoreView()[106] = 1;  // symbols only
  Use(kModeInsert, 16531);
  const int x = 1265 - 300;
  Click({x, kEditTrebleTop - 60});
  g_GuitarChordDialog.Install(previous);
  ASSERT_EQ(Count(0, kTagGuitarChord), 1);
  // Labels in their own colour (not Print in Black), the new chord no longer selected.
  SetBlockWord(ScoreView(), 0, BlockWord(ScoreView(), 0) & ~0x0200);
  ClearAllSelectionMarks(H());
  Enter(0);
  const Rect chord = PageRect(Nth(kTagGuitarChord));
  const QRect label = m_view->PageToClient({chord.left - 20, chord.top - 20, chord.right + 60, chord.bottom + 20});
  const QColor red(220, 0, 0);
  const int inkBefore = CountInk(Picture(), label);
  ASSERT_GT(inkBefore, 0) << "the label is drawn";
  EXPECT_EQ(CountColour(Picture(), label, red.rgb()), 0);
  LogFont seen{};
  m_harness->Environment().chooseFont = [&](LogFont* font, uint32_t* colour) {
    seen = *font;
    font->m_nHeight = font->m_nHeight * 2;
    font->m_nWeight = 700;
    *colour = RefOf(red);
    return true;
  };
  ASSERT_TRUE(Route(63003));
  EXPECT_EQ(std::string(seen.m_szFaceName), std::string(ReadLogFont(m_harness->vezView + 110).m_szFaceName));
  const QImage after = Picture();
  EXPECT_GT(CountColour(after, label, red.rgb()), inkBefore) << "a larger, bolder label in the colour chosen";
  EXPECT_GT(CountInk(after, label), inkBefore);
  EXPECT_EQ(BlockDword(ScoreView(), 170), RefOf(red));
}

// View > Cross-measure Beams > Do Not Break: a beam that crosses a barline is cut there, or
// drawn across it.
class CrossMeasureBeams : public ::testing::Test {
 protected:
  CrossMeasureBeams() : m_previousMidi(SetScoreMidi(&m_midi)) {}
  ~CrossMeasureBeams() override {
    m_harness.reset();
    SetScoreMidi(m_previousMidi);
  }
  // As the program's: the conversion lays out the beams it changes through the editor.
  CScoreMidiService m_midi{&EditorStoreServices()};
  IScoreMidi* m_previousMidi;
  std::unique_ptr<ViewHarness> m_harness = std::make_unique<ViewHarness>();
};

TEST_F(CrossMeasureBeams, DoNotBreakDrawsTheBeamAcrossTheBarline) {
  Piece piece;
  std::string error;
  ASSERT_TRUE(ParsePiece("staff treble time=2/4\nv1: c''4 e''8[ f''8 | g''8 a''8] b''4 |.\n", &piece, &error)) << error;
  const std::filesystem::path path = MakeTempDir("beams") / "across.vez";
  {
    PieceScore score(piece);
    ASSERT_TRUE(score.ok()) << score.error();
    CScoreContext context(score.store(), score.header());
    std::string bytes;
    ASSERT_TRUE(EncodeVEZ(context, DrumTrackList(), bytes));
    std::ofstream(path, std::ios::binary) << bytes;
  }
  CEMFView* view = m_harness->Open(path.string());
  ASSERT_NE(view, nullptr);
  view->parentWidget()->resize(1400, 1000);
  ViewHarness::Pump();
  CScoreEditor& ed = *m_harness->Document()->m_pEditor;
  ScoreHeader* h = ed.GetScore();
  ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, 0, 0));
  // The second and third stems stand either side of the first barline.
  std::vector<Rect> stems;
  int barline = -1;
  const Rect16 staff = ed.GetStaffBlock(kEditRow)->m_rcStaff;
  WalkRecords(ed.GetStaffBlock(kEditRow), 0, [&](int, SymbolRecord* r) {
    Rect b;
    r->m_rcBounds.ToRect(&b);
    b = {b.left + staff.left, b.top + staff.top, b.right + staff.left, b.bottom + staff.top};
    if (r->m_dwTag == kTagStem) stems.push_back(b);
    if (r->m_dwTag == kTagBarline && barline < 0) barline = (b.left + b.right) / 2;
    return true;
  });
  ASSERT_GE(stems.size(), 4u);
  const Rect& before = stems[1];
  const Rect& after = stems[2];
  // Between the two stems, over the stems' height, leaving out the barline's column.
  auto gapInk = [&] {
    const QRect client = view->ClientRect();
    QImage picture(client.size(), QImage::Format_RGB32);
    picture.fill(Qt::white);
    {
      QPainter p(&picture);
      view->DrawScorePane(p, QRect(QPoint(0, 0), client.size()));
    }
    const int top = std::min(before.top, after.top), bottom = std::max(before.bottom, after.bottom);
    int ink = 0;
    for (const auto& [l, r] : {std::pair{before.right + 2, barline - 6}, std::pair{barline + 6, after.left - 2}}) {
      const QRect area = view->PageToClient({l, top, r, bottom});
      for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
          ink += picture.rect().contains(x, y) && qGray(picture.pixel(x, y)) < 128;
    }
    return ink;
  };
  uint8_t* v = view->ViewSettings();
  const bool initially = v[0] & 0x80;
  ASSERT_TRUE(m_harness->Frame().route(63002));
  ViewHarness::Pump();
  const int first = gapInk();
  EXPECT_EQ(bool(v[0] & 0x80), !initially);
  CCmdUI ui(63002);
  m_harness->Frame().RouteUpdate(63002, ui);
  EXPECT_EQ(ui.m_nCheck, initially ? 0 : 1);
  ASSERT_TRUE(m_harness->Frame().route(63002));
  ViewHarness::Pump();
  const int second = gapInk();
  const int joined = initially ? second : first, split = initially ? first : second;
  EXPECT_GT(joined, split + 20) << "joined " << joined << ", split " << split;
}

}  // namespace
}  // namespace vuvoze::test
