// Pedal lines and line spanners.

#include "store/line_groups.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "store/chord_cursors.h"
#include "store/chord_internal.h"
#include "store/record_tags.h"
#include "store/store_context.h"
#include "store/vez_doc_settings.h"

namespace vuvoze {

using detail::GetStaffPlace;
using detail::StaffPlace;

namespace {

// Keeps the low three bytes of a line's tag; the closing record's tag has '^' in the fourth.
constexpr uint32_t kFirstThreeChars = 0x00FFFFFF;

constexpr int kPedalLineBytes = 22;
constexpr int kPedalMarkBytes = 16;
// The record sizes follow from the last fields: the 16-bit voice at 24 fills the begin record up
// to 26, and the one at 18 fills the end record up to 20.
constexpr int kLineBeginBytes = 26;
constexpr int kLineEndBytes = 20;
constexpr int kPedalStyleOffset = 20;  // "pedd", 8 bits
constexpr int kDistanceOffset = 8;     // "ped^" and line ends
constexpr int kCaretIdOffset = 10;
constexpr int kMarkStyleOffset = 14;  // "ped^" (8 bits), line ends (16 bits)
constexpr int kLineStyleOffset = 20;
constexpr int kLineAmountOffset = 22;
constexpr int kLineVoiceOffset = 24;
constexpr int kEndAmountOffset = 16;
constexpr int kEndVoiceOffset = 18;
constexpr int16_t kAllVoices = -1;
// The saved part of a line's begin record that a move keeps (id, count, style).
constexpr int kKeptBeginBytes = 24;

// Default playback amounts of new line spanners in the VEZDocument block: bytes for the
// crescendo, 16-bit words for accelerando and ritardando.
constexpr size_t kCrescendoAmount = 53, kCrescendoEndAmount = 54, kDecrescendoEndAmount = 55, kDecrescendoAmount = 56;
// Byte offsets although the values are words, which is why neighbouring entries lie two apart.
constexpr size_t kAccelAmount = 90, kAccelEndAmount = 92, kAccelWordAmount = 94, kAccelWordEndAmount = 96;
constexpr size_t kRitAmount = 100, kRitEndAmount = 102;
constexpr int kCrescendoStyle = 1;
constexpr int kAccelWordStyle = 8;
constexpr int kAccelWordStyleBit = 0x08;
constexpr int kStemSelectedVoiceMask = 0x3F;

uint8_t SettingByte(size_t at) { return GetVezDocSettings()[at]; }
uint16_t SettingWord(size_t at) { return RecU16(GetVezDocSettings(), int(at)); }

Rect Normalized(Rect r) {
  if (r.left > r.right) std::swap(r.left, r.right);
  if (r.top > r.bottom) std::swap(r.top, r.bottom);
  return r;
}

// A width of exactly kMinLineWidth is still too narrow.
bool TooNarrow(const Rect& r) { return r.IsEmpty() || r.Width() <= kMinLineWidth; }

// A page rectangle collapsed onto its right edge, where a closing record is inserted.
Rect RightEdge(const Rect& r) { return {r.right, r.top, r.right, r.bottom}; }

// The data's rectangle clipped to the staff (left at least 0, right at most the staff's
// width), in page coordinates.
Rect ClippedPageRect(const CSymbolCursor& cursor, const uint8_t* data) {
  Rect r;
  reinterpret_cast<const SymbolRecord*>(data)->m_rcBounds.ToRect(&r);
  // The clipping is done in staff coordinates, before the conversion to the page. On a staff 400
  // wide, a line from -10 to 450 becomes 0 to 400.
  if (const StaffBlock* sb = cursor.GetStaffBlock()) {
    r.left = std::max(r.left, 0);
    r.right = std::min(r.right, int(sb->m_rcStaff.Width()));
  }
  cursor.StaffToPageRect(&r);
  return r;
}

// A group taken apart to be made again over another rectangle, with what it needs to put the
// staff's records and its members back when the making fails halfway.
class GroupRemake {
 public:
  // Copies the members and takes a snapshot of the staff's records. An empty group, a missing
  // context or a failed snapshot leaves it not ready, and callers must test that before Begin
  // deletes anything.
  explicit GroupRemake(CSymbolGroup& group) : m_group(group), m_members(group.m_aCursors) {
    if (m_members.empty()) return;
    context = m_members[0].m_pContext;
    row = m_members[0].m_nRow;
    m_header = context ? context->GetScore() : nullptr;
    m_ready = m_header && m_before.Take(m_header, row);
  }
  bool Ready() const { return m_ready; }
  // Removes the group's records and inserts the new begin record over the rectangle; a cursor
  // on it, without a record when the insertion failed.
  CSymbolCursor Begin(const Rect& rect, uint32_t tag, int length) {
    // The old records are gone from here on, so a caller must have copied the fields it wants to
    // carry over beforehand.
    m_group.DeleteAll();
    CSymbolCursor begin(context, row, -1);
    if (begin.InsertRecord(rect, tag, length) < 0) begin.m_nOffset = -1;
    return begin;
  }
  // Puts the staff's records and the group's members back; -1.
  int Fail() {
    // Records and cursors go back together, because the saved offsets only fit the stream as it
    // was when the snapshot was taken.
    m_before.Restore(m_header, row);
    m_group.m_aCursors = m_members;
    return -1;
  }

  CStoreContext* context = nullptr;
  int row = -1;

 private:
  // A reference to the caller's group, which therefore has to outlive this object.
  CSymbolGroup& m_group;
  const std::vector<CSymbolCursor> m_members;
  ScoreHeader* m_header = nullptr;
  detail::StreamSnapshot m_before;
  bool m_ready = false;
};

}  // namespace

// ---- pedal lines --------------------------------------------------------------------------------

CPedalGroup::CPedalGroup(CStoreContext* context, int row) { m_aCursors.assign(2, CSymbolCursor(context, row, -1)); }

CPedalGroup::CPedalGroup(CStoreContext* context, int row, int offset)
    : CSymbolGroup(context, row, offset, kTagPedalLine) {}

// Inserts the line record and its closing mark, or neither. Context and row come from the first
// cursor, so a group without cursors cannot create. Returns the line's offset, or -1.
int CPedalGroup::Create(const Rect& page, int style) {
  if (m_aCursors.empty()) return -1;
  const Rect r = Normalized(page);
  if (TooNarrow(r)) return -1;
  CSymbolCursor line(m_aCursors[0].m_pContext, m_aCursors[0].m_nRow, -1);
  if (line.InsertRecord(r, kTagPedalLine, kPedalLineBytes) < 0 || !line.GetRecord()) return -1;
  SetRecU8(line.GetRecord(), kPedalStyleOffset, uint8_t(style));
  CSymbolCursor mark(line.m_pContext, line.m_nRow, -1);
  if (mark.InsertRecord(RightEdge(r), kTagPedalLineEnd, kPedalMarkBytes) < 0 || !mark.GetRecord()) {
    // A line without its closing mark must not remain on the staff.
    line.Delete();
    return -1;
  }
  // The group has to hold both cursors before an id is assigned to its members.
  m_aCursors = {line, mark};
  AssignGroupId();
  SymbolRecord* m = mark.GetRecord();
  SetRecU8(m, kMarkStyleOffset, uint8_t(style));
  SetRecU16(m, kDistanceOffset, uint16_t(line.GetRecord()->m_rcBounds.Width()));
  return line.m_nOffset;
}

// Adds a mark to the pedal line under the point, which must have the style that allows marks. The
// line is looked up in staff coordinates, the mark inserted in page coordinates.
int CPedalGroup::InsertMark(Point page, int style) {
  (void)style;  // a mark takes its line's style
  if (m_aCursors.empty()) return -1;
  CSymbolCursor& line = m_aCursors[0];
  Point staff;
  line.PageToStaff(&staff, page.x, page.y);
  if (line.FindAt(staff.x, staff.y, kTagPedalLine) < 0 ||
      RecU8(line.GetRecord(), kPedalStyleOffset) != kPedalStyleWithMarks)
    return -1;
  CSymbolCursor mark(line.m_pContext, line.m_nRow, -1);
  const int at = mark.InsertRecord({page.x, page.y, page.x, page.y}, kTagPedalLineEnd, kPedalMarkBytes);
  if (at <= 0) return at;
  // The line's cursor dates from before the insertion. If the mark went in at or before the line,
  // the line now lies one mark further on, and the members have to be collected from there.
  if (at <= m_aCursors[0].m_nOffset) m_aCursors[0].m_nOffset += kPedalMarkBytes;
  if (CollectMembers() == 0) return at;
  const SymbolRecord* begin = GetFirstRecord();
  SymbolRecord* m = mark.GetRecord();
  SetRecU8(m, kMarkStyleOffset, RecU8(begin, kPedalStyleOffset));
  // Distances count from the line's left edge in staff coordinates: a point at 150 on a line
  // starting at 100 gives 50.
  SetRecU16(m, kDistanceOffset, uint16_t(staff.x - begin->m_rcBounds.left));
  // The new cursor goes before the first one with a larger offset, which keeps the members in
  // stream order behind the line record.
  auto before =
      std::find_if(m_aCursors.begin() + 1, m_aCursors.end(), [&](const CSymbolCursor& c) { return c.m_nOffset > at; });
  m_aCursors.insert(before, mark);
  AssignGroupId();
  SortMarks();
  return at;
}

bool CPedalGroup::DeleteAt(Point page) { return CSymbolGroup::DeleteAt(kTagPedalLine, page); }

// Hands the distances out again in rising order along the members; the records themselves stay
// where they are. Marks holding 80, 30 and 50 end up with 30, 50 and 80.
int CPedalGroup::SortMarks() {
  const int n = GetCount();
  if (n < 2) return n;
  // Entry 0 stands for the line record, which has no distance here. Its 0 is the smallest possible
  // value and stays in front when sorted, so entry i still belongs to member i.
  std::vector<uint16_t> distances(size_t(n), 0);
  for (int i = 1; i < n; ++i)
    if (const SymbolRecord* r = m_aCursors[size_t(i)].GetRecord()) distances[size_t(i)] = RecU16(r, kDistanceOffset);
  std::sort(distances.begin(), distances.end());
  for (int i = 1; i < n; ++i)
    if (SymbolRecord* r = m_aCursors[size_t(i)].GetRecord()) SetRecU16(r, kDistanceOffset, distances[size_t(i)]);
  return n;
}

// Makes the line and its marks anew over the rectangle, keeping style, id and distances. On a
// failure after the deletion, the records and members are put back. Returns the member count, or
// -1.
int CPedalGroup::MoveTo(const Rect& page) {
  const SymbolRecord* begin = GetFirstRecord();
  GroupRemake remake(*this);
  if (!begin || !remake.Ready()) return -1;
  // Copied out because Begin deletes the record that begin points to.
  uint8_t kept[kPedalLineBytes];
  std::memcpy(kept, begin, sizeof kept);
  std::vector<uint16_t> distances;
  for (int i = 1; i < GetCount(); ++i)
    if (const SymbolRecord* r = m_aCursors[size_t(i)].GetRecord()) distances.push_back(RecU16(r, kDistanceOffset));

  const Rect r = Normalized(page);
  CSymbolCursor line = remake.Begin(r, kTagPedalLine, kPedalLineBytes);
  if (!line.GetRecord()) return remake.Fail();
  const uint8_t style = kept[kPedalStyleOffset];
  const uint16_t id = RecU16(kept, kGroupIdOffset16);
  SetRecU8(line.GetRecord(), kPedalStyleOffset, style);
  SetRecU16(line.GetRecord(), kGroupIdOffset16, id);
  m_aCursors = {line};
  for (uint16_t distance : distances) {
    CSymbolCursor mark(remake.context, remake.row, -1);
    // Distances are carried over, not scaled to the new width: with the left edge at 200, a mark
    // with distance 60 lands at 260.
    const int x = r.left + distance;
    const int at = mark.InsertRecord({x, r.top, x, r.bottom}, kTagPedalLineEnd, kPedalMarkBytes);
    if (at < 0 || !mark.GetRecord()) return remake.Fail();
    // Members at or past the insertion point have moved up by one mark. The new cursor is added
    // only after this loop, as its offset is already right.
    for (CSymbolCursor& c : m_aCursors)
      if (c.m_nOffset >= at) c.m_nOffset += kPedalMarkBytes;
    SymbolRecord* m = mark.GetRecord();
    SetRecU8(m, kMarkStyleOffset, style);
    SetRecU16(m, kDistanceOffset, distance);
    // The old id goes into each mark as well as the line.
    SetRecU16(m, kCaretIdOffset, id);
    m_aCursors.push_back(mark);
  }
  AssignGroupId();
  return SortMarks();
}

// Makes a pedal line from saved record bytes and returns how many of them the group takes up, even
// when nothing could be created, so the caller can step past it. Null data or another tag gives 0.
int CPedalGroup::CopyFrom(const uint8_t* data) {
  if (!data || RecU32(data, 0) != kTagPedalLine) return 0;
  const int length = data[kRecordLengthOffset];
  const int count = RecU16(data, kGroupCountOffset);
  // The count includes the line record: a length of 22 and a count of 3 give 22 + 2 * 16 = 54
  // bytes.
  const int size = length + std::max(count - 1, 0) * kPedalMarkBytes;
  if (m_aCursors.empty()) return size;
  const Rect r = ClippedPageRect(m_aCursors[0], data);
  if (Create(r, data[kPedalStyleOffset]) < 0) return size;
  // The closing mark came with the line; the marks before it are inserted again.
  for (int k = 0; k + 2 < count; ++k) {
    const uint8_t* mark = data + length + k * kPedalMarkBytes;
    const int distance = RecU16(mark, kDistanceOffset);
    // Marks beyond the clipped width are dropped: with 100 left, a distance of 120 is skipped. The
    // y is the middle of the line, since InsertMark has to find the line under its point.
    if (distance <= r.Width()) InsertMark({r.left + distance, (r.top + r.bottom) / 2}, data[kPedalStyleOffset]);
  }
  return size;
}

// ---- line spanners ------------------------------------------------------------------------------

CLineGroup::CLineGroup(CStoreContext* context, int row) { m_aCursors.assign(2, CSymbolCursor(context, row, -1)); }

CLineGroup::CLineGroup(uint32_t tag, CStoreContext* context, int row, int offset)
    : CSymbolGroup(context, row, offset, tag) {}

COttavaGroup::COttavaGroup(CStoreContext* context, int row, int offset)
    : CLineGroup(kTagOttava, context, row, offset) {}

// Inserts the begin and end records of a spanner, or neither. With a rectangle, value is the voice
// used by crescendo and ottava; without one, both the rectangle and the voice come from the
// selected stems.
int CLineGroup::Create(uint32_t tag, int style, int value, const Rect* page) {
  if (m_aCursors.empty()) return -1;
  CSymbolCursor line(m_aCursors[0].m_pContext, m_aCursors[0].m_nRow, -1);
  Rect r;
  if (page) {
    r = *page;
  } else {
    int voice = kAllVoices;
    if (GetSelectedStemsRect(&r, &voice) == 0) return -1;
    // The rectangle is converted to the page first, then widened on both sides by a quarter of the
    // returned number: 40 adds 10 left and 10 right.
    const int quarter = line.StaffToPageRect(&r) / 4;
    r.left -= quarter;
    r.right += quarter;
    value = voice;
  }
  r = Normalized(r);
  if (TooNarrow(r)) return -1;
  if (line.InsertRecord(r, tag, kLineBeginBytes) < 0 || !line.GetRecord()) return -1;
  SymbolRecord* b = line.GetRecord();
  SetRecU16(b, kLineStyleOffset, uint16_t(style));
  // Stands for accelerando and ritardando; crescendo and ottava overwrite it with the given voice
  // below.
  SetRecI16(b, kLineVoiceOffset, kAllVoices);
  if (tag == kTagCrescendo) {
    // The crescendo settings are single bytes, widened here to the record's 16-bit field; the
    // tempo spanners read whole words.
    SetRecU16(b, kLineAmountOffset, SettingByte(style == kCrescendoStyle ? kCrescendoAmount : kDecrescendoAmount));
    SetRecI16(b, kLineVoiceOffset, int16_t(value));
  } else if (tag == kTagAccelerando) {
    SetRecU16(b, kLineAmountOffset, SettingWord(style == kAccelWordStyle ? kAccelWordAmount : kAccelAmount));
  } else if (tag == kTagRitardando) {
    SetRecU16(b, kLineAmountOffset, SettingWord(kRitAmount));
  } else if (tag == kTagOttava) {
    SetRecI16(b, kLineVoiceOffset, int16_t(value));
  }
  const uint32_t endTag = (tag & kFirstThreeChars) | uint32_t('^') << 24;
  CSymbolCursor end(line.m_pContext, line.m_nRow, -1);
  if (end.InsertRecord(RightEdge(r), endTag, kLineEndBytes) < 0 || !end.GetRecord()) {
    // As with pedal lines, a begin record is not left without its end.
    line.Delete();
    return -1;
  }
  m_aCursors = {line, end};
  AssignGroupId();
  SymbolRecord* e = end.GetRecord();
  // Fetched again, because the end record was inserted after the earlier pointer was taken.
  b = line.GetRecord();
  SetRecU16(e, kDistanceOffset, uint16_t(b->m_rcBounds.Width()));
  SetRecU16(e, kMarkStyleOffset, uint16_t(style));
  // The end record carries its own copy of style and voice, set by the same rules as in the begin
  // record, but its amount comes from separate settings.
  SetRecI16(e, kEndVoiceOffset, kAllVoices);
  if (tag == kTagCrescendo) {
    SetRecU16(e, kEndAmountOffset, SettingByte(style == kCrescendoStyle ? kCrescendoEndAmount : kDecrescendoEndAmount));
    SetRecI16(e, kEndVoiceOffset, int16_t(value));
  } else if (tag == kTagAccelerando) {
    SetRecU16(e, kEndAmountOffset, SettingWord(style & kAccelWordStyleBit ? kAccelWordEndAmount : kAccelEndAmount));
  } else if (tag == kTagRitardando) {
    SetRecU16(e, kEndAmountOffset, SettingWord(kRitEndAmount));
  } else if (tag == kTagOttava) {
    SetRecI16(e, kEndVoiceOffset, int16_t(value));
  }
  return line.m_nOffset;
}

// Makes both records anew over the rectangle. A group that does not have exactly two members is
// left alone and its count returned, so only 2 means the line was moved.
int CLineGroup::MoveTo(uint32_t tag, const Rect& page) {
  if (GetCount() != 2) return GetCount();
  const SymbolRecord *begin = GetFirstRecord(), *end = GetMemberRecord(1);
  GroupRemake remake(*this);
  if (!begin || !end || !remake.Ready()) return -1;
  uint8_t kept[kKeptBeginBytes];
  std::memcpy(kept, begin, sizeof kept);
  // Read separately, because the 24 bytes kept stop just before the voice field. The end amount is
  // saved here too, as the end record is deleted along with the begin record.
  const int16_t voice = RecI16(begin, kLineVoiceOffset);
  const uint16_t endAmount = RecU16(end, kEndAmountOffset);

  const Rect r = Normalized(page);
  CSymbolCursor line = remake.Begin(r, tag, kLineBeginBytes);
  if (!line.GetRecord()) return remake.Fail();
  const uint16_t id = RecU16(kept, kGroupIdOffset16), style = RecU16(kept, kLineStyleOffset);
  SymbolRecord* b = line.GetRecord();
  SetRecU16(b, kLineStyleOffset, style);
  SetRecU16(b, kGroupIdOffset16, id);
  SetRecU16(b, kLineAmountOffset, RecU16(kept, kLineAmountOffset));
  SetRecI16(b, kLineVoiceOffset, voice);
  const uint32_t endTag = (tag & kFirstThreeChars) | uint32_t('^') << 24;
  CSymbolCursor closing(remake.context, remake.row, -1);
  if (closing.InsertRecord(RightEdge(r), endTag, kLineEndBytes) < 0 || !closing.GetRecord()) return remake.Fail();
  // An end record that went in at or before the line has pushed the line up by its own length.
  if (closing.m_nOffset <= line.m_nOffset) line.m_nOffset += kLineEndBytes;
  SymbolRecord* e = closing.GetRecord();
  SetRecU16(e, kCaretIdOffset, id);
  SetRecU16(e, kEndAmountOffset, endAmount);
  // Measured from the new rectangle, unlike a pedal mark's distance, which survives a move.
  SetRecU16(e, kDistanceOffset, uint16_t(line.GetRecord()->m_rcBounds.Width()));
  SetRecI16(e, kEndVoiceOffset, voice);
  // The end record keeps its copy of the line's style.
  SetRecU16(e, kMarkStyleOffset, style);
  m_aCursors = {line, closing};
  AssignGroupId();
  return 2;
}

// Writes the voice to whichever of the two records exists, with -1 meaning all voices. Returns 1
// only if both were there.
int CLineGroup::SetVoice(int voice) {
  SymbolRecord *begin = GetFirstRecord(), *end = GetMemberRecord(1);
  if (begin) SetRecI16(begin, kLineVoiceOffset, int16_t(voice));
  if (end) SetRecI16(end, kEndVoiceOffset, int16_t(voice));
  return begin && end ? 1 : 0;
}

// Returns the number of selected stems. With none selected, out and voice keep the values the
// caller gave them.
int CLineGroup::GetSelectedStemsRect(Rect* out, int* voice) {
  if (m_aCursors.empty()) return 0;
  StaffPlace p;
  const CSymbolCursor& first = m_aCursors[0];
  if (!first.m_pContext || !GetStaffPlace(first.m_pContext->GetScore(), first.m_nRow, &p)) return 0;
  int count = 0;
  Rect16 all;
  all.SetEmpty();
  for (int at = 0; at >= 0; at = detail::NextOffset(p, at)) {
    const SymbolRecord* r = p.At(at);
    if (r->m_dwTag != kTagStem || !(r->m_bFlags & kRecordSelected)) continue;
    Rect16 b = r->m_rcBounds;
    // Only the local copy is put in order; the stem's own rectangle stays as stored.
    b.Normalize();
    all.Union(b);
    const int v = RecU8(r, kStemVoiceOffset) & kStemSelectedVoiceMask;
    // One common voice is reported as it is, a mixture as -1: voices 2, 2, 3 give 2, 2, -1. Once
    // -1 it stays so, since a masked voice lies between 0 and 63.
    if (voice) *voice = count == 0 ? v : (*voice == v ? v : kAllVoices);
    ++count;
  }
  if (count && out) all.ToRect(out);
  return count;
}

// Makes a spanner from saved record bytes and returns the bytes its group takes up, whether or not
// the creation worked.
int CLineGroup::CopyFrom(const uint8_t* data) {
  if (!data) return 0;
  const int length = data[kRecordLengthOffset];
  const int count = RecU16(data, kGroupCountOffset);
  // Without a cursor nothing can be created, and the size is reckoned with the fixed length of an
  // end record.
  if (m_aCursors.empty()) return length + std::max(count - 1, 0) * kLineEndBytes;
  const Rect r = ClippedPageRect(m_aCursors[0], data);
  // Only tag, style, voice and rectangle come from the saved begin record. The end record is built
  // afresh and the amounts come from the current settings.
  Create(RecU32(data, 0), RecU16(data, kLineStyleOffset), RecI16(data, kLineVoiceOffset), &r);
  int size = length;
  // The running size is also the position of the next record, whose own length byte is added: 26
  // for the begin record, then 20 for the end, makes 46.
  for (int k = 1; k < count; ++k) size += data[size + kRecordLengthOffset];
  return size;
}

}  // namespace vuvoze
