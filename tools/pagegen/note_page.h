#pragma once
// Synthetic pages of notes with their truth: staves that begin with a clef, a key signature
// and (on the first system) a 4/4 time signature, measures filled with quarter, half, whole
// and flagged notes, dotted notes, chords (seconds with a head on the other side of the
// stem), two voices on one staff, heads on ledger lines above and below the staff,
// accidentals in front of heads and articulation marks, all drawn with the music font at the
// page's resolution, then degraded like the symbol pages.
//
// The truth of a page is its chords (one per stem, or per stemless whole note): the staff,
// the measure within the system, the onset within the measure, the value, dots, voice, stem
// direction and marks, the stem's box, and per head its staff position code, accidental,
// sounding MIDI key and boxes. Positions are those of the page as drawn, before degradation.

#include <cstdint>
#include <string>
#include <vector>

#include "pagegen/arpeggio_marks.h"
#include "pagegen/hairpin_marks.h"
#include "pagegen/diagram_marks.h"
#include "pagegen/ending_marks.h"
#include "pagegen/tuplet_marks.h"
#include "pagegen/line_marks.h"
#include "pagegen/pagegen.h"
#include "pagegen/print_recipe.h"
#include "pagegen/sign_page.h"

namespace vuvoze::pagegen {

// Ticks of a whole note in note truth: 96 to a quarter.
constexpr int kTruthTicksPerWhole = 384;

// Note value codes, as the score keeps them: 2 whole, 3 half, 4 quarter, 5 eighth, 6 16th,
// 7 32nd.
constexpr int kValueWhole = 2, kValueHalf = 3, kValueQuarter = 4, kValueEighth = 5, kValue16th = 6, kValue32nd = 7;
// Ticks of a value code with dots.
int ValueTicks(int value, int dots);

enum class StemDir { kNone, kUp, kDown };

// Articulation marks of a chord: which and where.
enum NoteMark : unsigned {
  kMarkStaccatoAbove = 1u << 0,
  kMarkStaccatoBelow = 1u << 1,
  kMarkAccentAbove = 1u << 2,
  kMarkAccentBelow = 1u << 3,
  kMarkTenutoAbove = 1u << 4,
  kMarkTenutoBelow = 1u << 5,
  kMarkSoftAccentAbove = 1u << 6,
  kMarkSoftAccentBelow = 1u << 7,
  kMarkFermataAbove = 1u << 8,
  kMarkFermataBelow = 1u << 9,
  kMarkDownBow = 1u << 10,
  kMarkUpBow = 1u << 11,
};
// "staccato-above", ..., "down-bow", "up-bow"; the marks of a set joined by ',' ("-" for
// none), read back by ParseMarks (false on an unknown name).
std::string MarksName(unsigned marks);
bool ParseMarks(const std::string& text, unsigned* marks);

struct HeadTruth {
  int position = 0x80;  // staff position code
  Accidental accidental = Accidental::kNone;
  int key = 60;                // the MIDI key it sounds (clef, key signature, accidentals)
  bool otherSide = false;      // drawn on the other side of the stem (a second)
  SignBox box, accidentalBox;  // accidentalBox empty without an accidental
};

struct ChordTruth {
  int staff = 0;    // page staff
  int measure = 0;  // within the system, from 0
  int onset = 0;    // ticks from the measure's start (kTruthTicksPerWhole)
  int value = kValueQuarter;
  int dots = 0;
  int voice = 0;  // 0 the upper, 1 the lower voice of a staff
  StemDir stem = StemDir::kUp;
  unsigned marks = 0;
  SignBox stemBox;               // empty for a stemless note
  std::vector<HeadTruth> heads;  // highest first
  // A beamed chord: its group (numbered over the page from 0, -1 unbeamed), the beam lines
  // leaving its stem to the left and to the right, and whether the beam rises to the right.
  int beam = -1;
  int beamLeft = 0, beamRight = 0;
  bool beamRising = false;
};

// What stands at the start of a staff: clef and key (sharps > 0, flats < 0).
struct NoteStaffTruth {
  ClefKind clef = ClefKind::kTreble;
  int key = 0;
  // -1 for a clef with an 8 below it (a tenor voice's treble clef sounds an octave lower).
  int octave = 0;
};
// The truth's name of a staff's clef: the clef's name, "_8" appended for an octave below.
std::string StaffClefName(const NoteStaffTruth& staff);

// The kinds of page: what their measures hold.
//   values     one voice of every value from whole to 32nd, dotted and plain
//   ledgers    heads on up to five ledger lines above and below the staff
//   chords     chords of two to four heads, with seconds
//   voices     two voices on each staff, stems up and down
//   accidentals  keys of up to four sharps or flats and accidentals in front of heads
//   marks      staccato, accent, tenuto, soft accent, fermata and bowing marks
//   piano      grand staves joined by a brace: chords, flags, dots and accidentals
//   beams      beamed groups of 2 to 8 eighths and sixteenths, rising, falling and level,
//              with flagged, plain and whole notes between them
const std::vector<std::string>& NotePageKinds();

struct NoteRecipe : PrintRecipe {
  std::string kind = "values";
  int systems = 6;         // systems down the page (grand staves for piano)
  int measures = 4;        // measures a system
  bool arpeggios = false;  // arpeggio lines in front of chords (arpeggio_marks.h)
  // Piano only: each grand staff's second measure beams a group across its two staves.
  bool crossBeams = false;
  // Voices only: every other measure's lower voice is one whole note a third under the upper
  // voice's first chord, its head touching that chord's.
  bool wholes = false;
  // Upper-voice chords often repeat the chord before them (every staff in the treble clef),
  // and ties join those; slurs span runs of chords (line_marks.h).
  bool ties = false;
  bool slurs = false;
  // Crescendo and decrescendo hairpins under or over the chords (hairpin_marks.h).
  bool hairpins = false;
  // Triplet marks (tuplet_marks.h): a 3 beside the beam of every beamed group of three and
  // brackets over runs of three unbeamed chords; implied: the beamed groups of three unmarked.
  bool triplets = false;
  bool implied = false;
  // First and second endings over the first staff of systems (ending_marks.h).
  bool endings = false;
  // Guitar-chord diagrams of this many strings (4 to 6; 0 none) over the first staff of
  // systems (diagram_marks.h).
  int diagrams = 0;
};

struct NotePage {
  Page page;
  std::vector<NoteStaffTruth> staves;  // per page staff
  std::vector<ChordTruth> chords;      // by system, staff, measure, onset, voice
  std::vector<ArpeggioTruth> arpeggios;
  std::vector<ArcTruth> arcs;
  std::vector<HairpinTruth> hairpins;
  std::vector<TupletTruth> tuplets;
  std::vector<EndingTruth> endings;
  std::vector<DiagramTruth> diagrams;
};

// Draws the page; throws std::invalid_argument for an unknown kind, std::runtime_error when
// the font cannot be read or the music does not fit.
NotePage MakeNotePage(const NoteRecipe& recipe);

// The truth as text, after the page truth: "clef STAFF NAME KEY" per staff (NAME as
// StaffClefName gives it), then per chord
// "chord STAFF MEASURE ONSET VALUE DOTS VOICE STEM MARKS L T R B" (STEM none, up or down;
// the stem's box), followed by its heads, "head POSITION ACCIDENTAL KEY SIDE L T R B" (SIDE
// 0 or 1: on the other side of the stem), for a beamed chord, "beam GROUP LEFT RIGHT SLOPE"
// (SLOPE rising or level-or-falling), then the arpeggio lines (ArpeggioTruthText) and the
// ties and slurs (ArcTruthText) the hairpins (HairpinTruthText), the triplets (TupletTruthText), the endings (EndingTruthText) and the diagrams (DiagramTruthText). Engraved
// pages' truth may leave boxes at 0.
std::string NoteTruthText(const NotePage& page);
// Reads the clef and chord lines of a note truth (other lines are passed over); false on a
// malformed one.
bool ParseNoteTruth(const std::string& text, std::vector<NoteStaffTruth>* staves, std::vector<ChordTruth>* chords);

// e.g. "kind=chords systems=6 measures=4 blur=1 speckles=100 seed=3 dpi=300 spacing=20
// arpeggios=1".
NoteRecipe ParseNoteRecipe(const std::string& description);

}  // namespace vuvoze::pagegen
