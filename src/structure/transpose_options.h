#pragma once
// The options of the Transpose sheet as they survive between runs: the record the sheet's
// Type page shows and the 8-byte settings block it is kept in.
//
// Block layout: bytes 0-1 a flag word (bit 0 enharmonic, 1 adjust stems, 2 transpose
// symbols, 3 ask for a new chord symbol; bit 15 set: never stored, the defaults apply), then
// signed bytes: 2 change type, 3 direction, 4 half steps, 5 octaves, 6 strategy; 7 unused.

#include <cstdint>

#include "structure/pitch_context.h"

namespace vuvoze {

constexpr int kTransposeSettingsBytes = 8;
constexpr uint16_t kTransposeSettingsUnset = 0x8000;

struct TransposeOptions {
  int m_nChangeType = kChangeKey;
  int m_nDirection = kDirectionClosest;
  int m_nHalfSteps = 0;         // -12 .. 12
  int m_bEnharmonic = 0;        // kept and shown; the transposition does not read it
  int m_nOctaves = 0;           // -2 .. 2
  int m_bAdjustStems = 0;
  int m_bTransposeSymbols = 1;
  int m_bAskNewChord = 0;
  int m_nStrategy = kStrategyLinkToKey;

  // Reads the block (the defaults when it is null or was never stored).
  void Load(const uint8_t* block);
  // Writes the block: the flag word with only the four option bits, then the five bytes.
  void Store(uint8_t* block) const;
};

// A block that was never stored gets the default options written into it.
void FillDefaultTransposeSettings(uint8_t* block);

}  // namespace vuvoze
