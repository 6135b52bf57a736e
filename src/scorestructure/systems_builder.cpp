#include "scorestructure/systems_builder.h"

#include <cstring>

#include "document/emf_doc.h"
#include "platform/core/ui.h"
#include "scorecontext/staff_groups.h"
#include "scorecontext/template_merge.h"
#include "scoremidi/score_midi_api.h"
#include "scorestructure/system_manager.h"
#include "store/arpeggios.h"
#include "store/copy_staves.h"
#include "store/store.h"
#include "store/undo_history.h"

namespace vuvoze {
namespace {

constexpr uint32_t kStrNoVisibleStaves = 46;  // "No visible staves in systems."
constexpr int kWholeScore = 256;              // RebuildScoreMidi: every part

// Every own staff list of the systems of row 0's part (row 3 walks; left at header depth).
template <typename F>
void ForEachSystemList(ScoreHeader* h, F visit) {
  const int part = GetPartIndex(h, kEditRow);
  LeaveToHeader(h, kWalkRow);
  if (!GoToPart(h, kWalkRow, part)) return;
  while (GoToPage(h, kWalkRow, kStepNext))
    while (GoToSystem(h, kWalkRow, kStepNext))
      if (StaffList* own = GetOwnStaffList(h, kWalkRow); own && own->m_nSystemsPerPage) visit(*own);
  LeaveToHeader(h, kWalkRow);
}

// Clears the selected mark of every staff block of the score (the copy takes blocks whole).
void UnselectStaves(ScoreHeader* h) {
  LeaveToHeader(h, kWalkRow);
  while (GoToPart(h, kWalkRow, kStepNext))
    while (GoToPage(h, kWalkRow, kStepNext))
      while (GoToSystem(h, kWalkRow, kStepNext))
        while (GoToStaff(h, kWalkRow, kStepNext)) GetStoreCursor(h, kWalkRow)->m_pStaff->m_bFlags &= ~kLevelSelected;
  LeaveToHeader(h, kWalkRow);
}

}  // namespace

void CSystemsBuilder::TakeOverValues(CEMFDoc& target, const int* map) {
  ScoreHeader* h = target.GetEditorHeader();
  const NewScoreSelection& s = m_Selection;
  const unsigned o = s.m_nOptions;
  if (o & kApplySpacing) h->m_StaveTemplates = s.m_Templates;
  if (o & kApplyVoices) h->m_Instruments = *s.m_pInstruments;
  PartStaves* part = target.m_pEditor->GetPartStaves(kEditRow);
  if (!part) return;
  // The dialog's values of a part staff, found by its number in the source part: new staff k
  // was source staff map[k] (the lists are not parallel once staves are left out).
  auto saved = [&](int d) -> const StaffListEntry* {
    const int e = d >= 0 && d < kMaxStaffListEntries ? map[d] : -1;
    const int i = e >= 0 ? s.m_StaffList.FindPartStaff(e) : -1;
    return i >= 0 ? &s.m_StaffList.m_aEntry[i] : nullptr;
  };
  ForEachSystemList(h, [&](StaffList& list) {
    for (int i = 0; i < list.Count(); ++i) {
      StaffListEntry& entry = list.m_aEntry[i];
      const StaffListEntry* from = saved(entry.m_nPartStaff);
      if (!from) continue;
      if (o & kApplySpacing) entry.m_nSpacing = from->m_nSpacing, entry.m_nTemplate = from->m_nTemplate;
      if (o & kApplyVoices) std::memcpy(entry.m_aInstrument, from->m_aInstrument, sizeof entry.m_aInstrument);
    }
  });
  for (int d = 0; d < part->m_List.Count(); ++d) {
    const int e = map[d];
    if (e < 0 || e >= kMaxStaffListEntries) continue;
    StaffListEntry& entry = part->m_List.m_aEntry[d];
    const StaffListEntry& was = s.m_PartStaves.m_List.m_aEntry[e];
    if ((o & kApplySpacing) && s.m_bApplyToAll) entry.m_nSpacing = was.m_nSpacing, entry.m_nTemplate = was.m_nTemplate;
    if ((o & kApplyVoices) && s.m_bApplyToAll)
      std::memcpy(entry.m_aInstrument, was.m_aInstrument, sizeof entry.m_aInstrument);
    std::memcpy(part->m_aVoice[d], s.m_PartStaves.m_aVoice[e], sizeof part->m_aVoice[d]);
    if (o & kApplyNames) part->m_aStaff[d] = s.m_PartStaves.m_aStaff[e];
  }
}

bool CSystemsBuilder::BuildScore(CEMFDoc& target) {
  if (!target.m_pEditor || !m_Source.m_pEditor) return false;
  target.m_pEditor->m_TextStyles = m_Source.m_pEditor->m_TextStyles;
  CScoreStore* store = target.m_pStore;
  int map[kMaxStaffListEntries];
  const int made = CopyStavesToNewPart(*target.m_pEditor, m_Source.GetEditorHeader(), m_Selection.m_aChosen,
                                       m_Selection.m_nStaves, m_Selection.m_aRemoveVoices, map, true);
  if (made == 0) MessageBoxId(kStrNoVisibleStaves, kMbOk);
  if (made != 1) return false;
  TakeOverValues(target, map);

  ScoreHeader* h = target.GetEditorHeader();
  UnselectStaves(h);
  if (PartStaves* part = target.m_pEditor->GetPartStaves(kEditRow)) {
    // A brace of which a single staff came over would be drawn round that staff alone.
    DropCutBracketGroups(part->m_List);
    UpdateBracketMarks(part->m_List);
  }
  ApplyBracketsToSystems(*target.m_pEditor, kEditRow);
  {
    // The staff shape new scores draw with, then the pages poured.
    CScoreContext context(store, nullptr);
    context.m_TextStyles = target.m_pEditor->m_TextStyles;
    if (target.BeginStructureEdit(context)) {
      NormalizeStaves(context);
      target.EndStructureEdit(context, false, nullptr);
    }
  }
  if (target.m_bStructureEditFailed) return false;
  h = target.GetEditorHeader();
  // The new score starts its own history: the copy is its first state, not a step to undo.
  DropOldestUndoEntry(store);
  DropOldestUndoEntry(store);
  BeginUndoHistory(store);
  UpdateAllArpeggioLinks(target.m_pEditor.get(), kEditRow);
  IScoreMidi& midi = ScoreMidi();
  midi.RebuildScoreMidi(h, kEditRow, kWholeScore);
  midi.RefreshScoreMidiOutputs(store, h);
  midi.SetScoreMidDocModified(store, h, false);
  return true;
}

}  // namespace vuvoze
