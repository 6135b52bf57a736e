// Stem links across barlines: the partner searches, linking, unlinking, repairing, and the
// link's points, rectangle and line.

#include "store/stem_links.h"

#include <algorithm>

#include "platform/gfx/draw_context.h"
#include "scoremidi/score_midi_api.h"
#include "store/chord_cursors.h"
#include "store/chord_insertion.h"
#include "store/chord_internal.h"
#include "store/record_stream.h"
#include "store/record_tags.h"
#include "store/score_editor_bridge.h"
#include "store/staff_frame.h"
#include "store/staff_line.h"
#include "store/store_blocks.h"
#include "store/store_context.h"
#include "store/store_rows.h"

namespace vuvoze {

using detail::GetStaffPlace;
using detail::StaffPlace;

namespace {

// Finds, makes, breaks, checks and draws links between the stems of single notes. A link is stored
// as one byte in each of its two stems, forward in the earlier and backward in the later, so an
// operation finds the partner by search and compares the two bytes. The searches move row 3 and
// leave it on the staff they reached, which is why the cursor operations open a CStemLinkScope
// before searching. Partners travel as index places, not record pointers, and are reached again
// with WalkRowAt. The store-side functions apply the same cursor operations to the stems of a
// staff or of a larger scope.
constexpr uint8_t kVoiceBits = 0x3F;

// A stem somewhere in the score.
struct StemPlace {
  // A value of -1 means unset, so a default StemPlace names no stem.
  int part = -1, page = -1, system = -1, staff = -1, offset = -1;
};

// Result of a partner search. A code of 0 means no partner, and then place is unset; otherwise the
// code tells whether the partner lies in the same system, in the neighbouring system or on the
// neighbouring page.
struct Partner {
  int code = 0;
  StemPlace place;
};

int VoiceOf(const SymbolRecord* stem) { return RecU8(stem, kStemVoiceOffset) & kVoiceBits; }

// A stem with exactly one note whose column is a chord column (not a grace column).
bool IsSingleNote(const StaffPlace& p, int stem) {
  // The note count is tested first because it needs just this record, while finding the column
  // means walking the stream from its start.
  if (p.TagAt(stem) != kTagStem || StemNoteCount(p.At(stem)) != 1) return false;
  int owner = -1;
  // Records carry no pointer back to their column, so the last column tag met before the stem is
  // taken as its owner.
  for (int at = 0; at >= 0 && at < stem; at = detail::NextOffset(p, at))
    if (IsColumnTag(p.TagAt(at))) owner = at;
  return owner >= 0 && p.TagAt(owner) == kTagChordColumn;
}

// Row 3 on the staff of `place`; false when it cannot get there.
bool WalkRowAt(ScoreHeader* h, const StemPlace& place, StaffPlace* p) {
  // The last steps of each search and each link byte access go through row 3, so a caller must not
  // count on row 3 staying where it was.
  return SeekScorePosition(h, kWalkRow, place.part, place.page, place.system, place.staff, 0, false) &&
         GetStaffPlace(h, kWalkRow, p);
}

// Reads the indices from row 3, so it must be called while that row still stands on the staff that
// holds offset.
StemPlace HereAt(ScoreHeader* h, int offset) {
  return {GetPartIndex(h, kWalkRow), GetPageIndex(h, kWalkRow), GetSystemIndex(h, kWalkRow), GetStaffIndex(h, kWalkRow),
          offset};
}

// Row 3 on the staff that shows part staff `number` in the system after (next) or before its
// own: of the page (kLinkNextSystem), else the first (last) system of the next (previous)
// page (kLinkNextPage). The code, 0 when there is none.
int NeighbourSystemStaff(ScoreHeader* h, int number, bool next) {
  // The system and page indices are read before the row leaves its staff, as the moves below need
  // them. On failure row 3 stays at whatever level it reached. The search stays inside the part:
  // before its first page or after its last there is no neighbour.
  if (number < 0) return 0;
  const int system = GetSystemIndex(h, kWalkRow), page = GetPageIndex(h, kWalkRow);
  int code = kLinkNextSystem;
  LeaveStaff(h, kWalkRow);
  // With three systems on a page, going forward from system 2 gives 3 < 3, which fails, so the
  // walk goes on to system 0 of the next page. Going back from system 0 lands on the last system
  // of the previous page.
  if (next ? system + 1 < GetSystemCount(h, kWalkRow) : system > 0) {
    if (!GoToSystem(h, kWalkRow, next ? system + 1 : system - 1)) return 0;
  } else {
    LeaveSystem(h, kWalkRow);
    const int other = next ? page + 1 : page - 1;
    if (other < 0 || other >= GetPageCount(h, kWalkRow) || !GoToPage(h, kWalkRow, other)) return 0;
    if (!GoToSystem(h, kWalkRow, next ? 0 : GetSystemCount(h, kWalkRow) - 1)) return 0;
    code = kLinkNextPage;
  }
  // The staff is matched by its number, not its index, because systems may list different staves
  // and the same index could be another line of music.
  const int staff = FindStaffByNumber(h, kWalkRow, number);
  return staff >= 0 && GoToStaff(h, kWalkRow, staff) ? code : 0;
}

// Walks right from the stem to the next stem of the same voice. That stem decides the outcome: if
// it is not a single note, or more than one barline lies between, the search ends with no partner
// instead of looking further. A stem of the same voice with no barline between is accepted too.
Partner SearchNext(ScoreHeader* h, const StemPlace& from) {
  StaffPlace p;
  if (!WalkRowAt(h, from, &p) || p.TagAt(from.offset) != kTagStem) return {};
  const int voice = VoiceOf(p.At(from.offset));
  int barlines = 0;
  bool afterBarline = false, ended = false;
  for (int at = detail::NextOffset(p, from.offset); at >= 0; at = detail::NextOffset(p, at)) {
    const uint32_t tag = p.TagAt(at);
    if (tag == kTagStem && VoiceOf(p.At(at)) == voice) {
      // Stem, barline, stem counts one barline and gives a partner; stem, barline, barline, stem
      // counts two and gives none, because a whole measure without this voice lies between.
      if (IsSingleNote(p, at) && barlines <= 1) return {kLinkSameSystem, HereAt(h, at)};
      return {};
    }
    if (tag == kTagStaffEnd) {
      // A barline directly before the staff end closes the last measure and opens no new one, so
      // it is taken off. Stem, barline, end gives 1 - 1 = 0 and goes on to the next system; stem,
      // barline, rest, end gives 1 - 0 = 1 and finds nothing.
      if (barlines - (afterBarline ? 1 : 0) != 0) return {};
      ended = true;
      break;
    }
    afterBarline = tag == kTagBarline;
    barlines += afterBarline;
  }
  if (!ended && barlines != 0) return {};
  // Only from the last measure of the staff: the first measure of the next system.
  const int code = NeighbourSystemStaff(h, GetStaffNumber(h, kWalkRow), true);
  if (!code || !GetStaffPlace(h, kWalkRow, &p)) return {};
  // Looks through the first measure of the new staff. A barline right after the staff-begin record
  // stands at the left edge and ends no measure, so it is passed over; the next one ends the
  // search.
  for (int at = 0, previous = -1; at >= 0; previous = at, at = detail::NextOffset(p, at)) {
    const uint32_t tag = p.TagAt(at);
    if (tag == kTagStem && VoiceOf(p.At(at)) == voice)
      return IsSingleNote(p, at) ? Partner{code, HereAt(h, at)} : Partner{};
    if (tag == kTagBarline && !(previous >= 0 && p.TagAt(previous) == kTagStaffBegin)) return {};
  }
  return {};
}

// The stream is walked forwards here as well, so the previous stem is found by remembering the
// latest stem of the voice and restarting the barline count at it. When the walk reaches the
// starting stem, barlines holds the number between the two.
Partner SearchPrev(ScoreHeader* h, const StemPlace& from) {
  StaffPlace p;
  if (!WalkRowAt(h, from, &p) || p.TagAt(from.offset) != kTagStem) return {};
  const int voice = VoiceOf(p.At(from.offset));
  int barlines = 0, remembered = -1;
  for (int at = 0, previous = -1; at >= 0 && at < from.offset; previous = at, at = detail::NextOffset(p, at)) {
    const uint32_t tag = p.TagAt(at);
    if (tag == kTagStem && VoiceOf(p.At(at)) == voice) {
      remembered = at;
      barlines = 0;
    } else if (tag == kTagBarline && !(previous >= 0 && p.TagAt(previous) == kTagStaffBegin)) {
      ++barlines;
    }
  }
  // Two or more barlines mean that a whole measure lies between, or that the stem is past the
  // first measure with no earlier stem of its voice.
  if (barlines >= 2) return {};
  if (remembered >= 0) return IsSingleNote(p, remembered) ? Partner{kLinkSameSystem, HereAt(h, remembered)} : Partner{};
  if (barlines == 1) return {};
  // Only from the first measure of the staff: the last measure of the previous system.
  const int code = NeighbourSystemStaff(h, GetStaffNumber(h, kWalkRow), false);
  if (!code || !GetStaffPlace(h, kWalkRow, &p)) return {};
  // Counts the barlines after the last stem of the voice in the staff. Stem, barline, end gives 1
  // - 1 = 0 and is accepted; stem, barline, rest, barline, end gives 2 - 1 = 1 and is refused,
  // because the stem is then not in the last measure.
  int count = 0;
  remembered = -1;
  for (int at = 0, previous = -1; at >= 0; previous = at, at = detail::NextOffset(p, at)) {
    const uint32_t tag = p.TagAt(at);
    if (tag == kTagStem && VoiceOf(p.At(at)) == voice) {
      remembered = at;
      count = 0;
    } else if (tag == kTagBarline) {
      ++count;
    } else if (tag == kTagStaffEnd) {
      if (previous >= 0 && p.TagAt(previous) == kTagBarline) --count;
      break;
    }
  }
  if (remembered < 0 || count != 0) return {};
  return IsSingleNote(p, remembered) ? Partner{code, HereAt(h, remembered)} : Partner{};
}

// The link byte of the stem at `place`; -1 when it cannot be reached.
int LinkByteAt(ScoreHeader* h, const StemPlace& place) {
  // Goes to the place afresh each time, which leaves row 3 on the staff of place.
  StaffPlace p;
  if (!WalkRowAt(h, place, &p) || p.TagAt(place.offset) != kTagStem) return -1;
  return RecU8(p.At(place.offset), kStemLinkOffset);
}

// Does nothing when the place cannot be reached or no longer holds a stem, so a stale place cannot
// overwrite a record of another kind.
void SetLinkByteAt(ScoreHeader* h, const StemPlace& place, uint8_t value) {
  StaffPlace p;
  if (WalkRowAt(h, place, &p) && p.TagAt(place.offset) == kTagStem)
    SetRecU8(p.At(place.offset), kStemLinkOffset, value);
}

// Kind 1 is a forward link, 2 a backward one, 0 none. Two stems belong together when the earlier
// has kind 1 and the later kind 2.
int KindOfByte(int byte) { return byte == kStemLinkNext ? 1 : byte == kStemLinkPrevious ? 2 : 0; }

// The link point of a stem record: the end of its rectangle at the note head, on the side of
// its link.
Point LinkPointOf(const SymbolRecord* stem) {
  const Rect16 r = stem->m_rcBounds;
  const uint8_t link = RecU8(stem, kStemLinkOffset), flags = RecU8(stem, kStemFlagsOffset);
  // An unlinked stem has no side and gets x -1, so a caller that accepts such a stem must set x
  // itself, as DrawLink does.
  const int x = link == kStemLinkNext ? r.right : link == kStemLinkPrevious ? r.left : -1;
  // A stem flagged neither down nor up gets the middle of its rectangle: top 10 and bottom 31 give
  // 41 >> 1 = 20.
  const int y = (flags & kStemDown) ? r.top : (flags & kStemUp) ? r.bottom : (r.top + r.bottom) >> 1;
  return {x, y};
}

// The ends of the staff area of the row's staff in page x: its left and right.
std::pair<int, int> StaffAreaEnds(ScoreHeader* h, int row) {
  // Both ends are 0 when no page format applies or the row has no staff block; a missing staff
  // list merely counts as no indents.
  const PageFormat* format = GetPageFormat(h, row);
  const StaffList* list = GetStaffList(h, row);
  const StaffBlock* sb = h->m_aRow[row].m_pStaff;
  if (!format || !sb) return {0, 0};
  const int indentLeft = list ? list->m_nLeftIndent : 0, indentRight = list ? list->m_nRightIndent : 0;
  return {format->m_nMarginLeft + indentLeft + sb->m_nLayout1,
          format->m_nWidth - format->m_nMarginRight - indentRight - sb->m_nLayout2};
}

Point ToDevice(Point pt, const CStaffGeometry& g) {
  if (g.HasZoom()) {
    pt.x = g.m_pZoom->Scale(pt.x);
    // Adding half the divisor rounds to the nearest for positive y: y 10 with device height 3 and
    // logical height 4 gives (30 + 2) / 4 = 8. A logical height of 0 leaves y unscaled and avoids
    // dividing by zero.
    if (g.m_nLogHeight) pt.y = (pt.y * g.m_nDevHeight + g.m_nLogHeight / 2) / g.m_nLogHeight;
  }
  return {pt.x + g.m_nDevLeft, pt.y + g.m_nDevTop};
}

}  // namespace

// ---- the guard ------------------------------------------------------------------------------

CStemLinkScope::CStemLinkScope(CStemCursor& cursor) : m_pCursor(&cursor) {
  // Without a score or with a row out of range the scope stays not ready, and its destructor then
  // restores nothing.
  ScoreHeader* h = cursor.m_pContext ? cursor.m_pContext->GetScore() : nullptr;
  if (!h || cursor.m_nRow < 0 || cursor.m_nRow >= kCursorRows) return;
  if (cursor.m_nRow == kWalkRow) {
    SavePosition(h, kEditRow, &m_Saved);
    SavePosition(h, kWalkRow, &m_Cursor);
    m_nSavedRow = kEditRow;
    // The cursor must leave row 3 before a search, or the search would carry away the row the
    // cursor reads its record through. If the switch fails, row 0 is put back here, since
    // m_bRestore is still false.
    if (!cursor.SwitchRow(kEditRow)) {
      RestorePosition(h, kEditRow, &m_Saved);
      return;
    }
    m_bSwitched = true;
  } else {
    // The cursor's own row is left alone, and just row 3 is saved: the searches bring it to the
    // stem themselves from the StemPlace they are given.
    SavePosition(h, kWalkRow, &m_Saved);
    m_nSavedRow = kWalkRow;
  }
  m_bRestore = true;
  m_bReady = true;
}

CStemLinkScope::~CStemLinkScope() {
  if (!m_bRestore) return;
  ScoreHeader* h = m_pCursor->m_pContext->GetScore();
  if (m_bSwitched) {
    // Row 3 is put back before the cursor returns to it, so the cursor does not meet the staff
    // where a search stopped. Row 0 follows last, once the cursor no longer uses it.
    RestorePosition(h, kWalkRow, &m_Cursor);
    m_pCursor->m_nRow = kWalkRow;
  }
  RestorePosition(h, m_nSavedRow, &m_Saved);
}

// ---- CStemCursor's link operations --------------------------------------------------------------

namespace {

// Where the cursor's stem stands; part -1 when the cursor is on no stem.
StemPlace PlaceOf(ScoreHeader* h, const CStemCursor& c) {
  // Reads the cursor's own row, so inside a CStemLinkScope it gives the right indices for a cursor
  // that was switched to row 0 as well.
  if (!h || !c.GetRecordOf(kTagStem, kStemRecordBytes)) return {};
  return {GetPartIndex(h, c.m_nRow), GetPageIndex(h, c.m_nRow), GetSystemIndex(h, c.m_nRow), GetStaffIndex(h, c.m_nRow),
          c.m_nOffset};
}

}  // namespace

int CStemCursor::GetLinkKind() const {
  const SymbolRecord* r = GetRecordOf(kTagStem, kStemRecordBytes);
  return r ? KindOfByte(RecU8(r, kStemLinkOffset)) : 0;
}

int CStemCursor::FindNextPartner() {
  CStemLinkScope scope(*this);
  if (!scope.IsReady()) return 0;
  return SearchNext(Score(), PlaceOf(Score(), *this)).code;
}

int CStemCursor::FindPrevPartner() {
  CStemLinkScope scope(*this);
  if (!scope.IsReady()) return 0;
  return SearchPrev(Score(), PlaceOf(Score(), *this)).code;
}

// Clears this stem's byte even when no partner is found, so 0 is returned for a dangling link that
// was removed as well as for a stem without a link. The partner's byte is cleared just when it
// points back.
int CStemCursor::Unlink(bool update) {
  ScoreHeader* h = Score();
  SymbolRecord* r = GetRecordOf(kTagStem, kStemRecordBytes);
  if (!r) return 0;
  const uint8_t link = RecU8(r, kStemLinkOffset);
  if (link != kStemLinkNext && link != kStemLinkPrevious) return 0;
  int code = 0;
  {
    CStemLinkScope scope(*this);
    if (!scope.IsReady()) return 0;
    const StemPlace own = PlaceOf(h, *this);
    const Partner partner = link == kStemLinkNext ? SearchNext(h, own) : SearchPrev(h, own);
    code = partner.code;
    // The partner found by position may be linked to its other neighbour by now. Requiring the
    // opposite kind keeps that link intact.
    if (code && KindOfByte(LinkByteAt(h, partner.place)) == (link == kStemLinkNext ? 2 : 1))
      SetLinkByteAt(h, partner.place, 0);
  }
  // The record is fetched again because the scope has moved and restored rows since r was read.
  if ((r = GetRecordOf(kTagStem, kStemRecordBytes)) != nullptr) SetRecU8(r, kStemLinkOffset, 0);
  if (update) ScoreMidi().UpdateMidiAtCursor(h, m_nRow, -m_nOffset);
  return code;
}

// Links this stem forward to its partner, removing first the links that stand in the way. Each
// stem has one link byte, so it can take part in one link at a time. The result is the smallest
// code met; a 0 from any step skips the remaining steps.
int CStemCursor::Link() {
  ScoreHeader* h = Score();
  const SymbolRecord* r = GetRecordOf(kTagStem, kStemRecordBytes);
  if (!r || !IsSingleNoteStem()) return 0;
  Partner partner;
  {
    CStemLinkScope scope(*this);
    if (!scope.IsReady()) return 0;
    // The search runs before BeginUndo, so a stem without a partner returns 0 and opens no undo
    // bracket.
    partner = SearchNext(h, PlaceOf(h, *this));
  }
  if (!partner.code) return 0;
  m_pContext->BeginUndo(kLinkSameSystem);  // the stem's system and the next
  int result = partner.code;
  // A backward link must go before the byte can hold a forward one. Unlink returns 0 when it finds
  // no stem on the other side; the minimum then makes result 0 and no new link is written.
  if (GetLinkKind() == 2) result = std::min(result, Unlink(false));
  if (result) {
    CStemLinkScope scope(*this);
    if (scope.IsReady() && KindOfByte(LinkByteAt(h, partner.place)) == 1) {
      // The partner's own forward link goes first.
      StaffPlace p;
      if (WalkRowAt(h, partner.place, &p)) {
        // For stems A, B, C with B linked forward to C, linking A to B first clears C's backward
        // byte and then B's forward byte, so that C is not left pointing at a stem which no longer
        // links to it.
        const Partner further = SearchNext(h, partner.place);
        if (further.code && KindOfByte(LinkByteAt(h, further.place)) == 2) SetLinkByteAt(h, further.place, 0);
        SetLinkByteAt(h, partner.place, 0);
        result = std::min(result, further.code);
      }
    }
  }
  if (result) {
    CStemLinkScope scope(*this);
    // The partner's byte is written inside the scope and this stem's after it, when the cursor is
    // back on its own row.
    if (scope.IsReady()) SetLinkByteAt(h, partner.place, kStemLinkPrevious);
  }
  if (result) {
    SetRecU8(GetRecordOf(kTagStem, kStemRecordBytes), kStemLinkOffset, kStemLinkNext);
    ScoreMidi().UpdateMidiAtCursor(h, m_nRow, -m_nOffset);
  }
  // Runs on each path after BeginUndo, with result 0 too, so the bracket is closed.
  m_pContext->EndUndo(true);
  return result;
}

void CStemCursor::RepairLink() {
  ScoreHeader* h = Score();
  SymbolRecord* r = GetRecordOf(kTagStem, kStemRecordBytes);
  if (!r) return;
  const uint8_t link = RecU8(r, kStemLinkOffset);
  if (link != kStemLinkNext && link != kStemLinkPrevious) return;
  CStemLinkScope scope(*this);
  if (!scope.IsReady()) return;
  const StemPlace own = PlaceOf(h, *this);
  bool clearOwn = false;
  if (link == kStemLinkNext) {
    const Partner partner = SearchNext(h, own);
    if (!partner.code) {
      clearOwn = true;
    } else if (LinkByteAt(h, partner.place) != kStemLinkPrevious) {
      // The partner's byte is cleared whatever it held. With A linked to B and B linked to C,
      // repairing A clears both A and B. When C is repaired later, it finds B without a forward
      // link and clears its own byte, so a pass from left to right leaves no half links among the
      // three.
      SetLinkByteAt(h, partner.place, 0);
      clearOwn = true;
    }
  } else {
    const Partner partner = SearchPrev(h, own);
    // A backward link is checked from this side alone: if the earlier stem does not link forward,
    // just this stem's byte goes and the other stem stays as it is.
    clearOwn = !partner.code || KindOfByte(LinkByteAt(h, partner.place)) != 1;
  }
  // The scope is still open here, so the record is read through the row the cursor now uses, which
  // is row 0 if it was switched.
  if (clearOwn && (r = GetRecordOf(kTagStem, kStemRecordBytes)) != nullptr) SetRecU8(r, kStemLinkOffset, 0);
}

// Tells whether a stem stands where the link leads and how far away; it does not test whether that
// stem links back.
int CStemCursor::CheckLink() {
  const int kind = GetLinkKind();
  if (kind == 1) return FindNextPartner();
  if (kind == 2) return FindPrevPartner();
  return 0;
}

Point CStemCursor::GetLinkPoint() {
  const SymbolRecord* r = GetRecordOf(kTagStem, kStemRecordBytes);
  return r ? LinkPointOf(r) : Point{-1, -1};
}

Point CStemCursor::GetLinkPointDevice(const CStaffGeometry& geometry) { return ToDevice(GetLinkPoint(), geometry); }

Rect CStemCursor::GetLinkRect() {
  const Rect none{-1, -1, -1, -1};
  ScoreHeader* h = Score();
  const SymbolRecord* r = GetRecordOf(kTagStem, kStemRecordBytes);
  const int kind = GetLinkKind();
  if (!r || !kind) return none;
  const Point own = LinkPointOf(r);
  const int row = m_nRow;
  // The staff ends and the staff's left are taken before any search: if the cursor is on row 3,
  // that row is about to move to the partner's staff.
  const std::pair<int, int> ends = StaffAreaEnds(h, row);
  const int staffLeft = h->m_aRow[row].m_pStaff->m_rcStaff.left;
  CStemLinkScope scope(*this);
  if (!scope.IsReady()) return none;
  const StemPlace place = PlaceOf(h, *this);
  const Partner partner = kind == 1 ? SearchNext(h, place) : SearchPrev(h, place);
  StaffPlace p;
  // The rectangle needs a link recorded in both stems. DrawLink asks for less and draws to the
  // partner whatever its byte says.
  if (!partner.code || KindOfByte(LinkByteAt(h, partner.place)) != (kind == 1 ? 2 : 1) ||
      !WalkRowAt(h, partner.place, &p))
    return none;
  const Point other = LinkPointOf(p.At(partner.place.offset));
  Rect out;
  out.top = std::min(own.y, other.y);
  out.bottom = std::max(own.y, other.y);
  if (kind == 1) {
    out.left = own.x;
    // A partner in another system has an x that means nothing on this staff, so the rectangle runs
    // to the end of the staff area. That end is in page x; subtracting the staff's left brings it
    // to the stem's own coordinates, so page x 2000 with staff left 100 gives 1900.
    out.right = partner.code == kLinkSameSystem ? other.x : ends.second - staffLeft;
  } else {
    out.left = partner.code == kLinkSameSystem ? other.x : ends.first - staffLeft;
    out.right = own.x;
  }
  return out;
}

void CStemCursor::DrawLink(CDrawContext& dc, const CStaffGeometry& geometry, int dx, int dy) {
  ScoreHeader* h = Score();
  const SymbolRecord* r = GetRecordOf(kTagStem, kStemRecordBytes);
  const int kind = GetLinkKind();
  if (!r || !kind) return;
  const Point start = ToDevice(LinkPointOf(r), geometry);
  const std::pair<int, int> ends = StaffAreaEnds(h, m_nRow);
  CStemLinkScope scope(*this);
  if (!scope.IsReady()) return;
  const StemPlace place = PlaceOf(h, *this);
  const Partner partner = kind == 1 ? SearchNext(h, place) : SearchPrev(h, place);
  StaffPlace p;
  if (!partner.code || !WalkRowAt(h, partner.place, &p) || !IsSingleNote(p, partner.place.offset)) return;
  // The partner's point, on the side that faces this stem whatever its own byte says.
  Point end = LinkPointOf(p.At(partner.place.offset));
  const Rect16 b = p.At(partner.place.offset)->m_rcBounds;
  // LinkPointOf gives x -1 for an unlinked partner, or the far side for one linked the other way,
  // so x is set here: the left side for a forward link, the right side for a backward one.
  end.x = kind == 1 ? b.left : b.right;
  end = ToDevice(end, geometry);
  int endX = end.x + dx;
  if (partner.code != kLinkSameSystem) {
    const int x = kind == 1 ? ends.second : ends.first;
    // The staff end is already in page x, so it is scaled alone, without the device left that
    // ToDevice adds to points of a staff.
    endX = (geometry.HasZoom() ? geometry.m_pZoom->Scale(x) : x) + dx;
  }
  CPenSelector pen(dc, Qt::SolidLine, geometry.m_nDevUnit, dc.GetTextColor());
  dc.MoveTo(start.x + dx, start.y + dy);
  dc.LineTo(endX, end.y + dy);
}

// ---- the store-side entries -------------------------------------------------------------------

namespace {

// Runs f(stem offset) on every stem of the row's staff whose link byte is set.
template <typename F>
void ForEachLinkedStem(ScoreHeader* h, int row, F f) {
  StaffPlace p;
  if (!GetStaffPlace(h, row, &p)) return;
  for (int at = 0; at >= 0; at = detail::NextOffset(p, at)) {
    // The staff is looked up again on each pass, as f may have moved the row and put it back. The
    // walk goes on by offset, so f must not insert, remove or resize records.
    GetStaffPlace(h, row, &p);
    if (p.TagAt(at) != kTagStem) continue;
    const uint8_t link = RecU8(p.At(at), kStemLinkOffset);
    if (link == kStemLinkNext || link == kStemLinkPrevious) f(at);
  }
}

}  // namespace

void RepairStemLinks(CStoreContext& context, int row) {
  ForEachLinkedStem(context.GetScore(), row, [&](int at) { CStemCursor(&context, row, at).RepairLink(); });
}

int StoreUnlinkStem(CStoreContext& context, int row, int offset) {
  return CStemCursor(&context, row, offset).Unlink(false);
}

int RepairEdgeLinks(CStoreContext* context, int row) {
  ScoreHeader* h = context->GetScore();
  // Voice numbers are masked to six bits, 0 to 63, so 64 entries cover any value and the index
  // needs no range check.
  constexpr int kVoices = kVoiceBits + 1;
  int first[kVoices], last[kVoices];
  std::fill(std::begin(first), std::end(first), -1);
  std::fill(std::begin(last), std::end(last), -1);
  StaffPlace p;
  if (!GetStaffPlace(h, row, &p)) return 0;
  for (int at = 0; at >= 0; at = detail::NextOffset(p, at)) {
    if (p.TagAt(at) != kTagStem) continue;
    const int voice = RecU8(p.At(at), kStemVoiceOffset) & kVoiceBits;
    // A voice with one stem has the same offset in both arrays. Its single link byte matches one
    // kind at most, so at most one of the two repairs below acts on it.
    if (first[voice] < 0) first[voice] = at;
    last[voice] = at;
  }
  // Repairing clears link bytes only, so the offsets found stay valid.
  auto repair = [&](int at, int kind) {
    if (at < 0) return false;
    CStemCursor stem(context, row, at);
    if (stem.GetLinkKind() != kind) return false;
    stem.RepairLink();
    // After the repair the kind is read again: the same kind means that the link survived and
    // still reaches over the edge.
    return stem.GetLinkKind() == kind;
  };
  int remaining = 0;
  for (int v = 0; v < kVoices; ++v) {
    if (repair(first[v], 2)) remaining |= kEdgeLinkBackward;
    if (repair(last[v], 1)) remaining |= kEdgeLinkForward;
  }
  return remaining;
}

int StoreFindStemLinks(CStoreContext& context, int row) {
  ScoreHeader* h = context.GetScore();
  int least = 0;
  ForEachLinkedStem(h, row, [&](int at) {
    CStemCursor stem(&context, row, at);
    if (!stem.IsSingleNoteStem()) return;
    // Codes are compared as numbers and 0 is skipped, so a linked stem without a partner does not
    // hide the codes of the others.
    const int code = stem.CheckLink();
    if (code && (!least || code < least)) least = code;
  });
  return least;
}

void StoreRepairStemLinks(CStoreContext& score, int scope) {
  CStoreContext* context = &score;
  ScoreHeader* h = score.GetScore();
  StoreCursor* c = GetStoreCursor(h, kEditRow);
  const int depth = c->m_nDepth;
  const bool known = scope == kDepthPart || scope == kDepthPage || scope == kDepthSystem || scope == kDepthStaff;
  // Each scope value is the depth of the level it runs through, and half of it is the depth row 0
  // must already have: 256, the staves of a system, needs row 0 at depth 128 or deeper.
  if (!known || depth < scope / 2) return;
  StorePosition saved{};
  SavePosition(h, kEditRow, &saved);
  // Copied out because c is the live row, whose indices change as soon as the walk leaves the
  // current place.
  const int part = c->m_nPart, page = c->m_nPage, system = c->m_nSystem;
  // Every staff of the scope, with row 0.
  auto staves = [&] {
    for (int t = 0; t < GetStaffCount(h, kEditRow); ++t)
      if (GoToStaff(h, kEditRow, t)) RepairStemLinks(*context, kEditRow);
    LeaveStaff(h, kEditRow);
  };
  auto systems = [&] {
    for (int s = 0; s < GetSystemCount(h, kEditRow); ++s) {
      LeaveSystem(h, kEditRow);
      if (GoToSystem(h, kEditRow, s)) staves();
    }
    LeaveSystem(h, kEditRow);
  };
  auto pages = [&] {
    for (int g = 0; g < GetPageCount(h, kEditRow); ++g) {
      LeavePage(h, kEditRow);
      if (GoToPage(h, kEditRow, g)) systems();
    }
    LeavePage(h, kEditRow);
  };
  // The walk comes down again from the header to the saved part, page or system, so it starts from
  // the same state however deep row 0 stood.
  LeaveToHeader(h, kEditRow);
  if (scope == kDepthPart) {
    for (int p = 0; p < GetPartCount(h); ++p) {
      LeaveToHeader(h, kEditRow);
      if (GoToPart(h, kEditRow, p)) pages();
    }
  } else if (GoToPart(h, kEditRow, part)) {
    if (scope == kDepthPage) {
      pages();
    } else if (GoToPage(h, kEditRow, page)) {
      if (scope == kDepthSystem)
        systems();
      else if (GoToSystem(h, kEditRow, system))
        staves();
    }
  }
  LeaveToHeader(h, kEditRow);
  RestorePosition(h, kEditRow, &saved);
}

}  // namespace vuvoze
