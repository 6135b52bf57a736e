// System spacing: the horizontal remapping of a staff's records, the routines built on it and
// the vertical rescaling.

#include "store/system_spacing.h"
#include "store/store_context.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "store/chord_cursors.h"
#include "store/chord_insertion.h"
#include "store/record_positions.h"
#include "store/record_stream.h"
#include "store/score_editor_bridge.h"
#include "store/staff_signatures.h"
#include "store/store_internal.h"
#include "store/store_rows.h"
#include "store/symbol_kinds.h"

namespace vuvoze {

using detail::GetStaffPlace;
using detail::StaffPlace;

namespace {

constexpr double kLeastFactor = 0.001;  // a factor at or below this moves nothing
constexpr int kCurveFirstX = 22;        // control points: x at 22, 26, 30, 34; y two bytes after
constexpr int kCurvePoints = 4;
// Y of the fourth control point: 22 + 3 * 4 for its x, then two bytes on.
constexpr int kCurveLastY = 36;
constexpr int kNoteAccidentalOffset = 12;
constexpr int kNoteAccidentalXOffset = 16;
// Bit of the note's side byte that decides whether a tie's anchor is nudged one unit right (set)
// or left (clear).
constexpr uint8_t kNoteOtherSide = 0x80;

// How the horizontal walk treats a record. Kinds missing from GroupOf fall into Fixed, so a new
// symbol kind stays in place until it is listed there.
enum class Group { Point, Spanner, Continuation, Curve, ChordPart, Fixed };

// Trill, dynamic-line and rept ends count as Spanner because their own two edges are remapped. The
// other line ends store a distance from their begin record, so they need the line table and count
// as Continuation.
Group GroupOf(int kind) {
  switch (kind) {
    case SK_ARPEGGIO:
    case SK_BARLINE:
    case SK_CLEF:
    case SK_GRACE_COLUMN:
    case SK_KEY_SIG:
    case SK_STEM:
    case SK_TIME_SIG:
    case SK_CHORD_COLUMN:
    case SK_DYNAMIC:
    case SK_TEMPO_WORD:
    case SK_REPEAT_MARK:
    case SK_TEXT:
    case SK_GUITAR_CHORD:
    case SK_PEDAL_MARK:
    case SK_FINGERING:
    case SK_TEMPO_MARK:
      return Group::Point;
    case SK_BEAM:
    case SK_TUPLET:
    case SK_TRILL:
    case SK_TRILL_END:
    case SK_DYNAMIC_LINE:
    case SK_DYNAMIC_LINE_END:
    case SK_OTTAVA:
    case SK_REPT:
    case SK_REPT_END:
    case SK_PEDAL_LINE:
    case SK_SFZD:
    case SK_RITARDANDO:
    case SK_ACCELERANDO:
    case SK_CRESCENDO:
      return Group::Spanner;
    case SK_OTTAVA_END:
    case SK_PEDAL_LINE_END:
    case SK_SFZD_END:
    case SK_RITARDANDO_END:
    case SK_ACCELERANDO_END:
    case SK_CRESCENDO_END:
      return Group::Continuation;
    case SK_SLUR:
    case SK_SLUR_END:
    case SK_TIE:
    case SK_TIE_END:
      return Group::Curve;
    case SK_BEAM_CONT:
    case SK_NOTE:
    case SK_TUPLET_CONT:
      return Group::ChordPart;
    default:
      return Group::Fixed;
  }
}

// Line spanners whose "^" continuations are followed through the line table.
bool IsLineBegin(int kind) {
  return kind == SK_OTTAVA || kind == SK_PEDAL_LINE || kind == SK_SFZD || kind == SK_RITARDANDO ||
         kind == SK_ACCELERANDO || kind == SK_CRESCENDO;
}

int Trunc(double v) { return int(std::trunc(v)); }

// A line's begin as later continuations need it. Both lefts are kept: the old one turns a stored
// distance back into an old x, the new one turns the remapped x into a distance again.
struct LineEntry {
  uint16_t id;
  int newLeft;
  int oldLeft;
};

// A tie's begin, remembered until its end is reached. It holds an offset instead of a pointer, so
// the entry does not depend on where the records lie in memory. The anchor is taken while the slot
// still names the begin's stem and note.
struct TieEntry {
  uint16_t id;
  int offset;
  Point anchor;
};

// The walk's view of a remapping: factors and the zone rules.
struct Remap {
  // Left and right factor. Uniform mode uses only the right one and leaves the left at 0, which
  // the walk reads as "do not move".
  double lf = 0, rf = 0;
  // The part of the gap that the left zone gives up. It is also the furthest that kept records are
  // moved left after the walk.
  int s = 0;
  // Borrowed from the caller of Factors, so the arguments must outlive this object.
  const RespaceArgs* a = nullptr;

  int LeftMap(int x) const { return Trunc(x * lf); }
  // Measured back from the right end, so x = p1 lands on q1 exactly whatever the factor is, and
  // truncation errors show up on the left instead.
  int RightMap(int x) const { return a->q1 - Trunc((a->p1 - x) * rf); }
  // With no zone (-1), every x from 0 upwards takes the right map.
  int Edge(int x) const { return x < a->zone ? LeftMap(x) : RightMap(x); }
};

// The factors of a remapping; false when the intervals are degenerate.
bool Factors(const RespaceArgs& a, Remap* r) {
  // m is the whole gap to open: the overlap plus one staff space on each side.
  const int w0 = a.p1 - a.p0, w1 = a.q1 - a.q0, m = a.overlap + 2 * a.space;
  r->a = &a;
  if (a.left == -1) {
    if (a.p1 == 0) return false;
    r->lf = 0;
    r->s = 0;
    r->rf = w0 ? double(w1) / w0 : 0;
    return true;
  }
  if (w0 == 0 || a.left == 0) return false;
  // The left zone covers the whole old interval, so nothing is left over for the right and the
  // left content gives up the full gap alone.
  if (a.left >= w0) {
    r->s = a.overlap > 0 ? a.overlap : 0;
    r->lf = double(a.left - m) / a.left;
    r->rf = 0;
    return true;
  }
  // Shares the gap between the two zones roughly by their widths. With w0 = 192, left = 64,
  // overlap = 8 and space = 4, m is 16 and s = (8 + 64) * 16 / 192 = 6. The left zone shrinks from
  // 64 to 58 and the right one from 128 to 118, so x = 64 maps to 58 from the left and to 74 from
  // the right: a gap of 16.
  r->s = Trunc(double((m + 1) / 2 + a.left) * m / w0);
  r->lf = double(a.left - r->s) / a.left;
  r->rf = double(w0 - (m - r->s) - a.left) / (w0 - a.left);
  return true;
}

// The offset test keeps a negative offset from matching the -1 that fills unused entries.
bool IsKept(const RespaceArgs& a, int offset) {
  return std::find(std::begin(a.keep), std::end(a.keep), offset) != std::end(a.keep) && offset >= 0;
}

// Returns the first entry with the id, or null when the begin was not recorded. The pointer goes
// stale at the next push_back to the table.
const LineEntry* FindLine(const std::vector<LineEntry>& lines, uint16_t id) {
  for (const LineEntry& e : lines)
    if (e.id == id) return &e;
  return nullptr;
}

// Same contract as FindLine. In both walks a lookup happens only at a tie's end and an insertion
// only at a tie's begin, so no found pointer is held across an insertion.
const TieEntry* FindTie(const std::vector<TieEntry>& ties, uint16_t id) {
  for (const TieEntry& e : ties)
    if (e.id == id) return &e;
  return nullptr;
}

// The part of a point symbol's move that the walk decides (see RespaceRecords).
struct PointMove {
  bool flag = false;  // the previous item's shift is to be taken by a following signature
  int shift = 0;
};

void MoveRect(SymbolRecord* r, int dx) { r->m_rcBounds.Offset(dx, 0); }

// The curve ends at the top of its box, so its body hangs below its ends. ShapeTie needs this to
// keep the tie on the same side, so it is read from the old shape before the tie is redrawn.
int TieBelowFlag(const SymbolRecord* r) { return RecI16(r, kCurveLastY) == r->m_rcBounds.top; }

}  // namespace

// A curve lying wholly in one zone is mapped with that zone's factor throughout, including control
// points that reach over the boundary, so its shape stays consistent. A curve across the boundary
// has each control point mapped by the zone it lies in.
void RescaleCurveX(SymbolRecord* curve, int p0, int p1, int zone, int q1, double lf, double rf) {
  if (!curve) return;
  auto left = [&](int x) { return Trunc(x * lf); };
  auto right = [&](int x) { return q1 - Trunc((p1 - x) * rf); };
  Rect16& box = curve->m_rcBounds;
  // Both tests are taken before any edge changes, because the branches below overwrite the box
  // they look at.
  const bool bothLeft = box.left < zone && box.right < zone;
  const bool bothRight = box.left >= zone && box.right >= zone;
  // With `separately` set, `map` is ignored and each point picks its own side. A point whose
  // factor is too small keeps its x.
  auto controls = [&](auto map, bool separately) {
    for (int i = 0; i < kCurvePoints; ++i) {
      const int at = kCurveFirstX + 4 * i;
      const int x = RecI16(curve, at);
      if (!separately) {
        SetRecI16(curve, at, int16_t(map(x)));
      } else if (x < zone ? lf > kLeastFactor : rf > kLeastFactor) {
        SetRecI16(curve, at, int16_t(x < zone ? left(x) : right(x)));
      }
    }
  };
  if (bothLeft && lf > kLeastFactor) {
    // An edge outside the old interval stays put: the left one when it lies before p0, the right
    // one when it lies past p1.
    if (box.left >= p0) box.left = int16_t(left(box.left));
    if (box.right <= p1) box.right = int16_t(left(box.right));
    controls(left, false);
  } else if (bothRight && rf > kLeastFactor) {
    if (box.left >= p0) box.left = int16_t(right(box.left));
    if (box.right <= p1) box.right = int16_t(right(box.right));
    controls(right, false);
  } else {
    if (box.left >= p0 && lf > kLeastFactor) box.left = int16_t(left(box.left));
    if (box.right <= p1 && rf > kLeastFactor) box.right = int16_t(right(box.right));
    controls(left, true);
  }
}

// Reads the stem and note offsets of row 0's slot, so the result depends on how far a walk has
// come. Both walks below store these offsets as they pass stems and notes. Without a staff place
// it returns a default Point.
Point GetTieAnchor(ScoreHeader* h) {
  StaffPlace p;
  if (!GetStaffPlace(h, kEditRow, &p)) return {};
  const Rect16 staff = p.staff->m_rcStaff;
  const int stem = p.slot->m_nStem, note = p.slot->m_nNote;
  int x = staff.left;
  if (p.TagAt(stem) == kTagStem) {
    const SymbolRecord* s = p.At(stem);
    x += GetAnchorX(s);
    // An upward stem shifts the anchor right by about a quarter of the staff height: 8 for a
    // height of 32.
    if (RecU8(s, kStemFlagsOffset) & kStemUp) x += (staff.Height() + 2) / 4;
  }
  int position = kPositionBottomLine;
  if (p.TagAt(note) == kTagNote) {
    x += (RecU8(p.At(note), kNoteSideOffset) & kNoteOtherSide) ? 1 : -1;
    position = RecU8(p.At(note), kNotePositionOffset);
  }
  // Eight positions span the staff height, counted up from the bottom line. For a height of 32, a
  // note four positions up gives (32 * 4) >> 3 = 16, so y lies 16 above the staff's bottom.
  return {x, staff.bottom - ((staff.Height() * (position - kPositionBottomLine)) >> 3)};
}

// Walks the records one by one in stored order, nested chord parts included. The order matters:
// signatures take the shift of what precedes them, continuations need their line's begin, and a
// tie's end needs its begin and the latest stem and note.
void RespaceRecords(CStoreContext& context, const RespaceArgs& a) {
  ScoreHeader* h = context.GetScore();
  StaffPlace p;
  if (!GetStaffPlace(h, kEditRow, &p)) return;
  Remap map;
  if (!Factors(a, &map)) return;
  const int width = p.staff->m_rcStaff.Width();
  // Starting at the staff width marks "no kept record met", which the step after the loop tests
  // for.
  int least = width;  // m: how far the kept records move left afterwards
  std::vector<LineEntry> lines;
  std::vector<TieEntry> ties;
  PointMove flag;
  for (int at = 0; at <= p.staff->m_nLastRecord && at + kKindEntryBytes <= p.staff->m_nUsed;) {
    SymbolRecord* r = p.At(at);
    const int length = r->m_nLength;
    // A zero length would keep the walk on this record forever.
    if (length == 0) break;
    const int kind = GetKindOfTag(r);
    const Group group = GroupOf(kind);
    const bool rect = KindHasRect(kind);
    // Records that end before the old interval are left alone. Chord parts go on to the switch
    // because the note offset has to reach the slot.
    if (group != Group::ChordPart && rect && r->m_rcBounds.right < a.p0) {
      at += length;
      continue;
    }
    if (group != Group::ChordPart && rect && IsKept(a, at)) {
      // The smallest left edge limits the later move, so no kept record ends up left of 0. With s
      // = 6 and a kept barline at 4, all kept records move by 4.
      least = std::min({least, map.s, int(r->m_rcBounds.left)});
      at += length;
      continue;
    }
    switch (group) {
      case Group::Point: {
        // The staff's own clef stays, and the flag with shift 0 makes the signatures right behind
        // it stay as well.
        if (kind == SK_CLEF && !(RecU8(r, kClefTypeOffset) & kClefNotLeading)) {
          flag = {true, 0};
          break;
        }
        // Stored before any of the exits below, so that GetTieAnchor finds this stem even when it
        // does not move.
        if (kind == SK_STEM) p.slot->m_nStem = int16_t(at);
        if (kind == SK_BARLINE && r->m_rcBounds.left < 0) break;
        // A barline at or past the old end is carried by the interval's growth and not scaled.
        // With a zone set it stays where it is.
        if (kind == SK_BARLINE && r->m_rcBounds.right >= a.p1) {
          if (a.zone == -1) {
            MoveRect(r, a.q1 - a.p1);
            flag = {true, a.q1 - a.p1};
          }
          break;
        }
        const bool signature = kind == SK_KEY_SIG || kind == SK_TIME_SIG;
        // Past the old end only a signature that continues a run still moves, so that it follows
        // its barline.
        if (r->m_rcBounds.right >= a.p1 && !(signature && flag.flag)) break;
        const int x = GetAnchorX(r);
        // With a kept record in the first entry, the side is decided by stored order and not by x.
        // Symbols that overlap the kept one are then still sorted correctly: records before it are
        // left, records after it right.
        const bool leftZone = a.keep[0] == -1 ? x < a.zone : at < a.keep[0];
        int dx = 0;
        if (leftZone) {
          dx = map.lf >= kLeastFactor ? Trunc(x * map.lf) - x : 0;
        } else if (a.p1 == a.q1) {
          // With a fixed right end the shift fades to 0 towards p1: for p1 = 192 and a factor of
          // 118/128, x = 64 moves by 128 * 10/128 = 10. Otherwise x scales from 0: with a factor
          // of 1.25, x = 80 moves by 20.
          dx = Trunc((a.p1 - x) * (1.0 - map.rf));
        } else {
          dx = Trunc(x * (map.rf - 1.0));
        }
        // Keeps the anchor within 0 and q1. A signature in a run discards this result for the
        // shift of the run.
        if (x + dx > a.q1) dx = a.q1 - x;
        if (x + dx < 0) dx = -x;
        if (signature) {
          if (flag.flag)
            dx = flag.shift;
          else
            flag = {true, dx};
        } else if (kind == SK_BARLINE) {
          flag = {true, dx};
        } else {
          flag = {};
        }
        // Limits a move to the right so that the symbol's right edge does not pass the staff
        // width. Moves to the left are unaffected.
        dx = std::min(dx, std::max(0, width - r->m_rcBounds.right));
        MoveRect(r, dx);
        break;
      }
      case Group::Spanner: {
        flag = {};
        const int oldLeft = r->m_rcBounds.left;
        int newLeft = oldLeft;
        // A spanner reaching the old end keeps both edges, but is still entered in the table below
        // with equal lefts, so its continuations can be resolved.
        if (r->m_rcBounds.right < a.p1) {
          if (oldLeft >= a.p0) newLeft = map.Edge(oldLeft);
          r->m_rcBounds.right = int16_t(map.Edge(r->m_rcBounds.right));
          r->m_rcBounds.left = int16_t(newLeft);
        }
        if (IsLineBegin(kind)) lines.push_back({RecU16(r, kGroupIdOffset), newLeft, oldLeft});
        break;
      }
      case Group::Continuation: {
        const LineEntry* line = FindLine(lines, RecU16(r, kCaretGroupIdOffset));
        if (!line) break;
        // The stored distance becomes an old x, is remapped and becomes a distance from the new
        // left. With a factor of 1.25 from 160 to 200, a begin at 40 moves to 50. A distance of 40
        // means x = 80, which maps to 100, so 50 is stored.
        const int x = line->oldLeft + RecI16(r, kCaretDistanceOffset);
        if (x >= a.p1) break;
        const int moved = x < a.p0 ? x : x < a.zone ? map.LeftMap(x) : map.RightMap(x);
        SetRecI16(r, kCaretDistanceOffset, int16_t(moved - line->newLeft));
        break;
      }
      case Group::Curve: {
        flag = {};
        const uint16_t id = RecU16(r, kGroupIdOffset);
        const TieEntry* begin = kind == SK_TIE_END ? FindTie(ties, id) : nullptr;
        // The begin is also rescaled below like any other curve. Its final shape comes when its
        // end is met and both anchors are known.
        if (kind == SK_TIE) ties.push_back({id, at, GetTieAnchor(h)});
        if (begin) {
          context.Editor().ShapeTie(context, begin->offset, at, begin->anchor, GetTieAnchor(h), TieBelowFlag(r) != 0);
          // Fetched again after the editor call, so the rest of the walk does not rely on a place
          // taken before it. The record pointer r is not used after this point; the step uses the
          // saved length.
          GetStaffPlace(h, kEditRow, &p);
        } else {
          RescaleCurveX(r, a.p0, a.p1, a.zone, a.q1, map.lf, map.rf);
        }
        break;
      }
      case Group::ChordPart:
        flag = {};
        // The note does not move by itself, but a following tie takes its anchor from it.
        if (kind == SK_NOTE) p.slot->m_nNote = int16_t(at);
        break;
      case Group::Fixed:
        break;
    }
    at += length;
  }
  // Done last because the walk compares positions with the old coordinates of the kept records.
  // The same amount for all of them preserves the distances between them.
  if (a.moveKept && least < width)
    for (int offset : a.keep)
      if (offset >= 0 && offset <= p.staff->m_nLastRecord) MoveRect(p.At(offset), -least);
}

// The staff must already have its new width. With a width of 200 and a growth of 40, the old
// interval is 0 to 160 and the factor 1.25, so x = 80 goes to 100.
void RespaceStaff(CStoreContext& context, int growth) {
  ScoreHeader* h = context.GetScore();
  StaffPlace p;
  if (!GetStaffPlace(h, kEditRow, &p)) return;
  // The walk moves the slot's stem and note offsets, so the current record is remembered here and
  // sought again at the end.
  const int current = p.slot->m_nCurrent;
  const int w = p.staff->m_rcStaff.Width();
  RespaceArgs a;
  a.p1 = w - growth;
  a.q1 = w;
  a.space = (w + 2) / 4;
  a.moveKept = true;
  RespaceRecords(context, a);
  SeekRecord(h, kEditRow, current);
}

namespace {

// The kinds that count as neighbours when room is measured. Texts, dynamics and lines are passed
// over.
bool IsMeasureItem(int kind) {
  return kind == SK_CHORD_COLUMN || kind == SK_CLEF || kind == SK_KEY_SIG || kind == SK_TIME_SIG ||
         kind == SK_BARLINE || kind == SK_STAFF_END;
}

// The first top-level record after `from` whose kind passes `want`; -1 at the staff's end.
template <typename F>
int NextTopOf(const StaffPlace& p, int from, F want) {
  // The record at `from` is not tested itself, so passing a found offset back in continues the
  // search.
  for (int at = from + GetTopRecordLength(p.At(from), p.End()); at <= p.staff->m_nLastRecord;) {
    const SymbolRecord* r = p.At(at);
    if (want(GetKindOfTag(r))) return at;
    const int length = GetTopRecordLength(r, p.End());
    if (length <= 0) break;
    at += length;
  }
  return -1;
}

// The top-level record before the one at `at`; -1 for the first record.
int PreviousTopOf(const StaffPlace& p, int at) {
  int previous = -1;
  for (int off = 0; off >= 0 && off < at && off <= p.staff->m_nLastRecord;) {
    previous = off;
    const int length = GetTopRecordLength(p.At(off), p.End());
    if (length <= 0) break;
    off += length;
  }
  return previous;
}

}  // namespace

// Works in two steps: the clef is first moved right, away from its predecessor, then the symbols
// up to the next barline are squeezed if the clef reaches them.
void MakeRoomAfterClef(CStoreContext& context) {
  ScoreHeader* h = context.GetScore();
  StaffPlace p;
  if (!GetStaffPlace(h, kEditRow, &p)) return;
  const int clef = p.slot->m_nCurrent;
  if (GetKindOfTag(p.At(clef)) != SK_CLEF) return;
  const int q = p.staff->m_rcStaff.Height() / 4;
  // The symbol before the clef.
  const int before = PreviousTopOf(p, clef);
  Rect16& box = p.At(clef)->m_rcBounds;
  const int beforeKind = before >= 0 ? GetKindOfTag(p.At(before)) : -1;
  const bool blocks = beforeKind == SK_BARLINE || beforeKind == SK_CLEF || beforeKind == SK_GRACE_COLUMN ||
                      beforeKind == SK_KEY_SIG || beforeKind == SK_STEM || beforeKind == SK_TIME_SIG ||
                      beforeKind == SK_CHORD_COLUMN;
  if (blocks && p.At(before)->m_rcBounds.right > box.left) {
    const int previousRight = p.At(before)->m_rcBounds.right;
    // Aims for one staff space after the predecessor. If that would run into the next symbol, the
    // clef is centred between its neighbours instead. With the predecessor ending at 50, a clef
    // from 46 to 58 and q = 8, r is 12. A next symbol at 66 is in the way of 70, so r becomes 58 -
    // 52 = 6 and the clef lies at 52 to 64, 2 from each side.
    int r = previousRight - box.left + q;
    const int next = NextTopOf(p, clef, IsMeasureItem);
    if (next >= 0 && p.At(next)->m_rcBounds.left < box.right + r)
      r = (previousRight + p.At(next)->m_rcBounds.left) / 2 - (box.left + box.right) / 2;
    if (r > 0) box.Offset(r, 0);
  }
  // Compress what follows up to the next barline.
  const int next = NextTopOf(p, clef, IsMeasureItem);
  // `box` refers to the record itself, so this sees the clef's position after the move above.
  if (next >= 0 && box.right >= p.At(next)->m_rcBounds.left) {
    const int barline =
        GetKindOfTag(p.At(next)) == SK_BARLINE ? next : NextTopOf(p, clef, [](int kind) { return kind == SK_BARLINE; });
    // Without a later barline there is no fixed right end to squeeze against, and the symbols stay
    // as they are.
    if (barline >= 0) {
      RespaceArgs a;
      // Keeps the clef in place and makes stored order decide that the symbols after it are
      // squeezed.
      a.keep[0] = clef;
      a.p0 = p.At(next)->m_rcBounds.left;
      a.p1 = a.q1 = p.At(barline)->m_rcBounds.left;
      // For a clef ending at 66 with q = 8, a next symbol at 64 and a barline at 192, the interval
      // 64 to 192 becomes 74 to 192. The factor is 118/128, so x = 64 lands on 74 while the
      // barline stays.
      a.q0 = box.right + q;
      a.space = q;
      RespaceRecords(context, a);
    }
  }
  SeekRecord(h, kEditRow, clef);
}

// Relies on the caller having made the signature to be tested the current record of each staff.
// The staff that is current on entry supplies the common left zone width, and it is current again
// on return.
bool AlignStaffStarts(CStoreContext& context) {
  ScoreHeader* h = context.GetScore();
  StoreCursor* c = GetStoreCursor(h, kEditRow);
  if (!c || c->m_nDepth < kDepthStaff) return false;
  const int home = c->m_nStaff;
  const int staves = GetStaffCount(h, kEditRow);
  if (staves <= 0) return false;
  // One average staff space serves all staves, so staves of different heights still open the same
  // gap.
  int spaces = 0;
  for (int t = 0; t < staves; ++t)
    if (GoToStaff(h, kEditRow, t)) spaces += (c->m_pStaff->m_rcStaff.Height() + 2) / 4;
  const int s = spaces / staves;
  GoToStaff(h, kEditRow, home);
  StaffPlace p;
  GetStaffPlace(h, kEditRow, &p);
  // Left edge of the home staff's current record. All staves use it as the width of their left
  // zone, which keeps the system's remappings alike.
  const int zoneLeft = p.At(p.slot->m_nCurrent)->m_rcBounds.left;
  const int h0 = p.staff->m_rcStaff.Height();
  // The overlap of a staff's signature with what follows it.
  int overlap = 0;
  for (int t = 0; t < staves; ++t) {
    if (!GoToStaff(h, kEditRow, t) || !GetStaffPlace(h, kEditRow, &p)) continue;
    const int current = p.slot->m_nCurrent;
    const int kind = GetKindOfTag(p.At(current));
    if (kind != SK_KEY_SIG && kind != SK_TIME_SIG) continue;
    // The end record counts as lying one home staff height past the right edge, so a signature
    // near the end of a staff is not taken to collide with it.
    auto leftOf = [&](int at) {
      return GetKindOfTag(p.At(at)) == SK_STAFF_END ? p.staff->m_rcStaff.Width() + h0 : p.At(at)->m_rcBounds.left;
    };
    auto test = [&](int signature, int next) {
      const Rect16 sig = p.At(signature)->m_rcBounds;
      // Coming within one space is enough to count, and then the signature's full width is taken.
      // With a signature at 40 to 52, s = 5 and the next symbol at 55, 55 <= 57 holds and the
      // overlap is 12. The largest over the staves is used.
      if (next >= 0 && leftOf(next) <= sig.right + s) overlap = std::max(overlap, sig.right - sig.left);
    };
    const int next = NextTopOf(p, current, IsMeasureItem);
    // A time signature after the key signature belongs to the same preamble, which the
    // alignment set close on purpose: what follows the time signature is tested instead.
    if (kind == SK_KEY_SIG && next >= 0 && GetKindOfTag(p.At(next)) == SK_TIME_SIG)
      test(next, NextTopOf(p, next, [](int k) {
             return k == SK_CHORD_COLUMN || k == SK_CLEF || k == SK_BARLINE || k == SK_STAFF_END;
           }));
    else
      test(current, next);
  }
  // Decided over all staves before any is changed: either every staff reached is remapped with the
  // same overlap or none is.
  if (overlap <= 0) {
    GoToStaff(h, kEditRow, home);
    return false;
  }
  for (int t = 0; t < staves; ++t) {
    if (!GoToStaff(h, kEditRow, t) || !GetStaffPlace(h, kEditRow, &p)) continue;
    const int current = p.slot->m_nCurrent;
    int barline = -1, key = -1, time = -1;
    // The signatures up to the current one (itself included) stay where they are.
    for (int at = 0; at >= 0 && at <= current && at <= p.staff->m_nLastRecord;) {
      const SymbolRecord* r = p.At(at);
      switch (GetKindOfTag(r)) {
        case SK_BARLINE:
          if (r->m_rcBounds.left >= 0) barline = at;
          // A new measure begins here, so signatures found before this barline are no longer kept.
          key = time = -1;
          break;
        case SK_KEY_SIG:
          key = at;
          break;
        case SK_TIME_SIG:
          // A time signature over the key signature it follows belongs with it.
          if (!(key >= 0 && Rect16OverlapsX(p.At(key)->m_rcBounds, r->m_rcBounds))) time = at;
          break;
        default:
          break;
      }
      const int length = GetTopRecordLength(r, p.End());
      if (length <= 0) break;
      at += length;
    }
    const int width = p.staff->m_rcStaff.Width();
    // The zone starts at the leftmost kept record. A staff with none of the three has its zone at
    // the full width, so its content counts as left.
    int zone = width;
    for (int at : {barline, key, time})
      if (at >= 0) zone = std::min<int>(zone, p.At(at)->m_rcBounds.left);
    RespaceArgs a;
    a.keep[0] = barline;
    a.keep[1] = key;
    a.keep[2] = time;
    a.p1 = a.q1 = width;
    a.zone = zone;
    a.left = zoneLeft;
    a.overlap = overlap;
    a.space = s;
    a.moveKept = true;
    RespaceRecords(context, a);
    // Puts the current record back, because callers and the next round read it.
    SeekRecord(h, kEditRow, current);
  }
  GoToStaff(h, kEditRow, home);
  return true;
}

// Handles the system one measure at a time, across all staves in step. For each measure it lines
// the signatures up, makes them current on their staves and lets AlignStaffStarts open the room
// behind them.
void AlignSystemMeasures(CStoreContext& context) {
  ScoreHeader* h = context.GetScore();
  StoreCursor* c = GetStoreCursor(h, kEditRow);
  if (!c || c->m_nDepth < kDepthStaff) return;
  const int home = c->m_nStaff;
  // Seeking the signatures changes the slots of all staves, so the whole array is copied and not
  // only the home slot.
  StaffCursorSlot saved[kMaxStaves];
  std::memcpy(saved, c->m_aSlot, sizeof saved);
  const int staves = GetStaffCount(h, kEditRow);
  for (int pass = 0; pass < 2; ++pass) {
    bool moved = false;
    std::vector<int> start(size_t(staves), 0);
    for (bool more = true; more;) {
      // The collecting loop advances `start` to the next measure, but a staff without signatures
      // needs the old value to choose its current record.
      const std::vector<int> from = start;  // where this measure starts on each staff
      std::vector<int> key(size_t(staves), -1), time(size_t(staves), -1);
      bool anyKey = false, anyTime = false;
      for (int t = 0; t < staves; ++t) {
        StaffPlace p;
        if (!GoToStaff(h, kEditRow, t) || !GetStaffPlace(h, kEditRow, &p)) {
          more = false;
          continue;
        }
        int at = start[size_t(t)];
        if (GetKindOfTag(p.At(at)) == SK_STAFF_END) {
          more = false;
          continue;
        }
        for (at = NextTopOf(p, at, [](int) { return true; }); at >= 0;
             at = NextTopOf(p, at, [](int) { return true; })) {
          const int kind = GetKindOfTag(p.At(at));
          // If a measure holds several signatures of a kind, the last one is used.
          if (kind == SK_KEY_SIG) key[size_t(t)] = at, anyKey = true;
          if (kind == SK_TIME_SIG) time[size_t(t)] = at, anyTime = true;
          if (kind == SK_BARLINE || kind == SK_STAFF_END) break;
        }
        // The records ran out before a barline or end record. The measure collected so far is
        // still aligned; only the loop over measures stops.
        if (at < 0) {
          more = false;
          at = p.staff->m_nLastRecord;
        }
        start[size_t(t)] = at;
      }
      if (!anyKey && !anyTime) continue;
      // Common x of the key and of the time signatures of the measure.
      int keyX = INT32_MIN, keyWidth = 0, timeX = INT32_MIN, heights = 0;
      for (int t = 0; t < staves; ++t) {
        StaffPlace p;
        if (!GoToStaff(h, kEditRow, t) || !GetStaffPlace(h, kEditRow, &p)) continue;
        heights += p.staff->m_rcStaff.Height();
        if (key[size_t(t)] >= 0) {
          const Rect16 r = p.At(key[size_t(t)])->m_rcBounds;
          // The rightmost key sets the common x, so aligning moves keys only to the right.
          keyX = std::max<int>(keyX, r.left);
          keyWidth = std::max<int>(keyWidth, r.Width());
        }
        if (time[size_t(t)] >= 0) timeX = std::max<int>(timeX, p.At(time[size_t(t)])->m_rcBounds.left);
      }
      // As soon as one staff has a key, the time signatures are placed behind the widest key,
      // whatever x they had. With two staves of height 32, the gap is 64 / 12 = 5, so a key x of
      // 40 and a width of 12 give 57.
      if (anyKey) timeX = heights / (4 * (staves + 1)) + keyX + keyWidth;
      for (int t = 0; t < staves; ++t) {
        StaffPlace p;
        if (!GoToStaff(h, kEditRow, t) || !GetStaffPlace(h, kEditRow, &p)) continue;
        if (key[size_t(t)] >= 0) MoveRect(p.At(key[size_t(t)]), keyX - p.At(key[size_t(t)])->m_rcBounds.left);
        if (time[size_t(t)] >= 0) MoveRect(p.At(time[size_t(t)]), timeX - p.At(time[size_t(t)])->m_rcBounds.left);
        // The key comes before the time signature because AlignStaffStarts looks past a key to a
        // time signature that follows it.
        const int current = key[size_t(t)] >= 0    ? key[size_t(t)]
                            : time[size_t(t)] >= 0 ? time[size_t(t)]
                                                   : from[size_t(t)];
        SeekRecord(h, kEditRow, current);
      }
      GoToStaff(h, kEditRow, home);
      // The call stands before `|| moved` so that it runs for every measure. The other way round,
      // it would be skipped once a measure had moved.
      moved = AlignStaffStarts(context) || moved;
    }
    // The second pass is only needed when room was opened, since that shifts signatures already
    // lined up on other x values.
    if (!moved) break;
  }
  GoToStaff(h, kEditRow, home);
  // Done after returning to the home staff, so the saved offsets are the last ones written. The
  // current record is then set once more from the restored slot.
  std::memcpy(c->m_aSlot, saved, sizeof saved);
  StaffPlace p;
  if (GetStaffPlace(h, kEditRow, &p)) p.SetCurrent(p.slot->m_nCurrent);
}

// Y values scale from the staff's top edge at 0. Where a width scales, the left edge stays and the
// right one moves. Kinds not listed are unchanged.
void ScaleRecordToHeight(const StaffBlock* block, SymbolRecord* r, const SymbolRecord* column, double f) {
  if (!block || !r) return;
  Rect16& box = r->m_rcBounds;
  auto scaleY = [&] {
    box.top = int16_t(Trunc(box.top * f));
    box.bottom = int16_t(Trunc(box.bottom * f));
  };
  auto scaleWidth = [&] { box.right = int16_t(box.right + Trunc((box.right - box.left) * (f - 1.0))); };
  switch (GetKindOfTag(r)) {
    case SK_BARLINE: {
      scaleY();
      const int anchor = r->m_nAnchorOffset;
      // Moves the left edge so that the anchor keeps its x. For f = 1.5, a barline at 100 with an
      // anchor offset of 4 gets a left edge of 98 and an offset of 6: the anchor remains at 104.
      box.left = int16_t(box.left + Trunc(anchor * (1.0 - f)));
      box.right = int16_t(Trunc((box.right - box.left - anchor) * f) + box.left + anchor);
      r->m_nAnchorOffset = int8_t(Trunc(anchor * f));
      // The anchor, not the box, is held within the staff, so a barline at the edge may stick out
      // by part of its width.
      const int x = box.left + r->m_nAnchorOffset, width = block->m_rcStaff.Width();
      if (x < 0) box.Offset(-x, 0);
      if (x > width) box.Offset(width - x, 0);
      break;
    }
    case SK_BEAM:
    case SK_TUPLET:
    case SK_TRILL:
    case SK_TRILL_END:
    case SK_DYNAMIC_LINE:
    case SK_DYNAMIC_LINE_END:
    case SK_REPT:
    case SK_REPT_END:
      scaleY();
      break;
    case SK_GRACE_COLUMN:
    case SK_CHORD_COLUMN:
    case SK_CLEF:
    case SK_KEY_SIG:
    case SK_TIME_SIG:
    case SK_DYNAMIC:
    case SK_TEMPO_WORD:
    case SK_REPEAT_MARK:
      scaleY();
      scaleWidth();
      break;
    case SK_STEM:
      if (!column) break;
      scaleY();
      scaleWidth();
      // The stem's distance from its column grows with f: 4 becomes 6 at f = 1.5. The column's
      // left edge does not change in scaling, so it serves as the fixed reference.
      if (box.left != column->m_rcBounds.left) box.Offset(Trunc((box.left - column->m_rcBounds.left) * (f - 1.0)), 0);
      // The column must already be scaled, since its right edge is the limit. RescaleStaffHeight
      // ensures this, as it meets the column before its stem.
      if (box.right > column->m_rcBounds.right) box.Offset(column->m_rcBounds.right - box.right, 0);
      break;
    case SK_NOTE:
      if (RecU8(r, kNoteAccidentalOffset))
        SetRecI16(r, kNoteAccidentalXOffset, int8_t(Trunc(RecI16(r, kNoteAccidentalXOffset) * f)));
      break;
    case SK_TIE:
    case SK_TIE_END:
    case SK_SLUR:
    case SK_SLUR_END:
      scaleY();
      for (int i = 0; i < kCurvePoints; ++i) {
        // Only the y values, two bytes after each x. The curve's horizontal extent does not depend
        // on the height.
        const int at = kCurveFirstX + 2 + 4 * i;
        SetRecI16(r, at, int16_t(Trunc(RecI16(r, at) * f)));
      }
      break;
    default:
      break;
  }
}

// The staff must already have its new height, and d is the growth, negative for a shrink. A height
// of 48 with d = 16 gives f = 48 / 32 = 1.5.
void RescaleStaffHeight(CStoreContext& context, int d) {
  ScoreHeader* h = context.GetScore();
  StaffPlace p;
  if (!GetStaffPlace(h, kEditRow, &p)) return;
  const int height = p.staff->m_rcStaff.Height();
  if (height - d <= 0) return;
  const double f = double(height) / (height - d);
  std::vector<TieEntry> ties;
  int column = -1;
  for (int at = 0; at <= p.staff->m_nLastRecord && at + kKindEntryBytes <= p.staff->m_nUsed;) {
    SymbolRecord* r = p.At(at);
    const int length = r->m_nLength;
    if (length == 0) break;
    const int kind = GetKindOfTag(r);
    // Later stems are scaled against this column, until the next chord or grace column replaces
    // it.
    if (kind == SK_CHORD_COLUMN || kind == SK_GRACE_COLUMN) column = p.slot->m_nColumn = int16_t(at);
    if (kind == SK_STEM) p.slot->m_nStem = int16_t(at);
    if (kind == SK_NOTE) p.slot->m_nNote = int16_t(at);
    if (kind == SK_TIE) ties.push_back({RecU16(r, kGroupIdOffset), at, GetTieAnchor(h)});
    if (kind == SK_TIE_END)
      if (const TieEntry* begin = FindTie(ties, RecU16(r, kGroupIdOffset))) {
        context.Editor().ShapeTie(context, begin->offset, at, begin->anchor, GetTieAnchor(h), TieBelowFlag(r) != 0);
        GetStaffPlace(h, kEditRow, &p);
        // The record pointer is taken again along with the place, because the scaling below still
        // uses it.
        r = p.At(at);
      }
    ScaleRecordToHeight(p.staff, r, column >= 0 ? p.At(column) : nullptr, f);
    at += length;
  }
}

// Follows the records directly behind the barline as long as they come in the order clef, time,
// key, and stops at the first that does not fit. With a barline ending at 10, a clef ending at 30
// and a time signature ending at 42, the result is 32.
int GetStaffStartWidth(const StaffBlock* block, int offset) {
  if (!block || offset < 0 || offset > block->m_nLastRecord) return 0;
  const uint8_t* area = block->RecordArea();
  const auto* barline = reinterpret_cast<const SymbolRecord*>(area + offset);
  if (GetKindOfTag(barline) != SK_BARLINE) return 0;
  static constexpr int kChain[] = {SK_CLEF, SK_TIME_SIG, SK_KEY_SIG};
  int last = -1;
  int step = 0;
  // The staff's last record is not examined, so the chain ends before it at the latest.
  for (int at = offset + barline->m_nLength; at < block->m_nLastRecord;) {
    const auto* r = reinterpret_cast<const SymbolRecord*>(area + at);
    if (GetKindOfTag(r) != kChain[step % 3] || r->m_nLength == 0) break;
    last = at;
    ++step;
    at += r->m_nLength;
  }
  if (last < 0) return 0;
  return reinterpret_cast<const SymbolRecord*>(area + last)->m_rcBounds.right - barline->m_rcBounds.right;
}

}  // namespace vuvoze
