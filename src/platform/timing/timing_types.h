#pragma once
// What the timing library and the engines above it exchange: the 20-byte playback record,
// the message words (short MIDI messages and the private codes), the window messages the
// library posts, and the values a timer is started with.

#include <array>
#include <cstddef>
#include <cstdint>

namespace vuvoze {

// ---- window messages of the timing library ----
constexpr uint32_t WM_PERIOD = 0x506;         // lParam play time (ticks); re-arm when wParam is 0
constexpr uint32_t WM_TAKENEVENT = 0x507;     // wParam the played word, lParam its reference, -1 at the end
constexpr uint32_t WM_BUFFERDRAINED = 0x508;  // the playback buffer ran dry
constexpr uint32_t WM_INPUTEVENT = 0x509;     // input records wait in the input buffer
constexpr uint32_t WM_SETPLAYTIME = 0x50A;    // lParam the new play position
constexpr uint32_t WM_TEMPOEVENT = 0x50B;     // wParam 256: lParam us a quarter; 512: metre
constexpr uint32_t WM_PROGRAMEVENT = 0x50C;   // wParam value | key << 8, lParam time
constexpr uint32_t WM_VOLUMEEVENT = 0x50D;
constexpr uint32_t WM_PANEVENT = 0x50E;
constexpr uint32_t WM_EVENTCHANNEL = 0x510;  // wParam bits 0-11: key of the next of the three above

// WM_TEMPOEVENT kinds (wParam).
constexpr uintptr_t kTempoEventTempo = 256;
constexpr uintptr_t kTempoEventMetre = 512;

// ---- private codes: bits 24-31 of a message word ----
constexpr uint8_t kCodeThru = 0x7F;
constexpr uint8_t kCodeStartMarker = 0x80;
constexpr uint8_t kCodeChannelFlags = 0x81;
constexpr uint8_t kCodeTranspose = 0x82;
constexpr uint8_t kCodeLeftVolume = 0x83;
constexpr uint8_t kCodeRightVolume = 0x84;
constexpr uint8_t kCodeVolume = 0x85;
constexpr uint8_t kCodeResetChannels = 0x86;
constexpr uint8_t kCodeTicksPerSecond = 0x87;
constexpr uint8_t kCodeTicksPerWhole = 0x88;
constexpr uint8_t kCodeTempo = 0x89;
constexpr uint8_t kCodeMetronomePort = 0x8A;
constexpr uint8_t kCodeMetronomeChannel = 0x8B;
constexpr uint8_t kCodePrimaryVolume = 0x8C;
constexpr uint8_t kCodeSecondaryVolume = 0x8D;
constexpr uint8_t kCodePrimaryPitch = 0x8E;
constexpr uint8_t kCodeSecondaryPitch = 0x8F;
constexpr uint8_t kCodeCountIn = 0x90;
constexpr uint8_t kCodeMetronomeChanged = 0x91;
constexpr uint8_t kCodeMetronomeSwitches = 0x92;
constexpr uint8_t kCodeTimeSignature = 0x93;  // played metre word of a time-signature event
constexpr uint8_t kCodeLocate = 0x96;
constexpr uint8_t kCodeRouteInput = 0x97;
constexpr uint8_t kCodeConsoleDefaults = 0x98;
constexpr uint8_t kCodeOutputDevices = 0x99;
constexpr uint8_t kCodeMoveVoice = 0x9C;
constexpr uint8_t kCodeTempoScale = 0x9D;
constexpr uint8_t kCodeDrumNote = 0x9E;
constexpr uint8_t kDrumNoteChannel = 9;  // MIDI channel 10, General MIDI's percussion
constexpr uint8_t kCodeLyric = 0x9F;  // a lyric event's own word (the player replaces it)

constexpr uint32_t Code(uint8_t code) { return uint32_t(code) << 24; }
constexpr uint8_t CodeOf(uint32_t word) { return uint8_t(word >> 24); }
constexpr bool IsPrivateCode(uint32_t word) { return (word & 0x80000000u) != 0; }

// The start marker: both words of the first record of a playback.
constexpr uint32_t kStartMarker = 0x80000000;
// The end of a track: plays nothing, but the buffer does not run dry before its time, so
// that a song plays to the end of its tracks, rests included.
constexpr uint32_t kEndMarker = 0x80000001;
// Tempo word of a jump's first tempo record: marks the pair, sets nothing.
constexpr uint32_t kTempoJumpMark = 0x89000001;
// Parameter of a tempo message sent while playing (else 0x80000000 | position).
constexpr uint32_t kTempoWhilePlaying = 0xFFFFFFFF;
// Key for every port and channel (transposition of all).
constexpr uint16_t kAllKeys = 0xFFF;
// Channel flag bit: the port and channel is muted. Bits 0-2 of the flags byte say that the
// console holds the channel's program, volume or pan; they change nothing here.
constexpr uint8_t kChannelMuted = 0x80;

// Start flags (StartTimer, SetTimerData).
constexpr uint16_t kStartExternalTimer = 0x01;
constexpr uint16_t kStartPrimaryBeat = 0x02;
constexpr uint16_t kStartSecondaryBeat = 0x04;
constexpr uint16_t kStartRecording = 0x20;
constexpr uint16_t kStartThru = 0x40;

// A short message word: status in bits 0-7, data in 8-15 and 16-23, output port in 24-30.
constexpr uint8_t StatusOf(uint32_t word) { return uint8_t(word); }
constexpr uint8_t Data1Of(uint32_t word) { return uint8_t(word >> 8) & 0x7F; }
constexpr uint8_t Data2Of(uint32_t word) { return uint8_t(word >> 16) & 0x7F; }
constexpr uint8_t PortOf(uint32_t word) { return uint8_t(word >> 24) & 0x7F; }
constexpr uint32_t ShortMessage(uint8_t status, uint8_t data1, uint8_t data2, uint8_t port = 0) {
  return uint32_t(status) | uint32_t(data1 & 0x7F) << 8 | uint32_t(data2 & 0x7F) << 16 | uint32_t(port & 0x7F) << 24;
}

// ---- the playback record: the unit of the circular buffers ----
// Also the unit of the input buffer (time in ticks, forward word the received message).
struct PlaybackRecord {
  int32_t time = 0;         // ticks, including the player's time offset
  uint32_t forward = 0;     // word sent when playing forward
  uint32_t backward = 0;    // word sent when playing backward
  uint32_t refForward = 0;  // track << 24 | index in the track; 0xFFFFFFFF none
  uint32_t refBackward = 0;
  bool operator==(const PlaybackRecord&) const = default;
};
constexpr uint32_t kNoReference = 0xFFFFFFFF;
constexpr size_t kRecordBytes = 20;
// The record as bytes, little-endian in the order of the fields.
std::array<uint8_t, kRecordBytes> EncodeRecord(const PlaybackRecord& record);
PlaybackRecord DecodeRecord(const uint8_t* bytes);

// A circular buffer of the library; 0 is no buffer.
using BufferHandle = uint32_t;

// Where the library's window messages go: the main frame in the program. Called on the
// thread that pumps the library's messages (the main thread); it may call back into the
// library.
class ITimingListener {
 public:
  virtual ~ITimingListener() = default;
  virtual void OnTimingMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) = 0;
};

// The nine values a timer is prepared or started with.
struct TimerData {
  int speed = 1;              // 0 holds the clock (step-time recording)
  int measureMs = 0;          // length of the reference measure in milliseconds
  int beatMs = 0;             // one beat of it
  int clockMs = 0;            // one MIDI clock of a beat
  int32_t referenceTime = 0;  // ticks: the start of the reference measure
  ITimingListener* window = nullptr;
  BufferHandle buffer = 0;
  uint16_t flags = 0;    // kStart...
  uint32_t outputs = 1;  // output device mask
};

// Receives MIDI input outside recording (thru and the input monitor). Called on the timing
// thread: it must not block and must not touch the user interface directly.
class IMidiInputHandler {
 public:
  virtual ~IMidiInputHandler() = default;
  // message: status in bits 0-7, data in 8-23; timestampMs: milliseconds since input opened;
  // device: the input device it came from (-1 for a scripted message).
  virtual void OnMidiInput(uint32_t message, uint32_t timestampMs, int device) = 0;
};

// The values recording starts with (StartRecord).
struct RecordData {
  int speed = 1;  // 0: step time (the clock stands)
  ITimingListener* window = nullptr;
  BufferHandle buffer = 0;    // the input buffer
  int32_t start = 0;          // ticks (with the time offset): input before it is kept by
                              // the caller's own rule; the count-in counts from here
  int32_t end = 0x7FFFFFFF;   // ticks: later input is dropped
  bool synchroStart = false;  // the clock starts with the first message received
  uint32_t inputs = 0;        // input device mask
};

}  // namespace vuvoze
