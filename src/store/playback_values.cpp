/*
 * Looks up playback numbers in the VEZDocument settings block by fixed byte offsets. The block is
 * fetched again on each call and nothing is cached here, so an edited setting shows at the next
 * call. A code outside its table gets a fixed value without the block being read.
 */
#include "store/playback_values.h"

#include "store/staff_block.h"
#include "store/vez_doc_settings.h"

namespace vuvoze {
namespace {

// Offsets in the VEZDocument settings block.
constexpr int kVelocityTable = 57;  // 16 bytes, one per dynamics code
constexpr int kTempoTable = 72;     // nine 16-bit values, tempo-word codes 0-8
constexpr int kMarkingValue = 99;
constexpr int kStaccatoPercent = 104;
constexpr int kTenutoPercent = 105;
constexpr int kFermataPercent = 106;
constexpr int kAccentPercent = 107;
constexpr int kDynamicsCodes = 16;
constexpr int kTempoCodes = 8;
constexpr int kOtherVelocity = 85;
constexpr int kOtherTempo = 120;


uint8_t Byte(int at) { return GetVezDocSettings()[at]; }

}  // namespace

int GetDynamicsVelocity(int code) {
  return code >= 0 && code < kDynamicsCodes ? Byte(kVelocityTable + code) : kOtherVelocity;
}

int GetTempoMarkBpm(int code) {
  // Code 1 reads the 16-bit value at 72 + 2 = 74 and code 8 the one at 88. Code 0 gets 120
  // although the table has an entry for it.
  return code >= 1 && code <= kTempoCodes ? RecU16(GetVezDocSettings(), kTempoTable + 2 * code) : kOtherTempo;
}

uint8_t GetSlurPlaybackDefault() { return Byte(kMarkingValue); }
uint8_t GetStaccatoShortenPercent() { return Byte(kStaccatoPercent); }
uint8_t GetTenutoLengthenPercent() { return Byte(kTenutoPercent); }
uint8_t GetFermataTempoPercent() { return Byte(kFermataPercent); }
uint8_t GetAccentVelocityPercent() { return Byte(kAccentPercent); }

}  // namespace vuvoze
