#pragma once
// Synthetic pages of the signs at a staff's start and in front of notes: one staff per
// system, each beginning with a clef (treble, bass, mezzo-soprano, alto or tenor), a key
// signature of 0 to 7 sharps or flats placed as the clef requires and a time signature
// (stacked digits, common or cut time), then notes with every accidental in front of them,
// single and in chords, and at the end a clef change in its small form, a bar and, when
// asked, a key change with the naturals that cancel the old key.
// All is drawn with the music font at the page's resolution, then degraded like the symbol
// pages.
//
// The truth of a sign is its kind and the box of its glyph's black pixels as drawn, before
// degradation.

#include <string>
#include <vector>

#include "pagegen/pagegen.h"
#include "pagegen/print_recipe.h"

namespace vuvoze::pagegen {

class Painter;

enum class ClefKind { kTreble, kBass, kMezzo, kAlto, kTenor };
constexpr int kClefKinds = 5;
const char* ClefName(ClefKind kind);  // "treble", "bass", "mezzo", "alto", "tenor"

// Accidentals in front of notes.
enum class Accidental { kNone, kSharp, kFlat, kNatural, kDoubleSharp, kDoubleFlat };
const char* AccidentalName(Accidental a);  // "none", "sharp", "flat", "natural", "double-sharp", "double-flat"

// Time signatures: numerator / denominator, the common (0/4) and cut (0/2) symbols, or none
// (a negative numerator).
struct TimeSig {
  int numerator = 4, denominator = 4;
  bool symbol() const { return numerator == 0; }
  bool none() const { return numerator < 0; }
};
// "2/4", "C" (common), "C|" (cut), "none".
std::string TimeSigName(const TimeSig& t);
// The nine time signatures of the test grid: 2/4 3/4 4/4 6/8 12/8 3/8 5/4 C C|.
const std::vector<TimeSig>& GridTimeSigs();

// The key change of a staff recipe that asks for none.
constexpr int kNoKeyChange = 99;

struct SignBox {
  int left = 0, top = 0, right = 0, bottom = 0;
};

// A note drawn with an accidental: the staff position code of its head (0x80 the bottom line,
// one per half space upward), the accidental's box and the head's box.
struct NoteTruth {
  Accidental accidental = Accidental::kNone;
  int code = 0x80;
  SignBox accidentalBox, headBox;
};

struct SignStaffTruth {
  ClefKind clef = ClefKind::kTreble;
  SignBox clefBox;
  int key = 0;  // sharps > 0, flats < 0
  std::vector<SignBox> keyBoxes;
  std::vector<int> keyCodes;  // staff position code of each key accidental
  TimeSig time;
  SignBox timeBox;
  std::vector<NoteTruth> notes;
  // The clef change in front of the bar near the staff's end (small form).
  ClefKind changeClef = ClefKind::kTreble;
  SignBox changeBox;
  int barX = 0;  // first column of that bar
  // The key change after that bar (when the recipe asks for one): the naturals that cancel
  // accidentals of the old key, at their staff positions in the new clef, then the new key.
  bool keyChange = false;
  int changeKey = 0;
  std::vector<int> cancelCodes;
  std::vector<SignBox> cancelBoxes;
  std::vector<int> changeKeyCodes;
  std::vector<SignBox> changeKeyBoxes;
};

struct SignStaffRecipe {
  ClefKind clef = ClefKind::kTreble;
  int key = 0;
  TimeSig time;
  int changeKey = kNoKeyChange;  // the key after the last bar (-7 .. 7)
};

struct SignRecipe : PrintRecipe {
  std::vector<SignStaffRecipe> staves;
  bool notes = true;  // notes with accidentals and the clef change after the bar
};

struct SignPage {
  Page page;
  std::vector<SignStaffTruth> staves;
};

// Draws the page; throws std::runtime_error when the font cannot be read or the staves do not
// fit, std::invalid_argument for a key outside -7..7.
SignPage MakeSignPage(const SignRecipe& recipe);

// e.g. "staves=treble:3:3/4,bass:-4:C|,alto:0:none notes=0 blur=1": each staff as
// CLEF:KEY:TIME (a clef name, -7..7, a TimeSigName); further keys: dpi spacing notes speckles
// blur weight seed. Throws std::invalid_argument on an unknown key or value.
SignRecipe ParseSignRecipe(const std::string& description);

// The staff positions of the accidentals of a key signature in a clef as engravers place
// them (sharps for key > 0, flats for key < 0), in order.
std::vector<int> KeyPositions(ClefKind clef, int key);

// Staff position codes count 0x80 for the bottom line and one per half space upward.
// The code of the line a clef stands on, its glyph (full or the small form of a clef change)
// and the glyph of an accidental (0 for none).
int ClefLineCode(ClefKind c);
char32_t ClefGlyph(ClefKind c, bool change);
char32_t AccidentalGlyph(Accidental a);
// The y of a staff position code from the drawn line heights.
int CodeY(const StaffTruth& s, int code);

// Draws the clef, key signature and time signature (none when r.time.none()) at the start of
// the staff, with their boxes into *t; the x after the time signature and one group gap.
int DrawStaffStart(Painter& p, const StaffTruth& st, int sp, const SignStaffRecipe& r, SignStaffTruth* t);

// The whole grid (every clef with every key and time signature) as staff recipes, in order
// clef, key, time; `staves` of them from `first` on.
std::vector<SignStaffRecipe> GridStaves(int first, int staves);
int GridSize();

}  // namespace vuvoze::pagegen
