#include "recognition/driver/late_stems.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "recognition/classifiers/filled_block.h"
#include "recognition/driver/chord_marks.h"
#include "recognition/driver/note_localisation.h"
#include "recognition/driver/page_recognizer.h"
#include "recognition/driver/recognition_page_passes.h"
#include "recognition/driver/stem_accidentals.h"
#include "recognition/geometry/loc_exc.h"
#include "recognition/geometry/staff_detect.h"
#include "recognition/geometry/stave_params.h"

namespace vuvoze {

namespace {

// Fractions of a line spacing, each truncated toward zero before use.
int Of(double fraction, int s) { return int(fraction * s); }

// A head belongs to a candidate whose centre lies closer than this many head widths.
constexpr int kMergeHeadWidths = 2;
// The ledger search box: widened by a tenth of the head's width on both sides, from this far
// inside the head's outer edge to half a space short of the staff.
constexpr double kLedgerWiden = 0.1;
constexpr double kLedgerInside = 0.3;
constexpr double kLedgerStaffGap = 0.5;
// Two heads a position apart collide when their left edges lie within this part of a width.
constexpr double kCloseHeadShare = 0.25;
// Dots: the first window from this far right of the heads, each window this wide; a dot is
// this small to this large.
constexpr double kDotGap = 0.3, kDotWindow = 1.2, kDotMin = 0.2, kDotMax = 0.7;
constexpr int kMaxLateDots = 3;
constexpr int32_t kTenutoMarks = kMarkTenutoAbove | kMarkTenutoBelow;

int Spacing(const CStaveParams& p) { return p.entry ? p.entry->spacing : 0; }

}  // namespace

CLateStemCollector::CLateStemCollector(CPageRecognizer& page) : m_Page(page) {
  m_Lists.resize(size_t(page.GetStaveCount()));
}

bool CLateStemCollector::AddNoteGroup(int S, const NoteColumn& column) {
  const int n = column.count;
  if (n < 1 || !column.boxes || !column.positions || m_Lists.empty()) return false;
  if (S < 0 || S >= int(m_Lists.size())) return false;
  auto& list = m_Lists[size_t(S)];
  const Rect& r0 = column.boxes[0];
  const int cx = (r0.left + r0.right) / 2, w = r0.right - r0.left;
  CStemRecord* q = nullptr;
  for (auto& c : list)
    if (std::abs((c->bounds.left + c->bounds.right) / 2 - cx) < kMergeHeadWidths * w) {
      q = c.get();
      break;
    }
  if (q) {
    for (int k = 0; k < n; ++k) {
      const int p = column.positions[k];
      bool held = false;
      for (int h = 0; h < q->headCount; ++h) held |= q->heads[h].position == p;
      if (held) continue;
      q->AddStemlessHead(p, column.boxes[k]);
      q->ledgerLines = std::max(q->ledgerLines, CountLedgerLines(p, column.boxes[k], S));
      if (q->ledgerBox.IsEmpty()) q->ledgerBox = column.boxes[k];
    }
    return true;
  }
  std::unique_ptr<CStemRecord> made(new (std::nothrow) CStemRecord);
  if (!made) return true;
  int highest = 0;
  for (int k = 0; k < n; ++k) {
    const int p = column.positions[k];
    made->AddStemlessHead(p, column.boxes[k]);
    highest = std::max(highest, p);
    made->ledgerLines = CountLedgerLines(highest, column.boxes[k], S);
    made->ledgerBox = column.boxes[k];
  }
  list.push_back(std::move(made));
  return true;
}

int CLateStemCollector::CountLedgerLines(int p, const Rect& head, int S) {
  if (p >= kBottomLinePosition && p <= kTopLinePosition) return 0;
  const int d = p < kBottomLinePosition ? (kBottomLinePosition - p) / 2 : (p - kTopLinePosition) / 2;
  const int limit = std::min(d + 2, kMaxLateLedgerLines);
  CStaveRecord& stave = m_Page.GetStave(S);
  const CStaveParams& P = stave.params;
  if (!P.entry || !P.page) return 0;
  const int s = Spacing(P);
  int32_t at[6] = {(head.left + head.right) / 2, 0, 0, 0, 0, 0};
  GetStaffLinesAt(at, P.entry);
  int l = head.left, t = head.top, r = head.right, b = head.bottom;
  l -= int(kLedgerWiden * (r - l));
  r += int(kLedgerWiden * (r - l));
  if (p > kTopLinePosition) {
    b = int(at[1] - kLedgerStaffGap * s);
    t += Of(kLedgerInside, s);
  } else {
    t = at[5] + Of(kLedgerStaffGap, s);
    b -= Of(kLedgerInside, s);
  }
  if (b < t || r < l) return 0;
  const int lines[5] = {at[1], at[2], at[3], at[4], at[5]};
  const LineRows rows = FindLineRows(Rect{l, t, r, b}, lines, Rect{}, P);
  return std::min(rows.found, limit);
}

void CLateStemCollector::RemoveCloseHeads(CStemRecord& Q) {
  Q.BuildHeadOrder();
  const int n = Q.headCount;
  for (int i = 0; i < n - 1; ++i) {
    const CNoteRecord A = Q.GetNote(i);
    for (int j = i + 1; j < n; ++j) {
      const CNoteRecord& B = Q.GetNote(j);
      if (std::abs(A.position - B.position) != 1 ||
          std::abs(A.box.left - B.box.left) >= kCloseHeadShare * (A.box.right - A.box.left))
        continue;
      // The head on a line goes: a space head between two lines reads cleaner.
      if (A.position % 2 == 0) {
        Q.RemoveNote(i);
        break;
      }
      Q.RemoveNote(j);
      ++i;
      break;
    }
  }
}

void CLateStemCollector::InsertLateStem(int S, const CStemRecord& candidate) {
  try {
    CStaveRecord& stave = m_Page.GetStave(S);
    // A full table has no place for it.
    if (stave.stemCount >= kMaxStems) return;
    int at = 0;
    while (at < stave.stemCount && stave.stems[size_t(at)].stemRect.left >= candidate.stemRect.left) ++at;
    if (at >= kMaxStems) return;
    stave.InsertStem(at, candidate);  // the page's beams follow through the table's watcher
  } catch (const CLocExc&) {
  }
}

bool CLateStemCollector::Commit() {
  if (m_Lists.empty()) return false;
  // The candidates were found on the erased page; their accidentals, marks and dots are
  // looked for on the untouched one.
  const bool erased = m_Page.m_Mask.IsSetUp();
  if (erased) {
    m_Page.SwapPageCopy();
    m_Page.m_Mask.RebuildRuns(m_Page.m_Page);
  }
  for (size_t i = 0; i < m_Lists.size(); ++i) {
    CStaveRecord& stave = m_Page.GetStave(int(i));
    CStaveParams& P = stave.params;
    const int s = Spacing(P);
    const size_t count = m_Lists[i].size();
    for (size_t k = 0; k < count; ++k) {
      CStemRecord& Q = *m_Lists[i][k];
      try {
        RemoveCloseHeads(Q);
        Rect over = Q.bounds;
        if (m_Page.FindOverlappingTimeSignature(over)) continue;
        Q.BuildHeadOrder();
        ClassifyAccidentals(Q, P, 0);
        FindArticulations(Q, P);
        if (P.page) {
          int window[4] = {Q.bounds.right + Of(kDotGap, s), Q.bounds.top - Of(kDotGap, s),
                           Q.bounds.right + Of(kDotWindow, s), Q.bounds.bottom};
          int dots = 0;
          for (; dots < kMaxLateDots; ++dots) {
            int found[4];
            const int x = FindFilledBlock(*P.page, window, Of(kDotMin, s), Of(kDotMax, s), 0, found);
            if (x <= 0) break;
            window[0] = x;
            window[2] = x + Of(kDotWindow, s);
          }
          Q.dots = dots;
        }
        if (Q.marks & kTenutoMarks) DropTenutoAtLedger(Q, Q.ledgerBox, P);
        Q.UpdateBounds(1);
        InsertLateStem(int(i), Q);
      } catch (const CLocExc&) {
        // This candidate is dropped.
      }
    }
  }
  SettleStemOverlaps(m_Page);
  if (erased) {
    m_Page.SwapPageCopy();
    m_Page.m_Mask.RebuildRuns(m_Page.m_Page);
  }
  return true;
}

}  // namespace vuvoze
