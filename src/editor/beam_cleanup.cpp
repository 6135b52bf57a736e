#include "editor/beam_cleanup.h"

#include <algorithm>
#include <vector>

#include "editor/chord_layout.h"
#include "store/chord_cursors.h"
#include "store/chord_insertion.h"
#include "store/record_walk.h"
#include "store/store.h"
#include "store/symbol_cursor.h"

namespace vuvoze {

namespace {

constexpr uint8_t kStemShowsFlagGlyphs = 0x01;  // stem flags: its flags are drawn
constexpr int kStemBeamMark = 31;              // stem: continued beams across barlines

constexpr int kBeamId = 16, kBeamCount = 18;  // "beam": group id, member count
constexpr int kBeamContId = 8;                 // "bea~": group id

// The "bea~" right after a beamed stem whose group has no "beam" before it; -1 when none.
int FindOrphanContinuation(StaffBlock* block, int* stemOut) {
  std::vector<uint16_t> heads;
  int stem = -1, found = -1;
  WalkRecords(block, 0, [&](int at, SymbolRecord* r) {
    if (r->m_dwTag == kTagBeam) heads.push_back(RecU16(r, kBeamId));
    if (r->m_dwTag == kTagStem) {
      stem = (RecU8(r, kStemFlagsOffset) & kStemBeamed) ? at : -1;
      return true;
    }
    if (r->m_dwTag == kTagBeamCont && stem >= 0) {
      const uint16_t id = RecU16(r, kBeamContId);
      if (std::find(heads.begin(), heads.end(), id) == heads.end()) {
        found = at;
        *stemOut = stem;
        return false;
      }
    }
    if (r->m_dwTag != kTagBeam && r->m_dwTag != kTagBeamCont && r->m_dwTag != kTagTuplet &&
        r->m_dwTag != kTagTupletCont)
      stem = -1;
    return true;
  });
  return found;
}

}  // namespace

void CleanUpBeams(CStoreContext& context, int row) {
  ScoreHeader* h = context.GetScore();
  StaffBlock* block = RowStaffBlock(h, row);
  if (!block) return;
  // Each removal moves the records after it: search again from the start.
  for (int guard = 0; guard < 1024; ++guard) {
    int stem = -1;
    const int orphan = FindOrphanContinuation(block, &stem);
    if (orphan < 0) break;
    if (SymbolRecord* s = RecordAt(block, stem)) {
      SetRecU8(s, kStemFlagsOffset, uint8_t((RecU8(s, kStemFlagsOffset) & ~kStemBeamed) | kStemShowsFlagGlyphs));
      SetRecU8(s, kStemBeamCodeOffset, 0);
      SetRecU8(s, kStemBeamMark, 0);
    }
    CSymbolCursor cursor(&context, row, orphan);
    if (!cursor.Delete()) break;
    block = RowStaffBlock(h, row);
  }
  // Columns whose beamed stem stands in a group of one member are laid out again.
  std::vector<int> columns;
  std::vector<std::pair<uint16_t, int>> counts;
  WalkRecords(block, 0, [&](int, SymbolRecord* r) {
    if (r->m_dwTag == kTagBeam) counts.push_back({RecU16(r, kBeamId), RecU8(r, kBeamCount)});
    return true;
  });
  int column = -1;
  bool stemBeamed = false, done = false;
  WalkRecords(block, 0, [&](int at, SymbolRecord* r) {
    if (IsColumnTag(r->m_dwTag)) {
      column = r->m_dwTag == kTagChordColumn ? at : -1;
      done = false;
    } else if (r->m_dwTag == kTagStem) {
      stemBeamed = RecU8(r, kStemFlagsOffset) & kStemBeamed;
    } else if ((r->m_dwTag == kTagBeam || r->m_dwTag == kTagBeamCont) && stemBeamed && column >= 0 && !done) {
      const uint16_t id = RecU16(r, r->m_dwTag == kTagBeam ? kBeamId : kBeamContId);
      for (const auto& [group, count] : counts)
        if (group == id && count < 2) {
          columns.push_back(column);
          done = true;
        }
      stemBeamed = false;
    }
    return true;
  });
  // From the last, so that a layout that moves records leaves the earlier offsets valid.
  for (auto it = columns.rbegin(); it != columns.rend(); ++it) LayoutChord(context, *it, kChordModeAuto, row, 0);
}

}  // namespace vuvoze
