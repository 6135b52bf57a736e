#pragma once
// The automatic save of an open score: after so many minutes, after so many editing actions
// (undo steps committed), whichever comes first, or never, the score is written to the
// auto-save file while the user's own file stays as it is.
//
// The rule lives in the program's VEZDocument block (minutes at offset 0, actions at 2, the
// rule at 8) and the file in the AutoSaveFile setting; the counting lives with each score
// document. The clock is handed in, so that tests script the passing of time.

#include <cstdint>
#include <functional>
#include <string>

namespace vuvoze {

// Save rules: every so many minutes, every so many editing actions, whichever is first, never.
constexpr int kAutoSaveMinutes = 0, kAutoSaveActions = 1, kAutoSaveFirst = 2, kAutoSaveNever = 3;
// Offsets in the VEZDocument block.
constexpr int kAutoSaveMinutesOffset = 0, kAutoSaveActionsOffset = 2, kAutoSaveRuleOffset = 8;

struct AutoSaveRule {
  int minutes = 15;
  int actions = 75;
  int rule = kAutoSaveFirst;
  std::string file;  // the auto-save file (its pattern expanded); empty: nowhere to save

  // The rule of a VEZDocument block (the defaults for a null block).
  static AutoSaveRule FromSettings(const uint8_t* vezDoc, const std::string& file);
  void ToSettings(uint8_t* vezDoc) const;
};

class CAutoSaveCounter {
 public:
  // Seconds on some steady clock.
  using Clock = std::function<int64_t()>;
  CAutoSaveCounter();
  explicit CAutoSaveCounter(Clock clock);
  void SetClock(Clock clock);
  // Starts counting afresh from now and from `edits` editing actions.
  void Restart(int edits);
  // True when the rule asks for a save now, `edits` editing actions having been done so far.
  bool Due(const AutoSaveRule& rule, int edits) const;

 private:
  Clock m_clock;
  int64_t m_nSince = 0;
  int m_nEditsAtSave = 0;
};

}  // namespace vuvoze
