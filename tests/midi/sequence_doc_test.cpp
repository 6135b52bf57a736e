// The sequence document as a whole: a new document, the frames an open asks for, the frames
// that close with their track, titles, the track numbering of a score's sequence, and the
// links to the score it belongs to.

#include <gtest/gtest.h>

#include <cstdio>

#include "common/test_env.h"
#include "midi/channel_events.h"
#include "midi/data_events.h"
#include "midi/fake_sequencer_ui.h"
#include "midi/midi_test_support.h"
#include "midi/sequencer_hooks.h"
#include "midi/services.h"
#include "scoremidi/score_midi_api.h"

namespace vuvoze::test {
namespace {

class SequenceDoc : public MidiTest {
 protected:
  std::string WriteFile(const std::string& name, const Bytes& bytes) {
    std::string path = (MakeTempDir("seqdoc") / name).string();
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return path;
  }
  // A format-1 file: a tempo track and four tracks, track 3 with notes 60 to 64.
  Bytes FiveTracks() {
    Bytes file = HeaderChunk(1, 5, 96);
    file = Cat({file, TrackChunk(Cat({Meta(0, 0x51, {0x07, 0xA1, 0x20}), EndOfTrack()}))});
    for (int t = 1; t < 5; ++t) {
      Bytes events = Meta(0, 0x03, Text("Voice " + std::to_string(t)));
      if (t == 3)
        events = Cat({events, {0x00, 0x92, 60, 64, 0x10, 0x82, 60, 0, 0x00, 0x92, 64, 64, 0x10, 0x82, 64, 0}});
      file = Cat({file, TrackChunk(Cat({events, EndOfTrack()}))});
    }
    return file;
  }
  FakeSequencerUi m_ui2;
};

TEST_F(SequenceDoc, ANewDocumentHasTwoTracksInFourFourWithTheDefaultTimeBase) {
  ASSERT_TRUE(m_doc->OnNewDocument());
  EXPECT_EQ(Song().GetTrackCount(), 2);
  EXPECT_EQ(m_doc->m_nSongLength, 10000);
  EXPECT_EQ(m_doc->m_nTicksPerWhole[0], 384u);
  EXPECT_EQ(m_doc->m_nTicksPerSecond[1], 192u);
  EXPECT_EQ(m_doc->m_nSnapTicks, 24);
  EXPECT_TRUE(m_doc->m_bSnap);
  EXPECT_EQ(m_doc->m_nNewNoteVelocity, 120);
  EXPECT_TRUE(m_doc->m_bUndo);
  EXPECT_TRUE(Song().m_Undo.IsEmpty());
  EXPECT_EQ(Song().m_Header.m_wFormat, 1);
  uint8_t num = 0, den = 0;
  Song().GetTimeSignature(&num, &den, nullptr, nullptr, 0);
  EXPECT_EQ(num, 4);
  EXPECT_EQ(den, 2);
  uint32_t tempo = 0;
  Song().GetTempo(&tempo, 0);
  EXPECT_EQ(tempo, 500000u);
  EXPECT_EQ(m_doc->m_MeasureMap.GetMeasureLength(0), 384);
  // The end of the document's time range is the end of the measure map.
  EXPECT_EQ(m_doc->m_nTimeEnd, m_doc->m_MeasureMap.GetEndTime());
  EXPECT_GE(m_doc->m_nTimeEnd, 10000);
  // Its one frame is an overview, and the transport bar shows the document.
  ASSERT_EQ(m_ui2.views.size(), 1u);
  EXPECT_EQ(m_ui2.views[0]->GetViewKind(), kViewOverview);
  EXPECT_EQ(m_ui2.views[0]->text, ": OVERVIEW");
  EXPECT_TRUE(m_doc->m_bTransportShown);
  EXPECT_FALSE(m_doc->m_bConsoleShown);
}

TEST_F(SequenceDoc, ANewDocumentTakesTheOverlapOptionLastSetInItsOwnEnvironment) {
  CMidiEnvironment other;
  CMidDoc elsewhere(other);
  elsewhere.SetAllowOverlap(true, false);
  EXPECT_TRUE(other.bAllowOverlapDefault);
  CMidDoc overlapping(other), here(m_env);
  EXPECT_TRUE(overlapping.m_bAllowOverlap);
  EXPECT_FALSE(here.m_bAllowOverlap) << "one environment's option is not another's";
}

TEST_F(SequenceDoc, OpeningWithTrackViewsAsksForAnOverviewAndAPianoRollATrackAfterTheTempoTrack) {
  std::string path = WriteFile("five.mid", FiveTracks());
  ASSERT_TRUE(m_doc->OpenSequence(path, true, true, false));
  std::vector<FakeView*> overviews = m_ui2.ViewsOfKind(kViewOverview);
  std::vector<FakeView*> rolls = m_ui2.ViewsOfKind(kViewPianoRoll);
  ASSERT_EQ(overviews.size(), 1u);
  ASSERT_EQ(rolls.size(), 4u);
  EXPECT_EQ(overviews[0]->text, "five.mid: OVERVIEW");
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rolls[size_t(i)]->track, i + 1);  // track 0 gets no frame
    EXPECT_EQ(rolls[size_t(i)]->text,
              "five.mid: Track  " + std::to_string(i + 1) + " : Voice " + std::to_string(i + 1));
    EXPECT_EQ(rolls[size_t(i)]->minimized, i > 0);  // the first stays up, in the top-left corner
    EXPECT_EQ(rolls[size_t(i)]->extent, 20 * 384);
  }
  EXPECT_TRUE(rolls[0]->topLeft);
  EXPECT_EQ(rolls[2]->slot, 3);  // track 3 plays on channel 3
  EXPECT_TRUE(Song().GetTrack(0)->m_wFlags & kTrackTempo);
  EXPECT_FALSE(m_doc->IsModified());
}

// File > Open goes through the overview's template, which reads the file first and makes its
// frame afterwards: the views are set up when that frame's view comes. An open asks for the
// overview only, and for the console.
TEST_F(SequenceDoc, FileOpenSetsUpTheTemplatesOverviewAloneAndTheConsole) {
  std::string path = WriteFile("five.mid", FiveTracks());
  ASSERT_TRUE(m_doc->OnOpenDocument(path));
  EXPECT_TRUE(m_doc->HasPendingSetUp());
  EXPECT_TRUE(m_ui2.views.empty());
  FakeView templateView(*m_doc, kViewOverview);
  ASSERT_TRUE(m_doc->FinishPendingSetUp());
  EXPECT_TRUE(m_ui2.views.empty());  // the template's overview is the overview
  EXPECT_EQ(templateView.text, "five.mid: OVERVIEW");
  EXPECT_FALSE(m_doc->HasPendingSetUp());
  EXPECT_TRUE(m_doc->m_bConsoleShown);
  EXPECT_TRUE(m_doc->m_bTransportShown);
  EXPECT_EQ(m_doc->GetPathName(), path);
  EXPECT_EQ(Song().GetTrackCount(), 5);
}

TEST_F(SequenceDoc, AFrameThatCannotBeMadeFailsTheOpenWithAMessage) {
  m_ui2.refuseViews = true;
  EXPECT_FALSE(m_doc->OpenSequence(WriteFile("five.mid", FiveTracks()), true, false, false));
  EXPECT_EQ(m_ui.Texts(), std::vector<std::string>({"Can't create view"}));
}

TEST_F(SequenceDoc, APianoRollFitsItsTrackAtLeastAnOctaveAndAnEmptyTrackShowsTheMiddle) {
  ASSERT_TRUE(m_doc->OpenSequence(WriteFile("five.mid", FiveTracks()), false, false, false));
  ASSERT_TRUE(m_doc->OpenView(kViewPianoRoll, 3));
  FakeView* roll = m_ui2.ViewsOfKind(kViewPianoRoll).back();
  EXPECT_EQ(roll->low, 56);
  EXPECT_EQ(roll->high, 68);
  ASSERT_TRUE(m_doc->OpenView(kViewPianoRoll, 2));
  roll = m_ui2.ViewsOfKind(kViewPianoRoll).back();
  EXPECT_EQ(roll->low, 51);
  EXPECT_EQ(roll->high, 68);
  // A view on a track that does not exist makes the track.
  ASSERT_TRUE(m_doc->OpenView(kViewEventList, 9));
  EXPECT_NE(Song().GetTrack(9), nullptr);
  EXPECT_EQ(m_ui2.ViewsOfKind(kViewEventList).back()->track, 9);
}

TEST_F(SequenceDoc, StoredViewSettingsGoToTheNextPianoRollOfTheirTrack) {
  ASSERT_TRUE(m_doc->OpenSequence(WriteFile("five.mid", FiveTracks()), false, false, false));
  ViewSettings settings;
  settings.WindXOrg = 96;
  settings.KeybWidth = 40;
  m_doc->SetViewSettings(2, &settings);
  ASSERT_TRUE(m_doc->OpenView(kViewPianoRoll, 2));
  EXPECT_EQ(m_ui2.ViewsOfKind(kViewPianoRoll).back()->applied, settings);
  m_doc->SetViewSettings(2, nullptr);
  EXPECT_FALSE(m_doc->GetViewSettings(2, nullptr));
}

TEST_F(SequenceDoc, DeletingATrackClosesItsPianoRollsAndEventListsButNotTheOverview) {
  ASSERT_TRUE(m_doc->OpenSequence(WriteFile("five.mid", FiveTracks()), true, true, false));
  ASSERT_TRUE(m_doc->OpenView(kViewEventList, 3));
  CMidUpdateHint hint;
  hint.m_nTrack = 3;
  m_doc->UpdateViews(nullptr, kHintTrackDeleted, &hint);
  for (const auto& view : m_ui2.views) {
    SCOPED_TRACE(view->GetViewKind());
    bool ofTrack3 = view->track == 3 && view->GetViewKind() != kViewOverview;
    EXPECT_EQ(view->Destroyed(), ofTrack3);
  }
  // A rebuild that leaves fewer tracks closes the frames of the tracks beyond them.
  Song().m_Tracks.resize(2);
  m_doc->UpdateViews(nullptr, kHintMeasuresRebuilt, nullptr);
  EXPECT_EQ(m_ui2.ViewsOfKind(kViewPianoRoll).size(), 1u);
  EXPECT_EQ(m_ui2.ViewsOfKind(kViewOverview).size(), 1u);
}

TEST_F(SequenceDoc, TheNewViewDialogOffersTheActiveTrackAndOpensWhatIsChosen) {
  ASSERT_TRUE(m_doc->OpenSequence(WriteFile("five.mid", FiveTracks()), true, true, false));
  m_ui2.activeView = m_ui2.ViewsOfKind(kViewPianoRoll)[1];              // track 2
  EXPECT_FALSE(m_doc->NewViewDialog(false, kViewPianoRoll, kNoTrack));  // cancelled
  ASSERT_EQ(m_ui2.offered.size(), 1u);
  EXPECT_EQ(m_ui2.offered[0].nTrack, 2);
  m_ui2.newViewAnswer = std::make_unique<NewViewChoice>(NewViewChoice{kViewEventList, 4});
  EXPECT_TRUE(m_doc->NewViewDialog(false, kViewEventList, kNoTrack));
  EXPECT_EQ(m_ui2.ViewsOfKind(kViewEventList).back()->track, 4);
  // The overview opens at once, without the dialog.
  size_t asked = m_ui2.offered.size();
  EXPECT_TRUE(m_doc->NewViewDialog(false, kViewOverview, kNoTrack));
  EXPECT_EQ(m_ui2.offered.size(), asked);
}

TEST_F(SequenceDoc, TitlesPathsAndEmptyNames) {
  m_doc->SetPathName("/music/song.mid");
  m_doc->SetPathName("");
  EXPECT_EQ(m_doc->GetPathName(), "/music/song.mid");
  EXPECT_EQ(m_doc->GetTitle(), "song.mid");
  EXPECT_EQ(m_doc->GetTitle(false), "song");
}

// The application's side of a sequence's links (which document is the score, how scores
// are coloured), as a test scripts it.
struct ScoreSide : RecordingHooks {
  CDocumentBase* GetScoreDocument(CMidDoc&) override { return score; }
  int ScoreColorMode() override { return mode; }
  CDocumentBase* score = nullptr;
  int mode = 0;
};

// The score's side: its instruments, levels and tempo.
struct ScoreValues : IScoreMidi {
  int ScoreInstrumentCount(CMidDoc&) override { return int(colors.size()); }
  int32_t ScoreInstrumentColor(CMidDoc&, int index) override { return colors[size_t(index)]; }
  uint8_t ScoreMasterLevel(CMidDoc&, int index) override { return levels[size_t(index)]; }
  void WriteScoreMasterLevel(CMidDoc&, int index, uint8_t level) override { levels[size_t(index)] = level; }
  int ScoreTempo(CMidDoc&) override { return tempo; }
  void SetScoreTempo(CMidDoc&, int t) override { tempo = t; }
  std::vector<int32_t> colors;
  std::vector<uint8_t> levels = std::vector<uint8_t>(8, 80);
  int tempo = 0;
};

class ScoreLinks : public SequenceDoc {
 protected:
  ScoreLinks() : m_previousScoreMidi(SetScoreMidi(&m_values)) {
    SetSequencerHooks(&m_score);
    m_doc->m_pLinkedScore = &m_scoreKey;
    m_doc->m_pScoreKey = &m_scoreKey;
  }
  ~ScoreLinks() override {
    SetSequencerHooks(&m_hooks);
    SetScoreMidi(m_previousScoreMidi);
  }
  ScoreSide m_score;
  ScoreValues m_values;
  int m_scoreKey = 0;

 private:
  IScoreMidi* m_previousScoreMidi;
};

TEST_F(ScoreLinks, TheSequenceOfAScoreTakesItsTitleWithTheExtensionMid) {
  struct Case {
    const char* title;
    const char* path;
    const char* wantTitle;
    const char* wantPath;
  } cases[] = {
      {"Etude", "/scores/Etude", "Etude", "/scores/Etude"},
      {"Etude.vez", "/scores/Etude.vez", "Etude.mid", "/scores/Etude.mid"},
      // A dot in a folder name is no extension: the sequence stays beside its score.
      {"Etude.vez", "/home/me/v1.2/Etude.vez", "Etude.mid", "/home/me/v1.2/Etude.mid"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    CDocumentBase score;
    score.SetPathName(c.path);
    score.SetTitle(c.title);
    m_score.score = &score;
    m_doc->SetScoreTitle();
    EXPECT_EQ(m_doc->GetTitle(), c.wantTitle);
    EXPECT_EQ(m_doc->GetPathName(), c.wantPath);
  }
  m_score.score = nullptr;
}

TEST_F(ScoreLinks, MasterLevelsGoToTheScoreInTheOrderOfTheSelectedPorts) {
  CMidiDevices& devices = m_doc->Env().Devices;
  uint32_t saved = devices.m_dwOutputDevs;
  devices.SetDevices({"a", "b", "c", "d", "e"}, 0);
  devices.m_dwOutputDevs = (1u << 2) | (1u << 5);
  devices.Port(2).aLevels[1] = 90;
  devices.Port(5).aLevels[0] = 70;
  CDocumentBase score;
  m_score.score = &score;
  EXPECT_EQ(m_doc->WriteLevelsToScore(), 1);
  EXPECT_EQ(m_values.levels[0], 90);  // port 2's level, the larger of its two
  EXPECT_EQ(m_values.levels[1], 80);  // port 5: 80 against 70
  EXPECT_TRUE(score.IsModified());
  score.SetModifiedFlag(false);
  EXPECT_EQ(m_doc->WriteLevelsToScore(), 0);  // nothing changed
  EXPECT_FALSE(score.IsModified());
  m_score.score = nullptr;
  devices.Port(2).aLevels[1] = 80;
  devices.m_dwOutputDevs = saved;
  devices.SetDevices({}, 0);
}

TEST_F(ScoreLinks, ColoursAndTempoComeFromAndGoToTheScore) {
  m_values.colors = {0x0000FF, 0x00FF00, 0xFF0000};
  m_score.mode = 2;
  EXPECT_EQ(m_doc->GetColorScheme(), 2);
  EXPECT_EQ(m_doc->GetColorCount(), 3);  // part colours: one a score instrument
  EXPECT_EQ(m_doc->GetScorePartColor(4), 0x00FF00);
  m_score.mode = 0;
  EXPECT_EQ(m_doc->GetColorScheme(), 5);
  m_values.tempo = -90;  // the score keeps its tempo negated
  m_doc->SetScoreTempo(120);
  EXPECT_EQ(m_values.tempo, -120);
  m_doc->m_pLinkedScore = nullptr;
  EXPECT_EQ(m_doc->GetColorScheme(), 3);
  EXPECT_EQ(m_doc->GetColorCount(), 16);
  EXPECT_EQ(m_doc->WriteLevelsToScore(), 0);
}

TEST_F(SequenceDoc, TracksOfAScoreAreNumberedRowAfterRowVoiceAfterVoice) {
  m_doc->m_RowTrackCount[0] = 3;
  EXPECT_EQ(m_doc->GetTrackOfVoice(1, 0), 4);
  EXPECT_EQ(m_doc->m_RowTrackCount[1], 1);
  int row = -1, voice = -1;
  m_doc->GetVoiceOfTrack(4, &row, &voice);
  EXPECT_EQ(row, 1);
  EXPECT_EQ(voice, 0);
  m_doc->GetVoiceOfTrack(2, &row, &voice);
  EXPECT_EQ(row, 0);
  EXPECT_EQ(voice, 1);
  EXPECT_EQ(m_doc->GetTrackOfVoice(2, -1), -2);  // a row's own track
  EXPECT_EQ(m_doc->GetTrackOfVoice(-1, -1), 0);
}

TEST_F(SequenceDoc, DrumEventsAreNotesOnMidiChannelTen) {
  CMidiTrack& track = AddTrack();
  Put(track, Note(true, 3, 36, 100), 0);
  Put(track, Note(false, 3, 36, 0), 10);
  m_doc->m_nSongLength = 10;
  m_doc->RebuildMeasureMap();
  EXPECT_FALSE(m_doc->HasDrumEvents());
  track.m_aSlotKey[3] = 9;  // slot 3 plays on channel 10
  EXPECT_TRUE(m_doc->HasDrumEvents());
}

}  // namespace
}  // namespace vuvoze::test
