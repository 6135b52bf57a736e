// Compiled with no Qt include path at all (see CMakeLists.txt): the notation headers, and the
// store and editor headers that layout code shares, must stay free of Qt, so that layout runs
// without the drawing layer.

#include "editor/record_ops.h"
#include "editor/symbol_metrics.h"
#include "notation/note_placement.h"
#include "notation/staff_geometry.h"
#include "notation/symbol_extents.h"
#include "notation/symbol_tables.h"
#include "store/note_heads.h"
#include "store/staff_frame.h"
