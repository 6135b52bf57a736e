// Copied music pasted into measures narrower than the ones it came from: Paste Replace replaces
// the measures the pasted music takes and no more, and a paste at the end of a staff either
// fits its music into the room there or is refused with a message; no note is lost. Checked by
// what the score plays, after save and reopen too.

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

#include "document/score_clipboard.h"
#include "platform/gfx/clipboard_data.h"
#include "store/selection.h"
#include "view/emf_view.h"
#include "view/piece_fixture.h"

namespace vuvoze::test {
namespace {

// Two staves; the treble's first measure holds four quarters, the later ones halves and a whole
// note, so they are laid out narrower than the first.
constexpr char kPiece[] =
    "title narrow measures\n"
    "staff treble time=4/4\n"
    "v1: c'4 d'4 e'4 f'4 | g'2 a'2 | b'2 c''2 | d''1 |.\n"
    "staff bass time=4/4\n"
    "v1: c2 g,2 | c1 | g,1 | c1 |.\n";

constexpr int kTreble = 1, kBass = 2;
constexpr int kQuarter = 96;
using Notes = std::vector<std::pair<int, int>>;
const Notes kFourQuarters{{0, 60}, {kQuarter, 62}, {2 * kQuarter, 64}, {3 * kQuarter, 65}};

class PasteRoom : public PieceEditing {
 public:
  void SetUp() override {
    QApplication::clipboard()->clear();
    OpenPiece(kPiece, "narrow measures.vez");
    m_plain = NotesByMeasure(kTreble);
    ASSERT_EQ(m_plain.size(), 4u);
    ASSERT_EQ(m_plain.at(1), kFourQuarters);
  }
  // The music of the treble's first `measures` measures (with the barlines between them)
  // selected and copied; nothing stays selected.
  void CopyMeasures(int measures) {
    ASSERT_TRUE(Enter(0, 0));
    const int first = Nth(kTagChordColumn, 0), barline = Nth(kTagBarline, measures - 1);
    ASSERT_GT(barline, first);
    SelectVoiceRange(Staff(), first, barline, nullptr, true, true);
    int16_t x = -1, y = -1;
    ASSERT_EQ(FindSelectionKind(H(), &x, &y), kSelectSymbols);
    ASSERT_TRUE(Route(ID_EDIT_COPY));
    ASSERT_TRUE(ClipboardHasData(kScoreClipboardMime));
    ASSERT_EQ(FindSelectionKind(H(), &x, &y), kSelectNothing);
  }
  // Paste or Paste Replace placed by a click just left of the first chord of a measure (its
  // column's index on the staff).
  void PasteBefore(int column, bool replace) {
    Use(kModeInsert, 0);
    ASSERT_TRUE(Route(replace ? ID_EDIT_PASTE_REPLACE : ID_EDIT_PASTE));
    Click(OnStaff(0, 0, ColumnRect(0, 0, column).left - 3));
  }
  Measures m_plain;
};

// The first measure's four quarters pasted with Paste Replace over the second measure (two
// halves, laid out half as wide): that measure plays the four quarters, every other as before.
// The last two went into the third measure, over its first half note, which was cleared.
TEST_F(PasteRoom, PasteReplaceReplacesTheMeasureThePastedMusicTakesAndNoMore) {
  const Measures bass = NotesByMeasure(kBass);
  CopyMeasures(1);
  PasteBefore(4, true);
  Measures expected = m_plain;
  expected[2] = kFourQuarters;
  EXPECT_EQ(NotesByMeasure(kTreble), expected);
  EXPECT_EQ(NotesByMeasure(kBass), bass);
  EXPECT_TRUE(m_harness->Ui().Messages().empty()) << m_harness->Ui().Messages().front().text;
  SaveAndReopen();
  EXPECT_EQ(NotesByMeasure(kTreble), expected) << "after save and reopen";
}

// Music that the staff cannot take from the place clicked is refused whole with a message, and
// the score stays as it was: two measures pasted over the last one, and four quarters pasted
// into the last measure beside its whole note, where they would be pressed into one another.
// Both times notes were left out without a word.
TEST_F(PasteRoom, APasteThatDoesNotFitIsRefusedWithAMessageAndLosesNothing) {
  const struct {
    const char* what;
    int measures;  // copied
    bool replace;
    const char* message;
  } cases[] = {
      {"two measures over the last one", 2, true,
       "The copied music was not pasted: it takes 2 measures, and the staff has 1 from the place clicked."},
      {"four quarters beside the whole note", 1, false,
       "The copied music was not pasted: pressed into the measure clicked, its chords would run into each other."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t shown = m_harness->Ui().Messages().size();
    CopyMeasures(c.measures);
    const std::string before = Bytes();
    PasteBefore(8, c.replace);
    ASSERT_EQ(m_harness->Ui().Messages().size(), shown + 1);
    EXPECT_EQ(m_harness->Ui().Messages().back().text, c.message);
    EXPECT_EQ(FirstDifference(Bytes(), before), "same");
    EXPECT_EQ(NotesByMeasure(kTreble), m_plain);
  }
}

// Two measures pasted over the last two: each copied measure goes into one measure of the
// staff, pressed together to fit it.
TEST_F(PasteRoom, TwoMeasuresPastedOverTwoNarrowerOnesFillOneMeasureEach) {
  CopyMeasures(2);
  PasteBefore(6, true);
  Measures expected = m_plain;
  expected[3] = m_plain.at(1);
  expected[4] = m_plain.at(2);
  EXPECT_EQ(NotesByMeasure(kTreble), expected);
  SaveAndReopen();
  EXPECT_EQ(NotesByMeasure(kTreble), expected) << "after save and reopen";
}

// A score of two systems (the third measure ends the first), for pastes at every kind of
// place: each is either heard note for note where it was drawn, or refused with a message.
constexpr char kTwoSystems[] =
    "title two systems\n"
    "staff treble time=4/4\n"
    "v1: c'4 d'4 e'4 f'4 | g'2 a'2 | b'2 c''2 | \\break d''1 | e''1 |.\n"
    "staff bass time=4/4\n"
    "v1: c2 g,2 | c1 | g,1 | c1 | c1 |.\n";

class PasteHeard : public PieceEditing {
 public:
  void SetUp() override {}
  // The piece opened afresh in a new program window, the clipboard empty.
  void Fresh() {
    QApplication::clipboard()->clear();
    m_harness.reset();
    m_harness = std::make_unique<ViewHarness>();
    OpenPiece(kTwoSystems, "two systems.vez");
  }
  // The notes drawn on every staff that begin a sound (the piece has no ties).
  int DrawnNotes() {
    int n = 0;
    for (int system : {0, 1})
      for (int staff : {0, 1}) {
        EXPECT_TRUE(Enter(staff, system));
        n += Count(kTagNote);
      }
    return n;
  }
  int Count(uint32_t tag) {
    int n = 0;
    WalkRecords(Staff(), 0, [&](int, SymbolRecord* r) {
      n += r->m_dwTag == tag;
      return true;
    });
    return n;
  }
};

// Each paste is heard where it is drawn, or refused with a message that leaves the score as it
// was: four quarters pasted onto a measure's own notes, or into a measure too narrow for them
// beside its music, had notes drawn there that never sounded.
TEST_F(PasteHeard, EveryNoteAPasteDrawsIsHeardOrThePasteIsRefused) {
  constexpr int kQ = 96;
  constexpr char kNotHeard1[] =
      "The copied music was not pasted: 1 of its notes would not be heard where they fall, beside the music "
      "already there. Paste Replace puts it in place of that music.";
  constexpr char kNotHeard2[] =
      "The copied music was not pasted: 2 of its notes would not be heard where they fall, beside the music "
      "already there. Paste Replace puts it in place of that music.";
  constexpr char kNotHeard4[] =
      "The copied music was not pasted: 4 of its notes would not be heard where they fall, beside the music "
      "already there. Paste Replace puts it in place of that music.";
  constexpr char kRunInto[] =
      "The copied music was not pasted: pressed into the measure clicked, its chords would run into each other.";
  constexpr char kTwoMeasures[] =
      "The copied music was not pasted: it takes 2 measures, and the staff has 1 from the place clicked.";
  const Measures trebleBefore{{1, {{0, 60}, {kQ, 62}, {2 * kQ, 64}, {3 * kQ, 65}}},
                              {2, {{0, 67}, {2 * kQ, 69}}},
                              {3, {{0, 71}, {2 * kQ, 72}}},
                              {4, {{0, 74}}},
                              {5, {{0, 76}}}};
  const Measures bassBefore{
      {1, {{0, 48}, {2 * kQ, 43}}}, {2, {{0, 48}}}, {3, {{0, 43}}}, {4, {{0, 48}}}, {5, {{0, 48}}}};
  const struct {
    const char* what;
    int measures;       // copied from the treble's first measure on
    int staff, system;  // where the click lands
    int column;         // of the treble in that system: the click is just left of it
    bool replace;
    const char* message;                      // null: pasted
    std::vector<std::pair<int, int>> second;  // pasted: the treble's second measure
  } cases[] = {
      {"onto the first measure's own notes", 1, 0, 0, 0, false, kNotHeard2, {}},
      {"into a middle measure",
       1,
       0,
       0,
       4,
       false,
       nullptr,
       {{0, 60}, {0, 67}, {kQ, 62}, {2 * kQ, 64}, {2 * kQ, 69}, {3 * kQ, 65}}},
      {"on a middle measure's last beat", 1, 0, 0, 5, false, kRunInto, {}},
      {"into the last measure of a system", 1, 0, 0, 6, false, kNotHeard1, {}},
      {"across a system break", 2, 0, 0, 6, false, kTwoMeasures, {}},
      {"across a system break, replacing", 2, 0, 0, 6, true, kTwoMeasures, {}},
      {"into the score's last measure", 1, 0, 1, 1, false, kRunInto, {}},
      // The bass's whole note and four quarters beside it: none of the four was heard.
      {"onto the grey bass staff", 1, 1, 0, 4, false, kNotHeard4, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    ASSERT_EQ(NotesByMeasure(1), trebleBefore);
    ASSERT_EQ(NotesByMeasure(2), bassBefore);
    ASSERT_TRUE(Enter(0, 0));
    SelectVoiceRange(Staff(), Nth(kTagChordColumn, 0), Nth(kTagBarline, c.measures - 1), nullptr, true, true);
    ASSERT_TRUE(Route(ID_EDIT_COPY));
    const std::string before = Bytes();
    const size_t shown = m_harness->Ui().Messages().size();
    Use(kModeInsert, 0);
    ASSERT_TRUE(Route(c.replace ? ID_EDIT_PASTE_REPLACE : ID_EDIT_PASTE));
    Click(OnStaff(c.staff, c.system, ColumnRect(0, c.system, c.column).left - 3));
    EXPECT_EQ(DrawnNotes(), int(Played().size())) << "every note drawn is heard";
    if (c.message) {
      ASSERT_EQ(m_harness->Ui().Messages().size(), shown + 1);
      EXPECT_EQ(m_harness->Ui().Messages().back().text, c.message);
      EXPECT_EQ(FirstDifference(Bytes(), before), "same");
      EXPECT_EQ(NotesByMeasure(1), trebleBefore);
      EXPECT_FALSE(Doc().CanEditRedo()) << "a refused paste cannot be redone";
    } else {
      EXPECT_EQ(m_harness->Ui().Messages().size(), shown);
      Measures treble = trebleBefore;
      treble[2] = c.second;
      EXPECT_EQ(NotesByMeasure(1), treble);
    }
    EXPECT_EQ(NotesByMeasure(2), bassBefore);
  }
}

}  // namespace
}  // namespace vuvoze::test
