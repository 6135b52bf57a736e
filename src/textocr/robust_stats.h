#pragma once
// Statistics that a few odd shapes (a capital, a descender, a stray blob) do not throw off:
// selection of the k-th smallest value, the mean and variance of an integer sample with a
// trimmed mean and variance, the lower median with the spread around it, and the straight
// line that minimises the sum of absolute deviations (bracketing and bisection of the slope,
// the intercept being the median of y - slope x at each trial slope).

namespace vuvoze::textocr {

// The k-th smallest (1 <= k <= n) of values[1..n] (values[0] is not used); the array is
// reordered in place (partitioning selection, linear on average).
int SelectNthInt(int k, int n, int* values);
double SelectNthDouble(int k, int n, double* values);
// -1, 0 or 1 for *a < *b, ==, >; the comparator for sorting integer samples.
int CompareInts(const void* a, const void* b);

// Fills each output that is not null. Mean and variance (divided by n) leave the array as it
// is; the trimmed mean and variance sort it ascending and keep the central m values: all when
// n <= 6, trunc(0.9 n) when n <= 13, trunc(0.8 n) beyond, skipping (n - m) / 2 at the low end.
// An empty sample gives 0 everywhere.
void IntArrayStats(int* values, int n, double* mean, double* variance, double* trimmedMean, double* trimmedVariance);
// The ((n + 1) / 2)-th smallest value (the lower middle for even n; the first value when
// n <= 2) and the mean squared deviation from it (0 when n <= 2). Reorders the array.
void MedianAndSpread(int* values, int n, int* median, double* spread);

// Fits y = intercept + slope x to points (x[1..n], y[1..n]) by least absolute deviations:
// returns the intercept, slope and mean absolute deviation of the fit. All x equal (no slope
// can be measured): slope 0 through the median of y.
void FitLineAbsDev(const double* x, const double* y, int n, double* intercept, double* slope, double* meanAbsDev);
// The same on integer points x[0..n-1], y[0..n-1]; meanAbsDev may be null. n = 0 gives zeros.
void FitLineInts(const int* x, const int* y, int n, double* slope, double* intercept, double* meanAbsDev);

}  // namespace vuvoze::textocr
