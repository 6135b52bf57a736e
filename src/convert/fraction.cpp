#include "convert/fraction.h"

namespace vuvoze {
namespace {

// The least common denominator, computed in 64 bits: the 32-bit product of two large
// denominators would wrap.
uint64_t Lcd(uint32_t d, uint32_t e) {
  const uint32_t g = Gcd(d, e);
  return g ? uint64_t(e) * d / g : 0;
}

}  // namespace

uint32_t Gcd(uint32_t a, uint32_t b) {
  if (a == 0) return b;
  if (b == 0) return a;
  // Repeated subtraction, taking whole multiples at once so that gcd(1, 4e9) does not loop.
  while (a != b) {
    if (a > b) {
      const uint32_t r = a % b;
      a = r ? r : b;
    } else {
      const uint32_t r = b % a;
      b = r ? r : a;
    }
  }
  return a;
}

void Fraction::Add(int32_t n, uint32_t e) {
  const uint64_t l = Lcd(m_nDenominator, e);
  if (!l) return;
  m_nNumerator = int32_t(int64_t(l / m_nDenominator) * m_nNumerator + int64_t(n) * int64_t(l / e));
  m_nDenominator = uint32_t(l);
}

bool Fraction::IsGreaterThan(int32_t n, uint32_t e) const {
  const uint64_t l = Lcd(m_nDenominator, e);
  if (!l) return false;
  return int64_t(l / e) * n < int64_t(l / m_nDenominator) * m_nNumerator;
}

bool Fraction::IsLessThan(int32_t n, uint32_t e) const {
  const uint64_t l = Lcd(m_nDenominator, e);
  if (!l) return false;
  return int64_t(l / m_nDenominator) * m_nNumerator < int64_t(l / e) * n;
}

}  // namespace vuvoze
