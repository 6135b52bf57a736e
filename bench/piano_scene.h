#pragma once
// The dense piano music that the layout and drawing benchmarks work on: pages of seven
// grand-staff systems of four measures, each staff and measure sixteen sixteenths beamed in
// fours, chords of two notes on every other note, sharps, written by the tests' engraver.

#include <cstdint>

#include "editor/scene_score.h"

namespace vuvoze::test {

constexpr int kPianoSystems = 7;
constexpr int kPianoMeasures = 4;

struct PianoOptions {
  bool keySignature = false;   // three sharps after each clef
  bool slurs = false;          // a slur a measure on each staff
  bool dynamics = false;       // a dynamic a measure under the upper staff
  bool sharpedSeconds = true;  // the chords' second note a sharped second beside the first
                               // (else a plain fifth above it)
};

// Sets the part's two staves and adds `pages` pages of empty systems; false when the store
// refused a page or a system.
bool AddPianoPages(SceneScore& score, int pages);
// Writes the music of one staff (0 upper, 1 lower) of a system; `id` numbers the groups.
// False when the staff could not be entered.
bool EngravePianoStaff(SceneScore& score, int page, int system, int staff, uint16_t& id, const PianoOptions& options);

}  // namespace vuvoze::test
