#pragma once
// The notes of one MIDI track turned into notation, before they are written into a staff.
//
// A track's notes (plain start, end, key, velocity records read from the sequence) are
// quantised to the grids the user chose, chords are cut so that they fit the allowed voices,
// the notes are dealt out to at most four voices and cut into measures; each voice then gets
// note values with dots or a triplet mark, rests in its gaps, ties where a note crosses a
// barline, a beat or a value it cannot be written as, and beams over neighbouring short notes.
// Everything here works on plain values: the sequence is only read by ReadTrackNotes, and
// nothing is written to a score (midi_score_writer.h does that).
//
// Index
//   ConvSettings            the working values of one conversion (grids, whole-note ticks)
//   ConvInputNote, ConvItem, ConvMeasure, ConvTrack   the lists
//   QuantiseNotes, CutChords, ChooseClef, DealVoices, CutIntoMeasures, SmoothVoices,
//   AssignNoteValues, NoteValueOf, GroupBeams, CollectTrackNotes
//
// Times are ticks of the sequence; a value code is 2 for a whole note, 3 half, 4 quarter,
// 5 eighth and so on; a negative code marks a note that joins the chord written before it.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "convert/midi_to_score_options.h"

namespace vuvoze {

constexpr int kMaxConvVoices = 4;
constexpr int kNotesAtOneTime = 80;  // notes that start together beyond this are dropped
constexpr uint8_t kSplitVelocity = 85;  // velocity of a note made by cutting another one
constexpr uint8_t kConvNoChannel = 16;  // an item of no MIDI channel

// Stem and beam flags of an item (handed over as the flag byte of a new chord).
constexpr int kConvFlagged = 0x01;  // a short note drawn with a flag
constexpr int kConvBeamed = 0x02;
constexpr int kConvStemDown = 0x04;
constexpr int kConvStemUp = 0x08;

struct ConvSettings {
  int32_t wholeTicks = 384;
  int noteOnDivision = 16;
  int durationDivision = 16;
  int quantMode = 1;  // 1 note-on with note-off, 2 note-on with duration
  int lengthMode = 2;
  bool tuplets = false;
  bool divideByBeats = true;
  bool smoothVoices = true;
  bool overlapMode = false;  // a note restarts on its own key while still sounding
  int maxVoices = 2;
  int32_t NoteOnGrid() const { return std::max<int32_t>(1, wholeTicks / std::max(1, noteOnDivision)); }
  int32_t DurationGrid() const { return std::max<int32_t>(1, wholeTicks / std::max(1, durationDivision)); }
  // From the dialog's choices and the sequence's whole-note ticks.
  static ConvSettings FromOptions(const MidiToScoreOptions& options, int32_t wholeTicks, bool overlapMode);
};

struct ConvInputNote {
  int32_t start = 0;
  int32_t end = 0;
  uint8_t key = 0;
  uint8_t velocity = 0;
  uint8_t channel = kConvNoChannel;
  std::string lyric;
  bool continued = false;  // the rest of a note cut by the chord cutting, not a note of its own
};

// The notes of a file that the score does not get, by why. A note that is dropped after its
// start has been written (the rest of a cut or split note) is not counted: it is in the score.
struct ConvLeftOut {
  int voices = 0;     // no voice was free for it, or more started together than a staff takes
  int tooShort = 0;   // shorter than half the grid: nothing is left of it on the grid
  int drums = 0;      // on channel 10 of a track or file whose drums get no staff
  int noStaff = 0;    // on another channel or track that gets no staff (beside a drum channel)
  int unwritten = 0;  // the store took no more notes there
  int Total() const { return voices + tooShort + drums + noStaff + unwritten; }
  ConvLeftOut& operator+=(const ConvLeftOut& o) {
    voices += o.voices;
    tooShort += o.tooShort;
    drums += o.drums;
    noStaff += o.noStaff;
    unwritten += o.unwritten;
    return *this;
  }
};

enum class ConvKind : uint8_t { Note, Rest };

struct ConvItem {
  ConvKind kind = ConvKind::Note;
  int32_t start = 0;
  int32_t end = 0;
  uint8_t key = 0;
  uint8_t velocity = 0;
  uint8_t channel = kConvNoChannel;
  std::string lyric;
  int code = 0;  // negative: joins the chord written before it
  int dots = 0;
  bool triplet = false;
  int stemFlags = 0;
  int beamsLeft = 0;
  int beamsRight = 0;
  bool tieOn = false;  // tied to the following note of the same key
  bool continued = false;  // a piece of a note that started before it (split or cut off)
  int measure = 0;
  int voice = 0;
  int32_t Duration() const { return end - start; }
  bool IsNote() const { return kind == ConvKind::Note; }
};

struct ConvMeasure {
  int32_t start = 0;
  int32_t end = 0;
  int numerator = 4;
  int denominator = 4;  // as a note value: 4 quarters
  int32_t Beat(int32_t wholeTicks) const { return std::max<int32_t>(1, wholeTicks / std::max(1, denominator)); }
};

// The voices of a track, each cut into the measures of the sequence (one list per measure,
// in time order, the notes of a chord in falling pitch).
struct ConvTrack {
  std::vector<std::vector<std::vector<ConvItem>>> voices;  // [voice][measure]
  int voiceCount = 0;
  int clef = 1;  // 1 treble, 2 bass
  ConvLeftOut leftOut;  // the track's notes that found no place
};

// Quantises start and end of every note (notes of zero length go first), then sorts the notes
// by start and falling pitch, at most kNotesAtOneTime at one start.
void QuantiseNotes(std::vector<ConvInputNote>& notes, const ConvSettings& s, ConvLeftOut* leftOut = nullptr);
// Cuts the groups of notes that start together so that they fit the voices allowed; the cut
// pieces become notes of their own (velocity kSplitVelocity). The result is sorted again.
void CutChords(std::vector<ConvInputNote>& notes, const ConvSettings& s, ConvLeftOut* leftOut = nullptr);
// 2 (bass) when the average key lies nearer 50 than 70, else 1 (treble); 1 without notes.
int ChooseClef(const std::vector<ConvInputNote>& notes);
// Deals the chords to at most s.maxVoices voices (a chord that finds no free voices is
// dropped); the voices' items in time order. The number of voices used is the size.
std::vector<std::vector<ConvItem>> DealVoices(const std::vector<ConvInputNote>& notes, const ConvSettings& s,
                                              ConvLeftOut* leftOut = nullptr);
// Cuts each voice into the measures: a note that crosses a barline is split there and tied,
// and with divideByBeats a note that starts off a beat and lasts past the next one is split
// at that beat (unless its length is a triplet value).
void CutIntoMeasures(const std::vector<std::vector<ConvItem>>& voices, const std::vector<ConvMeasure>& measures,
                     const ConvSettings& s, ConvTrack* track);
// Keeps the lower-numbered voice above the higher one, measure by measure, and moves the
// lower notes of a chord into a voice that is silent for its whole length.
void SmoothVoices(ConvTrack& track, const std::vector<ConvMeasure>& measures);
// Sets the value code, dots and triplet mark of an item from its length; the ticks its
// written value leaves over.
int32_t NoteValueOf(ConvItem& item, const ConvSettings& s);
// Rests, values and ties of every voice and measure; rests split at beats with divideByBeats.
void AssignNoteValues(ConvTrack& track, const std::vector<ConvMeasure>& measures, const ConvSettings& s);
// Beam grouping of one voice's items of one measure.
void GroupBeams(std::vector<ConvItem>& items, const ConvMeasure& measure, const ConvSettings& s);
// All of the above: false when the track has no note to convert (track then holds no voice).
// The notes that find no place are counted in track->leftOut.
bool CollectTrackNotes(std::vector<ConvInputNote> notes, const std::vector<ConvMeasure>& measures,
                       const ConvSettings& s, ConvTrack* track);

}  // namespace vuvoze
