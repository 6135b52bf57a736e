/*
 * Turns a recognised stem into score records and into rectangles for the page mask. EmitChord
 * gathers value, box, beam, marks and notes into one WholeChord and hands it to the store in a
 * single insertion, while EmitGraceNote inserts first and then fills in the box of the records it
 * finds. Both take note heights from the staff block in the score, not from the scan, and move
 * page boxes by the distance between the middles of the two staves. IsGraceStem holds the tests
 * that EmitGraceNote relies on and does not repeat. MarkStemInMask works on the recognised page
 * boxes alone.
 */
#include "recognition/driver/chord_output.h"

#include <algorithm>

#include "recognition/driver/note_localisation.h"
#include "recognition/driver/recog_rect.h"
#include "recognition/driver/stave_record.h"
#include "recognition/geometry/recog_mask.h"
#include "recognition/geometry/staff_detect.h"
#include "recognition/geometry/stave_params.h"
#include "scoremidi/score_midi_api.h"
#include "store/chord_cursors.h"
#include "store/chord_insertion.h"
#include "store/record_stream.h"
#include "store/record_tags.h"
#include "store/record_walk.h"
#include "store/score_blocks.h"
#include "store/staff_block.h"
#include "store/stem_groups.h"

namespace vuvoze {

namespace {

// Mark field values: above, below; bowing.
constexpr int kMarkAbove = 2, kMarkBelow = 3;
constexpr int kDownBow = 2, kUpBow = 1;

bool HasLines(const StemBeamEnd& e) { return e.leftLines > 0 || e.rightLines > 0; }

// A two-bit field from a pair of mark bits: absent, above, or below (also when both).
int MarkField(int32_t marks, int32_t above, int32_t below) {
  if (marks & below) return kMarkBelow;
  if (marks & above) return kMarkAbove;
  return 0;
}

// The beam record's fields of a stem the beam meets.
WholeChordBeam BeamFields(const ChordBeamLink& link, const CStaveParams& params, const Point16& origin, int dy) {
  const BeamSegment& seg = *link.beam;
  WholeChordBeam beam;
  beam.group = uint16_t(link.beamIndex);
  // Page y grows downwards, so a beam whose x1 end has the smaller y rises.
  beam.slope = seg.y1 < seg.y0 ? kBeamRising : kBeamLevelOrFalling;
  // The segment's y values are its upper edge, so the thickness goes below the lower end: y0 200,
  // y1 190 and thickness 6 give a box from 190 to 206.
  Rect16 r(seg.x0, std::min(seg.y0, seg.y1), seg.x1, std::max(seg.y0, seg.y1) + seg.thickness);
  params.ToStaffCoords(&r, &origin, dy);
  beam.bounds = r;
  return beam;
}

}  // namespace

int NoteY(int position, int blockTop, int blockBottom) {
  return int(blockBottom - (blockBottom - blockTop) * 0.125 * (position - kBottomLinePosition) + 0.5);
}

// Four two-bit fields, from the low end: soft accent, accent, tenuto, staccato. An accent above
// with a staccato below is 2 << 2 | 3 << 6, which is 200.
uint8_t ArticulationByte(int32_t marks) {
  return uint8_t(MarkField(marks, kMarkSoftAccentAbove, kMarkSoftAccentBelow) |
                 MarkField(marks, kMarkAccentAbove, kMarkAccentBelow) << 2 |
                 MarkField(marks, kMarkTenutoAbove, kMarkTenutoBelow) << 4 |
                 MarkField(marks, kMarkStaccatoAbove, kMarkStaccatoBelow) << 6);
}

// The fermata takes bits 0 and 1, the bowing bits 6 and 7; the bits between stay 0. An up bow wins
// when both bowing bits are set. A fermata above with a down bow gives 2 | 2 << 6, which is 130.
uint8_t FermataBowingByte(int32_t marks) {
  const int bowing = marks & kMarkUpBow ? kUpBow : marks & kMarkDownBow ? kDownBow : 0;
  return uint8_t(MarkField(marks, kMarkFermataAbove, kMarkFermataBelow) | bowing << 6);
}

// Beam lines at the end take precedence over flags, and the side with more lines counts: 1 on the
// left and 2 on the right give 4 + 2 = 6, the same code as two flags. An end outside 0 and 1 is
// clamped.
int ChordValueCode(const CStemRecord& stem, int end) {
  if (stem.stemless) return kValueWhole;
  if (!stem.hasFilledHeads) return kValueHalf;
  const StemBeamEnd& e = stem.ends[std::clamp(end, 0, 1)];
  if (HasLines(e)) return kValueQuarter + std::max(e.leftLines, e.rightLines);
  return kValueQuarter + stem.flagCount;
}

int EmitChord(CStemRecord& stem, ScoreHeader* h, int row, const CStaveParams& params, int staffShift,
              const ChordBeamLink& link) {
  // A stem turned away here or for want of a first head leaves with `emitted` untouched, unlike
  // one the store refuses.
  if (!h || row < 0 || row >= kCursorRows || !h->m_aRow[row].m_pStaff || stem.headCount <= 0) return 0;
  const int end = std::clamp(link.end, 0, 1);
  stem.BuildHeadOrder();
  const int n = stem.headCount;
  // Direction 1 starts at index 0 of the head order, otherwise at the last index; the loop over
  // the remaining heads walks away from this one.
  const int firstIndex = stem.direction == 1 ? 0 : n - 1;
  const CNoteRecord* first = stem.OrderedHead(firstIndex);
  if (!first) return 0;
  const Rect16 block = h->m_aRow[row].m_pStaff->m_rcStaff;
  WholeChord chord;
  chord.value = ChordValueCode(stem, end);
  chord.dots = stem.dots;
  chord.flags = (stem.direction == 0 ? kStemUp : kStemDown) | (link.beam ? kStemBeamed : 0);
  chord.page = Point{(first->box.left + first->box.right) / 2, NoteY(first->position, block.top, block.bottom)};
  // Left lines go in the high four bits, right lines in the low four: 1 and 2 give 0x12.
  chord.beamCode = link.beam ? ((stem.ends[end].leftLines * 16) | stem.ends[end].rightLines) & 0xFF : 0;

  int32_t lines[6] = {(stem.stemRect.left + stem.stemRect.right + 1) / 2, 0, 0, 0, 0, 0};
  if (params.entry) GetStaffLinesAt(lines, params.entry);
  // The shift from the middle of the scanned staff, measured at the stem's x, to the middle of the
  // block. A block from 100 to 180 and outer lines at 90 and 170 give (280 - 260 + 1) / 2 = 10.
  // Slot 0 of `lines` carries the x in, slots 1 to 5 the line heights out.
  const int dy = ((block.top + block.bottom) - (lines[1] + lines[5]) + 1) / 2;
  Rect box = UnionRect(stem.headBox, stem.stemRect);
  // The flag box may be stale or empty without flags, so it widens the chord only when some were
  // counted.
  if (stem.flagCount > 0) box.right = std::max(box.right, stem.flagBox.right);
  Rect16 bounds(box);
  const Point16 origin{block.left, block.top};
  params.ToStaffCoords(&bounds, &origin, dy);
  chord.bounds = bounds;
  // The beam record needs lines at the met end as well as a beam; a zero beam code leaves it out.
  chord.hasBeam = chord.beamCode != 0 && link.beam;
  if (chord.hasBeam) chord.beam = BeamFields(link, params, origin, dy);
  const int stemX = (stem.stemRect.left + stem.stemRect.right) / 2;
  // A chord's x is where its heads stand: left of an up stem's line, on a down stem's line.
  // Heads on both sides of a down stem reach left of that x, so the x is the line's.
  const bool bothSides = stem.headBox.left < stem.stemRect.left && stem.headBox.right > stem.stemRect.right;
  chord.anchor = bothSides && stem.direction != 0 ? stemX - stem.headBox.left : 0;
  // The beam meets this stem at the end where fewer of its stems meet it.
  chord.beamAtOtherEnd = chord.beamCode != 0 && link.majorityEnd != end;
  chord.articulation = ArticulationByte(stem.marks);
  chord.fermataBowing = FermataBowingByte(stem.marks);
  IScoreMidi& props = ScoreMidi();
  chord.playbackPercents[0] = props.GetStaccatoShortenPercent();
  chord.playbackPercents[1] = props.GetTenutoLengthenPercent();
  chord.playbackPercents[2] = props.GetFermataTempoPercent();
  chord.playbackPercents[3] = props.GetAccentVelocityPercent();
  // The first head, then the others from the head end towards the free end of the stem.
  auto noteOf = [&](const CNoteRecord& head) {
    // A shift given for the whole stem overrides the heads' own shifts; at 0 each head keeps its
    // own, so one chord can have notes on different staves.
    const int shift = staffShift != 0 ? staffShift : head.shift;
    WholeChordNote note;
    note.position = uint8_t(head.position);
    note.pageY = NoteY(head.position, block.top, block.bottom);
    note.staffSide = shift == 0 ? 0 : shift > 0 ? kNoteOnStaffBelow : kNoteOnStaffAbove;
    if (head.accidental >= 0) {
      note.accidental = head.accidental;
      // Measured from the stem's middle, not from the head: a stem at 52 and an accidental
      // starting at 30 give 22. Only the low byte is kept.
      note.accidentalDistance = uint16_t((stemX - head.accidentalBox.left) & 0xFF);
    }
    return note;
  };
  chord.notes.push_back(noteOf(*first));
  const int step = stem.direction == 1 ? 1 : -1;
  // The test on both bounds serves either direction: with three heads the walk is 1, 2 or 1, 0. An
  // index without a head is skipped, so there may be fewer notes than `headCount`.
  for (int k = firstIndex + step; k >= 0 && k < n; k += step)
    if (const CNoteRecord* head = stem.OrderedHead(k)) chord.notes.push_back(noteOf(*head));
  stem.emitted = 1;
  return InsertWholeChord(h, chord) >= 0 ? 1 : 0;
}

bool IsGraceStem(const CStemRecord& stem, const CStaveParams& params) {
  if (stem.stemless || !stem.hasFilledHeads || stem.flagCount <= 0 || stem.headCount <= 0 || !params.entry)
    return false;
  // Lines at either end mean a beam, so both ends have to be bare.
  if (HasLines(stem.ends[0]) || HasLines(stem.ends[1])) return false;
  const int headWidth = params.filledHeadWidth.mean;
  if (headWidth <= 0 || !IsGraceSizedStem(stem, params)) return false;
  // One head at or above the limit is enough to refuse the stem. Multiplying both sides keeps the
  // comparison in whole numbers, with no rounding by a division.
  for (int k = 0; k < stem.headCount && k < kMaxHeads; ++k)
    if (stem.heads[k].box.Width() * 100 >= headWidth * kGraceHeadWidthPercent) return false;
  return true;
}

int EmitGraceNote(CStemRecord& stem, ScoreHeader* h, int row, const CStaveParams& params) {
  if (!h || row < 0 || row >= kCursorRows || !h->m_aRow[row].m_pStaff || stem.headCount <= 0) return 0;
  stem.BuildHeadOrder();
  const CNoteRecord* first = stem.OrderedHead(stem.direction == 1 ? 0 : stem.headCount - 1);
  if (!first) return 0;
  // A copy, so the shift worked out after the insertion still uses the rectangle as it was before.
  const Rect16 block = h->m_aRow[row].m_pStaff->m_rcStaff;
  const Point at{(first->box.left + first->box.right) / 2, NoteY(first->position, block.top, block.bottom)};
  stem.emitted = 1;
  // The result is the index of the new column record, or negative when the store refuses. End 0
  // serves for the value because a stem that passed IsGraceStem has no lines at either end, which
  // leaves the flags to decide.
  const int column =
      InsertGraceNote(h, at, ChordValueCode(stem, 0), 0, stem.direction == 0 ? kStemUp : kStemDown, true, 0);
  if (column < 0) return 0;
  // The store leaves a grace stem's box to its caller: the recognised one, as a chord's.
  int32_t lines[6] = {(stem.stemRect.left + stem.stemRect.right + 1) / 2, 0, 0, 0, 0, 0};
  if (params.entry) GetStaffLinesAt(lines, params.entry);
  const int dy = ((block.top + block.bottom) - (lines[1] + lines[5]) + 1) / 2;
  Rect box = UnionRect(stem.headBox, stem.stemRect);
  // No test of the flag count here: IsGraceStem lets through only stems with a flag.
  box.right = std::max(box.right, stem.flagBox.right);
  Rect16 bounds(box);
  const Point16 origin{block.left, block.top};
  params.ToStaffCoords(&bounds, &origin, dy);
  const StoreCursor& cursor = h->m_aRow[row];
  StaffBlock* staff = RowStaffBlock(h, row);
  // The cursor names the stem record through the slot of its current staff, so that staff number
  // must be in range before it indexes the slots. The column record gets the same box below.
  if (cursor.m_nStaff >= 0 && cursor.m_nStaff < kMaxStaves)
    if (SymbolRecord* r = RecordAt(staff, cursor.m_aSlot[cursor.m_nStaff].m_nStem)) r->m_rcBounds = bounds;
  if (SymbolRecord* c = RecordAt(staff, column)) c->m_rcBounds = bounds;
  return 1;
}

int MarkStemInMask(const CStemRecord& stem, CRecogMask& mask, int pass, const CStaveParams& params) {
  // Without a staff entry this is 0, and then no staff line can hold back a head box below.
  const int s = params.entry ? params.entry->spacing / 4 : 0;
  int visited = 0;
  if (pass == 0) {
    const Rect& sr = stem.stemRect;
    // The stem grows by its own width on each side, by 2 at least: one from 50 to 53 is marked
    // from 47 to 56.
    const int grow = std::max(sr.Width(), 2);
    mask.MarkRect(sr.left - grow, sr.top - s, sr.right + grow, sr.bottom + s);
    if (stem.flagCount > 0) mask.MarkRect(stem.flagBox.left, stem.flagBox.top, stem.flagBox.right, stem.flagBox.bottom);
    for (int k = 0; k < stem.headCount && k < kMaxHeads; ++k, ++visited) {
      const CNoteRecord& head = stem.heads[k];
      Rect b = head.box;
      const int grown = head.box.Height() / 4;
      b.top -= grown;
      b.bottom += grown;
      // A staff line just inside the grown box stays: the box stops at it.
      int32_t lines[6] = {(b.left + b.right) / 2, 0, 0, 0, 0, 0};
      if (params.entry) GetStaffLinesAt(lines, params.entry);
      for (int i = 1; i <= 5; ++i)
        if (b.bottom - lines[i] > 0 && b.bottom - lines[i] < s) {
          b.bottom = lines[i];
          break;
        }
      for (int i = 1; i <= 5; ++i)
        if (lines[i] - b.top > 0 && lines[i] - b.top < s) {
          b.top = lines[i];
          break;
        }
      mask.MarkRect(b.left, b.top, b.right, b.bottom);
      if (head.accidental >= 0)
        mask.MarkRect(head.accidentalBox.left, head.accidentalBox.top, head.accidentalBox.right,
                      head.accidentalBox.bottom);
    }
  } else {
    for (int k = 0; k < stem.headCount && k < kMaxHeads; ++k, ++visited) {
      const CNoteRecord& head = stem.heads[k];
      // Pass 1 touches neither stem nor heads, only accidentals carrying a nonzero pass. Heads
      // without one are still counted in the result.
      if (head.accidental != -1 && head.accidentalPass != 0)
        mask.MarkRect(head.accidentalBox.left, head.accidentalBox.top, head.accidentalBox.right,
                      head.accidentalBox.bottom);
    }
  }
  return visited;
}

}  // namespace vuvoze
