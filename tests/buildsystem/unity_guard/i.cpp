// Reads a constant from a header below tools/.
#include "maker/sheet.h"

#include "parts.h"

namespace guard {
int I() { return kSheetRows; }
}  // namespace guard
