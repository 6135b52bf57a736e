// What a score fresh from recognition goes through before it is shown.

#include "document/recognized_score.h"

#include "document/score_doc_services.h"
#include "editor/chord_layout.h"
#include "editor/score_layout.h"
#include "platform/core/resources.h"
#include "platform/core/ui.h"
#include "recognition/driver/slur_voices.h"
#include "scorecontext/score_context.h"
#include "scorecontext/staff_groups.h"
#include "scoremidi/score_midi_api.h"
#include "store/program_options.h"
#include "store/staff_scanners.h"
#include "store/store.h"

namespace vuvoze {

namespace {

constexpr uint32_t kStrDroppedVoices = 127;  // "Notes belonging to a 3rd or 4th voice were ..."
constexpr uint32_t kStrDoNotDisplay = 30;    // "Do not display this dialog box in the future"
constexpr uint32_t kStrContinue = 57357;     // "&Continue"
constexpr uint32_t kStrReRecognize = 57358;  // "&Re-Recognize"

constexpr uint8_t kPartDroppedVoices = 0x80;  // bit 7 of a part's flag byte
constexpr uint8_t kPartFlagLowBits = 4;       // the low bits every recognised part gets
constexpr uint8_t kPartSwitchSelected = 0x80;

constexpr int kFourTwo = 2 << 8 | 4;  // denominator in the high byte, numerator in the low

// Calls `fn` with every score-part of the header, on row 3; the row is left at the header.
template <class Fn>
void ForEachPart(ScoreHeader* h, Fn fn) {
  LeaveToHeader(h, kWalkRow);
  for (int p = 0; GoToPart(h, kWalkRow, p); ++p) {
    fn(*GetStoreCursor(h, kWalkRow)->m_pPart);
    LeavePart(h, kWalkRow);
  }
  LeaveToHeader(h, kWalkRow);
}

}  // namespace

bool HasDroppedVoices(ScoreHeader* h) {
  bool dropped = false;
  ForEachPart(h, [&](ScorePart& part) { dropped = dropped || (part.m_aSettingBytes[1] & kPartDroppedVoices); });
  return dropped;
}

bool ContinueWithDroppedVoices() {
  IProgramOptions& options = ProgramOptions();
  const int answer = ShowOnceMessageBox(options, kShowDroppedVoicesQuestion,
                                        {LoadString(kStrDroppedVoices),
                                         LoadString(kStrDoNotDisplay),
                                         kMbYesNo | kMbIconQuestion,
                                         {LoadString(kStrContinue), LoadString(kStrReRecognize), {}}});
  // Not asked: the remembered answer.
  const uint32_t bits = options.GetShowBits();
  if (!answer) return (bits & kDroppedVoicesContinue) != 0;
  const bool keep = answer == kIdYes;
  options.SetShowBits(keep ? bits | kDroppedVoicesContinue : bits & ~kDroppedVoicesContinue);
  return keep;
}

bool HalveTempoOfFourTwo(CStoreContext& context) {
  ScoreHeader* h = context.GetScore();
  if (!h) return false;
  LeaveToHeader(h, kWalkRow);
  if (!GoToPart(h, kWalkRow, 0)) return false;
  const int time = CStaffScanner(&context, kWalkRow).GetInitialTimeSignature();
  if (time != kFourTwo) return false;
  h->m_nTempo = int16_t(h->m_nTempo / 2);
  return true;
}

void MarkRecognizedParts(ScoreHeader* h) {
  ForEachPart(h, [](ScorePart& part) {
    part.m_aSettingBytes[1] = uint8_t((part.m_aSettingBytes[1] & kPartDroppedVoices) | kPartFlagLowBits);
    part.m_bSwitches &= uint8_t(~kPartSwitchSelected);
  });
}

bool FinishRecognizedScore(CScoreContext& context) {
  ScoreHeader* h = context.GetScore();
  if (!h) return false;
  // The halving reads the first part's first staff on row 3 and leaves the row on part 0.
  HalveTempoOfFourTwo(context);
  // The bracket groups recognition found, repaired and carried into the systems.
  NormalizeRecognisedStaffGroups(context);
  GoToPart(h, kEditRow, 0);
  // Each slur follows the voice of the notes it was drawn over.
  AdjustSlurVoices(h, kEditRow);
  // Every chord column measured as the score now stands (the staff groups and slur voices
  // above change what the columns hold), keeping the stems and beams as they were found, so
  // that the score is saved laid out.
  if (LayoutScoreChords(context, kChordModeMeasureOnly) < 0) return false;
  // A voice without playback settings and a channel plays at volume 0.
  ScoreMidi().InitAllVoiceSettings(h);
  ScoreMidi().AssignVoiceChannels(h);
  ScoreMidi().ResetVoicePlayback(h);
  MarkRecognizedParts(h);
  GoToPart(h, kEditRow, 0);
  return true;
}

}  // namespace vuvoze
