#pragma once
// Arpeggio accuracy of a recognised score against the truth of its page: a line of the truth
// is found when every staff it reaches holds an "arpg" record with the same staff range near
// it; the records of a line on two staves must share their link id.

#include <cstdint>
#include <vector>

#include "pagegen/arpeggio_marks.h"

namespace vuvoze {
struct ScoreHeader;
}  // namespace vuvoze

namespace vuvoze::notescore {

// One "arpg" record: the page staff it stands on, the page staves of its range, its link id
// and its rectangle in page coordinates.
struct ScoredArpeggio {
  int staff = 0;
  int firstStaff = 0, lastStaff = 0;
  uint16_t id = 0;
  int left = 0, top = 0, right = 0, bottom = 0;
};

std::vector<ScoredArpeggio> ReadScoreArpeggios(ScoreHeader* h, int part = 0, int page = 0);

struct ArpeggioScore {
  int truth = 0;
  int recognised = 0;  // lines: records on the first staff of their range
  int matched = 0;
  std::vector<size_t> missed;  // indices of the truth lines not found
  double precision() const { return recognised ? double(matched) / recognised : 0; }
  double recall() const { return truth ? double(matched) / truth : 0; }
};

// A record is near a line when their centres lie at most `reach` pixels apart across.
ArpeggioScore MatchArpeggios(const std::vector<pagegen::ArpeggioTruth>& truth,
                             const std::vector<ScoredArpeggio>& recognised, int reach);

}  // namespace vuvoze::notescore
