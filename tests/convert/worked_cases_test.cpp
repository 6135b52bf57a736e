// What a score plays, note for note, for the cases where the conversion's arithmetic is easy
// to get wrong: note values and rests in ticks, voices, grace notes, ornaments and marks.
// Ticks are 96 a quarter throughout.

#include "convert/convert_test.h"
#include "convert/record_walk.h"
#include "editor/score_editor.h"
#include "editor/store_services.h"
#include "platform/core/document.h"
#include "scorecontext/score_lookup.h"
#include "store/store.h"

namespace vuvoze::test {
namespace {

// What a piece plays: its notes, and where given its tempo changes (TempoString), its volume
// and sustain-pedal changes (ControllerString) and whether a stem overflowed the voices a
// staff allows.
struct NotesCase {
  const char* name;
  const char* piece;
  const char* notes;  // NoteString of what plays
  const char* tempos = nullptr;
  const char* volumes = nullptr;
  const char* pedals = nullptr;
  int overflow = -1;  // 1: the conversion reports a voice overflow, 0: it does not
};

const NotesCase kNotesCases[] = {
    // A measure holding only a whole rest lasts the time signature's measure, not a whole.
    {"WholeRestIn3_4", "staff treble time=3/4\nv1: r1 | c'4 r2\n", "60@288+96"},
    // Held to the time signature, a measure lasts the signature's length: what runs past its
    // barline plays not at all (Error Check names such a measure), and a later measure, of this
    // staff or another, starts on its own beat. A short first measure is an upbeat with its own
    // length only when the score says so (its first measure unnumbered, or a last measure in
    // the same time signature that holds just what the first lacks); else it keeps the
    // signature's length too.
    {"OverfullMeasureKeepsItsLength", "staff treble time=2/4\nv1: c'4 d'4 e'4 | f'2\n",
     "60@0+96 62@96+96 65@192+192"},
    {"OverfullInOneVoiceOfTwo", "staff treble time=2/4\nv1: c''4 d''4 e''4 | f''2\nv2: c'2 | f'2\n",
     "60@0+192 72@0+96 74@96+96 65@192+192 77@192+192"},
    {"OverfullStaffLeavesTheOtherStavesDownbeats",
     "staff treble time=2/4\nv1: c''4 d''4 e''4 | f''2 | g''2\nstaff bass time=2/4\nv1: c2 | f2 | g2\n",
     "48@0+192 72@0+96 74@96+96 53@192+192 77@192+192 55@384+192 79@384+192"},
    {"ShortFirstMeasureIsNoUpbeatUnlessTheScoreSaysSo", "staff treble time=3/4\nv1: g'4 | c''2.\n",
     "67@0+96 72@288+288"},
    {"UpbeatMeasure", "upbeat\nstaff treble time=3/4\nv1: g'4 | c''2.\n", "67@0+96 72@96+288"},
    {"UpbeatLeftUnnumberedWhateverTheLastMeasureHolds", "upbeat\nstaff treble time=3/4\nv1: g'4 | c''2. | e''4\n",
     "67@0+96 72@96+288 76@384+96"},
    {"UpbeatCompletedByTheLastMeasure", "staff treble time=3/4\nv1: g'4 | c''2. | e''2\n",
     "67@0+96 72@96+288 76@384+192"},
    {"LastMeasureThatDoesNotCompleteTheFirst", "staff treble time=3/4\nv1: g'4 | c''2. | e''4\n",
     "67@0+96 72@288+288 76@576+96"},
    {"ShortLastMeasureAfterAFullFirst", "staff treble time=3/4\nv1: c''2. | g'4 | e''2\n",
     "72@0+288 67@288+96 76@576+192"},
    // The last measure completes the upbeat of the first only in the same time signature.
    {"LastMeasureInAnotherTimeSignature", "staff treble time=3/4\nv1: g'4 | c''2. | \\time 4/4 e''2\n",
     "67@0+96 72@288+288 76@576+192"},
    {"UpbeatCompletedAfterAChangeOfTimeSignature",
     "staff treble time=3/4\nv1: g'4 | \\time 4/4 c''1 | \\time 3/4 e''2\n", "67@0+96 72@96+384 76@480+192"},
    // The last measure lies in a later system: the first is settled again when it is reached.
    {"UpbeatCompletedInALaterSystem", "staff treble time=3/4\nv1: g'4 | c''2. \\break | d''2. | e''2\n",
     "67@0+96 72@96+288 74@384+288 76@672+192"},
    // Graces before the beat of the second measure end the upbeat, and a dynamics mark after
    // the upbeat's note takes effect at its end, when the last measure decides it is one.
    {"GracesBeforeTheBeatEndAnUpbeatTheLastMeasureCompletes",
     "option grace-before\nstaff treble time=3/4\nv1: g'4 | \\grace d''16 \\grace e''16 c''2. | e''2\n",
     "67@0+84 74@84+6 76@90+6 72@96+288 76@384+192"},
    {"AMarkAtTheEndOfAnUpbeatTheLastMeasureCompletes", "staff treble time=3/4\nv1: g'4 \\p | c''2. | e''2\n",
     "67@0+96 72@96+288 76@384+192", nullptr, "100@0 65@96*4"},
    // Every staff of the part plays the upbeat; a staff whose first measure is full holds the
    // others to the full measure.
    {"UpbeatOnEveryStaff", "staff treble time=3/4\nv1: g'4 | c''2. | e''2\nstaff bass time=3/4\nv1: g4 | c2. | c2\n",
     "55@0+96 67@0+96 48@96+288 72@96+288 48@384+192 76@384+192"},
    {"UpbeatOnOneStaffOfTwo",
     "staff treble time=3/4\nv1: g'4 | c''2. | e''2\nstaff bass time=3/4\nv1: c2. | c2. | c2.\n",
     "48@0+288 67@0+96 48@288+288 72@288+288 48@576+288 76@576+192"},
    {"ShortMeasureAfterTheFirst", "staff treble time=2/4\nv1: c'2 | d'4 | e'2\n", "60@0+192 62@192+96 64@384+192"},
    {"DottedValues", "staff treble time=4/4\nv1: c'4. d'8 e'4.. f'16\n", "60@0+144 62@144+48 64@192+168 65@360+24"},
    {"TripletEighths", "staff treble time=4/4\nv1: \\tuplet 3/2 { c'8 d'8 e'8 } f'4 g'2\n",
     "60@0+32 62@32+32 64@64+32 65@96+96 67@192+192"},
    // Two voices: the lower column's second quarter starts while the half above still sounds.
    {"HalfOverTwoQuarters", "staff treble time=2/4\nv1: g'2\nv2: c'4 d'4\n", "60@0+96 67@0+192 62@96+96"},
    // Graces on the beat take their time from the note they lead to.
    {"GracesOnTheBeat", "staff treble time=1/4\nv1: \\grace c''16 \\grace d''16 c'4\n", "72@0+6 74@6+6 60@12+84"},
    {"Staccato", "staff treble time=1/4\nv1: c'4-.\n", "60@0+69"},
    {"MordentInCMajor", "staff treble time=1/4\nv1: c'4\\mordent\n", "60@0+12 59@12+12 60@24+72"},
    {"TurnInCMajor", "staff treble time=1/4\nv1: d'4\\turn\n", "62@0+19 60@19+19 62@38+19 64@58+19 62@77+19"},
    // The glissando's notes fill both quarters; its last note is the end chord's.
    {"GlissandoOverTwoQuarters", "staff treble time=2/4\nv1: c'4\\glissando e'4\n",
     "60@0+38 61@38+38 62@76+38 63@114+38 64@152+40"},
    // An accidental holds for the rest of its measure (the second F has no sign of its own);
    // the next measure starts clear.
    {"AccidentalHoldsToTheBarline", "staff treble time=2/4\nv1: fis'4 fis'4 | f'2\n", "66@0+96 66@96+96 65@192+192"},
    // A breve rest alone in a 2/4 measure rests for two measures, also with the measure held
    // to its time signature.
    {"BreveRestIn2_4", "staff treble time=2/4\nv1: r\\breve | c'4 d'4\n", "60@384+96 62@480+96"},
    {"BreveRestIn4_4", "staff treble time=4/4\nv1: r\\breve | c'4\n", "60@384+96"},
    // Swing plays the eighths of a beam long-short, three to one.
    {"SwingBeamedEighths", "option swing\nstaff treble time=2/4\nv1: c'8[ d'8] e'8[ f'8]\n",
     "60@0+72 62@72+24 64@96+72 65@168+24"},
    {"SwingLeavesUnbeamedEighths", "option swing\nstaff treble time=2/4\nv1: c'8 d'8 e'8[ f'8]\n",
     "60@0+48 62@48+48 64@96+72 65@168+24"},
    {"SwingLeavesADottedPair", "option swing\nstaff treble time=2/4\nv1: c'8.[ d'16] e'4\n",
     "60@0+72 62@72+24 64@96+96"},
    {"SwingLeavesTriplets", "option swing\nstaff treble time=2/4\nv1: \\tuplet 3/2 { c'8[ d'8 e'8] } f'4\n",
     "60@0+32 62@32+32 64@64+32 65@96+96"},
    {"NoSwingWithoutTheOption", "staff treble time=2/4\nv1: c'8[ d'8] e'8[ f'8]\n",
     "60@0+48 62@48+48 64@96+48 65@144+48"},
    // Voices the conversion finds itself (none set by the user): a third voice entering
    // beside two others gets a column of its own beyond what the score-part allows, so that
    // no note is lost, and the overflow is reported.
    {"VoiceOverflowBeyondTheLimit", "voices 2\nstaff treble time=2/4 free\nv1: c''4 d''4\nv2: g'4 a'4\nv3: s4 e'4\n",
     "67@0+96 72@0+96 64@96+96 69@96+96 74@96+96", nullptr, nullptr, nullptr, 1},
    {"ThreeVoicesWithinTheLimit", "voices 4\nstaff treble time=2/4 free\nv1: c''4 d''4\nv2: g'4 a'4\nv3: s4 e'4\n",
     "67@0+96 72@0+96 64@96+96 69@96+96 74@96+96", nullptr, nullptr, nullptr, 0},
    // A ritardando from 100% to 50% of 120 bpm over three beats: ten steps, then the tempo
    // before it.
    {"RitardandoCurve", "tempo 120\nstaff treble time=4/4\nv1: c'4\\rit d'4 e'4 f'4\\ritend | g'1\n",
     "60@0+96 62@96+96 64@192+96 65@288+96 67@384+384",
     "120@0 114@28 108@56 101@84 94@112 88@140 81@168 74@196 68@224 61@252 120@288"},
    // A dynamics mark sets the volume of each of the staff's four voices at its note, or at
    // the measure's end when it follows the last note.
    {"DynamicsMarks", "staff treble time=2/4\nv1: c'4\\mf d'4 \\p | e'2\n", "60@0+96 62@96+96 64@192+192", nullptr,
     "100@0 85@0*4 65@192*4"},
    // A pedal sign lifts the pedal and presses it again at its note.
    {"PedalSign", "staff treble time=2/4\nv1: c'4\\sustainOn d'4\\sustainOff\n", "60@0+96 62@96+96", nullptr, nullptr,
     "0@0*4 127@0*4 0@96*4"},
};

void PrintTo(const NotesCase& c, std::ostream* os) { *os << c.name; }

// The piece's score open as a document, as the program and the command-line converter have
// it: its editor holds the tempo curve that the score's tempo symbols become.
class OpenScore : public CDocumentBase, public IScoreDocument {
 public:
  explicit OpenScore(PieceScore& score)
      : m_store(score.store()), m_editor(std::make_unique<CScoreEditor>(score.store(), score.header())) {}
  CScoreStore* GetScoreStore() const override { return m_store; }
  CScoreEditor* GetScoreEditor() const override { return m_editor.get(); }
  ScoreHeader* GetEditorHeader() const override { return m_editor->m_pHeader; }
  uint32_t KindBit() const override { return kScoreDocumentKind; }

 private:
  CScoreStore* m_store;
  std::unique_ptr<CScoreEditor> m_editor;
};

class Worked : public ConvertTest, public ::testing::WithParamInterface<NotesCase> {
 protected:
  ~Worked() override { document.reset(); }
  std::unique_ptr<OpenScore> document;
};

TEST_P(Worked, PlaysTheseNotes) {
  const NotesCase& c = GetParam();
  midi.ClearVoiceOverflowFlag();
  ASSERT_TRUE(Make(c.piece));
  document = std::make_unique<OpenScore>(*score);
  ASSERT_EQ(midi.RebuildScoreMidi(score->header(), kEditRow, 0), 1);
  EXPECT_EQ(NoteString(Notes()), c.notes);
  const SmfFile written = Written();
  if (c.tempos) {
    EXPECT_EQ(TempoString(written), c.tempos);
  }
  if (c.volumes) {
    EXPECT_EQ(ControllerString(written, 7), c.volumes);
  }
  if (c.pedals) {
    EXPECT_EQ(ControllerString(written, 64), c.pedals);
  }
  if (c.overflow >= 0) {
    EXPECT_EQ(midi.GetVoiceOverflowFlag(), c.overflow == 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Worked, ::testing::ValuesIn(kNotesCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vuvoze::test

namespace vuvoze::test {
namespace {

class NoteValues : public ConvertTest {};

// A stem whose value code lies outside the duration table (a damaged or foreign file) has
// no duration: it is skipped, and the notes around it keep their times.
TEST_F(NoteValues, AValueOutsideTheTableIsSkipped) {
  ASSERT_TRUE(Make("staff treble time=4/4\nv1: c'4 d'4 e'4 f'4\n"));
  ScoreHeader* h = score->header();
  ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, 0, 0));
  StaffBlock* staff = h->m_aRow[kEditRow].m_pStaff;
  int stems = 0;
  WalkRecords(staff, 0, [&](int, SymbolRecord* r) {
    if (r->m_dwTag == kTagStem && ++stems == 2) r->Bytes()[16] = 0x0F;
    return true;
  });
  ASSERT_EQ(stems, 4);
  ASSERT_EQ(midi.RebuildScoreMidi(h, kEditRow, 0), 1);
  EXPECT_EQ(NoteString(Notes()), "60@0+96 64@96+96 65@192+96");
}

}  // namespace
}  // namespace vuvoze::test

namespace vuvoze::test {
namespace {

class Timing : public ConvertTest {};

// The score's tempo in quarter notes a minute reaches the file as microseconds a quarter.
TEST_F(Timing, TheScoresTempoIsWrittenInMicrosecondsAQuarter) {
  const std::pair<int, uint32_t> cases[] = {{60, 1000000}, {90, 666667}, {7, 8571429}, {120, 500000}};
  for (const auto& [bpm, micros] : cases) {
    ASSERT_TRUE(Make("tempo " + std::to_string(bpm) + "\nstaff treble time=1/4\nv1: c'4\n"));
    const auto tempos = TemposOf(Written());
    ASSERT_FALSE(tempos.empty()) << bpm;
    EXPECT_EQ(tempos.front(), (std::pair<int64_t, uint32_t>{0, micros})) << bpm;
  }
}

// Graces before the beat at the start of a measure sound at the end of the one before and cut
// its last note; on the beat they take the time of the note they lead to.
TEST_F(Timing, GracesBeforeTheBeatEndThePreviousMeasure) {
  ASSERT_TRUE(Make("option grace-before\nstaff treble time=1/4\nv1: c'4 | \\grace d''16 \\grace e''16 c'4\n"));
  EXPECT_EQ(NoteString(Notes()), "60@0+84 74@84+6 76@90+6 60@96+96");
  ASSERT_TRUE(Make("staff treble time=1/4\nv1: c'4 | \\grace d''16 \\grace e''16 c'4\n"));
  EXPECT_EQ(NoteString(Notes()), "60@0+96 74@96+6 76@102+6 60@108+84");
}

// Not locked to its time signature, a measure takes the length its notes fill, settled on a
// whole number of units: a 4/4 measure that holds 99 ticks keeps the quarter as its unit
// (an eighth is shorter than 99) and plays as 2/4.
TEST_F(Timing, AMeasureNotLockedToItsTimeSignatureSettlesOnWhatItHolds) {
  const bool locked = midi.GetPlaybackOption(kOptionLockToTimeSignature);
  midi.SetPlaybackOption(kOptionLockToTimeSignature, false, nullptr, 0, 0);
  const bool made = Make("staff treble time=4/4\nv1: c'4 d'128 | e'4\n") != nullptr;
  midi.SetPlaybackOption(kOptionLockToTimeSignature, locked, nullptr, 0, 0);
  ASSERT_TRUE(made);
  EXPECT_EQ(NoteString(Notes()), "60@0+96 62@96+3 64@192+96");
  // The measure's metre as written: 2/4 at its start.
  bool twoFour = false;
  for (const auto& track : Written().tracks)
    for (const SmfEvent& e : track)
      if (e.time == 0 && e.bytes.size() >= 4 && e.bytes[0] == 0xFF && e.bytes[1] == 0x58)
        twoFour = e.bytes[2] == 2 && e.bytes[3] == 2;
  EXPECT_TRUE(twoFour);
}

}  // namespace
}  // namespace vuvoze::test
