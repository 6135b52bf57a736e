#include "convert/measure_writer.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "convert/beam_groups.h"
#include "convert/conversion.h"
#include "convert/measure_reader.h"
#include "convert/note_writer.h"
#include "convert/playback_tables.h"
#include "convert/record_walk.h"
#include "convert/voice_columns.h"
#include "scorecontext/lyric_text.h"
#include "scorecontext/tempo_buffer.h"
#include "store/chord_cursors.h"
#include "store/record_positions.h"
#include "store/record_tags.h"
#include "store/store.h"

namespace vuvoze {
namespace {

constexpr int kCrescendoWord = 1;
constexpr int kDecrescendoWord = 2;
constexpr int kLowShape = 50;    // the quiet end of a hairpin or word, in percent
constexpr int kHighShape = 105;  // the loud end
constexpr int kHairpinShape = 18;
constexpr int kHairpinValueByte = 19;
constexpr int kLineStyleByte = 20;
constexpr int kLineValue = 22;
constexpr int kLineEndStyle = 14;
constexpr int kLineEndValue = 16;
constexpr int kPedalValue = 16;
constexpr int kPedalLineId = 16;
constexpr int kPedalLineCount = 18;
constexpr int kPedalMarkId = 10;
constexpr int kPedalMarkIndex = 12;
constexpr int kDynamicsVelocity = 17;
constexpr int kFirstLevel = 3;
constexpr int kLastLevel = 15;
constexpr int kTempoSearchMeasures = 10;  // tempo offsets beyond ten measures are not written

uint8_t U8(const SymbolRecord* r, int at) { return r && at < r->m_nLength ? r->Bytes()[at] : 0; }

int VoiceOfCell(const MeasureTable& t, int column) {
  (void)t;
  return column % kVoices;
}

// The fine time a mark is handed at becomes a tick from the measure start.
int32_t Tick(int32_t fine) { return FineToTick(fine); }

// Where a mark stands across the staff (staff x): the extent of a dynamic's or pedal sign's
// glyph; the point a line's record marks (a hairpin's end at its right edge, a begin or a
// notch at its anchor). False when the record has no place.
bool MarkExtent(ScoreHeader* h, int row, StaffBlock* sb, int offset, int* from, int* to) {
  const SymbolRecord* r = RecordAt(sb, offset);
  if (!r) return false;
  if (r->m_dwTag == kTagDynamic || r->m_dwTag == kTagPedalMark) {
    *from = r->m_rcBounds.left;
    *to = std::max<int>(r->m_rcBounds.left, r->m_rcBounds.right);
    return true;
  }
  const int x = r->m_dwTag == kTagDynamicLineEnd ? r->m_rcBounds.right : GetRecordAnchorX(h, row, offset);
  if (x < 0 && r->m_dwTag != kTagDynamicLineEnd) return false;
  *from = *to = x;
  return true;
}

}  // namespace

int32_t MarkTimeInMeasure(ScoreHeader* h, int row, const MeasureTable& t, int offset, int32_t measureLength,
                          int32_t fallback) {
  StaffBlock* sb = RowStaff(h, row);
  int from = 0, to = 0;
  if (!sb || !MarkExtent(h, row, sb, offset, &from, &to)) return fallback;
  // The measure's times by x: its opening boundary at 0, each event's column holding its
  // start, the closing boundary at the measure's end.
  const SymbolRecord* open = RecordAt(sb, t.openingOffset);
  const SymbolRecord* close = RecordAt(sb, t.closingOffset);
  if (!open || !close) return fallback;
  int prevX = open->m_rcBounds.right;
  int32_t prevTime = 0;
  for (int i = t.leadingGraces; i < t.rowCount; ++i) {
    const EventRow& er = t.rows[i];
    const SymbolRecord* column = RecordAt(sb, er.record);
    if (er.grace || er.appended || !column || !IsColumnTag(column->m_dwTag)) continue;
    // Later columns never play earlier: the times stay in order along the staff.
    const int32_t start = std::clamp(er.start, prevTime, std::max(prevTime, measureLength));
    const int left = column->m_rcBounds.left, right = column->m_rcBounds.right;
    // A mark under or over the column is heard with the event: its left half meets the
    // column (a glyph reaching into the next column with its tail stands before it).
    if (from <= right && (from + to) / 2 >= left) return start;
    if (from < left) {
      if (left <= prevX) return start;
      return prevTime + int32_t(int64_t(start - prevTime) * std::max(0, from - prevX) / (left - prevX));
    }
    prevX = right;
    prevTime = start;
  }
  // After the last event, towards the closing boundary.
  const int closeX = close->m_rcBounds.left;
  if (closeX <= prevX || from >= closeX) return std::max(prevTime, measureLength);
  return prevTime +
         int32_t(int64_t(std::max(0, measureLength - prevTime)) * std::max(0, from - prevX) / (closeX - prevX));
}

int WriteDynamicsMark(ScoreSeq& seq, const MeasureTable& t, StaffBlock* sb, int offset, int32_t time) {
  const SymbolRecord* r = RecordAt(sb, offset);
  if (!IsTag(r, kTagDynamic)) return 0;
  const int level = U8(r, kMarkCode);
  if (level < kFirstLevel || level > kLastLevel || level == 11 || level == 12) return 0;
  const int velocity = U8(r, kDynamicsVelocity);
  for (int v = 0; v < kVoices; ++v)
    InsertDynamicsEvent(seq, t.part, t.staffNumber, offset, t.openingKey, v, t.staffBytes[v], velocity, Tick(time));
  return 1;
}

int WritePedalMark(ScoreSeq& seq, const MeasureTable& t, StaffBlock* sb, int offset, int32_t time) {
  const SymbolRecord* r = RecordAt(sb, offset);
  if (!r) return 0;
  auto pedal = [&](bool down, int32_t at) {
    for (int v = 0; v < kVoices; ++v)
      InsertPedalEvent(seq, t.part, t.staffNumber, offset, t.openingKey, v, t.staffBytes[v], down, at);
  };
  const int32_t tick = Tick(time);
  if (r->m_dwTag == kTagPedalMark) {
    const int value = U8(r, kPedalValue);
    if (value != 0 && value != 1) return 0;
    pedal(false, tick);
    if (value == 1) pedal(true, tick);
    return 1;
  }
  if (r->m_dwTag == kTagPedalLine) {
    pedal(false, tick);
    pedal(true, tick);
    return 1;
  }
  if (r->m_dwTag == kTagPedalLineEnd) {
    // The end of the line lifts the pedal; a notch lifts it just before and presses it again.
    const uint16_t id = RecU16(r, kPedalMarkId);
    const int index = U8(r, kPedalMarkIndex);
    int count = -1;
    WalkRecords(sb, 0, [&](int, SymbolRecord* p) {
      if (p->m_dwTag == kTagPedalLine && RecU16(p, kPedalLineId) == id) count = U8(p, kPedalLineCount);
      return true;
    });
    if (count >= 0 && index >= count - 1) {
      pedal(false, tick);
    } else {
      pedal(false, time > 0 ? Tick(time - 1) : tick);
      pedal(false, tick);
      pedal(true, tick);
    }
    return 1;
  }
  return 0;
}

int WriteHairpinMark(ScoreSeq& seq, const MeasureTable& t, StaffBlock* sb, int offset, int voice, int32_t time) {
  const SymbolRecord* r = RecordAt(sb, offset);
  if (!r) return 0;
  const uint32_t tag = r->m_dwTag;
  const bool opens = tag == kTagDynamicLine || tag == kTagCrescendo;
  if (!opens && tag != kTagDynamicLineEnd && tag != kTagCrescendoEnd) return 0;
  int shape, value, id;
  if (tag == kTagDynamicLine || tag == kTagDynamicLineEnd) {
    shape = U8(r, kHairpinShape);
    value = U8(r, kHairpinValueByte);
    id = RecU16(r, 16);
  } else if (opens) {
    shape = U8(r, kLineStyleByte);
    value = U8(r, kLineValue);
    id = RecU16(r, 16);
  } else {
    shape = U8(r, kLineEndStyle);
    value = U8(r, kLineEndValue);
    id = RecU16(r, 10);
  }
  if (value == 0) {
    if (opens)
      value = (shape & 1) ? kLowShape : (shape & 2) ? kHighShape : 0;
    else
      value = (shape & 2) ? kLowShape : (shape & 1) ? kHighShape : 0;
  }
  return InsertHairpinEvent(seq, t.part, t.staffNumber, offset, t.openingKey, opens, voice, value, Tick(time), id);
}

int WriteDynamicsWord(ScoreSeq& seq, const MeasureTable& t, StaffBlock* sb, int offset, int32_t measureEnd,
                      int32_t time) {
  const SymbolRecord* r = RecordAt(sb, offset);
  if (!IsTag(r, kTagDynamic)) return 0;
  const int level = U8(r, kMarkCode);
  if (level != kCrescendoWord && level != kDecrescendoWord) return 0;
  const bool crescendo = level == kCrescendoWord;
  const int32_t start = Tick(time);
  return InsertDynamicsWordEvent(seq, t.part, t.staffNumber, offset, t.openingKey, crescendo ? kLowShape : kHighShape,
                                 crescendo ? kHighShape : kLowShape, std::max<int32_t>(0, Tick(measureEnd) - start),
                                 start);
}

void ApplyMeasureTempo(ScoreSeq& seq, ScoreHeader* h, const MeasureTable& t) {
  if (!HasScoreTempoBuffer(h)) return;
  StaffBlock* sb = RowStaff(h, t.row);
  const SymbolRecord* open = RecordAt(sb, t.openingOffset);
  const SymbolRecord* close = RecordAt(sb, t.closingOffset);
  int first = IsTag(open, kTagBarline) ? std::abs(RecI16(open, kBarNumber)) : -1;
  int last = IsTag(close, kTagBarline) ? std::abs(RecI16(close, kBarNumber)) : -1;
  // A staff's first measure that ends at a barline right at the staff's start is no measure.
  if (t.opensStaff && close && IsTag(close, kTagBarline) && sb &&
      close->m_rcBounds.left < (sb->m_rcStaff.bottom - sb->m_rcStaff.top) / 4)
    return;
  if (first < 0) {
    if (last <= 0) return;
    first = last - 1;
  } else if (last < 0) {
    last = first + 1;
  }
  AddScoreTempoEvent(h, sb, t.staffNumber, t.row, first, last);
  int index = -1;
  uint32_t dX = 0;
  int value = 0;
  int initial = first == 1 ? 1 : 0;
  const int32_t measureTicks = open && IsTag(open, kTagBarline) ? int32_t(RecU32(open, kBarLength)) : 0;
  const int32_t limit = kTempoSearchMeasures * std::max<int32_t>(kScoreTicksPerWhole, measureTicks);
  while (LookupScoreTempo(h, t.staffNumber, first, last, &index, &dX, &value, &initial)) {
    if (initial) {
      SetScoreMidiTempo(seq, false, t.staffNumber, 0, 0, value, 0, 0);
      initial = 0;
      continue;
    }
    if (int32_t(dX) >= 0 && int32_t(dX) < limit)
      SetScoreMidiTempo(seq, t.part != 0, t.staffNumber, 0, t.openingKey, value, int32_t(dX), 0);
  }
}

int WriteMeasure(CConversion& cv, ScoreSeq& seq, ScoreHeader* h, int row, MeasureTable& t, MeasureTable* next) {
  StaffBlock* sb = RowStaff(h, row);
  if (!sb) return 0;
  ClearMeasureEvents(seq, t.part, t.staffNumber, t.openingKey, true);
  // The measure's length: this staff's own, settled with the part's other staves.
  const uint32_t flags = t.lengthWord & ~kLengthMask;
  const int32_t settled = SetMeasureLength(seq, t.part, t.staffNumber, t.openingKey, t.closingKey, t.lengthWord);
  t.lengthWord = flags | (uint32_t(settled) & kLengthMask);
  const int32_t measureLength = settled * kFine;
  t.measureEnd = measureLength;
  if (SymbolRecord* open = RecordAt(sb, t.openingOffset);
      IsTag(open, kTagBarline) && open->m_nLength >= kBarMetre + 2) {
    SetRecU32(open, kBarLength, uint32_t(settled));
    MeasureState st;
    GetMeasureState(seq, t.part, t.staffNumber, t.openingKey, &st);
    SetRecU16(open, kBarMetre, uint16_t(st.numerator << 8 | (1 << st.denominatorLog2)));
  }
  if (GetGraceNotesBeforeBeat()) PlaceGracesBeforeBeat(seq, t, sb, next, true);
  AccidentalBuffer accidentals = {};
  RebuildBeamGroups(t, h, sb);
  if (GetSwing() && t.rowCount > 0) ApplySwing(sb, t);
  ChordContext x;
  x.cv = &cv;
  x.seq = &seq;
  x.h = h;
  x.row = row;
  x.table = &t;
  x.staff = sb;
  x.accidentals = &accidentals;
  x.measureLength = measureLength;
  // A mark is heard at the time of the place it is drawn: under a held note, right of its
  // head, while the note holds (it had waited for the next event, or the next measure).
  auto drawnAt = [&](int offset, int32_t fallback) {
    return MarkTimeInMeasure(h, row, t, offset, measureLength, fallback);
  };
  for (int r = t.leadingGraces; r < t.rowCount; ++r) {
    EventRow& er = t.rows[r];
    const bool within = er.appended || er.start < measureLength;
    if (SymbolRecord* column = RecordAt(sb, er.record); !er.appended && column && IsColumnTag(column->m_dwTag))
      SetRecU32(column, kColumnTime, uint32_t(FineToTick(std::min(er.start, measureLength))));
    if (within && !er.appended) {
      if (er.dynamicsOffset) WriteDynamicsMark(seq, t, sb, er.dynamicsOffset, drawnAt(er.dynamicsOffset, er.start));
      if (er.pedalOffset) WritePedalMark(seq, t, sb, er.pedalOffset, drawnAt(er.pedalOffset, er.start));
      for (int v = 0; v < kVoices; ++v)
        if (er.hairpinEnd[v]) WriteHairpinMark(seq, t, sb, er.hairpinEnd[v], v, drawnAt(er.hairpinEnd[v], er.start));
      for (int v = 0; v < kVoices; ++v)
        if (er.hairpinStart[v])
          WriteHairpinMark(seq, t, sb, er.hairpinStart[v], v, drawnAt(er.hairpinStart[v], er.start));
      if (er.wordOffset) WriteDynamicsWord(seq, t, sb, er.wordOffset, measureLength, drawnAt(er.wordOffset, er.start));
    }
    for (int c = 0; c < kMaxCells; ++c) {
      VoiceCell& cell = er.cells[c];
      if (!cell.stem) continue;
      const int voice = VoiceOfCell(t, c);
      if (!er.appended) SetStemVoiceAndBeams(cv, t, sb, cell, c);
      if (!within) continue;
      int32_t length = cell.length & int32_t(kLengthMask);
      if (!er.appended) length = std::min(length, measureLength - er.start);
      if (length <= 0) continue;
      if (cell.glissando == 1)
        StoreGlissandoStart(x, er, cell, voice, er.start, length);
      else if (cell.glissando != 2 || !WriteGlissando(x, er, cell, voice, er.start, length))
        WriteChordNotes(x, er, cell, voice, er.start, length);
    }
    if (!er.grace && within && !er.appended)
      if (const std::unique_ptr<char[]> lyric = CopyColumnLyricText(h, row, er.record)) {
        // The event holds the words as a sequence's words are read back (and as other
        // programs show them), not the column's own verse headers.
        const std::string text = CLyricText(lyric.get(), kSyllableWordEnd).GetLyricEventText();
        if (!text.empty())
          InsertLyricEvent(seq, t.part, t.staffNumber, er.record, t.openingKey, FineToTick(er.start), text);
      }
  }
  if (RewriteBeamRecords(cv, t, h, row)) return -1;
  // The marks after the last event stand at the measure's end.
  sb = RowStaff(h, row);
  for (int v = 0; v < kVoices; ++v)
    if (t.tailHairpinEnd[v])
      WriteHairpinMark(seq, t, sb, t.tailHairpinEnd[v], v, drawnAt(t.tailHairpinEnd[v], measureLength));
  for (int v = 0; v < kVoices; ++v)
    if (t.tailHairpinStart[v])
      WriteHairpinMark(seq, t, sb, t.tailHairpinStart[v], v, drawnAt(t.tailHairpinStart[v], measureLength));
  if (t.tailWord) WriteDynamicsWord(seq, t, sb, t.tailWord, measureLength, drawnAt(t.tailWord, measureLength));
  if (t.tailDynamics) WriteDynamicsMark(seq, t, sb, t.tailDynamics, drawnAt(t.tailDynamics, measureLength));
  if (t.tailPedal) WritePedalMark(seq, t, sb, t.tailPedal, drawnAt(t.tailPedal, measureLength));
  if (t.marksOpen || t.hairpinMask)
    for (int v = 0; v < kVoices; ++v) EndDynamicWordSpans(seq, t.part, t.staffNumber, t.closingKey, v);
  return 1;
}

}  // namespace vuvoze
