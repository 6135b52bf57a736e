/*
 * Gives the stems of a measure's event rows their voice columns, so that a column read down the
 * rows is one continuing voice, and derives each row's start from the ends of the columns before
 * it. AlignMeasure takes the non-grace rows from first to last, because fitting and timing a row
 * read the cells and ends that earlier rows already hold in the shared MeasureTable. Grace rows
 * are timed afterwards, either on the beat within AlignMeasure or ahead of it by
 * PlaceGracesBeforeBeat, which takes the measure's end from the length word AlignMeasure writes.
 * ApplySwing shifts starts and lengths once rows are timed, beginning after the leading graces.
 */
#include "convert/voice_columns.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "convert/conversion.h"
#include "convert/measure_reader.h"
#include "convert/playback_tables.h"
#include "convert/record_walk.h"
#include "store/chord_insertion.h"

namespace vuvoze {
namespace {

constexpr int kNoColumn = -1;
// Value codes go up by one for each halving: AlignMeasure treats 1 as a breve and 2 as a whole,
// which makes 5 an eighth.
constexpr int kEighth = 5;
constexpr int kSixteenth = 6;

// A stem offset of 0 means the cell is empty, so no record is looked up for it.
const SymbolRecord* Stem(StaffBlock* sb, const VoiceCell& c) { return c.stem ? RecordAt(sb, c.stem) : nullptr; }

// Yields 0 for an empty cell or a record too short to hold the byte, so flag and beam tests built
// on it come out false and a voice number comes out as 0.
uint8_t StemByte(StaffBlock* sb, const VoiceCell& c, int off) {
  const SymbolRecord* r = Stem(sb, c);
  return r && off < r->m_nLength ? r->Bytes()[off] : 0;
}

bool IsRest(const VoiceCell& c) { return (c.flags & kCellRest) != 0; }
bool HasHeads(const VoiceCell& c) { return c.stem && !IsRest(c); }
// The result is 0 when the cell has neither side; a caller that needs a real conflict must test
// for non-zero before comparing two sides.
uint32_t Side(const VoiceCell& c) { return c.flags & (kCellSideUpper | kCellSideLower); }
bool HasDirection(const VoiceCell& c) { return (c.flags & (kCellStemUp | kCellStemDown)) != 0; }

// Beamed toward the next stem: the beamed bit and beams on its right; from the left: beams on
// its left.
bool BeamedOnward(StaffBlock* sb, const VoiceCell& c) {
  // The beam count byte is split in two: the low four bits count beams to the right, the high four
  // those to the left, so 0x21 has one beam on the right and two on the left.
  return (StemByte(sb, c, kStemFlagsOffset) & kStemBeamed) && (StemByte(sb, c, kStemBeamCounts) & 0x0F);
}
bool BeamedFromLeft(StaffBlock* sb, const VoiceCell& c) { return (StemByte(sb, c, kStemBeamCounts) & 0xF0) != 0; }

Rect16 StemRect(StaffBlock* sb, const VoiceCell& c) {
  const SymbolRecord* r = Stem(sb, c);
  // The empty rectangle has no height, which makes CanContinueColumn skip its overlap test.
  return r ? r->m_rcBounds : Rect16();
}

// The nearest earlier row of the same kind (grace or not) with a stem in column c; -1.
int PrevRowWithStem(const MeasureTable& t, int r, int c, bool grace, bool heads) {
  for (int i = r - 1; i >= 0; --i) {
    const EventRow& row = t.rows[i];
    // A column past the cell array matches no row and so ends in -1, which callers read as a
    // column without a predecessor.
    if (bool(row.grace) != grace || c >= kMaxCells) continue;
    const VoiceCell& cell = row.cells[c];
    if (cell.stem && (!heads || HasHeads(cell))) return i;
  }
  return -1;
}

int PrevNonGraceRow(const MeasureTable& t, int r) {
  for (int i = r - 1; i >= 0; --i)
    if (!t.rows[i].grace) return i;
  return -1;
}

// Kind 3 opens and closes at the same stem, so it needs no open tuplet before it and leaves none
// open after it.
bool OpensTuplet(const TupletEntry& e) { return e.kind == 1 || e.kind == 3; }
bool ClosesTuplet(const TupletEntry& e) { return e.kind == 2 || e.kind == 3; }
bool HasTuplet(const VoiceCell& c, uint16_t id) {
  for (int i = 0; i < c.tupletCount; ++i)
    if (c.tuplets[i].id == id) return true;
  return false;
}
// An entry that closes at this stem does not count as open, because the next stem in the column
// must not claim to be inside that tuplet.
bool TupletOpenIn(const VoiceCell& c, uint16_t id) {
  for (int i = 0; i < c.tupletCount; ++i)
    if (c.tuplets[i].id == id && !ClosesTuplet(c.tuplets[i])) return true;
  return false;
}

struct Context {
  CConversion& cv;
  MeasureTable& t;
  StaffBlock* sb;
};

// Tells whether stem s can be the next one of column c's voice. `stems` is the number of stems in
// the row; `stemByStem` adds the rest and height tests, which simple mode leaves out because it
// matches the whole row at once.
bool CanContinueColumn(Context& x, int r, int c, VoiceCell& s, int stems, bool stemByStem) {
  if (!s.stem) return false;
  MeasureTable& t = x.t;
  const bool grace = t.rows[r].grace != 0;
  const bool locked = c < kMaxCells && (t.rows[0].cells[c].flags & kCellLocked);
  // A voice number set by the user on its own locked column settles the matter, whatever beams,
  // tuplets or heights say.
  if ((s.flags & kCellUserVoice) && locked && (StemByte(x.sb, s, kStemVoiceByte) & kVoiceBits) == c) return true;
  const int pr = PrevRowWithStem(t, r, c, grace, false);
  if (pr < 0) return true;
  VoiceCell& p = t.rows[pr].cells[c];
  // Tuplets must agree in both directions: a stem inside a tuplet needs that tuplet still open in
  // the column, and a tuplet still open in the column must be carried on by this stem.
  for (int i = 0; i < s.tupletCount; ++i)
    if (!OpensTuplet(s.tuplets[i]) && !TupletOpenIn(p, s.tuplets[i].id)) return false;
  for (int i = 0; i < p.tupletCount; ++i)
    if (!ClosesTuplet(p.tuplets[i]) && !HasTuplet(s, p.tuplets[i].id)) return false;
  // Beams and sides are compared with the last stem that has heads, since a rest may stand between
  // two beamed notes.
  const int hr = PrevRowWithStem(t, r, c, grace, true);
  VoiceCell* hCell = hr >= 0 ? &t.rows[hr].cells[c] : nullptr;
  // With a single column and a single stem there is no other voice to confuse, so a change of side
  // is allowed as long as no beam is involved.
  const bool many = t.columns > 1 || stems > 1;
  if (hCell && HasHeads(s) && Side(*hCell) && Side(s) && Side(*hCell) != Side(s)) {
    const bool waived = !many && !BeamedOnward(x.sb, *hCell) && !BeamedFromLeft(x.sb, s);
    if (!waived) return false;
  }
  if ((IsRest(p) || IsRest(s)) && stemByStem && many && Side(p) && Side(s) && Side(p) != Side(s)) return false;
  if (!IsRest(s)) {
    const bool onward = hCell && BeamedOnward(x.sb, *hCell);
    // A beam leaving the column must arrive at this stem, and a beam arriving here must have left
    // the column; one without the other means a different voice.
    if (onward != BeamedFromLeft(x.sb, s)) return false;
  }
  if (stemByStem && many && !(HasDirection(p) && HasDirection(s)) && !BeamedFromLeft(x.sb, s)) {
    const Rect16 a = StemRect(x.sb, s), b = StemRect(x.sb, p);
    const int ha = a.bottom - a.top, hb = b.bottom - b.top;
    if (ha > 0 && hb > 0) {
      const int overlap = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
      // The stems must share at least a quarter of the shorter one's height. With heights 40 and
      // 60, an overlap of 9 gives 36 < 40 and fails, while 10 passes; stems apart give a negative
      // overlap and fail.
      if (overlap * 4 < std::min(ha, hb)) return false;
    }
  }
  // hCell is the table's own cell, but s is the caller's working copy, whose mark reaches the
  // table when AlignEventVoices writes the row back.
  if (hCell && Side(*hCell) == Side(s) && BeamedOnward(x.sb, *hCell) && BeamedFromLeft(x.sb, s)) {
    hCell->flags |= kCellBeamedOnward;
    s.flags |= kCellBeamedFromLeft;
  }
  return true;
}

// -1 when the stem belongs left of (above) the column, +1 right of (below) it, 0 undecided.
int CompareCellToColumn(Context& x, int r, const VoiceCell& s, int ownColumn, int c) {
  MeasureTable& t = x.t;
  const bool locked = c < kMaxCells && (t.rows[0].cells[c].flags & kCellLocked);
  // Where a user voice or a locked column is involved the column numbers decide alone, so heights
  // cannot move a stem across it.
  if ((s.flags & kCellUserVoice) || locked) return ownColumn < c ? -1 : ownColumn > c ? 1 : 0;
  const bool grace = t.rows[r].grace != 0;
  const int pr = PrevRowWithStem(t, r, c, grace, false);
  if (pr < 0) return 0;
  const VoiceCell& p = t.rows[pr].cells[c];
  const Rect16 a = StemRect(x.sb, s), b = StemRect(x.sb, p);
  // Vertical coordinates grow downward, so a bottom smaller than the other's top means the stem
  // lies wholly above.
  if (a.bottom < b.top) return -1;
  if (a.top > b.bottom) return 1;
  const int hr = PrevRowWithStem(t, r, c, grace, true);
  if (hr >= 0) {
    const VoiceCell& hc = t.rows[hr].cells[c];
    // A beam running on from the column keeps its own ground: a stem meeting an upper-side column
    // goes below it, otherwise above it.
    if (BeamedOnward(x.sb, hc)) return Side(hc) == kCellSideUpper ? 1 : -1;
  }
  if (HasDirection(p) && HasDirection(s)) {
    // Compares the ends opposite the stems' direction: the bottom of an upward stem and the top of
    // a downward one.
    const int se = (s.flags & kCellStemUp) ? a.bottom : a.top;
    const int pe = (p.flags & kCellStemUp) ? b.bottom : b.top;
    return se < pe ? -1 : 1;
  }
  return (a.top + a.bottom) / 2 >= (b.top + b.bottom) / 2 ? 1 : -1;
}

// The end of column c at row r: the end of its last stem at or before r, skipping a whole-
// measure rest that does not start at 0 and a stem that would end at 0.
int32_t ColumnEnd(const MeasureTable& t, int r, int c) {
  for (int i = r; i >= 0; --i) {
    const EventRow& row = t.rows[i];
    // Graces before row r do not hold a voice's time; a grace counts when it is row r itself.
    if (row.grace && i != r) continue;
    const VoiceCell& cell = row.cells[c];
    if (!cell.stem) continue;
    if ((cell.flags & kCellMeasureRest) && row.start != 0) continue;
    const int32_t end = row.start + cell.length;
    if (end == 0) continue;
    return end;
  }
  // A column that has had no usable stem ends at 0, which ComputeEventTimes counts as already
  // ended.
  return 0;
}

int StemCount(const EventRow& row) {
  int n = 0;
  for (int c = 0; c < row.cellsUsed; ++c)
    if (row.cells[c].stem) ++n;
  return n;
}

// Aligns row r (not a grace row).
bool AlignEventVoices(Context& x, int r) {
  // Returns false when a stem finds no column within kMaxCells, and AlignMeasure then gives up on
  // the measure.
  MeasureTable& t = x.t;
  EventRow& row = t.rows[r];
  const int limit = std::clamp(t.voicesPerStaff, 1, kMaxCells);
  // The first row to arrive has nothing to continue, so its cells become the columns as they
  // stand. Locks are kept in row 0 whichever row sets them, because that is where the tests look.
  if (!t.columnsEstablished) {
    t.columnsEstablished = true;
    t.columns = std::min<int>(row.cellsUsed, kMaxCells);
    for (int c = 0; c < row.cellsUsed; ++c)
      if (row.cells[c].flags & kCellUserVoice)
        t.rows[0].cells[c].flags |= kCellLocked, row.cells[c].flags |= kCellLocked;
    ComputeEventTimes(r, t, true, true, true);
    return true;
  }
  const int p = PrevNonGraceRow(t, r);
  const int stems = StemCount(row);
  std::vector<VoiceCell> cells;
  std::vector<int> original;
  for (int c = 0; c < row.cellsUsed; ++c)
    if (row.cells[c].stem) {
      cells.push_back(row.cells[c]);
      original.push_back(c);
    }
  const int n = int(cells.size());
  std::vector<int> column(size_t(n), kNoColumn);
  std::vector<bool> taken(kMaxCells, false);
  // User voices keep their columns.
  for (int i = 0; i < n; ++i)
    if (cells[size_t(i)].flags & kCellUserVoice) {
      const int c = StemByte(x.sb, cells[size_t(i)], kStemVoiceByte) & kVoiceBits;
      // When two stems carry the same user voice the first one gets the column, and the other is
      // placed like a stem without a user voice.
      if (c < kMaxCells && !taken[size_t(c)]) {
        column[size_t(i)] = c;
        taken[size_t(c)] = true;
      }
    }
  // Simple mode: the stems continue, left to right, the columns of the row before that end first.
  bool simple = false;
  if (p >= 0) {
    const EventRow& prev = t.rows[p];
    std::vector<int> ending;
    for (int c = 0; c < t.columns; ++c)
      if (prev.cells[c].end == prev.earliestEnd && prev.earliestEnd > prev.start) ending.push_back(c);
    // Requires as many ending columns as stems and no column that had already run out, since a
    // stem could belong in such a gap. If columns 0 and 1 end at 960 and 480, a single stem is
    // tried in column 1.
    if (int(ending.size()) == n && prev.countEnded == 0) {
      simple = true;
      for (int i = 0; i < n && simple; ++i) {
        if (column[size_t(i)] != kNoColumn && column[size_t(i)] != ending[size_t(i)])
          simple = false;
        else if (!CanContinueColumn(x, r, ending[size_t(i)], cells[size_t(i)], stems, false))
          simple = false;
      }
      if (simple)
        for (int i = 0; i < n; ++i) {
          column[size_t(i)] = ending[size_t(i)];
          taken[size_t(ending[size_t(i)])] = true;
        }
    }
  }
  if (!simple) {
    // A stem takes the first free column whose voice it continues, within the columns left
    // between the stems already placed on its two sides.
    auto place = [&](int i, bool fromRight) {
      if (column[size_t(i)] != kNoColumn) return;
      int lo = 0, hi = std::min(limit, kMaxCells) - 1;
      for (int j = i - 1; j >= 0; --j)
        if (column[size_t(j)] != kNoColumn) {
          lo = column[size_t(j)] + 1;
          break;
        }
      for (int j = i + 1; j < n; ++j)
        if (column[size_t(j)] != kNoColumn) {
          hi = std::min(hi, column[size_t(j)] - 1);
          break;
        }
      // Keeps a column free for each stem further right: with a limit of 4 and three stems, the
      // first may go no further than column 1.
      hi = std::min(hi, limit - 1 - (n - 1 - i));
      if (hi < lo) return;
      for (int k = 0; k <= hi - lo; ++k) {
        const int c = fromRight ? hi - k : lo + k;
        if (taken[size_t(c)]) continue;
        // The pass from the right is for beams that continue, so it does not open new columns.
        if (c >= t.columns && fromRight) continue;
        // A column not yet in use has no voice to contradict and accepts any stem.
        const bool fits = c < t.columns ? CanContinueColumn(x, r, c, cells[size_t(i)], stems, true) : true;
        if (fits) {
          column[size_t(i)] = c;
          taken[size_t(c)] = true;
          return;
        }
      }
    };
    // Upper-side stems inside a beam choose first, from the right, while the column their beam
    // came from is still free; the second pass skips those already placed.
    for (int i = n - 1; i >= 0; --i) {
      const VoiceCell& s = cells[size_t(i)];
      if (BeamedFromLeft(x.sb, s) && Side(s) == kCellSideUpper) place(i, true);
    }
    for (int i = 0; i < n; ++i) place(i, false);
  }
  // Stems still without a column take the free columns in the order their heights give them;
  // with every allowed column taken the last one is shared (the voice-overflow sign).
  std::vector<int> unmatched;
  for (int i = 0; i < n; ++i)
    if (column[size_t(i)] == kNoColumn) unmatched.push_back(i);
  // Orders by twice the middle height, topmost first; the stable sort keeps stems of equal height
  // in their left-to-right order.
  std::stable_sort(unmatched.begin(), unmatched.end(), [&](int a, int b) {
    const Rect16 ra = StemRect(x.sb, cells[size_t(a)]), rb = StemRect(x.sb, cells[size_t(b)]);
    return ra.top + ra.bottom < rb.top + rb.bottom;
  });
  std::vector<int> placed;
  for (int i : unmatched) {
    int c = 0;
    while (c < kMaxCells && taken[size_t(c)]) ++c;
    // Columns from the voice limit up to kMaxCells can still be used, but taking one records the
    // overflow for the whole conversion.
    if (c >= limit) {
      x.cv.m_bVoiceOverflow = true;
      cells[size_t(i)].flags |= kCellMatched;
    }
    if (c >= kMaxCells) return false;
    column[size_t(i)] = c;
    taken[size_t(c)] = true;
    placed.push_back(i);
  }
  // Right to left, a stem moves left past the unmatched columns its voice belongs above.
  for (size_t k = placed.size(); k-- > 1;) {
    for (size_t j = k; j > 0; --j) {
      const int a = placed[j - 1], b = placed[j];
      // The two stems trade columns and places in the list together, so the next comparison is
      // with the neighbour further left; the first one it does not belong above stops it.
      if (CompareCellToColumn(x, r, cells[size_t(b)], column[size_t(b)], column[size_t(a)]) >= 0) break;
      std::swap(column[size_t(a)], column[size_t(b)]);
      std::swap(placed[j - 1], placed[j]);
    }
  }
  EventRow rebuilt = row;
  // All cells are cleared first so that a stem that changed column leaves no copy behind; the
  // row's other fields come over with the copy.
  for (auto& cell : rebuilt.cells) cell = VoiceCell{};
  int used = 0;
  for (int i = 0; i < n; ++i) {
    VoiceCell cell = cells[size_t(i)];
    cell.flags |= kCellMatched;
    rebuilt.cells[column[size_t(i)]] = cell;
    used = std::max(used, column[size_t(i)] + 1);
    if (cell.flags & kCellUserVoice) t.rows[0].cells[column[size_t(i)]].flags |= kCellLocked;
  }
  rebuilt.cellsUsed = uint8_t(used);
  row = rebuilt;
  // The column count can grow but does not shrink, so a voice that pauses for some rows keeps its
  // place.
  t.columns = std::max(t.columns, std::min(used, kMaxCells));
  // Must come after the cells are in place, because the next row is fitted against these ends.
  ComputeEventTimes(r, t, true, true, true);
  return true;
}

// Grace groups on the beat: the graces before a main event start at its former start one after
// another; the main event starts later by their total and its stems become that much shorter.
void PlaceGracesOnBeat(Context& x) {
  MeasureTable& t = x.t;
  // Groups are handled from the end of the measure backwards, each as one unbroken run of grace
  // rows.
  int r = t.rowCount - 1;
  while (r >= 0) {
    if (!t.rows[r].grace) {
      --r;
      continue;
    }
    const int last = r;
    int first = r;
    while (first > 0 && t.rows[first - 1].grace) --first;
    // AlignMeasure drops trailing grace rows beforehand, so a group arriving from there has a main
    // event after it.
    const int main = last + 1 < t.rowCount ? last + 1 : -1;
    int32_t total = 0;
    for (int g = first; g <= last; ++g) {
      EventRow& gr = t.rows[g];
      // Numbers the graces by distance from the main event: three of them become 3, 2, 1. A
      // non-zero value still marks a grace row.
      gr.grace = uint8_t(last - g + 1);
      // The grace's first stem joins the main event's voice.
      int fromCell = 0;
      while (fromCell < kMaxCells && !gr.cells[fromCell].stem) ++fromCell;
      if (fromCell >= kMaxCells) continue;
      VoiceCell cell = gr.cells[fromCell];
      int c = 0;
      if (cell.flags & kCellUserVoice)
        c = StemByte(x.sb, cell, kStemVoiceByte) & kVoiceBits;
      else if (main >= 0)
        c = std::max(0, FindNearestColumn(x.sb, t.rows[main], cell));
      if (c >= kMaxCells) c = 0;
      if (c != fromCell) {
        gr.cells[fromCell] = VoiceCell{};
        gr.cells[c] = cell;
      }
      gr.cellsUsed = uint8_t(std::max<int>(gr.cellsUsed, c + 1));
      total += gr.cells[c].length;
    }
    if (main >= 0) {
      EventRow& m = t.rows[main];
      int halvings = 0;
      // Halves the group until twice its total no longer exceeds the main event's earliest end. A
      // total of 600 against 960 becomes 300 with one halving, and the graces' own lengths are
      // shifted by the same count below.
      while (total > 0 && 2 * total > m.earliestEnd && halvings < 16) {
        total /= 2;
        ++halvings;
      }
      const int32_t former = m.start;
      m.start += total;
      for (int c = 0; c < m.cellsUsed; ++c)
        if (m.cells[c].stem) m.cells[c].length = std::max<int32_t>(0, m.cells[c].length - total);
      int32_t at = former;
      for (int g = first; g <= last; ++g) {
        EventRow& gr = t.rows[g];
        gr.start = at;
        for (int c = 0; c < gr.cellsUsed; ++c) {
          VoiceCell& cell = gr.cells[c];
          if (!cell.stem) continue;
          // At least one unit remains, so repeated halving cannot make a grace vanish.
          cell.length = std::max<int32_t>(1, cell.length >> halvings);
          cell.end = gr.start + cell.length;
        }
        int32_t step = 0;
        for (int c = 0; c < gr.cellsUsed; ++c) step = std::max(step, gr.cells[c].length);
        at += step;
      }
    } else {
      // With no main event to lean on, graces are timed like ordinary rows, each following the row
      // before it even if that is a grace.
      for (int g = first; g <= last; ++g) ComputeEventTimes(g, t, true, true, false);
    }
    r = first - 1;
  }
}

}  // namespace

// Sets a row's start, its ends or both. The start is read from the previous row's ends, so that
// row must have been computed first.
void ComputeEventTimes(int r, MeasureTable& t, bool computeStart, bool computeEnds, bool skipGraceRows) {
  EventRow& row = t.rows[r];
  const int columns = std::max(t.columns, int(row.cellsUsed));
  if (computeStart) {
    int p = r - 1;
    while (p >= 0 && skipGraceRows && t.rows[p].grace) --p;
    if (p < 0) {
      row.start = 0;
    } else {
      const EventRow& prev = t.rows[p];
      int32_t start = 0;
      bool any = false;
      // The row waits for the last of the voices it continues: if the columns end at 480 and 960,
      // stems in both start at 960 and a stem in the first alone at 480.
      for (int c = 0; c < columns && c < kMaxCells; ++c)
        if (row.cells[c].stem) {
          start = std::max(start, prev.cells[c].end);
          any = true;
        }
      // If the row's own columns give no later time, the earliest end among the columns without a
      // stem here is used, and failing that the previous start, so time does not run backwards.
      if (!any || start <= prev.start) {
        int32_t earliest = -1;
        for (int c = 0; c < columns && c < kMaxCells; ++c) {
          if (row.cells[c].stem) continue;
          const int32_t e = prev.cells[c].end;
          if (e > prev.start && (earliest < 0 || e < earliest)) earliest = e;
        }
        start = earliest >= 0 ? earliest : prev.start;
      }
      row.start = start;
    }
  }
  if (!computeEnds) return;
  row.earliestEnd = row.latestEnd = 0;
  row.countAtEarliest = row.countEnded = 0;
  bool first = true;
  for (int c = 0; c < kMaxCells; ++c) {
    const int32_t end = c < columns ? ColumnEnd(t, r, c) : 0;
    row.cells[c].end = end;
    if (c >= columns) continue;
    // A column finished by the row's start is counted apart and kept out of the earliest and
    // latest ends. Running columns ending at 960, 480 and 480 give an earliest end of 480 counted
    // twice and a latest of 960.
    if (end <= row.start) {
      ++row.countEnded;
      continue;
    }
    if (first || end < row.earliestEnd) {
      row.earliestEnd = end;
      row.countAtEarliest = 1;
    } else if (end == row.earliestEnd) {
      ++row.countAtEarliest;
    }
    row.latestEnd = std::max(row.latestEnd, end);
    first = false;
  }
}

// Gives the smallest note position of an upward stem and the largest of a downward one; 127 when
// the record is not a stem or no notes follow it.
int GetStemEndPosition(StaffBlock* staff, int stemOffset) {
  const SymbolRecord* stem = RecordAt(staff, stemOffset);
  if (!stem || stem->m_dwTag != kTagStem) return 127;
  const bool up = (stem->Bytes()[kStemFlagsOffset] & kStemUp) != 0;
  int lowest = 255, highest = -1;
  // The high four bits of the flags byte hold the number of notes, which ends the walk early;
  // another stem, a column record or a boundary ends it too.
  int notes = stem->Bytes()[kStemFlagsOffset] >> 4;
  WalkRecords(staff, NextRecordOffset(staff, stemOffset), [&](int, SymbolRecord* r) {
    if (r->m_dwTag == kTagNote) {
      const int p = r->Bytes()[kNotePosition];
      lowest = std::min(lowest, p);
      highest = std::max(highest, p);
      return --notes > 0;
    }
    return r->m_dwTag != kTagStem && !IsColumnTag(r->m_dwTag) && !IsBoundary(r);
  });
  if (highest < 0) return 127;
  return up ? lowest : highest;
}

int FindNearestColumn(StaffBlock* staff, const EventRow& row, const VoiceCell& cell) {
  const int target = GetStemEndPosition(staff, cell.stem);
  int best = -1, bestDistance = 0;
  for (int c = 0; c < row.cellsUsed; ++c) {
    if (!row.cells[c].stem) continue;
    const int d = std::abs(GetStemEndPosition(staff, row.cells[c].stem) - target);
    // The strict comparison leaves ties with the leftmost column; a row without stems gives -1,
    // which callers turn into column 0.
    if (best < 0 || d < bestDistance) {
      best = c;
      bestDistance = d;
    }
  }
  return best;
}

// Returns 0 when the row has no staff block or a stem cannot be placed; the length word is written
// on success alone.
int AlignMeasure(CConversion& cv, MeasureTable& t, ScoreHeader* h, int row) {
  StaffBlock* sb = RowStaff(h, row);
  if (!sb) return 0;
  Context x{cv, t, sb};
  t.voicesPerStaff = cv.m_nVoicesPerStaff;
  for (int r = 0; r < t.rowCount; ++r) {
    if (t.rows[r].grace) continue;
    if (!AlignEventVoices(x, r)) return 0;
  }
  while (t.rowCount > 0 && t.rows[t.rowCount - 1].grace) --t.rowCount;
  if (!GetGraceNotesBeforeBeat()) PlaceGracesOnBeat(x);
  // Of the old length word just the repeat-last bit survives; length and other flags are built
  // anew, and a measure without rows keeps length 0.
  uint32_t word = t.lengthWord & kLengthRepeatLast;
  if (t.rowCount > 0) {
    // Searches all stems, not just the last row, because a long note in an earlier row may outlast
    // everything after it.
    int32_t latest = 0;
    for (int r = 0; r < t.rowCount; ++r)
      for (int c = 0; c < kMaxCells; ++c)
        if (t.rows[r].cells[c].stem) latest = std::max(latest, t.rows[r].start + t.rows[r].cells[c].length);
    word |= uint32_t(FineToTick(latest)) & kLengthMask;
    if ((word & kLengthMask) && GetLockToTimeSignature()) word |= kLengthLocked;
  }
  // A measure holding a single rest is special, since the rest may stand for a span other than its
  // written value.
  if (t.rowCount == 1 && StemCount(t.rows[0]) == 1) {
    VoiceCell* only = nullptr;
    for (auto& c : t.rows[0].cells)
      if (c.stem) only = &c;
    if (only && IsRest(*only)) {
      if (only->multiMeasure) {
        t.multiRest = true;
        word = (word & ~kLengthLocked) | kLengthMultiRest;
      } else if (only->valueCode == 2) {
        // The whole rest is held to the time signature even when the general setting is off.
        t.wholeRest = true;
        word |= kLengthLocked;
      } else if (only->valueCode == 1 && (only->flags & kCellMeasureRest)) {
        // A breve rest alone in a measure of at most a half stands for two measures of rest:
        // held to its time signature the measure would lose one of them.
        word &= ~kLengthLocked;
      }
    }
  }
  t.lengthWord = word;
  return 1;
}

void PlaceGracesBeforeBeat(ScoreSeq& seq, MeasureTable& t, StaffBlock* sb, MeasureTable* next, bool mark) {
  // Leading grace rows of the following measure sound at the end of this one.
  t.appendedRows = 0;
  // next->leadingGraces must already be counted. The rows are copied and marked as appended, and
  // copying stops when this table is full.
  if (next && next->leadingGraces > 0) {
    for (int g = 0; g < next->leadingGraces && t.rowCount < kMaxRows; ++g) {
      t.rows[t.rowCount] = next->rows[g];
      t.rows[t.rowCount].appended = true;
      ++t.rowCount;
      ++t.appendedRows;
    }
  }
  const int32_t measureEnd = int32_t(t.lengthWord & kLengthMask) * kFine;
  t.leadingGraces = 0;
  int r = t.rowCount - 1;
  while (r >= 0) {
    if (!t.rows[r].grace) {
      --r;
      continue;
    }
    const int last = r;
    int first = r;
    while (first > 0 && t.rows[first - 1].grace && t.rows[first - 1].appended == t.rows[r].appended) --first;
    const bool appended = t.rows[r].appended;
    // Appended graces have no main event in this table, so they are timed against the end of the
    // measure instead.
    int main = appended ? -1 : last + 1 < t.rowCount && !t.rows[last + 1].appended ? last + 1 : -1;
    int prev = first - 1;
    while (prev >= 0 && t.rows[prev].grace) --prev;
    int32_t total = 0;
    for (int g = first; g <= last; ++g) {
      EventRow& gr = t.rows[g];
      int fromCell = 0;
      while (fromCell < kMaxCells && !gr.cells[fromCell].stem) ++fromCell;
      if (fromCell >= kMaxCells) continue;
      VoiceCell cell = gr.cells[fromCell];
      int c = fromCell;
      if (cell.flags & kCellUserVoice)
        c = cell.stem ? (RecordAt(sb, cell.stem) ? RecordAt(sb, cell.stem)->Bytes()[kStemVoiceByte] & kVoiceBits : 0)
                      : 0;
      else if (main >= 0)
        c = std::max(0, FindNearestColumn(sb, t.rows[main], cell));
      else if (!appended && t.appendedRows == 0)
        c = 0;
      if (c >= kMaxCells) c = 0;
      if (c != fromCell) {
        gr.cells[fromCell] = VoiceCell{};
        gr.cells[c] = cell;
      }
      gr.cellsUsed = uint8_t(std::max<int>(gr.cellsUsed, c + 1));
      total += gr.cells[c].length;
    }
    if (!appended && prev < 0 && main >= 0 && t.openingTime > 0) {
      // A group at the start of a measure that is not the first: it sounds at the end of the
      // measure before.
      t.leadingGraces = last - first + 1;
      r = first - 1;
      continue;
    }
    const int32_t mainStart = main >= 0 ? t.rows[main].start : measureEnd;
    // The space on offer runs from the start of the previous non-grace row to the main event, or
    // from the start of the measure when there is none.
    const int32_t available = prev >= 0 ? mainStart - t.rows[prev].start : mainStart;
    while (total > 0 && 2 * total > available) total /= 2;
    // The group is laid back from the beat: with 480 available, a total of 400 is halved to 200
    // and the first grace starts 200 before the main event.
    int32_t at = mainStart - total;
    const int32_t graceStart = at;
    for (int g = first; g <= last; ++g) {
      EventRow& gr = t.rows[g];
      gr.start = at;
      int32_t step = 0;
      for (int c = 0; c < gr.cellsUsed; ++c) {
        VoiceCell& cell = gr.cells[c];
        if (!cell.stem) continue;
        cell.length = std::max<int32_t>(1, std::min(cell.length, total));
        step = std::max(step, cell.length);
        // The note before the grace in its column ends where the grace begins.
        for (int q = first - 1; q >= 0; --q) {
          EventRow& pr = t.rows[q];
          if (pr.grace || !pr.cells[c].stem) continue;
          // Shortens the earlier note only where it would run into the group; the search stops at
          // the nearest stem in the column whether or not it was cut.
          if (pr.start + pr.cells[c].length > graceStart)
            pr.cells[c].length = std::max<int32_t>(0, graceStart - pr.start);
          break;
        }
      }
      at += step;
    }
    r = first - 1;
  }
  // The first flag, on the opening key, tells whether this measure's own graces moved out; the
  // second, on the closing key, is set when graces were taken in from the next measure.
  if (mark) {
    SetMeasureGraceFlag(seq, t.part, t.staffNumber, t.openingKey, t.leadingGraces != 0, false);
    if (t.appendedRows) SetMeasureGraceFlag(seq, t.part, t.staffNumber, t.closingKey, true, true);
  }
}

void TimeLeadingGraces(MeasureTable& t, StaffBlock*) {
  int n = 0;
  while (n < t.rowCount && t.rows[n].grace) ++n;
  t.leadingGraces = n;
  const int main = n < t.rowCount ? n : -1;
  int32_t total = 0;
  for (int g = 0; g < n; ++g) {
    int32_t step = 0;
    for (auto& c : t.rows[g].cells) step = std::max(step, c.length);
    total += step;
  }
  (void)main;
  // Starts are negative so that the group ends exactly at 0: two graces of 60 start at -120 and
  // -60.
  int32_t at = -total;
  for (int g = 0; g < n; ++g) {
    t.rows[g].start = at;
    int32_t step = 0;
    for (auto& c : t.rows[g].cells) step = std::max(step, c.length);
    at += step;
  }
}

void ApplySwing(StaffBlock* sb, MeasureTable& t) {
  const int firstRow = t.leadingGraces;
  // Indexed by the row of a pair's second note. A row has one start for all its columns, so it can
  // take just one shift.
  std::vector<int32_t> shift(size_t(kMaxRows), 0);
  std::vector<bool> conflict(size_t(kMaxRows), false), set(size_t(kMaxRows), false);
  struct Pair {
    int rowA, rowB, column;
    int32_t d;
  };
  std::vector<Pair> pairs;
  for (int c = 0; c < kMaxCells; ++c) {
    int prevRow = -1;
    int groupStart = -1;  // the first row of the current beam group's recorded shifts
    for (int r = firstRow; r < t.rowCount; ++r) {
      EventRow& row = t.rows[r];
      if (row.grace || !row.cells[c].stem) continue;
      const VoiceCell& b = row.cells[c];
      // A rest breaks the pairing, so the next note begins a new pair.
      if (IsRest(b)) {
        prevRow = -1;
        continue;
      }
      if (prevRow >= 0) {
        const VoiceCell& a = t.rows[prevRow].cells[c];
        const uint8_t va = StemByte(sb, a, kStemValueOffset), vb = StemByte(sb, b, kStemValueOffset);
        const int da = StemByte(sb, a, kStemDotsOffset) & 0x0F, db = StemByte(sb, b, kStemDotsOffset) & 0x0F;
        const bool sameGroup = a.beamGroup != 0 && a.beamGroup == b.beamGroup;
        const bool values =
            va == kEighth && ((da == 0 && vb == kEighth && db == 0) || (da == 1 && vb == kSixteenth && db == 0));
        if (sameGroup && values && a.tupletCount == 0 && b.tupletCount == 0) {
          // The first note ends up with three quarters of the pair: two eighths of 480 give d =
          // 240 and become 720 and 240. A dotted eighth and sixteenth of 720 and 240 give 0, which
          // still counts as this row's shift.
          const int32_t d = (a.length + b.length) * 3 / 4 - a.length;
          // Two columns asking for different shifts of the same row cancel each other, and the row
          // stays where it is.
          if (set[size_t(r)] && shift[size_t(r)] != d) conflict[size_t(r)] = true;
          shift[size_t(r)] = d;
          set[size_t(r)] = true;
          pairs.push_back({prevRow, r, c, d});
          if (groupStart < 0) groupStart = r;
          // The second note does not open another pair, so four beamed eighths form two separate
          // pairs.
          prevRow = -1;
          continue;
        }
        // The pairing breaks: what this group recorded in this column goes.
        if (groupStart >= 0 && a.beamGroup)
          pairs.erase(std::remove_if(pairs.begin(), pairs.end(),
                                     [&](const Pair& p) {
                                       return p.column == c && t.rows[p.rowA].cells[c].beamGroup == a.beamGroup;
                                     }),
                      pairs.end());
        groupStart = -1;
      }
      prevRow = r;
    }
  }
  std::vector<bool> moved(size_t(kMaxRows), false);
  for (const Pair& p : pairs) {
    if (conflict[size_t(p.rowB)] || shift[size_t(p.rowB)] != p.d) continue;
    t.rows[p.rowA].cells[p.column].length += p.d;
    t.rows[p.rowB].cells[p.column].length -= p.d;
    // Several columns may agree on the same shift; each adjusts its own lengths, but the row's
    // start moves once.
    if (!moved[size_t(p.rowB)]) {
      t.rows[p.rowB].start += p.d;
      moved[size_t(p.rowB)] = true;
    }
  }
}

}  // namespace vuvoze
