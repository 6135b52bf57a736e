/*
 * Turns the program's calls into work for the timer core and brings the core's messages back. An
 * entry point that touches the core packs its arguments into a Command; Execute applies it at once
 * when there is no timing thread, or queues it and blocks until that thread has applied it.
 * Between commands the thread feeds input to the core, lets it send what is due and sleeps until
 * the next due time. Notes travel back through m_outbox to Pump, which calls the listeners and
 * holds back kinds not yet re-armed. Open must come first, and Close undoes it in a fixed order.
 */
#include "platform/timing/timing_library.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>

#include "platform/core/ui.h"
#include "platform/timing/alsa_sequencer.h"
#include "platform/timing/fluid_output.h"

namespace vuvoze {
namespace {

constexpr uint32_t kIdsLoadError = 1002;  // "Error during loading file: %1"
constexpr const char* kLibraryName = "timing library";
// Small is enough: Execute waits for its command to finish before returning, so the calling thread
// has at most one in the queue.
constexpr size_t kCommandCapacity = 8;
constexpr size_t kInjectedCapacity = 1024;
// The timing thread asks the kernel to wake it this close to the time asked (nanoseconds).
constexpr unsigned long kTimerSlackNanos = 1000;

// The library whose timing thread this is (null on every other thread).
thread_local const CTimingLibrary* t_pTimingThreadOf = nullptr;

}  // namespace

// Writes the five fields low byte first whatever the machine's byte order. A time of 480 (0x1E0)
// becomes E0 01 00 00 in bytes 0 to 3, and forward follows at byte 4.
std::array<uint8_t, kRecordBytes> EncodeRecord(const PlaybackRecord& record) {
  std::array<uint8_t, kRecordBytes> bytes{};
  uint32_t fields[5] = {uint32_t(record.time), record.forward, record.backward, record.refForward, record.refBackward};
  for (int f = 0; f < 5; ++f)
    for (int b = 0; b < 4; ++b) bytes[size_t(f * 4 + b)] = uint8_t(fields[f] >> (8 * b));
  return bytes;
}

// Inverse of EncodeRecord. It reads 20 bytes without a length check, so the caller must supply
// that many; a negative time survives the trip through uint32_t.
PlaybackRecord DecodeRecord(const uint8_t* bytes) {
  uint32_t fields[5] = {};
  for (int f = 0; f < 5; ++f)
    for (int b = 0; b < 4; ++b) fields[f] |= uint32_t(bytes[f * 4 + b]) << (8 * b);
  return PlaybackRecord{int32_t(fields[0]), fields[1], fields[2], fields[3], fields[4]};
}

// One flat record serves every kind, so it can be copied through the ring without allocating. What
// a to d, time and pointer mean depends on the kind; Apply is the place that reads them. The
// pointers are borrowed, which works because the sender waits until the command is done.
struct CTimingLibrary::Command {
  enum Kind : uint8_t {
    kPrepare,
    kStart,
    kStop,
    kEnableSound,
    kDisableSound,
    kStartNote,
    kStopNote,
    kMessage,
    kGoTo,
    kStartRecord,
    kStopRecord,
    kForgetBuffer,
    kSetDevice,
    kSetLog,
    kSetInputHandler,
    kConnectInputs,
    kForgetListener,
  };
  // ThreadMain needs an empty command to pop into.
  Command() = default;
  explicit Command(Kind k, uint32_t a0 = 0, uint32_t b0 = 0, uint32_t c0 = 0, uint32_t d0 = 0, void* p = nullptr)
      : kind(k), a(a0), b(b0), c(c0), d(d0), pointer(p) {}

  Kind kind = kStop;
  TimerData timer;
  RecordData record;
  CEventBuffer* buffer = nullptr;
  uint32_t a = 0, b = 0, c = 0, d = 0;
  int32_t time = 0;
  void* pointer = nullptr;
};

CTimingLibrary::CTimingLibrary(TimingOptions options) : m_options(std::move(options)) {
  if (!m_options.clock) m_pOwnClock = std::make_unique<CMonotonicClock>();
  m_pClock = m_options.clock ? m_options.clock : m_pOwnClock.get();
  // Set directly rather than by a command, since no thread exists yet.
  m_core.SetLog(m_options.log);
}

CTimingLibrary::~CTimingLibrary() { Close(); }

CTimingLibrary& CTimingLibrary::Instance() {
  static CTimingLibrary library;
  return library;
}

// ---- opening and closing ----

bool CTimingLibrary::Open() {
  if (m_bOpen) return true;
  if (m_options.realDevices) m_pSequencer = CAlsaSequencer::Open();
  InstallDevices();
  m_bOpen = true;
  ++m_nOpenCount;
  ResetDelivery();
  // The thread comes last: the devices were installed and delivery reset without commands, and
  // ThreadMain uses both descriptors and both queues from its first pass. On a manual clock none
  // of these are made, and Execute runs everything inline.
  if (!m_pClock->IsManual()) {
    m_wakeThreadFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    m_wakeMainFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    m_pCommands = std::make_unique<CSpscRing<Command>>(kCommandCapacity);
    m_pInjected = std::make_unique<CSpscRing<uint32_t>>(kInjectedCapacity);
    m_bStopThread = false;
    m_thread = std::thread([this] { ThreadMain(); });
  }
  return true;
}

void CTimingLibrary::Close() {
  if (!m_bOpen) return;
  // These calls go through the command queue, so they must come while the thread is still running.
  // Once it is joined, Execute and the lines below touch the core directly.
  StopRecord();
  StopTimer();
  MidiMessage(Code(kCodeOutputDevices), 0);
  DisableSound();
  CloseInputs();
  if (m_thread.joinable()) {
    m_bStopThread = true;
    // The thread may be asleep with no deadline, so setting the flag alone would leave join
    // waiting.
    WakeThread();
    m_thread.join();
  }
  // The notifier watches m_wakeMainFd, so it has to go before the descriptor is closed.
  delete m_pNotifier;
  m_pNotifier = nullptr;
  for (int* fd : {&m_wakeThreadFd, &m_wakeMainFd})
    if (*fd >= 0) {
      ::close(*fd);
      *fd = -1;
    }
  m_pCommands.reset();
  m_pInjected.reset();
  for (BufferSlot& slot : m_aBuffers) {
    // The core lets go of each buffer before it is destroyed. Empty slots pass null here.
    m_core.Forget(slot.buffer.get(), NowMicros());
    slot.buffer.reset();
  }
  // Clears the core's device pointers before the synthesizer and sequencer that own those devices
  // are destroyed.
  for (int i = 0; i < kMaxOutputDevices; ++i) m_core.SetDevice(i, nullptr);
  m_pSynth.reset();
  m_pSequencer.reset();
  // Lets the next Open try the synthesizer again and, if that fails, give notice again.
  m_bSoundTried = false;
  m_bSilent = false;
  m_outbox.DropAll();
  m_queue.clear();
  m_bOpen = false;
}

void CTimingLibrary::InstallDevices() {
  for (int i = 0; i < kMaxOutputDevices; ++i) m_core.SetDevice(i, DeviceFor(i));
}

// An installed override wins over the library's own device. Otherwise 0 is the synthesizer, null
// until OpenSound succeeds, and index n is sequencer output n - 1, so index 3 asks for Output(2).
IMidiOutput* CTimingLibrary::DeviceFor(int index) const {
  if (index < 0 || index >= kMaxOutputDevices) return nullptr;
  if (m_aOverride[index]) return m_aOverride[index];
  if (index == 0) return m_pSynth.get();
  if (m_pSequencer && index - 1 < m_pSequencer->OutputCount()) return m_pSequencer->Output(index - 1);
  return nullptr;
}

// ---- commands ----

void CTimingLibrary::Execute(const Command& command) {
  if (!m_thread.joinable() || OnTimingThread()) {
    Apply(command);
    return;
  }
  // Tickets count queued commands, and the thread adds one to m_nCommandsDone after each, so this
  // command is finished once done reaches its ticket. Neither counter is reset by Close; they are
  // equal whenever no command is pending. The acquire load pairs with the thread's release, making
  // what the command wrote visible here.
  uint64_t ticket = ++m_nCommandsSent;
  while (!m_pCommands->Push(command)) std::this_thread::yield();
  WakeThread();
  for (uint64_t done = m_nCommandsDone.load(std::memory_order_acquire); done < ticket;
       done = m_nCommandsDone.load(std::memory_order_acquire))
    m_nCommandsDone.wait(done, std::memory_order_acquire);
}

void CTimingLibrary::Apply(const Command& c) {
  int64_t now = NowMicros();
  switch (c.kind) {
    case Command::kPrepare:
      m_core.Prepare(c.timer, c.buffer);
      break;
    case Command::kStart:
      m_core.Start(c.timer, c.buffer, now);
      break;
    case Command::kStop:
      m_core.Stop(now);
      break;
    case Command::kEnableSound:
      m_core.EnableSound(c.a);
      break;
    case Command::kDisableSound:
      m_core.DisableSound(now);
      break;
    case Command::kStartNote:
      m_core.StartNote(uint8_t(c.a), uint8_t(c.b), uint8_t(c.c), c.d, now);
      break;
    case Command::kStopNote:
      m_core.StopNote(uint8_t(c.a), uint8_t(c.b), uint8_t(c.c), now);
      break;
    case Command::kMessage:
      m_core.Message(c.a, c.b, now);
      break;
    case Command::kGoTo:
      m_core.GoTo(c.time, c.timer.window, c.buffer, c.a != 0, now);
      break;
    case Command::kStartRecord:
      m_core.StartRecord(c.record, c.buffer, now);
      break;
    case Command::kStopRecord:
      m_core.StopRecord();
      break;
    case Command::kForgetBuffer:
      m_core.Forget(c.buffer, now);
      break;
    case Command::kSetDevice:
      m_core.SetDevice(int(c.a), static_cast<IMidiOutput*>(c.pointer));
      break;
    case Command::kSetLog:
      m_core.SetLog(static_cast<CLogSink*>(c.pointer));
      break;
    case Command::kSetInputHandler:
      m_core.SetInputHandler(static_cast<IMidiInputHandler*>(c.pointer));
      break;
    case Command::kConnectInputs:
      // Written on the timing thread and read by OpenInputs after Execute has returned, which is
      // what orders the two.
      if (m_pSequencer) m_dwOpenInputs = m_pSequencer->ConnectInputs(c.a);
      break;
    case Command::kForgetListener:
      m_core.ForgetListener(static_cast<ITimingListener*>(c.pointer));
      break;
  }
}

// ---- the timing thread ----

void CTimingLibrary::WakeThread() {
  // Without a thread there is no descriptor, and the call does nothing. Writes add to the
  // eventfd's counter, so several wakes before a read merge into one, and a wake that arrives just
  // before the thread sleeps still ends the sleep.
  if (m_wakeThreadFd < 0) return;
  uint64_t one = 1;
  [[maybe_unused]] ssize_t n = ::write(m_wakeThreadFd, &one, sizeof one);
}

void CTimingLibrary::WakeMain() {
  if (m_wakeMainFd < 0) return;
  uint64_t one = 1;
  [[maybe_unused]] ssize_t n = ::write(m_wakeMainFd, &one, sizeof one);
}

// Lets Execute run a command inline when the input handler calls back from the timing thread;
// queuing it there would make the thread wait for itself.
bool CTimingLibrary::OnTimingThread() const { return t_pTimingThreadOf == this; }

void CTimingLibrary::ThreadMain() {
  t_pTimingThreadOf = this;
  // Real-time priority when the system grants it; a normal thread otherwise.
  sched_param param{};
  // Half of the highest priority, 49 where the maximum is 99. A refusal is ignored, and the thread
  // keeps its normal scheduling.
  param.sched_priority = std::max(1, sched_get_priority_max(SCHED_FIFO) / 2);
  pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
  prctl(PR_SET_TIMERSLACK, kTimerSlackNanos);

  pollfd fds[2] = {{m_wakeThreadFd, POLLIN, 0}, {-1, POLLIN, 0}};
  while (!m_bStopThread.load(std::memory_order_acquire)) {
    Command command;
    // Commands go before input, so a recording or handler set just now already applies to the
    // messages read below.
    while (m_pCommands->Pop(command)) {
      Apply(command);
      m_nCommandsDone.fetch_add(1, std::memory_order_release);
      m_nCommandsDone.notify_all();
    }
    int64_t now = NowMicros();
    uint32_t message;
    while (m_pInjected->Pop(message)) m_core.Input(message, -1, now);
    if (m_pSequencer) m_pSequencer->ReadInput(m_core, now);
    size_t before = m_outbox.Size();
    // The clock is read again because commands and input may have taken time since now was read.
    int64_t next = m_core.Process(NowMicros());
    // Also wakes the main thread when notes were left from an earlier pass, even if this one added
    // none.
    if (m_outbox.Size() != before || before != 0) WakeMain();

    fds[1].fd = m_pSequencer ? m_pSequencer->PollFd() : -1;
    // A due time already past gives a wait of 0, and kNever gives -1, which becomes a null
    // timeout: sleep until a descriptor is ready. A wait of 1,250,000 microseconds splits into 1 s
    // and 250,000,000 ns.
    int64_t wait = next == CTimerCore::kNever ? -1 : std::max<int64_t>(0, next - NowMicros());
    timespec ts{time_t(wait / 1'000'000), long(wait % 1'000'000) * 1000};
    int ready = ppoll(fds, fds[1].fd >= 0 ? 2 : 1, wait < 0 ? nullptr : &ts, nullptr);
    // The read sets the counter back to zero; left unread, it would make every later ppoll return
    // at once. Device input needs nothing here, as the next pass reads it.
    if (ready > 0 && (fds[0].revents & POLLIN)) {
      uint64_t count;
      [[maybe_unused]] ssize_t n = ::read(m_wakeThreadFd, &count, sizeof count);
    }
  }
}

// ---- delivery to the program ----

void CTimingLibrary::AttachToEventLoop() {
  // Repeated calls are harmless, and one made before the Qt application exists can simply be made
  // again later. A manual clock has no descriptor, so its messages are delivered by direct Pump
  // calls.
  if (m_wakeMainFd < 0 || m_pNotifier || !QCoreApplication::instance()) return;
  m_pNotifier = new QSocketNotifier(m_wakeMainFd, QSocketNotifier::Read);
  QObject::connect(m_pNotifier, &QSocketNotifier::activated, [this] {
    uint64_t count;
    // Reset before pumping, so that a wake arriving during Pump makes the descriptor readable
    // again and is not lost.
    [[maybe_unused]] ssize_t n = ::read(m_wakeMainFd, &count, sizeof count);
    Pump();
  });
}

void CTimingLibrary::ResetDelivery() {
  m_outbox.DropAll();
  m_queue.clear();
  m_bPeriodWaiting = m_bInputWaiting = false;
  m_bPeriodArmed = m_bTakenArmed = m_bInputArmed = true;
}

void CTimingLibrary::Deliver(const TimingNote& note) {
  if (note.target) note.target->OnTimingMessage(note.message, note.wParam, note.lParam);
}

// Sorts the outbox into three places: the newest WM_PERIOD and the newest WM_INPUTEVENT each
// replace any older one still waiting, while everything else keeps its order in m_queue. Two
// position reports that arrive before a re-arm therefore become one delivery.
void CTimingLibrary::Pump() {
  // A listener may re-arm or start something from inside its handler, which calls Pump again. That
  // inner call only asks the outer loop for another round, so deliveries never nest.
  if (m_bPumping) {
    m_bPumpAgain = true;
    return;
  }
  m_bPumping = true;
  do {
    m_bPumpAgain = false;
    TimingNote note;
    while (m_outbox.Pop(note)) {
      if (note.message == WM_PERIOD) {
        m_period = note;
        m_bPeriodWaiting = true;
      } else if (note.message == WM_INPUTEVENT) {
        m_input = note;
        m_bInputWaiting = true;
      } else {
        m_queue.push_back(note);
      }
    }
    if (m_bPeriodWaiting && m_bPeriodArmed) {
      // Disarmed before the call, so a re-arm made by the listener inside it is kept.
      m_bPeriodWaiting = m_bPeriodArmed = false;
      Deliver(m_period);
    }
    if (m_bInputWaiting && m_bInputArmed) {
      m_bInputWaiting = m_bInputArmed = false;
      Deliver(m_input);
    }
    while (!m_queue.empty()) {
      TimingNote next = m_queue.front();
      if (next.message == WM_TAKENEVENT) {
        // An unarmed WM_TAKENEVENT stays at the front and holds back everything behind it, which
        // preserves the order, until SetPending_WM_TAKENEVENT pumps again.
        if (!m_bTakenArmed) break;
        m_bTakenArmed = false;
      }
      // Removed before delivery, from a copy, because the listener may clear the queue by starting
      // the timer.
      m_queue.pop_front();
      Deliver(next);
    }
  } while (m_bPumpAgain);
  m_bPumping = false;
}

void CTimingLibrary::ForgetListener(ITimingListener* listener) {
  if (!listener) return;
  // The core has to forget the listener first; otherwise it could post another note to it after
  // the outbox is emptied below.
  Execute(Command(Command::kForgetListener, 0, 0, 0, 0, listener));
  TimingNote note;
  while (m_outbox.Pop(note))
    if (note.target != listener) m_queue.push_back(note);
  std::erase_if(m_queue, [listener](const TimingNote& n) { return n.target == listener; });
  if (m_period.target == listener) m_bPeriodWaiting = false;
  if (m_input.target == listener) m_bInputWaiting = false;
}

void CTimingLibrary::RunUntil(int64_t micros) {
  auto* clock = dynamic_cast<CManualClock*>(m_pClock);
  if (!clock) return;
  // Each round processes one instant and delivers its messages, repeating at the same instant
  // while there were any. The guard limits those repeats to 64 in a row, so listeners that keep
  // causing messages cannot hold the clock still.
  for (int guard = 0;; ++guard) {
    int64_t now = clock->NowMicros();
    int64_t next = m_core.Process(now);
    size_t waiting = m_outbox.Size();
    Pump();
    // What the listeners did (a refill, a stop) may make more due at this very moment.
    if (waiting && guard < 64) continue;
    guard = 0;
    if (next > micros) break;
    // Moves at least one microsecond: if the core at 5,000 asks to run again at 5,000, the clock
    // goes to 5,001.
    clock->SetMicros(std::max(next, now + 1));
  }
  clock->SetMicros(micros);
  m_core.Process(micros);
  Pump();
}

// ---- the entry points ----

CEventBuffer* CTimingLibrary::Buffer(BufferHandle handle) const {
  // The low byte of a handle is the slot number plus one, and the upper 24 bits are the slot's
  // generation: 0x503 is slot 2, generation 5. A low byte of 0 wraps to a huge slot number and is
  // rejected by the range check.
  uint32_t slot = (handle & 0xFF) - 1;
  if (handle == 0 || slot >= uint32_t(kMaxBuffers)) return nullptr;
  const BufferSlot& s = m_aBuffers[slot];
  // The generation differs once the slot has been reused, so a handle kept after its buffer was
  // freed finds nothing.
  return s.buffer && s.generation == handle >> 8 ? s.buffer.get() : nullptr;
}

// The kind is an int because the header only declares Command. Old messages are dropped before the
// command runs, so those the core posts while carrying it out are kept.
void CTimingLibrary::Timer(int kind, const TimerData& data) {
  ResetDelivery();
  Command c{Command::Kind(kind)};
  c.timer = data;
  c.buffer = Buffer(data.buffer);
  Execute(c);
}

void CTimingLibrary::SetTimerData(const TimerData& data) { Timer(Command::kPrepare, data); }

void CTimingLibrary::StartTimer(const TimerData& data) { Timer(Command::kStart, data); }

void CTimingLibrary::StopTimer() { Execute(Command(Command::kStop)); }

void CTimingLibrary::OpenSound(uint32_t outputs) {
  // Bit 0 of the mask stands for device 0; without it the synthesizer is not needed.
  if (!(outputs & 1) || m_bSoundTried || !m_options.realDevices) return;
  // Set before the attempt, so a failure is neither retried nor reported again until the library
  // is closed and reopened.
  m_bSoundTried = true;
  std::string reason;
  m_pSynth = CFluidSynthOutput::OpenRealtime(m_options.soundFont, &reason);
  if (!m_pSynth) {
    m_bSilent = true;
    if (m_pNotice) m_pNotice->OnSilentPlayback(reason);
    return;
  }
  // The synthesizer is opened on the calling thread and only then handed to the core. With an
  // override on device 0 it stays unused until SetOutputDevice removes the override.
  if (!m_aOverride[0]) Execute(Command(Command::kSetDevice, 0, 0, 0, 0, static_cast<IMidiOutput*>(m_pSynth.get())));
}

void CTimingLibrary::EnableSound(uint32_t outputs) {
  OpenSound(outputs);
  Execute(Command(Command::kEnableSound, outputs));
}

void CTimingLibrary::DisableSound() { Execute(Command(Command::kDisableSound)); }

void CTimingLibrary::StartNote(uint8_t channel, uint8_t note, uint8_t velocity, uint32_t outputs) {
  // Opening a device would stall the timing thread, so a note started there uses what is already
  // installed. A mask of 0 means the transport's outputs, so those decide whether the synthesizer
  // is needed.
  if (!OnTimingThread()) OpenSound(outputs ? outputs : m_core.OutputMask());
  Execute(Command(Command::kStartNote, channel, note, velocity, outputs));
}

void CTimingLibrary::StopNote(uint8_t channel, uint8_t note, uint8_t value) {
  Execute(Command(Command::kStopNote, channel, note, value));
}

void CTimingLibrary::MidiMessage(uint32_t word, uint32_t param) {
  if (CodeOf(word) == kCodeThru && !OnTimingThread()) OpenSound(param ? param : 1);
  Execute(Command(Command::kMessage, word, param));
}

void CTimingLibrary::GoToTime(int32_t time, ITimingListener* window, BufferHandle buffer, int flag) {
  Command c(Command::kGoTo, flag ? 1 : 0);
  c.time = time;
  // The listener travels in the timer data's window field, where Apply picks it up. Unlike Timer,
  // this leaves undelivered messages in place.
  c.timer.window = window;
  c.buffer = Buffer(buffer);
  Execute(c);
}

void CTimingLibrary::StartRecord(const RecordData& data) {
  // Re-armed before recording starts, so the first input of the new recording can be reported at
  // once.
  m_bInputArmed = true;
  m_bInputWaiting = false;
  if (m_pSequencer && data.inputs) Execute(Command(Command::kConnectInputs, data.inputs));
  Command c(Command::kStartRecord);
  c.record = data;
  c.buffer = Buffer(data.buffer);
  Execute(c);
}

void CTimingLibrary::StopRecord() {
  Execute(Command(Command::kStopRecord));
  if (m_pSequencer) Execute(Command(Command::kConnectInputs, 0));
}

// Takes the first free slot and returns 0 for a zero capacity or when all 16 are in use. The very
// first handle is 0x101: generation 1, slot 0.
BufferHandle CTimingLibrary::AllocCircularBuffer(size_t capacity) {
  if (capacity == 0) return 0;
  for (int i = 0; i < kMaxBuffers; ++i) {
    BufferSlot& slot = m_aBuffers[i];
    if (slot.buffer) continue;
    slot.buffer = std::make_unique<CEventBuffer>(capacity);
    // Kept within 24 bits to fit above the slot byte; after 0xFFFFFF it restarts at 1.
    slot.generation = (slot.generation + 1) & 0xFFFFFF;
    if (slot.generation == 0) slot.generation = 1;
    return BufferHandle(slot.generation << 8 | uint32_t(i + 1));
  }
  return 0;
}

void CTimingLibrary::FreeCircularBuffer(BufferHandle handle) {
  CEventBuffer* buffer = Buffer(handle);
  if (!buffer) return;
  Command c(Command::kForgetBuffer);
  c.buffer = buffer;
  // Returns only when the core has let go of the buffer, so it can be destroyed on the next line.
  // A second free with the same handle ends at the check above.
  Execute(c);
  m_aBuffers[(handle & 0xFF) - 1].buffer.reset();
}

bool CTimingLibrary::IsBufFull(BufferHandle handle) const {
  CEventBuffer* b = Buffer(handle);
  // An unknown handle counts as full here and as empty in IsBufEmpty, so loops that fill or drain
  // a buffer stop.
  return !b || b->IsFull();
}

bool CTimingLibrary::IsBufEmpty(BufferHandle handle) const {
  CEventBuffer* b = Buffer(handle);
  return !b || b->IsEmpty();
}

bool CTimingLibrary::PutEvent(BufferHandle handle, const PlaybackRecord& record) {
  CEventBuffer* b = Buffer(handle);
  if (!b || !b->Put(record)) return false;
  // The thread may be sleeping past the new record's due time, or with no deadline at all.
  WakeThread();
  return true;
}

bool CTimingLibrary::GetEvent(BufferHandle handle, PlaybackRecord& record) {
  CEventBuffer* b = Buffer(handle);
  return b && b->Take(record);
}

bool CTimingLibrary::GetLastPutEvent(BufferHandle handle, PlaybackRecord& record) const {
  CEventBuffer* b = Buffer(handle);
  return b && b->GetLastPut(record);
}

int CTimingLibrary::CBufGetDir(BufferHandle handle) const {
  CEventBuffer* b = Buffer(handle);
  return b ? b->Direction() : 1;
}

void CTimingLibrary::SetPending_WM_PERIOD(BufferHandle, int) {
  m_bPeriodArmed = true;
  Pump();
}

void CTimingLibrary::SetPending_WM_TAKENEVENT(BufferHandle, int) {
  m_bTakenArmed = true;
  Pump();
}

void CTimingLibrary::SetPending_WM_INPUTEVENT(BufferHandle, int) {
  m_bInputArmed = true;
  Pump();
}

int32_t CTimingLibrary::PlayPosition() const {
  // While the thread runs, the core's clock fields belong to it, so this reads the atomic copy it
  // last published; otherwise the position is computed for this moment.
  return m_thread.joinable() ? m_core.PublishedPosition() : m_core.Position(NowMicros());
}

void CTimingLibrary::InjectInput(uint32_t message) {
  // With a thread, the message waits in its own queue and is stamped when the thread takes it; one
  // the queue refuses is dropped. Device -1 marks input that came from no real device.
  if (m_pInjected && m_thread.joinable()) {
    if (m_pInjected->Push(message)) WakeThread();
    return;
  }
  m_core.Input(message, -1, NowMicros());
  Pump();
}

// ---- devices ----

int CTimingLibrary::CountOutputDevices() const { return 1 + (m_pSequencer ? m_pSequencer->OutputCount() : 0); }

std::string CTimingLibrary::OutputDeviceName(int index) const {
  if (index == 0) return "Software synthesizer";
  return m_pSequencer && index > 0 && index - 1 < m_pSequencer->OutputCount() ? m_pSequencer->OutputName(index - 1)
                                                                              : std::string();
}

int CTimingLibrary::CountInputDevices() const {
  return (m_pSequencer ? m_pSequencer->InputCount() : 0) + int(m_standInInputs.size());
}

std::string CTimingLibrary::InputDeviceName(int index) const {
  const int real = m_pSequencer ? m_pSequencer->InputCount() : 0;
  if (index < 0 || index >= CountInputDevices()) return std::string();
  return index < real ? m_pSequencer->InputName(index) : m_standInInputs[size_t(index - real)];
}

uint32_t CTimingLibrary::StandInInputMask() const {
  const int real = m_pSequencer ? m_pSequencer->InputCount() : 0;
  uint32_t mask = 0;
  for (int i = real; i < CountInputDevices() && i < 32; ++i) mask |= 1u << i;
  return mask;
}

void CTimingLibrary::SetStandInInputs(std::vector<std::string> names) { m_standInInputs = std::move(names); }

uint32_t CTimingLibrary::OpenInputs(uint32_t mask) {
  const uint32_t standIns = StandInInputMask();
  if (m_pSequencer)
    Execute(Command(Command::kConnectInputs, mask & ~standIns));
  else
    m_dwOpenInputs = 0;
  // A stand-in has nothing to connect.
  return m_dwOpenInputs | (mask & standIns);
}

void CTimingLibrary::CloseInputs() { OpenInputs(0); }

void CTimingLibrary::SetInputHandler(IMidiInputHandler* handler) {
  m_pInputHandler = handler;
  Execute(Command(Command::kSetInputHandler, 0, 0, 0, 0, handler));
}

void CTimingLibrary::SetOutputDevice(int index, IMidiOutput* output) {
  if (index < 0 || index >= kMaxOutputDevices) return;
  m_aOverride[index] = output;
  // DeviceFor sees the override just stored, so null falls back to the library's own device. When
  // Execute returns, the core no longer uses the previous device.
  Execute(Command(Command::kSetDevice, uint32_t(index), 0, 0, 0, DeviceFor(index)));
}

void CTimingLibrary::SetLog(CLogSink* log) {
  m_options.log = log;
  Execute(Command(Command::kSetLog, 0, 0, 0, 0, log));
}

// ---- the shell's entry points ----

bool LoadMidiTimerDll() {
  if (CTimingLibrary::Instance().Open()) {
    CTimingLibrary::Instance().AttachToEventLoop();
    return true;
  }
  MessageBoxId(kIdsLoadError, kMbOk | kMbIconStop, 0, kLibraryName);
  return false;
}

void UnloadMidiTimerDll() { CTimingLibrary::Instance().Close(); }

bool IsMidiTimerLoaded() { return CTimingLibrary::Instance().IsOpen(); }

}  // namespace vuvoze
