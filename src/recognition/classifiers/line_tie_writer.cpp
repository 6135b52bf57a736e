// Whether a recognised arc is a tie or a slur, decided from the notes at its ends, and its
// writing into the score: a tie between two notes through the editor, a slur as a marking
// shaped through the editor.

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "recognition/classifiers/line_symbol_classifiers.h"
#include "recognition/classifiers/line_symbol_inserter.h"
#include "recognition/geometry/staff_detect.h"
#include "recognition/geometry/stave_params.h"
#include "store/chord_cursors.h"
#include "store/chord_editing.h"
#include "store/chord_insertion.h"
#include "store/markings.h"
#include "store/record_walk.h"
#include "store/rect16.h"
#include "store/staff_block.h"
#include "store/store_blocks.h"
#include "store/store_context.h"
#include "store/symbol_kinds.h"

namespace vuvoze {

namespace {

constexpr int kStemVoiceOffset = 19;
constexpr uint8_t kStemVoiceMask = 0x3F;
constexpr int kNoteAccidentalOffset = 12;
// A stem's fermata bits: bit 1 a fermata (above or below), bit 0 below.
constexpr int kStemFermataOffset = 25;
constexpr uint8_t kFermataOverArc = 0x02, kFermataUnderArc = 0x03;
// The least difference in staff steps between an arc's end and the note it starts from.
constexpr int kFirstStepDifference = 4;

struct NoteAt {
  int offset;
  int step;
  uint8_t ties;
  uint8_t accidental;
};

struct StemAt {
  int offset;
  int x;            // page x of the stem's middle
  int left, right;  // page x of its rectangle's edges (the chord's, heads and stem)
  int voice;
  std::vector<NoteAt> notes;
};

// The stems of the row's staff with their notes, in the order of the staff.
std::vector<StemAt> StaffStems(ScoreHeader* h, int row) {
  std::vector<StemAt> stems;
  StaffBlock* block = RowStaffBlock(h, row);
  if (!block) return stems;
  const int ox = block->m_rcStaff.left;
  WalkRecords(block, 0, [&](int at, SymbolRecord* r) {
    if (r->m_dwTag == kTagStem) {
      stems.push_back({at,
                       ox + (r->m_rcBounds.left + r->m_rcBounds.right) / 2,
                       ox + r->m_rcBounds.left,
                       ox + r->m_rcBounds.right,
                       RecU8(r, kStemVoiceOffset) & kStemVoiceMask,
                       {}});
    } else if (r->m_dwTag == kTagNote && !stems.empty()) {
      stems.back().notes.push_back(
          {at, RecU8(r, kNotePositionOffset), RecU8(r, kNoteTiesOffset), RecU8(r, kNoteAccidentalOffset)});
    }
    return true;
  });
  return stems;
}

bool NearLine(const StaveEntry& entry, int x, int y, int t) {
  int32_t lines[6] = {x, 0, 0, 0, 0, 0};
  GetStaffLinesAt(lines, &entry);
  for (int l = 1; l <= 5; ++l)
    if (std::abs(lines[l] - y) <= t) return true;
  return false;
}

// The probe around an arc and the slur's reach toward its chords, in quarters of the staff
// block's height: the probe reaches a quarter right and a half left of the arc; a column
// standing out of it with its left edge moved another half left is one the slur begins or
// ends on, and the slur reaches three quarters toward it.
constexpr int kProbeRightQuarters = 1, kProbeLeftQuarters = 2;
constexpr int kProbeMoveQuarters = 2;
constexpr int kColumnReachQuarters = 3;
int Quarters(int sh, int n) { return n * sh / 4; }

// Whether the slur's rectangle meets an area set apart below the staves that is about as wide
// (within a staff height).
bool MeetsLowerArea(const TieSlurRequest& req, const Rect16& box, int sh) {
  if (!req.lowerAreas) return false;
  for (const Rect& a : *req.lowerAreas)
    if (a.left < box.right && box.left < a.right && a.top < box.bottom && box.top < a.bottom &&
        std::abs(a.Width() - (box.right - box.left)) <= sh)
      return true;
  return false;
}

}  // namespace

TieNotes FindTieNotes(ScoreHeader* h, int row, const TieSlurRequest& req) {
  TieNotes out;
  if (!req.staves || req.staff < 0 || req.staff >= req.staves->staffCount) return out;
  const StaveEntry& entry = req.staves->entries[req.staff];
  if (entry.sampleCount < 2) return out;
  const int lx = req.ends.left, ly = req.ends.top, rx = req.ends.right;
  const int unit = std::max(1, req.unit);
  int32_t lines[6] = {lx, 0, 0, 0, 0, 0};
  GetStaffLinesAt(lines, &entry);
  const int height = lines[5] - lines[1];
  const int a = StaffStepAt(entry, lx, ly);
  const int e = (height + 2) / 4 + (height + 16) / 32;
  // Ends on staff lines hide the notes' heads less; ends between lines may stand further off.
  const int t = 3 * unit / 4;
  const bool onLines = NearLine(entry, lx, ly, t) || NearLine(entry, rx, req.ends.bottom, t);
  const int reach = onLines ? e + 16 * unit : e + 8 * unit;
  // An end between lines may lie over its note's head: a tie that starts a pixel or two from a
  // whole note, at 200 dpi, is followed across that gap onto the head's rim and around it, to
  // up to a spacing left of the head's middle.
  const int windowLeft = lx - reach, windowRight = onLines ? lx + e / 2 + 4 * unit : lx + unit + e;

  const std::vector<StemAt> stems = StaffStems(h, row);
  int leftStem = -1, best = kFirstStepDifference;
  // A chord whose stem stands just right of the window (within the window's reach of the arc's
  // left end, or with its heads reaching left of that end) and which already starts a tie on one
  // of its heads: the arc is that chord's next tie, from the nearest of its heads not yet tied.
  struct Fallback {
    int stem = -1, offset = -1, step = 0;
  } fallback;
  for (size_t s = 0; s < stems.size(); ++s) {
    if (stems[s].x < windowLeft) continue;
    if (stems[s].x > windowRight) {
      if (stems[s].x - lx > reach && stems[s].left >= lx) continue;
      Fallback f;
      int nearest = best;
      bool tied = false;
      for (const NoteAt& n : stems[s].notes) {
        tied = tied || (n.ties >> 4);
        if (n.ties >> 4) continue;
        const int d = std::abs(n.step - a);
        if (d >= nearest) continue;
        nearest = d;
        f = {int(s), n.offset, n.step};
      }
      fallback = tied ? f : Fallback{};
      continue;
    }
    for (const NoteAt& n : stems[s].notes) {
      if (n.ties >> 4) continue;  // it starts a tie already
      const int d = std::abs(n.step - a);
      if (d > best) continue;
      best = d;
      out.left = n.offset;
      out.leftStep = n.step;
      leftStem = int(s);
    }
  }
  if (leftStem < 0 && fallback.stem >= 0) {
    leftStem = fallback.stem;
    out.left = fallback.offset;
    out.leftStep = fallback.step;
  }
  if (leftStem < 0) {
    // The right half of a tie cut by a system break, at the staff's first chord: already
    // written from its left half when its note ends a tie.
    out.result = kTieSlur;
    if (!stems.empty() && std::abs(stems.front().x - rx) <= reach) {
      const int b = StaffStepAt(entry, rx, req.ends.bottom);
      for (const NoteAt& n : stems.front().notes)
        if (std::abs(n.step - b) <= kFirstStepDifference && (n.ties & 0x0F)) out.result = -1;
    }
    return out;
  }
  const int voice = stems[size_t(leftStem)].voice;
  // The chords of the left note's voice that follow it, and the right note among them: in a
  // chord within reach of the arc's right end, or in the very next chord of the voice when the
  // arc ends before that chord's right edge (a tie drawn short of its note).
  int following = 0, rightStem = -1, nearest = 1 << 30;
  for (size_t s = size_t(leftStem) + 1; s < stems.size(); ++s) {
    if (stems[s].voice != voice) continue;
    ++following;
    const bool next = following == 1 && rx < stems[s].right;
    if (std::abs(stems[s].x - rx) > reach && !next) continue;
    for (const NoteAt& n : stems[s].notes) {
      if (n.step != out.leftStep || n.accidental != 0 || (n.ties & 0x0F)) continue;
      const int d = std::abs(stems[s].x - rx);
      if (d < nearest) {
        nearest = d;
        out.right = n.offset;
        rightStem = int(s);
      }
    }
  }
  const bool flat = req.arcBox.bottom - req.arcBox.top <= height / 2;
  out.result = kTieSlur;
  if (!flat) return out;
  if (rightStem < 0) {
    // Nothing follows the note on its staff: a tie that runs on past the staff's end.
    if (following == 0) {
      out.result = kTieNotes;
      out.right = -1;
    }
    return out;
  }
  // A tie joins a chord to the very next of its voice; an arc over chords between is a slur.
  int between = 0;
  for (int s = leftStem + 1; s < rightStem; ++s) between += stems[size_t(s)].voice == voice;
  if (between == 0) out.result = kTieNotes;
  return out;
}

bool MeetSlurColumns(ScoreHeader* h, int row, const TieSlurRequest& req, Rect16* box) {
  StaffBlock* block = RowStaffBlock(h, row);
  if (!block) return true;
  const Rect16 staff = block->m_rcStaff;
  const int sh = staff.bottom - staff.top, width = req.arcBox.right - req.arcBox.left;
  const Rect16 probe(int16_t(req.arcBox.left - staff.left - Quarters(sh, kProbeLeftQuarters)),
                     int16_t(req.arcBox.top - staff.top),
                     int16_t(req.arcBox.right - staff.left + Quarters(sh, kProbeRightQuarters)),
                     int16_t(req.arcBox.bottom - staff.top));
  const int movedLeft = probe.left - Quarters(sh, kProbeMoveQuarters);
  const uint8_t mask = req.orientation == 1 ? kFermataOverArc : kFermataUnderArc;
  struct Met {
    SymbolRecord* column;
    uint8_t fermata;  // its first stem's fermata bits
  };
  std::vector<Met> met;
  bool stemPending = false;  // the last column met waits for its first stem
  WalkRecords(block, 0, [&](int, SymbolRecord* r) {
    if (r->m_dwTag == kTagChordColumn) {
      Rect16 common;
      stemPending = IntersectRect16(common, r->m_rcBounds, probe);
      if (stemPending) met.push_back({r, 0});
    } else if (r->m_dwTag == kTagStem && stemPending) {
      met.back().fermata = RecU8(r, kStemFermataOffset);
      stemPending = false;
    }
    return true;
  });
  bool left = false, right = false;
  for (const Met& m : met) {
    const Rect16& c = m.column->m_rcBounds;
    if ((m.fermata & mask) && c.right - c.left >= width) return false;
    // Outside the moved probe, a column reaches at least to one of its edges; to both when it
    // encloses the probe.
    if (c.left < movedLeft || c.right > probe.right) {
      left = left || c.left <= movedLeft;
      right = right || c.right >= probe.right;
    }
    m.column->m_bFlags |= kRecordSelected;
  }
  const int reach = Quarters(sh, kColumnReachQuarters);
  if (left) box->left = int16_t(box->left - reach);
  if (right) box->right = int16_t(box->right + reach);
  return true;
}

void ClearSlurColumnMarks(ScoreHeader* h, int row) {
  for (int n = 0; SeekStaffOnPage(h, row, n); ++n)
    if (StaffBlock* block = RowStaffBlock(h, row))
      WalkRecords(block, 0, [](int, SymbolRecord* r) {
        if (r->m_dwTag == kTagChordColumn) r->m_bFlags &= uint8_t(~kRecordSelected);
        return true;
      });
}

int WriteTieOrSlur(ScoreHeader* h, const TieSlurRequest& req) {
  // The slur's marking is written without the editor, as recognition writes everything; the
  // editor of the score's context makes the tie or shapes the slur. Without the score's context
  // no tie is made and no slur shaped.
  CStoreContext writing(StoreOf(h), h, kWithoutEditor);
  CStoreContext& context = req.context ? *req.context : writing;
  const int row = req.row;
  const TieNotes notes = FindTieNotes(h, row, req);
  const int direction = req.orientation == 1 ? -1 : 1;
  if (notes.result == kTieNotes) {
    if (req.kind) *req.kind = kSymbolTie;
    int ids[3];
    const int tied = context.Editor().InsertTie(context, notes.left, notes.right, direction, ids);
    if (tied > 0) return kSymbolTie;
  }
  if (req.kind) *req.kind = kSymbolSlur;
  if (notes.result != kTieSlur || !req.allowSlur) return 0;
  StaffBlock* block = RowStaffBlock(h, row);
  if (!block) return 0;
  const Rect16 staff = block->m_rcStaff;
  const int sh = staff.bottom - staff.top;
  Rect16 box = req.arcBox;
  // A slur narrower than this is a speck of a curve, not worth a marking.
  if (box.left <= staff.left || box.right - box.left <= (sh + 4) / 8) return 0;
  if (!MeetSlurColumns(h, row, req, &box)) return 0;
  // Its records stand around the chords at its ends: a slur's end lies over its chord's middle,
  // the chord's column starts left of it.
  box.left = int16_t(std::max(int(staff.left) + 1, box.left - sh / 2));
  box.right = int16_t(box.right + sh / 4);
  if (MeetsLowerArea(req, box, sh)) return 0;
  const int made = InsertMarking(writing, box, SK_SLUR, 0, false, false, req.orientation == 1);
  if (made < 0) return 0;
  const int begin = made & 0xFFFF, end = int(uint32_t(made) >> 16);
  // The marking may have grown the staff's block into new memory.
  block = RowStaffBlock(h, row);
  if (!block) return 0;
  const Rect16 local(int16_t(box.left - staff.left), int16_t(box.top - staff.top), int16_t(box.right - staff.left),
                     int16_t(box.bottom - staff.top));
  // A slur joins chords: one that spans fewer than two columns cannot be shaped over them.
  int columns = 0;
  WalkRecords(block, begin, [&](int at, SymbolRecord* r) {
    columns += r->m_dwTag == kTagChordColumn;
    return at < end;
  });
  if (columns >= 2 && box.right - box.left >= sh / 4) {
    Rect chords;
    local.ToRect(&chords);
    const Rect ends{req.ends.left - staff.left, req.ends.top - staff.top, req.ends.right - staff.left,
                    req.ends.bottom - staff.top};
    const int shaped = context.Editor().ShapeSlur(context, begin, end, chords, direction, &ends);
    if (shaped >= 0) return kSymbolSlur;
  }
  DeleteMarking(h, Rect16(-1, -1, -1, int16_t(begin)), SK_SLUR, 0);
  return 0;
}

}  // namespace vuvoze
