/*
 * Brings another source's instruments and stave templates into the score's tables, and gives the
 * score's staves default heights and spacings. Each merge fills a map from source index to score
 * index, reusing an equal entry, else appending one, and writing -1 where a full table offers no
 * place. NormalizeStaves is separate from the merges: it finds or adds the default template, then
 * takes row 0 through parts, pages and systems and has AssignStaveTemplates rewrite the staff
 * lists in force.
 */
#include "scorecontext/template_merge.h"

#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace vuvoze {
namespace {

constexpr int kDefaultStaffHeight = 90, kDefaultSpacing = 200, kDefaultLastSpacing = 300;
constexpr int kDefaultLines = 5;

// A copy of the entry's fields, numbered `number`, the reserved bytes clear.
InstrumentEntry CopyEntry(const InstrumentEntry& e, int number) {
  InstrumentEntry c{};
  c.m_nNumber = int16_t(number);
  std::memcpy(c.m_szName, e.m_szName, sizeof c.m_szName);
  std::memcpy(c.m_szShortName, e.m_szShortName, sizeof c.m_szShortName);
  // Ends the name even when the source fills the whole array without a terminator.
  c.m_szName[sizeof c.m_szName - 1] = 0;
  c.m_szShortName[sizeof c.m_szShortName - 1] = 0;
  c.m_nProgram = e.m_nProgram;
  c.m_nTransposition = e.m_nTransposition;
  c.m_dwColor = e.m_dwColor;
  c.m_bDrum = e.m_bDrum;
  return c;
}

// The caller must have checked that there is room. The number need not equal the slot: entries put
// into missing carry their source index.
void AppendEntry(InstrumentTable& t, const InstrumentEntry& e, int number) {
  t.m_aEntry[t.Count()] = CopyEntry(e, number);
  t.m_nCount = int16_t(t.Count() + 1);
}

}  // namespace

int MergeInstruments(CScoreContext& score, const InstrumentTable& source, int* map, InstrumentTable* missing) {
  InstrumentTable* t = GetInstrumentTable(score.GetScore());
  if (missing) missing->m_nCount = 0;
  const int n = source.Count();
  // With no table or an empty source, map is left unwritten.
  if (!t || n <= 0) return 0;
  // Fixed before the loop, so source entries are compared only with the score's earlier ones. Two
  // source instruments of the same name that the score lacks are both appended.
  const int before = t->Count();
  int lost = 0;
  for (int i = 0; i < n; ++i) {
    const InstrumentEntry& e = source.m_aEntry[i];
    int found = -1;
    for (int k = 0; k < before && found < 0; ++k)
      if (strncasecmp(t->m_aEntry[k].m_szName, e.m_szName, sizeof e.m_szName) == 0) found = k;
    if (found >= 0) {
      map[i] = found;
    } else if (t->Count() < kMaxInstruments) {
      map[i] = t->Count();
      AppendEntry(*t, e, t->Count());
    } else {
      map[i] = -1;
      ++lost;
      if (missing && missing->Count() < kMaxInstruments) AppendEntry(*missing, e, i);
    }
  }
  return lost;
}

int MergeStaveTemplates(CScoreContext& score, const StaveTemplateTable& source, int* map, StaveTemplateTable* missing) {
  StaveTemplateTable* t = GetStaveTemplates(score.GetScore());
  const int n = source.Count();
  if (!t || n <= 0) return 0;
  const int before = t->Count();
  int aside[kMaxStaveTemplates];
  int setAside = 0;
  for (int i = 0; i < n; ++i) {
    const StaveTemplate& s = source.m_aTemplate[i];
    int found = -1;
    for (int k = 0; k < before && found < 0; ++k)
      if (t->m_aTemplate[k].m_nLines == s.m_nLines && t->m_aTemplate[k].m_nHeight == s.m_nHeight) found = k;
    if (found >= 0) {
      map[i] = found;
    } else if (t->Count() < kMaxStaveTemplates) {
      const int k = t->Count();
      t->m_aTemplate[k].m_nLines = s.m_nLines;
      t->m_aTemplate[k].m_nHeight = s.m_nHeight;
      t->m_nCount = int16_t(k + 1);
      map[i] = k;
    } else {
      // Only the index is kept for now. The count never falls, so the table stays full and the
      // second pass searches its final contents.
      if (setAside < kMaxStaveTemplates) aside[setAside++] = i;
      map[i] = -1;
    }
  }
  if (setAside == 0) return 0;
  // A full table: the nearest template of the same line count, if near enough.
  int tallest = 0;
  for (int k = 0; k < t->Count(); ++k) tallest = std::max<int>(tallest, t->m_aTemplate[k].m_nHeight);
  // A quarter of the tallest height is the limit. With a tallest of 120 it is 30: a source height
  // of 100 takes the 90 template, while 60 is exactly 30 away from 90 and stays unmapped.
  const int near = tallest >> 2;
  if (missing) missing->m_nCount = 0;
  int unmapped = 0;
  for (int a = 0; a < setAside; ++a) {
    const StaveTemplate& s = source.m_aTemplate[aside[a]];
    int best = -1, bestDiff = 0;
    for (int k = 0; k < t->Count(); ++k) {
      if (t->m_aTemplate[k].m_nLines != s.m_nLines) continue;
      const int diff = std::abs(t->m_aTemplate[k].m_nHeight - s.m_nHeight);
      // The strict comparison keeps the earlier template when two are equally near.
      if (diff < near && (best < 0 || diff < bestDiff)) best = k, bestDiff = diff;
    }
    if (best >= 0) {
      map[aside[a]] = best;
      continue;
    }
    ++unmapped;
    if (missing && missing->Count() < kMaxStaveTemplates) {
      StaveTemplate& m = missing->m_aTemplate[missing->Count()];
      m.m_nLines = s.m_nLines;
      m.m_nHeight = s.m_nHeight;
      m.m_nThird = 0;
      missing->m_nCount = int16_t(missing->Count() + 1);
    }
  }
  return unmapped;
}

void AssignStaveTemplates(CScoreContext& score, StaffList* list, int t5, int height, int spacing, int lastSpacing) {
  StaveTemplateTable* t = GetStaveTemplates(score.GetScore());
  if (!list || !t) return;
  const int n = list->Count();
  for (int i = 0; i < n; ++i) {
    StaffListEntry& e = list->m_aEntry[i];
    const int k = e.m_nTemplate;
    // An index beyond the table keeps its template; only the spacing below is set.
    if (k < t->Count()) {
      const StaveTemplate& from = t->m_aTemplate[k];
      if (from.m_nLines == kDefaultLines && from.m_nThird == 0) {
        e.m_nTemplate = uint8_t(t5);
      } else {
        // Line count and third value are kept and just the height changes. If Add gives no index,
        // the staff keeps its template.
        const int r = t->Add(from.m_nLines, height, from.m_nThird);
        if (r >= 0) e.m_nTemplate = uint8_t(r);
      }
    }
    // A single staff counts as the last one and gets lastSpacing.
    e.m_nSpacing = int16_t(i == n - 1 ? lastSpacing : spacing);
  }
}

void NormalizeStaves(CScoreContext& score) {
  ScoreHeader* h = score.GetScore();
  StaveTemplateTable* t = GetStaveTemplates(h);
  if (!t) return;
  int t5 = t->Find(kDefaultLines, kDefaultStaffHeight, 0);
  if (t5 < 0) {
    // Gives up before any list is touched, since without the default template there is no index to
    // assign.
    if (t->Count() >= kMaxStaveTemplates) return;
    t5 = t->Add(kDefaultLines, kDefaultStaffHeight, 0);
  }
  auto assign = [&](StaffList* list) {
    AssignStaveTemplates(score, list, t5, kDefaultStaffHeight, kDefaultSpacing, kDefaultLastSpacing);
  };
  // Row 0 is not put back afterwards; it stays where the walk ends.
  LeaveToHeader(h, kEditRow);
  for (int p = 0; p < GetPartCount(h); ++p) {
    LeaveToHeader(h, kEditRow);
    if (!GoToPart(h, kEditRow, p)) continue;
    // A part without a list is harmless here, as AssignStaveTemplates returns on null.
    assign(GetOwnStaffList(h, kEditRow));
    for (int g = 0; g < GetPageCount(h, kEditRow); ++g) {
      LeavePage(h, kEditRow);
      if (!GoToPage(h, kEditRow, g)) continue;
      for (int s = 0; s < GetSystemCount(h, kEditRow); ++s) {
        LeaveSystem(h, kEditRow);
        if (!GoToSystem(h, kEditRow, s)) continue;
        // A system that shows the part's list was done with the part.
        StaffList* own = GetOwnStaffList(h, kEditRow);
        if (own && own->m_nSystemsPerPage != 0) assign(own);
      }
    }
  }
}

}  // namespace vuvoze
