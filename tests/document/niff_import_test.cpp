// NIFF files imported into new scores: one table of files (written with the tests' NIFF
// writer, and a few byte by byte) with the records each score gets and the notes it plays;
// the files the import refuses leave no score; the chord-symbol parser, the barline codes and
// the ending numbers.

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "convert/score_midi_service.h"
#include "convert/smf_notes.h"
#include "document/emf_doc.h"
#include "document/niff_import.h"
#include "document/niff_writer.h"
#include "editor/guitar_chord.h"
#include "editor/score_editor.h"
#include "editor/store_services.h"
#include "midi/mid_doc.h"
#include "midi/midi_song.h"
#include "notation/symbol_extents.h"
#include "notation/symbol_tables.h"
#include "platform/core/ui.h"
#include "platform/core/ui_recorder.h"
#include "platform/gfx/font_faces.h"
#include "scorecontext/lyric_text.h"
#include "store/chord_cursors.h"
#include "store/record_stream.h"
#include "store/record_tags.h"
#include "store/store.h"
#include "store/store_blocks.h"
#include "store/tempo_marks.h"
#include "store/text_pool.h"
#include "store/vez_doc_settings.h"

namespace vuvoze::test {
namespace {

using namespace niff;

// Staff steps: 0 the bottom line, 8 the top line.
constexpr int kUp = 1, kDown = 2;
Bytes Dir(int d) { return Tag(22, {0, uint8_t(d)}); }

// Page, system and staff headers, then each staff's objects.
struct StaffObjects {
  int id = -1, partRef = -1;
  std::vector<Object> objects;
};

NiffBuilder OneSystem(std::vector<StaffObjects> staves, std::vector<std::string> parts = {"Piano"}) {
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
            // Mordent, inverted mordent and turn; arpeggio cover; glissando start and end.
            if (b[22]) out << "m" << std::hex << int(b[22]) << std::dec;
            if (b[23]) out << "i" << std::hex << int(b[23]) << std::dec;
            if (b[24]) out << "t" << std::hex << int(b[24]) << std::dec;
            if (b[27] & 0x80) out << "~";
            if (b[28]) out << "g" << std::hex << int(b[28]) << std::dec;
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
          else if (tag == "tril")
            out << "tril" << int(b[18]);
          else if (tag == "arpg")
            out << "arpg" << int(b[18]) << "-" << int(b[19]);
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
  NiffImport() : m_previousMidi(SetScoreMidi(&midi)) {}
  ~NiffImport() override {
    doc.reset();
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
  CScoreMidiService midi{&EditorStoreServices()};
  std::unique_ptr<CEMFDoc> doc;

 private:
  IScoreMidi* m_previousMidi;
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

// A grand staff of a piano under a brace, written byte by byte (fixed parts: tmsl 1, clef 3,
// note 2, barl 4, ornm 2): a slur from a quarter E4 to a quarter G4 that carries a mordent, a
// half D3 in the bass, one barline through both staves.
const Bytes kHandGrandStaff = {
    'R', 'I', 'F', 'X', 0x00, 0x00, 0x02, 0x54, 'N', 'I', 'F', 'F',  // form, 596
    'L', 'I', 'S', 'T', 0x00, 0x00, 0x00, 0xA8, 's', 'e', 't', 'p',  // setp setup, 168
    'n', 'n', 'f', 'o', 0x00, 0x00, 0x00, 0x0E, 0x36, 0x62, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01,  //
    0x01, 0x01, 0x2C, 0x00, 0xF0,  // nnfo version 6b, inches, 300, 240 ticks, 14
    'c', 'l', 't', ' ', 0x00, 0x00, 0x00, 0x58, 0x70, 0x61, 0x72, 0x74, 0x00, 0x00, 0x00, 0x0A, 0x70,  //
    0x67, 0x68, 0x64, 0x00, 0x00, 0x00, 0x00, 0x73, 0x79, 0x68, 0x64, 0x00, 0x00, 0x00, 0x00, 0x73,  //
    0x74, 0x68, 0x64, 0x00, 0x00, 0x00, 0x00, 0x74, 0x6D, 0x73, 0x6C, 0x00, 0x00, 0x00, 0x01, 0x63,  //
    0x6C, 0x65, 0x66, 0x00, 0x00, 0x00, 0x03, 0x73, 0x74, 0x65, 0x6D, 0x00, 0x00, 0x00, 0x00, 0x6E,  //
    0x6F, 0x74, 0x65, 0x00, 0x00, 0x00, 0x02, 0x62, 0x61, 0x72, 0x6C, 0x00, 0x00, 0x00, 0x04, 0x73,  //
    0x6C, 0x75, 0x72, 0x00, 0x00, 0x00, 0x00, 0x6F, 0x72, 0x6E, 0x6D, 0x00, 0x00, 0x00, 0x02,  // clt  chunk-length table, 88
    's', 't', 'b', 'l', 0x00, 0x00, 0x00, 0x07, 0x00, 'P', 'i', 'a', 'n', 'o', 0x00, 0x00,  // stbl strings, 7
    'L', 'I', 'S', 'T', 0x00, 0x00, 0x00, 0x16, 'p', 'r', 't', 's',  // prts parts, 22
    'p', 'a', 'r', 't', 0x00, 0x00, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x01, 0xFF, 0xFF, 0x00, 0x00, 0x00,  //
    0x00,  // part id 0, name 1, no abbreviation, 10
    'L', 'I', 'S', 'T', 0x00, 0x00, 0x01, 0x98, 'd', 'a', 't', 'a',  // data data, 408
    'L', 'I', 'S', 'T', 0x00, 0x00, 0x01, 0x8C, 'p', 'a', 'g', 'e',  // page page, 396
    'p', 'g', 'h', 'd', 0x00, 0x00, 0x00, 0x08, 0x30, 0x02, 0x09, 0xF6, 0x11, 0x02, 0x0C, 0xE4,  // pghd width 2550, height 3300, 8
    'L', 'I', 'S', 'T', 0x00, 0x00, 0x01, 0x70, 's', 'y', 's', 't',  // syst system, 368
    's', 'y', 'h', 'd', 0x00, 0x00, 0x00, 0x00,  // syhd system header, 0
    'L', 'I', 'S', 'T', 0x00, 0x00, 0x00, 0x12, 'g', 'r', 'u', 'p',  // grup staff groups, 18
    's', 'g', 'r', 'p', 0x00, 0x00, 0x00, 0x05, 0x02, 0x00, 0x00, 0x00, 0x01, 0x00,  // sgrp brace over staves 0 to 1, 5
    'L', 'I', 'S', 'T', 0x00, 0x00, 0x00, 0xC2, 's', 't', 'a', 'f',  // staf upper staff, 194
    's', 't', 'h', 'd', 0x00, 0x00, 0x00, 0x0E, 0x01, 0x04, 0x01, 0x2C, 0x01, 0x90, 0x30, 0x02, 0x07,  //
    0xD0, 0x11, 0x02, 0x00, 0x64,  // sthd at (300, 400), 2000 x 100, 14
    't', 'm', 's', 'l', 0x00, 0x00, 0x00, 0x07, 0x01, 0x01, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00,  // tmsl measure start at 0, 7
    'c', 'l', 'e', 'f', 0x00, 0x00, 0x00, 0x03, 0x01, 0x02, 0x00, 0x00,  // clef G clef on step 2, 3
    't', 'm', 's', 'l', 0x00, 0x00, 0x00, 0x07, 0x02, 0x01, 0x04, 0x00, 0xC8, 0x00, 0x00, 0x00,  // tmsl event at 200, 7
    's', 't', 'e', 'm', 0x00, 0x00, 0x00, 0x04, 0x16, 0x02, 0x00, 0x01,  // stem stem up, 4
    'n', 'o', 't', 'e', 0x00, 0x00, 0x00, 0x02, 0x04, 0x00,  // note filled head on step 0, 2
    's', 'l', 'u', 'r', 0x00, 0x00, 0x00, 0x06, 0x12, 0x02, 0x00, 0x01, 0x1C, 0x00,  // slur slur 1 starts, 6
    't', 'm', 's', 'l', 0x00, 0x00, 0x00, 0x07, 0x02, 0x01, 0x04, 0x01, 0xF4, 0x00, 0x00, 0x00,  // tmsl event at 500, 7
    's', 't', 'e', 'm', 0x00, 0x00, 0x00, 0x04, 0x16, 0x02, 0x00, 0x01,  // stem stem up, 4
    'n', 'o', 't', 'e', 0x00, 0x00, 0x00, 0x02, 0x04, 0x02,  // note filled head on step 2, 2
    's', 'l', 'u', 'r', 0x00, 0x00, 0x00, 0x04, 0x12, 0x02, 0x00, 0x01,  // slur slur 1 ends, 4
    'o', 'r', 'n', 'm', 0x00, 0x00, 0x00, 0x02, 0x00, 0x01,  // ornm mordent, 2
    't', 'm', 's', 'l', 0x00, 0x00, 0x00, 0x07, 0x01, 0x01, 0x04, 0x03, 0xE8, 0x00, 0x00, 0x00,  // tmsl measure start at 1000, 7
    'b', 'a', 'r', 'l', 0x00, 0x00, 0x00, 0x04, 0x01, 0x01, 0x00, 0x02,  // barl thin barline over two staves, 4
    'L', 'I', 'S', 'T', 0x00, 0x00, 0x00, 0x78, 's', 't', 'a', 'f',  // staf lower staff, 120
    's', 't', 'h', 'd', 0x00, 0x00, 0x00, 0x0E, 0x01, 0x04, 0x01, 0x2C, 0x02, 0xBC, 0x30, 0x02, 0x07,  //
    0xD0, 0x11, 0x02, 0x00, 0x64,  // sthd at (300, 700), 2000 x 100, 14
    't', 'm', 's', 'l', 0x00, 0x00, 0x00, 0x07, 0x01, 0x01, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00,  // tmsl measure start at 0, 7
    'c', 'l', 'e', 'f', 0x00, 0x00, 0x00, 0x03, 0x02, 0x06, 0x00, 0x00,  // clef F clef on step 6, 3
    't', 'm', 's', 'l', 0x00, 0x00, 0x00, 0x07, 0x02, 0x01, 0x04, 0x00, 0xC8, 0x00, 0x00, 0x00,  // tmsl event at 200, 7
    's', 't', 'e', 'm', 0x00, 0x00, 0x00, 0x04, 0x16, 0x02, 0x00, 0x01,  // stem stem up, 4
    'n', 'o', 't', 'e', 0x00, 0x00, 0x00, 0x02, 0x03, 0x04,  // note half head on step 4, 2
    't', 'm', 's', 'l', 0x00, 0x00, 0x00, 0x07, 0x01, 0x01, 0x04, 0x03, 0xE8, 0x00, 0x00, 0x00,  // tmsl measure start at 1000, 7
    'b', 'a', 'r', 'l', 0x00, 0x00, 0x00, 0x04, 0x01, 0x01, 0x00, 0x01,  // barl thin barline, 4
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
    CLyricText lyric(text, kSyllableWordEnd);
    *out += lyric.GetText().substr(kVerseHeaderBytes, size_t(lyric.GetVerseLength(0) - kVerseHeaderBytes)) + ":" +
            std::to_string(int(lyric.GetVerseFormat(0) & kSyllableFormatMask)) + " ";
  });
}

// The verses of every chord column of the first staff that has a lyric, "/" between them.
std::string Verses(CScoreEditor& editor) {
  return OnFirstStaff(editor, [&](SymbolRecord* r, int offset, std::string* out) {
    if (r->m_dwTag != kTagChordColumn) return;
    const char* text = CVrteCursor(&editor, kWalkRow, offset).GetLyric();
    if (!text || !*text) return;
    const CLyricText lyric(text, kSyllableWordEnd);
    for (int n = 0; n < lyric.GetVerseCount(); ++n) *out += (n ? "/" : "") + lyric.GetVerse(n);
    *out += " ";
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
    // The mordent of an up-stem chord stands below it (and plays G F G); the slurred E4 is
    // played legato, into the G.
    {"GrandStaffByHand", [] { return kHandGrandStaff; },
     "0.0.0: clef1 slur stem4 n128 stem4mc0 n130 slu- bar81\n0.0.1: clef2 stem3 n132 bar81\n",
     "50@0+192 64@0+120 67@96+12 65@108+12 67@120+72",
     [](CEMFDoc& d) {
       ScoreHeader* h = d.GetEditorHeader();
       LeaveToHeader(h, kWalkRow);
       ASSERT_TRUE(GoToPart(h, kWalkRow, 0));
       const StaffList& part = GetStoreCursor(h, kWalkRow)->m_pPart->m_Staves.m_List;
       EXPECT_EQ(part.m_aEntry[0].m_wGroups & 0x770, 0x300) << "first of the brace";
       EXPECT_EQ(part.m_aEntry[1].m_wGroups & 0x770, 0x500) << "last of the brace";
       LeaveToHeader(h, kWalkRow);
     }},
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
         if (r->m_dwTag == kTagText)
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
    // Lyrics of three verses on one chord, given out of order: a verse number past the last
    // verse adds the syllable after the verses the chord already has.
    {"VersesPastTheLastAreAdded",
     [] {
       NiffBuilder b = OneSystem({});
       const int one = b.String("one"), two = b.String("two"), three = b.String("three");
       b.Staff(300, 400, 2000, 100);
       for (const Object& o :
            Join({{MeasureStart(0), At(Clef(1, 2), 10), At(Time(2, 4), 100)},
                  Chord(200, {4}, 4, {},
                        {Object{"lyrc", Cat({B16(two), Bytes{1}}), {}}, Object{"lyrc", Cat({B16(three), Bytes{9}}), {}},
                         Object{"lyrc", Cat({B16(one), Bytes{0}}), {}}}),
                  Chord(500, {5}),
                  {MeasureStart(900), Barline()}}))
         b.Add(o);
       return b.File();
     },
     "0.0.0: clef1 time2/4 stem4 n132 stem4 n133 bar81\n", "71@0+96 72@96+96",
     [](CEMFDoc& d) { EXPECT_EQ(Verses(*d.GetScoreEditor()), "one/two/three "); }},
    // A slur over three chords, one whose end chunk comes before its start, a mordent with a
    // sharp, a turn, an inverted mordent below; a trill sign, a trill line from a start to an
    // end chunk of one id (an end of another id is passed over), and one of a given width with
    // a flat.
    {"SlursOrnamentsAndTrills",
     [] {
       NiffBuilder b = OneSystem({});
       b.Staff(300, 400, 2000, 100);
       // The first slur's ends stand 30 above its stems' ends, its control points further out.
       const Object slurStart{"slur", {}, {Tag16(18, 1), Tag16(28, 0), TagXY(1, 0, -30), TagXY(6, 20, -40)}},
           slurEnd{"slur", {}, {Tag16(18, 1), TagXY(1, 0, -30), TagXY(5, -20, -40)}};
       for (const Object& o :
            Join({{MeasureStart(0), At(Clef(1, 2), 10), At(Time(4, 4), 100)},
                  Chord(150, {4}, 4, {},
                        {slurStart, Object{"ornm", B16(1), {}}, Object{"acdl", {4}, {TagId(3, "ornm")}}}),
                  Chord(350, {5}, 4, {}, {Object{"ornm", B16(5), {}}}),
                  Chord(550, {6}, 4, {}, {slurEnd, Object{"slur", {}, {Tag16(18, 2)}}}),
                  Chord(750, {7}, 4, {},
                        {Object{"slur", {}, {Tag16(18, 2), Tag16(28, 0), Tag(44, {2})}},
                         Object{"ornm", B16(2), {Dir(kDown)}}}),
                  {MeasureStart(1000), Barline()},
                  Chord(100, {4}, 4, {}, {Object{"ornm", B16(7), {}}}),
                  Chord(250, {4}, 3, {}, {Object{"ornm", B16(10), {Tag16(28, 0), Tag16(18, 5)}}}),
                  Chord(450, {4}, 4, {},
                        {Object{"ornm", B16(10), {Tag16(18, 5)}}, Object{"ornm", B16(10), {Tag16(18, 6)}}}),
                  {MeasureStart(600), Barline()},
                  Chord(100, {6}, 2, {},
                        {Object{"ornm", B16(7), {Tag16(28, 0), Tag16(48, 200)}},
                         Object{"acdl", {2}, {TagId(3, "ornm")}}}),
                  {MeasureStart(350), Barline()}}))
         b.Add(o);
       return b.File();
     },
     "0.0.0: clef1 time4/4 slur stem4mc2 n132 stem4tc0 n133 slur stem4 n134 slu- stem4ic0 n135 slu- bar81 tril1 "
     "stem4 n132 tri- tril1 stem3 n132 tri- stem4 n132 bar81 stem2 n134 tril4 tri- bar81\n",
     // B A# B (the mordent's sharp); C B C D C (the turn); the slurred D legato; E F E; the
     // trilled quarter and half B-C, not the quarter after the line; the whole D trilled with
     // E flat.
     "71@0+15 70@12+15 71@24+90 72@96+23 71@115+23 72@134+23 74@154+23 72@173+23 74@192+120 76@288+12 77@300+12 "
     "76@312+72 71@384+24 72@408+24 71@432+24 72@456+24 71@480+24 72@504+24 71@528+24 72@552+24 71@576+24 72@600+24 "
     "71@624+24 72@648+24 71@672+96 74@768+32 75@800+32 74@832+32 75@864+32 74@896+32 75@928+32 74@960+32 75@992+32 "
     "74@1024+32 75@1056+32 74@1088+32 75@1120+32",
     [](CEMFDoc& d) {
       std::vector<const SymbolRecord*> stems, slurs;
       OnFirstStaff(*d.GetScoreEditor(), [&](SymbolRecord* r, int, std::string*) {
         if (r->m_dwTag == kTagStem) stems.push_back(r);
         if (r->m_dwTag == kTagSlur) slurs.push_back(r);
       });
       ASSERT_GE(stems.size(), 3u);
       ASSERT_EQ(slurs.size(), 2u);
       // The curve's four points (staff-relative) from the file's ends and control points (its
       // x to a unit: the measure's chords are drawn together a little to stand clear of the
       // time signature the file put the first one on).
       auto point = [&](int i) { return Point{RecI16(slurs[0], 22 + 4 * i), RecI16(slurs[0], 24 + 4 * i)}; };
       EXPECT_EQ(point(0).y, stems[0]->m_rcBounds.top - 30);
       EXPECT_EQ(point(3).y, stems[2]->m_rcBounds.top - 30);
       EXPECT_NEAR(point(1).x - point(0).x, 20, 1);
       EXPECT_EQ(point(1).y - point(0).y, -40);
       EXPECT_NEAR(point(2).x - point(3).x, -20, 1);
       EXPECT_EQ(point(2).y - point(3).y, -40);
     }},
    // A grand staff under a brace: an arpeggio over both staves' chords, a glissando from one
    // note to the next, and a natural in brackets.
    {"ArpeggiosGlissandosAndBracketedAccidentals",
     [] {
       const Object arpeggio{"arpg", {}, {Tag16(18, 9)}}, glissando{"glis", {}, {}};
       NiffBuilder b = OneSystem({{0, 0,
                                   Join({{MeasureStart(0), At(Clef(1, 2), 10), At(Time(4, 4), 100)},
                                         Chord(200, {2, 4, 6}, 4, {}, {arpeggio}),
                                         Chord(450, {4}, 4, {}, {glissando}),
                                         Chord(650, {8}, 4, {}, {glissando}),
                                         Chord(850, {5}, 4, {}, {Accidental(3), Object{"pren", {7}, {}}}),
                                         {MeasureStart(1000), Barline(1, 2)}})},
                                  {1, 0,
                                   Join({{MeasureStart(0), At(Clef(2, 6), 10), At(Time(4, 4), 100)},
                                         Chord(200, {2, 4}, 4, {}, {arpeggio}),
                                         {MeasureStart(1000), Barline(1, 1)}})}});
       b.Group(2, 0, 1);
       return b.File();
     },
     "0.0.0: clef1 time4/4 arpg0-1 stem4~ n134 n132 n130 stem4g80 n132 stem4gc0 n136 stem4 n133#c bar81\n"
     "0.0.1: clef2 time4/4 arpg0-1 stem4~ n132 n130 bar81\n",
     // The arpeggio across the two staves rolls upwards as one, from the lower staff's B; the
     // glissando runs B to F chromatically.
     "47@0+96 50@6+90 67@12+84 71@18+78 74@24+72 71@96+27 72@123+27 73@150+27 74@177+27 75@204+27 76@231+27 77@258+30 "
     "72@288+96",
     [](CEMFDoc& d) {
       ScoreHeader* h = d.GetEditorHeader();
       LeaveToHeader(h, kWalkRow);
       ASSERT_TRUE(GoToPart(h, kWalkRow, 0) && GoToPage(h, kWalkRow, 0) && GoToSystem(h, kWalkRow, 0));
       const StoreCursor* c = GetStoreCursor(h, kWalkRow);
       // The brace (bits 8-10: member, first, last) on the part's staves and the system's.
       for (const StaffList* list : {&c->m_pPart->m_Staves.m_List, &c->m_pSystem->m_OwnList}) {
         EXPECT_EQ(list->m_aEntry[0].m_wGroups & 0x770, 0x300);
         EXPECT_EQ(list->m_aEntry[1].m_wGroups & 0x770, 0x500);
       }
       // The two staves' arpeggio records are one sign: the same id, one left and right edge,
       // each reaching down or up to the other's end on the page.
       std::array<Rect16, 2> page{};
       std::array<int, 2> id{-1, -1};
       for (int staff : {0, 1}) {
         ASSERT_TRUE(GoToStaff(h, kWalkRow, staff));
         const StaffBlock* block = GetStoreCursor(h, kWalkRow)->m_pStaff;
         for (int at = 0; at < block->m_nLastRecord;) {
           const auto* r = reinterpret_cast<const SymbolRecord*>(block->RecordArea() + at);
           if (r->m_nLength == 0) break;
           if (r->m_dwTag == kTagArpeggio) {
             page[size_t(staff)] = r->m_rcBounds;
             page[size_t(staff)].Offset(0, block->m_rcStaff.top);
             id[size_t(staff)] = RecU16(r, 16);
           }
           at += r->m_nLength;
         }
       }
       EXPECT_GE(id[0], 0);
       EXPECT_EQ(id[0], id[1]);
       EXPECT_EQ(page[0].left, page[1].left);
       EXPECT_EQ(page[0].right, page[1].right);
       EXPECT_EQ(page[0].top, page[1].top);
       EXPECT_EQ(page[0].bottom, page[1].bottom);
       LeaveToHeader(h, kWalkRow);
     }},
    // Barlines written onto the first note of the next measure go between the measures; a
    // second numeric tempo becomes a tempo mark.
    {"TempoMarksAndCentredBarlines",
     [] {
       NiffBuilder b = OneSystem({});
       b.Staff(300, 400, 2000, 100);
       for (const Object& o : Join({{MeasureStart(0), At(Clef(1, 2), 10), At(Time(2, 4), 100),
                                     At(Object{"tmpo", Cat({B16(-1), B16(1), B16(4), B16(90)}), {}}, 200, -60)},
                                    Chord(200, {4}),
                                    Chord(400, {5}),
                                    {MeasureStart(600), Barline()},
                                    Chord(0, {6}),
                                    {At(Object{"tmpo", Cat({B16(-1), B16(1), B16(2), B16(60)}), {}}, 0, -60)},
                                    Chord(300, {7}),
                                    {MeasureStart(600), Barline()}}))
         b.Add(o);
       return b.File();
     },
     "0.0.0: clef1 time2/4 stem4 n132 stem4 n133 bar81 temk stem4 n134 stem4 n135 bar81\n",
     "71@0+96 72@96+96 74@192+96 76@288+96",
     [](CEMFDoc& d) {
       ScoreHeader* h = d.GetEditorHeader();
       EXPECT_EQ(h->m_nTempo, 90);
       // The mark keeps its half note at 60, 120 quarters a minute.
       std::vector<int> stems, barlines;
       int tempo = -1;
       OnFirstStaff(*d.GetScoreEditor(), [&](SymbolRecord* r, int offset, std::string*) {
         if (r->m_dwTag == kTagStem) stems.push_back(r->m_rcBounds.right);
         if (r->m_dwTag == kTagBarline) barlines.push_back(r->m_rcBounds.left);
         if (r->m_dwTag == kTagTempoMark) tempo = CTemkCursor(d.GetScoreEditor(), kWalkRow, offset).GetQuarterTempo();
       });
       EXPECT_EQ(tempo, 120);
       ASSERT_EQ(stems.size(), 4u);
       ASSERT_EQ(barlines.size(), 2u);
       EXPECT_GT(barlines[0], stems[1]) << "after the last note of its measure";
       EXPECT_LT(barlines[0], stems[2] - 20) << "clear of the first note of the next";
     }},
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

// The pages' staves as the score lays them out: one stave template for staves within 5 % of
// its height, the staff's place in its system when it names no part staff, and a page in
// points scaled to 300 dpi.
TEST_F(NiffImport, StavesAreLaidOutFromTheirTemplatesOnPagesOfTheScoresResolution) {
  struct Staff {
    int top, height, partStaff, templ;
  };
  struct Case {
    const char* what;
    int units, absolute;                     // standard units (1 inches, 3 points), units per one
    int pageWidth, pageHeight;               // in the file's units
    std::vector<std::array<int, 4>> staves;  // left, top, height, id (-1 none), file units
    int resolution, width;                   // of the page made
    std::vector<Staff> made;                 // page y, height, part staff, template (0 the first)
  } cases[] = {
      {"4 % taller shares the template",
       1,
       300,
       2550,
       3300,
       {{300, 400, 100, -1}, {300, 700, 104, -1}},
       300,
       2550,
       {{400, 100, 0, 0}, {700, 100, 1, 0}}},
      {"6 % taller gets its own",
       1,
       300,
       2550,
       3300,
       {{300, 400, 100, 0}, {300, 700, 106, -1}},
       300,
       2550,
       {{400, 100, 0, 0}, {700, 106, 1, 1}}},
      // The staff's last line (at 119 points) is scaled down: 495.
      {"points are scaled to 300 dpi",
       3,
       1,
       612,
       792,
       {{72, 96, 24, 1}, {72, 168, 24, -1}},
       300,
       2550,
       {{400, 96, 1, 0}, {700, 96, 1, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NiffBuilder b;
    b.standardUnits = c.units;
    b.absoluteUnits = c.absolute;
    b.AddPart("P");
    b.Page(c.pageWidth, c.pageHeight);
    b.System();
    for (const auto& [left, top, height, id] : c.staves) {
      b.Staff(left, top, c.pageWidth - 2 * left, height, id);
      b.Add(MeasureStart(0));
      b.Add(At(Clef(1, 2), 10));
    }
    ASSERT_TRUE(Import(b.File())) << (ui.Messages().empty() ? "" : ui.Messages().back().text);
    ScoreHeader* h = doc->GetEditorHeader();
    LeaveToHeader(h, kWalkRow);
    ASSERT_TRUE(GoToPart(h, kWalkRow, 0) && GoToPage(h, kWalkRow, 0));
    const PageFormat* format = GetLevelPageFormat(h, kWalkRow);
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(format->m_nResolution, c.resolution);
    EXPECT_EQ(format->m_nWidth, c.width);
    ASSERT_TRUE(GoToSystem(h, kWalkRow, 0));
    const StaffList* list = GetStaffList(h, kWalkRow);
    int firstTemplate = -1;
    for (size_t t = 0; t < c.made.size(); ++t) {
      ASSERT_TRUE(GoToStaff(h, kWalkRow, int(t)));
      const Rect16 r = GetStoreCursor(h, kWalkRow)->m_pStaff->m_rcStaff;
      EXPECT_EQ(r.top, c.made[t].top) << t;
      EXPECT_EQ(r.bottom - r.top, c.made[t].height) << t;
      EXPECT_EQ(list->m_aEntry[t].m_nPartStaff, c.made[t].partStaff) << t;
      if (t == 0) firstTemplate = list->m_aEntry[t].m_nTemplate;
      EXPECT_EQ(list->m_aEntry[t].m_nTemplate - firstTemplate, c.made[t].templ) << t;
      LeaveStaff(h, kWalkRow);
    }
    LeaveToHeader(h, kWalkRow);
  }
}

// Two voices' unison in one time slice: the import lets their heads share (whatever the
// user's Overlap Notes option, which it leaves as it was).
TEST_F(NiffImport, UnisonsOfTwoVoicesShareTheirHeadsAndTheUsersOptionStays) {
  uint8_t* settings = GetVezDocSettings();
  const uint16_t saved = RecU16(settings, int(kVezScoreOptions));
  SetRecU16(settings, int(kVezScoreOptions), uint16_t(saved & ~kScoreOptionOverlapNotes));
  const Bytes file = OneSystem({{-1, 0,
                                 Join({{MeasureStart(0), At(Clef(1, 2), 10), At(Time(2, 4), 100), Event(200)},
                                       {Stem({Dir(kUp), Tag16(47, 0)}), Note(3, 4)},
                                       {Stem({Dir(kDown), Tag16(47, 1)}), Note(3, 4)},
                                       {MeasureStart(600), Barline()}})}})
                         .File();
  ASSERT_TRUE(Import(file));
  // Neither the program's option nor the new score's own copy of it is left turned on.
  EXPECT_EQ(RecU16(settings, int(kVezScoreOptions)) & kScoreOptionOverlapNotes, 0);
  const uint8_t* own = ScoreDocSettings(StoreOf(doc->GetEditorHeader()));
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(RecU16(own, int(kVezScoreOptions)) & kScoreOptionOverlapNotes, 0);
  std::vector<Rect16> stems;
  OnFirstStaff(*doc->GetScoreEditor(), [&](SymbolRecord* r, int, std::string*) {
    if (r->m_dwTag == kTagStem) stems.push_back(r->m_rcBounds);
  });
  SetRecU16(settings, int(kVezScoreOptions), saved);
  ASSERT_EQ(stems.size(), 2u);
  // One head for both: the down stem's chord starts where the up stem's does, not beside it.
  EXPECT_LT(std::abs(stems[1].left - stems[0].left), (stems[0].right - stems[0].left) / 2)
      << stems[0].left << " " << stems[1].left;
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
       "File \"/"},  // the path, quoted once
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

// Rests where the file puts them: the first rest of a time slice centred on its own placement,
// else beginning at the slice's x, its glyph's middle at its staff step; a further rest of the
// slice at the chord before it; a measure rest in the middle of its measure. The staff lies at
// (300, 400), 2000 by 100, on a page of the score's size: file x less 300 is staff x.
TEST_F(NiffImport, RestsStandWhereTheFilePutsThemAndMeasureRestsFillTheirMeasures) {
  const Bytes file = OneSystem({{-1, 0,
                                 Join({{MeasureStart(0), At(Clef(1, 2), 10), At(Time(4, 4), 100)},
                                       {Event(200), At(Rest(4, 4), 0)},
                                       {Event(400), Rest(5, 4)},
                                       {Event(500), Rest(4, 6)},
                                       Chord(600, {4}),
                                       {Rest(4, 2)},
                                       {MeasureStart(1000), Barline()},
                                       {Event(300), Rest(12, 4)},
                                       {MeasureStart(1000), Barline()}})}})
                         .File();
  ASSERT_TRUE(Import(file));
  CScoreEditor& editor = *doc->GetScoreEditor();
  ScoreHeader* h = editor.m_pHeader;
  ASSERT_TRUE(LeaveToHeader(h, kWalkRow) && GoToPart(h, kWalkRow, 0) && GoToPage(h, kWalkRow, 0) &&
              GoToSystem(h, kWalkRow, 0) && GoToStaff(h, kWalkRow, 0));
  CStaffGeometry geometry;
  editor.GetStaffGeometry(kWalkRow, &geometry);
  CSymbolExtents metrics;
  metrics.Attach(&geometry);
  const int staffHeight = GetStoreCursor(h, kWalkRow)->m_pStaff->m_rcStaff.Height();
  auto glyph = [&](int value) {
    int32_t g = 0;
    LookupSymbolColumn(value, RestGlyphLookup, &g);
    return std::pair{metrics.GetWidth(g, 0), metrics.GetHeight(g, 0)};
  };
  auto stepY = [&](int step) { return staffHeight - ((staffHeight * step) >> 3); };
  std::vector<Rect16> rests, chords;
  std::vector<int> barlines;
  for (SymbolRecord* r = FirstRecord(h, kWalkRow); r; r = NextRecord(h, kWalkRow)) {
    if (r->m_dwTag == kTagStem) ((RecU8(r, kStemNotesOffset) >> 4) == 0 ? rests : chords).push_back(r->m_rcBounds);
    if (GetKindOfTag(r) == SK_BARLINE) barlines.push_back((r->m_rcBounds.left + r->m_rcBounds.right) / 2);
  }
  LeaveToHeader(h, kWalkRow);
  ASSERT_EQ(rests.size(), 5u);
  ASSERT_EQ(barlines.size(), 2u);
  struct Expected {
    const char* what;
    int value, left, step;
  };
  const auto [quarterW, quarterH] = glyph(4);
  const auto [eighthW, eighthH] = glyph(5);
  const Expected expected[] = {
      {"a quarter centred on its placement", 4, 200 - quarterW / 2, 4},
      {"an eighth beginning at its slice", 5, 400, 4},
      {"a quarter a line higher", 4, 500, 6},
  };
  for (size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(expected[i].what);
    const int height = expected[i].value == 4 ? quarterH : eighthH;
    EXPECT_EQ(rests[i].left, expected[i].left);
    EXPECT_EQ(rests[i].top, stepY(expected[i].step) - height / 2);
    EXPECT_EQ(rests[i].right - rests[i].left, expected[i].value == 4 ? quarterW : eighthW);
  }
  // The rest after the chord of its slice shares the chord's x.
  ASSERT_EQ(chords.size(), 1u);
  EXPECT_EQ(rests[3].left, chords[0].left);
  // The measure rest stands in the middle of its measure, as wide as its glyph.
  const auto [measureW, measureH] = glyph(kValueRest);
  (void)measureH;
  EXPECT_EQ(rests[4].right - rests[4].left, measureW);
  EXPECT_LE(std::abs((rests[4].left + rests[4].right) / 2 - (barlines[0] + barlines[1]) / 2), 2);
}

// A grand staff as some programs write it: two staves of one part and no staff groups, each
// with a clef of no placement, its first chord in a slice at x 60 (where the clef stands) and a
// barline in the slice of the measure's last rest. The staves are braced as a part's staves
// are, the chords move clear of the clefs, the barline clear of the rest (and of a dotted,
// flagged chord with its accidental, in one staff of its own).
TEST_F(NiffImport, ChordsClefsAndBarlinesStandApartAndAPartsTwoStavesAreBraced) {
  auto measure = [](NiffBuilder& b, bool dotted) {
    b.Add(MeasureStart(0));
    b.Add(Event(60));
    b.Add(Stem({Tag16(17, 90), Tag(22, {0, 1}), Tag(27, {uint8_t(dotted ? 1 : 0)})}));
    b.Add(Note(4, 4));
    if (dotted) {
      b.Add(Accidental(1));
      b.Add(Dot());
    } else {
      b.Add(Event(300));
      b.Add(Rest(4, 4));
    }
    b.Add(Barline());
  };
  struct Case {
    const char* what;
    int staves;
    bool dotted;
  };
  for (const Case& c : {Case{"a grand staff", 2, false}, Case{"one staff, a dotted chord", 1, true}}) {
    SCOPED_TRACE(c.what);
    NiffBuilder b;
    b.AddPart("Piano", "Pno.");
    b.Page();
    b.System();
    for (int t = 0; t < c.staves; ++t) {
      b.Staff(300, 400 + 250 * t, 2000, 100, t, 0);
      b.Add(Clef(t ? 2 : 1, t ? 6 : 2));
      measure(b, c.dotted);
    }
    ASSERT_TRUE(Import(b.File())) << (ui.Messages().empty() ? "" : ui.Messages().back().text);
    ScoreHeader* h = doc->GetEditorHeader();
    ASSERT_TRUE(LeaveToHeader(h, kWalkRow) && GoToPart(h, kWalkRow, 0) && GoToPage(h, kWalkRow, 0) &&
                GoToSystem(h, kWalkRow, 0));
    if (c.staves == 2) {
      const StaffList& part = GetStoreCursor(h, kWalkRow)->m_pPart->m_Staves.m_List;
      EXPECT_EQ(part.m_aEntry[0].m_wGroups >> 8 & 0x7, 0x3) << "a brace begins at the upper staff";
      EXPECT_EQ(part.m_aEntry[1].m_wGroups >> 8 & 0x7, 0x5) << "and ends at the lower one";
    }
    for (int t = 0; t < c.staves; ++t) {
      SCOPED_TRACE(t);
      ASSERT_TRUE(GoToStaff(h, kWalkRow, t));
      std::vector<Rect16> clefs, columns, barlines;
      for (SymbolRecord* r = FirstRecord(h, kWalkRow); r; r = NextRecord(h, kWalkRow)) {
        if (GetKindOfTag(r) == SK_CLEF) clefs.push_back(r->m_rcBounds);
        if (IsColumnTag(r->m_dwTag)) columns.push_back(r->m_rcBounds);
        if (GetKindOfTag(r) == SK_BARLINE) barlines.push_back(r->m_rcBounds);
      }
      LeaveStaff(h, kWalkRow);
      ASSERT_EQ(clefs.size(), 1u);
      ASSERT_FALSE(columns.empty());
      ASSERT_EQ(barlines.size(), 1u);
      EXPECT_GT(columns.front().left, clefs[0].right) << "the first chord stands clear of the clef";
      EXPECT_GT(barlines[0].left, columns.back().right) << "the barline stands after the measure's last symbol";
    }
    LeaveToHeader(h, kWalkRow);
  }
}

// Markings placed from their glyphs' boxes: a dynamic and a tempo word stand on their point,
// beginning at its x; a repeat sign hangs from its point, centred on it; a breath mark is
// centred on its point (half its height to the left as well). The staff lies at (300, 400):
// file positions are staff positions.
TEST_F(NiffImport, MarkingsStandWhereTheFilePutsThemByTheirGlyphs) {
  NiffBuilder b;
  const int allegro = b.String("Allegro");
  b.AddPart("Oboe");
  b.Page();
  b.System();
  b.Staff(300, 400, 2000, 100);
  for (const Object& o : std::vector<Object>{
           MeasureStart(0), At(Clef(1, 2), 10), Event(400), At(Object{"dynm", {5}, {}}, 0, 140),
           At(RepeatSign(1), 100, -50), At(Object{"tmpo", Cat({B16(allegro), B16(0), B16(0), B16(0)}), {}}, 200, -60),
           At(Rest(14, 4), 300, 20), Stem({Dir(kUp)}), Note(4, 4), MeasureStart(1000), Barline()})
    b.Add(o);
  ASSERT_TRUE(Import(b.File()));
  std::map<std::string, Rect16> boxes;
  OnFirstStaff(*doc->GetScoreEditor(), [&](SymbolRecord* r, int, std::string*) {
    boxes[std::string(reinterpret_cast<const char*>(r->Bytes()), 4)] = r->m_rcBounds;
  });
  ASSERT_TRUE(boxes.count("dyns") && boxes.count("repe") && boxes.count("temp") && boxes.count("brth"));
  const Rect16 dynamic = boxes["dyns"], sign = boxes["repe"], word = boxes["temp"], breath = boxes["brth"];
  EXPECT_EQ(dynamic.left, 400);
  EXPECT_NEAR(dynamic.bottom, 140, 1);  // heights scale onto the score's staff, truncated
  EXPECT_EQ(word.left, 600);
  EXPECT_NEAR(word.bottom, -60, 1);
  EXPECT_LE(std::abs((sign.left + sign.right) / 2 - 500), 1);
  EXPECT_NEAR(sign.top, -50, 1);
  const int breathHeight = breath.bottom - breath.top;
  EXPECT_GT(breathHeight, 0);
  EXPECT_EQ(breath.left, 700 - breathHeight / 2);
  EXPECT_NEAR(breath.top, 20 - breathHeight / 2, 1);
}

// A staff the file draws on to the margin past its final barline ends at that barline, as a
// score converted from a sequence does; a staff with music after its last barline, or one whose
// final barline stands at its end, keeps its length. The staff lies at (300, 400), 2000 long.
TEST_F(NiffImport, StavesEndAtTheirFinalBarline) {
  const struct {
    const char* what;
    std::vector<Object> objects;
    bool cut;
  } cases[] = {
      {"a final barline at mid-staff",
       Join({{MeasureStart(0), At(Clef(1, 2), 10), At(Time(2, 4), 100)},
             Chord(200, {4}),
             Chord(500, {5}),
             {MeasureStart(900), Barline(2)}}),
       true},
      {"notes after the last barline",
       Join({{MeasureStart(0), At(Clef(1, 2), 10), At(Time(2, 4), 100)},
             Chord(200, {4}),
             Chord(500, {5}),
             {MeasureStart(900), Barline()},
             Chord(200, {6})}),
       false},
      {"a final barline at the staff's end",
       Join({{MeasureStart(0), At(Clef(1, 2), 10), At(Time(2, 4), 100)},
             Chord(200, {4}),
             {MeasureStart(2000), Barline(2)}}),
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(Import(OneSystem({{-1, 0, c.objects}}).File()));
    CScoreEditor& editor = *doc->GetScoreEditor();
    ScoreHeader* h = editor.m_pHeader;
    ASSERT_TRUE(LeaveToHeader(h, kWalkRow) && GoToPart(h, kWalkRow, 0) && GoToPage(h, kWalkRow, 0) &&
                GoToSystem(h, kWalkRow, 0) && GoToStaff(h, kWalkRow, 0));
    const StaffBlock* staff = GetStoreCursor(h, kWalkRow)->m_pStaff;
    int lastBarline = -1;
    for (SymbolRecord* r = FirstRecord(h, kWalkRow); r; r = NextRecord(h, kWalkRow))
      if (GetKindOfTag(r) == SK_BARLINE) lastBarline = staff->m_rcStaff.left + r->m_rcBounds.right;
    Rect system;
    ASSERT_TRUE(editor.GetSystemRect(kWalkRow, &system));
    const int right = staff->m_rcStaff.right;
    const StaffList* list = GetOwnStaffList(h, kWalkRow);
    const PageFormat* format = editor.GetPageFormat(kWalkRow);
    LeaveToHeader(h, kWalkRow);
    ASSERT_GT(lastBarline, 0);
    if (c.cut) {
      EXPECT_EQ(right, lastBarline) << "the staff ends with its final barline";
      EXPECT_LT(right, 1500);
    } else {
      EXPECT_EQ(right, 300 + 2000 - 1) << "as the file drew it";
    }
    EXPECT_EQ(system.right, right);
    // The system's layout keeps the end: placed again, its staves end there.
    ASSERT_NE(list, nullptr);
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(format->m_nWidth - format->m_nMarginRight - list->m_nRightIndent, right);
  }
}

}  // namespace
}  // namespace vuvoze::test
