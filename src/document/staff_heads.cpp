#include "document/staff_heads.h"

#include <cstring>
#include <vector>

#include "store/record_stream.h"
#include "store/staff_block.h"
#include "store/symbol_kinds.h"

namespace vuvoze {
namespace {

constexpr uint32_t kTagBarline = MakeTag("barl");
constexpr uint32_t kTagClef = MakeTag("clef");
constexpr uint32_t kTagKeySignature = MakeTag("kysg");
constexpr uint32_t kTagTimeSignature = MakeTag("tmsg");

// Puts the row on the first record after the staff's leading barline and clef; that record,
// null when the row stands on no staff.
SymbolRecord* SkipStaffStart(ScoreHeader* h, int row) {
  if (!FirstRecord(h, row)) return nullptr;
  SymbolRecord* r = NextRecord(h, row);
  if (r && r->m_dwTag == kTagBarline) r = NextRecord(h, row);
  if (r && r->m_dwTag == kTagClef) r = NextRecord(h, row);
  return r;
}

}  // namespace

int CopyKeyAndTimeSignature(ScoreHeader* source, int sourceRow, ScoreHeader* target, int targetRow) {
  SymbolRecord* r = SkipStaffStart(source, sourceRow);
  if (!r) return -1;
  const int start = GetRecordOffset(source, sourceRow);
  int total = 0;
  if (r->m_dwTag == kTagKeySignature) {
    total += r->m_nLength;
    r = NextRecord(source, sourceRow);
  }
  if (r && r->m_dwTag == kTagTimeSignature) total += r->m_nLength;
  // The two stand next to each other, so they go over as one run of bytes; taken out first,
  // as opening room in the target may move the staff blocks.
  std::vector<uint8_t> bytes(static_cast<size_t>(total));
  if (total > 0) std::memcpy(bytes.data(), GetRecordArea(source, sourceRow) + start, bytes.size());

  if (!SkipStaffStart(target, targetRow)) return -1;
  if (total == 0) return 0;
  uint8_t* room = InsertRecordSpace(target, targetRow, total);
  if (!room) return 0;
  std::memcpy(room, bytes.data(), bytes.size());
  return total;
}

}  // namespace vuvoze
