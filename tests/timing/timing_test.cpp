// The timing library: its lock-free queue, the record layout, the log sink, the timer on a
// manual clock (when records come due, tempo and time base, the messages and their re-arming)
// and on its own thread (commands, delivery, and no allocation while playing).

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "platform/timing/clock.h"
#include "platform/timing/midi_output.h"
#include "platform/timing/spsc_ring.h"
#include "platform/timing/timing_library.h"

// Allocations made on the timing thread while it plays (counted once it is known).
namespace {
std::atomic<std::thread::id> g_timingThread{};
std::atomic<long> g_timingThreadAllocations{0};
}  // namespace

void* operator new(std::size_t size) {
  if (g_timingThread.load(std::memory_order_relaxed) == std::this_thread::get_id())
    g_timingThreadAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace vuvoze::test {
namespace {

PlaybackRecord Rec(int32_t time, uint32_t word, uint32_t reference = kNoReference) {
  return PlaybackRecord{time, word, word, reference, reference};
}

// Records every message the library delivers.
struct Listener : ITimingListener {
  void OnTimingMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override {
    messages.push_back({message, wParam, lParam});
  }
  struct Message {
    uint32_t message;
    uintptr_t wParam;
    intptr_t lParam;
  };
  std::vector<Message> Of(uint32_t kind) const {
    std::vector<Message> out;
    for (const Message& m : messages)
      if (m.message == kind) out.push_back(m);
    return out;
  }
  std::vector<Message> messages;
};

TEST(SpscRing, KeepsOrderAcrossThreadsAndHoldsExactlyItsCapacity) {
  CSpscRing<int> small(3);
  EXPECT_TRUE(small.Push(1) && small.Push(2) && small.Push(3));
  EXPECT_TRUE(small.Full());
  EXPECT_FALSE(small.Push(4));
  int v = 0;
  EXPECT_TRUE(small.Pop(v));
  EXPECT_EQ(v, 1);
  EXPECT_TRUE(small.Push(4));

  constexpr int kCount = 200'000;
  CSpscRing<int> ring(64);
  std::thread producer([&] {
    for (int i = 0; i < kCount; ++i)
      while (!ring.Push(i)) std::this_thread::yield();
  });
  int expected = 0;
  bool ordered = true;
  while (expected < kCount) {
    int item;
    if (!ring.Pop(item)) {
      std::this_thread::yield();
      continue;
    }
    ordered &= item == expected++;
  }
  producer.join();
  EXPECT_TRUE(ordered);
  EXPECT_TRUE(ring.Empty());

  // Items that own memory are constructed and destroyed as the ring's storage comes and goes;
  // wrapping round overwrites the oldest.
  CSpscRing<std::string> words(2);
  const std::string longWord(100, 'x');
  EXPECT_TRUE(words.Push("one") && words.Push(longWord));
  std::string w;
  EXPECT_TRUE(words.Pop(w));
  EXPECT_EQ(w, "one");
  EXPECT_TRUE(words.Push("three"));
  ASSERT_NE(words.Peek(), nullptr);
  EXPECT_EQ(*words.Peek(), longWord);
  EXPECT_TRUE(words.Pop(w) && words.Pop(w));
  EXPECT_EQ(w, "three");
}

TEST(PlaybackRecords, AreTwentyLittleEndianBytesInFieldOrder) {
  PlaybackRecord record{-2, 0x00403C91, 0x00003C81, 0x02000005, 0x02000009};
  std::array<uint8_t, kRecordBytes> bytes = EncodeRecord(record);
  const std::array<uint8_t, kRecordBytes> expected = {0xFE, 0xFF, 0xFF, 0xFF, 0x91, 0x3C, 0x40, 0x00, 0x81, 0x3C,
                                                      0x00, 0x00, 0x05, 0x00, 0x00, 0x02, 0x09, 0x00, 0x00, 0x02};
  EXPECT_EQ(bytes, expected);
  EXPECT_EQ(DecodeRecord(bytes.data()), record);
}

TEST(LogSink, KeepsTheFirstMessagesUpToItsCapacityAndCountsTheRest) {
  CLogSink log(3);
  for (int i = 0; i < 5; ++i) log.Record(LoggedMessage{i * 1500, i * 1500, i, 0, 0x90, uint8_t(60 + i), 100});
  ASSERT_EQ(log.Count(), 3u);
  EXPECT_EQ(log.Dropped(), 2u);
  EXPECT_EQ(log.At(2).data1, 62);
  EXPECT_EQ(log.ToTsv(), "0.000\t0\t0\t90\t60\t100\n1.500\t1\t0\t90\t61\t100\n3.000\t2\t0\t90\t62\t100\n");
  log.Clear();
  EXPECT_EQ(log.Count(), 0u);
}

// The library on a manual clock with a log and a listener.
class ManualTimer : public ::testing::Test {
 protected:
  ManualTimer() : m_timing(Options()) {
    m_timing.Open();
    m_buffer = m_timing.AllocCircularBuffer(64);
  }
  ~ManualTimer() override { m_timing.Close(); }
  TimingOptions Options() {
    TimingOptions o;
    o.clock = &m_clock;
    o.realDevices = false;
    o.log = &m_log;
    return o;
  }
  // Starts at tick 0 with the records given, the time base 96 ticks a quarter.
  void Start(const std::vector<PlaybackRecord>& records, uint32_t ticksPerSecond = 192) {
    m_timing.MidiMessage(Code(kCodeTicksPerWhole) | 384 << 8, 0);
    m_timing.MidiMessage(Code(kCodeTicksPerSecond) | ticksPerSecond << 8, 0);
    m_timing.PutEvent(m_buffer, Rec(0, kStartMarker));
    for (const PlaybackRecord& r : records) EXPECT_TRUE(m_timing.PutEvent(m_buffer, r));
    TimerData data;
    data.window = &m_listener;
    data.buffer = m_buffer;
    m_timing.EnableSound(1);
    m_timing.StartTimer(data);
  }
  std::vector<int64_t> SentMs() const {
    std::vector<int64_t> ms;
    for (const LoggedMessage& m : m_log.Messages()) ms.push_back(m.micros / 1000);
    return ms;
  }

  CManualClock m_clock;
  CLogSink m_log;
  CTimingLibrary m_timing;
  Listener m_listener;
  BufferHandle m_buffer = 0;
};

TEST_F(ManualTimer, RecordsComeDueByTheTimeBaseTheTempoAndTheTempoScale) {
  struct Case {
    const char* name;
    std::vector<uint32_t> before;  // messages sent before the start
    std::vector<PlaybackRecord> records;
    std::vector<int64_t> sent;  // milliseconds
  };
  const uint32_t note = ShortMessage(0x90, 60, 100);
  const Case cases[] = {
      {"192 ticks a second", {}, {Rec(96, note), Rec(192, note)}, {500, 1000}},
      {"a tempo record halves the pace from its tick",
       {},
       {Rec(96, note), Rec(96, Code(kCodeTempo) | 1'000'000), Rec(192, note)},
       {500, 1500}},
      {"a jump's tempo mark changes nothing", {}, {Rec(96, kTempoJumpMark), Rec(192, note)}, {1000}},
      {"tempo scale 2/1 plays twice as fast", {Code(kCodeTempoScale) | 2 << 12 | 1}, {Rec(192, note)}, {500}},
      {"absolute time ignores tempo records", {}, {Rec(96, Code(kCodeTempo) | 2'000'000), Rec(192, note)}, {1000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_log.Clear();
    m_timing.StopTimer();
    m_timing.FreeCircularBuffer(m_buffer);
    m_buffer = m_timing.AllocCircularBuffer(64);
    m_timing.MidiMessage(Code(kCodeTempoScale) | 1 << 12 | 1, 0);
    int64_t start = m_clock.NowMicros();
    for (uint32_t word : c.before) m_timing.MidiMessage(word, 0);
    Start(c.records);
    if (std::string(c.name).starts_with("absolute")) m_timing.MidiMessage(Code(kCodeTicksPerSecond) | 192 << 8 | 1, 0);
    m_timing.RunUntil(start + 3'000'000);
    std::vector<int64_t> sent;
    for (const LoggedMessage& m : m_log.Messages())
      if (m.status == 0x90) sent.push_back((m.micros - start) / 1000);
    EXPECT_EQ(sent, c.sent);
  }
}

TEST_F(ManualTimer, TakenEventsWaitForTheirReArmingAndEndWithMinusOne) {
  Start({Rec(10, ShortMessage(0x90, 60, 1), 0x01000005), Rec(10, ShortMessage(0x90, 62, 1), 0x01000006),
         Rec(20, ShortMessage(0x80, 60, 0), 0x01000007)});
  m_timing.RunUntil(1'000'000);
  // Only the first is delivered until the receiver re-arms.
  ASSERT_EQ(m_listener.Of(WM_TAKENEVENT).size(), 1u);
  EXPECT_EQ(m_listener.Of(WM_TAKENEVENT)[0].lParam, 0x01000005);
  EXPECT_EQ(m_listener.Of(WM_TAKENEVENT)[0].wParam, ShortMessage(0x90, 60, 1));
  EXPECT_TRUE(m_listener.Of(WM_BUFFERDRAINED).empty()) << "messages keep their order";
  m_timing.SetPending_WM_TAKENEVENT(m_buffer, 0);
  m_timing.SetPending_WM_TAKENEVENT(m_buffer, 0);
  m_timing.SetPending_WM_TAKENEVENT(m_buffer, 0);
  std::vector<Listener::Message> taken = m_listener.Of(WM_TAKENEVENT);
  ASSERT_EQ(taken.size(), 4u);
  EXPECT_EQ(taken[2].lParam, 0x01000007);
  EXPECT_EQ(taken[3].lParam, -1);
  EXPECT_EQ(m_listener.Of(WM_BUFFERDRAINED).size(), 1u);
  // The period came once; it comes again only after re-arming.
  ASSERT_EQ(m_listener.Of(WM_PERIOD).size(), 1u);
  m_timing.SetPending_WM_PERIOD(m_buffer, 0);
  m_timing.RunUntil(1'100'000);
  EXPECT_EQ(m_listener.Of(WM_PERIOD).size(), 2u);
}

TEST_F(ManualTimer, AListenerThatGoesAwayGetsNothingMore) {
  Start({Rec(10, ShortMessage(0x90, 60, 1), 0x01000005), Rec(20, ShortMessage(0x80, 60, 0), 0x01000006)});
  m_timing.RunUntil(1'000'000);
  size_t before = m_listener.messages.size();
  m_timing.ForgetListener(&m_listener);
  m_timing.SetPending_WM_TAKENEVENT(m_buffer, 0);
  m_timing.SetPending_WM_PERIOD(m_buffer, 0);
  m_timing.RunUntil(2'000'000);
  EXPECT_EQ(m_listener.messages.size(), before);
}

TEST_F(ManualTimer, AFullBufferRefusesAndTakesAgainOnceRecordsPlay) {
  BufferHandle small = m_timing.AllocCircularBuffer(2);
  EXPECT_TRUE(m_timing.PutEvent(small, Rec(0, kStartMarker)));
  EXPECT_TRUE(m_timing.PutEvent(small, Rec(10, ShortMessage(0x90, 60, 1))));
  EXPECT_TRUE(m_timing.IsBufFull(small));
  EXPECT_FALSE(m_timing.PutEvent(small, Rec(20, ShortMessage(0x80, 60, 0))));
  TimerData data;
  data.window = &m_listener;
  data.buffer = small;
  m_timing.EnableSound(1);
  m_timing.StartTimer(data);
  m_timing.RunUntil(m_clock.NowMicros() + 500'000);
  EXPECT_TRUE(m_timing.IsBufEmpty(small));
  EXPECT_TRUE(m_timing.PutEvent(small, Rec(200, ShortMessage(0x80, 60, 0))));
  m_timing.RunUntil(m_clock.NowMicros() + 2'000'000);
  EXPECT_EQ(m_log.Count(), 2u);
  // A handle from before a buffer was freed names nothing.
  m_timing.StopTimer();
  m_timing.FreeCircularBuffer(small);
  EXPECT_FALSE(m_timing.PutEvent(small, Rec(0, 0x90)));
}

TEST_F(ManualTimer, TranspositionAndMuteFollowTheNoteNotTheMomentItEnds) {
  m_timing.MidiMessage(Code(kCodeTranspose) | 0x002 << 12 | 3, 0);  // port 0, channel 2: +3
  Start({Rec(10, ShortMessage(0x92, 60, 90)), Rec(20, ShortMessage(0x93, 60, 90)),
         Rec(30, Code(kCodeTranspose) | 0x002 << 12 | 0), Rec(40, ShortMessage(0x82, 60, 0)),
         Rec(50, Code(kCodeChannelFlags) | 0x003 << 12 | kChannelMuted), Rec(60, ShortMessage(0x93, 62, 90))});
  m_timing.RunUntil(2'000'000);
  std::vector<std::pair<int, int>> notes;
  for (const LoggedMessage& m : m_log.Messages())
    if ((m.status & 0xE0) == 0x80) notes.push_back({m.status, m.data1});
  // Channel 2 was transposed by 3 when its note began; its note-off ends that key though the
  // transposition is gone. Muted, channel 3 falls silent at once and takes no new note.
  const std::vector<std::pair<int, int>> expected = {{0x92, 63}, {0x93, 60}, {0x82, 63}, {0x83, 60}};
  EXPECT_EQ(notes, expected);
}

TEST_F(ManualTimer, OnlyTheMuteBitOfTheChannelFlagsSilencesAChannel) {
  // The console marks held program, volume and pan in bits 0-2 of the same byte: channel 3
  // with all three held still sounds; the mute bit (7) silences it at once.
  Start({Rec(10, Code(kCodeChannelFlags) | 0x003 << 12 | 0x07), Rec(20, ShortMessage(0x93, 60, 90)),
         Rec(30, Code(kCodeChannelFlags) | 0x003 << 12 | 0x87), Rec(40, ShortMessage(0x93, 62, 90))});
  m_timing.RunUntil(2'000'000);
  std::vector<std::pair<int, int>> notes;
  for (const LoggedMessage& m : m_log.Messages())
    if ((m.status & 0xE0) == 0x80) notes.push_back({m.status, m.data1});
  const std::vector<std::pair<int, int>> expected = {{0x93, 60}, {0x83, 60}};
  EXPECT_EQ(notes, expected);
}

// Where the machine has no MIDI input, declared stand-ins are its devices: counted, named,
// opened as asked; taking them away leaves none.
TEST_F(ManualTimer, StandInInputsAreListedAndOpenUntilTakenAway) {
  EXPECT_EQ(m_timing.CountInputDevices(), 0);
  EXPECT_EQ(m_timing.OpenInputs(1), 0u);
  m_timing.SetStandInInputs({"Keys", "Pads"});
  ASSERT_EQ(m_timing.CountInputDevices(), 2);
  EXPECT_EQ(m_timing.InputDeviceName(1), "Pads");
  EXPECT_EQ(m_timing.InputDeviceName(2), "");
  EXPECT_EQ(m_timing.OpenInputs(0b111), 0b11u) << "only devices that are there open";
  m_timing.SetStandInInputs({});
  EXPECT_EQ(m_timing.CountInputDevices(), 0);
  EXPECT_EQ(m_timing.OpenInputs(1), 0u);
}

TEST(TimingThread, PlaysOnItsOwnClockDeliversThroughPumpAndAllocatesNothing) {
  CLogSink log(1 << 14);
  TimingOptions options;
  options.realDevices = false;
  options.log = &log;
  CTimingLibrary timing(options);
  ASSERT_TRUE(timing.Open());
  // An output that tells which thread sends.
  struct Watch final : IMidiOutput {
    bool Send(uint8_t, uint8_t, uint8_t, uint8_t) override {
      g_timingThread.store(std::this_thread::get_id());
      return true;
    }
    std::string Name() const override { return "watch"; }
  } watch;
  timing.SetOutputDevice(0, &watch);
  Listener listener;
  BufferHandle buffer = timing.AllocCircularBuffer(4096);
  timing.MidiMessage(Code(kCodeTicksPerSecond) | 1000 << 8, 0);  // a tick is a millisecond
  timing.PutEvent(buffer, Rec(0, kStartMarker));
  timing.PutEvent(buffer, Rec(1, ShortMessage(0x90, 1, 1)));  // makes the thread known
  constexpr int kNotes = 2000;
  for (int i = 0; i < kNotes; ++i) timing.PutEvent(buffer, Rec(50 + i / 10, ShortMessage(0x90, 40 + i % 40, 90), i));
  TimerData data;
  data.window = &listener;
  data.buffer = buffer;
  timing.EnableSound(1);
  timing.StartTimer(data);
  // Messages wait for the main thread; re-arming lets the next through.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (listener.Of(WM_BUFFERDRAINED).empty() && std::chrono::steady_clock::now() < deadline) {
    timing.Pump();
    for (int i = 0; i < 100; ++i) timing.SetPending_WM_TAKENEVENT(buffer, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  timing.StopTimer();
  std::thread::id sender = g_timingThread.load();
  g_timingThread.store(std::thread::id{});
  EXPECT_NE(sender, std::thread::id{});
  EXPECT_NE(sender, std::this_thread::get_id()) << "output is sent from the timing thread";
  EXPECT_EQ(listener.Of(WM_BUFFERDRAINED).size(), 1u);
  // The notes, then at the stop a note-off for each one still sounding and the channel's
  // sustain and all-notes-off.
  EXPECT_EQ(log.Count(), size_t(1 + kNotes + 1 + kNotes + 2));
  EXPECT_EQ(listener.Of(WM_TAKENEVENT).size(), size_t(kNotes + 1)) << "each played event, then -1";
  EXPECT_EQ(g_timingThreadAllocations.load(), 0) << "the timing thread allocated while playing";
  timing.SetOutputDevice(0, nullptr);
  timing.Close();
}

}  // namespace
}  // namespace vuvoze::test
