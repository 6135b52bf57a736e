/*
 * Converts the auto-save rule to and from its settings bytes, and tells from the time and edits
 * counted since the last Restart whether a save is due.
 */
#include "document/auto_save.h"

#include <chrono>

namespace vuvoze {
namespace {

constexpr int kSecondsPerMinute = 60;

// A steady clock, so changing the system time neither hastens nor delays a save.
int64_t SteadySeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Low byte first and unsigned: bytes 0x2C, 0x01 give 300.
uint16_t Word(const uint8_t* b, int at) { return uint16_t(b[at] | b[at + 1] << 8); }

}  // namespace

AutoSaveRule AutoSaveRule::FromSettings(const uint8_t* vezDoc, const std::string& file) {
  AutoSaveRule r;
  r.file = file;
  if (!vezDoc) return r;
  r.minutes = Word(vezDoc, kAutoSaveMinutesOffset);
  r.actions = Word(vezDoc, kAutoSaveActionsOffset);
  r.rule = vezDoc[kAutoSaveRuleOffset];
  return r;
}

// Keeps the low 16 bits of the two counts and the low 8 of the rule; the file name is not written.
void AutoSaveRule::ToSettings(uint8_t* vezDoc) const {
  if (!vezDoc) return;
  vezDoc[kAutoSaveMinutesOffset] = uint8_t(minutes);
  vezDoc[kAutoSaveMinutesOffset + 1] = uint8_t(minutes >> 8);
  vezDoc[kAutoSaveActionsOffset] = uint8_t(actions);
  vezDoc[kAutoSaveActionsOffset + 1] = uint8_t(actions >> 8);
  vezDoc[kAutoSaveRuleOffset] = uint8_t(rule);
}

CAutoSaveCounter::CAutoSaveCounter() : CAutoSaveCounter(SteadySeconds) {}

CAutoSaveCounter::CAutoSaveCounter(Clock clock) : m_clock(std::move(clock)) { m_nSince = m_clock(); }

// Clocks may count from different zeros, so the start is read again; the edit count stays.
void CAutoSaveCounter::SetClock(Clock clock) {
  m_clock = std::move(clock);
  m_nSince = m_clock();
}

void CAutoSaveCounter::Restart(int edits) {
  m_nSince = m_clock();
  m_nEditsAtSave = edits;
}

// Changes nothing, so a passed time limit stays due until Restart.
bool CAutoSaveCounter::Due(const AutoSaveRule& rule, int edits) const {
  if (rule.rule == kAutoSaveNever || rule.file.empty()) return false;
  // A limit of 0 turns its half off; 15 minutes is due from 900 seconds on.
  const bool byTime = rule.minutes > 0 && m_clock() - m_nSince >= int64_t(rule.minutes) * kSecondsPerMinute;
  const bool byEdits = rule.actions > 0 && edits - m_nEditsAtSave >= rule.actions;
  switch (rule.rule) {
    case kAutoSaveMinutes:
      return byTime;
    case kAutoSaveActions:
      return byEdits;
    // Takes kAutoSaveFirst and any unknown rule value.
    default:
      return byTime || byEdits;
  }
}

}  // namespace vuvoze
