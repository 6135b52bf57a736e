#include "store/score_midi_bridge.h"
#include "platform/core/service_slot.h"

#include "store/score_blocks.h"
#include "store/store_blocks.h"
#include "store/store_internal.h"

namespace vuvoze {
namespace {

IScoreMidiBridge g_InertBridge;
ServiceSlot<IScoreMidiBridge> g_Bridge("IScoreMidiBridge", &g_InertBridge);

}  // namespace

int IScoreMidiBridge::ResetVoicePlayback(ScoreHeader*) { return 0; }
int IScoreMidiBridge::ClearVoiceChannels(ScoreHeader*) { return 0; }
int IScoreMidiBridge::InitPartVoiceSettings(ScoreHeader*, int) { return 0; }
void IScoreMidiBridge::EnsureScoreVoiceTrack(CScoreStore*, ScoreHeader*, int, int) {}
uint16_t IScoreMidiBridge::InsertNoteMidiEvents(const BarlineMidiEvent&) { return 0; }
void IScoreMidiBridge::UpdateScoreMidiRepeats(CScoreStore*, ScoreHeader*) {}
void IScoreMidiBridge::RebuildScoreMidi(ScoreHeader*, int, int) {}
void IScoreMidiBridge::UpdateMidiForStaff(ScoreHeader*, int, int, int, int, int, int) {}
void IScoreMidiBridge::UpdateMidiAtCursor(ScoreHeader*, int, int) {}

void UpdateMidiAtCursor(ScoreHeader* h, int row, int offset) { ScoreMidiBridge().UpdateMidiAtCursor(h, row, offset); }

IScoreMidiBridge& ScoreMidiBridge() { return g_Bridge.Get(); }

IScoreMidiBridge* SetScoreMidiBridge(IScoreMidiBridge* bridge) { return g_Bridge.Install(bridge); }

int GetStaffNumber(ScoreHeader* h, int row) {
  StoreCursor* c = detail::Row(h, row);
  if (!detail::CurrentSlot(c)) return -1;
  const int index = c->m_nStaff;
  const StaffList* list = GetStaffList(h, row);
  if (!list || index >= list->Count()) return index;
  const int number = list->m_aEntry[index].m_nPartStaff;
  return number > kPartStaffNumberLimit ? index : number;
}

}  // namespace vuvoze
