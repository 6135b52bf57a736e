// Line symbols written into the score: curves and brackets through the line-symbol inserter,
// and the tie marks the classifiers left between notes turned into ties.

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "recognition/classifiers/line_localizer.h"
#include "recognition/classifiers/line_symbol_inserter.h"
#include "recognition/geometry/recog_page.h"
#include "recognition/geometry/run_store.h"
#include "store/chord_cursors.h"
#include "store/chord_editing.h"
#include "store/chord_insertion.h"
#include "store/record_stream.h"
#include "store/record_walk.h"
#include "store/score_editor_bridge.h"
#include "store/staff_block.h"
#include "store/staff_scanners.h"
#include "store/store_context.h"
#include "store/store_rows.h"
#include "store/symbol_kinds.h"

namespace vuvoze {

namespace {

constexpr int kLinkIdOffset = 16;
// A note whose tie byte is above this already starts a tie.
constexpr int kNoteStartsTie = 15;
// A tie is made under an open slur only when the slur is wider than the tie mark by this.
constexpr double kTieUnderSlurShare = 0.8;
// GuessTieSide: sides whose counts differ by less than this are undecided.
constexpr int kTieSideMargin = 4;
// A walk over a staff's records stops after this many steps (insertions re-walk a stem).
constexpr int kMaxTieWalkSteps = 1 << 20;
// A triplet's notes start this share of a head width right of the end of the bracket before
// (at 300 dpi, head width 26: 8 pixels).
constexpr double kBracketGapHeads = 0.3;

Rect16 Narrow(const Rect& r) { return Rect16(r.left, r.top, r.right, r.bottom); }

// The position of the note at `offset` of the row's staff; -1 when there is no record there.
int PositionOfNoteAt(ScoreHeader* header, int row, int offset) {
  const SymbolRecord* r = RecordAt(RowStaffBlock(header, row), offset);
  return r ? RecU8(r, kNotePositionOffset) : -1;
}

}  // namespace

int CCurveTrace::Emit(ScoreHeader* header, int row, CLineLocalizer& loc, int allowSlur, CStoreContext* context) {
  if (!SeekStaffOnPage(header, row, staff)) return 1;
  ILineSymbolInserter& inserter = LineSymbolInserter();
  if (kind == kSymbolCrescendo || kind == kSymbolDecrescendo) {
    const StaveEntry* e =
        loc.stavesTable && staff >= 0 && staff < loc.staffCount ? &loc.stavesTable->entries[staff] : loc.currentEntry;
    if (!e || e->sampleCount < 1) return 1;
    // The staff's middle line: its first and last samples' top lines, half a staff lower.
    const int ym = (e->sample[0].y[0] + e->sample[e->sampleCount - 1].y[0]) / 2 + loc.referenceHeight / 2;
    Rect r = rect;
    if (ym < (rect.top + rect.bottom) / 2) std::swap(r.top, r.bottom);
    inserter.InsertHairpin(header, row, kind, r, context);
    return 1;
  }
  if (kind == kSymbolTie || kind == kSymbolSlur) {
    TieSlurRequest request;
    request.arcBox = Narrow(arcBox);
    request.ends = Rect16(ends[0], ends[1], ends[2], ends[3]);
    request.orientation = below ? 2 : 1;
    request.staves = loc.stavesTable;
    request.row = row;
    request.buffers = loc.buffers;
    request.staff = staff;
    request.unit = loc.page ? loc.page->m_nRecogUnit : request.unit;
    request.allowSlur = allowSlur != 0;
    request.context = context;
    request.kind = &kind;
    request.lowerAreas = &loc.lowerAreas;
    insertedId = inserter.InsertTieOrSlur(header, request);
    return insertedId ? 1 : 0;
  }
  return 1;
}

int CLineCandidate::EmitBracket(ScoreHeader* header, int row, CLineLocalizer& loc, CStoreContext* context) {
  if (leftEnd.IsEmpty() || rightEnd.IsEmpty()) return 0;
  if (!SeekStaffOnPage(header, row, staff)) return 0;
  const CStaveParams& params = staff >= 0 && staff < loc.staffCount ? loc.StaveParamsOf(staff) : loc;
  const int h = params.referenceHeight;
  // Widened toward the notes by half a reference height, and at least to the staff's middle
  // line: the stems of notes beyond the staff reach that line, and a stem ending short of the
  // bracket would be left out of the triplet.
  const int xm = (rect.left + rect.right) / 2;
  const int middle = (params.TopLineAt(xm) + params.BottomLineAt(xm)) / 2;
  Rect r = rect;
  // The bracket of a triplet reaches over its last note's flag or head, and the next triplet's
  // bracket may begin over it (a note's stem stands in the store as wide as its head): a note
  // of the one triplet is no part of the next, which takes the notes from kBracketGapHeads of a
  // head width right of the bracket before.
  const int gap = int(std::lround(kBracketGapHeads * params.openHeadWidth.mean));
  for (const auto& other : loc.brackets)
    if (other && other.get() != this && !other->leftEnd.IsEmpty() && !other->rightEnd.IsEmpty() &&
        other->staff == staff && other->rect.left < rect.left && other->rect.right + gap > rect.left &&
        other->rect.right < rect.right)
      r.left = std::max(r.left, other->rect.right + gap);
  if (side <= 0)
    r.bottom = std::max(rect.bottom + h / 2, middle);
  else
    r = {r.left, rect.bottom, rect.right, std::min(rect.top - h / 2, middle)};
  return LineSymbolInserter().InsertTuplet(header, row, kSymbolTriplet, r, context);
}

bool CLineLocalizer::MayBeSlur(const CCurveTrace& c) const {
  // An arc between the arcs of a tie above it and below it is a piece of that tie's stroke.
  bool above = false, below = false;
  for (const auto& t : curves) {
    if (!t || t.get() == &c || t->kind != kSymbolTie || t->staff != c.staff) continue;
    if (t->arcBox.right < c.arcBox.left || t->arcBox.left > c.arcBox.right) continue;
    above = above || t->rect.top < c.rect.top;
    below = below || t->rect.bottom > c.rect.bottom;
  }
  return !(above && below);
}

int CLineLocalizer::EmitLineSymbols(ScoreHeader* header, int row, int, CStoreContext* context) {
  // Ties first, over the whole page, so that a slur never takes the place of a tie; then the
  // arcs left as slurs.
  auto arc = [](const CCurveTrace& c) { return c.kind == kSymbolTie || c.kind == kSymbolSlur; };
  lowerAreas = Source() ? Source()->LowerBandAreas() : std::vector<Rect>{};
  for (auto& c : curves)
    if (c && !(findTriplets && IsInsideBracket(c->arcBox))) c->Emit(header, row, *this, 0, context);
  int refused = 0;
  for (auto& c : curves) {
    if (!c || !arc(*c) || c->insertedId != 0 || (findTriplets && IsInsideBracket(c->arcBox))) continue;
    if (!c->Emit(header, row, *this, MayBeSlur(*c) ? 1 : 0, context)) ++refused;
  }
  ResolveTies(header, row, context);
  for (auto& b : brackets)
    if (b) b->EmitBracket(header, row, *this, context);
  if (writeEndings)
    for (auto& e : endings)
      if (e) e->Emit(header, row, context);
  // The slur writer marks the chord columns it writes over; the score comes out of
  // recognition with nothing selected.
  ClearSlurColumnMarks(header, row);
  return refused;
}

namespace {

// The state of the tie-mark walk over one staff.
struct TieWalk {
  int stem = -1;      // the current stem
  int notesLeft = 0;  // its notes still to come
  int first = -1;     // the first note of a pending tie
  int second = -1;    // its second note
  int mark = -1;      // the pending "tieb"
  uint16_t markId = 0;
  bool endSeen = false;  // its "tie-" came before the second note
  int endWidth = 0;
  bool stemAfterMark = false;
  int lowest = 255, highest = 0;  // note positions on the current stem
  bool slurOpen = false;
  int slurWidth = 0;

  void DropPending() {
    first = second = mark = -1;
    endSeen = stemAfterMark = false;
  }
};

}  // namespace

int CLineLocalizer::ResolveTies(ScoreHeader* header, int row, CStoreContext* context) {
  LeaveSystem(header, row);
  const int systems = GetSystemCount(header, row);
  int made = 0;
  for (int s = 0, pageStaff = 0; s < systems; ++s) {
    LeaveSystem(header, row);
    if (!GoToSystem(header, row, s)) break;
    const int staves = GetStaffCount(header, row);
    for (int j = 0; j < staves; ++j, ++pageStaff) {
      if (!SeekStaffOnPage(header, row, pageStaff)) continue;
      TieWalk w;
      auto makeTie = [&]() {
        int side = GuessTieSide(context, row, w.second);
        const SymbolRecord* second = RecordAt(RowStaffBlock(header, row), w.second);
        if (!second) return false;
        if (side == 0) side = RecU8(second, kNotePositionOffset) >= w.highest ? -1 : 1;
        if (w.slurOpen && !(kTieUnderSlurShare * w.slurWidth > w.endWidth)) return false;
        int ids[3];
        return context && context->Editor().InsertTie(*context, w.first, w.second, side, ids) > 0;
      };
      // Closes the pending pair; after a tie the walk reads the current stem again, as the
      // insertion moved the records.
      bool reread = true;
      auto closeTie = [&]() {
        const bool tied = makeTie();
        w.DropPending();
        if (!tied) return false;
        ++made;
        reread = SeekRecord(header, row, w.stem >= 0 ? w.stem : 0) >= 0;
        w.stem = -1;
        return true;
      };
      FirstRecord(header, row);
      for (int step = 0; step < kMaxTieWalkSteps; ++step) {
        if (!reread && StepRecord(header, row) < 0) break;
        reread = false;
        const int at = GetRecordOffset(header, row);
        const SymbolRecord* r = RecordAt(RowStaffBlock(header, row), at);
        if (!r) break;
        const uint32_t tag = r->m_dwTag;
        if (tag == kTagStem) {
          if (w.mark < 0 || w.endSeen || w.first < 0) {
            w.DropPending();
            w.stem = at;
          } else {
            w.stemAfterMark = true;
          }
          const SymbolRecord* stem = w.stem >= 0 ? RecordAt(RowStaffBlock(header, row), w.stem) : nullptr;
          w.notesLeft = stem ? StemNoteCount(stem) : 0;
          w.second = -1;
          w.lowest = 255;
          w.highest = 0;
        } else if (tag == kTagNote) {
          const int position = RecU8(r, kNotePositionOffset);
          const bool startsTie = RecU8(r, kNoteTiesOffset) > kNoteStartsTie;
          w.lowest = std::min(w.lowest, position);
          w.highest = std::max(w.highest, position);
          if (w.first < 0) {
            if (!startsTie) w.first = at;
          } else if (w.stemAfterMark && w.second < 0 && position == PositionOfNoteAt(header, row, w.first)) {
            w.second = at;
            if (w.endSeen) {
              if (closeTie()) continue;
              // A note that closed no tie may start the next one.
              if (!startsTie) w.first = at;
              SeekRecord(header, row, at);
            }
          }
          if (--w.notesLeft < 0) w.mark = -1;
        } else if (tag == kTagTie) {
          if (w.mark < 0) {
            w.mark = at;
            w.markId = RecU16(r, kLinkIdOffset);
          }
        } else if (tag == kTagSlur) {
          w.slurOpen = true;
          w.slurWidth = r->m_rcBounds.right - r->m_rcBounds.left;
        } else if (tag == kTagSlurEnd) {
          w.slurOpen = false;
        } else if (tag == kTagTieEnd && w.mark >= 0 && RecU16(r, kLinkIdOffset) == w.markId) {
          w.endWidth = r->m_rcBounds.right - r->m_rcBounds.left;
          if (w.first < 0 || w.second < 0) {
            w.endSeen = true;
          } else {
            if (closeTie()) continue;
            SeekRecord(header, row, at);
          }
        }
      }
    }
  }
  LeaveSystem(header, row);
  return made;
}

int CLineLocalizer::GuessTieSide(CStoreContext* context, int row, int noteOffset) const {
  if (!context || !page) return 0;
  const CNoteLocator note(context, row, noteOffset);
  if (note.m_nNote < 0) return 0;
  const int x = note.m_nX, y = note.m_nY;
  const int w = openHeadWidth.mean;
  const int x0 = RowRunThrough(*page, x, y).start - 1;
  if (x0 < 0) return 0;
  auto count = [&](int dir) {
    int n = 0, reference = -1;
    for (int yy = y; yy >= 0 && yy < page->Height(); yy += dir) {
      const LineRun run = RowRunThrough(*page, x0, yy);
      if (run.black || run.end <= run.start) break;
      const int d = x0 - run.start;
      if (d >= w) continue;
      if (reference < 0)
        reference = d;
      else if (d > reference)
        ++n;
    }
    return n;
  };
  const int up = count(-1), down = count(1);
  if (std::abs(down - up) < kTieSideMargin) return 0;
  return down > up ? 1 : -1;
}

}  // namespace vuvoze
