#pragma once
// How recognised line symbols are written into the score, as the program (and the recognize
// tool) install it at start-up: ties and slurs as the notes at their ends decide (recognition's
// tie-or-slur writer), hairpins, tuplets and endings through the editor's hairpin, tuplet and
// ending tools.

#include "recognition/classifiers/line_symbol_inserter.h"

namespace vuvoze {

class CLineSymbolWriter : public ILineSymbolInserter {
 public:
  int InsertTieOrSlur(ScoreHeader* header, const TieSlurRequest& request) override;
  int InsertHairpin(ScoreHeader* header, int row, int kind, const Rect& rect, CStoreContext* context) override;
  int InsertTuplet(ScoreHeader* header, int row, int symbol, const Rect& rect, CStoreContext* context) override;
  int InsertEnding(ScoreHeader* header, int row, int symbol, const Point& at, CStoreContext* context) override;
  int InsertSystemStartEnding(ScoreHeader* header, int row, CStoreContext* context) override;
};

// Installs the writer for its lifetime, and puts back what was installed before when it ends.
class CLineSymbolServices {
 public:
  CLineSymbolServices();
  ~CLineSymbolServices();
  CLineSymbolServices(const CLineSymbolServices&) = delete;
  CLineSymbolServices& operator=(const CLineSymbolServices&) = delete;

 private:
  CLineSymbolWriter m_Writer;
  ILineSymbolInserter* m_pPreviousInserter;
};

}  // namespace vuvoze
