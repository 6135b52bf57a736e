#include "playback/midi_player.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "midi/data_events.h"
#include "midi/mid_doc.h"
#include "midi/midi_note.h"
#include "midi/midi_song.h"
#include "platform/core/messages.h"
#include "platform/core/profile.h"
#include "platform/timing/timing_library.h"
#include "playback/playback_system.h"
#include "playback/sequence_playback.h"

namespace vuvoze {
namespace {

constexpr const char* kDevicesSection = "Midi Devs";
constexpr const char* kOutputsKey = "OutDevs";
// Ticks per second of the time base the library counts in for an external timer and for an
// audition (milliseconds).
constexpr uint32_t kMillisecondTicks = 1000;
// Markers of an audition's timer: no measure, beat or clock to keep.
constexpr int kNoMeasureMs = 0x0FFFFFFF;
constexpr uint32_t kCountInMaxMeasures = 127;
constexpr int kDevicesOfPreview = 16;

// The word of a tied half that continues: not a channel message, so the library sounds
// nothing and only reports the event played.
constexpr uint32_t kTiedHalfWord = 0x01;
constexpr uint8_t kOwnChannel = 127;  // tie searches: the note's own channel

uint32_t Reference(const CMidiEvent& event, int which) {
  return uint32_t(event.GetTrackIndex()) << 24 | event.GetPosition(which);
}

}  // namespace

uint32_t NormaliseOutputMask(uint32_t mask) {
  if (mask == 0 || (mask & 1)) return 1;  // the synthesizer excludes the other outputs
  return mask;
}

uint32_t ReadOutputDeviceMask() {
  return NormaliseOutputMask(uint32_t(profile::GetInt(kDevicesSection, kOutputsKey, 1)));
}

CMidiPlayer::CMidiPlayer(CSequencePlayback& owner)
    : m_pNotifyWnd(owner.System().NotifyWindow()), m_dwOutputDevs(ReadOutputDeviceMask()), m_owner(owner) {}

CMidiPlayer::~CMidiPlayer() {
  if (m_hBuffer) Timing().FreeCircularBuffer(m_hBuffer);
}

CMidDoc& CMidiPlayer::Doc() const { return m_owner.Doc(); }
CTimingLibrary& CMidiPlayer::Timing() const { return m_owner.Timing(); }

int32_t CMidiPlayer::RangeStart() const {
  int32_t start = Doc().m_nSelStart;
  return start == kNoTime ? 0 : std::max(start, 0);
}

int32_t CMidiPlayer::RangeEnd() const {
  // A collapsed range is a position, not a range: the song plays on to its end.
  const CMidDoc& doc = Doc();
  if (doc.m_nSelEnd == kNoTime || doc.m_nSelEnd <= RangeStart()) return kNoTime;
  return doc.m_nSelEnd;
}

int CMidiPlayer::MeasureAt(int32_t time) const {
  const CMeasureMap& map = Doc().m_MeasureMap;
  int index = map.FindMeasure(std::max(time, 0));
  if (index < 0) index = map.GetCount() > 0 && time > 0 ? map.GetCount() - 1 : 0;
  return index;
}

void CMidiPlayer::Notify(int code, uint32_t value) { m_owner.Notify(code, value); }

void CMidiPlayer::PostFollowStop() {
  CMidDoc& doc = Doc();
  if (doc.m_pLinkedScore && doc.m_hFollowWnd)
    PostMessage(doc.m_hFollowWnd, WM_FOLLOW_STOP, 0, intptr_t(doc.m_lLastFollowPos));
}

void CMidiPlayer::SendTimeBase(int32_t time, bool placePosition) {
  CMidDoc& doc = Doc();
  CTimingLibrary& timing = Timing();
  uint32_t absolute = doc.m_bAbsoluteTime ? 1 : 0;
  uint32_t perWhole = doc.m_nTicksPerWhole[1] ? doc.m_nTicksPerWhole[1] : kDefaultTicksPerWhole;
  uint32_t tempo = kDefaultTempoQuarter;
  if (m_pSong) m_pSong->GetTempo(&tempo, time);
  if (tempo == 0) tempo = kDefaultTempoQuarter;
  // The document's ticks per second at that time: a whole note lasts four tempo quarters.
  if (!absolute) {
    uint64_t perSecond = uint64_t(perWhole) * 1'000'000 / (uint64_t(tempo) * 4);
    doc.m_nTicksPerSecond[1] = uint32_t(std::clamp<uint64_t>(perSecond, 1, 0xFFFF));
  }
  bool external = (m_wFlags & kStartRecording) && m_bExternalTimer;
  uint32_t perSecond = external ? kMillisecondTicks : doc.m_nTicksPerSecond[1];
  timing.MidiMessage(Code(kCodeTicksPerWhole) | std::min<uint32_t>(perWhole, 0xFFFF) << 8 | absolute, 0);
  timing.MidiMessage(Code(kCodeTicksPerSecond) | std::min<uint32_t>(perSecond, 0xFFFF) << 8 | absolute, 0);
  // The exact tempo there, so that the library counts time without the rounding of ticks
  // per second.
  if (!absolute && !external)
    timing.MidiMessage(Code(kCodeTempo) | std::min(tempo, kMaxTempoQuarter),
                       placePosition ? 0x80000000u | uint32_t(std::max(time, 0)) : kTempoWhilePlaying);
}

TimerData CMidiPlayer::MakeTimerData(int32_t referenceTime, int measureIndex, bool minimumSpeed) const {
  const CMidDoc& doc = Doc();
  const CMeasureRecord& measure = doc.m_MeasureMap.GetMeasure(measureIndex);
  int perSecond = int(std::max<uint32_t>(1, doc.m_nTicksPerSecond[1]));
  TimerData data;
  data.speed = m_nSpeed * 1000 / perSecond;
  if (minimumSpeed) data.speed = std::max(data.speed, 1);
  if ((m_wFlags & kStartRecording) && m_owner.m_Recorder.m_bStepTime) data.speed = 0;
  int measurePerSecond = int(std::max<uint32_t>(1, measure.m_nTicksPerSecond));
  data.measureMs = int(int64_t(measure.m_nLength) * 1000 / measurePerSecond);
  data.beatMs = data.measureMs / std::max<int>(1, measure.m_nNumerator);
  int clocksPerBeat = (32 >> (measure.m_bMeter & kMeterDenominatorMask)) * 3;
  data.clockMs = data.beatMs / std::max(1, clocksPerBeat);
  data.referenceTime = referenceTime;
  data.window = m_pNotifyWnd;
  data.buffer = m_hBuffer;
  data.flags = m_wFlags;
  data.outputs = m_dwOutputDevs;
  return data;
}

// ---- start, fill ----

int CMidiPlayer::Start(CMidiSong* song, int tempo, int speed, bool locateOnly, bool recordStart) {
  CMidDoc& doc = Doc();
  CTimingLibrary& timing = Timing();
  const PlaybackSettings& settings = m_owner.System().Settings();
  CMidiRecorder& recorder = m_owner.m_Recorder;
  if (m_hBuffer) Stop(false);

  int first = 0, last = kAllTracks;
  if (m_bPlayTrack && m_nPlayTrack >= 0) first = last = m_nPlayTrack;
  if (recordStart && m_bExternalTimer) locateOnly = false;

  uint32_t countIn = recordStart ? uint32_t(std::clamp(settings.leadInMeasures, 0, int(kCountInMaxMeasures))) : 0;
  timing.MidiMessage(Code(kCodeCountIn) | countIn << 8, 0);
  if (recordStart) SendMetronomeSettings(timing, settings.metronome);
  doc.m_lLastFollowPos = 0;
  doc.m_nFollowPending = 0;
  doc.m_bFollowPost = true;
  m_pSong = song;
  m_nTempo = tempo;
  m_nSpeed = speed;
  m_wFlags = 0;
  if (recordStart) {
    m_wFlags = kStartRecording;
    if (m_bExternalTimer) m_wFlags |= kStartExternalTimer;
    if (settings.thru) m_wFlags |= kStartThru;
    if (recorder.m_bMetronome) {
      if (recorder.m_bPrimaryBeat) m_wFlags |= kStartPrimaryBeat;
      if (recorder.m_bSecondaryBeat) m_wFlags |= kStartSecondaryBeat;
    }
  }

  // Where to start: the play position, else the range's start. A count-in reaches back c
  // measures; what lies before the song's start becomes the time offset, so that the
  // library's times never go below 0.
  const CMeasureMap& map = doc.m_MeasureMap;
  int32_t d = doc.m_nPlayTime != kNoTime ? doc.m_nPlayTime : RangeStart();
  int m = MeasureAt(d);
  m_nTimeOffset = 0;
  int copied = m;
  if (recordStart && countIn > 0 && !recorder.m_bPaused) {
    int back = m - int(countIn);
    if (back < 0) {
      d = int32_t(int64_t(map.GetMeasureLength(0)) * back);
      m_nTimeOffset = -d;
      back = 0;
    } else {
      d = map.GetMeasureStart(back);
    }
    copied = back;
  }
  m_nStartTime = d;
  int32_t g = std::max(d, 0);
  SendTimeBase(g, true);

  m_pCursor = std::make_unique<CMidiEventCursor>(song, first, last, kPlayKinds, g, recordStart ? g : RangeStart(),
                                                 RangeEnd(), 0, 0, !recordStart);
  m_bCursorEnded = false;
  m_hBuffer = timing.AllocCircularBuffer(kBufferRecords);
  m_nDirection = timing.CBufGetDir(m_hBuffer);
  if (!locateOnly)
    timing.PutEvent(m_hBuffer,
                    PlaybackRecord{d + m_nTimeOffset, kStartMarker, kStartMarker, kNoReference, kNoReference});
  if (!FillBuffer() && !recordStart) {
    Stop(true);
    Notify(kNotifyState);
    return 0;
  }

  int32_t reference = m_nTimeOffset + (d >= 0 ? map.GetMeasureStart(copied) : d);
  TimerData data = MakeTimerData(reference, copied, true);
  m_owner.System().SetActive(&m_owner);
  if (locateOnly) {
    timing.SetTimerData(data);
    timing.GoToTime(d + m_nTimeOffset, m_pNotifyWnd, m_hBuffer, 1);
    m_bPaused = true;
  } else {
    timing.EnableSound(m_dwOutputDevs);
    m_owner.SendChannelState(g);
    timing.StartTimer(data);
    m_bPaused = false;
  }
  Notify(kNotifyState);
  return 1;
}

bool CMidiPlayer::PutEvent(const CMidiEvent& event, int direction) {
  uint32_t forward = event.GetShortMessage(1), backward = event.GetShortMessage(-1);
  if (!event.IsAudible()) {
    // A tied half does not sound: the note goes on through the tie. It is still handed over,
    // silent, so that a score view following playback unlights the first note where the tie
    // begins and lights the next one. A half whose tie has no continuing note (tied to
    // another pitch, or at the end of the music) sounds as any other, or its note would never
    // end.
    if (!event.IsTied()) return true;
    if (event.FindTieNeighbour(0, 0, kOwnChannel)) forward = backward = kTiedHalfWord;
  }
  // The end of a track sounds nothing, but playing goes on until its time.
  if (event.IsEndOfTrack()) forward = backward = kEndMarker;
  if (event.IsMetaOfType(kMetaLyric)) forward = backward = m_pCursor->GetPassNumber(event.AbsTime()) & 0xFF;
  if (!forward || !backward) return true;
  int64_t time = int64_t(event.AbsTime()) + (direction > 0 ? m_pCursor->GetTimeOffset() : 0) + m_nTimeOffset;
  PlaybackRecord record{int32_t(std::clamp<int64_t>(time, INT32_MIN, INT32_MAX)), forward, backward,
                        Reference(event, 1), Reference(event, -1)};
  return Timing().PutEvent(m_hBuffer, record);
}

void CMidiPlayer::PutJumpRecords() {
  // After a repeat or a jump the song goes on at t: the library jumps there when it reaches
  // the boundary, with the tempo in force at t.
  int32_t t = m_pCursor->m_nJumpStart;
  int32_t delta = m_pCursor->m_nJumpShift;
  m_pCursor->m_nJumpStart = kNoTime;
  uint32_t tempo = kDefaultTempoQuarter;
  if (m_pSong) m_pSong->GetTempo(&tempo, t);
  int32_t at = t + m_nTimeOffset;
  uint32_t locate = Code(kCodeLocate) | (uint32_t(at) & 0xFFFFFF);
  CTimingLibrary& timing = Timing();
  timing.PutEvent(m_hBuffer, PlaybackRecord{at - delta, locate, locate, kNoReference, kNoReference});
  timing.PutEvent(m_hBuffer, PlaybackRecord{at, kTempoJumpMark, kTempoJumpMark, kNoReference, kNoReference});
  uint32_t word = Code(kCodeTempo) | std::min(tempo, kMaxTempoQuarter);
  timing.PutEvent(m_hBuffer, PlaybackRecord{at, word, word, kNoReference, kNoReference});
}

int CMidiPlayer::FillBuffer() {
  if (!m_hBuffer) return 0;
  CTimingLibrary& timing = Timing();
  if (!m_pCursor) return timing.IsBufEmpty(m_hBuffer) ? 0 : 1;  // an audition brings its own buffer
  CMidiEventCursor& cursor = *m_pCursor;
  int direction = timing.CBufGetDir(m_hBuffer);
  if (direction != m_nDirection) {
    // The play position turned: walk the cursor to the event last handed over, one beyond.
    PlaybackRecord last;
    if (timing.GetLastPutEvent(m_hBuffer, last)) {
      for (;;) {
        CMidiEvent* e = direction > 0 ? cursor.GetCurrent() : cursor.GetPrevious();
        if (e && Reference(*e, 1) == last.refForward) {
          if (direction > 0)
            cursor.MoveNext();
          else
            cursor.MovePrevious();
          break;
        }
        if (!(direction > 0 ? cursor.MoveNext() : cursor.MovePrevious())) break;
      }
    }
    m_nDirection = direction;
    m_bCursorEnded = false;
  }
  for (int round = 0; round < kFillRounds; ++round) {
    if (timing.IsBufFull(m_hBuffer) || (m_bCursorEnded && !m_bScrubbing)) break;
    // Room for the three records of a jump and the event after it.
    if (direction > 0 && cursor.m_nJumpStart != kNoTime) {
      if (timing.IsBufFull(m_hBuffer)) break;
      PutJumpRecords();
    }
    CMidiEvent* event = direction > 0 ? cursor.GetCurrent() : cursor.GetPrevious();
    if (event && !PutEvent(*event, direction)) break;  // full: the event waits for the next fill
    int more = direction < 1 ? cursor.MovePrevious() : cursor.MoveNext();
    if (!more) m_bCursorEnded = true;
  }
  if (!timing.IsBufEmpty(m_hBuffer)) return 1;
  if (m_bCursorEnded) return 0;
  return (direction > 0 ? cursor.GetCurrent() : cursor.GetPrevious()) ? 1 : 0;
}

// ---- pause, resume, stop, locate ----

void CMidiPlayer::Pause() {
  CTimingLibrary& timing = Timing();
  timing.StopTimer();
  timing.DisableSound();
  m_bPaused = true;
  Doc().m_nPlayTime = timing.PlayPosition() - m_nTimeOffset;
  Notify(kNotifyState);
  PostFollowStop();
}

void CMidiPlayer::Resume() {
  if (!m_hBuffer || !m_pCursor) return;
  CMidDoc& doc = Doc();
  CTimingLibrary& timing = Timing();
  if (!FillBuffer()) {
    Stop(true);
    return;
  }
  timing.MidiMessage(Code(kCodeCountIn), 0);
  int32_t position = doc.m_nPlayTime;
  if (position == kNoTime) position = doc.m_nSelStart;
  if (position == kNoTime && (m_wFlags & kStartRecording) && m_pSong) position = m_pSong->GetEndTime();
  if (position == kNoTime) position = 0;
  int measure = MeasureAt(position);
  SendTimeBase(position, false);
  TimerData data = MakeTimerData(m_nTimeOffset + doc.m_MeasureMap.GetMeasureStart(measure), measure, false);
  m_owner.System().SetActive(&m_owner);
  timing.EnableSound(m_dwOutputDevs);
  m_owner.SendChannelState(position);
  timing.StartTimer(data);
  m_bPaused = false;
  Notify(kNotifyState);
}

void CMidiPlayer::Stop(bool notify) {
  CMidDoc& doc = Doc();
  CTimingLibrary& timing = Timing();
  // The library ends every sounding note and sends all-notes-off to every channel used.
  timing.StopTimer();
  timing.DisableSound();
  m_bAudition = false;
  if (m_hBuffer) timing.FreeCircularBuffer(m_hBuffer);
  m_hBuffer = 0;
  m_pCursor.reset();
  m_nTimeOffset = 0;
  m_bPaused = false;
  m_bScrubbing = false;
  doc.m_nPlayTime = kNoTime;
  timing.MidiMessage(Code(kCodeTicksPerSecond) | kIdleTicksPerSecond << 8, 0);
  if (notify) {
    Notify(kNotifyState);
    Notify(kNotifyTiming);
  }
  PostFollowStop();
}

void CMidiPlayer::Locate(int32_t time) {
  if (time < RangeStart() || (RangeEnd() != kNoTime && time > RangeEnd())) return;
  bool paused = m_bPaused;
  CMidiSong* song = m_pSong;
  Stop(false);
  Doc().m_nPlayTime = time;
  if (song) Start(song, m_nTempo, m_nSpeed, paused, false);
}

// ---- scrubbing ----

void CMidiPlayer::ScrubTo(int32_t time) {
  if (!m_hBuffer || !m_bPaused) return;
  if (time < RangeStart() || (RangeEnd() != kNoTime && time > RangeEnd())) return;
  CTimingLibrary& timing = Timing();
  if (!m_bScrubbing) {
    m_bScrubbing = true;
    timing.EnableSound(m_dwOutputDevs);
    if (m_pCursor) m_pCursor->m_bFollowMeasures = false;
  }
  Doc().m_nPlayTime = time;
  timing.GoToTime(time + m_nTimeOffset, m_pNotifyWnd, m_hBuffer, 0);
}

void CMidiPlayer::EndScrub() {
  if (!m_bScrubbing) return;
  m_bScrubbing = false;
  Timing().DisableSound();
  if (m_pCursor) m_pCursor->m_bFollowMeasures = true;
  // The buffer followed the drag both ways; it starts afresh where the drag ended, so that
  // playing on goes forward from there.
  Locate(Doc().m_nPlayTime);
}

// ---- audition and preview notes ----

void CMidiPlayer::StartAudition(CMidiSong* song, BufferHandle buffer, int tempo, int speed) {
  CTimingLibrary& timing = Timing();
  if (m_hBuffer && m_hBuffer != buffer) Stop(false);
  timing.MidiMessage(Code(kCodeCountIn), 0);
  Doc().m_lLastFollowPos = 0;
  m_pSong = song;
  m_nTempo = tempo;
  m_nSpeed = speed;
  m_wFlags = 0;
  m_nTimeOffset = 0;
  // The audition's times are milliseconds.
  timing.MidiMessage(Code(kCodeTicksPerSecond) | kMillisecondTicks << 8, 0);
  m_hBuffer = buffer;
  m_pCursor.reset();
  m_nDirection = timing.CBufGetDir(m_hBuffer);
  timing.PutEvent(m_hBuffer, PlaybackRecord{0, kStartMarker, kStartMarker, kNoReference, kNoReference});
  TimerData data;
  data.speed = m_nSpeed * 1000 / int(std::max<uint32_t>(1, Doc().m_nTicksPerSecond[1]));
  data.measureMs = data.beatMs = data.clockMs = kNoMeasureMs;
  data.referenceTime = 0;
  data.window = m_pNotifyWnd;
  data.buffer = m_hBuffer;
  data.flags = 0;
  data.outputs = m_dwOutputDevs;
  m_owner.System().SetActive(&m_owner);
  timing.EnableSound(m_dwOutputDevs);
  timing.StartTimer(data);
  m_bPaused = false;
}

bool CMidiPlayer::AuditionNote(const CMidiNote& on) {
  if (m_hBuffer) return false;
  const CMidiNote* off = on.PartnerNote();
  if (!off) return false;
  CMidDoc& doc = Doc();
  uint32_t tempo = kDefaultTempoQuarter;
  doc.m_Song.GetTempo(&tempo, on.AbsTime());
  if (tempo == 0) tempo = kDefaultTempoQuarter;
  const uint32_t perWhole = doc.m_nTicksPerWhole[1] ? doc.m_nTicksPerWhole[1] : kDefaultTicksPerWhole;
  // A whole note lasts four tempo quarters (microseconds each).
  const int64_t ticks = std::max<int64_t>(0, int64_t(off->AbsTime()) - on.AbsTime());
  const int64_t ms = ticks * 4 * int64_t(tempo) / perWhole / 1000;
  const int32_t length = int32_t(std::clamp<int64_t>(ms, 1, kLongestAuditionMs));
  // The words of the note as playing forward sends them; a tied half sounds here all the same.
  const uint32_t start = on.GetShortMessage(1), end = off->GetShortMessage(1);
  if (!start || !end) return false;
  CTimingLibrary& timing = Timing();
  const BufferHandle buffer = timing.AllocCircularBuffer(kAuditionRecords);
  if (!buffer) return false;
  // The buffer opens with the start marker, so that the library counts from 0 wherever an
  // earlier audition or playback left its position (the marker StartAudition adds after the
  // notes is then due at once and does nothing).
  timing.PutEvent(buffer, PlaybackRecord{0, kStartMarker, kStartMarker, kNoReference, kNoReference});
  timing.PutEvent(buffer, PlaybackRecord{0, start, start, kNoReference, kNoReference});
  timing.PutEvent(buffer, PlaybackRecord{length, end, end, kNoReference, kNoReference});
  m_bAudition = true;
  StartAudition(&doc.m_Song, buffer, int(tempo), 1);
  return true;
}

void CMidiPlayer::PlayPreviewNote(uint8_t channel, uint8_t note, uint8_t velocity, int device, bool skipSame) {
  uint32_t mask = device >= 0 && device < kDevicesOfPreview ? 1u << device : m_dwOutputDevs;
  uint32_t wanted = uint32_t(channel) | uint32_t(note) << 8 | uint32_t(velocity) << 16;
  CTimingLibrary& timing = Timing();
  if (skipSame && m_dwPreviewNote && (m_dwPreviewNote & 0xFFFF) == (wanted & 0xFFFF)) return;
  if (m_dwPreviewNote) timing.StopNote(uint8_t(m_dwPreviewNote), uint8_t(m_dwPreviewNote >> 8), 0);
  timing.StartNote(channel, note, velocity, mask);
  m_dwPreviewNote = wanted | 0x80000000u;  // never 0, even for channel 0, note 0
  m_nPreviewStart = timing.Now();
}

void CMidiPlayer::StopPreviewNote(uint8_t value, int delay) {
  if (!m_dwPreviewNote) return;
  CTimingLibrary& timing = Timing();
  uint64_t until = m_nPreviewStart + uint64_t(std::max(delay, 0) / 10);
  // A preview note sounds at least that long (on a manual clock no time passes by waiting).
  while (timing.Now() < until && !timing.IsManualClock()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  timing.StopNote(uint8_t(m_dwPreviewNote), uint8_t(m_dwPreviewNote >> 8), value);
  m_dwPreviewNote = 0;
}

}  // namespace vuvoze
