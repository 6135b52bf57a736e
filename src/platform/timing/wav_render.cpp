#include "platform/timing/wav_render.h"

#include "platform/timing/timing_library.h"

namespace vuvoze {

CWavRender::CWavRender(CTimingLibrary& timing, CManualClock& clock, std::unique_ptr<CFluidSynthOutput> synth)
    : m_timing(timing), m_clock(clock), m_pSynth(std::move(synth)), m_nOrigin(clock.NowMicros()) {
  m_timing.SetOutputDevice(0, m_pSynth.get());
}

CWavRender::~CWavRender() {
  Finish();
  m_timing.SetOutputDevice(0, nullptr);
}

std::unique_ptr<CWavRender> CWavRender::Open(CTimingLibrary& timing, CManualClock& clock, const std::string& wavPath,
                                             const std::string& soundFont, std::string* reason) {
  auto synth = CFluidSynthOutput::OpenRenderer(soundFont, wavPath, reason);
  if (!synth) return nullptr;
  return std::unique_ptr<CWavRender>(new CWavRender(timing, clock, std::move(synth)));
}

bool CWavRender::RenderUntil(int64_t micros) {
  if (m_bFinished) return false;
  while (m_nOrigin + m_pSynth->RenderedMicros() < micros) {
    // What is due by the start of the block sounds in it.
    m_timing.RunUntil(m_nOrigin + m_pSynth->RenderedMicros());
    if (!m_pSynth->RenderBlock()) return false;
  }
  return true;
}

bool CWavRender::Finish() {
  if (m_bFinished) return true;
  m_bFinished = true;
  m_timing.SetOutputDevice(0, nullptr);
  return m_pSynth->Finish();
}

}  // namespace vuvoze
