/*
 * Routes the store's MIDI requests to the installed bridge and answers them inertly until there is
 * one. The staff lookups below do not go through the bridge: they read the row's cursor and staff
 * list directly. Both share one numbering rule, so a number obtained from a row's current staff
 * can be searched for again in its system.
 */
#include "store/score_midi_bridge.h"
#include "platform/core/service_slot.h"

#include "store/score_blocks.h"
#include "store/store_blocks.h"
#include "store/store_internal.h"
#include "store/store_rows.h"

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
// -1 rather than 0, because 0 is a possible sequence time.
int32_t IScoreMidiBridge::GetScoreNoteEndTime(CScoreStore*, ScoreHeader*, int, int, uint16_t) { return -1; }
void IScoreMidiBridge::SetNoteMidiFlags(const BarlineMidiEvent&) {}
void IScoreMidiBridge::RemoveScoreNoteEvents(CScoreStore*, ScoreHeader*, int, int, uint16_t, int) {}
void IScoreMidiBridge::UpdateMidiForSymbol(const SymbolMidiUpdate&) {}
int IScoreMidiBridge::EnableMidiSync(int) { return 1; }

void UpdateMidiAtCursor(ScoreHeader* h, int row, int offset) { ScoreMidiBridge().UpdateMidiAtCursor(h, row, offset); }

IScoreMidiBridge& ScoreMidiBridge() { return g_Bridge.Get(); }

IScoreMidiBridge* SetScoreMidiBridge(IScoreMidiBridge* bridge) { return g_Bridge.Install(bridge); }

namespace {

// The part-staff number of staff `index` under `list` (the staff index itself where the list
// has no such entry or the entry's number is no staff number).
int NumberOfStaff(const StaffList* list, int index) {
  if (!list || index >= list->Count()) return index;
  const int number = list->m_aEntry[index].m_nPartStaff;
  // A number above the limit gives way to the index: with the limit at 36, staff 2 with entry 36
  // yields 36, with entry 37 it yields 2.
  return number > kPartStaffNumberLimit ? index : number;
}

}  // namespace

int GetStaffNumber(ScoreHeader* h, int row) {
  StoreCursor* c = detail::Row(h, row);
  // Checked before the cursor's staff index is used, since a row above staff depth has no current
  // staff.
  if (!detail::CurrentSlot(c)) return -1;
  return NumberOfStaff(GetStaffList(h, row), c->m_nStaff);
}

int FindStaffByNumber(ScoreHeader* h, int row, int number) {
  const int staves = GetStaffCount(h, row);
  const StaffList* list = GetStaffList(h, row);
  // The lowest index wins when two staves yield the same number, which can happen when one of them
  // falls back to its index.
  for (int i = 0; i < staves; ++i)
    if (NumberOfStaff(list, i) == number) return i;
  return -1;
}

}  // namespace vuvoze
