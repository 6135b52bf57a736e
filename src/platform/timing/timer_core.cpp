/*
 * Plays timed records from an event buffer to the output devices, clicks the metronome and stamps
 * incoming messages with their tick, all on a clock the caller passes in as now. Time is a
 * straight line from an anchor (a tick and its microsecond) at the current rate, so whatever bends
 * the line sets a new anchor. Process is the step: it plays what is due and returns the time at
 * which it next needs to be called. Records and direct messages meet in PlayWord, which either
 * sounds a word or changes state, and sound leaves through Emit. News for the program goes into
 * the outbox through Post.
 */
#include "platform/timing/timer_core.h"

#include <algorithm>

namespace vuvoze {
namespace {

constexpr size_t kKeyTable = size_t(kMaxPorts) * 16 * 128;
constexpr uint8_t kControlVolume = 7;
constexpr uint8_t kControlPan = 10;
constexpr uint8_t kControlSustain = 64;
constexpr uint8_t kControlAllNotesOff = 123;
constexpr uint32_t kDefaultTicksPerSecond = 192;
constexpr uint32_t kDefaultTicksPerWhole = 384;
// Tempos below this many microseconds a quarter are marks, not tempos (a jump's first tempo
// record carries 1).
constexpr uint32_t kLeastTempo = 1000;

// Flat index into the per-key tables: port 1, channel 9, key 60 gives (1 * 16 + 9) * 128 + 60 =
// 3260. The masks keep out-of-range arguments inside 128 ports, 16 channels and 128 keys.
size_t KeyIndex(uint8_t port, uint8_t channel, uint8_t key) {
  return (size_t(port & 0x7F) * 16 + (channel & 15)) * 128 + (key & 0x7F);
}

// a * b / c with a 128-bit product, so the multiplication cannot overflow; c must be positive.
// Division truncates toward zero, hence the two corrections: 5 / 2 rounded up gives 3, and -1 / 2
// rounded down gives -1. Results are held to half the 64-bit range, which leaves callers room to
// add an anchor.
int64_t MulDiv(int64_t a, int64_t b, int64_t c, bool roundUp) {
  __int128 p = __int128(a) * b;
  __int128 q = p / c;
  if (roundUp && q * c < p) ++q;
  if (!roundUp && q * c > p) --q;  // floor for negative values
  if (q > INT64_MAX / 2) return INT64_MAX / 2;
  if (q < INT64_MIN / 2) return INT64_MIN / 2;
  return int64_t(q);
}

bool IsNoteOff(uint8_t status, uint8_t velocity) {
  return (status & 0xF0) == 0x80 || ((status & 0xF0) == 0x90 && velocity == 0);
}

}  // namespace

CTimerCore::CTimerCore(CSpscRing<TimingNote>& outbox)
    : m_outbox(outbox), m_aSounding(MakeZeroedArray<uint8_t>(kKeyTable)), m_aPlayedKey(MakeZeroedArray<uint8_t>(kKeyTable)) {
  for (auto& device : m_aDeviceVolume) device[0] = device[1] = device[2] = 100;
}

CTimerCore::~CTimerCore() = default;

void CTimerCore::SetDevice(int index, IMidiOutput* output) {
  if (index >= 0 && index < kMaxOutputDevices) m_aDevices[index] = output;
}

// ---- time ----

CTimerCore::Rate CTimerCore::Effective() const {
  Rate r = m_rate;
  r.num *= m_nScaleDen;
  r.den *= m_nScaleNum;
  return r;
}

// Rounds up while TickAt rounds down, so that at the time given here the tick has been reached. At
// 2000000/384 microseconds a tick, tick 1 lies at 5208.33: 5209 gives tick 1 back, but 5208 would
// still give 0 and Process would wake too early.
int64_t CTimerCore::UsAt(int32_t tick) const {
  Rate r = Effective();
  return m_nAnchorUs + MulDiv(int64_t(tick) - m_nAnchorTick, r.num, r.den, true);
}

int32_t CTimerCore::TickAt(int64_t now) const {
  // A frozen clock stands on its anchor, and a time before the anchor never yields an earlier
  // tick.
  if (m_bFrozen || now <= m_nAnchorUs) return m_nAnchorTick;
  Rate r = Effective();
  int64_t tick = m_nAnchorTick + MulDiv(now - m_nAnchorUs, r.den, r.num, false);
  return int32_t(std::min<int64_t>(tick, INT32_MAX));
}

int32_t CTimerCore::Position(int64_t now) const { return m_bRunning ? TickAt(now) : m_nPosition; }

void CTimerCore::ForgetListener(ITimingListener* listener) {
  if (m_data.window == listener) m_data.window = nullptr;
  if (m_record.window == listener) m_record.window = nullptr;
}

void CTimerCore::Anchor(int32_t tick, int64_t us) {
  m_nAnchorTick = tick;
  m_nAnchorUs = us;
}

// Changes the rate only. Callers that are running anchor first, since otherwise the time since the
// old anchor would be measured again at the new rate. 500000 a quarter with 384 ticks a whole note
// gives 2000000/384, or 96 ticks a quarter.
void CTimerCore::SetTempo(uint32_t usPerQuarter) {
  if (m_bAbsoluteTime || usPerQuarter < kLeastTempo) return;
  m_rate.num = int64_t(usPerQuarter) * 4;
  m_rate.den = m_nTicksPerWhole ? m_nTicksPerWhole : kDefaultTicksPerWhole;
}

// ---- messages to the program ----

void CTimerCore::Post(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  // News of recorded input goes to the recording's listener, everything else to the one given with
  // the timer data. With no listener the note is discarded; with a full outbox it is lost and
  // counted.
  ITimingListener* target = m_pInput && message == WM_INPUTEVENT ? m_record.window : m_data.window;
  if (!target) return;
  if (!m_outbox.Push(TimingNote{target, message, wParam, lParam})) ++m_nOutboxFull;
}

// ---- the timer ----

void CTimerCore::Prepare(const TimerData& data, CEventBuffer* buffer) {
  m_data = data;
  m_pBuffer = buffer;
  m_bDrainPosted = false;
}

void CTimerCore::Start(const TimerData& data, CEventBuffer* buffer, int64_t now) {
  if (m_bRunning) Stop(now);
  Prepare(data, buffer);
  if (m_pBuffer) {
    const PlaybackRecord* first = m_pBuffer->Peek();
    // A start marker at the head of the buffer sets the position. It is only peeked at here;
    // Process takes it later, and PlayWord does nothing with it.
    if (first && first->forward == kStartMarker) m_nPosition = first->time;
  }
  m_bFrozen = data.speed == 0 || m_bWaitingFirstInput;
  Anchor(m_nPosition, now);
  m_bRunning = true;
  m_nNextPeriod = now;
  // The metronome counts beats from the reference measure, in ticks, so it follows tempo
  // changes: a beat is beatMs at the rate the timer starts with.
  m_nBeatTicks = 0;
  if ((data.flags & kStartRecording) && data.beatMs > 0) {
    Rate r = Effective();
    // 500 ms beats at 2000000/384 microseconds a tick give 96 ticks. The minimum of 1 keeps the
    // divisions by m_nBeatTicks valid and the click loop in Metronome moving.
    m_nBeatTicks = int32_t(std::max<int64_t>(1, MulDiv(int64_t(data.beatMs) * 1000, r.den, r.num, false)));
    // Rounded to the nearest whole beat: a 2000 ms measure with 500 ms beats gives (2000 + 250) /
    // 500 = 4.
    m_nBeatsPerMeasure = std::max(1, (data.measureMs + data.beatMs / 2) / data.beatMs);
    if (data.flags & kStartPrimaryBeat) m_nMetroSwitches |= 2;
    if (data.flags & kStartSecondaryBeat) m_nMetroSwitches |= 4;
    int32_t from = std::max(m_nPosition, data.referenceTime);
    // Rounds up to the first beat at or after the position: from tick 100 with reference 0 and
    // 96-tick beats, (100 + 95) / 96 = 2, so the first click falls on tick 192.
    int64_t beats = (int64_t(from) - data.referenceTime + m_nBeatTicks - 1) / m_nBeatTicks;
    m_nNextClick = int32_t(data.referenceTime + beats * m_nBeatTicks);
    m_nCountInEnd = int32_t(
        std::min<int64_t>(INT32_MAX, int64_t(m_nPosition) + int64_t(m_nCountIn) * m_nBeatsPerMeasure * m_nBeatTicks));
  }
}

void CTimerCore::Stop(int64_t now) {
  if (m_bRunning) {
    // Position() reads m_nPosition once the timer is stopped, so the clock's last tick is stored
    // there first.
    m_nPosition = TickAt(now);
    m_bRunning = false;
  }
  m_nPublished.store(m_nPosition, std::memory_order_relaxed);
  Silence(now);
}

void CTimerCore::GoTo(int32_t time, ITimingListener* window, CEventBuffer* buffer, bool prepared, int64_t now) {
  if (window) m_data.window = window;
  if (buffer) m_pBuffer = buffer;
  m_nPublished.store(time, std::memory_order_relaxed);
  // A prepared buffer already matches the target, so only the position and the anchor move and
  // nothing sounds.
  if (prepared || !m_pBuffer) {
    m_nPosition = time;
    Anchor(time, now);
    return;
  }
  // Dragging: the direction follows the drag; records passed on the way sound at once.
  int32_t from = Position(now);
  int direction = time >= from ? 1 : -1;
  if (direction != m_pBuffer->Direction()) {
    // Notes begun in the old direction are ended before the buffer turns, because their ends may
    // no longer come up in the new one.
    Silence(now);
    m_pBuffer->Turn(direction);
    m_bDrainPosted = false;
  }
  while (const PlaybackRecord* r = m_pBuffer->Peek()) {
    bool passed = direction > 0 ? r->time <= time : r->time >= time;
    if (!passed) break;
    // Copied before Take removes it, since PlayRecord needs it afterwards.
    PlaybackRecord record = *r;
    m_pBuffer->Take(record);
    PlayRecord(record, direction, now, now);
  }
  m_nPosition = time;
  Anchor(time, now);
  if (m_pBuffer->IsEmpty() && !m_bDrainPosted) {
    m_bDrainPosted = true;
    Post(WM_BUFFERDRAINED, 0, 0);
  }
}

void CTimerCore::Forget(CEventBuffer* buffer, int64_t now) {
  if (!buffer) return;
  if (buffer == m_pBuffer) {
    // Stopped while the buffer is still attached, so that the clock does not run on without it.
    // The same buffer may also be the recording's input, which is checked separately below.
    if (m_bRunning) Stop(now);
    m_pBuffer = nullptr;
  }
  if (buffer == m_pInput) m_pInput = nullptr;
}

// ---- sound ----

void CTimerCore::EnableSound(uint32_t outputs) {
  m_bSoundOn = true;
  m_dwOutputs = outputs;
}

void CTimerCore::DisableSound(int64_t now) {
  // Must come before the flag is cleared, because Emit drops everything once sound is off and the
  // note-offs would be lost.
  Silence(now);
  m_bSoundOn = false;
}

void CTimerCore::Emit(uint8_t port, uint8_t status, uint8_t d1, uint8_t d2, int64_t now, int64_t due,
                      uint32_t outputs) {
  if (!m_bSoundOn) return;
  // Logged before the device is chosen, so the log also holds messages that no selected device
  // receives.
  if (m_pLog) m_pLog->Record(LoggedMessage{now, due, Position(now), port, status, d1, d2});
  // A port goes to the device of its number when that one is selected, else to the first
  // selected device (the synthesizer, device 0, in the usual case).
  if (outputs == 0) return;
  // With devices 0 and 2 selected (mask 5), port 2 goes to device 2, and port 1 goes to device 0,
  // the lowest set bit. The count of trailing zeros is undefined for 0, hence the return above.
  int device = port < kMaxOutputDevices && (outputs >> port & 1) ? port : __builtin_ctz(outputs);
  if (device >= kMaxOutputDevices) return;
  IMidiOutput* output = m_aDevices[device];
  if (output && !output->Send(port, status, d1, d2)) m_nFailures.fetch_add(1, std::memory_order_relaxed);
}

// Ends what this class has started, on the channels used since the last call. Each counted note
// gets as many note-offs as it had note-ons; sustain off and all notes off then follow for what
// the counts do not cover, such as preview notes. Clearing the marks makes a second call send
// nothing more for these channels.
void CTimerCore::Silence(int64_t now) {
  for (int port = 0; port < kMaxPorts; ++port) {
    if (!m_aUsedChannels[port]) continue;
    for (int channel = 0; channel < 16; ++channel) {
      if (!(m_aUsedChannels[port] >> channel & 1)) continue;
      uint8_t status = uint8_t(channel);
      if (m_aChannelNotes[port][channel]) {
        for (int key = 0; key < 128; ++key) {
          uint8_t& count = m_aSounding[KeyIndex(uint8_t(port), uint8_t(channel), uint8_t(key))];
          for (; count; --count) Emit(uint8_t(port), 0x80 | status, uint8_t(key), 0, now, now, m_dwOutputs);
        }
        m_aChannelNotes[port][channel] = 0;
      }
      Emit(uint8_t(port), 0xB0 | status, kControlSustain, 0, now, now, m_dwOutputs);
      Emit(uint8_t(port), 0xB0 | status, kControlAllNotesOff, 0, now, now, m_dwOutputs);
    }
    m_aUsedChannels[port] = 0;
  }
  if (m_nClickOff != kNever) {
    Emit(m_nMetroPort, 0x80 | m_nMetroChannel, m_nClickKey, 0, now, now, m_dwOutputs);
    m_nClickOff = kNever;
  }
}

void CTimerCore::StartNote(uint8_t channel, uint8_t note, uint8_t velocity, uint32_t outputs, int64_t now) {
  uint8_t status = 0x90 | (channel & 15);
  m_aUsedChannels[0] |= uint16_t(1u << (channel & 15));
  bool wasOn = m_bSoundOn;
  m_bSoundOn = true;  // a preview note sounds whatever the transport does
  Emit(0, status, note & 0x7F, velocity & 0x7F, now, now, outputs ? outputs : m_dwOutputs.load());
  // StopNote reads this mask to reach the devices the note started on; 0 stands for the current
  // selection.
  m_aPreviewOutputs[channel & 15][note & 0x7F] = outputs;
  m_bSoundOn = wasOn;
}

void CTimerCore::StopNote(uint8_t channel, uint8_t note, uint8_t value, int64_t now) {
  bool wasOn = m_bSoundOn;
  m_bSoundOn = true;
  uint32_t& started = m_aPreviewOutputs[channel & 15][note & 0x7F];
  Emit(0, 0x80 | (channel & 15), note & 0x7F, value & 0x7F, now, now, started ? started : m_dwOutputs.load());
  started = 0;
  m_bSoundOn = wasOn;
}

// The last argument says that the word is not part of the song: channel changes are then not
// reported to the program, and a tempo takes effect now instead of at a record's tick.
void CTimerCore::Message(uint32_t word, uint32_t param, int64_t now) { PlayWord(word, param, now, now, false); }

// ---- playing ----

void CTimerCore::PlayRecord(const PlaybackRecord& record, int direction, int64_t now, int64_t due) {
  uint32_t word = direction < 0 ? record.backward : record.forward;
  uint32_t reference = direction < 0 ? record.refBackward : record.refForward;
  m_pBuffer->NotePlayed(record);
  // Set before PlayWord, where tempo and locate records measure from this tick rather than from
  // the time they are handled.
  m_nRecordTick = record.time;
  PlayWord(word, 0, now, due, true);
  if (reference != kNoReference) Post(WM_TAKENEVENT, word, intptr_t(int32_t(reference)));
}

void CTimerCore::PlayChannelMessage(uint32_t word, int64_t now, int64_t due, bool fromRecord) {
  uint8_t status = StatusOf(word), port = PortOf(word), channel = status & 15;
  uint8_t d1 = Data1Of(word), d2 = Data2Of(word);
  uint16_t key = uint16_t(port * 16 + channel);
  uint8_t kind = status & 0xF0;
  m_aUsedChannels[port] |= uint16_t(1u << channel);
  if (kind == 0x90 && d2 > 0) {
    // Muting stops only note-ons. Note-offs and controllers still pass, so the voice keeps its
    // settings for when it sounds again.
    if (m_aFlags[key] & kChannelMuted) return;
    // Clamped to the MIDI range: key 125 moved up 5 sounds as 127. Several written keys can
    // therefore share one sounding key, which is why notes are counted and not just flagged.
    int played = std::clamp(d1 + m_aTranspose[key], 0, 127);
    uint8_t& count = m_aSounding[KeyIndex(port, channel, uint8_t(played))];
    // One more would wrap the byte to 0, and the note-offs for the notes already sounding would
    // then be ignored.
    if (count == UINT8_MAX) {
      m_nNotesDropped.fetch_add(1, std::memory_order_relaxed);
      return;
    }
    ++count;
    ++m_aChannelNotes[port][channel];
    m_aPlayedKey[KeyIndex(port, channel, d1)] = uint8_t(played);
    Emit(port, status, uint8_t(played), d2, now, due, m_dwOutputs);
    return;
  }
  if (IsNoteOff(status, d2)) {
    // A note-off ends the key its note-on sounded on, whatever the transposition now; one
    // that ends nothing sounding is not sent.
    uint8_t played = m_aPlayedKey[KeyIndex(port, channel, d1)];
    uint8_t& count = m_aSounding[KeyIndex(port, channel, played)];
    if (!count) return;
    --count;
    if (m_aChannelNotes[port][channel]) --m_aChannelNotes[port][channel];
    Emit(port, status, played, d2, now, due, m_dwOutputs);
    return;
  }
  Emit(port, status, d1, d2, now, due, m_dwOutputs);
  if (!fromRecord) return;
  intptr_t time = Position(now);
  // The value sits in the low byte and the port and channel key above it: program 5 on port 1,
  // channel 9 (key 25) is sent as 25 * 256 + 5 = 6405.
  if (kind == 0xC0) Post(WM_PROGRAMEVENT, uintptr_t(d1) | uintptr_t(key) << 8, time);
  if (kind == 0xB0 && d1 == kControlVolume) Post(WM_VOLUMEEVENT, uintptr_t(d2) | uintptr_t(key) << 8, time);
  if (kind == 0xB0 && d1 == kControlPan) Post(WM_PANEVENT, uintptr_t(d2) | uintptr_t(key) << 8, time);
}

// Sorts a word three ways: echoed input, a plain MIDI message, or a private code that mostly
// changes state. due is the time the word belongs to and now the time it is handled; the two
// differ when the caller is late.
void CTimerCore::PlayWord(uint32_t word, uint32_t param, int64_t now, int64_t due, bool fromRecord) {
  uint8_t code = CodeOf(word);
  if (code == kCodeThru) {
    // Input echoed at once: channel messages on the outputs of the mask.
    uint8_t status = StatusOf(word);
    if (status < 0x80 || status == 0xFE) return;
    bool wasOn = m_bSoundOn;
    m_bSoundOn = true;
    Emit(0, status, Data1Of(word), Data2Of(word), now, due, param ? param : m_dwOutputs.load());
    m_bSoundOn = wasOn;
    return;
  }
  if (!IsPrivateCode(word)) {
    uint8_t status = StatusOf(word);
    if (status >= 0x80 && status < 0xF0)
      PlayChannelMessage(word, now, due, fromRecord);
    else if (status >= 0xF8)
      Emit(PortOf(word), status, 0, 0, now, due, m_dwOutputs);
    // Anything else (a lyric's verse number) only marks the event as played.
    return;
  }
  // The private codes lay out their 24 bits differently: 0x019080 read as key and low byte is key
  // 25, value 0x80. byte1 overlaps the lower bits of key, so a code uses one or the other.
  uint16_t key = uint16_t(word >> 12 & 0xFFF);
  uint8_t low = uint8_t(word);
  uint8_t byte1 = uint8_t(word >> 8);
  switch (code) {
    case kCodeStartMarker:
      break;
    case kCodeChannelFlags:
      m_aFlags[key] = low;
      if (low & kChannelMuted) {
        // A voice muted while it sounds falls silent at once.
        uint8_t port = uint8_t(key >> 4 & 0x7F), channel = uint8_t(key & 15);
        for (int k = 0; k < 128 && m_aChannelNotes[port][channel]; ++k) {
          uint8_t& count = m_aSounding[KeyIndex(port, channel, uint8_t(k))];
          for (; count; --count, --m_aChannelNotes[port][channel])
            Emit(port, 0x80 | channel, uint8_t(k), 0, now, due, m_dwOutputs);
        }
      }
      break;
    case kCodeTranspose:
      if (key == kAllKeys)
        std::fill(std::begin(m_aTranspose), std::end(m_aTranspose), int8_t(low));
      else
        m_aTranspose[key] = int8_t(low);
      break;
    case kCodeLeftVolume:
    case kCodeRightVolume:
    case kCodeVolume:
      // Indexes by distance from kCodeLeftVolume, so the three volume codes must keep consecutive
      // values in this order.
      if (key < kMaxOutputDevices) m_aDeviceVolume[key][code - kCodeLeftVolume] = std::min<uint8_t>(low, 100);
      break;
    case kCodeResetChannels:
      std::fill(std::begin(m_aFlags), std::end(m_aFlags), uint8_t(0));
      std::fill(std::begin(m_aTranspose), std::end(m_aTranspose), int8_t(0));
      break;
    case kCodeTicksPerSecond: {
      uint32_t ticks = word >> 8 & 0xFFFF;
      m_bAbsoluteTime = (word & 1) != 0;
      m_rate = Rate{1'000'000, ticks ? ticks : kDefaultTicksPerSecond};
      if (m_bRunning) Anchor(TickAt(now), now);
      break;
    }
    case kCodeTicksPerWhole: {
      uint32_t ticks = word >> 8 & 0xFFFF;
      // Felt from the next tempo on, since SetTempo is what turns it into a rate.
      m_nTicksPerWhole = ticks ? ticks : kDefaultTicksPerWhole;
      m_bAbsoluteTime = (word & 1) != 0;
      break;
    }
    case kCodeTempo: {
      uint32_t tempo = word & 0xFFFFFF;
      if (fromRecord) {
        // Due at its own tick: the new rate counts from there, however late it is sent.
        if (m_bRunning && !m_bFrozen) Anchor(m_nRecordTick, UsAt(m_nRecordTick));
        SetTempo(tempo);
      } else {
        if (m_bRunning) Anchor(TickAt(now), now);
        SetTempo(tempo);
        // A set top bit means the other 31 bits carry a position: 0x80000180 puts a stopped timer
        // at tick 384. A running clock is not moved by it.
        if (param != kTempoWhilePlaying && (param & 0x80000000u)) {
          m_nPosition = int32_t(param & 0x7FFFFFFF);
          if (!m_bRunning) Anchor(m_nPosition, now);
        }
      }
      if (tempo >= kLeastTempo) Post(WM_TEMPOEVENT, kTempoEventTempo, intptr_t(tempo));
      break;
    }
    case kCodeTimeSignature:
      Post(WM_TEMPOEVENT, kTempoEventMetre, intptr_t(word & 0xFFFF00));
      break;
    case kCodeMetronomePort:
      m_nMetroPort = uint8_t(word >> 8 & 0x7F);
      break;
    case kCodeMetronomeChannel:
      m_nMetroChannel = byte1 & 15;
      break;
    case kCodePrimaryVolume:
      m_nPrimaryVolume = byte1 & 0x7F;
      break;
    case kCodeSecondaryVolume:
      m_nSecondaryVolume = byte1 & 0x7F;
      break;
    case kCodePrimaryPitch:
      m_nPrimaryPitch = byte1 & 0x7F;
      break;
    case kCodeSecondaryPitch:
      m_nSecondaryPitch = byte1 & 0x7F;
      break;
    case kCodeCountIn:
      m_nCountIn = byte1 & 0x7F;
      break;
    case kCodeMetronomeChanged:
      break;
    case kCodeMetronomeSwitches:
      // Bit 2 switches the first beat of the measure and bit 4 the others, as Metronome tests
      // them.
      m_nMetroSwitches = byte1 & 6;
      break;
    case kCodeLocate:
      // After a repeat or a jump the song goes on at the target: the position jumps there at
      // the moment this record was due.
      if (fromRecord && m_bRunning) {
        int32_t target = int32_t(word & 0xFFFFFF);
        // Anchoring at the due time keeps lateness from adding up over repeats. If a jump to tick
        // 0 was due at 10.000 s and is handled at 10.003 s, the song is already 3 ms past tick 0.
        Anchor(target, m_bFrozen ? now : UsAt(m_nRecordTick));
        Post(WM_SETPLAYTIME, 0, target);
      }
      break;
    case kCodeRouteInput:
      m_nRouteKey = key;
      break;
    case kCodeConsoleDefaults:
      for (auto& device : m_aDeviceVolume) device[0] = device[1] = device[2] = 100;
      break;
    case kCodeOutputDevices:
      // Silence sends through the current selection, so it has to run before the mask becomes
      // empty.
      if (param == 0) Silence(now);
      m_dwOutputs = param;
      break;
    case kCodeMoveVoice: {
      uint16_t from = key, to = uint16_t(word & 0xFFF);
      m_aFlags[to] = m_aFlags[from];
      m_aTranspose[to] = m_aTranspose[from];
      break;
    }
    case kCodeTempoScale: {
      uint16_t num = uint16_t(word >> 12 & 0xFFF), den = uint16_t(word & 0xFFF);
      // A zero on either side would end up as a divisor in UsAt or TickAt, so such a scale is
      // ignored. Anchoring first keeps the position where it is when the speed changes.
      if (num && den) {
        if (m_bRunning) Anchor(TickAt(now), now);
        m_nScaleNum = num;
        m_nScaleDen = den;
      }
      break;
    }
    case kCodeDrumNote: {
      // The kit sounds on the percussion channel whatever channel the metronome clicks on, and
      // is recorded as input of the first channel, which the recorder moves onto the kit's
      // slot of the track like any played note.
      const uint8_t kind = uint8_t(word & 0xF0);
      if (kind == 0x90 || kind == 0x80) {
        // Keeps the key (bits 8-14) and the velocity (bits 16-22), so that either status byte can
        // be put in below them.
        const uint32_t note = (word & 0x7F00) | (word & 0x7F0000);
        PlayChannelMessage(uint32_t(kind | kDrumNoteChannel) | note, now, due, false);
        if (m_pInput) Input(uint32_t(kind) | note, -1, now);
      }
      break;
    }
    default:
      break;
  }
}

// ---- recording ----

void CTimerCore::StartRecord(const RecordData& data, CEventBuffer* input, int64_t now) {
  m_record = data;
  m_pInput = input;
  m_bEndPosted = false;
  // Set before Start, which reads it to decide whether the clock begins frozen.
  m_bWaitingFirstInput = data.synchroStart;
  if (!m_bRunning && m_pBuffer) {
    // The prepared song plays while input is taken (a synchro start holds it until then).
    TimerData timer = m_data;
    timer.speed = data.speed;
    Start(timer, m_pBuffer, now);
  } else if (m_bRunning && data.synchroStart) {
    // Read before freezing, because a frozen TickAt returns the old anchor instead of the current
    // tick.
    m_nPosition = TickAt(now);
    m_bFrozen = true;
    Anchor(m_nPosition, now);
  }
}

void CTimerCore::StopRecord() {
  m_pInput = nullptr;
  m_bWaitingFirstInput = false;
}

void CTimerCore::Input(uint32_t message, int device, int64_t now) {
  uint8_t status = StatusOf(message);
  // Active sensing and timing clock are line traffic, not music.
  if (status == 0xFE || status == 0xF8 || status < 0x80) return;
  if (!m_pInput) {
    if (m_pInputHandler) m_pInputHandler->OnMidiInput(message & 0xFFFFFF, uint32_t(now / 1000), device);
    return;
  }
  if (m_bWaitingFirstInput) {
    // A synchro start: the clock starts with this message.
    m_bWaitingFirstInput = false;
    // The clock stays frozen if the timer's speed is 0, where input is taken in step time.
    m_bFrozen = m_data.speed == 0;
    int32_t at = m_bRunning ? m_nAnchorTick : m_nPosition;
    Anchor(at, now);
  }
  int32_t tick = Position(now);
  if (tick > m_record.end) return;
  // Echo while recording: channel messages go out on the port and channel of the track
  // being recorded.
  if ((m_data.flags & kStartThru) && status < 0xF0) {
    uint8_t channel = m_nRouteKey & 15, port = uint8_t(m_nRouteKey >> 4 & 0x7F);
    // Only the channel and port are replaced: status 0x93 with route key 25 goes out as 0x99 on
    // port 1. The record stored below keeps the channel it came in on.
    uint32_t echoed = ShortMessage(uint8_t((status & 0xF0) | channel), Data1Of(message), Data2Of(message), port);
    PlayChannelMessage(echoed, now, now, false);
  }
  PlaybackRecord record{tick, message & 0xFFFFFF, message & 0xFFFFFF, kNoReference, kNoReference};
  // When the input buffer takes no more, the message is counted as dropped and the program is not
  // notified.
  if (!m_pInput.load()->Put(record)) {
    m_nNotesDropped.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  Post(WM_INPUTEVENT, 0, 0);
}

// ---- the metronome ----

void CTimerCore::Click(bool primary, int64_t now, int64_t due) {
  // A click still sounding is ended first, since m_nClickKey remembers just one key to switch off.
  if (m_nClickOff != kNever) Emit(m_nMetroPort, 0x80 | m_nMetroChannel, m_nClickKey, 0, now, due, m_dwOutputs);
  m_nClickKey = primary ? m_nPrimaryPitch : m_nSecondaryPitch;
  Emit(m_nMetroPort, 0x90 | m_nMetroChannel, m_nClickKey, primary ? m_nPrimaryVolume : m_nSecondaryVolume, now, due,
       m_dwOutputs);
  m_nClickOff = due + kClickMicros;
}

int64_t CTimerCore::Metronome(int64_t now) {
  if (m_nClickOff != kNever && now >= m_nClickOff) {
    Emit(m_nMetroPort, 0x80 | m_nMetroChannel, m_nClickKey, 0, now, m_nClickOff, m_dwOutputs);
    m_nClickOff = kNever;
  }
  // Without a running beat, the end of a pending click is all there is to wake for.
  if (!m_nBeatTicks || !(m_data.flags & kStartRecording) || m_bFrozen) return m_nClickOff;
  int32_t tick = TickAt(now);
  // Catches up on every beat passed since the last step. With four beats a measure, beats 0, 4 and
  // 8 from the reference time are primary; during the count-in beats click whatever the switches
  // say.
  while (m_nNextClick <= tick) {
    int64_t beat = (int64_t(m_nNextClick) - m_data.referenceTime) / m_nBeatTicks;
    bool primary = beat % m_nBeatsPerMeasure == 0;
    bool countIn = m_nNextClick < m_nCountInEnd;
    bool on = countIn || (m_nMetroSwitches & (primary ? 2 : 4));
    if (on) Click(primary, now, UsAt(m_nNextClick));
    m_nNextClick += m_nBeatTicks;
  }
  return std::min(m_nClickOff, UsAt(m_nNextClick));
}

// ---- the step ----

int64_t CTimerCore::Process(int64_t now) {
  // A click can outlast the timer, so its note-off is still served while stopped.
  if (!m_bRunning) return m_nClickOff != kNever ? Metronome(now) : kNever;
  int64_t next = kNever;
  if (m_pBuffer && !m_bFrozen) {
    while (const PlaybackRecord* r = m_pBuffer->Peek()) {
      // The clock is read anew for each record, because a tempo or locate record just played may
      // have moved the anchor.
      if (r->time > TickAt(now)) {
        next = UsAt(r->time);
        break;
      }
      PlaybackRecord record = *r;
      m_pBuffer->Take(record);
      PlayRecord(record, 1, now, UsAt(record.time));
    }
    if (m_pBuffer->IsEmpty()) {
      // The flag makes the program hear of an empty buffer once, until records arrive or a new
      // start or turn resets it.
      if (!m_bDrainPosted) {
        m_bDrainPosted = true;
        Post(WM_TAKENEVENT, 0, -1);
        Post(WM_BUFFERDRAINED, 0, 0);
      }
    } else {
      m_bDrainPosted = false;
    }
  } else if (m_pBuffer && m_bFrozen) {
    // The clock stands (step time): only what lies at the position plays.
    while (const PlaybackRecord* r = m_pBuffer->Peek()) {
      // Compared with the anchor, which is where a frozen clock stands; later records wait until
      // it moves.
      if (r->time > m_nAnchorTick) break;
      PlaybackRecord record = *r;
      m_pBuffer->Take(record);
      PlayRecord(record, 1, now, now);
    }
  }
  next = std::min(next, Metronome(now));
  // A recording with an end: the program hears once when the position passes it.
  if (m_pInput && m_record.end != INT32_MAX && !m_bEndPosted && !m_bFrozen) {
    if (TickAt(now) > m_record.end) {
      m_bEndPosted = true;
      Post(WM_BUFFERDRAINED, 0, 0);
    } else {
      // The end tick itself still belongs to the recording, so the wake-up is set for the tick
      // after it.
      next = std::min(next, UsAt(m_record.end + 1));
    }
  }
  m_nPublished.store(TickAt(now), std::memory_order_relaxed);
  if (now >= m_nNextPeriod) {
    Post(WM_PERIOD, 0, TickAt(now));
    // Counted from now and not from the missed deadline, so a late step is followed by one notice
    // rather than a burst.
    m_nNextPeriod = now + kPeriodMicros;
  }
  return std::min(next, m_nNextPeriod);
}

}  // namespace vuvoze
