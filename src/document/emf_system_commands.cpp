// Edit > System, Edit > Staff and Edit > Score-Part > Remove: systems and staves inserted
// and removed, and a whole score-part removed, each as one structure edit that Undo takes
// back whole. New systems and staves start with the heads (clef, key and time signature) of
// their neighbours.

#include <cstring>

#include "document/emf_doc.h"
#include "document/staff_heads.h"
#include "document/staff_measures.h"
#include "editor/barline_layout.h"
#include "editor/score_editor.h"
#include "editor/score_selection.h"
#include "editor/text_layout.h"
#include "platform/core/ui.h"
#include "scorecontext/staff_groups.h"
#include "scorecontext/system_removal.h"
#include "scoremidi/score_midi_api.h"
#include "store/arpeggios.h"
#include "store/barlines.h"
#include "store/measure_numbers.h"
#include "store/record_positions.h"
#include "store/selection.h"
#include "store/signatures.h"
#include "store/stem_links.h"
#include "store/store.h"
#include "store/voice_structure.h"

namespace vuvoze {
namespace {

// Scopes of the barline passes: row 0's system; of the stem-link repair: the whole score.
constexpr int kSystemScope = 128;
constexpr int kWholeScoreScope = 32;
constexpr int kTrebleClef = 1;
constexpr uint32_t kConfirmPartRemoval = 41;  // "Are you sure you want to delete current part?"

// Every own staff list of the systems of row 0's part, changed by `change` (the row is put
// back; row 3 walks).
template <typename F>
void ForEachSystemListOfPart(ScoreHeader* h, F change) {
  const int part = GetPartIndex(h, kEditRow);
  LeaveToHeader(h, kWalkRow);
  if (!GoToPart(h, kWalkRow, part)) return;
  while (GoToPage(h, kWalkRow, kStepNext))
    while (GoToSystem(h, kWalkRow, kStepNext)) change(GetStoreCursor(h, kWalkRow)->m_pSystem->m_OwnList);
  LeaveToHeader(h, kWalkRow);
}

// The live row 0's staff takes its head from row 3's staff, or, when that staff has no head,
// starts with a treble clef.
void TakeHeadFromWalkRow(CScoreEditor& editor) {
  ScoreHeader* h = editor.GetScore();
  if (GetStaffHeadLength(h, kWalkRow) > 0)  // row 3 now stands on the head's first record
    CopyStaffHead(h, kEditRow, kWalkRow, true, kHeadSignatures);
  else
    InsertStaffClef(editor, kTrebleClef);
}

// The indent of the first system of score-part `part` of the work copy (-1.0 when it has
// none), to be given back once the pages are poured again.
double FirstSystemIndent(CScoreContext& work, int part) {
  ScoreHeader* w = work.GetScore();
  double indent = -1.0;
  LeaveToHeader(w, kWalkRow);
  if (GoToPart(w, kWalkRow, part) && GoToPage(w, kWalkRow, 0) && GoToSystem(w, kWalkRow, 0))
    indent = work.GetSystemIndent(kWalkRow);
  LeaveToHeader(w, kWalkRow);
  return indent;
}

// After the staves of row 0's system changed: the voice and arpeggio links of its staves and
// its barlines brought up to date.
void RelinkSystemStaves(CScoreEditor& editor) {
  ScoreHeader* h = editor.GetScore();
  UpdateStaffVoiceLinks(h, kEditRow);
  UpdateArpeggioLinks(&editor, kEditRow);
  UpdateBarlines(h, kSystemScope, false);
  LayoutBarlines(editor, kSystemScope);
}

// Before a system of the score is made or taken away: the controllers' panes given up, the
// selection cleared, and the score's sequence left alone until the change is done.
void BeginSystemChange(CScoreEditor& editor) {
  editor.RefreshControllers(false);
  ClearSelection(editor, kEditRow, nullptr);
  EnableMidiSync(StoreOf(editor.GetScore()), false);
}

// After it: the score's sequence made again.
void FinishSystemChange(CScoreEditor& editor) {
  EnableMidiSync(StoreOf(editor.GetScore()), true);
  ScoreMidi().RebuildScoreMidi(editor.GetScore(), kEditRow, kWholeScoreProgress);
}

// The part's bracket groups completed and carried into its systems, and the score's sequence
// made again.
void FinishStaffChange(CScoreEditor& editor, bool changed) {
  EnableMidiSync(StoreOf(editor.GetScore()), true);
  if (changed) {
    if (PartStaves* staves = editor.GetPartStaves(kEditRow)) UpdateBracketMarks(staves->m_List);
    ApplyBracketsToSystems(editor, kEditRow);
  }
  ScoreMidi().RebuildScoreMidi(editor.GetScore(), kEditRow, kWholeScoreProgress);
}

// The staff list that row 0's system shows once the staves of the neighbouring system (row 3)
// stand above (next false) or below (next true) its own. A part staff next to the ones row
// 0's system shows, and hidden there, takes each of them in turn; where there is none, a new
// part staff is made as a copy of the one the neighbour's staff shows, and every system of
// the part names the later part staves by their new numbers. The neighbour's list is
// renumbered alongside. False when the part or the system would have too many staves.
bool ListWithNeighbourStaves(CScoreContext& work, StaffList& list, StaffList& other, bool next) {
  ScoreHeader* w = work.GetScore();
  PartStaves* part = work.GetPartStaves(kEditRow);
  const int m = other.Count();
  if (!part || list.Count() + m > kMaxStaffListEntries) return false;
  auto renumber = [&](auto shift) {
    ForEachSystemListOfPart(w, [&](StaffList& own) {
      if (own.m_nSystemsPerPage) shift(own);
    });
    shift(list);
    shift(other);
  };
  for (int k = 0; k < m; ++k) {
    const int from = next ? k : m - 1 - k;  // the neighbour's staff that goes in now
    const int at = next ? list.Count() : 0;
    const int beside = list.m_aEntry[next ? at - 1 : 0].m_nPartStaff;
    const bool spare = next ? beside < part->m_List.Count() - 1 : beside > 0;
    int number = next ? beside + 1 : beside - 1;
    StaffListEntry entry;
    if (spare) {
      entry = part->m_List.m_aEntry[number];
    } else {
      if (part->m_List.Count() >= kMaxStaffListEntries) return false;
      const int shown = other.m_aEntry[from].m_nPartStaff;  // the part staff it copies
      if (next)
        renumber([&](StaffList& l) { l.ShiftPartNumbersAbove(beside); });
      else
        renumber([&](StaffList& l) { l.ShiftPartNumbers(0, true); });
      number = next ? beside + 1 : 0;
      const PartStaves model = *part;
      if (part->InsertStaff(number, model, shown) < 0) return false;
      for (int i = 0; i < part->m_List.Count(); ++i) part->m_List.m_aEntry[i].m_nPartStaff = uint8_t(i);
      entry = other.m_aEntry[from];
    }
    entry.m_nPartStaff = uint8_t(number);
    if (list.InsertEntry(at, list.Count()) < 0) return false;
    list.m_aEntry[at] = entry;
  }
  for (int i = 0; i < list.Count(); ++i) list.m_aEntry[i].m_nIndex = uint8_t(i);
  return true;
}

// The merge on the work copy: row 0's system shows the neighbour's staves too, each starting
// with the time signature and barlines of row 0's system and the clef and key of its own
// staff, and filled with its music; then the neighbour goes. False when nothing was changed.
bool MergeInWork(CScoreContext& work, bool next) {
  ScoreHeader* w = work.GetScore();
  if (!LeaveStaff(w, kEditRow)) return false;
  StaffList list = *GetStaffList(w, kEditRow);
  const int16_t spacing = list.m_aEntry[0].m_nSpacing;
  CopyCursorPosition(w, kEditRow, kWalkRow);
  LeaveStaff(w, kWalkRow);
  if (!StepSystemInPart(w, kWalkRow, next ? kStepNext : -1)) return false;
  StaffList other = *GetStaffList(w, kWalkRow);
  const int kept = list.Count(), added = other.Count();
  if (!ListWithNeighbourStaves(work, list, other, next)) return false;
  // The merged system keeps the spacing of its first staff between all its staves.
  for (int i = 0; i + 1 < list.Count(); ++i) list.m_aEntry[i].m_nSpacing = spacing;
  if (!work.SetSystemStaffList(&list, kSystemScope)) return false;

  const int first = next ? kept : 0;              // the first new staff
  const int reference = next ? kept - 1 : added;  // a staff row 0's system had before
  if (!GoToStaff(w, kEditRow, reference)) return false;
  const Rect16 kept16 = GetStoreCursor(w, kEditRow)->m_pStaff->m_rcStaff;
  for (int k = 0; k < added; ++k) {
    if (!GoToStaff(w, kEditRow, first + k)) return false;
    // The new staff is as wide as the system's others, so that its measures have their room
    // before the pages are laid out again.
    Rect16& r = GetStoreCursor(w, kEditRow)->m_pStaff->m_rcStaff;
    r.left = kept16.left;
    r.right = kept16.right;
    CopyCursorPosition(w, kEditRow, kWalkRow);
    if (GoToStaff(w, kWalkRow, reference) && FirstRecord(w, kWalkRow))
      CopyStaffHead(w, kEditRow, kWalkRow, false, kHeadTimes | kHeadBarlines);
    LeaveStaff(w, kWalkRow);
    if (StepSystemInPart(w, kWalkRow, next ? kStepNext : -1) && GoToStaff(w, kWalkRow, k) && FirstRecord(w, kWalkRow)) {
      CopyStaffHead(w, kEditRow, kWalkRow, true, kHeadClefs | kHeadKeys);
      CopyStaffByMeasures(work, kEditRow, kWalkRow);
    }
  }
  LeaveToHeader(w, kWalkRow);
  LeaveStaff(w, kEditRow);
  if (!StepSystemInPart(w, kEditRow, next ? kStepNext : -1)) return false;
  return work.RemoveSystem() != 0;
}

}  // namespace

bool CEMFDoc::CanRemoveSystem() const {
  ScoreHeader* h = GetEditorHeader();
  if (!h || GetSystemIndex(h, kEditRow) < 0) return false;
  return GetSystemCount(h, kEditRow) > 1 || GetPageCount(h, kEditRow) > 1;
}

bool CEMFDoc::OnSystemInsert(bool above) {
  ScoreHeader* h = GetEditorHeader();
  if (!h || GetSystemIndex(h, kEditRow) < 0) return false;
  BeginSystemChange(*m_pEditor);
  const int reference = GetSystemNumber(h);
  const int part = GetPartIndex(h, kEditRow);

  bool inserted = false;
  double indent = -1.0;
  CScoreContext work(m_pStore, nullptr);
  if (BeginStructureEdit(work)) {
    ScoreHeader* w = work.GetScore();
    indent = FirstSystemIndent(work, part);
    CopyCursorPosition(w, kEditRow, kWalkRow);
    LeaveStaff(w, kWalkRow);
    const StaffList model = *GetStaffList(w, kWalkRow);
    if (work.InsertSystem(above ? -1 : kStepNext, nullptr)) {
      // The new system shows the staves of the one it was made beside.
      if (StaffList* own = GetOwnStaffList(w, kEditRow)) *own = model;
      inserted = CreateStaffBlocks(w) != 0;
    }
    work.ClearScannedLayout(kEditRow);
    RepaginationInfo info(true);
    EndStructureEdit(work, true, &info);
  }
  h = GetEditorHeader();
  const int made = above ? reference : reference + 1;
  if (inserted && !m_bStructureEditFailed && GoToSystemNumber(h, made)) {
    LayoutEdgeBarlines(*m_pEditor);
    // Each staff takes the head of the staff of the same place in the neighbouring system.
    CopyCursorPosition(h, kEditRow, kWalkRow);
    if (above ? m_pEditor->StepNextSystem(kWalkRow) : m_pEditor->StepPrevSystem(kWalkRow)) {
      for (int i = 0; i < GetStaffCount(h, kEditRow); ++i)
        if (GoToStaff(h, kEditRow, i) && GoToStaff(h, kWalkRow, i)) TakeHeadFromWalkRow(*m_pEditor);
    }
    LeaveToHeader(h, kWalkRow);
    GoToStaff(h, kEditRow, 0);
    if (indent >= 0.0) m_pEditor->SetPageIndents(indent);
    if (!above) UnifyTimeSignatures(*m_pEditor, false);
    // Insert Below leaves the cursor on the system it started from.
    GoToSystemNumber(h, above ? made : reference);
  }
  FinishSystemChange(*m_pEditor);
  WarnIfTempoGraphOutdated();
  UpdateAllViews(nullptr, 0);
  return inserted && !m_bStructureEditFailed;
}

bool CEMFDoc::OnSystemRemove() {
  if (!CanRemoveSystem()) return false;
  ScoreHeader* h = GetEditorHeader();
  BeginSystemChange(*m_pEditor);
  const int part = GetPartIndex(h, kEditRow);
  const int number = GetSystemNumber(h);

  bool removed = false;
  double indent = -1.0;
  CScoreContext work(m_pStore, nullptr);
  if (BeginStructureEdit(work)) {
    ScoreHeader* w = work.GetScore();
    indent = FirstSystemIndent(work, part);
    // On a scanned page the systems after it stay where the image shows them.
    if (work.HasPageImages(kEditRow)) KeepLayoutOnSystemRemoval(work, kEditRow);
    LeaveStaff(w, kEditRow);
    removed = work.RemoveSystem() != 0;
    work.ClearScannedLayout(kEditRow);
    RepaginationInfo info(false);
    EndStructureEdit(work, true, &info);
  }
  h = GetEditorHeader();
  if (removed && !m_bStructureEditFailed) {
    RenumberMeasures(h, part);
    if (!GoToSystemNumber(h, number)) GoToSystemNumber(h, number - 1);
    if (indent >= 0.0) m_pEditor->SetPageIndents(indent);
  }
  FinishSystemChange(*m_pEditor);
  WarnIfTempoGraphOutdated();
  UpdateAllViews(nullptr, 0);
  return removed && !m_bStructureEditFailed;
}

bool CEMFDoc::PartHasPageImages() const {
  ScoreHeader* h = GetEditorHeader();
  return h && GetPartIndex(h, kEditRow) >= 0 && m_pEditor->HasPageImages(kEditRow);
}

bool CEMFDoc::MergeWithPreviousSystem() { return MergeSystems(false); }
bool CEMFDoc::MergeWithNextSystem() { return MergeSystems(true); }

bool CEMFDoc::MergeSystems(bool next) {
  ScoreHeader* h = GetEditorHeader();
  if (!h || GetSystemIndex(h, kEditRow) < 0) return false;
  // The measures of the two systems are matched by their barlines: the staff next to the
  // other system is counted against the other system's first staff.
  if (!GoToStaff(h, kEditRow, next ? GetStaffCount(h, kEditRow) - 1 : 0) ||
      !CheckSystemBarlines(*m_pEditor, kEditRow, next))
    return false;
  BeginSystemChange(*m_pEditor);
  const StaveTemplateTable templates = h->m_StaveTemplates;
  const int part = GetPartIndex(h, kEditRow);
  const int number = GetSystemNumber(h);
  const int added = next ? 0 : -1;  // the merged system's number moves up when the one before goes

  bool merged = false;
  CScoreContext work(m_pStore, nullptr);
  if (BeginStructureEdit(work)) {
    work.GetScore()->m_StaveTemplates = templates;
    merged = MergeInWork(work, next);
    work.ClearScannedLayout(kEditRow);
    RepaginationInfo info(false);
    EndStructureEdit(work, true, &info);
  }
  h = GetEditorHeader();
  const bool done = merged && !m_bStructureEditFailed;
  if (done && GoToSystemNumber(h, number + added)) {
    for (int i = 0; i < GetStaffCount(h, kEditRow); ++i)
      if (GoToStaff(h, kEditRow, i)) LayoutLyrics(*m_pEditor, kEditRow);
    GoToStaff(h, kEditRow, 0);
    RelinkSystemStaves(*m_pEditor);
    RenumberMeasures(h, part);
    GoToSystemNumber(h, number + added);
  }
  FinishStaffChange(*m_pEditor, done);
  if (done) WarnIfTempoGraphOutdated();
  UpdateAllViews(nullptr, 0);
  return done;
}

bool CEMFDoc::CanInsertStaff() const {
  ScoreHeader* h = GetEditorHeader();
  const StaffList* list = h && GetSystemIndex(h, kEditRow) >= 0 ? GetStaffList(h, kEditRow) : nullptr;
  return list && list->Count() < kMaxStaffListEntries;
}

bool CEMFDoc::CanRemoveStaff() const {
  ScoreHeader* h = GetEditorHeader();
  const StaffList* list = h && GetSystemIndex(h, kEditRow) >= 0 ? GetStaffList(h, kEditRow) : nullptr;
  return list && list->Count() > 1;
}

bool CEMFDoc::OnStaffInsert(bool above) {
  if (!CanInsertStaff()) return false;
  ScoreHeader* h = GetEditorHeader();
  const int d = GetStaffIndex(h, kEditRow);
  if (d < 0) return false;
  m_pEditor->RefreshControllers(false);
  ClearSelection(*m_pEditor, kEditRow, nullptr);
  StaffList list = *GetStaffList(h, kEditRow);
  const StaveTemplateTable templates = h->m_StaveTemplates;
  const int number = GetSystemNumber(h);
  EnableMidiSync(m_pStore, false);

  bool inserted = false;
  CScoreContext work(m_pStore, nullptr);
  if (BeginStructureEdit(work)) {
    ScoreHeader* w = work.GetScore();
    w->m_StaveTemplates = templates;
    PartStaves* part = work.GetPartStaves(kEditRow);
    const int m = list.Count();
    const int l = list.m_aEntry[d].m_nPartStaff;
    const int partStaves = part ? part->m_List.Count() : 0;
    const int at = above ? d : d + 1;
    // The part staff next to this one (one lower above, one higher below) is shown when it
    // is free: hidden in this system so far. Otherwise a new part staff is made beside it.
    bool fresh;
    if (above)
      fresh = !((d == 0 && l > 0) || (d > 0 && l - list.m_aEntry[d - 1].m_nPartStaff > 1));
    else
      fresh = (d < m - 1 && list.m_aEntry[d + 1].m_nPartStaff <= l + 1) || (d == m - 1 && l >= partStaves - 1);
    const int shown = above ? l - 1 : l + 1;
    if (part && partStaves < kMaxStaffListEntries && list.InsertEntry(at, m) >= 0) {
      if (fresh) {
        const int newNumber = above ? l : l + 1;
        // Every system names the part staves after the new one by their new numbers.
        ForEachSystemListOfPart(w, [&](StaffList& own) {
          if (own.m_nSystemsPerPage) own.ShiftPartNumbers(newNumber, true);
        });
        part->InsertStaffCopy(&w->m_Instruments, newNumber, partStaves, above ? 1 : -1,
                              part->m_List.m_aEntry[l].m_bKind);
        for (int i = 0; i < part->m_List.Count(); ++i) part->m_List.m_aEntry[i].m_nPartStaff = uint8_t(i);
        for (int i = 0; i < list.Count(); ++i)
          if (i != at && list.m_aEntry[i].m_nPartStaff >= newNumber) ++list.m_aEntry[i].m_nPartStaff;
        // It plays and looks like the staff it was made beside.
        const StaffListEntry& beside = list.m_aEntry[above ? at + 1 : at - 1];
        std::memcpy(list.m_aEntry[at].m_aInstrument, beside.m_aInstrument, sizeof beside.m_aInstrument);
        list.m_aEntry[at].m_nTemplate = beside.m_nTemplate;
        list.m_aEntry[at].m_nPartStaff = uint8_t(newNumber);
      } else {
        // The hidden part staff is shown with its own template, instruments and spacing.
        const uint8_t own = list.m_aEntry[at].m_nIndex;
        list.m_aEntry[at] = part->m_List.m_aEntry[shown];
        list.m_aEntry[at].m_nPartStaff = uint8_t(shown);
        list.m_aEntry[at].m_nIndex = own;
      }
      inserted = work.SetSystemStaffList(&list, kSystemScope) != 0;
    }
    work.ClearScannedLayout(kEditRow);
    EndStructureEdit(work, true, nullptr);
  }
  h = GetEditorHeader();
  if (inserted && !m_bStructureEditFailed && GoToSystemNumber(h, number)) {
    const int reference = above ? d + 1 : d, made = above ? d : d + 1;
    CopyCursorPosition(h, kEditRow, kWalkRow);
    if (GoToStaff(h, kWalkRow, reference) && GoToStaff(h, kEditRow, made)) TakeHeadFromWalkRow(*m_pEditor);
    LeaveToHeader(h, kWalkRow);
    RelinkSystemStaves(*m_pEditor);
    UnifyKeySignatures(*m_pEditor, true);
    GoToSystemNumber(h, number);
    GoToStaff(h, kEditRow, made);
  }
  FinishStaffChange(*m_pEditor, inserted && !m_bStructureEditFailed);
  UpdateAllViews(nullptr, 0);
  return inserted && !m_bStructureEditFailed;
}

bool CEMFDoc::OnStaffRemove() {
  if (!CanRemoveStaff()) return false;
  ScoreHeader* h = GetEditorHeader();
  const int d = GetStaffIndex(h, kEditRow);
  if (d < 0) return false;
  m_pEditor->RefreshControllers(false);
  ClearSelection(*m_pEditor, kEditRow, nullptr);
  StaffList list = *GetStaffList(h, kEditRow);
  const StaveTemplateTable templates = h->m_StaveTemplates;
  if (list.Remove(d) < 0) return false;
  const int number = GetSystemNumber(h);
  EnableMidiSync(m_pStore, false);

  bool removed = false;
  CScoreContext work(m_pStore, nullptr);
  if (BeginStructureEdit(work)) {
    work.GetScore()->m_StaveTemplates = templates;
    removed = work.SetSystemStaffList(&list, kSystemScope) != 0;
    work.ClearScannedLayout(kEditRow);
    EndStructureEdit(work, true, nullptr);
  }
  h = GetEditorHeader();
  if (removed && !m_bStructureEditFailed && GoToSystemNumber(h, number)) {
    RelinkSystemStaves(*m_pEditor);
    StoreRepairStemLinks(*m_pEditor, kWholeScoreScope);
    GoToSystemNumber(h, number);
    GoToStaff(h, kEditRow, d < list.Count() ? d : list.Count() - 1);
  }
  FinishStaffChange(*m_pEditor, removed && !m_bStructureEditFailed);
  UpdateAllViews(nullptr, 0);
  return removed && !m_bStructureEditFailed;
}

bool CEMFDoc::CanRemovePart() const {
  ScoreHeader* h = GetEditorHeader();
  return h && GetPartIndex(h, kEditRow) >= 0 && GetPartCount(h) > 1;
}

bool CEMFDoc::OnPartRemove() {
  if (!CanRemovePart()) return false;
  if (MessageBoxId(kConfirmPartRemoval, kMbYesNo | kMbIconQuestion) != kIdYes) return false;
  m_pEditor->RefreshControllers(false);
  bool removed = false;
  CScoreContext work(m_pStore, nullptr);
  if (BeginStructureEdit(work)) {
    LeaveToHeader(work.GetScore(), kWalkRow);
    removed = work.RemovePart() != 0;
    EndStructureEdit(work, true, nullptr);
  }
  ScoreMidi().RebuildScoreMidi(GetEditorHeader(), kEditRow, kWholeScoreProgress);
  UpdateAllViews(nullptr, 0);
  return removed && !m_bStructureEditFailed;
}

}  // namespace vuvoze
