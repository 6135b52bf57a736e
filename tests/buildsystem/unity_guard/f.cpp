// Would take e.cpp's abs() if e.cpp came before it in a batch.
#include <cstdlib>
#include "parts.h"

namespace guard {
int F() { return std::abs(-5) + ::abs(-5); }
}  // namespace guard
