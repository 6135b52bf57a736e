#pragma once
// A score made from a MIDI sequence.
//
// BuildScoreFromSequence fills a new, empty score (its context standing at header depth,
// no score-part yet) with the notes of a sequence: it asks for the options (the caller's
// function: the dialog in the program, the command line in the tool), lays out the pages,
// builds one score-part "Part" whose systems hold one staff per converted track (or per MIDI
// channel of a one-track sequence), and writes every track into its staff measure by
// measure: clefs, keys, time signatures and barlines, then chords and rests placed by their
// time within the measure, with accidentals, ties, beams and triplets. It finishes with the
// title, the tempo and the staff names and instruments, and lays every system out.
//
// The score's MIDI sync is off while the conversion writes; the caller rebuilds the score's
// sequence afterwards (the document's new-score step does).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "convert/midi_note_analysis.h"
#include "convert/midi_score_layout.h"

namespace vuvoze {

class CMidDoc;
class CScoreContext;

// Shows the options (the dialog's members preset as the conversion wants them, the maximum of
// voices at its default: what the asker remembers of earlier conversions is its own to offer);
// false when the user cancelled.
using AskMidiToScoreOptions = std::function<bool(MidiToScoreOptions&)>;
// Stops the source sequence when it plays or records (and tells its transport), so that the
// sequence is read standing still. The program passes its transport's stop; null where
// nothing can play.
using StopMidiSource = std::function<void(CMidDoc&)>;

enum class MidiToScoreResult {
  Converted,
  Cancelled,  // the options or the progress were cancelled (also after the too-many-pages question)
  OnlyDrums,  // no channel but channel 10 carries notes: nothing converted
  TooManyStaves,
  SingleVoiceRefused,  // "Maximum voices" 1 on a track that uses several channels
  StoreRefused,
};

// Messages of the conversion (string ids, shown through the user interface).
constexpr uint32_t kStrMidiToVezStage1 = 259;
constexpr uint32_t kStrMidiToVezStage2 = 262;
constexpr uint32_t kStrMidiToVezStage3 = 263;
constexpr uint32_t kStrTooManyTracks = 24663;
constexpr uint32_t kStrTooManyTracksCaption = 24664;
constexpr uint32_t kStrTooManyPages = 24665;
constexpr uint32_t kStrSingleVoice = 24743;
constexpr uint32_t kStrNothingToConvert = 24723;
constexpr uint32_t kStrErrorCaption = 24642;
constexpr uint32_t kStrDrumPattern = 63043;
// Each counted line has a string for a count of one (...One) and one for any other count.
constexpr uint32_t kStrNotesLeftOut = 24790;  // the count, the file's notes, the reasons
constexpr uint32_t kStrNotesLeftOutOne = 24864;
constexpr uint32_t kStrLeftOutVoices = 24791;  // the same words for one and for several
constexpr uint32_t kStrLeftOutShort = 24792;
constexpr uint32_t kStrLeftOutShortOne = 24865;
constexpr uint32_t kStrLeftOutDrums = 24793;
constexpr uint32_t kStrLeftOutDrumsOne = 24866;
constexpr uint32_t kStrLeftOutNoStaff = 24794;
constexpr uint32_t kStrLeftOutNoStaffOne = 24867;
constexpr uint32_t kStrLeftOutUnwritten = 24795;
constexpr uint32_t kStrLeftOutUnwrittenOne = 24868;
constexpr uint32_t kStrSyllableLeftOut = 24796;  // the count, the file's syllables
constexpr uint32_t kStrSyllablesLeftOut = 24797;

// The sequence's facts the options and the layout depend on.
struct MidiSourceFacts {
  int trackCount = 0;
  bool singleTrack = false;
  uint32_t channelMask = 0;             // every channel that carries a note
  std::vector<uint32_t> trackChannels;  // the channels that carry a note, track by track
  int drumOnlyTracks = 0;               // tracks from the second on whose notes are all on channel 10
  std::vector<bool> lyricsOnly;         // track by track: words but no notes (a karaoke words track)
  int karaokeWordsTrack = -1;           // the track whose text events are words (a karaoke file)
  int measureCount = 1;
  int32_t wholeTicks = 384;
  bool multiChannelTrack = false;  // some track to convert uses more than one channel
  bool overlaps = false;           // a note starts again on its own key while sounding
};
MidiSourceFacts ReadMidiSourceFacts(CMidDoc& doc);

// The largest "Systems per Page" choice offered for the facts (at least 1).
int LargestSystemsPerPage(const MidiSourceFacts& facts, bool byChannel);

// The number of tracks that hold words but no notes (they get no staff).
int CountLyricTracks(const MidiSourceFacts& facts);

// The notes of a track on one channel (0-15) or on every channel (channel -1); a note-on
// without its note-off is passed by, one ending where it starts is kept (it has no length).
std::vector<ConvInputNote> ReadTrackNotes(CMidDoc& doc, int track, int channel);
// The measures of the sequence up to the one holding its last note's end.
std::vector<ConvMeasure> ReadSequenceMeasures(CMidDoc& doc, int measureCount);
// The key (sharps positive, flats negative) in force at each measure's start on a track, a
// key event within `tolerance` ticks after the start counting from the start (a file whose
// music starts a tick late has its key there too). False (keys all 0) when the track holds
// no key signature.
bool ReadTrackKeys(CMidDoc& doc, int track, const std::vector<ConvMeasure>& measures, int32_t tolerance,
                   std::vector<int>* keys);

// Fills the score's tempo curve from the tempo events of the sequence's first track (measure
// and position at 384 ticks a whole note, beats a minute) and stores it; false when the first
// track holds no events.
bool LoadScoreTempoFromMidi(CScoreContext& score, CMidDoc& doc);

MidiToScoreResult BuildScoreFromSequence(CScoreContext& score, CMidDoc& doc, const AskMidiToScoreOptions& ask,
                                         const StopMidiSource& stop = {});

}  // namespace vuvoze
