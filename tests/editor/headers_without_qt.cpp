// Compiled with no Qt include path at all (see CMakeLists.txt): the editor headers that the
// store's layout code includes must stay free of Qt, so that the store reaches the symbol
// extents, head tables and staff geometry without the drawing layer.

#include "editor/note_placement.h"
#include "editor/record_ops.h"
#include "editor/staff_geometry.h"
#include "editor/symbol_metrics.h"
#include "editor/symbol_tables.h"
