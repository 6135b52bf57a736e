/*
 * Reads a small line-based music notation into a Piece and turns a Piece into LilyPond source or
 * into records of a test score. ParsePiece first gathers the music text of the staves, then runs
 * one VoiceParser per voice over the staff's shared measures, with voice 0 supplying the common
 * structure. PieceToLilypond translates the stored voice text again, token by token, while
 * PieceScore works from the parsed events. Onsets and lengths are exact fractions of a whole note,
 * counted from the start of the measure. PieceScore writes one system at a time, staff by staff,
 * and its records are appended strictly in call order.
 */
#include "convert/piece.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <map>
#include <numeric>
#include <set>
#include <sstream>

#include "convert/conversion.h"
#include "scoremidi/score_midi_api.h"
#include "store/chord_insertion.h"
#include "store/measure_numbers.h"
#include "store/record_stream.h"
#include "store/store.h"

namespace vuvoze::test {

namespace {
// The clef codes of the store's clef records (signatures.h): treble 1, bass 2, percussion 10.
int ClefCode(const std::string& name) { return name == "bass" ? 2 : name == "percussion" ? 10 : 1; }
// Codes other than 2 and 10 come back as treble, just as ClefCode gives 1 for a name it does not
// know.
const char* ClefName(int code) { return code == 2 ? "bass" : code == 10 ? "percussion" : "treble"; }
}  // namespace

// Brings a fraction to lowest terms with a positive denominator, so that equal values have equal
// fields: 2/-4 becomes -1/2. Zero becomes 0/1, because gcd(0, d) is d.
Rational Norm(Rational r) {
  if (r.den < 0) {
    r.num = -r.num;
    r.den = -r.den;
  }
  // std::gcd gives a result that is not negative even when the numerator is, so the division keeps
  // the sign.
  const int64_t g = std::gcd(r.num, r.den);
  if (g > 1) {
    r.num /= g;
    r.den /= g;
  }
  return r;
}
// Cross-multiplies and then reduces: 1/4 + 1/8 is 12/32, which becomes 3/8. Reducing at every step
// also keeps the numbers small over a long measure.
Rational Add(Rational a, Rational b) { return Norm({a.num * b.den + b.num * a.den, a.den * b.den}); }
Rational Mul(Rational a, Rational b) { return Norm({a.num * b.num, a.den * b.den}); }
// Comparing by cross products holds only while both denominators are positive, which Norm
// guarantees for its results.
bool Less(Rational a, Rational b) { return a.num * b.den < b.num * a.den; }
bool Equal(Rational a, Rational b) { return a.num * b.den == b.num * a.den; }

// Depends on nothing but the time passed in, so the caller has to track time changes up to this
// measure. 6/8 comes back as 3/4.
Rational PieceMeasure::Length(int numerator, int denominator) const { return Norm({numerator, denominator}); }

// Breaks are counted on the first staff alone, the same staff that Build cuts into systems. A
// piece without staves still has one system.
int Piece::Systems() const {
  if (staves.empty()) return 1;
  int n = 1;
  for (const PieceMeasure& m : staves[0].measures)
    if (m.breakBefore) ++n;
  return n;
}

namespace {

// Semitones above c for the steps c, d, e, f, g, a, b.
constexpr int kStepSemitones[7] = {0, 2, 4, 5, 7, 9, 11};
// The steps stand in the order in which a key signature adds them, so a key of n sharps alters the
// first n entries: key 2 raises 3 and 0, f and c. The flats work the same way.
constexpr int kSharpSteps[7] = {3, 0, 4, 1, 5, 2, 6};  // F C G D A E B
constexpr int kFlatSteps[7] = {6, 2, 5, 1, 4, 0, 3};   // B E A D G C F

// Matches the whole token and returns 0 when it is no repeat mark, so callers can use the result
// as the test. The code itself ends up in the repeat mark record.
int RepeatMarkCode(const std::string& t) {
  static const std::map<std::string, int> codes = {{"\\dccoda", 1}, {"\\dscoda", 2}, {"\\dcfine", 3}, {"\\fine", 5},
                                                   {"\\segno", 6},  {"\\dsfine", 7}, {"\\coda", 8},   {"\\tocoda", 9},
                                                   {"\\dc", 11},    {"\\ds", 12}};
  auto it = codes.find(t);
  return it == codes.end() ? 0 : it->second;
}

// The level of a dynamics word ("\\mf"), 0 for another word.
int DynamicsLevel(const std::string& word) {
  // The keys carry no backslash; Token and Note cut it off before they ask.
  static const std::map<std::string, int> levels = {{"ppp", 3},   {"pp", 4},    {"p", 5},  {"mp", 6},
                                                    {"mf", 7},    {"f", 8},     {"ff", 9}, {"fff", 10},
                                                    {"pppp", 13}, {"ffff", 14}, {"fp", 15}};
  auto it = levels.find(word);
  return it == levels.end() ? 0 : it->second;
}

// Returns 0 for anything that is not a barline. The plain barline, 129, is the one that is dropped
// at the end of a staff and mostly at the end of a system.
int BarlineType(const std::string& t) {
  if (t == "|") return 129;
  if (t == "||") return 131;
  if (t == "|.") return 130;
  if (t == "|:") return 136;
  if (t == ":|") return 137;
  if (t == ":|:") return 140;
  return 0;
}

// Splits music text into tokens: chords "<...>" with their duration and suffixes stay one.
std::vector<std::string> Tokens(const std::string& text) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < text.size()) {
    if (std::isspace(static_cast<unsigned char>(text[i]))) {
      ++i;
      continue;
    }
    size_t j = i;
    // Spaces inside a chord must not split it, so the scan jumps past the '>' first and then runs
    // on to the next space: "<c e g>4-." is one token.
    if (text[i] == '<') {
      j = text.find('>', i);
      // A chord that never closes takes the rest of the text; the increment below then puts j
      // exactly at the end.
      if (j == std::string::npos) j = text.size() - 1;
      ++j;
    }
    while (j < text.size() && !std::isspace(static_cast<unsigned char>(text[j]))) ++j;
    out.push_back(text.substr(i, j - i));
    i = j;
  }
  return out;
}

// One note head. The key counts semitones with c' at 60, while the step counts letters only, so c
// and cis share a step but differ in key.
struct Pitch {
  int key = 0;
  int step = 0;  // diatonic, c = 0, plus 7 x octave
  int alteration = 0;
};

// Reads a letter, its alterations and its octave marks from *at. Both *at and *p change only on
// success. "fis'" gives octave 4, step 3 + 28 = 31, alteration 1 and key 60 + 5 + 1 = 66.
// Characters that follow are left to the caller.
bool ParsePitch(const std::string& s, size_t* at, Pitch* p) {
  size_t i = *at;
  if (i >= s.size() || s[i] < 'a' || s[i] > 'g') return false;
  // Indexed from a, but the steps count from c, so a and b are 5 and 6.
  static const int kLetterStep[7] = {5, 6, 0, 1, 2, 3, 4};  // a b c d e f g
  const int step = kLetterStep[s[i] - 'a'];
  ++i;
  int alteration = 0;
  // The endings add up, so "cisis" gives 2 and "beses" gives -2.
  while (i + 1 < s.size() && (s.compare(i, 2, "is") == 0 || s.compare(i, 2, "es") == 0)) {
    alteration += s[i] == 'i' ? 1 : -1;
    i += 2;
  }
  // lilypond spells e-flat and a-flat "es" and "as".
  if (alteration == 0 && i < s.size() && s[i] == 's' && (step == 2 || step == 5)) {
    alteration = -1;
    ++i;
  }
  // A letter without marks lies in octave 3: c is key 48 and c' is 60.
  int octave = 3;
  while (i < s.size() && (s[i] == '\'' || s[i] == ',')) {
    octave += s[i] == '\'' ? 1 : -1;
    ++i;
  }
  p->step = step + 7 * octave;
  p->alteration = alteration;
  p->key = 12 * (octave + 1) + kStepSemitones[step] + alteration;
  *at = i;
  return true;
}

// A written note value. The code is one step per halving: 1 is a breve, 2 a whole note, 3 a half,
// 4 a quarter, 5 an eighth, and so on.
struct Duration {
  int code = 4;
  int dots = 0;
  Rational Length() const {
    Rational base{1, 1};
    if (code == 1)
      base = {2, 1};
    else
      base = {1, int64_t(1) << (code - 2)};
    // Each dot adds half of what the previous one added: a quarter with two dots is 1/4 + 1/8 +
    // 1/16 = 7/16.
    Rational total = base;
    Rational part = base;
    for (int i = 0; i < dots; ++i) {
      part = Mul(part, {1, 2});
      total = Add(total, part);
    }
    return total;
  }
};

// A missing duration is not an error: *d stays as it was, which is how a note without a number
// repeats the value before it. False is returned only for a number that is no power of two.
bool ParseDuration(const std::string& s, size_t* at, Duration* d) {
  size_t i = *at;
  bool given = false;
  // The position may equal the length here, for a token that ends right after its pitch; compare
  // accepts that and simply finds no match.
  if (s.compare(i, 6, "\\breve") == 0) {
    d->code = 1;
    i += 6;
    given = true;
  } else if (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
    int n = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) n = n * 10 + (s[i++] - '0');
    // Looks for the code whose power of two reaches n: for 8 it steps from 2 to 5, as 1 << 3 is 8.
    // For 3 it stops at 4 and for 0 at 1, and the check below refuses both.
    int code = 2;
    while ((1 << (code - 2)) < n) ++code;
    if ((1 << (code - 2)) != n) return false;
    d->code = code;
    given = true;
  }
  if (given || (i < s.size() && s[i] == '.')) {
    // A number clears old dots, so "4" after "4." is plain. Dots without a number keep the old
    // value and replace its dot count.
    d->dots = 0;
    while (i < s.size() && s[i] == '.') {
      ++d->dots;
      ++i;
    }
  }
  *at = i;
  return true;
}

// Parses the text of one voice into the staff's measures, which the voices share. The voice counts
// its own barlines to know which measure it is in. Barline types, endings, repeat marks and breaks
// are stored by the structure voice alone, so that the same signs in other voices do not count
// twice; time, key, clef and free-standing dynamics are stored from whichever voice has them. Call
// Start before Parse.
class VoiceParser {
 public:
  VoiceParser(PieceStaff& staff, int voice, bool structure) : m_staff(staff), m_voice(voice), m_structure(structure) {}

  bool Parse(const std::string& text, std::string* error) {
    const std::vector<std::string> tokens = Tokens(text);
    for (size_t i = 0; i < tokens.size(); ++i) {
      const std::string& t = tokens[i];
      // Token gets the index itself because some commands consume the tokens after them.
      if (!Token(tokens, &i, t, error)) return false;
    }
    // Beam members receive their beam data only when the beam closes, so one left open would
    // vanish without a trace.
    if (m_beamId) return Fail(error, "a beam that does not end");
    // Music after the last barline is the last measure.
    if (m_measureUsed) Close(0);
    return true;
  }

 private:
  // Creates the measure and this voice's list on first use, so a voice may run past the measures
  // the others have made. A call after a barline can resize the measures, so do not keep the
  // reference across one.
  PieceMeasure& Current() {
    if (m_measure >= int(m_staff.measures.size())) m_staff.measures.resize(size_t(m_measure) + 1);
    PieceMeasure& m = m_staff.measures[size_t(m_measure)];
    if (int(m.voices.size()) <= m_voice) m.voices.resize(size_t(m_voice) + 1);
    return m;
  }
  // Ends the measure. Current is called even if nothing was written, so two barlines in a row
  // still make an empty measure.
  void Close(int type) {
    PieceMeasure& m = Current();
    if (m_structure) m.closingType = type;
    ++m_measure;
    m_onset = {};
    m_measureUsed = false;
  }

  bool Token(const std::vector<std::string>& tokens, size_t* i, const std::string& t, std::string* error) {
    if (const int type = BarlineType(t)) {
      if (m_beamId) {
        if (m_beamMembers.empty()) return Fail(error, "a beam across a barline before its first note");
        // The last member before the barline is marked here and the next member is marked in Note,
        // so both sides of the crossing are known when the stems are written.
        Event(m_beamMembers.back()).beamCrossesOut = true;
        m_beamCrossing = true;
      }
      Close(type);
      return true;
    }
    // An ending such as "[1" stands after the barline, so it belongs to the measure that follows;
    // WriteStaff reads it from there when it writes the barline before. The number is remembered
    // for the closing "]".
    if (t.size() == 2 && t[0] == '[' && std::isdigit(static_cast<unsigned char>(t[1]))) {
      if (m_structure) Current().endingStarts = t[1] - '0';
      m_ending = t[1] - '0';
      return true;
    }
    if (t == "]") {
      if (m_structure) Current().endingEnds = m_ending;
      return true;
    }
    if (const int code = RepeatMarkCode(t)) {
      // A mark before any note or spacer of the measure goes to its start, a later one to its end.
      if (m_structure) (m_measureUsed ? Current().endMarks : Current().startMarks).push_back(code);
      return true;
    }
    if (t == "\\break") {
      if (m_structure) Current().breakBefore = true;
      return true;
    }
    if (t == "\\time" || t == "\\key" || t == "\\clef" || t == "\\tuplet") {
      if (*i + 1 >= tokens.size()) return Fail(error, t + " needs an argument");
      // Moves the index in Parse as well, so the argument is not read again as a token.
      const std::string& a = tokens[++*i];
      if (t == "\\time") {
        const size_t slash = a.find('/');
        if (slash == std::string::npos) return Fail(error, "bad time " + a);
        Current().timeNumerator = std::stoi(a.substr(0, slash));
        Current().timeDenominator = std::stoi(a.substr(slash + 1));
        // The measure records a time only where it changes; the running copy gives later
        // full-measure rests their length.
        m_numerator = Current().timeNumerator;
        m_denominator = Current().timeDenominator;
      } else if (t == "\\key") {
        // Key 0 is a real key, so a change needs its own flag. Clef and time can use 0 for no
        // change.
        Current().keyChange = true;
        Current().key = std::stoi(a);
      } else if (t == "\\clef") {
        Current().clef = ClefCode(a);
      } else {
        const size_t slash = a.find('/');
        // The brace has to be a token of its own, as in "\tuplet 3/2 { c8 d e }".
        if (slash == std::string::npos || *i + 1 >= tokens.size() || tokens[*i + 1] != "{")
          return Fail(error, "bad tuplet " + a);
        ++*i;
        m_tupletNotes = std::stoi(a.substr(0, slash));
        m_tupletTime = std::stoi(a.substr(slash + 1));
        // The id is never 0 and differs between the voices of a staff: the first tuplet is 17 in
        // voice 0 and 18 in voice 1. Beam ids are built the same way. It relies on there being far
        // fewer than 16 voices.
        m_tupletId = ++m_lastTuplet * 16 + m_voice + 1;
        m_tupletMembers.clear();
      }
      return true;
    }
    if (t == "}") {
      // The number of members is known only at the closing brace, so it is written back into the
      // events already stored.
      for (size_t k = 0; k < m_tupletMembers.size(); ++k) {
        PieceEvent& e = Event(m_tupletMembers[k]);
        e.tupletCount = int(m_tupletMembers.size());
      }
      m_tupletId = 0;
      return true;
    }
    if (t == "\\grace") {
      // Holds for the next note, chord or rest only; Note clears it.
      m_grace = true;
      return true;
    }
    if (t.size() > 1 && t[0] == '\\' && DynamicsLevel(t.substr(1))) {
      // A dynamics word standing alone is written after the measure's last column. Attached to a
      // note, as in "c4\mf", it goes into that note's marks and is written before its column.
      Current().trailingMarks.push_back(DynamicsLevel(t.substr(1)));
      return true;
    }
    // A tie set apart by a space belongs to the last event that was not a grace note, possibly in
    // the measure before.
    if (t == "~") {
      if (!m_last.valid) return Fail(error, "tie without a note");
      Event(m_last).tieStart = true;
      m_tiePending = true;
      return true;
    }
    return Note(t, error);
  }

  // Names an event by measure and index rather than by pointer, since the vectors move their
  // contents as they grow.
  struct Ref {
    bool valid = false;
    int measure = 0;
    size_t index = 0;
  };
  PieceEvent& Event(const Ref& r) { return m_staff.measures[size_t(r.measure)].voices[size_t(m_voice)][r.index]; }

  bool Fail(std::string* error, const std::string& what) {
    if (error) *error = what;
    return false;
  }

  // Reads one note, chord, rest or spacer: the head first, then the duration, then suffixes in any
  // order, as in "c'8-.[". The event is stored before the beam checks, because beam members refer
  // to it by index, so a beam error leaves it in the measure.
  bool Note(const std::string& t, std::string* error) {
    PieceEvent e;
    size_t at = 0;
    std::vector<Pitch> pitches;
    if (t[0] == '<') {
      const size_t close = t.find('>');
      const std::string inner = t.substr(1, close - 1);
      for (const std::string& p : Tokens(inner)) {
        size_t k = 0;
        Pitch pitch;
        if (!ParsePitch(p, &k, &pitch) || k != p.size()) return Fail(error, "bad chord note " + p);
        pitches.push_back(pitch);
      }
      at = close + 1;
    } else if (t[0] == 's') {
      // A spacer: time passes in this voice without an event.
      at = 1;
      // The position must have reached the end, so a spacer takes no suffixes.
      if (!ParseDuration(t, &at, &m_duration) || at != t.size()) return Fail(error, "bad spacer " + t);
      m_onset = Add(m_onset, m_duration.Length());
      m_measureUsed = true;
      return true;
    } else if (t[0] == 'r' || t[0] == 'R') {
      e.rest = true;
      e.measureRest = t[0] == 'R';
      at = 1;
    } else {
      Pitch pitch;
      if (!ParsePitch(t, &at, &pitch)) return Fail(error, "unknown token " + t);
      pitches.push_back(pitch);
    }
    // The duration is a member, so the value carries over from chords, rests and spacers alike,
    // and across barlines.
    if (!ParseDuration(t, &at, &m_duration)) return Fail(error, "bad duration in " + t);
    bool beamOpens = false, beamCloses = false;
    while (at < t.size()) {
      if (t[at] == '~') {
        e.tieStart = true;
        ++at;
      } else if (t.compare(at, 2, "-.") == 0) {
        e.staccato = true;
        at += 2;
      } else if (t[at] == '[' || t[at] == ']') {
        (t[at] == '[' ? beamOpens : beamCloses) = true;
        ++at;
      } else if (t[at] == '\\') {
        // The word ends at the first character that is not a letter, so "\mf\turn" is read as two
        // suffixes.
        size_t end = at + 1;
        while (end < t.size() && std::isalpha(static_cast<unsigned char>(t[end]))) ++end;
        const std::string word = t.substr(at + 1, end - at - 1);
        at = end;
        if (word == "mordent")
          e.mordent = true;
        else if (word == "turn")
          e.turn = true;
        else if (word == "fermata")
          e.fermata = true;
        else if (word == "glissando")
          e.glissando = 1;
        else if (word == "sustainOn" || word == "sustainOff")
          e.marks.push_back(word == "sustainOn" ? kPieceSustainOn : kPieceSustainOff);
        else if (word == "rit" || word == "ritend")
          e.marks.push_back(word == "rit" ? kPieceRitBegin : kPieceRitEnd);
        else if (const int level = DynamicsLevel(word))
          e.marks.push_back(level);
        else
          return Fail(error, "bad suffix in " + t);
      } else {
        return Fail(error, "bad suffix in " + t);
      }
    }
    // Highest note first. Key, step and alteration are copied in this order into three parallel
    // lists, and WriteStaff relies on equal indexes in them.
    std::sort(pitches.begin(), pitches.end(), [](const Pitch& a, const Pitch& b) { return a.key > b.key; });
    for (const Pitch& p : pitches) {
      e.pitches.push_back(p.key);
      e.steps.push_back(p.step);
      e.alterations.push_back(p.alteration);
    }
    e.code = m_duration.code;
    e.dots = m_duration.dots;
    e.length = m_duration.Length();
    if (m_tupletId) {
      // The notes fill the time of fewer or more normal ones: in a 3/2 tuplet an eighth lasts 1/8
      // x 2/3 = 1/12, and three of them fill a quarter.
      e.length = Mul(e.length, {m_tupletTime, m_tupletNotes});
      e.tupletId = m_tupletId;
      e.tupletIndex = int(m_tupletMembers.size());
      e.tupletNotes = m_tupletNotes;
      e.tupletTime = m_tupletTime;
    }
    // Grace notes do not advance the time, so they share the onset of the note they lead to;
    // graceIndex keeps them in order.
    e.onset = m_onset;
    e.grace = m_grace;
    e.graceIndex = m_grace ? m_graces++ : 0;
    // A pending tie passes over grace notes and lands on the next main event.
    e.tieEnd = m_tiePending && !m_grace;
    // 1 begins a glissando and 2 ends one. A note that does both keeps 1.
    if (m_glissandoPending && !m_grace) e.glissando = e.glissando ? e.glissando : 2;
    PieceMeasure& m = Current();
    // The written duration of a full-measure rest does not count: "R1" in 3/4 lasts 3/4.
    if (e.measureRest) e.length = m.Length(m_numerator, m_denominator);
    std::vector<PieceEvent>& list = m.voices[size_t(m_voice)];
    list.push_back(e);
    Ref ref{true, m_measure, list.size() - 1};
    if (m_tupletId) m_tupletMembers.push_back(ref);
    if (beamOpens) {
      if (m_beamId || m_grace) return Fail(error, "a beam inside a beam or on a grace note: " + t);
      m_beamId = ++m_lastBeam * 16 + m_voice + 1;
      m_beamMembers.clear();
    }
    // Grace notes between beamed notes are left out of the beam and do not use up the crossing
    // flag.
    if (m_beamId && !m_grace) {
      m_beamMembers.push_back(ref);
      if (m_beamCrossing) Event(ref).beamCrossesIn = true;
      m_beamCrossing = false;
    }
    if (beamCloses) {
      if (!m_beamId) return Fail(error, "a beam ends without beginning: " + t);
      // Rests stand inside the beam but belong to no group.
      int notes = 0, largest = 0;
      for (const Ref& member : m_beamMembers)
        if (!Event(member).rest) {
          ++notes;
          largest = std::max(largest, Event(member).code);
        }
      // Count and shortest value are settled only now, so all members are filled in together. The
      // index skips rests: note, rest, note gives 0 and 1 with a count of 2.
      int index = 0;
      for (const Ref& member : m_beamMembers) {
        PieceEvent& b = Event(member);
        if (b.rest) continue;
        b.beamId = m_beamId;
        b.beamIndex = index++;
        b.beamCount = notes;
        b.beamCode = largest;
      }
      m_beamId = 0;
    }
    // Only a main event moves the time and settles what the next one inherits; the grace count
    // starts again after it.
    if (!m_grace) {
      m_graces = 0;
      m_onset = Add(m_onset, e.length);
      m_tiePending = e.tieStart;
      m_glissandoPending = e.glissando == 1;
      m_last = ref;
    }
    m_grace = false;
    m_measureUsed = true;
    return true;
  }

  PieceStaff& m_staff;
  int m_voice;
  bool m_structure;
  int m_measure = 0;
  Rational m_onset;
  bool m_measureUsed = false;
  Duration m_duration;
  bool m_grace = false;
  int m_graces = 0;  // graces since the last note
  bool m_tiePending = false;
  bool m_glissandoPending = false;
  // Number of the ending begun last, stored when "]" is met.
  int m_ending = 0;
  int m_numerator = 4;
  int m_denominator = 4;
  int m_tupletId = 0;
  int m_tupletNotes = 0;
  int m_tupletTime = 0;
  int m_lastTuplet = 0;
  std::vector<Ref> m_tupletMembers;
  int m_beamId = 0;
  int m_lastBeam = 0;
  bool m_beamCrossing = false;  // a barline came since the beam's last note
  std::vector<Ref> m_beamMembers;
  Ref m_last;

 public:
  // Sets the staff's own time, which full-measure rests use until a \time changes it.
  void Start(const PieceStaff& s) {
    m_numerator = s.numerator;
    m_denominator = s.denominator;
  }
};

}  // namespace

// Reads the statements line by line, collecting the music first and parsing it afterwards, because
// a voice may be spread over several lines with others in between. The piece is reset at the start
// and may be partly filled when false is returned. Errors in the statements carry a line number,
// errors in the music do not.
bool ParsePiece(const std::string& text, Piece* piece, std::string* error) {
  *piece = Piece{};
  std::istringstream in(text);
  std::string line;
  int lineNo = 0;
  std::vector<std::vector<std::string>> voices;  // per staff, per voice: music text
  while (std::getline(in, line)) {
    ++lineNo;
    // A '#' starts a comment anywhere in a line, in a title too.
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.resize(hash);
    std::istringstream words(line);
    std::string first;
    if (!(words >> first)) continue;
    auto fail = [&](const std::string& what) {
      if (error) *error = "line " + std::to_string(lineNo) + ": " + what;
      return false;
    };
    if (first == "title") {
      std::getline(words >> std::ws, piece->title);
    } else if (first == "tempo") {
      if (!(words >> piece->tempo)) return fail("bad tempo");
    } else if (first == "margin") {
      if (!(words >> piece->pageTop) || piece->pageTop < 0) return fail("bad margin");
    } else if (first == "upbeat") {
      piece->upbeat = true;
    } else if (first == "option") {
      std::string o;
      words >> o;
      if (o == "swing")
        piece->swing = true;
      else if (o == "grace-before")
        piece->graceBefore = true;
      else
        return fail("unknown option " + o);
    } else if (first == "voices") {
      if (!(words >> piece->voicesPerStaff) || piece->voicesPerStaff < 1 || piece->voicesPerStaff > 4)
        return fail("voices takes 1 to 4");
    } else if (first == "staff") {
      PieceStaff s;
      std::string clef;
      words >> clef;
      s.clef = ClefCode(clef);
      std::string w;
      while (words >> w) {
        // rfind with position 0 tests whether the word begins with the prefix.
        if (w.rfind("key=", 0) == 0) {
          s.key = std::stoi(w.substr(4));
        } else if (w.rfind("time=", 0) == 0) {
          const size_t slash = w.find('/');
          s.numerator = std::stoi(w.substr(5, slash - 5));
          s.denominator = std::stoi(w.substr(slash + 1));
        } else if (w == "free") {
          s.freeVoices = true;
        } else {
          return fail("unknown staff word " + w);
        }
      }
      piece->staves.push_back(s);
      voices.emplace_back();
    } else if (first.size() == 3 && first[0] == 'v' && first[2] == ':' && first[1] >= '1' && first[1] <= '4') {
      if (piece->staves.empty()) return fail("music before a staff");
      const size_t v = size_t(first[1] - '1');
      // Voices that were skipped get empty text, so "v2:" on its own still has index 1.
      if (voices.back().size() <= v) voices.back().resize(v + 1);
      std::string music;
      std::getline(words, music);
      // The added space keeps the last token of one line apart from the first of the next.
      voices.back()[v] += " " + music;
    } else {
      return fail("unknown statement " + first);
    }
  }
  for (size_t s = 0; s < piece->staves.size(); ++s) {
    PieceStaff& staff = piece->staves[s];
    // Kept for PieceToLilypond, which translates the text and not the events.
    staff.voiceText = voices[s];
    for (size_t v = 0; v < voices[s].size(); ++v) {
      // Only the first voice supplies the structure.
      VoiceParser parser(staff, int(v), v == 0);
      parser.Start(staff);
      if (!parser.Parse(voices[s][v], error)) return false;
    }
    // Gives every measure a list for each voice, even where a voice ended early.
    for (PieceMeasure& m : staff.measures) m.voices.resize(std::max<size_t>(m.voices.size(), voices[s].size()));
  }
  // The last measure of every staff is closed by the staff's end unless a repeat closes it.
  for (PieceStaff& staff : piece->staves)
    if (!staff.measures.empty() && staff.measures.back().closingType == 129) staff.measures.back().closingType = 0;
  return true;
}

bool LoadPiece(const std::string& path, Piece* piece, std::string* error) {
  std::ifstream in(path);
  if (!in) {
    if (error) *error = "cannot read " + path;
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  return ParsePiece(text.str(), piece, error);
}

// ---- lilypond ---------------------------------------------------------------------------

namespace {

// The key is a count of sharps, negative for flats: -3 gives "es". Clamping keeps the index inside
// the eight names.
std::string KeyName(int key) {
  static const char* sharps[8] = {"c", "g", "d", "a", "e", "b", "fis", "cis"};
  static const char* flats[8] = {"c", "f", "bes", "es", "as", "des", "ges", "ces"};
  key = std::clamp(key, -7, 7);
  return std::string("\\key ") + (key >= 0 ? sharps[key] : flats[-key]) + " \\major";
}

// The notation is close to LilyPond's, so most tokens pass through as they are; repeats, endings,
// special barlines, keys and marks are rewritten. "a [1 b :| [2 c ]" becomes "\repeat volta 2 { a
// } \alternative { { b } { c } }", where the opening repeat comes from the scan before the main
// loop.
std::string VoiceToLilypond(const std::string& text) {
  const std::vector<std::string> tokens = Tokens(text);
  std::ostringstream out;
  // A repeat that closes without having opened repeats from the start.
  for (const std::string& t : tokens) {
    if (t == "|:") break;
    if (t == ":|" || t == ":|:" || (t.size() == 2 && t[0] == '[')) {
      out << "\\repeat volta 2 { ";
      break;
    }
  }
  bool inEnding = false;
  for (size_t i = 0; i < tokens.size(); ++i) {
    const std::string& t = tokens[i];
    if (t == "|:") {
      out << "\\repeat volta 2 { ";
    } else if (t == ":|") {
      out << "} ";
    } else if (t == ":|:") {
      out << "} \\repeat volta 2 { ";
    } else if (t == "[1") {
      // The first ending closes the repeated part and opens the list of alternatives; the ":|"
      // after it closes that ending's own brace.
      out << "} \\alternative { { ";
      inEnding = true;
    } else if (t.size() == 2 && t[0] == '[') {
      out << "{ ";
    } else if (t == "]") {
      // Two braces, one for the last ending and one for the list of alternatives.
      if (inEnding) out << "} } ";
      inEnding = false;
    } else if (t == "||") {
      out << "\\bar \"||\" ";
    } else if (t == "|.") {
      out << "\\bar \"|.\" ";
    } else if (t == "\\key" && i + 1 < tokens.size()) {
      out << KeyName(std::stoi(tokens[++i])) << ' ';
    } else if (RepeatMarkCode(t)) {
      out << "\\mark \"" << t.substr(1) << "\" ";
    } else {
      // Ritardando lines have no lilypond word of their own; lilypond's MIDI would not play
      // them anyway.
      std::string note = t;
      // The longer word has to go first: erasing "\rit" from "\ritend" would leave "end" behind.
      for (const char* word : {"\\ritend", "\\rit"})
        for (size_t at; (at = note.find(word)) != std::string::npos;) note.erase(at, std::strlen(word));
      out << note << ' ';
    }
  }
  return out.str();
}

}  // namespace

// Writes the music once as a variable and uses it in two scores, one for the page and one for
// MIDI.
std::string PieceToLilypond(const Piece& piece) {
  std::ostringstream ly;
  ly << "\\version \"2.24.0\"\n";
  ly << "\\header { title = \"" << piece.title << "\" tagline = ##f }\n";
  ly << "music = <<\n";
  for (const PieceStaff& s : piece.staves) {
    ly << "  \\new Staff {\n    \\clef " << ClefName(s.clef) << ' ' << KeyName(s.key) << " \\time " << s.numerator
       << '/' << s.denominator << "\n";
    if (piece.upbeat && !s.measures.empty()) {
      const Rational upbeat = s.measures[0].Length(s.numerator, s.denominator);
      ly << "    \\partial 1*" << upbeat.num << '/' << upbeat.den << "\n";
    }
    ly << "    <<\n";
    // Four roles match the four voices a staff can have. A single voice gets none, so LilyPond
    // chooses its stem directions.
    static const char* roles[4] = {"\\voiceOne", "\\voiceTwo", "\\voiceThree", "\\voiceFour"};
    for (size_t v = 0; v < s.voiceText.size(); ++v) {
      ly << "      \\new Voice { " << (s.voiceText.size() > 1 ? roles[v] : "") << ' ' << VoiceToLilypond(s.voiceText[v])
         << "}\n";
    }
    ly << "    >>\n  }\n";
  }
  ly << ">>\n";
  ly << "\\score { \\music \\layout { } }\n";
  // LilyPond's MIDI plays repeats only when they are unfolded, while the printed score keeps the
  // repeat signs.
  ly << "\\score { \\unfoldRepeats \\music \\midi { \\tempo 4 = " << piece.tempo << " } }\n";
  return ly.str();
}

// ---- the score ----------------------------------------------------------------------------

namespace {

// Eight steps of 5 units from the bottom line to the top line, as YOf counts them.
constexpr int kStaffHeight = 40;
constexpr int kColumnWidth = 40;
constexpr int kStemLength = 35;
constexpr int kStaffStart = 80;  // where the music starts after clef, key and time

int BottomLineStep(int clef) { return clef == 2 ? 4 + 7 * 2 : 2 + 7 * 4; }  // G2, E4

// Position 128 is the bottom line and each step adds one. In the treble clef e' is step 30 and
// gives 128; c' is step 28 and gives 126.
int PositionOf(int clef, int step) { return 128 + step - BottomLineStep(clef); }
// y grows downward from the top line at 0: position 128 is at 40, 136 at 0, and c' in the treble
// clef at 50, below the staff.
int YOf(int position) { return kStaffHeight - (position - 128) * 5; }

// Alteration 0 has a code too, since a natural has to be written when it cancels the key or an
// earlier accidental.
uint8_t AccidentalCode(int alteration) {
  switch (alteration) {
    case 2:
      return 0xC0;
    case 1:
      return 0x80;
    case -1:
      return 0x20;
    case -2:
      return 0x30;
    default:
      return 0x08;
  }
}

int KeyAlterationOf(int key, int step) {
  // Adding 7 keeps the letter in 0 to 6 for steps below zero as well.
  const int letter = ((step % 7) + 7) % 7;
  for (int k = 0; k < std::abs(key) && k < 7; ++k)
    if ((key > 0 ? kSharpSteps[k] : kFlatSteps[k]) == letter) return key > 0 ? 1 : -1;
  return 0;
}

// Appends a record of `kind` before the row's staff end; null when the store refuses.
SymbolRecord* Append(ScoreHeader* h, int row, int kind, Rect16 rect, int length = -1) {
  // The row is moved to the staff's last record before each insertion, so the order of the calls
  // is the order of the music. The row must already be inside a staff.
  const StaffBlock* sb = h->m_aRow[row].m_pStaff;
  if (!sb || SeekRecord(h, row, sb->m_nLastRecord) < 0) return nullptr;
  // Without a length of its own the record takes the usual one of its kind. Kinds that have no
  // rectangle ignore the one passed in.
  const int n = length > 0 ? length : g_SymbolKinds[kind].m_nLength;
  SymbolRecord* r = InsertKindRecord(h, row, n, kind);
  if (r && KindHasRect(kind)) r->m_rcBounds = rect;
  return r;
}

}  // namespace

// Works out the shape the piece needs, creates the score and fills it. When something fails,
// m_error holds the reason.
PieceScore::PieceScore(const Piece& piece) {
  ScoreShape shape;
  shape.staves = int(std::max<size_t>(1, piece.staves.size()));
  shape.systems = piece.Systems();
  if (piece.systemsPerPage > 0 && shape.systems > piece.systemsPerPage) {
    // Rounds up: 5 systems with 2 to a page need 3 pages.
    shape.pages = (shape.systems + piece.systemsPerPage - 1) / piece.systemsPerPage;
    shape.systems = piece.systemsPerPage;
  }
  shape.staffHeight = kStaffHeight;
  shape.staffWidth = 4000;
  shape.systemSpacing = 100 * shape.staves + 200;
  shape.pageTop = piece.pageTop;
  m_score = std::make_unique<TestScore>(shape);
  if (!m_score->ok()) {
    m_error = "the score's shape could not be made";
    return;
  }
  m_ok = Build(piece);
}

// Cuts the first staff's measures at the breaks and writes each range for all staves before going
// on to the next system.
bool PieceScore::Build(const Piece& piece) {
  ScoreHeader* h = header();
  h->m_nTempo = int16_t(piece.tempo);
  if (piece.upbeat) h->m_nMeasureOffset = kUpbeatMeasureOffset;
  // Both branches yield a temporary vector, which the const reference keeps alive until the
  // function ends.
  const std::vector<PieceMeasure>& first =
      piece.staves.empty() ? std::vector<PieceMeasure>() : piece.staves[0].measures;
  // With 0 everything stays on page 0. With 2 to a page, system 3 is system 1 of page 1, both
  // counted from 0.
  const int spp = piece.systemsPerPage;
  int system = 0;
  size_t begin = 0;
  for (size_t m = 0; m <= first.size(); ++m) {
    // The loop runs one step past the last measure to write the final system. A break before index
    // 2 of 5 measures gives the ranges 0 to 2 and 2 to 5, each without its end; m > begin prevents
    // an empty range.
    if (m == first.size() || (m > begin && first[m].breakBefore)) {
      for (size_t s = 0; s < piece.staves.size(); ++s)
        if (!WriteStaff(piece, int(s), spp ? system / spp : 0, spp ? system % spp : system, int(begin), int(m)))
          return false;
      ++system;
      begin = m;
    }
  }
  // Numbering waits until all the barlines are in place. WriteStaff leaves the edit row inside a
  // staff, so the rows are taken out afterwards.
  RenumberMeasures(h, 0);
  for (int r = 0; r < kCursorRows; ++r) LeaveToHeader(h, r);
  return true;
}

// Writes one staff of one system for the measures from firstMeasure up to, but not including,
// endMeasure. x runs from left to right. A column record comes first, then for each voice its
// stem, beam, tuplet and note records.
bool PieceScore::WriteStaff(const Piece& piece, int staffIndex, int page, int system, int firstMeasure,
                            int endMeasure) {
  ScoreHeader* h = header();
  const int row = kEditRow;
  if (!EnterStaff(h, row, 0, page, system, staffIndex)) {
    m_error = "no staff " + std::to_string(staffIndex) + " in system " + std::to_string(system);
    return false;
  }
  const PieceStaff& staff = piece.staves[size_t(staffIndex)];
  const bool multiVoice = staff.voiceText.size() > 1;
  // The voice setting belongs to the part, so it is written once, with the first staff. The top
  // bit of the byte is kept.
  if (piece.voicesPerStaff && page == 0 && system == 0 && staffIndex == 0) {
    ScorePart* part = GetStoreCursor(h, row)->m_pPart;
    part->m_bFlags |= kPartVoiceSettings;
    part->m_bKept1 = uint8_t((part->m_bKept1 & 0x80) | piece.voicesPerStaff);
  }
  std::map<int, int> beamIds;  // the piece's beam to the store's group id
  int ritBegin = -1;           // the offset of an open ritardando line's begin
  int ritPairs = 0;
  // The clef, key and time in force at the system's start.
  int clef = staff.clef, key = staff.key, numerator = staff.numerator, denominator = staff.denominator;
  // Replays the changes of earlier systems, since a measure records only what changes in it.
  for (int m = 0; m < firstMeasure; ++m) {
    const PieceMeasure& pm = staff.measures[size_t(m)];
    if (pm.clef) clef = pm.clef;
    if (pm.keyChange) key = pm.key;
    if (pm.timeNumerator) {
      numerator = pm.timeNumerator;
      denominator = pm.timeDenominator;
    }
  }
  auto fail = [&](const std::string& what) {
    m_error = what;
    return false;
  };
  auto repeatMark = [&](int code, int x) {
    SymbolRecord* r = Append(h, row, SK_REPEAT_MARK, Rect16(x, -30, x + 20, -10));
    if (!r) return false;
    r->Bytes()[16] = uint8_t(code);
    return true;
  };
  auto clefRecord = [&](int x) {
    SymbolRecord* r = Append(h, row, SK_CLEF, Rect16(x, 0, x + 20, kStaffHeight));
    if (!r) return false;
    r->Bytes()[16] = uint8_t(clef);
    return true;
  };
  auto keyRecord = [&](int x) {
    SymbolRecord* r = Append(h, row, SK_KEY_SIG, Rect16(x, 0, x + 20, kStaffHeight));
    if (!r) return false;
    // Flats are marked in one byte and counted in the next: key -3 gives 1 and 3.
    r->Bytes()[20] = key < 0 ? 1 : 0;
    r->Bytes()[21] = uint8_t(std::abs(key));
    return true;
  };
  auto timeRecord = [&](int x) {
    SymbolRecord* r = Append(h, row, SK_TIME_SIG, Rect16(x, 0, x + 20, kStaffHeight));
    if (!r) return false;
    r->Bytes()[18] = uint8_t(numerator);
    r->Bytes()[19] = uint8_t(denominator);
    return true;
  };

  // A mark before a column at x: ritardando lines run between column centres, where the
  // tempo curve reads their ends.
  auto writeMark = [&](int mark, int at) {
    // A chord column is 12 wide, so 6 is its middle.
    const int centre = at + 6;
    if (mark == kPieceSustainOn || mark == kPieceSustainOff) {
      SymbolRecord* r = Append(h, row, SK_PEDAL_MARK, Rect16(at, kStaffHeight + 20, at + 20, kStaffHeight + 35));
      if (!r) return false;
      r->Bytes()[16] = mark == kPieceSustainOn ? 1 : 0;
      return true;
    }
    if (mark == kPieceRitBegin) {
      SymbolRecord* r = Append(h, row, SK_RITARDANDO, Rect16(centre, -45, centre + 1, -35));
      if (!r) return false;
      // Kept as an offset and turned back into an address only at the end of the line, so nothing
      // depends on the record staying in place while others are added.
      ritBegin = GetRecordOffset(h, row);
      SetRecU16(r, 16, uint16_t(++ritPairs));
      SetRecU16(r, 22, 100);
      return true;
    }
    if (mark == kPieceRitEnd) {
      if (ritBegin < 0) return false;
      SymbolRecord* r = Append(h, row, SK_RITARDANDO_END, Rect16(centre, -45, centre + 1, -35));
      if (!r) return false;
      // The end repeats the number of the line begun last, which ties the two records together;
      // the begin's rectangle is then stretched to the end.
      SetRecU16(r, 10, uint16_t(ritPairs));
      SetRecU16(r, 16, 50);
      auto* begin = reinterpret_cast<SymbolRecord*>(h->m_aRow[row].m_pStaff->RecordArea() + ritBegin);
      begin->m_rcBounds.right = int16_t(centre);
      ritBegin = -1;
      return true;
    }
    SymbolRecord* r = Append(h, row, SK_DYNAMIC, Rect16(at, kStaffHeight + 5, at + 20, kStaffHeight + 20));
    if (!r) return false;
    r->Bytes()[16] = uint8_t(mark);
    r->Bytes()[17] = uint8_t(ScoreMidi().GetDynamicsVelocity(mark));
    return true;
  };

  int x = 5;
  if (firstMeasure < endMeasure)
    for (int code : staff.measures[size_t(firstMeasure)].startMarks)
      if (!repeatMark(code, x)) return fail("no room for a repeat mark");
  const PieceMeasure* opening = firstMeasure < endMeasure ? &staff.measures[size_t(firstMeasure)] : nullptr;
  // Changes in the system's first measure go into its opening clef, key and time; the measure loop
  // skips them there, so they are not written twice.
  if (opening && opening->clef) clef = opening->clef;
  if (opening && opening->keyChange) key = opening->key;
  if (opening && opening->timeNumerator) {
    numerator = opening->timeNumerator;
    denominator = opening->timeDenominator;
  }
  if (!clefRecord(x) || !keyRecord(x + 25)) return fail("no room for the clef and key");
  // Clef and key open every system, the time only the first one or one that starts with a change.
  if ((firstMeasure == 0 || (opening && opening->timeNumerator)) && !timeRecord(x + 50))
    return fail("no room for the time signature");
  x = kStaffStart;

  for (int m = firstMeasure; m < endMeasure; ++m) {
    const PieceMeasure& pm = staff.measures[size_t(m)];
    if (m > firstMeasure) {
      for (int code : pm.startMarks)
        if (!repeatMark(code, x)) return fail("no room for a repeat mark");
      if (pm.clef) {
        clef = pm.clef;
        if (!clefRecord(x)) return fail("no room for a clef");
        x += 25;
      }
      if (pm.keyChange) {
        key = pm.key;
        if (!keyRecord(x)) return fail("no room for a key");
        x += 25;
      }
      if (pm.timeNumerator) {
        numerator = pm.timeNumerator;
        denominator = pm.timeDenominator;
        if (!timeRecord(x)) return fail("no room for a time signature");
        x += 25;
      }
    }
    x += 10;
    // The columns: every onset of a voice's event, grace notes in a column of their own.
    std::set<std::pair<int64_t, int64_t>> seen;
    std::vector<Rational> onsets;
    for (const auto& voice : pm.voices)
      for (const PieceEvent& e : voice) {
        // The set compares numerator and denominator, so 2/8 and 1/4 count as one onset only after
        // reduction.
        const Rational o = Norm(e.onset);
        if (seen.insert({o.num, o.den}).second) onsets.push_back(o);
      }
    std::sort(onsets.begin(), onsets.end(), [](Rational a, Rational b) { return Less(a, b); });
    // Starts empty in every measure and is shared by the voices. A step includes its octave, so an
    // accidental on c' says nothing about c''.
    std::map<int, int> accidentals;  // step -> alteration written in this measure
    for (const Rational& onset : onsets) {
      // Each grace note before the onset's note has a column of its own, in order.
      int graces = 0;
      for (const auto& voice : pm.voices)
        for (const PieceEvent& e : voice)
          if (e.grace && Equal(e.onset, onset)) graces = std::max(graces, e.graceIndex + 1);
      // With two grace notes, slots 0 and 1 are theirs and slot 2 is the main column; without any,
      // the loop runs once for the main column.
      for (int slot = 0; slot <= graces; ++slot) {
        const bool grace = slot < graces;
        struct Cell {
          int voice;
          const PieceEvent* event;
        };
        std::vector<Cell> cells;
        for (size_t v = 0; v < pm.voices.size(); ++v)
          for (const PieceEvent& e : pm.voices[v])
            if (Equal(e.onset, onset) && e.grace == grace && (!grace || e.graceIndex == slot))
              cells.push_back({int(v), &e});
        // For example, a grace note at the very end of a measure has no main note at its onset.
        if (cells.empty()) continue;
        // Marks before the column belong to its notes.
        for (const Cell& c : cells)
          for (int mark : c.event->marks)
            if (!writeMark(mark, x)) return fail("no room for a mark");
        int top = kStaffHeight, bottom = 0;
        SymbolRecord* column =
            Append(h, row, grace ? SK_GRACE_COLUMN : SK_CHORD_COLUMN, Rect16(x, 0, x + 12, kStaffHeight));
        if (!column) return fail("no room for a column");
        column->Bytes()[16] = uint8_t(cells.size());
        // The column's real height is known only after its stems are written, so its place is
        // remembered for the update below.
        const int columnOffset = GetRecordOffset(h, row);
        for (const Cell& c : cells) {
          const PieceEvent& e = *c.event;
          std::vector<int> positions;
          for (int step : e.steps) positions.push_back(PositionOf(clef, step));
          // With several voices, voices 0 and 2 point up and 1 and 3 down; a single voice points
          // up.
          const bool up = multiVoice ? (c.voice % 2 == 0) : true;
          Rect16 rect;
          if (e.rest) {
            const int y0 = multiVoice ? (c.voice % 2 == 0 ? 5 : 20) : 10;
            rect = Rect16(x, y0, x + 10, y0 + (multiVoice ? 15 : 20));
          } else {
            // hi is the smallest y because y grows downward. For e' and g' in the treble clef the
            // heads are at 40 and 30, so an upward stem runs from 30 - 35 = -5 to 40.
            int hi = kStaffHeight * 4, lo = -kStaffHeight * 4;
            for (int p : positions) {
              hi = std::min(hi, YOf(p));
              lo = std::max(lo, YOf(p));
            }
            rect = up ? Rect16(x + 10, hi - kStemLength, x + 11, lo) : Rect16(x, hi, x + 1, lo + kStemLength);
          }
          top = std::min<int>(top, rect.top);
          bottom = std::max<int>(bottom, rect.bottom);
          SymbolRecord* stem = Append(h, row, SK_STEM, rect);
          if (!stem) return fail("no room for a stem");
          uint8_t* b = stem->Bytes();
          b[16] = uint8_t(e.measureRest ? 0x81 : e.code);
          b[17] = uint8_t(e.dots);
          // The high half counts the heads, the low half holds direction and flag or beam. A
          // quarter chord of three notes with its stem up gives 0x38; a whole note gets no
          // direction.
          uint8_t flags = uint8_t(e.rest ? 0 : e.pitches.size() << 4);
          if (!e.rest && e.code > 2) flags |= up ? 0x08 : 0x04;
          if (!e.rest && e.code >= 5) flags |= e.beamId ? kStemBeamed : uint8_t(0x01);
          b[18] = flags;
          if (e.beamId) {
            const int own = std::max(0, e.code - 4);  // an eighth has one beam
            // Beams reach right only if a note follows in the group and left only if one came
            // before. In a pair of eighths the first stem gets 0x01 and the second 0x10.
            const int right = e.beamIndex + 1 < e.beamCount ? own : 0, left = e.beamIndex > 0 ? own : 0;
            b[20] = uint8_t(right | left << 4);
            // Same packing for a barline crossing: outgoing beams in the low half, incoming in the
            // high half.
            b[31] = uint8_t((e.beamCrossesOut ? own : 0) | (e.beamCrossesIn ? own : 0) << 4);
          }
          // A mark placed on a stem takes the playback percentages in force.
          b[32] = ScoreMidi().GetStaccatoShortenPercent();
          b[33] = ScoreMidi().GetTenutoLengthenPercent();
          b[34] = ScoreMidi().GetFermataTempoPercent();
          b[35] = ScoreMidi().GetAccentVelocityPercent();
          if (e.staccato) b[21] = 0x40;
          if (e.mordent) b[22] = 0xC0;
          if (e.turn) b[24] = 0xC0;
          if (e.fermata) b[25] = 0x01;
          if (e.glissando) b[28] = e.glissando == 1 ? 0x80 : 0xC0;
          // A single voice or a staff with free voices stores 0; otherwise the second voice, for
          // example, stores 0x41.
          SetNoteVoice(h->m_aRow[row].m_pStaff, stem, multiVoice && !staff.freeVoices ? (0x40 | c.voice) : 0);
          if (e.beamId) {
            const bool head = e.beamIndex == 0;
            // The first note of a beam draws a new id from the store; the others look it up by the
            // piece's own beam id. Head records keep their fields from byte 16, continuations from
            // byte 8.
            if (head) beamIds[e.beamId] = NextGroupId(h);
            SymbolRecord* g = Append(h, row, head ? SK_BEAM : SK_BEAM_CONT, rect);
            if (!g) return fail("no room for a beam");
            if (head) {
              SetRecU16(g, 16, uint16_t(beamIds[e.beamId]));
              g->Bytes()[18] = uint8_t(e.beamCount);
              g->Bytes()[19] = uint8_t(e.beamCode - 3);
            } else {
              SetRecU16(g, 8, uint16_t(beamIds[e.beamId]));
              g->Bytes()[10] = uint8_t(e.beamCount);
              g->Bytes()[11] = uint8_t(e.beamIndex);
            }
          }
          if (e.tupletId) {
            const bool head = e.tupletIndex == 0;
            SymbolRecord* t = Append(h, row, head ? SK_TUPLET : SK_TUPLET_CONT, rect);
            if (!t) return fail("no room for a tuplet");
            uint8_t* tb = t->Bytes();
            if (head) {
              // Tuplets carry the parser's id directly, which already differs between the voices
              // of the staff.
              SetRecU16(t, 16, uint16_t(e.tupletId));
              tb[18] = uint8_t(e.tupletCount);
              tb[24] = uint8_t(e.tupletNotes);
              tb[25] = uint8_t(e.tupletTime);
            } else {
              SetRecU16(t, 8, uint16_t(e.tupletId));
              tb[10] = uint8_t(e.tupletCount);
              tb[11] = uint8_t(e.tupletIndex);
              tb[12] = uint8_t(e.tupletNotes);
              tb[13] = uint8_t(e.tupletTime);
            }
          }
          for (size_t k = 0; k < e.pitches.size(); ++k) {
            const int p = positions[k];
            SymbolRecord* note = Append(h, row, SK_NOTE, Rect16(x, YOf(p) - 5, x + 12, YOf(p) + 5));
            if (!note) return fail("no room for a note");
            uint8_t* nb = note->Bytes();
            nb[9] = uint8_t(p);
            nb[10] = up ? kNoteLeftSide : kNoteRightSide;
            // A note in the middle of a chain of ties has both bits set.
            nb[11] = uint8_t((e.tieStart ? 0x80 : 0) | (e.tieEnd ? 0x08 : 0));
            const int step = e.steps[k];
            auto it = accidentals.find(step);
            // An accidental is written only when the note differs from what is in force. In a key
            // of one sharp, fis needs none, f after it gets a natural, and the next fis at that
            // step gets a sharp again.
            const int current = it != accidentals.end() ? it->second : KeyAlterationOf(key, step);
            if (e.alterations[k] != current) {
              nb[12] = AccidentalCode(e.alterations[k]);
              accidentals[step] = e.alterations[k];
            }
            nb[13] = kNoteDefaultPlayback;
            nb[14] = kNoteDefaultPlayback;
          }
        }
        // The address is worked out anew from the offset after all the records added since.
        auto* col = reinterpret_cast<SymbolRecord*>(h->m_aRow[row].m_pStaff->RecordArea() + columnOffset);
        col->m_rcBounds = Rect16(x, top, x + 12, bottom);
        x += grace ? kColumnWidth / 2 : kColumnWidth;
      }
    }
    for (int level : pm.trailingMarks)
      if (!writeMark(level, x)) return fail("no room for a mark");
    for (int code : pm.endMarks)
      if (!repeatMark(code, x)) return fail("no room for a repeat mark");
    const bool lastOfSystem = m + 1 == endMeasure;
    // A plain barline at the end of a system is left out unless an ending closes there. Other
    // types are written there as well.
    if (pm.closingType != 0 && !(lastOfSystem && pm.closingType == 129 && !pm.endingEnds)) {
      SymbolRecord* bar = Append(h, row, SK_BARLINE, Rect16(x, 0, x + 2, kStaffHeight));
      if (!bar) return fail("no room for a barline");
      bar->Bytes()[22] = uint8_t(pm.closingType);
      const int starts = m + 1 < int(staff.measures.size()) ? staff.measures[size_t(m) + 1].endingStarts : 0;
      // The ending that starts comes from the next measure and fills the low half, the one that
      // closes the high half: closing 1 and starting 2 gives 0x12.
      bar->Bytes()[24] = uint8_t((starts & 0x0F) | (pm.endingEnds & 0x0F) << 4);
      bar->Bytes()[25] = uint8_t(starts ? 1 : 0);
      x += 10;
    }
  }
  // The open line is tracked only within this call, so it has to end in the system where it began.
  if (ritBegin >= 0) return fail("a ritardando line that does not end in its system");
  return true;
}

}  // namespace vuvoze::test
