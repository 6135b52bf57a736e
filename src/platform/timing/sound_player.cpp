#include "platform/timing/sound_player.h"

#include <alsa/asoundlib.h>

#include <cmath>

namespace vuvoze {
namespace {

constexpr unsigned kLatencyMicros = 100000;  // the device's buffer: short, the sound is short
constexpr size_t kChunkFrames = 1024;        // written at a time, so that Stop is heard soon

}  // namespace

bool CSoundPlayer::Play(const std::vector<int16_t>& samples, unsigned rate) {
  Stop();
  snd_pcm_t* pcm = nullptr;
  if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) return false;
  // Opened without waiting; the writes below may wait for the device.
  if (snd_pcm_nonblock(pcm, 0) < 0 ||
      snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 1, rate, 1, kLatencyMicros) < 0) {
    snd_pcm_close(pcm);
    return false;
  }
  m_bStop = false;
  m_thread = std::thread([this, pcm, samples] {
    size_t at = 0;
    while (at < samples.size() && !m_bStop) {
      const size_t n = std::min(kChunkFrames, samples.size() - at);
      snd_pcm_sframes_t written = snd_pcm_writei(pcm, samples.data() + at, n);
      if (written < 0) written = snd_pcm_recover(pcm, int(written), 1);
      if (written < 0) break;
      at += size_t(written);
    }
    if (m_bStop)
      snd_pcm_drop(pcm);
    else
      snd_pcm_drain(pcm);
    snd_pcm_close(pcm);
  });
  return true;
}

void CSoundPlayer::Stop() {
  m_bStop = true;
  if (m_thread.joinable()) m_thread.join();
}

std::vector<int16_t> AboutChimeSamples(unsigned rate) {
  // Two bell tones a fifth apart (E5 then B5), each dying away.
  constexpr double kTones[2] = {659.26, 987.77};
  constexpr double kToneSeconds = 0.35, kDecayPerSecond = 6.0, kLevel = 9000.0;
  const size_t perTone = size_t(kToneSeconds * rate);
  std::vector<int16_t> out(perTone * 2);
  constexpr double kTwoPi = 6.283185307179586;
  for (size_t t = 0; t < 2; ++t)
    for (size_t i = 0; i < perTone; ++i) {
      const double s = double(i) / rate;
      const double v = std::sin(kTwoPi * kTones[t] * s) * std::exp(-kDecayPerSecond * s);
      out[t * perTone + i] = int16_t(std::lround(v * kLevel));
    }
  return out;
}

}  // namespace vuvoze
