// Takes kWidth from right.h.
#include "parts.h"
#include "right.h"

namespace guard {
int H() { return kWidth; }
}  // namespace guard
