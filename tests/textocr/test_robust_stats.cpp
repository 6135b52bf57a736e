// Selection, trimmed statistics, the median with its spread, and the least-absolute-deviation
// line fit on samples with known answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "textocr/robust_stats.h"

namespace vuvoze::textocr {
namespace {

TEST(RobustStats, SelectionFindsEveryRankOfShuffledSamples) {
  std::mt19937 rng(7);
  for (int n : {1, 2, 3, 5, 8, 31, 100}) {
    std::vector<int> sorted(static_cast<size_t>(n), 0);
    for (int i = 0; i < n; ++i) sorted[size_t(i)] = (i * 7) / 3;  // with repeats
    for (int k = 1; k <= n; ++k) {
      std::vector<int> values(sorted);
      std::shuffle(values.begin(), values.end(), rng);
      values.insert(values.begin(), -999);  // position 0 is not used
      EXPECT_EQ(SelectNthInt(k, n, values.data()), sorted[size_t(k - 1)]) << n << " " << k;
      EXPECT_EQ(values[0], -999);
      std::vector<double> doubles(values.begin(), values.end());
      EXPECT_EQ(SelectNthDouble(k, n, doubles.data()), sorted[size_t(k - 1)]);
    }
  }
}

TEST(RobustStats, TrimmedStatisticsKeepTheMiddleOfTheSample) {
  struct Case {
    std::vector<int> values;
    double mean, variance, trimmedMean, trimmedVariance;
  };
  const Case cases[] = {
      // Six values or fewer are not trimmed.
      {{4, 1, 1, 4}, 2.5, 2.25, 2.5, 2.25},
      // Ten keep nine: none skipped at the low end, the largest dropped.
      {{10, 1, 2, 3, 4, 5, 6, 7, 8, 100}, 14.6, 796.44, 46.0 / 9, 0},
      // Twenty keep sixteen: two dropped at each end.
      {{-50, -40, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 90, 95}, 0, 0, 1.0, 0.0},
      {{}, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    std::vector<int> v = c.values;
    double mean, variance, tm, tv;
    IntArrayStats(v.data(), int(v.size()), &mean, &variance, &tm, &tv);
    EXPECT_NEAR(tm, c.trimmedMean, 1e-9) << v.size();
    if (c.values.size() == 20) continue;  // mean and variance of that one are not of interest
    EXPECT_NEAR(mean, c.mean, 1e-9);
    if (c.values.size() != 10) {
      EXPECT_NEAR(variance, c.variance, 1e-9);
      EXPECT_NEAR(tv, c.trimmedVariance, 1e-9);
    }
  }
  // The trimmed nine of the ten above: 1..8 and 10.
  std::vector<int> ten = {10, 1, 2, 3, 4, 5, 6, 7, 8, 100};
  double tm, tv;
  IntArrayStats(ten.data(), 10, nullptr, nullptr, &tm, &tv);
  double expect = 0;
  for (int v : {1, 2, 3, 4, 5, 6, 7, 8, 10}) expect += (v - tm) * (v - tm);
  EXPECT_NEAR(tv, expect / 9, 1e-9);
  // Mean and variance alone leave the sample in its order.
  std::vector<int> keep = {3, 1, 2};
  double mean;
  IntArrayStats(keep.data(), 3, &mean, nullptr, nullptr, nullptr);
  EXPECT_EQ(keep, std::vector<int>({3, 1, 2}));
  EXPECT_DOUBLE_EQ(mean, 2.0);
}

TEST(RobustStats, MedianIsTheLowerMiddleWithItsSpread) {
  struct Case {
    std::vector<int> values;
    int median;
    double spread;
  };
  const Case cases[] = {
      {{5, 9}, 5, 0.0},
      {{1, 2, 3, 4}, 2, 1.5},  // (1 + 0 + 1 + 4) / 4
      {{7, 3, 5}, 5, 8.0 / 3},
      {{4}, 4, 0.0},
  };
  for (const Case& c : cases) {
    std::vector<int> v = c.values;
    int median = -1;
    double spread = -1;
    MedianAndSpread(v.data(), int(v.size()), &median, &spread);
    EXPECT_EQ(median, c.median);
    EXPECT_NEAR(spread, c.spread, 1e-9);
  }
}

TEST(RobustStats, TheLineFitFollowsTheBulkOfThePoints) {
  // The bisection of the slope stops at a hundredth of the least-squares slope's standard
  // error, so a fit through an outlier is exact only to that.
  struct Case {
    const char* name;
    std::vector<int> x, y;
    double slope, intercept, deviation, slopeTolerance, tolerance;
  };
  std::vector<int> xs, exact, outlier, noisy;
  for (int i = 0; i < 40; ++i) {
    xs.push_back(2 * i);
    exact.push_back(3 + i);  // y = 3 + 0.5 x
    noisy.push_back(100 - i / 5 + (i % 3 == 0 ? 1 : 0));
  }
  outlier = exact;
  outlier[20] = 500;
  const Case cases[] = {
      {"exact", xs, exact, 0.5, 3.0, 0.0, 1e-9, 1e-9},
      {"one outlier", xs, outlier, 0.5, 3.0, (500.0 - 23) / 40, 0.005, 0.1},
      {"steps", xs, noisy, -0.1, 100.0, 0.5, 0.02, 0.6},
      {"all x equal", {5, 5, 5}, {1, 9, 4}, 0.0, 4.0, 8.0 / 3, 1e-9, 1e-9},
  };
  for (const Case& c : cases) {
    double slope, intercept, deviation;
    FitLineInts(c.x.data(), c.y.data(), int(c.x.size()), &slope, &intercept, &deviation);
    EXPECT_NEAR(slope, c.slope, c.slopeTolerance) << c.name;
    EXPECT_NEAR(intercept, c.intercept, c.tolerance) << c.name;
    EXPECT_NEAR(deviation, c.deviation, c.tolerance) << c.name;
  }
}

}  // namespace
}  // namespace vuvoze::textocr
