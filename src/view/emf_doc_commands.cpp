#include "view/emf_doc_commands.h"

#include "document/emf_doc.h"

namespace vuvoze {
namespace {

constexpr uint32_t ID_EDIT_TEMPO = 32889;
constexpr uint32_t ID_FORMAT_SCORE = 32947;
constexpr uint32_t ID_FILE_PAGE_SETUP = 32818;
constexpr uint32_t ID_NUMBER_FIRST_MEASURE = 32795;
constexpr uint32_t ID_STARTING_MEASURE = 33170;
constexpr uint32_t ID_SCORE_HEADER = 32888;
constexpr uint32_t ID_INSERT_PART_BEFORE = 32828;
constexpr uint32_t ID_INSERT_PART_AFTER = 32829;

}  // namespace

struct EMFDocCommands {
  static constexpr CommandEntry<CEMFDocCommands> kTable[] = {
      {ID_EDIT_TEMPO, ID_EDIT_TEMPO, &CEMFDocCommands::OnTempo, nullptr},
      {ID_FORMAT_SCORE, ID_FORMAT_SCORE, &CEMFDocCommands::OnFormatScore, nullptr},
      {ID_FILE_PAGE_SETUP, ID_FILE_PAGE_SETUP, &CEMFDocCommands::OnPageSetup, nullptr},
      {ID_NUMBER_FIRST_MEASURE, ID_NUMBER_FIRST_MEASURE, &CEMFDocCommands::OnNumberFirstMeasure,
       &CEMFDocCommands::OnUpdateNumberFirstMeasure},
      {ID_STARTING_MEASURE, ID_STARTING_MEASURE, &CEMFDocCommands::OnStartingMeasure, nullptr},
      {ID_SCORE_HEADER, ID_SCORE_HEADER, &CEMFDocCommands::OnScoreHeader, nullptr},
      {ID_INSERT_PART_BEFORE, ID_INSERT_PART_AFTER, &CEMFDocCommands::OnInsertPart, nullptr},
  };
};

bool CEMFDocCommands::OnCmdMsg(uint32_t id, CCmdUI* ui) {
  return DispatchCommand<CEMFDocCommands>(this, EMFDocCommands::kTable, id, ui);
}

void CEMFDocCommands::OnTempo(uint32_t) { m_doc.OnTempo(); }
void CEMFDocCommands::OnFormatScore(uint32_t) { m_doc.OnFormatScore(); }
void CEMFDocCommands::OnPageSetup(uint32_t) { m_doc.OnPageSetup(); }
void CEMFDocCommands::OnNumberFirstMeasure(uint32_t) { m_doc.OnNumberFirstMeasure(); }
void CEMFDocCommands::OnStartingMeasure(uint32_t) { m_doc.OnStartingMeasure(); }
void CEMFDocCommands::OnScoreHeader(uint32_t) { m_doc.OnScoreHeader(); }
void CEMFDocCommands::OnInsertPart(uint32_t id) { m_doc.OnInsertPart(id == ID_INSERT_PART_BEFORE); }

void CEMFDocCommands::OnUpdateNumberFirstMeasure(CCmdUI& ui) {
  // A document without a score leaves the mark as it was.
  if (m_doc.GetEditorHeader()) ui.SetCheck(m_doc.IsFirstMeasureNumbered() ? 1 : 0);
}

}  // namespace vuvoze
