// Pasted notes re-pitched into the clef and key of the staff they were pasted into.

#include <array>

#include "editor/chord_layout.h"
#include "store/store.h"
#include "structure/transpose_walk.h"
#include "structure/transposer.h"

namespace vuvoze {
namespace {

constexpr int kNoteAccidentalOffset = 12;
constexpr uint8_t kAccidentalOtherBits = 0x03;
constexpr int kCurveY[4] = {24, 28, 32, 36};
constexpr int kPositions = 256;
constexpr int kRelayoutMode = 1;

bool IsTrebleType(int clef) { return clef == 1 || clef == 6 || clef == 7; }
bool IsCType(int clef) { return clef >= 3 && clef <= 5; }

}  // namespace

CNoteRepitcher::CNoteRepitcher(CScoreContext& context, int sourceClef, int sourceKey)
    : m_Context(context), m_nSourceClef(sourceClef), m_nSourceKey(sourceKey) {}

bool CNoteRepitcher::ClefsNeedRepitch(int from, int to) {
  from &= kClefTypeMask;
  to &= kClefTypeMask;
  auto pair = [&](int a, int b) { return (from == a && to == b) || (from == b && to == a); };
  return pair(1, 2) || pair(6, 8) || pair(7, 9) || (IsTrebleType(from) && IsCType(to)) ||
         (IsCType(from) && IsTrebleType(to));
}

// The stems come second because their sums are read from the positions RepitchNotes leaves.
int CNoteRepitcher::Run() {
  RepitchNotes();
  AdjustSelectedStems();
  return 1;
}

void CNoteRepitcher::RepitchNotes() {
  ScoreHeader* h = m_Context.GetScore();
  const StaffBlock* block = h->m_aRow[kEditRow].m_pStaff;
  if (!block) return;
  // Four gaps make the staff; adding 2 rounds to the nearest, so a height of 30 gives 8.
  const int lineSpacing = (block->m_rcStaff.bottom - block->m_rcStaff.top + 2) / 4;
  PitchContext source, target;
  source.m_nClef = m_nSourceClef & kClefTypeMask;
  source.m_nKey = m_nSourceKey;
  // The accidental last written on each staff position holds for the rest of the staff.
  std::array<uint8_t, kPositions> written{};
  int pending = 0;
  bool columnHasSelected = false, stemSelected = false;
  // Lays out the column that began at pending, then seeks back to at, so the main loop's
  // StepRecord goes on from there.
  auto layOut = [&](int at) {
    if (pending > 0) {
      SetChordPosition(h, kEditRow, pending, 0, 0);
      LayoutChord(m_Context, pending, kRelayoutMode, kEditRow, 0);
    }
    SeekRecord(h, kEditRow, at);
  };
  for (int at = SeekRecord(h, kEditRow, 0); at >= 0; at = StepRecord(h, kEditRow)) {
    SymbolRecord* r = GetCurrentRecord(h, kEditRow);
    if (!r) break;
    // No later column would trigger the layout of the last one, so it is laid out here, selected
    // or not.
    if (r->m_dwTag == kTagStaffEnd) {
      layOut(at);
    } else if (IsColumnTag(r->m_dwTag)) {
      if (columnHasSelected) layOut(at);
      pending = at;
      columnHasSelected = false;
    } else if (r->m_dwTag == kTagClef) {
      target.m_nClef = RecU8(r, kClefTypeOffset) & kClefTypeMask;
      target.m_nKey = 0;
      // From a selected clef on, the source follows the target, so notes stay as they are until
      // another record parts the two again.
      if (r->m_bFlags & kRecordSelected) {
        source.m_nClef = target.m_nClef;
        source.m_nKey = 0;
      }
    } else if (r->m_dwTag == kTagKeySig) {
      // Brings keys past 7 sharps back into range: 8 sharps become 4 flats, as 15 % 12 - 7 = -4.
      target.m_nKey = NormaliseFifths(SignedKeyOf(r));
    } else if (r->m_dwTag == kTagStem) {
      // The stem's flag decides for the notes that follow it; their own flag is not looked at.
      stemSelected = r->m_bFlags & kRecordSelected;
      columnHasSelected = columnHasSelected || stemSelected;
    } else if (r->m_dwTag == kTagNote && stemSelected &&
               (target.m_nClef != source.m_nClef || target.m_nKey != source.m_nKey)) {
      const int position = RecU8(r, kNotePositionOffset);
      const uint8_t old = RecU8(r, kNoteAccidentalOffset);
      // The written accidentals are kept by the position the note had before it is changed, as
      // they belong to the source spelling.
      int code = old & kAccidentalMask;
      if (code)
        written[size_t(position)] = uint8_t(code);
      else
        code = written[size_t(position)];
      const Spelling s = target.SpellPitch(source.PitchOfNote(position, code));
      SetRecU8(r, kNotePositionOffset, uint8_t(s.position));
      // Parentheses go when the new spelling writes no accidental to enclose.
      const uint8_t kept = uint8_t(old & kAccidentalOtherBits) | (s.code ? (old & kAccidentalParenthesised) : 0);
      SetRecU8(r, kNoteAccidentalOffset, uint8_t(s.code | kept));
      // Ties move with their note (their rectangle is laid out again with the column).
      const int moved = position - s.position;
      // Shift and mask split the move into whole spaces and a half, also upwards: three positions
      // up at spacing 8 gives moved -3, so -2 * 8 + 4 = -12.
      const int dy = lineSpacing * (moved >> 1) + ((lineSpacing + 1) / 2) * (moved & 1);
      for (SymbolRecord* t = NextRecord(h, kEditRow); t && (t->m_dwTag == kTagTie || t->m_dwTag == kTagTieEnd);
           t = NextRecord(h, kEditRow))
        for (int y : kCurveY) SetRecI16(t, y, int16_t(RecI16(t, y) + dy));
      // Reading the ties moved the current record off the note.
      SeekRecord(h, kEditRow, at);
    }
  }
}

void CNoteRepitcher::AdjustSelectedStems() {
  ScoreHeader* h = m_Context.GetScore();
  StemSums sums;
  bool selected = false;
  for (int at = SeekRecord(h, kEditRow, 0); at >= 0; at = StepRecord(h, kEditRow)) {
    const SymbolRecord* r = GetCurrentRecord(h, kEditRow);
    if (!r) break;
    // Carried over to the records after the stem, so its notes count as selected with it.
    if (r->m_dwTag == kTagStem) selected = r->m_bFlags & kRecordSelected;
    sums.Read(r, at, selected);
  }
  sums.Apply(m_Context);
}

}  // namespace vuvoze
