#pragma once
// A score of a given shape for tests and benchmarks of the store.
//
// TestScore builds a store with one score through the store's own insertion functions:
// `parts` score-parts, each with `pages` pages of `systems` systems of `staves` initialised
// staff blocks. Every staff uses stave template 0 (five lines, `staffHeight` pixels); staff
// t of a system lies at y = t x staffSpacing from the system's top, and system s at
// y = pageTop + s x systemSpacing from the page's top. The store is destroyed with the object; all four
// rows are left at header depth.
//
// Free of any test framework, so that benchmarks can use it too.

#include "store/store.h"
#include "store/store_context.h"

namespace vuvoze::test {

struct ScoreShape {
  int parts = 1;
  int pages = 1;
  int systems = 1;
  int staves = 1;
  int staffHeight = 40;     // pixels
  int staffSpacing = 100;   // pixels from one staff's top to the next
  int systemSpacing = 600;  // pixels from one system's top to the next
  int staffWidth = 2000;    // pixels
  int pageTop = 0;          // pixels from the page's top to the first system's
};

// Row `row` enters staff (part, page, system, staff); true on success.
inline bool EnterStaff(ScoreHeader* h, int row, int part, int page, int system, int staff) {
  return LeaveToHeader(h, row) && GoToPart(h, row, part) && GoToPage(h, row, page) && GoToSystem(h, row, system) &&
         GoToStaff(h, row, staff);
}

// Creates `count` records of `kind` (default length) on the row's staff at x = firstX,
// firstX + stepX, ...; the number made.
inline int AppendRecords(ScoreHeader* h, int row, int kind, int count, int firstX, int stepX) {
  int made = 0;
  for (; made < count; ++made)
    if (!CreateRecordAtX(h, row, firstX + made * stepX, g_SymbolKinds[kind].m_nLength, kind)) break;
  return made;
}

// Calls f(part, page, system, staff) for every staff of the score, in order, walking with
// `row` (left at header depth afterwards).
template <typename F>
void ForEachStaff(ScoreHeader* h, int row, F f) {
  LeaveToHeader(h, row);
  while (GoToPart(h, row, kStepNext)) {
    while (GoToPage(h, row, kStepNext)) {
      while (GoToSystem(h, row, kStepNext)) {
        while (GoToStaff(h, row, kStepNext))
          f(GetPartIndex(h, row), GetPageIndex(h, row), GetSystemIndex(h, row), GetStaffIndex(h, row));
      }
    }
  }
  LeaveToHeader(h, row);
}

class TestScore {
 public:
  explicit TestScore(const ScoreShape& shape = {}) : m_shape(shape) {
    store = CreateScoreStore();
    header = store ? InitScoreStore(store) : nullptr;
    m_ok = header && Build();
    for (int r = 0; header && r < kCursorRows; ++r) LeaveToHeader(header, r);
  }
  ~TestScore() { DestroyScoreStore(store); }
  TestScore(const TestScore&) = delete;
  TestScore& operator=(const TestScore&) = delete;

  // True when the whole shape was built.
  bool ok() const { return m_ok; }
  const ScoreShape& shape() const { return m_shape; }

  CScoreStore* store = nullptr;
  ScoreHeader* header = nullptr;

  // A context of the score for the store's operations that take one. It runs without an
  // editor: what those operations insert is not laid out (a test of layout gives its own
  // context the editor's services or a stand-in for them).
  CStoreContext& Context() {
    m_context.m_pStore = store;
    m_context.m_pHeader = header;
    return m_context;
  }

 private:
  CStoreContext m_context{nullptr, nullptr, kWithoutEditor};
  bool Build() {
    ScoreHeader* h = header;
    h->m_PageFormat.SetDefaults();
    if (h->m_StaveTemplates.Add(5, m_shape.staffHeight, 0) != 0) return false;
    for (int p = 0; p < m_shape.parts; ++p) {
      if (!InsertPart(store, h, p == 0 ? 0 : 1, "Part", "P")) return false;
      StaffList* list = GetOwnStaffList(h, kEditRow);
      list->m_nSystemsPerPage = int16_t(m_shape.systems);
      for (int t = 0; t < m_shape.staves; ++t) {
        int i = list->Append(t, false);
        if (i < 0) return false;
        list->m_aEntry[i].m_nPartStaff = uint8_t(t);
        list->m_aEntry[i].m_nSpacing = int16_t(m_shape.staffSpacing);
      }
      for (int g = 0; g < m_shape.pages; ++g) {
        if (!InsertPage(store, h, g == 0 ? 0 : 1)) return false;
        for (int s = 0; s < m_shape.systems; ++s) {
          const int top = m_shape.pageTop + s * m_shape.systemSpacing;
          const int bottom = top + (m_shape.staves - 1) * m_shape.staffSpacing + m_shape.staffHeight;
          if (!InsertSystem(store, h, s == 0 ? 0 : 1, Rect16(0, top, m_shape.staffWidth, bottom))) return false;
          for (int t = 0; t < m_shape.staves; ++t) {
            const int y = top + t * m_shape.staffSpacing;
            if (!InsertStaffBlock(h, t == 0 ? 0 : 1, Rect16(0, y, m_shape.staffWidth, y + m_shape.staffHeight)))
              return false;
          }
        }
      }
    }
    return true;
  }

  ScoreShape m_shape;
  bool m_ok = false;
};

}  // namespace vuvoze::test
