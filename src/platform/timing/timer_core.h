#pragma once
// The heart of the timing library: one play position that moves with a clock, the records
// of a playback buffer sent as they come due, recorded input stamped with the position, the
// metronome, and the state of every port and channel (sounding notes, mutes,
// transpositions).
//
// Single-threaded by design: the library runs it on its timing thread (or inline on a manual
// clock). It takes no lock and allocates nothing after construction. Messages for the
// program go into an outbox the main thread drains.
//
// Time: ticks map to microseconds through an anchor (a tick and the clock reading it was
// reached at) and a rate in microseconds per tick kept as a fraction, so a tempo of 500,000
// microseconds a quarter at 96 ticks a quarter puts a quarter exactly 500 ms after the last.

#include <cstdint>
#include <memory>

#include "platform/core/zeroed_array.h"
#include "platform/timing/event_buffer.h"
#include "platform/timing/midi_output.h"
#include "platform/timing/spsc_ring.h"
#include "platform/timing/timing_types.h"

namespace vuvoze {

// A message for the program, with the listener it goes to.
struct TimingNote {
  ITimingListener* target = nullptr;
  uint32_t message = 0;
  uintptr_t wParam = 0;
  intptr_t lParam = 0;
};

constexpr int kMaxOutputDevices = 32;
constexpr int kMaxPorts = 128;
constexpr int kPortChannelKeys = 4096;

class CTimerCore {
 public:
  static constexpr int64_t kNever = INT64_MAX;
  // How often the play position is reported while playing.
  static constexpr int64_t kPeriodMicros = 25'000;
  // How long a metronome click sounds.
  static constexpr int64_t kClickMicros = 40'000;

  explicit CTimerCore(CSpscRing<TimingNote>& outbox);
  ~CTimerCore();
  CTimerCore(const CTimerCore&) = delete;
  CTimerCore& operator=(const CTimerCore&) = delete;

  // --- configuration ---
  void SetDevice(int index, IMidiOutput* output);
  void SetLog(CLogSink* log) { m_pLog = log; }
  void SetInputHandler(IMidiInputHandler* handler) { m_pInputHandler = handler; }

  // --- the timer ---
  // Prepares without starting (SetTimerData).
  void Prepare(const TimerData& data, CEventBuffer* buffer);
  // Starts the clock: at the start marker when the buffer begins with one, else where it
  // stood (after GoTo or a stop).
  void Start(const TimerData& data, CEventBuffer* buffer, int64_t now);
  // Stops the clock where it is; every sounding note is ended.
  void Stop(int64_t now);
  // Moves the position. prepared (after Prepare): just place it; otherwise (the play
  // position is dragged) play the records passed on the way, forward or backward.
  void GoTo(int32_t time, ITimingListener* window, CEventBuffer* buffer, bool prepared, int64_t now);
  bool IsRunning() const { return m_bRunning; }
  // The play position at a clock reading (timing thread).
  int32_t Position(int64_t now) const;
  // The play position as last published by the timing thread (any thread).
  int32_t PublishedPosition() const { return m_nPublished.load(std::memory_order_relaxed); }
  // A listener goes away: nothing more is posted to it.
  void ForgetListener(ITimingListener* listener);

  // --- sound ---
  void EnableSound(uint32_t outputs);
  // Ends sounding notes, then sends nothing more until enabled again.
  void DisableSound(int64_t now);
  bool SoundEnabled() const { return m_bSoundOn; }
  uint32_t OutputMask() const { return m_dwOutputs; }
  void StartNote(uint8_t channel, uint8_t note, uint8_t velocity, uint32_t outputs, int64_t now);
  void StopNote(uint8_t channel, uint8_t note, uint8_t value, int64_t now);
  // A short message or a private code (timing_types.h).
  void Message(uint32_t word, uint32_t param, int64_t now);

  // --- recording ---
  void StartRecord(const RecordData& data, CEventBuffer* input, int64_t now);
  void StopRecord();
  bool IsRecording() const { return m_pInput != nullptr; }
  // A message received from an input device (or a script).
  void Input(uint32_t message, int device, int64_t now);

  // A buffer is about to be freed: the core lets go of it.
  void Forget(CEventBuffer* buffer, int64_t now);

  // Sends everything due at now; returns the clock reading it next wants to run at.
  int64_t Process(int64_t now);

  // --- counters (read by any thread) ---
  uint64_t OutputFailures() const { return m_nFailures; }

 private:
  struct Rate {
    int64_t num = 1'000'000;  // microseconds ...
    int64_t den = 192;        // ... per this many ticks
  };
  int64_t UsAt(int32_t tick) const;
  int32_t TickAt(int64_t now) const;
  void Anchor(int32_t tick, int64_t us);
  void SetTempo(uint32_t usPerQuarter);
  Rate Effective() const;

  void Post(uint32_t message, uintptr_t wParam, intptr_t lParam);
  void PlayRecord(const PlaybackRecord& record, int direction, int64_t now, int64_t due);
  void PlayWord(uint32_t word, uint32_t param, int64_t now, int64_t due, bool fromRecord);
  void PlayChannelMessage(uint32_t word, int64_t now, int64_t due, bool fromRecord);
  void Emit(uint8_t port, uint8_t status, uint8_t d1, uint8_t d2, int64_t now, int64_t due, uint32_t outputs);
  void Silence(int64_t now);
  int64_t Metronome(int64_t now);
  void Click(bool primary, int64_t now, int64_t due);

  CSpscRing<TimingNote>& m_outbox;
  IMidiOutput* m_aDevices[kMaxOutputDevices] = {};
  CLogSink* m_pLog = nullptr;
  IMidiInputHandler* m_pInputHandler = nullptr;

  // Position and rate.
  std::atomic<bool> m_bRunning{false};
  std::atomic<int32_t> m_nPublished{0};
  bool m_bFrozen = false;  // speed 0, or waiting for the first input of a synchro start
  int32_t m_nAnchorTick = 0;
  int64_t m_nAnchorUs = 0;
  int32_t m_nPosition = 0;  // where the clock stands while not running
  Rate m_rate;
  uint32_t m_nTicksPerWhole = 384;
  bool m_bAbsoluteTime = false;
  uint16_t m_nScaleNum = 1, m_nScaleDen = 1;

  TimerData m_data;
  CEventBuffer* m_pBuffer = nullptr;
  bool m_bDrainPosted = false;
  int32_t m_nRecordTick = 0;  // time of the record being played
  int64_t m_nNextPeriod = 0;

  // Output.
  std::atomic<bool> m_bSoundOn{false};
  std::atomic<uint32_t> m_dwOutputs{1};
  // Written only for the keys that sound, so a start of the program costs no pages of them.
  ZeroedArray<uint8_t> m_aSounding;   // [port][channel][key] count of note-ons held
  ZeroedArray<uint8_t> m_aPlayedKey;  // [port][channel][key] key it sounds on
  uint16_t m_aChannelNotes[kMaxPorts][16] = {};
  uint16_t m_aUsedChannels[kMaxPorts] = {};
  // The outputs each preview note was started on, so that its end reaches the same device
  // whatever the transport's outputs are by then (0: the transport's outputs).
  uint32_t m_aPreviewOutputs[16][128] = {};
  uint8_t m_aFlags[kPortChannelKeys] = {};
  int8_t m_aTranspose[kPortChannelKeys] = {};
  uint8_t m_aDeviceVolume[kMaxOutputDevices][3] = {};

  // Recording.
  std::atomic<CEventBuffer*> m_pInput{nullptr};
  RecordData m_record;
  bool m_bWaitingFirstInput = false;
  bool m_bEndPosted = false;
  uint16_t m_nRouteKey = 0;

  // Metronome.
  uint8_t m_nMetroPort = 0, m_nMetroChannel = 9;
  uint8_t m_nPrimaryVolume = 100, m_nSecondaryVolume = 80;
  uint8_t m_nPrimaryPitch = 76, m_nSecondaryPitch = 77;
  uint8_t m_nCountIn = 0;
  uint8_t m_nMetroSwitches = 0;  // bit 1 primary, bit 2 secondary
  int32_t m_nBeatTicks = 0;
  int m_nBeatsPerMeasure = 4;
  int32_t m_nNextClick = 0;
  int32_t m_nCountInEnd = 0;
  int64_t m_nClickOff = kNever;
  uint8_t m_nClickKey = 0;

  std::atomic<uint64_t> m_nFailures{0};
  std::atomic<uint64_t> m_nNotesDropped{0};
  uint64_t m_nOutboxFull = 0;
};

}  // namespace vuvoze
