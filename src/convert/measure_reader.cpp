/*
 * Reads one measure of a staff from its store records into a MeasureTable, the form the later
 * conversion steps work on. ReadMeasure finds the boundary that opens the measure, takes over the
 * state the sequence keeps at that boundary, and walks the records to the closing one. Columns
 * open rows, stems fill cells, and marks met in between wait in ReadState until the next row takes
 * them. Durations come last, from GetCellDuration, once a cell's flags and tuplets are complete.
 * At the end the state is stored at the closing boundary, where the next measure's read picks it
 * up, so measures have to be read in score order.
 */
#include "convert/measure_reader.h"

#include <algorithm>
#include <cstring>

#include "convert/conversion.h"
#include "convert/playback_tables.h"
#include "convert/record_walk.h"
#include "convert/sequence_bridge.h"
#include "store/articulations.h"
#include "store/record_tags.h"
#include "store/store.h"
#include "store/store_context.h"

namespace vuvoze {
namespace {

constexpr int kSforzatoLevel = 11;
// A cell gets this velocity when its stem is read and keeps it if no note record follows, as with
// a rest.
constexpr uint8_t kNeutralVelocity = 85;
constexpr int kCrescendoWord = 1;
constexpr int kDecrescendoWord = 2;
constexpr int kRepeatLastMeasureMark = 10;
constexpr uint16_t kRepeatLastStartFlag = 0x08;
constexpr int kAllVoicesFrom = 4;  // a voice byte of 4 or more names every voice
constexpr uint16_t kOttavaUpShift = 0x1000;

// Marking record fields.
constexpr int kHairpinId = 16;
constexpr int kHairpinShape = 18;
constexpr int kHairpinValue = 19;
constexpr int kHairpinVoice = 20;
constexpr int kLineId = 16;
constexpr int kLineStyle = 20;
constexpr int kLineValue = 22;
constexpr int kLineVoice = 24;
constexpr int kLineEndId = 10;
constexpr int kLineEndStyle = 14;
constexpr int kLineEndValue = 16;
constexpr int kLineEndVoice = 18;
constexpr int kTrillAccidental = 18;
constexpr int kTrillSpeed = 19;
constexpr int kTrillVoice = 20;
constexpr int kSlurLegato = 19;
constexpr int kSlurVoice = 20;
constexpr int kOttavaShift = 20;
constexpr int kOttavaVoice = 24;
constexpr int kOttavaEndVoice = 18;
constexpr int kBeamId = 16;
constexpr int kBeamCount = 18;
constexpr int kBeamContId = 8;
constexpr int kBeamContCount = 10;
constexpr int kTupletId = 16;
constexpr int kTupletMembers = 18;
constexpr int kTupletNotes = 24;
constexpr int kTupletInTimeOf = 25;
constexpr int kTupletContId = 8;
constexpr int kTupletContCount = 10;
constexpr int kTupletContIndex = 11;
constexpr int kTupletContNotes = 12;
constexpr int kTupletContInTimeOf = 13;
constexpr int kKeySignSign = 20;
constexpr int kKeySignCount = 21;
constexpr int kTimeSigNumerator = 18;
constexpr int kTimeSigDenominator = 19;
constexpr int kClefCode = 16;

// A field beyond the record's length reads as 0, so a short record behaves as if that field were
// unset.
uint8_t U8(const SymbolRecord* r, int off) { return off < r->m_nLength ? r->Bytes()[off] : 0; }
uint16_t U16(const SymbolRecord* r, int off) { return off + 1 < r->m_nLength ? RecU16(r, off) : 0; }

// The voices a marking's voice byte names: one voice, or every voice for 4 and more.
uint8_t VoiceMaskOf(int voiceByte) {
  // Voice byte 2 gives mask 0x04; 4 or more gives 0x0F.
  const int v = voiceByte & 0xFF;
  return v >= kAllVoicesFrom ? 0x0F : uint8_t(1u << v);
}

// The base-2 logarithm, rounded down: 8 gives 3, and 0 and 1 both give 0.
int Log2Halvings(int denominator) {
  int n = 0;
  while (denominator >= 2) {
    denominator /= 2;
    ++n;
  }
  return n;
}

// What ReadMeasure keeps while it walks the records.
struct ReadState {
  // Starts as the opening boundary's state, is changed by the marks in the walk, and ends as the
  // closing boundary's state.
  MeasureState carried;
  // Marks met since the event before.
  uint16_t tempo = 0, dynamics = 0, pedal = 0, word = 0;
  // Offsets are cleared when a row takes them, while the value and id below stay. A row therefore
  // has a hairpin edge where its start or end offset is non-zero, not where its id is.
  uint16_t hairpinStart[kVoices] = {}, hairpinEnd[kVoices] = {};
  uint8_t hairpinValue[kVoices] = {};
  int16_t hairpinId[kVoices] = {};
  // Open trill lines: their accidental kind and speed.
  uint8_t trillOpen = 0;
  // Pending is set by the mark, used by the first note that takes it. Both are cleared when the
  // next row opens after that, so all notes of one column get the accent, and a mark before a rest
  // waits for the next note.
  bool sforzandoPending = false;
  bool sforzandoUsed = false;
  ArpeggioNotes arpeggio;
  bool haveArpeggio = false;
  // Repeat marks for the opening boundary and for the closing one.
  int startFlags = 0, endFlags = 0;
  bool firstRecord = true;
  int multiMeasure = 0;
};

// Gives each voice the legato value of its innermost open slur, or 0 when none is open. The values
// form a ring of four, matching the way the slur branch of ReadMeasure stores them: at depth 5 the
// value is in slot 0.
void CopySlurValues(EventRow& row, const MeasureState& st) {
  for (int v = 0; v < kVoices; ++v)
    row.legato[v] = st.slurDepth[v] > 0 ? st.slurValue[v][(st.slurDepth[v] - 1) % 4] : 0;
}

// Shifts the cells of a row from `from` one place to the right (the last one drops).
void ShiftCellsRight(EventRow& row, int from) {
  for (int i = kMaxCells - 1; i > from; --i) row.cells[i] = row.cells[i - 1];
  row.cells[from] = VoiceCell{};
}

// The notes the arpeggio at `offset` (of the column at `column`) rolls over, in the order it
// plays them: the store's list, which for an arpeggio across two staves counts the other
// staff's notes too, so that the two staves' rolls make one.
void CollectArpeggio(ScoreSeq& seq, ScoreHeader* h, int row, int column, int offset, ArpeggioNotes* out) {
  *out = ArpeggioNotes{};
  ArpeggioNoteList list;
  list.column = column;
  list.arpeggio = offset;
  CStoreContext context(StoreOf(h), h, seq.cv ? seq.cv->m_pEditor : nullptr);
  CollectArpeggioNotes(&list, context, row);
  out->spread = list.playback;
  // The clamp keeps the copy below within the fixed array whatever count the store reports.
  out->count = std::clamp(list.count, 0, kMaxArpeggioNotes);
  std::copy(list.positions, list.positions + out->count, out->positions);
}

}  // namespace

// Each step of the code halves the value: 0 is 1536 ticks, 2 a whole note of 384, 4 a quarter of
// 96, 9 the shortest at 3. Codes outside 0 to 9 give 0, which callers treat as no duration.
int32_t NoteValueTicks(int code) {
  constexpr int32_t kFourWholeNotes = 1536;
  constexpr int kShortestCode = 9;
  if (code < 0 || code > kShortestCode) return 0;
  return kFourWholeNotes >> code;
}

// The jumps are sums of bits: 0x80 is from the start and 0x100 from the sign, with 0x10 added for
// "al Fine" and 0x40 for "al Coda". Code 10 has no entry because the record walk handles it
// itself.
int RepeatMarkFlags(int code) {
  switch (code) {
    case 1:
      return 0xC0;  // Da Capo al Coda
    case 2:
      return 0x140;  // Dal Segno al Coda
    case 3:
      return 0x90;  // Da Capo al Fine
    case 4:
      return 0xA0;  // Da Capo al Segno
    case 5:
      return 0x01;  // Fine
    case 6:
      return 0x02;  // Segno
    case 7:
      return 0x110;  // Dal Segno al Fine
    case 8:
      return 0x04;  // Coda
    case 9:
      return 0x200;  // To Coda
    case 11:
      return 0x80;  // Da Capo
    case 12:
      return 0x100;  // Dal Segno
    default:
      return 0;
  }
}

// Null when the row's cursor does not reach down to a staff; ReadMeasure then returns 0.
StaffBlock* RowStaff(ScoreHeader* h, int row) {
  StoreCursor* c = GetStoreCursor(h, row);
  return c && c->m_nDepth >= kDepthStaff ? c->m_pStaff : nullptr;
}

SymbolRecord* RowRecord(ScoreHeader* h, int row, int offset) { return RecordAt(RowStaff(h, row), offset); }

// Works out a cell's length in score ticks times kFine, from the note value, dots, tuplets and the
// row's time signature. It may also set kCellMeasureRest in the cell. kCellRest and the tuplet
// entries must be in place before the call, and an empty cell gives 0.
int32_t GetCellDuration(const EventRow& row, StaffBlock* staff, VoiceCell& cell) {
  const SymbolRecord* stem = RecordAt(staff, cell.stem);
  if (!cell.stem || !stem) return 0;
  const uint8_t value = U8(stem, kStemValueOffset);
  // A row without a numerator counts as having 4, and the cap at 7 limits the denominator to 128.
  const int n = row.numerator ? row.numerator : 4;
  const int log2 = std::min<int>(row.denominatorLog2, 7);
  const int d = 1 << log2;
  const int32_t measure = (kScoreTicksPerWhole >> log2) * n * kFine;
  if (value & kValueMultiMeasure) {
    cell.flags |= kCellMeasureRest;
    // The low seven bits count measures, so 5 gives five measure lengths and dots or tuplets are
    // not looked at.
    return (value & 0x7F) * measure;
  }
  const int code = value & 0x0F;
  int32_t ticks = NoteValueTicks(code);
  if (cell.flags & kCellRest) {
    // A whole rest stands for one full measure when the measure is no longer than a whole note: in
    // 3/4 it lasts three quarters, in 5/4 it keeps its own 384 ticks. A rest of code 1 stands for
    // two measures up to half that size, as in 2/4.
    if ((code == 1 && 2 * n <= d) || (code == 2 && n <= d)) {
      cell.flags |= kCellMeasureRest;
      return code == 1 ? 2 * measure : measure;
    }
  }
  // A value outside the table has no duration: nothing to divide or to play.
  if (ticks == 0) return 0;
  // Each dot adds half of the part before it: a quarter with one dot is 96 + 48 = 144 ticks, with
  // two dots 168, each times kFine.
  const int dots = U8(stem, kStemDotsOffset) & 0x0F;
  int32_t length = 0;
  for (int i = 0; i <= dots && i < 31; ++i) length += (ticks * kFine) >> i;
  // Nested tuplets apply one after the other. Each scales by m/q, rounded to the nearest unit: a
  // quarter in a triplet of 3 in the time of 2 becomes 64 ticks times kFine.
  for (int i = 0; i < cell.tupletCount && i < kMaxTuplets; ++i) {
    const TupletEntry& e = cell.tuplets[i];
    const SymbolRecord* t = RecordAt(staff, cell.stem + e.offset);
    if (!t) continue;
    int m, q;
    // The first member and the later ones keep the ratio at different offsets in their records.
    if (t->m_dwTag == kTagTuplet) {
      m = U8(t, kTupletInTimeOf);
      q = U8(t, kTupletNotes);
    } else {
      m = U8(t, kTupletContInTimeOf);
      q = U8(t, kTupletContNotes);
    }
    // The product is taken in 64 bits so that it cannot wrap, and a zero on either side of the
    // ratio leaves the length alone.
    if (q > 0 && m > 0) length = int32_t((int64_t(length) * m + q / 2) / q);
  }
  return length;
}

// Fills the table and returns 1, with `position` set to the opening boundary. A position that is
// itself a boundary opens the measure; otherwise the last boundary before its absolute value does.
// Returns 0 without a staff, an opening record or a closing boundary, or when rows or cells run
// out. By then the table may be partly filled, changed marks cleared and the measure's key set in
// the sequence, but the closing boundary's state is not yet written.
int ReadMeasure(ScoreSeq& seq, ScoreHeader* h, int row, MeasureTable& table, int* position) {
  StaffBlock* sb = RowStaff(h, row);
  if (!sb || !position) return 0;
  table = MeasureTable{};
  table.row = row;
  table.part = GetPartIndex(h, row);
  table.page = GetPageIndex(h, row);
  table.system = GetSystemIndex(h, row);
  table.staffIndex = GetStaffIndex(h, row);
  table.staffNumber = GetStaffNumber(h, row);

  // The opening boundary.
  const int pos = *position;
  int opening = -1;
  if (pos >= 0 && IsBoundary(RecordAt(sb, pos))) {
    opening = pos;
  } else {
    const int limit = pos < 0 ? -pos : pos;
    WalkRecords(sb, 0, [&](int at, SymbolRecord* r) {
      // Stopping at the limit itself means that a negative position naming a barline selects the
      // measure before that barline.
      if (at >= limit) return false;
      if (IsBoundary(r)) opening = at;
      return true;
    });
  }
  if (opening < 0) opening = 0;
  SymbolRecord* open = RecordAt(sb, opening);
  if (!open) return 0;
  table.opensStaff = open->m_dwTag == kTagStaffBegin;
  table.openingOffset = opening;
  // Together with part and staff number, this link names the boundary's measure event in the
  // sequence calls below.
  table.openingKey = U16(open, kBarLink);
  if (const StaffList* list = GetStaffList(h, row); list && table.staffIndex >= 0 && table.staffIndex < list->Count())
    std::memcpy(table.staffBytes, list->m_aEntry[table.staffIndex].m_aInstrument, kVoices);

  ReadState rs;
  GetMeasureState(seq, table.part, table.staffNumber, table.openingKey, &rs.carried);
  rs.carried.staffNumber = uint8_t(table.staffNumber);
  // Open trills are tracked apart from the carried mask, which is brought up to date just before
  // it is stored.
  rs.trillOpen = rs.carried.trillMask;
  const int32_t openingTime = GetMeasureEventTime(seq, table.part, table.staffNumber, table.openingKey);
  // A negative time from the sequence is taken as 0. Times in the table are in the same kFine
  // units as the lengths.
  table.openingTime = (openingTime < 0 ? 0 : openingTime) * kFine;
  if (GetGraceNotesBeforeBeat())
    table.startsWithGraces = GetMeasureGraceFlag(seq, table.part, table.staffNumber, table.openingKey, false);
  // Set here so that a measure without a single column still shows its clef, key and time
  // signature; opening the first row resets and refills these.
  table.rows[0].clef = uint8_t(rs.carried.clef);
  table.rows[0].key = int8_t(rs.carried.key);
  table.rows[0].numerator = uint8_t(rs.carried.numerator);
  table.rows[0].denominatorLog2 = uint8_t(rs.carried.denominatorLog2);

  int current = -1;  // the row being filled
  int cell = -1;     // the cell of the current stem
  int closing = -1;
  bool failed = false;
  // Starts the row for a column and hands it the carried state and the marks waiting since the row
  // before. Those marks are then cleared so that they are not played twice.
  auto openRow = [&](int at, bool grace) {
    // A row that received no stem is used again, so a column without stems leaves no gap between
    // rows.
    if (current < 0 || table.rows[current].cellsUsed > 0) ++current;
    if (current >= kMaxRows) {
      failed = true;
      return;
    }
    EventRow& r = table.rows[current];
    r = EventRow{};
    r.record = uint16_t(at);
    r.grace = grace ? 1 : 0;
    r.clef = uint8_t(rs.carried.clef);
    r.key = int8_t(rs.carried.key);
    r.numerator = uint8_t(rs.carried.numerator);
    r.denominatorLog2 = uint8_t(rs.carried.denominatorLog2);
    r.ottava = rs.carried.ottava;
    r.tempoOffset = rs.tempo;
    r.dynamicsOffset = rs.dynamics;
    r.pedalOffset = rs.pedal;
    r.wordOffset = rs.word;
    for (int v = 0; v < kVoices; ++v) {
      r.hairpinStart[v] = rs.hairpinStart[v];
      r.hairpinEnd[v] = rs.hairpinEnd[v];
      r.hairpinValue[v] = rs.hairpinValue[v];
      r.hairpinId[v] = rs.hairpinId[v];
      if (rs.trillOpen & (1u << v)) {
        // The trill's accidental kind sits in bits 1 and 2, beside the fixed bits 0x18 that show
        // an open trill.
        r.trillState[v] = uint8_t(0x18 | (rs.carried.trillKind[v] & 6));
        r.trillSpeed[v] = rs.carried.trillSpeed[v];
      }
      rs.hairpinStart[v] = rs.hairpinEnd[v] = 0;
    }
    CopySlurValues(r, rs.carried);
    rs.tempo = rs.dynamics = rs.pedal = rs.word = 0;
    if (rs.sforzandoUsed) rs.sforzandoPending = rs.sforzandoUsed = false;
    // A collected arpeggio holds for the stems that follow it until the next ordinary column;
    // grace columns do not end it.
    if (!grace) rs.haveArpeggio = false;
    // Until the new row has a stem, note, beam and tuplet records have no cell to go to and are
    // skipped.
    cell = -1;
  };

  WalkRecords(sb, NextRecordOffset(sb, opening), [&](int at, SymbolRecord* r) {
    const bool firstRecord = rs.firstRecord;
    // The first record after the boundary is remembered because a repeat mark there belongs to the
    // opening boundary, and a later one to the closing boundary.
    rs.firstRecord = false;
    const uint32_t tag = r->m_dwTag;
    // Read before the flag is cleared on the next line. Reading the measure uses up the mark, and
    // the stem's cell keeps it as kCellChanged.
    const bool wasChanged = (r->m_bFlags & kRecordChanged) != 0;
    if (tag == kTagStem || tag == kTagChordColumn || tag == kTagGraceColumn) r->m_bFlags &= uint8_t(~kRecordChanged);
    if (tag == kTagChordColumn || tag == kTagGraceColumn) {
      openRow(at, tag == kTagGraceColumn);
      return !failed;
    }
    if (tag == kTagBarline || tag == kTagStaffEnd) {
      closing = at;
      table.closesStaff = tag == kTagStaffEnd;
      return false;
    }
    if (tag == kTagStem) {
      // A stem with no column before it gets a row of its own, under the stem's offset.
      if (current < 0) openRow(at, false);
      if (failed) return false;
      EventRow& er = table.rows[current];
      const uint8_t voiceByte = U8(r, kStemVoiceByte);
      int c = er.cellsUsed;
      // A stem with a user voice goes to the cell of that number, others to the next cell after
      // those in use. User voice 2 in an empty row gives cellsUsed 3 with cells 0 and 1 empty,
      // which is why later loops test `stem`.
      const bool user = (voiceByte & kUserVoice) && (voiceByte & kVoiceBits) < kMaxCells;
      if (user) {
        c = voiceByte & kVoiceBits;
        if (er.cells[c].stem) ShiftCellsRight(er, c);
      }
      // Too many stems in a column fail the whole measure; none is dropped silently.
      if (c >= kMaxCells || er.cellsUsed >= kMaxCells) {
        failed = true;
        return false;
      }
      VoiceCell& vc = er.cells[c];
      vc = VoiceCell{};
      vc.stem = uint16_t(at);
      const uint8_t gl = U8(r, kStemGlissando);
      vc.glissando = gl == 0xC0 ? 2 : gl == 0x80 ? 1 : 0;
      if ((U8(r, kStemArpeggio) & 0x80) && rs.haveArpeggio) vc.arpeggio = rs.arpeggio;
      const uint8_t value = U8(r, kStemValueOffset);
      vc.valueCode = value & 0x0F;
      // Code 4, the quarter, has no flag, code 5 one, code 6 two.
      vc.flagCount = vc.valueCode > 4 ? uint8_t(vc.valueCode - 4) : 0;
      if (value & kValueMultiMeasure) {
        vc.multiMeasure = value & 0x7F;
        rs.multiMeasure = vc.multiMeasure;
      }
      const uint8_t flags = U8(r, kStemFlagsOffset);
      // A stem record with nothing in the high four bits is a rest. This must be settled before
      // the next test, which marks whole notes and longer values as stemless but leaves rests out.
      if ((flags & 0xF0) == 0) vc.flags |= kCellRest;
      if (!(vc.flags & kCellRest) && vc.valueCode <= 2 && !(value & kValueMultiMeasure)) vc.flags |= kCellStemless;
      // The flip bit swaps the side class and leaves the direction alone: a flipped up-stem is
      // still kCellStemUp but counts as lower.
      const bool flipped = (U8(r, kStemFlip) & 0x08) != 0;
      if (flags & kStemUp) vc.flags |= kCellStemUp | (flipped ? kCellSideLower : kCellSideUpper);
      if (flags & kStemDown) vc.flags |= kCellStemDown | (flipped ? kCellSideUpper : kCellSideLower);
      if (user) vc.flags |= kCellUserVoice;
      if (wasChanged) vc.flags |= kCellChanged;
      vc.velocity = kNeutralVelocity;
      cell = c;
      er.cellsUsed = uint8_t(std::max<int>(er.cellsUsed, c + 1));
      table.largestCells = std::max(table.largestCells, int(er.cellsUsed));
      return true;
    }
    if (tag == kTagNote) {
      if (current < 0 || cell < 0) return true;
      VoiceCell& vc = table.rows[current].cells[cell];
      if (U8(r, kNoteTies) & kTieStarts) vc.flags |= kCellTieStart;
      if (rs.sforzandoPending) {
        vc.velocity = uint8_t(GetDynamicsVelocity(kSforzandoLevel));
        vc.flags |= kCellSforzando;
        rs.sforzandoUsed = true;
      } else {
        // With several notes on a stem the last one's velocity stands for the cell, while a tie on
        // one of them is enough for kCellTieStart.
        vc.velocity = U8(r, kNoteVelocity);
      }
      return true;
    }
    if (tag == kTagBeam || tag == kTagBeamCont) {
      if (current < 0 || cell < 0) return true;
      VoiceCell& vc = table.rows[current].cells[cell];
      const bool head = tag == kTagBeam;
      vc.flags |= head ? kCellBeamRecord : kCellBeamContinuation;
      vc.beamGroup = U16(r, head ? kBeamId : kBeamContId);
      // Kept as a distance from the stem, limited to what a byte holds.
      vc.beamRecordOffset = uint8_t(std::clamp(at - vc.stem, 0, 255));
      if (U8(r, head ? kBeamCount : kBeamContCount) < 2) vc.flags |= kCellShortBeamGroup;
      return true;
    }
    if (tag == kTagTuplet || tag == kTagTupletCont) {
      if (current < 0 || cell < 0) return true;
      VoiceCell& vc = table.rows[current].cells[cell];
      TupletEntry e;
      e.offset = uint8_t(std::clamp(at - vc.stem, 0, 255));
      if (tag == kTagTuplet) {
        e.id = U16(r, kTupletId);
        // The kinds are 1 for the first member, 0 for a middle one, 2 for the last and 3 for a
        // tuplet of a single member. In a group of three, the continuation with index 1 gets 0 and
        // the one with index 2 gets 2.
        e.kind = U8(r, kTupletMembers) <= 1 ? 3 : 1;
        if (table.tupletCount < kMaxMeasureTuplets) {
          table.tupletIds[table.tupletCount] = e.id;
          table.tupletRects[table.tupletCount] = r->m_rcBounds;
          ++table.tupletCount;
        }
      } else {
        e.id = U16(r, kTupletContId);
        e.kind = U8(r, kTupletContIndex) + 1 >= U8(r, kTupletContCount) ? 2 : 0;
      }
      if (vc.tupletCount < kMaxTupletsCounted) vc.tuplets[vc.tupletCount++] = e;
      return true;
    }
    if (tag == kTagClef) {
      // A change of clef, key or time signature reaches the rows opened after it; the row already
      // open keeps what it was given.
      rs.carried.clef = U8(r, kClefCode) & 0x7F;
      return true;
    }
    if (tag == kTagKeySig) {
      const int count = U8(r, kKeySignCount);
      // Flats are negative: three flats are -3, three sharps 3.
      rs.carried.key = U8(r, kKeySignSign) == kKeySignFlats ? -count : count;
      // Before the measure's first chord the signature is the measure's own key, and the
      // sequence's key changes with the measure, not a measure later.
      if (current < 0) SetMeasureKey(seq, table.part, table.staffNumber, table.openingKey, rs.carried.key);
      return true;
    }
    if (tag == kTagTimeSig) {
      const int num = U8(r, kTimeSigNumerator), den = U8(r, kTimeSigDenominator);
      // A zero numerator takes the denominator's number, so 0 over 4 reads as 4/4.
      rs.carried.numerator = num ? num : den;
      rs.carried.denominatorLog2 = Log2Halvings(den);
      if (rs.carried.numerator == 0) rs.carried.numerator = 4;
      return true;
    }
    if (tag == kTagArpeggio) {
      // The arpeggio's column is the row now open, or -1 when it stands before the first one.
      CollectArpeggio(seq, h, row, current >= 0 ? table.rows[current].record : -1, at, &rs.arpeggio);
      rs.haveArpeggio = true;
      return true;
    }
    if (tag == kTagDynamic) {
      const int level = U8(r, kMarkCode);
      if (level == kCrescendoWord || level == kDecrescendoWord) {
        rs.word = uint16_t(at);
        table.marksOpen = true;
      } else if (level == kSforzatoLevel || level == kSforzandoLevel) {
        // A sforzando is not passed on as a dynamics offset: it raises the notes of one column and
        // leaves the dynamic level as it was.
        rs.sforzandoPending = true;
        rs.sforzandoUsed = false;
      } else {
        rs.dynamics = uint16_t(at);
      }
      return true;
    }
    if (tag == kTagTempoWord) {
      rs.tempo = uint16_t(at);
      return true;
    }
    if (tag == kTagPedalMark || tag == kTagPedalLine || tag == kTagPedalLineEnd) {
      // Of several pedal marks between two columns the last one counts; the same goes for tempo,
      // dynamics and words.
      rs.pedal = uint16_t(at);
      return true;
    }
    if (tag == kTagRepeatMark) {
      const int code = U8(r, kMarkCode);
      if (code == kRepeatLastMeasureMark) {
        // This mark goes to the opening boundary wherever it stands in the measure, and also sets
        // a bit in the table's length word.
        rs.startFlags |= kRepeatLastStartFlag;
        table.lengthWord |= kLengthRepeatLast;
      } else if (firstRecord) {
        rs.startFlags |= RepeatMarkFlags(code);
      } else {
        rs.endFlags |= RepeatMarkFlags(code);
      }
      return true;
    }
    if (tag == kTagTrill) {
      const uint8_t mask = VoiceMaskOf(U8(r, kTrillVoice));
      for (int v = 0; v < kVoices; ++v)
        if (mask & (1u << v)) {
          rs.trillOpen |= uint8_t(1u << v);
          rs.carried.trillKind[v] = U8(r, kTrillAccidental) & 6;
          rs.carried.trillSpeed[v] = U8(r, kTrillSpeed);
        }
      return true;
    }
    if (tag == kTagTrillEnd) {
      const uint8_t mask = VoiceMaskOf(U8(r, kTrillVoice));
      for (int v = 0; v < kVoices; ++v)
        if ((mask & (1u << v)) && (rs.trillOpen & (1u << v))) {
          rs.trillOpen &= uint8_t(~(1u << v));
          // The column where the trill ends still trills, even when the trill began after that row
          // was opened.
          if (current >= 0) table.rows[current].trillState[v] = uint8_t(0x18 | (rs.carried.trillKind[v] & 6));
        }
      return true;
    }
    if (tag == kTagSlur) {
      const uint8_t mask = VoiceMaskOf(U8(r, kSlurVoice));
      const int8_t legato = int8_t(U8(r, kSlurLegato));
      for (int v = 0; v < kVoices; ++v)
        if (mask & (1u << v)) {
          const int depth = rs.carried.slurDepth[v];
          // Pushes the slur's value on the voice's ring of four, with a negative value stored as
          // 0. A fifth nested slur overwrites the outermost one's slot.
          rs.carried.slurValue[v][depth % 4] = uint8_t(legato < 0 ? 0 : legato);
          if (depth < 255) ++rs.carried.slurDepth[v];
        }
      return true;
    }
    if (tag == kTagSlurEnd) {
      const uint8_t mask = VoiceMaskOf(U8(r, kSlurVoice));
      for (int v = 0; v < kVoices; ++v)
        if ((mask & (1u << v)) && rs.carried.slurDepth[v] > 0) --rs.carried.slurDepth[v];
      // The chord that ends a slur is given the values left after the end, so it is no longer
      // played with that slur's legato. An end without an open slur changes nothing.
      if (current >= 0) CopySlurValues(table.rows[current], rs.carried);
      return true;
    }
    if (tag == kTagDynamicLine || tag == kTagCrescendo || tag == kTagDynamicLineEnd || tag == kTagCrescendoEnd) {
      const bool opens = tag == kTagDynamicLine || tag == kTagCrescendo;
      const bool line = tag == kTagCrescendo || tag == kTagCrescendoEnd;
      int voiceByte, value, id;
      // One pair of records keeps its fields at the same offsets at start and end; the other pair
      // has a separate layout for its end.
      if (tag == kTagDynamicLine || tag == kTagDynamicLineEnd) {
        voiceByte = U8(r, kHairpinVoice);
        value = U8(r, kHairpinValue);
        id = U16(r, kHairpinId);
      } else if (opens) {
        voiceByte = U8(r, kLineVoice);
        value = U8(r, kLineValue);
        id = U16(r, kLineId);
      } else {
        voiceByte = U8(r, kLineEndVoice);
        value = U8(r, kLineEndValue);
        id = U16(r, kLineEndId);
      }
      (void)line;
      const uint8_t mask = VoiceMaskOf(voiceByte);
      for (int v = 0; v < kVoices; ++v) {
        if (!(mask & (1u << v))) continue;
        // A voice has at most one hairpin open. A second start is ignored while one is open, and
        // an end without a start is ignored too. Since the mask is carried over the barline, an
        // end here can close a hairpin from an earlier measure.
        const bool open = (rs.carried.hairpinMask & (1u << v)) != 0;
        if (opens && !open) {
          rs.hairpinStart[v] = uint16_t(at);
          rs.hairpinValue[v] = uint8_t(value);
          rs.hairpinId[v] = int16_t(id);
          rs.carried.hairpinMask |= uint8_t(1u << v);
          rs.carried.hairpinValue[v] = uint8_t(value);
          rs.carried.hairpinId[v] = uint16_t(id);
          table.marksOpen = true;
        } else if (!opens && open) {
          rs.hairpinEnd[v] = uint16_t(at);
          rs.hairpinValue[v] = uint8_t(value);
          // An end is told from a start by its negative id: hairpin 7 ends as -7.
          rs.hairpinId[v] = int16_t(-id);
          rs.carried.hairpinMask &= uint8_t(~(1u << v));
        }
      }
      return true;
    }
    if (tag == kTagOttava) {
      const uint8_t mask = VoiceMaskOf(U8(r, kOttavaVoice));
      // Each voice has two bits: 3 for an upward shift, 1 for the other, 0 for none. An upward
      // shift for voice 1 sets 0x0C.
      const int bits = U16(r, kOttavaShift) == kOttavaUpShift ? 3 : 1;
      for (int v = 0; v < kVoices; ++v)
        if (mask & (1u << v)) rs.carried.ottava = uint8_t((rs.carried.ottava & ~(3u << (2 * v))) | (bits << (2 * v)));
      return true;
    }
    if (tag == kTagOttavaEnd) {
      const uint8_t mask = VoiceMaskOf(U8(r, kOttavaEndVoice));
      for (int v = 0; v < kVoices; ++v)
        if (mask & (1u << v)) rs.carried.ottava = uint8_t(rs.carried.ottava & ~(3u << (2 * v)));
      return true;
    }
    return true;
  });
  if (failed) return 0;
  int rows = current < 0 ? 0 : current + 1;
  if (rows > 0 && table.rows[rows - 1].cellsUsed == 0) --rows;
  // Grace notes right before the closing barline belong to the next measure's first chord.
  while (rows > 0 && table.rows[rows - 1].grace) --rows;
  table.rowCount = rows;
  // Also covers a staff whose records ran out before a closing boundary, where `closing` is still
  // -1.
  if (closing <= opening) return 0;
  SymbolRecord* close = RecordAt(sb, closing);
  table.closingOffset = closing;
  table.closingKey = close ? U16(close, kBarLink) : 0;
  table.hairpinMask = rs.carried.hairpinMask;
  // Marks met after the last column have no row to go to, so the table hands them on as tail
  // fields.
  table.tailTempo = rs.tempo;
  table.tailDynamics = rs.dynamics;
  table.tailPedal = rs.pedal;
  table.tailWord = rs.word;
  for (int v = 0; v < kVoices; ++v) {
    table.tailHairpinStart[v] = rs.hairpinStart[v];
    table.tailHairpinEnd[v] = rs.hairpinEnd[v];
    table.tailHairpinId[v] = rs.hairpinId[v];
    table.tailHairpinValue[v] = rs.hairpinValue[v];
  }
  table.multiMeasureCount = rs.multiMeasure;
  const int32_t closingTime = GetMeasureEventTime(seq, table.part, table.staffNumber, table.closingKey);
  table.closingTime = (closingTime < 0 ? 0 : closingTime) * kFine;
  if (GetGraceNotesBeforeBeat())
    table.nextStartsWithGraces = GetMeasureGraceFlag(seq, table.part, table.staffNumber, table.closingKey, false);

  // What the closing boundary's measure event keeps for the next measure.
  rs.carried.trillMask = rs.trillOpen;
  table.closingState = rs.carried;
  SetMeasureRecordOffset(seq, closing, table.part, table.staffNumber, table.closingKey);
  SetMeasureState(seq, table.part, table.staffNumber, table.closingKey, rs.carried);
  uint32_t staffBytes = 0;
  std::memcpy(&staffBytes, table.staffBytes, sizeof staffBytes);
  SetMeasureStaffBytes(seq, table.part, table.staffNumber, table.openingKey, staffBytes);
  SetMeasureStaffBytes(seq, table.part, table.staffNumber, table.closingKey, staffBytes);
  int changed = SetMeasureRepeatFlags(seq, table.part, table.staffNumber, table.openingKey, rs.startFlags, 0, false);
  // The closing boundary also gets the count of a multi-measure rest. The repeats are worked out
  // again below when either call reports a change.
  changed |=
      SetMeasureRepeatFlags(seq, table.part, table.staffNumber, table.closingKey, rs.endFlags, rs.multiMeasure, true);
  if (changed) UpdateScoreMidiRepeats(seq);
  if (rows > 0) ClearMeasureCarryFlag(seq, table.part, table.staffNumber, table.closingKey);

  // Side classes of rests and stemless notes: opposite to the nearest ordinary stem before them
  // in the row, from the left and then from the right; a cell left with both has neither.
  const uint32_t sides = kCellSideUpper | kCellSideLower;
  for (int i = 0; i < rows; ++i) {
    EventRow& er = table.rows[i];
    auto classless = [](const VoiceCell& c) { return (c.flags & (kCellRest | kCellStemless)) != 0; };
    // With an up-stem on its left and a down-stem on its right, a rest is given lower by the first
    // pass and upper by the second, and so ends with neither. With the up-stem alone it stays
    // lower.
    uint32_t last = 0;
    for (int c = 0; c < er.cellsUsed; ++c) {
      VoiceCell& vc = er.cells[c];
      if (!vc.stem) continue;
      if (!classless(vc)) {
        last = vc.flags & sides;
      } else if (last) {
        vc.flags |= last == kCellSideUpper ? kCellSideLower : kCellSideUpper;
      }
    }
    last = 0;
    for (int c = er.cellsUsed - 1; c >= 0; --c) {
      VoiceCell& vc = er.cells[c];
      if (!vc.stem) continue;
      if (!classless(vc)) {
        last = vc.flags & sides;
      } else if (last) {
        vc.flags |= last == kCellSideUpper ? kCellSideLower : kCellSideUpper;
      }
      if ((vc.flags & sides) == sides) vc.flags &= ~sides;
    }
    for (int c = 0; c < er.cellsUsed; ++c) {
      VoiceCell& vc = er.cells[c];
      vc.length = GetCellDuration(er, sb, vc);
      // Grace notes take a quarter of their written value, so a grace eighth lasts 12 ticks times
      // kFine. The minimum of 1 keeps a very short one from vanishing, while a length of 0 stays
      // 0.
      if (er.grace && vc.length > 0) vc.length = std::max<int32_t>(1, vc.length / 4);
    }
  }
  *position = opening;
  return 1;
}

}  // namespace vuvoze
