#pragma once
// Program options of one test, installed for the fake's life: the blocks and bits the test
// sets, and the hints the store's callers asked to show.

#include <cstdint>
#include <utility>
#include <vector>

#include "store/program_options.h"

namespace vuvoze::test {

class FakeProgramOptions : public IProgramOptions {
 public:
  explicit FakeProgramOptions(uint32_t bits = kInertShowBits) : showBits(bits), m_previous(SetProgramOptions(this)) {}
  ~FakeProgramOptions() override { SetProgramOptions(m_previous); }
  FakeProgramOptions(const FakeProgramOptions&) = delete;
  FakeProgramOptions& operator=(const FakeProgramOptions&) = delete;

  uint32_t GetShowBits() override { return showBits; }
  void SetShowBits(uint32_t bits) override { showBits = bits; }
  void ShowSilenceableHint(uint32_t bit, uint32_t message, uint32_t) override { hints.push_back({bit, message}); }
  const uint8_t* GetDrumMap() override { return drumMap; }
  uint8_t* GetVezDocSettings() override { return docSettings; }
  uint8_t* GetVezViewSettings() override { return viewSettings; }

  uint32_t showBits = kInertShowBits;
  std::vector<std::pair<uint32_t, uint32_t>> hints;
  const uint8_t* drumMap = nullptr;
  uint8_t* docSettings = nullptr;   // null: the built-in defaults
  uint8_t* viewSettings = nullptr;  // null: the built-in defaults

 private:
  IProgramOptions* m_previous;
};

}  // namespace vuvoze::test
