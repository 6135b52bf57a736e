/*
 * Builds a text dump of one score page by walking the store with a single cursor row, so the
 * nested loops share that row's position and the order of moves matters. It prints the stave
 * templates first, then goes to header depth, part and page, and from there through systems,
 * staves and records. Each level appends its own line to one string, which makes a difference
 * between two dumps easy to place.
 */
#include "score_dump.h"

#include <cstdio>
#include <string>

#include "store/record_stream.h"
#include "store/record_tags.h"
#include "store/score_blocks.h"
#include "store/score_tables.h"
#include "store/staff_block.h"
#include "store/store_blocks.h"
#include "store/store_rows.h"

namespace vuvoze::test {

namespace {

constexpr int kWalkRow = 3;

// Each call yields at most 255 characters, since snprintf cuts longer text to fit the buffer;
// build long lines from several calls.
std::string Format(const char* fmt, auto... args) {
  char buf[256];
  std::snprintf(buf, sizeof buf, fmt, args...);
  return buf;
}

std::string RectText(const Rect16& r) { return Format("%d %d %d %d", r.left, r.top, r.right, r.bottom); }

}  // namespace

std::string DumpScorePage(ScoreHeader* h, int part, int page) {
  std::string out;
  const StaveTemplateTable* t = GetStaveTemplates(h);
  out += Format("templates %d:", t->Count());
  for (int i = 0; i < t->Count(); ++i) out += Format(" %d/%d", t->m_aTemplate[i].m_nLines, t->m_aTemplate[i].m_nHeight);
  out += "\n";
  LeaveToHeader(h, kWalkRow);
  // The template line stays in the result even when the part or page can't be reached.
  if (!GoToPart(h, kWalkRow, part) || !GoToPage(h, kWalkRow, page)) return out + "no such page\n";
  if (const PageFormat* pf = GetLevelPageFormat(h, kWalkRow))
    out += Format("margins top %d bottom %d left %d right %d\n", pf->m_nMarginTop, pf->m_nMarginBottom,
                  pf->m_nMarginLeft, pf->m_nMarginRight);
  for (int s = 0; GoToSystem(h, kWalkRow, s); ++s) {
    const StaffList* list = GetOwnStaffList(h, kWalkRow);
    out += Format("system %d rect %s", s, RectText(*GetSystemRect(h, kWalkRow)).c_str());
    if (list)
      out += Format(" list own %d indent %d %d count %d", list->m_nSystemsPerPage, list->m_nLeftIndent,
                    list->m_nRightIndent, list->m_nCount);
    out += "\n";
    for (int i = 0; GoToStaff(h, kWalkRow, i); ++i) {
      const StaffBlock* sb = GetStoreCursor(h, kWalkRow)->m_pStaff;
      out += Format("  staff %d rect %s word4 %d", i, RectText(sb->m_rcStaff).c_str(), sb->m_nLayout1);
      // Staves at or past the list's count, or in a system without its own list, print no entry
      // part.
      if (list && i < list->Count()) {
        const StaffListEntry& e = list->m_aEntry[i];
        // Groups are padded to three hex digits, so 5 prints as 0x005.
        out += Format(" entry index %d partstaff %d template %d distance %d groups 0x%03x", e.m_nIndex, e.m_nPartStaff,
                      e.m_nTemplate, e.m_nSpacing, e.m_wGroups);
      }
      out += "\n";
      for (SymbolRecord* r = FirstRecord(h, kWalkRow); r; r = NextRecord(h, kWalkRow)) {
        if (r->m_dwTag != kTagBarline) continue;
        out += Format("    barl %s anchor %d code %d edge %d\n", RectText(r->m_rcBounds).c_str(), r->m_nAnchorOffset,
                      RecU8(r, 22), RecI16(r, 18));
      }
    }
    // Runs after the staff loop even if no staff was found, before the row moves to the next
    // system.
    LeaveStaff(h, kWalkRow);
  }
  LeaveToHeader(h, kWalkRow);
  return out;
}

}  // namespace vuvoze::test
