/*
 * Builds the MIDI sequence of a score and keeps it in step as measures are converted. FindSeq
 * yields the ScoreSeq handle the other functions work on; InsertMeasureEvents then puts a measure
 * event on the staff's track and, for staff index 0, a mirror on the part's track. Notes,
 * dynamics, pedal and tempo events hang from those as children with relative times, so they move
 * along when SetMeasureLength moves a measure. Inserts note in m_ShapeTracks which tracks need
 * their velocities shaped, and FinishScoreMidiUpdate ends an update by shaping them and deriving
 * signatures, track ends, measure map and repeats.
 */
#include "convert/sequence_bridge.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "midi/channel_events.h"
#include "midi/data_events.h"
#include "midi/drum_tracks.h"
#include "midi/mid_doc.h"
#include "midi/midi_note.h"
#include "midi/score_dynamics.h"
#include "midi/score_order.h"
#include "midi/score_repeats.h"
#include "midi/sequencer_hooks.h"
#include "midi/services.h"
#include "platform/timing/timing_types.h"
#include "store/store_blocks.h"

namespace vuvoze {

// A tempo change that a measure of a staff wrote into the first track: it remembers the staff,
// so that converting that measure of that staff again removes exactly its own changes.
class CScoreTempoEvent : public CMidiMetaEvent {
 public:
  CScoreTempoEvent() = default;
  // The tempo goes out as three bytes, high byte first, as a MIDI tempo event holds it: 500000
  // (0x07A120) becomes 07 A1 20.
  CScoreTempoEvent(uint32_t value, int staff, uint8_t percent) : m_nStaff(staff) {
    const uint8_t data[3] = {uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
    m_nType = kMetaTempo;
    m_Data.Assign(data, 3);
    m_nTempoPercent = percent;
  }
  // ClearMeasureEvents recognises these events by dynamic_cast, so the copy that lands in a track
  // has to keep this type and its staff number.
  VUVOZE_MIDI_COPYABLE(CScoreTempoEvent)
  int m_nStaff = -1;
};

namespace {

constexpr long kHintCleared = 31;
constexpr int kNotifyTracks = 14;
constexpr uint32_t kResetChannelStates = 0x86000000u;
constexpr int kKeyShift = 12;  // the port-and-channel key's place in a private command
constexpr uint8_t kControllerVolume = 7;
constexpr uint8_t kControllerPan = 10;
constexpr uint8_t kControllerSustain = 64;
constexpr uint8_t kControllerAllNotesOff = 123;
constexpr uint8_t kPedalDown = 127;
constexpr uint8_t kMuteBit = 0x80;
constexpr uint8_t kTimeSignatureClocks = 24;
constexpr uint8_t kTimeSignatureThirtySeconds = 8;
constexpr int kMaxPowerOfTwo = 7;  // the smallest unit of a settled measure: a whole note >> 7
constexpr int kParts = 32;
constexpr uint16_t kNoColorKey = 0xFFFF;

// Holds a track's event list locked for a scope, so that early returns unlock it too. A null track
// is accepted and does nothing.
struct ListLock {
  explicit ListLock(CMidiTrack* t) : track(t) {
    if (track) track->m_Events.Lock();
  }
  ~ListLock() {
    if (track) track->m_Events.Unlock();
  }
  CMidiTrack* track;
};

// Null when the score has no sequence, which is also the case while its sync is off.
CMidiTrack* TrackOf(ScoreSeq& s, int index) { return s.doc ? s.doc->m_Song.GetTrack(index) : nullptr; }

// A new track starts with its end-of-track event already in place; SettleTrackEnds skips a track
// whose last event is not one. The qualified call picks the base class's InsertCopy.
std::unique_ptr<CMidiTrack> NewTrack() {
  auto track = std::make_unique<CMidiTrack>();
  CMidiMetaEvent end(kMetaEndOfTrack, 0, nullptr);
  end.CMidiEvent::InsertCopy(*track, false, 0);
  return track;
}

// Track 0 with what every score's sequence starts from.
CMidiTrack* EnsureFirstTrack(ScoreSeq& s) {
  CMidiSong& song = s.doc->m_Song;
  // An existing first track is returned untouched, so callers can ask for it before each insert.
  if (CMidiTrack* t = song.GetTrack(0)) return t;
  // Without track 0 the whole song is begun anew, which drops whatever other tracks it had. Code
  // that makes tracks therefore has to call this first.
  song.Clear();
  s.doc->m_nSongLength = 0;
  song.m_Header.m_wFormat = 1;
  song.m_Header.m_wDivision = kScoreDivision;
  s.doc->m_nTicksPerWhole[0] = s.doc->m_nTicksPerWhole[1] = kScoreTicksPerWhole;
  CMidiTrack* t = song.AppendTrack(NewTrack());
  if (!t) return nullptr;
  t->m_wFlags |= kTrackTempo;
  const uint8_t smpte[5] = {};
  CMidiMetaEvent offset(kMetaSmpteOffset, 5, smpte);
  InsertScoreEvent(*t, offset);
  const uint32_t tempo = kDefaultTempoQuarter;
  const uint8_t tempoData[3] = {uint8_t(tempo >> 16), uint8_t(tempo >> 8), uint8_t(tempo)};
  CMidiMetaEvent tempoEvent(kMetaTempo, 3, tempoData);
  InsertScoreEvent(*t, tempoEvent);
  // 4/4: the denominator is stored as a power of two, so 2 stands for quarters.
  const uint8_t metre[4] = {4, 2, kTimeSignatureClocks, kTimeSignatureThirtySeconds};
  CMidiMetaEvent signature(kMetaTimeSignature, 4, metre);
  InsertScoreEvent(*t, signature);
  // The starting events are not edits of the user, so they leave nothing to undo or redo.
  song.m_Undo.Clear();
  song.m_Redo.Clear();
  s.doc->UpdateViews(nullptr, 25, nullptr);
  return t;
}

// The measure event at a position of a track.
CMidiScoreNote* AnchorAt(CMidiTrack* track, uint16_t position) {
  // Position 0 and kPosNone both mean no event. Callers rely on a null result here as their check
  // of a stale or empty position.
  if (!track || !position || position == kPosNone) return nullptr;
  return AsScoreNoteEvent(track->EventAt(position));
}

// The tracks of a part's staves (those that exist).
std::vector<CMidiTrack*> StaffTracksOf(ScoreSeq& s, int part) {
  std::vector<CMidiTrack*> tracks;
  if (!s.doc || part < 0 || part >= kParts) return tracks;
  // Track 0 comes first, then the staves of each part in turn. With row counts 2 and 3, part 1
  // starts at 1 + 2 = 3 and owns tracks 3, 4 and 5.
  int first = 1;
  for (int p = 0; p < part; ++p) first += s.doc->m_RowTrackCount[p];
  for (int i = 0; i < s.doc->m_RowTrackCount[part]; ++i)
    if (CMidiTrack* t = s.doc->m_Song.GetTrack(first + i)) tracks.push_back(t);
  return tracks;
}

// Inserts a child of a measure event at a time offset from it; its position, 0 when refused.
uint16_t InsertChild(CMidiTrack& track, CMidiEvent& event, CMidiScoreNote* parent, int32_t offset, int level) {
  // Time and level are stored relative to the parent. The absolute time is held at 0 or later:
  // with a parent at 1000 and an offset of -1200 the event lands at 0 and stores -1000.
  event.m_pParent = parent;
  const int32_t base = parent ? parent->AbsTime() : 0;
  const int32_t time = std::max<int32_t>(0, base + offset);
  event.m_nTime = time - base;
  event.m_nLevel = int16_t(parent ? level - parent->GetAbsLevel() : level);
  CMidDoc* doc = track.GetDoc();
  // The song is lengthened before the insert so that the event does not lie past its end;
  // SettleTrackEnds later sets the exact length.
  if (doc && time > doc->GetSongLength()) doc->SetSongLength(time, false, false, nullptr);
  return InsertScoreEvent(track, event);
}

// The free events at time 0 of a track that test picks are removed.
template <typename Test>
void RemoveFreeStartEvents(CMidiTrack& track, Test test) {
  for (uint16_t p = track.m_Events.GetHeadPosition(); p;) {
    CMidiEvent* e = track.EventAt(p);
    // The next position is read before the event goes, since its own position means nothing after
    // RemoveAt.
    const uint16_t next = track.m_Events.NextPosition(p);
    // The list is in time order, so nothing after the first event past 0 can match.
    if (e->AbsTime() > 0) break;
    // Events with a parent belong to a measure and stay, even where that measure starts at time 0.
    if (!e->m_pParent && !e->IsScoreNote() && test(*e)) {
      e->DetachFromTrack(&track);
      track.m_Events.RemoveAt(p);
      e->FreeSelf();
    }
    p = next;
  }
}

// A free event at time 0 of a track replaced by a new one of the same kind (test picks it).
template <typename Test>
void ReplaceFreeEvent(CMidiTrack& track, CMidiEvent& event, Test test) {
  // The old events go first; done the other way round, the test would pick the new event as well.
  RemoveFreeStartEvents(track, test);
  event.m_pParent = nullptr;
  event.m_nTime = 0;
  InsertScoreEvent(track, event);
}

void Send(CMidDoc& doc, uint32_t message) { SequencerHooks().MidiMessage(doc, message, 0); }

// The number of a whole note's divisions a settled measure is counted in, and their count:
// the unit halves (the denominator doubles) while half of it still reaches the length.
void SettleMetre(int32_t length, int denominatorLog2, int* numerator, int* settledLog2) {
  // Works on fractions of a whole note. A sixteenth in a quarter metre: the unit goes from 1/4 to
  // 1/8 to 1/16, where half of it no longer reaches the length, giving 1/16. Five eighths keep the
  // quarter as unit and round up to 3/4. So a settled length can exceed the one passed in, and a
  // length of 0 or less must be kept out by the caller.
  int log2 = std::clamp(denominatorLog2, 0, kMaxPowerOfTwo);
  int32_t unit = kScoreTicksPerWhole >> log2;
  while (log2 < kMaxPowerOfTwo && unit / 2 >= length) {
    unit /= 2;
    ++log2;
  }
  *numerator = unit > 0 ? int((length + unit - 1) / unit) : 0;
  *settledLog2 = log2;
}

}  // namespace

// ---- a score's sequence ------------------------------------------------------------------

ScoreSeq FindSeq(CConversion& cv, CScoreStore* store, ScoreHeader* h, bool ensure) {
  ScoreSeq s;
  s.cv = &cv;
  s.store = store;
  s.h = h;
  // While the score's sync is off its sequence is left alone: nothing is found or paired.
  if (!IsMidiSyncEnabled(store)) return s;
  // With ensure a missing sequence is made and paired with the score; without it doc may stay
  // null, which the functions here take as nothing to do.
  s.doc = ensure ? cv.m_Links.Ensure(store, h) : cv.m_Links.Find(store, h);
  return s;
}

CUpdateDepth::CUpdateDepth(CMidDoc* doc) : m_pDoc(doc) {
  // A count and not a flag, because the functions here call each other while holding one: the
  // update ends when the outermost holder goes.
  if (m_pDoc) ++m_pDoc->m_nUpdateDepth;
}

CUpdateDepth::~CUpdateDepth() {
  // The test keeps the count from dropping below zero if it was reset while this object lived.
  if (m_pDoc && m_pDoc->m_nUpdateDepth > 0) --m_pDoc->m_nUpdateDepth;
}

uint32_t MicrosecondsPerQuarter(int bpm) {
  // The sign is ignored and 0 gives the default tempo, which also keeps the division below from
  // dividing by zero.
  if (bpm < 0) bpm = -bpm;
  if (bpm == 0) return kDefaultTempoQuarter;
  // Adding half the divisor rounds to the nearest microsecond: 90 gives 60000045 / 90 = 666667,
  // where plain division would give 666666.
  return uint32_t((int64_t(bpm) / 2 + 60000000) / bpm);
}

// ---- the bracket of an update --------------------------------------------------------------

int ClearScoreMidi(ScoreSeq& s) {
  if (!s.doc) return 0;
  CUpdateDepth depth(s.doc);
  // The views are told while the old tracks still exist, before the song is emptied.
  s.doc->UpdateViews(nullptr, kHintCleared, nullptr);
  s.doc->m_Song.Clear();
  s.doc->m_MeasureMap.RemoveAll();
  s.doc->m_nSongLength = 0;
  s.doc->m_nTicksPerWhole[0] = s.doc->m_nTicksPerWhole[1] = kScoreTicksPerWhole;
  s.doc->m_nTicksPerSecond[0] = s.doc->m_nTicksPerSecond[1] = kDefaultTicksPerSecond;
  // Track numbers are computed from these counts, so they have to go back to 0 together with the
  // tracks.
  std::fill(std::begin(s.doc->m_RowTrackCount), std::end(s.doc->m_RowTrackCount), 0);
  // The set holds plain pointers to tracks that Clear has just dropped. Left in, they would
  // dangle, and a new track at the same address could be taken for one that needs shaping.
  s.cv->m_ShapeTracks.clear();
  Send(*s.doc, kResetChannelStates);
  return 1;
}

namespace {

// Track 0's metres and keys follow the measures of score-part 0: a time signature where the
// settled metre of a measure differs from the one before (the first at time 0), a key signature
// where the key of the first staff changes. They are made again after every update, from the
// measure events alone, so they never depend on the order in which measures were converted.
void RewriteConductor(ScoreSeq& s) {
  // Works on the measure events in track 0, which are the mirrors of part 0 that
  // InsertMeasureEvents puts there.
  CMidiTrack* t0 = TrackOf(s, 0);
  if (!t0) return;
  ListLock lock(t0);
  for (uint16_t p = t0->m_Events.GetHeadPosition(); p;) {
    CMidiEvent* e = t0->EventAt(p);
    const uint16_t next = t0->m_Events.NextPosition(p);
    // All old signatures go, whichever measure they hang from, so running this twice gives the
    // same result as running it once.
    if (e->IsMetaOfType(kMetaTimeSignature) || e->IsMetaOfType(kMetaKeySignature)) {
      t0->m_Events.RemoveAt(p);
      e->FreeSelf();
    }
    p = next;
  }
  int num = 4, den = 2, key = 0;
  bool firstMeasure = true;
  for (CMidiScoreNote* a = FirstScoreNote(*t0); a; a = a->m_pNext) {
    // Skipped measures leave the running metre and key as they are, and do not count as the first
    // measure either.
    if (a->m_nSettledNumerator == 0) continue;  // a measure that takes no time
    const bool metreChanges = firstMeasure || a->m_nSettledNumerator != num || a->m_nSettledDenominator != den;
    const bool keyChanges = firstMeasure || a->m_nKey != key;
    num = a->m_nSettledNumerator;
    den = a->m_nSettledDenominator;
    // A measure whose key is not set goes on with the key before it.
    if (a->m_nKey != kKeyNotSet) key = a->m_nKey;
    // At time 0 the signature stands free in the track, like those a new sequence starts with.
    // Anywhere else it is a child of the measure at offset 0 and moves with it.
    CMidiScoreNote* parent = a->AbsTime() == 0 ? nullptr : a;
    if (metreChanges) {
      const uint8_t data[4] = {uint8_t(num), uint8_t(den), kTimeSignatureClocks, kTimeSignatureThirtySeconds};
      CMidiMetaEvent ts(kMetaTimeSignature, 4, data);
      InsertChild(*t0, ts, parent, parent ? 0 : a->AbsTime(), parent ? parent->GetAbsLevel() : 0);
    }
    if (keyChanges) {
      // The key is a signed number in one byte, so -3 is written as 253.
      const uint8_t data[2] = {uint8_t(int8_t(key)), 0};
      CMidiMetaEvent ks(kMetaKeySignature, 2, data);
      InsertChild(*t0, ks, parent, parent ? 0 : a->AbsTime(), parent ? parent->GetAbsLevel() : 0);
    }
    firstMeasure = false;
  }
  // No measure of any length was met, so the track still gets a 4/4 at its start.
  if (firstMeasure) {
    const uint8_t data[4] = {4, 2, kTimeSignatureClocks, kTimeSignatureThirtySeconds};
    CMidiMetaEvent ts(kMetaTimeSignature, 4, data);
    InsertChild(*t0, ts, nullptr, 0, 0);
  }
}

// Every track's end event stands at its last event; the song reaches the latest of them.
void SettleTrackEnds(ScoreSeq& s) {
  CMidiSong& song = s.doc->m_Song;
  int32_t songEnd = 0;
  auto settle = [&](CMidiTrack* t) {
    if (!t) return;
    ListLock lock(t);
    CMidiEvent* end = t->LastEvent();
    // A track that does not close with an end event is left alone and does not count towards the
    // song's length.
    if (!end || !end->IsEndOfTrack()) return;
    const uint16_t prev = t->m_Events.PrevPosition(end->m_wPos);
    int32_t last = 0;
    // With no event before the end, prev is 0 and the track ends at time 0.
    if (prev) last = t->EventAt(prev)->AbsTime();
    // Without a parent m_nTime is absolute. The end takes the time of the event just before it, so
    // it stays last and the list needs no sorting.
    end->m_pParent = nullptr;
    end->m_nTime = last;
    songEnd = std::max(songEnd, last);
  };
  for (auto& t : song.m_Tracks) settle(t.get());
  for (auto& t : song.m_VoiceTracks) settle(t.get());
  // The length is set outright and may shrink: inserts stretch the song as they go, and removed
  // events leave it too long.
  s.doc->m_nSongLength = songEnd;
}

}  // namespace

int FinishScoreMidiUpdate(ScoreSeq& s, DrumTrackList* drums) {
  if (!s.doc) return 0;
  CUpdateDepth depth(s.doc);
  CMidDoc& doc = *s.doc;
  // The order matters from here on. The signatures are inserted first because they may change
  // where a track ends, the ends are settled before the measure map is rebuilt, and the repeats
  // are applied to the finished map.
  RewriteConductor(s);
  for (auto& t : doc.m_Song.m_Tracks)
    if (t && s.cv->m_ShapeTracks.count(t.get())) ShapeTrackVelocities(*t);
  // Emptied once the shaping is done, so the next update shapes just the tracks it touches itself.
  s.cv->m_ShapeTracks.clear();
  SettleTrackEnds(s);
  doc.RebuildMeasureMap();
  if (drums) {
    // The drum track is made like the rest of the rebuild: outside the sequence's history.
    const bool undo = SetScoreMidiUndo(s, false);
    GenerateDrumTrack(doc, *drums);
    SetScoreMidiUndo(s, undo);
  }
  doc.UpdateViews(nullptr, kHintMeasuresRebuilt, nullptr);
  // While notifications are suspended the transport hears nothing, but the views above are told
  // all the same.
  if (!doc.m_bNotifySuspended) {
    SequencerHooks().NotifyTransport(doc, kNotifyTiming, 0);
    SequencerHooks().NotifyTransport(doc, kNotifyTracks, 0);
  }
  ApplyScoreRepeats(doc.m_Song, doc.m_MeasureMap);
  // The default stands in case the song gives no tempo at time 0.
  uint32_t tempo = kDefaultTempoQuarter;
  doc.m_Song.GetTempo(&tempo, 0);
  // The tempo is in microseconds a quarter, so a whole note lasts four times that. At 500000 it
  // lasts two seconds, and the rate is half the ticks of a whole note. A tempo of 0 is left out
  // because it is the divisor.
  if (tempo > 0)
    doc.m_nTicksPerSecond[1] = uint32_t((uint64_t(doc.m_nTicksPerWhole[1]) * 1000000 + 500000) / (uint64_t(4) * tempo));
  // The sequence now just reflects the score, so it does not count as edited; this also undoes the
  // mark that InsertLyricEvent sets.
  doc.SetModifiedFlag(false);
  return 1;
}

int UpdateScoreMidiRepeats(ScoreSeq& s) {
  if (!s.doc) return 0;
  CUpdateDepth depth(s.doc);
  // While notifications are suspended this does nothing yet reports success; FinishScoreMidiUpdate
  // applies the repeats whatever that flag says.
  if (!s.doc->m_bNotifySuspended) ApplyScoreRepeats(s.doc->m_Song, s.doc->m_MeasureMap);
  return 1;
}

bool SuspendScoreMidiNotify(ScoreSeq& s, bool notify) {
  // The argument says whether to notify, so true resumes and false suspends. It is handed back as
  // given; it is not the former state.
  if (s.doc) s.doc->m_bNotifySuspended = !notify;
  return notify;
}

bool SetScoreMidiUndo(ScoreSeq& s, bool undo) {
  if (!s.doc) return false;
  const bool previous = s.doc->m_bUndo;
  s.doc->m_bUndo = undo;
  // Both histories are emptied on each call, even when the setting stays the same, so steps
  // recorded under one setting are not replayed under the other.
  s.doc->m_Song.m_Undo.Clear();
  s.doc->m_Song.m_Redo.Clear();
  // The former setting is returned so that a caller can put it back, as FinishScoreMidiUpdate does
  // around the drum track.
  return previous;
}

bool IsScoreMidiBuilt(ScoreSeq& s) {
  // With sync off a score counts as built although it has no sequence.
  if (!IsMidiSyncEnabled(s.store)) return true;
  return s.doc && s.doc->m_bBuiltFromScore;
}

void SetScoreMidiBuilt(ScoreSeq& s, bool built) {
  if (s.doc) s.doc->m_bBuiltFromScore = built;
}

void SendScoreDeviceValues(ScoreSeq& s, const uint8_t* portVolumes, int ports, int transpose) {
  // Needs a sequence: doc is used without a test, unlike in most functions here.
  CMidiDevices& devices = s.doc->Env().Devices;
  int port = 0;
  for (int device = 0; device < kMaxMidiPorts && port < ports; ++device) {
    // Volumes are matched to the selected devices in order, not to device numbers. With devices 0
    // and 2 selected, device 0 takes the first volume and device 2 the second.
    if (!(devices.m_dwOutputDevs & (1u << device))) continue;
    const uint8_t volume = portVolumes[port++];
    // A selected device the machine no longer has keeps its place in the order.
    if (device >= devices.PortCount()) continue;
    OutputPort& output = devices.Port(device);
    output.aLevels[0] = output.aLevels[1] = volume;
    const uint32_t key = uint32_t(device) << kKeyShift;
    for (uint8_t code : {kCodeLeftVolume, kCodeRightVolume, kCodeVolume}) Send(*s.doc, Code(code) | key | volume);
  }
  // The transposition travels as a signed byte, -2 as 254, and the message addresses all keys at
  // once.
  s.doc->m_nGeneralValue = uint8_t(int8_t(transpose));
  Send(*s.doc, Code(kCodeTranspose) | uint32_t(kAllKeys) << kKeyShift | uint8_t(int8_t(transpose)));
}

// ---- tracks -------------------------------------------------------------------------------

int StaffTrackNumber(CMidDoc& doc, int part, int staff) {
  if (part < 0 || part >= kParts) return kNoTrack;
  // A negative staff asks for the part's own track: 0 for part 0, and the complement of part - 1
  // for the others, so part 1 gives -1 and part 2 gives -2. PartTrack numbers its tracks the same
  // way.
  if (staff < 0) return part == 0 ? 0 : ~(part - 1);
  int number = 1;
  for (int p = 0; p < part; ++p) number += doc.m_RowTrackCount[p];
  // Asking for a number also makes room for the staff, which moves the numbers of all later parts:
  // with counts 2 and 1, a third staff in part 0 moves part 1 from track 3 to track 4. Tracks
  // already made do not move along, so the staves of a part have to be made before those of the
  // next. FindStaffTrack looks without this effect.
  if (doc.m_RowTrackCount[part] < staff + 1) doc.m_RowTrackCount[part] = uint8_t(staff + 1);
  return number + staff;
}

CMidiTrack* PartTrack(ScoreSeq& s, int part, bool create) {
  if (!s.doc || part < 0 || part >= kParts) return nullptr;
  // Part 0 shares track 0 with the tempo and the signatures; the other parts have theirs in
  // m_VoiceTracks, one place lower than their number.
  if (part == 0) return create ? EnsureFirstTrack(s) : TrackOf(s, 0);
  CMidiSong& song = s.doc->m_Song;
  const size_t index = size_t(part - 1);
  if (index < song.m_VoiceTracks.size() && song.m_VoiceTracks[index]) return song.m_VoiceTracks[index].get();
  if (!create) return nullptr;
  // This comes before the list is filled, because making track 0 clears the song.
  if (!EnsureFirstTrack(s)) return nullptr;
  // Gaps are filled as well: asking for part 3 first also makes the tracks of parts 1 and 2.
  while (song.m_VoiceTracks.size() <= index) {
    auto t = NewTrack();
    // The index is taken before the track is added, so the first one gets -1, the number
    // StaffTrackNumber gives for part 1.
    t->m_nIndex = int8_t(~int(song.m_VoiceTracks.size()));
    t->m_nNumber = t->m_nIndex;
    song.m_VoiceTracks.push_back(std::move(t));
  }
  return song.m_VoiceTracks[index].get();
}

CMidiTrack* FindStaffTrack(ScoreSeq& s, int part, int staff) {
  // A pure lookup: it makes no track and raises no count, and a staff beyond the part's count
  // gives null.
  if (!s.doc || part < 0 || part >= kParts || staff < 0 || staff >= s.doc->m_RowTrackCount[part]) return nullptr;
  int number = 1;
  for (int p = 0; p < part; ++p) number += s.doc->m_RowTrackCount[p];
  return TrackOf(s, number + staff);
}

CMidiTrack* EnsureScoreVoiceTrack(ScoreSeq& s, int part, int staff) {
  if (!s.doc || staff < 0) return nullptr;
  CUpdateDepth depth(s.doc);
  // Track 0 and the part's track come before the staff's, since a fresh track 0 would clear the
  // tracks made earlier.
  if (!EnsureFirstTrack(s) || !PartTrack(s, part, true)) return nullptr;
  const int number = StaffTrackNumber(*s.doc, part, staff);
  if (number == kNoTrack || number >= kMaxTracks) return nullptr;
  CMidiSong& song = s.doc->m_Song;
  // Tracks are appended until the number exists, so lower numbers may be made on the way for
  // staves that have no events yet.
  while (int(song.m_Tracks.size()) <= number)
    if (!song.AppendTrack(NewTrack())) return nullptr;
  CMidiTrack* t = song.GetTrack(number);
  // The place exists but holds no track; it is filled where it is, so that the other tracks keep
  // their numbers.
  if (!t) {
    song.m_Tracks[size_t(number)] = NewTrack();
    t = song.m_Tracks[size_t(number)].get();
    t->m_nIndex = int8_t(number);
    t->m_nNumber = number;
    s.doc->UpdateViews(nullptr, 25, nullptr);
  }
  t->m_wFlags |= kTrackKeepSlotKeys;
  return t;
}

int GetScoreVoiceColorSlot(ScoreSeq& s, int part, int staff, int voice, int instrument) {
  CMidiTrack* t = EnsureScoreVoiceTrack(s, part, staff);
  if (!t) return 0;
  // Voice in the low byte and instrument in the high one: voice 1 with instrument 2 is 0x0201.
  // Slots are handed out in order of first use, and a slot number serves as the channel of the
  // events in this track.
  const uint16_t key = uint16_t((voice & 0xFF) | (instrument & 0xFF) << 8);
  for (int i = 0; i < t->m_nColorKeys && i < kSlotCount; ++i)
    if (t->m_aColorKey[i] == key) return i;
  // When all slots are taken, every further pair of voice and instrument shares the last one.
  if (t->m_nColorKeys >= kSlotCount) return kSlotCount - 1;
  const int slot = t->m_nColorKeys++;
  t->m_aColorKey[slot] = key;
  return slot;
}

int SetScoreVoiceTrackName(ScoreSeq& s, int part, int staff, const std::string& name) {
  CMidiTrack* t = EnsureScoreVoiceTrack(s, part, staff);
  if (!t) return 0;
  CUpdateDepth depth(s.doc);
  ListLock lock(t);
  CMidiMetaEvent event(kMetaTrackName, uint32_t(name.size()), reinterpret_cast<const uint8_t*>(name.data()));
  // The name replaces the earlier one at the start, so a track keeps a single name however often
  // it is set.
  ReplaceFreeEvent(*t, event, [](const CMidiEvent& e) { return e.IsMetaOfType(kMetaTrackName) != 0; });
  t->m_wFlags |= kTrackKeepSlotKeys;
  return 1;
}

// ---- measure events ---------------------------------------------------------------------

CMidiScoreNote* GetMeasureEvent(ScoreSeq& s, int part, int staff, uint16_t position) {
  return AnchorAt(FindStaffTrack(s, part, staff), position);
}

CMidiScoreMirrorNote* GetMeasureMirror(ScoreSeq& s, int part, int staff, uint16_t position) {
  CMidiTrack* t = FindStaffTrack(s, part, staff);
  CMidiTrack* pt = PartTrack(s, part, false);
  if (!t || !pt || !AnchorAt(t, position)) return nullptr;
  // Positions hold for one track, so the mirror is looked up by the measure's key, which is the
  // same on all tracks of the part.
  const uint16_t pos = FindScoreNoteByKey(*pt, GetScoreNoteKey(*t, position));
  return pos && pos != kPosNone ? AsScoreMirrorNote(pt->EventAt(pos)) : nullptr;
}

namespace {

void StoreRepeat(CMidiScoreMirrorNote& m, const MeasureRepeat& r) {
  m.m_bRepeat = uint8_t((r.start ? kRepeatFirst : 0) | (r.end ? kRepeatLast : 0) |
                        (r.endingStart ? kRepeatEndingFirst : 0) | (r.endingEnd ? kRepeatEndingLast : 0));
  m.m_dwPassSet = 0;
  // An ending lists the passes it is played in, with a count below 1 taken as 1.
  if (r.endingStart > 0) {
    m.AddPass(r.endingStart);
    m.SetPassRange(r.passes > 0 ? r.passes : 1);
  } else if (r.start && r.passes > 2) {
    // One bit for each pass: three passes give (1 << 3) - 1 = 7. From 32 on the mask is written
    // out, as shifting a 32-bit value by 32 is undefined. For two passes or fewer the set stays
    // empty.
    m.m_dwPassSet = r.passes >= 32 ? 0xFFFFFFFFu : (1u << r.passes) - 1;
  }
}

}  // namespace

uint16_t InsertMeasureEvents(ScoreSeq& s, const MeasureRepeat& repeat, int part, int page, int system, int recordOffset,
                             int staff, int32_t time, uint16_t tag, int staffIndex) {
  CMidiTrack* t = EnsureScoreVoiceTrack(s, part, staff);
  if (!t) return 0;
  CUpdateDepth depth(s.doc);
  if (time < 0) time = 0;
  if (time > s.doc->GetSongLength()) s.doc->SetSongLength(time, false, false, nullptr);
  CMidiScoreNote a;
  a.m_nTime = time;
  a.m_nLevel = int16_t(recordOffset);
  a.m_wTag = tag;
  a.SetScoreAddress(uint8_t(part), uint8_t(page), uint8_t(system), uint8_t(staffIndex));
  ListLock lock(t);
  const uint16_t pos = a.InsertWithScoreParent(*t);
  // One mirror serves the whole part, so it is made along with staff index 0 and the other staves
  // stop here.
  if (!pos || staffIndex != 0) return pos;
  CMidiTrack* pt = PartTrack(s, part, true);
  if (!pt) return pos;
  ListLock partLock(pt);
  CMidiScoreMirrorNote m;
  m.m_nTime = time;
  m.m_nLevel = int16_t(recordOffset);
  m.m_wTag = tag;
  // In place of the staff index the mirror's address holds the number of the track it was made
  // from.
  m.SetScoreAddress(uint8_t(part), uint8_t(page), uint8_t(system), uint8_t(t->m_nIndex));
  StoreRepeat(m, repeat);
  m.InsertWithScoreParent(*pt);
  // The result is the position in the staff's track, also when no mirror could be made.
  return pos;
}

int TakeMeasureSpan(ScoreSeq& s, int staff, int system, int page, int part, bool removeFromPartTrack,
                    MeasureSpan* out) {
  CMidiTrack* t = EnsureScoreVoiceTrack(s, part, staff);
  if (!t) return 0;
  CUpdateDepth depth(s.doc);
  MeasureSpan span;
  {
    ListLock lock(t);
    // The last argument takes the system's measures out of the staff's track, so the caller has to
    // insert them again at the returned span.
    const ScoreKeyRange r = FindScoreKeyRange(*t, part, page, system, true);
    span.before = r.before;
    span.after = r.after;
    span.time = r.found || r.before || r.after ? r.startTime : 0;
    if (!r.found) {
      // No measures of this system yet: they start where the system before ends.
      CMidiScoreNote* before = AnchorAt(t, r.before);
      CMidiScoreNote* after = AnchorAt(t, r.after);
      // The measure after gives the time if there is one, else the end of the one before, else 0.
      // A negative span counts as 0 so that the start does not slip back before that measure.
      span.time = after ? after->AbsTime() : before ? before->AbsTime() + std::max<int32_t>(0, before->m_nSpan) : 0;
    }
  }
  // The part's track is made here just when its measures are to be removed too; otherwise it is
  // read if it exists.
  if (CMidiTrack* pt = PartTrack(s, part, removeFromPartTrack)) {
    ListLock lock(pt);
    const ScoreKeyRange r = FindScoreKeyRange(*pt, part, page, system, removeFromPartTrack);
    span.beforeInPart = r.before;
    span.afterInPart = r.after;
    // The part's own start time wins over the staff's.
    if (removeFromPartTrack && r.found) span.time = r.startTime;
  }
  if (out) *out = span;
  return 1;
}

int ClearMeasureEvents(ScoreSeq& s, int part, int staff, uint16_t from, bool withMirror) {
  CMidiTrack* t = FindStaffTrack(s, part, staff);
  if (!AnchorAt(t, from)) return 0;
  CUpdateDepth depth(s.doc);
  {
    ListLock lock(t);
    // The measure event itself has to outlive this, because the mirror is looked up through it
    // below.
    DeleteScoreRangeEvents(*t, from, 0, -1);
  }
  if (withMirror) {
    CMidiScoreMirrorNote* m = GetMeasureMirror(s, part, staff, from);
    CMidiTrack* pt = PartTrack(s, part, false);
    if (m && pt) {
      ListLock lock(pt);
      // Only what this staff wrote there: the tempo changes of its measures.
      std::vector<CMidiEvent*> mine;
      for (uint16_t p = pt->m_Events.NextPosition(m->m_wPos); p; p = pt->m_Events.NextPosition(p)) {
        CMidiEvent* e = pt->EventAt(p);
        // Several measure events can share one time, so the walk ends at the first that lies
        // later.
        if (e->IsScoreNote() && e->AbsTime() > m->AbsTime()) break;
        auto* tempo = dynamic_cast<CScoreTempoEvent*>(e);
        // Both tests are needed: the parent keeps out other measures at the same time, the staff
        // number keeps the tempo changes that other staves wrote into this one.
        if (tempo && e->m_pParent == m && tempo->m_nStaff == staff) mine.push_back(e);
      }
      for (CMidiEvent* e : mine) {
        pt->m_Events.RemoveAt(e->m_wPos);
        e->FreeSelf();
      }
    }
  }
  // With notes gone, the velocities of those left have to be shaped again when the update
  // finishes.
  s.cv->m_ShapeTracks.insert(t);
  return 1;
}

int32_t GetMeasureEventTime(ScoreSeq& s, int part, int staff, uint16_t position) {
  CMidiScoreNote* a = GetMeasureEvent(s, part, staff, position);
  // -1 marks a missing measure, as 0 is a valid time.
  return a ? a->AbsTime() : -1;
}

int SetMeasureRecordOffset(ScoreSeq& s, int offset, int part, int staff, uint16_t position) {
  CMidiScoreNote* a = GetMeasureEvent(s, part, staff, position);
  if (!a) return 0;
  a->SetLevel(offset);
  return 1;
}

int GetMeasureState(ScoreSeq& s, int part, int staff, uint16_t position, MeasureState* out) {
  const CMidiScoreNote* a = GetMeasureEvent(s, part, staff, position);
  if (!a || !out) return 0;
  out->clef = a->m_bContext & kContextClefMask;
  // An unset key reads as 0, so a state that is read and written back turns it into a set key of
  // 0.
  out->key = a->m_nKey == kKeyNotSet ? 0 : a->m_nKey;
  out->numerator = a->m_nNumerator;
  out->denominatorLog2 = a->m_nDenominator;
  out->dynamics = a->m_nDynamics;
  out->pedal = (a->m_bContext & kContextPedalDown) ? 1 : 0;
  // The places in m_aCarried are fixed by this order, and SetMeasureState has to use the same one.
  out->hairpinMask = a->m_aCarried[0];
  out->ottava = a->m_aCarried[1];
  out->trillMask = a->m_aCarried[2];
  out->openWords = a->m_aCarried[3];
  for (int v = 0; v < kVoiceSlots; ++v) {
    out->slurDepth[v] = a->m_aVoiceA[v];
    out->hairpinValue[v] = a->m_aVoiceB[v];
    out->hairpinId[v] = a->m_aVoiceWord[v];
    out->trillKind[v] = a->m_aVoiceC[v];
    out->trillSpeed[v] = a->m_aTrillSpeed[v];
    std::copy(std::begin(a->m_aCarriedGroups[v]), std::end(a->m_aCarriedGroups[v]), out->slurValue[v]);
  }
  out->staffNumber = a->m_aSingle[0];
  return 1;
}

int SetMeasureState(ScoreSeq& s, int part, int staff, uint16_t position, const MeasureState& st) {
  // No position counts as success: there is nothing to store the state in.
  if (!position) return 1;
  CMidiScoreNote* a = GetMeasureEvent(s, part, staff, position);
  if (!a) return 0;
  // Clef, key and metre go to the mirror too, where RewriteConductor reads the key. A clef of 0, a
  // numerator of 0 or a negative denominator keeps the value already there, whereas the key is
  // overwritten each time.
  auto apply = [&](CMidiScoreNote& e) {
    if (st.clef) e.m_bContext = uint8_t((e.m_bContext & ~kContextClefMask) | (st.clef & kContextClefMask));
    e.m_nKey = int8_t(st.key);
    if (st.numerator && st.denominatorLog2 >= 0) {
      e.m_nNumerator = uint8_t(st.numerator);
      e.m_nDenominator = uint8_t(st.denominatorLog2);
    }
  };
  apply(*a);
  a->m_nDynamics = uint8_t(st.dynamics);
  // Values other than 0 and 1 leave the pedal as it was.
  if (st.pedal == 0 || st.pedal == 1)
    a->m_bContext = uint8_t(st.pedal ? a->m_bContext | kContextPedalDown : a->m_bContext & ~kContextPedalDown);
  a->m_aCarried[0] = st.hairpinMask;
  a->m_aCarried[1] = st.ottava;
  a->m_aCarried[2] = st.trillMask;
  a->m_aCarried[3] = st.openWords;
  for (int v = 0; v < kVoiceSlots; ++v) {
    a->m_aVoiceA[v] = st.slurDepth[v];
    a->m_aVoiceB[v] = st.hairpinValue[v];
    a->m_aVoiceWord[v] = st.hairpinId[v];
    a->m_aVoiceC[v] = st.trillKind[v];
    a->m_aTrillSpeed[v] = st.trillSpeed[v];
    std::copy(std::begin(st.slurValue[v]), std::end(st.slurValue[v]), a->m_aCarriedGroups[v]);
  }
  a->m_aSingle[0] = st.staffNumber;
  CMidiScoreMirrorNote* m = GetMeasureMirror(s, part, staff, position);
  // The staff's event is already written here, so 0 can also mean that just the mirror is missing.
  if (!m) return 0;
  apply(*m);
  return 1;
}

int SetMeasureKey(ScoreSeq& s, int part, int staff, uint16_t position, int key) {
  CMidiScoreNote* a = position ? GetMeasureEvent(s, part, staff, position) : nullptr;
  if (!a) return 0;
  a->m_nKey = int8_t(key);
  CMidiScoreMirrorNote* m = GetMeasureMirror(s, part, staff, position);
  if (!m) return 0;
  m->m_nKey = int8_t(key);
  return 1;
}

int SetMeasureStaffBytes(ScoreSeq& s, int part, int staff, uint16_t position, uint32_t bytes) {
  CMidiScoreNote* a = GetMeasureEvent(s, part, staff, position);
  if (!a) return 0;
  a->m_dwStaffEntry = bytes;
  return 1;
}

int GetMeasureGraceFlag(ScoreSeq& s, int part, int staff, uint16_t position, bool chain) {
  const CMidiScoreNote* a = GetMeasureEvent(s, part, staff, position);
  if (!a) return 0;
  return (a->m_bContext & (chain ? kContextGraceChain : kContextGraceBefore)) ? 1 : 0;
}

int SetMeasureGraceFlag(ScoreSeq& s, int part, int staff, uint16_t position, bool value, bool chain) {
  CMidiScoreNote* a = GetMeasureEvent(s, part, staff, position);
  if (!a) return 0;
  const uint8_t bit = chain ? kContextGraceChain : kContextGraceBefore;
  // Without chain this changes one event. With chain it runs on through the following events up to
  // and including the first that has a gap after it.
  for (CMidiScoreNote* e = a; e; e = e->m_pNext) {
    e->m_bContext = uint8_t(value ? e->m_bContext | bit : e->m_bContext & ~bit);
    if (!chain || e->GetTieGap(0) != 0) break;
  }
  return 1;
}

int ClearMeasureCarryFlag(ScoreSeq& s, int part, int staff, uint16_t position) {
  CMidiScoreNote* a = GetMeasureEvent(s, part, staff, position);
  if (!a) return 0;
  const int32_t t = a->AbsTime();
  // At most one flag is cleared for each call, the first among the events at this time; finding
  // none is no failure. InsertVoiceNoteEvent sets the flag when a note runs over a measure event.
  for (CMidiScoreNote* e = a; e && e->AbsTime() == t; e = e->m_pNext)
    if (e->m_bCarry) {
      e->m_bCarry = false;
      break;
    }
  return 1;
}

uint16_t FindGraceRunEnd(ScoreSeq& s, int part, int staff, uint16_t position) {
  // The event where the run of grace notes ends, which NoteParent uses as parent for further ones;
  // 0 when there is none.
  for (CMidiScoreNote* e = GetMeasureEvent(s, part, staff, position); e; e = e->m_pNext)
    if ((e->m_bContext & kContextGraceBefore) && e->GetTieGap(0) != 0) return e->m_wPos;
  return 0;
}

uint16_t FindRunEnd(ScoreSeq& s, int part, int staff, uint16_t position) {
  for (CMidiScoreNote* e = GetMeasureEvent(s, part, staff, position); e; e = e->m_pNext) {
    // The last event of the chain gives 0 before it is tested, so a run that reaches the staff's
    // end has no end position.
    if (!e->m_pNext) return 0;
    if (e->AbsTime() < s.doc->GetSongLength() && e->GetTieGap(0) != 0) return e->m_wPos;
  }
  return 0;
}

uint16_t FindRunStart(ScoreSeq& s, int part, int staff, uint16_t position) {
  for (CMidiScoreNote* e = GetMeasureEvent(s, part, staff, position); e; e = e->m_pPrev) {
    if (!e->m_pPrev) return 0;
    // FindRunEnd turned around: the gap before the event counts, and the first event of the chain
    // gives 0.
    if (e->AbsTime() > 0 && e->GetTieGap(1) != 0) return e->m_wPos;
  }
  return 0;
}

int SetMeasureRepeats(ScoreSeq& s, const MeasureRepeat& repeat, int part, int staff, uint16_t position) {
  CMidiScoreMirrorNote* m = GetMeasureMirror(s, part, staff, position);
  if (!m) return 0;
  StoreRepeat(*m, repeat);
  return 1;
}

int SetMeasureRepeatFlags(ScoreSeq& s, int part, int staff, uint16_t position, int flags, int count, bool closing) {
  CMidiScoreNote* a = GetMeasureEvent(s, part, staff, position);
  CMidiScoreMirrorNote* m = GetMeasureMirror(s, part, staff, position);
  if (!a) return 0;
  bool changed = false;
  // 255 leaves the marks alone, so that a call can change just the count.
  if (flags != 255) {
    const uint16_t before = a->m_wMarks;
    (closing ? a->m_wClosingMarks : a->m_wOpeningMarks) = uint16_t(flags);
    // Opening and closing marks are kept apart, so setting one side does not wipe the other; their
    // union is what counts for the measure.
    a->m_wMarks = uint16_t(a->m_wOpeningMarks | a->m_wClosingMarks);
    flags = a->m_wMarks;
    if (m) {
      // This staff's former marks are swapped for its new ones and the rest stay. If the staff had
      // 1 and the mirror 5, new marks of 2 give 2 | (5 & ~1) = 6.
      const uint16_t next = uint16_t(flags | (m->m_wMarks & ~before));
      changed = next != m->m_wMarks;
      m->m_wMarks = next;
    }
  }
  if (count > 0) {
    const int32_t word = count;
    if (m && m->m_nWord != word) changed = true;
    a->m_nWord = word;
    if (m) m->m_nWord = word;
  }
  // 1 means that the mirror changed. Without a mirror the result is 0 even though the staff's
  // event was updated.
  return changed ? 1 : 0;
}

namespace {

// A measure's time signature: the metre in force where it closes (a signature at its start
// has taken effect there).
struct Metre {
  int numerator = 4;
  int denominatorLog2 = 2;
  int32_t Length() const { return (kScoreTicksPerWhole >> denominatorLog2) * numerator; }
  bool operator==(const Metre&) const = default;
};

Metre MetreOf(const CMidiScoreNote& start, const CMidiScoreNote* end) {
  Metre m;
  m.numerator = end ? end->m_nNumerator : start.m_nNumerator ? start.m_nNumerator : 4;
  // The clamp keeps the shift in Length within range, whatever the event holds.
  m.denominatorLog2 = std::clamp<int>(end ? end->m_nDenominator : start.m_nDenominator, 0, kMaxPowerOfTwo);
  return m;
}

// The staff's first and last measures: the first and the last measure event of the chain
// that opens a measure of some length.
CMidiScoreNote* FirstMeasureOf(CMidiScoreNote* a) {
  // The walk goes back to the start of the chain, so the last hit is the earliest measure. A span
  // of 0 or less means no length, so measures not yet given one are passed over.
  CMidiScoreNote* first = nullptr;
  for (CMidiScoreNote* p = a; p; p = p->m_pPrev)
    if (p->m_nSpan > 0) first = p;
  return first;
}

CMidiScoreNote* LastMeasureOf(CMidiScoreNote* a) {
  CMidiScoreNote* last = nullptr;
  for (CMidiScoreNote* p = a; p; p = p->m_pNext)
    if (p->m_nSpan > 0) last = p;
  return last;
}

bool HasLaterMeasure(const CMidiScoreNote& a) {
  for (const CMidiScoreNote* p = a.m_pNext; p; p = p->m_pNext)
    if (p->m_nSpan > 0) return true;
  return false;
}

// A short first measure is an upbeat, and plays with its own length, where the score makes it
// one: its first measure is left unnumbered, or its last measure, in the same time signature,
// holds just what the upbeat lacks (the two make one full measure, as an upbeat is written).
// Else it lasts its time signature's length like any measure.
bool PlaysAsUpbeat(const ScoreSeq& s, CMidiScoreNote& first, int32_t held, const Metre& metre) {
  // An upbeat of one quarter in 4/4 qualifies when the last measure holds three quarters, as 1/4 +
  // 3/4 fills the metre. A measure that is already full is no upbeat.
  if (held <= 0 || held >= metre.Length()) return false;
  if (s.h && s.h->m_nMeasureOffset == kUpbeatMeasureOffset) return true;
  CMidiScoreNote* last = LastMeasureOf(first.m_pNext);
  if (!last || last->m_nHeld <= 0) return false;
  return MetreOf(*last, last->m_pNext) == metre && held + last->m_nHeld == metre.Length();
}

}  // namespace

int32_t SetMeasureLength(ScoreSeq& s, int part, int staff, uint16_t startPos, uint16_t endPos, uint32_t lengthWord) {
  CMidiTrack* t = FindStaffTrack(s, part, staff);
  CMidiScoreNote* start = AnchorAt(t, startPos);
  if (!start) return 0;
  CUpdateDepth depth(s.doc);
  // Without an end position the next measure event closes the measure; it may be null for the last
  // one.
  CMidiScoreNote* end = endPos ? AnchorAt(t, endPos) : start->m_pNext;
  const Metre metre = MetreOf(*start, end);
  const int denLog2 = metre.denominatorLog2;
  const int32_t nominal = metre.Length();
  // A locked word with a length of 0 holds nothing and goes on to the cases below.
  const bool held = (lengthWord & kLengthLocked) && (lengthWord & kLengthMask);
  // The length read from the score is kept beside the settled one, because FirstMeasureToRewrite
  // needs it once the last measure is known; -1 means not held.
  start->m_nHeld = held ? int32_t(lengthWord & kLengthMask) : -1;
  bool first = true;
  // The measure is the first if no event before it has a length.
  for (CMidiScoreNote* p = start->m_pPrev; p && first; p = p->m_pPrev) first = p->m_nSpan <= 0;
  int32_t length;
  if (held) {
    // Held to its time signature a measure lasts the signature's length: what runs past the
    // barline is not played (Error Check and the recognition report name such measures), so that
    // one misread value cannot move every later note of the part. Only an upbeat is shorter.
    length = first && PlaysAsUpbeat(s, *start, start->m_nHeld, metre) ? start->m_nHeld : nominal;
  } else if (lengthWord & kLengthRepeatLast) {
    // The length comes from the nearest earlier measure that has one, and stays 0 if there is
    // none.
    length = 0;
    for (CMidiScoreNote* p = start->m_pPrev; p; p = p->m_pPrev)
      if (p->m_nSpan > 0) {
        length = p->m_nSpan;
        break;
      }
  } else {
    length = int32_t(lengthWord & kLengthMask);
  }
  // This staff's own settled length: whole units of the measure's note value.
  int settledNum = 0, settledLog2 = denLog2;
  if (length > 0) SettleMetre(length, denLog2, &settledNum, &settledLog2);
  // Rounded up to whole units, so the barline falls on the settled metre: five eighths in 4/4
  // become three quarters.
  const int32_t own = length > 0 ? settledNum * (kScoreTicksPerWhole >> settledLog2) : 0;
  start->m_nSpan = own;
  if (lengthWord & kLengthMultiRest) start->m_nWord = 1;
  // The measure lasts as long as its longest staff; every track of the part follows.
  const uint32_t key = ScoreKeyOf(*start);
  // The spans of the other staves come from their own calls, so each call raises the common length
  // as far as it is known and the last staff settles it.
  int32_t partLength = own;
  std::vector<CMidiScoreNote*> openings;
  for (CMidiTrack* other : StaffTracksOf(s, part)) {
    const uint16_t pos = FindScoreNoteByKey(*other, key);
    CMidiScoreNote* a = AnchorAt(other, pos);
    if (!a) continue;
    openings.push_back(a);
    partLength = std::max<int32_t>(partLength, a->m_nSpan);
  }
  if (CMidiTrack* pt = PartTrack(s, part, false)) {
    const uint16_t pos = FindScoreNoteByKey(*pt, key);
    if (CMidiScoreNote* m = AnchorAt(pt, pos)) {
      openings.push_back(m);
      if (partLength > 0) {
        int n = 0, l2 = denLog2;
        SettleMetre(partLength, denLog2, &n, &l2);
        // The mirror holds the metre of the longest staff. RewriteConductor reads it, and a
        // numerator of 0 makes it skip the measure.
        m->m_nSettledNumerator = uint8_t(n);
        m->m_nSettledDenominator = uint8_t(l2);
      } else {
        m->m_nSettledNumerator = 0;
      }
      m->m_nSpan = partLength;
    }
  }
  // On each track of the part the next measure event moves to the same time, which keeps the
  // staves aligned. The openings were gathered beforehand, so that no lookup runs while events
  // move.
  for (CMidiScoreNote* a : openings) {
    if (!a->m_pNext) continue;
    ListLock lock(a->GetTrack());
    a->m_pNext->MoveTo(a->AbsTime() + partLength);
  }
  // The staff's event keeps the metre of its own length, and that length is returned, even where a
  // longer staff stretched the measure.
  start->m_nSettledNumerator = uint8_t(settledNum);
  start->m_nSettledDenominator = uint8_t(settledLog2);
  return own;
}

bool FirstMeasureToRewrite(ScoreSeq& s, int part, int staff, uint16_t position, MeasurePlace* place) {
  CMidiScoreNote* last = AnchorAt(FindStaffTrack(s, part, staff), position);
  // Meant to be asked after a measure got its length, and gives true just for the staff's last
  // one: until that is known, the first measure cannot be told to be an upbeat.
  if (!last || last->m_nSpan <= 0 || HasLaterMeasure(*last)) return false;
  CMidiScoreNote* first = FirstMeasureOf(last);
  if (!first || first == last || first->m_nHeld <= 0) return false;
  const Metre metre = MetreOf(*first, first->m_pNext);
  const int32_t wanted = PlaysAsUpbeat(s, *first, first->m_nHeld, metre) ? first->m_nHeld : metre.Length();
  // A quarter held in 4/4 is first given a full measure. Once the last measure turns out to hold
  // three quarters, a quarter is wanted, the two differ, and the first measure has to be converted
  // again.
  if (wanted == first->m_nSpan) return false;
  if (place) {
    uint8_t address[4] = {};
    first->GetScoreAddress(&address[0], &address[1], &address[2], &address[3]);
    *place = {address[0], address[1], address[2], address[3], first->GetAbsLevel()};
  }
  return true;
}

int GetCrossStaffContext(ScoreSeq& s, int part, int staff, int otherStaff, uint16_t position, int32_t offset, int* clef,
                         int* key) {
  if (staff == otherStaff) return 0;
  CMidiScoreNote* a = GetMeasureEvent(s, part, staff, position);
  CMidiTrack* other = FindStaffTrack(s, part, otherStaff);
  if (!a || !other) return 0;
  // The other staff is searched by time, not by position, since positions do not carry over
  // between tracks. Both outputs are optional, and an unset key reads as 0.
  const uint16_t pos = FindScoreNoteAtTime(*other, a->AbsTime() + offset);
  CMidiScoreNote* b = AnchorAt(other, pos);
  if (!b) return 0;
  if (clef) *clef = b->m_bContext & kContextClefMask;
  if (key) *key = b->m_nKey == kKeyNotSet ? 0 : b->m_nKey;
  return 1;
}

int EndDynamicWordSpans(ScoreSeq& s, int part, int staff, uint16_t from, int voice) {
  CMidiScoreNote* a = GetMeasureEvent(s, part, staff, from);
  if (!a) return 0;
  // A dynamics word shapes the notes up to the end of its own measure: nothing stays open.
  a->m_bOpenWords = uint8_t(a->m_bOpenWords & ~(1u << (voice & 3)));
  return 1;
}

// ---- events of a staff --------------------------------------------------------------------

void ClearVoiceSlot(ScoreSeq& s, int part, int staff, int slot) {
  CMidiTrack* t = FindStaffTrack(s, part, staff);
  if (!t) return;
  CUpdateDepth depth(s.doc);
  ListLock lock(t);
  const uint8_t channel = uint8_t(slot);
  // Picks what SetupVoiceSlot writes for a slot: channel prefix, program, volume and pan. Volume
  // changes inside measures have a parent, so RemoveFreeStartEvents leaves them in place.
  auto setsUpSlot = [&](const CMidiEvent& e) {
    if (const auto* m = dynamic_cast<const CMidiMetaEvent*>(&e))
      return m->m_nType == kMetaChannelPrefix && m->DataSize() == 1 && m->GetData() && m->GetData()[0] == channel;
    return (e.m_bStatus == kStatusProgram || e.IsController(kControllerVolume) || e.IsController(kControllerPan)) &&
           e.GetChannel() == channel;
  };
  RemoveFreeStartEvents(*t, setsUpSlot);
}

int SetupVoiceSlot(ScoreSeq& s, const VoiceSlotSetup& v) {
  CMidiTrack* t = EnsureScoreVoiceTrack(s, v.part, v.staff);
  if (!t) return 0;
  CUpdateDepth depth(s.doc);
  ListLock lock(t);
  // Two channels are in play: the slot is the channel of the events in this track, while device
  // and channel say where the messages are sent. m_aSlotKey links them.
  const int slot = GetScoreVoiceColorSlot(s, v.part, v.staff, v.voice, v.instrument);
  const uint16_t key = VoiceSlotKey(v.device, v.channel);
  t->m_aSlotKey[slot] = key;
  ChannelState& state = s.doc->m_ChannelStates[key % kChannelStateCount];
  const uint32_t device = uint32_t(v.device & 0xFF) << 24;
  const uint8_t program = uint8_t(std::clamp(v.program, 0, 127));
  // The channel's last known program is compared first, so the device gets a message when it
  // really changes. Volume, pan and mute below work the same way.
  if (state.nProgram != program) {
    state.nProgram = program;
    // The device sits in the top byte, the first data byte in bits 8 to 15 and the status with its
    // channel in the low byte; controllers add their value in bits 16 to 23.
    Send(*s.doc, device | uint32_t(program) << 8 | (kStatusProgram | (v.channel & 0x0F)));
  }
  // The slot's instrument: its name (a channel prefix then the name) and program at the start.
  const uint8_t prefix = uint8_t(slot);
  CMidiMetaEvent channelPrefix(kMetaChannelPrefix, 1, &prefix);
  ReplaceFreeEvent(*t, channelPrefix, [&](const CMidiEvent& e) {
    // The data byte is compared too, so the prefixes of the track's other slots stay.
    const auto* m = dynamic_cast<const CMidiMetaEvent*>(&e);
    return m && m->m_nType == kMetaChannelPrefix && m->DataSize() == 1 && m->GetData() && m->GetData()[0] == prefix;
  });
  CMidiProgramChange programChange;
  programChange.m_nChannel = uint8_t(slot);
  programChange.m_nData1 = program;
  ReplaceFreeEvent(*t, programChange, [&](const CMidiEvent& e) {
    return e.m_bStatus == kStatusProgram && e.GetChannel() == uint8_t(slot);
  });
  state.nTranspose = int8_t(v.transpose);
  Send(*s.doc, Code(kCodeTranspose) | uint32_t(key) << kKeyShift | uint8_t(int8_t(v.transpose)));
  auto controller = [&](uint8_t number, uint8_t value) {
    CMidiControlChange cc(uint8_t(slot), number, value);
    ReplaceFreeEvent(*t, cc,
                     [&](const CMidiEvent& e) { return e.IsController(number) && e.GetChannel() == uint8_t(slot); });
  };
  const uint8_t volume = uint8_t(std::clamp(v.volume, 0, 127));
  // Without withVolume neither the event nor the device's volume is touched.
  if (v.withVolume) {
    controller(kControllerVolume, volume);
    if (state.nVolume != volume) {
      state.nVolume = volume;
      Send(*s.doc,
           device | uint32_t(volume) << 16 | uint32_t(kControllerVolume) << 8 | (kStatusControl | (v.channel & 0x0F)));
    }
  }
  // The pan arrives as a distance from the centre and is moved to the controller's range of 0 to
  // 127.
  const uint8_t pan = uint8_t(std::clamp(v.pan + kPanCentre, 0, 127));
  controller(kControllerPan, pan);
  if (state.nPan != pan) {
    state.nPan = pan;
    Send(*s.doc, device | uint32_t(pan) << 16 | uint32_t(kControllerPan) << 8 | (kStatusControl | (v.channel & 0x0F)));
  }
  const bool muted = (state.bFlags & kMuteBit) != 0;
  if (muted != v.muted) {
    state.bFlags = uint8_t(v.muted ? state.bFlags | kMuteBit : state.bFlags & ~kMuteBit);
    // Sent when muting and when unmuting, before the new flags, so that no note is left hanging
    // across the change.
    Send(*s.doc, device | uint32_t(kControllerAllNotesOff) << 8 | (kStatusControl | (v.channel & 0x0F)));
    Send(*s.doc, Code(kCodeChannelFlags) | uint32_t(key) << kKeyShift | state.bFlags);
  }
  return 1;
}

namespace {

CMidiScoreNote* NoteParent(ScoreSeq& s, const NoteEventArgs& n) {
  // A grace note hangs from the event that ends the run of grace notes, if there is one, and
  // otherwise from its measure.
  if (n.grace && n.insertAt) {
    const uint16_t end = FindGraceRunEnd(s, n.part, n.staff, n.insertAt);
    if (CMidiScoreNote* a = GetMeasureEvent(s, n.part, n.staff, end)) return a;
  }
  return GetMeasureEvent(s, n.part, n.staff, n.measure);
}

// The same key on the same slot may not sound twice at once: a note that reaches into the new
// note's start ends there, and the new note ends where the next one of its key begins.
int32_t FitAmongSameKey(CMidiTrack& t, uint8_t key, uint8_t slot, int32_t start, int32_t end) {
  CEventIndexList& list = t.m_Events;
  for (uint16_t p = list.GetTailPosition(); p; p = list.PrevPosition(p)) {
    CMidiNote* note = AsNoteEvent(t.EventAt(p));
    if (!note || !note->IsNoteOn() || note->GetKey() != key || note->GetChannel() != slot) continue;
    const int32_t at = note->AbsTime();
    if (at >= start) {
      // The walk runs backwards, so the nearest later note has the last word: from 100 to 300 with
      // notes at 250 and 180, the end becomes 250 and then 180. A note at the very start does not
      // shorten it.
      if (at < end && at > start) end = at;
      continue;
    }
    // The nearest earlier note of the key is the last one looked at. If it still sounds, its end
    // moves to the new start and has to be sorted again to keep the list in time order.
    CMidiNote* off = note->PartnerNote();
    if (off && off->AbsTime() > start) {
      off->SetTime(start);
      off->ResortInTrack();
    }
    break;
  }
  return end;
}

}  // namespace

int InsertVoiceNoteEvent(ScoreSeq& s, const NoteEventArgs& n) {
  CMidiTrack* t = EnsureScoreVoiceTrack(s, n.part, n.staff);
  CMidiScoreNote* parent = NoteParent(s, n);
  if (!t || !parent) return 0;
  CUpdateDepth depth(s.doc);
  ListLock lock(t);
  const int slot = GetScoreVoiceColorSlot(s, n.part, n.staff, n.voice, n.instrument);
  // Each voice has two bits: 3 raises by an octave, 1 lowers by one, and the other values change
  // nothing. For voice 2 a value of 0x30 gives (0x30 >> 4) & 3 = 3, so key 60 sounds as 72.
  const int shiftBits = (n.ottava >> (2 * (n.voice & 3))) & 3;
  const int pitch = n.key + (shiftBits == 3 ? 12 : shiftBits == 1 ? -12 : 0);
  if (pitch < 0 || pitch > 127) return 0;
  // A locked length asks for a full measure in the parent's metre, and the number in the word is
  // not used.
  int32_t length = int32_t(n.lengthWord & ~kLengthLocked);
  if (n.lengthWord & kLengthLocked)
    length = (kScoreTicksPerWhole >> std::clamp<int>(parent->m_nDenominator, 0, kMaxPowerOfTwo)) * parent->m_nNumerator;
  const int32_t start = std::max<int32_t>(0, parent->AbsTime() + n.offset);
  // The percentage is added: 10 turns 400 into 440. A note tied onward and a grace note keep their
  // length.
  if (n.legatoPercent > 0 && !n.tieStart && !n.grace) length += length * n.legatoPercent / 100;
  int32_t end = start + length;
  // A note lengthened over a barline may run over the measure events there but ends at the
  // next later one.
  for (CMidiScoreNote* a = parent->m_pNext; a; a = a->m_pNext) {
    const int32_t at = a->AbsTime();
    if (at >= end) break;
    if (at <= start) continue;
    // Marks the measure event that the note runs over; ClearMeasureCarryFlag takes the mark away.
    a->m_bCarry = true;
    for (CMidiScoreNote* b = a->m_pNext; b; b = b->m_pNext)
      if (b->AbsTime() > at) {
        end = std::min(end, b->AbsTime());
        break;
      }
    break;
  }
  // Comes after the cut at the barline, so that the final end is the one compared with the other
  // notes of the key.
  end = FitAmongSameKey(*t, uint8_t(pitch), uint8_t(slot), start, end);
  if (end <= start) return 0;
  CMidiNote on(true, uint8_t(n.voice));
  on.m_nChannel = uint8_t(slot);
  on.m_nData1 = uint8_t(pitch);
  on.m_nVelocity2 = uint8_t(std::clamp(n.velocity, 0, 127));
  if (n.markValue > 0) on.SetVelocityScale(true, uint8_t(n.markValue));
  if (n.markFlag) on.SetAccent(true);
  on.SetVelocity(on.m_nVelocity2);
  // The flag sits at the tied side: on the note-on when a tie ends here, on the note-off when one
  // starts.
  if (n.tieEnd) on.m_bFlags |= CMidiNote::kFlagTied;
  CMidiNote off(false, uint8_t(n.voice));
  off.m_nChannel = uint8_t(slot);
  off.m_nData1 = uint8_t(pitch);
  off.m_nData2 = 0;
  if (n.tieStart) off.m_bFlags |= CMidiNote::kFlagTied;
  const uint16_t onPos = InsertChild(*t, on, parent, start - parent->AbsTime(), n.level);
  if (!onPos) return 0;
  const uint16_t offPos = InsertChild(*t, off, parent, end - parent->AbsTime(), n.level);
  // The inserted events are fetched by position, because the partner links must join those in the
  // track and not the locals.
  auto* liveOn = static_cast<CMidiNote*>(t->EventAt(onPos));
  auto* liveOff = offPos ? static_cast<CMidiNote*>(t->EventAt(offPos)) : nullptr;
  // If the end is refused the start is taken out again, as a note without an end would go on
  // sounding.
  if (!liveOff) {
    liveOn->DetachFromTrack(t);
    t->m_Events.RemoveAt(onPos);
    liveOn->FreeSelf();
    return 0;
  }
  // Linked both ways: FitAmongSameKey reaches a note's end through its start.
  liveOn->m_pPartner = liveOff;
  liveOff->m_pPartner = liveOn;
  s.cv->m_ShapeTracks.insert(t);
  // A note just entered with "Sound tone when inserting notes" on is heard at once.
  if (n.audition) SequencerHooks().AuditionNote(*s.doc, *liveOn);
  return 1;
}

int InsertLyricEvent(ScoreSeq& s, int part, int staff, int level, uint16_t measure, int32_t offset,
                     const std::string& text) {
  CMidiTrack* t = FindStaffTrack(s, part, staff);
  CMidiScoreNote* parent = AnchorAt(t, measure);
  if (!parent) return 0;
  CUpdateDepth depth(s.doc);
  ListLock lock(t);
  CMidiMetaEvent lyric(kMetaLyric, uint32_t(text.size()), reinterpret_cast<const uint8_t*>(text.data()));
  if (!InsertChild(*t, lyric, parent, offset, level)) return 0;
  // The track starts with a lyric, so that a view of lyrics begins at the song's start.
  for (uint16_t p = t->m_Events.GetHeadPosition(); p; p = t->m_Events.NextPosition(p)) {
    CMidiEvent* e = t->EventAt(p);
    if (e->IsMetaOfType(kMetaLyric)) break;
    // Reached when no lyric came before the first event past time 0.
    if (e->AbsTime() > 0) {
      CMidiMetaEvent empty(kMetaLyric, 0, nullptr);
      InsertChild(*t, empty, nullptr, 0, 0);
      break;
    }
  }
  s.doc->SetModifiedFlag(true);
  return 1;
}

int InsertDynamicsEvent(ScoreSeq& s, int part, int staff, int level, uint16_t measure, int voice, int instrument,
                        int value, int32_t offset) {
  CMidiTrack* t = FindStaffTrack(s, part, staff);
  CMidiScoreNote* parent = AnchorAt(t, measure);
  if (!parent) return 0;
  CUpdateDepth depth(s.doc);
  ListLock lock(t);
  const int slot = GetScoreVoiceColorSlot(s, part, staff, voice, instrument);
  // Dynamics here are a volume controller on the slot's channel; the notes' velocities are not
  // touched, so the track needs no shaping.
  CMidiControlChange cc(uint8_t(slot), kControllerVolume, uint8_t(std::clamp(value, 0, 127)));
  return InsertChild(*t, cc, parent, offset, level) ? 1 : 0;
}

int InsertPedalEvent(ScoreSeq& s, int part, int staff, int level, uint16_t measure, int voice, int instrument,
                     bool down, int32_t offset) {
  CMidiTrack* t = FindStaffTrack(s, part, staff);
  CMidiScoreNote* parent = AnchorAt(t, measure);
  if (!parent) return 0;
  CUpdateDepth depth(s.doc);
  ListLock lock(t);
  const int slot = GetScoreVoiceColorSlot(s, part, staff, voice, instrument);
  // 127 presses the pedal and 0 releases it, on the channel of the voice's slot.
  CMidiControlChange cc(uint8_t(slot), kControllerSustain, down ? kPedalDown : 0);
  return InsertChild(*t, cc, parent, offset, level) ? 1 : 0;
}

int InsertHairpinEvent(ScoreSeq& s, int part, int staff, int level, uint16_t measure, bool start, int voice, int target,
                       int32_t offset, int id) {
  CMidiTrack* t = FindStaffTrack(s, part, staff);
  CMidiScoreNote* parent = AnchorAt(t, measure);
  if (!parent) return 0;
  CUpdateDepth depth(s.doc);
  ListLock lock(t);
  CMidiHairpinEvent event(start, uint8_t(voice), int16_t(id), uint8_t(target));
  const uint16_t pos = InsertChild(*t, event, parent, offset, level);
  // The pairing below needs the event in the track, not the local one it was made from.
  CMidiHairpinEvent* live = pos ? AsHairpinEvent(t->EventAt(pos)) : nullptr;
  if (!live) return 0;
  // Its counterpart: the nearest end of the other kind of the same voice and id.
  CEventIndexList& list = t->m_Events;
  // A start looks forward and an end looks backward, so the two can be inserted in either order.
  for (uint16_t p = start ? list.NextPosition(pos) : list.PrevPosition(pos); p;
       p = start ? list.NextPosition(p) : list.PrevPosition(p)) {
    CMidiHairpinEvent* other = AsHairpinEvent(t->EventAt(p));
    if (!other || other->m_bStart == start || other->m_nVoice != live->m_nVoice || other->m_nLinkId != live->m_nLinkId)
      continue;
    // If the nearest match already has a partner, this event stays unpaired and does not reach
    // past it to another.
    if (other->m_pPartner) break;
    if (other->m_nLevel == 0) other->m_nLevel = live->m_nLevel == 50 ? 105 : 50;
    if (live->m_nLevel == 0) live->m_nLevel = other->m_nLevel == 50 ? 105 : 50;
    other->m_pPartner = live;
    live->m_pPartner = other;
    break;
  }
  s.cv->m_ShapeTracks.insert(t);
  return 1;
}

int InsertDynamicsWordEvent(ScoreSeq& s, int part, int staff, int level, uint16_t measure, int startLevel, int endLevel,
                            int32_t length, int32_t offset) {
  CMidiTrack* t = FindStaffTrack(s, part, staff);
  CMidiScoreNote* parent = AnchorAt(t, measure);
  if (!parent) return 0;
  CUpdateDepth depth(s.doc);
  ListLock lock(t);
  CMidiDynamicsRamp ramp(uint8_t(startLevel), uint8_t(endLevel), length);
  if (!InsertChild(*t, ramp, parent, offset, level)) return 0;
  // The ramp acts on the notes through the shaping in FinishScoreMidiUpdate.
  s.cv->m_ShapeTracks.insert(t);
  return 1;
}

int SetScoreMidiTempo(ScoreSeq& s, bool refused, int staff, int tempoWord, uint16_t startPos, int bpm, int32_t offset,
                      int option) {
  if (refused || bpm == 0 || !s.doc) return 0;
  CUpdateDepth depth(s.doc);
  CMidiTrack* t0 = EnsureFirstTrack(s);
  if (!t0) return 0;
  const bool relative = tempoWord == -1;
  // A relative mark stores the size of the number as it is; an absolute one is turned into
  // microseconds a quarter.
  const uint32_t value = relative ? uint32_t(bpm < 0 ? -bpm : bpm) : MicrosecondsPerQuarter(bpm);
  ListLock lock(t0);
  if (!startPos) {
    CScoreTempoEvent tempo(value, -1, uint8_t(option));
    // Without a measure this is the score's starting tempo. It replaces the free ones at time 0,
    // including the default from EnsureFirstTrack, and belongs to no staff.
    ReplaceFreeEvent(*t0, tempo, [](const CMidiEvent& e) { return e.IsMetaOfType(kMetaTempo) != 0; });
    return 1;
  }
  // Tempo changes hang from the mirror of part 0 in track 0. The staff number lets
  // ClearMeasureEvents find them again when that staff's measure is converted anew.
  CMidiScoreMirrorNote* mirror = GetMeasureMirror(s, 0, staff, startPos);
  if (!mirror) return 0;
  CScoreTempoEvent tempo(value, staff, uint8_t(option));
  const uint16_t pos = InsertChild(*t0, tempo, mirror, offset, mirror->GetAbsLevel());
  if (!pos) return 0;
  // The relative tempo marks of a score are told from absolute tempos by their level.
  t0->EventAt(pos)->SetAbsLevel(relative ? -1 : 0);
  return 1;
}

}  // namespace vuvoze
