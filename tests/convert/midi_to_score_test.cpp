// Scores made from MIDI sequences: a score of the test language is played into its MIDI
// file, the file is read as the program opens a sequence, and a new score is made of it as
// View > Convert MIDI to VEZ makes it; the second score must play the same notes.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QString>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/golden_image.h"
#include "convert/convert_test.h"
#include "convert/midi_to_score_fixture.h"
#include "convert/midi_to_score.h"
#include "convert/staff_order.h"
#include "convert/voice_settings.h"
#include "document/emf_doc.h"
#include "document/score_doc_services.h"
#include "editor/music_font.h"
#include "editor/score_drawer.h"
#include "editor/score_editor.h"
#include "editor/store_services.h"
#include "editor/tie_insertion.h"
#include "midi/mid_doc.h"
#include "midi/midi_song.h"
#include "midi/midi_track.h"
#include "platform/gfx/draw_context.h"
#include "platform/timing/clock.h"
#include "platform/timing/midi_output.h"
#include "platform/timing/timing_library.h"
#include "playback/playback_system.h"
#include "playback/sequence_playback.h"
#include "playback/sequence_transport.h"
#include "scorecontext/lyric_text.h"
#include "store/chord_cursors.h"
#include "store/chord_editing.h"
#include "store/chord_insertion.h"
#include "store/record_walk.h"
#include "store/store.h"
#include "store/store_context.h"

namespace vuvoze::test {
namespace {

// The stems of a score with their voice byte, counted per voice (user bit taken off).
std::vector<int> VoicesUsed(ScoreHeader* h) {
  std::vector<int> counts(8, 0);
  ForEachStaff(h, 3, [&](int part, int page, int system, int staff) {
    EnterStaff(h, 3, part, page, system, staff);
    for (SymbolRecord* r = FirstRecord(h, 3); r; r = NextRecord(h, 3))
      if (r->m_dwTag == kTagStem) ++counts[size_t(r->Bytes()[kStemVoiceOffset] & 7)];
  });
  LeaveToHeader(h, 3);
  return counts;
}


struct RoundTrip {
  const char* name;
  const char* piece;
  int noteOnIndex;
  bool tuplets;
  int staves;
};

class MidiToScoreRoundTrip : public MidiToScoreTest, public ::testing::WithParamInterface<RoundTrip> {};

TEST_P(MidiToScoreRoundTrip, TheNewScorePlaysTheSameNotes) {
  const RoundTrip& c = GetParam();
  ASSERT_TRUE(Make(c.piece));
  const std::vector<SmfNote> original = Notes();
  ASSERT_FALSE(original.empty());
  std::unique_ptr<CMidDoc> source = ReadSequence(SourceBytes());
  MidiToScoreOptions options;
  options.noteOnIndex = options.durationIndex = c.noteOnIndex;
  options.interpretTuplets = c.tuplets;
  CEMFDoc* doc = Convert(*source, options);
  ASSERT_NE(doc, nullptr) << c.name;
  EXPECT_EQ(Describe(ConvertedNotes()), Describe(original)) << c.name << "\n" << RecordList(doc->GetEditorHeader());
  // Every stem stands in one of the voices allowed (two by default).
  const std::vector<int> voices = VoicesUsed(doc->GetEditorHeader());
  for (size_t v = 2; v < voices.size(); ++v) EXPECT_EQ(voices[v], 0) << c.name << " voice " << v;
  int staves = 0;
  ForEachStaff(doc->GetEditorHeader(), 3, [&](int, int page, int system, int) { staves += page == 0 && system == 0; });
  EXPECT_EQ(staves, c.staves) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Pieces, MidiToScoreRoundTrip,
    ::testing::Values(
        RoundTrip{"melody", "staff treble time=4/4\nv1: c'4 d'8 e'8 f'4 g'4 | a'2 g'4. f'8 | e'1", 6, false, 1},
        RoundTrip{"chords", "staff treble time=4/4\nv1: <c' e' g'>2 <d' f' a'>4 <e' g' c''>4 | <f' a' c''>1", 6, false,
                  1},
        RoundTrip{"two voices", "staff treble time=4/4\nv1: g'2 a'2 | b'4 c''4 d''2\nv2: c'4 d'4 e'2 | g'2 g'4 f'4", 6,
                  false, 1},
        RoundTrip{"grand staff",
                  "staff treble time=3/4\nv1: e''4 d''4 c''4 | b'2.\nstaff bass time=3/4\nv1: c2 e4 | g,2.", 6, false,
                  2},
        RoundTrip{"ties", "staff treble time=4/4\nv1: c'2 e'2~ | e'4 f'4 g'2~ | g'1", 6, false, 1},
        RoundTrip{"two-four", "staff treble time=2/4\nv1: c'8 d'8 e'8 f'8 | g'4 a'4 | c''2", 6, false, 1},
        RoundTrip{"triplets",
                  "staff treble time=2/4\nv1: \\tuplet 3/2 { c'8 d'8 e'8 } f'4 | \\tuplet 3/2 { g'4 a'4 b'4 } | c''2",
                  5, true, 1}));

constexpr const char* kMelody = "staff treble time=4/4\nv1: c'4 d'8 e'8 f'4 g'4 | a'2 g'4. f'8 | e'1";

TEST_F(MidiToScoreTest, CancelledOptionsLeaveNoScore) {
  ASSERT_TRUE(Make(kMelody));
  std::unique_ptr<CMidDoc> source = ReadSequence(SourceBytes());
  midi.SetMidiToScoreSource(source.get(), [](MidiToScoreOptions&) { return false; });
  shell.flags = kSourceMidi;
  CEMFDoc doc;
  EXPECT_FALSE(doc.OnNewDocument());
  EXPECT_EQ(doc.GetScoreStore(), nullptr);
  EXPECT_EQ(midi.LastMidiToScoreResult(), MidiToScoreResult::Cancelled);
  EXPECT_TRUE(ui.Texts().empty()) << "a cancel says nothing";
}

// Each conversion is offered the maximum of voices at its default: the choice one conversion
// made (one voice here) is its asker's to remember and reaches no other conversion.
TEST_F(MidiToScoreTest, AConversionsChoiceOfVoicesReachesNoOtherConversion) {
  ASSERT_TRUE(Make(kMelody));
  std::unique_ptr<CMidDoc> source = ReadSequence(SourceBytes());
  MidiToScoreOptions oneVoice;
  oneVoice.maxVoicesIndex = 0;
  ASSERT_NE(Convert(*source, oneVoice), nullptr);
  midi.RemoveScoreMidDoc(converted->GetScoreStore());
  converted.reset();
  int offered = -1;
  midi.SetMidiToScoreSource(source.get(), [&offered](MidiToScoreOptions& o) {
    offered = o.maxVoicesIndex;
    return false;
  });
  shell.flags = kSourceMidi;
  CEMFDoc doc;
  EXPECT_FALSE(doc.OnNewDocument());
  EXPECT_EQ(offered, 1) << "two voices, whatever another conversion chose";
}

// A file of drums alone makes no score; the program offers its pattern to the drum library, the
// offer made only on Yes. Where no library is there to take it (a command-line tool), nothing
// is asked: nobody could answer, and the caller says why there is no score.
TEST_F(MidiToScoreTest, AFileOfDrumsAloneConvertsNothingAndOffersItsPatternWhereALibraryTakesIt) {
  const std::vector<uint8_t> drums = {'M', 'T', 'h', 'd', 0,  0, 0,    6,  0,   0,  0,    1,  0, 96, 'M',  'T',  'r',
                                      'k', 0,   0,   0,   12, 0, 0x99, 36, 100, 96, 0x89, 36, 0, 0,  0xFF, 0x2F, 0};
  const struct {
    const char* what;
    bool library;      // an offer to the drum library is installed
    int answer;        // to the question
    size_t questions;  // message boxes shown
    int offers;        // patterns offered to the library
  } cases[] = {
      {"the program, Yes", true, kIdYes, 1, 1},
      {"the program, No", true, kIdNo, 1, 0},
      {"no library to offer it to", false, kIdYes, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<CMidDoc> source = ReadSequence(drums);
    int offers = 0;
    CScoreMidiService::OfferDrumPattern offer;
    if (c.library) offer = [&offers](CMidDoc&) { return ++offers, true; };
    midi.SetMidiToScoreSource(source.get(), [](MidiToScoreOptions&) { return true; }, {}, offer);
    ui.Clear();
    if (c.questions) ui.Answer(c.answer);
    shell.flags = kSourceMidi;
    CEMFDoc doc;
    EXPECT_FALSE(doc.OnNewDocument());
    EXPECT_EQ(doc.GetScoreStore(), nullptr);
    EXPECT_EQ(midi.LastMidiToScoreResult(), MidiToScoreResult::OnlyDrums);
    EXPECT_EQ(ui.Texts().size(), c.questions);
    EXPECT_EQ(offers, c.offers);
    midi.SetMidiToScoreSource(nullptr);
  }
}

TEST_F(MidiToScoreTest, TheTempoAndItsChangesReachTheScore) {
  ASSERT_TRUE(Make(kMelody));
  std::unique_ptr<CMidDoc> source = ReadSequence(SourceBytes());
  const int32_t measure2 = int32_t(source->m_Song.GetTicksPerWhole());
  source->m_Song.SetTempo(1000000, measure2);  // 60 quarters a minute from the second measure
  ASSERT_NE(Convert(*source, MidiToScoreOptions{}), nullptr);
  EXPECT_EQ(converted->GetEditorHeader()->m_nTempo, 120);
  CMidDoc* doc = midi.Conversion().m_Links.Find(converted->GetScoreStore(), converted->GetEditorHeader());
  ASSERT_NE(doc, nullptr);
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(doc->m_Song.WriteMidiData(kWriteFormat1, bytes));
  const SmfFile f = ReadSmf(bytes);
  bool found = false;
  for (const auto& track : f.tracks)
    for (const SmfEvent& e : track)
      if (e.bytes.size() == 5 && e.bytes[0] == 0xFF && e.bytes[1] == 0x51 && e.time * 96 / f.division == 384)
        found = found || (e.bytes[2] << 16 | e.bytes[3] << 8 | e.bytes[4]) == 1000000;
  EXPECT_TRUE(found) << "the tempo change at the second measure";
  // The notes keep their places in ticks.
  EXPECT_EQ(Describe(ConvertedNotes()).substr(0, 40), Describe(Notes()).substr(0, 40));
}

// The accidental bytes of the converted score's notes, staff by staff in the order written.
std::vector<int> Accidentals(ScoreHeader* h) {
  constexpr int kAccidentalByte = 12;
  std::vector<int> out;
  ForEachStaff(h, 3, [&](int part, int page, int system, int staff) {
    EnterStaff(h, 3, part, page, system, staff);
    for (SymbolRecord* r = FirstRecord(h, 3); r; r = NextRecord(h, 3))
      if (r->m_dwTag == kTagNote) out.push_back(r->Bytes()[kAccidentalByte]);
  });
  LeaveToHeader(h, 3);
  return out;
}

TEST_F(MidiToScoreTest, NotesAreSpelledInTheKeyOfTheirMeasureWithAccidentalsOnlyWhereNeeded) {
  constexpr int kSharp = 128, kFlat = 32, kNatural = 8;
  using KeyEvents = std::vector<std::pair<int, int>>;  // (time in 96ths of a quarter, key)
  struct Case {
    const char* name;
    const char* piece;
    KeyEvents keys;  // the key signatures of the first score's MIDI file
    std::vector<int> accidentals;
  };
  const Case cases[] = {
      // Key 61 under one flat is D flat; the second needs nothing; D after it a natural.
      {"one flat",
       "staff treble key=-1 time=4/4\nv1: des'4 des'4 d'4 bes'4 | des'4 c'4 d'2 |",
       {{0, -1}},
       {kFlat, 0, kNatural, 0, kFlat, 0, kNatural}},
      // In G, F sharp is in force; F after it a natural, then the sharp again.
      {"one sharp",
       "staff treble key=1 time=4/4\nv1: fis'4 f'4 fis'4 g'4 | cis''4 cis''4 c''2 |",
       {{0, 1}},
       {0, kNatural, kSharp, 0, kSharp, 0, kNatural}},
      {"C major", "staff treble time=4/4\nv1: c'4 cis'4 d'4 ees'4 | e'1 |", {{0, 0}}, {0, kSharp, 0, kSharp, 0}},
      // The key changes with the second measure, in the file and in the new score.
      {"a key change",
       "staff treble time=4/4\nv1: c'4 d'4 e'4 f'4 | \\key -2 ees'4 f'4 g'4 aes'4 | bes'1 |",
       {{0, 0}, {384, -2}},
       {0, 0, 0, 0, 0, 0, 0, kFlat, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Make(c.piece));
    const std::vector<SmfNote> original = Notes();
    const SmfFile file = ReadSmf(SourceBytes());
    KeyEvents keys;
    for (const auto& track : file.tracks)
      for (const SmfEvent& e : track)
        if (e.bytes.size() == 4 && e.bytes[0] == 0xFF && e.bytes[1] == 0x59)
          keys.emplace_back(int(e.time * 96 / file.division), int(int8_t(e.bytes[2])));
    EXPECT_EQ(keys, c.keys);
    std::unique_ptr<CMidDoc> source = ReadSequence(SourceBytes());
    ASSERT_NE(Convert(*source, MidiToScoreOptions{}), nullptr);
    EXPECT_EQ(Accidentals(converted->GetEditorHeader()), c.accidentals);
    EXPECT_EQ(Describe(ConvertedNotes()), Describe(original));
    midi.RemoveScoreMidDoc(converted->GetScoreStore());
    converted.reset();
  }
}

TEST_F(MidiToScoreTest, AScoreOfSeveralPagesKeepsEveryMeasure) {
  // One measure a system and one system a page: three pages (every page after the first was
  // refused once, so nothing was converted).
  ASSERT_TRUE(Make(kMelody));
  std::unique_ptr<CMidDoc> source = ReadSequence(SourceBytes());
  MidiToScoreOptions options;
  options.measuresPerSystemIndex = 1;
  options.systemsPerPageIndex = 1;
  ASSERT_NE(Convert(*source, options), nullptr);
  int pages = 0;
  ForEachStaff(converted->GetEditorHeader(), 3, [&](int, int page, int, int) { pages = std::max(pages, page + 1); });
  EXPECT_EQ(pages, 3);
  EXPECT_EQ(Describe(ConvertedNotes()), Describe(Notes()));
}

// A format-1 file of 96 ticks a quarter: a conductor track, then one track for each list of
// (channel, key) quarter notes, played one after the other from the start.
std::vector<uint8_t> TracksOfQuarters(const std::vector<std::vector<std::pair<int, int>>>& tracks) {
  std::vector<uint8_t> out = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, uint8_t(tracks.size() + 1), 0, 96};
  auto chunk = [&out](const std::vector<uint8_t>& events) {
    const size_t n = events.size();
    out.insert(out.end(), {'M', 'T', 'r', 'k', 0, 0, uint8_t(n >> 8), uint8_t(n)});
    out.insert(out.end(), events.begin(), events.end());
  };
  chunk({0, 0xFF, 0x2F, 0});
  for (const auto& notes : tracks) {
    std::vector<uint8_t> events;
    for (const auto& [channel, key] : notes) {
      events.insert(events.end(), {0, uint8_t(0x90 | channel), uint8_t(key), 100});
      events.insert(events.end(), {96, uint8_t(0x80 | channel), uint8_t(key), 0});
    }
    events.insert(events.end(), {0, 0xFF, 0x2F, 0});
    chunk(events);
  }
  return out;
}

struct DrumCase {
  const char* name;
  std::vector<std::vector<std::pair<int, int>>> tracks;
  const char* plays;  // the converted score's notes, as Describe gives them
  int staves;         // of the converted score
};

// The score writes no drums: a track of drums alone gets no staff (the end message says so; an
// empty staff of rests would stand for nothing), wherever it stands among the tracks.
TEST_F(MidiToScoreTest, DrumsAreWrittenOnlyFromTheFirstTrackAndThereOnlyOnChannelOne) {
  constexpr int kDrums = 9;
  const std::vector<std::pair<int, int>> melody = {{0, 60}, {0, 62}, {0, 64}, {0, 65}};
  const std::vector<std::pair<int, int>> bass = {{1, 48}, {1, 50}, {1, 52}, {1, 53}};
  const std::vector<std::pair<int, int>> beat = {{kDrums, 36}, {kDrums, 38}, {kDrums, 36}, {kDrums, 38}};
  const std::vector<DrumCase> cases = {
      {"melody, then drums: the drum track is left out", {melody, beat}, "60@0+96 62@96+96 64@192+96 65@288+96 ", 1},
      {"drums, then melody: the first track keeps none", {beat, melody}, "60@0+96 62@96+96 64@192+96 65@288+96 ", 1},
      {"drums between two melodies",
       {melody, beat, bass},
       "48@0+96 60@0+96 50@96+96 62@96+96 52@192+96 64@192+96 53@288+96 65@288+96 ",
       2},
      {"one track of melody and drums: its channel 1 only",
       {{{0, 60}, {kDrums, 36}, {0, 64}, {kDrums, 38}}},
       "60@0+96 64@192+96 ",
       1},
  };
  for (const DrumCase& c : cases) {
    std::unique_ptr<CMidDoc> source = ReadSequence(TracksOfQuarters(c.tracks));
    ASSERT_NE(Convert(*source, MidiToScoreOptions{}), nullptr) << c.name;
    const std::string records = RecordList(converted->GetEditorHeader());
    EXPECT_EQ(Describe(ConvertedNotes()), c.plays) << c.name << "\n" << records;
    EXPECT_EQ(std::count(records.begin(), records.end(), '\n'), c.staves) << c.name << "\n" << records;
    midi.RemoveScoreMidDoc(converted->GetScoreStore());
    converted.reset();
    midi.SetMidiToScoreSource(nullptr);
  }
}

// Each staff plays and is named as its track's channel starts: the program (by the name the
// track gives its channel, else the program's own name), the output channel kept by a lock,
// and the channel's volume, pan and mute of the sequence.
TEST_F(MidiToScoreTest, EveryStaffTakesTheInstrumentAndChannelSettingsOfItsTrack) {
  constexpr int kAcousticBass = 32, kViolin = 40;
  std::unique_ptr<CMidDoc> source = ReadSequence(TracksOfQuarters({{{0, 40}, {0, 43}}, {{1, 72}, {1, 74}}}));
  CMidiTrack* bass = source->m_Song.GetTrack(1);
  CMidiTrack* violin = source->m_Song.GetTrack(2);
  ASSERT_TRUE(bass && violin);
  bass->InsertProgramChange(0, 0, kAcousticBass);
  const std::string solo = "Solo Violin";
  ASSERT_NE(violin->SetChannelInstrumentName(1, &solo, kViolin, false), 0);
  ChannelState& state = source->m_ChannelStates[violin->m_aSlotKey[1]];
  state.nVolume = 70;
  state.nPan = 64 + 20;
  state.bFlags |= kStateMuted;
  ASSERT_NE(Convert(*source, MidiToScoreOptions{}), nullptr);

  ScoreHeader* h = converted->GetEditorHeader();
  ASSERT_TRUE(LeaveToHeader(h, 3) && GoToPart(h, 3, 0));
  struct Expected {
    const char* name;
    int program, channel, volume, pan, muted;
  };
  const Expected expected[] = {{"Acoustic Bass", kAcousticBass, 0, kDefaultVoiceVolume, 0, 0},
                               {"Solo Violin", kViolin, 1, 70, 20, 1}};
  for (int staff = 0; staff < 2; ++staff) {
    SCOPED_TRACE(staff);
    const Expected& e = expected[staff];
    const char* name = nullptr;
    const char* shortName = nullptr;
    ASSERT_EQ(GetStaffNames(h, 3, staff, &name, &shortName), 1);
    EXPECT_STREQ(name, e.name);
    EXPECT_STREQ(shortName, e.name);
    for (int voice = 0; voice < kVoicesPerStaff; ++voice) {
      VoiceInfo info;
      ASSERT_EQ(GetVoiceInfo(h, 3, staff, voice, &info), 1);
      EXPECT_EQ(info.program, e.program) << voice;
      EXPECT_EQ(info.channel, e.channel) << voice;
      EXPECT_EQ(info.volume, e.volume) << voice;
      EXPECT_EQ(info.pan, e.pan) << voice;
      EXPECT_EQ(info.muted, e.muted) << voice;
      EXPECT_EQ(GetVoiceLock(h, 3, staff, voice), 1) << voice;
    }
  }
  LeaveToHeader(h, 3);
}

// The clef opening each staff is as wide as its glyph, and the time signature after it stands
// clear of it (a placeholder width had the signature drawn over the clef).
TEST_F(MidiToScoreTest, TheTimeSignatureStandsClearOfTheClef) {
  std::unique_ptr<CMidDoc> source = ReadSequence(TracksOfQuarters({{{0, 72}, {0, 74}}, {{1, 43}, {1, 40}}}));
  ASSERT_NE(Convert(*source, MidiToScoreOptions{}), nullptr);
  ScoreHeader* h = converted->GetEditorHeader();
  int checked = 0;
  ForEachStaff(h, 3, [&](int part, int page, int system, int staff) {
    if (page != 0 || system != 0) return;
    EnterStaff(h, 3, part, page, system, staff);
    const int height = h->m_aRow[3].m_pStaff->m_rcStaff.Height();
    const SymbolRecord* clef = nullptr;
    const SymbolRecord* time = nullptr;
    for (SymbolRecord* r = FirstRecord(h, 3); r; r = NextRecord(h, 3)) {
      if (GetKindOfTag(r) == SK_CLEF && !clef) clef = r;
      if (GetKindOfTag(r) == SK_TIME_SIG && !time) time = r;
    }
    ASSERT_TRUE(clef && time) << staff;
    EXPECT_GT(clef->m_rcBounds.Width(), height / 3) << staff;
    EXPECT_GT(time->m_rcBounds.left, clef->m_rcBounds.right) << staff;
    ++checked;
  });
  LeaveToHeader(h, 3);
  EXPECT_EQ(checked, 2);
}

TEST_F(MidiToScoreTest, ThirtyTwoTracksMakeThirtyOneStavesAndThirtyThreeAreRefused) {
  for (const int tracks : {32, 33}) {
    SCOPED_TRACE(tracks);
    // A conductor track and one quarter note in each other track.
    const std::vector<std::vector<std::pair<int, int>>> notes(size_t(tracks - 1), {{0, 60}});
    std::unique_ptr<CMidDoc> source = ReadSequence(TracksOfQuarters(notes));
    ui.Clear();
    CEMFDoc* doc = Convert(*source, MidiToScoreOptions{});
    if (tracks == 33) {
      EXPECT_EQ(doc, nullptr);
      EXPECT_EQ(midi.LastMidiToScoreResult(), MidiToScoreResult::TooManyStaves);
      EXPECT_EQ(ui.Texts(), std::vector<std::string>{"This version takes only 32-track files"});
    } else {
      ASSERT_NE(doc, nullptr);
      int staves = 0;
      ForEachStaff(doc->GetEditorHeader(), 3,
                   [&](int, int page, int system, int) { staves += page == 0 && system == 0; });
      EXPECT_EQ(staves, 31);
      EXPECT_TRUE(ui.Texts().empty());
      midi.RemoveScoreMidDoc(converted->GetScoreStore());
    }
    converted.reset();
    midi.SetMidiToScoreSource(nullptr);
  }
}

// ---- a song with ties, two voices with rests and words ----


// Two measures of 4/4 in G: an upper voice singing six words, its last note of the first
// measure tied over the barline, and a lower voice that enters after a half rest and again
// after a quarter rest. Track 0 holds the metre, the key and the tempo.
std::vector<uint8_t> TiedSongWithWords(bool wordsOnTheirOwnTrack) {
  std::vector<TimedEvent> conductor = {
      {0, {0xFF, 0x58, 4, 4, 2, 24, 8}}, {0, {0xFF, 0x59, 2, 1, 0}}, {0, {0xFF, 0x51, 3, 0x07, 0xA1, 0x20}}};
  std::vector<TimedEvent> upper, lower, words;
  const struct {
    int32_t start, length;
    int key;
    const char* word;
  } song[] = {{0, 96, 74, "Sing "},    {96, 96, 76, "a "},   {192, 96, 78, "long "},
              {288, 192, 79, "song "}, {480, 96, 81, "to "}, {576, 192, 79, "day "}};
  for (const auto& n : song) {
    AddNote(upper, n.start, n.length, n.key, wordsOnTheirOwnTrack ? nullptr : n.word);
    if (wordsOnTheirOwnTrack) words.push_back(Meta(n.start, 0x05, n.word));
  }
  AddNote(upper, 192, 192, 67);  // the lower voice, on the same channel
  AddNote(upper, 480, 288, 62);
  if (wordsOnTheirOwnTrack) return SmfOf({conductor, upper, words});
  return SmfOf({conductor, upper});
}

// The lyric texts of the chord columns of the score, in order, verse 0 each.
std::vector<std::string> ColumnWords(CScoreContext& score) {
  ScoreHeader* h = score.GetScore();
  std::vector<std::string> out;
  ForEachStaff(h, 3, [&](int part, int page, int system, int staff) {
    EnterStaff(h, 3, part, page, system, staff);
    StaffBlock* block = h->m_aRow[3].m_pStaff;
    WalkRecords(block, 0, [&](int at, SymbolRecord* r) {
      if (r->m_dwTag != kTagChordColumn) return true;
      CVrteCursor column(&score, 3, at);
      if (const char* lyric = column.GetLyric(); lyric && *lyric) out.push_back(CLyricText(lyric, 0x0D).GetVerse(0));
      return true;
    });
  });
  LeaveToHeader(h, 3);
  return out;
}

// Counts the records of a tag in the whole score.
int CountTagged(ScoreHeader* h, uint32_t tag) {
  int n = 0;
  ForEachStaff(h, 3, [&](int part, int page, int system, int staff) {
    EnterStaff(h, 3, part, page, system, staff);
    WalkRecords(h->m_aRow[3].m_pStaff, 0, [&](int, SymbolRecord* r) {
      n += r->m_dwTag == tag;
      return true;
    });
  });
  LeaveToHeader(h, 3);
  return n;
}

// Where the rests of each voice stand: their vertical centre less the staff's middle line,
// in note steps (positive below), voice by voice.
std::vector<std::vector<int>> RestStepsByVoice(ScoreHeader* h) {
  std::vector<std::vector<int>> out(4);
  ForEachStaff(h, 3, [&](int part, int page, int system, int staff) {
    EnterStaff(h, 3, part, page, system, staff);
    StaffBlock* block = h->m_aRow[3].m_pStaff;
    const int height = block->m_rcStaff.Height();
    const int step = (height + 4) >> 3;
    WalkRecords(block, 0, [&](int, SymbolRecord* r) {
      if (r->m_dwTag != kTagStem || (r->Bytes()[kStemNotesOffset] >> 4) != 0) return true;  // a stem of no notes
      const int centre = (r->m_rcBounds.top + r->m_rcBounds.bottom) / 2;
      out[size_t(r->Bytes()[kStemVoiceOffset] & 3)].push_back((centre - height / 2) / std::max(1, step));
      return true;
    });
  });
  LeaveToHeader(h, 3);
  return out;
}

TEST_F(MidiToScoreTest, ASongKeepsItsTiesItsVoicesRestsAndItsWords) {
  const char* const kSong = "74@0+96 76@96+96 67@192+192 78@192+96 79@288+192 62@480+288 81@480+96 79@576+192 ";
  for (const bool ownTrack : {false, true}) {
    SCOPED_TRACE(ownTrack ? "the words on a track of their own" : "the words after their notes");
    std::unique_ptr<CMidDoc> source = ReadSequence(TiedSongWithWords(ownTrack));
    ASSERT_NE(Convert(*source, MidiToScoreOptions{}), nullptr);
    ScoreHeader* h = converted->GetEditorHeader();
    // One staff: a track of words alone is no staff of rests.
    int staves = 0;
    ForEachStaff(h, 3, [&](int, int page, int system, int) { staves += page == 0 && system == 0; });
    EXPECT_EQ(staves, 1);
    // The tie over the barline is a tie of the score, drawn and editable.
    EXPECT_EQ(CountTagged(h, kTagTie), 1) << RecordList(h);
    EXPECT_EQ(CountTagged(h, kTagTieEnd), 1);
    // The lower voice's rests stand below the middle line, two note steps and more.
    const std::vector<std::vector<int>> rests = RestStepsByVoice(h);
    ASSERT_EQ(rests[1].size(), 2u) << RecordList(h);
    for (int step : rests[1]) EXPECT_GE(step, 2);
    // The words under their chords, in order.
    EXPECT_EQ(ColumnWords(*converted->GetScoreEditor()),
              (std::vector<std::string>{"Sing", "a", "long", "song", "to", "day"}));
    // In G the F sharp needs no sign.
    EXPECT_EQ(Accidentals(h), std::vector<int>(9, 0));
    // The score plays what the file played.
    EXPECT_EQ(Describe(ConvertedNotes()), kSong);
    midi.RemoveScoreMidDoc(converted->GetScoreStore());
    converted.reset();
    midi.SetMidiToScoreSource(nullptr);
  }
}

std::vector<uint8_t> PieceFile(const char* name) {
  std::ifstream in(std::string(VUVOZE_PIECES_DIR) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The key signatures written on the first staff: their signed counts (sharps positive), in
// order.
std::vector<int> KeysOfFirstStaff(ScoreHeader* h) {
  std::vector<int> out;
  EnterStaff(h, 3, 0, 0, 0, 0);
  WalkRecords(h->m_aRow[3].m_pStaff, 0, [&](int, SymbolRecord* r) {
    if (GetKindOfTag(r) == SK_KEY_SIG) {
      const int count = r->Bytes()[kKeyCountOffset];
      out.push_back(r->Bytes()[kKeySignOffset] == 1 ? -count : count);
    }
    return true;
  });
  LeaveToHeader(h, 3);
  return out;
}

// Files of other programs: a karaoke file of abc2midi (its words as text events, its key in
// the first track a tick after the start, its tie merged into one long note) and a file of
// LilyPond (its key in the staff's own track).
TEST_F(MidiToScoreTest, FilesOfOtherProgramsKeepTheirKeysTiesAndWords) {
  {
    SCOPED_TRACE("abc2midi");
    std::unique_ptr<CMidDoc> source = ReadSequence(PieceFile("karaoke.mid"));
    ASSERT_NE(Convert(*source, MidiToScoreOptions{}), nullptr);
    ScoreHeader* h = converted->GetEditorHeader();
    const std::vector<int> keys = KeysOfFirstStaff(h);
    ASSERT_FALSE(keys.empty()) << RecordList(h);
    EXPECT_EQ(keys[0], 1);
    EXPECT_EQ(h->m_nTempo, 100) << "the tempo set a tick after the start";
    // F sharp in G and C natural need no sign.
    const std::vector<int> accidentals = Accidentals(h);
    EXPECT_TRUE(std::all_of(accidentals.begin(), accidentals.end(), [](int a) { return a == 0; })) << RecordList(h);
    EXPECT_EQ(CountTagged(h, kTagTie), 1) << RecordList(h);
    EXPECT_EQ(ColumnWords(*converted->GetScoreEditor()),
              (std::vector<std::string>{"Sing", "a", "long", "song", "to", "the", "day,", "sing", "on"}));
    // Each note where the file has it, on the sixteenth grid (ticks of 96 a quarter).
    EXPECT_EQ(Describe(ConvertedNotes()).substr(0, 40), "59@0+192 67@0+96 69@96+96 71@192+96 62@2");
    midi.RemoveScoreMidDoc(converted->GetScoreStore());
    converted.reset();
    midi.SetMidiToScoreSource(nullptr);
  }
  {
    SCOPED_TRACE("LilyPond");
    std::unique_ptr<CMidDoc> source = ReadSequence(PieceFile("accidentals.mid"));
    ASSERT_NE(Convert(*source, MidiToScoreOptions{}), nullptr);
    ScoreHeader* h = converted->GetEditorHeader();
    const std::vector<int> keys = KeysOfFirstStaff(h);
    ASSERT_FALSE(keys.empty()) << RecordList(h);
    EXPECT_EQ(keys[0], 2);
    // d' fis' f' f' | c' cis' c'' | bes' b' e': signs only where D major needs them (a black
    // key is spelled from the key: A sharp in a sharp key).
    constexpr int kSharp = 128, kNatural = 8;
    EXPECT_EQ(Accidentals(h), (std::vector<int>{0, 0, kNatural, 0, kNatural, kSharp, kNatural, kSharp, 0, 0}));
  }
}

TEST_F(MidiToScoreTest, TheStagesShowTheirProgressAndACancelStopsTheConversion) {
  std::unique_ptr<CMidDoc> source = ReadSequence(TiedSongWithWords(false));
  ui.Clear();
  ASSERT_NE(Convert(*source, MidiToScoreOptions{}), nullptr);
  std::vector<std::string> opened;
  for (const std::string& e : ui.ProgressEvents())
    if (e.rfind("open:", 0) == 0 || e.rfind("text:", 0) == 0) opened.push_back(e.substr(e.find(':') + 1));
  // The staves written, then their rests and ties arranged (the sequence of so small a score
  // is built without a display of its own).
  EXPECT_EQ(opened, (std::vector<std::string>{"MIDI to VEZ converting.\nStage 1\nPlease wait...",
                                              "MIDI to VEZ converting.\nStage 3\nPlease wait..."}));
  midi.RemoveScoreMidDoc(converted->GetScoreStore());
  converted.reset();

  ui.Clear();
  ui.CancelProgressAtText("Stage 1");
  EXPECT_EQ(Convert(*source, MidiToScoreOptions{}), nullptr);
  EXPECT_EQ(midi.LastMidiToScoreResult(), MidiToScoreResult::Cancelled);
}

// The source plays into a log sink on a manual clock; the conversion (as the program starts
// it, with the transport's stop) stops it before it reads the sequence: every sounding note is
// ended, and nothing more is sent as the clock runs on.
TEST_F(MidiToScoreTest, AConversionStartedWhileTheSourcePlaysStopsItFirst) {
  CManualClock clock;
  CLogSink log{1 << 16};
  TimingOptions timingOptions;
  timingOptions.clock = &clock;
  timingOptions.realDevices = false;
  timingOptions.log = &log;
  CTimingLibrary timing(timingOptions);
  ASSERT_TRUE(timing.Open());
  {
    CPlaybackSystem system{timing};
    std::unique_ptr<CMidDoc> source = ReadSequence(TiedSongWithWords(false));
    ASSERT_EQ(source->RebuildMeasureMap(), 1);
    CSequencePlayback& playback = CSequencePlayback::Attach(*source, system);
    ASSERT_NE(playback.m_Player.Start(&source->m_Song, 0, 1, false, false), 0);
    timing.RunUntil(700'000);  // into the second beat: the first note has ended, the second sounds
    auto sounding = [&log] {
      int n = 0;
      for (const LoggedMessage& m : log.Messages()) {
        const uint8_t kind = m.status & 0xF0;
        if (kind == 0x90 && m.data2 > 0) ++n;
        if (kind == 0x80 || (kind == 0x90 && m.data2 == 0)) n = std::max(0, n - 1);
        if (m.status >= 0xB0 && m.status <= 0xBF && (m.data1 == 123 || m.data1 == 120)) n = 0;
      }
      return n;
    };
    ASSERT_GT(sounding(), 0);
    ASSERT_TRUE(playback.m_Player.IsPlaying());

    bool playingWhenAsked = false;
    midi.SetMidiToScoreSource(
        source.get(),
        [&](MidiToScoreOptions&) {
          playingWhenAsked = playback.m_Player.IsPlaying();
          return true;
        },
        [](CMidDoc& playing) { StopSequenceEngines(playing); });
    shell.flags = kSourceMidi;
    converted = std::make_unique<CEMFDoc>();
    ASSERT_TRUE(converted->OnNewDocument());
    EXPECT_TRUE(playingWhenAsked) << "the options are asked while it still plays";
    EXPECT_FALSE(playback.m_Player.IsPlaying());
    EXPECT_EQ(sounding(), 0);
    const size_t sent = log.Count();
    timing.RunUntil(3'000'000);
    EXPECT_EQ(log.Count(), sent) << "nothing more is played once the conversion stopped it";
    midi.RemoveScoreMidDoc(converted->GetScoreStore());
    converted.reset();
    midi.SetMidiToScoreSource(nullptr);
    source.reset();
  }
  timing.Close();
}

// ---- the song as drawn ----

// The first system of the converted score at half size, with room around it.
QImage DrawFirstSystem(CScoreEditor& editor) {
  ScoreHeader* h = editor.m_pHeader;
  constexpr int kMargin = 120;
  const CZoomRatio half(1, 2);
  if (!EnterStaff(h, 1, 0, 0, 0, 0)) return {};
  Rect system;
  if (!editor.GetSystemRect(1, &system)) return {};
  const int left = half.Scale(system.left) - 40, top = half.Scale(system.top - kMargin);
  QImage image(half.Scale(system.right) + 20 - left, half.Scale(system.bottom + kMargin) - top, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    painter.translate(-left, -top);
    CDrawContext dc(&painter);
    CDrawSettings settings = CDrawSettings::Of(nullptr);
    CScoreDrawer drawer(editor, dc, {}, settings);
    drawer.DrawSystem(1, half, false);
  }
  LeaveToHeader(h, 1);
  return image;
}

// Deletes the ties of the score's first staff (a drawing that lacks the tie).
void DropTies(CScoreEditor& editor) {
  ScoreHeader* h = editor.m_pHeader;
  ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, 0, 0));
  for (;;) {
    int tied = -1;
    WalkRecords(h->m_aRow[kEditRow].m_pStaff, 0, [&](int at, SymbolRecord* r) {
      if (r->m_dwTag == kTagNote && (r->Bytes()[kNoteTiesOffset] & 0xF0)) tied = at;
      return tied < 0;
    });
    if (tied < 0 || DeleteTieAtNote(editor, tied) <= 0) break;
  }
  EXPECT_EQ(CountTagged(h, kTagTie), 0);
}

// The converted song drawn against its reviewed image (golden/song_with_tie.png): its tie over
// the barline, its rests below the upper voice, its words. The image is made by running this
// test with VUVOZE_WRITE_GOLDENS naming a folder (it then writes the drawing there and
// compares nothing) and reviewed before it is copied beside the test.
TEST_F(MidiToScoreTest, TheConvertedSongIsDrawnWithItsTieRestsAndWords) {
  if (LoadMusicFont().isEmpty()) GTEST_SKIP() << "the music font is fetched by scripts/setup";
  std::unique_ptr<CMidDoc> source = ReadSequence(TiedSongWithWords(false));
  ASSERT_NE(Convert(*source, MidiToScoreOptions{}), nullptr);
  CScoreEditor& editor = *converted->GetScoreEditor();
  const QImage drawn = DrawFirstSystem(editor);
  ASSERT_FALSE(drawn.isNull());
  if (const char* folder = std::getenv("VUVOZE_WRITE_GOLDENS")) {
    drawn.save(QString::fromUtf8(folder) + "/song_with_tie.png");
    GTEST_SKIP() << "written, not compared";
  }
  const QImage golden(QStringLiteral(VUVOZE_TEST_DATA_DIR "/golden/song_with_tie.png"));
  ASSERT_FALSE(golden.isNull());
  ASSERT_EQ(drawn.size(), golden.size());
  const GoldenComparison same = CompareWithGolden(drawn, golden);
  EXPECT_GT(same.ink, 2000);
  EXPECT_TRUE(same.MatchesEverywhere()) << same.different << " pixels differ, " << same.worstTile << " in one tile";
  // Without its tie the drawing no longer matches.
  DropTies(editor);
  const GoldenComparison untied = CompareWithGolden(DrawFirstSystem(editor), golden);
  EXPECT_FALSE(untied.MatchesEverywhere()) << untied.worstTile << " pixels differ in the worst tile";
}

// A run of sixteenths is beamed beat by beat, each beat's four chords in one group (the
// middle chords continue the group: each had opened a stub of its own), and an eighth with two
// sixteenths after it is one group too.
TEST_F(MidiToScoreTest, RunsOfShortNotesAreBeamedBeatByBeatWithoutStubs) {
  std::vector<TimedEvent> conductor = {{0, {0xFF, 0x58, 4, 4, 2, 24, 8}}};
  std::vector<TimedEvent> run;
  for (int i = 0; i < 16; ++i) AddNote(run, i * 24, 24, 60 + i);
  int32_t t = 384;
  for (const auto& [length, key] : std::vector<std::pair<int, int>>{{48, 72}, {24, 74}, {24, 76}, {192, 77}}) {
    AddNote(run, t, length, key);
    t += length;
  }
  std::unique_ptr<CMidDoc> source = ReadSequence(SmfOf({conductor, run}));
  ASSERT_NE(Convert(*source, MidiToScoreOptions{}), nullptr);
  ScoreHeader* h = converted->GetEditorHeader();
  EXPECT_EQ(CountTagged(h, kTagBeam), 5) << RecordList(h);
  EXPECT_EQ(CountTagged(h, kTagBeamCont), 14);
  EXPECT_EQ(Describe(ConvertedNotes()).substr(0, 24), "60@0+24 61@24+24 62@48+2");
}

// ---- words: how they leave for a MIDI file and how they come back ----

// A file of one staff of quarter notes, each sung on its syllable (a lyric event after its
// note-on), the conductor track giving 4/4.
std::vector<uint8_t> SungQuarters(const std::vector<std::string>& syllables) {
  std::vector<TimedEvent> conductor = {{0, {0xFF, 0x58, 4, 4, 2, 24, 8}}};
  std::vector<TimedEvent> tune;
  for (size_t i = 0; i < syllables.size(); ++i) {
    const int32_t start = int32_t(i) * 96;
    tune.push_back({start, {0x90, uint8_t(60 + 2 * (i % 6)), 90}});
    tune.push_back(Meta(start, 0x05, syllables[i]));
    tune.push_back({start + 96, {0x80, uint8_t(60 + 2 * (i % 6)), 0}});
  }
  return SmfOf({conductor, tune});
}

// Programs write the words of a song differently: this program puts a blank after a word's
// last syllable, karaoke-like files a blank before a word's first one, LilyPond writes whole
// words with nothing after them, and a "-" may mark a syllable that goes on. Each file's own
// way is read: a file of whole words gets no hyphens, a hyphenated one keeps them.
TEST_F(MidiToScoreTest, SyllablesGoOnIntoTheNextOnlyWhereTheFileSaysSo) {
  struct Case {
    const char* what;
    std::vector<std::string> syllables;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"whole words, nothing after them",
       {"Girls", "and", "boys", "come", "out,"},
       {"Girls", "and", "boys", "come", "out,"}},
      {"a blank after each word's last syllable",
       {"Hel", "lo ", "boys ", "come", "out "},
       {"Hel-", "lo", "boys", "come-", "out"}},
      {"a hyphen after a syllable that goes on",
       {"Hel-", "lo", "boys", "co-", "ming"},
       {"Hel-", "lo", "boys", "co-", "ming"}},
      {"a blank before each word's first syllable",
       {"Hel", "lo", " boys", " co", "ming"},
       {"Hel-", "lo", "boys", "co-", "ming"}},
      {"an extended syllable", {"Girls", "_", "and", "boys"}, {"Girls", "_", "and", "boys"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<CMidDoc> source = ReadSequence(SungQuarters(c.syllables));
    ASSERT_NE(Convert(*source, MidiToScoreOptions{}), nullptr);
    EXPECT_EQ(ColumnLyrics(*converted->GetScoreEditor()), c.expected);
    midi.RemoveScoreMidDoc(converted->GetScoreStore());
    converted.reset();
    midi.SetMidiToScoreSource(nullptr);
  }
  // A song made by LilyPond (words.ly beside its MIDI file): whole words, none hyphenated.
  std::unique_ptr<CMidDoc> source = ReadSequence(PieceFile("words.mid"));
  ASSERT_NE(Convert(*source, MidiToScoreOptions{}), nullptr);
  const std::vector<std::string> words = ColumnLyrics(*converted->GetScoreEditor());
  ASSERT_GE(words.size(), 7u);
  EXPECT_EQ(std::vector<std::string>(words.begin(), words.begin() + 7),
            (std::vector<std::string>{"Girls", "and", "boys", "come", "out", "to", "play,"}));
  for (const std::string& w : words) EXPECT_EQ(w.find('-'), std::string::npos) << w;
}

// The lyric events of MIDI bytes, in file order, as their texts.
std::vector<std::string> LyricTexts(const std::vector<uint8_t>& bytes) {
  std::vector<std::string> out;
  for (const auto& track : ReadSmf(bytes).tracks)
    for (const SmfEvent& e : track)
      if (e.bytes.size() >= 2 && e.bytes[0] == 0xFF && e.bytes[1] == 0x05 && e.bytes.size() > 2)
        out.emplace_back(e.bytes.begin() + 2, e.bytes.end());
  return out;
}

// A score's words leave in its MIDI file as plain syllables (no verse header bytes of the
// score's own lyric records), a verse after the other, and a score made of that file has every
// verse's syllables, hyphens and extensions back on their notes.
TEST_F(MidiToScoreTest, WordsOfEveryVerseComeBackFromTheScoresMidiFile) {
  ASSERT_TRUE(Make("staff treble time=4/4\nv1: c'4 d'4 e'4 f'4 | g'2 a'2\n"));
  ScoreHeader* h = score->header();
  CStoreContext context(score->store(), h);
  // Column by column: the lyric (verses with their headers) and the text read back.
  struct Column {
    std::string lyric;
    const char* expected;
  };
  auto verse = [](uint8_t format, const std::string& text) { return std::string{'\x04', char(format)} + text; };
  const Column columns[] = {
      {verse(0x0E, "Hap") + verse(0x0D, "Good"), "Hap-/Good"},    {verse(0x0D, "py") + verse(0x0E, "mor"), "py/mor-"},
      {verse(0x0D, "birth") + verse(0x0D, "ning"), "birth/ning"}, {verse(0x0F, "") + verse(0x0D, "to"), "_/to"},
      {verse(0x0E, "to") + verse(0x0D, "you"), "to-/you"},        {verse(0x0D, "day") + verse(0x0F, ""), "day/_"},
  };
  ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, 0, 0));
  std::vector<int> offsets;
  WalkRecords(h->m_aRow[kEditRow].m_pStaff, 0, [&](int at, SymbolRecord* r) {
    if (r->m_dwTag == kTagChordColumn) offsets.push_back(at);
    return true;
  });
  ASSERT_EQ(offsets.size(), std::size(columns));
  std::vector<std::string> expected;
  for (size_t k = 0; k < offsets.size(); ++k) {
    ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, 0, 0));
    CVrteCursor(&context, kEditRow, offsets[k]).SetLyric(columns[k].lyric.c_str());
    expected.push_back(columns[k].expected);
  }
  ASSERT_EQ(midi.RebuildScoreMidi(h, kEditRow, 0), 1);
  const std::vector<uint8_t> bytes = SourceBytes();
  // Other programs see the syllables: no byte of the score's verse headers.
  const std::vector<std::string> events = LyricTexts(bytes);
  ASSERT_EQ(events.size(), std::size(columns));
  EXPECT_EQ(events[0], "Hap\x19Good ");
  for (const std::string& e : events) EXPECT_EQ(e.find('\x04'), std::string::npos) << e;
  std::unique_ptr<CMidDoc> source = ReadSequence(bytes);
  ASSERT_NE(Convert(*source, MidiToScoreOptions{}), nullptr);
  EXPECT_EQ(ColumnLyrics(*converted->GetScoreEditor()), expected);
}

// ---- no note of the file is left out without a word ----

// How many of the file's notes the score plays at their key and start (each score note
// answers one file note).
int NotesKept(const std::vector<SmfNote>& file, const std::vector<SmfNote>& score) {
  std::multiset<std::pair<int, int64_t>> played;
  for (const SmfNote& n : score) played.insert({n.key, n.onset});
  int kept = 0;
  for (const SmfNote& n : file) {
    const auto found = played.find({n.key, n.onset});
    if (found == played.end()) continue;
    played.erase(found);
    ++kept;
  }
  return kept;
}

// The number of notes a message says the score lacks ("N of the file's M notes ..."); 0 when
// no message says so.
int NotesReported(const std::vector<std::string>& messages, int* inFile) {
  static const std::regex kLeftOut(R"(^(\d+) of the file's (\d+) notes (are|is) not in the score)");
  for (const std::string& m : messages) {
    std::smatch match;
    if (!std::regex_search(m, match, kLeftOut)) continue;
    *inFile = std::stoi(match[2]);
    return std::stoi(match[1]);
  }
  return 0;
}

// Every note of a file is in the score made of it, or the conversion says how many it left
// out and why: chords on one beat, a chord that finds the voices busy, lines overlapping
// beyond the voices a staff takes, drums beside pitched tracks, a note too short for the grid.
TEST_F(MidiToScoreTest, EveryNoteIsInTheScoreOrCountedInAMessage) {
  const std::vector<TimedEvent> conductor = {{0, {0xFF, 0x58, 4, 4, 2, 24, 8}}};
  auto chord = [](std::vector<TimedEvent>& t, int32_t start, int32_t length, std::vector<int> keys) {
    for (int k : keys) AddNote(t, start, length, k);
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    int maxVoices;
    const char* reason;         // a part of the message that says why; null: nothing is left out
    int measuresPerSystem = 0;  // 0: as the layout chooses
  };
  std::vector<Case> cases;
  {
    std::vector<TimedEvent> t;
    const std::vector<int> keys = {60, 64, 67, 71, 74, 77};
    for (int n = 2; n <= 6; ++n) chord(t, (n - 2) * 192, 192, std::vector<int>(keys.begin(), keys.begin() + n));
    cases.push_back({"chords of two to six notes on one beat", SmfOf({conductor, t}), 2, nullptr});
  }
  {
    // A held bass and a tune note from the second beat: the chord on the third beat finds
    // both voices busy.
    std::vector<TimedEvent> t;
    AddNote(t, 0, 384, 43);
    AddNote(t, 96, 192, 72);
    chord(t, 192, 96, {55, 59, 62, 66});
    chord(t, 288, 96, {60, 64});
    cases.push_back({"a four-note chord while two voices hold", SmfOf({conductor, t}), 2, "found no free voice"});
  }
  {
    // Three lines that overlap all the time: a whole note, halves, quarters.
    std::vector<TimedEvent> t;
    for (int m = 0; m < 2; ++m) {
      AddNote(t, m * 384, 384, 48);
      AddNote(t, m * 384, 192, 64);
      AddNote(t, m * 384 + 192, 192, 67);
      for (int b = 0; b < 4; ++b) AddNote(t, m * 384 + b * 96, 96, 72 + 2 * b);
    }
    cases.push_back({"three lines on a staff of two voices", SmfOf({conductor, t}), 2, "found no free voice"});
  }
  {
    std::vector<TimedEvent> piano, bass, drums;
    for (int b = 0; b < 8; ++b) {
      AddNote(piano, b * 96, 96, 72 + b % 3);
      drums.push_back({b * 96, {0x99, 36, 100}});
      drums.push_back({b * 96 + 24, {0x89, 36, 0}});
      drums.push_back({b * 96, {0x99, 42, 100}});
      drums.push_back({b * 96 + 24, {0x89, 42, 0}});
    }
    AddNote(bass, 0, 384, 36);
    AddNote(bass, 384, 384, 43);
    cases.push_back({"a drum track beside pitched tracks", SmfOf({conductor, piano, bass, drums}), 2, "are drums"});
  }
  {
    std::vector<TimedEvent> t;
    AddNote(t, 0, 96, 60);
    AddNote(t, 96, 3, 62);  // a sixty-fourth of a sixty-fourth: nothing of it on the sixteenth grid
    AddNote(t, 192, 192, 64);
    // One note: the message's words agree with the count.
    cases.push_back({"a note shorter than half the grid", SmfOf({conductor, t}), 2,
                     "1 of the file's 3 notes is not in the score:\n1 is shorter than half"});
  }
  {
    // Six measures on one system, so that a sixteenth has little room: a bass walking in
    // sixteenths with a sixteenth rest after its first note and sharps among its notes, and a
    // tune of an eighth, a sixteenth rest and a sixteenth on every beat.
    std::vector<TimedEvent> tune, bass;
    const int walk[] = {33, 0, 35, 37, 35, 33, 35, 37, 35, 33, 35, 37, 35, 33, 38, 0};
    for (int m = 0; m < 6; ++m)
      for (int b = 0; b < 4; ++b) {
        AddNote(tune, m * 384 + b * 96, 48, 72 + (b % 2) * 3);
        AddNote(tune, m * 384 + b * 96 + 72, 24, 67 + b);
        for (int i = 0; i < 4; ++i)
          if (walk[b * 4 + i]) AddNote(bass, m * 384 + b * 96 + i * 24, 24, walk[b * 4 + i]);
      }
    cases.push_back({"sixteenths after a rest on a crowded system", SmfOf({conductor, tune, bass}), 2, nullptr, 6});
  }
  {
    // Chords of sixteenths with sharps, as close as six measures a system puts them: each
    // chord's lower note goes onto its own stem, not onto the one before it.
    std::vector<TimedEvent> t;
    const std::vector<std::vector<int>> beat = {{82}, {82, 80}, {83, 75}, {82, 80}};
    for (int m = 0; m < 6; ++m)
      for (int b = 0; b < 4; ++b)
        for (int i = 0; i < 4; ++i) chord(t, m * 384 + b * 96 + i * 24, 24, beat[size_t(i)]);
    cases.push_back({"chords of sixteenths on a crowded system", SmfOf({conductor, t}), 2, nullptr, 6});
  }
  {
    // A stem takes eight notes: the ninth, a G sharp, is left out and counted; the G sharp
    // after it still sounds as one (the sharp of the note left out is not in force).
    std::vector<TimedEvent> t;
    chord(t, 0, 96, {84, 83, 81, 79, 77, 76, 74, 72, 68});
    AddNote(t, 96, 96, 68);
    AddNote(t, 192, 192, 69);
    cases.push_back(
        {"a chord of nine notes, then its last alone", SmfOf({conductor, t}), 2, "1 could not be written into its chord"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<SmfNote> file = NotesOf(ReadSmf(c.file), 96);
    std::unique_ptr<CMidDoc> source = ReadSequence(c.file);
    ui.Clear();
    MidiToScoreOptions options;
    options.maxVoicesIndex = c.maxVoices - 1;
    options.measuresPerSystemIndex = c.measuresPerSystem;
    ASSERT_NE(Convert(*source, options), nullptr);
    const int kept = NotesKept(file, ConvertedNotes());
    int inFile = -1;
    const int reported = NotesReported(ui.Texts(), &inFile);
    EXPECT_EQ(kept + reported, int(file.size())) << "kept " << kept << ", reported " << reported << "\n"
                                                 << Describe(ConvertedNotes());
    if (c.reason) {
      EXPECT_GT(reported, 0);
      EXPECT_EQ(inFile, int(file.size()));
      ASSERT_EQ(ui.Texts().size(), 1u);
      EXPECT_NE(ui.Texts()[0].find(c.reason), std::string::npos) << ui.Texts()[0];
    } else {
      EXPECT_TRUE(ui.Texts().empty()) << ui.Texts()[0];
    }
    midi.RemoveScoreMidDoc(converted->GetScoreStore());
    converted.reset();
    midi.SetMidiToScoreSource(nullptr);
  }
}

// Measures in which no track plays keep their time: a rest of silence between two phrases is
// as long in the score as in the file, wherever the empty measures fall on the systems (a
// system that begins with an empty measure and no key signature among them).
TEST_F(MidiToScoreTest, EmptyMeasuresKeepTheirTimeWhereverTheSystemsBreak) {
  const std::vector<TimedEvent> conductor = {{0, {0xFF, 0x58, 4, 4, 2, 24, 8}}};
  constexpr int kMeasureTicks = 384;
  struct Case {
    int before, empty;  // measures played before the silence, measures of silence
  };
  const Case cases[] = {{4, 1}, {4, 2}, {4, 4}, {5, 2}, {6, 3}, {12, 4}, {0, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.before) + " measures, then " + std::to_string(c.empty) + " empty");
    std::vector<TimedEvent> tune, bass;
    auto phrase = [&](int from, int measures) {
      for (int m = from; m < from + measures; ++m)
        for (int b = 0; b < 4; ++b) {
          AddNote(tune, m * kMeasureTicks + b * 96, 96, 72 + b);
          AddNote(bass, m * kMeasureTicks + b * 96, 96, 48 - b);
        }
    };
    phrase(0, c.before);
    phrase(c.before + c.empty, 4);
    const std::vector<uint8_t> bytes = SmfOf({conductor, tune, bass});
    const std::vector<SmfNote> file = NotesOf(ReadSmf(bytes), 96);
    std::unique_ptr<CMidDoc> source = ReadSequence(bytes);
    MidiToScoreOptions options;
    options.measuresPerSystemIndex = 3;
    ASSERT_NE(Convert(*source, options), nullptr);
    const std::vector<SmfNote> played = ConvertedNotes();
    EXPECT_EQ(NotesKept(file, played), int(file.size())) << Describe(played);
    midi.RemoveScoreMidDoc(converted->GetScoreStore());
    converted.reset();
    midi.SetMidiToScoreSource(nullptr);
  }
}

// ---- room for what the conversion writes ----

// Where the records of every staff stand, staff by staff: chord columns and signatures with
// their left and right edges (staff x), barlines starting a new measure.
struct StaffItem {
  uint32_t tag;
  int left, right;
};
std::vector<std::vector<StaffItem>> StaffItems(ScoreHeader* h) {
  std::vector<std::vector<StaffItem>> out;
  ForEachStaff(h, 3, [&](int part, int page, int system, int staff) {
    EnterStaff(h, 3, part, page, system, staff);
    std::vector<StaffItem> items;
    WalkRecords(h->m_aRow[3].m_pStaff, 0, [&](int, SymbolRecord* r) {
      const uint32_t t = r->m_dwTag;
      if (t == kTagChordColumn || t == kTagBarline || GetKindOfTag(r) == SK_KEY_SIG || GetKindOfTag(r) == SK_TIME_SIG ||
          GetKindOfTag(r) == SK_CLEF)
        items.push_back({t, r->m_rcBounds.left, r->m_rcBounds.right});
      return true;
    });
    out.push_back(std::move(items));
  });
  LeaveToHeader(h, 3);
  return out;
}

// A measure's first chord stands right of the clef, key and time signature before it.
TEST_F(MidiToScoreTest, AMeasuresFirstChordStandsClearOfTheSignaturesBeforeIt) {
  // Three sharps, 4/4; a chromatic run of sixteenths from the start of the first measure, a
  // bass in half notes, then a key of three flats in the third measure.
  std::vector<TimedEvent> conductor = {
      {0, {0xFF, 0x58, 4, 4, 2, 24, 8}}, {0, {0xFF, 0x59, 2, 3, 0}}, {768, {0xFF, 0x59, 2, 0xFD, 0}}};
  std::vector<TimedEvent> run, bass;
  for (int i = 0; i < 32; ++i) AddNote(run, i * 24, 24, 60 + i % 13);
  AddNote(run, 768, 384, 63);
  for (int i = 0; i < 6; ++i) AddNote(bass, i * 192, 192, 43 + (i % 2) * 5);
  std::unique_ptr<CMidDoc> source = ReadSequence(SmfOf({conductor, run, bass}));
  MidiToScoreOptions options;
  options.measuresPerSystemIndex = 3;
  ASSERT_NE(Convert(*source, options), nullptr);
  ScoreHeader* h = converted->GetEditorHeader();
  const std::vector<std::vector<StaffItem>> staves = StaffItems(h);
  ASSERT_FALSE(staves.empty());
  int columns = 0;
  for (size_t s = 0; s < staves.size(); ++s) {
    int signaturesRight = INT32_MIN;
    bool first = true;
    for (const StaffItem& item : staves[s]) {
      if (item.tag == kTagBarline) {
        signaturesRight = INT32_MIN;
        first = true;
      } else if (item.tag != kTagChordColumn) {
        signaturesRight = std::max(signaturesRight, item.right);
      } else if (first) {
        ++columns;
        first = false;
        EXPECT_GE(item.left, signaturesRight) << "staff " << s << ": a chord on a signature\n" << RecordList(h);
      }
    }
  }
  EXPECT_GE(columns, 6);
}

// ---- accidentals in quick runs ----

// What a converted staff shows of its accidentals, columns and barlines.
struct RunLayout {
  int accidentals = 0;
  // Accidentals whose box reaches into what stands before them on their staff (the column
  // before, or the barline, clef or signature that opens the measure): how far each reaches.
  std::vector<std::string> clashes;
  // Columns that reach past the barline closing their measure.
  std::vector<std::string> pastBarline;
};

RunLayout LayoutOfRuns(ScoreHeader* h) {
  constexpr int kAccidentalByte = 12;
  constexpr int kAccidentalOffsetByte = 16;  // the heads' x less the accidental's left edge
  RunLayout out;
  ForEachStaff(h, 3, [&](int part, int page, int system, int staff) {
    EnterStaff(h, 3, part, page, system, staff);
    const std::string where = std::to_string(page) + "/" + std::to_string(system) + "/" + std::to_string(staff);
    int before = INT32_MIN, right = INT32_MIN, stemX = 0, columns = 0;
    std::vector<int> measureRights;  // the right edges of the measure's columns so far
    WalkRecords(h->m_aRow[3].m_pStaff, 0, [&](int, SymbolRecord* r) {
      const int kind = GetKindOfTag(r);
      if (r->m_dwTag == kTagChordColumn) {
        before = right;
        right = r->m_rcBounds.right;
        measureRights.push_back(right);
        ++columns;
      } else if (r->m_dwTag == kTagBarline) {
        for (int columnRight : measureRights)
          if (columnRight > r->m_rcBounds.left)
            out.pastBarline.push_back(where + " column " + std::to_string(columns) + " ends at " +
                                      std::to_string(columnRight) + ", its barline at " +
                                      std::to_string(r->m_rcBounds.left));
        measureRights.clear();
        right = r->m_rcBounds.right;
      } else if (kind == SK_CLEF || kind == SK_KEY_SIG || kind == SK_TIME_SIG) {
        right = std::max<int>(right, r->m_rcBounds.right);
      } else if (r->m_dwTag == kTagStem) {
        stemX = r->m_rcBounds.left + r->m_nAnchorOffset;
      } else if (r->m_dwTag == kTagNote && r->Bytes()[kAccidentalByte]) {
        ++out.accidentals;
        const int left = stemX - int16_t(RecU16(r, kAccidentalOffsetByte));
        if (left < before)
          out.clashes.push_back(where + " column " + std::to_string(columns) + " by " + std::to_string(before - left));
      }
      return true;
    });
  });
  LeaveToHeader(h, 3);
  return out;
}

std::string Lines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

// Sixteenth runs full of sharps, flats and naturals, in both hands of a LilyPond piano piece:
// where a system has the room, each accidental stands clear of the column before it once the
// score is made (its systems indented for the staff names). At the density the layout chooses
// (three measures a system) the first system has that room only if its crowded measures take
// it from the others; at four measures a system it has not, and the columns share the room
// evenly. Either way every note still sounds at its key and start, and every measure still
// ends at its barline.
TEST_F(MidiToScoreTest, AccidentalsOfSixteenthRunsStandClearOfTheColumnBeforeThem) {
  const std::vector<uint8_t> bytes = PieceFile("runs.mid");
  const std::vector<SmfNote> file = NotesOf(ReadSmf(bytes), 96);
  ASSERT_GT(file.size(), 90u);
  const struct {
    const char* density;
    int measuresPerSystemIndex;
    bool roomForEveryAccidental;
  } cases[] = {{"one measure a system", 1, true},
               {"two measures a system", 2, true},
               {"the density the layout chooses", 0, true},
               {"four measures a system", 4, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.density);
    std::unique_ptr<CMidDoc> source = ReadSequence(bytes);
    MidiToScoreOptions options;
    options.measuresPerSystemIndex = c.measuresPerSystemIndex;
    ASSERT_NE(Convert(*source, options), nullptr);
    ScoreHeader* h = converted->GetEditorHeader();
    const RunLayout layout = LayoutOfRuns(h);
    EXPECT_GE(layout.accidentals, 40);
    if (c.roomForEveryAccidental) {
      EXPECT_TRUE(layout.clashes.empty()) << layout.clashes.size() << " of " << layout.accidentals
                                          << " accidentals reach into what stands before them:\n"
                                          << Lines(layout.clashes) << RecordList(h);
    }
    EXPECT_TRUE(layout.pastBarline.empty()) << Lines(layout.pastBarline);
    EXPECT_EQ(NotesKept(file, ConvertedNotes()), int(file.size())) << Describe(ConvertedNotes());
    midi.RemoveScoreMidDoc(converted->GetScoreStore());
    converted.reset();
    midi.SetMidiToScoreSource(nullptr);
  }
}

}  // namespace
}  // namespace vuvoze::test
