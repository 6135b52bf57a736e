// A helper of its own, under a name that b.cpp uses for another helper.
#include "parts.h"

namespace guard {
namespace {
int Helper() { return 1; }
}  // namespace
int A() { return Helper(); }
}  // namespace guard
