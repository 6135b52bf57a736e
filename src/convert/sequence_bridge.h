#pragma once
// What the conversion does to a score's paired sequence: the bracket of an update, the tracks
// of staves and score-parts, the measure events that bound every measure of every staff, and
// the events written between them (notes, lyrics, dynamics, pedal, hairpins, tempo).
//
// Index
//   ScoreSeq, CUpdateDepth                  a score's sequence for one call
//   ClearScoreMidi ... SetScoreMidiBuilt    the bracket of an update
//   StaffTrackNumber ... SetScoreVoiceTrackName   tracks and channel slots
//   InsertMeasureEvents ... EndDynamicWordSpans   measure events
//   SetupVoiceSlot ... SetScoreMidiTempo    events of a staff
//
// Sequence layout. Track 0 holds tempo, metre and key and mirrors the measure events of score-
// part 0's first staff; every further score-part has a hidden part track with its mirrors.
// Each staff of a part has its own track (its four voices play on channel slots of it), with
// one measure event per boundary record of the staff in every system. The events of a
// measure are children of the measure event that opens it: their times count from it, so
// settling a measure's length moves the rest of the part and nothing else.
//
// Measure events are named by their position in their track (the link word the boundary
// record keeps). Every function answers 0 (or -1 for times, or null) when the score has no
// sequence or what it names is missing, and changes nothing then. Each raises the sequence's
// update depth while it works, so the sequence model can tell the conversion's changes from
// hand edits.

#include <cstdint>
#include <string>

#include "convert/conversion.h"
#include "midi/score_note.h"

namespace vuvoze {

class CMidiTrack;
class DrumTrackList;
struct CScoreStore;
struct ScoreHeader;

// Ticks of a whole note in a score's sequence (96 a quarter).
constexpr int32_t kScoreTicksPerWhole = 384;
constexpr uint16_t kScoreDivision = 96;
// Bits of a measure length word (the length itself in the low 29 bits).
constexpr uint32_t kLengthRepeatLast = 0x80000000u;  // "repeat last measure"
constexpr uint32_t kLengthLocked = 0x40000000u;      // the measure takes its time signature's length
constexpr uint32_t kLengthMultiRest = 0x20000000u;   // a multi-measure rest
constexpr uint32_t kLengthMask = 0x1FFFFFFFu;

struct ScoreSeq {
  CConversion* cv = nullptr;
  CScoreStore* store = nullptr;
  ScoreHeader* h = nullptr;
  CMidDoc* doc = nullptr;  // null when the score has no sequence
  explicit operator bool() const { return doc != nullptr; }
};

// The score's sequence (made current); with ensure, a sequence is paired first when none is.
ScoreSeq FindSeq(CConversion& cv, CScoreStore* store, ScoreHeader* h, bool ensure = false);

// Holds the sequence's update depth one higher for a scope.
class CUpdateDepth {
 public:
  explicit CUpdateDepth(CMidDoc* doc);
  ~CUpdateDepth();
  CUpdateDepth(const CUpdateDepth&) = delete;
  CUpdateDepth& operator=(const CUpdateDepth&) = delete;

 private:
  CMidDoc* m_pDoc;
};

// ---- the bracket of an update -----------------------------------------------------------
// Empties the sequence (tracks, histories, time base back to 384 ticks a whole note).
int ClearScoreMidi(ScoreSeq& s);
// After an update: the conductor events of track 0 from the measures, the velocities of the
// tracks written, the measure map, the repeats, the time base; the views and the transport
// are told; the sequence counts as unmodified. With drums, the automatic drum track is laid
// over the new measures first.
int FinishScoreMidiUpdate(ScoreSeq& s, DrumTrackList* drums = nullptr);
// Re-applies the score's repeats to the measure map (not while notices are held back).
int UpdateScoreMidiRepeats(ScoreSeq& s);
// Holds transport notices back (notify false) or lets them through; returns notify.
bool SuspendScoreMidiNotify(ScoreSeq& s, bool notify);
// Switches the sequence's undo on or off (emptying its histories); the previous state.
bool SetScoreMidiUndo(ScoreSeq& s, bool undo);
bool IsScoreMidiBuilt(ScoreSeq& s);
void SetScoreMidiBuilt(ScoreSeq& s, bool built);
// The score's general volume of each port and its general transposition (halftones) to the
// playback engine: the n-th selected output device, in device order, takes port n's volume on
// both its sides; the transposition holds for every port and channel.
void SendScoreDeviceValues(ScoreSeq& s, const uint8_t* portVolumes, int ports, int transpose);

// ---- tracks -------------------------------------------------------------------------------
// The track number of a staff of a part (1 + the staves of the parts before + staff), raising
// the part's staff-track count; for a negative staff the part track's index.
int StaffTrackNumber(CMidDoc& doc, int part, int staff);
// The part track of a score-part (track 0 for part 0), made when asked.
CMidiTrack* PartTrack(ScoreSeq& s, int part, bool create);
// The staff's track, made (with track 0 and the part track first) when it is missing.
CMidiTrack* EnsureScoreVoiceTrack(ScoreSeq& s, int part, int staff);
// The staff's track if it exists.
CMidiTrack* FindStaffTrack(ScoreSeq& s, int part, int staff);
// The channel slot of (voice, instrument) in the staff's track, allotted on first use.
int GetScoreVoiceColorSlot(ScoreSeq& s, int part, int staff, int voice, int instrument);
// Names the staff's track and marks it as a score track.
int SetScoreVoiceTrackName(ScoreSeq& s, int part, int staff, const std::string& name);

// ---- measure events ---------------------------------------------------------------------
// The repeat role of a boundary: repeat dots after and before it, the number of the ending
// that starts and that ends there, and the ending's passes.
struct MeasureRepeat {
  bool start = false;
  bool end = false;
  int endingStart = 0;
  int endingEnd = 0;
  int passes = 0;
};

// A new measure event of a boundary record (with a mirror in the part track for staff 0 of a
// system); its position in the staff track, 0 when it cannot be made.
uint16_t InsertMeasureEvents(ScoreSeq& s, const MeasureRepeat& repeat, int part, int page, int system, int recordOffset,
                             int staff, int32_t time, uint16_t tag, int staffIndex);
// Removes the measure events of one staff in one system (with their events) and, when asked,
// their mirrors; the time at which the system's measures start, the events before and after.
struct MeasureSpan {
  uint16_t before = 0;
  uint16_t after = 0;
  uint16_t beforeInPart = 0;
  uint16_t afterInPart = 0;
  int32_t time = 0;
};
int TakeMeasureSpan(ScoreSeq& s, int staff, int system, int page, int part, bool removeFromPartTrack, MeasureSpan* out);
// Removes the events of the measure that opens at `from` (all its children; with mirror also
// the children of the mirror in the part track).
int ClearMeasureEvents(ScoreSeq& s, int part, int staff, uint16_t from, bool withMirror);
CMidiScoreNote* GetMeasureEvent(ScoreSeq& s, int part, int staff, uint16_t position);
CMidiScoreMirrorNote* GetMeasureMirror(ScoreSeq& s, int part, int staff, uint16_t position);
int32_t GetMeasureEventTime(ScoreSeq& s, int part, int staff, uint16_t position);
int SetMeasureRecordOffset(ScoreSeq& s, int offset, int part, int staff, uint16_t position);
// The state the conversion carries from one measure to the next, as a measure event keeps it.
struct MeasureState {
  int clef = 1;
  int key = 0;
  int numerator = 4;
  int denominatorLog2 = 2;
  int dynamics = 0;
  int pedal = 0;
  uint8_t hairpinMask = 0;  // voices with a hairpin open
  uint8_t ottava = 0;       // two bits a voice
  uint8_t trillMask = 0;    // voices with a trill line open
  uint8_t openWords = 0;    // voices with a dynamics word open
  uint8_t slurDepth[4] = {};
  uint8_t slurValue[4][4] = {};
  uint8_t hairpinValue[4] = {};
  uint16_t hairpinId[4] = {};
  uint8_t trillKind[4] = {};  // the accidental kind of an open trill line
  uint8_t trillSpeed[4] = {};
  uint8_t staffNumber = 0;
};
int GetMeasureState(ScoreSeq& s, int part, int staff, uint16_t position, MeasureState* out);
int SetMeasureState(ScoreSeq& s, int part, int staff, uint16_t position, const MeasureState& state);
// The key a measure opens with, on its measure event and the part track's mirror of it: a key
// signature standing before the measure's first chord is the measure's own.
int SetMeasureKey(ScoreSeq& s, int part, int staff, uint16_t position, int key);
int SetMeasureStaffBytes(ScoreSeq& s, int part, int staff, uint16_t position, uint32_t bytes);
int GetMeasureGraceFlag(ScoreSeq& s, int part, int staff, uint16_t position, bool chain);
int SetMeasureGraceFlag(ScoreSeq& s, int part, int staff, uint16_t position, bool value, bool chain);
int ClearMeasureCarryFlag(ScoreSeq& s, int part, int staff, uint16_t position);
uint16_t FindGraceRunEnd(ScoreSeq& s, int part, int staff, uint16_t position);
uint16_t FindRunEnd(ScoreSeq& s, int part, int staff, uint16_t position);
uint16_t FindRunStart(ScoreSeq& s, int part, int staff, uint16_t position);
int SetMeasureRepeats(ScoreSeq& s, const MeasureRepeat& repeat, int part, int staff, uint16_t position);
// Jump and mark flags that the measure opened (closing false) or closed (closing true) by a
// measure event puts there (255: none given), and its multi-measure count; true when the
// mirror's flags changed.
int SetMeasureRepeatFlags(ScoreSeq& s, int part, int staff, uint16_t position, int flags, int count, bool closing);
// Settles the length of the measure between two measure events of a staff (a length word in
// ticks with its three flag bits): the staff's own length, then the length of the measure in
// every track of the part (the longest staff wins); the measure events after it move. The
// settled length in ticks.
int32_t SetMeasureLength(ScoreSeq& s, int part, int staff, uint16_t startPos, uint16_t endPos, uint32_t lengthWord);
// Where a measure stands in the score: part, page, system, staff index and the record offset
// of the boundary that opens it.
struct MeasurePlace {
  int part = 0, page = 0, system = 0, staff = 0, offset = 0;
};
// Whether a short first measure is an upbeat can hang on the staff's last measure: after the
// measure at the position is settled, true (with the first measure's place) when it is the
// staff's last and the first measure's length is no longer the one that makes, so that the
// first is written again (its end marks and the graces before the next beat follow its length).
bool FirstMeasureToRewrite(ScoreSeq& s, int part, int staff, uint16_t position, MeasurePlace* place);
// The clef and key of another staff's measure at a time offset from a measure event.
int GetCrossStaffContext(ScoreSeq& s, int part, int staff, int otherStaff, uint16_t position, int32_t offset, int* clef,
                         int* key);
int EndDynamicWordSpans(ScoreSeq& s, int part, int staff, uint16_t from, int voice);

// ---- events of a staff --------------------------------------------------------------------
struct VoiceSlotSetup {
  int part = 0;
  int staff = 0;
  int voice = 0;
  int instrument = 0;
  std::string name;
  int program = 0;
  int channel = 0;
  int device = 0;
  int transpose = 0;
  int pan = 0;
  int volume = 100;
  bool muted = false;
  bool solo = false;
  bool withVolume = true;
};
// The key of a channel slot that plays on `channel` (0-15) of output device `device`.
inline uint16_t VoiceSlotKey(int device, int channel) { return uint16_t((device & 0x7F) << 4 | (channel & 0x0F)); }
int SetupVoiceSlot(ScoreSeq& s, const VoiceSlotSetup& v);
// The events at the start of the staff's track that set up channel slot `slot` (its channel
// prefix, program, volume and pan) go: the voice of that slot has no channel now.
void ClearVoiceSlot(ScoreSeq& s, int part, int staff, int slot);

struct NoteEventArgs {
  int part = 0;
  int staff = 0;
  int level = 0;          // the note's record offset
  uint16_t measure = 0;   // the opening measure event
  uint16_t insertAt = 0;  // for a grace note played before the beat: the measure that holds it
  int voice = 0;
  int instrument = 0;
  int key = 60;
  int32_t offset = 0;       // ticks from the measure event
  uint32_t lengthWord = 0;  // ticks; bit 30: the whole measure
  bool tieStart = false;
  bool tieEnd = false;
  int markValue = 0;      // accent percentage (0: none)
  bool markFlag = false;  // sforzando
  bool grace = false;
  int velocity = 85;
  int legatoPercent = 0;
  uint8_t ottava = 0;
  bool audition = false;
};
int InsertVoiceNoteEvent(ScoreSeq& s, const NoteEventArgs& n);
int InsertLyricEvent(ScoreSeq& s, int part, int staff, int level, uint16_t measure, int32_t offset,
                     const std::string& text);
int InsertDynamicsEvent(ScoreSeq& s, int part, int staff, int level, uint16_t measure, int voice, int instrument,
                        int value, int32_t offset);
int InsertPedalEvent(ScoreSeq& s, int part, int staff, int level, uint16_t measure, int voice, int instrument,
                     bool down, int32_t offset);
int InsertHairpinEvent(ScoreSeq& s, int part, int staff, int level, uint16_t measure, bool start, int voice, int target,
                       int32_t offset, int id);
int InsertDynamicsWordEvent(ScoreSeq& s, int part, int staff, int level, uint16_t measure, int startLevel, int endLevel,
                            int32_t length, int32_t offset);
// A tempo in beats a minute at the start of the sequence (no measure events), or at a measure
// event of staff `staff` of part 0 plus an offset (tempo word -1: a relative tempo, `bpm` its
// value and `option` its percentage). Nothing when refused or bpm is 0.
int SetScoreMidiTempo(ScoreSeq& s, bool refused, int staff, int tempoWord, uint16_t startPos, int bpm, int32_t offset,
                      int option);

// Microseconds per quarter of a tempo in beats a minute: (bpm / 2 + 60,000,000) / bpm.
uint32_t MicrosecondsPerQuarter(int bpm);

}  // namespace vuvoze
