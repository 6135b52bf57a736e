// Note accuracy of recognition, end to end: a page image recognised into a VEZ score through
// the command-line front end, the score opened as the program opens it, its notes scored
// against the page's truth. Held at the level reached on generated pages of every kind and on
// the engraved pages; and on generated pages, the fields of every chord recognition wrote
// compared with the truth.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "images/image_files.h"
#include "notescore/note_score.h"
#include "pagegen/glyph_painter.h"
#include "pagegen/print_recipe.h"
#include "recognition/driver/recog_options.h"
#include "recognize_tool.h"

namespace vuvoze {
namespace {

using notescore::ScoredChord;

// A page recognised into a score, with its truth.
struct RecognisedPage {
  std::vector<pagegen::NoteStaffTruth> staves;
  std::vector<pagegen::ChordTruth> chords;
  std::string vez;
  std::string log;  // what the front end said when it failed
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Each page is recognised once for the whole executable.
class Pages {
 public:
  // The marks page has bowings, so it is recognised with the Bowings option unless
  // withoutOptions asks for the page recognised with none.
  static const RecognisedPage& Generated(const std::string& kind, bool withoutOptions = false) {
    return Drawn((withoutOptions ? "plain-" : "gen-") + kind, "systems=6 seed=11 kind=" + kind,
                 kind == "marks" && !withoutOptions ? kRecogBowings : 0);
  }
  // A page of the generator's recipe, under a name of its own.
  static const RecognisedPage& Drawn(const std::string& name, const std::string& recipe, uint16_t optionBits = 0) {
    Pages& p = Instance();
    auto it = p.m_Pages.find(name);
    if (it != p.m_Pages.end()) return it->second;
    const pagegen::NotePage page = pagegen::MakeNotePage(pagegen::ParseNoteRecipe(recipe));
    RecognisedPage r;
    r.staves = page.staves;
    r.chords = page.chords;
    const std::string tif = p.m_Dir.filePath(QString::fromStdString(name + ".tif")).toStdString();
    if (SaveImageFile(tif, page.page.image.get(), kFormatTiffG4) != 0) r.log = "cannot write " + tif;
    p.Recognise(r, tif, name, optionBits);
    return p.m_Pages.emplace(name, r).first->second;
  }
  // A page of the second engraver has no note truth (withTruth false): it is played against
  // that engraver's MIDI elsewhere, and here compared with itself printed worse.
  static const RecognisedPage& Engraved(const std::string& name, bool withTruth = true) {
    Pages& p = Instance();
    auto it = p.m_Pages.find("eng-" + name);
    if (it != p.m_Pages.end()) return it->second;
    const std::string base = std::string(VUVOZE_TEST_DATA_DIR) + "/engraved/" + name;
    RecognisedPage r;
    if (withTruth && !pagegen::ParseNoteTruth(ReadFile(base + ".txt"), &r.staves, &r.chords)) r.log = "malformed truth";
    p.Recognise(r, base + ".tif", "eng-" + name);
    return p.m_Pages.emplace("eng-" + name, r).first->second;
  }

  // An engraved page printed worse: its image degraded as `variant` says before it is
  // recognised (pagegen::PrintVariant).
  static const RecognisedPage& EngravedDegraded(const std::string& name, const std::string& variant,
                                                bool withTruth = true) {
    Pages& p = Instance();
    const std::string key = "eng-" + name + "-" + variant;
    auto it = p.m_Pages.find(key);
    if (it != p.m_Pages.end()) return it->second;
    const std::string base = std::string(VUVOZE_TEST_DATA_DIR) + "/engraved/" + name;
    RecognisedPage r;
    if (withTruth && !pagegen::ParseNoteTruth(ReadFile(base + ".txt"), &r.staves, &r.chords)) r.log = "malformed truth";
    int format = 0;
    const ShellPtr shell = LoadImageFile(base + ".tif", &format);
    EngineImage* source = shell ? GetListItem(shell.get(), 0) : nullptr;
    const ImagePtr degraded = source ? pagegen::PrintVariant(*source, variant) : nullptr;
    const std::string tif = p.m_Dir.filePath(QString::fromStdString(key + ".tif")).toStdString();
    if (!degraded || SaveImageFile(tif, degraded.get(), kFormatTiffG4) != 0) r.log = "cannot degrade " + base;
    p.Recognise(r, tif, key);
    return p.m_Pages.emplace(key, r).first->second;
  }

 private:
  static Pages& Instance() {
    static Pages pages;
    return pages;
  }
  // name: the score's file name, one for each page (the engraved and the generated piano
  // pages must not share one).
  void Recognise(RecognisedPage& r, const std::string& tif, const std::string& name, uint16_t optionBits = 0) {
    if (!r.log.empty()) return;
    recognize::Options options;
    options.optionBits = optionBits;
    options.output = m_Dir.filePath(QString::fromStdString(name + ".vez")).toStdString();
    options.pages = {tif};
    std::ostringstream err;
    if (recognize::Run(options, err) == 0)
      r.vez = options.output;
    else
      r.log = err.str();
  }
  QTemporaryDir m_Dir;
  std::map<std::string, RecognisedPage> m_Pages;
};

notescore::NoteScore ScorePage(const RecognisedPage& page, bool truthClefs) {
  notescore::ReadOptions options;
  if (truthClefs) options.truthClefs = &page.staves;
  std::vector<notescore::ScoredNote> notes;
  std::string error;
  EXPECT_TRUE(notescore::ReadScoreFile(page.vez, options, &notes, &error)) << error;
  return notescore::MatchNotes(notescore::TruthNotes(page.chords), notes);
}

// The F1 reached with the clefs of the truth, and with the clefs the score itself holds (a
// clef misread, or something else read as a clef change, lowers the second), both held so that
// a change that lowers either fails.
struct HeldLevel {
  const char* page;
  bool engraved;
  double f1;
  double ownClefsF1;
};
constexpr HeldLevel kHeldLevels[] = {
    {"values", false, 1.0, 1.0},          {"ledgers", false, 1.0, 1.0},
    {"chords", false, 0.549, 0.549},      {"voices", false, 1.0, 1.0},
    {"accidentals", false, 0.964, 0.963}, {"marks", false, 1.0, 1.0},
    {"piano", false, 0.969, 0.969},       {"piano", true, 1.0, 1.0},
    {"melody", true, 1.0, 1.0},           {"choir", true, 1.0, 1.0},
    {"beams", false, 1.0, 1.0},           {"accidentals", true, 0.994, 0.994},
};

TEST(NoteAccuracy, NoteF1OnGeneratedAndEngravedPagesHoldsItsLevel) {
  for (const HeldLevel& level : kHeldLevels) {
    SCOPED_TRACE(level.page);
    const RecognisedPage& page = level.engraved ? Pages::Engraved(level.page) : Pages::Generated(level.page);
    ASSERT_TRUE(page.log.empty()) << page.log;
    ASSERT_FALSE(page.chords.empty());
    const notescore::NoteScore own = ScorePage(page, false), truth = ScorePage(page, true);
    EXPECT_GT(truth.truth, 60);
    std::printf("[ note F1  ] %-8s %-11s truth %4d recognised %4d  F1 %.3f (clefs of the score %.3f)\n",
                level.engraved ? "engraved" : "generated", level.page, truth.truth, truth.recognised, truth.f1(),
                own.f1());
    EXPECT_GE(truth.f1(), level.f1);
    EXPECT_GE(own.f1(), level.ownClefsF1);
  }
}

// The engraved pages printed worse, held at the level reached with the clefs of the truth and
// with the score's own (a misread clef, or a clef change read into a note, lowers the second).
// The goal is 0.95 on every one. Thin strokes cost the accidentals page most (its sharps,
// flats and naturals misread: 0.802 before light print was recognised from a copy thickened by
// a pixel, piano 0.973, choir 0.983); at 200 dpi its naturals, whose upper stroke is a pixel
// wide there, were refused (0.897 before they were read); the upper heads of its half chords over
// the staff, whose ledger lines widen them at 200 dpi, were lost (0.967 before, piano 0.989); its
// double sharps, whose crossing is three pixels tall at 200 dpi, were read as none (0.984
// before, skewed 0.973); a sharp after a double sharp, printed with a natural before it, was
// read as that natural (heavier 0.973, thinner and 200 dpi 0.989, skewed 0.979, clean 0.984);
// a double flat whose first bowl touches the second flat's stem was missed (200 dpi 0.995,
// skewed 0.984); a head's edge beside the accidental of a note on a ledger line, not one stroke
// with it, was taken for a ledger row (clean 0.989, heavier 0.979, thinner 0.995, skewed 0.989,
// a double sharp not written).
struct HeldDegraded {
  const char* page;
  const char* variant;
  double f1;
  double ownClefsF1;
};
constexpr HeldDegraded kHeldDegraded[] = {
    {"piano", "heavier", 1.0, 1.0},
    {"piano", "thinner", 1.0, 1.0},
    {"piano", "skewed", 1.0, 1.0},
    {"piano", "200dpi", 1.0, 1.0},
    {"melody", "heavier", 1.0, 1.0},
    {"melody", "thinner", 1.0, 1.0},
    {"melody", "skewed", 0.971, 0.971},
    {"melody", "200dpi", 1.0, 1.0},
    {"choir", "heavier", 0.973, 0.973},
    {"choir", "thinner", 1.0, 1.0},
    {"choir", "skewed", 0.978, 0.978},
    {"choir", "200dpi", 1.0, 1.0},
    {"accidentals", "heavier", 0.983, 0.983},
    {"accidentals", "thinner", 1.0, 1.0},
    {"accidentals", "skewed", 0.994, 0.994},
    {"accidentals", "200dpi", 1.0, 1.0},
};

TEST(NoteAccuracy, NoteF1OnDegradedEngravedPagesHoldsItsLevel) {
  for (const HeldDegraded& level : kHeldDegraded) {
    SCOPED_TRACE(std::string(level.page) + " " + level.variant);
    const RecognisedPage& page = Pages::EngravedDegraded(level.page, level.variant);
    ASSERT_TRUE(page.log.empty()) << page.log;
    const notescore::NoteScore own = ScorePage(page, false), truth = ScorePage(page, true);
    std::printf("[ note F1  ] engraved %-11s %-8s truth %4d recognised %4d  F1 %.3f (clefs of the score %.3f)\n",
                level.page, level.variant, truth.truth, truth.recognised, truth.f1(), own.f1());
    EXPECT_GE(truth.f1(), level.f1);
    EXPECT_GE(own.f1(), level.ownClefsF1);
  }
}

// A chord loses no head on any engraved page, clean or printed worse: a head lost from a chord
// leaves the chord sounding, so F1 hides it among other faults (the open heads of half chords on
// and between ledger lines were lost at 200 dpi).
TEST(NoteAccuracy, ChordsOfTheEngravedPagesKeepEveryHead) {
  for (const char* name : {"piano", "accidentals"})
    for (const char* variant : {"", "heavier", "thinner", "skewed", "200dpi"}) {
      SCOPED_TRACE(std::string(name) + " " + variant);
      const RecognisedPage& page = *variant ? Pages::EngravedDegraded(name, variant) : Pages::Engraved(name);
      ASSERT_TRUE(page.log.empty()) << page.log;
      // At each chord's place, the truth notes missed less those read at another pitch there.
      std::map<std::tuple<int, int, int>, int> lost;
      for (const pagegen::ChordTruth& c : page.chords)
        if (c.heads.size() > 1) lost[{c.staff, c.measure, c.onset}] = 0;
      ASSERT_FALSE(lost.empty());
      const notescore::NoteScore score = ScorePage(page, true);
      for (const notescore::ScoredNote& n : score.missed)
        if (auto it = lost.find({n.staff, n.measure, n.onset}); it != lost.end()) ++it->second;
      for (const notescore::ScoredNote& n : score.extra)
        if (auto it = lost.find({n.staff, n.measure, n.onset}); it != lost.end()) --it->second;
      for (const auto& [at, heads] : lost)
        EXPECT_LE(heads, 0) << "staff " << std::get<0>(at) << " measure " << std::get<1>(at) << " onset "
                            << std::get<2>(at);
    }
}

// The second engraver's whole notes, scanned at 200 dpi, are the notes its 300 dpi page plays
// (that page is held against the engraver's MIDI): their holes, nine tenths of a spacing wide,
// measured wider than a head's hole may be at 200 dpi, and were lost.
TEST(NoteAccuracy, TheSecondEngraversWholeNotesAreReadAlikeAt200Dpi) {
  auto heads = [](const std::string& vez) {
    std::vector<notescore::ScoredChord> chords;
    std::string error;
    EXPECT_TRUE(notescore::ReadScoreFileChords(vez, {}, &chords, &error)) << error;
    std::vector<std::tuple<int, int, int, int>> out;  // staff, measure, value, position
    for (const ScoredChord& c : chords)
      for (const notescore::ScoredHead& h : c.heads) out.push_back({c.staff, c.measure, c.value, h.position});
    return out;
  };
  const RecognisedPage& page = Pages::Engraved("wholes", false);
  const RecognisedPage& low = Pages::EngravedDegraded("wholes", "200dpi", false);
  ASSERT_TRUE(page.log.empty()) << page.log;
  ASSERT_TRUE(low.log.empty()) << low.log;
  const auto expected = heads(page.vez), found = heads(low.vez);
  EXPECT_EQ(expected.size(), 35u);
  std::multiset<std::tuple<int, int, int, int>> left(expected.begin(), expected.end());
  int alike = 0;
  for (const auto& h : found)
    if (auto it = left.find(h); it != left.end()) left.erase(it), ++alike;
  std::printf("[ wholes   ] 200 dpi: %d of %zu heads alike, %zu read\n", alike, expected.size(), found.size());
  EXPECT_GE(alike, 33);  // a whole A5 and a chord's C5 are still lost
  EXPECT_EQ(alike, int(found.size()));
}

// A measure of an engraved page recognised in one of its prints, and the engraver's notes in it
// (their onsets from the measure's start, 384 to a whole note, and keys).
struct EngravedMeasure {
  const char* page;
  const char* variant;  // "" for the page as engraved
  int system, measure;
  std::vector<std::pair<int, int>> notes;  // onset, key
};

// Each measure of the engraved pages recognised in its print holds the notes it lists.
void ExpectMeasuresRead(const std::vector<EngravedMeasure>& measures) {
  for (const EngravedMeasure& c : measures) {
    SCOPED_TRACE(std::string(c.page) + " " + c.variant + " system " + std::to_string(c.system) + " measure " +
                 std::to_string(c.measure));
    const RecognisedPage& page =
        *c.variant ? Pages::EngravedDegraded(c.page, c.variant, false) : Pages::Engraved(c.page, false);
    ASSERT_TRUE(page.log.empty()) << page.log;
    std::vector<notescore::ScoredNote> notes;
    std::string error;
    ASSERT_TRUE(notescore::ReadScoreFile(page.vez, {}, &notes, &error)) << error;
    // One staff a system: the page staff is the system.
    std::vector<std::pair<int, int>> read;
    for (const notescore::ScoredNote& n : notes)
      if (n.staff == c.system && n.measure == c.measure) read.push_back({n.onset, n.key});
    std::sort(read.begin(), read.end());
    EXPECT_EQ(read, c.notes);
  }
}

// The naturals that cancel a key before a key change are no notes. In thin or heavy print a
// natural's strokes close round its white middle like a whole note's head; the key's area, in
// which no head is read, took only the rows of the new key's first accidental, so a natural below
// or above it was read as a whole note that overfilled its measure. Measures of the signature
// pages in the prints where that happened, each held to the engraver's notes (their onsets from
// the measure's start, 384 to a whole note, and keys): the changes from seven sharps to one flat
// and from six flats to four sharps and to one sharp; the clean print reads them as the others
// must.
TEST(NoteAccuracy, TheNaturalsOfAKeyChangeAreReadAsNoNotes) {
  ExpectMeasuresRead({
      {"time_keys_1", "speckled", 7, 2, {{0, 64}, {96, 67}}},  // 7 sharps to 1 flat, 2/4: E4 G4
      {"time_keys_2", "speckled", 0, 1, {{0, 73}, {96, 76}}},  // 6 flats to 4 sharps, 2/4: C#5 E5
      {"time_keys_2", "heavier", 0, 1, {{0, 73}, {96, 76}}},
      {"time_keys_2", "speckled", 9, 2, {{0, 69}, {144, 72}, {288, 76}}},  // 7 sharps to 1 flat, 9/8: A4 C5 E5
      {"time_keys_3", "thinner", 2, 1, {{0, 76}, {288, 64}}},              // 6 flats to 1 sharp, 6/4: E5 E4
      {"time_keys_3", "speckled", 2, 1, {{0, 76}, {288, 64}}},
      {"time_keys_3", "", 2, 1, {{0, 76}, {288, 64}}},
      // Heavier, a natural's stroke beside its thick middle passed for a grace note's stem, flag
      // and head, which took time from the first note after the key.
      {"time_keys_1", "heavier", 12, 4, {{0, 74}, {288, 77}}},  // 7 flats to none, 12/8: D5 F5
      {"time_keys_2", "heavier", 3, 3, {{0, 76}, {192, 64}}},   // 7 flats to none, 2/2: E5 E4
      {"time_keys_3", "heavier", 2, 1, {{0, 76}, {288, 64}}},
  });
}

// An open head keeps its hole when a speck of a worn copy lies in it. The trace of the hole ended
// at the speck as at the hole's end, and the head was refused: half notes and dotted halves of
// the signature pages in thinner print with specks were lost (the rest of each measure stays
// where it is, so nothing else moves). The clean print reads them as the speckled one must.
TEST(NoteAccuracy, AnOpenHeadWithASpeckInItsHoleIsRead) {
  ExpectMeasuresRead({
      {"time_keys_1", "speckled", 9, 4, {{0, 69}, {192, 73}}},  // 3 sharps, common time: A4 C#5
      {"time_keys_1", "", 9, 4, {{0, 69}, {192, 73}}},
      {"time_keys_3", "speckled", 5, 2, {{0, 71}, {288, 75}}},  // 6 flats, 6/4: C flat 5 E flat 5
      {"time_keys_3", "", 5, 2, {{0, 71}, {288, 75}}},
  });
}

// A time signature read as a rest too: turned, the C of common time after a key change passed for
// a quarter rest, and the measure's half notes came a beat late.
TEST(NoteAccuracy, ATimeSignatureIsNoRest) {
  ExpectMeasuresRead({
      {"time_keys_1", "skewed", 9, 4, {{0, 69}, {192, 73}}},  // 3 sharps, common time: A4 C#5
      {"time_keys_1", "", 9, 4, {{0, 69}, {192, 73}}},
  });
}

// Pages of other recipes: the beams page under other seeds, and grand staves with a group
// beamed across their two staves.
constexpr const char* kCrossBeamsRecipe = "systems=6 seed=11 kind=piano crossbeams=1";
struct HeldRecipe {
  const char* name;
  const char* recipe;
  double f1;
};
constexpr HeldRecipe kHeldRecipes[] = {
    {"beams-1", "systems=6 seed=1 kind=beams", 1.0}, {"beams-2", "systems=6 seed=2 kind=beams", 1.0},
    {"beams-3", "systems=6 seed=3 kind=beams", 1.0}, {"beams-4", "systems=6 seed=4 kind=beams", 1.0},
    {"beams-5", "systems=6 seed=5 kind=beams", 1.0}, {"cross-beams", kCrossBeamsRecipe, 0.901},
};

TEST(NoteAccuracy, NoteF1OnPagesOfFurtherRecipesHoldsItsLevel) {
  for (const HeldRecipe& level : kHeldRecipes) {
    SCOPED_TRACE(level.name);
    const RecognisedPage& page = Pages::Drawn(level.name, level.recipe);
    ASSERT_TRUE(page.log.empty()) << page.log;
    const notescore::NoteScore truth = ScorePage(page, true);
    std::printf("[ note F1  ] %-12s truth %4d recognised %4d  F1 %.3f\n", level.name, truth.truth, truth.recognised,
                truth.f1());
    EXPECT_GE(truth.f1(), level.f1);
  }
}

// The accidental byte of a note (its high five bits) for each accidental of the truth.
uint8_t AccidentalCode(pagegen::Accidental a) {
  static const uint8_t codes[] = {0x00, 0x80, 0x20, 0x08, 0xC0, 0x30};
  return codes[int(a)];
}

// The stem's marks bytes for the truth's marks: articulations in byte 21 (soft accent bits
// 0-1, accent 2-3, tenuto 4-5, staccato 6-7; 2 above, 3 below), fermata and bowing in byte 25
// (fermata bits 0-1; bowing bits 6-7, 2 down-bow, 1 up-bow).
std::pair<uint8_t, uint8_t> MarkBytes(unsigned m) {
  auto field = [m](unsigned above, unsigned below, int shift) {
    return uint8_t((m & below) ? 3 << shift : (m & above) ? 2 << shift : 0);
  };
  const uint8_t a = field(pagegen::kMarkSoftAccentAbove, pagegen::kMarkSoftAccentBelow, 0) |
                    field(pagegen::kMarkAccentAbove, pagegen::kMarkAccentBelow, 2) |
                    field(pagegen::kMarkTenutoAbove, pagegen::kMarkTenutoBelow, 4) |
                    field(pagegen::kMarkStaccatoAbove, pagegen::kMarkStaccatoBelow, 6);
  const uint8_t f =
      field(pagegen::kMarkFermataAbove, pagegen::kMarkFermataBelow, 0) | uint8_t((m & pagegen::kMarkUpBow)     ? 1 << 6
                                                                                 : (m & pagegen::kMarkDownBow) ? 2 << 6
                                                                                                               : 0);
  return {a, f};
}

// Which fields of a written chord disagree with its truth chord ("" when none).
std::string FieldMismatches(const pagegen::ChordTruth& t, const ScoredChord& c) {
  std::string out;
  auto check = [&out](bool ok, const char* field) {
    if (!ok) out += std::string(out.empty() ? "" : ",") + field;
  };
  check(c.value == t.value, "value");
  check(c.dots == t.dots, "dots");
  const uint8_t dir = c.stemFlags & 0x0C;
  check(t.stem == pagegen::StemDir::kNone || dir == (t.stem == pagegen::StemDir::kUp ? 0x08 : 0x04), "stem");
  bool positions = c.heads.size() == t.heads.size(), accidentals = positions;
  for (size_t i = 0; positions && i < c.heads.size(); ++i) {
    positions &= c.heads[i].position == t.heads[i].position;
    accidentals &= (c.heads[i].accidental & 0xF8) == AccidentalCode(t.heads[i].accidental);
  }
  check(positions, "positions");
  check(accidentals, "accidentals");
  const auto [articulation, fermata] = MarkBytes(t.marks);
  check(c.articulation == articulation && (c.fermata & 0xC3) == fermata, "marks");
  // The chord's box (its stem record's rectangle, which layout derives from the stem's x and
  // each head's side of the stem line) spans the heads and the stem the page shows.
  int left = t.stemBox.left, right = t.stemBox.right;
  for (const pagegen::HeadTruth& h : t.heads) {
    left = t.stem == pagegen::StemDir::kNone ? h.box.left : std::min(left, h.box.left);
    right = std::max(right, h.box.right);
  }
  check(std::abs(c.stemLeft - left) <= 3 && c.stemRight >= right - 3, "box");
  return out;
}

// The written chord of a truth chord's staff whose rectangle (the stem record's: heads, stem
// and flag) overlaps its heads the most; null when none meets them.
const ScoredChord* PairedChord(const pagegen::ChordTruth& t, const std::vector<ScoredChord>& written) {
  const ScoredChord* found = nullptr;
  pagegen::SignBox heads{1 << 30, 1 << 30, -(1 << 30), -(1 << 30)};
  for (const pagegen::HeadTruth& h : t.heads) {
    heads.left = std::min(heads.left, h.box.left);
    heads.top = std::min(heads.top, h.box.top);
    heads.right = std::max(heads.right, h.box.right);
    heads.bottom = std::max(heads.bottom, h.box.bottom);
  }
  long best = 0;
  for (const ScoredChord& c : written) {
    const long w = std::min(heads.right, c.stemRight) - std::max(heads.left, c.stemLeft);
    const long h = std::min(heads.bottom, c.stemBottom) - std::max(heads.top, c.stemTop);
    if (c.staff == t.staff && w > 0 && h > 0 && w * h > best) {
      best = w * h;
      found = &c;
    }
  }
  return found;
}

// Chords of each kind of generated page whose written fields all equal the truth, held at the
// level reached; the kinds below their chord count are known misses (the closing note lists
// them with the fields that fail). The scores are saved laid out, so a chord's box is where
// layout puts its heads: on the chords page one down stem with heads on both sides gets its
// left head a few pixels left of the printed one.
struct HeldFields {
  const char* kind;
  int equal;
};
constexpr HeldFields kHeldFields[] = {
    {"values", 83},      {"ledgers", 70}, {"chords", 74}, {"voices", 135},
    {"accidentals", 62}, {"marks", 65},   {"piano", 151},
};

TEST(NoteAccuracy, GeneratedPagesOfEachKindEmitStemNoteAndBoxFieldsEqualToTheTruth) {
  for (const HeldFields& held : kHeldFields) {
    SCOPED_TRACE(held.kind);
    const RecognisedPage& page = Pages::Generated(held.kind);
    ASSERT_TRUE(page.log.empty()) << page.log;
    std::vector<ScoredChord> written;
    std::string error;
    ASSERT_TRUE(notescore::ReadScoreFileChords(page.vez, {}, &written, &error)) << error;
    // A truth chord is paired with the written chord of its staff whose rectangle (the
    // stem record's: heads, stem and flag) overlaps its heads the most.
    int equal = 0, unmatched = 0;
    std::map<std::string, int> mismatched;
    for (const pagegen::ChordTruth& t : page.chords) {
      const ScoredChord* found = PairedChord(t, written);
      if (!found) {
        ++unmatched;
        continue;
      }
      const std::string m = FieldMismatches(t, *found);
      if (m.empty())
        ++equal;
      else
        ++mismatched[m];
    }
    std::printf("[ fields   ] %-11s chords %3zu equal %3d unwritten %3d", held.kind, page.chords.size(), equal,
                unmatched);
    for (const auto& [fields, count] : mismatched) std::printf("  %s %d", fields.c_str(), count);
    std::printf("\n");
    EXPECT_GE(equal, held.equal);
  }
}

// The accidentals in front of the notes, per kind: each head of the truth that carries one is
// paired with the written head at its staff position in the chord written at its staff,
// measure and onset; it is right when that head carries the same accidental. Written
// accidentals that the truth does not have at all count as false. Held at the level reached
// on the generated accidentals and piano pages and on the engraved accidentals page. Misses:
// the generated pages' naturals (the font's natural is a pixel narrower than the least width
// the search accepts; the engraved naturals are wider and all found); on the piano page a
// double sharp whose head is written elsewhere, a double sharp and a double flat of staggered
// chords; on the engraved page heads of low ledger notes that are not written, a sharp read
// as a natural, flats and a double sharp above the staff, a natural.
struct AccidentalTally {
  int drawn[6] = {}, right[6] = {};  // by pagegen::Accidental
  int falseOnes = 0;
};

AccidentalTally TallyAccidentals(const RecognisedPage& page, std::string* misses) {
  AccidentalTally tally;
  std::vector<ScoredChord> written;
  std::string error;
  EXPECT_TRUE(notescore::ReadScoreFileChords(page.vez, {}, &written, &error)) << error;
  std::map<std::tuple<int, int, int, int>, uint8_t> writtenAt;  // staff, measure, onset, position
  for (const ScoredChord& c : written)
    for (const notescore::ScoredHead& h : c.heads)
      writtenAt[{c.staff, c.measure, c.onset, h.position}] = h.accidental & 0xF8;
  std::map<std::tuple<int, int, int, int>, pagegen::Accidental> truthAt;
  for (const pagegen::ChordTruth& t : page.chords)
    for (const pagegen::HeadTruth& h : t.heads) truthAt[{t.staff, t.measure, t.onset, h.position}] = h.accidental;
  for (const auto& [at, a] : truthAt) {
    if (a == pagegen::Accidental::kNone) continue;
    ++tally.drawn[int(a)];
    const auto w = writtenAt.find(at);
    if (w != writtenAt.end() && w->second == AccidentalCode(a)) {
      ++tally.right[int(a)];
    } else if (misses) {
      char line[96];
      std::snprintf(line, sizeof line, " %s at staff %d measure %d onset %d position %x (written %x);",
                    pagegen::AccidentalName(a), std::get<0>(at), std::get<1>(at), std::get<2>(at), std::get<3>(at),
                    w == writtenAt.end() ? 0xFFu : unsigned(w->second));
      *misses += line;
    }
  }
  for (const auto& [at, code] : writtenAt) {
    const auto t = truthAt.find(at);
    tally.falseOnes += code != 0 && (t == truthAt.end() || t->second == pagegen::Accidental::kNone);
  }
  return tally;
}

struct HeldAccidentals {
  const char* page;
  bool engraved;
  int right[6];  // none (unused), sharp, flat, natural, double sharp, double flat
  int falseOnes;
};
constexpr HeldAccidentals kHeldAccidentals[] = {
    {"accidentals", false, {0, 11, 5, 0, 10, 5}, 0},
    {"piano", false, {0, 3, 3, 0, 12, 3}, 0},
    {"accidentals", true, {0, 36, 35, 34, 6, 3}, 4},
};

TEST(NoteAccuracy, AccidentalsInFrontOfNotesAreWrittenPerKind) {
  for (const HeldAccidentals& held : kHeldAccidentals) {
    SCOPED_TRACE(std::string(held.engraved ? "engraved " : "generated ") + held.page);
    const RecognisedPage& page = held.engraved ? Pages::Engraved(held.page) : Pages::Generated(held.page);
    ASSERT_TRUE(page.log.empty()) << page.log;
    std::string misses;
    const AccidentalTally tally = TallyAccidentals(page, &misses);
    std::printf("[ accidentals ] %-8s %-11s", held.engraved ? "engraved" : "generated", held.page);
    for (int a = 1; a < 6; ++a)
      std::printf(" %s %d/%d", pagegen::AccidentalName(pagegen::Accidental(a)), tally.right[a], tally.drawn[a]);
    std::printf(" false %d\n", tally.falseOnes);
    for (int a = 1; a < 6; ++a)
      EXPECT_GE(tally.right[a], held.right[a]) << pagegen::AccidentalName(pagegen::Accidental(a)) << misses;
    EXPECT_LE(tally.falseOnes, held.falseOnes);
  }
}

// The Bowings option of the recognition reaches the mark search: the bowed chords of the marks
// page get their bow marks only when it is set.
TEST(NoteAccuracy, BowMarksAreWrittenOnlyWithTheBowingsOption) {
  auto bowed = [](const RecognisedPage& page) {
    EXPECT_TRUE(page.log.empty()) << page.log;
    std::vector<ScoredChord> written;
    std::string error;
    EXPECT_TRUE(notescore::ReadScoreFileChords(page.vez, {}, &written, &error)) << error;
    int up = 0, down = 0;
    for (const ScoredChord& c : written) {
      up += (c.fermata & 0xC0) == 0x40;
      down += (c.fermata & 0xC0) == 0x80;
    }
    return std::make_pair(up, down);
  };
  const RecognisedPage& page = Pages::Generated("marks");
  int upTruth = 0, downTruth = 0;
  for (const pagegen::ChordTruth& t : page.chords) {
    upTruth += (t.marks & pagegen::kMarkUpBow) != 0;
    downTruth += (t.marks & pagegen::kMarkDownBow) != 0;
  }
  ASSERT_GT(upTruth, 0);
  ASSERT_GT(downTruth, 0);
  EXPECT_EQ(bowed(page), std::make_pair(upTruth, downTruth));
  EXPECT_EQ(bowed(Pages::Generated("marks", true)), std::make_pair(0, 0));
}

// Whole notes, alone and in chords, and whole notes of a lower voice whose head touches the
// upper voice's chord: each written as a whole note with the keys of all its heads. The heads
// that only stand alone once the stems are erased come back as stems of their own.
TEST(NoteAccuracy, WholeNotesAreWrittenWithEveryHead) {
  struct Held {
    const char* name;
    const char* recipe;
    int equal;
  };
  const Held pages[] = {
      {"gen-values", "systems=6 seed=11 kind=values", 3},
      {"gen-piano", "systems=6 seed=11 kind=piano", 3},
      {"voices-wholes", "systems=6 seed=11 kind=voices wholes=1", 12},
  };
  for (const Held& held : pages) {
    SCOPED_TRACE(held.name);
    const RecognisedPage& page = Pages::Drawn(held.name, held.recipe);
    ASSERT_TRUE(page.log.empty()) << page.log;
    std::vector<ScoredChord> written;
    std::string error;
    ASSERT_TRUE(notescore::ReadScoreFileChords(page.vez, {0, 0, &page.staves}, &written, &error)) << error;
    int wholes = 0, equal = 0;
    for (const pagegen::ChordTruth& t : page.chords) {
      if (t.value != pagegen::kValueWhole) continue;
      ++wholes;
      const ScoredChord* w = PairedChord(t, written);
      if (!w || w->value != pagegen::kValueWhole || w->heads.size() != t.heads.size()) continue;
      std::multiset<int> keys, truthKeys;
      for (const auto& h : w->heads) keys.insert(h.key);
      for (const auto& h : t.heads) truthKeys.insert(h.key);
      equal += keys == truthKeys;
    }
    std::printf("[ wholes   ] %-14s whole notes %2d written with every head %2d\n", held.name, wholes, equal);
    EXPECT_GT(wholes, 0);
    EXPECT_GE(equal, held.equal);
  }
}

// Beamed groups by kind (the values they join, how their beam slopes, and whether it joins
// stems of two staves): a group is equal to its truth when each of its chords is written with
// its value and with the beam lines leaving its stem on each side, all of them in one beam
// group of their own, whose beam record slopes the way the truth's does.
struct GroupTally {
  int groups = 0, equal = 0;
  std::map<std::string, int> failed;
  std::map<size_t, int> sizes;
};

std::string GroupKind(const std::vector<const pagegen::ChordTruth*>& group) {
  bool eighths = false, sixteenths = false, crossing = false;
  for (const pagegen::ChordTruth* c : group) {
    (c->value == pagegen::kValueEighth ? eighths : sixteenths) = true;
    crossing |= c->staff != group.front()->staff;
  }
  const int rise = crossing ? (group.front()->beamRising ? 1 : 0)
                            : group.back()->heads.front().position - group.front()->heads.front().position;
  return std::string(crossing ? "across " : "") +
         (eighths && sixteenths ? "mixed"
          : eighths             ? "eighths"
                                : "sixteenths") +
         (rise > 0   ? " rising"
          : rise < 0 ? " falling"
                     : (crossing ? " level/falling" : " level"));
}

std::map<std::string, GroupTally> TallyGroups(const RecognisedPage& page) {
  std::vector<ScoredChord> written;
  std::string error;
  EXPECT_TRUE(notescore::ReadScoreFileChords(page.vez, {}, &written, &error)) << error;
  std::map<int, std::vector<const pagegen::ChordTruth*>> groups;
  for (const pagegen::ChordTruth& t : page.chords)
    if (t.beam >= 0) groups[t.beam].push_back(&t);
  std::map<int, int> stemsOfId;  // written chords per beam group id
  for (const ScoredChord& c : written)
    if (c.beamGroup >= 0) ++stemsOfId[c.beamGroup];
  std::map<std::string, GroupTally> tally;
  std::map<int, int> idOwner;  // a written group id claimed by one truth group only
  for (auto& [id, group] : groups) {
    std::sort(group.begin(), group.end(), [](const pagegen::ChordTruth* a, const pagegen::ChordTruth* b) {
      return a->stemBox.left < b->stemBox.left;
    });
    GroupTally& t = tally[GroupKind(group)];
    ++t.groups;
    ++t.sizes[group.size()];
    std::string why;
    int writtenId = -2;
    for (const pagegen::ChordTruth* c : group) {
      const ScoredChord* w = PairedChord(*c, written);
      if (!w) {
        why = "unwritten";
        break;
      }
      if (w->value != c->value) why = "value";
      if (w->beamCode != uint8_t(c->beamLeft << 4 | c->beamRight)) why = "beam lines";
      if (w->beamSlope != 0 && (w->beamSlope & 0xF0) != (c->beamRising ? 0xA0 : 0x90)) why = "slope";
      if (w->beamGroup < 0 || (writtenId != -2 && w->beamGroup != writtenId)) why = "group";
      writtenId = w->beamGroup;
    }
    if (why.empty() && (stemsOfId[writtenId] != int(group.size()) || idOwner.count(writtenId))) why = "group";
    if (why.empty()) {
      ++t.equal;
      idOwner[writtenId] = id;
    } else {
      ++t.failed[why];
    }
  }
  return tally;
}

void PrintTally(const char* page, const char* kind, const GroupTally& t) {
  std::printf("[ beams    ] %-10s %-24s groups %2d equal %2d  sizes", page, kind, t.groups, t.equal);
  for (const auto& [size, count] : t.sizes) std::printf(" %zux%d", size, count);
  for (const auto& [why, count] : t.failed) std::printf("  %s %d", why.c_str(), count);
  std::printf("\n");
}

struct HeldGroups {
  const char* kind;
  int equal;
};

TEST(NoteAccuracy, BeamedGroupsOfEachKindAreWrittenAsTheTruthHasThem) {
  constexpr HeldGroups kHeld[] = {
      {"eighths rising", 6},    {"eighths falling", 6},    {"eighths level", 7},
      {"sixteenths rising", 2}, {"sixteenths falling", 3}, {"sixteenths level", 2},
      {"mixed rising", 2},      {"mixed falling", 2},      {"mixed level", 2},
  };
  const RecognisedPage& page = Pages::Generated("beams");
  ASSERT_TRUE(page.log.empty()) << page.log;
  std::map<std::string, GroupTally> tally = TallyGroups(page);
  for (const HeldGroups& held : kHeld) {
    const GroupTally& t = tally[held.kind];
    PrintTally("beams", held.kind, t);
    EXPECT_GT(t.groups, 0) << held.kind << ": the page draws groups of every kind";
    EXPECT_GE(t.equal, held.equal) << held.kind;
  }
}

// Grand staves whose second measure beams a group across both staves: the group is one beam
// group over the two staves, its stems' lines as drawn.
TEST(NoteAccuracy, BeamsAcrossTheStavesOfAGrandStaffAreOneGroup) {
  constexpr HeldGroups kHeld[] = {
      {"across eighths rising", 2},
      {"across eighths level/falling", 1},
      {"across sixteenths level/falling", 1},
  };
  const RecognisedPage& page = Pages::Drawn("cross-beams", kCrossBeamsRecipe);
  ASSERT_TRUE(page.log.empty()) << page.log;
  std::map<std::string, GroupTally> tally = TallyGroups(page);
  for (const HeldGroups& held : kHeld) {
    const GroupTally& t = tally[held.kind];
    PrintTally("cross", held.kind, t);
    EXPECT_GT(t.groups, 0) << held.kind << ": the page draws groups of every kind";
    EXPECT_GE(t.equal, held.equal) << held.kind;
  }
}

}  // namespace
}  // namespace vuvoze
