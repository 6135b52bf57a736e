// A constant of its own under the name that the tool's header gives i.cpp.
#include "parts.h"

namespace guard {
namespace {
constexpr int kSheetRows = 9;
}  // namespace
int J() { return kSheetRows; }
}  // namespace guard
