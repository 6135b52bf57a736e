// Defines what its header declares: a public name, shared by design.
#include "shared.h"

#include "parts.h"

namespace guard {
int Twice(int x) { return 2 * x; }
int C() { return Twice(kLimit); }
}  // namespace guard
