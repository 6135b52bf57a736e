// The score context's tempo curve and controller panes: re-attaching the tempo buffer to the
// header, switching the curve off for the MIDI, clearing and normalising it.

#include "scorecontext/score_context.h"
#include "scorecontext/tempo_buffer.h"
#include "store/header_versions.h"
#include "store/store.h"

namespace vuvoze {

void CScoreContext::ReattachTempoBuffer() {
  if (m_pTempoBuffer) m_pTempoBuffer->AttachScore(this, true);
}

bool CScoreContext::RefreshControllers(bool reattach) {
  if (reattach) ReattachTempoBuffer();
  return m_Panes.RebuildPanes();
}

void CScoreContext::EnableTempoCurve(bool on) {
  if (m_pTempoBuffer) m_pTempoBuffer->m_bEnabled = on;
}

int CScoreContext::ClearTempoCurve() {
  ScoreHeader* h = GetScore();
  if (m_pTempoBuffer) {
    if (!m_pTempoBuffer->m_Events.empty()) m_pTempoBuffer->RemoveAllEvents();
    // The buffer reads and writes the header's block in place: it must not keep the freed one.
    if (h && m_pTempoBuffer->m_hBuffer && m_pTempoBuffer->m_hBuffer == h->m_hTempoCurve) {
      m_pTempoBuffer->m_hBuffer = 0;
      m_pTempoBuffer->m_pBuffer = nullptr;
      m_pTempoBuffer->m_dwSize = 0;
    }
  }
  FreeTempoBlock(h);
  return 1;
}

int CScoreContext::NormalizeTempo(double fraction) {
  if (!m_pTempoBuffer) return 0;
  // Only the stored curve is rescaled: the events the tempo symbols imply follow the symbols.
  m_pTempoBuffer->AttachScore(this, false);
  if (m_pTempoBuffer->m_Events.empty()) return 0;
  const int changed = m_pTempoBuffer->NormalizeValues(fraction);
  if (changed) m_pTempoBuffer->StoreToScore();
  return changed;
}

}  // namespace vuvoze
