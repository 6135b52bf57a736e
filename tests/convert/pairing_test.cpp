// The pairing of scores with their sequences, and the playback tables and options: what a
// score asks of the conversion before and around the conversion itself.

#include "convert/convert_test.h"
#include "convert/record_walk.h"
#include "convert/score_links.h"
#include "midi/fake_sequencer_ui.h"
#include "store/store.h"

namespace vuvoze::test {
namespace {

// The table only compares and records the keys; it never reads through them.
struct Keys {
  int stores[CScoreMidiLinks::kMaxLinks + 1] = {};
  int headers[CScoreMidiLinks::kMaxLinks + 1] = {};
  CScoreStore* Store(int i) { return reinterpret_cast<CScoreStore*>(&stores[i]); }
  ScoreHeader* Header(int i) { return reinterpret_cast<ScoreHeader*>(&headers[i]); }
};

TEST(Pairing, TwentyScoresPairTheTwentyFirstWaitsForOneToClose) {
  Keys k;
  CScoreMidiLinks links;
  for (int i = 0; i < CScoreMidiLinks::kMaxLinks; ++i) ASSERT_TRUE(links.Create(k.Store(i), k.Header(i))) << i;
  EXPECT_FALSE(links.Create(k.Store(20), k.Header(20)));
  EXPECT_FALSE(links.Create(k.Store(3), k.Header(3))) << "a store pairs once";
  CMidDoc* fifth = links.Find(k.Store(4), nullptr);
  ASSERT_TRUE(links.Remove(k.Store(2)));
  EXPECT_FALSE(links.Remove(k.Store(2)));
  ASSERT_TRUE(links.Create(k.Store(20), k.Header(20)));
  // The others keep their order and their sequences; the new one comes last.
  EXPECT_EQ(links.At(2).pStore, k.Store(3));
  EXPECT_EQ(links.Find(k.Store(4), nullptr), fifth);
  EXPECT_EQ(links.At(CScoreMidiLinks::kMaxLinks - 1).pStore, k.Store(20));
}

TEST(Pairing, ALookupRecordsTheHeaderItIsGivenAndOnlyThat) {
  Keys k;
  CScoreMidiLinks links;
  ASSERT_TRUE(links.Create(k.Store(0), k.Header(0)));
  CMidDoc* doc = links.Find(k.Store(0), nullptr);
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(links.GetLinkedScoreHeader(k.Store(0)), k.Header(0));
  EXPECT_EQ(links.Find(k.Store(0), k.Header(1)), doc);
  EXPECT_EQ(links.GetLinkedScoreHeader(k.Store(0)), k.Header(1));
  EXPECT_EQ(doc->m_pLinkedScore, k.Header(1));
  EXPECT_EQ(links.Find(k.Store(1), k.Header(1)), nullptr);
}

TEST(Pairing, TheSequenceIsNamedAfterTheScore) {
  EXPECT_EQ(SequencePathOfScore("/music/sonata.vez"), "/music/sonata.mid");
  EXPECT_EQ(SequencePathOfScore("/music.d/sonata"), "/music.d/sonata.mid");
  EXPECT_EQ(SequencePathOfScore("Untitled"), "Untitled.mid");
}

// Instrument Settings from a score's dialog: the score is paired first when it is not, the
// dialog offers every port and bank (no track's slot), and OK gives the sequence the ports.
TEST(Pairing, InstrumentSettingsOfAScoreRunOnItsSequenceForEveryPort) {
  // The conversion asks a score's store whether its sequence follows it: a real store.
  struct EmptyScore {
    CScoreStore* store = CreateScoreStore();
    ScoreHeader* header = InitScoreStore(store);
    ~EmptyScore() { DestroyScoreStore(store); }
  } score;
  ASSERT_NE(score.header, nullptr);
  CScoreMidiService midi;
  FakeSequencerUi dialogs;
  EXPECT_EQ(midi.GetScoreMidDoc(score.store, score.header, false), nullptr);
  EXPECT_EQ(midi.EditScoreInstrumentSettings(score.store, score.header), 0) << "cancelled";
  CMidDoc* doc = midi.GetScoreMidDoc(score.store, score.header, false);
  ASSERT_NE(doc, nullptr) << "the score was paired to run it";
  ASSERT_EQ(dialogs.shownInstruments.size(), 1u);
  const InstrumentSettingsValues shown = dialogs.shownInstruments[0];
  EXPECT_EQ(shown.nPort, -1);
  EXPECT_EQ(shown.nBank, -1);
  EXPECT_TRUE(shown.bNoSlot);
  EXPECT_EQ(shown.Ports.size(), doc->Env().Devices.Ports().size());
  const int before = doc->Env().Devices.GetPortInstrumentSet(0, 0);

  dialogs.instrumentAnswer = std::make_unique<InstrumentSettingsValues>(shown);
  dialogs.instrumentAnswer->Ports[0].Banks[0].wInstrumentSet = uint16_t(before == 3 ? 2 : 3);
  EXPECT_EQ(midi.EditScoreInstrumentSettings(score.store, score.header), 1);
  EXPECT_EQ(midi.GetScoreMidDoc(score.store, score.header, false), doc) << "the same sequence";
  EXPECT_EQ(doc->Env().Devices.GetPortInstrumentSet(0, 0), before == 3 ? 2 : 3);
}

TEST(PlaybackTables, LevelsAndCodesOutsideTheTablesReadTheirDefaultAndChangeNothing) {
  CScoreMidiService midi;
  EXPECT_EQ(midi.GetDynamicsVelocity(16), 85);
  EXPECT_EQ(midi.GetDynamicsVelocity(-1), 85);
  midi.SetDynamicsVelocity(16, 100);
  EXPECT_EQ(midi.GetDynamicsVelocity(16), 85);
  EXPECT_EQ(GetDefaultTempoMarkBpm(0), 120);
  EXPECT_EQ(GetDefaultTempoMarkBpm(9), 120);
  EXPECT_EQ(GetDefaultTempoMarkBpm(5), 150);
  EXPECT_EQ(GetDefaultDynamicsVelocity(7), 85);  // mf
  EXPECT_EQ(GetDefaultDynamicsVelocity(14), 125);
  const int before = midi.GetTempoMarkBpm(3);
  midi.SetTempoMarkBpm(3, 66);
  EXPECT_EQ(midi.GetTempoMarkBpm(3), 66);
  midi.SetTempoMarkBpm(3, before);
}

class PlaybackOptions : public ConvertTest {};

TEST_F(PlaybackOptions, AChangedOptionRebuildsTheScoreAnUnchangedOneDoesNot) {
  ASSERT_TRUE(Make("staff treble time=2/4\nv1: c'8 d'8 e'4\n"));
  ScoreHeader* h = score->header();
  const bool trillsUp = midi.GetPlaybackOption(kOptionTrillsUp);
  EXPECT_EQ(midi.SetPlaybackOption(kOptionTrillsUp, trillsUp, h, kEditRow, 0), 0);
  EXPECT_EQ(midi.SetPlaybackOption(kOptionTrillsUp, !trillsUp, h, kEditRow, 0), 1);
  EXPECT_EQ(midi.SetPlaybackOption(kOptionTrillsUp, trillsUp, h, kEditRow, 0), 1);
  // Without a score only the option changes.
  EXPECT_EQ(midi.SetPlaybackOption(kOptionSwing, true, nullptr, 0, 0), 0);
  EXPECT_TRUE(midi.GetPlaybackOption(kOptionSwing));
  EXPECT_EQ(midi.SetPlaybackOption(kOptionSwing, false, nullptr, 0, 0), 0);
}

// Moves the first note of row 0's staff two steps up (C to E); its offset, -1 when the staff
// holds no note.
int RaiseFirstNote(ScoreHeader* h) {
  int firstNote = -1;
  WalkRecords(h->m_aRow[kEditRow].m_pStaff, 0, [&](int at, SymbolRecord* r) {
    if (r->m_dwTag != kTagNote) return true;
    firstNote = at;
    return false;
  });
  if (firstNote >= 0) RecordAt(h->m_aRow[kEditRow].m_pStaff, firstNote)->Bytes()[9] += 2;
  return firstNote;
}

TEST_F(PlaybackOptions, WithSyncOffAnEditReachesTheSequenceOnlyWithTheRebuild) {
  ASSERT_TRUE(Make("staff treble time=2/4\nv1: c'4 d'4\n"));
  ScoreHeader* h = score->header();
  ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, 0, 0));
  EXPECT_TRUE(EnableMidiSync(score->store(), false));
  const int firstNote = RaiseFirstNote(h);
  ASSERT_GE(firstNote, 0);
  EXPECT_EQ(midi.UpdateMidiAtCursor(h, kEditRow, firstNote), 0);
  EXPECT_EQ(midi.RebuildScoreMidi(h, kEditRow, 0), 0);
  EXPECT_FALSE(EnableMidiSync(score->store(), true));
  EXPECT_EQ(NoteString(Notes()), "60@0+96 62@96+96") << "switching sync on rebuilds nothing by itself";
  ASSERT_EQ(midi.RebuildScoreMidi(h, kEditRow, 0), 1);
  EXPECT_EQ(NoteString(Notes()), "64@0+96 62@96+96");
}

// The tool dispatcher asks for the sequence before every edit: a sequence built from the score
// (as opening, recognising or making a score builds it) is left as it is, so that the first
// click converts only the staff it edits; one never built, or no longer the score's own after
// a hand edit, is built from the whole score.
TEST_F(PlaybackOptions, OnlyASequenceNotBuiltFromTheScoreIsBuiltBeforeAnEdit) {
  ASSERT_TRUE(Make("staff treble time=2/4\nv1: c'4 d'4\n"));
  ScoreHeader* h = score->header();
  ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, 0, 0));
  ASSERT_GE(RaiseFirstNote(h), 0);  // written into the score without telling the sequence
  ASSERT_NE(Sequence(), nullptr);
  EXPECT_EQ(midi.BuildScoreMidiIfNeeded(score->store(), h), 1);
  EXPECT_EQ(NoteString(Notes()), "60@0+96 62@96+96") << "built at the score's opening: not converted again";
  Sequence()->m_bBuiltFromScore = false;
  EXPECT_EQ(midi.BuildScoreMidiIfNeeded(score->store(), h), 1);
  EXPECT_EQ(NoteString(Notes()), "64@0+96 62@96+96");
  EXPECT_TRUE(Sequence()->m_bBuiltFromScore);
}

// Two scores open at once: a bulk change of one (its sync off) holds back only its own
// sequence. The other keeps following its edits, can still be looked up and paired, and
// its switch is not touched by the first score's.
TEST_F(PlaybackOptions, EachScoreKeepsItsOwnSyncSwitch) {
  const char* const text = "staff treble time=2/4\nv1: c'4 d'4\n";
  ASSERT_TRUE(Make(text));
  Piece piece;
  std::string error;
  ASSERT_TRUE(ParsePiece(text, &piece, &error)) << error;
  PieceScore other(piece);
  ASSERT_TRUE(Pair(other));
  CScoreStore* held = score->store();
  ScoreHeader* h = score->header();
  ScoreHeader* o = other.header();
  ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, 0, 0));
  ASSERT_TRUE(EnterStaff(o, kEditRow, 0, 0, 0, 0));

  EXPECT_TRUE(EnableMidiSync(held, false));
  EXPECT_FALSE(IsMidiSyncEnabled(held));
  EXPECT_TRUE(IsMidiSyncEnabled(other.store()));
  // The held score's sequence is neither found nor made while its switch is off.
  EXPECT_EQ(midi.GetScoreMidDoc(held, h, true), nullptr);
  EXPECT_NE(midi.GetScoreMidDoc(other.store(), o, false), nullptr);

  const int heldNote = RaiseFirstNote(h), otherNote = RaiseFirstNote(o);
  ASSERT_GE(heldNote, 0);
  ASSERT_GE(otherNote, 0);
  EXPECT_EQ(midi.UpdateMidiAtCursor(h, kEditRow, heldNote), 0);
  EXPECT_EQ(midi.UpdateMidiAtCursor(o, kEditRow, otherNote), 1);
  EXPECT_EQ(NoteString(Notes()), "60@0+96 62@96+96");
  EXPECT_EQ(NoteString(NotesOf(WrittenOf(SequenceOf(other)), 96)), "64@0+96 62@96+96");

  // Switching the other score off and on again leaves the held one off.
  EXPECT_TRUE(EnableMidiSync(other.store(), false));
  EXPECT_FALSE(EnableMidiSync(other.store(), true));
  EXPECT_FALSE(IsMidiSyncEnabled(held));
  EXPECT_FALSE(EnableMidiSync(held, true));
  ASSERT_EQ(midi.RebuildScoreMidi(h, kEditRow, 0), 1);
  EXPECT_EQ(NoteString(Notes()), "64@0+96 62@96+96");
  midi.RemoveScoreMidDoc(other.store());
}

}  // namespace
}  // namespace vuvoze::test
