#include "store/vez_doc_settings.h"

#include <cstring>

#include "platform/core/resources.h"
#include "store/program_options.h"
#include "store/score_blocks.h"
#include "store/store_blocks.h"

namespace vuvoze {
namespace {

// Settings blocks 3 and 14 hold the designed defaults; the shell overlays the user's stored
// values on the same data blocks, so the two never disagree about a default.
constexpr uint32_t kVezDocSettingsBlockId = 3;
constexpr uint32_t kVezViewSettingsBlockId = 14;

struct Defaults {
  uint8_t document[kVezDocSettingsBytes] = {};
  uint8_t view[kVezViewSettingsBytes] = {};
  Defaults() {
    CResourceData().Load(kVezDocSettingsBlockId, document, sizeof document);
    CResourceData().Load(kVezViewSettingsBlockId, view, sizeof view);
  }
};

// Filled once, on first use, and never changed afterwards.
const Defaults& TheDefaults() {
  static const Defaults defaults;
  return defaults;
}

// The blocks in use while no program's options hand out blocks of their own (tools, tests).
Defaults& OwnBlocks() {
  static Defaults blocks = TheDefaults();
  return blocks;
}

void SetBytes(uint8_t* score, uint8_t* program, size_t size, size_t offset, const void* bytes, size_t count) {
  if (!bytes || offset > size || count > size - offset) return;
  if (score) std::memmove(score + offset, bytes, count);
  if (program && program != score) std::memmove(program + offset, bytes, count);
}

}  // namespace

uint8_t* GetVezDocSettings() {
  uint8_t* program = ProgramOptions().GetVezDocSettings();
  return program ? program : OwnBlocks().document;
}

uint8_t* GetVezViewSettings() {
  uint8_t* program = ProgramOptions().GetVezViewSettings();
  return program ? program : OwnBlocks().view;
}

const uint8_t* DefaultVezDocSettings() { return TheDefaults().document; }
const uint8_t* DefaultVezViewSettings() { return TheDefaults().view; }

void InitScoreSettings(CScoreStore* store) {
  if (!store) return;
  std::memcpy(store->m_aDocSettings, GetVezDocSettings(), kVezDocSettingsBytes);
  std::memcpy(store->m_aViewSettings, GetVezViewSettings(), kVezViewSettingsBytes);
}

const uint8_t* ScoreDocSettings(const ScoreHeader* h) {
  const CScoreStore* store = StoreOf(h);
  return store ? store->m_aDocSettings : GetVezDocSettings();
}

const uint8_t* ScoreViewSettings(const ScoreHeader* h) {
  const CScoreStore* store = StoreOf(h);
  return store ? store->m_aViewSettings : GetVezViewSettings();
}

uint8_t* ScoreDocSettings(CScoreStore* store) { return store ? store->m_aDocSettings : nullptr; }
uint8_t* ScoreViewSettings(CScoreStore* store) { return store ? store->m_aViewSettings : nullptr; }

void SetScoreDocBytes(CScoreStore* store, size_t offset, const void* bytes, size_t count) {
  SetBytes(ScoreDocSettings(store), GetVezDocSettings(), kVezDocSettingsBytes, offset, bytes, count);
}

void SetScoreViewBytes(CScoreStore* store, size_t offset, const void* bytes, size_t count) {
  SetBytes(ScoreViewSettings(store), GetVezViewSettings(), kVezViewSettingsBytes, offset, bytes, count);
}

}  // namespace vuvoze
