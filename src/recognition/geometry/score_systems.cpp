#include "recognition/geometry/score_systems.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "recognition/geometry/barline_context.h"
#include "recognition/geometry/recog_page.h"
#include "store/score_blocks.h"
#include "store/score_tables.h"
#include "store/store_blocks.h"
#include "store/store_units.h"
#include "store/store_rows.h"
#include "store/store_structure.h"

namespace vuvoze {

namespace {

// Staff heights closer than this (pixels) share a template; a template within this of an
// earlier one is not added.
constexpr int kClusterDistance = 5;
// A height within this of an existing template adds none.
constexpr int kTemplateDistance = 2;
// Templates of recognised staves have five lines; the third value is the store's default.
constexpr int kTemplateLines = 5;
constexpr int kTemplateThird = 25;
// A gap between two lines agrees with the line spacing within this many units.
constexpr int kGapToleranceUnits = 4;
// Gaps of a sample that must agree for the staff to stay.
constexpr int kMinAgreeingGaps = 3;
// Grouping flags of a staff-list entry: member, first and last of a group, for the groups of
// barlines through the gaps, of brackets and of braces.
constexpr uint16_t kGapGroup = 0x001, kBracketGroup = 0x010, kBraceGroup = 0x100;

int StaffHeightAtStart(const StaveEntry& e) { return e.sample[0].y[4] - e.sample[0].y[0]; }

uint16_t GroupBits(int32_t source, uint16_t member) {
  const bool below = source & kGroupWithBelow, above = source & kGroupWithAbove;
  uint16_t f = 0;
  if (below || above) f |= member;
  if (below && !above) f |= uint16_t(member << 1);
  if (above && !below) f |= uint16_t(member << 2);
  return f;
}

// Takes staff k out of the table with its barline blocks; its neighbours lose the marks that
// joined them to it when it ended or began their system.
void RemoveStaff(StavesTable* st, BarlineTable* bars, BarlineTable* spaces, int k) {
  const int n = st->staffCount;
  StaveEntry& e = st->entries[k];
  const bool prev = k > 0 && (e.systemFlags & kStaffJoinedPrev);
  const bool next = k + 1 < n && (e.systemFlags & kStaffJoinedNext);
  constexpr int32_t kBelow = kGroupWithBelow, kAbove = kGroupWithAbove;
  if (prev && !next) {
    StaveEntry& p = st->entries[k - 1];
    p.systemFlags &= ~kStaffJoinedNext;
    p.barlineMarks &= ~kBelow;
    p.connectMarks &= ~kBelow;
    p.bracketFlags &= ~kBelow;
    p.braceFlags &= ~kBelow;
  }
  if (next && !prev) {
    StaveEntry& q = st->entries[k + 1];
    q.systemFlags &= ~kStaffJoinedPrev;
    q.barlineMarks &= ~kAbove;
    q.connectMarks &= ~kAbove;
    q.bracketFlags &= ~kAbove;
    q.braceFlags &= ~kAbove;
  }
  for (int i = k; i + 1 < n; ++i) {
    st->entries[i] = st->entries[i + 1];
    if (bars) bars->staff[i] = bars->staff[i + 1];
    if (spaces) spaces->staff[i] = spaces->staff[i + 1];
  }
  st->entries[n - 1] = StaveEntry{};
  if (bars) bars->staff[n - 1] = BarlineBlock{};
  if (spaces) spaces->staff[n - 1] = BarlineBlock{};
  st->staffCount = n - 1;
  st->current = 0;
  st->pCurrent = &st->entries[0];
}

// What is written for one staff.
struct StaffPlan {
  int left, top, right, bottom;  // lines' extent: first and last sample x, y1 and y5
  int tpl, tplHeight;
  int distance;
  uint16_t flags;
};

// What a failed write must put back.
struct Undo {
  StaveTemplateTable templates;
  PageFormat format;
  int systems;
};

void PutBack(CScoreStore* store, ScoreHeader* h, const Undo& u) {
  LeaveSystem(h, 0);
  while (GetSystemCount(h, 0) > u.systems) {
    if (!GoToSystem(h, 0, GetSystemCount(h, 0) - 1) || !RemoveSystem(store, h)) break;
    LeaveSystem(h, 0);
  }
  LeaveSystem(h, 0);
  *GetStaveTemplates(h) = u.templates;
  if (PageFormat* pf = GetLevelPageFormat(h, 0)) *pf = u.format;
}

}  // namespace

std::vector<int> ClusterStaffHeights(StavesTable* st) {
  const int n = std::clamp(st->staffCount, 0, kMaxPageStaves);
  int sum[kMaxPageStaves], count[kMaxPageStaves], clusters = 0;
  auto mean = [&](int c) { return (sum[c] + (count[c] + 1) / 2) / count[c]; };
  for (int i = 0; i < n; ++i) {
    const int h = StaffHeightAtStart(st->entries[i]);
    st->entries[i].spacing = (h + 2) >> 2;
    int best = -1;
    for (int c = 0; c < clusters; ++c)
      if (best < 0 || std::abs(h - mean(c)) < std::abs(h - mean(best))) best = c;
    if (best >= 0 && std::abs(h - mean(best)) < kClusterDistance) {
      sum[best] += h;
      ++count[best];
    } else {
      sum[clusters] = h;
      count[clusters++] = 1;
    }
  }
  std::vector<int> heights;
  for (int c = 0; c < clusters; ++c) heights.push_back((mean(c) + 2) & ~3);
  return heights;
}

void AddStaveTemplates(StaveTemplateTable* templates, const std::vector<int>& heights) {
  const int existing = templates->Count();
  int kept[kMaxPageStaves], nk = 0;
  for (const int height : heights) {
    if (nk >= kMaxPageStaves) break;
    bool drop = false;
    for (int k = 0; k < nk && !drop; ++k) drop = std::abs(height - kept[k]) < kClusterDistance;
    for (int t = 0; t < existing && !drop; ++t) drop = std::abs(height - templates->HeightOf(t)) < kTemplateDistance;
    if (!drop) kept[nk++] = height;
  }
  for (int k = 0; k < nk && templates->Count() < kMaxStaveTemplates; ++k)
    templates->Add(kTemplateLines, kept[k], kTemplateThird);
}

int BuildStaveTemplates(StaveTemplateTable* templates, StavesTable* st) {
  const std::vector<int> heights = ClusterStaffHeights(st);
  if (templates) AddStaveTemplates(templates, heights);
  return 1;
}

int FindStaveTemplate(int height, const StaveTemplateTable& templates) {
  int best = 0;
  for (int t = 1; t < templates.Count(); ++t)
    if (std::abs(height - templates.HeightOf(t)) < std::abs(height - templates.HeightOf(best))) best = t;
  return best;
}

void RepairStaffLines(StavesTable* st, BarlineTable* bars, BarlineTable* spaces, int u) {
  const int tolerance = kGapToleranceUnits * u;
  for (int i = 0; i < st->staffCount;) {
    StaveEntry& e = st->entries[i];
    const int sp = e.spacing;
    bool keep = true;
    for (int k = 0; k < e.sampleCount && keep; ++k) {
      int32_t* y = e.sample[k].y;
      int agree = 0, wrong = -1, estimates = 0;
      for (int m = 1; m <= 4; ++m) {
        if (std::abs(sp - (y[m] - y[m - 1])) <= tolerance) {
          ++agree;
          estimates += y[m] - m * sp;
        } else {
          wrong = m;
        }
      }
      if (agree < kMinAgreeingGaps)
        keep = false;
      else if (agree == kMinAgreeingGaps)
        y[wrong] = wrong * sp + (estimates + 2) / 3;
    }
    if (keep)
      ++i;
    else
      RemoveStaff(st, bars, spaces, i);
  }
}

uint16_t StaffListGroupFlags(const StaveEntry& e) {
  uint16_t gap = GroupBits(e.barlineMarks, kGapGroup);
  // A staff whose barlines join no other is a gap group of its own: first and last of it, so
  // that the store and the editor draw its barlines through no gap.
  if (gap == 0) gap = uint16_t(kGapGroup << 1 | kGapGroup << 2);
  return uint16_t(gap | GroupBits(e.bracketFlags, kBracketGroup) | GroupBits(e.braceFlags, kBraceGroup));
}

int PlanPageLayout(CRecogPage& page, PageLayoutPlan* plan) {
  StavesTable* st = page.m_pStavesTable;
  if (!st || st->staffCount <= 0) return 0;
  // The templates are learnt from every staff found, those the repair takes out included.
  plan->templateHeights = ClusterStaffHeights(st);
  RepairStaffLines(st, page.m_pBarlineTable, page.m_pSpaceBarlineTable, page.m_nRecogUnit);
  return st->staffCount > 0 ? 1 : 0;
}

int WriteSystemsAndStaves(CScoreStore* store, ScoreHeader* h, CRecogPage& page) {
  PageLayoutPlan plan;
  if (!PlanPageLayout(page, &plan)) return 0;
  return WritePageLayout(store, h, page, plan);
}

int WritePageLayout(CScoreStore* store, ScoreHeader* h, const CRecogPage& page, const PageLayoutPlan& layout) {
  const StavesTable* st = page.m_pStavesTable;
  if (!st || st->staffCount <= 0) return 0;
  PageFormat* pf = GetLevelPageFormat(h, 0);
  StaveTemplateTable* templates = GetStaveTemplates(h);
  if (!pf || !templates) return 0;
  const Undo undo{*templates, *pf, std::max(0, GetSystemCount(h, 0))};
  AddStaveTemplates(templates, layout.templateHeights);
  const int n = std::min(st->staffCount, kMaxPageStaves);

  // Plan every staff and system first: the margins and the templates must stand before the
  // staff blocks are made, since their begin and end records are sized from them.
  StaffPlan plan[kMaxPageStaves];
  int sysFirst[kMaxPageStaves], sysEnd[kMaxPageStaves], systems = 0;
  int minLeft = 0x7FFF, minTop = 0x7FFF, maxRight = -0x7FFF;
  for (int i = 0; i < n; ++i) {
    const StaveEntry& e = st->entries[i];
    const StaveSample &f = e.sample[0], &l = e.sample[std::max(0, e.sampleCount - 1)];
    StaffPlan& p = plan[i];
    p = {f.x, f.y[0], l.x, f.y[4], 0, 0, 0, StaffListGroupFlags(e)};
    p.tpl = FindStaveTemplate(p.bottom - p.top, *templates);
    p.tplHeight = templates->HeightOf(p.tpl);
    p.distance = -p.bottom;
    minLeft = std::min(minLeft, p.left);
    minTop = std::min(minTop, p.top);
    maxRight = std::max(maxRight, p.right);
    // The staff above (in this system or ending the one before) reaches down to this one.
    if (i > 0) plan[i - 1].distance += p.top;
    if (i == 0 || !(st->entries[i - 1].systemFlags & kStaffJoinedNext)) sysFirst[systems++] = i;
    sysEnd[systems - 1] = i + 1;
  }
  plan[n - 1].distance = 0;
  const int W = pf->m_nWidth > 0 ? pf->m_nWidth : page.Width();
  pf->m_nMarginTop = int16_t(minTop);
  pf->m_nMarginBottom = 0;
  pf->m_nMarginLeft = int16_t(minLeft);
  pf->m_nMarginRight = int16_t(W - maxRight);
  int largest = 0;
  for (int i = 0; i < n; ++i) largest = std::max({largest, plan[i].distance, 2 * plan[i].tplHeight});
  plan[n - 1].distance = largest;

  for (int s = 0; s < systems; ++s) {
    const int first = sysFirst[s], end = sysEnd[s];
    int left = 0x7FFF, right = -0x7FFF, height = 0;
    for (int i = first; i < end; ++i) {
      left = std::min(left, plan[i].left);
      right = std::max(right, plan[i].right);
      height += plan[i].tplHeight + (i + 1 < end ? plan[i].distance : 0);
    }
    const int top = plan[first].top;
    if (!InsertSystem(store, h, kStepNext, Rect16(left, top, right, top + height))) {
      PutBack(store, h, undo);
      return 0;
    }
    StaffList* list = GetOwnStaffList(h, 0);
    if (list) {
      std::memset(list, 0, sizeof *list);
      list->m_nSystemsPerPage = 1;
      list->m_nLeftIndent = int16_t(left - minLeft);
      list->m_nRightIndent = int16_t(maxRight - right);
      list->m_nCount = int16_t(end - first);
      for (int i = first; i < end; ++i) {
        StaffListEntry& entry = list->m_aEntry[i - first];
        entry.m_nIndex = uint8_t(i - first);
        entry.m_nPartStaff = uint8_t(i - first);
        entry.m_nTemplate = uint8_t(plan[i].tpl);
        entry.m_nSpacing = int16_t(plan[i].distance);
        entry.m_wGroups = plan[i].flags;
      }
    }
    for (int i = first; i < end; ++i) {
      const StaffPlan& p = plan[i];
      if (!InsertStaffBlock(h, kStepNext, Rect16(left, p.top, right, p.top + p.tplHeight))) {
        PutBack(store, h, undo);
        return 0;
      }
      if (StoreCursor* c = GetStoreCursor(h, 0); c && c->m_pStaff) c->m_pStaff->m_nLayout1 = 0;
    }
  }
  return 1;
}

}  // namespace vuvoze
