// The graphical controllers over the staves of a score window: Playback > Graphical Controller
// puts a velocity pane over every staff (a tempo pane over each system's first staff), a
// stroke across a velocity pane writes the notes of its staff and the sequence made of them
// as one undo step, and Undo gives the old velocities back to the score, the sequence and
// the panes.

#include <QApplication>

#include "app/app_fixture.h"
#include "app/mainframe.h"
#include "convert/score_midi_api.h"
#include "convert/smf_notes.h"
#include "document/emf_doc.h"
#include "document/score_context.h"
#include "editor/score_editor.h"
#include "midi/mid_doc.h"
#include "midi/midi_song.h"
#include "sequencer/staff_panes.h"
#include "store/store.h"
#include "view/emf_view.h"

namespace vuvoze::test {
namespace {

constexpr uint32_t ID_CONTROLLER_VELOCITY = 32988, ID_CONTROLLER_TEMPO = 32989, ID_EDIT_UNDO = 57643;
constexpr int kControllerByte = 104;

class StaffPanes : public AppTest {
 protected:
  CEMFDoc* OpenScore(const std::string& text) {
    return dynamic_cast<CEMFDoc*>(App().OpenDocumentFile(PieceScoreFile(text, "panes.vez").string()));
  }
  CEMFView* View() { return dynamic_cast<CEMFView*>(Frame().GetActiveView()); }
  // The view painted as it is shown; its panes, left to right and top to bottom.
  QList<CGrCtStaffPane*> PaintedPanes() {
    View()->repaint();
    QApplication::processEvents();
    QList<CGrCtStaffPane*> panes;
    // (The panes have no meta-object of their own: findChildren would give every widget.)
    for (QWidget* w : View()->findChildren<QWidget*>())
      if (auto* p = dynamic_cast<CGrCtStaffPane*>(w); p && p->isVisible()) panes.push_back(p);
    std::sort(panes.begin(), panes.end(), [](auto* a, auto* b) { return a->y() < b->y(); });
    return panes;
  }
  // Velocities of the score's sequence, by key.
  std::map<int, int> SequenceVelocities(CEMFDoc& score) {
    CMidDoc* seq = ScoreMidi().GetScoreMidDoc(score.GetScoreStore(), score.GetEditorHeader(), true);
    EXPECT_NE(seq, nullptr);
    std::map<int, int> out;
    if (!seq) return out;
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(seq->m_Song.WriteMidiData(kWriteFormat1, bytes));
    for (const SmfNote& n : NotesOf(ReadSmf(bytes), 96)) out[n.key] = n.velocity;
    return out;
  }
};

TEST_F(StaffPanes, AStrokeAcrossAVelocityPaneWritesItsStaffAndUndoGivesTheOldVelocitiesBack) {
  ASSERT_TRUE(Start());
  CEMFDoc* score = OpenScore(
      "staff treble time=4/4\nv1: c'4 d'4 e'4 f'4\nstaff bass time=4/4\nv1: c4 d4 e4 f4\n");
  ASSERT_NE(score, nullptr);
  ASSERT_NE(View(), nullptr);
  EXPECT_TRUE(PaintedPanes().isEmpty()) << "no panes while the controllers are invisible";
  const std::map<int, int> before = SequenceVelocities(*score);
  ASSERT_EQ(before.size(), 8u);

  ASSERT_TRUE(Frame().route(ID_CONTROLLER_VELOCITY));
  EXPECT_EQ(View()->ViewSettings()[kControllerByte], 0x13) << "velocity in line view";
  QList<CGrCtStaffPane*> panes = PaintedPanes();
  ASSERT_EQ(panes.size(), 2) << "one velocity pane per staff";
  for (CGrCtStaffPane* p : panes) {
    EXPECT_EQ(p->m_nKind, kPanesVelocity);
    EXPECT_EQ(p->Points().GetSize(), 4) << "a bar per note";
    EXPECT_GT(p->width(), 4 * p->height() / 3) << "a pane lies along its staff";
  }
  EXPECT_LT(panes[0]->geometry().center().y(), panes[1]->geometry().center().y()) << "each over its own staff";
  EXPECT_EQ(panes[0]->Points().GetPoint(0).value, before.at(60));

  // A level stroke near 30 across the bass staff's pane.
  CGrCtStaffPane& bass = *panes[1];
  int px, py;
  ASSERT_TRUE(bass.ValueToPixel(0, 30, &px, &py));
  double x;
  int32_t drawn;
  ASSERT_TRUE(bass.PixelToValue(px, py, &x, &drawn));
  EXPECT_NEAR(drawn, 30, 2);
  ASSERT_TRUE(bass.BeginStroke(QPoint(0, py)));
  bass.ContinueStroke(QPoint(bass.width() / 2, py));
  bass.EndStroke(QPoint(bass.width() - 1, py));
  std::map<int, int> after = SequenceVelocities(*score);
  for (int key : {48, 50, 52, 53}) EXPECT_EQ(after.at(key), drawn) << key;
  for (int key : {60, 62, 64, 65}) EXPECT_EQ(after.at(key), before.at(key)) << "the treble staff keeps " << key;
  EXPECT_TRUE(score->IsModified());

  ASSERT_TRUE(Frame().route(ID_EDIT_UNDO));
  EXPECT_EQ(SequenceVelocities(*score), before);
  panes = PaintedPanes();
  ASSERT_EQ(panes.size(), 2);
  EXPECT_EQ(panes[1]->Points().GetPoint(0).value, before.at(48)) << "the pane shows the score again";

  // The tempo kind: one pane per system, over its first staff.
  ASSERT_TRUE(Frame().route(ID_CONTROLLER_TEMPO));
  panes = PaintedPanes();
  ASSERT_EQ(panes.size(), 1);
  EXPECT_EQ(panes[0]->m_nKind, kPanesTempo);
  Stop();
}

// Behind the staves (the Background display) each staff's velocities are drawn as grey bars
// on the view itself: no pane windows, and nothing of that grey while the display is off.
TEST_F(StaffPanes, TheBackgroundDisplayDrawsEachStaffsVelocitiesBehindIt) {
  ASSERT_TRUE(Start());
  CEMFDoc* score = OpenScore("staff treble time=4/4\nv1: c'4 d'4 e'4 f'4\nstaff bass time=4/4\nv1: c4 d4 e4 f4\n");
  ASSERT_NE(score, nullptr);
  auto graphPixels = [&] {
    const QImage picture = View()->grab(View()->ClientRect()).toImage().convertToFormat(QImage::Format_RGB32);
    int n = 0;
    for (int y = 0; y < picture.height(); ++y)
      for (int x = 0; x < picture.width(); ++x) n += picture.pixel(x, y) == qRgb(0xE6, 0xE6, 0xE6);
    return n;
  };
  // (A few pixels of the page may happen to have that grey.)
  const int off = graphPixels();
  View()->ViewSettings()[kControllerByte] = 0x11;
  View()->update();
  EXPECT_GT(graphPixels(), off + 8 * 4) << "eight bars at least a few pixels each";
  EXPECT_TRUE(PaintedPanes().isEmpty()) << "no windows behind the staves";
  View()->ViewSettings()[kControllerByte] = 0x10;
  EXPECT_EQ(graphPixels(), off);
  Stop();
}

}  // namespace
}  // namespace vuvoze::test
