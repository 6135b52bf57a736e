// The Program Change dialog: each voice keeps the program chosen for it while the dialog is
// open (or not, when voice and program are independent), the time spin keeps to the grid and
// the song, and OK refuses a time that is not one.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <vector>

#include "midi/mid_doc.h"
#include "sequencer/program_change_dlg.h"

namespace vuvoze::test {
namespace {

using Dlg = CProgramChangeDlg;

// Format 1, 96 ticks a quarter: a tempo track, then a track whose first channel starts with
// program 5 and its second with program 40, each playing four quarters.
std::vector<uint8_t> TwoVoices() {
  std::vector<uint8_t> notes = {0x00, 0xC0, 5, 0x00, 0xC1, 40};
  for (int i = 0; i < 4; ++i) {
    std::vector<uint8_t> quarter = {0x00, 0x90, 60, 100, 0x00, 0x91, 48, 100, 0x60, 0x80, 60, 0, 0x00, 0x81, 48, 0};
    notes.insert(notes.end(), quarter.begin(), quarter.end());
  }
  notes.insert(notes.end(), {0x00, 0xFF, 0x2F, 0x00});
  std::vector<uint8_t> tempo = {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0xFF, 0x2F, 0x00};
  std::vector<uint8_t> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 2, 0, 96};
  for (const auto* track : {&tempo, &notes}) {
    file.insert(file.end(), {'M', 'T', 'r', 'k', 0, 0, uint8_t(track->size() >> 8), uint8_t(track->size())});
    file.insert(file.end(), track->begin(), track->end());
  }
  return file;
}

class ProgramChangeDialog : public ::testing::Test {
 protected:
  ProgramChangeDialog() {
    EXPECT_TRUE(m_doc.m_Song.ReadMidiData(TwoVoices(), "two.mid"));
    m_doc.RebuildMeasureMap();
  }
  static void Choose(Dlg& dlg, int id, int index) {
    dlg.Item<QComboBox>(id)->setCurrentIndex(index);
    if (id == Dlg::IDC_VOICE)
      dlg.OnVoiceChanged();
    else
      dlg.OnProgramChanged();
  }
  static int Program(const Dlg& dlg) { return dlg.Item<QComboBox>(Dlg::IDC_PROGRAM)->currentIndex(); }
  int32_t Time(const Dlg& dlg) { return m_doc.ParseTime(dlg.GetDlgItemText(Dlg::IDC_TIME).toStdString()); }

  CMidDoc m_doc;
};

TEST_F(ProgramChangeDialog, EachVoiceKeepsTheProgramChosenForItUnlessIndependent) {
  Dlg dlg(m_doc, {1, 1, 0, 0});
  dlg.Create();
  EXPECT_EQ(dlg.Item<QComboBox>(Dlg::IDC_PROGRAM)->count(), 128);
  EXPECT_EQ(dlg.Item<QComboBox>(Dlg::IDC_VOICE)->currentIndex(), 0);
  EXPECT_EQ(Program(dlg), 0) << "the caller's program for the asked voice";
  Choose(dlg, Dlg::IDC_VOICE, 1);
  EXPECT_EQ(Program(dlg), 40) << "the second voice's program in the track";
  Choose(dlg, Dlg::IDC_PROGRAM, 12);
  Choose(dlg, Dlg::IDC_VOICE, 0);
  EXPECT_EQ(Program(dlg), 0);
  Choose(dlg, Dlg::IDC_VOICE, 1);
  EXPECT_EQ(Program(dlg), 12) << "a chosen program is remembered for its voice";

  // Independent: the program stays when the voice changes.
  dlg.SetIndependent(true);
  Choose(dlg, Dlg::IDC_VOICE, 0);
  EXPECT_EQ(Program(dlg), 12);
  dlg.Item<QPushButton>(IDC_OK)->click();
  EXPECT_EQ(dlg.result(), IDC_OK);
  EXPECT_EQ(dlg.Values().nTrack, 1);
  EXPECT_EQ(dlg.Values().nSlot, 1);
  EXPECT_EQ(dlg.Values().nProgram, 12);
  EXPECT_EQ(dlg.Values().nTime, 0);
}

TEST_F(ProgramChangeDialog, TheTimeKeepsToTheGridAndTheSong) {
  const int32_t snap = m_doc.GetSnapTicks();
  const int32_t end = m_doc.m_Song.GetEndTime();
  ASSERT_GT(snap, 0);
  ASSERT_GT(end, 2 * snap);
  Dlg dlg(m_doc, {1, 2, 0, 40});
  dlg.Create();
  EXPECT_EQ(Time(dlg), 0);
  struct Step {
    int steps;
    int32_t time;
  };
  const Step spins[] = {{1, snap}, {1, 2 * snap}, {-1, snap}, {-1, 0}, {-1, 0}};
  for (const Step& s : spins) {
    dlg.OnTimeSpin(s.steps);
    EXPECT_EQ(Time(dlg), s.time) << s.steps;
  }
  // A time off the grid goes up to the next grid point; the end of the song holds.
  dlg.SetDlgItemText(Dlg::IDC_TIME, QString::fromStdString(m_doc.FormatTime(snap + 1)));
  dlg.OnTimeSpin(-1);
  EXPECT_EQ(Time(dlg), snap);
  dlg.SetDlgItemText(Dlg::IDC_TIME, QString::fromStdString(m_doc.FormatTime(end)));
  dlg.OnTimeSpin(1);
  EXPECT_EQ(Time(dlg), end);

  // OK refuses what is not a time of the song and stays open.
  for (const QString& bad : {QString("not a time"), QString::fromStdString(m_doc.FormatTime(end + 4 * snap))}) {
    dlg.SetDlgItemText(Dlg::IDC_TIME, bad);
    dlg.Item<QPushButton>(IDC_OK)->click();
    EXPECT_NE(dlg.result(), IDC_OK) << bad.toStdString();
  }
  dlg.SetDlgItemText(Dlg::IDC_TIME, QString::fromStdString(m_doc.FormatTime(2 * snap)));
  dlg.Item<QPushButton>(IDC_OK)->click();
  EXPECT_EQ(dlg.result(), IDC_OK);
  EXPECT_EQ(dlg.Values().nTime, 2 * snap);
  EXPECT_EQ(dlg.Values().nSlot, 2);
  EXPECT_EQ(dlg.Values().nProgram, 40);
}

}  // namespace
}  // namespace vuvoze::test
