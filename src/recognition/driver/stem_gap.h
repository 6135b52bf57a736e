#pragma once
// A gap across a stem: rows where the stem's stroke is broken, found walking along it. Two
// voices written on one stem line, or a beam that meets a stem without touching it, leave
// one.

namespace vuvoze {

class CRecogPage;

struct StemGap {
  bool found = false;
  int first = -1, last = -1;  // in walking order
};

// Walks the rows from yFrom toward yTo (both exclusive) over the stem columns left .. right.
// A gap row is white across the stem; in mode 0 a second walk also takes rows where the
// stroke misses the stem's centre column. A gap counts when at least two gap rows stand
// between non-gap rows. Nothing is found when the two rows are less than two apart.
StemGap FindStemGap(const CRecogPage& page, int mode, int yFrom, int yTo, int left, int right);

}  // namespace vuvoze
