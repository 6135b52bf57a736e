// A constant of its own under the name that shared.h gives everyone else.
#include "parts.h"

namespace guard {
namespace {
constexpr int kSpare = 7, kLimit = 4;  // the second name of the line clashes
}  // namespace
int D() { return kLimit + kSpare - 7; }
}  // namespace guard
