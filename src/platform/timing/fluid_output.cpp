/*
 * Plays MIDI through FluidSynth, either live on an audio device or into blocks of 16-bit samples.
 * The library is bound at run time into one shared table of entry points, and Impl owns the
 * settings, synthesizer and driver made through it. Both ways of opening create the synthesizer
 * and then load the font; the live one starts the audio driver in between. Send folds a MIDI port
 * and channel into one synthesizer channel. RenderBlock works only on a renderer and counts the
 * frames from which RenderedMicros derives its time.
 */
#include "platform/timing/fluid_output.h"

#include <fluidsynth.h>

#include <filesystem>

#include "platform/core/library_symbols.h"

namespace vuvoze {
namespace {

constexpr int kPorts = 4;
// Four ports of 16 channels make 64 synthesizer channels; channel 9 of port 2 is number 2 * 16 + 9
// = 41.
constexpr int kChannels = 16 * kPorts;
// Counted from 0, so this is MIDI channel 10, the drum channel of General MIDI.
constexpr int kDrumChannel = 9;
// The bank where FluidSynth looks for a soundfont's drum kits.
constexpr int kDrumBank = 128;
constexpr double kGain = 0.6;
constexpr const char* kSoundFonts[] = {
    "/usr/share/sounds/sf2/default-GM.sf2",
    "/usr/share/sounds/sf2/TimGM6mb.sf2",
    "/usr/share/sounds/sf2/FluidR3_GM.sf2",
};

// The synthesizer library is loaded when the first synthesizer is made, not at start-up: it
// brings some fifty shared libraries of audio drivers and file formats with it, whose loading
// would otherwise be most of the program's start-up time, while a session that never sounds
// a note needs none of them.
constexpr const char* kFluidLibrary = "libfluidsynth.so.3";

// Nothing inside decltype is evaluated, so the pointers get the exact signatures of the header
// without the program being linked against the library.
struct FluidApi {
  decltype(&fluid_set_log_function) set_log_function;
  decltype(&new_fluid_settings) new_settings;
  decltype(&delete_fluid_settings) delete_settings;
  decltype(&fluid_settings_setint) settings_setint;
  decltype(&fluid_settings_setnum) settings_setnum;
  decltype(&new_fluid_synth) new_synth;
  decltype(&delete_fluid_synth) delete_synth;
  decltype(&new_fluid_audio_driver) new_audio_driver;
  decltype(&delete_fluid_audio_driver) delete_audio_driver;
  decltype(&fluid_synth_sfload) sfload;
  decltype(&fluid_synth_set_channel_type) set_channel_type;
  decltype(&fluid_synth_bank_select) bank_select;
  decltype(&fluid_synth_program_change) program_change;
  decltype(&fluid_synth_noteon) noteon;
  decltype(&fluid_synth_noteoff) noteoff;
  decltype(&fluid_synth_key_pressure) key_pressure;
  decltype(&fluid_synth_cc) cc;
  decltype(&fluid_synth_channel_pressure) channel_pressure;
  decltype(&fluid_synth_pitch_bend) pitch_bend;
  decltype(&fluid_synth_write_s16) write_s16;
};

// The library's entry points, loaded once (the table never changes afterwards); null when the
// library or one of its entry points is missing. FluidSynth reports to stderr by default: its
// failures reach the program as results instead.
const FluidApi* Fluid() {
  // A static local is set once, even when threads race to it. A failed load is kept as null too,
  // so it is not tried again while the program runs.
  static const FluidApi* const api = LoadLibraryTable<FluidApi>(kFluidLibrary, [](void* library, FluidApi& table) {
    const bool bound = BindLibrarySymbol(library, "fluid_set_log_function", &table.set_log_function) &&
                       BindLibrarySymbol(library, "new_fluid_settings", &table.new_settings) &&
                       BindLibrarySymbol(library, "delete_fluid_settings", &table.delete_settings) &&
                       BindLibrarySymbol(library, "fluid_settings_setint", &table.settings_setint) &&
                       BindLibrarySymbol(library, "fluid_settings_setnum", &table.settings_setnum) &&
                       BindLibrarySymbol(library, "new_fluid_synth", &table.new_synth) &&
                       BindLibrarySymbol(library, "delete_fluid_synth", &table.delete_synth) &&
                       BindLibrarySymbol(library, "new_fluid_audio_driver", &table.new_audio_driver) &&
                       BindLibrarySymbol(library, "delete_fluid_audio_driver", &table.delete_audio_driver) &&
                       BindLibrarySymbol(library, "fluid_synth_sfload", &table.sfload) &&
                       BindLibrarySymbol(library, "fluid_synth_set_channel_type", &table.set_channel_type) &&
                       BindLibrarySymbol(library, "fluid_synth_bank_select", &table.bank_select) &&
                       BindLibrarySymbol(library, "fluid_synth_program_change", &table.program_change) &&
                       BindLibrarySymbol(library, "fluid_synth_noteon", &table.noteon) &&
                       BindLibrarySymbol(library, "fluid_synth_noteoff", &table.noteoff) &&
                       BindLibrarySymbol(library, "fluid_synth_key_pressure", &table.key_pressure) &&
                       BindLibrarySymbol(library, "fluid_synth_cc", &table.cc) &&
                       BindLibrarySymbol(library, "fluid_synth_channel_pressure", &table.channel_pressure) &&
                       BindLibrarySymbol(library, "fluid_synth_pitch_bend", &table.pitch_bend) &&
                       BindLibrarySymbol(library, "fluid_synth_write_s16", &table.write_s16);
    if (!bound) return false;
    // Done while the table is being bound, before any settings or synthesizer exist, so that their
    // first messages are silenced as well.
    for (int level = FLUID_PANIC; level < LAST_LOG_LEVEL; ++level) table.set_log_function(level, nullptr, nullptr);
    return true;
  });
  return api;
}

}  // namespace

std::string DefaultSoundFont() {
  // With an error code, exists reports trouble as false instead of throwing, so a path that cannot
  // be examined is passed over. The first font found wins, which makes the order of the list the
  // preference.
  std::error_code ec;
  for (const char* path : kSoundFonts)
    if (std::filesystem::exists(path, ec)) return path;
  return {};
}

// Owns the FluidSynth objects. The pointers stay null until their step succeeds, so an opening
// that fails halfway is undone by the destructor.
struct CFluidSynthOutput::Impl {
  const FluidApi* api = Fluid();
  fluid_settings_t* settings = nullptr;
  fluid_synth_t* synth = nullptr;
  fluid_audio_driver_t* driver = nullptr;
  bool renderer = false;
  int64_t frames = 0;

  // Taken down in reverse order of creation: the driver draws sound from the synthesizer on its
  // own thread and must stop first, and the settings must outlive both. If the library did not
  // load, all three pointers are null and the table is not touched.
  ~Impl() {
    if (driver) api->delete_audio_driver(driver);
    if (synth) api->delete_synth(synth);
    if (settings) api->delete_settings(settings);
  }

  // Creates the synthesizer with its soundfont; false and reason on failure.
  bool Create(const std::string& soundFont, std::string* reason) {
    if (!api) {
      *reason = "the synthesizer library could not be loaded";
      return false;
    }
    // Only makes sure that there is a font to try before anything is created; LoadFont resolves
    // the name again and finds out whether it can be read.
    std::string font = soundFont.empty() ? DefaultSoundFont() : soundFont;
    if (font.empty()) {
      *reason = "no General MIDI soundfont was found";
      return false;
    }
    settings = api->new_settings();
    if (!settings) {
      *reason = "the synthesizer could not be set up";
      return false;
    }
    // The settings must be in place before the synthesizer is made, which takes its channel count
    // and sample rate from them. The period size is for the audio driver, made later from the same
    // settings.
    api->settings_setint(settings, "synth.midi-channels", kChannels);
    api->settings_setnum(settings, "synth.sample-rate", kSampleRate);
    api->settings_setnum(settings, "synth.gain", kGain);
    api->settings_setint(settings, "audio.period-size", kPeriodFrames);
    synth = api->new_synth(settings);
    if (!synth) {
      *reason = "the synthesizer could not be set up";
      return false;
    }
    return true;
  }

  // Needs the synthesizer from a successful Create.
  bool LoadFont(const std::string& soundFont, std::string* reason) {
    std::string font = soundFont.empty() ? DefaultSoundFont() : soundFont;
    // The 1 makes FluidSynth assign the channels' presets anew from this font, so the drum
    // channels are set up after it, not before.
    if (api->sfload(synth, font.c_str(), 1) == FLUID_FAILED) {
      *reason = "the soundfont " + font + " could not be read";
      return false;
    }
    // Port 0 already has its drums, as FluidSynth treats channel 9 that way by itself. This gives
    // channels 25, 41 and 57 to drums for ports 1 to 3.
    for (int port = 1; port < kPorts; ++port) {
      int channel = port * 16 + kDrumChannel;
      api->set_channel_type(synth, channel, CHANNEL_TYPE_DRUM);
      api->bank_select(synth, channel, kDrumBank);
      // A bank select takes effect with the next program change, so the program is chosen even
      // though it is 0.
      api->program_change(synth, channel, 0);
    }
    return true;
  }
};

CFluidSynthOutput::CFluidSynthOutput(std::unique_ptr<Impl> impl) : m_pImpl(std::move(impl)) {}

CFluidSynthOutput::~CFluidSynthOutput() = default;

std::unique_ptr<CFluidSynthOutput> CFluidSynthOutput::OpenRealtime(const std::string& soundFont, std::string* reason) {
  // Lets the caller pass null for the reason: the text then goes into a string that is dropped.
  std::string dummy;
  if (!reason) reason = &dummy;
  auto impl = std::make_unique<Impl>();
  if (!impl->Create(soundFont, reason)) return nullptr;
  // The audio device first: without one the soundfont is not worth loading.
  impl->driver = impl->api->new_audio_driver(impl->settings, impl->synth);
  if (!impl->driver) {
    *reason = "no audio device";
    return nullptr;
  }
  // The driver is already running here. On failure the Impl is destroyed on return, which stops
  // the driver before the synthesizer goes.
  if (!impl->LoadFont(soundFont, reason)) return nullptr;
  return std::unique_ptr<CFluidSynthOutput>(new CFluidSynthOutput(std::move(impl)));
}

std::unique_ptr<CFluidSynthOutput> CFluidSynthOutput::OpenRenderer(const std::string& soundFont, std::string* reason) {
  std::string dummy;
  if (!reason) reason = &dummy;
  auto impl = std::make_unique<Impl>();
  if (!impl->Create(soundFont, reason)) return nullptr;
  if (!impl->LoadFont(soundFont, reason)) return nullptr;
  // No driver is made on this path, so sound advances only as RenderBlock asks for it.
  impl->renderer = true;
  return std::unique_ptr<CFluidSynthOutput>(new CFluidSynthOutput(std::move(impl)));
}

bool CFluidSynthOutput::Send(uint8_t port, uint8_t status, uint8_t data1, uint8_t data2) {
  fluid_synth_t* s = m_pImpl->synth;
  const FluidApi& f = *m_pImpl->api;
  // Ports beyond the fourth wrap around: port 5, channel 3 becomes 1 * 16 + 3 = 19.
  int channel = (port % kPorts) * 16 + (status & 15);
  int result = FLUID_OK;
  switch (status & 0xF0) {
    case 0x80:
      result = f.noteoff(s, channel, data1);
      // Ending a note that already ended is not a failure of the device.
      if (result == FLUID_FAILED) result = FLUID_OK;
      break;
    case 0x90:
      // In MIDI a note-on with velocity 0 ends the note. As with a plain note-off, ending a note
      // that is not sounding does not count as a failure.
      result = data2 ? f.noteon(s, channel, data1, data2) : f.noteoff(s, channel, data1);
      if (!data2) result = FLUID_OK;
      break;
    case 0xA0:
      result = f.key_pressure(s, channel, data1, data2);
      break;
    case 0xB0:
      result = f.cc(s, channel, data1, data2);
      break;
    case 0xC0:
      result = f.program_change(s, channel, data1);
      break;
    case 0xD0:
      result = f.channel_pressure(s, channel, data1);
      break;
    case 0xE0:
      // FluidSynth takes the bend as 0 to 16383 with the centre at 8192, so the two 7-bit halves
      // are joined without an offset: 0 and 64 give 8192.
      result = f.pitch_bend(s, channel, data1 | data2 << 7);
      break;
    default:
      break;  // system messages mean nothing to the synthesizer
  }
  return result == FLUID_OK;
}

bool CFluidSynthOutput::RenderBlock(int16_t* frames) {
  // A live output is refused, because its audio driver is already drawing the samples.
  if (!m_pImpl->renderer) return false;
  // Left samples start at index 0 and right ones at 1, both in steps of 2, so the buffer must hold
  // 2 * kPeriodFrames values.
  if (m_pImpl->api->write_s16(m_pImpl->synth, kPeriodFrames, frames, 0, 2, frames, 1, 2) != FLUID_OK) return false;
  // Counted only after a successful write, so the rendered time does not run ahead of the sound.
  m_pImpl->frames += kPeriodFrames;
  return true;
}

// Worked out from the total each time, so the truncation does not add up from block to block;
// multiplying first keeps the part below a second.
int64_t CFluidSynthOutput::RenderedMicros() const { return m_pImpl->frames * 1'000'000 / kSampleRate; }

}  // namespace vuvoze
