#pragma once
// Exact fractions for adding up note values (the error check sums the durations of each voice
// of a measure and compares the sum with the measure's length).

#include <cstdint>

namespace vuvoze {

// The greatest common divisor by repeated subtraction; gcd(0, b) is b and gcd(a, 0) is a.
uint32_t Gcd(uint32_t a, uint32_t b);

struct Fraction {
  int32_t m_nNumerator = 0;
  uint32_t m_nDenominator = 1;

  // Adds n/e over the least common denominator (the sum is not reduced further).
  void Add(int32_t n, uint32_t e);
  bool IsGreaterThan(int32_t n, uint32_t e) const;
  bool IsLessThan(int32_t n, uint32_t e) const;
};

}  // namespace vuvoze
