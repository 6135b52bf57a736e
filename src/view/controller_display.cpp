/*
 * Stores one display-and-kind byte in the settings blocks of the program and the open scores, and
 * keeps the tool palettes in step with it. SetViewColorMode compares the display before and after
 * the write, so tool state moves only when editing is suspended or resumed. Refreshing or
 * rebuilding the controllers is a separate call; ResetScoreControllers reads each score's block,
 * so a new byte must be stored first.
 */
#include "view/controller_display.h"

#include "document/emf_doc.h"
#include "editor/palette_state.h"
#include "editor/score_editor.h"
#include "scorecontext/score_controllers.h"
#include "store/vez_doc_settings.h"
#include "view/palette_set.h"
#include "view/view_environment.h"

namespace vuvoze {
namespace {

bool SuspendsEditing(int mode) { return mode == kPanesFilled || mode == kPanesLine; }

uint8_t ProgramByte(const CScoreViewEnvironment& env) {
  return env.vezView ? env.vezView[kControllerByte] : GetVezViewSettings()[kControllerByte];
}

}  // namespace

void SetControllerByte(CScoreViewEnvironment& env, const std::vector<CEMFDoc*>& scores, uint8_t byte) {
  if (env.vezView) env.vezView[kControllerByte] = byte;
  // A null document, or one without a settings block, is skipped.
  for (CEMFDoc* doc : scores)
    if (uint8_t* v = doc ? ScoreViewSettings(doc->GetScoreStore()) : nullptr) v[kControllerByte] = byte;
}

void SetViewColorMode(CScoreViewEnvironment& env, const std::vector<CEMFDoc*>& scores, int mode) {
  // Read before the write below, which overwrites the old display.
  const uint8_t before = ProgramByte(env);
  const bool wasSuspended = SuspendsEditing(before & 0x0F);
  // With 0x21 stored, mode 3 gives 0x23: the high nibble survives.
  SetControllerByte(env, scores, uint8_t((before & 0xF0) | (mode & 0x0F)));
  CPaletteSet* palettes = env.palettes;
  if (!palettes) return;
  if (SuspendsEditing(mode) && !wasSuspended) {
    // Saving comes first, since the next two calls empty what it must keep.
    palettes->SaveToolState();
    palettes->SetMode(kEditModeMask, 0);
    palettes->ClearToolSelection(false);
    palettes->UpdateButtons();
  } else if (!SuspendsEditing(mode) && wasSuspended) {
    palettes->RestoreToolState();
    palettes->UpdateButtons();
  }
  palettes->RefreshCursor();
}

void UpdateScoreDocuments(const std::vector<CEMFDoc*>& scores, bool updateViews) {
  for (CEMFDoc* doc : scores) {
    CScoreEditor* ed = doc ? doc->GetScoreEditor() : nullptr;
    if (!ed) continue;
    if (ed->RefreshControllers(true)) doc->SetModifiedFlag(true);
    if (updateViews) doc->UpdateAllViews(nullptr, kHintRelayout);
  }
}

void ResetScoreControllers(const std::vector<CEMFDoc*>& scores, bool updateViews) {
  for (CEMFDoc* doc : scores) {
    CScoreEditor* ed = doc ? doc->GetScoreEditor() : nullptr;
    if (!ed) continue;
    ed->ResetControllers(ControllerViewSettings::FromBlock(ScoreViewSettings(doc->GetScoreStore())));
    if (updateViews) doc->UpdateAllViews(nullptr, kHintRelayout);
  }
}

}  // namespace vuvoze
