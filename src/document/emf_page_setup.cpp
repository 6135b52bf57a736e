// File > Page Setup of the score document: the page format of the score, of row 0's part or
// of row 0's page, and the indent of the first systems, as one structure edit.

#include "document/emf_doc.h"
#include "editor/view_settings.h"
#include "scorecontext/score_context.h"
#include "store/row_guards.h"
#include "store/selection.h"
#include "store/staff_block.h"
#include "store/store.h"
#include "store/vez_doc_settings.h"
#include "structure/score_dialogs.h"

namespace vuvoze {
namespace {

constexpr int kMidiEditRow = 0;
constexpr int kWholeScore = 256;
constexpr uint32_t kPrintBlackBit = 0x200;  // of the view options word
constexpr int kViewOptionsOffset = 0;
// The level a scope of the dialog names; a scope outside the list is the whole score. Only
// the score, its parts and their pages hold page formats: the store keeps none for a system or
// a staff, so those scopes leave every format as it is.
int ScopeLevel(int scope) {
  const int level = LevelCodeAtIndex(scope);
  return level ? level : LevelCodeAtIndex(0);
}

}  // namespace

bool CEMFDoc::OnPageSetup() {
  ScoreHeader* h = GetEditorHeader();
  const PageFormat* inForce = h ? m_pEditor->GetPageFormat(kEditRow) : nullptr;
  if (!inForce) return false;
  SetLevelSelection(h, kDepthPage, false);

  PageSetupData setup;
  setup.m_bKeepContent = true;
  setup.m_bPrintBlack = (GetViewOptions(h) & kPrintBlackBit) != 0;
  setup.m_fmtInitial = *inForce;
  setup.m_nScope = 0;
  setup.m_nIndent = 0;
  setup.m_pContext = m_pEditor.get();
  double measured = -1.0;
  {
    CRowPosition back(m_pEditor.get(), kEditRow, true);
    const int part = GetPartIndex(h, kEditRow);
    LeaveToHeader(h, kEditRow);
    if (GoToPart(h, kEditRow, part) && GoToPage(h, kEditRow, 0) && GoToSystem(h, kEditRow, 0)) {
      GoToStaff(h, kEditRow, 0);
      measured = m_pEditor->GetFirstSystemIndent(kEditRow);
    }
  }
  if (!ScoreDialogs().RunPageSetup(setup)) return false;

  const uint32_t options = GetViewOptions(h);
  uint8_t printBlack[4];
  SetRecU32(printBlack, 0, setup.m_bPrintBlack ? options | kPrintBlackBit : options & ~kPrintBlackBit);
  SetScoreViewBytes(m_pStore, kViewOptionsOffset, printBlack, sizeof printBlack);
  // New scores take this paper from now on, whatever the scope.
  uint8_t* defaults = GetVezDocSettings();
  PageFormat fmt = setup.m_fmtInitial;
  defaults[kVezPageSetup1] = uint8_t(fmt.m_nSetup1);
  defaults[kVezPageSetup2] = uint8_t(fmt.m_nSetup2);
  SetRecU16(defaults, kVezPageWidth, uint16_t(fmt.m_nWidth));
  SetRecU16(defaults, kVezPageHeight, uint16_t(fmt.m_nHeight));

  fmt.m_nDefined = 1;
  const int level = ScopeLevel(setup.m_nScope);
  CScoreContext work(m_pStore, nullptr);
  if (BeginStructureEdit(work)) {
    work.SetPageFormat(&fmt, level);
    work.ClearScannedLayout(kEditRow);
    EndStructureEdit(work, true, nullptr);
  }
  if (!m_bStructureEditFailed && GetEditorHeader()) {
    const double inches = setup.m_nIndent > 0 ? setup.m_nIndent - 1 : measured;
    if (inches >= 0.0) m_pEditor->ApplyFirstSystemIndent(level == kDepthHeader ? kDepthHeader : kDepthPart, inches);
  }
  ScoreMidi().RebuildScoreMidi(GetEditorHeader(), kMidiEditRow, kWholeScore);
  UpdateAllViews(nullptr, kHintRelayout);
  return true;
}

}  // namespace vuvoze
