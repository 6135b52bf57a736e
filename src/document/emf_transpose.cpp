// Edit > Transpose: the Transpose sheet opened on what the score shows at the editing row, and
// its choices run as one transposition of the score-part, one undo step.

#include <algorithm>

#include "document/emf_doc.h"
#include "editor/score_editor.h"
#include "editor/score_passes.h"
#include "platform/core/progress.h"
#include "platform/core/resources.h"
#include "platform/core/ui.h"
#include "scoremidi/score_midi_api.h"
#include "store/program_options.h"
#include "store/record_tags.h"
#include "store/store.h"
#include "store/undo_history.h"
#include "structure/score_dialogs.h"
#include "structure/transposer.h"

namespace vuvoze {
namespace {

constexpr uint32_t kStrTransposing = 261;        // "Transposition, please wait..."
constexpr uint32_t kStrTransposeFailed = 24744;  // "Transposition failed. Try to unify signatures first ..."

// The lowest and highest measure number holding a selection over every staff of the part
// (row 3 walks); 0, 0 when nothing is selected.
void SelectedMeasures(CScoreContext& context, int part, int* low, int* high) {
  ScoreHeader* h = context.GetScore();
  *low = *high = 0;
  LeaveToHeader(h, kWalkRow);
  if (!GoToPart(h, kWalkRow, part)) return;
  for (int g = 0; GoToPage(h, kWalkRow, g == 0 ? 0 : kStepNext); ++g)
    for (int y = 0; GoToSystem(h, kWalkRow, y == 0 ? 0 : kStepNext); ++y)
      for (int t = 0; GoToStaff(h, kWalkRow, t == 0 ? 0 : kStepNext); ++t) {
        const int packed = context.GetStaffSelectedMeasures(kWalkRow);
        if (!packed) continue;
        const int first = packed & 0xFFFF, last = packed >> 16;
        *low = *low ? std::min(*low, first) : first;
        *high = std::max(*high, last);
      }
  LeaveToHeader(h, kWalkRow);
}

// The number of the measure that row 0's current record lies in.
int CurrentMeasure(CScoreContext& context) {
  ScoreHeader* h = context.GetScore();
  const int here = GetRecordOffset(h, kEditRow);
  CStaffScanner scanner(&context, kEditRow);
  const int before = here >= 0 ? scanner.FindLastBefore(here, kTagBarline) : -1;
  int measure = 1;
  if (before >= 0) {
    measure = std::abs(RecI16(context.GetStaffRecords(kEditRow) + before, kBarlineMeasureOffset));
  } else if (const int first = scanner.FindNext(0, kTagBarline); first >= 0) {
    measure = std::abs(RecI16(context.GetStaffRecords(kEditRow) + first, kBarlineMeasureOffset)) - 1;
  }
  if (here >= 0) SeekRecord(h, kEditRow, here);
  return std::max(1, measure);
}

}  // namespace

bool CEMFDoc::OnEditTranspose() {
  ScoreHeader* h = GetEditorHeader();
  if (!h || !m_pEditor) return false;
  CScoreContext& context = *m_pEditor;
  const int part = std::max(0, GetPartIndex(h, kEditRow));
  TransposeSheetData data;
  data.m_Options.Load(ProgramOptions().GetTransposeSettings());
  data.m_pContext = &context;
  {
    CMeasureLocator locator(&context, kWalkRow);
    data.m_nHighestMeasure = context.ToDisplayMeasure(std::max(1, locator.GoToPartEnd(part)));
    LeaveToHeader(h, kWalkRow);
  }
  int low = 0, high = 0;
  SelectedMeasures(context, part, &low, &high);
  if (low) {
    data.m_nFirstSelected = context.ToDisplayMeasure(low);
    data.m_nLastSelected = context.ToDisplayMeasure(high);
  }
  data.m_bChordsSelected = HasSelectedChords(h);
  const bool onStaff = GetCursorDepth(h, kEditRow) >= kDepthStaff;
  data.m_nCurrentPartStaff = onStaff ? context.GetStaffPart(kEditRow, GetStaffIndex(h, kEditRow)) : -1;
  const int measure = onStaff ? CurrentMeasure(context) : 1;
  LookUpClefAndKey(context, part, measure, data.m_nCurrentPartStaff, &data.m_nClef, &data.m_nKey);
  if (!ScoreDialogs().RunTranspose(data)) return false;
  data.m_Options.Store(ProgramOptions().GetTransposeSettings());
  Transpose(data);
  return true;
}

void CEMFDoc::Transpose(const TransposeSheetData& data) {
  ScoreHeader* h = GetEditorHeader();
  if (!h || !m_pEditor) return;
  CScoreContext& context = *m_pEditor;
  const int part = std::max(0, GetPartIndex(h, kEditRow));
  const TransposeOptions& o = data.m_Options;
  // A tie whose end has no begin before it (left by an earlier edit) goes first, so that only
  // whole ties are moved; this repair is not part of the undo step of the transposition.
  CTieRepairPass(&context, kEditRow).Run();

  int first = -1, last = -1;
  if (data.m_nRange == 1) {
    SelectedMeasures(context, part, &first, &last);
    if (!first) first = last = -1;
  } else if (data.m_nRange == 2) {
    first = context.FromDisplayMeasure(data.m_nFirstMeasure);
    last = context.FromDisplayMeasure(data.m_nLastMeasure);
  }
  int staffFilter = data.m_nRange == 1 ? kSelectedStaves : kAllStaves;
  int partStaff = data.m_nCurrentPartStaff;
  if (data.m_nPartIndex > 0) {
    LeaveToHeader(h, kWalkRow);
    if (GoToPart(h, kWalkRow, part) && GoToPage(h, kWalkRow, 0) && GoToSystem(h, kWalkRow, 0))
      staffFilter = partStaff = context.GetStaffPart(kWalkRow, data.m_nPartIndex - 1);
    LeaveToHeader(h, kWalkRow);
  }
  int startClef = kClefTreble, oldKey = 0;
  LookUpClefAndKey(context, part, std::max(1, first), partStaff, &startClef, &oldKey);
  const int newKey = o.m_nChangeType == kChangeKey ? data.m_nKey : oldKey;

  m_pEditor->BeginUndo(kScopeScore);
  CTransposer transposer(context, part, first, last, oldKey, newKey, staffFilter, data.m_nVoiceIndex - 1,
                         o.m_bAdjustStems, o.m_bTransposeSymbols, o.m_nChangeType, o.m_nStrategy, startClef);
  BeginProgress(kStrTransposing, true);
  {
    CStaffScanner counter(&context, kWalkRow);
    SetProgressRange(0, std::max(0, counter.CountPartStaves(part)));
    LeaveToHeader(h, kWalkRow);
  }
  SetProgressStep(1);
  EnableMidiSync(m_pStore, false);
  int result = 0;
  switch (o.m_nChangeType) {
    case kChangeClef:
      result = transposer.Run(data.m_nClef, o.m_nOctaves, o.m_bAskNewChord);
      break;
    case kChangeKey:
      result = transposer.Run(newKey - oldKey, o.m_nDirection, o.m_bAskNewChord);
      break;
    default:
      result = transposer.Run(o.m_nHalfSteps, 0, o.m_bAskNewChord);
      break;
  }
  EnableMidiSync(m_pStore, true);
  EndProgress();

  if (result == 0) {
    // Nothing moved: no undo step, and the score is as it was.
    m_pEditor->EndUndo(false);
    return;
  }
  if (transposer.Failed()) {
    // Part of the score could not take the new signatures: the whole change is taken back,
    // and cannot be redone.
    m_pEditor->EndUndo(true);
    ScoreHeader* live = GetEditorHeader();
    if (UndoStep(m_pStore, &live)) {
      m_pEditor->m_pHeader = live;
      DropRedoEntries(m_pStore);
    }
    UpdateAllViews(nullptr, kHintRelayout);
    Ui().MessageBox(LoadString(kStrTransposeFailed), ProgramName(), kMbOk | kMbIconWarning);
    return;
  }
  SetModifiedFlag(true);
  ScoreRedrawArea all;  // an empty rectangle: the whole of every page
  UpdateAllViews(nullptr, kHintRepaint, &all);
  ScoreMidi().RebuildScoreMidi(GetEditorHeader(), kMidiRow, kWholeScoreProgress);
  m_pEditor->EndUndo(true);
}

}  // namespace vuvoze
