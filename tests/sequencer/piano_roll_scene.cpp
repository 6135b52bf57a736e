/*
 * Builds a small song in memory and renders it through the real views, so that tests can compare
 * pictures. The constructor fills track 1 from the two fixture tables through the insert helpers,
 * then opens a view on the document. The render methods share that one view, so zooming or
 * scrolling carries over into later pictures.
 */
#include "piano_roll_scene.h"

#include "midi/channel_events.h"

#include <QApplication>

#include "midi/midi_note.h"
#include "midi/midi_song.h"
#include "midi/midi_track.h"
#include "sequencer/controller_view.h"

namespace vuvoze::test {

// Times are absolute ticks at 384 to a measure: the last note starts at 1536, the fifth measure,
// and lasts 1560 - 1536 = 24 ticks. The lowest and highest keys, 59 and 75, are the range the
// tests expect the view to open on.
const FixtureNote kFixtureNotes[] = {
    {0, 60, 0, 96, 100},     {0, 64, 96, 192, 100},   {0, 67, 192, 384, 80},   {0, 72, 384, 768, 120},
    {0, 60, 768, 960, 100},  {0, 64, 768, 960, 100},  {0, 67, 768, 960, 100},  {1, 59, 960, 1152, 100},
    {0, 75, 1152, 1248, 40}, {0, 62, 1536, 1560, 90},
};
// Program changes of the fixture: voice 1 takes program 40 at the start, voice 2 program 42
// where its note begins.
struct FixtureProgram {
  uint8_t slot;
  uint8_t program;
  int32_t time;
};
constexpr FixtureProgram kFixturePrograms[] = {{0, 40, 0}, {1, 42, 960}};
constexpr int kControllerHeight = 160;

const int kFixtureNoteCount = int(sizeof kFixtureNotes / sizeof kFixtureNotes[0]);

// The overlap flag belongs to the document, so its former value is put back after the insertion.
// The result is looked up by position because the local note ends with this call.
CMidiNote* InsertNote(CMidiTrack& track, uint8_t slot, uint8_t key, int32_t on, int32_t off, uint8_t velocity) {
  CMidDoc* doc = track.GetDoc();
  const bool allow = doc->m_bAllowOverlap;
  doc->m_bAllowOverlap = true;
  CMidiNote note(true, kNoVoice);
  note.m_nChannel = slot;
  note.SetKey(key);
  note.SetVelocity(velocity);
  note.m_nTime = on;
  const uint16_t pos = note.InsertIntoTrack(track, true, false, 0, off - on, false, false);
  doc->m_bAllowOverlap = allow;
  return static_cast<CMidiNote*>(track.EventAt(pos));
}

CMidiProgramChange* InsertProgramChange(CMidiTrack& track, uint8_t slot, uint8_t program, int32_t time) {
  CMidiProgramChange change;
  change.m_nChannel = slot;
  change.m_nData1 = program;
  change.m_nTime = time;
  return AsProgramChangeEvent(track.EventAt(change.InsertIntoTrack(track, true, false, 0, 0, false, false)));
}

// Undo history and the modified flag are reset after the insertions, so the fixture doesn't count
// as an edit.
PianoRollScene::PianoRollScene() {
  doc = std::make_unique<CMidDoc>(env);
  doc->NewSequence(false, false, false);
  for (int i = 0; i < kFixtureNoteCount; ++i) {
    const FixtureNote& n = kFixtureNotes[i];
    InsertNote(Track(), n.slot, n.key, n.on, n.off, n.velocity);
  }
  for (const FixtureProgram& p : kFixturePrograms) InsertProgramChange(Track(), p.slot, p.program, p.time);
  doc->m_Song.m_Undo.Clear();
  doc->SetModifiedFlag(false);
  tmpl = std::make_unique<CDocTemplate>(kTemplatePianoRoll, nullptr, nullptr, nullptr);
  view = std::make_unique<CMidView>(*tmpl, *doc);
  view->resize(kSceneWidth, kSceneHeight);
  view->show();
  QApplication::processEvents();
  view->SelectTrack(1);
  view->OnInitialUpdate();
}

// The view refers to the document, so it must go first.
PianoRollScene::~PianoRollScene() {
  view.reset();
  doc.reset();
}

// The deep copy keeps an earlier picture unchanged when the view paints again.
QImage PianoRollScene::Render() {
  view->PaintPending();
  return view->Picture().copy();
}

// Each call halves the current extent, 7680 to 3840 ticks at first, and the view stays zoomed.
QImage PianoRollScene::RenderZoomed() {
  view->SetZoom(view->WindXExt / 2, view->WindYExt, 0, view->WindYOrg);
  return Render();
}

// The callback must run after the points are loaded and before the grab; null leaves them as
// loaded.
QImage PianoRollScene::RenderControllers(void (*change)(CGrCtPointList&)) {
  view->PaintPending();
  CGrCtView controllers(*view, *doc);
  controllers.resize(kSceneWidth, kControllerHeight);
  controllers.show();
  QApplication::processEvents();
  controllers.FollowRoll();
  controllers.LoadControllerPoints();
  if (change) change(controllers.Pane().Points());
  return controllers.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

}  // namespace vuvoze::test
