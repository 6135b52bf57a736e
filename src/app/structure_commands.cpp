// Edit > Score Structure: the Score Structure dialog over every open score, then one new
// score for each document of the accepted structure, each made by File > New VEZ with the
// builder as its source. The System Manager's Apply to New makes its new score the same way.

#include <vector>

#include "app/app.h"
#include "dialogs/score_structure_dlg.h"
#include "document/emf_doc.h"
#include "document/score_doc_services.h"
#include "midi/instrument_names.h"
#include "platform/gui/frame.h"
#include "scorestructure/score_structure.h"
#include "scorestructure/structure_builder.h"

namespace vuvoze {
namespace {

constexpr uint32_t ID_VIEW_PART_NAMES_ONLY = 32942;

}  // namespace

void CNoteweaveApp::OnScoreStructure(uint32_t) {
  auto* doc = dynamic_cast<CEMFDoc*>(GetActiveDocument());
  if (!doc || !doc->m_pEditor) return;
  CScoreStructureDlg dlg;
  // Voices are named by their General MIDI programs (instrument-name set 0).
  const CInstrumentNames names;
  const std::vector<CEMFDoc*> scores = OpenScoreDocuments();
  CStructureSources sources(dlg.m_Initial, scores, names);
  if (dlg.DoModal() == IDC_OK) {
    CScoreStructure structure;
    BuildScoreStructure(sources, dlg.m_Initial, structure);
    // Open scores the user left as they were are not copied into new unsaved ones.
    structure.m_Documents = DocumentsToMake(structure, doc);
    CStructureBuilder builder;
    builder.RunForEachDocument(structure, [this](INewScoreBuilder& b) {
      NewScoreFromBuilder(b, kSourceScoreStructure);
      return true;
    });
  }
  // The source score shows its part names, whatever the dialog's outcome.
  for (IDocumentObserver* observer : doc->Views())
    if (auto* view = dynamic_cast<CView*>(observer)) {
      view->OnCmdMsg(ID_VIEW_PART_NAMES_ONLY, nullptr);
      break;
    }
}

void CNoteweaveApp::NewScoreFromBuilder(INewScoreBuilder& builder, uint32_t sourceFlag) {
  m_pScoreBuilder = &builder;
  m_dwFlags |= sourceFlag;
  OnFileNewVez(0);
  m_dwFlags &= ~sourceFlag;
  m_pScoreBuilder = nullptr;
}

void CNoteweaveApp::OnUpdateScoreStructure(CCmdUI& ui) {
  auto* doc = dynamic_cast<CEMFDoc*>(GetActiveDocument());
  ui.Enable(doc && doc->m_pEditor);
}

}  // namespace vuvoze
