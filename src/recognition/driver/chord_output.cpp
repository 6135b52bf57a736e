#include "recognition/driver/chord_output.h"

#include <algorithm>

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
#include "store/score_blocks.h"
#include "store/staff_block.h"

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

SymbolRecord* RecordAt(ScoreHeader* h, int row, int offset, uint32_t tag) {
  if (offset < 0) return nullptr;
  uint8_t* area = GetRecordArea(h, row);
  if (!area) return nullptr;
  auto* rec = reinterpret_cast<SymbolRecord*>(area + offset);
  return rec->m_dwTag == tag ? rec : nullptr;
}

void FillStemRecord(ScoreHeader* h, int row, const CStemRecord& stem, const Rect16& chord, int anchor, bool otherEnd) {
  SymbolRecord* s = RecordAt(h, row, GetStemOffset(h, row), kTagStem);
  SymbolRecord* c = RecordAt(h, row, GetColumnOffset(h, row), kTagChordColumn);
  if (!s || !c) return;
  s->m_nAnchorOffset = int16_t(anchor);
  s->m_rcBounds = chord;
  // The beam meets this stem at the end where fewer of its stems meet it.
  if (otherEnd) SetRecU8(s, kStemFlipOffset, RecU8(s, kStemFlipOffset) | kStemFlipMark);
  SetRecU8(s, kStemArticulationOffset, RecU8(s, kStemArticulationOffset) | ArticulationByte(stem.marks));
  SetRecU8(s, kStemFermataBowingOffset, RecU8(s, kStemFermataBowingOffset) | FermataBowingByte(stem.marks));
  IScoreMidi& props = ScoreMidi();
  SetRecU8(s, kStemStaccatoPercentOffset, props.GetStaccatoShortenPercent());
  SetRecU8(s, kStemTenutoPercentOffset, props.GetTenutoLengthenPercent());
  SetRecU8(s, kStemFermataPercentOffset, props.GetFermataTempoPercent());
  SetRecU8(s, kStemAccentPercentOffset, props.GetAccentVelocityPercent());
  c->m_rcBounds = s->m_rcBounds;
}

void FillNoteRecord(ScoreHeader* h, int row, int shift, int stemX, const CNoteRecord& head) {
  SymbolRecord* n = GetCurrentRecord(h, row);
  if (!n || n->m_dwTag != kTagNote) return;
  if (shift != 0)
    SetRecU8(n, kNoteSideOffset, RecU8(n, kNoteSideOffset) | (shift > 0 ? kNoteOnStaffBelow : kNoteOnStaffAbove));
  SetRecU8(n, kNotePositionOffset, uint8_t(head.position));
  if (head.accidental >= 0) {
    SetRecU8(n, kNoteAccidentalOffset, uint8_t(head.accidental));
    SetRecU16(n, kNoteAccidentalDistanceOffset, uint16_t((stemX - head.accidentalBox.left) & 0xFF));
  }
}

void UpdateBeamRecord(ScoreHeader* h, int row, const ChordBeamLink& link, const CStaveParams& params,
                      const Point16& origin, int dy) {
  SymbolRecord* s = RecordAt(h, row, GetStemOffset(h, row), kTagStem);
  if (!s || !link.beam) return;
  auto* b = reinterpret_cast<SymbolRecord*>(s->Bytes() + s->m_nLength);
  if (b->m_dwTag != kTagBeam) return;
  const BeamSegment& seg = *link.beam;
  SetRecU16(b, kBeamGroupOffset, uint16_t(link.beamIndex));
  SetRecU8(b, kBeamSlopeOffset, RecU8(b, kBeamSlopeOffset) | (seg.y1 < seg.y0 ? kBeamRising : kBeamLevelOrFalling));
  Rect16 r(seg.x0, std::min(seg.y0, seg.y1), seg.x1, std::max(seg.y0, seg.y1) + seg.thickness);
  params.ToStaffCoords(&r, &origin, dy);
  b->m_rcBounds = r;
}

}  // namespace

int NoteY(int position, int blockTop, int blockBottom) {
  return int(blockBottom - (blockBottom - blockTop) * 0.125 * (position - kBottomLinePosition) + 0.5);
}

uint8_t ArticulationByte(int32_t marks) {
  return uint8_t(MarkField(marks, kMarkSoftAccentAbove, kMarkSoftAccentBelow) |
                 MarkField(marks, kMarkAccentAbove, kMarkAccentBelow) << 2 |
                 MarkField(marks, kMarkTenutoAbove, kMarkTenutoBelow) << 4 |
                 MarkField(marks, kMarkStaccatoAbove, kMarkStaccatoBelow) << 6);
}

uint8_t FermataBowingByte(int32_t marks) {
  const int bowing = marks & kMarkUpBow ? kUpBow : marks & kMarkDownBow ? kDownBow : 0;
  return uint8_t(MarkField(marks, kMarkFermataAbove, kMarkFermataBelow) | bowing << 6);
}

int ChordValueCode(const CStemRecord& stem, int end) {
  if (stem.stemless) return kValueWhole;
  if (!stem.hasFilledHeads) return kValueHalf;
  const StemBeamEnd& e = stem.ends[std::clamp(end, 0, 1)];
  if (HasLines(e)) return kValueQuarter + std::max(e.leftLines, e.rightLines);
  return kValueQuarter + stem.flagCount;
}

int EmitChord(CStemRecord& stem, ScoreHeader* h, int row, const CStaveParams& params, int staffShift,
              const ChordBeamLink& link) {
  if (!h || row < 0 || row >= kCursorRows || !h->m_aRow[row].m_pStaff || stem.headCount <= 0) return 0;
  const int end = std::clamp(link.end, 0, 1);
  const int value = ChordValueCode(stem, end);
  const int flags = (stem.direction == 0 ? kStemUp : kStemDown) | (link.beam ? kStemBeamed : 0);
  stem.BuildHeadOrder();
  const int n = stem.headCount;
  const int firstIndex = stem.direction == 1 ? 0 : n - 1;
  const CNoteRecord* first = stem.OrderedHead(firstIndex);
  if (!first) return 0;
  Rect16 block = h->m_aRow[row].m_pStaff->m_rcStaff;
  const int x = (first->box.left + first->box.right) / 2;
  const Point at{x, NoteY(first->position, block.top, block.bottom)};
  const int beamLines = link.beam ? ((stem.ends[end].leftLines * 16) | stem.ends[end].rightLines) & 0xFF : 0;
  if (InsertChord(h, at, value, stem.dots, flags, true, beamLines, kAnyVoice, false) < 0) {
    stem.emitted = 1;
    return 0;
  }
  if (!h->m_aRow[row].m_pStaff) return 0;
  block = h->m_aRow[row].m_pStaff->m_rcStaff;
  int32_t lines[6] = {(stem.stemRect.left + stem.stemRect.right + 1) / 2, 0, 0, 0, 0, 0};
  if (params.entry) GetStaffLinesAt(lines, params.entry);
  const int dy = ((block.top + block.bottom) - (lines[1] + lines[5]) + 1) / 2;
  Rect chord = UnionRect(stem.headBox, stem.stemRect);
  if (stem.flagCount > 0) chord.right = std::max(chord.right, stem.flagBox.right);
  Rect16 chord16(chord);
  const Point16 origin{block.left, block.top};
  params.ToStaffCoords(&chord16, &origin, dy);
  if (beamLines != 0 && link.beam) UpdateBeamRecord(h, row, link, params, origin, dy);
  const int stemX = (stem.stemRect.left + stem.stemRect.right) / 2;
  // A chord's x is where its heads stand: left of an up stem's line, on a down stem's line.
  // Heads on both sides of a down stem reach left of that x, so the x is the line's.
  const bool bothSides = stem.headBox.left < stem.stemRect.left && stem.headBox.right > stem.stemRect.right;
  const int anchor = bothSides && stem.direction != 0 ? stemX - stem.headBox.left : 0;
  const bool otherEnd = beamLines != 0 && link.majorityEnd != end;
  auto shiftOf = [&](const CNoteRecord& head) { return staffShift != 0 ? staffShift : head.shift; };
  FillStemRecord(h, row, stem, chord16, anchor, otherEnd);
  FillNoteRecord(h, row, shiftOf(*first), stemX, *first);
  // The other heads from the head end towards the free end of the stem.
  const int step = stem.direction == 1 ? 1 : -1;
  for (int k = firstIndex + step; k >= 0 && k < n; k += step) {
    const CNoteRecord* head = stem.OrderedHead(k);
    if (!head) continue;
    if (AddNoteToChord(h, Point{x, NoteY(head->position, block.top, block.bottom)}, 0) < 0) continue;
    const int shift = shiftOf(*head);
    FillNoteRecord(h, row, shift, stemX, *head);
    if (shift != 0) FillStemRecord(h, row, stem, chord16, anchor, otherEnd);
  }
  stem.emitted = 1;
  return 1;
}

int MarkStemInMask(const CStemRecord& stem, CRecogMask& mask, int pass, const CStaveParams& params) {
  const int s = params.entry ? params.entry->spacing / 4 : 0;
  int visited = 0;
  if (pass == 0) {
    const Rect& sr = stem.stemRect;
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
      if (head.accidental != -1 && head.accidentalPass != 0)
        mask.MarkRect(head.accidentalBox.left, head.accidentalBox.top, head.accidentalBox.right,
                      head.accidentalBox.bottom);
    }
  }
  return visited;
}

}  // namespace vuvoze
