#pragma once
// CNiffImport: one NIFF file (niff_reader.h) turned into the score of a new score document.
//
// The score gets one score-part whose instruments are the file's parts, its pages, systems
// and staves as the file lays them out (scaled to 300 dpi when the file's resolution lies
// outside 300-400 dpi), and on each staff the clefs, key and time signatures, chords and
// rests with their accidentals, dots, articulations, ties and beams, the barlines with their
// repeats and endings, and the markings: dynamics, repeat signs, hairpins, texts (and staff
// names), tempo words and the score's tempo, chord symbols. The score is then given its
// playback channels and its MIDI sequence is built.
//
// Slurs, trills and arpeggios are written once the staff (for arpeggios over two staves, the
// system) has been read, since their ends may come in either order.
//
// Failures: a file the reader refuses, or one whose pages, systems, staves or staff lines the
// score cannot hold, is refused before anything is written (its message shown); an object
// the score refuses is left out and the import goes on.
//
// Index: NiffScale; NiffChordName and ParseChordName; BarlineTypeOfCode; CNiffImport.

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "document/niff_reader.h"
#include "platform/core/geometry.h"

namespace vuvoze {

class CScoreContext;
struct ScoreHeader;
struct StaffList;
struct SymbolRecord;

// Maps positions of a NIFF staff onto a store staff of another size.
struct NiffScale {
  int32_t sourceWidth = 0, sourceHeight = 0, targetWidth = 0, targetHeight = 0;
  void Init(const NiffRect& source, int targetLeft, int targetTop, int targetRight, int targetBottom);
  // x unchanged when the widths are equal or the source has no width; else scaled
  // (truncating toward zero).
  int ScaleX(int x) const;
  int ScaleY(int y) const;
};

// A chord symbol's text taken apart: root and bass (1-7 for C..B, 0 none; 0x40 sharp, 0x80
// flat), quality ("m", "maj", ...), extension ("7", "sus") and alteration (the rest up to a
// slash).
struct NiffChordName {
  int root = 0;
  int bass = 0;
  std::string quality, extension, alteration;
  bool operator==(const NiffChordName&) const = default;
};
NiffChordName ParseChordName(const std::string& text);

// The store's barline type of a barline group code (thin 2/8/32, thick 4/16/64 for the first,
// second and third line; 1 a repeat sign before, 128 each one after).
int BarlineTypeOfCode(int code);

// The first and last number of an ending text ("1.-3." gives 1 and 3); the count is last -
// first + 1.
void EndingNumbers(const std::string& text, int* first, int* last);

class CNiffImport {
 public:
  explicit CNiffImport(CScoreContext& score) : m_score(score) {}

  // Reads the file at path into the score (which must be empty: no part yet); false when the
  // file is refused (its message shown) and nothing was written. info, when given, receives
  // the file's information.
  bool Import(const std::string& path, NiffFileInfo* info = nullptr);
  // The same for a file in memory.
  bool ImportBytes(std::span<const uint8_t> bytes, const std::string& path, NiffFileInfo* info = nullptr);

  const CNiffReader& Reader() const { return m_reader; }

 private:
  struct Position {
    int x = 0, y = 0;
  };
  struct TieStart {
    int page, system, staff;
    int x, y;
    int direction;
    bool hidden;
  };
  struct StaffPlace {
    int page, system, staff;  // store indices (as in the file)
  };

  bool Run();
  bool CheckLimits();
  void ImportParts();
  // A text style of the score for each font of the file (an equal one, else a new one).
  void ImportFonts();
  bool ConvertStructure();
  bool SetUpPage(int page);
  bool SetUpSystem(int system, int pageIndex);
  bool SetUpStaff(int staff, int systemIndex);
  void LayOutPageStaves(int page);
  void ImportGroupings();
  bool ConvertContent();
  bool EnterStaff(int page, int system, int staff);
  bool ConvertBarlines(int systemIndex);
  void ConvertStaff(int staffIndex);
  // Moves the staff's first chords clear of the clef or signature before them, when the file
  // placed them over it (row 0 on the staff).
  void KeepChordsClearOfLeadingSignatures();
  // The staves of a system (page index p, system index s on it) end at their final barline when
  // the file drew them on past it with nothing there.
  void EndStavesAtFinalBarline(int page, int system, int staves);
  void ConvertSignatures(int staffIndex);
  void ConvertChords(int staffIndex);
  void ConvertMarkings(int staffIndex);
  void ResolveTies();
  // A lyric chunk onto the chord column at `column` of row 0's staff.
  void ApplyLyric(uint32_t chunk, int column);
  // Tuplets of the stem whose first note was just written.
  struct TupletState {
    uint16_t group;
    int notes, seen;
    uint8_t ratio, inTimeOf;
    bool hidden;
  };
  void AddTupletStart(uint32_t ratioTag, int notes, int id, bool hidden);
  void ContinueTuplet(int id);
  void WriteStemTuplets(int stem);
  // An articulation or fermata onto a stem record, with the playback percentages in force.
  void ApplyArticulation(uint32_t chunk, SymbolRecord* stem);
  // A mordent or turn (with the accidental chunk `next` when it belongs to it) onto the stem
  // at `stem`, or a trill (a sign, or a line by its width or
  // from its start to its end chunk) kept for ResolveTrills.
  void ApplyOrnament(uint32_t chunk, uint32_t next, int column, int stem);
  // One end of a slur at the stem at `stem`; `stemAt`, when given, is the stem's own NIFF
  // position.
  void ApplySlurEnd(uint32_t chunk, int stem, const Position* stemAt);
  // Slurs of the staff being converted, by id: the centres (page) of the chord columns at its
  // ends and, when the file gives them, its end and control points (staff-relative).
  struct SlurEnds {
    struct End {
      Point column, point, control;
      bool hasColumn = false, hasPoint = false, hasControl = false;
    } start, end;
    int direction = 0;  // 1 below, -1 above
    bool hidden = false;
  };
  std::map<int, SlurEnds> m_slurs;
  void ResolveSlurs();
  // Trills of the staff being converted (page points); a span still waiting for its end
  // has no end.
  struct TrillSpan {
    Point start, end;
    bool complete = false;
    int subtype = 1;
    int id = -1;
    bool hidden = false;
  };
  std::vector<TrillSpan> m_trills;
  void AddTrillEnd(int x, int subtype, int id);
  void ResolveTrills();
  // Barlines of a measure start whose first event stands at the measure's very start go
  // halfway between the last note before them and the next measure's start.
  struct BarlineItem {
    int x, code, endingFlags, endingCount;
  };
  void CentreBarlines(int systemIndex, std::vector<BarlineItem>* items) const;
  // Brackets and braces of the file's staff groups into the part's staff list.
  void ImportStaffGroups(int systemIndex, StaffList* list, StaffList* partList);
  // A "guch" record at the page point (laid out, its bottom at the point); its offset, -1.
  int InsertGuitarChord(int x, int y);
  void FinishGuitarChord(int offset, int x, int y);
  void SetChordName(int offset, const NiffChordName& name);
  // A line spanner ("ritt", "acct", "all8") over the page rectangle; its offset, -1.
  int InsertLine(const char (&tag)[5], int style, int left, int top, int right, int bottom);
  // Pedal lines of the staff being converted, by id: their points in order, code, height.
  struct PedalLine {
    std::vector<std::pair<int, int>> points;
    int code = 0, height = 0;
    bool hidden = false;
  };
  std::map<int, PedalLine> m_pedals;
  void ResolvePedals();
  // One palette mark (fingering, bowing, breath, pedal sign) of the palette tool `command` at
  // the page point, centred on it or hanging from it; its offset, -1.
  int PlacePaletteSymbol(int command, int x, int y, bool centred);

  // The position walk of a staff's objects: time slices set it, an object's placement adds
  // to it.
  void StepTimeSlice(uint32_t chunk, int* measureX, Position* at) const;
  // NIFF x and y of the staff to page coordinates of row 0's staff.
  int PageX(int x) const;
  int PageY(int y) const;
  int Scaled(int v) const;  // a NIFF length of the current page in page pixels
  int StaffStepY(int step) const;

  CScoreContext& m_score;
  ScoreHeader* m_pHeader = nullptr;
  CNiffReader m_reader;
  std::string m_strPath;
  std::vector<int> m_instruments;  // instrument index of each NIFF part
  std::vector<int> m_fontStyles;   // text-style index of each NIFF font
  std::vector<TieStart> m_tieStarts;
  // The current page's scale (300 : resolution) and the current staff's mapping.
  int m_nRatioNum = 1, m_nRatioDen = 1;
  std::vector<std::pair<int, int>> m_pageRatios;
  NiffScale m_scale;
  int m_nStaffLeft = 0, m_nStaffTop = 0, m_nStaffRight = 0, m_nStaffBottom = 0;
  int m_nNiffStaffHeight = 0;
  bool m_bTempoSet = false;
  bool m_bArpeggios = false;  // the system being converted has arpeggios
  // Lyric texts whose later syllables are still to be placed, by lyric id (whole import).
  std::map<int, std::string> m_lyricRest;
  // The tuplets of the staff being converted: their state by id (-1 for those of one note),
  // and the ids the next stem belongs to.
  std::map<int, TupletState> m_tuplets;
  std::vector<int> m_tupletStack;
};

}  // namespace vuvoze
