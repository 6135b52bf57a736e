#pragma once
// a * b / c as the drawing code of the design computes it: in 64 bits, rounded half away
// from zero; 0 when c is 0.

#include <cstdint>

namespace vuvoze {

inline int MulDiv(int a, int b, int c) {
  if (c == 0) return 0;
  const int64_t n = int64_t(a) * b;
  const int64_t absN = n < 0 ? -n : n, absC = c < 0 ? -int64_t(c) : c;
  const int64_t q = (absN + absC / 2) / absC;
  return int((n < 0) != (c < 0) ? -q : q);
}

}  // namespace vuvoze
