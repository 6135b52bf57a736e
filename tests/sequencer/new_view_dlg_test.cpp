// The New View dialog: which tracks it lists for each kind of view (a conducting first track
// left out of all but the event list, a new track offered), which it selects, and what OK
// hands back.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <string>
#include <vector>

#include "midi/mid_doc.h"
#include "sequencer/new_view_dlg.h"

namespace vuvoze::test {
namespace {

using Dlg = CNewViewDlg;
using Bytes = std::vector<uint8_t>;

// Builds a MIDI file chunk: the four id characters, the data's length as 32 bits with the high
// byte first, then the data. Each shift brings one length byte down and the cast keeps only that
// byte, so 11 bytes of data give 00 00 00 0B.
Bytes Chunk(const char* id, const Bytes& data) {
  Bytes out(id, id + 4);
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(data.size() >> shift));
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

// A track name meta event at delta time 0; "Piano" gives 00 FF 03 05 and its five letters. The
// length is written as a single byte, which the format reads as a complete number only up to 127.
Bytes NameEvent(const std::string& name) {
  Bytes out = {0x00, 0xFF, 0x03, uint8_t(name.size())};
  out.insert(out.end(), name.begin(), name.end());
  return out;
}

// Format 1: a tempo track, then "Piano" and "Bass" each playing one note.
Bytes ConductedSong() {
  // Format 1, three tracks, 96 ticks to the quarter note. The track count must equal the number of
  // add() calls below: the tempo track and the two from the loop.
  Bytes file = Chunk("MThd", {0, 1, 0, 3, 0, 96});
  // The tempo is 0x07A120, or 500000 microseconds a quarter note; FF 2F 00 ends the track. It has
  // neither a name nor notes.
  Bytes tempo = {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0xFF, 0x2F, 0x00};
  auto add = [&](const Bytes& events) {
    Bytes chunk = Chunk("MTrk", events);
    file.insert(file.end(), chunk.begin(), chunk.end());
  };
  add(tempo);
  for (auto [name, channel] : {std::pair<std::string, uint8_t>{"Piano", 0}, {"Bass", 1}}) {
    Bytes t = NameEvent(name);
    // Key 60 sounds for 0x60 = 96 ticks, one quarter note. The channel goes into the low four bits
    // of the status byte, so "Bass" starts with 0x91 and stops with 0x81.
    Bytes notes = {0x00, uint8_t(0x90 | channel), 60, 100, 0x60, uint8_t(0x80 | channel), 60, 0, 0x00, 0xFF, 0x2F,
                   0x00};
    t.insert(t.end(), notes.begin(), notes.end());
    add(t);
  }
  return file;
}

class NewViewDialog : public ::testing::Test {
 protected:
  // EXPECT rather than ASSERT, because ASSERT returns from the function and a constructor does not
  // allow that; after a failed read the test body still runs.
  NewViewDialog() { EXPECT_TRUE(m_doc.m_Song.ReadMidiData(ConductedSong(), "song.mid")); }
  static std::vector<std::string> Rows(const Dlg& dlg) {
    std::vector<std::string> rows;
    auto* list = dlg.Item<QListWidget>(Dlg::IDC_TRACKS);
    for (int i = 0; i < list->count(); ++i) rows.push_back(list->item(i)->text().toStdString());
    return rows;
  }
  // Qt keeps the current item apart from the selection, so a current row counts only if it is also
  // selected; otherwise the result is -1.
  static int SelectedRow(const Dlg& dlg) {
    auto* list = dlg.Item<QListWidget>(Dlg::IDC_TRACKS);
    return list->currentItem() && list->currentItem()->isSelected() ? list->currentRow() : -1;
  }
  CMidDoc m_doc;
};

TEST_F(NewViewDialog, ListsTheTracksOfTheKindAndSelectsTheAskedOne) {
  const std::vector<std::string> played = {"Track  1 : Piano", "Track  2 : Bass", "Track  3 : <new track>"};
  const std::vector<std::string> all = {"Track  0", "Track  1 : Piano", "Track  2 : Bass", "Track  3 : <new track>"};
  struct Case {
    const char* what;
    NewViewChoice preset;
    std::vector<std::string> rows;
    int row;  // -1: none selected
    bool listEnabled;
    bool typeEnabled;
  };
  // Where the conductor is hidden, a row is the track number less one: track 2 is row 1 of the
  // piano roll's list but row 2 of the event list's.
  const Case cases[] = {
      {"piano roll of track 2", {kViewPianoRoll, 2, false}, played, 1, true, true},
      {"the event list lists the conductor", {kViewEventList, 2, false}, all, 2, true, true},
      {"a track beyond the list takes the first played one", {kViewPianoRoll, 9, false}, played, 0, true, true},
      {"no track", {kViewPianoRoll, -1, false}, played, 0, true, true},
      {"an overview chooses no track", {kViewOverview, 2, false}, played, -1, false, true},
      {"karaoke", {kViewKaraoke, 1, false}, played, -1, false, true},
      {"recording into a new track", {kViewPianoRoll, 3, true}, played, 2, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Dlg dlg(m_doc, c.preset);
    dlg.Create();
    EXPECT_EQ(Rows(dlg), c.rows);
    EXPECT_EQ(SelectedRow(dlg), c.row);
    EXPECT_EQ(dlg.Item<QListWidget>(Dlg::IDC_TRACKS)->isEnabled(), c.listEnabled);
    EXPECT_EQ(dlg.Item<QComboBox>(Dlg::IDC_TYPE)->isEnabled(), c.typeEnabled);
    // The type box lists the kinds from index 0 while their numbers start at 1.
    EXPECT_EQ(dlg.Item<QComboBox>(Dlg::IDC_TYPE)->currentIndex(), c.preset.nKind - 1);
  }
}

TEST_F(NewViewDialog, TheTrackHandedBackCountsTheHiddenConductor) {
  Dlg dlg(m_doc, {kViewPianoRoll, 1, false});
  dlg.Create();
  ASSERT_EQ(dlg.HiddenCount(), 1);
  dlg.Item<QListWidget>(Dlg::IDC_TRACKS)->setCurrentRow(1);  // "Bass"
  dlg.Item<QPushButton>(IDC_OK)->click();
  EXPECT_EQ(dlg.result(), IDC_OK);
  EXPECT_EQ(dlg.Choice().nKind, kViewPianoRoll);
  // Row 1 plus the one hidden track.
  EXPECT_EQ(dlg.Choice().nTrack, 2);
}

TEST_F(NewViewDialog, ChangingTheTypeKeepsTheTrackAndRefillsTheList) {
  Dlg dlg(m_doc, {kViewPianoRoll, 2, false});
  dlg.Create();
  auto* type = dlg.Item<QComboBox>(Dlg::IDC_TYPE);
  // To the event list: the conductor shows, the same track stays selected one row lower.
  type->setCurrentIndex(kViewEventList - 1);
  // Called directly, so the list has been refilled before the checks whether or not the index
  // change already led here.
  dlg.OnTypeChanged();
  EXPECT_EQ(dlg.HiddenCount(), 0);
  EXPECT_EQ(SelectedRow(dlg), 2);
  // To the overview: no track; back to the piano roll: the first played track.
  type->setCurrentIndex(kViewOverview - 1);
  dlg.OnTypeChanged();
  EXPECT_EQ(SelectedRow(dlg), -1);
  type->setCurrentIndex(kViewPianoRoll - 1);
  dlg.OnTypeChanged();
  EXPECT_EQ(SelectedRow(dlg), 0);
  dlg.Item<QPushButton>(IDC_OK)->click();
  // Row 0 plus the hidden conductor: the earlier choice of track 2 did not survive the overview.
  EXPECT_EQ(dlg.Choice().nTrack, 1);
}

TEST_F(NewViewDialog, AScoresSequenceOffersNoNewTrackUnlessRecording) {
  static const int score = 0;
  m_doc.m_pLinkedScore = &score;
  for (bool recording : {false, true}) {
    SCOPED_TRACE(recording ? "recording" : "viewing");
    Dlg dlg(m_doc, {kViewPianoRoll, 3, recording});
    dlg.Create();
    std::vector<std::string> rows = Rows(dlg);
    // Must stop the test here, since back() on an empty vector is undefined.
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.back() == "Track  3 : <new track>", recording);
    // Without the new track's row, track 3 is beyond the list.
    EXPECT_EQ(SelectedRow(dlg), recording ? 2 : 0);
  }
  m_doc.m_pLinkedScore = nullptr;
}

}  // namespace
}  // namespace vuvoze::test
