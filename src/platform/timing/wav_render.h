#pragma once
// Renders what a timing library plays into a WAV file, faster than real time: the library
// runs on a manual clock that this moves block by block (64 frames, 1.45 ms at 44.1 kHz),
// each block's messages reaching the synthesizer before the block is rendered, so a note
// starts within one block of its time.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/timing/clock.h"
#include "platform/timing/fluid_output.h"

namespace vuvoze {

class CTimingLibrary;

class CWavRender {
 public:
  // timing must run on clock (a manual clock); the synthesizer becomes its output device 0.
  // Null (and reason) when the file or the synthesizer cannot be had.
  static std::unique_ptr<CWavRender> Open(CTimingLibrary& timing, CManualClock& clock, const std::string& wavPath,
                                          const std::string& soundFont, std::string* reason);
  ~CWavRender();
  CWavRender(const CWavRender&) = delete;
  CWavRender& operator=(const CWavRender&) = delete;

  // Renders up to micros on the clock; false when writing failed.
  bool RenderUntil(int64_t micros);
  // Completes the file; false when it could not be written.
  bool Finish();
  int64_t RenderedMicros() const { return m_pSynth->RenderedMicros(); }

 private:
  CWavRender(CTimingLibrary& timing, CManualClock& clock, std::unique_ptr<CFluidSynthOutput> synth);
  CTimingLibrary& m_timing;
  CManualClock& m_clock;
  std::unique_ptr<CFluidSynthOutput> m_pSynth;
  int64_t m_nOrigin;
  bool m_bFinished = false;
};

}  // namespace vuvoze
