// Engraved pages (tests/recognition/engraved, each with its recipe) on the whole road a user's
// page takes: recognised by vuvoze_recognize, played by vuvoze_score2midi, and the notes played
// compared with the engraver's own MIDI of the same source by key and onset.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/test_env.h"
#include "convert/smf_notes.h"
#include "images/image_files.h"
#include "notescore/note_score.h"
#include "pagegen/print_recipe.h"
#include "scorecontext/lyric_text.h"
#include "store/chord_cursors.h"
#include "store/record_stream.h"
#include "store/record_tags.h"
#include "store/record_walk.h"
#include "store/staff_block.h"
#include "store/staff_signatures.h"
#include "store/store_context.h"
#include "store/store_rows.h"
#include "store/text_pool.h"
#include "tool_runs.h"

namespace vuvoze::test {
namespace {

namespace fs = std::filesystem;

// An engraved page (tests/recognition/engraved, with its recipe) recognised by vuvoze_recognize
// and played by vuvoze_score2midi: the engraver's own MIDI of the same source and what was
// played.
struct PlayedPage {
  std::vector<SmfNote> expected, got;
};
// The page image `tif` recognised into the score `name`.vez of `dir` and played into
// `name`.mid; `midi` is the engraver's MIDI of the page's source (a name of the folder).
PlayedPage PlayPageImage(const fs::path& dir, const fs::path& tif, const std::string& name, const std::string& midi,
                         std::vector<std::string> options = {}) {
  PlayedPage out;
  const fs::path score = dir / (name + ".vez"), played = dir / (name + ".mid");
  options.insert(options.end(), {"-o", score.string(), tif.string()});
  const Outcome recognised = RunTool("vuvoze_recognize", options);
  EXPECT_EQ(recognised.status, 0) << recognised.err;
  const Outcome back = RunTool("vuvoze_score2midi", {score.string(), played.string()});
  EXPECT_EQ(back.status, 0) << back.err;
  if (recognised.status != 0 || back.status != 0) return out;
  out.expected = NotesOf(ReadSmf(ReadBytes((fs::path(VUVOZE_ENGRAVED_DIR) / midi).string() + ".midi")), 96);
  out.got = NotesOf(ReadSmf(ReadBytes(played)), 96);
  return out;
}
PlayedPage PlayEngravedPage(const fs::path& dir, const std::string& page, const std::string& midi,
                            std::vector<std::string> options = {}) {
  return PlayPageImage(dir, fs::path(VUVOZE_ENGRAVED_DIR) / (page + ".tif"), page, midi, std::move(options));
}

// Of the notes played, how many sound at an onset of the engraver's with its key (each of the
// engraver's notes counted once).
int SoundingRight(const PlayedPage& p) {
  std::multiset<std::pair<int, int64_t>> left;
  for (const SmfNote& n : p.expected) left.insert({n.key, n.onset});
  int right = 0;
  for (const SmfNote& n : p.got)
    if (auto it = left.find({n.key, n.onset}); it != left.end()) {
      left.erase(it);
      ++right;
    }
  return right;
}

// Engraved pages played against the engraver's MIDI: the notes that sound at the right time
// with the right key, held at the level reached.
TEST(ToolRecognize, EngravedPagesPlayTheEngraversNotes) {
  const struct {
    const char* page;
    const char* midi;  // the engraver's MIDI of the page's source
    int held;          // of the engraver's notes, how many sound at their onset with their key
    int wrong;         // notes played that are not the engraver's, at most
  } pages[] = {
      // Key changes to none at a line break (only the naturals that end the system before say
      // so), from one sharp to two and to none within a system, to one and two flats.
      {"keys", "keys", 66, 0},
      // The same printed heavy: the two sharps of the change to D major run together and were
      // read once more as a half note (28 of 66, every later note late), and the thickened
      // staff lines hid the cancelling naturals from the stroke reader (58 of 66).
      {"keys_heavy", "keys", 66, 0},
      // A second engraver's bass staff in cut time under a tempo mark, whose note above the
      // staff is no note of the music.
      {"bass_song", "bass_song", 48, 0},
      // The same printed heavy: its stems, as thick as its thickened staff lines, were taken
      // for no stem (29 of 48 before, 8 played wrong).
      {"bass_song_heavy", "bass_song", 43, 2},
      // 6/8 changing to 3/4, printed light: the thin 8 must still be read (11 of 43 notes
      // when 4/4 was assumed).
      {"jig_light", "jig", 43, 0},
      // Whole notes of the second engraver over two octaves and a half, in chords too; at 200
      // dpi the G5 and B5 resting on the top line and the first ledger line, whose centres lie
      // within half a spacing of that line, were read a third low (27 of 35).
      {"wholes", "wholes", 35, 0},
      {"wholes_200dpi", "wholes", 35, 0},
  };
  const fs::path dir = MakeTempDir("engraved");
  for (const auto& p : pages) {
    SCOPED_TRACE(p.page);
    const PlayedPage played = PlayEngravedPage(dir, p.page, p.midi);
    ASSERT_FALSE(played.expected.empty());
    const int right = SoundingRight(played);
    EXPECT_LE(played.got.size(), played.expected.size());
    EXPECT_LE(int(played.got.size()) - right, p.wrong) << "played: " << NoteString(played.got);
    EXPECT_GE(right, p.held) << "of " << played.expected.size() << "; played: " << NoteString(played.got);
  }
}

// Engraved pages of line symbols: ties (a tied note sounds once), triplets (at two thirds) and
// endings (the repeat played with its alternatives; the engraver's MIDI unfolds the repeats).
// The note F1 (a note right when it sounds at an onset of the engraver's with its key), held at
// the level reached.
TEST(ToolRecognize, EngravedLineSymbolPagesPlayAsPrinted) {
  const struct {
    const char* page;
    double held;
  } pages[] = {
      // Ties within a measure, across barlines and a line break, a note held over three
      // measures, chords with ties; slurs over two to eight notes; hairpins (0.95 while the
      // ties inside the staff were lost: 3 of 7 found).
      {"lines", 1.0},
      // Triplets in every measure of the upper staff: beamed with a 3, and under sloping
      // brackets (0.12 before the 3 of the engraving font was read, 0.27 before sloping
      // brackets were, 0.41 while a 3 between two staff lines and the first stem of a bracket,
      // ending far from it, were missed: each over-full measure put the rest of the staff late).
      {"triplets", 1.0},
      // Two repeats with first and second endings of one and two measures (0.42 before the
      // endings were read: the first ending was played on both passes).
      {"endings", 1.0},
  };
  const fs::path dir = MakeTempDir("engraved-lines");
  for (const auto& p : pages) {
    SCOPED_TRACE(p.page);
    const PlayedPage played = PlayEngravedPage(dir, p.page, p.page, {"--endings"});
    ASSERT_FALSE(played.expected.empty());
    ASSERT_FALSE(played.got.empty());
    const double right = SoundingRight(played);
    const double precision = right / double(played.got.size()), recall = right / double(played.expected.size());
    const double f1 = precision + recall > 0 ? 2 * precision * recall / (precision + recall) : 0;
    ::testing::Test::RecordProperty(std::string("note_f1_") + p.page, std::to_string(f1));
    std::printf("[ engraved ] %s: %zu notes, %zu played, F1 %.3f\n", p.page, played.expected.size(), played.got.size(),
                f1);
    EXPECT_GE(f1, p.held) << "played: " << NoteString(played.got);
  }
}

// The guard of recognition's notes: every engraved page that has its engraver's MIDI, in every
// print (pagegen::kPrintVariants: as engraved, heavier, thinner, thinner and speckled, turned
// half a degree, at 200 dpi), recognised and played; the note F1 of each page in each print is
// held at the level reached, so that a step which finds a symbol of its own where none is
// printed and so moves, drops or re-times a note that was right fails here whatever page kind it
// was tuned on. Grace notes are counted on neither side (notes shorter than kOrnamentTicks): the
// engraver steals their time from the note before, the program from the beat, so the note the
// program's graces delay counts at the beat they took; a grace misread as an ordinary note is
// still caught, by the notes it makes late.
constexpr int64_t kOrnamentTicks = 16;  // at 96 ticks a quarter: a triplet 16th (16) still counts
// A print left out: a page engraved at 200 dpi, or printed light already, is not scanned at
// 200 dpi or thinned again (its one-pixel staff lines would vanish).
constexpr double kNotRun = -1;
constexpr size_t kPrints = std::size(pagegen::kPrintVariants);
constexpr double kHeldRounding = 5e-4;  // the held levels are the reached ones to three places
struct GuardedPage {
  const char* page;
  const char* midi;      // the engraver's MIDI of the page's source
  bool endings;          // recognised with --endings (pages of repeats with first and second endings)
  double held[kPrints];  // note F1 held in each print, in the order of pagegen::kPrintVariants
};
// clang-format off
constexpr GuardedPage kGuardedPages[] = {
  //  page             midi             endings  clean  heavier  thinner  speckled skewed  200dpi
    {"keys",           "keys",         false, {1.000, 1.000, 1.000, 1.000, 1.000, 1.000}},
    {"keys_heavy",     "keys",         false, {1.000, kNotRun, kNotRun, kNotRun, 1.000, 1.000}},
    {"bass_song",      "bass_song",    false, {1.000, 0.925, 0.957, 0.958, 1.000, 1.000}},
    {"jig_light",      "jig",          false, {1.000, 1.000, kNotRun, kNotRun, 1.000, kNotRun}},
    // Turned, the B5 on the first ledger line was refused as a head of three strokes: one white
    // pixel inside its stepped rim split it (0.848).
    {"wholes",         "wholes",       false, {1.000, 1.000, 1.000, 1.000, 0.866, 0.971}},
    {"wholes_200dpi",  "wholes",       false, {1.000, 0.536, kNotRun, kNotRun, 0.986, kNotRun}},
    // A filled head under a slur, thinned or thickened, was read as the slur's 3: its eighths
    // played as triplets (0.864 heavier, 0.831 thinner and speckled, 0.759 at 200 dpi); a
    // tie lying along the top line over a barline made the bar a beamed stem, and the two
    // measures one (0.921 thinner and speckled, 0.897 at 200 dpi). Heavier, the tie c~ | c
    // was lost where its ends pass through the thickened top line (0.988); at 200 dpi both
    // ties of g1~ | g1~ were lost, each traced onto its whole note's rim past the head's middle
    // (0.976).
    {"lines",          "lines",        true,  {1.000, 1.000, 1.000, 1.000, 1.000, 1.000}},
    // At 200 dpi a 3 whose top stroke thins to the box's first row was no 3 (0.845).
    {"triplets",       "triplets",     true,  {1.000, 1.000, 0.974, 0.974, 0.923, 1.000}},
    {"endings",        "endings",      true,  {1.000, 1.000, 1.000, 1.000, 1.000, 1.000}},
    // First and second endings opening and closing systems (0.629 clean before): a bracket
    // opening a system was written on the barline that ends the system's first measure, a
    // measure late and numbered as a first ending, so a repeat's second pass played its first
    // ending again and the music after it was lost or misplaced.
    // Turned, the first ending that opens the fourth system is not found (its line's end
    // stands off the row the line is found on, and its hook is missed). At 200 dpi the last
    // whole note is lost.
    {"endings_breaks", "endings_breaks", true, {1.000, 1.000, 1.000, 1.000, 0.928, 0.992}},
    // Speckled, the tempo mark's note over the first bar was played: the bar of its "=" beside
    // the head's edge was taken for a ledger line under it (0.913).
    {"common_time",    "common_time",  false, {1.000, 1.000, 1.000, 1.000, 1.000, 0.989}},
    {"common_song",    "common_song",  false, {1.000, 1.000, 1.000, 1.000, 1.000, 0.971}},
    // Thinner print erases one line of the second system's upper staff (0.33 while both its
    // staves then started at the first inner barline, without clef, key or first measure).
    {"chorale",        "chorale",      false, {0.997, 1.000, 1.000, 0.997, 1.000, 1.000}},
    {"chorale_200dpi", "chorale",      false, {0.994, 0.915, kNotRun, kNotRun, 0.991, kNotRun}},
    // The same with stems a pixel wide: a filled head left of its stem, which the stem meets at
    // the head's tip alone, was refused, the stem's own column taken for a notch in the head's
    // side (0.978, turned 0.968).
    {"chorale_thin_200dpi", "chorale", false, {0.994, 0.962, kNotRun, kNotRun, 0.978, kNotRun}},
    // Naturals cancelling a key, each stroke read at the column where the next sign's stroke
    // joins it, were missed: those of the change from four sharps to one (0.980, 0.822 at 200
    // dpi), heavier the seven ending the third system (0.881), turned the seven within the
    // first (0.980). At 200 dpi its key of seven flats stopped short at a flat whose stem came
    // out three pixels wide (0.842). Thinner, a cancelling natural whose stroke no single
    // column held whole was measured short and missed (0.980).
    {"sharps",         "sharps",       false, {1.000, 1.000, 1.000, 1.000, 1.000, 1.000}},
    // Grace notes read as graces (0.78 thinner while read as eighths). The beamed grace pair
    // before the first violin's G6 is read as an ordinary note, and the measure after it late.
    // At 200 dpi, ink over the fifth staff's second measure was read as a half note five lines
    // above the staff, though no ledger line was found within a line of its head, and the
    // measure's notes after it played a half late (0.942).
    {"strings",        "strings",      false, {0.962, 0.936, 0.962, 0.962, 0.962, 0.974}},
    // The cello's first note in E major read a sharp from the 2/4 before it (its F played for
    // E), and the 4/4 after the naturals that end the third system went unread, so the last
    // system kept 2/4 (0.942). Heavier print read no note right: the cut-time test of the
    // viola's third key sharp (the cello's fifth) reached left into the thickened sharp before
    // it, whose stroke fills the staff's middle, and vetoed the whole seven-sharp key, whose
    // sharps were then read as notes (0.000). Its change to seven flats, cancelled by seven
    // thickened naturals, was not read (0.248): the viola's lines were measured 26 pixels
    // thick where its bracket and last barline stand at the staff's sample points, which took
    // the naturals' ink away with the lines', and the naturals' strokes, run into the thickened
    // lines and into each other, were measured through them. The common time restated at the
    // last system's start joined the first system's group and was lost, so in heavier print
    // (where the cautionary one before it goes unread) the last system kept 2/4 (0.255 before:
    // as many right, four fewer played). Turned, the same naturals were missed (0.805). At 200
    // dpi its keys of flats stopped at a flat whose stem came out three pixels wide (0.869).
    // Turned, a cancelling natural whose left stroke stands in the columns of the one before it
    // was missed (0.931). Thinner, speckled and turned, the digits of signatures read right were
    // also read as notes (0.881, 0.862; 0.966 turned). Thinner and speckled, cancelling naturals
    // below the new key's first accidental were read as whole notes (0.947, 0.929). Speckled, an
    // open head with a speck in its hole was refused (0.983).
    {"clef_keys",      "clef_keys",    false, {1.000, 1.000, 1.000, 1.000, 0.994, 0.983}},
    // The sharp after a double sharp, printed with a natural before it, was read as that
    // natural (0.855); a double sharp whose right arms end square was refused (its box left out
    // its last column, the only one with the notch between those arms); a double flat whose
    // first bowl touches the second flat's stem was not found (0.964 at 200 dpi, 0.991 clean).
    {"doubles",        "doubles",      false, {1.000, 0.670, 0.927, 0.927, 0.991, 1.000}},
    // The second engraver's double flats, read as one flat (0.964), and its narrow flats at 200
    // dpi, whose bowls end a pixel short of the width a flat's bowl reaches (0.727); its naturals
    // at 200 dpi, whose right stroke a pixel wide is the last column of a box of odd width,
    // were not naturals to the scorer (0.782). Heavier, the naturals cancelling a key, touching,
    // had two of their strokes measured as one and were not read (0.721).
    {"doubles_song",   "doubles_song", false, {1.000, 0.852, 0.836, 0.836, 0.982, 0.891}},
    // Time changes of the second engraver at line breaks, without a cautionary signature: its
    // flat-topped 3 went unread (the second system's 3/4 played as 4/4), and a 4/4 restating
    // the time at the last system's start, after a change to 3/4 within the system before,
    // was grouped with the first system's 4/4 and lost (0.391).
    {"meters_song",    "meters_song",  false, {1.000, 0.967, 1.000, 1.000, 1.000, 1.000}},
    // An upbeat told by the last measure alone.
    {"pickup",         "pickup",       false, {1.000, 1.000, 1.000, 1.000, 1.000, 1.000}},
    // Triplets of eighths under brackets with their 3, above and below the notes, beamed
    // triplets with their 3 alone and quarter triplets under brackets, over a bass staff
    // (tuplet_brackets; 0.741 at 200 dpi, where its 3 thins to strokes a row or two thick at
    // the box's edges). The same of the second engraver (tuplets_song: 0.477, 0.873, 0.457,
    // 0.457, 0.505, 0.475 before), whose italic 3, of hairlines, was no 3: every bracketed
    // measure too full. Its brackets slope with the beams, hooks ending level (a half of each
    // has one hook, the halves stand at different heights), one curve stands for a bracket with
    // the 3 outside it. Thinner its 3 falls apart into hairline pieces, which between a
    // bracket's halves are read as the 3 they are left of (0.457 thinner and speckled before).
    // At 200 dpi its 3 falls apart too, and its hooks, 7 pixels long, were refused as shorter
    // than a hook's least length, counted in pixels of 300 dpi (0.475; 0.640 while a 3 keeping
    // a stub of its top stroke, or with its foot hanging far below the line, went unread). A
    // bracket whose sloped half runs into the staff's bottom line was refused, the half followed
    // on along the line past the other hook's reach (0.942 clean, 0.824 thinner, 0.952 turned,
    // 0.883 at 200 dpi); it ends where it meets the line. The bracket under c B A in the third
    // system's last measure, set low into the staff, was read in no print but the turned one
    // (0.957, 0.952, 0.839, 0.735): its right hook, reaching up to the staff's bottom line, was
    // measured from that line as a hook pointing down, and heavier and thinner the end where the
    // half runs out of the line was taken for a second hook. Speckled, specks under a broken
    // 3's foot spoiled its shape (0.780), one right of its top (0.825), one above it (0.854): a
    // piece no larger than a speck, standing well above, below or right of the larger pieces, is
    // no part of the 3. The curve with its 3 beyond the apex (measure 16) was read clean only:
    // thinner and at 200 dpi its 3 falls apart as between a bracket's halves and is read from its
    // pieces there too (0.883 thinner, 0.899 at 200 dpi). Speckled, a speck left of those pieces,
    // in the rows of its middle, spoiled it (0.883): only the foot, at the bottom, reaches left of
    // the bowls. Turned, the curve's bottom, set straight again, was a run longer than the two
    // head widths a curved bracket's apex was allowed (0.967). A 3 broken by thin print (and at
    // 200 dpi) was read between a bracket's halves and beyond a curve, never under a beam of
    // three: the two beamed triplets of the last system's first measure and the triplet under
    // the bracket lying on the second system's bottom line in its third measure were played as
    // eighths (0.913 thinner and speckled, 0.928 at 200 dpi). That bracket, its line merged with
    // the staff line, was never looked at as a bracket (its beam and 3 gave the triplet); it is
    // read in every print now, and the beam's reading of the same triplet is dropped. Thinner
    // and speckled, the bass staff's key flat in the first system, whose thin stem the print
    // breaks up, was passed over for the upright of the 4 after it, and its B flats played as B
    // (0.981, 0.966). Turned and at 200 dpi, the note of the tempo mark over the first system
    // played as an E6 at the start (0.995): the bracket of the triplet under it lay in the rows
    // of the first ledger line above the staff and was taken for the note's ledger line, two
    // lines short of the head.
    {"tuplet_brackets", "tuplet_brackets", false, {1.000, 1.000, 1.000, 0.995, 1.000, 1.000}},
    {"tuplets_song",   "tuplets_song", false, {1.000, 0.995, 1.000, 0.986, 1.000, 1.000}},
    // Quarter triplets of high notes whose brackets the second engraver lays on the staff's
    // bottom line, merged with it (0.647 in every print, 0.629 turned, before): the bracket's
    // line stood in the staff's rows, never looked at as a bracket, and each triplet played as
    // quarters. Turned and set straight again, the line steps from row to row, each row a short
    // run of a half (0.895 while only that run was taken). Turned, the tempo mark's note played
    // as a note at the start, the two ledger lines of the D6 under it taken for its own, two
    // lines short of its head (0.974). Speckled, specks beside the broken 3 of the second bracket spoil it.
    {"triplets_on_line", "triplets_on_line", false, {1.000, 1.000, 1.000, 0.919, 1.000, 1.000}},
    // Down-bow and up-bow marks over notes on every staff position (0.600, 0.618, 0.592, 0.588,
    // 0.694, 0.648 before): a down-bow's bar, its legs hanging towards the note under it, was
    // taken for a beam over that note's stem, which took the note into its middle and lost it.
    // Heavier, the bar over E4 is read as a second head of its stem, and a note goes; speckled,
    // the first measure's clef and key are lost to the specks.
    {"bowings",        "bowings",      false, {1.000, 0.909, 1.000, 1.000, 1.000, 1.000}},
    // First and second endings over a row of guitar-chord diagrams, and under it (0.286, 0.145
    // heavier, before): over the diagrams of the page's first system the brackets stand higher
    // than that staff's region reaches, and the first ending was played on both passes.
    // Heavier, the start repeat of the second score is not read, and its repeat counts its
    // passes on from the first score's.
    {"diagram_endings", "diagram_endings", true, {1.000, 0.636, 1.000, 1.000, 1.000, 1.000}},
    // Guitar-chord diagrams over melodies, alone and under chord names, one and two chords a
    // measure, in several keys: a row of diagrams, whose fret lines line up from grid to grid,
    // was taken for a staff; where its windows held only paper the end confirmation walked out
    // of the profile and crashed the program (fret_diagrams, clean), and turned, the
    // E major row of fret_chords played as a staff of one whole note, every later note a
    // measure late (0.519). Heavier and at 200 dpi, the stem of a half note on the top space,
    // reaching down to the bottom line, is read as a barline, and the notes after it late.
    {"fret_diagrams",  "fret_diagrams", false, {1.000, 0.284, 1.000, 1.000, 1.000, 0.296}},
    {"fret_chords",    "fret_chords",  false, {1.000, 1.000, 1.000, 1.000, 0.989, 1.000}},
    // A third engraver's melody of one staff, and its piano page of triplet eighths over
    // quarter notes. Speckled and at 200 dpi its triplets' 3 is not read, and they play as
    // eighths.
    {"melody_sheet",   "melody_sheet", false, {1.000, 1.000, 1.000, 1.000, 1.000, 1.000}},
    {"piano_sheet",    "piano_sheet",  false, {1.000, 1.000, 1.000, 0.768, 1.000, 0.561}},
    // Its swing triplets, a quarter and an eighth (or an eighth and a quarter) under brackets
    // with hooks and an italic 3 in their gap, over and under the notes of both staves, beamed
    // triplets under a bare 3 (0.471 before, clean): a half of a bracket sloping with its notes
    // steps from row to row in runs shorter than a head, and halves over two notes set close are
    // shorter than a head themselves, so neither was looked at as a bracket; and where the next
    // triplet's bracket began over the flag of the one before, the two shared that note, and the
    // later one was refused. Still wrong: the A5 opening the third measure is lost and every B4
    // plays as B flat (clean, thinner, turned); speckled and at 200 dpi some brackets go unread.
    {"swing_sheet",    "swing_sheet",  false, {0.843, 0.978, 0.854, 0.762, 0.843, 0.642}},
};
// clang-format on

std::vector<SmfNote> WithoutOrnaments(const std::vector<SmfNote>& notes) {
  std::vector<SmfNote> out;
  for (const SmfNote& n : notes)
    if (n.length >= kOrnamentTicks) out.push_back(n);
  return out;
}

// The notes played without their ornaments, each note that sounds when ornaments of its track
// and channel end (the program plays grace notes on the beat and the note after them) moved
// back to where the first of that run of ornaments began.
std::vector<SmfNote> WithoutOrnamentsAtTheirBeat(const std::vector<SmfNote>& notes) {
  auto ornamentEndingAt = [&](const SmfNote& n, int64_t at) -> const SmfNote* {
    for (const SmfNote& g : notes)
      if (g.length < kOrnamentTicks && g.length > 0 && g.track == n.track && g.channel == n.channel &&
          g.onset + g.length == at)
        return &g;
    return nullptr;
  };
  std::vector<SmfNote> out;
  for (const SmfNote& n : notes) {
    if (n.length < kOrnamentTicks) continue;
    SmfNote moved = n;
    while (const SmfNote* g = ornamentEndingAt(n, moved.onset)) moved.onset = g->onset;
    out.push_back(moved);
  }
  return out;
}

double SoundingF1(const PlayedPage& p) {
  const double right = SoundingRight(p);
  if (p.got.empty() || p.expected.empty()) return 0;
  const double precision = right / double(p.got.size()), recall = right / double(p.expected.size());
  return precision + recall > 0 ? 2 * precision * recall / (precision + recall) : 0;
}

void PrintTo(const GuardedPage& page, std::ostream* os) { *os << page.page; }

// An engraved page's image (tests/recognition/engraved), its first page kept by its shell.
struct EngravedImage {
  ShellPtr shell;
  const EngineImage* image = nullptr;
};
EngravedImage LoadEngravedImage(const std::string& page) {
  EngravedImage out;
  int format = 0;
  out.shell = LoadImageFile((fs::path(VUVOZE_ENGRAVED_DIR) / (page + ".tif")).string(), &format);
  out.image = out.shell ? GetListItem(out.shell.get(), 0) : nullptr;
  return out;
}

// The image printed as `variant` (pagegen::PrintVariant) into dir, recognised and played; empty
// when the print could not be made.
PlayedPage PlayPrint(const EngineImage& image, const fs::path& dir, const std::string& variant, const std::string& midi,
                     const std::vector<std::string>& options) {
  const ImagePtr printed = pagegen::PrintVariant(image, variant);
  EXPECT_NE(printed, nullptr);
  const fs::path tif = dir / (variant + ".tif");
  if (!printed || SaveImageFile(tif.string(), printed.get(), kFormatTiffG4) != 0) {
    ADD_FAILURE() << "cannot print " << variant;
    return {};
  }
  return PlayPageImage(dir, tif, variant, midi, options);
}

// The texts recognition wrote on the score's first page, in order.
std::vector<std::string> ScoreTexts(const fs::path& vez) {
  std::vector<std::string> texts;
  std::string error;
  constexpr int kRow = 3;
  const bool read = notescore::ReadOpenedScoreContext(
      vez.string(),
      [&](CStoreContext& context) {
        ScoreHeader* h = context.m_pHeader;
        LeaveToHeader(h, kRow);
        if (!GoToPart(h, kRow, 0) || !GoToPage(h, kRow, 0)) return;
        for (int s = 0; GoToSystem(h, kRow, s); ++s)
          for (int staff = 0; GoToStaff(h, kRow, staff); ++staff)
            WalkRecords(RowStaffBlock(h, kRow), 0, [&](int at, SymbolRecord* r) {
              if (r->m_dwTag == kTagText)
                texts.push_back(CLyricText(CTextCursor(&context, kRow, at).GetText(), kSyllableWordEnd).GetVerse(0));
              return true;
            });
        LeaveToHeader(h, kRow);
      },
      &error);
  EXPECT_TRUE(read) << error;
  return texts;
}

// First and second endings that open and close systems (endings_breaks), in every print of the
// guard, recognised with the Endings option and without it. With it the page plays as printed
// (the guard holds its note F1); without it every repeat plays its first ending on both passes
// and its second ending after it, and no measure is lost: held against lilypond's MIDI of that
// reading. Either way the numbers of the brackets found are no texts: "1." and "2." had been
// written as texts over the staff, one for every bracket. The bar numbers printed at the
// systems' starts are texts still.
TEST(EngravedEndings, EndingsAtLineBreaksLoseNoMeasureAndLeaveNoNumberAsText) {
  // Without endings, the note F1 held in each print (at 200 dpi the last whole note is lost).
  constexpr double kPlainHeld[kPrints] = {1.000, 1.000, 1.000, 1.000, 1.000, 0.993};
  // Ending numbers still written as texts, at most (turned, the first ending that opens the
  // fourth system is not found: the ends of its line stand off the row it is found on, and its
  // hook is missed; it is neither written nor its number known).
  constexpr int kNumbersLeft[kPrints] = {0, 0, 0, 0, 1, 0};
  const struct {
    const char* name;
    bool endings;
    const char* midi;
  } modes[] = {{"with endings", true, "endings_breaks"}, {"without endings", false, "endings_breaks_plain"}};
  const EngravedImage engraved = LoadEngravedImage("endings_breaks");
  ASSERT_NE(engraved.image, nullptr);
  const fs::path dir = MakeTempDir("endings-breaks");
  for (const auto& mode : modes) {
    SCOPED_TRACE(mode.name);
    std::vector<std::string> options = {"--jobs", "1"};
    if (mode.endings) options.push_back("--endings");
    for (size_t v = 0; v < kPrints; ++v) {
      const std::string variant(pagegen::kPrintVariants[v]);
      SCOPED_TRACE(variant);
      const PlayedPage played = PlayPrint(*engraved.image, dir, variant, mode.midi, options);
      ASSERT_FALSE(played.expected.empty());
      if (!mode.endings) {
        std::printf("[ endings  ] endings_breaks without endings %-9s F1 %.3f (held %.3f)\n", variant.c_str(),
                    SoundingF1(played), kPlainHeld[v]);
        EXPECT_GE(SoundingF1(played) + kHeldRounding, kPlainHeld[v]) << "played: " << NoteString(played.got);
      }
      int numbers = 0;
      std::string read;
      for (const std::string& t : ScoreTexts(dir / (variant + ".vez")))
        if (t.find_first_not_of("0123456789") != std::string::npos) {
          ++numbers;
          read += " " + ::testing::PrintToString(t);
        }
      EXPECT_LE(numbers, kNumbersLeft[v]) << "texts that are no bar numbers:" << read;
    }
  }
}

class EngravedPrints : public ::testing::TestWithParam<GuardedPage> {};

TEST_P(EngravedPrints, NoteF1HoldsInEveryPrint) {
  const GuardedPage& page = GetParam();
  const fs::path dir = MakeTempDir(std::string("guard-") + page.page);
  const EngravedImage engraved = LoadEngravedImage(page.page);
  ASSERT_NE(engraved.image, nullptr) << page.page;
  std::vector<std::string> options = {"--jobs", "1"};
  if (page.endings) options.push_back("--endings");
  for (size_t v = 0; v < kPrints; ++v) {
    if (page.held[v] == kNotRun) continue;
    const std::string variant(pagegen::kPrintVariants[v]);
    SCOPED_TRACE(variant);
    PlayedPage played = PlayPrint(*engraved.image, dir, variant, page.midi, options);
    ASSERT_FALSE(played.expected.empty());
    played.expected = WithoutOrnaments(played.expected);
    played.got = WithoutOrnamentsAtTheirBeat(played.got);
    const double f1 = SoundingF1(played);
    std::printf("[ guard    ] %-15s %-9s notes %3zu played %3zu right %3d  F1 %.3f (held %.3f)\n", page.page,
                variant.c_str(), played.expected.size(), played.got.size(), SoundingRight(played), f1, page.held[v]);
    ::testing::Test::RecordProperty("note_f1_" + variant, std::to_string(f1));
    EXPECT_GE(f1 + kHeldRounding, page.held[v]) << "played: " << NoteString(played.got);
  }
}

// The string score's grace notes (a small head, a small flag, slashed or not, before a note of
// every staff; the engraver plays each shorter than kOrnamentTicks): read as grace notes they
// sound as ornaments with the engraver's keys and take no time of their measure. Read as
// ordinary eighths in thin print, each had overfilled its measure, its last notes unplayed.
// Held per print at the level reached: the graces sounding with their keys, and at most so many
// ornaments sounding at another key. Clean, heavier, turned and at 200 dpi most graces were
// lost while their heads were graded against the staff's heads (too narrow to be heads: 1, 1,
// 0 and 0 read), and the viola's grace above its staff went to the staff above, a tenth low.
// Heavier, one grace still sounds at another key. The beamed pair of sixteenths is not read as
// graces yet.
TEST(EngravedGraces, TheStringScoresGraceNotesSoundAsOrnaments) {
  const struct { int read, wrong; } held[] = {{6, 0}, {4, 1}, {6, 0}, {6, 0}, {6, 0}, {5, 0}};
  static_assert(std::size(held) == kPrints);
  const EngravedImage engraved = LoadEngravedImage("strings");
  ASSERT_NE(engraved.image, nullptr);
  const fs::path dir = MakeTempDir("graces");
  for (size_t v = 0; v < kPrints; ++v) {
    const std::string variant(pagegen::kPrintVariants[v]);
    SCOPED_TRACE(variant);
    const PlayedPage played = PlayPrint(*engraved.image, dir, variant, "strings", {"--jobs", "1"});
    ASSERT_FALSE(played.expected.empty());
    std::multiset<int> graces;
    for (const SmfNote& n : played.expected)
      if (n.length < kOrnamentTicks) graces.insert(n.key);
    ASSERT_EQ(graces.size(), 8u);
    int read = 0, wrong = 0;
    for (const SmfNote& n : played.got) {
      if (n.length >= kOrnamentTicks) continue;
      if (auto it = graces.find(n.key); it != graces.end()) {
        graces.erase(it);
        ++read;
      } else {
        ++wrong;
      }
    }
    std::printf("[ graces   ] strings %-9s %d read, %d at another key\n", variant.c_str(), read, wrong);
    EXPECT_GE(read, held[v].read) << "played: " << NoteString(played.got);
    EXPECT_LE(wrong, held[v].wrong) << "played: " << NoteString(played.got);
  }
}

// Time signatures after every key. Three pages (time_keys_1 to 3, written by time_keys.py with
// their truth) hold every time signature of 2/2, 3/2, 2/4, 3/4, 4/4, 5/4, 6/4, 3/8, 6/8, 9/8,
// 12/8, common and cut time after every key of 0 to 7 sharps and 1 to 7 flats, at a system's
// start and after key changes within it, one staff a system. In every print of the guard each
// page is played (its note F1 held as the guard holds it), and the time signatures the score
// holds are compared, system by system and in order, with the truth: a signature misread re-times
// every later note of the page, whatever the pitches. Held at the levels reached.
struct SignaturePage {
  const char* page;
  double held[kPrints];  // note F1, in the order of pagegen::kPrintVariants
  int read[kPrints];     // of the page's time signatures, how many are read right
};
// The note F1 counts each note at its onset from the page's start: a single signature misread
// re-times the rest of the page, so a print's F1 stays low until all its signatures are read,
// and reading more of them can lower it (at 200 dpi the second page's F1 went from 0.413 to
// 0.078 while its signatures read right went from 51 to 57; turned, the first page's from 0.414
// to 0.407 while its signatures went from 61 to 63). A 12 read as no digit at 200 dpi, a pixel
// short of the width of two digits, is read as a one and a two after all (one signature more on
// each page at 200 dpi, two turned); a speck in a digit's hole no longer stops the hole's tracing
// (one more on the third page speckled, its F1 from 0.444 to 0.442). A key flat whose stem came
// out three or four pixels wide ended its key (at 200 dpi every key of more than one flat after
// its first): its time signature was lost or read inside the key (heavier 61, 61, 63 and at
// 200 dpi 60, 57, 60 read before). At a key change the 2 of a 2/4 after three flats, read as a
// time signature where a fourth flat would stand, dropped the whole new key, not only itself:
// the first page's bars of three flats played as naturals (F1 0.993 clean). Heavier, touching
// naturals were measured as one stroke and read as flats (62 read on the second page); a key
// sharp touched by the higher one before it was refused, which ended changes to six sharps
// heavier and to seven speckled (64 read on the second page heavier, on the first speckled).
// Heavier, with every signature read, the stem of a half note in the bottom space, up to the top
// line and as wide as a thin bar, was taken for a bar: its head was lost, the measure split in
// two and every later note played a measure late (F1 0.676, 0.007 and 0.674). A speck beside a
// digit widened the digit's box, which then held no digit (the 4 of the second page's 3/4 after
// five sharps, speckled: 63 read, F1 0.022); a speck joined to the ball of a 3's lower stroke
// end, in the mouth of its lower bay, ended the bay's tracing (the 3 of the same page's 3/2,
// speckled: 64 read, F1 0.036). Two specks beside a bar's upper half made that side as dark as
// the bar, which was refused, and the key and time signature after it were never read (the
// third page's 6/4 after five flats, speckled: 64 read, F1 0.601).
// Turned, a natural's stroke that steps a column aside was measured short and the naturals of
// changes from five and seven sharps refused, with every later key of their system (63 read on
// the first and third pages, F1 0.414 and 0.581). Turned and at 200 dpi, seven naturals set so
// tight that the fifth one's left stroke stands in the columns of the fourth one's right stroke
// were read as four, and the one flat after them was looked for among the rest: the change from
// seven sharps read as naturals alone (64 read on the second page turned, F1 0.410). The digits
// of a signature read right were also read as a note inside it: the upright of a 4 beside its
// triangle as a half note in thinner print, a filled 8 as a quarter heavier, each overfilling its
// measure (F1 thinner 0.911, 0.871, 0.885; heavier 0.889, 0.874, 0.916; the second page
// speckled 0.842 and turned 0.942, the third speckled 0.878). At 200 dpi the system's vote
// dropped the common time after five flats on the second page: its second look asked the C's
// lower arm to rise two pixels over its neighbours, which the arm missed by one (62 read, F1
// 0.520). At 200 dpi too, the box of a 12 lost the 1's flag and the 2's last column, each inked
// in one part of the half only and taken for margin, and no pair of digits fitted the rest: three
// 12/8 were not read (the first page 64 read, the second 63 with the common time mended, F1
// 0.733).
// The pages never change clef, yet a time signature in the gap after a key change (the 3 over the
// 2 of 3/2) was found as a small treble clef and written as a clef change: twelve systems of the
// three pages across the prints, the second page's clean print among them.
// A cancelling natural whose middle lay below or above the new key's first accidental was read as
// a whole note: the key's area, where no head is read, had only that accidental's rows (each
// overfilled its measure: F1 the first page speckled 0.978, the second heavier 0.971 and
// speckled 0.964, the third thinner 0.979 and speckled 0.964). Heavier, a natural's stroke beside
// its thick middle was read as a grace note's stem, flag and head, which took time from the first
// note after the key (F1 0.989, 0.982, 0.982).
// The second and third pages each change from one flat to none at a line break, printing no
// warning at the line's end and no key at the next start; with no key record there the flat
// stayed in force and the B4 of that system played as B flat, the one wrong note of the clean
// prints (0.993; heavier 0.993 both, thinner 0.993 both, speckled 0.993 and 0.978, turned 0.957
// and 0.979, at 200 dpi 0.726 and 0.993). Speckled, a half note whose head held a speck in its
// hole was refused, the speck taken for the hole's end, and the rest of its measure moved up (F1
// the first page 0.989, the third 0.986). Turned, the C of common time after a key change was read
// as a quarter rest as well, which took the first beat of its measure (F1 0.986, 0.964, 0.986); at
// 200 dpi a rest read inside a time signature of the second page did the same (0.986).
// clang-format off
constexpr SignaturePage kSignaturePages[] = {
  //  page          note F1: clean  heavier  thinner  speckled skewed  200dpi   signatures read right: the same
    {"time_keys_1", {1.000, 1.000, 1.000, 1.000, 1.000, 1.000}, {65, 65, 65, 65, 65, 65}},
    {"time_keys_2", {1.000, 1.000, 1.000, 1.000, 0.978, 1.000}, {65, 65, 65, 65, 65, 65}},
    {"time_keys_3", {1.000, 1.000, 1.000, 0.996, 1.000, 1.000}, {65, 65, 65, 65, 65, 65}},
};
// clang-format on

void PrintTo(const SignaturePage& page, std::ostream* os) { *os << page.page; }

// A time signature as the truth writes it: "C", "cut" or "n/d".
std::string TimeSignatureName(int numerator, int denominator) {
  if (numerator == 0) return denominator == 2 ? "cut" : "C";
  return std::to_string(numerator) + "/" + std::to_string(denominator);
}

// The truth of a signature page: per system, its time signatures in order (a token "key:time"
// each).
std::vector<std::vector<std::string>> TruthTimeSignatures(const std::string& text) {
  std::vector<std::vector<std::string>> systems;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream tokens(line);
    systems.emplace_back();
    for (std::string t; tokens >> t;) systems.back().push_back(t.substr(t.find(':') + 1));
  }
  return systems;
}

// What the first staff of every system of the score's first page holds: its time signatures
// in order, and the clefs written after the staff's opening one (a clef change).
struct SystemSigns {
  std::vector<std::string> times;
  int clefChanges = 0;
};
std::vector<SystemSigns> ScoreSystemSigns(const fs::path& vez) {
  std::vector<SystemSigns> systems;
  std::string error;
  constexpr int kRow = 3;
  const bool read = notescore::ReadOpenedScore(
      vez.string(),
      [&](ScoreHeader* h) {
        LeaveToHeader(h, kRow);
        if (!GoToPart(h, kRow, 0) || !GoToPage(h, kRow, 0)) return;
        for (int s = 0; GoToSystem(h, kRow, s); ++s) {
          systems.emplace_back();
          if (!GoToStaff(h, kRow, 0)) continue;
          int clefs = 0;
          for (SymbolRecord* r = FirstRecord(h, kRow); r; r = NextRecord(h, kRow)) {
            if (r->m_dwTag == kTagTimeSig && r->m_nLength > kTimeDenominatorOffset)
              systems.back().times.push_back(
                  TimeSignatureName(r->Bytes()[kTimeNumeratorOffset], r->Bytes()[kTimeDenominatorOffset]));
            if (r->m_dwTag == kTagClef && ++clefs > 1) ++systems.back().clefChanges;
          }
        }
      },
      &error);
  EXPECT_TRUE(read) << error;
  return systems;
}

// Of the truth's signatures of one system, how many the score holds in the same order (the
// longest common sequence).
int SignaturesInOrder(const std::vector<std::string>& truth, const std::vector<std::string>& got) {
  std::vector<std::vector<int>> n(truth.size() + 1, std::vector<int>(got.size() + 1, 0));
  for (size_t i = 1; i <= truth.size(); ++i)
    for (size_t j = 1; j <= got.size(); ++j)
      n[i][j] = truth[i - 1] == got[j - 1] ? n[i - 1][j - 1] + 1 : std::max(n[i - 1][j], n[i][j - 1]);
  return n[truth.size()][got.size()];
}

std::string Joined(const std::vector<std::string>& v) {
  std::string out;
  for (const std::string& s : v) out += (out.empty() ? "" : " ") + s;
  return out;
}

class EngravedTimeSignatures : public ::testing::TestWithParam<SignaturePage> {};

TEST_P(EngravedTimeSignatures, EverySignatureIsReadAfterItsKeyInEveryPrint) {
  const SignaturePage& page = GetParam();
  const fs::path dir = MakeTempDir(std::string("signatures-") + page.page);
  const EngravedImage engraved = LoadEngravedImage(page.page);
  ASSERT_NE(engraved.image, nullptr) << page.page;
  const auto truth = TruthTimeSignatures(ReadText(fs::path(VUVOZE_ENGRAVED_DIR) / (std::string(page.page) + ".txt")));
  size_t signatures = 0;
  for (const auto& system : truth) signatures += system.size();
  ASSERT_EQ(signatures, 65u) << "five a system, thirteen systems";
  for (size_t v = 0; v < kPrints; ++v) {
    const std::string variant(pagegen::kPrintVariants[v]);
    SCOPED_TRACE(variant);
    PlayedPage played = PlayPrint(*engraved.image, dir, variant, page.page, {"--jobs", "1"});
    ASSERT_FALSE(played.expected.empty());
    const double f1 = SoundingF1(played);
    const auto got = ScoreSystemSigns(dir / (variant + ".vez"));
    int right = 0, clefChanges = 0;
    std::string misread, falseClefs;
    for (size_t s = 0; s < truth.size(); ++s) {
      const std::vector<std::string> none;
      const std::vector<std::string>& read = s < got.size() ? got[s].times : none;
      if (s < got.size() && got[s].clefChanges > 0) {
        clefChanges += got[s].clefChanges;
        falseClefs += " " + std::to_string(s);
      }
      const int inOrder = SignaturesInOrder(truth[s], read);
      right += inOrder;
      if (inOrder != int(truth[s].size()) || read.size() != truth[s].size())
        misread += "\n  system " + std::to_string(s) + ": " + Joined(truth[s]) + " read " + Joined(read);
    }
    std::printf("[ times    ] %-12s %-9s signatures %2d of %zu right  F1 %.3f (held %d, %.3f)  clef changes %d%s\n",
                page.page, variant.c_str(), right, signatures, f1, page.read[v], page.held[v], clefChanges,
                misread.c_str());
    ::testing::Test::RecordProperty("note_f1_" + variant, std::to_string(f1));
    EXPECT_GE(f1 + kHeldRounding, page.held[v]) << "played: " << NoteString(played.got);
    EXPECT_GE(right, page.read[v]) << misread;
    // The pages change key and time but never clef: a clef found inside a staff is a false
    // symbol (on a staff of another clef it would move every later pitch).
    EXPECT_EQ(clefChanges, 0) << "clef changes written in systems" << falseClefs;
  }
}

INSTANTIATE_TEST_SUITE_P(Pages, EngravedTimeSignatures, ::testing::ValuesIn(kSignaturePages),
                         [](const ::testing::TestParamInfo<SignaturePage>& info) {
                           return std::string(info.param.page);
                         });

INSTANTIATE_TEST_SUITE_P(Pages, EngravedPrints, ::testing::ValuesIn(kGuardedPages),
                         [](const ::testing::TestParamInfo<GuardedPage>& info) {
                           return std::string(info.param.page);
                         });

}  // namespace
}  // namespace vuvoze::test
