#pragma once
// The page's layout into the score: one system per group of joined staves, one staff block
// per staff with its stave template, each system's own staff list (distances, grouping
// flags of barlines through the gaps, brackets and braces), the page's placement margins
// and the systems' indents.
//
// Staves whose lines cannot be repaired (fewer than three of the four gaps between their
// lines agree with the line spacing in some sample) leave the staff table first, with their
// barline blocks, so that table, barline tables and score keep one order.

#include <cstdint>
#include <vector>

#include "recognition/geometry/page_buffers.h"
#include "recognition/geometry/staff_tables.h"

namespace vuvoze {

struct CScoreStore;
struct ScoreHeader;
struct StaveTemplateTable;
class CRecogPage;

// Sets every staff's line spacing from its height; the heights of the page's clusters of staff
// heights, in order of their first staff, each brought to a multiple of 4.
std::vector<int> ClusterStaffHeights(StavesTable* staves);
// Adds templates of 5 lines of the cluster heights to the score's: a height within a few
// pixels of one added before, or within two of a template the score has, adds none.
void AddStaveTemplates(StaveTemplateTable* templates, const std::vector<int>& heights);
// Both: the page's staff heights into the score's stave templates (null: spacings only). 1.
int BuildStaveTemplates(StaveTemplateTable* templates, StavesTable* staves);
// The index of the template whose height is nearest (the lower index on ties); 0 when the
// table is empty.
int FindStaveTemplate(int height, const StaveTemplateTable& templates);
// Repairs one inconsistent gap between the lines of each sample (gaps agree with the spacing
// within 4u); removes the staves that cannot be repaired from the table and moves the barline
// blocks with the staves.
void RepairStaffLines(StavesTable* staves, BarlineTable* bars, BarlineTable* spaces, int u);
// The grouping flags of a staff's staff-list entry from its gap, bracket and brace flags.
uint16_t StaffListGroupFlags(const StaveEntry& staff);

// The page's layout as the score will hold it, planned on the page alone: every staff's line
// spacing set, the staves whose lines cannot be repaired taken out of the tables, and the
// template heights the score is to learn from the page.
struct PageLayoutPlan {
  std::vector<int> templateHeights;
};
// 0 when the table holds no staff before or after the repair. Reads no score.
int PlanPageLayout(CRecogPage& page, PageLayoutPlan* plan);

// Writes the systems and staves of a planned page into row 0's page (row 0 stands on the page
// and is left on the page's last staff), one system per group of joined staves. 0 when the
// table holds no staff, or when the store cannot make a system or staff block (out of
// memory): then every system written here is removed again and the header's templates and
// the page's format are as they were. Else 1. The page is only read.
int WritePageLayout(CScoreStore* store, ScoreHeader* header, const CRecogPage& page, const PageLayoutPlan& plan);
// PlanPageLayout and WritePageLayout at once.
int WriteSystemsAndStaves(CScoreStore* store, ScoreHeader* header, CRecogPage& page);

}  // namespace vuvoze
