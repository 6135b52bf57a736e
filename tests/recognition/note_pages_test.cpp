// The generated note pages and their truth: what each kind of page holds, that the heads are
// drawn where the truth puts them, that the sounding keys follow clef, key signature and
// accidentals, and that the truth text reads back.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "pagegen/note_page.h"

namespace vuvoze {
namespace {

using pagegen::ChordTruth;
using pagegen::HeadTruth;
using pagegen::NotePage;

// One small page of each kind, drawn once.
const NotePage& PageOf(const std::string& kind) {
  static std::map<std::string, NotePage> pages;
  auto it = pages.find(kind);
  if (it == pages.end())
    it = pages.emplace(kind, pagegen::MakeNotePage(pagegen::ParseNoteRecipe("systems=3 seed=5 kind=" + kind))).first;
  return it->second;
}

int CentreY(const pagegen::SignBox& b) { return (b.top + b.bottom) / 2; }

TEST(NotePages, EveryVoiceOfEveryMeasureFillsFourQuartersWithoutGaps) {
  for (const std::string& kind : pagegen::NotePageKinds()) {
    SCOPED_TRACE(kind);
    const NotePage& page = PageOf(kind);
    std::map<std::tuple<int, int, int>, int> end;  // staff, measure, voice -> ticks so far
    for (const ChordTruth& c : page.chords) {
      int& at = end[{c.staff, c.measure, c.voice}];
      EXPECT_EQ(c.onset, at) << "staff " << c.staff << " measure " << c.measure;
      at = c.onset + pagegen::ValueTicks(c.value, c.dots);
    }
    EXPECT_EQ(end.size(), page.page.truth.staves.size() * 4 * (kind == "voices" ? 2 : 1));
    for (const auto& [where, ticks] : end) EXPECT_EQ(ticks, pagegen::kTruthTicksPerWhole);
  }
}

TEST(NotePages, HeadsAndStemsStandWhereTheTruthPutsThem) {
  for (const std::string& kind : pagegen::NotePageKinds()) {
    SCOPED_TRACE(kind);
    const NotePage& page = PageOf(kind);
    for (const ChordTruth& c : page.chords) {
      const pagegen::StaffTruth& st = page.page.truth.staves[size_t(c.staff)];
      const int sp = (st.y[4] - st.y[0]) / 4;
      for (const HeadTruth& h : c.heads) {
        EXPECT_NEAR(CentreY(h.box), pagegen::CodeY(st, h.position), 2) << "position " << h.position;
        EXPECT_NEAR(h.box.bottom - h.box.top, sp, 3);
      }
      for (size_t i = 1; i < c.heads.size(); ++i) EXPECT_LT(c.heads[i].position, c.heads[i - 1].position);
      if (c.stem == pagegen::StemDir::kNone) {
        EXPECT_EQ(c.value, pagegen::kValueWhole);
        continue;
      }
      // The stem runs from the head at its base beyond the head at its end, on the right of
      // the heads when up and on their left when down.
      const HeadTruth& high = c.heads.front();
      const HeadTruth& low = c.heads.back();
      const HeadTruth* normal = nullptr;
      for (const HeadTruth& h : c.heads)
        if (!h.otherSide) normal = &h;
      ASSERT_NE(normal, nullptr);
      if (c.stem == pagegen::StemDir::kUp) {
        EXPECT_NEAR(c.stemBox.right, normal->box.right, 2);
        EXPECT_LT(c.stemBox.top, high.box.top - 2 * sp);
        EXPECT_NEAR(c.stemBox.bottom, CentreY(low.box), sp / 2);
      } else {
        EXPECT_NEAR(c.stemBox.left, normal->box.left, 2);
        EXPECT_GT(c.stemBox.bottom, low.box.bottom + 2 * sp);
        EXPECT_NEAR(c.stemBox.top, CentreY(high.box), sp / 2);
      }
      // A head on the other side of the stem is a second away from a neighbour.
      for (size_t i = 0; i < c.heads.size(); ++i) {
        if (!c.heads[i].otherSide) continue;
        const bool below = i + 1 < c.heads.size() && c.heads[i].position - c.heads[i + 1].position == 1;
        const bool above = i > 0 && c.heads[i - 1].position - c.heads[i].position == 1;
        EXPECT_TRUE(below || above) << "position " << c.heads[i].position;
      }
    }
  }
}

// What sets each kind apart, so that a page of the kind exercises it.
TEST(NotePages, EachKindHoldsWhatItIsFor) {
  struct Case {
    const char* kind;
    bool (*holds)(const NotePage&);
  };
  const Case cases[] = {
      {"values",
       [](const NotePage& p) {
         std::set<int> values, dots;
         for (const ChordTruth& c : p.chords) values.insert(c.value), dots.insert(c.dots);
         return values == std::set<int>{2, 3, 4, 5, 6, 7} && dots == std::set<int>{0, 1, 2};
       }},
      {"ledgers",
       [](const NotePage& p) {
         int below = 0, above = 0;
         for (const ChordTruth& c : p.chords)
           for (const HeadTruth& h : c.heads) below += h.position <= 0x7A, above += h.position >= 0x8E;
         return below > 0 && above > 0;
       }},
      {"chords",
       [](const NotePage& p) {
         int seconds = 0, big = 0;
         for (const ChordTruth& c : p.chords) {
           big += c.heads.size() >= 3;
           for (const HeadTruth& h : c.heads) seconds += h.otherSide;
         }
         return seconds > 0 && big > 0;
       }},
      {"voices",
       [](const NotePage& p) {
         for (const ChordTruth& c : p.chords)
           if ((c.voice == 0) != (c.stem == pagegen::StemDir::kUp)) return false;
         return std::any_of(p.chords.begin(), p.chords.end(), [](const ChordTruth& c) { return c.voice == 1; });
       }},
      {"accidentals",
       [](const NotePage& p) {
         std::set<pagegen::Accidental> seen;
         for (const ChordTruth& c : p.chords)
           for (const HeadTruth& h : c.heads) seen.insert(h.accidental);
         const bool keys = std::any_of(p.staves.begin(), p.staves.end(), [](auto& s) { return s.key > 0; }) &&
                           std::any_of(p.staves.begin(), p.staves.end(), [](auto& s) { return s.key < 0; });
         return seen.size() == 6 && keys;
       }},
      {"marks",
       [](const NotePage& p) {
         unsigned marks = 0;
         for (const ChordTruth& c : p.chords) marks |= c.marks;
         return (marks & pagegen::kMarkStaccatoBelow) && (marks & pagegen::kMarkStaccatoAbove) &&
                (marks & pagegen::kMarkAccentBelow) && (marks & pagegen::kMarkTenutoAbove) &&
                (marks & pagegen::kMarkSoftAccentBelow) && (marks & pagegen::kMarkFermataAbove) &&
                (marks & (pagegen::kMarkDownBow | pagegen::kMarkUpBow));
       }},
      {"piano",
       [](const NotePage& p) {
         return p.page.truth.systems.size() == 3 && p.page.truth.systems[0].second == 2 &&
                p.staves[1].clef == pagegen::ClefKind::kBass && p.staves[0].clef == pagegen::ClefKind::kTreble;
       }},
  };
  for (const Case& c : cases) EXPECT_TRUE(c.holds(PageOf(c.kind))) << c.kind;
}

TEST(NotePages, KeysFollowTheClefTheKeySignatureAndTheAccidentalsOfTheMeasure) {
  // The natural keys of the bottom lines of the clefs, then steps C D E F G A B.
  auto natural = [](pagegen::ClefKind clef, int position) {
    const int bottom = clef == pagegen::ClefKind::kTreble ? 37 : 25;  // E4, G2 as diatonic steps from C-1
    const int step = bottom + position - 0x80;
    static const int semitones[7] = {0, 2, 4, 5, 7, 9, 11};
    return 12 * (step / 7) + semitones[step % 7];
  };
  EXPECT_EQ(natural(pagegen::ClefKind::kTreble, 0x80), 64);
  EXPECT_EQ(natural(pagegen::ClefKind::kBass, 0x88), 57);
  for (const char* kind : {"accidentals", "piano", "values"}) {
    SCOPED_TRACE(kind);
    const NotePage& page = PageOf(kind);
    std::map<std::tuple<int, int, int>, int> inForce;  // staff, measure, position -> alteration
    int carried = 0, fromKey = 0;
    for (const ChordTruth& c : page.chords)
      for (const HeadTruth& h : c.heads) {
        const pagegen::NoteStaffTruth& s = page.staves[size_t(c.staff)];
        const int alteration = h.key - natural(s.clef, h.position);
        static const int of[] = {0, 1, -1, 0, 2, -2};
        const auto at = std::make_tuple(c.staff, c.measure, h.position);
        if (h.accidental != pagegen::Accidental::kNone) {
          EXPECT_EQ(alteration, of[int(h.accidental)]);
          inForce[at] = alteration;
        } else if (inForce.count(at)) {
          EXPECT_EQ(alteration, inForce[at]);
          ++carried;
        } else {
          // The key signature: sharps raise F C G D A E B in turn, flats lower B E A D G C F.
          const int letter = ((s.clef == pagegen::ClefKind::kTreble ? 37 : 25) + h.position - 0x80) % 7;
          static const int sharps[7] = {3, 0, 4, 1, 5, 2, 6}, flats[7] = {6, 2, 5, 1, 4, 0, 3};
          int expected = 0;
          for (int i = 0; i < std::abs(s.key); ++i)
            if ((s.key > 0 ? sharps : flats)[i] == letter) expected = s.key > 0 ? 1 : -1;
          EXPECT_EQ(alteration, expected);
          fromKey += expected != 0;
        }
      }
    if (std::string(kind) == "accidentals") {
      EXPECT_GT(carried, 0);
      EXPECT_GT(fromKey, 0);
    }
  }
}

TEST(NotePages, TruthTextReadsBackAndMalformedLinesAreRefused) {
  const NotePage& page = PageOf("chords");
  std::vector<pagegen::NoteStaffTruth> staves;
  std::vector<ChordTruth> chords;
  ASSERT_TRUE(pagegen::ParseNoteTruth(pagegen::NoteTruthText(page), &staves, &chords));
  ASSERT_EQ(chords.size(), page.chords.size());
  ASSERT_EQ(staves.size(), page.staves.size());
  for (size_t i = 0; i < chords.size(); ++i) {
    const ChordTruth &a = chords[i], &b = page.chords[i];
    EXPECT_EQ(std::tie(a.staff, a.measure, a.onset, a.value, a.dots, a.voice, a.stem, a.marks),
              std::tie(b.staff, b.measure, b.onset, b.value, b.dots, b.voice, b.stem, b.marks));
    ASSERT_EQ(a.heads.size(), b.heads.size());
    for (size_t k = 0; k < a.heads.size(); ++k) {
      EXPECT_EQ(a.heads[k].position, b.heads[k].position);
      EXPECT_EQ(a.heads[k].key, b.heads[k].key);
      EXPECT_EQ(a.heads[k].otherSide, b.heads[k].otherSide);
      EXPECT_EQ(a.heads[k].box.left, b.heads[k].box.left);
    }
  }
  // The page truth reads through the notes' lines.
  pagegen::PageTruth pageTruth;
  ASSERT_TRUE(pagegen::ParseTruth(pagegen::NoteTruthText(page), &pageTruth));
  EXPECT_EQ(pageTruth.staves.size(), page.page.truth.staves.size());
  EXPECT_EQ(pageTruth.bars.size(), page.page.truth.bars.size());
  const std::string chord = "chord 0 0 0 4 0 0 up staccato-below 1 2 3 4\n";
  const std::string head = "head 130 sharp 66 0 1 2 3 4\n";
  ASSERT_TRUE(pagegen::ParseNoteTruth("clef 0 treble 2\n" + chord + head, &staves, &chords));
  EXPECT_EQ(chords[0].marks, pagegen::kMarkStaccatoBelow);
  EXPECT_EQ(chords[0].heads[0].accidental, pagegen::Accidental::kSharp);
  // A treble clef with an 8 below (a tenor's) reads back with its octave and writes as it came.
  ASSERT_TRUE(pagegen::ParseNoteTruth("clef 0 treble 0\nclef 1 treble_8 -1\n" + chord + head, &staves, &chords));
  ASSERT_EQ(staves.size(), 2u);
  EXPECT_EQ(staves[0].octave, 0);
  EXPECT_EQ(std::tie(staves[1].clef, staves[1].key, staves[1].octave),
            std::make_tuple(pagegen::ClefKind::kTreble, -1, -1));
  EXPECT_EQ(pagegen::StaffClefName(staves[1]), "treble_8");
  const std::string malformed[] = {
      head + chord + head,                              // a head before its chord
      chord,                                            // a chord without heads
      "chord 0 0 0 4 0 0 sideways - 1 2 3 4\n" + head,  // an unknown stem
      "chord 0 0 0 4 0 0 up wobble 1 2 3 4\n" + head,   // an unknown mark
      chord + "head 130 sharp 300 0 1 2 3 4\n",         // a key beyond MIDI
      chord + "head 130 sharpish 66 0 1 2 3 4\n",       // an unknown accidental
      "clef 0 treble 9\n",                              // a key of nine sharps
      "clef 0 baritone 0\n",                            // an unknown clef
      "clef 0 bass_8_8 0\n",                            // an unknown octave mark
      "chord 0 0 0 4 0 0 up -\n" + head,                // a short chord line
  };
  for (const std::string& text : malformed) EXPECT_FALSE(pagegen::ParseNoteTruth(text, &staves, &chords)) << text;
}

// A group beamed across a grand staff: its stems come from both staves, those of the lower
// staff rising and those of the upper hanging into the gap, all ending on the beam between the
// staves; its lines leave each stem toward the neighbours that carry them.
TEST(NotePages, GroupsBeamedAcrossAGrandStaffMeetBetweenItsStaves) {
  const NotePage page = pagegen::MakeNotePage(pagegen::ParseNoteRecipe("kind=piano systems=4 seed=3 crossbeams=1"));
  std::map<int, std::vector<const ChordTruth*>> groups;
  for (const ChordTruth& c : page.chords)
    if (c.beam >= 0) groups[c.beam].push_back(&c);
  int crossing = 0;
  for (auto& [id, group] : groups) {
    std::set<int> staves;
    for (const ChordTruth* c : group) staves.insert(c->staff);
    if (staves.size() < 2) continue;
    ++crossing;
    SCOPED_TRACE("group " + std::to_string(id));
    ASSERT_EQ(staves.size(), 2u);
    const int upper = *staves.begin();
    EXPECT_EQ(upper % 2, 0) << "the upper staff of a grand staff";
    const pagegen::StaffTruth& a = page.page.truth.staves[size_t(upper)];
    const pagegen::StaffTruth& b = page.page.truth.staves[size_t(upper + 1)];
    std::sort(group.begin(), group.end(),
              [](const ChordTruth* x, const ChordTruth* y) { return x->stemBox.left < y->stemBox.left; });
    for (size_t i = 0; i < group.size(); ++i) {
      const ChordTruth& c = *group[i];
      EXPECT_EQ(c.stem, c.staff == upper ? pagegen::StemDir::kDown : pagegen::StemDir::kUp);
      // The stem's free end lies in the gap, between the staves.
      const int end = c.stem == pagegen::StemDir::kUp ? c.stemBox.top : c.stemBox.bottom;
      EXPECT_GT(end, a.y[4]);
      EXPECT_LT(end, b.y[0]);
      EXPECT_EQ(c.beamLeft > 0, i > 0);
      EXPECT_EQ(c.beamRight > 0, i + 1 < group.size());
      EXPECT_EQ(c.beamRising, group.front()->beamRising) << "one slope for the group";
    }
  }
  EXPECT_EQ(crossing, 4) << "one group across each grand staff";
}

TEST(NotePages, RecipesAreCheckedAndTheMusicMustFit) {
  EXPECT_THROW(pagegen::ParseNoteRecipe("kind=lute"), std::invalid_argument);
  EXPECT_THROW(pagegen::ParseNoteRecipe("systems=0"), std::invalid_argument);
  EXPECT_THROW(pagegen::ParseNoteRecipe("measures=x"), std::invalid_argument);
  EXPECT_THROW(pagegen::ParseNoteRecipe("colour=3"), std::invalid_argument);
  EXPECT_EQ(pagegen::ParseNoteRecipe("kind=marks measures=3 seed=9").measures, 3);
  // Beams across staves need grand staves and a second measure to stand in.
  EXPECT_THROW(pagegen::ParseNoteRecipe("kind=beams crossbeams=1"), std::invalid_argument);
  EXPECT_THROW(pagegen::ParseNoteRecipe("kind=piano crossbeams=1 measures=1"), std::invalid_argument);
  // Eight measures of sixteenths do not fit a line at 150 dpi.
  EXPECT_THROW(pagegen::MakeNotePage(pagegen::ParseNoteRecipe("kind=values dpi=150 measures=8 systems=4")),
               std::runtime_error);
}

}  // namespace
}  // namespace vuvoze
