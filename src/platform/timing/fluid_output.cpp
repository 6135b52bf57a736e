#include "platform/timing/fluid_output.h"

#include <fluidsynth.h>

#include <filesystem>
#include <mutex>

namespace vuvoze {
namespace {

constexpr int kPorts = 4;
constexpr int kChannels = 16 * kPorts;
constexpr int kDrumChannel = 9;
constexpr int kDrumBank = 128;
constexpr double kGain = 0.6;
constexpr const char* kSoundFonts[] = {
    "/usr/share/sounds/sf2/default-GM.sf2",
    "/usr/share/sounds/sf2/TimGM6mb.sf2",
    "/usr/share/sounds/sf2/FluidR3_GM.sf2",
};

// FluidSynth reports to stderr by default; its failures reach the program as results instead.
void QuietFluidSynth() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (int level = FLUID_PANIC; level < LAST_LOG_LEVEL; ++level) fluid_set_log_function(level, nullptr, nullptr);
  });
}

}  // namespace

std::string DefaultSoundFont() {
  std::error_code ec;
  for (const char* path : kSoundFonts)
    if (std::filesystem::exists(path, ec)) return path;
  return {};
}

struct CFluidSynthOutput::Impl {
  fluid_settings_t* settings = nullptr;
  fluid_synth_t* synth = nullptr;
  fluid_audio_driver_t* driver = nullptr;
  bool renderer = false;
  int64_t frames = 0;

  ~Impl() {
    if (driver) delete_fluid_audio_driver(driver);
    if (synth) delete_fluid_synth(synth);
    if (settings) delete_fluid_settings(settings);
  }

  // Creates the synthesizer with its soundfont; false and reason on failure.
  bool Create(const std::string& soundFont, std::string* reason) {
    QuietFluidSynth();
    std::string font = soundFont.empty() ? DefaultSoundFont() : soundFont;
    if (font.empty()) {
      *reason = "no General MIDI soundfont was found";
      return false;
    }
    settings = new_fluid_settings();
    if (!settings) {
      *reason = "the synthesizer could not be set up";
      return false;
    }
    fluid_settings_setint(settings, "synth.midi-channels", kChannels);
    fluid_settings_setnum(settings, "synth.sample-rate", kSampleRate);
    fluid_settings_setnum(settings, "synth.gain", kGain);
    fluid_settings_setint(settings, "audio.period-size", kPeriodFrames);
    synth = new_fluid_synth(settings);
    if (!synth) {
      *reason = "the synthesizer could not be set up";
      return false;
    }
    return true;
  }

  bool LoadFont(const std::string& soundFont, std::string* reason) {
    std::string font = soundFont.empty() ? DefaultSoundFont() : soundFont;
    if (fluid_synth_sfload(synth, font.c_str(), 1) == FLUID_FAILED) {
      *reason = "the soundfont " + font + " could not be read";
      return false;
    }
    for (int port = 1; port < kPorts; ++port) {
      int channel = port * 16 + kDrumChannel;
      fluid_synth_set_channel_type(synth, channel, CHANNEL_TYPE_DRUM);
      fluid_synth_bank_select(synth, channel, kDrumBank);
      fluid_synth_program_change(synth, channel, 0);
    }
    return true;
  }
};

CFluidSynthOutput::CFluidSynthOutput(std::unique_ptr<Impl> impl) : m_pImpl(std::move(impl)) {}

CFluidSynthOutput::~CFluidSynthOutput() = default;

std::unique_ptr<CFluidSynthOutput> CFluidSynthOutput::OpenRealtime(const std::string& soundFont, std::string* reason) {
  std::string dummy;
  if (!reason) reason = &dummy;
  auto impl = std::make_unique<Impl>();
  if (!impl->Create(soundFont, reason)) return nullptr;
  // The audio device first: without one the soundfont is not worth loading.
  impl->driver = new_fluid_audio_driver(impl->settings, impl->synth);
  if (!impl->driver) {
    *reason = "no audio device";
    return nullptr;
  }
  if (!impl->LoadFont(soundFont, reason)) return nullptr;
  return std::unique_ptr<CFluidSynthOutput>(new CFluidSynthOutput(std::move(impl)));
}

std::unique_ptr<CFluidSynthOutput> CFluidSynthOutput::OpenRenderer(const std::string& soundFont, std::string* reason) {
  std::string dummy;
  if (!reason) reason = &dummy;
  auto impl = std::make_unique<Impl>();
  if (!impl->Create(soundFont, reason)) return nullptr;
  if (!impl->LoadFont(soundFont, reason)) return nullptr;
  impl->renderer = true;
  return std::unique_ptr<CFluidSynthOutput>(new CFluidSynthOutput(std::move(impl)));
}

bool CFluidSynthOutput::Send(uint8_t port, uint8_t status, uint8_t data1, uint8_t data2) {
  fluid_synth_t* s = m_pImpl->synth;
  int channel = (port % kPorts) * 16 + (status & 15);
  int result = FLUID_OK;
  switch (status & 0xF0) {
    case 0x80:
      result = fluid_synth_noteoff(s, channel, data1);
      // Ending a note that already ended is not a failure of the device.
      if (result == FLUID_FAILED) result = FLUID_OK;
      break;
    case 0x90:
      result = data2 ? fluid_synth_noteon(s, channel, data1, data2) : fluid_synth_noteoff(s, channel, data1);
      if (!data2) result = FLUID_OK;
      break;
    case 0xA0:
      result = fluid_synth_key_pressure(s, channel, data1, data2);
      break;
    case 0xB0:
      result = fluid_synth_cc(s, channel, data1, data2);
      break;
    case 0xC0:
      result = fluid_synth_program_change(s, channel, data1);
      break;
    case 0xD0:
      result = fluid_synth_channel_pressure(s, channel, data1);
      break;
    case 0xE0:
      result = fluid_synth_pitch_bend(s, channel, data1 | data2 << 7);
      break;
    default:
      break;  // system messages mean nothing to the synthesizer
  }
  return result == FLUID_OK;
}

bool CFluidSynthOutput::RenderBlock(int16_t* frames) {
  if (!m_pImpl->renderer) return false;
  if (fluid_synth_write_s16(m_pImpl->synth, kPeriodFrames, frames, 0, 2, frames, 1, 2) != FLUID_OK) return false;
  m_pImpl->frames += kPeriodFrames;
  return true;
}

int64_t CFluidSynthOutput::RenderedMicros() const { return m_pImpl->frames * 1'000'000 / kSampleRate; }

}  // namespace vuvoze
