#pragma once
// Staff scanners and locators: small value classes, made on the stack for one question, that
// read the music of a staff or a score-part through one cursor row of a context.
//
// Index
//   CStaffScanner        records of a tag on the row's staff, the key, clef and time
//                        signature in force, the staves of a part, the key or clef of a measure
//   CMeasureLocator      bar numbers of systems, pages and parts; a measure's system
//   CMeasureSpanLocator  the span (a multi-measure rest or one measure) that holds a measure
//   CBeamWalker          the chord columns of one beam or tuplet group
//   CNoteLocator         the note or rest at or after an offset or under a point
//
// Offsets are record offsets in the row's current staff block (0 is its staff-begin record,
// which the forward searches never return); they stay valid only until the block changes. A
// row that is not on a staff makes the record stepping fail at once, which the searches treat
// as the end of the staff. The walks over a part put the row back (a guard without fall-back).
//
// Defaults when nothing is found: key 0 (no accidentals; flats count negative), clef 1, time
// signature 1024 (denominator 4 in the high byte, numerator 0 in the low).

#include <cstdint>

#include "store/score_blocks.h"

namespace vuvoze {

class CStoreContext;

constexpr int kDefaultKey = 0;
constexpr int kDefaultClef = 1;
constexpr int kDefaultTimeSignature = 1024;

class CStaffScanner {
 public:
  CStaffScanner(CStoreContext* context, int row);

  // The next record after `start` of `tag` (0: the very next record); at start 0 the row's
  // stepping restarts at the staff's first record. The column, stem, note and bar number
  // passed are remembered. Negative when the staff ends.
  int FindNext(int start, uint32_t tag);
  // The same comparing the first three characters only ("bea" finds "beam" and "bea~"),
  // without the restart at 0.
  int FindNextPrefix(int start, uint32_t tag);
  // The last record of `tag` before the one at `end` (the whole staff for an end that is no
  // record offset); -1.
  int FindLastBefore(int end, uint32_t tag);
  // The time signature (+19 << 8 | +18), key (count, negative for flats) or clef type in force
  // before `end`; the defaults when none.
  int TimeSigAt(int end);
  int KeySigAt(int end);
  int ClefAt(int end);
  // The first key signature or clef of the staff; the defaults when none.
  int GetStaffKey();
  int GetStaffClef();
  // The barline entered at staff x `x` (+18), the first numbered `n` (absolute value); -1.
  int FindBarline(int x);
  int FindBarlineNumbered(int n);
  // The next "tupl" or "tup~" after `start` of group `id`; -1.
  int FindTuplet(int start, int id);
  // The last chord column at or before `offset`; -1.
  int LastChordBefore(int offset);
  // The first stem whose rectangle (page coordinates) holds the page point, edges included; -1.
  int FindStemAt(int x, int y);

  // On the staff that shows part staff `partStaff` in each system of the row's score-part: the
  // key or clef in force in `measure`, the first one of the part; the defaults when none.
  int GetKeyAtMeasure(int measure, int partStaff);
  int GetClefAtMeasure(int measure, int partStaff);
  int GetFirstKey(int partStaff);
  int GetFirstClef(int partStaff);
  // The time signature at the start of the row's score-part; 1024 when a chord or a barline
  // other than measure 1's comes first.
  int GetInitialTimeSignature();
  // The staves of every system of every page of score-part `part` (-1: the row's); -1 when
  // there is no such part. CountScoreStaves: over every part.
  int CountPartStaves(int part);
  int CountScoreStaves();

  CStoreContext* m_pContext;
  int32_t m_nRow;
  int32_t m_nColumn = -1;  // the last chord column passed
  int32_t m_nStem = -1;
  int32_t m_nNote = -1;
  int32_t m_nBar = -1;  // the bar number (absolute value) of the last barline passed

 private:
  int FindBy(int start, uint32_t tag, uint32_t mask, bool restart);
  // The value of the last record of `kind` before `end`, or of the first one (end -1).
  int ValueOf(int kind, int end, bool first, int fallback);
  // Walks the part's staves of a part-staff number measure by measure (see the .cpp).
  int SignatureAtMeasure(int kind, int measure, int partStaff, bool first, int fallback);
};

class CMeasureLocator {
 public:
  // On the row's score-part, page and system, with the bar number of its first barline.
  CMeasureLocator(CStoreContext* context, int row);

  // Moves the row to the locator's part, page and system (indices below 0 taken as 0) and its
  // first staff; the bar number field.
  int GoTo();
  // The bar number of the first / last barline of a system's first staff (-1 keeps the
  // locator's index); -1 when it has none.
  int FirstBar(int part, int page, int system);
  int LastBar(int part, int page, int system);
  int LastBarOfPage(int part, int page);
  // The part's last measure number: the number of its last barline (the measure that would
  // follow it).
  int GoToPartEnd(int part);
  // The number of the part's last measure that holds music: GoToPartEnd less one when the
  // part's last barline closes it (nothing but signatures after it); at least 1; -1 for a
  // part without pages.
  int LastMeasureOfPart(int part);
  // LastBar of the last system of the part that shows the part staff; 0 when none shows it.
  int LastBarOfPartStaff(int partStaff, int part);
  // From the given system on across pages, the first system whose first staff has a barline
  // numbered at least `measure`: the locator moves there; the number, -1.
  int FindMeasure(int measure, int part, int page, int system);

  int32_t m_nPart = 0;
  int32_t m_nPage = 0;
  int32_t m_nSystem = 0;
  int32_t m_nBar = -1;
  CStoreContext* m_pContext;
  int32_t m_nRow;

 protected:
  // The bar number of the first (or last) barline of the current system's first staff.
  int SystemBar(bool last);
  void Keep(int part, int page, int system);
};

class CMeasureSpanLocator : public CMeasureLocator {
 public:
  using CMeasureLocator::CMeasureLocator;

  // The system and span that hold `measure` on part staff `partStaff` from the given system
  // on (-1 keeps the locator's); the measure, -1.
  int LocateMeasure(int measure, int part, int page, int system, int partStaff);
  // The measures of the span from the located one on, counting it; 1 when that is not
  // positive or exceeds the span.
  int MeasuresLeft() const;

  int32_t m_nStaff = -1;      // the staff index of the part staff in the system found
  int32_t m_nSpanFirst = -1;  // the first measure of the span
  int32_t m_nSpanLength = -1;
  int32_t m_nOpening = 0;   // the barline that opens the span (0 at the staff's start)
  int32_t m_nClosing = -1;  // the barline or staff-end record that closes it
};

class CBeamWalker {
 public:
  // A walker of the tuplet whose record stands at tupletRecord (0 or more), else of the beam
  // group of the next "beam" or "bea~" after `start`.
  CBeamWalker(CStoreContext* context, int row, int start, int tupletRecord);

  // To the group's first chord column (columnTag "vrte" or "grcn"); its stem offset, -1.
  int First(uint32_t columnTag);
  // To the next chord column of the group; its stem offset; -1 after the last (every field
  // then -1).
  int Next();
  // The distance in page units to the staff above (below) when a note of the current chord is
  // drawn there; 0 otherwise.
  int OffsetToStaffAbove();
  int OffsetToStaffBelow();
  // True when a note of the current chord is drawn on its own staff.
  bool HasOwnStaffNote();

  int32_t m_nGroupId = 0;
  int32_t m_nColumn = -1;
  int32_t m_nStem = -1;
  int32_t m_nRecord = -1;
  int32_t m_nFirstPosition = -1;  // staff position of the group's first note in the column
  int32_t m_nLastPosition = -1;
  CStoreContext* m_pContext;
  int32_t m_nRow;
  int32_t m_bTuplet = 0;

 private:
  int Walk(int from, bool continuation);
  void Clear();
  int OffsetToStaff(uint8_t bit, int step);
};

class CNoteLocator {
 public:
  CNoteLocator() = default;
  // Locates the first note or rest at or after `offset` of the row's staff.
  CNoteLocator(CStoreContext* context, int row, int offset);

  // Locates the note or rest under a page point (a stem hit test); false when none.
  bool InitAtPoint(CStoreContext* context, int row, int x, int y);
  // The first note or rest at or after `offset`, with its column, stem, voice and bar number;
  // true when found.
  bool FindChordColumn(int offset);
  // The next note or rest after the current one; false (everything cleared) at the end.
  bool FindNextNote();
  void Reset();

  int32_t m_nColumn = -1;
  int32_t m_nStem = -1;
  int32_t m_nVoice = -1;
  int32_t m_nNote = -1;  // -1 for a rest
  int32_t m_nPosition = -1;
  int32_t m_nBar = -1;
  int32_t m_nX = -1;  // the head's (or the rest's centre's) page point
  int32_t m_nY = -1;
  CStoreContext* m_pContext = nullptr;
  int32_t m_nRow = -1;

 private:
  bool Locate(int from, bool startAtNote);
};

}  // namespace vuvoze
