/*
 * Settles cases where stems and heads were read in a way that cannot all be true: one stem that
 * carries two voices, or two stems that claim the same heads or ink. A stem is split by choosing a
 * dividing row or head kind, opening a lower stem and moving heads into it. For two stems,
 * overlapping heads are paired and marked, heads on the wrong side are removed, and the remaining
 * evidence decides which stem gives way. The functions change the stem records directly, and the
 * verdict only reports whether a whole stem should go. Marks are indexed by head slot, so they
 * hold only until a head is removed.
 */
#include "recognition/driver/stem_conflicts.h"

#include <algorithm>
#include <cstdlib>

#include "recognition/driver/recog_rect.h"
#include "recognition/driver/stem_ends.h"
#include "recognition/geometry/loc_exc.h"
#include "recognition/geometry/recog_page.h"
#include "recognition/geometry/stave_params.h"

namespace vuvoze {

namespace {

// The clipping of two stems of opposite directions along their gaps ends after this many
// rounds at most (each round shortens a stem, so it ends long before on real pages).
constexpr int kMaxClipRounds = 64;

int Centre(const CNoteRecord& h) { return (h.box.top + h.box.bottom) / 2; }

// Direction 0 is up and expects its heads on the left; a stem going down expects them on the
// right. The comparison relies on left being exactly 0 or 1.
bool OnExpectedSide(const CStemRecord& stem, const CNoteRecord& h) { return h.left == (stem.direction == 0 ? 1 : 0); }

bool HasLines(const StemBeamEnd& e) { return e.leftLines > 0 || e.rightLines > 0; }

// The result is zero or negative when the boxes do not overlap, so callers must test the sign
// before using it as a size.
int OverlapWidth(const Rect& a, const Rect& b) { return std::min(a.right, b.right) - std::max(a.left, b.left); }
int OverlapHeight(const Rect& a, const Rect& b) { return std::min(a.bottom, b.bottom) - std::max(a.top, b.top); }

// The lower stem of a split: a fresh stem on the rows below `split` that takes the lower end.
void StartLowerStem(CStemRecord& stem, CStemRecord& lower, int lowerTop, int upperBottom) {
  lower.Init();
  lower.accepted = 1;
  lower.moved = stem.moved;
  lower.stemRect = lower.bounds = stem.stemRect;
  lower.stemRect.top = lowerTop;
  stem.stemRect.bottom = upperBottom;
  // The lower end and its beam segment are copied before the upper stem's are cleared; the other
  // order would lose them for both.
  lower.ends[1] = stem.ends[1];
  stem.ends[1].leftLines = stem.ends[1].rightLines = 0;
  lower.segments[1] = stem.segments[1];
  stem.segments[1] = BeamSegment{};
}

// Moves the heads `moves` selects from stem to lower, in slot order, then settles both.
template <typename Moves>
void MoveHeads(CStemRecord& stem, CStemRecord& lower, Moves&& moves) {
  // After a removal k stays where it is, because the next head is expected to have moved into that
  // slot.
  for (int k = 0; k < stem.headCount;) {
    if (!moves(stem.heads[k])) {
      ++k;
      continue;
    }
    // The limit leaves one slot unused. Heads moved before the throw stay moved, and the exception
    // passes through SplitByKind and SplitStem to their caller.
    if (lower.headCount >= kMaxHeads - 1) throw CLocExc_NoEmptyNote();
    lower.heads[lower.headCount++] = stem.heads[k];
    stem.RemoveNote(k);
  }
  stem.UpdateHeadBoxes();
  lower.UpdateHeadBoxes();
  // The upper part becomes the voice going up and the lower part the voice going down, whatever
  // direction the stem had before.
  stem.direction = 0;
  lower.direction = 1;
  stem.BuildHeadOrder();
  lower.BuildHeadOrder();
}

// Removes the heads whose entry in `remove` is set; true when any went.
bool RemoveMarked(CStemRecord& stem, const bool* remove) {
  bool any = false;
  // Going from the last slot down keeps the slots still to be tested in step with the entries of
  // remove.
  for (int k = stem.headCount - 1; k >= 0; --k)
    if (remove[k]) {
      stem.RemoveNote(k);
      any = true;
    }
  return any;
}

StemVerdict Verdict(bool thisGoes) { return thisGoes ? StemVerdict::kThisGoes : StemVerdict::kOtherGoes; }

}  // namespace

// A stem needs splitting when it has beam lines at both ends, or when it has heads on both sides
// and runs well past them above and below. The reach asked for is three eighths of the staff
// height: with H = 80, at least 30 rows at each end.
bool NeedsSplit(const CStemRecord& stem, const CStaveParams& params) {
  if (stem.headCount <= 1) return false;
  if (HasLines(stem.ends[0]) && HasLines(stem.ends[1])) return true;
  const int H = params.referenceHeight;
  return stem.leftHeads > 0 && stem.rightHeads > 0 && 8 * (stem.headBox.top - stem.stemRect.top) >= 3 * H &&
         8 * (stem.stemRect.bottom - stem.headBox.bottom) >= 3 * H;
}

// Divides a stem holding both filled and open heads so that each kind gets its own stem. If either
// kind has an empty box, it returns before lower is initialised, so the caller's lower record is
// left as it was.
void SplitByKind(CStemRecord& stem, CStemRecord& lower) {
  Rect filledBox{}, openBox{};
  int fL = 0, fR = 0, heights = 0;
  for (int k = 0; k < stem.headCount; ++k) {
    const CNoteRecord& h = stem.heads[k];
    if (h.filled) {
      filledBox = UnionRect(filledBox, h.box);
      (h.left ? fL : fR) += 1;
    } else {
      openBox = UnionRect(openBox, h.box);
    }
    heights += h.box.Height();
  }
  if (heights <= 0 || filledBox.IsEmpty() || openBox.IsEmpty()) return;
  // The mean head height, rounded to nearest: heights 10, 11 and 12 sum to 33, and (33 + 1) / 3
  // gives 11.
  const int n = (heights + stem.headCount / 2) / stem.headCount;
  // The side of the heads decides first, since a stem going up has its heads on the left. If no
  // filled head is on the right, or no open head is on the left, the open heads move down; in the
  // mirrored case the filled ones do. When the sides settle nothing, the kind reaching lower on
  // the page moves, and a tie moves the filled heads.
  int movesFilled;
  if (fR == 0 || stem.leftHeads == fL)
    movesFilled = 0;
  else if (fL == 0 || stem.rightHeads == fR)
    movesFilled = 1;
  else
    movesFilled = filledBox.bottom < openBox.bottom ? 0 : 1;
  const Rect& stays = movesFilled ? openBox : filledBox;
  const Rect& moves = movesFilled ? filledBox : openBox;
  // Each stem ends about the middle of its outermost head. With n = 12, moving heads that start at
  // row 140 give a lower stem from 146, and staying heads that end at 130 give an upper stem down
  // to 124. The two may overlap in rows when the kinds are interleaved.
  StartLowerStem(stem, lower, moves.top + n / 2, stays.bottom - n / 2);
  MoveHeads(stem, lower, [&](const CNoteRecord& h) { return h.filled == movesFilled; });
}

// Expects at least two heads, which NeedsSplit demands too. Mixed filled and open heads are
// divided by kind; otherwise a row a is chosen, and heads centred at or above it stay while those
// below it move.
void SplitStem(CStemRecord& stem, CStemRecord& lower, const CStaveParams& params) {
  int filled = 0;
  // The sum is a count because filled is used as 0 or 1.
  for (int k = 0; k < stem.headCount; ++k) filled += stem.heads[k].filled;
  if (filled > 0 && filled < stem.headCount) {
    SplitByKind(stem, lower);
    return;
  }
  const int n = stem.headCount;
  int a = 0, samePosition = -1;
  // Two heads at one position: the right one starts the lower voice.
  for (int i = 1; i < n && samePosition < 0; ++i)
    for (int j = 0; j < i; ++j)
      if (stem.heads[j].position == stem.heads[i].position) {
        samePosition = stem.heads[i].position;
        a = (Centre(stem.heads[j]) + Centre(stem.heads[i]) + 1) / 2;
        break;
      }
  if (samePosition < 0) {
    int g1 = -1, g2 = -1;
    // The gap rows are read only when the search succeeds, and without a page the row is taken
    // from the head centres instead.
    if (params.page && FindStemGap(*params.page, 1, stem.headBox.top, stem.headBox.bottom, stem.stemRect.left,
                                   stem.stemRect.right, &g1, &g2)) {
      a = (g1 + g2) / 2;
      int k = 0, cmin = Centre(stem.heads[0]), cmax = cmin;
      for (int j = 0; j < n; ++j) {
        const int c = Centre(stem.heads[j]);
        // k counts the heads that would stay. If it is 0 or n the gap lies beyond all centres and
        // the row is pulled back: for centres 100, 112 and 124 with a = 130, k is 3, a becomes 123
        // and the head at 124 moves.
        k += c <= a;
        cmin = std::min(cmin, c);
        cmax = std::max(cmax, c);
      }
      if (k == 0) a = cmin + 1;  // the highest head stays
      if (k == n) a = cmax - 1;  // the lowest head moves
    } else if (n == 2) {
      a = (Centre(stem.heads[0]) + Centre(stem.heads[1]) + 1) / 2;
    } else {
      int v[kMaxHeads];
      for (int j = 0; j < n; ++j) v[j] = Centre(stem.heads[j]);
      std::sort(v, v + n);
      int best = 1;
      for (int k = 2; k < n; ++k)
        if (v[k] - v[k - 1] < v[best] - v[best - 1]) best = k;
      a = (v[best - 1] + v[best]) / 2;
    }
  }
  // The two stems meet without sharing a row: the upper one ends at a and the lower one starts at
  // a + 1.
  StartLowerStem(stem, lower, a + 1, a);
  // The second condition moves the right one of two heads at the same position even if its centre
  // is not below a, as happens when both are printed side by side.
  MoveHeads(stem, lower, [&](const CNoteRecord& h) {
    return Centre(h) > a || (samePosition >= 0 && h.position == samePosition && h.left == 0);
  });
}

// Removes heads that cannot belong to the stem in its present direction. A null candidates lets
// any such head go; otherwise a head goes only if its slot has a nonzero entry. The entries must
// match the slots as they are on entry.
bool RemoveWrongSide(CStemRecord& stem, const int32_t* candidates) {
  if (stem.headCount <= 0) return false;
  // A lone head is judged by side alone and candidates is not consulted, so the stem may be left
  // with no heads; callers test headCount afterwards.
  if (stem.headCount == 1) {
    if (OnExpectedSide(stem, stem.heads[0])) return false;
    stem.RemoveNote(0);
    return true;
  }
  stem.BuildHeadOrder();
  const int n = stem.headCount;
  bool remove[kMaxHeads] = {};
  // The last head that passed the test. A marked head never becomes the reference, even if
  // candidates lets it stay.
  const CNoteRecord* ref = nullptr;
  for (int i = 0; i < n; ++i) {
    // From the head end: the lowest head of a stem going up, the highest of one going down.
    const int k = stem.order[stem.direction == 0 ? n - 1 - i : i];
    const CNoteRecord& h = stem.heads[k];
    bool mark;
    if (!ref) {
      mark = !OnExpectedSide(stem, h);
    } else {
      // On a stem going up with the reference at position 4 on the left, a head at 5 must be on
      // the right, while one at 6 must be on the left again. A second head at 4 is marked whatever
      // its side.
      const int d = std::abs(h.position - ref->position);
      // Heads a second apart sit on opposite sides of the stem.
      mark = d == 0 || (d > 1 && !OnExpectedSide(stem, h)) || (d == 1 && h.left == ref->left);
    }
    if (mark)
      remove[k] = !candidates || candidates[k] != 0;
    else
      ref = &h;
  }
  if (!RemoveMarked(stem, remove)) return false;
  stem.UpdateBounds(1);
  // The direction may turn out differently once heads are gone, so a caller must read it again
  // after a true result.
  stem.DecideDirection();
  return true;
}

// Only ever shortens the stem: limits outside its present rows have no effect. True means that a
// head was removed, so false can also follow a stem that was shortened but kept all its heads.
bool ClipStem(CStemRecord& stem, int top, int bottom) {
  const Rect before = stem.stemRect;
  stem.stemRect.top = std::max(top, stem.stemRect.top);
  stem.stemRect.bottom = std::min(bottom, stem.stemRect.bottom);
  if ((stem.stemRect.top == before.top && stem.stemRect.bottom == before.bottom) || stem.headCount <= 0) return false;
  bool remove[kMaxHeads] = {};
  for (int k = 0; k < stem.headCount; ++k) {
    const Rect& b = stem.heads[k].box;
    // A head must reach past the new end by more than about a sixth of its height to stay. For a
    // box from 100 to 112, d is 2, so it goes when the stem ends at row 102 or above, or starts at
    // 110 or below.
    const int d = (b.Height() + 3) / 6;
    remove[k] = b.top + d >= stem.stemRect.bottom || stem.stemRect.top >= b.bottom - d;
  }
  if (!RemoveMarked(stem, remove)) return false;
  if (stem.headCount > 0) stem.UpdateBounds(1);
  return true;
}

// Pairs the heads of both stems that cover each other and rebuilds pairs from nothing. Mark 1
// means the same position in both stems, mark 2 an overlap at differing positions, and 0 no
// overlap. Only heads of stem are tested against area.
bool MatchHeads(CStemRecord& stem, CStemRecord& other, const Rect& area, HeadPairs& pairs) {
  pairs = HeadPairs{};
  bool tookAccidental[2] = {false, false};
  for (int b = 0; b < stem.headCount; ++b) {
    CNoteRecord& hb = stem.GetNote(b);
    if (!RectsMeet(hb.box, area)) continue;
    for (int i = 0; i < other.headCount; ++i) {
      CNoteRecord& hi = other.GetNote(i);
      const int ow = OverlapWidth(hb.box, hi.box), oh = OverlapHeight(hb.box, hi.box);
      // The overlap must be at least a fifth of the width and a sixth of the height of this stem's
      // head: for a head of 20 by 12 that is 4 columns and 2 rows.
      if (ow <= 0 || oh <= 0 || 5 * ow < hb.box.Width() || 6 * oh < hb.box.Height()) continue;
      if (hb.position == hi.position) {
        ++pairs.equal;
        // An equal position overrides an earlier mark 2 on either head, while a mark 1 is never
        // turned back into 2.
        pairs.marks[b] = pairs.otherMarks[i] = 1;
        pairs.lowest = std::min(pairs.lowest, hb.position);
        pairs.highest = std::max(pairs.highest, hb.position);
        // An accidental known to only one of the two heads is copied to the other, so it survives
        // whichever of them is removed later.
        if (hb.accidental >= 0 && hi.accidental < 0) {
          hi.accidental = hb.accidental;
          hi.accidentalBox = hb.accidentalBox;
          tookAccidental[1] = true;
        } else if (hi.accidental >= 0 && hb.accidental < 0) {
          hb.accidental = hi.accidental;
          hb.accidentalBox = hi.accidentalBox;
          tookAccidental[0] = true;
        }
        break;
      }
      if (pairs.marks[b] == 0) {
        pairs.marks[b] = 2;
        ++pairs.differ;
      }
      if (pairs.otherMarks[i] == 0) pairs.otherMarks[i] = 2;
    }
  }
  if (tookAccidental[0]) stem.UpdateBounds(1);
  if (tookAccidental[1]) other.UpdateBounds(1);
  return pairs.equal > 0 || pairs.differ > 0;
}

// Rates from 0 to 2 how believable the stem is. One point is for length, above about four sevenths
// of the staff height; with H = 80 that means more than 46 rows.
int SideScore(const CStemRecord& stem, const CStaveParams& params, const CStemRecord& other) {
  const int H = params.referenceHeight, g = (H + 2) / 4;
  const int above = stem.headBox.top - stem.stemRect.top, below = stem.stemRect.bottom - stem.headBox.bottom;
  int score = stem.stemRect.Height() > (4 * H + 6) / 7 ? 1 : 0;
  // The second point goes to a stem that sticks out at one end only, with at least as many heads
  // on the side that end calls for. A stem going up that meets the flag box of a stem going down
  // can earn it as well.
  const bool fits = (above > g && below < g && stem.leftHeads >= stem.rightHeads) ||
                    (above < g && below > g && stem.leftHeads <= stem.rightHeads) ||
                    (stem.direction == 0 && other.direction == 1 && other.flagCount > 0 &&
                     RectsMeet(stem.stemRect, other.flagBox) && below > g);
  return score + (fits ? 1 : 0);
}

// Uses the accidentals of the right stem's heads to shorten the left stem or to take heads from
// it. Stems that share columns are left undecided, because neither is then in front of the other.
StemVerdict CutByAccidentals(CStemRecord& stem, CStemRecord& other, const CStaveParams& params) {
  if (stem.stemRect.left < other.stemRect.right && other.stemRect.left < stem.stemRect.right)
    return StemVerdict::kUndecided;
  const bool thisLeft = stem.stemRect.right < other.stemRect.left;
  CStemRecord& L = thisLeft ? stem : other;
  CStemRecord& R = thisLeft ? other : stem;
  const int H = params.referenceHeight, near = (H + 4) / 8;
  try {
    for (int j = 0; j < R.headCount; ++j) {
      const CNoteRecord& head = R.GetNote(j);
      if (head.accidental < 0) continue;
      const Rect A = head.accidentalBox;
      if (RectsIntersect(A, L.stemRect)) {
        // The part above the accidental is kept if the stem starts above it. A stem from 100 to
        // 200 cut by an accidental from 170 to 195 ends at 170; one starting at 175 would start at
        // 195 instead.
        const bool cutBottom = L.stemRect.top < A.top;
        if (cutBottom)
          L.stemRect.bottom = A.top;
        else
          L.stemRect.top = A.bottom;
        // What is left must be longer than about three quarters of the staff height. With H = 80,
        // a remainder of 60 rows or fewer makes the left stem go.
        if (4 * L.stemRect.Height() < 3 * H + 2) return Verdict(thisLeft);
        bool remove[kMaxHeads] = {};
        for (int k = 0; k < L.headCount; ++k)
          remove[k] = cutBottom ? L.heads[k].box.top > L.stemRect.bottom : L.heads[k].box.bottom < L.stemRect.top;
        RemoveMarked(L, remove);
      }
      bool remove[kMaxHeads] = {};
      // A head of the left stem that shares about an eighth of the staff height with the
      // accidental, both across and down, is taken to be the accidental's ink.
      for (int k = 0; k < L.headCount; ++k)
        remove[k] = OverlapWidth(L.heads[k].box, A) >= near && OverlapHeight(L.heads[k].box, A) >= near;
      RemoveMarked(L, remove);
      if (L.headCount == 0) return Verdict(thisLeft);
    }
  } catch (const CLocExc&) {
  }
  // Also reached after a CLocExc; cuts and removals made until then remain.
  return StemVerdict::kUndecided;
}

// Looks at each stem in turn as the flagged one, F, and at the other as E, whose heads meet F's
// stem. E goes if it matches the pattern of a misread flag, with fewer than a third of the staff
// height between the stems, or if it loses its last head. The second pass sees the removals of the
// first.
StemVerdict FlagOverlap(CStemRecord& stem, CStemRecord& other, const CStaveParams& params) {
  const int H = params.referenceHeight;
  for (int pass = 0; pass < 2; ++pass) {
    CStemRecord& F = pass == 0 ? stem : other;
    CStemRecord& E = pass == 0 ? other : stem;
    const bool thisGoes = pass == 1;
    if (F.flagCount <= 0 || !RectsMeet(E.headBox, F.stemRect)) continue;
    // A stem just right of a flag, with its heads on the flag's side: the flag read as a stem.
    if (F.direction == E.direction && E.stemRect.left > F.stemRect.right &&
        3 * (E.stemRect.left - F.stemRect.right) < H && E.rightHeads == 0)
      return Verdict(thisGoes);
    bool remove[kMaxHeads] = {};
    // Only open heads are given up to the flag; a filled head stays even where it meets the flag
    // box.
    for (int k = 0; k < E.headCount; ++k) remove[k] = !E.heads[k].filled && RectsMeet(E.heads[k].box, F.flagBox);
    if (RemoveMarked(E, remove) && E.headCount > 0) E.UpdateBounds(1);
    if (E.headCount == 0) return Verdict(thisGoes);
  }
  return StemVerdict::kUndecided;
}

// Decides between two stems whose head boxes intersect. Undecided covers both an overlap that was
// not there and one settled by removing heads while both stems stay.
StemVerdict ResolveStemOverlap(CStemRecord& stem, CStemRecord& other, const CStaveParams& params) {
  if (!RectsIntersect(stem.headBox, other.headBox)) return StemVerdict::kUndecided;
  const Rect area{std::max(stem.headBox.left, other.headBox.left), std::max(stem.headBox.top, other.headBox.top),
                  std::min(stem.headBox.right, other.headBox.right),
                  std::min(stem.headBox.bottom, other.headBox.bottom)};
  HeadPairs pairs;
  try {
    // Heads on the wrong side of either stem go first.
    for (;;) {
      // Pairs are made anew in each round because removals shift the slots the marks refer to.
      // Another round follows only when a head was lost, so the loop ends.
      if (!MatchHeads(stem, other, area, pairs)) return StemVerdict::kUndecided;
      const int before = stem.headCount;
      RemoveWrongSide(stem, pairs.marks);
      if (stem.headCount == 0) return StemVerdict::kThisGoes;
      const bool otherLost = RemoveWrongSide(other, pairs.otherMarks);
      if (other.headCount == 0) return StemVerdict::kOtherGoes;
      if (!otherLost && stem.headCount == before) break;
    }
    const int sThis = SideScore(stem, params, other), sOther = SideScore(other, params, stem);
    if (stem.direction == other.direction) {
      bool thisLoses;
      if (sThis != sOther)
        thisLoses = sThis < sOther;
      else if (stem.direction == 0)
        thisLoses = other.stemRect.left >= stem.stemRect.left;  // going up, the left one loses
      else
        thisLoses = other.stemRect.left <= stem.stemRect.left;  // going down, the right one
      CStemRecord& loser = thisLoses ? stem : other;
      // The loser gives up the heads on the side its direction does not expect. If it has none
      // there, or has nothing else, no sensible part would remain and the whole stem goes.
      const int side = loser.direction == 0 ? 1 : 0;
      const int n = side == 1 ? loser.rightHeads : loser.leftHeads;
      if (n == 0 || n == loser.headCount) return Verdict(thisLoses);
      loser.DropSideHeads(side);
      return StemVerdict::kUndecided;
    }
    if (sThis != sOther) {
      const bool thisLoses = sThis < sOther;
      CStemRecord& loser = thisLoses ? stem : other;
      // With opposite directions and unequal scores the weaker stem loses each overlapping head,
      // whether the positions agree or not.
      const int32_t* marks = thisLoses ? pairs.marks : pairs.otherMarks;
      bool remove[kMaxHeads] = {};
      for (int k = 0; k < loser.headCount; ++k) remove[k] = marks[k] != 0;
      RemoveMarked(loser, remove);
      if (loser.headCount == 0) return Verdict(thisLoses);
      loser.UpdateBounds(1);
      return StemVerdict::kUndecided;
    }
    // Opposite directions, equal scores.
    auto singleHeads = [&]() -> StemVerdict {
      // Two single heads at one position may be a note shared by two voices, so both stems stay.
      // Otherwise the shorter stem goes, and at equal height the other one.
      if (stem.heads[0].position == other.heads[0].position) return StemVerdict::kUndecided;
      return Verdict(stem.stemRect.Height() < other.stemRect.Height());
    };
    if (stem.headCount == 1 && other.headCount == 1) return singleHeads();
    if (pairs.equal == 0) return StemVerdict::kUndecided;
    CStemRecord& U = stem.direction == 0 ? stem : other;
    CStemRecord& D = stem.direction == 0 ? other : stem;
    if (U.stemRect.bottom > D.stemRect.top && params.page) {
      const int H = params.referenceHeight, o = (H + 2) / 4;
      for (int round = 0; round < kMaxClipRounds; ++round) {
        // The searches may run a quarter of the staff height past the other stem's end but are
        // held within the page. Both limits are taken before either stem is clipped in this round.
        const int lim1 = std::max(0, D.stemRect.top - o);
        const int lim2 = std::min(U.stemRect.bottom + o, params.page->Height() - 1);
        int u1, u2, d1, d2;
        const bool inU =
            FindStemGap(*params.page, 0, U.stemRect.bottom, lim1, U.stemRect.left, U.stemRect.right, &u1, &u2);
        // The stem going up is cut at the upper edge of its gap and the one going down at the
        // lower edge, so neither keeps the blank rows.
        if (inU) ClipStem(U, U.stemRect.top, std::min(u1, u2));
        if (U.headCount == 0) return Verdict(&U == &stem);
        const bool inD =
            FindStemGap(*params.page, 0, D.stemRect.top, lim2, D.stemRect.left, D.stemRect.right, &d1, &d2);
        if (inD) ClipStem(D, std::max(d1, d2), D.stemRect.bottom);
        if (D.headCount == 0) return Verdict(&D == &stem);
        if (!inU && !inD) break;
        if (!MatchHeads(stem, other, area, pairs)) return StemVerdict::kUndecided;
        // No marks are passed here: after clipping, any head on the wrong side may go, not just
        // the paired ones.
        RemoveWrongSide(stem, nullptr);
        if (stem.headCount == 0) return StemVerdict::kThisGoes;
        RemoveWrongSide(other, nullptr);
        if (other.headCount == 0) return StemVerdict::kOtherGoes;
        if (stem.headCount == 1 && other.headCount == 1) return singleHeads();
      }
    }
    if (pairs.equal == 0) return StemVerdict::kUndecided;
    // The shared heads are divided: the keeper keeps the one at its head end.
    const bool otherKeeps = (other.direction == 1 && stem.headCount > 1) || other.headCount == 1;
    CStemRecord& K = otherKeeps ? other : stem;
    CStemRecord& T = otherKeeps ? stem : other;
    const int32_t* kMarks = otherKeeps ? pairs.otherMarks : pairs.marks;
    const int32_t* tMarks = otherKeeps ? pairs.marks : pairs.otherMarks;
    // The shared position the keeper holds on to. With shared positions 3 and 5 and a keeper going
    // up, w is 3: the keeper loses 5 and the other stem loses 3, so each note ends up on one stem.
    const int w = K.direction == 1 ? pairs.highest : pairs.lowest;
    for (int k = T.headCount - 1; k >= 0; --k)
      if (tMarks[k] == 1 && T.GetNote(k).position == w) {
        T.RemoveNote(k);
        break;
      }
    bool remove[kMaxHeads] = {};
    // Heads marked 2 stay, since only notes at equal positions are being divided.
    for (int k = 0; k < K.headCount; ++k) remove[k] = kMarks[k] == 1 && K.GetNote(k).position != w;
    RemoveMarked(K, remove);
    K.UpdateBounds(1);
    T.UpdateBounds(1);
  } catch (const CLocExc&) {
  }
  return StemVerdict::kUndecided;
}

// Gives heads lying on a neighbouring staff the positions of that staff. In mode 1 the shift is -1
// and the heads are taken from the highest down; otherwise it is 1 and they are taken from the
// lowest up.
void TakePositionsFrom(CStemRecord& stem, const CStemRecord& other, const CStaveParams& otherParams, int mode) {
  stem.moved = 0;
  if (stem.headCount < 2) return;
  const int yT = otherParams.TopLineAt(stem.stemRect.left);
  const int yB = yT + otherParams.referenceHeight;
  stem.BuildHeadOrder();
  const int n = stem.headCount, shift = mode == 1 ? -1 : 1;
  // One position step is an eighth of the staff height, rounded; the minimum of 1 keeps the
  // division below valid.
  const int t = std::max(1, (otherParams.referenceHeight + 4) / 8);
  // The far head (the lowest with the other staff above, the highest with it below) stays.
  for (int i = 0; i < n - 1; ++i) {
    CNoteRecord& h = stem.heads[stem.order[mode == 1 ? i : n - 1 - i]];
    const int m = Centre(h), half = h.box.Height() / 2;
    // Heads centred more than half a head outside the other staff keep their own position and
    // shift.
    if (m < yT - half || m > yB + half) continue;
    h.shift = shift;
    int best = -1, bestOverlap = 0;
    for (int k = 0; k <= other.headCount - 2; ++k) {
      const Rect& o = other.heads[k].box;
      const int ow = OverlapWidth(h.box, o), oh = OverlapHeight(h.box, o);
      if (ow <= 0 || oh <= 0) continue;
      // The largest sum of shared width and height wins, and the earlier slot wins a tie.
      if (best < 0 || ow + oh > bestOverlap) {
        best = k;
        bestOverlap = ow + oh;
      }
    }
    // An overlapping head of the other stem supplies the position; without one it is counted up
    // from the bottom line. With t = 10, yB = 280 and a centre at 262, (5 + 18) / 10 gives 2 steps
    // above kBottomLinePosition.
    h.position = best >= 0 ? other.heads[best].position : (t / 2 + yB - m) / t + kBottomLinePosition;
  }
}

}  // namespace vuvoze
