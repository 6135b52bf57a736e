// Opens a namespace for the rest of the file: a batch would open it for its neighbours too.
#include <cstdlib>
#include "parts.h"

namespace guard::detail {
inline int abs(int x) { return x < 0 ? -x : 2 * x; }
}  // namespace guard::detail
using namespace guard::detail;
namespace guard {
int E() { return detail::abs(-5); }
}  // namespace guard
