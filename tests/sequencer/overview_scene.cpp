#include "overview_scene.h"

#include <QApplication>

#include "midi/midi_song.h"
#include "midi/midi_track.h"
#include "piano_roll_scene.h"

namespace vuvoze::test {
namespace {

struct TrackNote {
  int track;
  uint8_t key;
  int32_t on, off;
};

// A melody in track 1, a bass line in track 2 (voice 2), three chords in track 3 (voice 3).
const TrackNote kSongNotes[] = {
    {1, 72, 0, 192},    {1, 74, 192, 384},  {1, 76, 384, 768},  {1, 79, 768, 1152}, {1, 77, 1152, 1536},
    {2, 36, 0, 384},    {2, 43, 384, 768},  {2, 41, 768, 1152}, {2, 36, 1152, 1536},
    {3, 60, 0, 384},    {3, 64, 0, 384},    {3, 67, 0, 384},    {3, 65, 768, 1152}, {3, 69, 768, 1152},
};

}  // namespace

OverviewScene::OverviewScene(int emptyTrack) {
  doc = std::make_unique<CMidDoc>(env);
  doc->NewSequence(false, false, false);
  doc->SetTitle("Chorale.mid");
  while (doc->m_Song.GetTrackCount() < 4) doc->m_Song.AddTrack(true, kNoTrack, false, false);
  for (const TrackNote& n : kSongNotes)
    if (n.track != emptyTrack)
      InsertNote(*doc->m_Song.GetTrack(n.track), uint8_t(n.track - 1), n.key, n.on, n.off, 100);
  // The chords change their program at the second chord: a marker in track 3's row.
  if (emptyTrack != 3) InsertProgramChange(*doc->m_Song.GetTrack(3), 2, 48, 768);
  doc->m_Song.m_Undo.Clear();
  doc->SetModifiedFlag(false);
  tmpl = std::make_unique<CDocTemplate>(kTemplateOverview, nullptr, nullptr, nullptr);
  view = std::make_unique<COverView>(*tmpl, *doc);
  view->resize(kOverviewWidth, kOverviewHeight);
  view->show();
  QApplication::processEvents();
  view->SetHorzExtent(8 * 384);
  view->OnInitialUpdate();
}

OverviewScene::~OverviewScene() {
  view.reset();
  doc.reset();
}

QImage OverviewScene::Render() {
  view->PaintPending();
  return view->Picture().copy();
}

}  // namespace vuvoze::test
