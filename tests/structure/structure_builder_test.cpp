// New scores built from a score structure, and the copying of chosen staves into a new
// score-part that they rest on.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "convert/score_midi_service.h"
#include "convert/smf_notes.h"
#include "convert/staff_order.h"
#include "document/score_doc_services.h"
#include "editor/barline_layout.h"
#include "editor/store_services.h"
#include "midi/instrument_names.h"
#include "midi/mid_doc.h"
#include "scorecontext/staff_groups.h"
#include "scorestructure/structure_builder.h"
#include "store/barlines.h"
#include "store/copy_staves.h"
#include "store/header_versions.h"
#include "store/measure_numbers.h"
#include "store/signatures.h"
#include "store/text_pool.h"
#include "structure_build_fixture.h"

namespace vuvoze::test {
namespace {

TEST_F(StructureBuildTest, TheUpperStaffAloneBecomesANewScoreWithItsClefNotesAndVoices) {
  Build(OneScore({Part(piano.get(), 0, "Right", {0, 1})}));
  ASSERT_EQ(made.size(), 1u);
  CEMFDoc& doc = *made[0];
  ScoreHeader* h = doc.GetEditorHeader();
  EXPECT_EQ(doc.GetTitle(), "Piano1.vez") << "a title no open score has";
  ASSERT_EQ(GetPartCount(h), 1);
  ASSERT_TRUE(EnterStaff(h, kWalkRow, 0, 0, 0, 0));
  EXPECT_EQ(GetStaffCount(h, kWalkRow), 1) << "the lower staff is left out";
  EXPECT_EQ(std::string(h->m_aRow[kWalkRow].m_pPart->m_szName), "Piano");
  EXPECT_EQ(StaffName(h, 0), "Right");
  int systems = 0;
  ForEachStaff(h, kWalkRow, [&](int, int page, int system, int staff) {
    ASSERT_TRUE(EnterStaff(h, kWalkRow, 0, page, system, staff));
    EXPECT_EQ(FirstClef(h, kWalkRow), kClefTreble);
    EXPECT_EQ(VoiceStems(h, kWalkRow), (std::array<int, 4>{1, 1, 0, 0})) << "system " << system;
    ++systems;
  });
  EXPECT_EQ(systems, 2);
  EXPECT_TRUE(doc.CanEditUndo() == false) << "the built score is the base of its history";
  // The source is only read.
  ScoreHeader* source = piano->GetEditorHeader();
  ASSERT_TRUE(EnterStaff(source, kWalkRow, 0, 0, 0, 0));
  EXPECT_EQ(GetStaffCount(source, kWalkRow), 2);
  EXPECT_EQ(VoiceStems(source, kWalkRow), (std::array<int, 4>{1, 1, 0, 0}));
}

// The graphical tempo controller's curve goes with the score: the new score holds a copy of
// its own (freeing either leaves the other whole), or none when the source has none.
TEST_F(StructureBuildTest, TheNewScoreTakesItsSourcesTempoCurve) {
  const std::string curve = "curve-of-ten";
  for (bool withCurve : {true, false}) {
    SCOPED_TRACE(withCurve ? "with a curve" : "without one");
    ScoreHeader* source = piano->GetEditorHeader();
    FreeTempoBlock(source);
    if (withCurve) {
      ASSERT_TRUE(
          DuplicateGlobalBlock(&source->m_hTempoCurve, &source->m_pTempoCurve, 0, curve.data(), int(curve.size())));
      source->m_nTempoCurveSize = int16_t(curve.size());
    }
    made.clear();
    Build(OneScore({Part(piano.get(), 0, "Right", {0, 1})}));
    ASSERT_EQ(made.size(), 1u);
    ScoreHeader* h = made[0]->GetEditorHeader();
    if (!withCurve) {
      EXPECT_EQ(h->m_nTempoCurveSize, 0);
      EXPECT_EQ(h->m_hTempoCurve, MemHandle{});
      continue;
    }
    ASSERT_EQ(h->m_nTempoCurveSize, int(curve.size()));
    ASSERT_NE(h->m_hTempoCurve, source->m_hTempoCurve) << "a block of its own";
    EXPECT_EQ(std::string(static_cast<const char*>(h->m_pTempoCurve), curve.size()), curve);
    FreeTempoBlock(source);
    EXPECT_EQ(std::string(static_cast<const char*>(h->m_pTempoCurve), curve.size()), curve)
        << "the source's curve freed, the copy stays";
  }
}

TEST_F(StructureBuildTest, PartsTakeTheOrderVoicesAndStavesTheStructureGives) {
  struct Case {
    const char* name;
    std::vector<StructurePart> parts;
    std::vector<int> clefs;                  // first clef of each staff of the first system
    std::vector<std::array<int, 4>> stems;   // stems per voice of each staff
    std::vector<std::string> names;
  };
  CEMFDoc* p = piano.get();
  const Case cases[] = {
      {"reversed", {Part(p, 1, "Left", {0}), Part(p, 0, "Right", {0, 1})}, {kClefBass, kClefTreble},
       {{1, 0, 0, 0}, {1, 1, 0, 0}}, {"Left", "Right"}},
      {"the second voice alone becomes voice 0", {Part(p, 0, "Upper", {1})}, {kClefTreble}, {{1, 0, 0, 0}}, {"Upper"}},
      {"voices in the entries' order", {Part(p, 0, "Swapped", {1, 0})}, {kClefTreble}, {{1, 1, 0, 0}}, {"Swapped"}},
      {"one staff twice, each with one voice", {Part(p, 0, "First", {0}), Part(p, 0, "Second", {1})},
       {kClefTreble, kClefTreble}, {{1, 0, 0, 0}, {1, 0, 0, 0}}, {"First", "Second"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    made.clear();
    Build(OneScore(c.parts));
    ASSERT_EQ(made.size(), 1u);
    ScoreHeader* h = made[0]->GetEditorHeader();
    ASSERT_TRUE(EnterStaff(h, kWalkRow, 0, 0, 0, 0));
    ASSERT_EQ(GetStaffCount(h, kWalkRow), int(c.clefs.size()));
    for (size_t k = 0; k < c.clefs.size(); ++k) {
      ASSERT_TRUE(EnterStaff(h, kWalkRow, 0, 0, 0, int(k)));
      EXPECT_EQ(FirstClef(h, kWalkRow), c.clefs[k]) << k;
      EXPECT_EQ(VoiceStems(h, kWalkRow), c.stems[k]) << k;
      EXPECT_EQ(StaffName(h, int(k)), c.names[k]);
    }
  }
  // Which voice became voice 0 shows in the note heights: the second voice's note stands
  // lower than the first's.
  made.clear();
  Build(OneScore({Part(p, 0, "Swapped", {1, 0})}));
  ASSERT_EQ(made.size(), 1u);
  ScoreHeader* h = made[0]->GetEditorHeader();
  ASSERT_TRUE(EnterStaff(h, kWalkRow, 0, 0, 0, 0));
  int position[2] = {-1, -1};
  int voice = -1;
  for (int off : RecordOffsets(h, kWalkRow)) {
    const uint8_t* r = RecordAt(h, kWalkRow, off);
    if (RecU32(r, 0) == TagWord("stem")) voice = r[kStemVoiceOffset] & 3;
    if (RecU32(r, 0) == TagWord("not~") && voice >= 0 && voice < 2) position[voice] = r[kNotePositionOffset];
  }
  EXPECT_LT(position[0], position[1]) << "voice 0 holds what was the lower voice 1";
}

TEST_F(StructureBuildTest, ScorePartsOfSeveralSourcesGetTheirStaves) {
  CScoreStructure s = OneScore({Part(piano.get(), 0, "Right", {0}), Part(flute.get(), 0, "Flute", {0})}, "Mix");
  s.m_Documents[0].m_ScoreParts[0].m_strName = "Duet";
  Build(s);
  ASSERT_EQ(made.size(), 1u);
  ScoreHeader* h = made[0]->GetEditorHeader();
  EXPECT_EQ(made[0]->GetTitle(), "Mix1.VEZ");
  ASSERT_TRUE(EnterStaff(h, kWalkRow, 0, 0, 0, 0));
  EXPECT_EQ(std::string(h->m_aRow[kWalkRow].m_pPart->m_szName), "Duet");
  EXPECT_EQ(GetStaffCount(h, kWalkRow), 2);
  EXPECT_EQ(StaffName(h, 0), "Right");
  EXPECT_EQ(StaffName(h, 1), "Flute");
}

// A brace or grand-staff group of which the structure keeps a single staff is not drawn round
// that staff alone; groups kept whole, and a group of one set on purpose, stay. The part's
// groups and those of every system are read.
TEST_F(StructureBuildTest, AStaffThatLeavesItsBraceBehindDrawsNone) {
  constexpr uint16_t kBraces = 0x770;  // the brace and grand-staff fields
  CEMFDoc* p = piano.get();
  const struct {
    const char* name;
    uint16_t upper, lower;  // the piano's group words
    std::vector<StructurePart> parts;
    std::vector<uint16_t> groups;  // of each new staff
  } cases[] = {
      {"the upper staff of a braced pair", 0x330, 0x550, {Part(p, 0, "Right", {0, 1})}, {0x000}},
      {"the lower staff of a braced pair", 0x330, 0x550, {Part(p, 1, "Left", {0})}, {0x000}},
      {"the whole pair", 0x330, 0x550, {Part(p, 0, "Right", {0, 1}), Part(p, 1, "Left", {0})}, {0x330, 0x550}},
      {"a staff with a brace of its own", 0x070, 0x000, {Part(p, 0, "Right", {0, 1})}, {0x070}},
      {"the upper staff merged with another score's",
       0x330,
       0x550,
       {Part(p, 0, "Right", {0}), Part(flute.get(), 0, "Flute", {0})},
       {0x000, 0x000}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    {
      ScoreHeader* source = p->GetEditorHeader();
      LeaveToHeader(source, kWalkRow);
      ASSERT_TRUE(GoToPart(source, kWalkRow, 0));
      StaffList& l = GetStoreCursor(source, kWalkRow)->m_pPart->m_Staves.m_List;
      l.m_aEntry[0].m_wGroups = uint16_t((l.m_aEntry[0].m_wGroups & ~kBraces) | c.upper);
      l.m_aEntry[1].m_wGroups = uint16_t((l.m_aEntry[1].m_wGroups & ~kBraces) | c.lower);
      LeaveToHeader(source, kWalkRow);
      ASSERT_TRUE(EnterStaff(source, kEditRow, 0, 0, 0, 0));
      ApplyBracketsToSystems(*p->m_pEditor, kEditRow);
    }
    made.clear();
    Build(OneScore(c.parts));
    ASSERT_EQ(made.size(), 1u);
    ScoreHeader* h = made[0]->GetEditorHeader();
    LeaveToHeader(h, kWalkRow);
    ASSERT_TRUE(GoToPart(h, kWalkRow, 0));
    EXPECT_EQ(BraceFields(GetStoreCursor(h, kWalkRow)->m_pPart->m_Staves.m_List), c.groups);
    int systems = 0;
    for (int s = 0; GoToPartSystem(h, kWalkRow, 0, s); ++s, ++systems) {
      const StaffList* list = GetStaffList(h, kWalkRow);
      ASSERT_NE(list, nullptr);
      EXPECT_EQ(BraceFields(*list), c.groups) << "system " << s;
    }
    EXPECT_GT(systems, 0);
    LeaveToHeader(h, kWalkRow);
  }
}

TEST_F(StructureBuildTest, ADocumentWithoutScorePartsIsNotMade) {
  CScoreStructure s;
  s.m_Documents.emplace_back().m_strName = "Empty.vez";
  Build(s);
  EXPECT_TRUE(made.empty());
}

// ---- new scores as they play ----------------------------------------------------------------

// The open scores with their music: the piano a waltz in 3/4 with one sharp (four measures of
// quarters on both staves of both systems, enough that every staff block has grown past its
// first size), the flute a melody in common time. New scores are played through the program's
// own score-to-MIDI conversion.
class StructurePlayTest : public StructureBuildTest {
 protected:
  void SetUp() override {
    StructureBuildTest::SetUp();
    if (HasFatalFailure()) return;
    m_previousMidi = SetScoreMidi(&midi);
    WriteMusic(*piano, 2, 3, 4, 1);
    if (HasFatalFailure()) return;
    WriteMusic(*flute, 1, 0, 4, 0);
  }
  void TearDown() override {
    // Every score goes while the conversion that made its sequence is installed.
    made.clear();
    piano.reset();
    flute.reset();
    SetScoreMidi(m_previousMidi);
    StructureBuildTest::TearDown();
  }

  // The signatures at the start of the first system, barlines splitting both systems into
  // four measures, and three quarters a measure on every staff.
  void WriteMusic(CEMFDoc& doc, int staves, int numerator, int denominator, int sharps) {
    static constexpr int kMeasureStarts[] = {300, 800, 1250, 1700};
    ScoreHeader* h = doc.GetEditorHeader();
    ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, 0, 0));
    Rect16 r = h->m_aRow[kEditRow].m_pStaff->m_rcStaff;
    const int middle = (r.top + r.bottom) / 2;
    if (sharps) {
      ASSERT_GE(InsertKeySignature(*doc.m_pEditor, {r.left + 80, middle}, 16, sharps), 0);
    }
    ASSERT_GE(InsertTimeSignature(*doc.m_pEditor, {r.left + 160, middle}, numerator, denominator, 0), 0);
    for (int system : {0, 1}) {
      for (int i = 1; i < 4; ++i) {
        ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, system, 0));
        r = h->m_aRow[kEditRow].m_pStaff->m_rcStaff;
        const int at = InsertBarline(h, {r.left + kMeasureStarts[i], (r.top + r.bottom) / 2}, kBarlineSingle);
        ASSERT_GE(at, 0);
        ASSERT_GE(LayoutBarline(*doc.m_pEditor, at), 0);
      }
      for (int staff = 0; staff < staves; ++staff)
        for (int m = 0; m < 4; ++m)
          for (int k = 0; k < 3; ++k)
            ASSERT_TRUE(AddNote(doc, staff, 0, kMeasureStarts[m] + 130 + 100 * k, (m + k) % 5 - 2 - staff, system));
    }
    ASSERT_EQ(RenumberMeasures(h, 0), 1);
    ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, 0, 0));
    ASSERT_GT(h->m_aRow[kEditRow].m_pStaff->m_nCapacity, kFirstBlockBytes) << "a block grown past its first size";
  }

  // The notes each track plays (a track a staff), in time order, as key@onset+length.
  std::vector<std::string> Tracks(CEMFDoc& doc) {
    ScoreHeader* h = doc.GetEditorHeader();
    ScoreMidi().RebuildScoreMidi(h, kEditRow, 0);
    CMidDoc* seq = midi.GetScoreMidDoc(doc.GetScoreStore(), h, false);
    std::vector<uint8_t> bytes;
    if (!seq || !seq->m_Song.WriteMidiData(kWriteFormat1, bytes)) return {"no sequence"};
    std::vector<SmfNote> notes = NotesOf(ReadSmf(bytes), 96);
    std::vector<std::vector<SmfNote>> byTrack;
    for (SmfNote n : notes) {
      if (n.track >= int(byTrack.size())) byTrack.resize(size_t(n.track) + 1);
      n.channel = 0;  // a track's voices play on channels of their own
      byTrack[size_t(n.track)].push_back(n);
    }
    std::vector<std::string> out;
    for (std::vector<SmfNote>& t : byTrack)
      if (!t.empty()) {
        std::sort(t.begin(), t.end());
        out.push_back(NoteString(t));
      }
    return out;
  }

  // On the walk row's staff: the value of its first time signature (-1 none), its first key
  // signature's count of sharps (0 none), and the staff x of its first chord (-1 none).
  struct StaffStart {
    int time = -1, sharps = 0, chord = -1, clef = -1;
  };
  static StaffStart StartOf(ScoreHeader* h) {
    StaffStart out;
    out.clef = FirstClef(h, kWalkRow);
    for (int off : RecordOffsets(h, kWalkRow)) {
      const uint8_t* r = RecordAt(h, kWalkRow, off);
      const auto* record = reinterpret_cast<const SymbolRecord*>(r);
      if (RecU32(r, 0) == TagWord("tmsg") && out.time < 0)
        out.time = RecU8(record, kTimeDenominatorOffset) << 8 | RecU8(record, kTimeNumeratorOffset);
      if (RecU32(r, 0) == TagWord("kysg") && out.sharps == 0) out.sharps = RecU8(record, kKeyCountOffset);
      if (RecU32(r, 0) == TagWord("vrte") && out.chord < 0) out.chord = record->m_rcBounds.left;
    }
    return out;
  }

  static constexpr int kFirstBlockBytes = 1024;
  CScoreMidiService midi{&EditorStoreServices()};

 private:
  IScoreMidi* m_previousMidi = nullptr;
};

// A new score of a score's staves as they stand, and with a staff duplicated (a copy of the
// staff's item linked into its score part, Apply to New): every staff plays its source staff's
// notes in every system, the duplicate its original's; each keeps its clef and key in every
// system and its time signature at the start, and the first measure's chords stand where they
// stood. (The duplicate used to be an empty staff of the first system only, because its blocks
// were not grown to the size of the source's; the score then lost its 3/4, playing in 4/4.)
TEST_F(StructurePlayTest, EveryStaffPlaysItsSourceStaffsNotesDuplicatesIncluded) {
  CEMFDoc* p = piano.get();
  CEMFDoc* f = flute.get();
  const struct {
    const char* name;
    CEMFDoc* source;
    std::vector<StructurePart> parts;
    std::vector<int> from;  // the source staff of each new staff
    int time;               // the time signature the new score starts in
    int sharps;
  } cases[] = {
      {"the piano as it stands", p, {Part(p, 0, "Right", {0, 1}), Part(p, 1, "Left", {0})}, {0, 1}, 4 << 8 | 3, 1},
      {"the upper staff duplicated",
       p,
       {Part(p, 0, "Right", {0, 1}), Part(p, 0, "Right", {0, 1}), Part(p, 1, "Left", {0})},
       {0, 0, 1},
       4 << 8 | 3,
       1},
      {"the melody in common time duplicated",
       f,
       {Part(f, 0, "Flute", {0}), Part(f, 0, "Flute", {0})},
       {0, 0},
       4 << 8,
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> source = Tracks(*c.source);
    ASSERT_EQ(source.size(), c.source == p ? 2u : 1u);
    ScoreHeader* hs = c.source->GetEditorHeader();
    std::vector<StaffStart> sourceStarts;
    for (int staff = 0; staff < int(source.size()); ++staff) {
      ASSERT_TRUE(EnterStaff(hs, kWalkRow, 0, 0, 0, staff));
      sourceStarts.push_back(StartOf(hs));
    }
    made.clear();
    Build(OneScore(c.parts));
    ASSERT_EQ(made.size(), 1u);
    std::vector<std::string> expected;
    for (int s : c.from) expected.push_back(source[size_t(s)]);
    EXPECT_EQ(Tracks(*made[0]), expected);
    ScoreHeader* h = made[0]->GetEditorHeader();
    for (int system : {0, 1})
      for (size_t k = 0; k < c.from.size(); ++k) {
        SCOPED_TRACE("system " + std::to_string(system) + ", staff " + std::to_string(k));
        ASSERT_TRUE(EnterStaff(h, kWalkRow, 0, 0, system, int(k)));
        const StaffStart start = StartOf(h);
        const StaffStart& was = sourceStarts[size_t(c.from[k])];
        EXPECT_EQ(start.clef, was.clef);
        EXPECT_EQ(start.sharps, c.sharps);
        if (system == 0) {
          EXPECT_EQ(start.time, c.time);
          EXPECT_NEAR(start.chord, was.chord, 10) << "the first measure's chords stay where they stood";
        }
      }
  }
}

// A part added in the dialog (Add > Part, no source) takes the key, clef and time of the
// staff beside it in every system, and a note on it plays in that key: it had no key
// signature (an F on it played F natural in G major) and, as the last staff, left the new
// score without its time signature.
TEST_F(StructurePlayTest, APartAddedInTheDialogTakesTheScoresKeyClefAndTime) {
  CEMFDoc* p = piano.get();
  constexpr int kTopLineStep = 4;  // half spaces above the middle line: F in the treble clef
  constexpr int kFSharp5 = 78;
  const struct {
    const char* name;
    std::vector<StructurePart> parts;
    int added;                // the new staff
    std::vector<int> clefOf;  // the source staff whose clef each new staff shows
  } cases[] = {
      {"below the piano", {Part(p, 0, "Right", {0, 1}), Part(p, 1, "Left", {0}), StructurePart{}}, 2, {0, 1, 1}},
      {"above the piano", {StructurePart{}, Part(p, 0, "Right", {0, 1}), Part(p, 1, "Left", {0})}, 0, {0, 0, 1}},
  };
  ScoreHeader* hs = p->GetEditorHeader();
  std::vector<int> sourceClefs;
  for (int staff : {0, 1}) {
    ASSERT_TRUE(EnterStaff(hs, kWalkRow, 0, 0, 0, staff));
    sourceClefs.push_back(StartOf(hs).clef);
  }
  ASSERT_NE(sourceClefs[0], sourceClefs[1]);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    made.clear();
    Build(OneScore(c.parts));
    ASSERT_EQ(made.size(), 1u);
    ScoreHeader* h = made[0]->GetEditorHeader();
    for (int system : {0, 1})
      for (size_t k = 0; k < c.parts.size(); ++k) {
        SCOPED_TRACE("system " + std::to_string(system) + ", staff " + std::to_string(k));
        ASSERT_TRUE(EnterStaff(h, kWalkRow, 0, 0, system, int(k)));
        const StaffStart start = StartOf(h);
        EXPECT_EQ(start.clef, sourceClefs[size_t(c.clefOf[k])]);
        EXPECT_EQ(start.sharps, 1);
        if (system == 0) {
          EXPECT_EQ(start.time, 4 << 8 | 3);
        }
      }
    if (c.clefOf[size_t(c.added)] != 0) continue;
    // An F written on the new treble staff sounds F sharp.
    const size_t before = Tracks(*made[0]).size();
    ASSERT_TRUE(AddNote(*made[0], c.added, 0, 500, kTopLineStep));
    const std::vector<std::string> tracks = Tracks(*made[0]);
    ASSERT_EQ(tracks.size(), before + 1);
    EXPECT_EQ(tracks[size_t(c.added)].substr(0, 3), std::to_string(kFSharp5) + "@") << tracks[size_t(c.added)];
  }
}

// The title above the piano's first staff stands once, above the new score's first staff,
// whichever staff carried it: a part put above that staff had it drawn between the first two
// staves, and a duplicate of the staff drew it a second time under the first.
TEST_F(StructureBuildTest, TheTitleStandsOnceAboveTheFirstSystem) {
  constexpr char kTitle[] = "Sonatina";
  ScoreHeader* hs = piano->GetEditorHeader();
  ASSERT_TRUE(EnterStaff(hs, kEditRow, 0, 0, 0, 0));
  const Rect16 staff = hs->m_aRow[kEditRow].m_pStaff->m_rcStaff;
  const Rect title{staff.left + 400, staff.top - 120, staff.left + 700, staff.top - 60};
  ASSERT_GE(CTextCursor(piano->m_pEditor.get(), kEditRow, -1).Insert(title, kTitle), 0);
  CEMFDoc* p = piano.get();
  const struct {
    const char* name;
    std::vector<StructurePart> parts;
  } cases[] = {
      {"the piano as it stands", {Part(p, 0, "Right", {0, 1}), Part(p, 1, "Left", {0})}},
      {"the upper staff duplicated",
       {Part(p, 0, "Right", {0, 1}), Part(p, 0, "Right", {0, 1}), Part(p, 1, "Left", {0})}},
      {"a part added above", {StructurePart{}, Part(p, 0, "Right", {0, 1}), Part(p, 1, "Left", {0})}},
      {"the staves swapped", {Part(p, 1, "Left", {0}), Part(p, 0, "Right", {0, 1})}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    made.clear();
    Build(OneScore(c.parts));
    ASSERT_EQ(made.size(), 1u);
    ScoreHeader* h = made[0]->GetEditorHeader();
    std::vector<std::string> where;  // "system/staff" of every title, and whether above it
    ForEachStaff(h, kWalkRow, [&](int part, int page, int system, int t) {
      ASSERT_TRUE(EnterStaff(h, kWalkRow, part, page, system, t));
      for (int off : RecordOffsets(h, kWalkRow)) {
        const auto* r = reinterpret_cast<const SymbolRecord*>(RecordAt(h, kWalkRow, off));
        if (r->m_dwTag != kTagText) continue;
        const char* text = CTextCursor(made[0]->m_pEditor.get(), kWalkRow, off).GetText();
        if (text && std::string(text) == kTitle) {
          where.push_back(std::to_string(system) + "/" + std::to_string(t) +
                          (r->m_rcBounds.bottom < 0 ? " above" : ""));
        }
      }
    });
    EXPECT_EQ(where, std::vector<std::string>{"0/0 above"});
  }
}

TEST(StructureTitles, TheNumberIsCountedUpPastTheOpenScoresTitles) {
  const struct {
    const char* name;
    std::vector<std::string> taken;
    const char* title;
  } cases[] = {
      {"Score.vez", {}, "Score1.vez"},
      {"Score.vez", {"Score1.vez"}, "Score2.vez"},
      {"Take09.vez", {}, "Take10.vez"},
      {"Take007", {}, "Take008.VEZ"},
      {"", {}, "VEZ1.VEZ"},
      {"12.vez", {"13.vez"}, "14.vez"},
      {"A.b\\C", {}, "A.b1\\C"},
      // A score converted from "Song.midi" or imported from "Song.nif": Save must not offer
      // to write the score under the other file's name.
      {"Song.midi", {}, "Song1.vez"},
      {"Song.nif", {"Song1.vez"}, "Song2.vez"},
      {"Song.VEZ", {}, "Song1.VEZ"},
  };
  for (const auto& c : cases) EXPECT_EQ(UniqueScoreTitle(c.name, c.taken), c.title) << c.name;
}

// ---- copying chosen staves ------------------------------------------------------------------

class CopyStavesTest : public StructureBuildTest {
 protected:
  void SetUp() override {
    StructureBuildTest::SetUp();
    if (HasFatalFailure()) return;
    trio = MakeScore(kCustomSystemType, "Trio", "Trio.vez");
    ASSERT_TRUE(trio);
    ScoreHeader* h = trio->GetEditorHeader();
    // Staff 2 (the third) gets a bass clef and two sharps on both systems; every staff a note
    // of voice 0, and staff 0 one of voice 1, on both systems.
    for (int system : {0, 1}) {
      ASSERT_TRUE(EnterStaff(h, kEditRow, 0, 0, system, 2));
      const Rect16 r = h->m_aRow[kEditRow].m_pStaff->m_rcStaff;
      const uint8_t* clef = FindRecord(h, kEditRow, "clef");
      ASSERT_NE(clef, nullptr);
      const Rect16 at = reinterpret_cast<const SymbolRecord*>(clef)->m_rcBounds;
      ASSERT_GE(ChangeClef(*trio->m_pEditor, {r.left + (at.left + at.right) / 2, r.top + (at.top + at.bottom) / 2},
                           kClefBass),
                0);
      ASSERT_GE(InsertKeySignature(*trio->m_pEditor, {r.left + 150, r.top + r.Height() / 2}, 16, 2), 0);
    }
    for (int system : {0, 1})
      for (int staff : {0, 1, 2}) {
        ASSERT_TRUE(AddNote(*trio, staff, 0, 400, 0, system));
        if (staff == 0) {
          ASSERT_TRUE(AddNote(*trio, staff, 1, 400, -4, system));
        }
      }
    ScoreHeader* hs = trio->GetEditorHeader();
    LeaveToHeader(hs, kEditRow);
    ASSERT_TRUE(GoToPart(hs, kEditRow, 0) && GoToPage(hs, kEditRow, 0));
    std::strcpy(hs->m_aRow[kEditRow].m_pPage->m_szImageFile, "page1.tif");
    LeaveToHeader(hs, kEditRow);
    ASSERT_TRUE(GoToPart(hs, kEditRow, 0));
  }
  void TearDown() override {
    trio.reset();
    StructureBuildTest::TearDown();
  }
  std::unique_ptr<CEMFDoc> trio;
};

TEST_F(CopyStavesTest, TheFirstAndThirdOfThreeStavesMakeAPartOfTwo) {
  // A piano score takes the copy after its own part.
  auto copy = MakeScore(1, "Piano", "Copy.vez");
  ASSERT_TRUE(copy);
  ScoreHeader* target = copy->GetEditorHeader();
  ScoreHeader* source = trio->GetEditorHeader();
  const bool chosen[3] = {true, false, true};
  int remove[36][4] = {};
  remove[0][1] = 1;  // voice 1 of the first staff goes
  int map[36];
  ASSERT_EQ(CopyStavesToNewPart(*copy->m_pEditor, source, chosen, 3, remove, map, false), 1);
  EXPECT_EQ(map[0], 0);
  EXPECT_EQ(map[1], 2);
  EXPECT_EQ(map[2], -1);
  ASSERT_EQ(GetPartCount(target), 2) << "after the score's own part";
  EXPECT_EQ(GetPartIndex(target, kEditRow), 1) << "row 0 on the new part";
  const PartStaves& staves = target->m_aRow[kEditRow].m_pPart->m_Staves;
  ASSERT_EQ(staves.m_List.Count(), 2);
  EXPECT_EQ(staves.m_List.m_aEntry[0].m_nPartStaff, 0);
  EXPECT_EQ(staves.m_List.m_aEntry[1].m_nPartStaff, 1);
  EXPECT_EQ(std::string(target->m_aRow[kEditRow].m_pPart->m_szName), "Trio");
  for (int system : {0, 1}) {
    SCOPED_TRACE(system);
    ASSERT_TRUE(EnterStaff(target, kWalkRow, 1, 0, system, 0));
    EXPECT_EQ(GetStaffCount(target, kWalkRow), 2);
    const StaffList* list = GetStaffList(target, kWalkRow);
    EXPECT_EQ(list->m_aEntry[0].m_nPartStaff, 0);
    EXPECT_EQ(list->m_aEntry[1].m_nPartStaff, 1);
    EXPECT_EQ(VoiceStems(target, kWalkRow), (std::array<int, 4>{1, 0, 0, 0})) << "voice 1 removed on every page";
    EXPECT_EQ(target->m_aRow[kWalkRow].m_pPage->m_szImageFile[0], 0) << "no scanned image";
    ASSERT_TRUE(GoToStaff(target, kWalkRow, 1));
    EXPECT_EQ(FirstClef(target, kWalkRow), kClefBass) << "the third staff's own blocks";
    if (system == 0) {
      EXPECT_GE(CountTag(target, kWalkRow, "kysg"), 1) << "its key signature came along";
    }
    EXPECT_EQ(VoiceStems(target, kWalkRow), (std::array<int, 4>{1, 0, 0, 0}));
  }
  // The source is unchanged.
  ASSERT_TRUE(EnterStaff(source, kWalkRow, 0, 0, 0, 0));
  EXPECT_EQ(GetStaffCount(source, kWalkRow), 3);
  EXPECT_EQ(VoiceStems(source, kWalkRow), (std::array<int, 4>{1, 1, 0, 0}));
  EXPECT_STREQ(source->m_aRow[kWalkRow].m_pPage->m_szImageFile, "page1.tif");
  EXPECT_EQ(GetPartIndex(source, kEditRow), 0) << "the source's rows are put back";

  // Nothing chosen: nothing made.
  const bool none[3] = {};
  EXPECT_EQ(CopyStavesToNewPart(*copy->m_pEditor, source, none, 3, nullptr, map, false), 0);
  EXPECT_EQ(GetPartCount(target), 2);
}

TEST_F(CopyStavesTest, AStaffTheFirstSystemHidesBeginsWithItsClefAndKey) {
  // The first system of the trio shows only its first two staves.
  ScoreHeader* source = trio->GetEditorHeader();
  ASSERT_TRUE(EnterStaff(source, kEditRow, 0, 0, 0, 2));
  ASSERT_TRUE(DetachStaffBlock(trio->m_pStore, source));
  StaffList& list = source->m_aRow[kEditRow].m_pSystem->m_OwnList;
  ASSERT_NE(list.m_nSystemsPerPage, 0);
  list.Remove(2);
  LeaveToHeader(source, kEditRow);
  ASSERT_TRUE(GoToPart(source, kEditRow, 0));

  auto copy = MakeScore(1, "Piano", "Copy.vez");
  ScoreHeader* target = copy->GetEditorHeader();
  const bool chosen[3] = {false, false, true};
  int map[36];
  ASSERT_EQ(CopyStavesToNewPart(*copy->m_pEditor, source, chosen, 3, nullptr, map, false), 1);
  ASSERT_TRUE(EnterStaff(target, kWalkRow, 1, 0, 0, 0));
  EXPECT_EQ(GetStaffCount(target, kWalkRow), 1);
  EXPECT_EQ(FirstClef(target, kWalkRow), kClefBass);
  const uint8_t* key = FindRecord(target, kWalkRow, "kysg");
  ASSERT_NE(key, nullptr) << "the part staff's first key";
  EXPECT_EQ(VoiceStems(target, kWalkRow), (std::array<int, 4>{})) << "an empty staff";
  ASSERT_TRUE(EnterStaff(target, kWalkRow, 1, 0, 1, 0));
  EXPECT_EQ(VoiceStems(target, kWalkRow), (std::array<int, 4>{1, 0, 0, 0})) << "the second system's own block";
}

}  // namespace
}  // namespace vuvoze::test
