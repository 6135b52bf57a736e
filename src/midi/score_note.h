#pragma once
// Score-linked measure events: the anchors of a score's sequence.
//
// A sequence that belongs to a score keeps, in the track of each staff, one anchor
// (CMidiScoreNote, internal status 1) for every measure boundary of that staff: its staff-
// begin record, each barline and its staff-end record. An anchor is never played and never
// written to a file. It carries
//   - the score address it stands for (part, page, system, staff), so sequence and score
//     find each other;
//   - the musical state in force there (clef, key, metre, carried per-voice values), so that
//     one measure of a staff can be converted again on its own;
//   - its measure's events as children: their times count from the anchor, so moving an
//     anchor moves its measure.
// The anchors of a track form a chain in track order (time, then score address). The first
// track of a staff row holds mirrors (CMidiScoreMirrorNote) of the first staff's anchors,
// which add the repeat passes that the measure map reads (CMidiSong::ApplyScoreRepeats).
//
// Index
//   CMidiScoreNote, CMidiScoreMirrorNote      the two classes
//   AsScoreNoteEvent, AsScoreMirrorNote       casts by status and class
//   ScoreKeyOf, GetScoreNoteKey ...           keys and the searches of a track's chain
//   FindScoreKeyRange, DeleteScoreRangeEvents ranges of a (part, page, system)
//
// Score key: part << 24 | page << 16 | system << 8 | occurrence, where occurrence (1-255)
// counts the anchors of the same part, page and system that precede it consecutively in the
// chain, plus one: the boundary's place on its staff line of that system.
//
// The chain links are kept by the anchors stored in tracks; copies (undo snapshots, the
// stack objects a caller inserts) start unchained.

#include <cstdint>

#include "midi/midi_event.h"

namespace vuvoze {

constexpr uint8_t kStatusScoreNote = 1;

// Context flag bits (m_bContext).
constexpr uint8_t kContextClefMask = 0x0F;
constexpr uint8_t kContextPedalDown = 0x20;
constexpr uint8_t kContextGraceBefore = 0x40;  // the measure starts with grace notes before the beat
constexpr uint8_t kContextGraceChain = 0x80;   // kept along a run of contiguous measures

// Repeat flags of a mirror.
constexpr uint8_t kRepeatFirst = 0x01;  // first measure of a repeat
constexpr uint8_t kRepeatLast = 0x02;   // last measure of a repeat
constexpr uint8_t kRepeatEndingFirst = 0x04;
constexpr uint8_t kRepeatEndingLast = 0x08;

// Jump and mark flags (m_wMarks of a mirror, the jump flags of a staff-track anchor).
constexpr uint16_t kMarkFlagFine = 0x01;
constexpr uint16_t kMarkFlagSegno = 0x02;
constexpr uint16_t kMarkFlagCoda = 0x04;
constexpr uint16_t kMarkFlagRepeatMeasure = 0x08;  // on a staff-track anchor: replay the previous measure
constexpr uint16_t kMarkFlagAlFine = 0x10;
constexpr uint16_t kMarkFlagAlSegno = 0x20;
constexpr uint16_t kMarkFlagAlCoda = 0x40;
constexpr uint16_t kMarkFlagDaCapo = 0x80;
constexpr uint16_t kMarkFlagDalSegno = 0x100;
constexpr uint16_t kMarkFlagToCoda = 0x200;

constexpr int8_t kKeyNotSet = 127;
constexpr int kVoiceSlots = 4;

class CMidiScoreNote : public CMidiEvent {
 public:
  CMidiScoreNote() : CMidiEvent(kStatusScoreNote) {}
  VUVOZE_MIDI_COPYABLE(CMidiScoreNote)

  int IsScoreNote() const override { return 1; }
  int IsAudible() const override { return 0; }
  int PassesFilter(uint32_t /*mask*/) const override { return 0; }
  // Never written to a file.
  int WriteToFile(CMidiFile& file, uint8_t& runningStatus, int32_t& lastTime, int32_t offset, int pass) override;
  // Unlinks the anchor from its chain (its children go to the anchor before it), then the
  // base deletion.
  int DeleteFromTrack(CMidiTrack* track, bool notify, IDocumentObserver* view) override;
  // A copy for a new place starts unchained.
  void ResetLinks() override;
  // The four address bytes given to the out-places present; packed part << 24 | page << 16 |
  // system << 8 | staff.
  int GetScoreAddress(uint8_t* part, uint8_t* page, uint8_t* system, uint8_t* staff) const override;
  // Sets each byte whose argument is not 0xFF.
  void SetScoreAddress(uint8_t part, uint8_t page, uint8_t system, uint8_t staff) override;

  uint32_t AddressWord() const;
  // Part, page and system of the address (the key without its occurrence).
  uint32_t SystemWord() const { return AddressWord() & 0xFFFFFF00u; }

  // Moves the anchor to an absolute time (negative gives 0): every later anchor of the chain
  // moves by the same amount (not below 0), the song grows when needed, and the moved anchors
  // take their places in the track. Children follow, their times being relative. Returns the
  // shift.
  int32_t MoveTo(int32_t time);
  // Sets the record offset (the level) and changes the following anchors of the same part,
  // page and system by the same amount. Returns the change.
  int SetLevel(int level);
  // The gap to the neighbouring anchor (direction 0 the next, 1 the previous): 0 when the two
  // measures follow each other without a break, kNoTime when there is no such neighbour.
  int32_t GetTieGap(int direction) const;
  // Copies the carried state of another anchor.
  void CopyContext(const CMidiScoreNote& source);
  // Inserts a copy into a track as an anchor (chained in track order) and returns its
  // position; 0 when the track refuses it.
  uint16_t InsertWithScoreParent(CMidiTrack& track);
  // Takes the anchor out of its chain; with reparent its children go to the anchor before it.
  void Unlink(bool reparent);

  // ---- the chain ----
  CMidiScoreNote* m_pNext = nullptr;
  CMidiScoreNote* m_pPrev = nullptr;

  // ---- the state in force at the boundary ----
  uint8_t m_bContext = 1;  // clef (bits 0-3), pedal down, the two grace flags
  uint8_t m_bShaping = 0;  // voices whose velocities a hairpin or ramp shapes here (bit n: voice n)
  int8_t m_nKey = 0;       // sharps positive, flats negative
  uint8_t m_nNumerator = 4;
  uint8_t m_nDenominator = 2;  // power of two (2 = quarter)
  uint8_t m_nDynamics = 0;     // the dynamics level in force
  uint8_t m_aAddress[4] = {};  // part, page, system, staff
  // The converter's carried state: four bytes, four groups of four, per voice two bytes, a
  // word and a byte, then two single bytes.
  uint8_t m_aCarried[4] = {};
  uint8_t m_aCarriedGroups[4][4] = {};
  uint8_t m_aVoiceA[kVoiceSlots] = {};
  uint8_t m_aVoiceB[kVoiceSlots] = {};
  uint16_t m_aVoiceWord[kVoiceSlots] = {};
  uint8_t m_aVoiceC[kVoiceSlots] = {};
  uint8_t m_aSingle[2] = {};
  uint8_t m_aTrillSpeed[kVoiceSlots] = {};
  bool m_bCarry = false;        // a note of the previous measure was lengthened across it
  uint32_t m_dwStaffEntry = 0;  // the staff's per-voice bytes
  uint32_t m_dwVoiceMask = 0;
  uint8_t m_bOpenWords = 0;         // voices with a dynamics word open
  int32_t m_nSpan = -1;             // the length of the measure it opens, in ticks; -1 not set
  // What the notes of that measure take, in ticks, when it is held to its time signature (an
  // upbeat is told by it); -1 otherwise.
  int32_t m_nHeld = -1;
  uint8_t m_nSettledNumerator = 0;  // the metre that length is written as (0: no length)
  uint8_t m_nSettledDenominator = 2;
  uint16_t m_wTag = 0;
  uint16_t m_wMarks = 0;  // jump and mark flags (kMarkFlag...)
  // A barline closes one measure and opens the next: the marks each of the two measures put
  // there, kept apart so that converting one measure never clears the other's.
  uint16_t m_wOpeningMarks = 0;
  uint16_t m_wClosingMarks = 0;
  int32_t m_nWord = 1;  // measures from the previous anchor's measure (multi-measure rests)
};

class CMidiScoreMirrorNote : public CMidiScoreNote {
 public:
  VUVOZE_MIDI_COPYABLE(CMidiScoreMirrorNote)

  // The number of passes in the set; 2 when kRepeatFirst is set and the count is 2 or less.
  int GetPassCount() const;
  // The highest pass in the set; 2 when kRepeatFirst is set and it is 2 or less.
  int GetLastPass() const;
  bool IsPass(int bit) const { return bit >= 0 && bit < 32 && (m_dwPassSet >> bit & 1u); }
  void AddPass(int pass);
  void RemovePass(int pass);
  // Replaces the set by n consecutive passes (0 counts as 1) from the lowest pass of the old
  // set (1 when empty); the bit after the last one set.
  int SetPassRange(int n);

  uint32_t m_dwPassSet = 0;  // pass n is bit n - 1
  uint8_t m_bRepeat = 0;     // kRepeat... flags
};

CMidiScoreNote* AsScoreNoteEvent(CMidiEvent* event);
CMidiScoreMirrorNote* AsScoreMirrorNote(CMidiEvent* event);

// The first anchor of a track's chain (in track order); null when the track has none.
CMidiScoreNote* FirstScoreNote(CMidiTrack& track);
// The score key of an anchor.
uint32_t ScoreKeyOf(const CMidiScoreNote& note);
// The score key of the anchor at a list position; 0 for position 0 or another event, -1 for
// position kPosNone.
uint32_t GetScoreNoteKey(CMidiTrack& track, uint16_t position);
// The position of the anchor with that key; kPosNone for key -1, 0 when the occurrence byte
// is 0 or nothing matches.
uint16_t FindScoreNoteByKey(CMidiTrack& track, uint32_t key);
// The position of the first anchor whose key is at or above the given one (unsigned); kPosNone
// for key -1, 0 when none.
uint16_t FindScoreNoteAtKey(CMidiTrack& track, uint32_t key);
// How many anchors have the page and system of the key.
int CountScoreNotesInSystem(CMidiTrack& track, uint32_t key);
// The position of the last anchor at or before a time; 0 when none.
uint16_t FindScoreNoteAtTime(CMidiTrack& track, int32_t time);

// The anchors of (part, page, system) in a track: the last anchor before them and the first
// after them (positions, 0 for none) and the end time of the range (the time of the anchor
// that follows the last one of the system, else the last one before it, else the first one
// after it; the song length when nothing follows; 0 when the track holds no such anchor).
// With remove, every event whose parent is one of them and those anchors are deleted; the
// anchors after them move earlier by the time the range took.
struct ScoreKeyRange {
  uint16_t before = 0;
  uint16_t after = 0;
  int32_t endTime = 0;
  int32_t startTime = 0;  // the time of the range's first anchor (or of `after` when none)
  int found = 0;          // anchors of the system
};
ScoreKeyRange FindScoreKeyRange(CMidiTrack& track, int part, int page, int system, bool remove);
// Deletes the children of the anchor at `from` (position; all voices when voice < 0, else only
// events of that voice byte) and of every anchor up to (not including) the anchor at `to` (0:
// the next one).
int DeleteScoreRangeEvents(CMidiTrack& track, uint16_t from, uint16_t to, int voice);

}  // namespace vuvoze
