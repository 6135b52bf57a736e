#include "platform/timing/timing_library.h"

#include "platform/core/ui.h"
#include "platform/timing/clock.h"

namespace vuvoze {
namespace {

constexpr uint32_t kReleaseOutputs = 0x99000000;
constexpr uint32_t kIdsLoadError = 1002;  // "Error during loading file: %1"
constexpr const char* kLibraryName = "timing library";

}  // namespace

void CLoggingSink::Send(const MidiShortMessage& m) {
  if (m_messages.size() == kLogLimit) m_messages.pop_front();
  m_messages.push_back(m);
}

CTimingLibrary& CTimingLibrary::Instance() {
  static CTimingLibrary library;
  return library;
}

bool CTimingLibrary::Open() {
  if (m_bOpen) return true;
  m_origin = TickCount64();
  m_outputMask = 0;
  m_sink.Clear();
  m_bOpen = true;
  ++m_nOpenCount;
  return true;
}

void CTimingLibrary::Close() {
  if (!m_bOpen) return;
  MidiMessage(kReleaseOutputs, 0);
  m_bOpen = false;
}

uint64_t CTimingLibrary::Now() const { return m_bOpen ? TickCount64() - m_origin : 0; }

int CTimingLibrary::CountInputDevices() const { return 0; }

void CTimingLibrary::MidiMessage(uint32_t message, uint32_t param) {
  if (message == kReleaseOutputs && param == 0) m_outputMask = 0;
}

bool CTimingLibrary::SendShort(uint8_t port, uint8_t status, uint8_t data1, uint8_t data2) {
  if (!m_bOpen) return false;
  m_sink.Send({Now(), port, status, data1, data2});
  return true;
}

bool LoadMidiTimerDll() {
  if (CTimingLibrary::Instance().Open()) return true;
  MessageBoxId(kIdsLoadError, kMbOk | kMbIconStop, 0, kLibraryName);
  return false;
}

void UnloadMidiTimerDll() { CTimingLibrary::Instance().Close(); }

bool IsMidiTimerLoaded() { return CTimingLibrary::Instance().IsOpen(); }

}  // namespace vuvoze
