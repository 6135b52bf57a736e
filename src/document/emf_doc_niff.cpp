// A score from a NIFF file (File > Import).

#include <filesystem>

#include "document/emf_doc.h"
#include "document/niff_import.h"
#include "document/score_doc_services.h"
#include "platform/core/file_kinds.h"
#include "scoremidi/score_midi_api.h"
#include "store/store.h"
#include "store/undo_history.h"

namespace vuvoze {

bool CEMFDoc::BuildFromNiff() {
  const std::string path = ScoreDocShell().TakeImportFile();
  ScoreDocShell().ClearAppFlags(kSourceNiff);
  return !path.empty() && NewFromNiff(path);
}

bool CEMFDoc::NewFromNiff(const std::string& path) {
  if (m_pEditor || !CreateEmptyScore()) return false;
  CScoreStore* store = m_pStore;
  ScoreHeader* h = m_pEditor->m_pHeader;
  IScoreMidi& midi = ScoreMidi();
  midi.RemoveScoreMidDoc(store);
  midi.CreateScoreMidDoc(store, h);
  CNiffImport import(*m_pEditor);
  if (!import.Import(path)) {
    DeleteContents();
    return false;
  }
  // The imported score is the base of its undo history, plays on channels of its own and
  // has its sequence built once, whole.
  // Named after the NIFF file, with a score's ending: Save offers "song.vez", never the NIFF.
  SetTitle(ScoreFileName(std::filesystem::path(path).filename().string()));
  midi.SetScoreMidDocTitle(store, h, GetPathName(), GetTitle());
  midi.InitAllVoiceSettings(h);
  midi.AssignVoiceChannels(h);
  midi.SetScoreMidiTempo(store, h, h->m_nTempo);
  midi.RebuildScoreMidi(h, kEditRow, kWholeScoreProgress);
  midi.RefreshScoreMidiOutputs(store, h);
  midi.SetScoreMidDocModified(store, h, false);
  EnterFirstStaff(h);
  BeginUndoHistory(store);
  SetModifiedFlag(true);
  return true;
}

}  // namespace vuvoze
