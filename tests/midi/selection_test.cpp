// The time range, the selected tracks and the selected events kept consistent, and the
// clicks on track labels.

#include <gtest/gtest.h>

#include "midi/edit_tool.h"
#include "midi/fake_sequencer_ui.h"
#include "midi/midi_song.h"
#include "midi/midi_test_support.h"

namespace vuvoze::test {
namespace {

// Drives a song's selection through ranges, clicks on track labels, SelectEvents and DeselectAll,
// then compares the document's range, the tracks' flags, the selected events and the hints sent to
// views. The fixture gives each test four tracks, 0 to 3, with two notes on track 1 and one on
// track 2. Two helpers turn the state into track numbers and note keys, so a test can check it
// against a literal list. SetUp empties the undo list and the recorded hints last, so a test sees
// only what its own calls add.
class Selection : public MidiTest {
 protected:
  void SetUp() override {
    for (int i = 0; i < 4; ++i) Song().AddTrack(true, kNoTrack, false, false);
    AddNote(*Song().GetTrack(1), 0, 60, 0, 240);     // inside 0..480
    AddNote(*Song().GetTrack(1), 0, 62, 240, 720);   // crosses 480
    AddNote(*Song().GetTrack(2), 0, 64, 960, 1200);  // in another track
    Song().m_Undo.Clear();
    m_views.hints.clear();
  }
  std::vector<int> SelectedTracks() const {
    std::vector<int> out;
    for (size_t i = 0; i < m_doc->m_Song.m_Tracks.size(); ++i)
      if (m_doc->m_Song.m_Tracks[i] && (m_doc->m_Song.m_Tracks[i]->m_wFlags & kTrackSelected)) out.push_back(int(i));
    return out;
  }
  // The keys of the selected note-ons.
  std::vector<int> SelectedKeys() const {
    std::vector<int> out;
    for (uint16_t pos = m_doc->m_Song.m_Selection.GetHeadPosition(); pos;) {
      // GetNext moves pos on as it returns the entry, and a position of zero ends the loop.
      auto* e = static_cast<CMidiEvent*>(m_doc->m_Song.m_Selection.GetNext(pos));
      if (e->IsNoteOn()) out.push_back(e->GetKey());
    }
    // Sorting makes the result independent of the order in which events were selected.
    std::sort(out.begin(), out.end());
    return out;
  }
};

TEST_F(Selection, ARangeChoosesTracksAndSelectsTheNotesWhollyInsideIt) {
  // The ends come in reversed and are stored in order, as 0 to 960. Key 62 (240 to 720) now fits,
  // while key 64 starts only at 960, where the range ends.
  Song().SetSelectionRange(960, 0, nullptr, kAllChannelClasses);
  EXPECT_EQ(m_doc->m_nSelStart, 0);
  EXPECT_EQ(m_doc->m_nSelEnd, 960);
  EXPECT_EQ(SelectedTracks(), std::vector<int>({0, 1, 2, 3})) << "no track was selected: all of them";
  EXPECT_EQ(SelectedKeys(), std::vector<int>({60, 62}));
  Song().DeselectAll(nullptr);
  Song().SetSelectionRange(0, 0, nullptr, kAllChannelClasses);
  EXPECT_TRUE(SelectedTracks().empty()) << "an empty range deselects every track";
  EXPECT_TRUE(SelectedKeys().empty());
  FakeView view(*m_doc, kViewPianoRoll);
  view.track = 2;
  Song().SetSelectionRange(0, 480, &view, kAllChannelClasses);
  EXPECT_EQ(SelectedTracks(), std::vector<int>({2})) << "a view's own track";
  EXPECT_TRUE(SelectedKeys().empty()) << "track 2 has nothing in 0..480";
  Song().SetSelectionRange(0, 480, nullptr, kAllChannelClasses);
  EXPECT_TRUE(SelectedKeys().empty()) << "the note crossing 480 is not taken";
}

TEST_F(Selection, MovingTheRangeRepaintsOneOrTwoRectangles) {
  struct Counter : IDocumentObserver {
    void OnUpdate(IDocumentObserver*, long hint, void* object) override {
      if (hint == kHintTracksSelected) rects.push_back(static_cast<CMidUpdateHint*>(object)->m_Rects.size());
    }
    std::vector<size_t> rects;
  } counter;
  m_doc->AddView(&counter);
  Song().SetSelectionRange(0, 480, nullptr, kAllChannelClasses);
  // The first selection sends hints of its own, so they are dropped before the move under test.
  counter.rects.clear();
  Song().SetSelectionRange(960, 1440, nullptr, kAllChannelClasses);
  ASSERT_FALSE(counter.rects.empty());
  EXPECT_EQ(counter.rects.front(), 2u);
  Song().SetSelectionRange(0, 480, nullptr, kAllChannelClasses);
  counter.rects.clear();
  // 0..480 and 480..960 share an edge and repaint as one rectangle; 0..480 and 960..1440 above lie
  // apart and need two.
  Song().SetSelectionRange(480, 960, nullptr, kAllChannelClasses);
  ASSERT_FALSE(counter.rects.empty());
  EXPECT_EQ(counter.rects.front(), 1u);
  m_doc->RemoveView(&counter);
}

TEST_F(Selection, ClicksOnTrackLabelsChooseTracksLikeAListDoes) {
  // The steps build on one another, so their order matters. Shift selects from the anchor to the
  // click and replaces the rest: with anchor 2, a click on 1 turns {2, 3, 4} into {1, 2}.
  const struct {
    int track;
    uint32_t flags;
    std::vector<int> selected;
    int anchor;
  } steps[] = {
      {2, 0, {2}, 2},
      {4, kMouseShift, {2, 3, 4}, 2},
      {1, kMouseShift, {1, 2}, 2},
      {4, kMouseControl, {1, 2, 4}, 4},
      {4, kMouseControl, {1, 2}, 4},  // deselected: the anchor stays
      {1, kMouseControl, {2}, 4},
      {2, kMouseControl, {}, kNoTrack},
  };
  // SetUp makes tracks 0 to 3; the steps also click on track 4.
  Song().AddTrack(true, kNoTrack, false, false);
  for (const auto& step : steps) {
    SCOPED_TRACE(step.track);
    ASSERT_EQ(Song().ClickTrackLabel(step.track, step.flags), 1);
    EXPECT_EQ(SelectedTracks(), step.selected);
    EXPECT_EQ(Song().m_nAnchorTrack, int8_t(step.anchor));
  }
  EXPECT_EQ(m_doc->m_nSelStart, m_doc->m_nSelEnd) << "no track left: the range collapses";
}

TEST_F(Selection, APlainClickWithoutARangeSelectsTheWholeTrack) {
  ASSERT_EQ(Song().ClickTrackLabel(1, 0), 1);
  EXPECT_EQ(m_doc->m_nSelStart, 0);
  EXPECT_EQ(m_doc->m_nSelEnd, Song().GetEndTime());
  EXPECT_EQ(SelectedKeys(), std::vector<int>({60, 62}));
}

TEST_F(Selection, SelectAllOfOneTrackAndDeselectingNothingSendsNoHint) {
  Song().SelectEvents(2, 2, kAllChannelClasses);
  EXPECT_EQ(SelectedKeys(), std::vector<int>({64}));
  EXPECT_EQ(m_views.hints.back(), kHintTracksSelected);
  Song().DeselectAll(nullptr);
  m_views.hints.clear();
  // The call before this one already emptied the selection, so nothing changes here and views must
  // hear nothing.
  Song().DeselectAll(nullptr);
  EXPECT_TRUE(m_views.hints.empty());
}

}  // namespace
}  // namespace vuvoze::test
