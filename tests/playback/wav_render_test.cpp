// Rendering to a WAV file: the synthesizer writes what the engine plays on the manual clock,
// and the notes start in the sound where the log says they were sent.

#include <QTemporaryDir>
#include <cmath>
#include <fstream>

#include "platform/timing/fluid_output.h"
#include "platform/timing/wav_render.h"
#include "playback/playback_fixture.h"

namespace vuvoze::test {
namespace {

struct Wave {
  int channels = 0;
  int rate = 0;
  std::vector<int16_t> samples;  // interleaved
};

uint32_t Le(const std::vector<char>& b, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= uint32_t(uint8_t(b[at + size_t(i)])) << (8 * i);
  return v;
}

// A 16-bit PCM WAV file, read chunk by chunk; empty when it is not one.
Wave ReadWave(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Wave w;
  if (b.size() < 12 || std::string(b.data(), 4) != "RIFF" || std::string(b.data() + 8, 4) != "WAVE") return w;
  for (size_t at = 12; at + 8 <= b.size();) {
    std::string id(b.data() + at, 4);
    size_t size = Le(b, at + 4, 4);
    size_t body = at + 8;
    if (body + size > b.size()) size = b.size() - body;
    if (id == "fmt " && size >= 16) {
      if (Le(b, body, 2) != 1 || Le(b, body + 14, 2) != 16) return Wave{};
      w.channels = int(Le(b, body + 2, 2));
      w.rate = int(Le(b, body + 4, 4));
    } else if (id == "data") {
      for (size_t i = 0; i + 1 < size; i += 2) w.samples.push_back(int16_t(Le(b, body + i, 2)));
    }
    at = body + size + (size & 1);
  }
  return w;
}

// Where notes start in the sound: the first millisecond whose level rises well above the
// level of the 20 ms before it (a struck note, not the decay of the one before).
std::vector<double> Onsets(const Wave& w) {
  const int window = w.rate / 1000;
  std::vector<double> level;
  for (size_t i = 0; i + size_t(window * w.channels) <= w.samples.size(); i += size_t(window * w.channels)) {
    double sum = 0;
    for (int k = 0; k < window * w.channels; ++k) sum += std::abs(double(w.samples[i + size_t(k)]));
    level.push_back(sum / (window * w.channels));
  }
  std::vector<double> onsets;
  double lastOnset = -1000;
  for (size_t i = 20; i < level.size(); ++i) {
    double before = 0;
    for (size_t k = i - 20; k < i; ++k) before = std::max(before, level[k]);
    if (level[i] > 3 * before + 50 && double(i) - lastOnset > 100) {
      onsets.push_back(double(i));
      lastOnset = double(i);
    }
  }
  return onsets;
}

class WavRendering : public PlaybackTest {};

TEST_F(WavRendering, NotesStartInTheSoundWithinTenMillisecondsOfTheirTime) {
  ASSERT_FALSE(DefaultSoundFont().empty()) << "the General MIDI soundfont is installed by scripts/setup";
  QTemporaryDir dir;
  std::string path = (dir.path() + "/four.wav").toStdString();
  std::string reason;
  // Four quarters of a wood block (drums, channel 10): a sound that starts at once and is
  // gone before the next.
  Load(SmfFile({{Tempo(0, 500000)}, Notes({76, 76, 76, 76}, 96, 9)}));
  // 20 ms of silence first, so that the first onset has something before it.
  auto render = CWavRender::Open(m_timing, m_clock, path, "", &reason);
  ASSERT_TRUE(render) << reason;
  ASSERT_TRUE(render->RenderUntil(20'000));
  ASSERT_EQ(Play(), 1);
  ASSERT_TRUE(render->RenderUntil(2'600'000));
  ASSERT_TRUE(render->Finish());

  Wave wave = ReadWave(path);
  ASSERT_EQ(wave.rate, CFluidSynthOutput::kSampleRate);
  ASSERT_EQ(wave.channels, 2);
  EXPECT_NEAR(double(wave.samples.size()) / 2 / wave.rate, 2.6, 0.01);
  std::vector<int64_t> sent = NoteOnTimes();
  ASSERT_EQ(sent.size(), 4u);
  for (size_t i = 0; i < sent.size(); ++i) EXPECT_EQ(sent[i] - sent[0], int64_t(500 * i));
  std::vector<double> onsets = Onsets(wave);
  ASSERT_EQ(onsets.size(), sent.size());
  for (size_t i = 0; i < sent.size(); ++i) EXPECT_NEAR(onsets[i], double(sent[i]), 10.0) << "note " << i;
}

TEST_F(WavRendering, AFileThatCannotBeWrittenIsReported) {
  std::string reason;
  auto render = CWavRender::Open(m_timing, m_clock, "/nonexistent-folder/x.wav", "", &reason);
  EXPECT_FALSE(render);
  EXPECT_NE(reason.find("/nonexistent-folder/x.wav"), std::string::npos);
}

}  // namespace
}  // namespace vuvoze::test
