// The clef, key-signature and time-signature tools used with the mouse in the score view: what
// each writes in Insert, Change, Delete by Group and Edit Shape, on which staves, and what the
// sequence plays afterwards; each one undo step that Undo and Redo take back and bring again
// byte for byte.

#include <cmath>
#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "editor/palette_state.h"
#include "editor/score_editor.h"
#include "store/record_tags.h"
#include "view/tool_fixture.h"

namespace vuvoze::test {
namespace {

constexpr int kToolTreble = 16447, kToolBass = 16448, kToolPercussion = 16553;
constexpr int kToolCMajor = 16482, kToolDMajor = 16484, kToolFMajor = 16490;
constexpr int kToolTwoFour = 16477, kToolThreeFour = 16478, kToolCustomTime = 16497;
constexpr int kTrebleTrack = 1;

std::vector<int> Keys(const std::vector<SmfNote>& notes, int track) {
  std::vector<int> keys;
  for (const SmfNote& n : notes)
    if (n.track == track) keys.push_back(n.key);
  return keys;
}

class SignatureTools : public ToolEditing {
 public:
  // A page x in the second measure of the treble staff, before its first chord.
  int AfterBarline() { return PageRect(Nth(kTagBarline)).right + 15; }
  Point CentreOf(uint32_t tag, int n = 0) {
    const Rect r = PageRect(Nth(tag, n));
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  // The tempo the sequence opens with, in quarters a minute; 0 when it has none.
  int SequenceTempo() {
    CMidDoc* doc = m_midi.GetScoreMidDoc(Doc().GetScoreStore(), H(), false);
    std::vector<uint8_t> bytes;
    if (!doc || !doc->m_Song.WriteMidiData(kWriteFormat1, bytes)) return 0;
    for (const auto& track : ReadSmf(bytes).tracks)
      for (const SmfEvent& e : track)
        if (e.time == 0 && e.bytes.size() >= 5 && e.bytes[0] == 0xFF && e.bytes[1] == 0x51) {
          const int micros = e.bytes[2] << 16 | e.bytes[3] << 8 | e.bytes[4];
          return int(std::lround(60'000'000.0 / micros));
        }
    return 0;
  }
  // Every event of the sequence, a line each ("track time: bytes"), as a Standard MIDI File
  // writes them.
  std::string SequenceEvents() {
    CMidDoc* doc = m_midi.GetScoreMidDoc(Doc().GetScoreStore(), H(), false);
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(doc && doc->m_Song.WriteMidiData(kWriteFormat1, bytes));
    std::string out;
    const SmfFile file = ReadSmf(bytes);
    for (size_t t = 0; t < file.tracks.size(); ++t)
      for (const SmfEvent& e : file.tracks[t]) {
        out += std::to_string(t) + " " + std::to_string(e.time) + ":";
        char hex[4];
        for (uint8_t b : e.bytes) {
          std::snprintf(hex, sizeof hex, " %02x", b);
          out += hex;
        }
        out += "\n";
      }
    return out;
  }
  // The time signatures the sequence holds: (tick, numerator) pairs.
  std::vector<std::pair<int64_t, int>> Meters() {
    std::vector<std::pair<int64_t, int>> out;
    CMidDoc* doc = m_midi.GetScoreMidDoc(Doc().GetScoreStore(), H(), false);
    std::vector<uint8_t> bytes;
    if (!doc || !doc->m_Song.WriteMidiData(kWriteFormat1, bytes)) return out;
    const SmfFile f = ReadSmf(bytes);
    for (const auto& track : f.tracks)
      for (const SmfEvent& e : track)
        if (e.bytes.size() >= 3 && e.bytes[0] == 0xFF && e.bytes[1] == 0x58)
          out.push_back({e.time * 96 / f.division, e.bytes[2]});
    std::sort(out.begin(), out.end());
    return out;
  }
};

struct Case {
  const char* what;
  uint32_t mode;
  int tool;
  std::function<Point(SignatureTools&)> at;  // where the click goes (row 0 on the treble staff)
  std::function<void(SignatureTools&, const std::vector<SmfNote>& before)> check;
};

void RunCases(SignatureTools& f, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    f.Enter(0);
    const std::string before = f.Bytes();
    const std::vector<SmfNote> played = f.Played();
    f.Use(c.mode, c.tool);
    f.Click(c.at(f));
    const std::string after = f.Bytes();
    EXPECT_FALSE(after == before) << c.what << ": nothing changed";
    c.check(f, played);
    f.ExpectOneUndoStep(before, after, c.what);
  }
}

TEST_F(SignatureTools, ClefToolsInsertChangeAndDeleteClefsAndTheSequencePlaysTheNewPitches) {
  const int t = kEditTrebleTop;
  const std::vector<Case> cases = {
      {"a bass clef inserted in the second measure", kModeInsert, kToolBass,
       [&](SignatureTools& f) { return Point{f.AfterBarline(), t + 20}; },
       [&](SignatureTools& f, const std::vector<SmfNote>& before) {
         EXPECT_EQ(f.Count(0, kTagClef), 2);
         EXPECT_EQ(f.Count(1, kTagClef), 1) << "one staff only";
         const SymbolRecord* clef = f.At(f.Nth(kTagClef, 1));
         EXPECT_EQ(RecU8(clef, 16) & 0x7F, 2);
         EXPECT_TRUE(RecU8(clef, 16) & 0x80) << "a clef change";
         // The first measure sounds as before; the notes after the clef a sixth lower or more.
         const std::vector<int> was = Keys(before, kTrebleTrack), now = Keys(f.Played(), kTrebleTrack);
         ASSERT_EQ(now.size(), was.size());
         EXPECT_EQ(now.front(), was.front());
         EXPECT_LT(now.back(), was.back() - 8);
       }},
      {"the leading treble clef changed to a bass clef", kModeChange, kToolBass,
       [&](SignatureTools& f) { return f.CentreOf(kTagClef); },
       [&](SignatureTools& f, const std::vector<SmfNote>& before) {
         EXPECT_EQ(f.Count(0, kTagClef), 1);
         EXPECT_EQ(RecU8(f.At(f.Nth(kTagClef)), 16) & 0x7F, 2);
         const std::vector<int> was = Keys(before, kTrebleTrack), now = Keys(f.Played(), kTrebleTrack);
         ASSERT_EQ(now.size(), was.size());
         for (size_t k = 0; k < now.size(); ++k) EXPECT_LT(now[k], was[k] - 8) << k;
       }},
      {"the leading clef deleted", kModeDeleteGroup, kToolTreble,
       [&](SignatureTools& f) { return f.CentreOf(kTagClef); },
       [&](SignatureTools& f, const std::vector<SmfNote>&) { EXPECT_EQ(f.Count(0, kTagClef), 0); }},
  };
  RunCases(*this, cases);
}

TEST_F(SignatureTools, APercussionClefMovesTheStaffsVoicesToTheDrumChannelAndBackAgain) {
  auto channels = [&] {
    std::set<int> c;
    for (const SmfNote& n : Played())
      if (n.track == kTrebleTrack) c.insert(n.channel);
    return c;
  };
  ASSERT_FALSE(channels().count(9));
  const std::string before = Bytes();
  Use(kModeChange, kToolPercussion);
  Click(CentreOf(kTagClef));
  EXPECT_EQ(RecU8(At(Nth(kTagClef)), 16) & 0x7F, 10);
  EXPECT_EQ(channels(), std::set<int>{9});
  // The bass staff keeps its channel.
  for (const SmfNote& n : Played()) {
    if (n.track != kTrebleTrack) {
      EXPECT_NE(n.channel, 9);
    }
  }
  // Back to a treble clef: off the drum channel.
  Use(kModeChange, kToolTreble);
  Click(CentreOf(kTagClef));
  EXPECT_EQ(RecU8(At(Nth(kTagClef)), 16) & 0x7F, 1);
  EXPECT_FALSE(channels().count(9));
  // Each change is one whole-score undo step: Undo puts the percussion clef back.
  ASSERT_TRUE(Doc().OnEditUndo());
  Enter(0);
  EXPECT_EQ(RecU8(At(Nth(kTagClef)), 16) & 0x7F, 10);
  ASSERT_TRUE(Doc().OnEditUndo());
  Enter(0);
  EXPECT_EQ(RecU8(At(Nth(kTagClef)), 16) & 0x7F, 1);
  EXPECT_FALSE(Doc().CanEditUndo());
}

// A whole-score undo step gives back the voices' channels with the staves: after the
// percussion clef is undone the staff plays on its own channel again, and the sequence holds
// every event it held before (no channel set-up of the drum channel or of a neighbour stays).
TEST_F(SignatureTools, UndoingAPercussionClefGivesTheStaffItsChannelBack) {
  const std::string before = Bytes();
  const std::string sequenceBefore = SequenceEvents();
  Use(kModeChange, kToolPercussion);
  Click(CentreOf(kTagClef));
  ASSERT_EQ(RecU8(At(Nth(kTagClef)), 16) & 0x7F, 10);
  const std::string after = Bytes();
  const std::string sequenceAfter = SequenceEvents();
  ASSERT_NE(sequenceAfter, sequenceBefore);
  ASSERT_TRUE(Doc().OnEditUndo());
  Enter(0);
  EXPECT_EQ(FirstDifference(Bytes(), before), "same");
  EXPECT_EQ(SequenceEvents(), sequenceBefore) << "every event of the sequence as it was";
  for (const SmfNote& n : Played()) EXPECT_NE(n.channel, 9);
  // Redo puts the staff on the drum channel again.
  ASSERT_TRUE(Doc().OnEditRedo());
  Enter(0);
  EXPECT_EQ(FirstDifference(Bytes(), after), "same");
  int drums = 0;
  for (const SmfNote& n : Played()) drums += n.channel == 9 && n.track == kTrebleTrack;
  EXPECT_GT(drums, 0);
}

TEST_F(SignatureTools, AClefInHiddenSymbolsModeIsHiddenAndAMisplacedPercussionClefIsRefused) {
  m_harness->Palettes().SetMode(kModeHiddenSymbols, kModeHiddenSymbols);
  Use(kModeInsert, kToolBass);
  Click({AfterBarline(), kEditTrebleTop + 20});
  ASSERT_EQ(Count(0, kTagClef), 2);
  EXPECT_TRUE(At(Nth(kTagClef, 1))->m_bFlags & kRecordHidden);
  // A percussion clef stands only at a staff's start: in the middle nothing happens, and no
  // undo step is left.
  ASSERT_TRUE(Doc().OnEditUndo());
  Enter(0);
  const std::string before = Bytes();
  Use(kModeInsert, kToolPercussion);
  Click({1500, kEditTrebleTop + 40});
  EXPECT_TRUE(Bytes() == before);
  EXPECT_FALSE(Doc().CanEditUndo());
}

TEST_F(SignatureTools, KeyToolsWriteTheNaturalsOfAKeyWithFewerSharpsAndTheSequencePlaysTheNewKey) {
  const int t = kEditTrebleTop;
  const std::vector<Case> cases = {
      {"C major after one sharp writes its natural on both staves", kModeInsert, kToolCMajor,
       [&](SignatureTools& f) {
         return Point{f.AfterBarline(), t + 40};
       },
       [&](SignatureTools& f, const std::vector<SmfNote>&) {
         for (int staff : {0, 1}) {
           ASSERT_EQ(f.Count(staff, kTagKeySig), 2) << staff;
           f.Enter(staff);
           const SymbolRecord* key = f.At(f.Nth(kTagKeySig, 1));
           EXPECT_EQ(RecU8(key, 21), 0) << staff;
           EXPECT_EQ(RecU8(key, 19), 1) << staff << ": the natural of the F sharp";
           f.Enter(0);
         }
       }},
      {"D major after one sharp: a C sharp in the second measure", kModeInsert, kToolDMajor,
       [&](SignatureTools& f) {
         return Point{f.AfterBarline(), t + 40};
       },
       [&](SignatureTools& f, const std::vector<SmfNote>& before) {
         const SymbolRecord* key = f.At(f.Nth(kTagKeySig, 1));
         EXPECT_EQ(RecU8(key, 20), 0x10);
         EXPECT_EQ(RecU8(key, 21), 2);
         EXPECT_EQ(RecU8(key, 19), 0) << "no natural";
         // The treble's C5 of the second measure (72) is a C sharp now.
         const std::vector<int> was = Keys(before, kTrebleTrack), now = Keys(f.Played(), kTrebleTrack);
         ASSERT_EQ(now.size(), was.size());
         EXPECT_EQ(std::count(was.begin(), was.end(), 73) + 1, std::count(now.begin(), now.end(), 73));
       }},
      {"the treble's key changed to F major (a staff's own key, as of a transposing part)", kModeChange, kToolFMajor,
       [&](SignatureTools& f) { return f.CentreOf(kTagKeySig); },
       [&](SignatureTools& f, const std::vector<SmfNote>&) {
         const SymbolRecord* key = f.At(f.Nth(kTagKeySig));
         EXPECT_EQ(RecU8(key, 20), 0x01);
         EXPECT_EQ(RecU8(key, 21), 1);
         f.Enter(1);
         EXPECT_EQ(RecU8(f.At(f.Nth(kTagKeySig)), 20), 0x10) << "the bass staff keeps its key";
         f.Enter(0);
       }},
      {"the leading key deleted on both staves", kModeDeleteGroup, kToolCMajor,
       [&](SignatureTools& f) { return f.CentreOf(kTagKeySig); },
       [&](SignatureTools& f, const std::vector<SmfNote>&) {
         EXPECT_EQ(f.Count(0, kTagKeySig), 0);
         EXPECT_EQ(f.Count(1, kTagKeySig), 0);
       }},
  };
  RunCases(*this, cases);
}

TEST_F(SignatureTools, TimeToolsRealignTheMeasuresAndTheSequenceAndA24OpeningScalesTheTempo) {
  const int t = kEditTrebleTop;
  // The fixture's measures hold more than their 4/4: each lasts its four quarters, the notes
  // past its barline not played; the sequence's one meter says so.
  const auto opening = Meters();
  ASSERT_EQ(opening.size(), 1u);
  EXPECT_EQ(opening[0], (std::pair<int64_t, int>{0, 4}));
  constexpr int64_t kSecondMeasure = 384;
  // The meter of the measure that starts at the second measure's tick in the sequence; 0 when
  // none does.
  auto secondMeasureMeter = [](SignatureTools& f) {
    for (const auto& [at, numerator] : f.Meters())
      if (at == kSecondMeasure) return numerator;
    return 0;
  };
  const std::vector<Case> cases = {
      {"3/4 inserted in the second measure on both staves", kModeInsert, kToolThreeFour,
       [&](SignatureTools& f) {
         return Point{f.AfterBarline(), t + 40};
       },
       [&](SignatureTools& f, const std::vector<SmfNote>& before) {
         for (int staff : {0, 1}) {
           ASSERT_EQ(f.Count(staff, kTagTimeSig), 2) << staff;
           f.Enter(staff);
           EXPECT_EQ(RecU8(f.At(f.Nth(kTagTimeSig, 1)), 18), 3) << staff;
           EXPECT_EQ(RecU8(f.At(f.Nth(kTagTimeSig, 1)), 19), 4) << staff;
           f.Enter(0);
         }
         // It lasts three quarters: no note is added by the change.
         EXPECT_LE(f.Played().size(), before.size());
         EXPECT_EQ(secondMeasureMeter(f), 3);
       }},
      {"a 5/4 of the palette's dialog lengthens the second measure in the sequence", kModeInsert, kToolCustomTime,
       [&](SignatureTools& f) {
         f.m_harness->Palettes().SetCustomTimeSignature(5, 4);
         return Point{f.AfterBarline(), t + 40};
       },
       [&](SignatureTools& f, const std::vector<SmfNote>&) {
         EXPECT_EQ(RecU8(f.At(f.Nth(kTagTimeSig, 1)), 18), 5);
         EXPECT_EQ(secondMeasureMeter(f), 5);
       }},
      {"the custom meter of the palette's dialog", kModeInsert, kToolCustomTime,
       [&](SignatureTools& f) {
         f.m_harness->Palettes().SetCustomTimeSignature(5, 8);
         return Point{f.AfterBarline(), t + 40};
       },
       [&](SignatureTools& f, const std::vector<SmfNote>&) {
         EXPECT_EQ(RecU8(f.At(f.Nth(kTagTimeSig, 1)), 18), 5);
         EXPECT_EQ(RecU8(f.At(f.Nth(kTagTimeSig, 1)), 19), 8);
       }},
      {"the opening time deleted on both staves", kModeDeleteGroup, kToolThreeFour,
       [&](SignatureTools& f) { return f.CentreOf(kTagTimeSig); },
       [&](SignatureTools& f, const std::vector<SmfNote>&) {
         EXPECT_EQ(f.Count(0, kTagTimeSig), 0);
         EXPECT_EQ(f.Count(1, kTagTimeSig), 0);
       }},
  };
  RunCases(*this, cases);

  // The opening 4/4 changed to 2/4 halves the tempo, and back to 3/4 doubles it again. Each
  // change is one undo step that takes the tempo back with the meter, in the score and in its
  // sequence: an odd tempo comes back as it was, not as twice its half.
  Doc().SetScoreTempo(121, 0);
  ASSERT_EQ(SequenceTempo(), 121);
  const struct { int tool, numerator, tempo; } changes[] = {{kToolTwoFour, 2, 60}, {kToolThreeFour, 3, 120}};
  for (const auto& c : changes) {
    SCOPED_TRACE(c.numerator);
    const std::string before = Bytes();
    const std::string sequenceBefore = SequenceEvents();
    const int tempoBefore = H()->m_nTempo;
    Use(kModeChange, c.tool);
    Click(CentreOf(kTagTimeSig));
    EXPECT_EQ(RecU8(At(Nth(kTagTimeSig)), 18), c.numerator);
    EXPECT_EQ(H()->m_nTempo, c.tempo);
    EXPECT_EQ(SequenceTempo(), c.tempo);
    const std::string after = Bytes();
    ASSERT_TRUE(Doc().OnEditUndo());
    Enter(0);
    EXPECT_EQ(H()->m_nTempo, tempoBefore);
    EXPECT_EQ(SequenceTempo(), tempoBefore);
    EXPECT_EQ(FirstDifference(Bytes(), before), "same");
    EXPECT_EQ(SequenceEvents(), sequenceBefore) << "every event of the sequence as it was";
    ASSERT_TRUE(Doc().OnEditRedo());
    Enter(0);
    EXPECT_EQ(H()->m_nTempo, c.tempo);
    EXPECT_EQ(SequenceTempo(), c.tempo);
    EXPECT_EQ(FirstDifference(Bytes(), after), "same");
  }
}

// The first line where two listings of the sequence differ, both versions; "same".
std::string FirstDifferentEvent(const std::string& a, const std::string& b) {
  size_t at = 0;
  while (true) {
    const size_t ea = a.find('\n', at), eb = b.find('\n', at);
    const std::string la = a.substr(at, ea == std::string::npos ? std::string::npos : ea - at);
    const std::string lb = b.substr(at, eb == std::string::npos ? std::string::npos : eb - at);
    if (la != lb) return "\n  step by step: " + la + "\n  rebuilt:       " + lb;
    if (ea == std::string::npos || eb == std::string::npos) return "same";
    at = ea + 1;
  }
}

constexpr int kStaffChangeQuarterTool = 16403;
constexpr uint32_t kStaffChangeFirstVoiceButton = 300;  // the buttons of voices 1 to 4 follow
constexpr int kStaffChangeBassStaff = 1;
constexpr int kStaffChangeAllVoices = 255;  // a voice argument: every voice of the staff

// Voices without a channel of their own play on channels the sequence chooses for them: the
// first one up from the voice's slot on which no other voice plays, the drum channel left
// out; voices with a channel keep it. After each kind of change of a staff, and after its
// undo, the sequence brought up to date step by step is the one a whole rebuild makes.
TEST_F(SignatureTools, AfterEachStaffChangeTheSequenceIsThatOfAWholeRebuild) {
  using Step = std::function<void(SignatureTools&)>;
  auto clef = [](int staff, int tool) -> Step {
    return [=](SignatureTools& f) {
      f.Enter(staff);
      f.Use(kModeChange, tool);
      f.Click(f.CentreOf(kTagClef));
    };
  };
  // Voice Color: a chord on the staff's step 131 takes the voice (the treble's fourth, the
  // bass's second).
  auto voice = [](int staff, int number) -> Step {
    return [=](SignatureTools& f) {
      f.m_harness->Palettes().ClearToolSelection(true);
      f.Use(kModeVoiceColor, 0);
      ASSERT_TRUE(f.Route(kStaffChangeFirstVoiceButton + uint32_t(number - 1)));
      f.Click(f.Head(staff, staff == 0 ? 3 : 1, 131));
    };
  };
  auto bassOnChannel = [](int channel) -> Step {
    return [=](SignatureTools& f) {
      ASSERT_EQ(f.m_midi.SetVoiceChannel(f.H(), kEditRow, kStaffChangeBassStaff, kStaffChangeAllVoices, 0, channel, true),
                1);
    };
  };
  const Step quarterOnTheBass = [](SignatureTools& f) {
    f.Use(kModeInsert, kStaffChangeQuarterTool);
    f.Click({1000, EditStepY(kEditBassTop, 130)});
  };
  const Step staffBelowTheBass = [](SignatureTools& f) {
    f.Enter(kStaffChangeBassStaff);
    ASSERT_TRUE(f.Doc().OnStaffInsert(false));
    f.Enter(0);
  };
  const struct {
    const char* what;
    std::vector<Step> before;  // the sequence is rebuilt after these
    Step change;
  } changes[] = {
      {"a percussion clef on the treble staff", {}, clef(0, kToolPercussion)},
      {"a percussion clef on the bass staff", {}, clef(1, kToolPercussion)},
      {"the bass clef again", {clef(1, kToolPercussion)}, clef(1, kToolBass)},
      {"the treble clef again", {clef(0, kToolPercussion)}, clef(0, kToolTreble)},
      {"a quarter written on the bass staff", {}, quarterOnTheBass},
      {"a treble chord moved into voice 2", {}, voice(0, 2)},
      {"a bass chord moved into voice 2", {}, voice(1, 2)},
      {"a bass chord moved into voice 2 beside a drum staff", {clef(0, kToolPercussion)}, voice(1, 2)},
      {"the treble's voice 2 emptied again", {voice(0, 2)}, voice(0, 1)},
      {"a treble chord moved into voice 2 while the bass has a channel of its own", {bassOnChannel(1)},
       voice(0, 2)},
      {"a quarter written on a bass staff with a channel of its own", {bassOnChannel(0)}, quarterOnTheBass},
      {"a staff added below the bass", {}, staffBelowTheBass},
  };
  for (const auto& c : changes) {
    SCOPED_TRACE(c.what);
    // Each change starts from the score as the file holds it.
    m_harness.reset();
    m_harness = std::make_unique<ViewHarness>();
    OpenScore();
    for (const Step& step : c.before) step(*this);
    ASSERT_EQ(m_midi.RebuildScoreMidi(H(), kEditRow, 0), 1);
    const std::string opening = SequenceEvents();
    c.change(*this);
    const std::string stepByStep = SequenceEvents();
    EXPECT_NE(stepByStep, opening) << "the change is heard";
    ASSERT_EQ(m_midi.RebuildScoreMidi(H(), kEditRow, 0), 1);
    EXPECT_EQ(FirstDifferentEvent(stepByStep, SequenceEvents()), "same");
    ASSERT_TRUE(Doc().OnEditUndo());
    Enter(0);
    const std::string undone = SequenceEvents();
    ASSERT_EQ(m_midi.RebuildScoreMidi(H(), kEditRow, 0), 1);
    EXPECT_EQ(FirstDifferentEvent(undone, SequenceEvents()), "same") << "after the undo";
  }
}

// Two voices share a channel only when the score puts both on it: a voice that has none of its
// own plays on none that a voice of another staff has, so it takes neither that voice's
// instrument nor its volume and pan.
TEST_F(SignatureTools, AVoiceWithoutAChannelPlaysOnNoneThatAnotherStaffHas) {
  ASSERT_EQ(m_midi.SetVoiceChannel(H(), kEditRow, kStaffChangeBassStaff, kStaffChangeAllVoices, 0, 1, true), 1);
  ASSERT_EQ(m_midi.RebuildScoreMidi(H(), kEditRow, 0), 1);
  m_harness->Palettes().ClearToolSelection(true);
  Use(kModeVoiceColor, 0);
  ASSERT_TRUE(Route(kStaffChangeFirstVoiceButton + 1));
  Click(Head(0, 3, 131));
  for (bool rebuilt : {false, true}) {
    SCOPED_TRACE(rebuilt ? "rebuilt" : "step by step");
    if (rebuilt) {
      ASSERT_EQ(m_midi.RebuildScoreMidi(H(), kEditRow, 0), 1);
    }
    std::set<int> treble, bass;
    for (const SmfNote& n : Played()) (n.track == kTrebleTrack ? treble : bass).insert(n.channel);
    EXPECT_EQ(bass, std::set<int>{1}) << "the bass keeps the channel the score gives it";
    EXPECT_EQ(treble.size(), 2u) << "the treble's two voices on two channels";
    EXPECT_FALSE(treble.count(1)) << "no treble voice on the bass's channel";
  }
}

}  // namespace
}  // namespace vuvoze::test
