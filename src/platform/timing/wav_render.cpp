/*
 * Plays a timing library into a WAV file as fast as the machine allows. Open makes the synthesizer
 * and writes a 44-byte header with zero sizes, and the constructor hooks the synthesizer up as
 * output device 0. RenderUntil then alternates between running the library to the start of a block
 * and rendering and writing that block. Finish goes back to fill in the real sizes and commits the
 * file. A failure is sticky: Fail abandons the file, and later calls return false.
 */
#include "platform/timing/wav_render.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <system_error>

#include "platform/timing/timing_library.h"

namespace vuvoze {
namespace {

// The synthesizer's samples go into the file as they are held.
static_assert(std::endian::native == std::endian::little, "WAV samples are little-endian");

constexpr size_t kHeaderBytes = 44;  // RIFF, fmt and data chunk headers of a PCM file
constexpr uint16_t kPcm = 1;
constexpr uint16_t kChannels = 2;
constexpr uint16_t kBitsPerSample = 16;

void PutLE(uint8_t* p, uint32_t v, int bytes) {
  // Lowest byte first: 0x1234 in 2 bytes is stored as 34 12.
  for (int i = 0; i < bytes; ++i) p[i] = uint8_t(v >> (8 * i));
}

// The header of a file holding dataBytes of sound.
void MakeHeader(uint8_t* h, uint32_t dataBytes) {
  const uint32_t rate = CFluidSynthOutput::kSampleRate;
  std::copy_n("RIFF", 4, h);
  // The RIFF size leaves out its own first 8 bytes, so the 44-byte header counts as 36.
  PutLE(h + 4, 36 + dataBytes, 4);
  std::copy_n("WAVEfmt ", 8, h + 8);
  PutLE(h + 16, 16, 4);
  PutLE(h + 20, kPcm, 2);
  PutLE(h + 22, kChannels, 2);
  PutLE(h + 24, rate, 4);
  // Bytes a second: 44100 frames of 4 bytes make 176400.
  PutLE(h + 28, rate * CWavRender::kFrameBytes, 4);
  PutLE(h + 32, CWavRender::kFrameBytes, 2);
  PutLE(h + 34, kBitsPerSample, 2);
  std::copy_n("data", 4, h + 36);
  PutLE(h + 40, dataBytes, 4);
}

}  // namespace

CWavRender::CWavRender(CTimingLibrary& timing, CManualClock& clock, std::unique_ptr<CFluidSynthOutput> synth,
                       std::string path)
    : m_timing(timing),
      m_clock(clock),
      m_pSynth(std::move(synth)),
      m_strPath(std::move(path)),
      m_nOrigin(clock.NowMicros()) {
  m_timing.SetOutputDevice(0, m_pSynth.get());
}

// The body runs before the members are destroyed, so the library lets go of the synthesizer while
// it still exists.
CWavRender::~CWavRender() { m_timing.SetOutputDevice(0, nullptr); }

std::unique_ptr<CWavRender> CWavRender::Open(CTimingLibrary& timing, CManualClock& clock, const std::string& wavPath,
                                             const std::string& soundFont, std::string* reason) {
  std::string dummy;
  if (!reason) reason = &dummy;
  auto synth = CFluidSynthOutput::OpenRenderer(soundFont, reason);
  if (!synth) return nullptr;
  std::unique_ptr<CWavRender> render(new CWavRender(timing, clock, std::move(synth), wavPath));
  std::error_code ec;
  uint8_t header[kHeaderBytes];
  // Holds the place of the header, so that the sound starts at byte 44.
  MakeHeader(header, 0);
  if (!render->m_File.Open(wavPath, ec) ||
      std::fwrite(header, 1, sizeof header, render->m_File.File()) != sizeof header) {
    *reason = "the file " + wavPath + " could not be written: " + (ec ? ec.message() : "the write failed");
    return nullptr;
  }
  return render;
}

bool CWavRender::Fail(const std::string& why) {
  m_bFailed = true;
  m_strReason = why;
  m_File.Abandon();
  return false;
}

bool CWavRender::RenderUntil(int64_t micros) {
  if (m_bFinished || m_bFailed) return false;
  int16_t block[2 * CFluidSynthOutput::kPeriodFrames];
  constexpr size_t kBlockBytes = sizeof block;
  // Only whole blocks are rendered, so the last one may end past micros, and the next call goes on
  // from there.
  while (m_nOrigin + m_pSynth->RenderedMicros() < micros) {
    if (m_nDataBytes + kBlockBytes > kMaxDataBytes) return Fail("the sound is longer than a WAV file can hold");
    // What is due by the start of the block sounds in it.
    m_timing.RunUntil(m_nOrigin + m_pSynth->RenderedMicros());
    if (!m_pSynth->RenderBlock(block)) return Fail("the synthesizer failed");
    if (std::fwrite(block, 1, kBlockBytes, m_File.File()) != kBlockBytes)
      return Fail(std::error_code(errno, std::generic_category()).message());
    m_nDataBytes += kBlockBytes;
  }
  return true;
}

bool CWavRender::Finish() {
  // A repeated call gives the first call's result and does not commit again.
  if (m_bFinished) return !m_bFailed;
  m_bFinished = true;
  m_timing.SetOutputDevice(0, nullptr);
  if (m_bFailed) return false;
  uint8_t header[kHeaderBytes];
  // RenderUntil keeps the count within kMaxDataBytes, so neither this cast nor the 36 added in
  // MakeHeader overflows.
  MakeHeader(header, uint32_t(m_nDataBytes));
  std::FILE* f = m_File.File();
  if (std::fseek(f, 0, SEEK_SET) != 0 || std::fwrite(header, 1, sizeof header, f) != sizeof header)
    return Fail(std::error_code(errno, std::generic_category()).message());
  std::error_code ec;
  if (!m_File.Commit(ec)) {
    m_bFailed = true;
    m_strReason = ec.message();
    return false;
  }
  return true;
}

}  // namespace vuvoze
