/*
 * Builds two-staff piano pages in two stages: one function sets the staves and adds pages of empty
 * systems, the other fills a single staff per call with clef, beamed chords and barlines. The
 * pages must exist first, because engraving starts by entering a staff. Both stop with false at
 * the first refusal, leaving earlier additions in place.
 */
#include "piano_scene.h"

#include <vector>

#include "editor/engraving.h"

namespace vuvoze::test {

namespace {

constexpr int kNotesPerMeasure = 16;
constexpr int kSystemTop = 300, kSystemStep = 400, kStaffGap = 140;
constexpr int kLeft = 250, kRight = 2450;

}  // namespace

bool AddPianoPages(SceneScore& score, int pages) {
  if (!score.SetStaves({0x100 | 0x200, 0x100 | 0x400})) return false;
  for (int p = 0; p < pages; ++p) {
    if (!score.AddPage()) return false;
    for (int s = 0; s < kPianoSystems; ++s) {
      const int top = kSystemTop + s * kSystemStep;
      if (!score.AddSystem(
              p, Rect16(kLeft, top, kRight, top + 2 * kSceneStaffHeight + kStaffGap),
              {{Rect16(kLeft, top, kRight, top + kSceneStaffHeight)},
               {Rect16(kLeft, top + kSceneStaffHeight + kStaffGap, kRight, top + 2 * kSceneStaffHeight + kStaffGap)}}))
        return false;
    }
  }
  return true;
}

bool EngravePianoStaff(SceneScore& score, int page, int system, int staff, uint16_t& id, const PianoOptions& options) {
  if (!score.Enter(1, page, system, staff)) return false;
  Engraver e(score, 1);
  e.SetNeighbours(staff == 0 ? kSceneStaffHeight + kStaffGap : 0, staff == 1 ? kStaffGap : 0);
  e.Clef(20, staff == 0 ? 1 : 2);
  if (options.keySignature) e.KeySignature(100, staff == 0 ? 1 : 2, 0, 0, 16, 3);
  // A measure is (2450 - 250 - 260) / 4 = 485 wide, so measures start at 260, 745, 1230 and 1715.
  const int measureWidth = (kRight - kLeft - 260) / kPianoMeasures;
  for (int m = 0; m < kPianoMeasures; ++m) {
    const int x0 = 260 + m * measureWidth;
    for (int group = 0; group < 4; ++group) {
      std::vector<EngravedChord> chords;
      for (int n = 0; n < 4; ++n) {
        EngravedChord c;
        c.x = x0 + (group * 4 + n) * (measureWidth - 40) / kNotesPerMeasure;
        c.value = 6;
        c.up = staff == 1;
        // Steps stay within 129 to 135; group 3, n 3 gives 9 % 7 = 2, so 131.
        const int step = 129 + (group * 2 + n) % 7;
        c.notes = {EngravedNote(step, n == 1 ? 0x80 : 0)};
        if (n % 2 == 0)
          c.notes.push_back(options.sharpedSeconds ? EngravedNote(step + 1, 0x80, true) : EngravedNote(step + 4));
        c.levelsLeft = n == 0 ? 0 : 2;
        c.levelsRight = n == 3 ? 0 : 2;
        chords.push_back(c);
      }
      const int tip = staff == 1 ? -30 : 110;
      // Beams and slurs draw from the same counter, which the caller keeps between staves so that
      // numbers don't repeat.
      e.BeamRun(chords, 2, tip, tip - 10, id++);
    }
    if (options.slurs)
      e.Slur(Engraver::NotePoint(x0, 137, false), Engraver::NotePoint(x0 + measureWidth / 2, 138, false), false, id++);
    if (options.dynamics && staff == 0) e.Dynamic(x0, 120, 7);
    // The page is left out of the number, so it runs from 1 to 28 on each page.
    e.Barline(x0 + measureWidth - 20, 129, system * kPianoMeasures + m + 1);
  }
  return true;
}

}  // namespace vuvoze::test
