/*
 * Forwards each page stage to a free function of the module: detection works on the global staff
 * and barline tables, writing the systems passes on the same two barline tables, and row assembly
 * uses only what its caller supplies.
 */
#include "recognition/geometry/geometry_stages.h"

#include <memory>

#include "recognition/geometry/barline_context.h"
#include "recognition/geometry/barline_pass.h"
#include "recognition/geometry/page_buffers.h"
#include "recognition/geometry/score_barlines.h"
#include "recognition/geometry/score_systems.h"
#include "store/store_rows.h"

namespace vuvoze {

int CGeometryPageStages::FindBarlines(ScoreHeader* header) {
  if (!g_pStavesTable || !g_pBarlineTable || !g_pSpaceBarlineTable) return 0;
  auto c = std::make_unique<BarlineContext>(g_pStavesTable, g_pBarlineTable, g_pSpaceBarlineTable, header);
  if (header && GetPageIndex(header, 0) >= 0) c->page = GetPageIndex(header, 0) + 1;
  return GetBarlines(*c);
}

int CGeometryPageStages::WriteSystemsAndStaves(CScoreStore* store, ScoreHeader* header, StavesTable* staves) {
  // The qualifier is needed: inside the class the plain name finds this three-argument member,
  // which hides the free function.
  return vuvoze::WriteSystemsAndStaves(store, header, staves, g_pBarlineTable, g_pSpaceBarlineTable);
}

int CGeometryPageStages::AssembleRowBarlines(ScoreHeader* header, StavesTable* staves, BarlineTable* barlines,
                                             int rowAssemblyFlag) {
  return AssembleSystemBarlines(header, staves, barlines, rowAssemblyFlag);
}

}  // namespace vuvoze
