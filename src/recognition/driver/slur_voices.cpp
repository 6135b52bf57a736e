/*
 * Gives each slur and its matching end record the voice whose stems run closest to it.
 * AdjustSlurVoices walks the whole score with row's cursor, AdjustStaff pairs the records of one
 * staff, and VoiceOfSlur scores the stems between a pair. The walk moves the cursor, so the
 * starting position is saved first and restored last.
 */
#include "recognition/driver/slur_voices.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "store/record_stream.h"
#include "store/record_tags.h"
#include "store/staff_block.h"
#include "store/store_rows.h"

namespace vuvoze {

namespace {

constexpr int kSlurIdOffset = 16;
constexpr int kSlurVoiceOffset = 20;
constexpr int kSlurStartOffset = 22;  // x, y of the slur's first end point
constexpr int kSlurEndOffset = 34;    // x, y of its last
constexpr int kStemVoiceOffset = 19;
constexpr uint8_t kStemVoiceMask = 0x3F;
constexpr int kSlurVoices = 4;

// The voice whose stems between records `from` and `to` (exclusive) lie nearest the slur's
// line on average; -1 when none does.
int VoiceOfSlur(const std::vector<SymbolRecord*>& records, size_t from, size_t to) {
  const SymbolRecord* slur = records[from];
  const double x0 = RecI16(slur, kSlurStartOffset), y0 = RecI16(slur, kSlurStartOffset + 2);
  const double x1 = RecI16(slur, kSlurEndOffset), y1 = RecI16(slur, kSlurEndOffset + 2);
  double sum[kSlurVoices] = {};
  int count[kSlurVoices] = {};
  for (size_t k = from + 1; k < to; ++k) {
    const SymbolRecord* r = records[k];
    if (r->m_dwTag != kTagStem) continue;
    const int voice = r->Bytes()[kStemVoiceOffset] & kStemVoiceMask;
    // The sums have four slots; a masked voice can reach 63 and would index past them.
    if (voice >= kSlurVoices) continue;
    const double cx = (r->m_rcBounds.left + r->m_rcBounds.right) / 2.0;
    const double cy = (r->m_rcBounds.top + r->m_rcBounds.bottom) / 2.0;
    // A slur whose ends stand one above the other has no slope: its height is its start's.
    const double y = x1 != x0 ? y0 + (cx - x0) * (y1 - y0) / (x1 - x0) : y0;
    // For a slur from (0, 10) to (100, 30), a stem centred at x 50 is measured against y 20; a
    // centre at y 26 adds 6.
    sum[voice] += std::fabs(y - cy);
    ++count[voice];
  }
  int best = -1;
  double bestMean = 0;
  for (int v = 0; v < kSlurVoices; ++v) {
    if (count[v] == 0) continue;
    const double mean = sum[v] / count[v];
    // Means keep a voice with many stems from losing by its count: three stems 4 away beat one
    // stem 5 away. On a tie the lower voice stays.
    if (best < 0 || mean < bestMean) {
      best = v;
      bestMean = mean;
    }
  }
  return best;
}

void AdjustStaff(ScoreHeader* header, int row) {
  std::vector<SymbolRecord*> records;
  // Collected first because pairing looks ahead by index; afterwards values are only overwritten
  // in place.
  for (SymbolRecord* r = FirstRecord(header, row); r; r = NextRecord(header, row)) records.push_back(r);
  for (size_t i = 0; i < records.size(); ++i) {
    if (records[i]->m_dwTag != kTagSlur) continue;
    const uint16_t id = RecU16(records[i], kSlurIdOffset);
    size_t j = i + 1;
    while (j < records.size() && !(records[j]->m_dwTag == kTagSlurEnd && RecU16(records[j], kSlurIdOffset) == id)) ++j;
    if (j == records.size()) continue;  // a slur without its end is left alone
    // With no usable stem between the pair, -1 is stored as 0xFFFF in both records.
    const auto voice = uint16_t(int16_t(VoiceOfSlur(records, i, j)));
    SetRecU16(records[i], kSlurVoiceOffset, voice);
    SetRecU16(records[j], kSlurVoiceOffset, voice);
  }
}

}  // namespace

void AdjustSlurVoices(ScoreHeader* header, int row) {
  if (!header) return;
  const int part = GetPartIndex(header, row), page = GetPageIndex(header, row);
  const int system = GetSystemIndex(header, row), staff = GetStaffIndex(header, row);
  LeaveToHeader(header, row);
  for (int p = 0; GoToPart(header, row, p); ++p) {
    for (int g = 0; GoToPage(header, row, g); ++g) {
      for (int s = 0; GoToSystem(header, row, s); ++s) {
        for (int t = 0; GoToStaff(header, row, t); ++t) AdjustStaff(header, row);
        LeaveSystem(header, row);
      }
      LeavePage(header, row);
    }
    LeavePart(header, row);
  }
  LeaveToHeader(header, row);
  // Descends only as deep as the saved position went: a negative index stops the chain at the
  // level above.
  if (part >= 0 && GoToPart(header, row, part) && page >= 0 && GoToPage(header, row, page) && system >= 0 &&
      GoToSystem(header, row, system) && staff >= 0)
    GoToStaff(header, row, staff);
}

}  // namespace vuvoze
