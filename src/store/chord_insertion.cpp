// Chord insertion: InsertChord, AddNoteToChord, the whole-measure rest and the two refusal
// tests of a place.

#include "store/chord_insertion.h"

#include <vector>

#include "scoremidi/score_midi_api.h"
#include "store/chord_internal.h"
#include "store/measure_numbers.h"
#include "store/record_positions.h"
#include "store/record_stream.h"
#include "store/stem_groups.h"
#include "store/store_blocks.h"
#include "store/store_context.h"
#include "store/store_rows.h"
#include "store/store_units.h"
#include "store/voice_structure.h"

namespace vuvoze {

using detail::GetStaffPlace;
using detail::MakeCurrent;
using detail::StaffPlace;

namespace {

// The join zone of a column reaches two staff heights above the staff and three below its
// top (two below the staff).
constexpr int kZoneHeightsAbove = 2;
constexpr int kZoneHeightsBelow = 3;
// A stem entered here is 8 units wide (and 8 high without a note) around its point.
constexpr int kStemHalfWidth = 4;
// What one InsertChord writes at most: a column, a stem, a beam record that a join may turn
// into a head and a note; room for it is made before anything is written.
constexpr int kChordBytes = 24 + 36 + 24 + 12 + 18;
// What InsertMeasureRest writes on each staff: a column and a stem.
constexpr int kMeasureRestBytes = 24 + 36;
// The recognition stem limit of a score-part: the part's kind byte that batch recognition
// gives it, and in its second setting byte the limit (low 7 bits) and the refusal flag.
constexpr uint8_t kRecognitionPartKind = 8;
constexpr uint8_t kStemLimitMask = 0x7F;
constexpr uint8_t kStemLimitHit = 0x80;
// The "repeat last measure" sign among the repeat-mark codes.
constexpr uint8_t kRepeatLastMeasure = 10;
constexpr int kRepeatCodeOffset = 16;
// Record kinds that may share a measure with a whole-measure rest.
constexpr int kFirstLineMarkingKind = SK_TRILL;  // 21 ... 30
constexpr int kLastLineMarkingKind = SK_REPT_END;

int CountColumnStems(ScoreHeader* h, int row) {
  int n = 0;
  for (int s = StepChordStem(h, row, 0); s >= 0; s = StepChordStem(h, row, kStepNext)) ++n;
  return n;
}

// The place of a new stem: after the column's last stem for a voice of 0-127, else where its
// direction and note put it.
int SeekPlaceOfStem(ScoreHeader* h, Point16 at, int flags, bool withNote, int voice) {
  if (int8_t(voice) >= 0) return SeekAfterLastStem(h, kEditRow);
  return SeekStemSlot(h, kEditRow, {at.x, at.y}, flags, withNote);
}

// Removes a column made for a chord whose stem could not be written.
void RemoveNewColumn(ScoreHeader* h, int column) {
  if (SeekRecord(h, kEditRow, column) == column) DeleteRecordBytes(h, kEditRow, kColumnRecordBytes);
}

// The measure around staff x on the row's staff, for a whole-measure rest: the left limit
// (right edges of the barline or staff begin and of clefs and signatures before x) and the
// right limit (the next barline's left edge, or the staff's width - 2). False when any other
// record stands in the measure.
bool MeasureLimits(ScoreHeader* h, int row, int x, int* left, int* right) {
  StaffPlace p;
  if (!GetStaffPlace(h, row, &p) || !SeekTopRecordAtX(h, row, x) || !GetStaffPlace(h, row, &p)) return false;
  const int found = p.slot->m_nCurrent;
  std::vector<int> tops;
  for (SymbolRecord* r = FirstRecord(h, row); r; r = NextTopRecord(h, row)) {
    tops.push_back(p.slot->m_nCurrent);
    if (r->m_dwTag == kTagStaffEnd) break;
  }
  size_t at = 0;
  while (at < tops.size() && tops[at] != found) ++at;
  if (at == tops.size()) return false;
  for (size_t i = at; i < tops.size(); ++i) {
    const SymbolRecord* r = p.At(tops[i]);
    const int kind = GetKindOfTag(r);
    if (kind == SK_BARLINE) {
      *right = r->m_rcBounds.left;
      break;
    }
    if (kind == SK_STAFF_END) {
      *right = p.staff->m_rcStaff.Width() - 2;
      break;
    }
    if ((kind < kFirstLineMarkingKind || kind > kLastLineMarkingKind) && kind != SK_TEXT) return false;
  }
  int limit = 0;
  for (size_t i = at; i-- > 0;) {
    const SymbolRecord* r = p.At(tops[i]);
    const int kind = GetKindOfTag(r);
    if (kind == SK_BARLINE || kind == SK_STAFF_BEGIN) {
      limit = std::max(limit, int(r->m_rcBounds.right));
      break;
    }
    if (kind == SK_CLEF || kind == SK_KEY_SIG || kind == SK_TIME_SIG) {
      limit = std::max(limit, int(r->m_rcBounds.right));
      continue;
    }
    const bool passed = (kind >= kFirstLineMarkingKind && kind <= kLastLineMarkingKind) || kind == SK_DYNAMIC ||
                        kind == SK_TEMPO_WORD || kind == SK_TEXT;
    if (!passed) return false;
  }
  *left = std::max(*left, limit);
  return true;
}

// A note entered into a stem widens the stem's box by a square round the head's page point
// (a quarter of the staff's height wide, within the page) and the column's box by the stem's.
void TakeInHeadSquare(ScoreHeader* h, const StaffPlace& p, int column, int stem, Point page) {
  const Rect16 staff = p.staff->m_rcStaff;
  const int half = (staff.Height() + 4) >> 3;
  Rect16 square(page.x - half, page.y - half, page.x + half, page.y + half);
  ClipRect16ToImage(GetPageImage(h), square, square);
  square.Offset(-staff.left, -staff.top);
  SymbolRecord* s = p.At(stem);
  Rect16 united = s->m_rcBounds;
  if (UnionRect16(united, s->m_rcBounds, square)) s->m_rcBounds = united;
  SymbolRecord* col = p.At(column);
  if (UnionRect16(united, col->m_rcBounds, s->m_rcBounds)) col->m_rcBounds = united;
}

}  // namespace

Rect16 detail::JoinBox(const ScoreHeader* score, const Rect16& staff, Point page) {
  const int h = staff.Height();
  Rect16 box(page.x, page.y, page.x, page.y);
  InflateRect16(GetPageImage(score), box, ((h + 8) >> 4) + ((h + 16) >> 5), (h + 8) >> 4);
  box.Offset(-staff.left, -staff.top);
  return box;
}

bool detail::JoinsColumn(ScoreHeader* h, int row, int column, const Rect16& box) {
  StaffPlace p;
  if (!GetStaffPlace(h, row, &p)) return false;
  const int height = p.staff->m_rcStaff.Height();
  const SymbolRecord* r = p.At(column);
  p.slot->m_nColumn = int16_t(column);
  Rect16 test(r->m_rcBounds.left, -kZoneHeightsAbove * height, r->m_rcBounds.right, kZoneHeightsBelow * height);
  return ColumnJoinZone(h, row, &test) == 1 && Rect16OverlapsX(box, test);
}

bool detail::StemLimitReached(ScorePart* part, int stems) {
  if (!part || part->m_bFlags != kRecognitionPartKind || stems < (part->m_aSettingBytes[1] & kStemLimitMask))
    return false;
  part->m_aSettingBytes[1] |= kStemLimitHit;
  return true;
}

int detail::InsertNewStem(ScoreHeader* h, int row, int column, int value, int dots, int flags, int beamCode) {
  StaffPlace p;
  if (!InsertKindRecord(h, row, kStemRecordBytes, SK_STEM) || !GetStaffPlace(h, row, &p)) return -1;
  const int stem = p.slot->m_nCurrent;
  p.slot->m_nStem = int16_t(stem);
  SymbolRecord* s = p.At(stem);
  SetRecU8(s, kStemValueOffset, uint8_t(value));
  SetRecU8(s, kStemDotsOffset, uint8_t(dots));
  SetRecU8(s, kStemFlagsOffset, uint8_t(flags & 0x0F));
  SetRecU8(s, kStemBeamCodeOffset, flags & kStemBeamed ? uint8_t(beamCode) : 0);
  SymbolRecord* col = p.At(column);
  SetRecU8(col, kColumnStemCountOffset, uint8_t(RecU8(col, kColumnStemCountOffset) + 1));
  SetNoteVoice(p.staff, s, 0);
  return stem;
}

int detail::InsertStemNote(ScoreHeader* h, int row, int stem, int position, bool sound) {
  StaffPlace p;
  if (!InsertKindRecord(h, row, kNoteRecordBytes, SK_NOTE) || !GetStaffPlace(h, row, &p)) return -1;
  const int note = p.slot->m_nCurrent;
  SymbolRecord* s = p.At(stem);
  SymbolRecord* n = p.At(note);
  SetRecU8(s, kStemFlagsOffset, uint8_t(RecU8(s, kStemFlagsOffset) + kStemNoteCountUnit));
  SetRecU8(n, kNotePositionOffset, uint8_t(position));
  SetRecU8(n, kNotePlaybackOffsetA, kNoteDefaultPlayback);
  SetRecU8(n, kNotePlaybackOffsetB, kNoteDefaultPlayback);
  if (sound) SetRecU8(n, kNoteSoundOffset, uint8_t(RecU8(n, kNoteSoundOffset) | 1));
  p.slot->m_nNote = int16_t(note);
  return note;
}

int detail::EnterStemNote(ScoreHeader* h, int row, int column, int stem, int y, bool sound) {
  return EnterStemNoteAt(h, row, column, stem, StaffPositionOfY(h, row, y), sound);
}

int detail::EnterStemNoteAt(ScoreHeader* h, int row, int column, int stem, int position, bool sound) {
  StaffPlace p;
  if (!GetStaffPlace(h, row, &p)) return -1;
  p.slot->m_nColumn = int16_t(column);
  p.slot->m_nStem = int16_t(stem);
  SeekNotePosition(h, row, position);
  return InsertStemNote(h, row, stem, position, sound);
}

namespace {

// Fields of a chord built whole that only its writer knows.
namespace whole_chord {
constexpr int kStemArticulation = 21;
constexpr int kStemFermataBowing = 25;
constexpr int kStemPlaybackPercents = 32;  // four bytes
constexpr int kNoteAccidental = 12;
constexpr int kNoteAccidentalDistance = 16;
constexpr int kBeamGroup = 16;
constexpr int kBeamSlope = 19;
}  // namespace whole_chord

// Writes the fields of a chord built whole into the stem at `stem` of the column at `column`
// on row 0's staff, whose first note InsertChord's work entered (the slot's note), then its
// other notes; the heads' sides and dots are set once every note stands.
void FillWholeChord(ScoreHeader* h, int column, int stem, const WholeChord& chord) {
  using namespace whole_chord;
  StaffPlace p;
  if (!GetStaffPlace(h, kEditRow, &p)) return;
  SymbolRecord* s = p.At(stem);
  s->m_nAnchorOffset = int16_t(chord.anchor);
  if (chord.beamAtOtherEnd) SetRecU8(s, kStemFlipOffset, RecU8(s, kStemFlipOffset) | kStemFlipMark);
  SetRecU8(s, kStemArticulation, RecU8(s, kStemArticulation) | chord.articulation);
  SetRecU8(s, kStemFermataBowing, RecU8(s, kStemFermataBowing) | chord.fermataBowing);
  for (int i = 0; i < 4; ++i) SetRecU8(s, kStemPlaybackPercents + i, chord.playbackPercents[i]);
  if (chord.hasBeam && p.TagAt(stem + kStemRecordBytes) == kTagBeam) {
    SymbolRecord* b = p.At(stem + kStemRecordBytes);
    SetRecU16(b, kBeamGroup, chord.beam.group);
    SetRecU8(b, kBeamSlope, RecU8(b, kBeamSlope) | chord.beam.slope);
    b->m_rcBounds = chord.beam.bounds;
  }
  auto setBounds = [&] {
    GetStaffPlace(h, kEditRow, &p);
    p.At(stem)->m_rcBounds = chord.bounds;
    p.At(column)->m_rcBounds = chord.bounds;
  };
  auto fill = [&](int note, const WholeChordNote& n) {
    GetStaffPlace(h, kEditRow, &p);
    SymbolRecord* r = p.At(note);
    if (p.TagAt(note) != kTagNote) return;
    SetRecU8(r, kNoteSideOffset, RecU8(r, kNoteSideOffset) | n.staffSide);
    if (n.accidental >= 0) {
      SetRecU8(r, kNoteAccidental, uint8_t(n.accidental));
      SetRecU16(r, kNoteAccidentalDistance, n.accidentalDistance);
    }
  };
  const int first = p.slot->m_nNote;
  setBounds();
  fill(first, chord.notes.front());
  for (size_t k = 1; k < chord.notes.size(); ++k) {
    const WholeChordNote& n = chord.notes[k];
    GetStaffPlace(h, kEditRow, &p);
    if (StemNoteCount(p.At(stem)) >= kMaxStemNotes) break;
    p.slot->m_nColumn = int16_t(column);
    p.slot->m_nStem = int16_t(stem);
    if (SeekNotePosition(h, kEditRow, n.position) <= 0) continue;  // a note stands there already
    const int note = detail::InsertStemNote(h, kEditRow, stem, n.position, false);
    if (note < 0) break;
    fill(note, n);
    // Each note after the first widens the boxes as an entered note does; a note of a
    // neighbouring staff sets them back to the chord's.
    GetStaffPlace(h, kEditRow, &p);
    TakeInHeadSquare(h, p, column, stem, {chord.page.x, n.pageY});
    if (n.staffSide) setBounds();
  }
  GetStaffPlace(h, kEditRow, &p);
  p.slot->m_nColumn = int16_t(column);
  p.slot->m_nStem = int16_t(stem);
  CopyCursorPosition(h, kEditRow, kWalkRow);
  LayoutNoteHeads(h, kWalkRow);
}

// InsertChord's work; with `whole`, its stem's first note at the chord's first position, and
// its fields and other notes written (no sound, no layout of the heads' sides until all stand,
// no lyrics laid out).
int WriteChord(CStoreContext& context, Point page, int value, int dots, int flags, bool withNote, int beamCode,
               int voice, bool joinBeams, const WholeChord* whole, int columnChoice = kColumnNearPoint) {
  ScoreHeader* h = context.GetScore();
  const Rect16* system = GetSystemRect(h, kEditRow);
  if (!system || !InRange16(page.x, system->left, system->right)) return -1;
  if (value & kValueRest) return InsertMeasureRest(context, page, value, dots);
  if (CheckRestAtX(h, page) < 0 || CheckMeasureRepeatAtX(h, page) < 0) return -1;
  StaffPlace p;
  if (!GetStaffPlace(h, kEditRow, &p)) return -1;

  const Rect16 staff = p.staff->m_rcStaff;
  const Point16 at{int16_t(page.x - staff.left), int16_t(page.y - staff.top)};
  const SymbolRecord* found = SeekColumnAtX(h, kEditRow, at.x);
  if (!found || GetKindOfTag(found) < 0) return -1;
  GetStaffPlace(h, kEditRow, &p);
  int candidate = p.slot->m_nCurrent;
  const int previousTop = p.slot->m_nPrevTop;
  const Rect16 box = detail::JoinBox(h, staff, page);
  bool join = false;
  if (columnChoice >= 0) {
    StaffPlace q;
    if (!GetStaffPlace(h, kEditRow, &q) || columnChoice >= q.staff->m_nUsed) return -1;
    candidate = columnChoice;
    join = true;
  } else if (columnChoice == kColumnNearPoint) {
    join = detail::JoinsColumn(h, kEditRow, candidate, box);
  }
  if (!join && columnChoice == kColumnNearPoint && previousTop != candidate &&
      KindHasRect(GetKindOfTag(p.At(previousTop))) && p.At(previousTop)->m_rcBounds.right >= at.x) {
    candidate = previousTop;
    p.slot->m_nColumn = int16_t(candidate);
    p.slot->m_nPrev = p.slot->m_nPrevTop = 0;
    p.SetCurrent(candidate);
    join = detail::JoinsColumn(h, kEditRow, candidate, box);
  }

  // Everything that can refuse is decided before the first byte is written.
  int column = -1, place = -1;
  if (join) {
    if (p.TagAt(candidate) != kTagChordColumn) return -1;
    column = candidate;
    p.slot->m_nColumn = int16_t(column);
    p.slot->m_nStem = p.slot->m_nNote = 0;
    p.SetCurrent(column);
    const int stems = CountColumnStems(h, kEditRow);
    if (stems == 0 || stems >= kMaxColumnStems) return kColumnFull;
    if (detail::StemLimitReached(p.row->m_pPart, stems)) return -1;
    place = SeekPlaceOfStem(h, at, flags, withNote, voice);
    if (place <= 0) return -1;
  }
  const int extraNotes = whole ? int(whole->notes.size()) - 1 : 0;
  if (!detail::EnsureStaffRoom(h, kEditRow, kChordBytes + extraNotes * kNoteRecordBytes)) return -1;
  GetStaffPlace(h, kEditRow, &p);
  bool madeColumn = false;
  if (join) {
    MakeCurrent(p, place);
  } else {
    if (!CreateRecordAtX(h, kEditRow, at.x, kColumnRecordBytes, SK_CHORD_COLUMN)) return -1;
    GetStaffPlace(h, kEditRow, &p);
    column = p.slot->m_nCurrent;
    madeColumn = true;
    SetRecU8(p.At(column), kColumnStemCountOffset, 0);
    p.slot->m_nColumn = int16_t(column);
    p.slot->m_nStem = p.slot->m_nNote = 0;
    place = SeekPlaceOfStem(h, at, flags, withNote, voice);
    if (place <= 0) {
      RemoveNewColumn(h, column);
      return -1;
    }
  }
  const int stem = detail::InsertNewStem(h, kEditRow, column, value, dots, flags, beamCode);
  if (stem < 0) {
    if (madeColumn) RemoveNewColumn(h, column);
    return -1;
  }
  GetStaffPlace(h, kEditRow, &p);
  SymbolRecord* s = p.At(stem);

  bool continuation = false;
  if (RecU8(s, kStemFlagsOffset) & kStemBeamed) {
    p.slot->m_nPrev = int16_t(stem);
    p.SetCurrent(stem + kStemRecordBytes);
    const uint8_t code = uint8_t(beamCode);
    const bool towardPreviousOnly = (code & 0xF0) && !(code & 0x0F);
    if (joinBeams && towardPreviousOnly) {
      const int link = stem + kStemRecordBytes;
      InsertKindRecord(h, kEditRow, g_SymbolKinds[SK_BEAM_CONT].m_nLength, SK_BEAM_CONT);
      continuation = true;
      if (withNote) {
        GetStaffPlace(h, kEditRow, &p);
        p.At(stem)->m_rcBounds.top = p.At(stem)->m_rcBounds.bottom = at.y;
        JoinBeamGroupLeft(h, kEditRow, link, stem, true);
      }
    } else {
      const int beam = stem + kStemRecordBytes;
      InsertKindRecord(h, kEditRow, g_SymbolKinds[SK_BEAM].m_nLength, SK_BEAM);
      GetStaffPlace(h, kEditRow, &p);
      p.At(beam)->m_rcBounds = BeamRectAtStem(p.At(stem), 0, kNewBeamReach);
      if (joinBeams && withNote) {
        p.At(stem)->m_rcBounds.top = p.At(stem)->m_rcBounds.bottom = at.y;
        JoinBeamGroupRight(h, kEditRow, beam, stem, true);
      }
    }
  }

  if (withNote) {
    const int note =
        whole ? detail::EnterStemNoteAt(h, kEditRow, column, stem, whole->notes.front().position, false)
              : detail::EnterStemNote(h, kEditRow, column, stem, at.y, context.Editor().CanSoundInsertedNote(context));
    if (note >= 0) {
      GetStaffPlace(h, kEditRow, &p);
      s = p.At(stem);
      ChangeNoteVoice(p.staff, s, continuation ? RecU8(s, kStemVoiceOffset) : 0);
      CopyCursorPosition(h, kEditRow, kWalkRow);
      if (!whole) LayoutNoteHeads(h, kWalkRow);
    }
    GetStaffPlace(h, kEditRow, &p);
    s = p.At(stem);
    s->m_rcBounds.left = int16_t(at.x - kStemHalfWidth);
    s->m_rcBounds.right = int16_t(at.x + kStemHalfWidth);
  } else {
    GetStaffPlace(h, kEditRow, &p);
    p.slot->m_nColumn = int16_t(column);
    p.slot->m_nStem = int16_t(stem);
    s = p.At(stem);
    s->m_rcBounds.Set(at.x - kStemHalfWidth, at.y - kStemHalfWidth, at.x + kStemHalfWidth, at.y + kStemHalfWidth);
  }
  s->m_bFlags = uint8_t(s->m_bFlags | kRecordEntered);
  if (RecU8(s, kStemValueOffset) & kValueRest) RenumberMeasures(h, GetPartIndex(h, kEditRow));
  if (whole)
    FillWholeChord(h, column, stem, *whole);
  else
    context.Editor().LayoutLyrics(context, kEditRow);
  ScoreMidi().UpdateMidiAtCursor(h, kEditRow, column);
  return column;
}

}  // namespace

int InsertChord(CStoreContext& context, Point page, int value, int dots, int flags, bool withNote, int beamCode,
                int voice, bool joinBeams, int column) {
  return WriteChord(context, page, value, dots, flags, withNote, beamCode, voice, joinBeams, nullptr, column);
}

int InsertWholeChord(ScoreHeader* h, const WholeChord& chord) {
  if (chord.notes.empty() || (chord.value & kValueRest)) return -1;
  // A chord built whole asks nothing of the editor: its writer lays the page out.
  CStoreContext withoutLayout(StoreOf(h), h, kWithoutEditor);
  return WriteChord(withoutLayout, chord.page, chord.value, chord.dots, chord.flags, true, chord.beamCode, kAnyVoice,
                    false, &chord);
}

int AddNoteToChord(CStoreContext& context, Point page, int valueFilter, int chosenColumn) {
  ScoreHeader* h = context.GetScore();
  const int stem = FindStemAt(h, page, valueFilter, chosenColumn);
  StaffPlace p;
  if (stem <= 0 || !GetStaffPlace(h, kEditRow, &p)) return -1;
  SymbolRecord* s = p.At(stem);
  if (StemNoteCount(s) >= kMaxStemNotes || StemNoteCount(s) == 0) return -1;
  if (valueFilter != 0 && RecU8(s, kStemValueOffset) != valueFilter) return -1;
  const int own = StaffPositionOfY(h, kEditRow, page.y - p.staff->m_rcStaff.top);
  if (SeekNotePosition(h, kEditRow, own) <= 0) return -1;
  const int place = p.slot->m_nCurrent;
  const int column = p.slot->m_nColumn;
  int cross = 0;
  const int position = NotePositionAt(h, page, &cross);
  GetStaffPlace(h, kEditRow, &p);
  MakeCurrent(p, place);
  const int note = detail::InsertStemNote(h, kEditRow, stem, position, context.Editor().CanSoundInsertedNote(context));
  if (note < 0) return -1;
  AdjustVoiceLinks(h, kEditRow, 0, cross);
  GetStaffPlace(h, kEditRow, &p);
  SymbolRecord* n = p.At(note);
  SetRecU8(n, kNoteSideOffset, uint8_t(RecU8(n, kNoteSideOffset) | (cross & (kNoteOnStaffAbove | kNoteOnStaffBelow))));

  TakeInHeadSquare(h, p, column, stem, page);
  p.slot->m_nColumn = int16_t(column);
  p.slot->m_nStem = int16_t(stem);
  p.slot->m_nNote = int16_t(note);
  CopyCursorPosition(h, kEditRow, kWalkRow);
  LayoutNoteHeads(h, kWalkRow);
  ScoreMidi().UpdateMidiAtCursor(h, kEditRow, column);
  return column;
}

namespace {

// Writes a rest column of `value` in `voice`, centred at staff x `x`, on row 0's staff (room
// already made); the column's offset, -1.
int WriteMeasureRest(CStoreContext& context, int x, int pageY, int value, int halfWidth, int voice) {
  ScoreHeader* h = context.GetScore();
  StaffPlace p;
  if (!GetStaffPlace(h, kEditRow, &p)) return -1;
  const int y = pageY - p.staff->m_rcStaff.top;
  if (!CreateRecordAtX(h, kEditRow, x, kColumnRecordBytes, SK_CHORD_COLUMN)) return -1;
  GetStaffPlace(h, kEditRow, &p);
  const int column = p.slot->m_nCurrent;
  SymbolRecord* col = p.At(column);
  col->m_rcBounds.Set(x - halfWidth, y, x - halfWidth, y);
  col->m_nAnchorOffset = int16_t(halfWidth);  // its anchor stays at x, where it was sorted in
  SetRecU8(col, kColumnStemCountOffset, 1);
  SeekRecord(h, kEditRow, column + kColumnRecordBytes);
  if (!InsertKindRecord(h, kEditRow, kStemRecordBytes, SK_STEM)) return -1;
  GetStaffPlace(h, kEditRow, &p);
  SymbolRecord* s = p.At(column + kColumnRecordBytes);
  SetRecU8(s, kStemValueOffset, uint8_t(value));
  s->m_rcBounds = p.At(column)->m_rcBounds;
  SetNoteVoice(p.staff, s, voice);
  context.Editor().LayoutChord(context, column, kLayoutModeAuto, kEditRow, 0);
  GetStaffPlace(h, kEditRow, &p);
  p.slot->m_nColumn = int16_t(column);
  p.slot->m_nStem = p.slot->m_nNote = 0;
  MakeCurrent(p, column);
  ScoreMidi().UpdateMidiAtCursor(h, kEditRow, column);
  return column;
}

}  // namespace

int InsertMeasureRest(CStoreContext& context, Point page, int value, int halfWidth) {
  ScoreHeader* h = context.GetScore();
  if (GetCursorDepth(h, kEditRow) < kDepthSystem) return -1;
  const int staves = GetStaffCount(h, kEditRow);
  if (staves <= 0) return -1;
  CopyCursorPosition(h, kEditRow, kWalkRow);
  if (GetCursorDepth(h, kEditRow) == kDepthStaff) LeaveStaff(h, kEditRow);
  auto refuse = [&] {
    CopyCursorPosition(h, kWalkRow, kEditRow);
    return -1;
  };

  // Every staff is checked, and given room for its rest, before any is written.
  int left = 1, right = 0;
  for (int t = 0; t < staves; ++t) {
    StaffPlace p;
    if (!GoToStaff(h, kEditRow, t) || !GetStaffPlace(h, kEditRow, &p)) return refuse();
    if (!MeasureLimits(h, kEditRow, page.x - p.staff->m_rcStaff.left, &left, &right)) return refuse();
    if (!detail::EnsureStaffRoom(h, kEditRow, kMeasureRestBytes)) return refuse();
  }

  const int x = (left + right) >> 1;
  int first = -1;
  for (int t = 0; t < staves; ++t) {
    if (!GoToStaff(h, kEditRow, t)) break;
    const int column = WriteMeasureRest(context, x, page.y, value, halfWidth, 0);
    if (column < 0) break;
    if (t == 0) first = column;
  }
  LeaveStaff(h, kEditRow);
  GoToStaff(h, kEditRow, 0);
  StaffPlace p;
  if (first >= 0 && GetStaffPlace(h, kEditRow, &p)) {
    p.slot->m_nColumn = int16_t(first);
    MakeCurrent(p, first);
  }
  RenumberMeasures(h, GetPartIndex(h, kEditRow));
  return first;
}

int InsertStaffMeasureRest(CStoreContext& context, Point page, int value, int halfWidth, int voice) {
  ScoreHeader* h = context.GetScore();
  StaffPlace p;
  if (!GetStaffPlace(h, kEditRow, &p) || voice < 0 || voice > 3) return -1;
  int left = 1, right = 0;
  if (!MeasureLimits(h, kEditRow, page.x - p.staff->m_rcStaff.left, &left, &right)) return -1;
  if (!detail::EnsureStaffRoom(h, kEditRow, kMeasureRestBytes)) return -1;
  return WriteMeasureRest(context, (left + right) >> 1, page.y, value, halfWidth, voice);
}

int CheckRestAtX(ScoreHeader* h, Point page) {
  StaffPlace p;
  if (!GetStaffPlace(h, kEditRow, &p)) return -1;
  const SymbolRecord* r = SeekTopRecordAtX(h, kEditRow, page.x - p.staff->m_rcStaff.left);
  if (!r) return -1;
  const SymbolRecord* other = r->m_dwTag == kTagChordColumn ? NextRecord(h, kEditRow) : PreviousRecord(h, kEditRow);
  return other && other->m_dwTag == kTagStem && (RecU8(other, kStemValueOffset) & kValueRest) ? -1 : 1;
}

int CheckMeasureRepeatAtX(ScoreHeader* h, Point page) {
  StaffPlace p;
  if (!GetStaffPlace(h, kEditRow, &p)) return -1;
  const int x = page.x - p.staff->m_rcStaff.left;
  bool repeat = false;
  for (SymbolRecord* r = FirstRecord(h, kEditRow); r; r = NextRecord(h, kEditRow)) {
    const int kind = GetKindOfTag(r);
    if (kind == SK_REPEAT_MARK && RecU8(r, kRepeatCodeOffset) == kRepeatLastMeasure) repeat = true;
    if (kind == SK_BARLINE && r->m_rcBounds.left <= x) repeat = false;
    if ((kind == SK_BARLINE && r->m_rcBounds.left > x) || kind == SK_STAFF_END) break;
  }
  return repeat ? -1 : 1;
}

}  // namespace vuvoze
