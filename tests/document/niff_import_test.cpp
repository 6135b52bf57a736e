// NIFF files imported into new scores: one table of files (written with the tests' NIFF
// writer, and a few byte by byte) with the records each score gets and the notes it plays;
// the files the import refuses leave no score; the chord-symbol parser, the barline codes and
// the ending numbers.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "convert/score_midi_service.h"
#include "convert/smf_notes.h"
#include "document/emf_doc.h"
#include "document/lyric_text.h"
#include "document/niff_import.h"
#include "document/niff_writer.h"
#include "editor/guitar_chord.h"
#include "editor/score_editor.h"
#include "editor/store_services.h"
#include "midi/mid_doc.h"
#include "midi/midi_song.h"
#include "platform/core/ui.h"
#include "platform/core/ui_recorder.h"
#include "platform/gfx/font_faces.h"
#include "store/chord_cursors.h"
#include "store/record_stream.h"
#include "store/store.h"
#include "store/text_pool.h"

namespace vuvoze::test {
namespace {

using namespace niff;

// Staff steps: 0 the bottom line, 8 the top line.
constexpr int kUp = 1, kDown = 2;
Bytes Dir(int d) { return Tag(22, {0, uint8_t(d)}); }

// Page, system and staff headers, then each staff's objects.
struct StaffSpec {
  int id = -1, partRef = -1;
  std::vector<Object> objects;
};

NiffBuilder OneSystem(std::vector<StaffSpec> staves, std::vector<std::string> parts = {"Piano"}) {
  NiffBuilder b;
  for (const std::string& p : parts) b.AddPart(p, p.substr(0, 3) + ".");
  b.Page(2550, 3300);
  b.System();
  for (size_t t = 0; t < staves.size(); ++t) {
    b.Staff(300, 400 + 300 * int(t), 2000, 100, staves[t].id, staves[t].partRef);
    for (const Object& o : staves[t].objects) b.Add(o);
  }
  return b;
}

// A note of one stem at time slice x (relative to its measure).
std::vector<Object> Quarter(int x, int step, std::vector<Object> after = {}) {
  std::vector<Object> v{Event(x), Stem({Dir(kUp)}), Note(4, step)};
  v.insert(v.end(), after.begin(), after.end());
  return v;
}
std::vector<Object> Join(std::initializer_list<std::vector<Object>> parts) {
  std::vector<Object> v;
  for (const auto& p : parts) v.insert(v.end(), p.begin(), p.end());
  return v;
}

// The records of every staff, one line a staff: "p.s.t:" and a token a record.
std::string Dump(ScoreHeader* h) {
  std::ostringstream out;
  LeaveToHeader(h, kWalkRow);
  if (!GoToPart(h, kWalkRow, 0)) return "no part";
  for (int p = 0; GoToPage(h, kWalkRow, p); ++p)
    for (int s = 0; GoToSystem(h, kWalkRow, s); ++s)
      for (int t = 0; GoToStaff(h, kWalkRow, t); ++t) {
        out << p << "." << s << "." << t << ":";
        for (SymbolRecord* r = FirstRecord(h, kWalkRow); r; r = NextRecord(h, kWalkRow)) {
          const uint8_t* b = r->Bytes();
          const std::string tag(reinterpret_cast<const char*>(b), 4);
          if (tag == "sbeg" || tag == "send" || tag == "vrte") continue;
          out << " ";
          if (tag == "clef")
            out << "clef" << int(b[16] & 0x7F);
          else if (tag == "kysg")
            out << "key" << int(b[20]) << "x" << int(b[21]);
          else if (tag == "tmsg")
            out << "time" << int(b[18]) << "/" << int(b[19]);
          else if (tag == "stem") {
            out << (b[16] & 0x80 ? "rest" : "stem") << int(b[16] & 0x7F);
            if (b[17] & 0x0F) out << "." << int(b[17] & 0x0F);
            if (b[21]) out << "a" << int(b[21]);
            if (b[18] & 0x02) out << "b";
          } else if (tag == "not~") {
            out << "n" << int(b[9]);
            if (b[12] & 0xFC) out << "#" << std::hex << int(b[12] & 0xFC) << std::dec;
          } else if (tag == "barl") {
            out << "bar" << std::hex << int(b[22]) << std::dec;
            if (b[24] || b[25]) out << "e" << int(b[24]) << "/" << int(b[25]);
          } else if (tag == "dyns")
            out << "dyn" << int(b[16]);
          else if (tag == "temp")
            out << "tempo" << int(b[16]);
          else if (tag == "repe")
            out << "sign" << int(b[16]);
          else
            out << tag;
          if (r->m_bFlags & kRecordHidden) out << "(h)";
        }
        out << "\n";
        LeaveStaff(h, kWalkRow);
      }
  LeaveToHeader(h, kWalkRow);
  return out.str();
}

class NiffImport : public ::testing::Test {
 protected:
  NiffImport() : m_previousMidi(SetScoreMidi(&midi)), m_previousEditor(InstallEditorStoreServices()) {}
  ~NiffImport() override {
    doc.reset();
    SetScoreEditorBridge(m_previousEditor);
    SetScoreMidi(m_previousMidi);
  }

  // Imports the file into a new document; false when it was refused.
  bool Import(const Bytes& file) {
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "niff_import_test.nif";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    doc = std::make_unique<CEMFDoc>();
    const bool ok = doc->NewFromNiff(path.string());
    std::filesystem::remove(path);
    return ok;
  }
  std::string Notes() {
    CMidDoc* seq = midi.Conversion().m_Links.Find(doc->GetScoreStore(), doc->GetEditorHeader());
    if (!seq) return "no sequence";
    std::vector<uint8_t> bytes;
    if (!seq->m_Song.WriteMidiData(kWriteFormat1, bytes)) return "not written";
    return NoteString(NotesOf(ReadSmf(bytes), 96));
  }

  ScriptedUi ui;
  ScopedUserInterface scopedUi{ui};
  CScoreMidiService midi;
  std::unique_ptr<CEMFDoc> doc;

 private:
  IScoreMidi* m_previousMidi;
  IScoreEditorBridge* m_previousEditor;
};

// One staff of an oboe written byte by byte from the format's tables (short layout; fixed
// parts: tmsl 1, clef 3, note 2, barl 4 bytes): a treble clef, a quarter E4 and a half B4,
// and a barline ending the measure.
// clang-format off
const Bytes kHandOneStaff = {
    'R', 'I', 'F', 'X', 0x00, 0x00, 0x01, 0x74, 'N', 'I', 'F', 'F',  // form, 372 bytes
    'L', 'I', 'S', 'T', 0x00, 0x00, 0x00, 0x8E, 's', 'e', 't', 'p',  // setup, 142
    'n', 'n', 'f', 'o', 0x00, 0x00, 0x00, 0x0E,                      // nnfo, 14
    '6', 'b', 0, 0, 0, 0, 0, 0,                                      // version "6b"
    0x01, 0x01, 0x01, 0x2C, 0x00, 0xF0,                              // engraving, inches, 300, 240 ticks
    'c', 'l', 't', ' ', 0x00, 0x00, 0x00, 0x40,                      // chunk-length table, 8 entries
    'p', 'a', 'r', 't', 0, 0, 0, 10, 'p', 'g', 'h', 'd', 0, 0, 0, 0,  //
    's', 't', 'h', 'd', 0, 0, 0, 0, 't', 'm', 's', 'l', 0, 0, 0, 1,   //
    'c', 'l', 'e', 'f', 0, 0, 0, 3, 's', 't', 'e', 'm', 0, 0, 0, 0,   //
    'n', 'o', 't', 'e', 0, 0, 0, 2, 'b', 'a', 'r', 'l', 0, 0, 0, 4,   //
    's', 't', 'b', 'l', 0x00, 0x00, 0x00, 0x06, 0, 'O', 'b', 'o', 'e', 0,  // strings
    'L', 'I', 'S', 'T', 0x00, 0x00, 0x00, 0x16, 'p', 'r', 't', 's',  // parts, 22
    'p', 'a', 'r', 't', 0x00, 0x00, 0x00, 0x0A,                      // part: id 0, name 1, no abbreviation
    0x00, 0x00, 0x00, 0x01, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00,      //
    'L', 'I', 'S', 'T', 0x00, 0x00, 0x00, 0xD2, 'd', 'a', 't', 'a',  // data, 210
    'L', 'I', 'S', 'T', 0x00, 0x00, 0x00, 0xC6, 'p', 'a', 'g', 'e',  // page, 198
    'p', 'g', 'h', 'd', 0x00, 0x00, 0x00, 0x08,                      // width 2550, height 3300
    48, 2, 0x09, 0xF6, 17, 2, 0x0C, 0xE4,                            //
    'L', 'I', 'S', 'T', 0x00, 0x00, 0x00, 0xAA, 's', 'y', 's', 't',  // system, 170
    'L', 'I', 'S', 'T', 0x00, 0x00, 0x00, 0x9E, 's', 't', 'a', 'f',  // staff, 158
    's', 't', 'h', 'd', 0x00, 0x00, 0x00, 0x0E,                      // at (300, 400), 2000 x 100
    1, 4, 0x01, 0x2C, 0x01, 0x90, 48, 2, 0x07, 0xD0, 17, 2, 0x00, 0x64,  //
    't', 'm', 's', 'l', 0, 0, 0, 7, 1, 1, 4, 0, 0, 0, 0, 0,          // measure start at 0 (+pad)
    'c', 'l', 'e', 'f', 0, 0, 0, 3, 1, 2, 0, 0,                      // G clef on step 2 (+pad)
    't', 'm', 's', 'l', 0, 0, 0, 7, 2, 1, 4, 0x00, 0xC8, 0, 0, 0,    // event at 200
    's', 't', 'e', 'm', 0, 0, 0, 4, 22, 2, 0, 1,                     // stem up
    'n', 'o', 't', 'e', 0, 0, 0, 2, 4, 0,                            // filled head on step 0
    't', 'm', 's', 'l', 0, 0, 0, 7, 2, 1, 4, 0x01, 0xF4, 0, 0, 0,    // event at 500
    's', 't', 'e', 'm', 0, 0, 0, 4, 22, 2, 0, 1,                     // stem up
    'n', 'o', 't', 'e', 0, 0, 0, 2, 3, 4,                            // half head on step 4
    't', 'm', 's', 'l', 0, 0, 0, 7, 1, 1, 4, 0x03, 0xE8, 0, 0, 0,    // measure start at 1000
    'b', 'a', 'r', 'l', 0, 0, 0, 4, 1, 1, 0, 1,                      // thin barline over one staff
};
// clang-format on

struct FixtureCase {
  const char* name;
  std::function<Bytes()> file;
  const char* records;                           // Dump of the score
  const char* notes;                             // NoteString of what it plays (96 ticks a quarter)
  std::function<void(CEMFDoc&)> more = nullptr;  // what the records do not show
};

// An object at a placement of its own (x, y from its time slice).
Object At(Object o, int x, int y = 0) {
  o.tags.push_back(TagXY(1, x, y));
  return o;
}
// A quarter, eighth... of `value` on one stem at event x.
std::vector<Object> Chord(int x, std::vector<int> steps, int shape = 4, std::vector<Object> before = {},
                          std::vector<Object> after = {}) {
  std::vector<Object> v{Event(x), Stem({Dir(kUp)})};
  v.insert(v.end(), before.begin(), before.end());
  for (int step : steps) v.push_back(Note(shape, step));
  v.insert(v.end(), after.begin(), after.end());
  return v;
}
Object Beam(int left, int right) { return {"beam", {uint8_t(left), uint8_t(right)}, {}}; }
Object RepeatSign(int code) { return {"rept", B16(code), {}}; }
Object Ending(NiffBuilder& b, int type, const std::string& text) {
  return {"altg", Cat({Bytes{uint8_t(type)}, B16(b.String(text))}), {}};
}
// Calls f(record, offset) for every record of the first staff of the score, walking row 3;
// "no staff" when there is none, else what f appended.
std::string OnFirstStaff(CScoreEditor& editor, const std::function<void(SymbolRecord*, int, std::string*)>& f) {
  ScoreHeader* h = editor.m_pHeader;
  std::string out;
  if (!LeaveToHeader(h, kWalkRow) || !GoToPart(h, kWalkRow, 0) || !GoToPage(h, kWalkRow, 0) ||
      !GoToSystem(h, kWalkRow, 0) || !GoToStaff(h, kWalkRow, 0))
    return "no staff";
  for (SymbolRecord* r = FirstRecord(h, kWalkRow); r; r = NextRecord(h, kWalkRow))
    f(r, GetRecordOffset(h, kWalkRow), &out);
  LeaveToHeader(h, kWalkRow);
  return out;
}

// The lyric of every chord column of the first staff, verse 0 with how its syllable ends:
// "text:end" each.
std::string Lyrics(CScoreEditor& editor) {
  return OnFirstStaff(editor, [&](SymbolRecord* r, int offset, std::string* out) {
    if (r->m_dwTag != kTagChordColumn) return;
    const char* text = CVrteCursor(&editor, kWalkRow, offset).GetLyric();
    if (!text || !*text) return;
    CLyricText lyric(text);
    *out += lyric.GetText().substr(kVerseHeaderBytes, size_t(lyric.GetVerseLength(0) - kVerseHeaderBytes)) + ":" +
            std::to_string(int(lyric.GetVerseFormat(0) & kSyllableFormatMask)) + " ";
  });
}

// The labels of the guitar chords of the first staff, in order.
std::string ChordLabels(CScoreEditor& editor) {
  return OnFirstStaff(editor, [&](SymbolRecord* r, int offset, std::string* out) {
    if (r->m_dwTag != kTagGuitarChord) return;
    std::string label;
    CGuchCursor(&editor, kWalkRow, offset).GetLabel(label);
    *out += label + " ";
  });
}

std::string InstrumentNames(ScoreHeader* h) {
  std::string names;
  for (int i = 0; i < h->m_Instruments.Count(); ++i)
    names += h->m_Instruments.GetName(i) + "/" + h->m_Instruments.GetAbbreviation(i) + " ";
  return names;
}

const FixtureCase kFixtures[] = {
    {"OneStaffByHand", [] { return kHandOneStaff; }, "0.0.0: clef1 stem4 n128 stem3 n132 bar81\n", "64@0+96 71@96+192"},
    {"OneStaff",
     [] {
       return OneSystem({{-1, 0,
                          Join({{MeasureStart(0), Clef(1, 2), Time(2, 4)},
                                Quarter(200, 0),
                                Quarter(500, 4),
                                {MeasureStart(900), Barline()},
                                Quarter(100, 8),
                                Quarter(400, 7)})}})
           .File();
     },
     "0.0.0: clef1 time2/4 stem4 n128 stem4 n132 bar81 stem4 n136 stem4 n135\n",
     "64@0+96 71@96+96 77@192+96 76@288+96"},
    {"GrandStaff",
     [] {
       NiffBuilder b = OneSystem({{0, 0,
                                   Join({{MeasureStart(0), At(Clef(1, 2), 10), At(Time(4, 4), 100)},
                                         Chord(200, {5}),
                                         {MeasureStart(1000), Barline(1, 2)}})},
                                  {1, 0,
                                   Join({{MeasureStart(0), At(Clef(2, 6), 10), At(Time(4, 4), 100)},
                                         Chord(200, {4}),
                                         {MeasureStart(1000), Barline(1, 1)}})}});
       b.AddInfo("INAM", "A title longer than the forty-seven characters a score keeps");
       b.AddInfo("IART", "Composer");
       return b.File();
     },
     "0.0.0: clef1 time4/4 stem4 n133 bar81\n0.0.1: clef2 time4/4 stem4 n132 bar81\n", "50@0+96 72@0+96",
     [](CEMFDoc& d) {
       ScoreHeader* h = d.GetEditorHeader();
       EXPECT_STREQ(h->m_szTitle, "A title longer than the forty-seven characters ");
       EXPECT_STREQ(h->m_szComposer, "Composer");
       EXPECT_EQ(InstrumentNames(h), "Piano/Pia. ");
     }},
    {"SeveralParts",
     [] {
       return OneSystem(
                  {{0, 0,
                    Join({{MeasureStart(0), At(Clef(1, 2), 10)}, Chord(200, {4}), {MeasureStart(1000), Barline()}})},
                   {1, 1,
                    Join({{MeasureStart(0), At(Clef(2, 6), 10)}, Chord(200, {4}), {MeasureStart(1000), Barline()}})}},
                  {"Violin", "Cello"})
           .File();
     },
     "0.0.0: clef1 stem4 n132 bar81\n0.0.1: clef2 stem4 n132 bar81\n", "50@0+96 71@0+96",
     [](CEMFDoc& d) { EXPECT_EQ(InstrumentNames(d.GetEditorHeader()), "Violin/Vio. Cello/Cel. "); }},
    {"Signatures",
     [] {
       return OneSystem({{-1, 0,
                          Join({{MeasureStart(0), At(Clef(3, 4), 10), At(Key(10), 60), At(Time(255, 0), 130)},
                                Chord(200, {3}),
                                Chord(400, {6}),
                                Chord(600, {4}),
                                Chord(800, {5}),
                                {MeasureStart(1000), Barline()}})}})
           .File();
     },
     "0.0.0: clef4 key1x3 time0/4 stem4 n131 stem4 n134 stem4 n132 stem4 n133 bar81\n",
     "58@0+96 63@96+96 60@192+96 62@288+96"},
    {"ChordsRestsAndAttachments",
     [] {
       return OneSystem({{-1, 0,
                          Join({{MeasureStart(0), At(Clef(1, 2), 10), At(Time(4, 4), 100)},
                                Chord(200, {0, 2, 4}),
                                Chord(350, {1}, 4, {}, {Accidental(4), Object{"artc", B16(4), {}}}),
                                {Event(500), Rest(4)},
                                Chord(650, {4}, 4, {Beam(0, 1)}),
                                Chord(800, {5}, 4, {Beam(1, 0)}),
                                {MeasureStart(1000), Barline()},
                                Chord(200, {4}, 3, {}, {Dot(), Object{"tie ", {}, {Tag16(28, 0)}}}),
                                Chord(700, {4}),
                                {MeasureStart(1000), Barline()}})}})
           .File();
     },
     "0.0.0: clef1 time4/4 stem4 n132 n130 n128 stem4a192 n129#80 stem4 stem5b beam n132 stem5b bea~ n133 bar81 "
     "stem3.1 n132 tieb stem4 n132 tie- bar81\n",
     "64@0+96 67@0+96 71@0+96 66@96+69 71@288+48 72@336+48 71@384+384"},
    // |: A | [1. B :| [2. C || -- a first ending opened after A, closed by the end repeat that
    // opens the second, closed by the final barline.
    {"BarlinesRepeatsAndEndings",
     [] {
       NiffBuilder b = OneSystem({});
       const Object first = Ending(b, 1, "1."), second = Ending(b, 3, "2."), close = Ending(b, 2, "");
       b.Staff(300, 400, 2000, 100);
       for (const Object& o : Join({{MeasureStart(0), At(Clef(1, 2), 10), At(Time(2, 4), 100)},
                                    Chord(200, {5}),
                                    Chord(350, {6}),
                                    {MeasureStart(500), Barline(), first},
                                    Chord(100, {7}),
                                    Chord(300, {8}),
                                    {MeasureStart(500), RepeatSign(10), Barline(), Barline(2), second},
                                    Chord(100, {9}),
                                    Chord(300, {10}),
                                    {MeasureStart(500), Barline(), Barline(2), close}}))
         b.Add(o);
       return b.File();
     },
     "0.0.0: clef1 time2/4 stem4 n133 stem4 n134 bar81e1/1 stem4 n135 stem4 n136 bar89e34/1 stem4 n137 stem4 n138 "
     "bar84e32/1\n",
     "72@0+96 74@96+96 76@192+96 77@288+96 72@384+96 74@480+96 79@576+96 81@672+96"},
    {"Markings",
     [] {
       NiffBuilder b = OneSystem({});
       const int allegro = b.String("allegro");
       b.Staff(300, 400, 2000, 100);
       for (const Object& o :
            Join({{MeasureStart(0), At(Clef(1, 2), 10), At(Time(2, 4), 100)},
                  {Event(200), At(Object{"tmpo", Cat({B16(-1), B16(1), B16(4), B16(90)}), {}}, 0, -60),
                   At(Object{"tmpo", Cat({B16(allegro), B16(0), B16(0), B16(0)}), {}}, 0, -60),
                   At(Object{"dynm", {5}, {}}, 0, 140), At(RepeatSign(1), 0, -50)},
                  Chord(200, {4}),
                  {At(Object{"hrpn", {0}, {Tag16(48, 300), Tag16(17, 20)}}, 0, 140)},
                  Chord(400, {5}),
                  {MeasureStart(600), Barline()}}))
         b.Add(o);
       return b.File();
     },
     "0.0.0: clef1 time2/4 sign6 dyn6 tempo5 dyna stem4 n132 stem4 n133 dyn- bar81\n", "71@0+96 72@96+96",
     [](CEMFDoc& d) {
       ScoreHeader* h = d.GetEditorHeader();
       EXPECT_EQ(h->m_nTempo, 90);
       EXPECT_EQ(h->m_nTempoNote, 4);
     }},
    {"Texts",
     [] {
       NiffBuilder b = OneSystem({});
       const int name = b.String("Solo"), dolce = b.String("dolce");
       b.AddFont("Garamond", 240, 3);  // 12 points, bold italic
       b.Staff(300, 400, 2000, 100, 0, 0);
       for (const Object& o : Join({{MeasureStart(0), At(Clef(1, 2), 10), Object{"text", B16(name), {Tag(41, {})}}},
                                    {Event(200), At(Object{"text", B16(dolce), {Tag16(13, 0)}}, 0, 130)},
                                    Chord(200, {4}),
                                    {MeasureStart(600), Barline()}}))
         b.Add(o);
       return b.File();
     },
     "0.0.0: clef1 text stem4 n132 bar81\n", "71@0+96",
     [](CEMFDoc& d) {
       ScoreHeader* h = d.GetEditorHeader();
       LeaveToHeader(h, kWalkRow);
       ASSERT_TRUE(GoToPart(h, kWalkRow, 0));
       EXPECT_EQ(GetStoreCursor(h, kWalkRow)->m_pPart->m_Staves.GetStaffName(0, &h->m_Instruments), "Solo");
       // The text's style is the one made for its font.
       ASSERT_TRUE(GoToPage(h, kWalkRow, 0) && GoToSystem(h, kWalkRow, 0) && GoToStaff(h, kWalkRow, 0));
       const TextStyle* style = nullptr;
       for (SymbolRecord* r = FirstRecord(h, kWalkRow); r; r = NextRecord(h, kWalkRow))
         if (r->m_dwTag == MakeTag("text"))
           style = CTextCursor(d.GetScoreEditor(), kWalkRow, GetRecordOffset(h, kWalkRow)).GetStyle();
       ASSERT_NE(style, nullptr);
       EXPECT_EQ(style->m_strName, "Garamond");
       const LogFont font = ReadLogFont(style->m_aFont.data());
       EXPECT_EQ(font.m_nHeight, -12);
       EXPECT_EQ(font.m_nWeight, 700);
       EXPECT_EQ(font.m_bItalic, 1);
       LeaveToHeader(h, kWalkRow);
     }},
    // A sixteenth grace note before the quarter it leads to, then a quarter rest.
    {"GraceNote",
     [] {
       return OneSystem({{-1, 0,
                          Join({{MeasureStart(0), At(Clef(1, 2), 10), At(Time(2, 4), 100)},
                                {Event(300), Stem({Dir(kUp), Tag(14, {}), Tag(27, {2}), TagXY(1, -80, 0)}), Note(4, 8)},
                                {Stem({Dir(kUp)}), Note(4, 4)},
                                {Event(600), Rest(4)},
                                {MeasureStart(900), Barline()}})}})
           .File();
     },
     "0.0.0: clef1 time2/4 grcn stem6 n136 stem4 n132 stem4 bar81\n", "77@0+6 71@6+90"},
    // Chord symbols over a time slice and over a guitar grid, a ritardando line, an ottava
    // line, a pedal line with a mark, a fingering, a bowing and a breath mark.
    {"ChordSymbolsAndLines",
     [] {
       NiffBuilder b = OneSystem({});
       const int fsharp = b.String("F#m7/C#"), c = b.String("C"), frets = b.String("032010"), rit = b.String("rit.");
       b.Staff(300, 400, 2000, 100);
       for (const Object& o :
            Join({{MeasureStart(0), At(Clef(1, 2), 10), At(Time(4, 4), 100)},
                  {Event(200), At(Object{"chrd", B16(fsharp), {TagId(3, "tmsl")}}, 0, -30),
                   At(Object{"pdlp", {4}, {Tag16(18, 7), Tag16(28, 0)}}, 0, 150),
                   At(Object{"fing", {3}, {TagId(3, "tmsl")}}, 0, -20),
                   At(Object{"artc", B16(5), {TagId(3, "tmsl")}}, 20, -20)},
                  Chord(200, {4}),
                  {Event(400), At(Object{"gtgr", Cat({Bytes{5, 6}, B16(frets)}), {}}, 0, -40),
                   Object{"chrd", B16(c), {TagId(3, "gtgr")}}, At(Object{"octv", {1, 1}, {Tag16(48, 300)}}, 0, -20),
                   At(Object{"pdlp", {4}, {Tag16(18, 7)}}, 0, 150)},
                  Chord(400, {5}),
                  {Event(600), At(Object{"tmpo", Cat({B16(rit), B16(0), B16(0), B16(0)}), {}}, 0, -60),
                   At(Rest(14), 100, -10), At(Object{"pdlp", {4}, {Tag16(18, 7)}}, 0, 150)},
                  Chord(600, {6}),
                  {MeasureStart(1000), Barline()}}))
         b.Add(o);
       return b.File();
     },
     "0.0.0: clef1 time4/4 pedd guch stem4 n132 bowg fing ped^ all8 guch stem4 n133 ped^ ritt stem4 n134 all^ rit^ "
     "brth bar81\n",
     // The two chords under the ottava line sound an octave higher.
     "71@0+96 84@96+96 86@192+96",
     // The minor chord is stored as "m" and shown in its long form.
     [](CEMFDoc& d) { EXPECT_EQ(ChordLabels(*d.GetScoreEditor()), "F#min7/C# C "); }},
    // Triplet eighths under a lyric whose two syllables come from one text.
    {"TupletsAndLyrics",
     [] {
       NiffBuilder b = OneSystem({});
       const int word = b.String("Hal\\-le"), lu = b.String("lu");
       b.Staff(300, 400, 2000, 100);
       const Bytes ratio = Cat({B16(3), B16(0), B16(2), B16(0)});
       const Object eighth = Stem({Dir(kUp), Tag(27, {1})});
       for (const Object& o :
            Join({{MeasureStart(0), At(Clef(1, 2), 10), At(Time(2, 4), 100)},
                  {Event(200), eighth, Object{"tupl", {}, {Tag16(18, 1), Tag(45, ratio), Tag16(28, 3)}}, Note(4, 5),
                   Object{"lyrc", Cat({B16(word), Bytes{0}}), {Tag16(18, 3)}}},
                  {Event(300), eighth, Object{"tupl", {}, {Tag16(18, 1)}}, Note(4, 6),
                   Object{"lyrc", Cat({B16(-1), Bytes{0}}), {Tag16(18, 3)}}},
                  {Event(400), eighth, Object{"tupl", {}, {Tag16(18, 1)}}, Note(4, 7),
                   Object{"lyrc", Cat({B16(lu), Bytes{0}}), {}}},
                  Chord(600, {8}),
                  {MeasureStart(900), Barline()}}))
         b.Add(o);
       return b.File();
     },
     "0.0.0: clef1 time2/4 stem5 tupl n133 stem5 tup~ n134 stem5 tup~ n135 stem4 n136 bar81\n",
     "72@0+32 74@32+32 76@64+32 77@96+96",
     [](CEMFDoc& d) { EXPECT_EQ(Lyrics(*d.GetScoreEditor()), "Hal:14 le:13 lu:13 "); }},
};

TEST_F(NiffImport, EachFixtureBecomesItsScoreAndPlaysItsNotes) {
  for (const FixtureCase& c : kFixtures) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Import(c.file())) << (ui.Messages().empty() ? "" : ui.Messages().back().text);
    EXPECT_EQ(Dump(doc->GetEditorHeader()), c.records);
    EXPECT_EQ(Notes(), c.notes);
    if (c.more) c.more(*doc);
  }
}

TEST_F(NiffImport, FilesTheScoreCannotHoldAreRefusedBeforeAnythingIsWritten) {
  struct Case {
    const char* what;
    std::function<Bytes()> file;
    const char* message;
  } cases[] = {
      {"65 pages",
       [] {
         NiffBuilder b;
         b.AddPart("P");
         for (int p = 0; p < 65; ++p) {
           b.Page();
           b.System();
           b.Staff(300, 400, 2000, 100);
         }
         return b.File();
       },
       "Not supported number of pages/systems/staves/staff lines."},
      {"a system of 37 staves",
       [] {
         NiffBuilder b;
         b.AddPart("P");
         b.Page(2550, 30000);
         b.System();
         for (int t = 0; t < 37; ++t) b.Staff(300, 400 + 200 * t, 2000, 100);
         return b.File();
       },
       "Not supported number of pages/systems/staves/staff lines."},
      {"a staff of four lines",
       [] {
         NiffBuilder b;
         b.AddPart("P");
         b.Page();
         b.System();
         b.Staff(300, 400, 2000, 100, -1, -1, 4);
         return b.File();
       },
       "Not supported number of pages/systems/staves/staff lines."},
      {"a damaged file",
       [] {
         Bytes b = OneSystem({{-1, 0, Quarter(200, 4)}}).File();
         b.resize(b.size() - 3);
         return b;
       },
       "File \"\""},
  };
  for (const Case& c : cases) {
    ui.Clear();
    EXPECT_FALSE(Import(c.file())) << c.what;
    EXPECT_EQ(doc->GetEditorHeader(), nullptr) << c.what << ": no score is left";
    ASSERT_EQ(ui.Messages().size(), 1u) << c.what;
    EXPECT_EQ(ui.Messages()[0].text.rfind(c.message, 0), 0u) << c.what << ": " << ui.Messages()[0].text;
  }
}

TEST(NiffChordNames, TextsAreTakenApartIntoRootQualityExtensionAlterationAndBass) {
  struct Case {
    const char* text;
    NiffChordName name;
  } cases[] = {
      {"F#m7/C#", {0x44, 0x41, "m", "7", ""}}, {"Bbsus4", {0x87, 0, "", "sus", "4"}},
      {"  C  ", {1, 0, "", "", ""}},           {"Ebmaj7b5", {0x83, 0, "maj", "7", "b5"}},
      {"A@7", {0x86, 0, "", "7", ""}},  // an at sign is a flat
      {"gMI9", {5, 0, "MI", "9", ""}},         {"Ddim/F", {2, 4, "dim", "", ""}},
      {"N.C.", {0, 0, "", "", "N.C."}},        {"", {0, 0, "", "", ""}},
  };
  for (const Case& c : cases) {
    const NiffChordName n = ParseChordName(c.text);
    EXPECT_EQ(n.root, c.name.root) << c.text;
    EXPECT_EQ(n.bass, c.name.bass) << c.text;
    EXPECT_EQ(n.quality, c.name.quality) << c.text;
    EXPECT_EQ(n.extension, c.name.extension) << c.text;
    EXPECT_EQ(n.alteration, c.name.alteration) << c.text;
  }
}

TEST(NiffBarlines, GroupCodesGiveBarlineTypesAndEndingTextsTheirNumbers) {
  // thin 2, thick 4 for the first line; 8/16 the second; 1 a repeat sign before, 128 after.
  const std::pair<int, int> types[] = {
      {2, 0x81},          {4, 0x82},          {2 + 8, 0x83},       {1 + 2 + 8, 0x87},
      {2 + 16, 0x84},     {1 + 2 + 16, 0x89}, {128 + 2 + 8, 0x86}, {128 + 1 + 4 + 16, 0x91},
      {2 + 8 + 32, 0x92}, {7, 0x81}};
  for (auto [code, type] : types) EXPECT_EQ(BarlineTypeOfCode(code), type) << code;
  const std::tuple<const char*, int, int> endings[] = {
      {"1.-3.", 1, 3}, {"2.", 2, 2}, {"Fine", 1, 1}, {"3, 1", 3, 3}, {"", 1, 1}};
  for (auto [text, first, last] : endings) {
    int f = 0, l = 0;
    EndingNumbers(text, &f, &l);
    EXPECT_EQ(f, first) << text;
    EXPECT_EQ(l, last) << text;
  }
}

TEST(NiffScales, EqualSizesLeavePositionsAndOthersScaleThemTruncating) {
  NiffScale same;
  same.Init({0, 0, 2000, 100}, 300, 400, 2300, 500);
  EXPECT_EQ(same.ScaleX(-37), -37);
  EXPECT_EQ(same.ScaleY(55), 55);
  NiffScale half;
  half.Init({0, 0, 2000, 100}, 0, 0, 1000, 50);
  EXPECT_EQ(half.ScaleX(333), 166);
  EXPECT_EQ(half.ScaleX(-333), -166);
  EXPECT_EQ(half.ScaleY(99), 49);
  NiffScale empty;
  empty.Init({5, 5, 5, 5}, 0, 0, 1000, 50);
  EXPECT_EQ(empty.ScaleX(77), 77) << "a source without width is left unscaled";
}

}  // namespace
}  // namespace vuvoze::test
