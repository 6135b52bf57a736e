/*
 * Filters the heads of a staff's stemless chords against what is already recognised there, then
 * hands the remaining chords to the note stages for writing. The staff's stems must be settled
 * first, because the test reads their records. Heads are removed from the page's own chords, so
 * the removal outlasts the call.
 */
#include "recognition/driver/stemless_chords.h"

#include "recognition/driver/note_stages.h"
#include "recognition/driver/recog_rect.h"
#include "recognition/geometry/loc_exc.h"

namespace vuvoze {

bool StemlessHeadTaken(CPageRecognizer& page, int staff, const Rect& head) {
  // Each search gets a fresh copy, so head stays as given for the stem tests.
  Rect probe = head;
  if (page.FindOverlappingClef(probe)) return true;
  probe = head;
  if (page.FindOverlappingTimeSignature(probe)) return true;
  if (staff < 0 || staff >= page.GetStaveCount()) return false;
  const CStaveRecord& stave = page.GetStave(staff);
  for (int k = 0; k < stave.stemCount; ++k) {
    const CStemRecord& stem = stave.stems[size_t(k)];
    if (stem.stemless || stem.headCount <= 0) continue;
    if (RectsIntersect(stem.stemRect, head)) return true;
    for (int h = 0; h < stem.headCount && h < kMaxHeads; ++h)
      if (stem.heads[h].kept && RectsIntersect(stem.heads[h].box, head)) return true;
  }
  return false;
}

int EmitStemlessChords(CPageRecognizer& page, int staff, ScoreHeader* header, int row) {
  if (staff < 0 || staff >= page.GetStaveCount()) return 0;
  INoteStages& notes = page.Notes();
  const CStaveParams& params = page.GetStave(staff).params;
  int written = 0;
  for (CPageRecognizer::StemlessChord& c : page.StemlessChords()) {
    if (c.staff != staff || c.chord.emitted) continue;
    // Counting down keeps the indices still to be tested clear of a removal at k.
    for (int k = c.chord.headCount - 1; k >= 0; --k)
      if (StemlessHeadTaken(page, staff, c.chord.heads[k].box)) c.chord.RemoveNote(k);
    if (c.chord.headCount <= 0) continue;
    c.chord.UpdateBounds(1);
    c.chord.stemRect = c.chord.headBox;
    try {
      // An exception skips the addition, so the count holds successful writes only.
      written += notes.EmitChord(c.chord, header, row, params, 0) > 0;
    } catch (const CLocExc&) {
      // A chord that cannot be written costs that chord only.
    }
  }
  return written;
}

}  // namespace vuvoze
