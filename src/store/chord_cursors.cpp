// Chord-column, stem and note cursors.

#include "store/chord_cursors.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "store/score_editor_bridge.h"
#include "store/stem_layout.h"
#include "store/store_blocks.h"
#include "store/store_context.h"
#include "store/store_rows.h"
#include "store/symbol_kinds.h"
#include "store/text_pool.h"

namespace vuvoze {
namespace {

// The flags byte of a stem keeps its note count in the high nibble: 0x38 >> 4 gives 3 notes, and
// the 0x08 left in the low nibble is the up direction.
constexpr uint8_t kStemNoteShift = 4;
constexpr uint8_t kLowNibble = 0x0F;

// The record stream of a staff block, read by offsets.
struct Stream {
  // A view into the block, not a copy. Pointer, used length and last offset are taken once, so a
  // Stream must be fetched again after anything that inserts, removes or moves records.
  uint8_t* area = nullptr;
  int used = 0;
  int last = -1;  // the staff-end record

  explicit operator bool() const { return area != nullptr; }
  // All four tag bytes must lie inside the used part; otherwise the result is 0, so -1 may be
  // passed here. At makes no such check and needs an offset that came from a walk.
  uint32_t TagAt(int off) const { return off >= 0 && off + 4 <= used ? RecU32(area, off) : 0; }
  SymbolRecord* At(int off) const { return reinterpret_cast<SymbolRecord*>(area + off); }
  // The offset of the record after `off`; -1 at the staff-end record or a length of 0.
  int After(int off) const {
    if (off < 0 || off >= last) return -1;
    const int length = RecU8(area, off + kRecordLengthOffset);
    // The staff-end record itself is still reached. With last = 100, a 24-byte record at 76 leads
    // to 100, and the step from 100 gives -1; a record at 76 with length 30 would pass the end and
    // also gives -1.
    return length > 0 && off + length <= last ? off + length : -1;
  }
  // The first record with that tag after `off`; -1 when the stream ends first.
  int FindAfter(int off, uint32_t tag) const {
    // The search begins behind `off`, so handing back the previous hit continues the walk. It does
    // not stop at the next column or stem; callers bound it with a count from the owning record.
    for (int at = After(off); at >= 0; at = After(at))
      if (TagAt(at) == tag) return at;
    return -1;
  }
};

Stream StreamOf(const CSymbolCursor& cursor) {
  StaffBlock* sb = cursor.GetStaffBlock();
  if (!sb) return {};
  return {sb->RecordArea(), sb->m_nUsed, sb->m_nLastRecord};
}

// The offsets of the stems of the column at `column` (as many as its stem count says).
template <typename F>
void ForEachStem(const Stream& s, int column, F f) {
  // The count stored in the column is the only thing that ends the walk before the staff does. It
  // must match the stems that follow, because a larger count would run on into the next column's
  // stems.
  const int count = ColumnStemCount(s.At(column));
  for (int at = column, i = 0; i < count; ++i) {
    at = s.FindAfter(at, kTagStem);
    if (at < 0) return;
    f(at);
  }
}

// The offsets of the notes of the stem at `stem`.
template <typename F>
void ForEachNote(const Stream& s, int stem, F f) {
  // As with stems, the stored count bounds the walk and must match the records. It is read once
  // before the first call, so `f` may change the records' fields but must not change their lengths
  // or places.
  const int count = StemNoteCount(s.At(stem));
  for (int at = stem, i = 0; i < count; ++i) {
    at = s.FindAfter(at, kTagNote);
    if (at < 0) return;
    f(at);
  }
}

// Attaches a cursor on a stem or note: the record at offset when it has the tag (or when no
// record stands there), else the last record with the tag below it (-1 when none).
void SettleOn(CSymbolCursor& cursor, uint32_t tag) {
  const SymbolRecord* r = cursor.GetRecord();
  if (!r || r->m_dwTag == tag) return;
  const Stream s = StreamOf(cursor);
  int found = -1;
  // The stop at the cursor's own offset makes this find the owner of a dependent record: with
  // stems at 40 and 100, a cursor set on a note at 136 settles on 100.
  for (int at = 0; at >= 0 && at < cursor.m_nOffset; at = s.After(at))
    if (s.TagAt(at) == tag) found = at;
  cursor.m_nOffset = found;
}

void OffsetRect(SymbolRecord* r, int dx) {
  Rect16 b = r->m_rcBounds;
  b.Offset(dx, 0);
  r->m_rcBounds = b;
}

}  // namespace

int ColumnStemCount(const SymbolRecord* column) {
  // Only the low nibble counts stems, so a byte of 0x32 means 2. A null column counts as 0, which
  // lets callers pass a failed lookup straight in.
  return column ? RecU8(column, kColumnStemCountOffset) & kLowNibble : 0;
}

int StemNoteCount(const SymbolRecord* stem) { return stem ? RecU8(stem, kStemFlagsOffset) >> kStemNoteShift : 0; }

// ---- CVrteCursor ------------------------------------------------------------------------

uint32_t CVrteCursor::GetTag() const { return kTagChordColumn; }
int CVrteCursor::GetRecordLength() const { return kColumnRecordBytes; }

std::unique_ptr<CSymbolCursor> CVrteCursor::CreateNew() const {
  return std::unique_ptr<CSymbolCursor>(new (std::nothrow) CVrteCursor);
}

int CVrteCursor::CopyFrom(CSymbolCursor&, const uint8_t*) { return kColumnRecordBytes; }

int CVrteCursor::CopyTo(uint8_t* buffer) {
  // A detached cursor or a column without a lyric yields null here. The empty string put in its
  // place still writes its zero, which GetCopySize relies on when it measures the data.
  const char* lyric = GetLyric();
  if (!lyric) lyric = "";
  const size_t length = std::strlen(lyric);
  // Without a buffer only the size is worked out: the lyric "la" gives 24 + 2 + 1 = 27, and no
  // lyric gives 25.
  if (buffer) {
    CSymbolCursor::CopyTo(buffer);
    std::memcpy(buffer + kColumnRecordBytes, lyric, length + 1);
  }
  return kColumnRecordBytes + int(length) + 1;
}

int CVrteCursor::GetCopySize(const uint8_t* data) const {
  if (!data) return kColumnRecordBytes;
  return kColumnRecordBytes + int(std::strlen(reinterpret_cast<const char*>(data) + kColumnRecordBytes)) + 1;
}

int CVrteCursor::NewDetached() { return CreateDetached(kTagChordColumn, kColumnRecordBytes); }

SymbolRecord* CVrteCursor::GetColumnRecord() const {
  // Both column kinds share the 24-byte layout, so the stem walk, rectangle and lyric methods
  // built on this lookup serve grace columns too. Methods that accept chords alone test for the
  // chord tag themselves.
  if (SymbolRecord* r = GetRecordOf(kTagChordColumn, kColumnRecordBytes)) return r;
  return GetRecordOf(kTagGraceColumn, kColumnRecordBytes);
}

int CVrteCursor::DeleteColumn() {
  const SymbolRecord* column = GetColumnRecord();
  const StaffBlock* sb = GetStaffBlock();
  if (!column || m_pDetached || !sb) return Delete();
  // The whole span goes in one removal, so the stems and notes are not left behind without their
  // column. The end of the used area is passed as the bound for measuring the span.
  return RemoveRecord(ColumnSpanLength(column, sb->RecordArea() + sb->m_nUsed));
}

int CVrteCursor::FindColumnAt(int x, int y) { return FindAt(x, y, kTagChordColumn); }

int CVrteCursor::MoveToColumn() {
  if (m_pDetached) return m_nOffset;
  const Stream s = StreamOf(*this);
  if (!s) return m_nOffset = -1;
  int below = -1;
  int after = -1;
  for (int at = 0; at >= 0; at = s.After(at)) {
    if (s.TagAt(at) != kTagChordColumn) continue;
    // The comparison is strict, so a cursor already on a column moves to the chord column before
    // it when there is one. With columns at 64 and 200, offset 130 gives 64, and so does offset
    // 200; offset 64 finds nothing below and stays at 64. Grace columns are passed over.
    if (at < m_nOffset) below = at;
    if (at >= m_nOffset && after < 0) after = at;
  }
  return m_nOffset = below >= 0 ? below : after;
}

SymbolRecord* CVrteCursor::GetFirstStemRecord() {
  const SymbolRecord* column = GetColumnRecord();
  const Stream s = StreamOf(*this);
  // The walk state is reset before any test, so a failed start leaves m_nStem at -1 and the next
  // GetNextStemRecord starts again from the column.
  m_nStem = -1;
  m_nStemsLeft = ColumnStemCount(column);
  if (!column || m_pDetached || !s || m_nStemsLeft == 0) return nullptr;
  m_nStem = s.FindAfter(m_nOffset, kTagStem);
  if (m_nStem < 0) return nullptr;
  --m_nStemsLeft;
  SymbolRecord* stem = s.At(m_nStem);
  // The position and the count have already advanced here. A stem of another length returns null,
  // but the next call goes on behind it instead of starting over.
  return stem->m_nLength == kStemRecordBytes ? stem : nullptr;
}

SymbolRecord* CVrteCursor::GetNextStemRecord() {
  if (m_nStem == -1) return GetFirstStemRecord();
  const Stream s = StreamOf(*this);
  // Running out of stems returns null once and rearms the walk, so one more call would begin again
  // at the first stem. A loop must stop at the first null.
  if (!s || m_nStemsLeft <= 0) {
    m_nStem = -1;
    return nullptr;
  }
  m_nStem = s.FindAfter(m_nStem, kTagStem);
  if (m_nStem < 0) return nullptr;
  --m_nStemsLeft;
  SymbolRecord* stem = s.At(m_nStem);
  return stem->m_nLength == kStemRecordBytes ? stem : nullptr;
}

int CVrteCursor::StepStem(int n) {
  const SymbolRecord* column = GetColumnRecord();
  const Stream s = StreamOf(*this);
  if (!column || m_pDetached || !s) return -1;
  int from = m_nStepStem;
  // This walk has its own position and count, so it can run beside the record walk. Moving the
  // cursor does not reset it: pass 0 after a move, or the search continues from the old column's
  // stem.
  if (n == 0 || m_nStepStem == -1) {
    m_nStepStemsLeft = ColumnStemCount(column);
    from = m_nOffset;
  }
  // Unlike the record walk, an exhausted walk keeps its position and goes on returning -1 until it
  // is restarted with 0.
  if (m_nStepStemsLeft <= 0) return -1;
  const int stem = s.FindAfter(from, kTagStem);
  if (stem < 0) {
    m_nStepStemsLeft = 0;
    return -1;
  }
  --m_nStepStemsLeft;
  return m_nStepStem = stem;
}

int CVrteCursor::GetColumnRect(Rect* out) const {
  const SymbolRecord* column = GetColumnRecord();
  if (!column || !out) return 0;
  Rect16 bounds;
  bounds.SetEmpty();
  // This tells a column without stems, whose own rectangle is used, from one whose union has been
  // built. A detached column also falls back to its own rectangle, since it has no stream to walk.
  bool any = false;
  const Stream s = StreamOf(*this);
  if (s && !m_pDetached) {
    ForEachStem(s, m_nOffset, [&](int stem) {
      bounds.Union(s.At(stem)->m_rcBounds);
      any = true;
    });
  }
  (any ? bounds : column->m_rcBounds).ToRect(out);
  return 1;
}

void CVrteCursor::OffsetColumn(int dx) {
  SymbolRecord* column = GetColumnRecord();
  if (!column) return;
  OffsetRect(column, dx);
  const Stream s = StreamOf(*this);
  // Only the column and stem rectangles are shifted, and only horizontally; the note records are
  // not touched.
  if (s && !m_pDetached) ForEachStem(s, m_nOffset, [&](int stem) { OffsetRect(s.At(stem), dx); });
}

int CVrteCursor::SetStemsHidden(int mode) {
  const Stream s = StreamOf(*this);
  if (!GetColumnRecord() || !s || m_pDetached) return -1;
  int first = -1;
  bool seen = false;
  ForEachStem(s, m_nOffset, [&](int stem) {
    // A temporary stem cursor does the work for each stem, so this cursor's offset and its walk
    // counters stay as they were.
    const int was = CStemCursor(m_pContext, m_nRow, stem).SetHiddenWithNotes(mode);
    if (!seen) first = was;
    seen = true;
  });
  return first;
}

void CVrteCursor::SelectStems() {
  const Stream s = StreamOf(*this);
  if (!GetColumnRecord() || !s || m_pDetached) return;
  ForEachStem(s, m_nOffset, [&](int stem) { s.At(stem)->m_bFlags |= kRecordSelected; });
}

int CVrteCursor::GetLeftEdge() const {
  CSymbolCursor arpeggio;
  if (FindArpeggio(&arpeggio)) return arpeggio.GetRecord()->m_rcBounds.left;
  const SymbolRecord* column = GetColumnRecord();
  return column ? column->m_rcBounds.left : 0;
}

bool CVrteCursor::FindArpeggio(CSymbolCursor* out) const {
  const Stream s = StreamOf(*this);
  if (m_pDetached || !s || !GetRecordOf(kTagChordColumn, kColumnRecordBytes)) return false;
  for (int at = s.After(m_nOffset); at >= 0; at = s.After(at)) {
    // The search ends at the first stem because the arpeggio record stands between the column
    // record and its stems.
    const uint32_t tag = s.TagAt(at);
    // A column without stems must not find the arpeggio of the column after it.
    if (tag == kTagStem || IsColumnTag(tag)) return false;
    if (tag == kTagArpeggio) {
      if (out) out->Attach(m_pContext, m_nRow, at);
      return true;
    }
  }
  return false;
}

bool CVrteCursor::FindLinkedColumn(CVrteCursor* out) const {
  CSymbolCursor arpeggio;
  if (!out || !FindArpeggio(&arpeggio)) return false;
  const SymbolRecord* a = arpeggio.GetRecord();
  // The staff numbers and the id are copied out before any row moves. If this cursor is itself on
  // row 3, the arpeggio cursor shares that row and would no longer stand on this record
  // afterwards.
  const int first = RecU8(a, kArpeggioFirstStaffOffset);
  const int last = RecU8(a, kArpeggioLastStaffOffset);
  const uint16_t id = RecU16(a, kArpeggioIdOffset);
  ScoreHeader* h = m_pContext->GetScore();
  const int staff = GetStaffIndex(h, m_nRow);
  // For an arpeggio over staves 1 and 2, a cursor on staff 2 looks on 1 and a cursor on staff 1
  // looks on 2. Equal staff numbers mean the arpeggio has no partner staff.
  const int other = staff == first ? last : first;
  if (first == last || other == staff) return false;
  // Row 3 is first brought to the same system, since the staff number is looked up within it. When
  // the cursor already rides on row 3 the copy is skipped, and its own row is the one that moves.
  if (m_nRow != kWalkRow && m_pContext->CopyRowPosition(kWalkRow, m_nRow, kDepthSystem) != kDepthSystem) return false;
  if (!GoToStaff(h, kWalkRow, other)) return false;
  CSymbolCursor walker(m_pContext, kWalkRow, -1);
  while (walker.FindNext(kTagArpeggio) >= 0) {
    // A staff can hold several arpeggios, so others are skipped until the id matches. The first
    // match decides: if its owner is missing or is not a chord column, the result is false and the
    // search does not go on.
    if (RecU16(walker.GetRecord(), kArpeggioIdOffset) != id) continue;
    const int column = walker.FindOwnerColumn();
    if (column < 0 || RecU32(walker.GetStaffBlock()->RecordArea(), column) != kTagChordColumn) return false;
    out->Attach(m_pContext, kWalkRow, column);
    return true;
  }
  return false;
}

bool CVrteCursor::GetNeighbourLimits(int limits[2]) const {
  const Stream s = StreamOf(*this);
  if (!s || !limits || m_pDetached) return false;
  // These records bound the column's free span. Other kinds, such as stems, notes and ties, do not
  // limit it.
  auto counts = [](uint32_t tag) {
    return tag == kTagChordColumn || tag == kTagGraceColumn || tag == kTagClef || tag == kTagTimeSig ||
           tag == kTagKeySig || tag == kTagBarline;
  };
  auto dependant = [](uint32_t tag) {
    return tag == kTagStem || tag == kTagArpeggio || tag == kTagTupletCont || tag == kTagTieEnd || tag == kTagNote ||
           tag == kTagBeamCont || tag == kTagBeam || tag == kTagTuplet || tag == kTagTie;
  };
  for (int at = 0; at >= 0; at = s.After(at)) {
    if (at == m_nOffset) {
      while (s.After(at) >= 0 && dependant(s.TagAt(s.After(at)))) at = s.After(at);
      continue;
    }
    const uint32_t tag = s.TagAt(at);
    if (!counts(tag)) continue;
    const SymbolRecord* r = s.At(at);
    // The side is decided by the order of the records, not by their x. The limits only narrow, so
    // the caller must fill them first: {0, 1000} with a barline before ending at 40 and a clef
    // after starting at 200 becomes {40, 200}.
    if (at < m_nOffset) {
      limits[0] = std::max<int>(limits[0], r->m_rcBounds.right);
    } else {
      int left = r->m_rcBounds.left;
      // An arpeggio is drawn left of its column, so a following chord column has to be kept clear
      // from the arpeggio's edge and not from its own.
      if (tag == kTagChordColumn) left = CVrteCursor(m_pContext, m_nRow, at).GetLeftEdge();
      limits[1] = std::min(limits[1], left);
    }
  }
  return true;
}

int CVrteCursor::LyricId() const {
  // The id refers to the pool of the cursor's row, so a detached record is treated as having no
  // lyric even if its field holds an id. Callers take 0 and negative values as none.
  const SymbolRecord* column = m_pDetached ? nullptr : GetColumnRecord();
  return column ? RecI16(column, kColumnLyricOffset) : 0;
}

int CVrteCursor::SetLyric(const char* text) {
  if (m_pDetached || !GetColumnRecord()) return 0;
  CTextPool pool(m_pContext, m_nRow);
  const int id = LyricId();
  // An existing entry is changed through its id, a new text gets a new entry, and null without an
  // entry leaves the id at 0. The column record is then looked up again, so no record pointer is
  // held across the pool call.
  const int now = id > 0 ? pool.Set(id, text) : text ? pool.Add(text) : 0;
  SetRecI16(GetColumnRecord(), kColumnLyricOffset, int16_t(now));
  return now;
}

const char* CVrteCursor::GetLyric() const {
  const int id = LyricId();
  return id > 0 ? CTextPool(m_pContext, m_nRow).GetText(id) : nullptr;
}

uint8_t* CVrteCursor::GetLyricEntry() const {
  const int id = LyricId();
  return id > 0 ? CTextPool(m_pContext, m_nRow).GetEntry(id) : nullptr;
}

int CVrteCursor::GetLyricStyleIndex() const {
  const int id = LyricId();
  return id > 0 ? CTextPool(m_pContext, m_nRow).GetStyleIndex(id, true) : 0;
}

const TextStyle* CVrteCursor::GetLyricStyle() const {
  const int id = LyricId();
  return id > 0 ? CTextPool(m_pContext, m_nRow).GetStyle(id) : nullptr;
}

int CVrteCursor::SetLyricStyleIndex(int index) {
  const int id = LyricId();
  return id > 0 ? CTextPool(m_pContext, m_nRow).SetStyleIndex(id, index) : index;
}

// ---- CStemCursor and CNoteCursor --------------------------------------------------------

CStemCursor::CStemCursor(CStoreContext* context, int row, int offset) : CSymbolCursor(context, row, offset) {
  SettleOn(*this, kTagStem);
}

uint32_t CStemCursor::GetTag() const { return kTagStem; }
int CStemCursor::GetRecordLength() const { return kStemRecordBytes; }

std::unique_ptr<CSymbolCursor> CStemCursor::CreateNew() const {
  return std::unique_ptr<CSymbolCursor>(new (std::nothrow) CStemCursor);
}

SymbolRecord* CStemCursor::StepNote(int n) {
  const SymbolRecord* stem = GetRecordOf(kTagStem, kStemRecordBytes);
  const Stream s = StreamOf(*this);
  if (!stem || m_pDetached || !s) return nullptr;
  // The walk belongs to the stem it was started on. After the cursor is moved to another stem, 0
  // must be passed, or the old position and remaining count are used.
  int from = m_nNote;
  if (n == 0 || m_nNote == -1) {
    m_nNotesLeft = StemNoteCount(stem);
    from = m_nOffset;
  }
  if (m_nNotesLeft <= 0) return nullptr;
  const int note = s.FindAfter(from, kTagNote);
  if (note < 0) {
    m_nNotesLeft = 0;
    return nullptr;
  }
  --m_nNotesLeft;
  // The position is stored before the length test, so a note record of another length returns null
  // without blocking the step to the note after it.
  m_nNote = note;
  SymbolRecord* r = s.At(note);
  return r->m_nLength == kNoteRecordBytes ? r : nullptr;
}

int CStemCursor::Flip(bool flag) {
  SymbolRecord* stem = GetRecordOf(kTagStem, kStemRecordBytes);
  const Stream s = StreamOf(*this);
  if (!stem || !s || m_pDetached) return 0;
  const uint8_t flags = RecU8(stem, kStemFlagsOffset);
  // A stem without a direction is refused before anything is written, so its notes keep their
  // sides.
  if (!(flags & kStemDirections)) return 0;
  // The exclusive or swaps the two directions and keeps the beam bit and note count: 0x38 (3
  // notes, up) becomes 0x34 (3 notes, down). The notes' side bits are toggled in the same call so
  // that the heads stay matched to the stem; a second Flip with the same flag restores it all.
  SetRecU8(stem, kStemFlagsOffset, uint8_t(flags ^ kStemDirections));
  if (flag) SetRecU8(stem, kStemFlipOffset, uint8_t(RecU8(stem, kStemFlipOffset) ^ kStemFlipMark));
  ForEachNote(s, m_nOffset, [&](int note) {
    SymbolRecord* r = s.At(note);
    SetRecU8(r, kNoteSideOffset, uint8_t(RecU8(r, kNoteSideOffset) ^ kNoteSideBits));
  });
  return 1;
}

int CStemCursor::SetHiddenWithNotes(int mode) {
  if (m_pDetached || !GetRecordOf(kTagStem, kStemRecordBytes)) return -1;
  const int was = SetHidden(mode);
  // The stream is fetched after the stem's own change, and each note is then changed through a
  // cursor of its own, so this cursor stays on the stem.
  const Stream s = StreamOf(*this);
  ForEachNote(s, m_nOffset, [&](int note) { CSymbolCursor(m_pContext, m_nRow, note).SetHidden(mode); });
  return was;
}

CNoteCursor::CNoteCursor(CStoreContext* context, int row, int offset) : CSymbolCursor(context, row, offset) {
  SettleOn(*this, kTagNote);
}

// ---- free functions ---------------------------------------------------------------------

std::unique_ptr<char[]> CopyColumnLyricText(ScoreHeader* h, int row, int offset) {
  const char* lyric = GetColumnLyricAt(h, row, offset);
  if (!lyric || !*lyric) return nullptr;
  const size_t length = std::strlen(lyric);
  // The copy belongs to the caller and no longer depends on the pool's storage. A failed
  // allocation returns null, which looks the same to the caller as having no lyric.
  std::unique_ptr<char[]> copy(new (std::nothrow) char[length + 1]);
  if (copy) std::memcpy(copy.get(), lyric, length + 1);
  return copy;
}

}  // namespace vuvoze
