#pragma once
// The software synthesizer: FluidSynth with a General MIDI soundfont, as the timing
// library's output device 0.
//
// Two ways to run it: live, through the machine's audio device (OpenLive fails, with the
// reason, where there is none), or as a renderer that makes its sound block by block on a
// clock the caller moves (OpenRenderer), which is how files are rendered (wav_render.h) and
// tests listen.
//
// Output ports 0-3 map to its 64 channels (port * 16 + channel); channel 10 of each port
// plays drums.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/timing/midi_output.h"

namespace vuvoze {

// The General MIDI soundfont installed with the program's dependencies; empty when missing.
std::string DefaultSoundFont();

class CFluidSynthOutput final : public IMidiOutput {
 public:
  static constexpr int kSampleRate = 44100;
  static constexpr int kPeriodFrames = 64;

  ~CFluidSynthOutput() override;
  CFluidSynthOutput(const CFluidSynthOutput&) = delete;
  CFluidSynthOutput& operator=(const CFluidSynthOutput&) = delete;

  // Live through the audio device; null (and reason) when no device or soundfont can be had.
  static std::unique_ptr<CFluidSynthOutput> OpenRealtime(const std::string& soundFont, std::string* reason);
  // Rendering 16-bit stereo blocks at kSampleRate for the caller; null (and reason) on failure.
  static std::unique_ptr<CFluidSynthOutput> OpenRenderer(const std::string& soundFont, std::string* reason);

  bool Send(uint8_t port, uint8_t status, uint8_t data1, uint8_t data2) override;
  std::string Name() const override { return "Software synthesizer"; }

  // Renderer: the next kPeriodFrames frames into `frames` (left and right samples
  // interleaved, 2 * kPeriodFrames values); false when the synthesizer fails.
  bool RenderBlock(int16_t* frames);
  // Renderer: microseconds of sound rendered so far.
  int64_t RenderedMicros() const;

 private:
  struct Impl;
  explicit CFluidSynthOutput(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> m_pImpl;
};

}  // namespace vuvoze
