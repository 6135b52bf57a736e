// Measure Settings: one measure of the measure map as the dialog shows it, and what the user
// changed written back. Metre, key and tempo are events of the first track (the map is rebuilt
// from them); the marks, passes and jumps live in the map's records, where a rebuild keeps
// them with their measure.

#include <algorithm>
#include <cmath>
#include <vector>

#include "midi/mid_doc.h"
#include "midi/midi_song.h"
#include "midi/sequencer_hooks.h"
#include "midi/undo_list.h"

namespace vuvoze {
namespace {

constexpr int kKeyIndexOffset = 7;  // index 0 seven flats, 7 none, 14 seven sharps
constexpr double kMicrosPerMinute = 60000000.0;
// The dialog's jump kinds in order, as the map codes them (to Meas. is a measure index).
constexpr int kKindDaCapo = 0, kKindDalSegno = 1, kKindToCoda = 2, kKindToMeasure = 3;
constexpr uint16_t kStopAlFine = kMarkFine, kStopAlSegno = kMarkSegno, kStopAlCoda = kMarkCoda;

void SetMark(uint8_t& marks, uint8_t bit, bool on) { marks = on ? uint8_t(marks | bit) : uint8_t(marks & ~bit); }

bool JumpChanged(const MeasureSettingsValues& a, const MeasureSettingsValues& b) {
  return a.bJump != b.bJump || a.nJumpKind != b.nJumpKind || a.bOnPass != b.bOnPass || a.nJumpPass != b.nJumpPass ||
         a.nTargetMeasure != b.nTargetMeasure || a.bAlFine != b.bAlFine || a.bAlSegno != b.bAlSegno ||
         a.bAlCoda != b.bAlCoda;
}

}  // namespace

MeasureSettingsValues CMidDoc::GetMeasureSettings(int measure) const {
  MeasureSettingsValues v;
  const CMeasureMap& map = m_MeasureMap;
  if (measure < 0 || measure >= map.GetCount()) return v;
  const CMeasureRecord& m = map.GetMeasure(measure);
  const CMeasureRecord& next = map.GetMeasure(measure + 1 < map.GetCount() ? measure + 1 : measure);
  const int denominator = m.m_bMeter & kMeterDenominatorMask;
  const int numerator = std::max<int>(1, m.m_nNumerator);
  // Quarters a minute from the tempo in force at the measure's start: the record's ticks a
  // second are whole ticks, and a tempo read back through them would drift from the one typed.
  uint32_t perQuarter = 0;
  m_Song.GetTempo(&perQuarter, m.m_nStart);
  v.nTempo = perQuarter ? int(std::lround(kMicrosPerMinute / perQuarter)) : 0;
  v.nNumeratorIndex = numerator - 1;
  v.nDenominatorIndex = denominator;
  v.nKeyIndex = std::clamp(m.m_nKey + kKeyIndexOffset, 0, 2 * kKeyIndexOffset);
  v.nMode = (m.m_bMeter & kMeterMinor) ? 1 : 0;
  v.bPunchIn = m_nPunchIn != kNoTime && m_nPunchIn == m.m_nStart;
  v.bPunchOut = m_nPunchOut != kNoTime && m_nPunchOut == m.End();
  v.bFine = next.m_bMarks & kMarkFine;
  v.bSegno = m.m_bMarks & kMarkSegno;
  v.bCoda = m.m_bMarks & kMarkCoda;
  v.bRepeatFirst = m.m_bMarks & kMarkRepeatFirst;
  v.bRepeatLast = m.m_bMarks & kMarkRepeatLast;
  v.nPasses = m.m_nPasses;
  v.bEndingFirst = m.m_bMarks & kMarkEndingFirst;
  v.bEndingLast = m.m_bMarks & kMarkEndingLast;
  v.dwEndingPasses = m.m_dwEndingPasses;
  // The jump taken at the end of this measure sits on the next one.
  const uint16_t jump = next.m_wJump & uint16_t(~kJumpTaken);
  v.bJump = next.m_wJump != kJumpNone;
  if (v.bJump) {
    v.bOnPass = next.m_wJumpOnPass != 0;
    v.nJumpPass = next.m_wJumpOnPass;
    switch (jump) {
      case kJumpDaCapo: v.nJumpKind = kKindDaCapo; break;
      case kJumpSegno: v.nJumpKind = kKindDalSegno; break;
      case kJumpCoda: v.nJumpKind = kKindToCoda; break;
      case kJumpToFine: v.nJumpKind = -1; break;  // no button of its own: shown without a kind
      default:
        v.nJumpKind = kKindToMeasure;
        v.nTargetMeasure = jump + 1;
        break;
    }
  }
  v.bAlFine = next.m_wStopMarks & kStopAlFine;
  v.bAlSegno = next.m_wStopMarks & kStopAlSegno;
  v.bAlCoda = next.m_wStopMarks & kStopAlCoda;
  return v;
}

bool CMidDoc::ApplyMeasureSettings(int measure, const MeasureSettingsValues& shown,
                                   const MeasureSettingsValues& chosen) {
  if (measure < 0 || measure >= m_MeasureMap.GetCount()) return false;
  const int32_t start = m_MeasureMap.GetMeasureStart(measure);
  const int32_t end = m_MeasureMap.GetMeasureEnd(measure);

  // Metre, key and tempo: events at the measure's start, one undo step.
  bool songChanged = false;
  BeginUndoGroup(kUndoTagTiming);
  if (chosen.nNumeratorIndex != shown.nNumeratorIndex || chosen.nDenominatorIndex != shown.nDenominatorIndex) {
    uint8_t clocks = 0, thirtySeconds = 0;
    m_Song.GetTimeSignature(nullptr, nullptr, &clocks, &thirtySeconds, start);
    // The clocks a beat follow the new beat unit.
    m_Song.SetTimeSignature(uint8_t(chosen.nNumeratorIndex + 1), uint8_t(chosen.nDenominatorIndex),
                            chosen.nDenominatorIndex == shown.nDenominatorIndex ? clocks : 0, thirtySeconds, start);
    songChanged = true;
  }
  if (chosen.nKeyIndex != shown.nKeyIndex || chosen.nMode != shown.nMode) {
    m_Song.SetKeySignature(int8_t(chosen.nKeyIndex - kKeyIndexOffset), chosen.nMode == 1, start);
    songChanged = true;
  }
  if (chosen.nTempo != shown.nTempo && chosen.nTempo > 0) {
    m_Song.SetTempo(uint32_t(std::lround(kMicrosPerMinute / chosen.nTempo)), start, true, true, kPosNone, false);
    songChanged = true;
  }
  EndUndoGroup(kUndoTagTiming);

  // Punch points: set to this measure's ends, or cleared when they were this measure's. One
  // placed at or beyond the other clears the other.
  const int32_t oldPunchIn = m_nPunchIn, oldPunchOut = m_nPunchOut;
  if (chosen.bPunchIn != shown.bPunchIn) {
    m_nPunchIn = chosen.bPunchIn ? start : kNoTime;
    if (chosen.bPunchIn && m_nPunchOut != kNoTime && m_nPunchIn >= m_nPunchOut) m_nPunchOut = kNoTime;
  }
  if (chosen.bPunchOut != shown.bPunchOut) {
    m_nPunchOut = chosen.bPunchOut ? end : kNoTime;
    if (chosen.bPunchOut && m_nPunchIn != kNoTime && m_nPunchIn >= m_nPunchOut) m_nPunchIn = kNoTime;
  }

  // The marks of the measure, and of the next one (Fine and the jump), in the rebuilt map.
  if (songChanged) RebuildMeasureMap();
  if (CMeasureRecord* m = m_MeasureMap.GetAt(measure)) {
    SetMark(m->m_bMarks, kMarkSegno, chosen.bSegno);
    SetMark(m->m_bMarks, kMarkCoda, chosen.bCoda);
    SetMark(m->m_bMarks, kMarkRepeatFirst, chosen.bRepeatFirst);
    SetMark(m->m_bMarks, kMarkRepeatLast, chosen.bRepeatLast);
    SetMark(m->m_bMarks, kMarkEndingFirst, chosen.bEndingFirst);
    SetMark(m->m_bMarks, kMarkEndingLast, chosen.bEndingLast);
    m->m_nPasses = chosen.bRepeatFirst ? uint8_t(std::clamp(chosen.nPasses, 0, 255)) : 0;
    m->m_dwEndingPasses = chosen.bEndingFirst ? chosen.dwEndingPasses : 0;
  }
  const int nextIndex = measure + 1 < m_MeasureMap.GetCount() ? measure + 1 : measure;
  if (CMeasureRecord* next = m_MeasureMap.GetAt(nextIndex)) {
    SetMark(next->m_bMarks, kMarkFine, chosen.bFine);
    // A jump the dialog has no kind for (to the Fine) stays as it was unless the user changed it.
    if (JumpChanged(shown, chosen)) {
      if (!chosen.bJump) {
        next->m_wJump = kJumpNone;
        next->m_wJumpOnPass = 0;
      } else {
        next->m_wJumpOnPass = chosen.bOnPass ? uint16_t(std::max(chosen.nJumpPass, 0)) : 0;
        switch (chosen.nJumpKind) {
          case kKindDaCapo: next->m_wJump = kJumpDaCapo; break;
          case kKindDalSegno: next->m_wJump = kJumpSegno; break;
          case kKindToCoda: next->m_wJump = kJumpCoda; break;
          default: next->m_wJump = uint16_t(std::clamp(chosen.nTargetMeasure - 1, 0, int(kJumpCoda) - 1)); break;
        }
      }
      // The last of the three conditions checked holds.
      next->m_wStopMarks = chosen.bAlCoda ? kStopAlCoda : chosen.bAlSegno ? kStopAlSegno : chosen.bAlFine ? kStopAlFine : 0;
    }
  }

  if (songChanged) {
    CMidUpdateHint hint;
    hint.m_nEndTime = m_nTimeEnd;
    UpdateViews(nullptr, kHintSongLength, &hint);
    if (!m_bHoldNotify) NotifyTransport(kNotifyTiming);
    SetModifiedFlag(true);
  }
  // The ruler shows anew the cells of the measure and the next (its Fine and jump), and of
  // each measure whose punch mark came or went.
  std::vector<int> cells = {measure, measure + 1};
  auto punchCell = [&](int32_t time, bool isEnd) {
    if (time != kNoTime) cells.push_back(m_MeasureMap.FindMeasure(isEnd ? time - 1 : time));
  };
  if (m_nPunchIn != oldPunchIn) {
    punchCell(oldPunchIn, false);
    punchCell(m_nPunchIn, false);
  }
  if (m_nPunchOut != oldPunchOut) {
    punchCell(oldPunchOut, true);
    punchCell(m_nPunchOut, true);
  }
  std::sort(cells.begin(), cells.end());
  cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
  for (int cell : cells) {
    if (cell < 0 || cell >= m_MeasureMap.GetCount()) continue;
    CMidUpdateHint ruler;
    ruler.m_nTrack = kNoTrack;
    ruler.m_nData = cell;
    UpdateViews(nullptr, kHintEventOrMeasure, &ruler);
  }
  return true;
}

int CMidDoc::EditMeasureSettings(int measure) {
  if (measure < 0 || measure >= m_MeasureMap.GetCount()) return 0;
  const MeasureSettingsValues shown = GetMeasureSettings(measure);
  MeasureSettingsValues chosen = shown;
  if (!SequencerUi().RunMeasureSettingsDialog(*this, chosen)) return 0;
  ApplyMeasureSettings(measure, shown, chosen);
  return 1;
}

}  // namespace vuvoze
