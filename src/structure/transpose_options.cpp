/*
 * Packs the Transpose options into their settings block and unpacks them again. Bit 15 of the flag
 * word decides whether Load takes the block's values or the defaults. Store leaves that bit clear,
 * so a block once stored is read back from then on.
 */
#include "structure/transpose_options.h"

namespace vuvoze {
namespace {

constexpr uint16_t kFlagEnharmonic = 0x01, kFlagAdjustStems = 0x02, kFlagTransposeSymbols = 0x04,
                   kFlagAskNewChord = 0x08;
constexpr int kChangeTypeByte = 2, kDirectionByte = 3, kHalfStepsByte = 4, kOctavesByte = 5, kStrategyByte = 6;

uint16_t FlagWord(const uint8_t* block) { return uint16_t(block[0] | block[1] << 8); }

}  // namespace

void TransposeOptions::Load(const uint8_t* block) {
  // The null test must come first, because FlagWord reads two bytes.
  if (!block || (FlagWord(block) & kTransposeSettingsUnset)) {
    *this = TransposeOptions{};
    return;
  }
  const uint16_t flags = FlagWord(block);
  // The cast to int8_t restores the sign: a stored 0xFF comes back as -1, kDirectionDown in the
  // direction byte.
  m_nChangeType = int8_t(block[kChangeTypeByte]);
  m_nDirection = int8_t(block[kDirectionByte]);
  m_nHalfSteps = int8_t(block[kHalfStepsByte]);
  m_nOctaves = int8_t(block[kOctavesByte]);
  m_nStrategy = int8_t(block[kStrategyByte]);
  m_bEnharmonic = (flags & kFlagEnharmonic) != 0;
  m_bAdjustStems = (flags & kFlagAdjustStems) != 0;
  m_bTransposeSymbols = (flags & kFlagTransposeSymbols) != 0;
  m_bAskNewChord = (flags & kFlagAskNewChord) != 0;
}

void TransposeOptions::Store(uint8_t* block) const {
  if (!block) return;
  uint16_t flags = 0;
  if (m_bEnharmonic) flags |= kFlagEnharmonic;
  if (m_bAdjustStems) flags |= kFlagAdjustStems;
  if (m_bTransposeSymbols) flags |= kFlagTransposeSymbols;
  if (m_bAskNewChord) flags |= kFlagAskNewChord;
  // The low byte goes first, as FlagWord expects on every host. Byte 7 is not written and keeps
  // its value.
  block[0] = uint8_t(flags);
  block[1] = uint8_t(flags >> 8);
  block[kChangeTypeByte] = uint8_t(int8_t(m_nChangeType));
  block[kDirectionByte] = uint8_t(int8_t(m_nDirection));
  block[kHalfStepsByte] = uint8_t(int8_t(m_nHalfSteps));
  block[kOctavesByte] = uint8_t(int8_t(m_nOctaves));
  block[kStrategyByte] = uint8_t(int8_t(m_nStrategy));
}

void FillDefaultTransposeSettings(uint8_t* block) {
  // The defaults give the bytes 04 00 01 02 00 00 01. This clears the mark, so a second call
  // changes nothing.
  if (block && (FlagWord(block) & kTransposeSettingsUnset)) TransposeOptions{}.Store(block);
}

}  // namespace vuvoze
