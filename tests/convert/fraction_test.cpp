// Exact sums of note values: the error check adds up each voice of a measure and compares the
// sum with the measure's length, so a sum that wraps or a comparison that misreads a sign
// reports a full measure as over- or underfull.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/fraction.h"

namespace vuvoze {
namespace {

TEST(Fraction, GreatestCommonDivisor) {
  struct Case {
    uint32_t a, b, gcd;
  };
  const Case cases[] = {
      {0, 12, 12},
      {12, 0, 12},
      {0, 0, 0},
      {18, 12, 6},
      {12, 18, 6},
      {7, 7, 7},
      {7, 5, 1},
      // Far apart: a subtraction at a time would take four billion steps.
      {1, 4000000000u, 1},
      {4000000000u, 3000000000u, 1000000000u},
      {0xFFFFFFFFu, 0xFFFFFFFEu, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(Gcd(c.a, c.b), c.gcd) << c.a << ", " << c.b;
}

// Sums are kept over the least common denominator and never reduced: a voice of two halves
// reads 2/2.
TEST(Fraction, AddingKeepsTheCommonDenominator) {
  struct Step {
    int32_t n;
    uint32_t e;
    int32_t numerator;
    uint32_t denominator;
  };
  const std::vector<std::vector<Step>> sums = {
      {{1, 4, 1, 4}, {1, 8, 3, 8}, {3, 8, 6, 8}, {1, 4, 8, 8}},
      {{1, 2, 1, 2}, {1, 2, 2, 2}},
      {{1, 3, 1, 3}, {1, 4, 7, 12}, {-1, 6, 5, 12}},
      // Denominators whose product passes 32 bits while their least common one does not.
      {{1, 3u << 20, 1, 3u << 20}, {1, 5u << 20, 8, 15u << 20}},
  };
  for (size_t s = 0; s < sums.size(); ++s) {
    Fraction f;
    for (const Step& step : sums[s]) {
      f.Add(step.n, step.e);
      EXPECT_EQ(f.m_nNumerator, step.numerator) << "sum " << s << " + " << step.n << "/" << step.e;
      EXPECT_EQ(f.m_nDenominator, step.denominator) << "sum " << s << " + " << step.n << "/" << step.e;
    }
  }
  // A zero denominator is no value: the sum stays as it was.
  Fraction f;
  f.Add(1, 4);
  f.Add(3, 0);
  EXPECT_EQ(f.m_nNumerator, 1);
  EXPECT_EQ(f.m_nDenominator, 4u);
}

TEST(Fraction, ComparisonsOverTheCommonDenominator) {
  struct Case {
    int32_t numerator;
    uint32_t denominator;
    int32_t n;
    uint32_t e;
    bool greater, less;
  };
  const Case cases[] = {
      {3, 8, 1, 4, true, false},
      {3, 8, 1, 2, false, true},
      {2, 4, 1, 2, false, false},  // equal, written differently
      {0, 1, 0, 4, false, false},
      // A negative sum (a damaged value) is below every positive one, not a huge number.
      {-1, 4, 1, 8, false, true},
      {1, 8, -1, 4, true, false},
      // Denominators whose product passes 32 bits.
      {3, 1u << 30, 1, 3u << 28, true, false},
      {7, 9u << 26, 1, 5u << 26, true, false},
  };
  for (const Case& c : cases) {
    Fraction f{c.numerator, c.denominator};
    SCOPED_TRACE(std::to_string(c.numerator) + "/" + std::to_string(c.denominator) + " vs " + std::to_string(c.n) +
                 "/" + std::to_string(c.e));
    EXPECT_EQ(f.IsGreaterThan(c.n, c.e), c.greater);
    EXPECT_EQ(f.IsLessThan(c.n, c.e), c.less);
  }
}

}  // namespace
}  // namespace vuvoze
