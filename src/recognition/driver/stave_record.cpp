/*
 * Keeps the stems of a staff and the heads of each stem in fixed tables without gaps: removing an
 * entry closes the hole, inserting one shifts the later ones up. In a stem's head table the left
 * heads come first and the right heads after them; dropping a side and building the order both
 * rely on it. Head changes leave derived data (order, boxes, bounds) to be rebuilt, by the method
 * itself or by its caller. Stem insertions and removals tell the watcher, while the analysis loops
 * pass each stem to the note stages and contain their CLocExc failures.
 */
#include "recognition/driver/stave_record.h"

#include <algorithm>

#include "recognition/classifiers/stem_finder.h"
#include "recognition/driver/note_stages.h"
#include "recognition/driver/recog_rect.h"
#include "recognition/geometry/loc_exc.h"

namespace vuvoze {

// ---- CStemRecord -----------------------------------------------------------------------

void CStemRecord::Init() {
  // The plain integer members have no initialisers of their own, so a new one must be set here
  // too; RemoveStem also relies on this to wipe a freed entry.
  accepted = moved = 0;
  stemRect = bounds = Rect{};
  direction = 0;
  for (StemBeamEnd& e : ends) e = StemBeamEnd{};
  for (BeamSegment& s : segments) s = BeamSegment{};
  for (NoteTry& t : tries) t = NoteTry{};
  tryCount = 0;
  for (CNoteRecord& h : heads) h.Reset();
  // -1 rather than 0, which would name the first head; OrderedHead answers null for it.
  std::fill(std::begin(order), std::end(order), -1);
  headCount = 0;
  headBox = headExtrasBox = Rect{};
  hasFilledHeads = 1;
  stemless = 0;
  leftHeads = rightHeads = 0;
  ledgerLines = 0;
  ledgerBox = Rect{};
  outermostLedgerAbove = outermostLedgerBelow = kNoLedgerPosition;
  dots = dotsRight = 0;
  for (Rect& r : markBoxes) r = Rect{};
  marks = 0;
  flagStyle = 1;
  flagCount = 0;
  flagBox = Rect{};
  emitted = 0;
}

CNoteRecord& CStemRecord::GetNote(int k) {
  if (k < 0 || k >= kMaxHeads) throw CLocExc_BadNumNote(k);
  return heads[k];
}

CNoteRecord* CStemRecord::OrderedHead(int k) {
  if (k < 0 || k >= kMaxHeads || order[k] < 0 || order[k] >= kMaxHeads) return nullptr;
  return &heads[order[k]];
}

// Callers check k. The side count goes down first, because the shift overwrites the head's left
// flag.
void CStemRecord::RemoveAt(int k) {
  (heads[k].left ? leftHeads : rightHeads) -= 1;
  for (int j = k; j + 1 < headCount; ++j) heads[j] = heads[j + 1];
  --headCount;
  heads[headCount].Reset();
}

void CStemRecord::RemoveNote(int k) {
  if (k < 0 || k >= headCount) throw CLocExc_BadNumNote(k);
  RemoveAt(k);
}

void CStemRecord::RemoveHeadsOfKind(int open) {
  const int removeFilled = open == 0 ? 1 : 0;
  bool removed = false;
  // k stays put after a removal, since the next head has slid into its place.
  for (int k = 0; k < headCount;) {
    if (heads[k].filled == removeFilled) {
      RemoveAt(k);
      removed = true;
    } else {
      ++k;
    }
  }
  if (removed) UpdateBounds(1);
}

void CStemRecord::DropSideHeads(int side) {
  const int count = side == 0 ? leftHeads : rightHeads;
  if (count <= 0) return;
  // The left heads are stored first.
  const int from = side == 0 ? 0 : leftHeads, n = std::min(count, headCount - from);
  // With 2 left and 3 right heads, dropping the left moves heads 2 to 4 to places 0 to 2, resets 3
  // and 4 and leaves headCount 3.
  for (int j = from; j + n < headCount; ++j) heads[j] = heads[j + n];
  for (int j = headCount - n; j < headCount; ++j) heads[j].Reset();
  headCount -= n;
  (side == 0 ? leftHeads : rightHeads) = 0;
  std::fill(std::begin(order), std::end(order), -1);
  for (int j = 0; j < headCount; ++j) order[j] = j;
  if (headCount > 0) UpdateHeadBoxes();
  UpdateBounds(0);
}

void CStemRecord::AddStemlessHead(int position, const Rect& box) {
  if (headCount < 0 || headCount >= kMaxHeads) throw CLocExc_NoEmptyNote();
  CNoteRecord& h = heads[headCount];
  h.Reset();
  h.kept = 1;
  h.left = 0;
  h.filled = 0;
  h.box = box;
  h.position = position;
  ++rightHeads;
  // The first head replaces bounds instead of joining it, so an earlier rectangle does not leak
  // in.
  bounds = headCount == 0 ? box : UnionRect(bounds, box);
  ++headCount;
  stemless = 1;
  // With no stem stroke, the heads' common box stands in for stemRect, from which UpdateBounds
  // starts.
  headBox = stemRect = bounds;
  accepted = 1;
}

// Merges the two runs, each of which must already descend by position. Left 134, 130 (heads 0, 1)
// and right 134, 131 (heads 2, 3) give the order 2, 0, 3, 1.
void CStemRecord::BuildHeadOrder() {
  leftHeads = rightHeads = 0;
  for (int k = 0; k < headCount; ++k) (heads[k].left ? leftHeads : rightHeads) += 1;
  int l = 0, r = leftHeads, out = 0;
  while (l < leftHeads || r < headCount) {
    if (l < leftHeads && (r >= headCount || heads[l].position > heads[r].position))
      order[out++] = l++;
    else
      order[out++] = r++;
  }
  for (int k = headCount; k < kMaxHeads; ++k) order[k] = -1;
}

void CStemRecord::UpdateHeadBoxes() {
  headBox = headExtrasBox = InvertedRect(stemRect);
  for (int k = 0; k < headCount; ++k) {
    headBox = UnionRect(headBox, heads[k].box);
    if (heads[k].accidental >= 0) headExtrasBox = UnionRect(headExtrasBox, heads[k].accidentalBox);
  }
  headExtrasBox = UnionRect(headBox, headExtrasBox);
  bounds.left = std::min(bounds.left, headExtrasBox.left);
  bounds.top = std::min(bounds.top, headExtrasBox.top);
  bounds.right = std::max(bounds.right, headExtrasBox.right);
  bounds.bottom = std::max(bounds.bottom, headExtrasBox.bottom);
}

// Unlike UpdateHeadBoxes, which can only widen bounds, this starts again from stemRect, so bounds
// can also shrink. With withHeads 0 the stored headExtrasBox is used as it stands.
void CStemRecord::UpdateBounds(int withHeads) {
  if (withHeads && headCount > 0) UpdateHeadBoxes();
  bounds = UnionRect(stemRect, headExtrasBox);
  if (dots > 0) bounds.right = std::max(bounds.right, dotsRight);
  bounds = UnionRect(bounds, markBoxes[0]);
  if (flagCount > 0) bounds = UnionRect(bounds, flagBox);
}

// Beam lines at ends[0] win over those at ends[1], and both over the heads. With heads on both
// sides the nearer stem end decides: a stem from 100 to 170 with heads from 104 to 120 has gaps 4
// and 50, giving 1; equal gaps give 1 too.
void CStemRecord::DecideDirection() {
  if (ends[0].leftLines > 0 || ends[0].rightLines > 0)
    direction = 0;
  else if (ends[1].leftLines > 0 || ends[1].rightLines > 0)
    direction = 1;
  else if (leftHeads == 0)
    direction = 1;
  else if (rightHeads == 0)
    direction = 0;
  else
    direction = headBox.top - stemRect.top <= stemRect.bottom - headBox.bottom ? 1 : 0;
}

// ---- CStaveRecord ----------------------------------------------------------------------

void CStaveRecord::Clear() {
  // Empties the table, so references to its stems end here; entries are built afresh when next
  // reached.
  stemCount = 0;
  params.Clear();
  stems.Clear();
}

CStemRecord& CStaveRecord::GetStem(int i) {
  if (i < 0 || i >= kMaxStems) throw CLocExc_BadNumStem(i);
  return stems[size_t(i)];
}

CStemRecord& CStaveRecord::AddStem() {
  if (stemCount < 0 || stemCount >= kMaxFilledStems) throw CLocExc_NoEmptyStem();
  return stems[size_t(stemCount++)];
}

void CStaveRecord::RemoveStem(int i) {
  if (i < 0 || i >= stemCount) throw CLocExc_BadNumStem(i);
  // Told before the shift, while index i still names the stem that goes.
  if (m_pWatcher) m_pWatcher->OnStemRemoved(m_nIndex, i);
  for (int j = i; j + 1 < stemCount; ++j) stems[size_t(j)] = stems[size_t(j + 1)];
  --stemCount;
  // AddStem hands this entry out again without resetting it.
  stems[size_t(stemCount)].Init();
}

void CStaveRecord::InsertStem(int i, const CStemRecord& stem) {
  Insert(i, stem);
  if (m_pWatcher) m_pWatcher->OnStemInserted(m_nIndex, i, 0);
}

void CStaveRecord::InsertStemAfter(int i, const CStemRecord& lower) {
  Insert(i + 1, lower);
  // The watcher gets the index of the split stem, not the new place i + 1.
  if (m_pWatcher) m_pWatcher->OnStemInserted(m_nIndex, i, 1);
}

void CStaveRecord::Insert(int i, const CStemRecord& stem) {
  if (i < 0 || i > std::min(stemCount, kMaxFilledStems)) throw CLocExc_BadNumStem(i);
  // With all 256 entries in use there is no room for another.
  if (stemCount >= kMaxStems) throw CLocExc_NoEmptyStem();
  const CStemRecord copy = stem;  // the stem may be an entry of this table
  // Runs from the end down so that no stem is overwritten before it has moved: with 3 stems and i
  // = 1, 2 goes to 3, then 1 to 2.
  for (int j = stemCount; j > i; --j) stems[size_t(j)] = stems[size_t(j - 1)];
  stems[size_t(i)] = copy;
  ++stemCount;
}

void CStaveRecord::InsertStemSorted(CStemRecord& stem) {
  if (stemCount < 0 || stemCount >= kMaxFilledStems) throw CLocExc_NoEmptyStem();
  // Set before copying, so that both carry the mark.
  stem.moved = 1;
  CStemRecord copy = stem;
  int j = stemCount;
  // Expects the table already in descending order. Into left edges 300, 200, 100 a stem at 200
  // passes only the 100 and lands at place 2.
  while (j > 0 && stems[size_t(j - 1)].stemRect.left < copy.stemRect.left) {
    stems[size_t(j)] = stems[size_t(j - 1)];
    --j;
  }
  stems[size_t(j)] = copy;
  ++stemCount;
  if (m_pWatcher) m_pWatcher->OnStemInserted(m_nIndex, j, 0);
}

void CStaveRecord::LoadStemCandidates(WorkBufferTable* buffers, const CStemFinder& finder, INoteStages& notes) {
  if (!params.valid) throw CLocExc_BadStaveParams();
  params.SetTrBufs(buffers);
  try {
    for (const CStemFinder::Candidate& c : finder.Candidates()) {
      // A candidate of no width takes up no entry.
      if (c.right == c.left) continue;
      CStemRecord& stem = AddStem();
      stem.stemRect = stem.bounds = Rect{c.left, c.top, c.right, c.bottom};
      notes.AnalyseEnds(stem, params);
    }
  } catch (const CLocExc&) {
    // A full table or a failed analysis: the stems added so far stay.
  }
}

void CStaveRecord::AnalyseAllEnds(INoteStages& notes) {
  for (int i = 0; i < stemCount; ++i) {
    // The try sits inside the loop, so one failure does not stop the later stems, unlike in
    // LoadStemCandidates; what the stage had already written to the failed stem is not undone.
    try {
      notes.AnalyseEnds(stems[size_t(i)], params);
    } catch (const CLocExc&) {
    }
  }
}

void CStaveRecord::LocalizeAllNotes(INoteStages& notes) {
  for (int i = 0; i < stemCount; ++i) {
    try {
      notes.LocalizeNotes(stems[size_t(i)], params);
    } catch (const CLocExc&) {
    }
  }
}

}  // namespace vuvoze
