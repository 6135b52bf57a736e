#include "karaoke_scene.h"

#include <QApplication>

#include "editor/music_font.h"
#include "midi/midi_song.h"
#include "midi/midi_track.h"
#include "midi/score_note.h"

namespace vuvoze::test {
namespace {

// The measures (1-based) that repeat the one before, with the staff tracks that mark them.
struct MarkedMeasure {
  int measure;
  int track;
};
const MarkedMeasure kMarked[] = {{1, 1}, {3, 1}, {3, 2}, {6, 2}};
constexpr int kMeasures = 8;

}  // namespace

KaraokeScene::KaraokeScene(int unsignedMeasure) {
  // The signs are drawn with the music font (a missing font would draw empty boxes).
  fontLoaded = !LoadMusicFont().isEmpty();
  doc = std::make_unique<CMidDoc>(env);
  doc->NewSequence(false, false, false);
  while (doc->m_Song.GetTrackCount() < 3) doc->m_Song.AddTrack(true, kNoTrack, false, false);
  // Every staff track opens each measure with an anchor whose span is the measure.
  for (int track = 1; track <= 2; ++track)
    for (int m = 1; m <= kMeasures; ++m) {
      CMidiScoreNote anchor;
      anchor.m_nTime = (m - 1) * kKaraokeMeasure;
      anchor.m_nSpan = kKaraokeMeasure;
      anchor.SetScoreAddress(0, 0, 0, uint8_t(track - 1));
      for (const MarkedMeasure& k : kMarked)
        if (k.measure == m && k.track == track && m != unsignedMeasure) anchor.m_wMarks = kMarkFlagRepeatMeasure;
      anchor.InsertWithScoreParent(*doc->m_Song.GetTrack(track));
    }
  doc->m_LyricLines = {{{0, 192, "Hap"},
                        {192, 384, "py"},
                        {384, 576, "birth"},
                        {576, 768, "day"},
                        {768, 1152, "to"},
                        {1152, 1536, "you"}}};
  doc->m_LyricPos = {0};
  doc->m_bLyricsBuilt = true;
  doc->m_Song.m_Undo.Clear();
  tmpl = std::make_unique<CDocTemplate>(kTemplateKaraoke, nullptr, nullptr, nullptr);
  view = std::make_unique<CKaraokeView>(*tmpl, *doc);
  view->resize(kKaraokeWidth, kKaraokeHeight);
  view->show();
  QApplication::processEvents();
  view->OnInitialUpdate();
}

KaraokeScene::~KaraokeScene() {
  view.reset();
  doc.reset();
}

QImage KaraokeScene::Render(int32_t time) {
  view->ShowTime(time);
  return view->Picture().copy();
}

}  // namespace vuvoze::test
