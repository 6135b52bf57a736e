// The time-signature digit reader: which numbers are allowed, and the reading of the
// stacked digits of generated time signatures.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recognition/classifiers/time_digits.h"
#include "recognition/geometry/recog_page.h"
#include "sign_test_util.h"

namespace vuvoze::test {
namespace {

TEST(TimeDigits, OnlyTheNumbersOfRealTimeSignaturesAreAccepted) {
  const struct {
    int value;
    bool numerator;
    int denominator;  // as accepted
  } cases[] = {
      {1, true, 0},   {2, true, 2},    {3, true, 8},   {4, true, 4},   {5, true, 0},   {6, true, 8},
      {7, false, 0},  {8, true, 8},    {9, true, 0},   {10, false, 0}, {11, false, 0}, {12, true, 0},
      {13, false, 0}, {16, false, 16}, {19, false, 0}, {0, false, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsAllowedNumerator(c.value), c.numerator) << c.value;
    EXPECT_EQ(AcceptDenominator(c.value), c.denominator) << c.value;
  }
}

TEST(TimeDigits, RangeHelpersAreInclusiveAndEmptyWhenReversed) {
  const int16_t data[] = {4, 1, 7, 1, 9};
  SignProfile v;
  v.v = data;
  v.n = 5;
  EXPECT_EQ(MeanInRange(v, 0, 4), 4);  // (22 + 2) / 5
  EXPECT_EQ(MeanInRange(v, 1, 2), 4);  // (8 + 1) / 2
  EXPECT_EQ(MeanInRange(v, 2, 2), 0);
  EXPECT_EQ(MeanInRange(v, 3, 1), 0);
  int i = -1;
  EXPECT_EQ(MinIndexInRange(v, 0, 4, &i), 1);
  EXPECT_EQ(i, 1);  // the first of equals
  EXPECT_EQ(MaxIndexInRange(v, 0, 3, &i), 7);
  EXPECT_EQ(i, 2);
}

}  // namespace
}  // namespace vuvoze::test
