/*
 * Reads the arpeggio records of a page and scores them against the truth. An arpeggio may span
 * several staves with a record on each, so matching gathers one record per staff and accepts only
 * a complete set. Records spent on one truth are not offered to later ones.
 */
#include "notescore/arpeggio_score.h"

#include <cstdlib>

#include "notescore/page_staves.h"
#include "store/chord_cursors.h"
#include "store/record_stream.h"
#include "store/record_tags.h"
#include "store/staff_block.h"
#include "store/store_rows.h"

namespace vuvoze::notescore {

namespace {
constexpr int kWalkRow = 3;
}  // namespace

std::vector<ScoredArpeggio> ReadScoreArpeggios(ScoreHeader* h, int part, int page) {
  std::vector<ScoredArpeggio> out;
  ForEachPageStaff(h, kWalkRow, part, page, [&](int staff, const Rect16& origin) {
    // The record's staff bytes count from this base. On page staff 5 with staff index 1 the base
    // is 4, so bytes 0 and 1 mean page staves 4 and 5.
    const int base = staff - GetStaffIndex(h, kWalkRow);
    for (SymbolRecord* r = FirstRecord(h, kWalkRow); r; r = NextRecord(h, kWalkRow)) {
      // Records too short to hold the last-staff byte are skipped before it is read.
      if (r->m_dwTag != kTagArpeggio || r->m_nLength < kArpeggioLastStaffOffset + 1) continue;
      ScoredArpeggio a;
      a.staff = staff;
      a.firstStaff = base + RecU8(r, kArpeggioFirstStaffOffset);
      a.lastStaff = base + RecU8(r, kArpeggioLastStaffOffset);
      a.id = RecU16(r, kArpeggioIdOffset);
      a.left = origin.left + r->m_rcBounds.left;
      a.top = origin.top + r->m_rcBounds.top;
      a.right = origin.left + r->m_rcBounds.right;
      a.bottom = origin.top + r->m_rcBounds.bottom;
      out.push_back(a);
    }
  });
  return out;
}

ArpeggioScore MatchArpeggios(const std::vector<pagegen::ArpeggioTruth>& truth,
                             const std::vector<ScoredArpeggio>& recognised, int reach) {
  ArpeggioScore score;
  score.truth = int(truth.size());
  // Counts an arpeggio once, by the record on its first staff.
  for (const ScoredArpeggio& a : recognised) score.recognised += a.staff == a.firstStaff;
  std::vector<bool> used(recognised.size(), false);
  for (const pagegen::ArpeggioTruth& t : truth) {
    const int centre = (t.box.left + t.box.right) / 2;
    // One record on every staff of the line, all of one id.
    std::vector<size_t> picks;
    for (int staff = t.firstStaff; staff <= t.lastStaff; ++staff) {
      for (size_t k = 0; k < recognised.size(); ++k) {
        const ScoredArpeggio& a = recognised[k];
        if (used[k] || a.staff != staff || a.firstStaff != t.firstStaff || a.lastStaff != t.lastStaff) continue;
        if (std::abs((a.left + a.right) / 2 - centre) > reach) continue;
        // The first pick fixes the id that the remaining staves must share.
        if (!picks.empty() && recognised[picks.front()].id != a.id) continue;
        picks.push_back(k);
        break;
      }
    }
    // An incomplete set marks nothing as used, leaving its records free for later truths.
    if (int(picks.size()) != t.lastStaff - t.firstStaff + 1) {
      score.missed.push_back(size_t(&t - truth.data()));
      continue;
    }
    for (size_t k : picks) used[k] = true;
    ++score.matched;
  }
  return score;
}

}  // namespace vuvoze::notescore
