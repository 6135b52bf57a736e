#pragma once
// A score made for the drawing tests: one score-part whose pages hold systems of staves at
// given rectangles, and records written into a staff with the fields a layout would have
// given them (the drawing reads records as the layout leaves them; here the test is the
// layout). Free of any test framework, so the goldens tool and the benchmark use it too.

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "scorecontext/score_context.h"
#include "store/store.h"

namespace vuvoze::test {

// One staff of a system: its rectangle on the page and its group flags (0x20/0x40 first and
// last staff of a bracket, 0x200/0x400 of a brace, with the member bits).
struct StaffPlan {
  Rect16 rect;
  uint16_t groups = 0;
};

class SceneScore {
 public:
  // A score of one part (named `partName`) on pages of the given size, 300 dpi, margins 100.
  explicit SceneScore(int pageWidth = 2550, int pageHeight = 3300, const char* partName = "Part") {
    store = CreateScoreStore();
    header = store ? InitScoreStore(store) : nullptr;
    if (!header) return;
    header->m_PageFormat.SetDefaults();
    header->m_PageFormat.m_nDefined = 1;
    header->m_PageFormat.m_nResolution = 300;
    header->m_PageFormat.m_nWidth = int16_t(pageWidth);
    header->m_PageFormat.m_nHeight = int16_t(pageHeight);
    header->m_PageFormat.m_nMarginTop = header->m_PageFormat.m_nMarginBottom = 100;
    header->m_PageFormat.m_nMarginLeft = header->m_PageFormat.m_nMarginRight = 100;
    m_ok = header->m_StaveTemplates.Add(5, 40, 0) == 0 && InsertPart(store, header, 0, partName, "Pt");
    context = std::make_unique<CScoreContext>(store, header);
  }
  ~SceneScore() {
    context.reset();
    DestroyScoreStore(store);
  }
  SceneScore(const SceneScore&) = delete;
  SceneScore& operator=(const SceneScore&) = delete;

  bool ok() const { return m_ok; }

  // Sets the part's staff list: one entry per staff (template 0), with the group flags.
  bool SetStaves(const std::vector<uint16_t>& groups) {
    if (!EnterPart(kEditRow)) return false;
    StaffList* list = GetOwnStaffList(header, kEditRow);
    if (!list) return false;
    list->m_nSystemsPerPage = 1;
    for (size_t t = 0; t < groups.size(); ++t)
      if (list->Append(int(t), false) < 0) return false;
    // Appending moves the last-staff bits of groups along, so the groups come after.
    for (size_t t = 0; t < groups.size(); ++t) {
      list->m_aEntry[t].m_nPartStaff = uint8_t(t);
      list->m_aEntry[t].m_nSpacing = 100;
      list->m_aEntry[t].m_wGroups = groups[t];
    }
    return true;
  }
  // Gives staff i of the part its own name and short name.
  void SetStaffName(int i, const char* name, const char* shortName) {
    if (!EnterPart(kEditRow)) return;
    PartStaves* staves = &header->m_aRow[kEditRow].m_pPart->m_Staves;
    staves->m_aStaff[i].m_nInstrument = -1;
    std::strncpy(staves->m_aStaff[i].m_szName, name, sizeof staves->m_aStaff[i].m_szName - 1);
    std::strncpy(staves->m_aStaff[i].m_szShortName, shortName, sizeof staves->m_aStaff[i].m_szShortName - 1);
  }
  // Appends a page, then systems on it.
  bool AddPage() {
    if (!EnterPart(kEditRow)) return false;
    const int pages = GetPageCount(header, kEditRow);
    if (pages > 0 && !GoToPage(header, kEditRow, pages - 1)) return false;
    if (!InsertPage(store, header, pages == 0 ? 0 : 1)) return false;
    return true;
  }
  bool AddSystem(int page, const Rect16& rect, const std::vector<StaffPlan>& staves) {
    if (!EnterPart(kEditRow) || !GoToPage(header, kEditRow, page)) return false;
    const int systems = GetSystemCount(header, kEditRow);
    if (systems > 0 && !GoToSystem(header, kEditRow, systems - 1)) return false;
    if (!InsertSystem(store, header, systems == 0 ? 0 : 1, rect)) return false;
    for (size_t t = 0; t < staves.size(); ++t) {
      if (t > 0 && !GoToStaff(header, kEditRow, int(t) - 1)) return false;
      if (!InsertStaffBlock(header, t == 0 ? 0 : 1, staves[t].rect)) return false;
    }
    return true;
  }

  // Row `row` enters the staff; true on success.
  bool Enter(int row, int page, int system, int staff) {
    return LeaveToHeader(header, row) && GoToPart(header, row, 0) && GoToPage(header, row, page) &&
           GoToSystem(header, row, system) && GoToStaff(header, row, staff);
  }

  // A record of the tag (its kind's length unless `length` is given), zero-filled, written
  // before the staff-end record of the row's staff with its rectangle and anchor; its offset
  // in the record stream, -1 when it could not be made.
  int Append(int row, const char* tag, Rect16 rect = {}, int anchor = 0, int length = 0) {
    const int kind = KindOfTag(MakeTag4(tag));
    const StaffBlock* block = header->m_aRow[row].m_pStaff;
    if (kind < 0 || !block || SeekRecord(header, row, block->m_nLastRecord) < 0) return -1;
    const int n = length > 0 ? length : g_SymbolKinds[kind].m_nLength;
    SymbolRecord* r = InsertKindRecord(header, row, n, kind);
    if (!r) return -1;
    if (KindHasRect(kind)) {
      r->m_rcBounds = rect;
      r->m_nAnchorOffset = int16_t(anchor);
    }
    return GetRecordOffset(header, row);
  }
  uint8_t* At(int row, int offset) const { return header->m_aRow[row].m_pStaff->RecordArea() + offset; }

  CScoreStore* store = nullptr;
  ScoreHeader* header = nullptr;
  std::unique_ptr<CScoreContext> context;

 private:
  static uint32_t MakeTag4(const char* t) {
    return uint32_t(uint8_t(t[0])) | uint32_t(uint8_t(t[1])) << 8 | uint32_t(uint8_t(t[2])) << 16 |
           uint32_t(uint8_t(t[3])) << 24;
  }
  bool EnterPart(int row) { return LeaveToHeader(header, row) && GoToPart(header, row, 0); }

  bool m_ok = false;
};

}  // namespace vuvoze::test
