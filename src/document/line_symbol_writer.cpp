#include "document/line_symbol_writer.h"

namespace vuvoze {

int CLineSymbolWriter::InsertTieOrSlur(ScoreHeader* header, const TieSlurRequest& request) {
  return WriteTieOrSlur(header, request);
}

CLineSymbolServices::CLineSymbolServices()
    : m_pPreviousDetectors(SetLineSymbolDetectors(&m_Classifiers)),
      m_pPreviousInserter(SetLineSymbolInserter(&m_Writer)) {}

CLineSymbolServices::~CLineSymbolServices() {
  SetLineSymbolInserter(m_pPreviousInserter);
  SetLineSymbolDetectors(m_pPreviousDetectors);
}

}  // namespace vuvoze
