#pragma once
// A piano roll on a fixture sequence, shared by the piano-roll tests and the maker of their
// golden images: a new song whose track 1 holds a short phrase (single notes, a chord, a note
// of the second voice, soft and loud notes) and a program change of each voice, shown in a
// view of 640 x 400 pixels.

#include <QImage>
#include <memory>

#include "midi/channel_events.h"
#include "midi/mid_doc.h"
#include "midi/midi_environment.h"
#include "midi/midi_note.h"
#include "platform/gui/doctemplate.h"
#include "scorecontext/controller_points.h"
#include "sequencer/mid_view.h"

namespace vuvoze::test {

constexpr int kSceneWidth = 640;
constexpr int kSceneHeight = 400;

// One note of the fixture: track slot (voice - 1), key, start, end, velocity.
struct FixtureNote {
  uint8_t slot;
  uint8_t key;
  int32_t on, off;
  uint8_t velocity;
};
extern const FixtureNote kFixtureNotes[];
extern const int kFixtureNoteCount;

// A note inserted as a file's reader inserts it (overlaps kept); its note-on.
CMidiNote* InsertNote(CMidiTrack& track, uint8_t slot, uint8_t key, int32_t on, int32_t off, uint8_t velocity);
// A program change of a voice (slot) at a time; the stored event.
CMidiProgramChange* InsertProgramChange(CMidiTrack& track, uint8_t slot, uint8_t program, int32_t time);

class PianoRollScene {
 public:
  PianoRollScene();
  ~PianoRollScene();

  CMidiTrack& Track() const { return *doc->m_Song.GetTrack(1); }
  // The view's picture with everything painted.
  QImage Render();
  // The picture at the second zoom: half the ticks a pixel, from the song's start.
  QImage RenderZoomed();
  // The graphical controller view under the roll (640 x 160) showing the velocities of voice
  // 1, with change applied to its points before it is drawn (a test's missing bar).
  QImage RenderControllers(void (*change)(CGrCtPointList&) = nullptr);

  CMidiEnvironment env;
  std::unique_ptr<CMidDoc> doc;
  std::unique_ptr<CDocTemplate> tmpl;
  std::unique_ptr<CMidView> view;
};

}  // namespace vuvoze::test
