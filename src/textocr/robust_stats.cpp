#include "textocr/robust_stats.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

namespace vuvoze::textocr {
namespace {

// Share of a sample kept by the trimmed statistics.
constexpr int kKeepAllUpTo = 6;     // samples of at most this many are not trimmed
constexpr int kTrimTenthUpTo = 13;  // up to this many keep 90 %
constexpr double kKeepSmall = 0.9;
constexpr double kKeepLarge = 0.8;

// Line fit: a residual relative to |y| below this counts as on the line.
constexpr double kOnLine = 1e-7;
// First bracket of the slope: the least-squares slope and this many of its standard errors.
constexpr double kBracketSigmas = 3.0;
// Growth of the bracket while the slope term keeps its sign.
constexpr double kBracketGrowth = 1.6;
// Bisection stops at this fraction of the slope's standard error.
constexpr double kBisectionSigmas = 0.01;
// Widening steps of the bracket before giving up (the bracket grows 1.6 times a step).
constexpr int kMaxBracketSteps = 200;

template <typename T>
T SelectNth(int k, int n, T* arr) {
  int l = 1, ir = n;
  for (;;) {
    if (ir <= l + 1) {
      if (ir == l + 1 && arr[ir] < arr[l]) std::swap(arr[l], arr[ir]);
      return arr[k];
    }
    const int mid = (l + ir) >> 1;
    std::swap(arr[mid], arr[l + 1]);
    if (arr[l] > arr[ir]) std::swap(arr[l], arr[ir]);
    if (arr[l + 1] > arr[ir]) std::swap(arr[l + 1], arr[ir]);
    if (arr[l] > arr[l + 1]) std::swap(arr[l], arr[l + 1]);
    int i = l + 1, j = ir;
    const T a = arr[l + 1];
    for (;;) {
      do ++i;
      while (arr[i] < a);
      do --j;
      while (arr[j] > a);
      if (j < i) break;
      std::swap(arr[i], arr[j]);
    }
    arr[l + 1] = arr[j];
    arr[j] = a;
    if (j >= k) ir = j - 1;
    if (j <= k) l = i;
  }
}

// The slope term of the absolute-deviation fit over fixed points: its sign tells on which
// side of the best slope a trial slope lies. Each evaluation remembers its intercept (the
// median of y - b x) and its sum of absolute deviations.
class SlopeTerm {
 public:
  SlopeTerm(const double* x, const double* y, int n) : m_x(x), m_y(y), m_n(n), m_scratch(size_t(n) + 1) {}

  double operator()(double b) {
    for (int j = 1; j <= m_n; ++j) m_scratch[size_t(j)] = m_y[j] - b * m_x[j];
    if (m_n & 1) {
      intercept = SelectNthDouble((m_n + 1) >> 1, m_n, m_scratch.data());
    } else {
      const int j = m_n >> 1;
      const double lower = SelectNthDouble(j, m_n, m_scratch.data());
      intercept = 0.5 * (lower + SelectNthDouble(j + 1, m_n, m_scratch.data()));
    }
    absDev = 0.0;
    double sum = 0.0;
    for (int j = 1; j <= m_n; ++j) {
      double d = m_y[j] - (b * m_x[j] + intercept);
      absDev += std::fabs(d);
      if (m_y[j] != 0.0) d /= std::fabs(m_y[j]);
      if (std::fabs(d) > kOnLine) sum += d >= 0.0 ? m_x[j] : -m_x[j];
    }
    slope = b;
    return sum;
  }

  double intercept = 0.0;
  double absDev = 0.0;
  double slope = 0.0;  // the slope of the last evaluation

 private:
  const double* m_x;
  const double* m_y;
  int m_n;
  std::vector<double> m_scratch;
};

}  // namespace

int SelectNthInt(int k, int n, int* values) { return SelectNth(k, n, values); }

double SelectNthDouble(int k, int n, double* values) { return SelectNth(k, n, values); }

int CompareInts(const void* a, const void* b) {
  const int x = *static_cast<const int*>(a), y = *static_cast<const int*>(b);
  return x < y ? -1 : (x > y ? 1 : 0);
}

void IntArrayStats(int* values, int n, double* mean, double* variance, double* trimmedMean, double* trimmedVariance) {
  double m = 0.0, v = 0.0, tm = 0.0, tv = 0.0;
  if (n > 0 && (mean || variance)) {
    double sum = 0.0;
    for (int i = 0; i < n; ++i) sum += values[i];
    m = sum / n;
    for (int i = 0; i < n; ++i) v += (values[i] - m) * (values[i] - m);
    v /= n;
  }
  if (n > 0 && (trimmedMean || trimmedVariance)) {
    std::qsort(values, size_t(n), sizeof(int), CompareInts);
    const int keep = n <= kKeepAllUpTo ? n : int((n <= kTrimTenthUpTo ? kKeepSmall : kKeepLarge) * n);
    const int skip = (n - keep) / 2;
    double sum = 0.0;
    for (int i = skip; i < skip + keep; ++i) sum += values[i];
    tm = sum / keep;
    for (int i = skip; i < skip + keep; ++i) tv += (values[i] - tm) * (values[i] - tm);
    tv /= keep;
  }
  if (mean) *mean = m;
  if (variance) *variance = v;
  if (trimmedMean) *trimmedMean = tm;
  if (trimmedVariance) *trimmedVariance = tv;
}

void MedianAndSpread(int* values, int n, int* median, double* spread) {
  if (n <= 2) {
    *median = n > 0 ? values[0] : 0;
    if (spread) *spread = 0.0;
    return;
  }
  // The selection counts from 1: address the array one before its start.
  *median = SelectNthInt((n + 1) / 2, n, values - 1);
  if (spread) {
    long long sum = 0;
    for (int i = 0; i < n; ++i) sum += (long long)(values[i] - *median) * (values[i] - *median);
    *spread = double(sum) / n;
  }
}

void FitLineAbsDev(const double* x, const double* y, int n, double* intercept, double* slope, double* meanAbsDev) {
  double sx = 0, sy = 0, sxy = 0, sxx = 0;
  for (int j = 1; j <= n; ++j) {
    sx += x[j];
    sy += y[j];
    sxy += x[j] * y[j];
    sxx += x[j] * x[j];
  }
  const double del = n * sxx - sx * sx;
  SlopeTerm term(x, y, n);
  if (n <= 0) {
    *intercept = *slope = *meanAbsDev = 0.0;
    return;
  }
  if (del == 0.0) {  // all x equal
    term(0.0);
    *intercept = term.intercept;
    *slope = 0.0;
    *meanAbsDev = term.absDev / n;
    return;
  }
  const double aa = (sxx * sy - sx * sxy) / del;
  const double bb = (n * sxy - sx * sy) / del;
  double chisq = 0.0;
  for (int j = 1; j <= n; ++j) {
    const double r = y[j] - (aa + bb * x[j]);
    chisq += r * r;
  }
  double sigb = std::sqrt(chisq / del);
  double b1 = bb;
  double f1 = term(b1);
  double b2 = bb + (f1 >= 0.0 ? kBracketSigmas * sigb : -kBracketSigmas * sigb);
  double f2 = term(b2);
  if (b2 != b1) {
    for (int step = 0; f1 * f2 > 0.0 && step < kMaxBracketSteps; ++step) {
      const double b = b2 + kBracketGrowth * (b2 - b1);
      b1 = b2;
      f1 = f2;
      b2 = b;
      f2 = term(b2);
    }
    sigb *= kBisectionSigmas;
    while (std::fabs(b2 - b1) > sigb) {
      const double b = b1 + 0.5 * (b2 - b1);
      if (b == b1 || b == b2) break;
      const double f = term(b);
      if (f * f1 >= 0.0) {
        f1 = f;
        b1 = b;
      } else {
        f2 = f;
        b2 = b;
      }
    }
  }
  *intercept = term.intercept;
  *slope = term.slope;
  *meanAbsDev = term.absDev / n;
}

void FitLineInts(const int* x, const int* y, int n, double* slope, double* intercept, double* meanAbsDev) {
  std::vector<double> xs(size_t(std::max(n, 0)) + 1), ys(size_t(std::max(n, 0)) + 1);
  for (int i = 0; i < n; ++i) {
    xs[size_t(i) + 1] = x[i];
    ys[size_t(i) + 1] = y[i];
  }
  double a = 0, b = 0, dev = 0;
  FitLineAbsDev(xs.data(), ys.data(), n, &a, &b, &dev);
  *slope = b;
  *intercept = a;
  if (meanAbsDev) *meanAbsDev = dev;
}

}  // namespace vuvoze::textocr
