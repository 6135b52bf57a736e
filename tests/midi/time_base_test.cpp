// The time base of a sequence and the File Settings that edit tempo, time base, metre, key
// and instrument names at time 0.

#include <gtest/gtest.h>

#include "midi/data_events.h"
#include "midi/fake_sequencer_ui.h"
#include "midi/midi_test_support.h"

namespace vuvoze::test {
namespace {

class TimeBase : public MidiTest {
 protected:
  TimeBase() {
    m_doc->OnNewDocument();
    m_hooks.transport.clear();
  }
  void SetMetre(uint8_t numerator, uint8_t denominator) { Song().SetTimeSignature(numerator, denominator, 0, 8, 0); }
  uint32_t TempoAtZero() {
    uint32_t tempo = 0;
    Song().GetTempo(&tempo, 0);
    return tempo;
  }
  FakeSequencerUi m_ui2;
};

TEST_F(TimeBase, TheRatesFollowTheTempoInTheirMode) {
  struct Case {
    bool absolute;
    int32_t time;
    uint32_t tempo;
    uint32_t perWhole, perSecond;
    bool fileValues;
  } cases[] = {
      {false, 0, 600000, 384, 160, true},   // (384 x 1,000,000 + 500,000) / 2,400,000
      {false, 0, 500000, 384, 192, true},   // the defaults
      {true, 0, 500000, 384, 192, true},    // (192 x 2,000,000 + 500,000) / 1,000,000
      {true, 96, 250000, 192, 192, false},  // later than 0: only the current values
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tempo);
    m_doc->m_bAbsoluteTime = c.absolute;
    m_doc->m_nTicksPerWhole[0] = m_doc->m_nTicksPerWhole[1] = 384;
    m_doc->m_nTicksPerSecond[0] = m_doc->m_nTicksPerSecond[1] = 192;
    Song().UpdateTimeBase(c.time, c.tempo, 0, 0);
    EXPECT_EQ(m_doc->m_nTicksPerWhole[1], c.perWhole);
    EXPECT_EQ(m_doc->m_nTicksPerSecond[1], c.perSecond);
    // At time 0 the file values follow; later only the current ones.
    EXPECT_EQ(m_doc->m_nTicksPerWhole[0], c.fileValues ? c.perWhole : 384u);
    EXPECT_EQ(m_doc->m_nTicksPerSecond[0], c.fileValues ? c.perSecond : 192u);
  }
  // Tempo 0 reads the song's tempo; the metre comes from the song too.
  m_doc->m_bAbsoluteTime = false;
  m_doc->m_nTicksPerWhole[1] = 384;
  SetMetre(6, 3);
  Song().UpdateTimeBase(0, 0, 0, 0);
  EXPECT_EQ(m_doc->m_nTicksPerSecond[0], 192u);
  EXPECT_EQ(m_doc->m_nNumerator[0], 6);
  EXPECT_EQ(m_doc->m_nDenominator[0], 3);
}

TEST_F(TimeBase, TheTempoFieldCountsBeatsOfTheMetre) {
  EXPECT_EQ(Song().GetFileSettings().nTempo, 120u);  // 4/4 at 120 quarter notes a minute
  SetMetre(6, 3);
  FileSettingsValues shown = Song().GetFileSettings();
  EXPECT_EQ(shown.nTempo, 240u);  // eighths a minute in 6/8
  EXPECT_EQ(shown.nNumeratorIndex, 5);
  EXPECT_EQ(shown.nDenominatorIndex, 3);
  EXPECT_EQ(shown.strTimeBase, "96");
  // 240 in 6/8 is 120 quarter notes: 500,000 microseconds each. 0 changes no tempo.
  FileSettingsValues chosen = shown;
  chosen.nTempo = 180;
  EXPECT_TRUE(Song().ApplyFileSettings(shown, chosen));
  EXPECT_EQ(TempoAtZero(), 666667u);  // 90 quarter notes a minute
  chosen.nTempo = 0;
  EXPECT_FALSE(Song().ApplyFileSettings(shown, chosen));
  EXPECT_EQ(TempoAtZero(), 666667u);
}

TEST_F(TimeBase, ANewTimeBaseKeepsTheEventTimes) {
  CMidiTrack& track = *Song().GetTrack(1);
  Put(track, Note(true, 0, 60, 100), 96);
  FileSettingsValues shown = Song().GetFileSettings();
  FileSettingsValues chosen = shown;
  chosen.strTimeBase = "120";
  m_hooks.messages.clear();
  ASSERT_TRUE(Song().ApplyFileSettings(shown, chosen));
  EXPECT_EQ(m_doc->m_nTicksPerWhole[0], 480u);
  EXPECT_EQ(m_doc->m_nTicksPerWhole[1], 480u);
  EXPECT_EQ(Song().m_Header.m_wDivision, 120);
  EXPECT_EQ(Nth(track, 2)->AbsTime(), 96);  // the note plays earlier now, at the same tick
  EXPECT_EQ(m_doc->m_MeasureMap.GetMeasureLength(0), 480);
  // The timing library is told (ticks a whole note, private command 0x88).
  EXPECT_NE(std::find(m_hooks.messages.begin(), m_hooks.messages.end(), 0x88000000u | 480u << 8),
            m_hooks.messages.end());
  EXPECT_EQ(m_hooks.transport.back().first, kNotifyTiming);
  EXPECT_TRUE(m_doc->IsModified());
  // Text that is no number, or a division a file cannot hold, changes nothing.
  for (const char* bad : {"12a", "", "40000"}) {
    FileSettingsValues again = Song().GetFileSettings();
    FileSettingsValues typed = again;
    typed.strTimeBase = bad;
    EXPECT_FALSE(Song().ApplyFileSettings(again, typed)) << bad;
  }
}

TEST_F(TimeBase, TheKeyAndMetreGoIntoTheFirstTrackAtTimeZero) {
  Song().SetKeySignature(-3, false, 0);
  FileSettingsValues shown = Song().GetFileSettings();
  EXPECT_EQ(shown.nKeyIndex, 4);  // three flats
  FileSettingsValues chosen = shown;
  chosen.nKeyIndex = 9;
  chosen.bMinor = true;
  chosen.nNumeratorIndex = 2;  // 3/4
  ASSERT_TRUE(Song().ApplyFileSettings(shown, chosen));
  int8_t key = 0;
  uint8_t minor = 0;
  Song().GetTrack(0)->GetKeySignature(&key, &minor, 0);
  EXPECT_EQ(key, 2);  // two sharps, minor
  EXPECT_EQ(minor, 1);
  EXPECT_EQ(m_doc->m_MeasureMap.GetMeasureLength(0), 288);
  // One undo takes each change back (the File Settings are edits of the song).
  EXPECT_FALSE(Song().m_Undo.IsEmpty());
}

TEST_F(TimeBase, TheCommandRunsTheDialogAndChangesNothingWhenItIsCancelled) {
  Song().EditFileSettings();
  EXPECT_EQ(m_ui2.shownSettings.nTempo, 120u);
  EXPECT_EQ(TempoAtZero(), 500000u);
  m_ui2.fileSettingsAnswer = std::make_unique<FileSettingsValues>(m_ui2.shownSettings);
  m_ui2.fileSettingsAnswer->nTempo = 60;
  m_ui2.fileSettingsAnswer->nInstrumentSet = 1;
  Song().EditFileSettings();
  EXPECT_EQ(TempoAtZero(), 1000000u);
  EXPECT_EQ(m_doc->Env().Devices.GetPortInstrumentSet(0, 0), 1);
}

}  // namespace
}  // namespace vuvoze::test
