// Options > Auto Save and the automatic save of a score by its rule.

#include <filesystem>

#include "document/emf_doc.h"
#include "editor/score_editor.h"
#include "platform/core/file_kinds.h"
#include "platform/core/ui.h"
#include "scorefile/vez_file.h"
#include "store/program_options.h"
#include "structure/score_dialogs.h"

namespace vuvoze {
namespace {

constexpr uint32_t kStrAutoSaveNotAScore = 65601;  // "... the auto-save file %1 is %2, not a VEZ score ..."

}  // namespace

bool CEMFDoc::OnAutoSaveOptions() {
  IProgramOptions& program = ProgramOptions();
  const AutoSaveRule rule = AutoSaveRule::FromSettings(program.GetVezDocSettings(), "");
  AutoSaveOptionsData data;
  data.m_nMinutes = rule.minutes;
  data.m_nActions = rule.actions;
  data.m_nRule = rule.rule;
  data.m_strFile = program.GetAutoSaveFilePattern();
  if (!ScoreDialogs().RunAutoSave(data)) return false;
  AutoSaveRule{data.m_nMinutes, data.m_nActions, data.m_nRule, ""}.ToSettings(program.GetVezDocSettings());
  program.SetAutoSaveFilePattern(data.m_strFile);
  return true;
}

bool CEMFDoc::CheckAutoSave(const AutoSaveRule& rule) {
  if (!m_pEditor || !IsModified()) return false;
  const int edits = m_pEditor->m_nEditCount;
  if (!m_AutoSave.Due(rule, edits)) return false;
  // Counting starts again whether or not the save worked, so that a failing save is not
  // tried (and reported) again at every tick.
  m_AutoSave.Restart(edits);
  // Nobody is there to be asked: a file of another kind under the auto-save name is left alone.
  const FileKind kind = FileKindOf(std::filesystem::u8path(rule.file));
  if (!ScoreMayReplace(kind)) {
    MessageBoxId(kStrAutoSaveNotAScore, kMbOk | kMbIconWarning, 0, rule.file, FileKindName(kind));
    return false;
  }
  return SaveVEZ(*m_pEditor, m_DrumTracks, rule.file);
}

}  // namespace vuvoze
