#include "parts.h"

namespace guard {
namespace {
int Helper() { return 2; }
}  // namespace
int B() { return Helper(); }
}  // namespace guard
