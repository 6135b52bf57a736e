// The passes over the stems of the whole page: stems that reach into a neighbouring staff
// offered to it, the stems without heads, split or overlapping dropped, a stem found on two
// neighbouring staves kept on one, and stems inside a time signature dropped.
//
// Every step on one stem runs under its own handler: a recognition exception abandons that
// stem and the pass goes on with the next. Staves are taken from the first up to the first
// staff without a record.

#include <algorithm>

#include "recognition/driver/beam_list.h"
#include "recognition/driver/candidate_lists.h"
#include "recognition/driver/note_stages.h"
#include "recognition/driver/page_recognizer.h"
#include "recognition/driver/recog_rect.h"
#include "recognition/driver/recognition_page_passes.h"
#include "recognition/geometry/loc_exc.h"

namespace vuvoze {

namespace {

constexpr int32_t kTenutoMarks = kMarkTenutoAbove | kMarkTenutoBelow;

// Staves whose lines are known; a staff the stave parameters could not describe takes part
// in no pass that measures against its lines.
bool HasLines(const CStaveRecord& s) { return s.params.entry != nullptr; }

template <typename F>
void Guarded(F&& f) {
  try {
    f();
  } catch (const CLocExc&) {
  }
}

// The digits of a time signature hold strokes beside bowls that the stem search takes for a
// stem and its head: the upright of a 4 beside its triangle, a 5's stroke over its bowl, a
// filled 8 in heavier print. The signature is read before the stems are sought, and no note
// stands inside its box: a stem within a member's columns whose kept heads all have their
// centres inside that box is part of the signature.
bool InsideTimeSignature(const CPageRecognizer& page, const CStemRecord& stem) {
  auto centreInside = [](const Rect& b, const Rect& m) {
    const int x = (b.left + b.right) / 2, y = (b.top + b.bottom) / 2;
    return x >= m.left && x <= m.right && y >= m.top && y <= m.bottom;
  };
  for (const TimeSignatureCandidate& t : page.TimeSignatures())
    for (int k = 0; k < t.count && k < kTimeCandidateMembers; ++k) {
      const Rect& m = t.members[k];
      if (stem.stemRect.left < m.left || stem.stemRect.right > m.right) continue;
      bool heads = false, all = true;
      for (int h = 0; h < stem.headCount && h < kMaxHeads; ++h) {
        if (!stem.heads[h].kept) continue;
        heads = true;
        all = all && centreInside(stem.heads[h].box, m);
      }
      if (heads && all) return true;
    }
  return false;
}

// Tenuto marks of each stem read again against the other's ledger lines.
void ReexamineTenutos(INoteStages& notes, CStemRecord& q, CStemRecord& r, const CStaveParams& params) {
  if ((q.marks & kTenutoMarks) && r.ledgerLines) notes.ReexamineTenuto(q, r.ledgerBox, params);
  if ((r.marks & kTenutoMarks) && q.ledgerLines) notes.ReexamineTenuto(r, q.ledgerBox, params);
}

// The ledger-line pitch of a stem with more than one ledger line.
int LedgerPitch(const CStemRecord& s) {
  return s.ledgerLines > 1 ? (s.ledgerBox.bottom - s.ledgerBox.top) / (s.ledgerLines - 1) : 0;
}

// Which staff keeps stem f of the lower staff found again as J on the upper staff: true for
// the upper. mU is the upper staff's bottom line, kL the lower staff's top line at f, Hl the
// lower staff's height.
bool UpperKeepsStem(const CStemRecord& f, const CStemRecord& J, int mU, int kL, int Hl) {
  const int G = kL - mU, q = G / 4;
  const int mid = (f.headBox.top + f.headBox.bottom) / 2;
  const int middle = (kL + 1 + mU) / 2;
  if (mid < mU + q) return true;
  if (mid >= kL - q) return false;
  if (f.ledgerLines == 0) return !(J.ledgerLines == 0 && mid > middle);
  if (J.ledgerLines == 0) return false;
  const Rect R = UnionRect(f.ledgerBox, J.ledgerBox);
  if (R.bottom < kL - Hl / 2) return true;
  if (R.top > mU + Hl / 2 || kL - f.ledgerBox.bottom <= J.ledgerBox.top - Hl / 4 - mU) return false;
  if (kL - Hl / 4 - f.ledgerBox.bottom < J.ledgerBox.top - mU && f.stemRect.bottom >= mU + (G + 1) / 2) {
    if (f.stemRect.top > kL - (G + 1) / 2 || (J.ledgerBox.bottom + Hl / 8 < f.ledgerBox.bottom && mid > middle))
      return false;
    if (f.ledgerBox.top - Hl / 8 <= J.ledgerBox.top || mid >= middle) {
      if (f.ledgerLines == 1) return !(J.ledgerLines == 1 && kL - f.headBox.bottom <= f.headBox.top - mU);
      return !(J.ledgerLines == 1 || LedgerPitch(f) < LedgerPitch(J));
    }
  }
  return true;
}

// A stem of the lower staff L that duplicates one of the upper staff U stays on one of them.
void SettleDuplicates(INoteStages& notes, CStaveRecord& U, CStaveRecord& L) {
  const CStaveParams& pl = L.params;
  const int Hl = pl.referenceHeight;
  // First walk: stems copied into both staves by the join are settled by where their heads
  // lie; a stem whose heads lie above the upper staff's bottom line goes.
  int stopped = 0;
  for (int c = 0; c < L.stemCount; ++c) {
    CStemRecord& f = L.stems[size_t(c)];
    const int x = f.stemRect.left;
    const int mU = U.params.BottomLineAt(x), kL = pl.TopLineAt(x);
    if (f.headBox.bottom < mU) {
      L.RemoveStem(c--);
      continue;
    }
    if (!f.moved) continue;
    bool fGone = false;
    int j = std::max(0, stopped - 1);
    while (j < U.stemCount && U.stems[size_t(j)].stemRect.right >= f.stemRect.left) {
      CStemRecord& J = U.stems[size_t(j)];
      if (!J.moved || !RectsIntersect(J.stemRect, f.stemRect)) {
        ++j;
        continue;
      }
      bool upper = true;
      Guarded([&] {
        ReexamineTenutos(notes, f, J, pl);
        upper = UpperKeepsStem(f, J, mU, kL, Hl);
      });
      if (upper) {
        Guarded([&] { notes.TakePositionsFrom(J, f, 0, pl); });
        fGone = true;
        break;
      }
      Guarded([&] { notes.TakePositionsFrom(f, J, 1, pl); });
      U.RemoveStem(j);
    }
    stopped = j;
    if (fGone) L.RemoveStem(c--);
  }
  // Second walk: whatever of the two staves still overlaps is settled by the first overlap
  // test, else the lower staff's stem goes when heads and stems meet.
  stopped = 0;
  for (int c = 0; c < L.stemCount; ++c) {
    CStemRecord& f = L.stems[size_t(c)];
    bool fGone = false;
    int j = std::max(0, stopped - 2);
    while (j < U.stemCount && U.stems[size_t(j)].bounds.right >= f.bounds.left) {
      CStemRecord& J = U.stems[size_t(j)];
      int verdict = kOverlapUndecided;
      Guarded([&] { verdict = notes.CutByAccidentals(f, J, pl); });
      if (verdict == kOverlapDropSecond) {
        U.RemoveStem(j);
        continue;
      }
      if (verdict == kOverlapDropFirst || RectsIntersect(f.headBox, J.headBox) ||
          RectsIntersect(f.stemRect, J.headBox) || RectsIntersect(f.headBox, J.stemRect)) {
        fGone = true;
        break;
      }
      ++j;
    }
    stopped = j;
    if (fGone) L.RemoveStem(c--);
  }
}

// Overlapping stems of one staff: the first of the three overlap tests that decides drops one
// of the two; when none does, q gives up the accidentals it shares with r.
void SettleOverlaps(INoteStages& notes, CStaveRecord& stave) {
  const CStaveParams& p = stave.params;
  for (int i = 0; i < stave.stemCount; ++i) {
    bool qGone = false;
    for (int j = i + 1; j < stave.stemCount;) {
      CStemRecord& q = stave.stems[size_t(i)];
      CStemRecord& r = stave.stems[size_t(j)];
      if (r.bounds.right < q.bounds.left - p.referenceHeight) break;
      int verdict = kOverlapUndecided;
      Guarded([&] {
        ReexamineTenutos(notes, q, r, p);
        if (!RectsIntersect(q.bounds, r.bounds)) return;
        verdict = notes.CutByAccidentals(q, r, p);
        if (verdict == kOverlapUndecided) verdict = notes.FlagOverlap(q, r, p);
        if (verdict == kOverlapUndecided) verdict = notes.ResolveStemOverlap(q, r, p);
        if (verdict == kOverlapUndecided) notes.DropSharedAccidentals(q, r, p);
      });
      if (verdict == kOverlapDropFirst) {
        qGone = true;
        break;
      }
      if (verdict == kOverlapDropSecond) {
        stave.RemoveStem(j);
        continue;
      }
      ++j;
    }
    if (qGone) stave.RemoveStem(i--);
  }
}

}  // namespace

void CRecognitionPagePasses::JoinStavesStems(CPageRecognizer& page) {
  const int n = page.GetStaveCount();
  for (int a = 0; a < n; ++a) {
    CStaveRecord& stave = page.GetStave(a);
    if (!HasLines(stave)) continue;
    const int H = stave.params.referenceHeight;
    CStaveRecord* above = a > 0 && HasLines(page.GetStave(a - 1)) ? &page.GetStave(a - 1) : nullptr;
    CStaveRecord* below = a + 1 < n && HasLines(page.GetStave(a + 1)) ? &page.GetStave(a + 1) : nullptr;
    const int count = stave.stemCount;
    for (int k = 0; k < count; ++k) {
      CStemRecord& r = stave.stems[size_t(k)];
      if (r.moved) continue;
      const int x = r.stemRect.left;
      // A stem whose top reaches past the middle of the gap above belongs to the staff above
      // too when it ends high in its own staff or starts low in the one above.
      if (above) {
        const int T = stave.params.TopLineAt(x), Bp = above->params.BottomLineAt(x);
        const int Hp = above->params.referenceHeight;
        if (r.stemRect.top < (T + Bp + 1) / 2 && (r.stemRect.bottom < T + H / 2 || r.stemRect.top < Bp + Hp / 2))
          Guarded([&] { above->InsertStemSorted(r); });
      }
      // One reaching more than three tenths into the gap below, likewise.
      if (below) {
        const int B = stave.params.BottomLineAt(x), N = below->params.TopLineAt(x);
        const int Hn = below->params.referenceHeight;
        if (r.stemRect.bottom > B + ((N - B) * 3 + 5) / 10 &&
            (r.stemRect.top > B - H / 2 || r.stemRect.bottom > N - Hn / 2))
          Guarded([&] { below->InsertStemSorted(r); });
      }
    }
  }
  Guarded([&] {
    for (int a = 0; a < n; ++a) page.GetStave(a).AnalyseAllEnds(page.Notes());
  });
}

void CRecognitionPagePasses::RunStemPostPasses(CPageRecognizer& page) {
  INoteStages& notes = page.Notes();
  const int n = page.GetStaveCount();
  Guarded([&] {
    for (int a = 0; a < n; ++a) page.GetStave(a).LocalizeAllNotes(page.Notes());
  });
  for (int a = 0; a < n; ++a) {
    CStaveRecord& stave = page.GetStave(a);
    const CStaveParams& p = stave.params;
    for (int i = 0; i < stave.stemCount; ++i)
      if (stave.stems[size_t(i)].headCount <= 0) stave.RemoveStem(i--);
    // A stem with heads at both ends is two stems: the lower part follows it in the table.
    for (int i = 0; i < stave.stemCount; ++i) {
      Guarded([&] {
        CStemRecord& stem = stave.stems[size_t(i)];
        if (!notes.NeedsSplit(stem, p)) return;
        CStemRecord lower;
        notes.SplitStem(stem, lower, p);
        stave.InsertStemAfter(i, lower);
        ++i;
      });
    }
    SettleOverlaps(notes, stave);
  }
  for (int a = 1; a < n; ++a) {
    CStaveRecord& upper = page.GetStave(a - 1);
    CStaveRecord& lower = page.GetStave(a);
    if (HasLines(upper) && HasLines(lower)) SettleDuplicates(notes, upper, lower);
  }
  page.m_Beams.CheckMajorityEnds();
  for (int a = 0; a < n; ++a) {
    CStaveRecord& stave = page.GetStave(a);
    for (int i = 0; i < stave.stemCount; ++i) {
      bool keep = !InsideTimeSignature(page, stave.stems[size_t(i)]);
      if (keep) Guarded([&] { keep = notes.FinalCheck(stave.stems[size_t(i)], stave.params); });
      if (!keep) stave.RemoveStem(i--);
    }
  }
}

void SettleStemOverlaps(CPageRecognizer& page) {
  INoteStages& notes = page.Notes();
  for (int a = 0; a < page.GetStaveCount(); ++a) SettleOverlaps(notes, page.GetStave(a));
}

}  // namespace vuvoze
