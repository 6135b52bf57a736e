#pragma once
// Short pieces of music for the conversion's tests, written once in a small description
// language, from which the tooling makes both a score (through the store) and a lilypond
// source. Free of any test framework: the reference tool uses it too.
//
// The language (one statement a line, '#' starts a comment):
//   title NAME                 the piece's name
//   tempo BPM                  the score's tempo (quarter notes a minute; default 120)
//   margin N                   each page's first system stands N pixels below its top
//                              (default 0), leaving room for marks above the first staff
//   upbeat                     the first measure is an upbeat (left unnumbered, as the user
//                              sets it with Number First Measure off)
//   option swing               the Swing playback option (also grace-before)
//   voices N                   the score-part allows N voices a staff (1-4; default: no limit
//                              of its own)
//   staff CLEF [key=N] [time=N/D] [free]   a new staff (treble, bass, percussion:
//                              placed as treble); key: sharps, negative
//                              flats; free: its voices are left for the conversion to find
//                              (else every voice is one the user set)
//   v1: MUSIC ... v4: MUSIC    music of a voice of the last staff (lines of a voice join)
// MUSIC is a lilypond-like stream of tokens:
//   c'4 fis''8. bes,2 r8 <c' e' g'>4   notes (absolute pitch: c' is middle C), rests and
//                                       chords; a duration carries on; \breve is a breve
//   R1 R2.                     a whole-measure rest (its length is the measure's)
//   s4                         a spacer: the voice is silent and has no event there
//   ~                          a tie (after a note or chord)
//   -.                         staccato (after a note or chord)
//   [ ]                        a beam begins / ends on this note (c'8[ d'8]); rests inside
//                              a beam stay outside its group; a beam may cross a barline
//                              within a system
//   \ppp ... \fff \mp \mf \pppp \ffff \fp   a dynamics mark before the note (c'4\mf); alone
//                              as a token, after the measure's last note
//   \sustainOn \sustainOff     a pedal sign before the note
//   \rit ... \ritend          a ritardando line from this note to that one (100% to 50% of
//                              the tempo in force), within one system
//   \tuplet 3/2 { ... }        a tuplet: 3 notes in the time of 2
//   \grace c'16                a grace note before the next note
//   \mordent \turn \fermata \glissando   an ornament or fermata, after a note or chord
//                              (c'4\mordent)
//   | || |. |: :| :|:          barlines (ordinary, double, final, repeats)
//   [1 [2 ]                    an ending starts at the barline before, ends at the next one
//   \time 3/4 \key -2 \clef bass    changes at the start of a measure
//   \segno \coda \fine \tocoda \dc \ds \dcfine \dscoda \dccoda \dsfine   repeat marks: at
//                              the start of a measure when no note came yet, else at its end
//   \break                     the next measure starts a new system
// Barlines, endings, marks and breaks are taken from the first voice of each staff; the
// other voices write the same bar structure.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "store/store_fixture.h"

namespace vuvoze::test {

struct Rational {
  int64_t num = 0;
  int64_t den = 1;
};
Rational Add(Rational a, Rational b);
Rational Mul(Rational a, Rational b);
bool Less(Rational a, Rational b);
bool Equal(Rational a, Rational b);

struct PieceEvent {
  Rational onset;   // whole notes from the measure's start
  Rational length;  // notated length in whole notes (tuplets applied)
  int code = 4;     // value code: 1 breve, 2 whole ... 9 128th
  int dots = 0;
  bool rest = false;
  bool measureRest = false;  // R
  bool grace = false;
  int graceIndex = 0;            // its place among the graces before one note
  std::vector<int> pitches;      // MIDI keys, highest first
  std::vector<int> alterations;  // per pitch: -2 .. 2 semitones from the natural step
  std::vector<int> steps;        // per pitch: diatonic step (c = 0) + 7 x octave
  bool tieStart = false;
  bool tieEnd = false;
  bool staccato = false;
  bool mordent = false;
  bool turn = false;
  bool fermata = false;
  int beamId = 0;               // 0 none
  int beamIndex = 0;            // its place among the notes of the beam
  int beamCount = 0;            // the notes of the beam
  int beamCode = 0;             // the largest value code among them
  bool beamCrossesOut = false;  // its beam goes on past the barline after it
  bool beamCrossesIn = false;   // its beam comes from the measure before
  std::vector<int> marks;       // marks placed before it (PieceMark codes)
  int glissando = 0;            // 1 starts, 2 ends
  int tupletId = 0;             // 0 none
  int tupletIndex = 0;          // its place in the tuplet
  int tupletCount = 0;          // members
  int tupletNotes = 0;          // q of "q in the time of m"
  int tupletTime = 0;           // m
};

// Marks that stand before a note: a dynamics level (3-15), or one of these.
enum PieceMark : int {
  kPieceSustainOff = 100,
  kPieceSustainOn = 101,
  kPieceRitBegin = 102,
  kPieceRitEnd = 103,
};

struct PieceMeasure {
  std::vector<std::vector<PieceEvent>> voices;  // per voice
  int closingType = 129;                        // barline type; 0: the staff ends it
  int endingStarts = 0;                         // at the opening barline
  int endingEnds = 0;                           // at the closing barline
  std::vector<int> startMarks;                  // repeat-mark codes
  std::vector<int> endMarks;
  std::vector<int> trailingMarks;  // dynamics after the last note
  int timeNumerator = 0;           // a change at its start (0 none)
  int timeDenominator = 0;
  bool keyChange = false;
  int key = 0;
  int clef = 0;              // a change at its start (0 none)
  bool breakBefore = false;  // starts a new system
  Rational Length(int numerator, int denominator) const;
};

struct PieceStaff {
  int clef = 1;  // 1 treble, 2 bass, 10 percussion
  int key = 0;
  int numerator = 4;
  int denominator = 4;
  bool freeVoices = false;
  std::vector<PieceMeasure> measures;
  std::vector<std::string> voiceText;  // the raw music of each voice, for the lilypond source
};

struct Piece {
  std::string title;
  int tempo = 120;
  bool upbeat = false;
  bool swing = false;
  bool graceBefore = false;
  int voicesPerStaff = 0;  // 0: the score-part sets no limit
  int systemsPerPage = 0;  // 0: every system on one page
  int pageTop = 0;         // pixels above each page's first system
  std::vector<PieceStaff> staves;
  // The number of systems the breaks make.
  int Systems() const;
};

// Parses a piece; false with a message on an error.
bool ParsePiece(const std::string& text, Piece* piece, std::string* error);
bool LoadPiece(const std::string& path, Piece* piece, std::string* error);

// The lilypond source of a piece; its MIDI plays the repeats unfolded.
std::string PieceToLilypond(const Piece& piece);

// A score of the piece, made through the store: one score-part, the staves of the piece in
// every system, the systems on one page or as many a page as the piece says. Owns the store (current while it lives).
class PieceScore {
 public:
  explicit PieceScore(const Piece& piece);
  bool ok() const { return m_ok; }
  std::string error() const { return m_error; }
  CScoreStore* store() const { return m_score->store; }
  ScoreHeader* header() const { return m_score->header; }

 private:
  bool Build(const Piece& piece);
  bool WriteStaff(const Piece& piece, int staff, int page, int system, int firstMeasure, int endMeasure);
  std::unique_ptr<TestScore> m_score;
  bool m_ok = false;
  std::string m_error;
  int m_nextGroupId = 1;
};

}  // namespace vuvoze::test
