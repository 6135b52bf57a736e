// Markings over a stretch of a staff, and dynamics, tempo words, repeat marks and tempo marks.

#include "store/markings.h"

#include <algorithm>

#include "scoremidi/score_midi_api.h"
#include "store/barlines.h"
#include "store/chord_cursors.h"
#include "store/chord_insertion.h"
#include "store/chord_internal.h"
#include "store/playback_values.h"
#include "store/record_positions.h"
#include "store/record_stream.h"
#include "store/record_tags.h"
#include "store/score_editor_bridge.h"
#include "store/signatures.h"
#include "store/staff_frame.h"
#include "store/store_blocks.h"
#include "store/store_context.h"
#include "store/store_rows.h"
#include "store/store_units.h"

namespace vuvoze {

using detail::GetStaffPlace;
using detail::StaffPlace;

namespace {

// Edits the staff that row kEditRow stands on, inserting, finding and deleting paired markings and
// single marks as variable-length records. The row's cursor is shared state: searches and
// insertions leave it on a record, and later steps such as FindMarkingPartner or GetRecordOffset
// read it from there. Because inserting or deleting shifts the bytes behind it, the code carries
// offsets from step to step and fetches StaffPlace and record pointers again after calls that work
// on the row. A pair travels between the functions as one int, end offset in the high half and
// begin offset in the low half. Once the records are written, the MIDI sequence is told about the
// change.
constexpr uint8_t kPartUnderRecognition = 0x08;  // the score-part's kind byte: recognition fills it
constexpr int kRecognitionEndUnits = 2;          // recognised markings end this many units further right
constexpr int kSnapDistance = 2;                 // an ending snaps to a barline this near
constexpr uint8_t kVoiceBits = 0x3F;
constexpr int kHairpinAboveTop = -5, kHairpinAboveBottom = -3;  // in line spaces from the staff's top
constexpr int kHairpinBelowTop = 7, kHairpinBelowBottom = 9;

// Covers begin and end kinds alike, so InsertMarking tests both kind and kind + 1; a begin kind of
// 47 fails there because 48 lies outside the range.
bool IsPairKind(int kind) { return kind >= kFirstPairKind && kind <= kLastPairKind; }
// The fourth character of a tag sits in the top byte of the 32-bit value.
char LastChar(uint32_t tag) { return char(tag >> 24); }

// The extent of the selected chord columns of the row's staff that begin at or before `right`
// and the voice common to their selected stems; false when fewer than two are selected.
bool SelectedExtent(const StaffPlace& p, int right, int* begin, int* end, int* voice) {
  int selected = 0;
  bool first = true;
  *voice = -1;
  bool columnSelected = false;
  // Stems follow their column in the stream, so columnSelected carries the state of the latest
  // column over to the stems behind it.
  for (int at = 0; at >= 0 && at <= p.staff->m_nLastRecord; at = detail::NextOffset(p, at)) {
    const SymbolRecord* r = p.At(at);
    if (IsColumnTag(r->m_dwTag)) {
      columnSelected = r->m_bFlags & kRecordSelected;
      if (!columnSelected) continue;
      if (++selected == 1) *begin = r->m_rcBounds.left;
      // The first selected column sets begin wherever it stands, but end ignores columns starting
      // past `right`. With selected columns at 10 and 50 and right 30, the extent is the column at
      // 10 alone, yet both count towards the two required. When no column qualifies, *end keeps
      // the caller's value.
      if (r->m_rcBounds.left <= right) *end = r->m_rcBounds.right;
    } else if (r->m_dwTag == kTagStem && columnSelected && StemNoteCount(r) > 0 && (r->m_bFlags & kRecordSelected)) {
      const int v = RecU8(r, kStemVoiceOffset) & kVoiceBits;
      // The flag separates "no stem seen yet" from "voices differ", since both leave -1 in *voice.
      // After a mismatch the -1 stays, because a masked voice is 0 to 63 and never equals it:
      // voices 1, 2, 1 give 1, -1, -1.
      if (first)
        *voice = v;
      else if (*voice != v)
        *voice = -1;
      first = false;
    }
  }
  return selected >= 2;
}

// The begin record's rectangle copied into a "^" end record's fields: its distance from the
// begin record's left edge and the pair's id, which the re-spacing and the anchor lookups read.
void FillCaretEnd(SymbolRecord* end, int endX, int beginLeft, uint16_t id) {
  // Both values are in staff coordinates: an end at 180 for a begin rectangle starting at 100
  // stores 80.
  SetRecI16(end, kCaretDistanceOffset, int16_t(endX - beginLeft));
  SetRecU16(end, kCaretGroupIdOffset, id);
}

// The sequence follows the marking whose records stand at begin and end (negated: deleted).
void UpdatePairMidi(ScoreHeader* h, int begin, int end) {
  // Both ends take their staff, system, page and part from the edit row's cursor, so the row must
  // still stand on the marking's staff when this is called.
  const StoreCursor& c = h->m_aRow[kEditRow];
  SymbolMidiUpdate u;
  u.header = h;
  u.staff = c.m_nStaff;
  u.offset = begin;
  u.system = c.m_nSystem;
  u.page = c.m_nPage;
  u.part = c.m_nPart;
  u.endOffset = end;
  u.endStaff = c.m_nStaff;
  u.endSystem = c.m_nSystem;
  u.endPage = c.m_nPage;
  u.endPart = c.m_nPart;
  ScoreMidi().UpdateMidiForSymbol(u);
}

// A single mark of `kind` at the page point's x; its record (row 0's current), null.
SymbolRecord* NewMark(ScoreHeader* h, Point page, int kind) {
  // Only the x of the point matters here; it is turned from page to staff coordinates before the
  // record is placed.
  StaffPlace p;
  if (!GetStaffPlace(h, kEditRow, &p)) return nullptr;
  return CreateRecordAtX(h, kEditRow, page.x - p.staff->m_rcStaff.left, g_SymbolKinds[kind].m_nLength, kind);
}

void UpdateStaffMidi(ScoreHeader* h) {
  const StoreCursor& c = h->m_aRow[kEditRow];
  ScoreMidi().UpdateMidiForStaff(h, kEditRow, c.m_nStaff, c.m_nSystem, c.m_nPage, c.m_nPart, 0);
}

}  // namespace

// Works from the row's current record, which the caller must have sought first. The partner has
// the neighbouring kind and the same id; a begin searches forward and an end searches the records
// before it.
int FindMarkingPartner(ScoreHeader* h) {
  StaffPlace p;
  if (!GetStaffPlace(h, kEditRow, &p)) return -1;
  const int current = p.slot->m_nCurrent;
  const SymbolRecord* r = p.At(current);
  const int kind = GetKindOfTag(r);
  if (kind < kFirstPairKind) return -1;
  const uint16_t id = RecU16(r, kGroupIdOffset);
  // An end record ("-", or "^" for the lines) looks back for its begin.
  const bool isEnd = LastChar(r->m_dwTag) == '-' || LastChar(r->m_dwTag) == '^';
  const int want = isEnd ? kind - 1 : kind + 1;
  const uint32_t tag = TagOfKind(want);
  // The id lies at a different offset in "^" records, so both sides of the comparison choose the
  // offset by the tag's last character.
  auto idOf = [&](int at) {
    return LastChar(p.TagAt(at)) == '^' ? RecU16(p.At(at), kCaretGroupIdOffset) : RecU16(p.At(at), kGroupIdOffset);
  };
  const uint16_t own = LastChar(r->m_dwTag) == '^' ? RecU16(r, kCaretGroupIdOffset) : id;
  int partner = -1;
  if (isEnd) {
    // The walk runs forward from the staff's start and keeps overwriting partner, so the match
    // nearest before the end record wins.
    for (int at = 0; at >= 0 && at < current; at = detail::NextOffset(p, at))
      if (p.TagAt(at) == tag && idOf(at) == own) partner = at;
  } else {
    for (int at = detail::NextOffset(p, current); at >= 0; at = detail::NextOffset(p, at))
      if (p.TagAt(at) == tag && idOf(at) == own) {
        partner = at;
        break;
      }
  }
  if (partner < 0) return -1;
  const int begin = isEnd ? partner : current, end = isEnd ? current : partner;
  // Begin 40 and end 300 give 300 * 65536 + 40 = 19660840. The 16-bit casts keep either offset
  // from spilling into the other half.
  return int(uint32_t(uint16_t(end)) << 16 | uint16_t(begin));
}

int FindMarkingAt(ScoreHeader* h, const Rect16& page, int kind) {
  StaffPlace p;
  if (!GetStaffPlace(h, kEditRow, &p)) return -1;
  const uint32_t tag = TagOfKind(kind);
  int found = -1;
  // In this form the rectangle is no area: bottom is a record offset, accepted only if the record
  // there has the tag of `kind`.
  if (page.left == -1 && page.top == -1 && page.right == -1) {
    if (p.TagAt(page.bottom) == tag) found = page.bottom;
  } else {
    Rect16 box = page;
    // Record rectangles are relative to the staff, so the page box is shifted by the staff's
    // origin before the comparison.
    box.Offset(-p.staff->m_rcStaff.left, -p.staff->m_rcStaff.top);
    for (int at = 0; at >= 0 && found < 0; at = detail::NextOffset(p, at))
      if (p.TagAt(at) == tag && KindHasRect(kind) && Rect16sTouch(p.At(at)->m_rcBounds, box)) found = at;
  }
  // The seek is needed because FindMarkingPartner starts from the current record. A record found
  // without its partner therefore also gives -1.
  if (found < 0 || SeekRecord(h, kEditRow, found) < 0) return -1;
  return FindMarkingPartner(h);
}

void PlaceHairpinVertically(CStoreContext& context, bool above, int begin, int end) {
  ScoreHeader* h = context.GetScore();
  StaffPlace p;
  if (!GetStaffPlace(h, kEditRow, &p)) return;
  CStaffGeometry g;
  FillStaffGeometry(context, kEditRow, &g, nullptr);
  GetStaffPlace(h, kEditRow, &p);
  const int s = g.m_nLogSpacing;
  Rect16 box = p.At(begin)->m_rcBounds;
  // Left and right stay as they were. With a spacing of 10, the band runs from -50 to -30 above
  // the staff, or from 70 to 90 below it.
  box.top = int16_t((above ? kHairpinAboveTop : kHairpinBelowTop) * s);
  box.bottom = int16_t((above ? kHairpinAboveBottom : kHairpinBelowBottom) * s);
  p.At(begin)->m_rcBounds = box;
  if (KindHasRect(GetKindOfTag(p.At(end)))) p.At(end)->m_rcBounds = box;
}

// Works in stages: refuse duplicates, settle the horizontal extent, secure places and room, write
// both records, then fill the fields they share. Every refusal has to come before the first
// CreateRecordAtX, or be undone as in the branch for a failed end record.
int InsertMarking(CStoreContext& context, const Rect16& page, int kind, int variant, bool midi, bool extent,
                  bool above) {
  ScoreHeader* h = context.GetScore();
  if (!IsPairKind(kind) || !IsPairKind(kind + 1)) return -1;
  StaffPlace p;
  if (!GetStaffPlace(h, kEditRow, &p)) return -1;
  // Slurs skip this test, so several may overlap on one stretch.
  if (kind != SK_SLUR && FindMarkingAt(h, page, kind) >= 0) return -1;
  GetStaffPlace(h, kEditRow, &p);
  const Rect16 staff = p.staff->m_rcStaff;
  int left = page.left - staff.left, right = page.right - staff.left;
  const int top = page.top - staff.top, bottom = page.bottom - staff.top;
  // A box without width becomes one unit wide.
  if (right == left) right = left + 1;
  // Taken from the box as given, before any snapping. A box up to 2 units wide counts as a click
  // inside a measure and does not snap to a nearby barline.
  const bool wide = right - left > 2;
  int beginX = left, endX = right, voice = -1;
  const bool recognising = p.row->m_pPart->m_bFlags & kPartUnderRecognition;
  if (kind == SK_REPT) {
    // An ending runs from barline to barline.
    const uint32_t at = BarlinesAroundX(h, kEditRow, left);
    GetStaffPlace(h, kEditRow, &p);
    const int before = int16_t(at & 0xFFFF), after = int16_t(at >> 16);
    if (before > 0) beginX = GetAnchorX(p.At(before));
    // With barlines at 100, 200, 300 and 400, a box from 199 to 301 starts at 200, since 200 - 199
    // is below the snap distance, and ends at 300 for the same reason. Without snapping it would
    // run from 100 to 400.
    if (wide && p.TagAt(after) == kTagBarline && GetAnchorX(p.At(after)) - left < kSnapDistance)
      beginX = GetAnchorX(p.At(after));
    left = beginX;
    const uint32_t around = BarlinesAroundX(h, kEditRow, right);
    GetStaffPlace(h, kEditRow, &p);
    const int last = int16_t(around & 0xFFFF), next = int16_t(around >> 16);
    if (wide && last > 0 && right - GetAnchorX(p.At(last)) < kSnapDistance)
      endX = GetAnchorX(p.At(last));
    else if (p.TagAt(next) == kTagBarline)
      endX = GetAnchorX(p.At(next));
    right = endX;
  } else if (!recognising && (kind == SK_SLUR || kind == SK_DYNAMIC_LINE || (extent && kind == SK_TRILL))) {
    if (!SelectedExtent(p, right, &beginX, &endX, &voice)) return -1;
    left = beginX;
    right = endX;
  }
  if (endX < beginX) return -1;
  // Only the end record's position moves; `right`, and so the drawn box, keeps its value.
  if (recognising) endX += kRecognitionEndUnits * GetStoreUnits(h).m_nUnit;
  // A marking never reaches past the final barline.
  if (SymbolRecord* place = SeekInsertPosition(h, kEditRow, endX); place && place->m_dwTag == kTagStaffEnd) {
    GetStaffPlace(h, kEditRow, &p);
    const int previous = p.slot->m_nPrevTop;
    if (p.TagAt(previous) == kTagBarline) {
      endX = p.At(previous)->m_rcBounds.left - 1;
      right = std::min(right, endX);
    }
  }
  // Places and room for both records before either is written.
  const int beginLength = g_SymbolKinds[kind].m_nLength, endLength = g_SymbolKinds[kind + 1].m_nLength;
  // Both seeks and the room for the two lengths together are checked up front, so a refusal here
  // leaves the staff's records untouched.
  if (!SeekInsertPosition(h, kEditRow, beginX) || !SeekInsertPosition(h, kEditRow, endX) ||
      !detail::EnsureStaffRoom(h, kEditRow, beginLength + endLength))
    return -1;
  const Rect16 box(left, top, right, bottom);
  SymbolRecord* r = CreateRecordAtX(h, kEditRow, beginX, beginLength, kind);
  if (!r) return -1;
  r->m_rcBounds = box;
  r->m_nAnchorOffset = 0;
  // The offset is kept instead of the pointer, because inserting the end record can move the begin
  // record.
  int begin = GetRecordOffset(h, kEditRow);
  SymbolRecord* e = CreateRecordAtX(h, kEditRow, endX, endLength, kind + 1);
  if (!e) {
    // Takes the begin record out again, so that no half of a pair remains.
    SeekRecord(h, kEditRow, begin);
    DeleteRecordBytes(h, kEditRow, beginLength);
    return -1;
  }
  const int end = GetRecordOffset(h, kEditRow);
  // An end record inserted at or before the begin record pushes it back by its own length: with
  // begin at 200 and a 24-byte end record placed at 200, begin becomes 224.
  if (end <= begin) begin += endLength;
  GetStaffPlace(h, kEditRow, &p);
  r = p.At(begin);
  e = p.At(end);
  // Drawn after both insertions have succeeded, so a failed one uses up no id.
  const uint16_t id = NewSymbolId(h);
  if (KindHasRect(kind + 1)) {
    // The end record stands where the marking ends, so that the staff's records stay in
    // the order of their anchors.
    e->m_rcBounds = box;
    // The rectangle is the same as the begin record's, so the offset carries the end position: a
    // box starting at 100 and an end at 250 give 150.
    e->m_nAnchorOffset = int16_t(endX - box.left);
  } else {
    FillCaretEnd(e, endX, box.left, id);
  }
  for (SymbolRecord* x : {r, e}) {
    SetRecU16(x, kGroupIdOffset, id);
    SetRecU8(x, kMarkingVariantOffset, uint8_t(variant));
  }
  if (kind == SK_TRILL) {
    for (SymbolRecord* x : {r, e}) SetRecI16(x, kMarkingVoiceOffset, int16_t(voice));
  } else if (kind == SK_SLUR || kind == SK_DYNAMIC_LINE) {
    if (kind == SK_DYNAMIC_LINE) {
      PlaceHairpinVertically(context, above, begin, end);
      // Pointers are taken afresh, since PlaceHairpinVertically works on the same row in between.
      GetStaffPlace(h, kEditRow, &p);
      r = p.At(begin);
      e = p.At(end);
    }
    for (SymbolRecord* x : {r, e}) {
      SetRecU8(x, kMarkingPlaybackOffset, GetSlurPlaybackDefault());
      SetRecI16(x, kMarkingVoiceOffset, int16_t(voice));
    }
  }
  const int result = int(uint32_t(uint16_t(end)) << 16 | uint16_t(begin));
  // Comes after all fields are set, so the update meets a finished pair.
  if (midi) UpdatePairMidi(h, begin, end);
  // Leaves the end record current, whatever the MIDI update did with the row.
  SeekRecord(h, kEditRow, end);
  return result;
}

int DeleteMarking(ScoreHeader* h, const Rect16& page, int kind, int) {
  StaffPlace p;
  if (!IsPairKind(kind) || !GetStaffPlace(h, kEditRow, &p)) return -1;
  const int found = FindMarkingAt(h, page, kind);
  if (found < 0) return -1;
  // The shift is done unsigned, so the end offset comes out without sign extension.
  const int begin = found & 0xFFFF, end = int(uint32_t(found) >> 16);
  GetStaffPlace(h, kEditRow, &p);
  // Both lengths are read before any bytes are removed.
  const int endLength = p.At(end)->m_nLength, beginLength = p.At(begin)->m_nLength;
  // The partner search guarantees that the end stands behind the begin, so removing the end first
  // leaves the begin's offset valid.
  SeekRecord(h, kEditRow, end);
  if (!DeleteRecordBytes(h, kEditRow, endLength)) return -1;
  SeekRecord(h, kEditRow, begin);
  DeleteRecordBytes(h, kEditRow, beginLength);
  // Negative offsets tell the sequence that the pair is gone.
  UpdatePairMidi(h, -begin, -end);
  return found;
}

// Insertion runs with extent and above both false: a replaced trill takes the rectangle and voice
// -1, and a replaced hairpin goes below the staff. Slurs and hairpins take their extent from the
// current selection again, unless the part is under recognition.
int ReplaceMarking(CStoreContext& context, const Rect16& page, int kind, int variant, bool midi) {
  ScoreHeader* h = context.GetScore();
  if (DeleteMarking(h, page, kind, variant) < 0) return -1;
  return InsertMarking(context, page, kind, variant, midi, false, false);
}

namespace {

// Gives a new or found mark its code and the playback value the code takes, and tells the
// sequence; -1 when there is no record.
int SetDynamicCode(ScoreHeader* h, SymbolRecord* r, int code) {
  // A null from NewMark or FindKindAt arrives here unchanged, which lets the insert and change
  // functions share this one check.
  if (!r) return -1;
  SetRecU8(r, kDynamicCodeOffset, uint8_t(code));
  SetRecU8(r, kDynamicVelocityOffset, uint8_t(GetDynamicsVelocity(code)));
  // Relies on r being the row's current record, since the offset is read from the cursor and not
  // from r.
  const int offset = GetRecordOffset(h, kEditRow);
  ScoreMidi().UpdateMidiAtCursor(h, kEditRow, offset);
  return offset;
}

int SetTempoWordCode(ScoreHeader* h, SymbolRecord* r, int code) {
  if (!r) return -1;
  SetRecU8(r, kTempoWordCodeOffset, uint8_t(code));
  // Passing through 16 unsigned bits leaves the upper half of the 32-bit field zero.
  SetRecU32(r, kTempoWordBpmOffset, uint32_t(uint16_t(GetTempoMarkBpm(code))));
  const int offset = GetRecordOffset(h, kEditRow);
  ScoreMidi().UpdateMidiAtCursor(h, kEditRow, offset);
  return offset;
}

}  // namespace

int InsertDynamic(ScoreHeader* h, Point page, int code) {
  return SetDynamicCode(h, NewMark(h, page, SK_DYNAMIC), code);
}

int ChangeDynamic(ScoreHeader* h, Point page, int code) {
  return SetDynamicCode(h, FindKindAt(h, SK_DYNAMIC, page), code);
}

int DeleteDynamic(ScoreHeader* h, Point page) { return DeleteKindAt(h, SK_DYNAMIC, page); }

int InsertTempoWord(ScoreHeader* h, Point page, int code) {
  return SetTempoWordCode(h, NewMark(h, page, SK_TEMPO_WORD), code);
}

int ChangeTempoWord(ScoreHeader* h, Point page, int code) {
  return SetTempoWordCode(h, FindKindAt(h, SK_TEMPO_WORD, page), code);
}

int DeleteTempoWord(ScoreHeader* h, Point page) { return DeleteKindAt(h, SK_TEMPO_WORD, page); }

int InsertRepeatMark(ScoreHeader* h, Point page, int code) {
  StaffPlace p;
  if (!GetStaffPlace(h, kEditRow, &p)) return -1;
  if (code == kRepeatLastMeasureCode) {
    // The measure at x must hold neither a chord nor such a sign already.
    const int x = page.x - p.staff->m_rcStaff.left;
    bool busy = false;
    // busy describes the measure being walked and is cleared at each barline up to x. With
    // barlines at 100 and 200 and x 150, a chord at 60 is forgotten at 100, while one at 160 still
    // refuses the sign.
    for (int at = 0; at >= 0; at = detail::NextOffset(p, at)) {
      const SymbolRecord* r = p.At(at);
      const int kind = GetKindOfTag(r);
      if (kind == SK_STAFF_END) break;
      if (kind == SK_BARLINE) {
        // A barline exactly at x does not stop the walk, so x then belongs to the measure that
        // barline opens.
        if (GetAnchorX(r) > x) break;
        busy = false;
      }
      if (kind == SK_CHORD_COLUMN || kind == SK_GRACE_COLUMN ||
          (kind == SK_REPEAT_MARK && RecU8(r, kRepeatMarkCodeOffset) == kRepeatLastMeasureCode))
        busy = true;
    }
    if (busy) return -1;
  }
  SymbolRecord* r = NewMark(h, page, SK_REPEAT_MARK);
  if (!r) return -1;
  SetRecU8(r, kRepeatMarkCodeOffset, uint8_t(code));
  const int offset = GetRecordOffset(h, kEditRow);
  // A repeat mark affects more than its own place, so the whole staff is converted; the offset is
  // saved before and sought again after, leaving the mark current.
  UpdateStaffMidi(h);
  SeekRecord(h, kEditRow, offset);
  return offset;
}

// Finds the mark by the page point and overwrites its code in place, so the record keeps its
// position and length.
int ChangeRepeatMark(ScoreHeader* h, Point page, int code) {
  SymbolRecord* r = FindKindAt(h, SK_REPEAT_MARK, page);
  if (!r) return -1;
  SetRecU8(r, kRepeatMarkCodeOffset, uint8_t(code));
  const int offset = GetRecordOffset(h, kEditRow);
  UpdateStaffMidi(h);
  SeekRecord(h, kEditRow, offset);
  return offset;
}

int DeleteRepeatMark(ScoreHeader* h, Point page) { return DeleteKindAt(h, SK_REPEAT_MARK, page); }
int DeleteTempoMark(ScoreHeader* h, Point page) { return DeleteKindAt(h, SK_TEMPO_MARK, page); }

}  // namespace vuvoze
