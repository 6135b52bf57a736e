#pragma once
// This module's stages of the page set-up behind IPageStages: barline detection, the page's
// systems and staves into the score and its barlines into the score. Installed at start-up
// (and by whatever recognises pages without the program, such as tests and benchmarks).

#include "recognition/geometry/page_stages.h"

namespace vuvoze {

class CGeometryPageStages final : public IPageStages {
 public:
  // Barline detection over the page's staff and barline tables (page_buffers.h).
  int FindBarlines(ScoreHeader* header) override;
  int WriteSystemsAndStaves(CScoreStore* store, ScoreHeader* header, StavesTable* staves) override;
  int AssembleRowBarlines(ScoreHeader* header, StavesTable* staves, BarlineTable* barlines,
                          int rowAssemblyFlag) override;
};

// Installs the stages for a scope and puts back what was there before.
class ScopedGeometryPageStages {
 public:
  ScopedGeometryPageStages() : m_previous(SetPageStages(&m_stages)) {}
  ~ScopedGeometryPageStages() { SetPageStages(m_previous); }
  ScopedGeometryPageStages(const ScopedGeometryPageStages&) = delete;
  ScopedGeometryPageStages& operator=(const ScopedGeometryPageStages&) = delete;

 private:
  CGeometryPageStages m_stages;
  IPageStages* m_previous;
};

}  // namespace vuvoze
