#pragma once
// A one-staff score for the transposition tests, and a reader that names what its notes
// sound, independently of the transposition's own pitch arithmetic.
//
// The staff (40 high, so a line space of 10 and a step of 5) starts with a clef and a key
// signature; notes are quarters entered by staff position, measures are closed by barlines
// entered across the system and numbered by the store.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/progress.h"
#include "platform/core/ui_recorder.h"
#include "scorecontext/score_context.h"
#include "store/store.h"
#include "store/store_fixture.h"

namespace vuvoze::test {

class TransposeScore {
 public:
  static constexpr int kUp = 0x08, kDown = 0x04;
  static constexpr int kQuarter = 4;

  // measures: the positions of each measure's notes; '#', 'b' or 'n' at the same place in
  // `signs` writes that accidental with the note.
  TransposeScore(int clef, int key, const std::vector<std::vector<int>>& measures,
                 const std::vector<std::vector<char>>& signs = {})
      : score({.systems = 1, .staves = 1}), h(score.header), context(score.store, score.header) {
    ok = Build(clef, key, measures, signs);
  }

  // The page y of a staff position.
  int YOf(int position) const { return m_top + 40 - 5 * (position - 128); }
  bool Enter() { return EnterStaff(h, kEditRow, 0, 0, 0, 0); }
  SymbolRecord* Record(int offset) const {
    return reinterpret_cast<SymbolRecord*>(h->m_aRow[kEditRow].m_pStaff->RecordArea() + offset);
  }
  // Offsets of every record of a tag on the staff.
  std::vector<int> Find(uint32_t tag) {
    std::vector<int> found;
    Enter();
    for (int at = SeekRecord(h, kEditRow, 0); at >= 0; at = StepRecord(h, kEditRow))
      if (GetCurrentRecord(h, kEditRow)->m_dwTag == tag) found.push_back(at);
    return found;
  }
  // A key signature record (flats negative) at staff x, as the staff's own, written without
  // the store's refreshing of what it cancels.
  bool PutKey(int x, int key) {
    if (!Enter()) return false;
    SymbolRecord* k = CreateRecordAtX(h, kEditRow, x, 24, SK_KEY_SIG);
    if (!k) return false;
    const int count = key < 0 ? -key : key;
    SetRecU8(k, 20, key < 0 ? 1 : 16);
    SetRecU8(k, 21, uint8_t(count));
    k->m_rcBounds = Rect16(x - 10, 0, x - 10 + 8 * count, 40);
    return true;
  }
  // The x of the barline that ends measure m (from 1).
  static constexpr int BarlineX(int m) { return kFirstNote + m * kMeasureWidth - 40; }
  std::vector<uint8_t> Bytes() {
    Enter();
    const StaffBlock* sb = h->m_aRow[kEditRow].m_pStaff;
    return std::vector<uint8_t>(sb->RecordArea(), sb->RecordArea() + sb->m_nUsed);
  }

  // What the notes sound, measure by measure: "D4 F#4 A4 | B4 ...", a written accidental in
  // brackets after the note ("C5(n)"); then the MIDI numbers. Read with the
  // clef, key signatures, barlines and accidentals on the staff, by the rules of notation.
  struct Reading {
    std::string names;
    std::vector<int> midi;
    std::vector<int> keys;   // every key signature, flats negative
    std::vector<int> clefs;  // every clef type
  };
  Reading Read() {
    static const char* kLetters = "CDEFGAB";
    static const int kNatural[7] = {0, 2, 4, 5, 7, 9, 11};
    static const int kClefSteps[10] = {0, 0, -12, -4, -6, -8, 7, -7, -5, -19};
    Reading out;
    Enter();
    int clef = 1, key = 0;
    std::vector<int> held(128, 99);  // per step index: the accidental written in this measure
    auto keyAlteration = [&](int letter) {
      static const int kSharps[7] = {3, 0, 4, 1, 5, 2, 6};
      int a = 0;
      for (int i = 0; i < (key < 0 ? -key : key); ++i) {
        if (key > 0 && kSharps[i] == letter) a = 1;
        if (key < 0 && kSharps[6 - i] == letter) a = -1;
      }
      return a;
    };
    auto add = [&](const std::string& token) { out.names += (out.names.empty() ? "" : " ") + token; };
    for (int at = SeekRecord(h, kEditRow, 0); at >= 0; at = StepRecord(h, kEditRow)) {
      const SymbolRecord* r = GetCurrentRecord(h, kEditRow);
      const std::string tag(reinterpret_cast<const char*>(r->Bytes()), 4);
      if (tag == "clef") {
        clef = RecU8(r, 16) & 0x7F;
        out.clefs.push_back(clef);
      } else if (tag == "kysg") {
        key = RecU8(r, 20) == 1 ? -RecU8(r, 21) : RecU8(r, 21);
        out.keys.push_back(key);
      } else if (tag == "barl") {
        std::fill(held.begin(), held.end(), 99);
        add("|");
      } else if (tag == "not~") {
        const int position = RecU8(r, 9);
        const int step = position - 91 + (clef >= 0 && clef < 10 ? kClefSteps[clef] : 0);
        const int letter = step % 7, octave = step / 7;
        const int code = RecU8(r, 12) & 0xF8;
        int alteration;
        std::string written;
        switch (code) {
          case 0x08: alteration = 0, written = "(n)"; break;
          case 0x20: alteration = -1, written = "(b)"; break;
          case 0x30: alteration = -2, written = "(bb)"; break;
          case 0x80: alteration = 1, written = "(#)"; break;
          case 0xC0: alteration = 2, written = "(x)"; break;
          default: alteration = held[step] != 99 ? held[step] : keyAlteration(letter);
        }
        if (!written.empty()) held[step] = alteration;
        const int midi = 12 * octave + kNatural[letter] + alteration;
        out.midi.push_back(midi);
        std::string name(1, kLetters[letter]);
        name += alteration == 1 ? "#" : alteration == 2 ? "x" : alteration == -1 ? "b" : alteration == -2 ? "bb" : "";
        name += std::to_string(octave - 1) + written;
        add(name);
      }
    }
    return out;
  }

  TestScore score;
  ScoreHeader* h;
  CScoreContext context;
  bool ok = false;

 private:
  bool Build(int clef, int key, const std::vector<std::vector<int>>& measures,
             const std::vector<std::vector<char>>& signs) {
    if (!score.ok() || !Enter()) return false;
    m_top = h->m_aRow[kEditRow].m_pStaff->m_rcStaff.top;
    SymbolRecord* c = CreateRecordAtX(h, kEditRow, 10, 18, SK_CLEF);
    if (!c) return false;
    SetRecU8(c, 16, uint8_t(clef));
    c->m_rcBounds = Rect16(5, 0, 25, 40);
    if (key != 0 && !PutKey(40, key)) return false;
    for (size_t m = 0; m < measures.size(); ++m) {
      const int left = kFirstNote + int(m) * kMeasureWidth;
      if (m + 1 < measures.size() && !Enter()) return false;
      if (m + 1 < measures.size() && InsertBarline(h, {left + kMeasureWidth - 40, m_top + 20}, 129) < 0) return false;
    }
    for (size_t m = 0; m < measures.size(); ++m) {
      const int left = kFirstNote + int(m) * kMeasureWidth;
      for (size_t i = 0; i < measures[m].size(); ++i) {
        if (!Enter()) return false;
        const int x = left + int(i) * 60;
        const int position = measures[m][i];
        const int column = InsertChord(context, {x, YOf(position)}, kQuarter, 0, position < 132 ? kUp : kDown, true, 0,
                                       kAnyVoice, false);
        if (column < 0) return false;
        const char sign = m < signs.size() && i < signs[m].size() ? signs[m][i] : 0;
        if (sign) {
          const int note = column + RecU8(Record(column), 4) + RecU8(Record(column + RecU8(Record(column), 4)), 4);
          SetRecU8(Record(note), 12, sign == '#' ? 0x80 : sign == 'b' ? 0x20 : 0x08);
        }
      }
    }
    if (!Enter() || UpdateBarlines(h, kDepthPart, true) != 0) return false;
    return Enter();
  }

  static constexpr int kMeasureWidth = 300, kFirstNote = 100;
  int m_top = 0;
};

// The progress display that a transposition expects its caller to have opened.
class OpenProgress {
 public:
  OpenProgress() { BeginProgress(0, true); }
  ~OpenProgress() {
    while (IsProgressOpen()) EndProgress();
  }
};

}  // namespace vuvoze::test
