// Pages of notes, chords, voices, accidentals and marks with their truth.

#include "pagegen/note_page.h"

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <stdexcept>

#include "pagegen/glyph_painter.h"
#include "pagegen/symbol_page.h"

namespace vuvoze::pagegen {

namespace {

// Code points of the music font (SMuFL).
constexpr char32_t kNoteheadWhole = 0xE0A2, kNoteheadHalf = 0xE0A3, kNoteheadBlack = 0xE0A4;
constexpr char32_t kFlagUp[3] = {0xE240, 0xE242, 0xE244}, kFlagDown[3] = {0xE241, 0xE243, 0xE245};
constexpr char32_t kAugmentationDot = 0xE1E7;
constexpr char32_t kAccentAbove = 0xE4A0, kStaccatoAbove = 0xE4A2, kTenutoAbove = 0xE4A4;
constexpr char32_t kFermataAbove = 0xE4C0;  // each "below" form follows
constexpr char32_t kDownBow = 0xE610, kUpBow = 0xE612;
constexpr char32_t kRestQuarter = 0xE4E5, kRestEighth = 0xE4E6;

// Engraving proportions, in thousandths of a line spacing.
constexpr int kHeadWidth = 1180;  // black and half heads (the stem attaches at their edges)
constexpr int kStemAttach = 168;  // the stem starts this far from the head's centre
constexpr int kStemThickness = 120;
constexpr int kStemLength = 3500;      // from the head at the stem's free end
constexpr int kExtraFlagLength = 750;  // the stem grows by this for each flag beyond two
constexpr int kLedgerExtension = 400;  // a ledger line reaches beyond its heads
constexpr int kAccidentalGap = 250;    // between an accidental and its head
constexpr int kAccidentalColumnGap = 150;
constexpr int kDotGap = 400;        // between the rightmost head and its first dot
constexpr int kDotStep = 600;       // from one dot to the next
constexpr int kMarkGap = 500;       // between a head (or the staff) and a mark
constexpr int kMarkStackGap = 300;  // between two marks on one side
// The soft accent is a narrow wedge of two straight legs (^ above the chord, v below), as wide
// and high as the symbol table's box of it (36% and 31% of the staff height); the music font's
// wedges are smaller than that box.
constexpr int kSoftAccentWidth = 1440;
constexpr int kSoftAccentHeight = 1240;
constexpr int kSoftAccentStroke = 170;
constexpr int kMeasureLead = 2800;   // room before a measure's first head for accidentals
constexpr int kMeasureTail = 1500;   // room after its last head
constexpr int kStartLead = 8000;     // what a staff's start needs beyond its key signature
constexpr int kStartKeyStep = 1300;  // each key accidental
constexpr int kBeamThickness = 500;  // a beam line
constexpr int kBeamStep = 750;       // from one beam line to the next
constexpr int kBeamRise = 1000;      // the most a beam rises or falls over its group
constexpr int kMinInnerStem = 2500;  // the stem from its head to the innermost beam line
// The measure of a grand staff whose beamed group runs across its staves.
constexpr int kCrossMeasure = 1;
// Accidentals of one chord share a column when their heads lie this many positions apart.
constexpr int kAccidentalClearance = 6;
// The middle line's position: heads above it take their stem down.
constexpr int kMiddleLine = 0x84;
constexpr int kBottomLine = 0x80, kTopLine = 0x88;

// Of the upper voice's chords of a page with ties, this share repeats the chord before it.
constexpr int kRepeatPercent = 25;

// A chord as the content makes it, before it is drawn.
struct Event {
  int onset = 0;
  int value = kValueQuarter;
  int dots = 0;
  int voice = 0;
  std::vector<int> positions;           // highest first
  std::vector<Accidental> accidentals;  // per position
  unsigned marks = 0;
  int group = -1;      // the beamed group within its measure, -1 for none
  bool rest = false;   // a rest of the value: no chord, no truth
  bool cross = false;  // its group's beam joins stems of both staves of a grand staff
  int contour = 0;     // a cross-staff group's way: 1 rising, -1 falling, 0 level
};

// A rhythm: value and dots of each chord of a 4/4 measure.
using Rhythm = std::vector<std::pair<int, int>>;

const std::vector<Rhythm>& ValueRhythms() {
  static const std::vector<Rhythm> r = {
      {{kValueWhole, 0}},
      {{kValueHalf, 0}, {kValueHalf, 0}},
      {{kValueHalf, 1}, {kValueQuarter, 0}},
      {{kValueQuarter, 0}, {kValueQuarter, 0}, {kValueQuarter, 0}, {kValueQuarter, 0}},
      {{kValueQuarter, 1}, {kValueEighth, 0}, {kValueHalf, 0}},
      {{kValueQuarter, 0},
       {kValueEighth, 0},
       {kValueEighth, 0},
       {kValue16th, 0},
       {kValue16th, 0},
       {kValue16th, 0},
       {kValue16th, 0},
       {kValueQuarter, 0}},
      {{kValueEighth, 1}, {kValue16th, 0}, {kValueQuarter, 0}, {kValueHalf, 0}},
      {{kValue32nd, 0},
       {kValue32nd, 0},
       {kValue32nd, 0},
       {kValue32nd, 0},
       {kValueEighth, 0},
       {kValueQuarter, 0},
       {kValueHalf, 0}},
      {{kValueHalf, 0}, {kValueQuarter, 1}, {kValueEighth, 0}},
      {{kValueQuarter, 2}, {kValue16th, 0}, {kValueHalf, 0}},
  };
  return r;
}

const std::vector<Rhythm>& PlainRhythms() {
  static const std::vector<Rhythm> r = {
      {{kValueHalf, 0}, {kValueHalf, 0}},
      {{kValueQuarter, 0}, {kValueQuarter, 0}, {kValueQuarter, 0}, {kValueQuarter, 0}},
      {{kValueHalf, 0}, {kValueQuarter, 0}, {kValueQuarter, 0}},
      {{kValueQuarter, 0}, {kValueQuarter, 0}, {kValueHalf, 0}},
      {{kValueHalf, 1}, {kValueQuarter, 0}},
      {{kValueQuarter, 1}, {kValueEighth, 0}, {kValueHalf, 0}},
      {{kValueQuarter, 0}, {kValueEighth, 0}, {kValueEighth, 0}, {kValueHalf, 0}},
  };
  return r;
}

// Measures of beamed groups of eighths and sixteenths (2 to 8 stems), with a flagged eighth,
// quarters, halves and a whole note between them.
struct BeamedNote {
  int value;
  int group;  // -1 unbeamed
};
using BeamedRhythm = std::vector<BeamedNote>;
const std::vector<BeamedRhythm>& BeamedRhythms() {
  static const std::vector<BeamedRhythm> r = {
      {{kValueEighth, 0},
       {kValueEighth, 0},
       {kValueEighth, 1},
       {kValueEighth, 1},
       {kValueQuarter, -1},
       {kValueQuarter, -1}},
      {{kValue16th, 0},
       {kValue16th, 0},
       {kValue16th, 0},
       {kValue16th, 0},
       {kValueEighth, 1},
       {kValueEighth, 1},
       {kValueQuarter, -1},
       {kValueQuarter, -1}},
      {{kValueEighth, 0},
       {kValueEighth, 0},
       {kValueEighth, 0},
       {kValueEighth, 0},
       {kValueEighth, 0},
       {kValueEighth, 0},
       {kValueEighth, 0},
       {kValueEighth, 0}},
      {{kValueEighth, 0},
       {kValue16th, 0},
       {kValue16th, 0},
       {kValue16th, 1},
       {kValue16th, 1},
       {kValueEighth, 1},
       {kValueHalf, -1}},
      {{kValue16th, 0},
       {kValue16th, 0},
       {kValue16th, 0},
       {kValue16th, 0},
       {kValue16th, 0},
       {kValue16th, 0},
       {kValueEighth, -1},
       {kValueHalf, -1}},
      {{kValueEighth, 0}, {kValueEighth, 0}, {kValueEighth, 0}, {kValueEighth, -1}, {kValueHalf, -1}},
      {{kValueWhole, -1}},
  };
  return r;
}

// Diatonic steps (C = 0, 7 an octave, from C-1) of each clef's bottom line.
int ClefBottomStep(ClefKind c) {
  switch (c) {
    case ClefKind::kTreble:
      return 5 * 7 + 2;  // E4
    case ClefKind::kBass:
      return 3 * 7 + 4;  // G2
    case ClefKind::kMezzo:
      return 4 * 7 + 5;  // A3
    case ClefKind::kAlto:
      return 4 * 7 + 3;  // F3
    case ClefKind::kTenor:
      return 4 * 7 + 1;  // D3
  }
  return 5 * 7 + 2;
}

int Alteration(Accidental a) {
  switch (a) {
    case Accidental::kSharp:
      return 1;
    case Accidental::kFlat:
      return -1;
    case Accidental::kDoubleSharp:
      return 2;
    case Accidental::kDoubleFlat:
      return -2;
    case Accidental::kNatural:
    case Accidental::kNone:
      break;
  }
  return 0;
}

// The alteration a key signature gives a letter (C = 0 ... B = 6).
int KeyAlteration(int key, int letter) {
  static const int sharps[7] = {3, 0, 4, 1, 5, 2, 6};  // F C G D A E B
  static const int flats[7] = {6, 2, 5, 1, 4, 0, 3};   // B E A D G C F
  for (int i = 0; i < std::abs(key); ++i)
    if ((key > 0 ? sharps : flats)[i] == letter) return key > 0 ? 1 : -1;
  return 0;
}

// The MIDI key of a diatonic step with an alteration.
int StepKey(int step, int alteration) {
  static const int semitones[7] = {0, 2, 4, 5, 7, 9, 11};
  return 12 * (step / 7) + semitones[step % 7] + alteration;
}

int Flags(int value) { return value >= kValueEighth ? value - kValueEighth + 1 : 0; }

struct StaffPlan {
  ClefKind clef;
  int key;
  std::vector<std::vector<Event>> measures;
};

class Composer {
 public:
  Composer(const std::string& kind, unsigned seed, bool wholes = false, bool repeats = false)
      : m_kind(kind), m_rng(seed), m_wholes(wholes), m_repeats(repeats) {}

  std::vector<Event> Measure(int staffInSystem) {
    std::vector<Event> out;
    if (m_kind == "voices" && m_wholes && m_nextWhole++ % 2 == 0) {
      // A whole note of the lower voice a third under the upper voice's first chord: the heads
      // touch, and the whole note stands alone only once that chord is erased.
      Fill(out, Pick(PlainRhythms()), 0, staffInSystem);
      Event whole;
      whole.value = kValueWhole;
      whole.voice = 1;
      whole.positions = {out.front().positions.back() - 2};
      whole.accidentals = {Accidental::kNone};
      out.push_back(whole);
    } else if (m_kind == "voices") {
      Fill(out, Pick(PlainRhythms()), 0, staffInSystem);
      Fill(out, Pick(PlainRhythms()), 1, staffInSystem);
    } else if (m_kind == "beams") {
      Beamed(out, BeamedRhythms()[m_nextRhythm++ % BeamedRhythms().size()]);
    } else if (m_kind == "values" || (m_kind == "piano" && staffInSystem == 0)) {
      // Every rhythm in turn, so that a page of ten measures holds them all.
      Fill(out, ValueRhythms()[m_nextRhythm++ % ValueRhythms().size()], 0, staffInSystem);
    } else {
      Fill(out, Pick(PlainRhythms()), 0, staffInSystem);
    }
    std::stable_sort(out.begin(), out.end(), [](const Event& a, const Event& b) {
      return a.onset != b.onset ? a.onset < b.onset : a.voice < b.voice;
    });
    return out;
  }

  // One measure of a grand staff whose beamed group runs across both staves: the stems of
  // the lower staff rise to a beam between the staves and those of the upper staff hang down
  // to it; a rest holds each staff's time while the other staff has the group. The first
  // of the pair is the upper staff's measure.
  std::pair<std::vector<Event>, std::vector<Event>> CrossMeasure() {
    struct Step {
      int onset, value;
      int staff;  // 0 the upper staff, 1 the lower
    };
    // Groups of eighths and sixteenths, the staves in turn or alternating note by note.
    static const std::vector<std::vector<Step>> groups = {
        {{0, kValueEighth, 1}, {48, kValueEighth, 1}, {96, kValueEighth, 0}, {144, kValueEighth, 0}},
        {{0, kValueEighth, 0}, {48, kValueEighth, 0}, {96, kValueEighth, 1}, {144, kValueEighth, 1}},
        {{0, kValue16th, 1}, {24, kValue16th, 1}, {48, kValue16th, 0}, {72, kValue16th, 0}},
        {{0, kValueEighth, 1}, {48, kValueEighth, 0}, {96, kValueEighth, 1}, {144, kValueEighth, 0}},
    };
    const std::vector<Step>& group = groups[m_nextCross++ % groups.size()];
    std::vector<Event> staves[2];
    const int contour = m_nextContour++ % 3;  // rising, falling, level
    const int step = contour == 0 ? 1 : contour == 1 ? -1 : 0;
    int end = 0;
    for (size_t i = 0; i < group.size(); ++i) {
      const Step& s = group[i];
      Event e;
      e.onset = s.onset;
      e.value = s.value;
      e.group = 0;
      e.cross = true;
      e.contour = step;
      // Heads near the gap: the upper staff's low, the lower staff's high.
      const int base = s.staff == 0 ? 0x80 : 0x85;
      e.positions = {base + (step > 0 ? int(i) : step < 0 ? int(group.size() - 1 - i) : 1)};
      e.accidentals = {Accidental::kNone};
      staves[s.staff].push_back(e);
      // The other staff rests meanwhile.
      Event r;
      r.onset = s.onset;
      r.value = s.value;
      r.rest = true;
      staves[1 - s.staff].push_back(r);
      end = s.onset + ValueTicks(s.value, 0);
    }
    // Each staff's rests of one value run together into one of the next larger value where
    // they fill it, and the measure closes with plain notes.
    for (auto& staff : staves) {
      std::vector<Event> merged;
      for (const Event& e : staff) {
        if (e.rest && !merged.empty() && merged.back().rest && merged.back().value == e.value &&
            merged.back().onset % ValueTicks(e.value - 1, 0) == 0) {
          --merged.back().value;
          continue;
        }
        merged.push_back(e);
      }
      staff = merged;
      for (int onset = end; onset < kTruthTicksPerWhole;) {
        Event e;
        e.onset = onset;
        e.value = onset % 192 == 0 ? kValueHalf : kValueQuarter;
        e.positions = {Uniform(0x7E, 0x8A)};
        e.accidentals = {Accidental::kNone};
        staff.push_back(e);
        onset += ValueTicks(e.value, 0);
      }
    }
    return {staves[0], staves[1]};
  }

 private:
  int Uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_rng); }
  bool Chance(int percent) { return Uniform(0, 99) < percent; }
  const Rhythm& Pick(const std::vector<Rhythm>& list) { return list[size_t(Uniform(0, int(list.size()) - 1))]; }

  void Fill(std::vector<Event>& out, const Rhythm& rhythm, int voice, int staffInSystem) {
    int onset = 0;
    for (const auto& [value, dots] : rhythm) {
      Event e;
      e.onset = onset;
      e.value = value;
      e.dots = dots;
      e.voice = voice;
      Pitches(e, staffInSystem);
      // The upper voice holds a chord on (to be tied) now and then, across barlines too.
      if (m_repeats && voice == 0) {
        auto last = m_lastChord.find(staffInSystem);
        if (last != m_lastChord.end() && Chance(kRepeatPercent)) {
          e.positions = last->second;
          e.accidentals.assign(e.positions.size(), Accidental::kNone);
        }
        m_lastChord[staffInSystem] = e.positions;
      }
      // A head at the place of an altered one before it in the measure, without an
      // accidental of its own: the alteration holds for it.
      if (m_kind == "accidentals" && !out.empty() && out.back().accidentals[0] != Accidental::kNone && Chance(50)) {
        e.positions = {out.back().positions[0]};
        e.accidentals = {Accidental::kNone};
      }
      Marks(e);
      out.push_back(e);
      onset += ValueTicks(value, dots);
    }
  }

  // A measure of beamed groups; the notes of each group rise, fall or stay level, in turn.
  void Beamed(std::vector<Event>& out, const BeamedRhythm& rhythm) {
    int onset = 0, lastGroup = -1, pos = 0, step = 0;
    for (const BeamedNote& n : rhythm) {
      Event e;
      e.onset = onset;
      e.value = n.value;
      e.group = n.group;
      if (n.group < 0 || n.group != lastGroup) {
        const int contour = m_nextContour++ % 3;  // rising, falling, level
        step = contour == 0 ? Uniform(1, 2) : contour == 1 ? -Uniform(1, 2) : 0;
        pos = step > 0 ? Uniform(0x7C, 0x80) : step < 0 ? Uniform(0x88, 0x8C) : Uniform(0x7E, 0x8A);
      } else {
        pos = std::clamp(pos + step, 0x7A, 0x8E);
      }
      lastGroup = n.group;
      e.positions = {pos};
      e.accidentals = {Accidental::kNone};
      out.push_back(e);
      onset += ValueTicks(n.value, 0);
    }
  }

  // A chord of `heads` heads from `low` upward, steps of a second to a sixth apart (seconds
  // only when allowed), within `top`.
  std::vector<int> Chord(int low, int heads, bool seconds, int top) {
    std::vector<int> p{low};
    for (int i = 1; i < heads; ++i) {
      const int step = seconds && Chance(35) ? 1 : Uniform(2, 5);
      if (p.back() + step > top) break;
      p.push_back(p.back() + step);
    }
    std::reverse(p.begin(), p.end());
    return p;
  }

  void Pitches(Event& e, int staffInSystem) {
    if (m_kind == "ledgers") {
      const int choice = Uniform(0, 9);
      const int pos = choice < 4 ? Uniform(0x76, 0x7F) : choice < 8 ? Uniform(0x89, 0x92) : Uniform(0x7F, 0x89);
      e.positions = {pos};
    } else if (m_kind == "chords") {
      e.positions = Chord(Uniform(0x7D, 0x85), Uniform(2, 4), true, 0x8D);
    } else if (m_kind == "voices") {
      e.positions = e.voice == 0 ? std::vector<int>{Uniform(0x84, 0x8B)} : std::vector<int>{Uniform(0x7B, 0x82)};
      if (e.voice == 0 && Chance(25) && e.positions[0] + 2 <= 0x8D)
        e.positions.insert(e.positions.begin(), e.positions[0] + 2);
    } else if (m_kind == "piano") {
      if (staffInSystem == 0)
        e.positions = e.value <= kValueQuarter && Chance(40) ? Chord(Uniform(0x80, 0x86), Uniform(2, 3), true, 0x8E)
                                                             : std::vector<int>{Uniform(0x7E, 0x8C)};
      else
        e.positions = Chance(50) ? Chord(Uniform(0x7C, 0x82), 2, false, 0x88) : std::vector<int>{Uniform(0x7C, 0x86)};
    } else if (m_kind == "accidentals") {
      e.positions = Chance(30) ? Chord(Uniform(0x7E, 0x82), 2, false, 0x8A) : std::vector<int>{Uniform(0x7E, 0x8A)};
    } else {
      e.positions = {Uniform(0x7C, 0x8C)};
    }
    e.accidentals.assign(e.positions.size(), Accidental::kNone);
    const bool accidentals = m_kind == "accidentals" || (m_kind == "piano" && staffInSystem == 0);
    if (!accidentals) return;
    for (auto& a : e.accidentals)
      if (Chance(m_kind == "accidentals" ? 55 : 20)) a = Accidental(Uniform(1, 5));
  }

  void Marks(Event& e) {
    if (m_kind != "marks") return;
    // Which side is the head's is settled when the stem is; here only which marks.
    static const unsigned articulations[] = {kMarkStaccatoAbove, kMarkAccentAbove, kMarkTenutoAbove,
                                             kMarkSoftAccentAbove, kMarkStaccatoAbove | kMarkAccentAbove};
    e.marks = articulations[Uniform(0, 4)];
    const int extra = Uniform(0, 9);
    if (extra < 2)
      e.marks |= kMarkFermataAbove;
    else if (extra < 3)
      e.marks |= kMarkDownBow;
    else if (extra < 4)
      e.marks |= kMarkUpBow;
  }

  std::string m_kind;
  std::mt19937 m_rng;
  bool m_wholes = false;
  bool m_repeats = false;
  std::map<int, std::vector<int>> m_lastChord;  // by staff of the system
  size_t m_nextRhythm = 0;
  size_t m_nextWhole = 0;
  size_t m_nextCross = 0;
  int m_nextContour = 0;
};

// Draws one staff's chords of one measure.
class MeasureDrawer {
 public:
  MeasureDrawer(Painter& p, const StaffTruth& st, int sp, int staff, int staffInSystem, const NoteStaffTruth& clef)
      : m_p(p), m_st(st), m_sp(sp), m_staff(staff), m_staffInSystem(staffInSystem), m_clef(clef) {}

  int Sp(int thousandths) const { return m_sp * thousandths / 1000; }

  // Draws the measure's chords and rests in columns by onset (the columns of `shared` when
  // given, so that the staves of a system line up), and the beams of its groups. The beams of
  // cross-staff groups wait for the other staff (DrawCrossBeams); their page group numbers
  // are kept in `crossGroups` by the measure's group, for both staves.
  void Draw(const std::vector<Event>& events, int measure, int left, int right, std::vector<ChordTruth>* out,
            const std::set<int>* shared = nullptr, std::map<int, int>* crossGroups = nullptr) {
    std::set<int> onsets;
    for (const Event& e : events) onsets.insert(e.onset);
    if (shared) onsets = *shared;
    const int a = left + Sp(kMeasureLead), b = right - Sp(kMeasureTail);
    const int columns = int(onsets.size());
    std::map<int, int> columnX;
    int i = 0;
    for (int onset : onsets) columnX[onset] = a + (b - a) * i++ / std::max(1, columns);
    if (columns > 0 && (b - a) / columns < Sp(2 * kHeadWidth))
      throw std::runtime_error("the music does not fit the measure");
    m_altered.clear();
    // A beamed group's stems go the way most of its heads ask; the page numbers its groups.
    std::map<int, int> pull, pageGroup;
    std::set<int> crossing;
    for (const Event& e : events)
      if (e.group >= 0) {
        pull[e.group] += e.positions.front() + e.positions.back() - 2 * kMiddleLine;
        if (e.cross) crossing.insert(e.group);
      }
    int nextGroup = 0;
    for (const ChordTruth& c : *out) nextGroup = std::max(nextGroup, c.beam + 1);
    for (const auto& [g, sum] : pull) {
      if (crossing.count(g) && crossGroups) {
        auto it = crossGroups->find(g);
        pageGroup[g] = it != crossGroups->end() ? it->second : ((*crossGroups)[g] = nextGroup++);
      } else {
        pageGroup[g] = nextGroup++;
      }
    }
    std::map<int, std::vector<size_t>> members;
    for (const Event& e : events) {
      if (e.rest) {
        DrawRest(e, columnX[e.onset]);
        continue;
      }
      // A cross-staff group's stems point at the other staff.
      m_forced = e.group < 0         ? StemDir::kNone
                 : e.cross           ? (m_staffInSystem == 0 ? StemDir::kDown : StemDir::kUp)
                 : pull[e.group] > 0 ? StemDir::kDown
                                     : StemDir::kUp;
      out->push_back(Chord(e, measure, columnX[e.onset]));
      if (e.group >= 0) {
        out->back().beam = pageGroup[e.group];
        if (!crossing.count(e.group)) members[e.group].push_back(out->size() - 1);
      }
    }
    m_forced = StemDir::kNone;
    for (const auto& [g, chords] : members) DrawBeams(*out, chords);
  }

  // The beam of a cross-staff group, once both staves hold its stems (each a row at its
  // head): the beam lines lie in the middle of the gap between the staves, rising, falling
  // or level as `contour` says; every stem runs through all of them, the rising stems to
  // their top edge and the hanging ones to their bottom edge. `upper` is the staff above this
  // drawer's.
  void DrawCrossBeams(std::vector<ChordTruth>& all, int pageGroup, int contour, const StaffTruth& upper) {
    std::vector<size_t> group;
    for (size_t i = 0; i < all.size(); ++i)
      if (all[i].beam == pageGroup) group.push_back(i);
    std::sort(group.begin(), group.end(),
              [&](size_t a, size_t b) { return all[a].stemBox.left < all[b].stemBox.left; });
    const size_t n = group.size();
    if (n == 0) return;
    const int T = Sp(kBeamThickness), step = Sp(kBeamStep);
    std::vector<int> x(n), lines(n);
    int most = 1;
    for (size_t i = 0; i < n; ++i) {
      const ChordTruth& c = all[group[i]];
      x[i] = (c.stemBox.left + c.stemBox.right) / 2;
      lines[i] = std::max(1, Flags(c.value));
      most = std::max(most, lines[i]);
    }
    const int span = std::max(1, x[n - 1] - x[0]);
    const int rise = contour * Sp(kBeamRise) / 2;
    const double slope = -double(rise) / span;
    const int stack = (most - 1) * step + T;
    const int middle = (upper.y[4] + m_st.y[0]) / 2;
    auto top = [&](int col) {
      const double along = slope * (col - x[0]);
      return middle + rise / 2 - stack / 2 + int(along + (along >= 0 ? 0.5 : -0.5));
    };
    for (size_t i = 0; i < n; ++i) {
      ChordTruth& c = all[group[i]];
      int box[4];
      EmptyBox(box);
      const int t = top(x[i]);
      if (c.stem == StemDir::kUp)
        m_p.Fill(c.stemBox.left, t, c.stemBox.right, c.stemBox.top, box);
      else
        m_p.Fill(c.stemBox.left, c.stemBox.top, c.stemBox.right, t + stack, box);
      c.stemBox = {box[0], box[1], box[2], box[3]};
      c.beamLeft = i > 0 ? std::min(lines[i], lines[i - 1]) : 0;
      c.beamRight = i + 1 < n ? std::min(lines[i], lines[i + 1]) : 0;
      c.beamRising = rise > 0;
    }
    for (int k = 0; k < most; ++k)
      for (size_t i = 0; i + 1 < n; ++i) {
        if (lines[i] <= k || lines[i + 1] <= k) continue;
        const int from = all[group[i]].stemBox.left, to = all[group[i + 1]].stemBox.right;
        for (int col = from; col < to; ++col) {
          const int t = top(col) + k * step;
          m_p.Fill(col, t, col + 1, t + T, nullptr);
        }
      }
  }

 private:
  int Y(int position) const { return CodeY(m_st, position); }

  // The stems of a beamed group (their heads drawn, each stem's box a row at its head) reach
  // a beam line that rises or falls with the heads, at most kBeamRise over the group; a
  // second line joins neighbouring sixteenths.
  void DrawBeams(std::vector<ChordTruth>& all, const std::vector<size_t>& group) {
    const size_t n = group.size();
    if (n == 0) return;
    const bool up = all[group[0]].stem == StemDir::kUp;
    const int T = Sp(kBeamThickness), step = Sp(kBeamStep);
    std::vector<int> x(n), y(n), lines(n);
    int most = 1;
    for (size_t i = 0; i < n; ++i) {
      const ChordTruth& c = all[group[i]];
      x[i] = (c.stemBox.left + c.stemBox.right) / 2;
      y[i] = c.stemBox.top;
      lines[i] = std::max(1, Flags(c.value));
      most = std::max(most, lines[i]);
    }
    const int span = std::max(1, x[n - 1] - x[0]);
    const int rise = std::clamp(y[n - 1] - y[0], -Sp(kBeamRise), Sp(kBeamRise));
    const double slope = double(rise) / span;
    // The outer edge of the outermost line: a stem is at least kStemLength long to it, and
    // kMinInnerStem to the innermost line.
    const int need = std::max(Sp(kStemLength), Sp(kMinInnerStem) + (most - 1) * step + T);
    int a = up ? 1 << 30 : -(1 << 30);
    for (size_t i = 0; i < n; ++i) {
      const int along = int(slope * (x[i] - x[0]) + 0.5);
      a = up ? std::min(a, y[i] - along - need) : std::max(a, y[i] - along + need);
    }
    auto outer = [&](int col) { return a + int(slope * (col - x[0]) + (slope * (col - x[0]) >= 0 ? 0.5 : -0.5)); };
    for (size_t i = 0; i < n; ++i) {
      ChordTruth& c = all[group[i]];
      int box[4];
      EmptyBox(box);
      const int edge = outer(x[i]);
      if (up)
        m_p.Fill(c.stemBox.left, edge, c.stemBox.right, y[i], box);
      else
        m_p.Fill(c.stemBox.left, y[i], c.stemBox.right, edge, box);
      c.stemBox = {box[0], box[1], box[2], box[3]};
      c.beamLeft = i > 0 ? std::min(lines[i], lines[i - 1]) : 0;
      c.beamRight = i + 1 < n ? std::min(lines[i], lines[i + 1]) : 0;
      c.beamRising = rise < 0;
    }
    // Line k runs between neighbouring stems that both carry it.
    for (int k = 0; k < most; ++k)
      for (size_t i = 0; i + 1 < n; ++i) {
        if (lines[i] <= k || lines[i + 1] <= k) continue;
        const int from = all[group[i]].stemBox.left, to = all[group[i + 1]].stemBox.right;
        for (int col = from; col < to; ++col) {
          const int top = up ? outer(col) + k * step : outer(col) - k * step - T;
          m_p.Fill(col, top, col + 1, top + T, nullptr);
        }
      }
  }

  // A quarter or eighth rest on the middle line, in its column.
  void DrawRest(const Event& e, int x) {
    m_p.Glyph(e.value >= kValueEighth ? kRestEighth : kRestQuarter, x, m_st.y[2], nullptr);
  }

  StemDir Direction(const Event& e) const {
    if (m_forced != StemDir::kNone) return m_forced;
    if (e.value <= kValueWhole) return StemDir::kNone;
    if (e.voice == 1) return StemDir::kDown;
    if (m_twoVoices) return StemDir::kUp;
    const int high = e.positions.front() - kMiddleLine, low = kMiddleLine - e.positions.back();
    return high > low ? StemDir::kDown : StemDir::kUp;
  }

  // The sounding key of a head: its own accidental, else one met before at its position in
  // the measure, else the key signature's.
  int Key(int position, Accidental accidental) {
    const int step = ClefBottomStep(m_clef.clef) + position - kBottomLine;
    int alteration;
    if (accidental != Accidental::kNone) {
      alteration = Alteration(accidental);
      m_altered[position] = alteration;
    } else if (auto it = m_altered.find(position); it != m_altered.end()) {
      alteration = it->second;
    } else {
      alteration = KeyAlteration(m_clef.key, step % 7);
    }
    return StepKey(step, alteration);
  }

 public:
  bool m_twoVoices = false;

 private:
  ChordTruth Chord(const Event& e, int measure, int x) {
    ChordTruth c;
    c.staff = m_staff;
    c.measure = measure;
    c.onset = e.onset;
    c.value = e.value;
    c.dots = e.dots;
    c.voice = e.voice;
    c.stem = Direction(e);
    const int headW = Sp(kHeadWidth), stemW = std::max(2, Sp(kStemThickness));
    const char32_t head = e.value <= kValueWhole  ? kNoteheadWhole
                          : e.value == kValueHalf ? kNoteheadHalf
                                                  : kNoteheadBlack;
    const bool up = c.stem != StemDir::kDown;

    // Which heads go to the other side: in a run of seconds every second head, counted from
    // the head at the stem's base.
    const int n = int(e.positions.size());
    std::vector<bool> other(size_t(n), false);
    for (int k = 1; k < n; ++k) {
      const int i = up ? n - 1 - k : k, prev = up ? i + 1 : i - 1;
      other[size_t(i)] = std::abs(e.positions[size_t(i)] - e.positions[size_t(prev)]) == 1 && !other[size_t(prev)];
    }
    // The stem: right of the heads when up, left when down.
    const int stemLeft = up ? x + headW - stemW : x, stemRight = stemLeft + stemW;
    for (int k = 0; k < n; ++k) {
      HeadTruth h;
      h.position = e.positions[size_t(k)];
      h.accidental = e.accidentals[size_t(k)];
      h.otherSide = other[size_t(k)];
      int hx = x;
      if (h.otherSide) hx = up ? stemLeft : stemRight - headW;
      if (c.stem == StemDir::kNone && h.otherSide) hx = x + headW;
      int box[4];
      EmptyBox(box);
      m_p.Glyph(head, hx, Y(h.position), box);
      h.box = {box[0], box[1], box[2], box[3]};
      c.heads.push_back(h);
    }
    int headsLeft = 1 << 30, headsRight = -(1 << 30);
    for (const HeadTruth& h : c.heads) {
      headsLeft = std::min(headsLeft, h.box.left);
      headsRight = std::max(headsRight, h.box.right);
    }

    // Accidentals, highest first, each in the first column free of another within reach.
    std::vector<std::vector<int>> columns;  // head indices
    for (int k = 0; k < n; ++k) {
      if (c.heads[size_t(k)].accidental == Accidental::kNone) continue;
      size_t col = 0;
      for (; col < columns.size(); ++col) {
        bool free = true;
        for (int j : columns[col])
          free &= std::abs(c.heads[size_t(j)].position - c.heads[size_t(k)].position) >= kAccidentalClearance;
        if (free) break;
      }
      if (col == columns.size()) columns.emplace_back();
      columns[col].push_back(k);
    }
    int columnRight = headsLeft - Sp(kAccidentalGap);
    for (const auto& column : columns) {
      int widest = 0;
      for (int k : column) {
        HeadTruth& h = c.heads[size_t(k)];
        const int w = m_p.Glyph(AccidentalGlyph(h.accidental), -10000, -10000, nullptr);
        int box[4];
        EmptyBox(box);
        m_p.Glyph(AccidentalGlyph(h.accidental), columnRight - w, Y(h.position), box);
        h.accidentalBox = {box[0], box[1], box[2], box[3]};
        widest = std::max(widest, w);
      }
      columnRight -= widest + Sp(kAccidentalColumnGap);
    }
    for (HeadTruth& h : c.heads) h.key = Key(h.position, h.accidental);

    // Ledger lines below and above the staff, as wide as the heads beyond them.
    const int th = m_st.thickness;
    auto ledgers = [&](int from, int to, int dir) {
      for (int l = from; dir < 0 ? l >= to : l <= to; l += 2 * dir) {
        int lo = 1 << 30, hi = -(1 << 30);
        for (const HeadTruth& h : c.heads)
          if (dir < 0 ? h.position <= l + 1 : h.position >= l - 1) {
            lo = std::min(lo, h.box.left);
            hi = std::max(hi, h.box.right);
          }
        if (lo < hi)
          m_p.Fill(lo - Sp(kLedgerExtension), Y(l) - th / 2, hi + Sp(kLedgerExtension), Y(l) - th / 2 + th, nullptr);
      }
    };
    ledgers(kBottomLine - 2, c.heads.back().position, -1);
    ledgers(kTopLine + 2, c.heads.front().position, 1);

    // The stem, reaching the middle line from heads beyond the staff; flags at its free end.
    const int flags = Flags(e.value);
    if (e.group >= 0) {
      // The stem waits for its group's beam: a row at the head it starts from.
      const int from = up ? Y(e.positions.back()) - Sp(kStemAttach) : Y(e.positions.front()) + Sp(kStemAttach);
      c.stemBox = {stemLeft, from, stemRight, from};
    } else if (c.stem != StemDir::kNone) {
      const int extra = std::max(0, flags - 2) * Sp(kExtraFlagLength);
      int top, bottom;
      if (up) {
        bottom = Y(e.positions.back()) - Sp(kStemAttach);
        top = std::min(Y(e.positions.front()) - Sp(kStemLength) - extra, m_st.y[2]);
      } else {
        top = Y(e.positions.front()) + Sp(kStemAttach);
        bottom = std::max(Y(e.positions.back()) + Sp(kStemLength) + extra, m_st.y[2]);
      }
      int box[4];
      EmptyBox(box);
      m_p.Fill(stemLeft, top, stemRight, bottom, box);
      if (flags > 0) {
        int fbox[4];
        EmptyBox(fbox);
        m_p.Glyph(up ? kFlagUp[flags - 1] : kFlagDown[flags - 1], stemLeft, up ? top : bottom, fbox);
        // The shortest flags reach beyond their origin: the stem runs through all of them.
        if (up && fbox[1] < top) m_p.Fill(stemLeft, fbox[1], stemRight, top, box);
        if (!up && fbox[3] > bottom) m_p.Fill(stemLeft, bottom, stemRight, fbox[3], box);
      }
      c.stemBox = {box[0], box[1], box[2], box[3]};
    }

    // Dots in the spaces of their heads (a head on a line dots the space above; the lower
    // voice the space below), one space lower when taken.
    if (e.dots > 0) {
      std::set<int> used;
      const int dotX = headsRight + Sp(kDotGap) + (up && flags > 0 ? Sp(kHeadWidth) : 0);
      for (const HeadTruth& h : c.heads) {
        int d = (h.position - kBottomLine) % 2 != 0 ? h.position : h.position + (e.voice == 1 ? -1 : 1);
        while (used.count(d)) d -= 2;
        used.insert(d);
        for (int k = 0; k < e.dots; ++k) m_p.Glyph(kAugmentationDot, dotX + k * Sp(kDotStep), Y(d), nullptr);
      }
    }

    // Marks: articulations at the head end, fermata and bowing above the staff.
    c.marks = Place(e.marks, c.stem);
    DrawMarks(c);
    return c;
  }

  // The marks of a chord with the articulations moved to the head's side of the stem.
  static unsigned Place(unsigned marks, StemDir stem) {
    if (stem != StemDir::kDown) {
      unsigned out = marks & (kMarkFermataAbove | kMarkFermataBelow | kMarkDownBow | kMarkUpBow);
      if (marks & kMarkStaccatoAbove) out |= kMarkStaccatoBelow;
      if (marks & kMarkAccentAbove) out |= kMarkAccentBelow;
      if (marks & kMarkTenutoAbove) out |= kMarkTenutoBelow;
      if (marks & kMarkSoftAccentAbove) out |= kMarkSoftAccentBelow;
      return out;
    }
    return marks;
  }

  void DrawMarks(const ChordTruth& c) {
    if (!c.marks) return;
    int top = 1 << 30, bottom = -(1 << 30);
    for (const HeadTruth& h : c.heads) {
      top = std::min(top, h.box.top);
      bottom = std::max(bottom, h.box.bottom);
    }
    // Marks stand outside the staff, centred on the head at their end.
    const HeadTruth& high = c.heads.front();
    const HeadTruth& low = c.heads.back();
    int above = std::min(top, m_st.y[0] - m_st.thickness) - Sp(kMarkGap);
    int below = std::max(bottom, m_st.y[4] + m_st.thickness) + Sp(kMarkGap);
    if (c.stem == StemDir::kUp) above = std::min(above, c.stemBox.top - Sp(kMarkGap));
    if (c.stem == StemDir::kDown) below = std::max(below, c.stemBox.bottom + Sp(kMarkGap));
    struct Kind {
      unsigned bit;
      char32_t glyph;
      bool isAbove;
    };
    // Nearest the head first; a glyph of 0 is the soft accent's wedge.
    static const Kind kinds[] = {
        {kMarkStaccatoAbove, kStaccatoAbove, true},
        {kMarkStaccatoBelow, kStaccatoAbove + 1, false},
        {kMarkTenutoAbove, kTenutoAbove, true},
        {kMarkTenutoBelow, kTenutoAbove + 1, false},
        {kMarkAccentAbove, kAccentAbove, true},
        {kMarkAccentBelow, kAccentAbove + 1, false},
        {kMarkSoftAccentAbove, 0, true},
        {kMarkSoftAccentBelow, 0, false},
        {kMarkFermataAbove, kFermataAbove, true},
        {kMarkFermataBelow, kFermataAbove + 1, false},
        {kMarkDownBow, kDownBow, true},
        {kMarkUpBow, kUpBow, true},
    };
    for (const Kind& k : kinds) {
      if (!(c.marks & k.bit)) continue;
      const HeadTruth& h = k.isAbove ? high : low;
      const int cx = (h.box.left + h.box.right) / 2;
      int box[4];
      EmptyBox(box);
      if (k.glyph == 0) {
        Wedge(cx, k.isAbove ? above : below, k.isAbove, box);
      } else {
        const int w = m_p.Glyph(k.glyph, -10000, -10000, nullptr);
        // "Above" glyphs rise from their origin, "below" glyphs hang from it.
        m_p.Glyph(k.glyph, cx - w / 2, k.isAbove ? above : below, box);
      }
      if (box[2] <= box[0]) continue;
      if (k.isAbove)
        above = box[1] - Sp(kMarkStackGap);
      else
        below = box[3] + Sp(kMarkStackGap);
    }
  }

  // A wedge centred on x: above the chord its tip is at the top and its legs end on row y;
  // below, its legs start on row y and its tip is at the bottom.
  void Wedge(int x, int y, bool above, int box[4]) {
    const int height = Sp(kSoftAccentHeight), half = Sp(kSoftAccentWidth) / 2;
    const int stroke = std::max(2, Sp(kSoftAccentStroke));
    for (int k = 0; k < height; ++k) {
      const int spread = half * k / height;  // from the tip to this row
      const int row = above ? y - height + k : y + height - 1 - k;
      m_p.Fill(x - spread - stroke / 2, row, x - spread + (stroke + 1) / 2, row + 1, box);
      m_p.Fill(x + spread - stroke / 2, row, x + spread + (stroke + 1) / 2, row + 1, box);
    }
  }

  Painter& m_p;
  const StaffTruth& m_st;
  int m_sp;
  int m_staff;
  int m_staffInSystem;
  NoteStaffTruth m_clef;
  std::map<int, int> m_altered;       // position -> alteration, for the rest of the measure
  StemDir m_forced = StemDir::kNone;  // the direction of the beamed group being drawn
};

}  // namespace

int ValueTicks(int value, int dots) {
  const int base = kTruthTicksPerWhole >> std::clamp(value - kValueWhole, 0, 8);
  int ticks = base;
  for (int d = 1; d <= dots; ++d) ticks += base >> d;
  return ticks;
}

namespace {
struct MarkName {
  unsigned bit;
  const char* name;
};
constexpr MarkName kMarkNames[] = {
    {kMarkStaccatoAbove, "staccato-above"},
    {kMarkStaccatoBelow, "staccato-below"},
    {kMarkAccentAbove, "accent-above"},
    {kMarkAccentBelow, "accent-below"},
    {kMarkTenutoAbove, "tenuto-above"},
    {kMarkTenutoBelow, "tenuto-below"},
    {kMarkSoftAccentAbove, "soft-accent-above"},
    {kMarkSoftAccentBelow, "soft-accent-below"},
    {kMarkFermataAbove, "fermata-above"},
    {kMarkFermataBelow, "fermata-below"},
    {kMarkDownBow, "down-bow"},
    {kMarkUpBow, "up-bow"},
};
}  // namespace

std::string MarksName(unsigned marks) {
  std::string out;
  for (const MarkName& m : kMarkNames)
    if (marks & m.bit) out += (out.empty() ? "" : ",") + std::string(m.name);
  return out.empty() ? "-" : out;
}

bool ParseMarks(const std::string& text, unsigned* marks) {
  *marks = 0;
  if (text == "-") return true;
  std::istringstream in(text);
  std::string name;
  while (std::getline(in, name, ',')) {
    bool known = false;
    for (const MarkName& m : kMarkNames)
      if (name == m.name) {
        *marks |= m.bit;
        known = true;
      }
    if (!known) return false;
  }
  return true;
}

const std::vector<std::string>& NotePageKinds() {
  static const std::vector<std::string> kinds = {"values",      "ledgers", "chords", "voices",
                                                 "accidentals", "marks",   "piano",  "beams"};
  return kinds;
}

NotePage MakeNotePage(const NoteRecipe& r) {
  const auto& kinds = NotePageKinds();
  if (std::find(kinds.begin(), kinds.end(), r.kind) == kinds.end())
    throw std::invalid_argument("unknown kind of note page: " + r.kind);
  const bool piano = r.kind == "piano";
  const int sp = r.spacing ? r.spacing : r.dpi / 15;
  static const int pianoKeys[] = {0, 1, -2, 2, -1, 3};
  static const int accidentalKeys[] = {0, 2, -3, 4, -1, 1, -4, 3};
  std::vector<int> systemKeys;
  for (int s = 0; s < r.systems; ++s)
    systemKeys.push_back(piano ? pianoKeys[s % 6] : r.kind == "accidentals" ? accidentalKeys[s % 8] : 0);

  PageRecipe pr;
  pr.dpi = r.dpi;
  pr.spacing = r.spacing;
  pr.seed = r.seed;
  for (int s = 0; s < r.systems; ++s) {
    SystemRecipe sys;
    sys.staves = piano ? 2 : 1;
    sys.joiner = piano ? Joiner::kBrace : Joiner::kNone;
    sys.measures = r.measures;
    sys.lead = sp * (kStartLead + kStartKeyStep * std::abs(systemKeys[size_t(s)])) / 1000;
    pr.systems.push_back(sys);
  }
  NotePage out;
  try {
    out.page = MakePage(pr);
  } catch (const std::invalid_argument& e) {
    throw std::runtime_error(e.what());
  }
  const MusicFont font(r.fontFile.empty() ? DefaultMusicFontFile() : r.fontFile, sp);
  Painter p(out.page.image.get(), font);
  Composer composer(r.kind, r.seed, r.wholes, r.ties);
  const PageTruth& truth = out.page.truth;

  for (size_t s = 0; s < truth.systems.size(); ++s) {
    const auto [first, count] = truth.systems[s];
    // The barlines of the system, from the left (a joining bar at the start excluded).
    std::vector<int> barLeft, barRight;
    for (const BarTruth& b : truth.bars)
      if (b.firstStaff == first && b.kind != BarKind::kStart) {
        barLeft.push_back(b.left);
        barRight.push_back(b.right);
      }
    std::sort(barLeft.begin(), barLeft.end());
    std::sort(barRight.begin(), barRight.end());
    barLeft.erase(std::unique(barLeft.begin(), barLeft.end()), barLeft.end());
    barRight.erase(std::unique(barRight.begin(), barRight.end()), barRight.end());
    // The grand staff's second measure beams across its two staves, in columns both share.
    const bool crossing = r.crossBeams && count == 2 && r.measures >= 2;
    std::pair<std::vector<Event>, std::vector<Event>> cross;
    std::set<int> crossOnsets;
    std::map<int, int> crossGroups;
    if (crossing) {
      cross = composer.CrossMeasure();
      for (const auto* staff : {&cross.first, &cross.second})
        for (const Event& e : *staff) crossOnsets.insert(e.onset);
    }
    for (int k = 0; k < count; ++k) {
      const int staff = first + k;
      const StaffTruth& st = truth.staves[size_t(staff)];
      NoteStaffTruth clef;
      clef.clef =
          piano ? (k == 0 ? ClefKind::kTreble : ClefKind::kBass) : (s % 2 == 0 ? ClefKind::kTreble : ClefKind::kBass);
      // A chord tied across a system break keeps its clef, so that it sounds the same.
      if (r.ties && !piano) clef.clef = ClefKind::kTreble;
      clef.key = systemKeys[s];
      out.staves.push_back(clef);
      SignStaffRecipe start;
      start.clef = clef.clef;
      start.key = clef.key;
      start.time = s == 0 ? TimeSig{4, 4} : TimeSig{-1, 4};
      SignStaffTruth drawn;
      const int startRight = DrawStaffStart(p, st, sp, start, &drawn);
      MeasureDrawer drawer(p, st, sp, staff, k, clef);
      drawer.m_twoVoices = r.kind == "voices";
      for (int m = 0; m < r.measures; ++m) {
        const int left = m == 0 ? startRight : barRight[size_t(m - 1)];
        const int right = m < int(barLeft.size()) ? barLeft[size_t(m)] : st.right;
        if (crossing && m == kCrossMeasure)
          drawer.Draw(k == 0 ? cross.first : cross.second, m, left, right, &out.chords, &crossOnsets, &crossGroups);
        else
          drawer.Draw(composer.Measure(k), m, left, right, &out.chords);
      }
    }
    if (crossing) {
      MeasureDrawer lower(p, truth.staves[size_t(first + 1)], sp, first + 1, 1, out.staves.back());
      for (const auto& [g, pageGroup] : crossGroups) {
        int contour = 0;
        for (const auto* staff : {&cross.first, &cross.second})
          for (const Event& e : *staff)
            if (e.cross && e.group == g) contour = e.contour;
        lower.DrawCrossBeams(out.chords, pageGroup, contour, truth.staves[size_t(first)]);
      }
    }
  }

  if (r.arpeggios) out.arpeggios = DrawArpeggios(p, sp, truth, out.chords);
  if (r.ties || r.slurs) out.arcs = DrawArcs(p, sp, truth, out.chords, r.ties, r.slurs, r.seed);
  if (r.hairpins) out.hairpins = DrawHairpins(p, sp, truth, out.chords, r.seed);
  if (r.triplets || r.implied) out.tuplets = DrawTuplets(p, sp, truth, out.chords, !r.implied);
  if (r.endings) out.endings = DrawEndings(p, sp, truth, out.chords, r.seed);
  if (r.diagrams > 0) out.diagrams = DrawDiagrams(p, sp, truth, out.chords, r.diagrams, r.seed);

  DegradePrint(out.page.image.get(), r);
  return out;
}

std::string StaffClefName(const NoteStaffTruth& staff) {
  return std::string(ClefName(staff.clef)) + (staff.octave < 0 ? "_8" : "");  // the 8 below the clef
}

std::string NoteTruthText(const NotePage& page) {
  std::ostringstream o;
  o << TruthText(page.page.truth);
  for (size_t i = 0; i < page.staves.size(); ++i)
    o << "clef " << i << ' ' << StaffClefName(page.staves[i]) << ' ' << page.staves[i].key << '\n';
  static const char* stems[] = {"none", "up", "down"};
  for (const ChordTruth& c : page.chords) {
    o << "chord " << c.staff << ' ' << c.measure << ' ' << c.onset << ' ' << c.value << ' ' << c.dots << ' ' << c.voice
      << ' ' << stems[int(c.stem)] << ' ' << MarksName(c.marks) << ' ' << c.stemBox.left << ' ' << c.stemBox.top << ' '
      << c.stemBox.right << ' ' << c.stemBox.bottom << '\n';
    for (const HeadTruth& h : c.heads)
      o << "head " << h.position << ' ' << AccidentalName(h.accidental) << ' ' << h.key << ' ' << int(h.otherSide)
        << ' ' << h.box.left << ' ' << h.box.top << ' ' << h.box.right << ' ' << h.box.bottom << '\n';
    if (c.beam >= 0)
      o << "beam " << c.beam << ' ' << c.beamLeft << ' ' << c.beamRight << ' '
        << (c.beamRising ? "rising" : "level-or-falling") << '\n';
  }
  o << ArpeggioTruthText(page.arpeggios);
  o << ArcTruthText(page.arcs);
  o << HairpinTruthText(page.hairpins);
  o << TupletTruthText(page.tuplets);
  o << EndingTruthText(page.endings);
  o << DiagramTruthText(page.diagrams);
  return o.str();
}

bool ParseNoteTruth(const std::string& text, std::vector<NoteStaffTruth>* staves, std::vector<ChordTruth>* chords) {
  staves->clear();
  chords->clear();
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream l(line);
    std::string key;
    if (!(l >> key)) continue;
    if (key == "clef") {
      int staff = -1, k = 0;
      std::string name;
      if (!(l >> staff >> name >> k) || staff < 0 || staff > 1000 || k < -7 || k > 7) return false;
      NoteStaffTruth truth{ClefKind::kTreble, k, 0};
      bool known = false;
      for (int c = 0; c < kClefKinds; ++c)
        for (const int octave : {0, -1}) {
          const NoteStaffTruth candidate{ClefKind(c), k, octave};
          if (name == StaffClefName(candidate)) {
            truth = candidate;
            known = true;
          }
        }
      if (!known) return false;
      if (int(staves->size()) <= staff) staves->resize(size_t(staff) + 1);
      (*staves)[size_t(staff)] = truth;
    } else if (key == "chord") {
      ChordTruth c;
      std::string stem, marks;
      if (!(l >> c.staff >> c.measure >> c.onset >> c.value >> c.dots >> c.voice >> stem >> marks >> c.stemBox.left >>
            c.stemBox.top >> c.stemBox.right >> c.stemBox.bottom))
        return false;
      if (c.staff < 0 || c.measure < 0 || c.onset < 0 || c.value < 1 || c.value > 9 || c.dots < 0 || c.dots > 3)
        return false;
      if (stem == "none")
        c.stem = StemDir::kNone;
      else if (stem == "up")
        c.stem = StemDir::kUp;
      else if (stem == "down")
        c.stem = StemDir::kDown;
      else
        return false;
      if (!ParseMarks(marks, &c.marks)) return false;
      chords->push_back(c);
    } else if (key == "beam") {
      if (chords->empty()) return false;
      ChordTruth& c = chords->back();
      std::string slope;
      if (!(l >> c.beam >> c.beamLeft >> c.beamRight >> slope) || c.beam < 0 || c.beamLeft < 0 || c.beamLeft > 4 ||
          c.beamRight < 0 || c.beamRight > 4 || (slope != "rising" && slope != "level-or-falling"))
        return false;
      c.beamRising = slope == "rising";
    } else if (key == "head") {
      if (chords->empty()) return false;
      HeadTruth h;
      std::string acc;
      int side = 0;
      if (!(l >> h.position >> acc >> h.key >> side >> h.box.left >> h.box.top >> h.box.right >> h.box.bottom))
        return false;
      int a = -1;
      for (int k = 0; k <= int(Accidental::kDoubleFlat); ++k)
        if (acc == AccidentalName(Accidental(k))) a = k;
      if (a < 0 || h.position < 0 || h.position > 255 || h.key < 0 || h.key > 127) return false;
      h.accidental = Accidental(a);
      h.otherSide = side != 0;
      chords->back().heads.push_back(h);
    }
  }
  for (const ChordTruth& c : *chords)
    if (c.heads.empty()) return false;
  return true;
}

NoteRecipe ParseNoteRecipe(const std::string& description) {
  NoteRecipe r;
  for (const auto& [key, value] : RecipeItems(description)) {
    if (key == "kind") {
      r.kind = value;
      continue;
    }
    const long v = RecipeNumber(key, value);
    if (ReadPrintKey(r, key, v)) continue;
    if (key == "systems")
      r.systems = int(v);
    else if (key == "measures")
      r.measures = int(v);
    else if (key == "arpeggios")
      r.arpeggios = v != 0;
    else if (key == "crossbeams")
      r.crossBeams = v != 0;
    else if (key == "wholes")
      r.wholes = v != 0;
    else if (key == "ties")
      r.ties = v != 0;
    else if (key == "slurs")
      r.slurs = v != 0;
    else if (key == "hairpins")
      r.hairpins = v != 0;
    else if (key == "triplets")
      r.triplets = v != 0;
    else if (key == "implied")
      r.implied = v != 0;
    else if (key == "endings")
      r.endings = v != 0;
    else if (key == "diagrams")
      r.diagrams = int(v);
    else
      throw std::invalid_argument("unknown key: " + key);
  }
  const auto& kinds = NotePageKinds();
  if (std::find(kinds.begin(), kinds.end(), r.kind) == kinds.end())
    throw std::invalid_argument("unknown kind: " + r.kind);
  if (r.crossBeams && (r.kind != "piano" || r.measures < 2))
    throw std::invalid_argument("beams across staves need a piano page of two measures or more");
  if (r.wholes && r.kind != "voices") throw std::invalid_argument("whole notes under a voice need a page of voices");
  if (r.diagrams != 0 && (r.diagrams < 4 || r.diagrams > 6))
    throw std::invalid_argument("diagrams need 4, 5 or 6 strings");
  if (!PrintInRange(r) || r.systems < 1 || r.systems > 12 || r.measures < 1 || r.measures > 8)
    throw std::invalid_argument("recipe out of range");
  return r;
}

}  // namespace vuvoze::pagegen
