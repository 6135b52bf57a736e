#pragma once
// The timing library: plays and records MIDI on its own clock, fed through circular buffers,
// and reports to the program by window messages.
//
// Shape:
//   - a timing thread (real-time priority when the system grants it) runs the timer core
//     (timer_core.h) on the monotonic clock: it sends each playback record when it comes due,
//     stamps input with the play position, clicks the metronome;
//   - the program and the thread meet only through lock-free single-producer queues: the
//     playback buffers (program to thread), the input buffers and an outbox of messages
//     (thread to program), and a command queue for the entry points (program to thread);
//     the thread takes no lock and allocates nothing while playing;
//   - messages reach the program on its main thread: the thread wakes the main loop through an
//     event file descriptor, and Pump() hands each message to the listener it is meant for
//     (the main frame, which receives them as Qt events). WM_PERIOD, WM_TAKENEVENT and
//     WM_INPUTEVENT are sent again only after the receiver re-arms them (SetPending_...);
//   - outputs: device 0 is the software synthesizer (FluidSynth with the General MIDI
//     soundfont), opened when sound is first enabled; with no audio device the library plays
//     silently and says so once (ITimingNotice). Devices 1.. are the ALSA sequencer's
//     writable ports, when the machine has a sequencer (none found is not an error). A log
//     sink, when attached, records every message sent with its time.
//
// On a manual clock (CManualClock) there is no thread: every entry point runs at once on the
// caller's thread, and RunUntil moves the clock from one due time to the next, delivering the
// messages in between, so tests and offline rendering never depend on the machine's speed.
//
// Entry points are called from the main thread only, except MidiMessage and StartNote, which
// the input handler may also call from the timing thread.

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/timing/clock.h"
#include "platform/timing/event_buffer.h"
#include "platform/timing/midi_output.h"
#include "platform/timing/timer_core.h"
#include "platform/timing/timing_types.h"

class QSocketNotifier;

namespace vuvoze {

class CAlsaSequencer;
class CFluidSynthOutput;

// Told when sound cannot be had: once, the first time sound is enabled without an audio
// device.
class ITimingNotice {
 public:
  virtual ~ITimingNotice() = default;
  virtual void OnSilentPlayback(const std::string& reason) = 0;
};

struct TimingOptions {
  // The clock; null: the library's own monotonic clock and a timing thread.
  ITimingClock* clock = nullptr;
  // Open real devices (the synthesizer when sound is enabled, the ALSA sequencer). Off, the
  // outputs are silent unless a test installs its own (SetOutputDevice).
  bool realDevices = true;
  // The soundfont; empty: the system's General MIDI soundfont.
  std::string soundFont;
  // Records every message sent (not owned; may be null).
  CLogSink* log = nullptr;
};

class CTimingLibrary {
 public:
  static constexpr int kMaxBuffers = 16;
  static constexpr size_t kOutboxCapacity = 16384;

  explicit CTimingLibrary(TimingOptions options = {});
  ~CTimingLibrary();
  CTimingLibrary(const CTimingLibrary&) = delete;
  CTimingLibrary& operator=(const CTimingLibrary&) = delete;

  // The program's library (monotonic clock, real devices).
  static CTimingLibrary& Instance();

  // Starts the library (its thread, the sequencer when there is one). True on success; a
  // second call while open does nothing.
  bool Open();
  // Stops what plays or records, releases every device and the thread; safe when not open.
  void Close();
  bool IsOpen() const { return m_bOpen; }
  // How many times the library was opened (tests and diagnostics).
  int OpenCount() const { return m_nOpenCount; }

  // ---- the entry points ----
  void SetTimerData(const TimerData& data);
  void StartTimer(const TimerData& data);
  void StopTimer();
  void EnableSound(uint32_t outputs);
  void DisableSound();
  void StartNote(uint8_t channel, uint8_t note, uint8_t velocity, uint32_t outputs);
  void StopNote(uint8_t channel, uint8_t note, uint8_t value);
  void MidiMessage(uint32_t word, uint32_t param);
  // flag 1: after SetTimerData (place the position); 0: the position is dragged.
  void GoToTime(int32_t time, ITimingListener* window, BufferHandle buffer, int flag);
  void StartRecord(const RecordData& data);
  void StopRecord();
  BufferHandle AllocCircularBuffer(size_t capacity);
  void FreeCircularBuffer(BufferHandle buffer);
  bool IsBufFull(BufferHandle buffer) const;
  bool IsBufEmpty(BufferHandle buffer) const;
  bool PutEvent(BufferHandle buffer, const PlaybackRecord& record);
  bool GetEvent(BufferHandle buffer, PlaybackRecord& record);
  bool GetLastPutEvent(BufferHandle buffer, PlaybackRecord& record) const;
  int CBufGetDir(BufferHandle buffer) const;
  void SetPending_WM_PERIOD(BufferHandle buffer, int);
  void SetPending_WM_TAKENEVENT(BufferHandle buffer, int);
  void SetPending_WM_INPUTEVENT(BufferHandle buffer, int);

  // ---- around them ----
  // The library's clock, in microseconds and milliseconds.
  int64_t NowMicros() const { return m_pClock->NowMicros(); }
  uint64_t Now() const { return uint64_t(NowMicros() / 1000); }
  bool IsManualClock() const { return m_pClock->IsManual(); }
  bool IsRunning() const { return m_core.IsRunning(); }
  bool IsRecording() const { return m_core.IsRecording(); }
  bool SoundEnabled() const { return m_core.SoundEnabled(); }
  uint32_t OutputMask() const { return m_core.OutputMask(); }
  // The play position now (ticks).
  int32_t PlayPosition() const;
  // Forgets a listener that goes away: its queued messages are dropped.
  void ForgetListener(ITimingListener* listener);

  // Manual clock: moves it to micros, running everything due on the way (with the messages
  // it causes delivered in order). Does nothing on the monotonic clock.
  void RunUntil(int64_t micros);
  // Hands waiting messages to their listeners (main thread).
  void Pump();
  // Makes the main loop pump the library's messages (needs a Qt core application).
  void AttachToEventLoop();

  // A message received from an input device (scripts and tests stand in for devices).
  void InjectInput(uint32_t message);

  // ---- devices ----
  int CountOutputDevices() const;
  std::string OutputDeviceName(int index) const;
  int CountInputDevices() const;
  std::string InputDeviceName(int index) const;
  // Opens the input devices of the mask (bit n = device n) and returns those that opened.
  uint32_t OpenInputs(uint32_t mask);
  // Input devices that stand for real ones where the machine has none (tests): listed after
  // the machine's own, open as soon as they are asked for, and what they play comes through
  // InjectInput. An empty list takes them away.
  void SetStandInInputs(std::vector<std::string> names);
  void CloseInputs();
  void SetInputHandler(IMidiInputHandler* handler);
  // Replaces an output device (tests); null restores the library's own.
  void SetOutputDevice(int index, IMidiOutput* output);
  void SetNotice(ITimingNotice* notice) { m_pNotice = notice; }
  CLogSink* Log() const { return m_options.log; }
  void SetLog(CLogSink* log);
  uint64_t OutputFailures() const { return m_core.OutputFailures(); }
  // True once sound was asked for and no audio device could be opened.
  bool PlaysSilently() const { return m_bSilent; }

 private:
  struct Command;
  struct BufferSlot {
    std::unique_ptr<CEventBuffer> buffer;
    uint32_t generation = 0;
  };

  CEventBuffer* Buffer(BufferHandle handle) const;
  // Runs a command on the core: inline on a manual clock or without a thread, else on the
  // timing thread, waiting until it is done.
  void Execute(const Command& command);
  // Prepares or starts the timer (a command kind) after dropping undelivered messages.
  void Timer(int kind, const TimerData& data);
  void Apply(const Command& command);
  void ThreadMain();
  bool OnTimingThread() const;
  void WakeThread();
  void WakeMain();
  void Deliver(const TimingNote& note);
  void ResetDelivery();
  void OpenSound(uint32_t outputs);
  IMidiOutput* DeviceFor(int index) const;
  void InstallDevices();

  TimingOptions m_options;
  std::unique_ptr<ITimingClock> m_pOwnClock;
  ITimingClock* m_pClock;
  CSpscRing<TimingNote> m_outbox{kOutboxCapacity};
  CTimerCore m_core{m_outbox};
  BufferSlot m_aBuffers[kMaxBuffers];
  bool m_bOpen = false;
  int m_nOpenCount = 0;

  // The timing thread and its command queue.
  std::thread m_thread;
  std::atomic<bool> m_bStopThread{false};
  std::unique_ptr<CSpscRing<Command>> m_pCommands;
  std::unique_ptr<CSpscRing<uint32_t>> m_pInjected;
  std::atomic<uint64_t> m_nCommandsDone{0};
  uint64_t m_nCommandsSent = 0;
  int m_wakeThreadFd = -1;
  int m_wakeMainFd = -1;
  QSocketNotifier* m_pNotifier = nullptr;

  // Delivery (main thread).
  std::deque<TimingNote> m_queue;
  TimingNote m_period;
  bool m_bPeriodWaiting = false;
  TimingNote m_input;
  bool m_bInputWaiting = false;
  bool m_bPeriodArmed = true;
  bool m_bTakenArmed = true;
  bool m_bInputArmed = true;
  bool m_bPumping = false;
  bool m_bPumpAgain = false;

  // Devices.
  std::unique_ptr<CAlsaSequencer> m_pSequencer;
  std::unique_ptr<CFluidSynthOutput> m_pSynth;
  IMidiOutput* m_aOverride[kMaxOutputDevices] = {};
  bool m_bSoundTried = false;
  bool m_bSilent = false;
  ITimingNotice* m_pNotice = nullptr;
  IMidiInputHandler* m_pInputHandler = nullptr;
  uint32_t m_dwOpenInputs = 0;
  std::vector<std::string> m_standInInputs;
  // The bits of the stand-in inputs in a device mask.
  uint32_t StandInInputMask() const;
};

// The entry points the shell calls at start-up, at exit and after a fatal error in the
// message loop, on the program's library. LoadMidiTimerDll reports its own failure (string
// 1002) and returns false.
bool LoadMidiTimerDll();
void UnloadMidiTimerDll();
bool IsMidiTimerLoaded();

}  // namespace vuvoze
