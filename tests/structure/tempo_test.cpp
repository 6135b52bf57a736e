// The Tempo and Starting Measure dialogs, and the score's tempo and measure numbering as the
// score document's commands change them.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSlider>
#include <cstring>
#include <filesystem>
#include <functional>

#include "common/test_env.h"
#include "dialogs/tempo_dlg.h"
#include "document/emf_doc.h"
#include "document/vez_test.h"
#include "editor/music_font.h"
#include "platform/core/files.h"
#include "store/store.h"
#include "store/tempo_marks.h"
#include "store/vez_doc_settings.h"
#include "structure/new_document.h"
#include "structure/new_score_fixture.h"

namespace vuvoze::test {
namespace {

namespace fs = std::filesystem;

constexpr int kEdit = 1152, kSlider = 1169, kBaseNote = 1136, kVisibility = 1040;
constexpr uint16_t kBaseNoteValues[] = {5, 4, 260, 3};  // the list's items: eighth, quarter, dotted quarter, half

class TempoDialogTest : public ::testing::Test {
 protected:
  ScriptedUi ui;
  ScopedUserInterface scope{ui};
};

TEST_F(TempoDialogTest, ChangingTheBaseNoteKeepsTheSpeedWithinTheRange) {
  struct Case {
    uint16_t from;
    int beats;
    int toItem;  // eighth, quarter, dotted quarter, half
    int shown;
  };
  const Case cases[] = {
      {4, 120, 0, 200},  // 240 eighths a minute, held at 200
      {260, 60, 1, 90},  // dotted quarter 60 is quarter 90
      {4, 90, 2, 60},    //
      {4, 120, 3, 60},   // half notes
      {3, 30, 0, 120},   // a slow half in eighths
      {5, 60, 3, 30},    // 15 halves a minute, held at 30
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " at " << c.beats << " to item " << c.toItem);
    TempoData t{c.from, c.beats, 1};
    CTempoDlg dlg(t);
    dlg.Item<QComboBox>(kBaseNote)->setCurrentIndex(c.toItem);
    dlg.OnBaseNoteChanged(c.toItem);
    EXPECT_EQ(dlg.GetDlgItemText(kEdit).toInt(), c.shown);
    EXPECT_EQ(t.m_nBeats, c.shown) << "the record keeps what the edit shows";
    // A speed the new beat cannot show in the range is said, not held silently.
    const int exact = int((c.beats * int(NoteValueToTicks(c.from)) * 2 / int(NoteValueToTicks(kBaseNoteValues[c.toItem])) + 1) / 2);
    if (exact == c.shown)
      EXPECT_EQ(dlg.RangeNote(), "");
    else
      EXPECT_NE(dlg.RangeNote().toStdString().find("= " + std::to_string(exact) + " lies beyond the 30 to 200"),
                std::string::npos)
          << dlg.RangeNote().toStdString();
  }
}

// The note that appears under the edit makes the open dialog grow: the preview keeps its
// height and the slider stays below it.
TEST_F(TempoDialogTest, TheOpenDialogGrowsToHoldTheRangeNote) {
  TempoData t{4, 120, 1};
  CTempoDlg dlg(t);
  dlg.show();
  QWidget* preview = dlg.item(1088);
  const int height = preview->height();
  dlg.Item<QComboBox>(kBaseNote)->setCurrentIndex(0);
  dlg.OnBaseNoteChanged(0);
  ASSERT_FALSE(dlg.RangeNote().isEmpty());
  EXPECT_GE(preview->height(), height);
  EXPECT_GE(dlg.item(kSlider)->geometry().top(), preview->geometry().bottom());
}

TEST_F(TempoDialogTest, TheSliderAndTheEditFollowEachOther) {
  TempoData t{4, 120, 1};
  CTempoDlg dlg(t);
  auto* slider = dlg.Item<QSlider>(kSlider);
  EXPECT_EQ(slider->value(), 12);
  slider->setValue(7);
  EXPECT_EQ(dlg.GetDlgItemText(kEdit), "70");
  struct Case {
    const char* typed;
    int slider, beats;
  };
  const Case cases[] = {{"74", 7, 74}, {"75", 8, 75}, {"250", 20, 200}, {"5", 3, 30}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    dlg.SetDlgItemText(kEdit, c.typed);
    EXPECT_EQ(slider->value(), c.slider);
    EXPECT_EQ(t.m_nBeats, c.beats);
    EXPECT_EQ(dlg.GetDlgItemText(kEdit), c.typed) << "the slider does not rewrite what was typed";
  }
}

TEST_F(TempoDialogTest, OpeningValuesAndVisibility) {
  // A beat value the list does not hold opens on "quarter"; empty values become quarter = 120.
  TempoData odd{6, 80, 1};
  CTempoDlg a(odd);
  EXPECT_EQ(a.Item<QComboBox>(kBaseNote)->currentIndex(), 1);
  TempoData empty{0, 0, 0};
  CTempoDlg b(empty);
  EXPECT_EQ(b.GetDlgItemText(kEdit), "120");
  EXPECT_FALSE(b.Item<QCheckBox>(kVisibility)->isChecked());
  EXPECT_TRUE(b.PreviewGreyed());

  // Always shown: checked, disabled, drawn in the text colour, and OK keeps -1.
  TempoData always{4, 100, -1};
  CTempoDlg c(always);
  EXPECT_TRUE(c.Item<QCheckBox>(kVisibility)->isChecked());
  EXPECT_FALSE(c.Item<QCheckBox>(kVisibility)->isEnabled());
  EXPECT_FALSE(c.PreviewGreyed());
  c.Item<QPushButton>(IDC_OK)->click();
  EXPECT_EQ(c.result(), IDC_OK);
  EXPECT_EQ(always.m_nVisibility, -1);

  // The box decides otherwise; OK takes the list's note and the edit's beats.
  TempoData shown{4, 100, 1};
  CTempoDlg d(shown);
  d.Item<QCheckBox>(kVisibility)->click();
  EXPECT_TRUE(d.PreviewGreyed());
  d.Item<QComboBox>(kBaseNote)->setCurrentIndex(3);
  d.SetDlgItemText(kEdit, "66");
  d.Item<QPushButton>(IDC_OK)->click();
  EXPECT_EQ(shown.m_nVisibility, 0);
  EXPECT_EQ(shown.m_nNoteValue, 3);
  EXPECT_EQ(shown.m_nBeats, 66);

  // The preview draws the mark.
  ASSERT_FALSE(LoadMusicFont().isEmpty()) << "the music font is fetched by scripts/setup";
  const QImage picture = d.item(1088)->grab().toImage();
  const QRgb paper = picture.pixel(0, 0);
  int inked = 0;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) inked += picture.pixel(x, y) != paper;
  EXPECT_GT(inked, 20);
}

// The value exchange of the tempo edit and the metronome box, both ways.
TEST_F(TempoDialogTest, TheTempoValueExchangeHoldsTheRangeUnsigned) {
  struct Case {
    const char* typed;
    int stored;
  };
  // A negative entry is a large one kept in 16 bits, so it stores the top of the range.
  const Case cases[] = {{"120", 120}, {"250", 200}, {"12", 30}, {"-5", 200}, {"30", 30},
                        {"200", 200}, {"70000", 200}, {"abc", 30}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    TempoData t{4, 100, 1};
    CTempoDlg dlg(t);
    dlg.SetDlgItemText(kEdit, c.typed);  // the edit's change stores at once
    EXPECT_EQ(t.m_nBeats, c.stored);
    EXPECT_EQ(dlg.GetDlgItemText(kEdit), c.typed) << "storing leaves the typing alone";
    EXPECT_EQ(dlg.ExchangeTempoValue(false), 1);
    EXPECT_EQ(dlg.GetDlgItemText(kEdit).toInt(), c.stored) << "loading shows the marking's value";
  }
}

TEST_F(TempoDialogTest, TheMetronomeVisibilityExchange) {
  struct Case {
    const char* what;
    int visibility;
    bool click;  // the user clicks the box before storing
    bool checked, enabled;
    int stored;
  };
  const Case cases[] = {
      {"shown", 1, false, true, true, 1},
      {"hidden", 0, false, false, true, 0},
      {"shown, then unticked", 1, true, false, true, 0},
      {"hidden, then ticked", 0, true, true, true, 1},
      {"undecided: checked and disabled, stays undecided", -1, false, true, false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempoData t{4, 100, c.visibility};
    CTempoDlg dlg(t);
    auto* box = dlg.Item<QCheckBox>(kVisibility);
    if (c.click) box->click();
    EXPECT_EQ(dlg.ExchangeMetronomeVisibility(true), 1);
    EXPECT_EQ(box->isChecked(), c.checked);
    EXPECT_EQ(box->isEnabled(), c.enabled);
    EXPECT_EQ(t.m_nVisibility, c.stored);
    // Loading puts the box back to the marking's value.
    t.m_nVisibility = c.stored == 1 ? 0 : c.stored == 0 ? 1 : -1;
    dlg.ExchangeMetronomeVisibility(false);
    EXPECT_EQ(box->isChecked(), t.m_nVisibility != 0);
  }
}

// OK refuses a tempo typed outside 30 to 200 with the field and the range, as Starting Measure
// does, instead of taking its nearest end; a tempo beyond the range opens as it is and says so.
TEST_F(TempoDialogTest, OkRefusesATempoOutsideTheRangeAndTheDialogOpensAtTheTruth) {
  TempoData fast{5, 240, 1};  // quarter = 120 written in eighths
  CTempoDlg opened(fast);
  EXPECT_EQ(opened.GetDlgItemText(kEdit), "240");
  EXPECT_EQ(opened.Item<QSlider>(kSlider)->value(), 20);
  EXPECT_EQ(opened.RangeNote(), "Eighth = 240 lies beyond the 30 to 200 that Tempo value takes: OK keeps it as it is.");
  // Typed away and back, it is still the tempo the score has.
  opened.SetDlgItemText(kEdit, "150");
  EXPECT_EQ(opened.RangeNote(), "");
  opened.SetDlgItemText(kEdit, "240");
  EXPECT_EQ(fast.m_nBeats, 240);
  opened.Item<QPushButton>(IDC_OK)->click();
  EXPECT_EQ(opened.result(), IDC_OK);
  EXPECT_TRUE(ui.Messages().empty());
  EXPECT_EQ(fast.m_nBeats, 240);
  EXPECT_EQ(fast.m_nNoteValue, 5);

  struct Case {
    const char* typed;
    int taken;  // 0: refused
  };
  const Case cases[] = {{"99999", 0}, {"201", 0}, {"29", 0}, {"-5", 0}, {"abc", 0}, {"200", 200}, {"30", 30}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    TempoData t{4, 100, 1};
    CTempoDlg dlg(t);
    ui.Clear();
    dlg.SetDlgItemText(kEdit, c.typed);
    dlg.Item<QPushButton>(IDC_OK)->click();
    if (c.taken) {
      EXPECT_EQ(dlg.result(), IDC_OK);
      EXPECT_EQ(t.m_nBeats, c.taken);
      EXPECT_TRUE(ui.Messages().empty());
    } else {
      EXPECT_EQ(dlg.result(), 0) << "the dialog stays";
      ASSERT_EQ(ui.Messages().size(), 1u);
      EXPECT_EQ(ui.Messages()[0].text, "Tempo value: please enter an integer between 30 and 200.");
      EXPECT_TRUE(dlg.item(kEdit)->hasFocus() || !dlg.isVisible());
    }
  }
}

TEST_F(TempoDialogTest, TheStartingMeasureIsCheckedWithTheDesignedMessage) {
  CStartingMeasureDlg dlg(1);
  EXPECT_EQ(dlg.GetDlgItemText(kEdit), "1");
  dlg.SetDlgItemText(kEdit, "10001");
  dlg.Item<QPushButton>(IDC_OK)->click();
  EXPECT_EQ(dlg.result(), 0);
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_EQ(ui.Messages()[0].text, "Starting measure: please enter an integer between -10000 and 10000.");
  dlg.SetDlgItemText(kEdit, "-10000");
  dlg.Item<QPushButton>(IDC_OK)->click();
  EXPECT_EQ(dlg.result(), IDC_OK);
  EXPECT_EQ(dlg.m_nStart, -10000);
}

// The score's commands, answered by scripted dialogs.
class ScriptedSettings : public IScoreDialogs {
 public:
  ScriptedSettings() : m_previous(SetScoreDialogs(this)) {}
  ~ScriptedSettings() override { SetScoreDialogs(m_previous); }
  bool RunNewDocument(NewDocumentData& d) override {
    InitNewDocumentData(d, true);
    return true;
  }
  bool RunTempo(TempoData& d) override {
    given = d;
    if (runTempo) return runTempo(d);
    if (!ok) return false;
    d = answer;
    return true;
  }
  bool RunStartingMeasure(int& start) override {
    givenStart = start;
    start = startAnswer;
    return ok;
  }
  TempoData given, answer;
  std::function<bool(TempoData&)> runTempo;  // set: answers in place of `answer`
  int givenStart = 0, startAnswer = 1;
  bool ok = true;

 private:
  IScoreDialogs* m_previous;
};

class ScoreSettingsTest : public VezTest {
 protected:
  void SetUp() override {
    VezTest::SetUp();
    std::memcpy(GetVezDocSettings(), DefaultVezDocSettings(), kVezDocSettingsBytes);
    ASSERT_TRUE(doc.OnNewDocument());
    h = doc.GetEditorHeader();
    doc.SetModifiedFlag(false);
  }
  void TearDown() override {
    doc.DeleteContents();
    VezTest::TearDown();
  }
  std::string Saved(const std::string& name) { return SavedBytes(doc, "settings", name); }
  ScriptedSettings dialogs;
  InstalledUndoFiles undoFiles;
  CEMFDoc doc;
  ScoreHeader* h = nullptr;
};

TEST_F(ScoreSettingsTest, TempoShownHiddenAndCancelled) {
  // Cancel changes nothing: the file saved afterwards is the same.
  const std::string before = Saved("before.vez");
  dialogs.ok = false;
  EXPECT_FALSE(doc.OnTempo());
  EXPECT_EQ(dialogs.given.m_nBeats, 120);
  EXPECT_EQ(dialogs.given.m_nNoteValue, 4);
  EXPECT_EQ(dialogs.given.m_nVisibility, 1);
  EXPECT_FALSE(doc.IsModified());
  EXPECT_EQ(Saved("after.vez"), before);

  // Shown: 60 dotted quarters are 90 quarters, stored with the dotted quarter as its beat.
  dialogs.ok = true;
  dialogs.answer = {260, 60, 1};
  ASSERT_TRUE(doc.OnTempo());
  h = doc.GetEditorHeader();
  EXPECT_EQ(h->m_nTempo, 90);
  EXPECT_EQ(h->m_nTempoNote, 260);
  EXPECT_EQ(midi.Count("SetScoreMidiTempo 90"), 1) << "the sequence plays it in quarters";
  EXPECT_TRUE(doc.IsModified());
  // The shown mark laid the score out again as one undo step.
  ScoreHeader* back = h;
  ASSERT_EQ(UndoStep(doc.GetScoreStore(), &back), kUndoHeaderVersion);
  EXPECT_EQ(back->m_nTempo, 120);
  ASSERT_EQ(RedoStep(doc.GetScoreStore(), &back), kUndoHeaderVersion);
  EXPECT_EQ(back, h);
  EXPECT_EQ(h->m_nTempo, 90);
  doc.GetScoreEditor()->m_pHeader = h;

  // The next run shows it again in its own beat.
  dialogs.answer = {4, 100, 0};
  ASSERT_TRUE(doc.OnTempo());
  EXPECT_EQ(dialogs.given.m_nBeats, 60);
  EXPECT_EQ(dialogs.given.m_nNoteValue, 260);
  // Hidden: stored negative, in the same version (no lay-out).
  EXPECT_EQ(doc.GetEditorHeader(), h);
  EXPECT_EQ(h->m_nTempo, -100);
  EXPECT_EQ(midi.Count("SetScoreMidiTempo 100"), 1) << "a hidden mark still sets the tempo played";

  // A hidden tempo opens with the box cleared and its positive value; handed back as it was,
  // it changes nothing.
  doc.SetModifiedFlag(false);
  EXPECT_FALSE(doc.OnTempo());
  EXPECT_FALSE(doc.IsModified());
  EXPECT_EQ(dialogs.given.m_nVisibility, 0);
  EXPECT_EQ(dialogs.given.m_nBeats, 100);
}

// Edit > Tempo opened and OK'd untouched leaves the score's tempo as it was, for every beat
// note and for tempos at and beyond the ends of the dialog's range; the dialog shows the
// score's tempo as it is and says when it lies beyond the range.
TEST_F(ScoreSettingsTest, TempoOpenedAndConfirmedUntouchedChangesNothing) {
  ScriptedUi ui;
  ScopedUserInterface scope{ui};
  struct Case {
    int quarter;       // the score's quarter tempo (negative: the mark is hidden)
    uint16_t note;     // its beat note
    const char* shown; // what the tempo value shows
  };
  const Case cases[] = {
      {120, 5, "240"},  // 6/8 at quarter = 120: eighth = 240
      {100, 5, "200"},  {99, 5, "198"},  {-120, 5, "240"}, {30, 5, "60"},
      {120, 4, "120"},  {30, 4, "30"},   {200, 4, "200"},  {250, 4, "250"}, {20, 4, "20"},
      {100, 260, "67"}, {90, 260, "60"}, {300, 260, "200"}, {301, 260, "201"}, {40, 260, "27"}, {-100, 260, "67"},
      {120, 3, "60"},   {50, 3, "25"},   {400, 3, "200"},  {450, 3, "225"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.quarter << " in note " << c.note);
    h = doc.GetEditorHeader();
    h->m_nTempo = int16_t(c.quarter);
    h->m_nTempoNote = int16_t(c.note);
    doc.SetModifiedFlag(false);
    const size_t played = midi.calls.size();
    QString shown, note;
    dialogs.runTempo = [&](TempoData& d) {
      CTempoDlg dlg(d);
      shown = dlg.GetDlgItemText(kEdit);
      note = dlg.RangeNote();
      dlg.Item<QPushButton>(IDC_OK)->click();
      return dlg.result() == IDC_OK;
    };
    doc.OnTempo();
    EXPECT_EQ(shown, c.shown);
    const int beats = shown.toInt();
    EXPECT_EQ(note.isEmpty(), beats >= 30 && beats <= 200) << note.toStdString();
    EXPECT_TRUE(ui.Messages().empty()) << "nothing is refused";
    ui.Clear();
    h = doc.GetEditorHeader();
    EXPECT_EQ(h->m_nTempo, c.quarter);
    EXPECT_EQ(h->m_nTempoNote, c.note);
    EXPECT_FALSE(doc.IsModified());
    for (size_t i = played; i < midi.calls.size(); ++i)
      EXPECT_NE(midi.calls[i].rfind("SetScoreMidiTempo", 0), 0u) << "the sequence plays on at its tempo";
  }

  // Only the box changed: the same quarter tempo, now hidden (not rounded through 67).
  h->m_nTempo = 100;
  h->m_nTempoNote = 260;
  dialogs.runTempo = [&](TempoData& d) {
    CTempoDlg dlg(d);
    dlg.Item<QCheckBox>(kVisibility)->click();
    dlg.Item<QPushButton>(IDC_OK)->click();
    return dlg.result() == IDC_OK;
  };
  ASSERT_TRUE(doc.OnTempo());
  EXPECT_EQ(doc.GetEditorHeader()->m_nTempo, -100);
}

TEST_F(ScoreSettingsTest, StartingMeasureAndNumberingTheFirstMeasure) {
  // A new score starts at measure 1.
  dialogs.startAnswer = 5;
  ASSERT_TRUE(doc.OnStartingMeasure());
  EXPECT_EQ(dialogs.givenStart, 1);
  EXPECT_EQ(h->m_nMeasureOffset, 4);
  EXPECT_TRUE(doc.IsModified());
  EXPECT_TRUE(doc.IsFirstMeasureNumbered());

  // Off: an upbeat; on again: numbering starts at 1.
  doc.OnNumberFirstMeasure();
  EXPECT_EQ(h->m_nMeasureOffset, -1);
  EXPECT_FALSE(doc.IsFirstMeasureNumbered());
  doc.OnNumberFirstMeasure();
  EXPECT_EQ(h->m_nMeasureOffset, 0);

  // Starting measure 0 is stored as -1; a cancelled dialog leaves the offset.
  dialogs.startAnswer = 0;
  ASSERT_TRUE(doc.OnStartingMeasure());
  EXPECT_EQ(h->m_nMeasureOffset, -1);
  dialogs.ok = false;
  dialogs.startAnswer = 40;
  EXPECT_FALSE(doc.OnStartingMeasure());
  EXPECT_EQ(h->m_nMeasureOffset, -1);
}

}  // namespace
}  // namespace vuvoze::test
