#pragma once
// Renders what a timing library plays into a WAV file, faster than real time: the library
// runs on a manual clock that this moves block by block (64 frames, 1.45 ms at 44.1 kHz),
// each block's messages reaching the synthesizer before the block is rendered, so a note
// starts within one block of its time.
//
// The file is written as every save is (files::AtomicFile): the sound goes into a temporary
// file beside the target, which replaces the target only when Finish completes it. A render
// that fails, is abandoned or is killed leaves the old file as it was and nothing else; a
// target that is not a regular file (a device, a FIFO) is refused, and a symbolic link is
// replaced rather than followed. A 16-bit stereo WAV file holds at most kMaxMicros of sound
// (its sizes are 32-bit): a render that would pass it fails instead of writing a file whose
// header lies.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/files.h"
#include "platform/timing/clock.h"
#include "platform/timing/fluid_output.h"

namespace vuvoze {

class CTimingLibrary;

class CWavRender {
 public:
  // Bytes of sound a WAV file's 32-bit sizes can count (the RIFF size adds 36 header bytes).
  static constexpr uint64_t kMaxDataBytes = 0xFFFFFFFFull - 36;
  static constexpr int kFrameBytes = 4;  // 16-bit stereo
  // The most sound a WAV file holds: 6 hours 45 minutes at 44.1 kHz.
  static constexpr int64_t kMaxMicros =
      int64_t(kMaxDataBytes / kFrameBytes) * 1'000'000 / CFluidSynthOutput::kSampleRate;

  // timing must run on clock (a manual clock); the synthesizer becomes its output device 0.
  // Null (and reason) when the file or the synthesizer cannot be had.
  static std::unique_ptr<CWavRender> Open(CTimingLibrary& timing, CManualClock& clock, const std::string& wavPath,
                                          const std::string& soundFont, std::string* reason);
  // Without a Finish, the file stays as it was before the render.
  ~CWavRender();
  CWavRender(const CWavRender&) = delete;
  CWavRender& operator=(const CWavRender&) = delete;

  // Renders up to micros on the clock; false (Reason() says why) when writing failed or the
  // sound would pass kMaxMicros.
  bool RenderUntil(int64_t micros);
  // Completes the file and puts it in the target's place; false (Reason()) when it failed.
  bool Finish();
  int64_t RenderedMicros() const { return m_pSynth->RenderedMicros(); }
  const std::string& Reason() const { return m_strReason; }

 private:
  CWavRender(CTimingLibrary& timing, CManualClock& clock, std::unique_ptr<CFluidSynthOutput> synth,
             std::string path);
  bool Fail(const std::string& why);

  CTimingLibrary& m_timing;
  CManualClock& m_clock;
  std::unique_ptr<CFluidSynthOutput> m_pSynth;
  std::string m_strPath;
  files::AtomicFile m_File;
  int64_t m_nOrigin;
  uint64_t m_nDataBytes = 0;
  bool m_bFinished = false;
  bool m_bFailed = false;
  std::string m_strReason;
};

}  // namespace vuvoze
