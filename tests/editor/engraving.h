#pragma once
// The drawing tests' stand-in for the layout: writes chords, rests, beams, signatures and
// marks into a staff of a SceneScore with the rectangles and fields a layout would give them,
// so that a scene shows what drawing makes of laid-out records. Positions are staff-relative
// page units; a staff here is 80 units high (a line spacing of 20).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "scene_score.h"

namespace vuvoze::test {

constexpr int kSceneStaffHeight = 80;

struct EngravedNote {
  EngravedNote(int s = 132, int a = 0, bool other = false, uint8_t cross = 0)
      : step(s), accidental(a), otherSide(other), crossStaff(cross) {}
  int step = 132;          // 136 the top line, 128 the bottom line of a five-line staff
  int accidental = 0;      // 0x80 sharp, 0xC0 double sharp, 0x20 flat, 0x30 double flat, 0x08 natural
  bool otherSide = false;  // the head sits on the other side of the stem (a second)
  uint8_t crossStaff = 0;  // 0x10 shown on the staff below, 0x20 on the staff above
  bool selected = false;
  // Records that belong right after the note (its ties), written by the scene.
  std::function<void()> after;
};

struct EngravedChord {
  int x = 0;       // the heads' left edge
  int value = 4;   // note value code 1 (2/1) ... 9 (1/128)
  bool up = true;  // stem up on the right of the heads, else down on the left
  std::vector<EngravedNote> notes;
  int dots = 0;
  bool grace = false;
  int voice = 0;
  uint8_t articulations[6] = {};  // bytes 21-26 of the stem
  // A beamed stem: the levels it carries to the left and right (set by BeamRun, which also
  // finds its tip on the beam's outer edge).
  int levelsLeft = 0, levelsRight = 0;
  bool hidden = false;
  bool selected = false;
  // Records that belong right after the stem (a tuplet), written by the scene.
  std::function<void()> afterStem;
  // Filled by BeamRun.
  int beamTip = 0;
  int beamIndex = -1;
  uint16_t beamId = 0;
  int beamCount = 0, beamLevels = 0;
};

// Writes the records of scenes into one staff of the score (the row must stand on it).
class Engraver {
 public:
  Engraver(SceneScore& score, int row) : m_score(score), m_row(row) {}

  // A chord column with one stem and its notes; returns the stem's offset.
  int Chord(const EngravedChord& chord);
  // A rest of a value code at x (multi-measure rest: value 0x80 | measures); its stem.
  int Rest(int x, int value, int dots = 0);
  // Beamed chords: the beam's outer edge runs from the first stem line's tip to the last's
  // (staff points), `levels` levels deep; the "beam" record follows the first stem and a
  // "bea~" record each other. The stems' offsets.
  std::vector<int> BeamRun(std::vector<EngravedChord> chords, int levels, int tipFirst, int tipLast, uint16_t id);
  // The distance from this staff's top to the next staff's (notes shown there, barlines
  // reaching it), and the gap from the staff above's bottom to this staff's top (barlines
  // reaching up to it); 0: none.
  void SetNeighbours(int nextTop, int gapAbove) {
    m_crossDistance = nextTop;
    m_gapAbove = gapAbove;
  }
  // Signatures and barlines.
  int Clef(int x, int code);
  int KeySignature(int x, int clef, int previousKind, int previousCount, int kind, int count);
  int TimeSignature(int x, int numerator, int denominator);
  int Barline(int x, int type, int number = 0, uint8_t ending = 0, int endings = 1);
  // Ties and slurs between two staff points (the curve's ends), above or below.
  int Tie(Point from, Point to, bool below);
  int Slur(Point from, Point to, bool below, uint16_t id);
  // The point a tie or slur starts from or ends at: beside, above or below a note's head.
  static Point NotePoint(int x, int step, bool below);
  // Marks at a rectangle or point.
  int Hairpin(const Rect16& r, int kind);
  int Dynamic(int x, int y, int subtype);
  int TempoWord(int x, int y, int code);
  int TempoMark(const Rect16& r, int value, int bpm);
  int PaletteMark(const char* tag, int x, int y, int subtype);
  int PedalLine(const Rect16& r, int style, const std::vector<int>& inner, uint16_t id);
  int LineMark(const char* tag, const char* endTag, const Rect16& r, int subtype, uint16_t id);
  int Trill(const Rect16& r, int kind);
  int Arpeggio(const Rect16& r, int style);
  int Tuplet(const Rect16& r, int count, int inTimeOf, bool below);
  int Text(int x, int y, const char* text, int style);
  // The lyric of the chord column written last (its verses as a lyric string).
  void Lyric(const std::string& verses, int style = 1);

  // The staff y of a step and the width of a head glyph (page units).
  static int StepY(int step);
  static int HeadWidth(int glyph);
  // The stem line's x of a chord at heads x.
  static int StemLineX(int x, bool up) { return up ? x + HeadWidth(13) : x; }

  uint8_t* At(int offset) const { return m_score.At(m_row, offset); }

 private:
  int m_lastColumn = -1;
  int m_crossDistance = 0;
  int m_gapAbove = 0;
  SceneScore& m_score;
  int m_row;
};

// A lyric string of verses, each a format byte and a syllable.
std::string Verses(std::initializer_list<std::pair<uint8_t, const char*>> verses);

}  // namespace vuvoze::test
