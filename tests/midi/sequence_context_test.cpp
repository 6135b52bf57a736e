// Two sequences open at once: each edit, undo, time base and notification stays with the
// sequence it was made in, whatever document was used last.

#include <gtest/gtest.h>

#include "midi/channel_events.h"
#include "midi/data_events.h"
#include "midi/midi_note.h"
#include "midi/midi_test_support.h"
#include "midi/services.h"

namespace vuvoze::test {
namespace {

class SequenceContext : public MidiTest {
 protected:
  SequenceContext() {
    m_other.AddView(&m_otherViews);
    m_other.m_nSongLength = 1000;
    m_other.m_Song.AppendTrack(std::make_unique<CMidiTrack>());
    m_other.RebuildMeasureMap();
    m_doc->m_nSongLength = 1000;
    AddTrack();
    m_doc->RebuildMeasureMap();
  }
  ~SequenceContext() override { m_other.RemoveView(&m_otherViews); }

  CMidDoc m_other;
  HintRecorder m_otherViews;
};

TEST_F(SequenceContext, AnEditStaysInItsOwnSequence) {
  // The other document was made last; editing the first one must not reach it.
  CMidiTrack& track = *Song().GetTrack(0);
  CMidiNote on = Note(true, 0, 60, 100);
  on.m_nTime = 5000;  // beyond both songs' ends
  m_hooks.transportDocs.clear();
  m_doc->BeginUndoGroup();
  ASSERT_NE(on.InsertIntoTrack(track, true, false, 0, 96, false, true), 0);
  m_doc->EndUndoGroup();

  EXPECT_GE(m_doc->m_nSongLength, 5000);
  EXPECT_EQ(m_other.m_nSongLength, 1000);
  EXPECT_TRUE(m_doc->IsModified());
  EXPECT_FALSE(m_other.IsModified());
  EXPECT_FALSE(Song().m_Undo.IsEmpty());
  EXPECT_TRUE(m_other.m_Song.m_Undo.IsEmpty());
  EXPECT_FALSE(m_views.hints.empty());
  EXPECT_TRUE(m_otherViews.hints.empty());
  for (CMidDoc* doc : m_hooks.transportDocs) EXPECT_EQ(doc, m_doc.get());

  // Undo takes the notes out of the first sequence only.
  ASSERT_TRUE(Song().m_Undo.UndoGroup(&Song().m_Redo));
  EXPECT_EQ(Dump(track), "");
  EXPECT_TRUE(m_other.m_Song.m_Redo.IsEmpty());
}

TEST_F(SequenceContext, EachSequenceLaysOutItsMeasuresInItsOwnTimeBase) {
  // A file of 480 ticks a quarter in one sequence leaves the other at 96 a quarter.
  ASSERT_EQ(Load(Cat({HeaderChunk(1, 1, 480), TrackChunk(Cat({Meta(1920, 0x2F, {})}))})), 1);
  EXPECT_EQ(m_doc->m_nTicksPerWhole[0], 1920u);
  EXPECT_EQ(m_doc->m_MeasureMap.GetMeasureLength(0), 1920);
  ASSERT_EQ(m_other.RebuildMeasureMap(), 1);
  EXPECT_EQ(m_other.m_nTicksPerWhole[0], 384u);
  EXPECT_EQ(m_other.m_MeasureMap.GetMeasureLength(0), 384);
  EXPECT_EQ(m_other.FormatTime(384, kTimeFormatMeasureBeatTick), "2:1:000");
  EXPECT_EQ(m_doc->FormatTime(480, kTimeFormatMeasureBeatTick), "1:2:000");
}

TEST_F(SequenceContext, AStoredEventKnowsItsSequenceAndACopyOnTheStackNone) {
  CMidiControlChange* mine = Put(*Song().GetTrack(0), CMidiControlChange(0, 7, 90), 0);
  CMidiControlChange* theirs = Put(*m_other.m_Song.GetTrack(0), CMidiControlChange(0, 7, 90), 0);
  EXPECT_EQ(mine->GetDoc(), m_doc.get());
  EXPECT_EQ(theirs->GetDoc(), &m_other);
  EXPECT_EQ(theirs->GetTrack(), m_other.m_Song.GetTrack(0));
  CMidiControlChange loose(0, 7, 90);
  EXPECT_EQ(loose.GetDoc(), nullptr);
  EXPECT_EQ(loose.GetTrack(), nullptr);
  // Selecting in one sequence fills that sequence's selection only.
  theirs->Select(true, true, nullptr);
  EXPECT_EQ(m_other.m_Song.m_Selection.GetCount(), 1);
  EXPECT_EQ(Song().m_Selection.GetCount(), 0);
  EXPECT_TRUE(m_views.hints.empty());
}

}  // namespace
}  // namespace vuvoze::test
