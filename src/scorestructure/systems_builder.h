#pragma once
// The System Manager's Apply to New: a new score made of the part staves the dialog shows,
// copied from the current score-part page by page and system by system, less the voices
// the dialog switched off, with the names, voices and spacing its options carry over. The
// score it was made from does not change.

#include <memory>

#include "document/score_doc_services.h"
#include "store/score_blocks.h"

namespace vuvoze {

class CEMFDoc;

// What the System Manager hands to the new score.
struct NewScoreSelection {
  NewScoreSelection() : m_pInstruments(std::make_unique<InstrumentTable>()) {}

  int m_nStaves = 0;                                  // part staves the dialog lists
  bool m_aChosen[kMaxStaffListEntries] = {};          // copied into the new score
  int m_aRemoveVoices[kMaxStaffListEntries][4] = {};  // 1: the voice is left out of its staff
  unsigned m_nOptions = 0;                            // kApply... of system_manager.h
  bool m_bApplyToAll = false;                         // the scope was "All"
  StaffList m_StaffList{};                            // the dialog's list of the system
  PartStaves m_PartStaves{};                          // the dialog's part staves
  StaveTemplateTable m_Templates{};
  std::unique_ptr<InstrumentTable> m_pInstruments;
};

class CSystemsBuilder : public INewScoreBuilder {
 public:
  // source: the score whose row 0 stands on the score-part the System Manager showed.
  CSystemsBuilder(CEMFDoc& source, const NewScoreSelection& selection) : m_Source(source), m_Selection(selection) {}
  // Fills the new, empty score. False (the document is discarded) when the copy fails, or
  // when no staff is chosen (message 46 shown).
  bool BuildScore(CEMFDoc& target) override;

 private:
  // The values the options carry over into the new part (row 0 on it); map[k] is the source
  // part staff of new staff k.
  void TakeOverValues(CEMFDoc& target, const int* map);
  CEMFDoc& m_Source;
  const NewScoreSelection& m_Selection;
};

}  // namespace vuvoze
