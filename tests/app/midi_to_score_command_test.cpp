// View > Convert MIDI to VEZ in the program: enabled in a MIDI window, its dialog's OK makes a
// new score of the sequence, its Cancel leaves nothing behind.

#include <filesystem>
#include <fstream>
#include <vector>

#include <QComboBox>
#include <QMenu>
#include <QMenuBar>

#include "app/app.h"
#include "app/app_fixture.h"
#include "app/mainframe.h"
#include "dialogs/midi_to_vez_dlg.h"
#include "document/emf_doc.h"
#include "editor/score_drawer.h"
#include "midi/mid_doc.h"
#include "store/chord_insertion.h"
#include "store/record_stream.h"
#include "store/store.h"
#include "store/store_blocks.h"

namespace vuvoze::test {
namespace {

constexpr uint32_t kConvertMidiToVez = 32890;

class MidiToScoreCommandTest : public AppTest {
 protected:
  // The state of the command in the menus of the active window, after their update ran;
  // -1 when no menu holds it.
  int CommandEnabled() {
    for (QAction* top : Frame().menuBar()->actions()) {
      if (!top->menu()) continue;
      Frame().UpdateMenu(top->menu());
      for (QAction* a : top->menu()->actions())
        if (a->data().toUInt() == kConvertMidiToVez) return a->isEnabled() ? 1 : 0;
    }
    return -1;
  }
};

int CountStems(CEMFDoc& doc) {
  ScoreHeader* h = doc.GetEditorHeader();
  int stems = 0;
  LeaveToHeader(h, 3);
  if (GoToPart(h, 3, 0) && GoToPage(h, 3, 0) && GoToSystem(h, 3, 0) && GoToStaff(h, 3, 0))
    for (SymbolRecord* r = FirstRecord(h, 3); r; r = NextRecord(h, 3)) stems += r->m_dwTag == kTagStem;
  LeaveToHeader(h, 3);
  return stems;
}

TEST_F(MidiToScoreCommandTest, OkMakesAScoreOfTheSequenceAndCancelLeavesNothing) {
  ASSERT_TRUE(Start());
  auto* sequence = dynamic_cast<CMidDoc*>(App().OpenDocumentFile(MakeEightQuarters().string()));
  ASSERT_NE(sequence, nullptr);
  EXPECT_EQ(CommandEnabled(), 1) << "enabled in a MIDI window";

  // Cancel: no score, the sequence still open and active.
  ASSERT_TRUE(
      RouteWithDialog<CMidiToVezDlg>(kConvertMidiToVez, [](CMidiToVezDlg& d) { static_cast<QDialog&>(d).reject(); }));
  EXPECT_EQ(dynamic_cast<CEMFDoc*>(App().GetActiveDocument()), nullptr);
  EXPECT_EQ(App().GetActiveDocument(), sequence);

  // OK: a new score whose first staff holds the eight quarters; the sequence opened on its own
  // is closed (the score has its own).
  ASSERT_EQ(App().CountOpenDocuments(kMaskSequencer), 1);
  ASSERT_TRUE(
      RouteWithDialog<CMidiToVezDlg>(kConvertMidiToVez, [](CMidiToVezDlg& d) { static_cast<QDialog&>(d).accept(); }));
  auto* score = dynamic_cast<CEMFDoc*>(App().GetActiveDocument());
  ASSERT_NE(score, nullptr);
  EXPECT_EQ(App().CountOpenDocuments(kMaskSequencer), 0);
  EXPECT_EQ(CountStems(*score), 8);
  EXPECT_TRUE(score->IsModified());
  // The converted systems make room at their left for the staff names.
  ScoreHeader* h = score->GetEditorHeader();
  LeaveToHeader(h, kWalkRow);
  ASSERT_TRUE(GoToPart(h, kWalkRow, 0) && GoToPage(h, kWalkRow, 0) && GoToSystem(h, kWalkRow, 0));
  const ScoreSystem* system = GetStoreCursor(h, kWalkRow)->m_pSystem;
  const int indent = system->m_OwnList.m_nLeftIndent;
  EXPECT_GT(indent, 0);
  EXPECT_EQ(indent, MeasurePartNameWidth(*score->GetScoreEditor(), kWalkRow, nullptr));
  EXPECT_EQ(system->m_rcSystem.left, GetPageFormat(h, kWalkRow)->m_nMarginLeft + indent);
  ASSERT_TRUE(GoToStaff(h, kWalkRow, 0));
  EXPECT_EQ(GetStoreCursor(h, kWalkRow)->m_pStaff->m_rcStaff.left, system->m_rcSystem.left);
  LeaveToHeader(h, kWalkRow);
  EXPECT_NE(CommandEnabled(), 1) << "not offered in a score window";
}

// The dialog offers the maximum of voices chosen in the run's last conversion (two voices the
// first time).
TEST_F(MidiToScoreCommandTest, TheDialogOffersTheVoicesOfTheLastConversion) {
  constexpr int kVoicesList = 1140;
  ASSERT_TRUE(Start());
  const std::filesystem::path midi = MakeEightQuarters();
  std::vector<int> offered;
  for (const int chosen : {0, 2}) {
    ASSERT_NE(App().OpenDocumentFile(midi.string()), nullptr);
    ASSERT_TRUE(RouteWithDialog<CMidiToVezDlg>(kConvertMidiToVez, [&](CMidiToVezDlg& d) {
      auto* voices = qobject_cast<QComboBox*>(d.item(kVoicesList));
      ASSERT_NE(voices, nullptr);
      offered.push_back(voices->currentIndex());
      voices->setCurrentIndex(chosen);
      static_cast<QDialog&>(d).accept();
    }));
    auto* score = dynamic_cast<CEMFDoc*>(App().GetActiveDocument());
    ASSERT_NE(score, nullptr);
    score->SetModifiedFlag(false);
    score->OnCloseDocument();
  }
  EXPECT_EQ(offered, (std::vector<int>{1, 0}));
}

// The new score is named after the sequence (x.mid gives x.vez), but only while no file of that
// name exists: a plain Save must never overwrite an earlier score of the same name.
TEST_F(MidiToScoreCommandTest, TheScoreTakesTheSequencesNameUnlessAFileHoldsItAlready) {
  ASSERT_TRUE(Start());
  const std::filesystem::path midi = MakeEightQuarters();
  const std::filesystem::path vez = std::filesystem::path(midi).replace_extension(".vez");
  std::filesystem::remove(vez);
  for (const bool fileThere : {false, true}) {
    SCOPED_TRACE(fileThere ? "a file of that name exists" : "no file of that name");
    if (fileThere) std::ofstream(vez) << "the user's own score";
    auto* sequence = dynamic_cast<CMidDoc*>(App().OpenDocumentFile(midi.string()));
    ASSERT_NE(sequence, nullptr);
    ASSERT_TRUE(
        RouteWithDialog<CMidiToVezDlg>(kConvertMidiToVez, [](CMidiToVezDlg& d) { static_cast<QDialog&>(d).accept(); }));
    auto* score = dynamic_cast<CEMFDoc*>(App().GetActiveDocument());
    ASSERT_NE(score, nullptr);
    if (fileThere)
      EXPECT_EQ(score->GetPathName(), "");
    else
      EXPECT_EQ(std::filesystem::path(score->GetPathName()), vez);
    EXPECT_EQ(score->GetTitle(), vez.filename().string());
    score->SetModifiedFlag(false);
    score->OnCloseDocument();
  }
  std::ifstream in(vez);
  std::string text;
  std::getline(in, text);
  EXPECT_EQ(text, "the user's own score");
  std::filesystem::remove(vez);
}

}  // namespace
}  // namespace vuvoze::test
