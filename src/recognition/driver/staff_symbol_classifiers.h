#pragma once
// The symbol classifiers as recognition calls them: the answers of the classifiers that
// exist, the staff-start and after-bar signs, in place of the inert defaults. What has no
// classifier yet keeps the default's answer (nothing found).

#include "recognition/classifiers/staff_symbols.h"

namespace vuvoze {

class CStaffSymbolClassifiers : public IStaffSymbolClassifiers {
 public:
  void FindTimeSignatures(CPageRecognizer& rec, ScoreHeader* header, int row, const StaffContext& context,
                          WorkBufferTable& buffers, MeasureSlot& slot) override;
};

}  // namespace vuvoze
