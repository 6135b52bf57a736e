// The main pass of a transposition: notes re-spelled, rests, slurs, ties and chord symbols
// moved with them.

#include "structure/transposer.h"

#include <algorithm>
#include <cstdlib>

#include "editor/chord_layout.h"
#include "editor/guitar_chord.h"
#include "platform/core/progress.h"
#include "scorecontext/score_context.h"
#include "store/store.h"
#include "structure/transpose_walk.h"

namespace vuvoze {
namespace {

// Curve points of slur and tie records: the y words of start, two control points and end.
constexpr int kCurveY[4] = {24, 28, 32, 36};
constexpr int kNoteAccidentalOffset = 12;
constexpr uint8_t kAccidentalOtherBits = 0x03;  // note data kept by every rewrite
constexpr uint8_t kStemVoiceMask = 0x3F;
constexpr int kBarNumberOffset = 20;
// Positions count half spaces and grow upward, so with four spaces the bottom line is 136 - 8 =
// 128.
constexpr int kTopLinePosition = 136;
// The layout mode of a column whose notes moved: stems and heads again, directions kept.
constexpr int kRelayoutMode = 1;

void MoveRect(SymbolRecord* r, int dy) {
  r->m_rcBounds.top = int16_t(r->m_rcBounds.top + dy);
  r->m_rcBounds.bottom = int16_t(r->m_rcBounds.bottom + dy);
}

// The bounds move with the four points, so rectangle and curve stay in step. Staff y grows
// downward: a negative dy raises both.
void MoveCurve(SymbolRecord* r, int dy) {
  for (int at : kCurveY) SetRecI16(r, at, int16_t(RecI16(r, at) + dy));
  MoveRect(r, dy);
}

// Rounds toward minus infinity, where / rounds toward zero: -3 gives -2, not -1. RespellNoteAt
// relies on this when it adds the odd half space back.
int FloorDiv2(int v) { return v >> 1; }

// A digest of the records of every staff of score-part `part` (row 3 walks and is left at
// header depth), to tell whether a run changed anything.
uint64_t PartRecordsDigest(CScoreContext& context, int part) {
  ScoreHeader* h = context.GetScore();
  uint64_t digest = 1469598103934665603ull;  // FNV-1a over the bytes of each staff in order
  auto add = [&](uint8_t byte) {
    digest ^= byte;
    digest *= 1099511628211ull;
  };
  LeaveToHeader(h, kWalkRow);
  if (GoToPart(h, kWalkRow, part))
    for (int g = 0; GoToPage(h, kWalkRow, g == 0 ? 0 : kStepNext); ++g)
      for (int y = 0; GoToSystem(h, kWalkRow, y == 0 ? 0 : kStepNext); ++y)
        for (int t = 0; GoToStaff(h, kWalkRow, t == 0 ? 0 : kStepNext); ++t) {
          const StaffBlock* block = h->m_aRow[kWalkRow].m_pStaff;
          if (!block) continue;
          const Rect16 rc = block->m_rcStaff;
          // The low 16 bits of the staff rectangle and the used size go in as well, so a resized
          // staff changes the digest even if its records do not.
          for (int v : {int(rc.left), int(rc.top), int(rc.right), int(rc.bottom), int(block->m_nUsed)}) {
            add(uint8_t(v));
            add(uint8_t(v >> 8));
          }
          // Stops at m_nUsed: bytes left over behind the last record must not count as a change.
          for (const uint8_t* b = block->RecordArea(); b < block->RecordArea() + block->m_nUsed; ++b) add(*b);
        }
  LeaveToHeader(h, kWalkRow);
  return digest;
}

}  // namespace

int SignedKeyOf(const SymbolRecord* keySignature) {
  const int count = RecU8(keySignature, kKeyCountOffset);
  return RecU8(keySignature, kKeySignOffset) == kKeySignFlats ? -count : count;
}

void LookUpClefAndKey(CScoreContext& context, int part, int measure, int partStaff, int* clef, int* key) {
  ScoreHeader* h = context.GetScore();
  *clef = kClefTreble;
  *key = 0;
  LeaveToHeader(h, kWalkRow);
  if (GoToPart(h, kWalkRow, part)) {
    // A negative partStaff, such as kAllStaves or kSelectedStaves, reads part-staff 0.
    CStaffScanner scanner(&context, kWalkRow);
    *clef = scanner.GetClefAtMeasure(measure, std::max(0, partStaff)) & kClefTypeMask;
    *key = scanner.GetKeyAtMeasure(measure, std::max(0, partStaff));
  }
  LeaveToHeader(h, kWalkRow);
}

CTransposer::CTransposer(CScoreContext& context, int part, int firstMeasure, int lastMeasure, int oldKey, int newKey,
                         int staffFilter, int voiceFilter, bool adjustStems, bool transposeSymbols, int changeType,
                         int strategy, int startClef)
    : m_Context(context),
      m_nPart(part),
      m_nFirstMeasure(firstMeasure),
      m_nLastMeasure(lastMeasure),
      m_nOldKey(oldKey),
      m_nNewKey(newKey),
      m_nStaffFilter(staffFilter),
      m_nVoiceFilter(voiceFilter),
      m_bAdjustStems(adjustStems),
      m_bTransposeSymbols(transposeSymbols),
      m_nChangeType(changeType),
      m_nStrategy(strategy),
      m_nStartClef(startClef) {}

// Compares without the sign, so a stored -5 counts as measure 5. A negative first measure lets
// every number through.
bool CTransposer::MeasureInRange(int number) const {
  const int m = std::abs(number);
  return m_nFirstMeasure < 0 || (m_nFirstMeasure <= m && m <= m_nLastMeasure);
}

bool CTransposer::StaffPassesFilter(bool selectedToo) {
  // With selectedToo false, kSelectedStaves passes every staff, and so does kAllStaves, which
  // falls through to the end.
  if (m_nStaffFilter == kSelectedStaves) return !selectedToo || m_Context.GetStaffSelectedMeasures(kEditRow) != 0;
  if (m_nStaffFilter >= 0)
    return m_Context.GetStaffPart(kEditRow, m_Context.GetStaffIndex(kEditRow)) == m_nStaffFilter;
  return true;
}

int CTransposer::Run(int a, int b, int c) {
  PitchContext source, dest;
  // A clef change arrives as (clef, octaves). From here on a holds the octaves, and the new clef
  // lives only in dest, from where UpdateClefs gets it below.
  if (m_nChangeType == kChangeClef) {
    dest.m_nClef = a;
    a = b;
    b = kDirectionKeep;
  }
  dest.m_nKey = NormaliseFifths(a);
  for (PitchContext* p : {&source, &dest}) {
    p->m_nOldKey = m_nOldKey;
    p->m_nNewKey = m_nNewKey;
    p->m_nChangeType = m_nChangeType;
  }
  source.m_nClef = m_nStartClef;
  dest.ComputeShift(source, b, a);
  source.FillAlterations(source.m_nOldKey);
  dest.FillAlterations(dest.m_nNewKey);

  CRowPosition row0(&m_Context, kEditRow, true);
  m_bFailed = false;
  // Must be taken before the first write. The result compares contents, not actions: a record
  // changed and then changed back counts as unchanged.
  const uint64_t before = PartRecordsDigest(m_Context, m_nPart);
  WalkState state;
  // The callback never returns false, so a false walk can only mean Cancel. The walk state is
  // declared outside it because the range bit carries over from one staff to the next.
  m_bCancelled = !WalkPartStaves(m_Context, m_nPart, [&](bool firstSystem) {
    // With a range of 5 to 8 each of these staves starts out of range, and a barline numbered 5 to
    // 8 switches it on.
    if (firstSystem) state = {RangeAtPageStart(), false};
    if (StaffPassesFilter(true)) TransposeStaff(source, dest, a, b, c, state);
    return true;
  });
  if (!m_bCancelled) {
    if (m_nChangeType == kChangeKey) UpdateKeySignatures(a);
    if (m_nChangeType == kChangeClef) UpdateClefs(dest.m_nClef);
    if (m_bAdjustStems) AdjustStems();
  }
  return PartRecordsDigest(m_Context, m_nPart) == before ? 0 : 1;
}

// Reads the staff once, front to back. Clef, key, barline and stem records update the contexts and
// flags that the notes after them are spelled with, so the records must be taken in store order.
void CTransposer::TransposeStaff(PitchContext& source, PitchContext& dest, int a, int b, int c, WalkState& state) {
  ScoreHeader* h = m_Context.GetScore();
  const StaffBlock* block = h->m_aRow[kEditRow].m_pStaff;
  if (!block) return;
  // Four spaces between five lines; the + 2 rounds to nearest. A height of 34 gives 36 / 4 = 9,
  // and a step of 4.
  const int lineSpacing = (block->m_rcStaff.bottom - block->m_rcStaff.top + 2) / 4;
  const int stepHeight = lineSpacing / 2;
  // An octave is 7 staff steps. One octave up under equal clef offsets with a step height of 4
  // gives a shift of -28, which is upward. The shift is fixed here for the whole staff.
  const int steps = m_nChangeType == kChangeClef ? ClefStepOffset(source.m_nClef) - ClefStepOffset(dest.m_nClef) + 7 * a
                                                 : dest.EstimateStepShift();
  const int shift = -(steps * stepHeight);
  const bool keyChange = m_nChangeType == kChangeKey;
  const bool pitchChange = m_nChangeType == kChangePitch;

  // The column whose notes are being re-spelled; it is laid out again once one of them moved.
  int pending = 0;
  bool pendingMoved = false;
  // Layout waits until all notes of the column are re-spelled, so it runs at the next column or at
  // the staff end. It moves row 0, hence the seek back to the record the loop stands on.
  auto layOutPending = [&](int at) {
    if (pendingMoved) LayOutColumn(pending);
    pending = 0;
    pendingMoved = false;
    SeekRecord(h, kEditRow, at);
  };
  // StepRecord goes on from row 0's current record, so every branch that moves the cursor has to
  // return it to `at`.
  for (int at = SeekRecord(h, kEditRow, 0); at >= 0; at = StepRecord(h, kEditRow)) {
    SymbolRecord* r = GetCurrentRecord(h, kEditRow);
    if (!r) break;
    const uint32_t tag = r->m_dwTag;
    if (tag == kTagSlur || tag == kTagSlurEnd) {
      MoveCurve(r, shift);
    } else if (tag == kTagStaffEnd) {
      layOutPending(at);
    } else if (IsColumnTag(tag)) {
      layOutPending(at);
      pending = state.inRange ? at : 0;
    } else if (tag == kTagClef) {
      source.m_nClef = RecU8(r, kClefTypeOffset) & kClefTypeMask;
      dest.ComputeShift(source, b, a);
      if (m_nChangeType != kChangeClef) dest.m_nClef = source.m_nClef;
      dest.m_nKey = NormaliseFifths(a);
    } else if (tag == kTagStaffBegin) {
      // Until a key signature turns up the staff counts as C major. For a pitch change a is in
      // half steps, not fifths, so it must not enter the key.
      dest.m_nKey = NormaliseFifths(pitchChange ? 0 : a);
      for (PitchContext* p : {&source, &dest}) {
        p->m_nOldKey = 0;
        p->m_nNewKey = keyChange ? a : 0;
        p->m_nChangeType = m_nChangeType;
      }
      dest.ComputeShift(source, b, a);
      source.FillAlterations(0);
      dest.FillAlterations(dest.m_nNewKey);
    } else if (tag == kTagKeySig) {
      const int key = SignedKeyOf(r);
      // For a key change a is a difference in fifths: a = 2 turns a signature of -3 into -1. A
      // pitch change keeps the signature.
      dest.m_nKey = NormaliseFifths(pitchChange ? key : key + a);
      for (PitchContext* p : {&source, &dest}) {
        p->m_nOldKey = key;
        p->m_nNewKey = keyChange ? key + a : key;
        p->m_nChangeType = m_nChangeType;
      }
      dest.ComputeShift(source, b, a);
      source.FillAlterations(key);
      dest.FillAlterations(dest.m_nNewKey);
    } else if (tag == kTagBarline) {
      // The number on a barline decides for the records after it. Accidentals last only to the
      // barline, so both contexts fall back to their key signatures.
      state.inRange = MeasureInRange(RecI16(r, kBarNumberOffset));
      source.FillAlterations(source.m_nOldKey);
      dest.FillAlterations(dest.m_nNewKey);
    } else if (tag == kTagStem) {
      state.inVoice = m_nVoiceFilter == kAllVoices || m_nVoiceFilter == (RecU8(r, kStemVoiceOffset) & kStemVoiceMask);
      // No notes in the high four bits means a rest. It has no pitch to re-spell, so it moves by
      // the staff's general shift.
      const bool rest = (RecU8(r, kStemNotesOffset) >> 4) == 0;
      if (rest && state.inRange && state.inVoice) MoveRect(r, shift);
    } else if (tag == kTagGuitarChord) {
      if (state.inRange) {
        if (keyChange && m_bTransposeSymbols) {
          TransposeChordSymbol(at, dest, c);
          SeekRecord(h, kEditRow, at);
          r = GetCurrentRecord(h, kEditRow);
        }
        MoveRect(r, shift);
      }
    } else if (tag == kTagNote) {
      if (state.inRange && state.inVoice) {
        // The call stands first on purpose: with the operands swapped, || would skip re-spelling
        // once one note of the column had moved.
        pendingMoved = RespellNoteAt(at, source, dest, lineSpacing) || pendingMoved;
        SeekRecord(h, kEditRow, at);
      }
    }
  }
}

bool CTransposer::RespellNoteAt(int offset, PitchContext& source, PitchContext& dest, int lineSpacing) {
  ScoreHeader* h = m_Context.GetScore();
  SymbolRecord* note = GetCurrentRecord(h, kEditRow);
  const int oldPosition = RecU8(note, kNotePositionOffset);
  const uint8_t accidental = RecU8(note, kNoteAccidentalOffset);
  const Spelling s = dest.RespellNote(oldPosition, accidental & kAccidentalMask, source, m_nStrategy);
  SetRecU8(note, kNotePositionOffset, uint8_t(s.position));
  // The two low bits are not part of the accidental and survive the rewrite.
  if (s.code != kKeepAccidental) SetRecU8(note, kNoteAccidentalOffset, uint8_t(s.code | (accidental & kAccidentalOtherBits)));
  const bool changed = s.position != oldPosition || RecU8(note, kNoteAccidentalOffset) != accidental;

  SymbolRecord* next = NextRecord(h, kEditRow);
  const bool tied = next && (next->m_dwTag == kTagTie || next->m_dwTag == kTagTieEnd);
  SeekRecord(h, kEditRow, offset);
  if (!tied) return changed;
  CStaffGeometry g;
  if (!m_Context.GetStaffGeometry(kEditRow, &g) || g.m_nSpaces <= 0) return changed;
  // Two positions per space, rounded to nearest: position 133 on a staff 30 high with 4 spaces
  // gives (3 * 30 + 4) / 8 = 11.
  const int noteY = ((kTopLinePosition - s.position) * g.m_nLogHeight + g.m_nSpaces) / (2 * g.m_nSpaces);
  const int moved = oldPosition - s.position;
  // Whole spaces plus a rounded half space for an odd step. From 130 to 133 moved is -3; at a
  // spacing of 9 that is 9 * -2 + 5 = -13, so upward.
  const int dy = lineSpacing * FloorDiv2(moved) + ((lineSpacing + 1) / 2) * (moved & 1);
  // Row 3 reads the run of ties behind the note, so row 0 stays on the note.
  if (CopyCursorPosition(h, kEditRow, kWalkRow) < 0) return changed;
  for (SymbolRecord* t = NextRecord(h, kWalkRow); t && (t->m_dwTag == kTagTie || t->m_dwTag == kTagTieEnd);
       t = NextRecord(h, kWalkRow))
    ShiftTie(t, dy, s.position < kMiddleLinePosition, noteY);
  return changed;
}

void CTransposer::ShiftTie(SymbolRecord* r, int dy, bool below, int noteY) {
  const char* tag = reinterpret_cast<const char*>(r->Bytes());
  const bool curve = (tag[0] == 's' && tag[1] == 'l' && tag[2] == 'u') || (tag[0] == 't' && tag[1] == 'i' && tag[2] == 'e');
  if (!curve) return;
  MoveCurve(r, dy);
  // A larger y is lower, so a first control point below the start means a curve that bends down.
  const bool bendsDown = RecI16(r, kCurveY[1]) > RecI16(r, kCurveY[0]);
  if (bendsDown == below) return;
  // The note moved to the other side of the middle line: the curve goes to its other side.
  const int startY = RecI16(r, kCurveY[0]), endY = RecI16(r, kCurveY[3]);
  // Carries the start to the other side of the note: noteY 20 and startY 24 give -8, so the start
  // lands on 16.
  const int mirror = 2 * (noteY - startY);
  const int height = r->m_rcBounds.bottom - r->m_rcBounds.top;
  MoveRect(r, (bendsDown ? -height : height) + mirror);
  // Each control point is first flipped about its own end, then all four points move by mirror.
  // With start 24 and mirror -8, a control point at 30 goes to 18, then 10. Both ends must be read
  // before this.
  SetRecI16(r, kCurveY[1], int16_t(2 * startY - RecI16(r, kCurveY[1])));
  SetRecI16(r, kCurveY[2], int16_t(2 * endY - RecI16(r, kCurveY[2])));
  for (int at : kCurveY) SetRecI16(r, at, int16_t(RecI16(r, at) + mirror));
}

void CTransposer::TransposeChordSymbol(int offset, const PitchContext& dest, int ask) {
  CGuchCursor chord(&m_Context, kEditRow, offset);
  GuitarChordDef* def = chord.Def();
  if (!def) return;
  // A root or bass of 0 means none and stays 0.
  const uint8_t root = def->m_nRoot ? TransposeRoot(def->m_nRoot, dest.m_nSemitoneShift, dest.m_nKey) : 0;
  const uint8_t bass = def->m_nBass ? TransposeRoot(def->m_nBass, dest.m_nSemitoneShift, dest.m_nKey) : 0;
  // A chord whose name stays (octaves only) keeps its diagram as well.
  if (root == def->m_nRoot && bass == def->m_nBass) return;
  // The new names go in before the library search, which looks for the chord under them.
  def->m_nRoot = root;
  def->m_nBass = bass;
  chord.FindInLibrary(ask ? 1 : 0);
}

void CTransposer::LayOutColumn(int column) {
  // Offset 0 stands for no pending column.
  if (column <= 0) return;
  ScoreHeader* h = m_Context.GetScore();
  SetChordPosition(h, kEditRow, column, 0, 0);
  LayoutChord(m_Context, column, kRelayoutMode, kEditRow, 0);
}

}  // namespace vuvoze
