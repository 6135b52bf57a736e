// The new scores that another source fills: Score Structure's Apply to New and the System
// Manager's chosen staves. The source hands its builder over through the program's shell
// while File > New VEZ runs.

#include "document/emf_doc.h"
#include "document/score_doc_services.h"
#include "platform/core/ui.h"
#include "scoremidi/score_midi_api.h"
#include "store/stem_links.h"
#include "store/store.h"

namespace vuvoze {
namespace {

constexpr int kRepairWholeScore = 32;  // StoreRepairStemLinks: every staff of the score

}  // namespace

bool CEMFDoc::BuildWithBuilder(uint32_t sourceFlags) {
  INewScoreBuilder* builder = ScoreDocShell().GetScoreBuilder();
  // The flag names this one creation only, whatever its outcome.
  ScoreDocShell().ClearAppFlags(sourceFlags);
  if (!builder || m_pEditor || !CreateEmptyScore()) return false;
  Ui().WaitCursor(true);
  CScoreStore* store = m_pStore;
  ScoreHeader* h = m_pEditor->m_pHeader;
  ScoreMidi().RemoveScoreMidDoc(store);
  ScoreMidi().CreateScoreMidDoc(store, h);
  const bool built = builder->BuildScore(*this);
  Ui().WaitCursor(false);
  if (!built) {
    DeleteContents();
    return false;
  }
  h = m_pEditor->m_pHeader;
  EnterFirstStaff(h);
  StoreRepairStemLinks(*m_pEditor, kRepairWholeScore);
  ScoreMidi().SetScoreMidDocTitle(store, h, GetPathName(), GetTitle());
  return true;
}

}  // namespace vuvoze
