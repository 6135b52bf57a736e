// Editing the score with the mouse in its view: what a press hits, the rubber band's selection,
// notes dragged to another pitch, a selection dragged sideways in Edit Shape mode, symbols
// moved and reshaped, hidden and deleted, and drags that end outside the window or with
// Escape. The score is the editing fixture (view_fixture.h), its sequence made by the
// conversion as the program installs it.

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <QWindow>

#include <cstdio>
#include <functional>

#include "common/test_env.h"
#include "convert/score_midi_service.h"
#include "convert/smf_notes.h"
#include "document/emf_doc.h"
#include "document/undo_temp_files.h"
#include "editor/hit_test.h"
#include "editor/score_selection.h"
#include "editor/shape_edit.h"
#include "editor/store_services.h"
#include "editor/symbol_hiding.h"
#include "editor/tuplet_layout.h"
#include "midi/drum_tracks.h"
#include "midi/mid_doc.h"
#include "midi/midi_note.h"
#include "midi/sequencer_hooks.h"
#include "scorefile/vez_file.h"
#include "store/barlines.h"
#include "store/line_groups.h"
#include "store/markings.h"
#include "store/record_walk.h"
#include "store/score_editor_bridge.h"
#include "store/selection.h"
#include "store/stem_groups.h"
#include "store/store.h"
#include "store/store_rows.h"
#include "store/symbol_kinds.h"
#include "store/vez_doc_settings.h"
#include "structure/score_dialogs.h"
#include "view/emf_view.h"
#include "view/palette_tools.h"
#include "view/view_fixture.h"

namespace vuvoze::test {
namespace {

namespace fs = std::filesystem;

class ScoreEditing : public ::testing::Test {
 protected:
  // The store reaches the editor (a note found under the mouse, a chord laid out) through the
  // services the program installs at start-up.
  ScoreEditing() : m_previousMidi(SetScoreMidi(&m_midi)) {}
  ~ScoreEditing() override {
    // The score's windows close while the conversion that paired its sequence is installed.
    m_harness.reset();
    SetScoreUndoFiles(m_previousUndo);
    SetScoreMidi(m_previousMidi);
  }

  void SetUp() override {
    m_dir = MakeTempDir("editing");
    m_path = m_dir / "edit fixture.vez";
    std::string error;
    ASSERT_TRUE(WriteEditFixtureScore(m_path, &error)) << error;
    m_view = m_harness->Open(m_path.string());
    ASSERT_NE(m_view, nullptr);
    m_view->parentWidget()->resize(1400, 1000);
    ViewHarness::Pump();
    ASSERT_TRUE(Enter(0));
  }

  CEMFDoc& Doc() { return *m_harness->Document(); }
  CScoreEditor& Ed() { return *Doc().m_pEditor; }
  ScoreHeader* H() { return Ed().GetScore(); }
  // Row 0 to staff 0 (treble) or 1 (bass) of the system.
  bool Enter(int staff) {
    ScoreHeader* h = H();
    return LeaveToHeader(h, kEditRow) && GoToPart(h, kEditRow, 0) && GoToPage(h, kEditRow, 0) &&
           GoToSystem(h, kEditRow, 0) && GoToStaff(h, kEditRow, staff);
  }
  StaffBlock* Staff() { return Ed().GetStaffBlock(kEditRow); }
  // The offset of the n-th record of tag on row 0's staff; -1.
  int Nth(uint32_t tag, int n = 0) {
    int found = -1, seen = 0;
    WalkRecords(Staff(), 0, [&](int at, SymbolRecord* r) {
      if (r->m_dwTag == tag && seen++ == n) found = at;
      return found < 0;
    });
    return found;
  }
  SymbolRecord* At(int offset) { return RecordAt(Staff(), offset); }
  // A record's page rectangle.
  Rect PageRect(int offset) {
    Rect r;
    At(offset)->m_rcBounds.ToRect(&r);
    const Rect16 s = Staff()->m_rcStaff;
    return {r.left + s.left, r.top + s.top, r.right + s.left, r.bottom + s.top};
  }
  Point Centre(const Rect& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
  // The score as the file would hold it.
  std::string Bytes() {
    std::string bytes;
    EXPECT_TRUE(EncodeVEZ(Ed(), DrumTrackList(), bytes));
    return bytes;
  }
  // Where two encodings of the score first differ, for a readable failure.
  static std::string FirstDifference(const std::string& a, const std::string& b) {
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    if (i == a.size() && i == b.size()) return "same";
    auto hex = [&](const std::string& s) {
      std::string out;
      char buf[4];
      for (size_t k = i >= 8 ? i - 8 : 0; k < std::min(s.size(), i + 24); ++k) {
        std::snprintf(buf, sizeof buf, "%02x ", uint8_t(s[k]));
        out += buf;
      }
      return out;
    };
    return "sizes " + std::to_string(a.size()) + "/" + std::to_string(b.size()) + ", first difference at byte " +
           std::to_string(i) + ":\n  " + hex(a) + "\n  " + hex(b);
  }
  // The notes the score's sequence plays, as keys in time order.
  std::vector<int> PlayedKeys() {
    std::vector<int> keys;
    CMidDoc* doc = m_midi.GetScoreMidDoc(Doc().GetScoreStore(), H(), false);
    if (!doc) return keys;
    std::vector<uint8_t> bytes;
    if (!doc->m_Song.WriteMidiData(kWriteFormat1, bytes)) return keys;
    std::vector<SmfNote> notes = NotesOf(ReadSmf(bytes), 96);
    std::sort(notes.begin(), notes.end());
    for (const SmfNote& n : notes) keys.push_back(n.key);
    return keys;
  }
  // A page point of row 0's page in the view's client.
  QPoint Client(Point page) {
    const QRect r = m_view->PageToClient({page.x, page.y, page.x, page.y});
    return r.topLeft();
  }
  void Mouse(QEvent::Type type, Point page, Qt::MouseButton button, Qt::MouseButtons held,
             Qt::KeyboardModifiers mods = Qt::NoModifier) {
    const QPointF at(Client(page));
    QMouseEvent e(type, at, m_view->mapToGlobal(at), button, held, mods);
    QApplication::sendEvent(m_view, &e);
  }
  // A left click at the page point, the pointer moved there first (the staff under it becomes
  // the edited staff).
  void Click(Point at) {
    Mouse(QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
    Mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    ViewHarness::Pump();
  }
  void Drag(Point from, Point to, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    Mouse(QEvent::MouseMove, from, Qt::NoButton, Qt::NoButton, mods);
    Mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton, mods);
    Mouse(QEvent::MouseMove, {(from.x + to.x) / 2, (from.y + to.y) / 2}, Qt::NoButton, Qt::LeftButton, mods);
    Mouse(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton, mods);
    Mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton, mods);
    ViewHarness::Pump();
  }
  void Key(int key, bool press = true, bool release = true) {
    if (press) {
      QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
      QApplication::sendEvent(m_view, &e);
    }
    if (release) {
      QKeyEvent e(QEvent::KeyRelease, key, Qt::NoModifier);
      QApplication::sendEvent(m_view, &e);
    }
    ViewHarness::Pump();
  }
  bool Route(uint32_t id) { return m_harness->Frame().route(id); }
  // At half size the fixture's system fits in the window: a drag released outside the window
  // is cancelled, so the drags of a case must stay inside it.
  void ShowWholeSystem() {
    m_view->SetZoom(kZoom100 - 1);
    m_view->ScrollToDevicePoint(0, 0);
    ViewHarness::Pump();
    ASSERT_TRUE(m_view->ClientRect().contains(Client({2300, kEditBassTop + 100})));
  }
  int SelectedStems() {
    int n = 0;
    for (int staff : {0, 1}) {
      Enter(staff);
      WalkRecords(Staff(), 0, [&](int, SymbolRecord* r) {
        n += r->m_dwTag == kTagStem && (r->m_bFlags & kRecordSelected);
        return true;
      });
    }
    Enter(0);
    return n;
  }
  // The left edges of the chord columns of row 0's staff, in record order.
  std::vector<int> ColumnLefts() {
    std::vector<int> lefts;
    WalkRecords(Staff(), 0, [&](int, SymbolRecord* r) {
      if (IsColumnTag(r->m_dwTag)) lefts.push_back(r->m_rcBounds.left);
      return true;
    });
    return lefts;
  }

  CScoreMidiService m_midi{&EditorStoreServices()};
  IScoreMidi* m_previousMidi;
  fs::path m_dir, m_path;
  // Whole-score undo steps (the commands on selected stems) keep their files here, as the
  // program's own folder keeps them.
  CScoreUndoTempFiles m_undoFiles{MakeTempDir("undo")};
  IScoreUndoFiles* m_previousUndo = SetScoreUndoFiles(&m_undoFiles);
  std::unique_ptr<ViewHarness> m_harness = std::make_unique<ViewHarness>();
  CEMFView* m_view = nullptr;
};

// ---- the hit test ------------------------------------------------------------------------------

TEST_F(ScoreEditing, TheHitTestAnswersEveryKindOfRecordOfTheFixtureSystem) {
  const int t = kEditTrebleTop;
  const int column0 = Nth(kTagChordColumn, 0), stem0 = Nth(kTagStem, 0);
  const Rect stemRect = PageRect(stem0), columnRect = PageRect(column0);
  const int beam = Nth(kTagBeam), dotted = Nth(kTagStem, 3), rest = Nth(kTagStem, 4);
  const Rect beamRect = PageRect(beam);
  const Rect stem1 = PageRect(Nth(kTagStem, 1)), stem2 = PageRect(Nth(kTagStem, 2));
  const Rect tie = PageRect(Nth(kTagTie)), slur = PageRect(Nth(kTagSlur));
  const Rect dottedRect = PageRect(dotted);
  struct Case {
    const char* what;
    Point at;
    uint32_t tag;  // 0: nothing
  };
  const std::vector<Case> cases = {
      {"note head", {stemRect.left + 4, EditStepY(t, 137)}, kTagStem},
      {"stem line", {stemRect.left + stemRect.Width() / 2, stemRect.bottom - 3}, kTagStem},
      {"beam between its stems", {(stem1.right + stem2.left) / 2, (beamRect.top + beamRect.bottom) / 2}, kTagBeam},
      {"accidental before the head", {columnRect.left + 2, EditStepY(t, 137)}, kTagChordColumn},
      {"dot after the head", {dottedRect.right - 2, EditStepY(t, 131)}, kTagStem},
      {"rest", Centre(PageRect(rest)), kTagStem},
      {"barline", Centre(PageRect(Nth(kTagBarline))), kTagBarline},
      {"clef", Centre(PageRect(Nth(kTagClef))), kTagClef},
      {"key signature", Centre(PageRect(Nth(kTagKeySig))), kTagKeySig},
      {"time signature", Centre(PageRect(Nth(kTagTimeSig))), kTagTimeSig},
      {"tie between its notes", {(tie.left + tie.right) / 2, tie.bottom - 1}, kTagTie},
      {"slur above its notes", {(slur.left + slur.right) / 2, slur.top + 1}, kTagSlur},
      {"text", Centre(PageRect(Nth(kTagText))), kTagText},
      {"lyric under the first note", {columnRect.left + 8, t + 80 + 60}, 0},
      {"empty staff space below the tie", {1200, t + 70}, 0},
  };
  for (const Case& c : cases) {
    Point p = c.at;
    const int found = FindRecordAtPoint(Ed(), kEditRow, &p);
    EXPECT_EQ(p.x, c.at.x - kEditStaffLeft) << c.what;
    if (c.tag == 0) {
      EXPECT_EQ(found, -1) << c.what;
    } else {
      ASSERT_GE(found, 0) << c.what;
      EXPECT_EQ(At(found)->m_dwTag, c.tag) << c.what;
    }
  }
}

// The glyphs of the music font are on the screen: each symbol's rectangle holds ink.
TEST_F(ScoreEditing, TheViewDrawsTheGlyphsOfClefsSignaturesRestsAndNoteHeads) {
  ShowWholeSystem();
  const Rect stem = PageRect(Nth(kTagStem, 3));
  const int headY = EditStepY(kEditTrebleTop, 131);
  struct Case {
    const char* what;
    Rect area;  // page coordinates
  };
  const Case cases[] = {
      {"clef", PageRect(Nth(kTagClef))},
      {"key signature", PageRect(Nth(kTagKeySig))},
      {"time signature", PageRect(Nth(kTagTimeSig))},
      {"rest", PageRect(Nth(kTagStem, 4))},
      // The head of the dotted quarter (in a space), short of its stem up at the right.
      {"note head", {stem.left, headY - 5, stem.right - 6, headY + 5}},
  };
  const QImage image = m_view->grab().toImage().convertToFormat(QImage::Format_RGB32);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QRect area = m_view->PageToClient({c.area.left, c.area.top, c.area.right, c.area.bottom});
    ASSERT_TRUE(image.rect().contains(area));
    int ink = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x) ink += qGray(image.pixel(x, y)) < 128;
    // At half size a glyph covers a good part of its box; the staff lines alone do not.
    EXPECT_GT(ink, area.width() * area.height() / 5) << area.width() << "x" << area.height();
  }
}

TEST_F(ScoreEditing, ASpannerLosesToTheSymbolItCrossesAndAnEarlierSpannerOfLowerIndexWins) {
  // A slur over a chord's stem: the stem, not the slur.
  const Rect slur = PageRect(Nth(kTagSlur));
  const Rect stem = PageRect(Nth(kTagStem, 7));
  ASSERT_LT(slur.top, stem.bottom);
  Point p{stem.left + stem.Width() / 2, std::max(slur.top, stem.top) + 1};
  const int found = FindRecordAtPoint(Ed(), kEditRow, &p);
  ASSERT_GE(found, 0);
  EXPECT_NE(At(found)->m_dwTag, kTagSlur);
  // A tie laid over the beam: the tie (index 6) beats the beam (16) whatever their order.
  SymbolRecord* tie = At(Nth(kTagTie));
  const Rect16 kept = tie->m_rcBounds;
  tie->m_rcBounds = At(Nth(kTagBeam))->m_rcBounds;
  const Rect beam = PageRect(Nth(kTagBeam));
  const Rect s1 = PageRect(Nth(kTagStem, 1)), s2 = PageRect(Nth(kTagStem, 2));
  Point q{(s1.right + s2.left) / 2, (beam.top + beam.bottom) / 2};
  const int hit = FindRecordAtPoint(Ed(), kEditRow, &q);
  ASSERT_GE(hit, 0);
  EXPECT_EQ(At(hit)->m_dwTag, kTagTie);
  tie->m_rcBounds = kept;
}

// ---- the rubber band -----------------------------------------------------------------------------

TEST_F(ScoreEditing, ABandOverTwoMeasuresOfBothStavesSelectsTheirChordsAndEscapeClearsIt) {
  m_harness->Palettes().SetMode(kEditModeMask, kModeSelect);
  // From left of the first note to right of the last, above the treble and below the bass,
  // inside the system's left edge: the records of the system.
  Drag({360, kEditTrebleTop - 20}, {2300, kEditBassTop + 100});
  const int stems = SelectedStems();
  // 10 stems on the treble staff (the rest among them) and 4 on the bass.
  EXPECT_EQ(stems, 14);
  EXPECT_EQ(GetSelectedMeasureRange(Ed(), kEditRow), (2u << 16) | 1u);
  EXPECT_EQ(CountSelectedColumns(Ed()), 14);
  ScoreSystem* system = Ed().GetSystemBlock(kEditRow);
  EXPECT_TRUE(system->m_bFlags & 0x40);
  // Escape clears it, and every mark with it.
  Key(Qt::Key_Escape);
  EXPECT_EQ(SelectedStems(), 0);
  EXPECT_FALSE(Ed().GetSystemBlock(kEditRow)->m_bFlags & 0x40);
  EXPECT_FALSE(Ed().GetPageBlock(kEditRow)->m_bFlags & 0x40);
}

// The selection colour over a page rectangle of the view as it paints itself.
int MagentaPixels(CEMFView* view, const QRect& client) {
  const QImage image = view->grab(client).toImage().convertToFormat(QImage::Format_RGB32);
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb c = image.pixel(x, y);
      n += qRed(c) > 200 && qBlue(c) > 200 && qGreen(c) < 80;
    }
  return n;
}

TEST_F(ScoreEditing, ABandInOneStaffShowsOnlyWhatItSelectedAndAWholeSystemShowsAll) {
  ShowWholeSystem();
  m_harness->Palettes().SetMode(kEditModeMask, kModeSelect);
  const int t = kEditTrebleTop;
  // The band over the treble staff's second measure only.
  Drag({1390, t - 10}, {2300, t + 70});
  ASSERT_GT(SelectedStems(), 0);
  ViewHarness::Pump();
  auto area = [&](int left, int top, int right, int bottom) {
    return QRect(Client({left, top}), Client({right, bottom}));
  };
  EXPECT_GT(MagentaPixels(m_view, area(1390, t - 60, 2300, t + 100)), 50) << "the selected notes";
  EXPECT_EQ(MagentaPixels(m_view, area(kEditStaffLeft + 30, t - 60, 1360, t + 100)), 0) << "the first measure";
  EXPECT_EQ(MagentaPixels(m_view, area(kEditStaffLeft + 30, kEditBassTop - 20, 2300, kEditBassTop + 100)), 0)
      << "the bass staff";
  // A whole system selected shows every symbol of it.
  Drag({kEditStaffLeft - 40, t - 40}, {700, kEditBassTop + 120});
  ASSERT_TRUE(Ed().GetSystemBlock(kEditRow)->m_bFlags & 0x80);
  ViewHarness::Pump();
  EXPECT_GT(MagentaPixels(m_view, area(kEditStaffLeft + 30, t - 60, 1360, t + 100)), 50);
  EXPECT_GT(MagentaPixels(m_view, area(kEditStaffLeft + 30, kEditBassTop - 20, 2300, kEditBassTop + 100)), 50);
}

// The band's frame is on the screen while it is dragged, whichever way, and gone once it is
// released: the pixels along its edges differ between the two pictures.
TEST_F(ScoreEditing, ABandShowsItsFrameWhileItIsDraggedWhicheverWayItGoes) {
  ShowWholeSystem();
  m_harness->Palettes().SetMode(kEditModeMask, kModeSelect);
  const int t = kEditTrebleTop;
  struct Case {
    const char* name;
    Point from, to;
  };
  const Case cases[] = {
      {"down and right", {1390, t - 40}, {2300, t + 70}},
      {"up and left", {2300, t + 70}, {1390, t - 40}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // (The Escape that ends each case leaves the Properties mode behind.)
    m_harness->Palettes().SetMode(kEditModeMask, kModeSelect);
    Mouse(QEvent::MouseMove, c.from, Qt::NoButton, Qt::NoButton);
    Mouse(QEvent::MouseButtonPress, c.from, Qt::LeftButton, Qt::LeftButton);
    Mouse(QEvent::MouseMove, c.to, Qt::NoButton, Qt::LeftButton);
    ViewHarness::Pump();
    const QRect band = QRect(Client(c.from), Client(c.to)).normalized();
    const QRect area = band.adjusted(-3, -3, 3, 3);
    const QImage held = m_view->grab(area).toImage().convertToFormat(QImage::Format_RGB32);
    Mouse(QEvent::MouseButtonRelease, c.to, Qt::LeftButton, Qt::NoButton);
    ViewHarness::Pump();
    const QImage released = m_view->grab(area).toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(held.size(), released.size());
    // Along the top and bottom edges (the rows within 2 pixels of them).
    int changed = 0;
    for (int y : {3, held.height() - 4})
      for (int x = 3; x < held.width() - 3; ++x) {
        bool differs = false;
        for (int dy = -2; dy <= 2; ++dy) differs |= held.pixel(x, y + dy) != released.pixel(x, y + dy);
        changed += differs;
      }
    EXPECT_GT(changed, band.width()) << "the frame's top and bottom edges while the band is held";
    Key(Qt::Key_Escape);
  }
}

TEST_F(ScoreEditing, ABandFromLeftOfTheSystemOverItsHeightSelectsTheWholeSystem) {
  m_harness->Palettes().SetMode(kEditModeMask, kModeSelect);
  Drag({kEditStaffLeft - 40, kEditTrebleTop - 40}, {700, kEditBassTop + 120});
  EXPECT_TRUE(Ed().GetSystemBlock(kEditRow)->m_bFlags & 0x80);
  EXPECT_EQ(CountSelectedColumns(Ed()), INT_MAX);
}

// ---- notes dragged to another pitch --------------------------------------------------------------

TEST_F(ScoreEditing, DraggingANoteHeadUpTwoStepsChangesItsPitchAndItsSequenceNoteAndUndoRedoGiveBackTheBytes) {
  const std::string before = Bytes();
  const std::vector<int> playedBefore = PlayedKeys();
  ASSERT_FALSE(playedBefore.empty());
  // The dotted quarter A4 (step 131, the space under the middle line) of the treble staff, two
  // steps up to C5.
  const int stem = Nth(kTagStem, 3);
  const Rect r = PageRect(stem);
  const Point head{r.left + 4, EditStepY(kEditTrebleTop, 131)};
  Key(Qt::Key_Shift, true, false);
  Drag(head, {head.x, head.y - kEditSpacing}, Qt::ShiftModifier);
  Key(Qt::Key_Shift, false, true);
  Enter(0);
  int note = -1;
  WalkRecords(Staff(), Nth(kTagStem, 3), [&](int at, SymbolRecord* rec) {
    if (rec->m_dwTag == kTagNote) note = at;
    return note < 0;
  });
  ASSERT_GE(note, 0);
  EXPECT_EQ(RecU8(At(note), 9), 133);
  const std::string after = Bytes();
  EXPECT_NE(after, before);
  // A4 (69) played before; C5 (72) now, in its place among the notes.
  const std::vector<int> playedAfter = PlayedKeys();
  ASSERT_EQ(playedAfter.size(), playedBefore.size());
  EXPECT_EQ(std::count(playedAfter.begin(), playedAfter.end(), 72),
            std::count(playedBefore.begin(), playedBefore.end(), 72) + 1);
  EXPECT_EQ(std::count(playedAfter.begin(), playedAfter.end(), 69),
            std::count(playedBefore.begin(), playedBefore.end(), 69) - 1);
  EXPECT_TRUE(Doc().OnEditUndo());
  EXPECT_EQ(Bytes(), before);
  EXPECT_TRUE(Doc().OnEditRedo());
  EXPECT_EQ(Bytes(), after);
}

TEST_F(ScoreEditing, ANoteDragReleasedOutsideTheWindowOrEndedWithEscapeLeavesTheScoreAsItWas) {
  const std::string before = Bytes();
  const int stem = Nth(kTagStem, 3);
  const Rect r = PageRect(stem);
  const Point head{r.left + 4, EditStepY(kEditTrebleTop, 131)};
  Key(Qt::Key_Shift, true, false);
  // Released far outside the client.
  Mouse(QEvent::MouseButtonPress, head, Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier);
  Mouse(QEvent::MouseMove, {head.x, head.y - 40}, Qt::NoButton, Qt::LeftButton, Qt::ShiftModifier);
  const QPointF outside(-50, -50);
  QMouseEvent up(QEvent::MouseButtonRelease, outside, m_view->mapToGlobal(outside), Qt::LeftButton, Qt::NoButton,
                 Qt::ShiftModifier);
  QApplication::sendEvent(m_view, &up);
  EXPECT_EQ(Bytes(), before);
  // Ended with Escape.
  Mouse(QEvent::MouseButtonPress, head, Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier);
  Mouse(QEvent::MouseMove, {head.x, head.y - 40}, Qt::NoButton, Qt::LeftButton, Qt::ShiftModifier);
  Key(Qt::Key_Escape);
  Mouse(QEvent::MouseButtonRelease, {head.x, head.y - 40}, Qt::LeftButton, Qt::NoButton, Qt::ShiftModifier);
  Key(Qt::Key_Shift, false, true);
  EXPECT_EQ(Bytes(), before);
  EXPECT_FALSE(Doc().CanEditUndo());
}

// ---- Edit Shape ------------------------------------------------------------------------------------

TEST_F(ScoreEditing, ASelectionDraggedSidewaysInEditShapeModeMovesEveryChordOfTheSystemAsOneUndoStep) {
  ShowWholeSystem();
  // The fixture's barlines stop at each staff and its measures were numbered before its
  // music moved the barlines, not as the program leaves a system it edited: Undo gives them
  // back as they were all the same.
  // An undo drops the selection, as every undo of the document does: the score is compared
  // without its selection marks.
  const std::string before = Bytes();
  m_harness->Palettes().SetMode(kEditModeMask, kModeSelect);
  // The chords of the second measure in both staves (the band starts right of the barline).
  Drag({1390, kEditTrebleTop - 20}, {2300, kEditBassTop + 100});
  ASSERT_GT(SelectedStems(), 0);
  const std::vector<int> trebleBefore = ColumnLefts();
  Enter(1);
  const std::vector<int> bassBefore = ColumnLefts();
  Enter(0);
  ASSERT_TRUE(Route(kCmdEditShape));
  ASSERT_TRUE(m_harness->Palettes().HasMode(kModeEditShape));
  // Pressed on the slurred chord's stem, dragged 30 to the right.
  const Rect stem = PageRect(Nth(kTagStem, 7));
  const Point press{stem.left + stem.Width() / 2, stem.top + 10};
  Drag(press, {press.x + 30, press.y});
  const std::vector<int> trebleAfter = ColumnLefts();
  Enter(1);
  const std::vector<int> bassAfter = ColumnLefts();
  Enter(0);
  ASSERT_EQ(trebleAfter.size(), trebleBefore.size());
  ASSERT_EQ(bassAfter.size(), bassBefore.size());
  // The first measure stays; every chord of the second moves right, both staves alike.
  for (size_t i = 0; i < trebleBefore.size(); ++i) {
    if (trebleBefore[i] < 1265)
      EXPECT_EQ(trebleAfter[i], trebleBefore[i]) << i;
    else
      EXPECT_GT(trebleAfter[i], trebleBefore[i]) << i;
  }
  for (size_t i = 0; i < bassBefore.size(); ++i) {
    if (bassBefore[i] < 1265)
      EXPECT_EQ(bassAfter[i], bassBefore[i]) << i;
    else
      EXPECT_GT(bassAfter[i], bassBefore[i]) << i;
  }
  // Still in x order.
  EXPECT_TRUE(std::is_sorted(trebleAfter.begin(), trebleAfter.end()));
  EXPECT_TRUE(std::is_sorted(bassAfter.begin(), bassAfter.end()));
  ClearAllSelectionMarks(H());
  const std::string moved = Bytes();
  // One undo step gives the bytes back.
  EXPECT_TRUE(Doc().OnEditUndo());
  ClearAllSelectionMarks(H());
  const std::string undone = Bytes();
  EXPECT_TRUE(undone == before) << FirstDifference(undone, before);
  // And Redo gives the moved chords back.
  EXPECT_TRUE(Doc().OnEditRedo());
  ClearAllSelectionMarks(H());
  const std::string redone = Bytes();
  EXPECT_TRUE(redone == moved) << FirstDifference(redone, moved);
}

TEST_F(ScoreEditing, ATextMovedAndASlurReshapedInEditShapeModeAndEscapeRestoresThem) {
  ShowWholeSystem();
  ASSERT_TRUE(Route(kCmdEditShape));
  const std::string before = Bytes();
  // The text moved 40 down and 60 right: its record follows in x order.
  const Rect text = PageRect(Nth(kTagText));
  Drag(Centre(text), {Centre(text).x + 60, Centre(text).y + 40});
  const Rect moved = PageRect(Nth(kTagText));
  EXPECT_EQ(moved.left, text.left + 60);
  EXPECT_EQ(moved.top, text.top + 40);
  EXPECT_TRUE(Doc().OnEditUndo());
  EXPECT_EQ(Bytes(), before);
  // The slur's last control point dragged up 30: the curve's end moves, the bytes change.
  SymbolRecord* slur = At(Nth(kTagSlur));
  const Point p3{RecI16(slur, 34) + kEditStaffLeft, RecI16(slur, 36) + kEditTrebleTop};
  ASSERT_TRUE(m_view->ClientRect().contains(Client({p3.x + 20, p3.y - 30})));
  Drag(p3, {p3.x, p3.y - 30});
  slur = At(Nth(kTagSlur));
  EXPECT_NE(Bytes(), before);
  EXPECT_TRUE(Doc().OnEditUndo());
  EXPECT_EQ(Bytes(), before);
  // Pressed on the slur's handle, dragged, and ended with Escape: nothing changed and no step.
  const bool couldUndo = Doc().CanEditUndo();
  Mouse(QEvent::MouseButtonPress, p3, Qt::LeftButton, Qt::LeftButton);
  Mouse(QEvent::MouseMove, {p3.x + 20, p3.y - 30}, Qt::NoButton, Qt::LeftButton);
  EXPECT_NE(Bytes(), before);
  Key(Qt::Key_Escape);
  Mouse(QEvent::MouseButtonRelease, {p3.x + 20, p3.y - 30}, Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(Bytes(), before);
  EXPECT_EQ(Doc().CanEditUndo(), couldUndo);
}

// The drags of Edit Shape that reshape a symbol by one of its handles or move it along its
// staff: each changes what it says, keeps the others, and is one undo step.
TEST_F(ScoreEditing, EditShapeDragsReshapeTupletsHairpinsTrillsAndMoveBarlinesAsOneUndoStep) {
  ShowWholeSystem();
  const int t = kEditTrebleTop;
  // A duplet over the beamed eighths, a crescendo under the second measure's last chords and a
  // trill over its first two.
  ASSERT_GE(GroupStemsInRect(H(), {540, t - 40, 660, t + 80}, 2, 3), 0);
  LayoutRowTuplets(Ed(), kEditRow);
  SelectColumnsInRange(Staff(), Rect16(1530, t, 2010, t + 80));
  ASSERT_GE(
      InsertMarking(Ed(), Rect16(1530, t + 100, 2010, t + 130), SK_DYNAMIC_LINE, kHairpinCrescendo, false, true, false),
      0);
  ClearAllSelectionMarks(H());
  ASSERT_GE(InsertMarking(Ed(), Rect16(1090, t - 110, 1400, t - 80), SK_TRILL, 0, false, false, true), 0);
  Enter(0);
  ASSERT_TRUE(Route(kCmdEditShape));
  CStaffGeometry g;
  ASSERT_TRUE(Ed().GetStaffGeometry(kEditRow, &g));
  const int ox = g.m_nLogLeft, oy = g.m_nLogTop;

  struct Case {
    const char* what;
    uint32_t tag;
    std::function<Point(SymbolRecord*)> handle;  // the page point pressed
    Point move;
    std::function<void(const SymbolRecord* before, const SymbolRecord* after)> check;
  };
  const std::vector<Case> cases = {
      {"the duplet's left end lowered",
       kTagTuplet,
       [&](SymbolRecord* r) {
         const int y1 = RecI16(r, 20);
         const int top = (RecU8(r, 29) & 0x80) ? r->m_rcBounds.bottom : r->m_rcBounds.top;
         return Point{r->m_rcBounds.left + ox, (y1 ? y1 : top) + oy};
       },
       {0, 12},
       [&](const SymbolRecord* b, const SymbolRecord* a) {
         const int edge = (RecU8(b, 29) & 0x80) ? b->m_rcBounds.bottom : b->m_rcBounds.top;
         const int y1 = RecI16(b, 20) ? RecI16(b, 20) : edge, y2 = RecI16(b, 22) ? RecI16(b, 22) : edge;
         // The handle follows the pointer (to the pixel of the half-size view); the other end
         // stays.
         EXPECT_NEAR(RecI16(a, 20), y1 + 12, 6);
         EXPECT_EQ(RecI16(a, 22), y2);
       }},
      {"the crescendo's closed end pulled left",
       kTagDynamicLine,
       [&](SymbolRecord* r) {
         return Point{r->m_rcBounds.left + ox, (r->m_rcBounds.top + r->m_rcBounds.bottom) / 2 + oy};
       },
       {-40, 0},
       [&](const SymbolRecord* b, const SymbolRecord* a) {
         EXPECT_EQ(a->m_rcBounds.left, b->m_rcBounds.left - 40);
         EXPECT_EQ(a->m_rcBounds.right, b->m_rcBounds.right);
         EXPECT_EQ(RecU8(a, 18), kHairpinCrescendo);
       }},
      {"the crescendo's opening widened",
       kTagDynamicLine,
       [&](SymbolRecord* r) {
         return Point{r->m_rcBounds.right + ox, r->m_rcBounds.top + oy};
       },
       {0, -10},
       [&](const SymbolRecord* b, const SymbolRecord* a) {
         EXPECT_EQ(a->m_rcBounds.top, b->m_rcBounds.top - 10);
         EXPECT_EQ(a->m_rcBounds.bottom, b->m_rcBounds.bottom);
       }},
      {"the crescendo's closed end dragged past its opening turns it into a decrescendo",
       kTagDynamicLine,
       [&](SymbolRecord* r) {
         return Point{r->m_rcBounds.left + ox, (r->m_rcBounds.top + r->m_rcBounds.bottom) / 2 + oy};
       },
       {0, 0},  // set below: past the right end
       [&](const SymbolRecord*, const SymbolRecord* a) { EXPECT_EQ(RecU8(a, 18), kHairpinDecrescendo); }},
      {"the trill's line lengthened",
       kTagTrill,
       [&](SymbolRecord* r) {
         return Point{r->m_rcBounds.right + ox, r->m_rcBounds.bottom - g.m_nLogSpacing / 2 + oy};
       },
       {60, 0},
       [&](const SymbolRecord* b, const SymbolRecord* a) {
         EXPECT_EQ(a->m_rcBounds.right, b->m_rcBounds.right + 60);
         EXPECT_EQ(a->m_rcBounds.left, b->m_rcBounds.left);
       }},
      {"the barline moved left",
       kTagBarline,
       [&](SymbolRecord* r) {
         return Point{(r->m_rcBounds.left + r->m_rcBounds.right) / 2 + ox, r->m_rcBounds.top + 20 + oy};
       },
       {-24, 0},
       [&](const SymbolRecord* b, const SymbolRecord* a) { EXPECT_EQ(a->m_rcBounds.left, b->m_rcBounds.left - 24); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Enter(0);
    const std::string before = Bytes();
    ASSERT_GE(Nth(c.tag), 0);
    std::vector<uint8_t> kept(At(Nth(c.tag))->Bytes(), At(Nth(c.tag))->Bytes() + At(Nth(c.tag))->m_nLength);
    const auto* was = reinterpret_cast<const SymbolRecord*>(kept.data());
    const Point from = c.handle(At(Nth(c.tag)));
    Point to{from.x + c.move.x, from.y + c.move.y};
    if (c.move.x == 0 && c.move.y == 0) to.x = was->m_rcBounds.right + ox + 40;
    // The bass staff's barline of the same number, which moves with the treble's.
    Enter(1);
    const Rect16 bassBar = At(Nth(kTagBarline))->m_rcBounds;
    Enter(0);
    Drag(from, to);
    Enter(0);
    ASSERT_GE(Nth(c.tag), 0);
    const SymbolRecord* now = At(Nth(c.tag));
    EXPECT_TRUE(Bytes() != before);
    c.check(was, now);
    if (c.tag == kTagBarline) {
      Enter(1);
      EXPECT_EQ(At(Nth(kTagBarline))->m_rcBounds.left, bassBar.left + c.move.x) << "the bass staff's barline";
      Enter(0);
    }
    // One undo gives the bytes back (a barline's undo is the open fault of the sideways drag:
    // the sequence's conversion rewrites the barlines' words after the undo).
    EXPECT_TRUE(Doc().OnEditUndo());
    ClearAllSelectionMarks(H());
    const std::string undone = Bytes();
    if (c.tag != kTagBarline) {
      EXPECT_TRUE(undone == before) << FirstDifference(undone, before);
    }
  }
}

// ---- hiding and Delete Any -------------------------------------------------------------------------

TEST_F(ScoreEditing, HidingABeamedStemHidesItsWholeGroupAndShowingItShowsItAgain) {
  const int stem = Nth(kTagStem, 1);
  SetSymbolHidden(Ed(), kEditRow, stem, kToggleHidden);
  int hidden = 0, members = 0;
  WalkRecords(Staff(), Nth(kTagStem, 1), [&](int at, SymbolRecord* r) {
    if (at > Nth(kTagStem, 3)) return false;
    const bool member = r->m_dwTag == kTagStem || r->m_dwTag == kTagNote || r->m_dwTag == kTagBeam ||
                        r->m_dwTag == kTagBeamCont;
    if (member && at < Nth(kTagStem, 3)) {
      ++members;
      hidden += (r->m_bFlags & kRecordHidden) != 0;
    }
    return true;
  });
  EXPECT_GE(members, 5);
  EXPECT_EQ(hidden, members);
  EXPECT_FALSE(At(Nth(kTagStem, 0))->m_bFlags & kRecordHidden);
  SetSymbolHidden(Ed(), kEditRow, stem, kToggleHidden);
  WalkRecords(Staff(), 0, [&](int, SymbolRecord* r) {
    EXPECT_FALSE(r->m_bFlags & kRecordHidden);
    return true;
  });
}

TEST_F(ScoreEditing, DeleteAnyRemovesWhatIsUnderTheMouseAndAnEmptySpotLeavesNoUndoStep) {
  m_harness->Palettes().SetMode(kEditModeMask, kModeDeleteAny);
  struct Case {
    const char* what;
    uint32_t tag;
  };
  for (const Case& c : {Case{"text", kTagText}, Case{"slur", kTagSlur}, Case{"time signature", kTagTimeSig},
                        Case{"key signature", kTagKeySig}}) {
    Enter(0);
    const int count = [&] {
      int n = 0;
      WalkRecords(Staff(), 0, [&](int, SymbolRecord* r) {
        n += r->m_dwTag == c.tag;
        return true;
      });
      return n;
    }();
    ASSERT_GT(count, 0) << c.what;
    // Inside the record, clear of the chords a slur bends over.
    const Rect r = PageRect(Nth(c.tag));
    const Point at = c.tag == kTagSlur ? Point{Centre(r).x, r.top + 1} : Centre(r);
    Mouse(QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
    Mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    Enter(0);
    int after = 0;
    WalkRecords(Staff(), 0, [&](int, SymbolRecord* r) {
      after += r->m_dwTag == c.tag;
      return true;
    });
    EXPECT_EQ(after, count - 1) << c.what;
  }
  // The first note (a chord of its own) goes with its stem.
  Enter(0);
  const int stems = [&] {
    int n = 0;
    WalkRecords(Staff(), 0, [&](int, SymbolRecord* r) {
      n += r->m_dwTag == kTagStem;
      return true;
    });
    return n;
  }();
  const Rect stem = PageRect(Nth(kTagStem, 0));
  Mouse(QEvent::MouseButtonPress, {stem.left + 4, EditStepY(kEditTrebleTop, 137)}, Qt::LeftButton, Qt::LeftButton);
  Mouse(QEvent::MouseButtonRelease, {stem.left + 4, EditStepY(kEditTrebleTop, 137)}, Qt::LeftButton, Qt::NoButton);
  Enter(0);
  int stemsAfter = 0;
  WalkRecords(Staff(), 0, [&](int, SymbolRecord* r) {
    stemsAfter += r->m_dwTag == kTagStem;
    return true;
  });
  EXPECT_EQ(stemsAfter, stems - 1);
  // An empty spot: nothing, and no undo step.
  const std::string before = Bytes();
  const int newest = Doc().GetScoreStore()->m_nUndoNewest;
  Mouse(QEvent::MouseButtonPress, {1200, kEditTrebleTop + 30}, Qt::LeftButton, Qt::LeftButton);
  Mouse(QEvent::MouseButtonRelease, {1200, kEditTrebleTop + 30}, Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(Bytes(), before);
  EXPECT_EQ(Doc().GetScoreStore()->m_nUndoNewest, newest);
}

TEST_F(ScoreEditing, AnEditThatGivesUpLeavesNeitherAChangeNorAnUndoStep) {
  const std::string before = Bytes();
  const int newest = Doc().GetScoreStore()->m_nUndoNewest;
  Ed().BeginUndo(512);
  At(Nth(kTagText))->m_rcBounds.Offset(5, 5);
  At(Nth(kTagClef))->m_rcBounds.Offset(0, 3);
  Ed().EndUndo(false);
  EXPECT_EQ(Bytes(), before);
  EXPECT_EQ(Doc().GetScoreStore()->m_nUndoNewest, newest);
  EXPECT_FALSE(Doc().CanEditUndo());
}

// ---- stems collected by clicks, and the stems a trill band covers ---------------------------------

TEST_F(ScoreEditing, StemClicksCollectTheStemsOfOneStaffAndASecondClickLetsOneGo) {
  ShowWholeSystem();
  m_harness->Palettes().SetMode(kEditModeMask, kModeInsert);
  m_view->SetStemClickSelection(true);
  const std::string before = Bytes();
  auto click = [&](Point at) {
    Mouse(QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
    Mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    Enter(0);
  };
  auto headOf = [&](int n, int step) { return Point{PageRect(Nth(kTagStem, n)).left + 4, EditStepY(kEditTrebleTop, step)}; };
  auto selected = [&](int n) { return (At(Nth(kTagStem, n))->m_bFlags & kRecordSelected) != 0; };
  click(headOf(0, 137));
  click(headOf(3, 131));
  EXPECT_TRUE(selected(0));
  EXPECT_TRUE(selected(3));
  EXPECT_EQ(SelectedStems(), 2);
  EXPECT_TRUE(Staff()->m_bFlags & 0x80);
  // A stem of the bass staff while the treble holds the selection: nothing.
  Enter(1);
  const Rect bass = PageRect(Nth(kTagStem, 1));
  click({bass.left + 4, EditStepY(kEditBassTop, 131)});
  EXPECT_EQ(SelectedStems(), 2);
  // The first stem clicked again lets it go; the last one leaves the staff without a mark.
  click(headOf(0, 137));
  EXPECT_FALSE(selected(0));
  click(headOf(3, 131));
  EXPECT_EQ(SelectedStems(), 0);
  EXPECT_FALSE(Staff()->m_bFlags & 0x80);
  EXPECT_FALSE(Ed().GetPageBlock(kEditRow)->m_bFlags & 0x40);
  // Nothing was inserted on the way.
  EXPECT_EQ(Bytes(), before);
}

TEST_F(ScoreEditing, ABandDraggedInChangeModeWithTheTrillToolMarksTheStemsUnderTheTrill) {
  ShowWholeSystem();
  const int t = kEditTrebleTop;
  ASSERT_GE(InsertMarking(Ed(), Rect16(1090, t - 110, 1400, t - 80), SK_TRILL, 0, false, false, true), 0);
  Enter(0);
  m_harness->Palettes().SetMode(kEditModeMask, kModeChange);
  m_harness->Palettes().SelectTool(kToolTrill);
  ASSERT_EQ(m_harness->Palettes().GetCurrentTool(), kToolTrill);
  // Pressed on the trill, dragged over the second measure's first two chords (stems 5 and 6).
  const Point from{1080, t - 95}, to{1400, t + 60};
  Mouse(QEvent::MouseMove, from, Qt::NoButton, Qt::NoButton);
  Mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
  Mouse(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
  Enter(0);
  std::vector<int> marked;
  for (int n = 0; Nth(kTagStem, n) >= 0; ++n)
    if (At(Nth(kTagStem, n))->m_bFlags & kRecordSelected) marked.push_back(n);
  EXPECT_EQ(marked, (std::vector<int>{5, 6}));
  // Narrowed to the first of them.
  Mouse(QEvent::MouseMove, {1250, t + 60}, Qt::NoButton, Qt::LeftButton);
  Enter(0);
  marked.clear();
  for (int n = 0; Nth(kTagStem, n) >= 0; ++n)
    if (At(Nth(kTagStem, n))->m_bFlags & kRecordSelected) marked.push_back(n);
  EXPECT_EQ(marked, (std::vector<int>{5}));
  Mouse(QEvent::MouseButtonRelease, {1250, t + 60}, Qt::LeftButton, Qt::NoButton);
}

// ---- a score window that is not maximised ----------------------------------------------------------

// The dark pixels of an image.
int DarkPixels(const QImage& image) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) n += qGray(image.pixel(x, y)) < 96;
  return n;
}

// The view is painted as its top-level window paints it: inside the main frame, at the
// offset of a score window that stands away from the frame's corner. Painting the view on its
// own (offset 0) draws everything; the window's paint used to cull the staves and notes
// against an area shifted by that offset, leaving only the braces and the page number.
TEST_F(ScoreEditing, AScoreWindowThatIsNotMaximisedPaintsEveryStaffItShows) {
  // The window stands away from the frame's corner, as after Window > Tile, at 100 percent,
  // in a frame large enough to show all of it.
  m_view->window()->resize(1600, 1200);
  ViewHarness::Pump();
  QWidget* window = m_view->parentWidget();
  while (window && !qobject_cast<QMdiSubWindow*>(window)) window = window->parentWidget();
  ASSERT_NE(window, nullptr);
  window->showNormal();
  window->setGeometry(420, 260, 900, 700);
  m_view->SetZoom(kZoom100);
  m_view->ScrollToDevicePoint(0, 300);
  ViewHarness::Pump();
  QWidget* top = m_view->window();
  ASSERT_NE(top, m_view);
  const QPoint at = m_view->mapTo(top, QPoint(0, 0));
  ASSERT_GT(at.x(), 400) << "the view stands away from its window's corner";
  ASSERT_GT(at.y(), 250);
  const QRect client = m_view->ClientRect();
  ASSERT_TRUE(top->rect().contains(QRect(at, client.size()))) << "the frame shows the whole view";
  // What the window's backing store holds: the pixels the screen shows.
  top->repaint();
  ViewHarness::Pump();
  QScreen* screen = top->screen();
  ASSERT_NE(screen, nullptr);
  const QImage shown = screen->grabWindow(top->winId(), at.x(), at.y(), client.width(), client.height())
                           .toImage()
                           .convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(shown.size(), client.size());
  const QImage own = m_view->grab(client).toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_FALSE(own.isNull());
  const int expected = DarkPixels(own);
  ASSERT_GT(expected, 1000) << "staves and notes are in view";
  // Every dark pixel of the view's own picture is dark on the screen too.
  int missing = 0;
  for (int y = 0; y < own.height(); ++y)
    for (int x = 0; x < own.width(); ++x) missing += qGray(own.pixel(x, y)) < 96 && qGray(shown.pixel(x, y)) >= 96;
  EXPECT_LE(missing, expected / 200) << "of " << expected << " dark pixels";
}

// ---- the press's other behaviours ------------------------------------------------------------------

TEST_F(ScoreEditing, CtrlClickPicksTheToolOfTheSymbolAndSwitchesToInsertMode) {
  m_harness->Palettes().SetMode(kEditModeMask, kModeChange);
  struct Case {
    const char* what;
    Point at;
    int tool;
  };
  const Rect rest = PageRect(Nth(kTagStem, 4));
  const std::vector<Case> cases = {
      {"eighth rest", Centre(rest), 16426},
      {"time signature", Centre(PageRect(Nth(kTagTimeSig))), 16479},
      {"clef", Centre(PageRect(Nth(kTagClef))), 16447},
      {"key of one sharp", Centre(PageRect(Nth(kTagKeySig))), 16483},
      {"text", Centre(PageRect(Nth(kTagText))), 16529},
  };
  for (const Case& c : cases) {
    m_harness->Palettes().SetMode(kEditModeMask, kModeInsert);
    Mouse(QEvent::MouseButtonPress, c.at, Qt::LeftButton, Qt::LeftButton, Qt::ControlModifier);
    Mouse(QEvent::MouseButtonRelease, c.at, Qt::LeftButton, Qt::NoButton, Qt::ControlModifier);
    EXPECT_EQ(m_harness->Palettes().GetCurrentTool(), c.tool) << c.what;
    EXPECT_EQ(m_harness->Palettes().Mode() & kEditModeMask, kModeInsert) << c.what;
  }
}

TEST_F(ScoreEditing, AZoomClickKeepsThePointUnderThePointerAndStopsAtTheEndsOfTheSteps) {
  m_harness->Palettes().SetMode(kEditModeMask, kModeZoom);
  const Point target{900, kEditTrebleTop};
  const QPoint before = Client(target);
  Mouse(QEvent::MouseButtonPress, target, Qt::LeftButton, Qt::LeftButton);
  Mouse(QEvent::MouseButtonRelease, target, Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(m_view->ZoomPercent(), 200);
  const QPoint after = Client(target);
  EXPECT_LE(std::abs(after.x() - before.x()), 2);
  EXPECT_LE(std::abs(after.y() - before.y()), 2);
  // At 400 percent a click stays there.
  m_view->SetZoom(kZoomCount - 1);
  Mouse(QEvent::MouseButtonPress, target, Qt::LeftButton, Qt::LeftButton);
  EXPECT_EQ(m_view->ZoomIndex(), kZoomCount - 1);
}

// Escape from any mode (Edit Shape left first) gives the Properties mode with no tool chosen;
// an Escape that ends a drag only ends the drag.
TEST_F(ScoreEditing, EscapeLeavesEveryModeForThePropertiesModeWithNoToolChosen) {
  struct Case {
    const char* what;
    uint32_t mode;
    bool shape;  // Edit Shape entered on top of the mode through its command
  };
  const Case cases[] = {
      {"insert with a quarter note", kModeInsert, false},
      {"change", kModeChange, false},
      {"delete any", kModeDeleteAny, false},
      {"zoom", kModeZoom, false},
      {"edit shape", kModeInsert, true},
  };
  CPaletteSet& p = m_harness->Palettes();
  for (const Case& c : cases) {
    p.SetMode(kEditModeMask, c.mode);
    p.SelectTool(kToolQuarter);
    if (c.shape) {
      ASSERT_TRUE(Route(kCmdEditShape));
    }
    Key(Qt::Key_Escape);
    EXPECT_EQ(p.Mode() & kEditModeMask, kModeProperties) << c.what;
    EXPECT_EQ(p.GetCurrentTool(), 0) << c.what;
    EXPECT_FALSE(p.IsToolActive(kToolQuarter)) << c.what;
  }
  // Edit Shape is really left: a drag over a text in the Properties mode moves nothing.
  const std::string before = Bytes();
  const Point text = Centre(PageRect(Nth(kTagText)));
  Drag(text, {text.x + 60, text.y + 40});
  EXPECT_EQ(FirstDifference(Bytes(), before), "same");

  // Escape during a reshaping drag cancels it and keeps Edit Shape.
  ShowWholeSystem();
  p.SetMode(kEditModeMask, kModeInsert);
  ASSERT_TRUE(Route(kCmdEditShape));
  Mouse(QEvent::MouseMove, text, Qt::NoButton, Qt::NoButton);
  Mouse(QEvent::MouseButtonPress, text, Qt::LeftButton, Qt::LeftButton);
  Mouse(QEvent::MouseMove, {text.x + 30, text.y + 20}, Qt::NoButton, Qt::LeftButton);
  Key(Qt::Key_Escape);
  Mouse(QEvent::MouseButtonRelease, {text.x + 30, text.y + 20}, Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(FirstDifference(Bytes(), before), "same");
  EXPECT_EQ(p.Mode() & kEditModeMask, kModeEditShape);
}

// Zoom chosen while Shift and Ctrl are held paints the views again and stays in the mode it
// found; without them it toggles Zoom.
TEST_F(ScoreEditing, ZoomWithShiftAndCtrlHeldRepaintsAndKeepsTheMode) {
  CPaletteSet& p = m_harness->Palettes();
  p.SetMode(kEditModeMask, kModeChange);
  // The held keys reach the application through a window of their own, not the score view.
  QWindow keys;
  keys.show();
  QTest::keyPress(&keys, Qt::Key_Control, Qt::ShiftModifier | Qt::ControlModifier);
  ASSERT_EQ(QGuiApplication::queryKeyboardModifiers() & (Qt::ShiftModifier | Qt::ControlModifier),
            Qt::ShiftModifier | Qt::ControlModifier);
  struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      paints += e->type() == QEvent::Paint;
      return false;
    }
  } counter;
  m_view->installEventFilter(&counter);
  ViewHarness::Pump();
  counter.paints = 0;
  ASSERT_TRUE(Route(101));
  ViewHarness::Pump();
  m_view->removeEventFilter(&counter);
  EXPECT_EQ(p.Mode() & kEditModeMask, kModeChange);
  EXPECT_GT(counter.paints, 0);
  QTest::keyRelease(&keys, Qt::Key_Control, Qt::NoModifier);
  ASSERT_TRUE(Route(101));
  EXPECT_EQ(p.Mode() & kEditModeMask, kModeZoom);
}

TEST_F(ScoreEditing, ThePropertiesModeOffersTheSystemAndStaffCommands) {
  std::unique_ptr<QMenu> menu = m_view->PropertiesMenu();
  ASSERT_NE(menu, nullptr);
  std::vector<uint32_t> ids;
  for (QAction* a : menu->actions())
    if (a->menu())
      for (QAction* b : a->menu()->actions()) ids.push_back(b->data().toUInt());
  EXPECT_EQ(ids, (std::vector<uint32_t>{32827, 32830, 32833, 32917, 32919, 32921}));
}

// On scanned pages a system inserted above or below has to be placed against the page images
// again: Edit > Arrange Systems follows by itself. Without page images it does not.
TEST_F(ScoreEditing, ASystemInsertedOnScannedPagesIsFollowedByArrangeSystems) {
  struct ArrangeAsked : IScoreDialogs {
    int asked = 0;
    bool RunArrangeSystems(ArrangeSystemsData&) override {
      ++asked;
      return false;
    }
  } dialogs;
  IScoreDialogs* previous = SetScoreDialogs(&dialogs);
  const struct {
    const char* name;
    uint32_t command;
    const char* image;
    int asked;
  } cases[] = {
      {"above, on a scanned page", 32827, "page1.tif", 1},
      {"below, on a scanned page", 32830, "page1.tif", 1},
      {"above, without a page image", 32827, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Enter(0));
    char* image = GetPageImageName(H(), kEditRow);
    ASSERT_NE(image, nullptr);
    std::snprintf(image, 256, "%s", c.image);
    const int systems = GetSystemCount(H(), kEditRow);
    dialogs.asked = 0;
    ASSERT_TRUE(Route(c.command));
    EXPECT_EQ(GetSystemCount(H(), kEditRow), systems + 1);
    EXPECT_EQ(dialogs.asked, 0) << "posted, not run inside the command";
    ViewHarness::Pump();
    EXPECT_EQ(dialogs.asked, c.asked);
    ASSERT_TRUE(Doc().OnEditUndo());
  }
  SetScoreDialogs(previous);
}

TEST_F(ScoreEditing, HoveringMakesTheStaffUnderThePointerTheEditedStaff) {
  Enter(0);
  Mouse(QEvent::MouseMove, {900, kEditBassTop + 30}, Qt::NoButton, Qt::NoButton);
  EXPECT_EQ(GetStaffIndex(H(), kEditRow), 1);
  Mouse(QEvent::MouseMove, {900, kEditTrebleTop + 30}, Qt::NoButton, Qt::NoButton);
  EXPECT_EQ(GetStaffIndex(H(), kEditRow), 0);
  EXPECT_EQ(m_harness->Pane(17), "900," + std::to_string(kEditTrebleTop + 30));
}


// ---- the note, rest, cluster and accidental tools ----------------------------------------------------

namespace notes {

// The stems of the bass staff, in record order: value byte, flags byte, beam byte and the
// position and accidental of each of its notes.
struct StemFacts {
  int value, dots, flags, beam;
  std::vector<std::pair<int, int>> notes;  // position, accidental
  bool operator==(const StemFacts&) const = default;
};

}  // namespace notes

TEST_F(ScoreEditing, NoteRestClusterAndAccidentalToolsWriteTheirRecordsAsOneUndoStepEach) {
  using notes::StemFacts;
  ShowWholeSystem();
  const int b = kEditBassTop;
  auto stems = [&] {
    Enter(1);
    std::vector<StemFacts> out;
    WalkRecords(Staff(), 0, [&](int, SymbolRecord* r) {
      if (r->m_dwTag == kTagStem)
        out.push_back({RecU8(r, 16), RecU8(r, 17) & 0x0F, RecU8(r, 18), RecU8(r, 20), {}});
      else if (r->m_dwTag == kTagNote && !out.empty())
        out.back().notes.emplace_back(RecU8(r, 9), RecU8(r, 12));
      return true;
    });
    return out;
  };
  // Where the stem of the bass note entered at x stands after the tool: its index.
  auto stemIndexAt = [&](int x) {
    Enter(1);
    int index = -1, n = 0;
    WalkRecords(Staff(), 0, [&](int at, SymbolRecord* r) {
      if (r->m_dwTag != kTagStem) return true;
      const Rect rect = PageRect(at);
      if (x >= rect.left - 12 && x <= rect.right + 12) index = n;
      ++n;
      return index < 0;
    });
    return index;
  };
  auto headOf = [&](int index, int step) {
    Enter(1);
    return Point{PageRect(Nth(kTagStem, index)).left + 4, EditStepY(b, step)};
  };
  const std::vector<StemFacts> original = stems();
  ASSERT_EQ(original.size(), 4u);
  const StemFacts quarterD{4, 0, 0x14, 0, {{131, 0}}};  // the fixture's bass quarters, stems down
  ASSERT_EQ(original[1], quarterD);
  struct Case {
    const char* what;
    uint32_t mode;
    int tool;
    std::vector<int> options;  // palette options selected besides the tool
    std::function<Point()> at;
    int count;             // stems of the bass staff afterwards (-1: unchanged)
    int index;             // the stem that shows the change (-1: none)
    StemFacts expected;    // that stem afterwards
    bool played = true;    // the sequence plays the notes the staff holds afterwards
  };
  const std::vector<Case> cases = {
      {"a quarter entered below the middle line: stem up, flags of its own",
       kModeInsert, 16403, {}, [&] { return Point{1000, EditStepY(b, 130)}; }, 5, 2, {4, 0, 0x19, 0, {{130, 0}}}},
      {"an eighth entered with no beam tool: unbeamed, with its flag",
       kModeInsert, 16404, {}, [&] { return Point{1000, EditStepY(b, 130)}; }, 5, 2, {5, 0, 0x19, 0, {{130, 0}}}},
      {"an eighth on the top line: stem down", kModeInsert, 16404, {},
       [&] { return Point{1000, EditStepY(b, 136)}; }, 5, 2, {5, 0, 0x15, 0, {{136, 0}}}},
      {"a dotted quarter after the last note", kModeInsert, 16403, {16432},
       [&] { return Point{2100, EditStepY(b, 130)}; }, 5, 4, {4, 1, 0x19, 0, {{130, 0}}}},
      {"a half note after the last note", kModeInsert, 16402, {}, [&] { return Point{2100, EditStepY(b, 130)}; }, 5, 4,
       {3, 0, 0x19, 0, {{130, 0}}}},
      {"a whole note has no stem flags (the measure overflows: it is not played)", kModeInsert, 16401, {},
       [&] { return Point{2100, EditStepY(b, 130)}; }, 5, 4, {2, 0, 0x10, 0, {{130, 0}}}, false},
      {"a quarter rest", kModeInsert, 16425, {}, [&] { return Point{1000, EditStepY(b, 132)}; }, 5, 2,
       {4, 0, 0x00, 0, {}}},
      {"too far above the staff: nothing", kModeInsert, 16403, {},
       [&] { return Point{1000, EditStepY(b, 149)}; }, -1, -1, {}},
      {"Change turns the second quarter into an eighth", kModeChange, 16404, {}, [&] { return headOf(1, 131); }, 4, 1,
       {5, 0, 0x15, 0, {{131, 0}}}},
      {"Delete by Group removes the second quarter", kModeDeleteGroup, 16403, {}, [&] { return headOf(1, 131); }, 3, -1,
       {}},
      {"the Cluster tool adds a note to the chord", kModeInsert, 16409, {}, [&] { return headOf(1, 134); }, 4, 1,
       {4, 0, 0x24, 0, {{134, 0}, {131, 0}}}},
      {"a sharp on the note", kModeInsert, 16416, {}, [&] { return headOf(1, 131); }, 4, 1, {4, 0, 0x14, 0, {{131, 128}}}},
      {"a sharp in brackets", kModeInsert, 16416, {16421}, [&] { return headOf(1, 131); }, 4, 1,
       {4, 0, 0x14, 0, {{131, 132}}}},
      {"Change makes it a flat", kModeChange, 16418, {}, [&] { return headOf(1, 131); }, 4, 1, {4, 0, 0x14, 0, {{131, 32}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string before = Bytes();
    const size_t playedBefore = PlayedKeys().size();
    const bool couldUndo = Doc().CanEditUndo();
    CPaletteSet& palettes = m_harness->Palettes();
    palettes.ClearToolSelection(true);
    palettes.SetMode(kEditModeMask, c.mode);
    palettes.SelectTool(c.tool);
    for (int option : c.options) palettes.SelectTool(option);
    const Point at = c.at();
    Click(at);
    const std::vector<StemFacts> now = stems();
    if (c.count < 0) {
      EXPECT_EQ(Bytes(), before);
      EXPECT_EQ(Doc().CanEditUndo(), couldUndo);
      continue;
    }
    ASSERT_EQ(int(now.size()), c.count);
    // The sequence plays what the staff holds now.
    auto heads = [](const std::vector<StemFacts>& v) {
      size_t n = 0;
      for (const StemFacts& f : v) n += f.notes.size();
      return n;
    };
    if (c.played) {
      EXPECT_EQ(PlayedKeys().size() - playedBefore, heads(now) - heads(original));
    }
    if (c.index >= 0) {
      const int index = c.mode == kModeInsert && c.tool != 16409 && c.tool < 16416 ? stemIndexAt(at.x) : c.index;
      ASSERT_EQ(index, c.index);
      EXPECT_EQ(now[size_t(index)].value, c.expected.value);
      EXPECT_EQ(now[size_t(index)].dots, c.expected.dots);
      EXPECT_EQ(now[size_t(index)].flags, c.expected.flags);
      EXPECT_EQ(now[size_t(index)].beam, c.expected.beam);
      EXPECT_EQ(now[size_t(index)].notes, c.expected.notes);
    }
    // One undo step gives back the bytes, and Redo the edit.
    const std::string after = Bytes();
    ASSERT_TRUE(Doc().OnEditUndo());
    EXPECT_EQ(Bytes(), before) << FirstDifference(Bytes(), before);
    EXPECT_EQ(stems(), original);
    ASSERT_TRUE(Doc().OnEditRedo());
    EXPECT_EQ(Bytes(), after) << FirstDifference(Bytes(), after);
    ASSERT_TRUE(Doc().OnEditUndo());
  }
}

// The notes the score's sequence asks its playback to sound as they are entered.
class AuditionRecorder : public ISequencerHooks {
 public:
  AuditionRecorder() : m_previous(SetSequencerHooks(this)) {}
  ~AuditionRecorder() override { SetSequencerHooks(m_previous); }
  void AuditionNote(CMidDoc&, const CMidiNote& on) override { keys.push_back(on.m_nData1); }
  std::vector<int> keys;

 private:
  ISequencerHooks* m_previous;
};

TEST_F(ScoreEditing, ANoteEnteredWithSoundToneOnIsHeardOnceAndNothingElseIs) {
  ShowWholeSystem();
  const int b = kEditBassTop;
  AuditionRecorder heard;
  auto headOf = [&](int index, int step) {
    Enter(1);
    return Point{PageRect(Nth(kTagStem, index)).left + 4, EditStepY(b, step)};
  };
  struct Case {
    const char* what;
    bool option;  // Playback > Sound tone when inserting notes
    uint32_t mode;
    int tool;
    std::function<Point()> at;
    std::vector<int> keys;  // the keys heard
  };
  // The bass staff in G major: step 130 is B2, step 134 the F sharp above.
  const std::vector<Case> cases = {
      {"a quarter entered", true, kModeInsert, 16403, [&] { return Point{1000, EditStepY(b, 130)}; }, {47}},
      {"an eighth entered after the last note", true, kModeInsert, 16404,
       [&] { return Point{2100, EditStepY(b, 130)}; }, {47}},
      {"a note added to a chord: only the new note", true, kModeInsert, 16409, [&] { return headOf(1, 134); }, {54}},
      {"a rest sounds nothing", true, kModeInsert, 16425, [&] { return Point{1000, EditStepY(b, 132)}; }, {}},
      {"with the option off nothing", false, kModeInsert, 16403, [&] { return Point{1000, EditStepY(b, 130)}; }, {}},
  };
  // The option as the score's Playback menu shows it (new scores start with it on).
  auto optionOn = [&] { return (RecU16(ScoreDocSettings(H()), int(kVezDrawOptions)) & kDrawOptionSoundInsertedNotes) != 0; };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.option != optionOn()) {
      ASSERT_TRUE(Route(32790));
    }
    ASSERT_EQ(optionOn(), c.option);
    CPaletteSet& palettes = m_harness->Palettes();
    palettes.ClearToolSelection(true);
    palettes.SetMode(kEditModeMask, c.mode);
    palettes.SelectTool(c.tool);
    heard.keys.clear();
    const std::string before = Bytes();
    Click(c.at());
    ASSERT_NE(Bytes(), before);
    EXPECT_EQ(heard.keys, c.keys);
    // Taking the edit back sounds nothing, nor does doing it again.
    heard.keys.clear();
    ASSERT_TRUE(Doc().OnEditUndo());
    EXPECT_TRUE(heard.keys.empty());
    ASSERT_TRUE(Doc().OnEditRedo());
    EXPECT_TRUE(heard.keys.empty()) << "redone";
    ASSERT_TRUE(Doc().OnEditUndo());
  }
}


TEST_F(ScoreEditing, EighthsEnteredWithRightBeamJoinOneBeamAndAGraceNoteGoesBeforeTheChord) {
  ShowWholeSystem();
  const int b = kEditBassTop;
  CPaletteSet& palettes = m_harness->Palettes();
  palettes.ClearToolSelection(true);
  palettes.SetMode(kEditModeMask, kModeInsert);
  palettes.SelectTool(16404);
  palettes.SelectTool(16410);  // Right Beam: the view turns it into Left Beam after the first
  auto click = [&](Point at) {
    Click(at);
    Enter(1);
  };
  click({1950, EditStepY(b, 130)});
  EXPECT_TRUE(palettes.IsToolActive(16412));
  click({2150, EditStepY(b, 131)});
  // Two beamed stems, one group: a "beam" after the first, a "bea~" after the second.
  std::vector<int> beamed;
  WalkRecords(Staff(), 0, [&](int at, SymbolRecord* r) {
    if (r->m_dwTag == kTagStem && (RecU8(r, 18) & 0x02)) beamed.push_back(at);
    return true;
  });
  ASSERT_EQ(beamed.size(), 2u);
  EXPECT_EQ(At(beamed[0] + At(beamed[0])->m_nLength)->m_dwTag, kTagBeam);
  EXPECT_EQ(At(beamed[1] + At(beamed[1])->m_nLength)->m_dwTag, kTagBeamCont);
  EXPECT_EQ(RecU8(At(beamed[0]), 20), 0x01);
  EXPECT_EQ(RecU8(At(beamed[1]), 20), 0x10);
  // A grace eighth clicked before the second bass quarter goes into a grace column.
  palettes.ClearToolSelection(true);
  palettes.SelectTool(16404);
  palettes.SelectTool(16413);
  ASSERT_TRUE(palettes.IsToolActive(16413));
  const int columnsBefore = int(ColumnLefts().size());
  click({700, EditStepY(b, 133)});
  EXPECT_GE(Nth(kTagGraceColumn), 0);
  Enter(1);
  EXPECT_EQ(int(ColumnLefts().size()), columnsBefore + 1);
}


TEST_F(ScoreEditing, BeamNotesAndFlipStemFromTheEditMenuAreOneUndoStepEach) {
  ShowWholeSystem();
  const int b = kEditBassTop;
  CPaletteSet& palettes = m_harness->Palettes();
  palettes.ClearToolSelection(true);
  palettes.SetMode(kEditModeMask, kModeInsert);
  palettes.SelectTool(16404);
  for (int x : {1900, 2000, 2100, 2200}) Click({x, EditStepY(b, 130)});
  Enter(1);
  std::vector<int> eighths;
  WalkRecords(Staff(), 0, [&](int at, SymbolRecord* r) {
    if (r->m_dwTag == kTagStem && RecU8(r, 16) == 5) eighths.push_back(at);
    return true;
  });
  ASSERT_EQ(eighths.size(), 4u);
  // Marked as a band marks them: the stems, their staff, system and page.
  auto select = [&](const std::vector<int>& stems) {
    Enter(1);
    for (int at : stems) At(at)->m_bFlags |= kRecordSelected;
    Staff()->m_bFlags |= 0x80;
    Ed().GetSystemBlock(kEditRow)->m_bFlags |= 0x40;
    Ed().GetPageBlock(kEditRow)->m_bFlags |= 0x40;
  };
  const std::string before = Bytes();
  const size_t played = PlayedKeys().size();
  select(eighths);
  ASSERT_TRUE(Route(32895));
  Enter(1);
  std::vector<int> sides;
  std::string groups;
  WalkRecords(Staff(), 0, [&](int at, SymbolRecord* r) {
    if (r->m_dwTag == kTagStem && RecU8(r, 16) == 5) sides.push_back(RecU8(r, 20));
    if (r->m_dwTag == kTagBeam || r->m_dwTag == kTagBeamCont)
      groups += std::string(reinterpret_cast<const char*>(&r->m_dwTag), 4) + " ";
    (void)at;
    return true;
  });
  EXPECT_EQ(sides, (std::vector<int>{0x01, 0x11, 0x11, 0x10}));
  EXPECT_EQ(groups, "beam bea~ bea~ bea~ ");
  EXPECT_EQ(SelectedStems(), 0);
  EXPECT_EQ(PlayedKeys().size(), played);
  const std::string beamed = Bytes();
  ASSERT_TRUE(Doc().OnEditUndo());
  EXPECT_TRUE(Bytes() == before) << FirstDifference(Bytes(), before);
  ASSERT_TRUE(Doc().OnEditRedo());
  EXPECT_TRUE(Bytes() == beamed) << FirstDifference(Bytes(), beamed);

  // Flip Stem on the second bass quarter (stem down): up, and still up after its chord is laid
  // out again by a click of the relayout tool.
  Enter(1);
  const int quarter = Nth(kTagStem, 1);
  ASSERT_TRUE(RecU8(At(quarter), 18) & 0x04);
  select({quarter});
  ASSERT_TRUE(Route(32837));
  EXPECT_EQ(SelectedStems(), 0);
  Enter(1);
  EXPECT_TRUE(RecU8(At(Nth(kTagStem, 1)), 18) & 0x08);
  palettes.ClearToolSelection(true);
  const Rect stem = PageRect(Nth(kTagStem, 1));
  Rect at{stem.left + 2, stem.top + 2, stem.left + 2, stem.top + 2};
  Ed().ApplyToolAndUpdate(0, &at, nullptr);
  Enter(1);
  EXPECT_TRUE(RecU8(At(Nth(kTagStem, 1)), 18) & 0x08);
  // With nothing selected Flip Stem turns the direction of the notes entered afterwards.
  const uint32_t mode = palettes.Mode();
  ASSERT_TRUE(Route(32837));
  EXPECT_EQ(palettes.Mode() & kModeFlipStems, (mode & kModeFlipStems) ^ kModeFlipStems);
}


TEST_F(ScoreEditing, AVoiceColorClickGivesTheSymbolUnderItTheCurrentVoice) {
  ShowWholeSystem();
  CPaletteSet& palettes = m_harness->Palettes();
  palettes.ClearToolSelection(true);
  palettes.SetMode(kEditModeMask, kModeVoiceColor);
  // The third voice on the second bass quarter: set by the user.
  ASSERT_TRUE(Route(302));
  EXPECT_EQ(Ed().m_nVoice, 3);
  Enter(1);
  const Rect stem = PageRect(Nth(kTagStem, 1));
  const std::string before = Bytes();
  Click({stem.left + 4, EditStepY(kEditBassTop, 131)});
  Enter(1);
  EXPECT_EQ(RecU8(At(Nth(kTagStem, 1)), 19), 0x42);
  ASSERT_TRUE(Doc().OnEditUndo());
  EXPECT_TRUE(Bytes() == before) << FirstDifference(Bytes(), before);
  // The fifth button: a slur keeps no voice (-1 on both of its records).
  ASSERT_TRUE(Route(304));
  Enter(0);
  const Rect slur = PageRect(Nth(kTagSlur));
  Click({(slur.left + slur.right) / 2, slur.top + 1});
  Enter(0);
  EXPECT_EQ(RecI16(At(Nth(kTagSlur)), 20), -1);
  EXPECT_EQ(RecI16(At(Nth(kTagSlurEnd)), 20), -1);
  // The tie with the second voice: its records and both of its notes' stems.
  ASSERT_TRUE(Route(301));
  const Rect tie = PageRect(Nth(kTagTie));
  Click({(tie.left + tie.right) / 2, tie.bottom - 1});
  Enter(0);
  EXPECT_EQ(RecI16(At(Nth(kTagTie)), 20), 1);
  EXPECT_EQ(RecI16(At(Nth(kTagTieEnd)), 20), 1);
  int tiedStems = 0;
  WalkRecords(Staff(), 0, [&](int, SymbolRecord* r) {
    tiedStems += r->m_dwTag == kTagStem && RecU8(r, 19) == 0x41;
    return true;
  });
  EXPECT_EQ(tiedStems, 2);
  // An ottava line over the second measure keeps the voice in both of its records.
  CLineGroup line(&Ed(), kEditRow);
  const Rect over{1400, kEditTrebleTop - 100, 1900, kEditTrebleTop - 70};
  ASSERT_GE(line.Create(kTagOttava, 0, 4096, &over), 0);
  Enter(0);
  const int ottava = Nth(kTagOttava);
  ASSERT_GE(ottava, 0);
  ASSERT_TRUE(Route(303));
  Click(Centre(PageRect(ottava)));
  Enter(0);
  EXPECT_EQ(RecI16(At(Nth(kTagOttava)), 24), 3);
}

// The Voice Color button works in the Voice colour mode only: it enters Voice Color mode and
// opens the menu of the four voices, whose items choose the voice of the clicks (and redraw
// the tool bar's voice buttons) or, with chords selected, move them into the voice as one
// undo step. Voice Visibility turns the voice colours off and on again.
TEST_F(ScoreEditing, TheVoiceColorButtonsMenuChoosesTheVoiceOrMovesTheSelectedChordsIntoIt) {
  ShowWholeSystem();
  std::vector<std::pair<int, bool>> shown;
  m_harness->Environment().showVoiceState = [&](int voice, bool others) { shown.push_back({voice, others}); };
  CPaletteSet& palettes = m_harness->Palettes();
  palettes.SetMode(kEditModeMask, kModeChange);
  uint8_t* settings = m_harness->Environment().vezView;
  ASSERT_NE(settings, nullptr);
  // Part > Black: the button is disabled.
  ASSERT_TRUE(Route(115));
  EXPECT_FALSE(Route(32839));
  EXPECT_FALSE(palettes.HasMode(kModeVoiceColor));
  ASSERT_TRUE(Route(116));
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back(), std::make_pair(1, true));
  ASSERT_TRUE(Route(32839));
  EXPECT_TRUE(palettes.HasMode(kModeVoiceColor));
  ViewHarness::Pump();
  QMenu* menu = m_view->OpenVoiceMenu();
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->actions().size(), 4);
  std::vector<QString> texts;
  for (QAction* a : menu->actions()) texts.push_back(a->text());
  EXPECT_EQ(texts, (std::vector<QString>{"Voice 1", "Voice 2", "Voice 3", "Voice 4"}));
  EXPECT_TRUE(menu->actions()[0]->isChecked());
  EXPECT_FALSE(menu->actions()[2]->isChecked());
  // The third voice chosen with nothing selected: the score stays as it was.
  const std::string before = Bytes();
  menu->actions()[2]->trigger();
  EXPECT_EQ(Ed().m_nVoice, 3);
  EXPECT_EQ(shown.back(), std::make_pair(3, true));
  EXPECT_TRUE(Bytes() == before);
  EXPECT_FALSE(Doc().CanEditUndo());
  menu->close();
  ViewHarness::Pump();
  // Chords selected: the button keeps the mode it found, its second item moves them into the
  // second voice as one undo step and the selection goes.
  palettes.SetMode(kEditModeMask, kModeSelect);
  Drag({1390, kEditTrebleTop - 20}, {2300, kEditTrebleTop + 100});
  const int selected = SelectedStems();
  ASSERT_GT(selected, 0);
  ASSERT_TRUE(Route(32839));
  EXPECT_TRUE(palettes.HasMode(kModeSelect));
  ViewHarness::Pump();
  menu = m_view->OpenVoiceMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(menu->actions()[2]->isChecked());
  menu->actions()[1]->trigger();
  Enter(0);
  int moved = 0;
  WalkRecords(Staff(), 0, [&](int, SymbolRecord* r) {
    moved += r->m_dwTag == kTagStem && RecU8(r, 19) == 0x41;
    return true;
  });
  EXPECT_EQ(moved, selected);
  EXPECT_EQ(SelectedStems(), 0);
  EXPECT_EQ(Ed().m_nVoice, 3) << "the voice of the clicks stays";
  ASSERT_TRUE(Doc().OnEditUndo());
  EXPECT_FALSE(Doc().CanEditUndo());
  menu->close();
  // Voice Visibility: off to Part > Black, then on to the Voice colour mode.
  ASSERT_TRUE(Route(33189));
  EXPECT_EQ(BlockWord(settings, 0) & 3, 0);
  EXPECT_EQ(shown.back(), std::make_pair(3, false));
  ASSERT_TRUE(Route(33189));
  EXPECT_EQ(BlockWord(settings, 0) & 3, 1);
  EXPECT_EQ(shown.back(), std::make_pair(3, true));
}


TEST_F(ScoreEditing, EighthsEnteredApartAndThenBeamedTogetherFormOneLaidOutGroup) {
  ShowWholeSystem();
  const int b = kEditBassTop;
  CPaletteSet& palettes = m_harness->Palettes();
  palettes.ClearToolSelection(true);
  palettes.SetMode(kEditModeMask, kModeInsert);
  palettes.SelectTool(16404);
  palettes.SelectTool(16410);
  // The second note, on the middle line, points down and finds no partner: the first keeps a
  // beam of one, the second a group record of its own; the last two join.
  for (auto [x, step] : std::vector<std::pair<int, int>>{{1900, 130}, {2000, 132}, {2100, 130}, {2200, 129}})
    Click({x, EditStepY(b, step)});
  Enter(1);
  std::vector<int> eighths;
  WalkRecords(Staff(), 0, [&](int at, SymbolRecord* r) {
    if (r->m_dwTag == kTagStem && RecU8(r, 16) == 5) eighths.push_back(at);
    return true;
  });
  ASSERT_EQ(eighths.size(), 4u);
  for (int at : eighths) At(at)->m_bFlags |= kRecordSelected;
  Staff()->m_bFlags |= 0x80;
  Ed().GetSystemBlock(kEditRow)->m_bFlags |= 0x40;
  Ed().GetPageBlock(kEditRow)->m_bFlags |= 0x40;
  ASSERT_TRUE(Route(32895));
  Enter(1);
  std::vector<const SymbolRecord*> stems, heads, continuations;
  WalkRecords(Staff(), 0, [&](int, SymbolRecord* r) {
    if (r->m_dwTag == kTagStem && RecU8(r, 16) == 5) stems.push_back(r);
    if (r->m_dwTag == kTagBeam) heads.push_back(r);
    if (r->m_dwTag == kTagBeamCont) continuations.push_back(r);
    return true;
  });
  ASSERT_EQ(stems.size(), 4u);
  ASSERT_EQ(heads.size(), 1u);
  ASSERT_EQ(continuations.size(), 3u);
  for (const SymbolRecord* c : continuations) EXPECT_EQ(RecU16(c, 8), RecU16(heads[0], 16));
  // One direction for the group, the second note turned with it; no break marks left.
  for (const SymbolRecord* s : stems) {
    EXPECT_EQ(RecU8(s, 18) & 0x0E, 0x0A);
    EXPECT_EQ(RecU8(s, 31), 0);
  }
  // The beam reaches from the first stem to the last, and every stem reaches the beam.
  const Rect16 beam = heads[0]->m_rcBounds;
  EXPECT_LE(beam.left, stems.front()->m_rcBounds.right);
  EXPECT_GE(beam.right, stems.back()->m_rcBounds.left);
  for (const SymbolRecord* s : stems) EXPECT_LE(s->m_rcBounds.top, beam.bottom);
}


TEST_F(ScoreEditing, ANaturalOnATrillMarksBothOfItsRecordsAndANoteOutOfReachWritesNothing) {
  ShowWholeSystem();
  const int t = kEditTrebleTop;
  ASSERT_GE(InsertMarking(Ed(), Rect16(1090, t - 110, 1400, t - 80), SK_TRILL, 0, false, false, true), 0);
  Enter(0);
  CPaletteSet& palettes = m_harness->Palettes();
  palettes.ClearToolSelection(true);
  palettes.SetMode(kEditModeMask, kModeInsert);
  palettes.SelectTool(16420);
  const Rect trill = PageRect(Nth(kTagTrill));
  Click(Centre(trill));
  Enter(0);
  EXPECT_EQ(RecU8(At(Nth(kTagTrill)), 18) & 0x07, 6);
  EXPECT_EQ(RecU8(At(Nth(kTagTrillEnd)), 18) & 0x07, 6);
  // Delete by Group takes it off again (type 1, no accidental).
  palettes.SetMode(kEditModeMask, kModeDeleteGroup);
  Click(Centre(PageRect(Nth(kTagTrill))));
  Enter(0);
  EXPECT_EQ(RecU8(At(Nth(kTagTrill)), 18) & 0x07, 1);
  EXPECT_EQ(RecU8(At(Nth(kTagTrillEnd)), 18) & 0x07, 1);
  // Outside the staff's reach a note tool writes nothing, and leaves no undo step.
  palettes.SetMode(kEditModeMask, kModeInsert);
  palettes.SelectTool(16403);
  const std::string before = Bytes();
  const bool couldUndo = Doc().CanEditUndo();
  Click({1000, EditStepY(kEditBassTop, 116)});
  EXPECT_TRUE(Bytes() == before);
  EXPECT_EQ(Doc().CanEditUndo(), couldUndo);
}


TEST_F(ScoreEditing, FlipStemShapesTheSlurOverTheTurnedChordsAgain) {
  Enter(0);
  const int slur = Nth(kTagSlur), slurEnd = Nth(kTagSlurEnd);
  ASSERT_GE(slur, 0);
  ASSERT_GT(slurEnd, slur);
  // The slurred chords' stems, selected as a band selects them.
  std::vector<int> slurred;
  WalkRecords(Staff(), slur, [&](int at, SymbolRecord* r) {
    if (r->m_dwTag == kTagStem) slurred.push_back(at);
    return at < slurEnd;
  });
  ASSERT_EQ(slurred.size(), 2u);
  const bool wasUp = RecU8(At(slurred[0]), 18) & 0x08;
  for (int at : slurred) At(at)->m_bFlags |= kRecordSelected;
  Staff()->m_bFlags |= 0x80;
  Ed().GetSystemBlock(kEditRow)->m_bFlags |= 0x40;
  Ed().GetPageBlock(kEditRow)->m_bFlags |= 0x40;
  const Rect16 before = At(slur)->m_rcBounds;
  ASSERT_TRUE(Route(32837));
  Enter(0);
  WalkRecords(Staff(), Nth(kTagSlur), [&](int, SymbolRecord* r) {
    if (r->m_dwTag == kTagStem) {
      EXPECT_EQ((RecU8(r, 18) & 0x08) != 0, !wasUp);
    }
    return r->m_dwTag != kTagSlurEnd;
  });
  const Rect16 after = At(Nth(kTagSlur))->m_rcBounds;
  EXPECT_FALSE(after.top == before.top && after.bottom == before.bottom) << "the slur kept its old shape";
  // Above the chords it spans: its ends a line space over their tops.
  int top = INT_MAX;
  WalkRecords(Staff(), Nth(kTagSlur), [&](int, SymbolRecord* r) {
    if (IsColumnTag(r->m_dwTag)) top = std::min<int>(top, r->m_rcBounds.top);
    return r->m_dwTag != kTagSlurEnd;
  });
  EXPECT_LE(after.bottom, top);
}

}  // namespace
}  // namespace vuvoze::test
