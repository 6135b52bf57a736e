// A press acts on the staff under it, as the score plays it: a dynamic clicked under a staff of
// another system than the active one, and a slur, hairpin or pedal line dragged beside a staff,
// go to that staff and are heard in its measures; a dynamic clicked beside the staff, where it
// has no measure, is refused with a message.

#include <map>
#include <set>

#include "editor/guitar_chord.h"
#include "store/playback_values.h"
#include "view/piece_fixture.h"

namespace vuvoze::test {
namespace {

// Three systems of two staves in 4/4, four measures each, every measure of the treble holding
// notes from its first beat.
constexpr char kPiece[] =
    "title three systems\n"
    "staff treble time=4/4\n"
    "v1: g'4 b'4 d''4 b'4 | c''4 e''4 d''2 | b'4 a'4 g'4 a'4 | b'2 a'2 |\n"
    "v1: \\break g'4 b'4 d''4 g''4 | fis''4 e''4 d''2 | c''4 b'4 a'4 fis'4 | g'1 |\n"
    "v1: \\break d''4 d''4 e''4 c''4 | b'4 b'4 c''4 a'4 | g'4 a'4 b'4 c''4 | d''2 d'2 |.\n"
    "staff bass time=4/4\n"
    "v1: g4 d4 g4 d4 | c4 g4 d2 | g4 d4 e4 d4 | g2 d2 |\n"
    "v1: \\break g4 d4 b,4 g,4 | d4 a4 d2 | c4 g4 d4 d4 | g,1 |\n"
    "v1: \\break b,4 g4 c4 e4 | g4 d4 a,4 d4 | e4 d4 g4 a4 | d2 d2 |.\n";

constexpr int kTicksPerMeasure = 4 * 96;
constexpr int kToolForte = 16513;
constexpr int kTrebleTrack = 1, kBassTrack = 2;

class StaffPress : public PieceEditing {
 public:
  void SetUp() override {
    OpenPiece(kPiece, "three systems.vez");
    ASSERT_TRUE(Enter(0));
    ASSERT_EQ(GetSystemCount(H(), kEditRow), 3);
  }
  int CountOn(int staff, int system, uint32_t tag) {
    Enter(staff, system);
    int n = 0;
    WalkRecords(Staff(), 0, [&](int, SymbolRecord* r) {
      n += r->m_dwTag == tag;
      return true;
    });
    return n;
  }
  // The records of a tag on every staff of the score: (system, staff) of each.
  std::vector<std::pair<int, int>> Where(uint32_t tag) {
    std::vector<std::pair<int, int>> out;
    for (int system = 0; system < 3; ++system)
      for (int staff = 0; staff < 2; ++staff)
        for (int k = CountOn(staff, system, tag); k > 0; --k) out.push_back({system, staff});
    return out;
  }
  // The volume changes (controller 7) each track plays: (measure from 1, value).
  std::map<int, std::set<std::pair<int, int>>> Volumes() {
    std::map<int, std::set<std::pair<int, int>>> out;
    CMidDoc* doc = m_midi.GetScoreMidDoc(Doc().GetScoreStore(), H(), false);
    std::vector<uint8_t> bytes;
    if (!doc || !doc->m_Song.WriteMidiData(kWriteFormat1, bytes)) return out;
    const SmfFile f = ReadSmf(bytes);
    for (size_t t = 0; t < f.tracks.size(); ++t)
      for (const SmfEvent& e : f.tracks[t])
        if (e.bytes.size() == 3 && (e.bytes[0] & 0xF0) == 0xB0 && e.bytes[1] == 7) {
          const int64_t at = f.division > 0 ? e.time * 96 / f.division : e.time;
          out[int(t)].insert({int(at / kTicksPerMeasure) + 1, e.bytes[2]});
        }
    return out;
  }
  // The velocities of a track's notes by measure (from 1), each measure's notes in time order.
  std::map<int, std::vector<int>> Velocities(int track) {
    std::map<int, std::vector<int>> out;
    for (const SmfNote& n : Played())
      if (n.track == track) out[int(n.onset / kTicksPerMeasure) + 1].push_back(n.velocity);
    return out;
  }
  // The times (96 ticks a quarter) of the pedal presses of each track.
  std::map<int, std::vector<int64_t>> PedalPresses() {
    std::map<int, std::vector<int64_t>> out;
    CMidDoc* doc = m_midi.GetScoreMidDoc(Doc().GetScoreStore(), H(), false);
    std::vector<uint8_t> bytes;
    if (!doc || !doc->m_Song.WriteMidiData(kWriteFormat1, bytes)) return out;
    const SmfFile f = ReadSmf(bytes);
    for (size_t t = 0; t < f.tracks.size(); ++t)
      for (const SmfEvent& e : f.tracks[t])
        if (e.bytes.size() == 3 && (e.bytes[0] & 0xF0) == 0xB0 && e.bytes[1] == 64 && e.bytes[2] >= 64)
          out[int(t)].push_back(f.division > 0 ? e.time * 96 / f.division : e.time);
    return out;
  }
  // The active staff is the treble of the first system, and the pointer has not passed over
  // any other staff.
  void ActivateFirstTreble() {
    const Rect r = StaffRect(0, 0);
    Mouse(QEvent::MouseMove, {(r.left + r.right) / 2, (r.top + r.bottom) / 2}, Qt::NoButton, Qt::NoButton);
    ViewHarness::Pump();
    ASSERT_EQ(GetSystemIndex(H(), kEditRow), 0);
    ASSERT_EQ(GetStaffIndex(H(), kEditRow), 0);
  }
};

// A forte clicked under the treble of the third system, at the second measure there (measure
// 10), while the first system's treble is active: it stands in that staff and raises the
// treble's volume from measure 10 on, after save and reopen too. It was heard in measure 2.
TEST_F(StaffPress, ADynamicClickedUnderAStaffOfAnotherSystemGoesToThatStaffAndMeasure) {
  const auto plain = Volumes();
  const Rect staff = StaffRect(0, 2);
  const Rect column = ColumnRect(0, 2, 4);  // the first chord of measure 10
  const Point click{column.left - 4, staff.bottom + (staff.bottom - staff.top) / 2};
  ActivateFirstTreble();
  Use(kModeInsert, kToolForte);
  Mouse(QEvent::MouseMove, click, Qt::NoButton, Qt::NoButton);
  Mouse(QEvent::MouseButtonPress, click, Qt::LeftButton, Qt::LeftButton);
  Mouse(QEvent::MouseButtonRelease, click, Qt::LeftButton, Qt::NoButton);
  ViewHarness::Pump();
  EXPECT_EQ(Where(kTagDynamic), (std::vector<std::pair<int, int>>{{2, 0}}));
  auto expected = plain;
  expected[kTrebleTrack].insert({10, GetDynamicsVelocity(8)});
  EXPECT_EQ(Volumes(), expected);
  SaveAndReopen();
  EXPECT_EQ(Where(kTagDynamic), (std::vector<std::pair<int, int>>{{2, 0}}));
  EXPECT_EQ(Volumes(), expected) << "after save and reopen";
}

// A forte clicked left of the staff's start, in the page's margin, has no measure: it is refused
// with a message and the score is left as it was. It went into the staff, before its clef.
class MarkBesideStaff : public ToolEditing {};

TEST_F(MarkBesideStaff, ADynamicClickedBesideTheStaffIsRefusedWithAMessage) {
  Use(kModeInsert, kToolForte);
  const int dynamics = Count(0, kTagDynamic) + Count(1, kTagDynamic);
  const std::string before = Bytes();
  Click({kEditStaffLeft - 30, kEditTrebleTop + 4 * kEditSpacing + 30});
  EXPECT_EQ(Count(0, kTagDynamic) + Count(1, kTagDynamic), dynamics);
  EXPECT_EQ(FirstDifference(Bytes(), before), "same");
  ASSERT_EQ(m_harness->Ui().Messages().size(), 1u);
  EXPECT_EQ(m_harness->Ui().Messages()[0].text,
            "The mark was not placed: the click lies beside the staff, where it has no measure.");
}

// Each spanner tool dragged over the second measure of a staff, from beside the staff: on the
// active staff, on the other staff of its system and on a staff of another system. Each lands
// on the staff dragged beside, once, and the hairpins and pedal lines are heard there. The slur
// and the hairpins drew nothing: they span the chords the band selects, and a band beside the
// staff, clear of the notes, selected none (and a slur was shaped only over chords its own
// rectangle met, which one drawn above the notes meets nowhere).
TEST_F(StaffPress, SpannersDraggedBesideAStaffLandOnThatStaff) {
  const struct {
    const char* what;
    int tool;
    uint32_t tag;
    bool upwards;  // dragged up towards the staff, bending the slur below the notes
  } tools[] = {
      {"slur", 16436, kTagSlur, true},
      {"crescendo hairpin", 16504, kTagDynamicLine, false},
      {"decrescendo hairpin", 16505, kTagDynamicLine, false},
      {"pedal line", 16534, kTagPedalLine, false},
      {"pedal line, second style", 16535, kTagPedalLine, false},
  };
  const struct {
    const char* what;
    int staff, system;
  } targets[] = {
      {"the active staff", 0, 0}, {"the other staff of its system", 1, 0}, {"a staff of another system", 0, 2}};
  const std::string plain = Bytes();
  const std::map<int, std::vector<int>> trebleVelocities = Velocities(kTrebleTrack),
                                        bassVelocities = Velocities(kBassTrack);
  for (const auto& t : tools)
    for (const auto& target : targets) {
      SCOPED_TRACE(std::string(t.what) + " on " + target.what);
      ActivateFirstTreble();
      Use(kModeInsert, t.tool);
      const Rect staff = StaffRect(target.staff, target.system);
      const Rect first = ColumnRect(target.staff, target.system, 4), last = ColumnRect(target.staff, target.system, 5);
      const int height = staff.bottom - staff.top;
      // Below the staff, clear of its notes (the first system stands at the page's top).
      const int nearY = staff.bottom + height / 2, farY = staff.bottom + height;
      Drag({first.left - 2, t.upwards ? farY : nearY}, {last.right + 2, t.upwards ? nearY : farY});
      EXPECT_EQ(Where(t.tag), (std::vector<std::pair<int, int>>{{target.system, target.staff}}));
      // Heard on the staff dragged beside only, in the measure dragged over.
      const int measure = target.system * 4 + 2;
      const bool treble = target.staff == 0;
      const int track = treble ? kTrebleTrack : kBassTrack;
      EXPECT_EQ(Velocities(treble ? kBassTrack : kTrebleTrack), treble ? bassVelocities : trebleVelocities);
      if (t.tag == kTagDynamicLine) {
        EXPECT_NE(Velocities(track).at(measure), (treble ? trebleVelocities : bassVelocities).at(measure));
      }
      if (t.tag == kTagPedalLine) {
        const auto presses = PedalPresses();
        ASSERT_EQ(presses.size(), 1u);
        ASSERT_EQ(presses.begin()->first, track);
        for (int64_t at : presses.begin()->second) EXPECT_EQ(at / kTicksPerMeasure + 1, measure) << at;
      }
      ASSERT_TRUE(Doc().OnEditUndo());
      Enter(0);
      ASSERT_TRUE(Bytes() == plain) << "one undo step";
    }
}

// Four staves in one system, as a choir's score. Each staff has a note on a ledger line beside
// it (the soprano's a'' above, the alto's c' below, the tenor's c' above the bass clef's lines,
// the bass's E below), so that a trill or an articulation of that note stands beside the staff.
constexpr char kChoir[] =
    "title choir\n"
    "margin 200\n"
    "staff treble time=4/4\n"
    "v1: a''4 g'4 a'4 b'4 | c''2. d''4 |.\n"
    "staff treble time=4/4\n"
    "v1: c'4 e'4 f'4 g'4 | a'2. g'4 |.\n"
    "staff bass time=4/4\n"
    "v1: c'4 g4 a4 b4 | c'2. b4 |.\n"
    "staff bass time=4/4\n"
    "v1: e,4 c4 f4 g4 | a2. g4 |.\n";
constexpr int kChoirStaves = 4;
// The side of the staff each staff's ledger note lies on.
constexpr bool kLedgerAbove[kChoirStaves] = {true, false, true, false};

// The Guitar Chord dialog, answered with OK.
class ChordOk : public IGuitarChordDialog {
 public:
  bool Run(CGuchCursor&) override { return true; }
};

class ChoirPress : public PieceEditing {
 public:
  void SetUp() override {
    OpenPiece(kChoir, "choir.vez");
    ASSERT_TRUE(Enter(0));
    ASSERT_EQ(GetStaffCount(H(), kEditRow), kChoirStaves);
    m_previousChordDialog = g_GuitarChordDialog.Install(&m_chordOk);
  }
  void TearDown() override { g_GuitarChordDialog.Install(m_previousChordDialog); }
  // The staves holding records of a tag, one entry a record.
  std::vector<int> StavesWith(uint32_t tag) {
    std::vector<int> out;
    for (int staff = 0; staff < kChoirStaves; ++staff) {
      Enter(staff, 0);
      WalkRecords(Staff(), 0, [&](int, SymbolRecord* r) {
        if (r->m_dwTag == tag) out.push_back(staff);
        return true;
      });
    }
    return out;
  }
  // The staves whose first stem (the ledger note) carries a staccato.
  std::vector<int> StavesWithStaccato() {
    std::vector<int> out;
    for (int staff = 0; staff < kChoirStaves; ++staff) {
      Enter(staff, 0);
      if (RecU8(At(Nth(kTagStem, 0)), 21) & 0xC0) out.push_back(staff);
    }
    return out;
  }
  // What each staff's track plays: its channel events in time order (track n + 1 for staff n).
  std::vector<std::string> Tracks() {
    std::vector<std::string> out(kChoirStaves);
    CMidDoc* doc = m_midi.GetScoreMidDoc(Doc().GetScoreStore(), H(), false);
    std::vector<uint8_t> bytes;
    if (!doc || !doc->m_Song.WriteMidiData(kWriteFormat1, bytes)) return out;
    const SmfFile f = ReadSmf(bytes);
    for (int staff = 0; staff < kChoirStaves && staff + 1 < int(f.tracks.size()); ++staff)
      for (const SmfEvent& e : f.tracks[size_t(staff + 1)]) {
        if (e.bytes.empty() || e.bytes[0] == 0xFF) continue;
        out[size_t(staff)] += std::to_string(e.time) + ":";
        for (uint8_t b : e.bytes) out[size_t(staff)] += std::to_string(b) + " ";
        out[size_t(staff)] += "\n";
      }
    return out;
  }
  void Activate(int staff) {
    Mouse(QEvent::MouseMove, OnStaff(staff, 0, (StaffRect(staff).left + StaffRect(staff).right) / 2), Qt::NoButton,
          Qt::NoButton);
    ViewHarness::Pump();
    ASSERT_EQ(GetStaffIndex(H(), kEditRow), staff);
  }
  // Whether a page point lies on no staff's rectangle (where the active staff does not follow
  // the pointer).
  bool OnNoStaff(Point p) {
    for (int staff = 0; staff < kChoirStaves; ++staff)
      if (StaffRect(staff).Contains(p)) return false;
    return true;
  }

  ChordOk m_chordOk;
  IGuitarChordDialog* m_previousChordDialog = nullptr;
};

// Every mark and line tool used beside each staff of the system, above and below it, while the
// staff across the gap (or, beside the outer staves' free sides, the next one) is active: the
// symbol lands on the staff it is drawn beside and, where it plays, changes that staff's
// playing alone. A forte above the grey treble, the bass active, had changed the bass's volume;
// a crescendo under the grey soprano had swollen the alto.
TEST_F(ChoirPress, MarksAndLinesBesideAGreyStaffOfTheActiveSystemGoToThatStaff) {
  // A trill in Insert mode, and an articulation, is a click on the stem of the note it marks.
  enum Gesture { kClickBeside, kDragBeside, kAtLedgerNote };
  const struct {
    const char* what;
    int tool;
    uint32_t tag;  // 0: a staccato on the ledger note's stem
    Gesture gesture;
    bool plays;  // changes what the staff plays (a tempo word changes the tempo of all)
  } tools[] = {
      {"forte", 16513, kTagDynamic, kClickBeside, true},
      {"tempo word", 16522, kTagTempoWord, kClickBeside, false},
      {"chord symbol", 16531, kTagGuitarChord, kClickBeside, false},
      {"pedal sign", 16532, kTagPedalMark, kClickBeside, true},
      {"crescendo hairpin", 16504, kTagDynamicLine, kDragBeside, true},
      {"decrescendo hairpin", 16505, kTagDynamicLine, kDragBeside, true},
      {"worded crescendo", 16506, kTagCrescendo, kDragBeside, true},
      {"pedal line", 16534, kTagPedalLine, kDragBeside, true},
      {"ottava alto", 16546, kTagOttava, kDragBeside, true},
      {"ottava basso", 16547, kTagOttava, kDragBeside, true},
      {"trill", 16440, kTagTrill, kAtLedgerNote, true},
      {"staccato", 16434, 0, kAtLedgerNote, true},
  };
  const std::string plain = Bytes();
  const std::vector<std::string> plainTracks = Tracks();
  for (const auto& t : tools)
    for (int staff = 0; staff < kChoirStaves; ++staff)
      for (const bool above : {true, false}) {
        const bool atNote = t.gesture == kAtLedgerNote;
        if (atNote && above != kLedgerAbove[staff]) continue;
        SCOPED_TRACE(std::string(t.what) + (above ? " above" : " below") + " staff " + std::to_string(staff));
        // The staff across the gap on that side is active, or the next one on the other side.
        const int across = above ? staff - 1 : staff + 1;
        const int active = across >= 0 && across < kChoirStaves ? across : (above ? staff + 1 : staff - 1);
        const Rect r = StaffRect(staff);
        const int height = r.bottom - r.top;
        // Beside the staff: a third of the way across the gap, or half a staff height out.
        const int out = across >= 0 && across < kChoirStaves
                            ? (above ? r.top - StaffRect(across).bottom : StaffRect(across).top - r.bottom) / 3
                            : height / 2;
        const Rect second = ColumnRect(staff, 0, 1), fourth = ColumnRect(staff, 0, 3);
        Point from{second.left - 2, above ? r.top - out : r.bottom + out};
        Point to{fourth.right + 2, from.y + (above ? -height / 4 : height / 4)};
        if (atNote) {
          // On the ledger note's stem, just beside its head, a line space beyond the staff's
          // lines.
          const int space = height / 4, head = above ? r.top - space : r.bottom + space;
          Enter(staff, 0);
          const Rect stem = PageRect(Nth(kTagStem, 0));
          from = {stem.left, head + ((stem.top + stem.bottom) / 2 < head ? -space / 4 : space / 4)};
        }
        ASSERT_TRUE(OnNoStaff(from)) << "the press lies beside the staff";
        Use(kModeInsert, t.tool);
        Activate(active);
        if (t.gesture == kDragBeside)
          Drag(from, to);
        else
          Click(from);
        if (t.tag)
          EXPECT_EQ(StavesWith(t.tag), std::vector<int>{staff});
        else
          EXPECT_EQ(StavesWithStaccato(), std::vector<int>{staff});
        const std::vector<std::string> played = Tracks();
        for (int other = 0; other < kChoirStaves; ++other)
          if (other != staff) {
            EXPECT_EQ(played[size_t(other)], plainTracks[size_t(other)]) << "staff " << other;
          }
        if (t.plays) {
          EXPECT_NE(played[size_t(staff)], plainTracks[size_t(staff)]) << "heard on its staff";
        }
        ASSERT_TRUE(Doc().OnEditUndo());
        Enter(0, 0);
        ASSERT_TRUE(Bytes() == plain) << "one undo step";
      }
}

}  // namespace
}  // namespace vuvoze::test
