// Takes kWidth from left.h.
#include "left.h"
#include "parts.h"

namespace guard {
int G() { return kWidth; }
}  // namespace guard
