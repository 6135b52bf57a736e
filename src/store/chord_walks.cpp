// The walks over a column's stems and a stem's notes, the places of new stems and notes,
// position codes, voice counters, note-head sides and dots, and the chord searches by point.

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "store/chord_insertion.h"
#include "store/chord_internal.h"
#include "store/record_positions.h"
#include "store/record_stream.h"
#include "store/store_blocks.h"
#include "store/store_rows.h"
#include "store/store_units.h"

namespace vuvoze {

using detail::ForEachColumnStem;
using detail::ForEachStemNote;
using detail::GetStaffPlace;
using detail::MakeCurrent;
using detail::NextOffset;
using detail::StaffPlace;

namespace {

constexpr int kVoiceCounterOffset = 22;  // StaffBlock: four 16-bit stem counters, voices 0-3
// A voice above 3 shares the counter of its low two bits: voice 5 is counted with voice 1 (5 & 3),
// while the stem's own voice byte keeps the 5.
constexpr int kVoiceMask = 3;
constexpr uint8_t kDotNibble = 0x0F;
// LayoutNoteHeads compares each key with the previous one; no key below 254 lies within 1 of this
// value, so the first head takes the normal side.
constexpr int kNoKey = 255;  // the "previous key" before the first head of a stem
// The bands of FindStemInColumn reach 1.5 staff heights beyond the outer stems (3.5 above and
// 3 below a stem without direction).
constexpr int kBandHalfHeights = 3;
constexpr int kBandHalfHeightsAboveUndirected = 7;
constexpr int kBandHalfHeightsBelowUndirected = 6;

bool IsUp(const SymbolRecord* stem) { return RecU8(stem, kStemFlagsOffset) & kStemUp; }
bool IsDown(const SymbolRecord* stem) { return RecU8(stem, kStemFlagsOffset) & kStemDown; }
bool HasDirection(const SymbolRecord* stem) { return RecU8(stem, kStemFlagsOffset) & kStemDirections; }
int Middle(const SymbolRecord* stem) { return (stem->m_rcBounds.top + stem->m_rcBounds.bottom) >> 1; }
int PositionOf(const SymbolRecord* note) { return RecU8(note, kNotePositionOffset); }

// Compares the bare position codes without the staff-above and staff-below bits, so a note drawn
// on a neighbouring staff counts as holding its code here too. SeekStemSlot uses this to refuse a
// second note at the same place.
bool HoldsPosition(const StaffPlace& p, int stem, int position) {
  bool found = false;
  ForEachStemNote(p, stem, [&](int note) {
    found = PositionOf(p.At(note)) == position;
    return !found;
  });
  return found;
}

// The position of a stem's first (highest) or last (lowest) note; -1 without notes.
int EndNotePosition(const StaffPlace& p, int stem, bool last) {
  int position = -1;
  ForEachStemNote(p, stem, [&](int note) {
    position = PositionOf(p.At(note));
    return last;
  });
  return position;
}

// The last stem's span covers its beam, tuplet, note and tie records, so the place lies behind all
// of them. In a column without stems it is directly behind the column record.
int PlaceAfterLastStem(const StaffPlace& p, int column) {
  int last = -1;
  ForEachColumnStem(p, column, [&](int stem) {
    last = stem;
    return true;
  });
  return last < 0 ? column + p.At(column)->m_nLength : last + detail::StemSpanAt(p, last);
}

// Only the low nibble changes: the sum is masked, so a borrow or carry cannot reach the side and
// staff bits above it. PlaceNoteDots moves a note at most once per run, by -4 to +1, which takes
// the unmoved offset 6 to between 2 and 7.
void AddToDot(SymbolRecord* note, int delta) {
  const uint8_t side = RecU8(note, kNoteSideOffset);
  SetRecU8(note, kNoteSideOffset, uint8_t((side & ~kDotNibble) | ((side + delta) & kDotNibble)));
}

int CounterOffset(int voice) { return kVoiceCounterOffset + 2 * (voice & kVoiceMask); }
void AddToCounter(StaffBlock* block, int voice, int delta) {
  SetRecI16(block, CounterOffset(voice), int16_t(RecI16(block, CounterOffset(voice)) + delta));
}

}  // namespace

// ---- stems and notes ------------------------------------------------------------------------

int StepChordStem(ScoreHeader* h, int row, int n) {
  StaffPlace p;
  if (!GetStaffPlace(h, row, &p)) return -1;
  StaffCursorSlot& slot = *p.slot;
  const int column = slot.m_nColumn;
  if (!IsColumnTag(p.TagAt(column))) return -1;
  if (n == 0) {
    // The slot is parked on the column first, so a failed search leaves it naming the column and
    // not a stem of an earlier chord.
    slot.m_nStem = slot.m_nPrev = int16_t(column);
    p.SetCurrent(column);
    // A column without stems has nothing to walk: its successors belong to other chords.
    if (ColumnStemCount(p.At(column)) == 0) return -1;
    int previous = column;
    for (int at = NextOffset(p, column); at >= 0; previous = at, at = NextOffset(p, at)) {
      if (p.TagAt(at) != kTagStem) continue;
      // The previous record is the one directly before the stem, which may be another record of
      // the column and not the column record itself.
      slot.m_nPrev = int16_t(previous);
      p.SetCurrent(at);
      slot.m_nStem = int16_t(at);
      slot.m_nNote = 0;
      return at;
    }
    return -1;
  }
  if (n != kStepNext || p.TagAt(slot.m_nStem) != kTagStem) return -1;
  const int stem = slot.m_nStem;
  const int next = stem + detail::StemSpanAt(p, stem);
  // Set even when no further stem follows: the slot's stem offset then names the place behind the
  // last stem, and another kStepNext fails on the tag test above. The current record stays on the
  // last stem.
  slot.m_nStem = int16_t(next);
  slot.m_nNote = 0;
  if (p.TagAt(next) != kTagStem) return -1;
  slot.m_nPrev = int16_t(stem);
  p.SetCurrent(next);
  return next;
}

int StepStemNote(ScoreHeader* h, int row, int n) {
  StaffPlace p;
  if (!GetStaffPlace(h, row, &p)) return -1;
  StaffCursorSlot& slot = *p.slot;
  if (!IsColumnTag(p.TagAt(slot.m_nColumn)) || p.TagAt(slot.m_nStem) != kTagStem) return -1;
  // Without this test the search below would run on past the stem and return the first note of a
  // later one.
  if (StemNoteCount(p.At(slot.m_nStem)) == 0) {
    slot.m_nNote = 0;
    return -1;
  }
  if (n == 0) {
    int previous = slot.m_nStem;
    for (int at = NextOffset(p, slot.m_nStem); at >= 0; previous = at, at = NextOffset(p, at)) {
      if (p.TagAt(at) != kTagNote) continue;
      slot.m_nPrev = int16_t(previous);
      p.SetCurrent(at);
      slot.m_nNote = int16_t(at);
      return at;
    }
    return -1;
  }
  if (n != kStepNext || p.TagAt(slot.m_nNote) != kTagNote) return -1;
  const int note = slot.m_nNote;
  // The span takes in the note's tie records, so the step lands on the next note or on whatever
  // follows the stem. As in StepChordStem, the slot keeps that offset even when it is no note.
  const int next = note + NoteSpanLength(p.At(note), p.End());
  slot.m_nNote = int16_t(next);
  if (p.TagAt(next) != kTagNote) return -1;
  slot.m_nPrev = int16_t(note);
  p.SetCurrent(next);
  return next;
}

// The shift puts notes drawn on the neighbouring staves outside those of the own staff: 128 on the
// staff above becomes 192, and 136 on the staff below becomes 72. The sum wraps in a byte, so
// callers compare keys modulo 256.
uint8_t NoteOrderKey(const SymbolRecord* note) {
  int key = PositionOf(note);
  const uint8_t side = RecU8(note, kNoteSideOffset);
  if (side & kNoteOnStaffAbove) key += 64;
  if (side & kNoteOnStaffBelow) key -= 64;
  return uint8_t(key);
}

// Relies on the notes standing in falling key order. With keys 136, 132 and 128, a search for 130
// passes the first two and stops at 128, whose offset is where the new note goes. The slot's note
// changes only when the key is already present.
int SeekNotePosition(ScoreHeader* h, int row, int key) {
  StaffPlace p;
  if (!GetStaffPlace(h, row, &p)) return -1;
  const int stem = p.slot->m_nStem;
  if (p.TagAt(stem) != kTagStem) return -1;
  // The place for a stem without notes: behind its beam and tuplet records, which have to stay
  // between the stem and its first note.
  int place = stem + detail::StemSpanAt(p, stem);
  int result = place;
  ForEachStemNote(p, stem, [&](int note) {
    const int k = NoteOrderKey(p.At(note));
    if (k == (key & 0xFF)) {
      place = note;
      result = 0;
      return false;
    }
    if (k < (key & 0xFF)) {
      place = result = note;
      return false;
    }
    // Kept for the case that no lower note follows: the new note then goes behind this one and its
    // tie records.
    place = result = note + NoteSpanLength(p.At(note), p.End());
    return true;
  });
  MakeCurrent(p, place);
  if (result == 0) p.slot->m_nNote = int16_t(place);
  return result;
}

// Walks the stems from the top and takes the first one the new stem must precede; if there is
// none, the place is behind the last stem. Up stems end up before down stems, and within one
// direction the higher notes come first. A refusal leaves the slot where it was.
int SeekStemSlot(ScoreHeader* h, int row, Point staff, int flags, bool withNote) {
  StaffPlace p;
  if (!GetStaffPlace(h, row, &p)) return -1;
  const int column = p.slot->m_nColumn;
  if (!IsColumnTag(p.TagAt(column))) return -1;
  int place = -1;
  if (ColumnStemCount(p.At(column)) == 0) {
    place = column + p.At(column)->m_nLength;
  } else {
    const bool up = flags & kStemUp, down = flags & kStemDown;
    // Flags that are set but name no direction, such as the beamed bit alone, give no rule for
    // placing a note, so they are refused. Flags of 0 are accepted and placed by height alone.
    if (withNote && !up && flags != 0 && !down) return -1;
    const int c = StaffPositionOfY(h, row, staff.y);
    bool refused = false;
    ForEachColumnStem(p, column, [&](int at) {
      const SymbolRecord* s = p.At(at);
      // Staff y grows downward, so this means the point lies higher than the middle of the stem's
      // box. It decides where there is no direction or note to go by.
      const bool above = staff.y < Middle(s);
      const bool empty = StemNoteCount(s) == 0;
      bool before = false;
      if (!withNote) {
        before = (IsDown(s) && up) || above;
      } else if (up) {
        if (IsUp(s) && HoldsPosition(p, at, c)) refused = true;
        // A new up stem goes before a pure down stem, and before an up stem whose lowest note lies
        // below the new one. With an up stem whose lowest note is 128, a note at 132 goes before
        // it; a note at 126 goes on to the next stem.
        before = (!IsUp(s) && IsDown(s)) || (!HasDirection(s) && above) || (empty && above) ||
                 (IsUp(s) && !empty && EndNotePosition(p, at, true) < c);
      } else if (flags == 0) {
        before = above;
      } else {
        // Up stems stand before down stems, so a new down stem passes them without comparing
        // notes.
        if (IsUp(s)) return true;
        if (IsDown(s) && HoldsPosition(p, at, c)) refused = true;
        // Between down stems the highest notes are compared, where up stems compare the lowest.
        before = ((!HasDirection(s) || empty) && above) || (IsDown(s) && !empty && EndNotePosition(p, at, false) < c);
      }
      if (before) place = at;
      return !refused && !before;
    });
    if (refused) return -1;
    if (place < 0) place = PlaceAfterLastStem(p, column);
  }
  return SeekRecord(h, row, place);
}

int SeekAfterLastStem(ScoreHeader* h, int row) {
  StaffPlace p;
  if (!GetStaffPlace(h, row, &p)) return -1;
  const int column = p.slot->m_nColumn;
  if (!IsColumnTag(p.TagAt(column))) return -1;
  const int place = PlaceAfterLastStem(p, column);
  MakeCurrent(p, place);
  return place;
}

int GetColumnJoinZone(ScoreHeader* h, Rect16* rect) { return detail::ColumnJoinZone(h, kEditRow, rect); }

// Starts by moving the slot to the column's first stem, whose left edge and width set the zone;
// the walk over the other stems afterwards leaves the slot alone.
int detail::ColumnJoinZone(ScoreHeader* h, int row, Rect16* rect) {
  const int first = StepChordStem(h, row, 0);
  StaffPlace p;
  if (first < 0 || !GetStaffPlace(h, row, &p)) return -1;
  const SymbolRecord* stem = p.At(first);
  const int w = stem->m_rcBounds.right - stem->m_rcBounds.left;
  int d = (w + 1) >> 1;
  // Half the stem's width stands for one head unless it is narrower than a staff space. With a
  // staff 32 high the space is 8: a stem 18 wide gives 9, but one 10 wide gives 5, so its full
  // width of 10 is used.
  if (d < ((p.staff->m_rcStaff.Height() + 2) >> 2)) d = w;
  rect->left = stem->m_rcBounds.left;
  rect->right = int16_t(rect->left + d);
  ForEachColumnStem(p, p.slot->m_nColumn, [&](int s) {
    const bool up = IsUp(p.At(s)), down = IsDown(p.At(s));
    ForEachStemNote(p, s, [&](int note) {
      // A head on the far side of its stem (right of an up stem, left of a down stem) widens the
      // zone to the right by one more head width.
      const uint8_t side = RecU8(p.At(note), kNoteSideOffset);
      if ((up && (side & kNoteRightSide)) || (!up && down && (side & kNoteLeftSide)))
        rect->right = int16_t(rect->right + d);
      return true;
    });
    return true;
  });
  if (rect->right - rect->left < d) *rect = p.At(p.slot->m_nColumn)->m_rcBounds;
  return 1;
}

// ---- note heads and dots --------------------------------------------------------------------

int LayoutNoteHeads(ScoreHeader* h, int row) {
  StaffPlace p;
  if (!GetStaffPlace(h, row, &p)) return 0;
  const int stem = p.slot->m_nStem;
  if (p.TagAt(stem) != kTagStem) return 0;
  // At most 15 notes: the count is a nibble.
  SymbolRecord* notes[16];
  int n = 0;
  ForEachStemNote(p, stem, [&](int note) {
    notes[n++] = p.At(note);
    return n < 16;
  });
  if (n == 0) return 0;
  const SymbolRecord* s = p.At(stem);
  const bool up = IsUp(s);
  const uint8_t normal = up ? kNoteLeftSide : kNoteRightSide;
  const uint8_t other = normal ^ (kNoteLeftSide | kNoteRightSide);
  // Heads are handled from the stem's base: from the highest note for a down stem, from the lowest
  // for an up or undirected one. Records stand highest first, hence the reversed index.
  const bool recordOrder = !up && IsDown(s);
  int previous = kNoKey;
  for (int i = 0; i < n; ++i) {
    SymbolRecord* note = notes[recordOrder ? i : n - 1 - i];
    const int key = NoteOrderKey(note);
    const uint8_t cross = RecU8(note, kNoteSideOffset) & (kNoteOnStaffAbove | kNoteOnStaffBelow);
    // `previous` is not updated for a displaced head, so the next one is measured from the last
    // head on the normal side. For an up stem with keys 128, 129, 130 the sides are left, right,
    // left, since 130 is 2 away from 128.
    if (std::abs(previous - key) < 2) {
      SetRecU8(note, kNoteSideOffset, uint8_t(other | cross));
    } else {
      SetRecU8(note, kNoteSideOffset, uint8_t(normal | cross));
      previous = key;
    }
  }
  if (RecU8(s, kStemDotsOffset) & kDotNibble) {
    for (int i = 0; i < n; ++i)
      SetRecU8(notes[i], kNoteSideOffset, uint8_t((RecU8(notes[i], kNoteSideOffset) & ~kDotNibble) | kNoteDotUnmoved));
    // Counts neighbouring pairs at most one step apart. Keys 135, 134, 133, 130 reach run 2 and,
    // at index 3, hand the first three notes to PlaceNoteDots; a run that reaches the last note is
    // handed over after the loop.
    int run = 0;
    for (int j = 1; j < n; ++j) {
      if (std::abs(int(NoteOrderKey(notes[j])) - int(NoteOrderKey(notes[j - 1]))) <= 1) {
        ++run;
        continue;
      }
      if (run > 0) PlaceNoteDots(s, notes, j, run);
      run = 0;
    }
    if (run > 0) PlaceNoteDots(s, notes, n, run);
  }
  return 1;
}

// The pattern depends on whether the highest note of the run is on a line, on whether the run is
// even, and on the stem's direction. The offsets are added to what the notes hold, so
// LayoutNoteHeads first sets all of them to 6.
void PlaceNoteDots(const SymbolRecord* stem, SymbolRecord* const* notes, int end, int run) {
  const int first = end - run - 1;
  if (!stem || !notes || run < 1 || first < 0) return;
  // Even position codes are lines, as 128 is the bottom line. The notes of a run lie a step apart,
  // so the highest one settles line or space for the others.
  const bool line = (PositionOf(notes[first]) & 1) == 0;
  const bool up = IsUp(stem), down = !up && IsDown(stem);
  auto odd = [](int n) { return n & 1; };
  // Two notes: with the upper one in a space, the lower one on the line goes from 6 to 2. With the
  // upper one on a line both keep 6.
  if (run == 1) {
    if (!line) AddToDot(notes[first + 1], -4);
    return;
  }
  // An odd number of notes. For three of them the offsets become 7, 5, 6 with the top note in a
  // space; with it on a line, 6, 7, 5 for an up stem and 3, 5, 2 for a down stem.
  if (run % 2 == 0) {
    if (!line) {
      for (int i = 0; i < run; ++i) AddToDot(notes[first + i], odd(run + 1 - i) ? +1 : -1);
    } else if (up) {
      for (int i = 1; i <= run; ++i) AddToDot(notes[first + i], odd(run - i + 1) ? -1 : +1);
    } else if (down) {
      for (int i = 0; i < run; ++i) AddToDot(notes[first + i], odd(run + 1 - i) ? -3 : -1);
      AddToDot(notes[first + run], -4);
    }
    return;
  }
  // An even number of notes, four or more. For four of them the offsets become 7, 5, 7, 5 with the
  // top note in a space; with it on a line, 6, 7, 5, 6 for an up stem and 3, 5, 3, 5 for a down
  // stem.
  if (!line) {
    for (int i = 0; i <= run; ++i) AddToDot(notes[first + i], odd(run + 1 - i) ? -1 : +1);
  } else if (up) {
    for (int i = 1; i < run; ++i) AddToDot(notes[first + i], odd(run - i + 1) ? +1 : -1);
  } else if (down) {
    for (int i = 0; i <= run; ++i) AddToDot(notes[first + i], odd(run + 1 - i) ? -1 : -3);
  }
}

// ---- positions and voices -------------------------------------------------------------------

int StaffPositionOfY(ScoreHeader* h, int row, int y) {
  StaffPlace p;
  if (!GetStaffPlace(h, row, &p)) return kPositionBottomLine;
  const int height = p.staff->m_rcStaff.Height();
  const int space = (height + 2) >> 2;
  if (space <= 0) return kPositionBottomLine;
  // Twice the height above the bottom line, so that dividing by a whole space counts half-space
  // steps. With a staff 32 high and space 8, y 0 gives 64 and code 136, and y 36 gives -8 and code
  // 127.
  const int d = 2 * (height - y);
  int steps = 0;
  // Integer division cuts toward zero, so half a space is added or subtracted by sign to round to
  // the nearest step on both sides of the bottom line.
  if (d > 0) steps = (d + (space >> 1)) / space;
  if (d < 0) steps = (d - (space >> 1)) / space;
  return std::clamp(kPositionBottomLine + steps, 0, 255);
}

// A point within the own staff's lines wins over any flag passed in. Outside them the staff above
// is tried first, then the one below; if neither takes the point, the own staff's code beyond its
// lines is returned.
int NotePositionAt(ScoreHeader* h, Point page, int* flags) {
  StaffPlace p;
  if (!GetStaffPlace(h, kEditRow, &p)) return kPositionBottomLine;
  const Rect16 own = p.staff->m_rcStaff;
  const int code = StaffPositionOfY(h, kEditRow, page.y - own.top);
  int wanted = flags ? *flags : 0;
  if (code >= kPositionBottomLine && code <= kPositionTopLine) {
    if (flags) *flags = 0;
    return code;
  }
  // A wish for the staff below makes no sense for a point over the top line, nor one for the staff
  // above for a point under the bottom line, so it is dropped.
  if ((wanted & kNoteOnStaffBelow) && code > kPositionTopLine) wanted &= ~kNoteOnStaffBelow;
  if ((wanted & kNoteOnStaffAbove) && code < kPositionBottomLine) wanted &= ~kNoteOnStaffAbove;
  const int index = GetStaffIndex(h, kEditRow);
  const Point16 point{int16_t(page.x), int16_t(page.y)};
  // Goes to the neighbour with kWalkRow, so whatever position that row held is lost, while the
  // edit row stays on its staff.
  auto neighbour = [&](int n, int flag, int* result) {
    if (CopyCursorPosition(h, kEditRow, kWalkRow) < 0 || !GoToStaff(h, kWalkRow, n)) return false;
    const Rect16 staff = *GetStaffRect(h, kWalkRow);
    if (!PtInRect16(staff, point) && !(wanted & flag)) return false;
    *result = StaffPositionOfY(h, kWalkRow, page.y - staff.top);
    if (flags) *flags = flag;
    return true;
  };
  int result = code;
  if (index > 0 && neighbour(index - 1, kNoteOnStaffAbove, &result)) return result;
  if (index + 1 < GetStaffCount(h, kEditRow) && neighbour(index + 1, kNoteOnStaffBelow, &result)) return result;
  if (flags) *flags = 0;
  return code;
}

// Only adds to a counter, so it is meant for a stem not yet counted; a second call would count the
// stem twice. ChangeNoteVoice is the one that takes it out of its old voice.
void SetNoteVoice(StaffBlock* block, SymbolRecord* record, int voice) {
  if (!record) return;
  SetRecU8(record, kStemVoiceOffset, uint8_t(voice));
  if (block) AddToCounter(block, voice, 1);
}

void ChangeNoteVoice(StaffBlock* block, SymbolRecord* record, int voice) {
  if (!record) return;
  if (block) {
    // The old voice has to be read before the byte is overwritten at the end. A counter already at
    // 0 is left there and does not go negative.
    const int old = RecU8(record, kStemVoiceOffset);
    if (RecI16(block, CounterOffset(old)) != 0) AddToCounter(block, old, -1);
    AddToCounter(block, voice, 1);
  }
  SetRecU8(record, kStemVoiceOffset, uint8_t(voice));
}

int GetVoiceStemCount(const StaffBlock* block, int voice) { return block ? RecI16(block, CounterOffset(voice)) : 0; }

// ---- chords under a point -------------------------------------------------------------------

int FindChordAt(ScoreHeader* h, int row, Point page) {
  StaffPlace p;
  if (!GetStaffPlace(h, row, &p)) return -1;
  const Rect16 staff = p.staff->m_rcStaff;
  const Point16 at{int16_t(page.x - staff.left), int16_t(page.y - staff.top)};
  const int pageHeight = GetPageImage(h).height;
  int candidate = -1, candidateColumn = -1;
  for (SymbolRecord* r = FirstRecord(h, row); r; r = NextTopRecord(h, row)) {
    if (!IsColumnTag(r->m_dwTag)) continue;
    // As tall as the page both ways, so only the column's horizontal extent filters here; the
    // height is tested against each stem's own box below.
    const Rect16 range(r->m_rcBounds.left, -pageHeight, r->m_rcBounds.right, pageHeight);
    if (!PtInRect16(range, at)) continue;
    // The walk over the top records moves the slot, so its current offset is that of the record
    // just returned. The slot is put on the hit only after the walk has ended.
    const int column = p.slot->m_nCurrent;
    ForEachColumnStem(p, column, [&](int stem) {
      if (PtInRect16(p.At(stem)->m_rcBounds, at)) {
        candidate = stem;
        candidateColumn = column;
      }
      return true;
    });
  }
  if (candidate < 0) return -1;
  p.slot->m_nColumn = int16_t(candidateColumn);
  p.slot->m_nStem = int16_t(candidate);
  p.slot->m_nNote = 0;
  MakeCurrent(p, candidate);
  return candidate;
}

// Settles on a column first and leaves the choice of stem to FindStemInColumn. A column given by
// the caller skips the zone tests, so the point may lie at any height.
int FindStemAt(ScoreHeader* h, Point page, int valueFilter, int chosenColumn) {
  const Rect16* system = GetSystemRect(h, kEditRow);
  StaffPlace p;
  if (!system || !InRange16(page.x, system->left, system->right) || !GetStaffPlace(h, kEditRow, &p)) return -1;
  if (chosenColumn >= 0) {
    if (chosenColumn >= p.staff->m_nUsed || !IsColumnTag(p.TagAt(chosenColumn))) return -1;
    p.slot->m_nColumn = int16_t(chosenColumn);
    p.slot->m_nStem = p.slot->m_nNote = 0;
    MakeCurrent(p, chosenColumn);
    const Rect16 staff = p.staff->m_rcStaff;
    return FindStemInColumn(h, kEditRow, {page.x - staff.left, page.y - staff.top}, valueFilter);
  }
  const int column = FindColumnAtX(h, kEditRow, page.x);
  if (column <= 0) return -1;
  GetStaffPlace(h, kEditRow, &p);
  const Rect16 staff = p.staff->m_rcStaff;
  const int height = staff.Height();
  const int t = (height + 1) >> 1;
  const Point16 point{int16_t(page.x), int16_t(page.y)};
  Rect16 zone = p.At(column)->m_rcBounds;
  zone.Offset(staff.left, staff.top);
  InflateRect16(GetPageImage(h), zone, 0, height);
  // A value filter makes the search more generous: with a staff 32 high, the column's box grows
  // vertically by 32, then by 16 twice more.
  if (zone.Height() < height + t || valueFilter) InflateRect16(GetPageImage(h), zone, 0, t);
  if (valueFilter) InflateRect16(GetPageImage(h), zone, 0, t);
  int taken = -1;
  if (PtInRect16(zone, point)) {
    taken = column;
  } else {
    // The point missed the zone of the column found by x, so the top record before it gets a
    // chance, with 1.5 staff heights added above and below its box (48 for a staff 32 high).
    const int previous = p.slot->m_nPrevTop;
    const SymbolRecord* r = p.At(previous);
    if (KindHasRect(GetKindOfTag(r))) {
      Rect16 wide = r->m_rcBounds;
      wide.Offset(staff.left, staff.top);
      wide.top = int16_t(wide.top - (kBandHalfHeights * height >> 1));
      wide.bottom = int16_t(wide.bottom + (kBandHalfHeights * height >> 1));
      if (PtInRect16(wide, point) && IsColumnTag(r->m_dwTag)) taken = previous;
    }
  }
  if (taken < 0) return -1;
  p.slot->m_nColumn = int16_t(taken);
  p.slot->m_nStem = p.slot->m_nNote = 0;
  MakeCurrent(p, taken);
  return FindStemInColumn(h, kEditRow, {page.x - staff.left, page.y - staff.top}, valueFilter);
}

// Gives every stem a vertical band, starting from its box, shares out the gaps between neighbours
// by stem direction, and takes the first stem from the top whose band and own width hold the
// point. The slot changes only on a hit.
int FindStemInColumn(ScoreHeader* h, int row, Point staff, int valueFilter) {
  StaffPlace p;
  if (!GetStaffPlace(h, row, &p)) return 0;
  const int column = p.slot->m_nColumn;
  const int height = p.staff->m_rcStaff.Height();
  struct Band {
    int stem;
    int top;
    int bottom;
  };
  Band bands[16];
  int n = 0;
  ForEachColumnStem(p, column, [&](int stem) {
    bands[n++] = {stem, p.At(stem)->m_rcBounds.top, p.At(stem)->m_rcBounds.bottom};
    return n < 16;
  });
  if (n == 0) return 0;
  const SymbolRecord* first = p.At(bands[0].stem);
  const SymbolRecord* last = p.At(bands[n - 1].stem);
  // The product is formed before the shift, so a staff 32 high gives 48 above a stem with a
  // direction and 112 above one without.
  bands[0].top -= (HasDirection(first) ? kBandHalfHeights : kBandHalfHeightsAboveUndirected) * height >> 1;
  bands[n - 1].bottom += (HasDirection(last) ? kBandHalfHeights : kBandHalfHeightsBelowUndirected) * height >> 1;
  for (int i = 0; i + 1 < n; ++i) {
    const SymbolRecord* a = p.At(bands[i].stem);
    const SymbolRecord* b = p.At(bands[i + 1].stem);
    const int gapTop = a->m_rcBounds.bottom, gapBottom = b->m_rcBounds.top;
    // Boxes that touch or overlap have no gap to share; where their bands overlap, the upper stem
    // is tested first.
    if (gapTop >= gapBottom) continue;
    const int middle = (gapTop + gapBottom) / 2;
    const bool aUp = IsUp(a), aDown = !aUp && IsDown(a), aNone = !HasDirection(a);
    const bool bUp = IsUp(b), bDown = !bUp && IsDown(b), bNone = !HasDirection(b);
    // These pairs share the gap evenly: with boxes ending at 20 and starting at 30, the upper band
    // ends and the lower one starts at 25.
    if ((aUp && bDown) || (aDown && bUp) || (bDown && aNone) || (bNone && aUp)) {
      bands[i].bottom = middle;
      bands[i + 1].top = middle;
    } else if ((aUp && bUp) || (bUp && aNone)) {
      // Above an up stem, an up or undirected stem gets the whole gap.
      bands[i].bottom = gapBottom;
    } else if (aDown && bDown) {
      // Of two down stems the lower one gets the gap, and its band reaches up behind the upper
      // one's. The upper stem still wins where both match, so the lower one is found there only if
      // the upper one fails on width or value.
      bands[i + 1].top = std::min(bands[i].top, int(b->m_rcBounds.bottom));
    } else if (bNone && aDown) {
      bands[i + 1].top = gapTop;
    }
  }
  for (int i = 0; i < n; ++i) {
    const SymbolRecord* s = p.At(bands[i].stem);
    const bool inside = staff.x >= s->m_rcBounds.left && staff.x < s->m_rcBounds.right && staff.y >= bands[i].top &&
                        staff.y < bands[i].bottom;
    // The filter compares the whole value byte, rest bit included, and a stem that fails it does
    // not end the search: a lower stem whose band also holds the point can still be taken.
    if (!inside || (valueFilter != 0 && RecU8(s, kStemValueOffset) != valueFilter)) continue;
    p.slot->m_nStem = int16_t(bands[i].stem);
    MakeCurrent(p, bands[i].stem);
    return bands[i].stem;
  }
  return 0;
}

}  // namespace vuvoze
