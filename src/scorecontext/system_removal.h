#pragma once
// Keeping a scanned page's lay-out when one of its systems is removed.

#include "scorecontext/score_context.h"

namespace vuvoze {

// Called before the row's system is removed from a page that shows a scanned image: the
// room the system took (its staves' heights and all their spacings) goes to the system
// before it on the page (its last staff's spacing) or, for the page's first system, to the
// page's top margin, so the following systems stay where the image shows them. 0 when the
// room was handed on; 1 when there was nothing to do (the part's last system, or a part
// without page images); 2 for a row outside 0-3; -1 when the system or the one before it has
// no staves. The row is put back.
int KeepLayoutOnSystemRemoval(CScoreContext& score, int row);

}  // namespace vuvoze
