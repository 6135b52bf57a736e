// Create Automatic Drum Track Pattern: the spins step within the song's measures, and Generate
// makes a style of the channel-10 notes of the chosen measures and track (placed by beat and
// thousandths of a beat), refuses an empty name or a range without drum notes, and asks
// before it replaces a style of that name.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <filesystem>
#include <vector>

#include "midi/drum_data.h"
#include "midi/mid_doc.h"
#include "midi/midi_song.h"
#include "midi/midi_track.h"
#include "piano_roll_scene.h"
#include "platform/core/resources.h"
#include "platform/core/ui_recorder.h"
#include "sequencer/drum_pattern_dlg.h"

namespace vuvoze::test {
namespace {

using Dlg = CDrumPatternDlg;
constexpr const char* kStyle = "Test Groove Made Here";

class DrumPatternDialog : public ::testing::Test {
 protected:
  // Track 1 plays on channel 10, track 2 on channel 1; drum notes in measures 0, 1, 2 and 4
  // (4/4), none in measure 3.
  DrumPatternDialog() {
    doc.NewSequence(false, false, false);
    m_nMeasure = doc.m_MeasureMap.GetMeasureLength(0);
    m_nBeat = m_nMeasure / 4;
    CMidiTrack& drums = *doc.m_Song.GetTrack(1);
    drums.m_aSlotKey[0] = uint16_t((drums.m_aSlotKey[0] & ~0x0F) | 9);
    const int other = doc.m_Song.AddTrack(true, 127, false, false);
    CMidiTrack& melody = *doc.m_Song.GetTrack(other);
    melody.m_aSlotKey[0] = uint16_t(melody.m_aSlotKey[0] & ~0x0F);
    const int32_t L = m_nMeasure, b = m_nBeat;
    InsertNote(drums, 0, 36, 0, b / 2, 100);                          // measure 0
    InsertNote(drums, 0, 36, L, L + b / 2, 100);                      // measure 1, beat 0
    InsertNote(drums, 0, 38, L + b + b / 2, L + 2 * b, 90);           // measure 1, beat 1 and a half
    InsertNote(drums, 0, 42, 2 * L + 3 * b, 2 * L + 3 * b + b / 4, 70);  // measure 2, beat 3
    InsertNote(drums, 0, 36, 4 * L, 4 * L + b, 100);                  // measure 4
    InsertNote(melody, 0, 60, L, L + b, 80);                          // measure 1, not a drum
    m_nMelody = other;
    RemoveStyle();
  }
  ~DrumPatternDialog() override { RemoveStyle(); }
  static void RemoveStyle() {
    CDrumData d;
    d.SetName(kStyle);
    std::error_code ec;
    std::filesystem::remove(d.GetFilePath(false), ec);
  }
  // Fills the dialog as a user would and presses Generate; true when the dialog closed.
  bool Generate(Dlg& dlg, const char* name, int track, int begin, int length, int style = 0) {
    dlg.Item<QLineEdit>(Dlg::IDC_NAME)->setText(name);
    auto* tracks = dlg.Item<QComboBox>(Dlg::IDC_TRACK);
    tracks->setCurrentIndex(tracks->findData(track));
    dlg.Item<QComboBox>(Dlg::IDC_STYLE)->setCurrentIndex(style);
    dlg.SetDlgItemText(Dlg::IDC_BEGIN, QString::number(begin));
    dlg.SetDlgItemText(Dlg::IDC_LENGTH, QString::number(length));
    dlg.Item<QPushButton>(IDC_OK)->click();
    return !dlg.SavedName().empty();
  }

  CMidiEnvironment env;
  CMidDoc doc{env};
  ScriptedUi ui;
  ScopedUserInterface scope{ui};
  int32_t m_nMeasure = 0, m_nBeat = 0;
  int m_nMelody = 0;
};

TEST_F(DrumPatternDialog, OffersEveryTrackThenAllAndKeepsTheRangeInsideTheSong) {
  Dlg dlg(doc);
  dlg.Create();
  auto* tracks = dlg.Item<QComboBox>(Dlg::IDC_TRACK);
  ASSERT_EQ(tracks->count(), int(doc.m_Song.m_Tracks.size()) + 1);
  EXPECT_EQ(tracks->currentData().toInt(), 127);
  EXPECT_EQ(tracks->currentText().toStdString(), LoadString(61478));
  EXPECT_EQ(dlg.Item<QComboBox>(Dlg::IDC_STYLE)->count(), kDrumStyleCount);
  EXPECT_EQ(dlg.Item<QComboBox>(Dlg::IDC_STYLE)->currentIndex(), 0);

  const int measures = dlg.SongMeasures();
  ASSERT_GE(measures, 4);
  auto* begin = dlg.Item<QSpinBox>(Dlg::IDC_BEGIN_SPIN);
  auto* length = dlg.Item<QSpinBox>(Dlg::IDC_LENGTH_SPIN);
  EXPECT_EQ(dlg.GetDlgItemText(Dlg::IDC_BEGIN), "1");
  EXPECT_EQ(dlg.GetDlgItemText(Dlg::IDC_LENGTH), "1");
  EXPECT_EQ(begin->maximum(), measures);
  EXPECT_EQ(length->maximum(), measures);
  // The spins step within the song: the length's up to the measures left from the first.
  begin->setValue(measures - 1);
  EXPECT_EQ(dlg.GetDlgItemText(Dlg::IDC_BEGIN), QString::number(measures - 1));
  EXPECT_EQ(length->maximum(), 2);
  length->setValue(2);
  EXPECT_EQ(dlg.GetDlgItemText(Dlg::IDC_LENGTH), "2");
  begin->setValue(measures + 5);
  EXPECT_EQ(begin->value(), measures);
  EXPECT_EQ(length->maximum(), 1);
  // A length typed past the end stays as typed: Generate refuses it with the range.
  dlg.SetDlgItemText(Dlg::IDC_LENGTH, "7");
  EXPECT_EQ(dlg.GetDlgItemText(Dlg::IDC_LENGTH), "7");
}

TEST_F(DrumPatternDialog, GenerateSavesTheDrumNotesOfTheChosenMeasures) {
  struct Case {
    const char* what;
    int track;  // -1: the melody track
    int begin, length;
    bool saved;
    uint32_t message;  // string shown, 0 for none
  };
  const Case cases[] = {
      {"no name", 127, 2, 2, false, 61467},
      {"the melody's track holds no drum note", -1, 2, 2, false, 61469},
      {"a measure without drum notes", 1, 4, 1, false, 61469},
      {"all tracks, measures 2 and 3", 127, 2, 2, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ui.Clear();
    Dlg dlg(doc);
    dlg.Create();
    const int track = c.track < 0 ? m_nMelody : c.track;
    EXPECT_EQ(Generate(dlg, c.message == 61467 ? "" : kStyle, track, c.begin, c.length, 5), c.saved);
    ASSERT_EQ(ui.Texts().size(), 1u);
    if (c.message)
      EXPECT_EQ(ui.Texts()[0], LoadString(c.message));
    else
      EXPECT_EQ(ui.Texts()[0].rfind("The drum style " + std::string(kStyle) + " was saved as", 0), 0u) << "said";
    CDrumData style;
    style.SetName(kStyle);
    EXPECT_EQ(style.UserFileExists(), c.saved);
  }

  CDrumData style;
  style.SetName(kStyle);
  ASSERT_TRUE(style.Load(true));
  EXPECT_EQ(style.m_nStyle, 5);
  EXPECT_EQ(style.m_nBeats, 4);
  EXPECT_EQ(style.m_nMeasures, 2);
  // measure, beat, thousandths, key, duration in thousandths, velocity
  const std::vector<DrumPatternEvent> expected = {
      {0, 0, 0, 36, 500, 100}, {0, 1, 500, 38, 500, 90}, {1, 3, 0, 42, 250, 70}};
  EXPECT_EQ(std::vector<DrumPatternEvent>(style.m_Events.begin(), style.m_Events.end()), expected);
}

TEST_F(DrumPatternDialog, AStyleOfTheSameNameIsReplacedOnlyWhenTheUserSaysSo) {
  {
    Dlg dlg(doc);
    dlg.Create();
    ASSERT_TRUE(Generate(dlg, kStyle, 1, 2, 1));
  }
  const auto events = [] {
    CDrumData style;
    style.SetName(kStyle);
    EXPECT_TRUE(style.Load(true));
    return style.m_Events.size();
  };
  ASSERT_EQ(events(), 2u);
  for (int answer : {kIdNo, kIdYes}) {
    SCOPED_TRACE(answer);
    ui.Clear();
    ui.Answer(answer);
    Dlg dlg(doc);
    dlg.Create();
    EXPECT_EQ(Generate(dlg, kStyle, 1, 2, 2), answer == kIdYes);
    ASSERT_EQ(ui.Texts().size(), answer == kIdYes ? 2u : 1u) << "a replaced style says where it went";
    EXPECT_EQ(ui.Texts()[0], LoadString(61468));
    EXPECT_EQ(events(), answer == kIdYes ? 3u : 2u);
  }
}

}  // namespace
}  // namespace vuvoze::test
