#pragma once
// CTransposer: rewrites the notes of one score-part for a change of clef, of key or of pitch,
// as the Transpose sheet asks, and CNoteRepitcher, which re-pitches pasted notes into the clef
// and key of the staff they were pasted into.
//
// The transposer works on the store through the score context, record by record in store
// order, over every page, system and staff of the score-part. Run's main pass re-spells the
// notes (PitchContext) and moves rests, slurs, ties and chord symbols with them; then the
// key-signature pass (key changes), the clef pass (clef changes) and the stem pass (with
// adjust stems) finish the change (transpose_passes.cpp).
//
// The caller opens the shared progress display (platform/core/progress.h) first: each pass
// sets the bar to 0 and steps it once per staff; a Cancel ends the main pass at once (no later
// pass runs) and a later pass where it is. Row 0 is put back where it stood; rows 1-2 are not
// touched; row 3 walks.

#include <cstdint>
#include <unordered_map>

#include "structure/pitch_context.h"

namespace vuvoze {

class CScoreContext;
struct SymbolRecord;

// Staff filters: every staff, or only staves that hold a selection.
constexpr int kAllStaves = -1, kSelectedStaves = -2;
constexpr int kAllVoices = -1;

// The clef type and key (fifths) in force in `measure` (a stored number) on the staves of
// part-staff `partStaff` of score-part `part`; treble and C major when there is nothing. Row 3
// walks and is left at header depth.
void LookUpClefAndKey(CScoreContext& context, int part, int measure, int partStaff, int* clef, int* key);

// The stem directions that suit the notes: per stem (or per beam group) the sum and count of
// its note positions; a stem whose mean lies below the middle line points up, else down.
struct StemSums {
  struct Sums {
    int sum = 0;
    int count = 0;
  };
  std::unordered_map<int, Sums> stems;    // by stem offset
  std::unordered_map<int, Sums> beams;    // by beam group id
  std::unordered_map<int, int> stemBeam;  // stem offset -> beam group id
  int stem = 0, beam = 0;                 // the stem and beam group being read

  // A record of row 0's staff at `at`; counted tells whether its stem (and notes) count.
  void Read(const SymbolRecord* r, int at, bool counted);
  // Sets the directions on row 0's staff.
  void Apply(CScoreContext& context) const;
};

class CTransposer {
 public:
  // first and last measure: the range (both -1 for the whole score). oldKey: the key in force
  // at the start of the range on the chosen staff; newKey: the key chosen. staffFilter: a
  // part-staff number, kAllStaves or kSelectedStaves. voiceFilter: kAllVoices or 0-3.
  // startClef: the clef in force at the start of the range.
  CTransposer(CScoreContext& context, int part, int firstMeasure, int lastMeasure, int oldKey, int newKey,
              int staffFilter, int voiceFilter, bool adjustStems, bool transposeSymbols, int changeType, int strategy,
              int startClef);

  // The whole change. Clef change: a the new clef type (1-9), b the octaves (-2 .. 2). Key
  // change: a the new key less the old (fifths), b the direction (kDirection...). Pitch
  // change: a the half steps (-12 .. 12). c: ask the user for a chord symbol the library
  // cannot match. 0 when the score-part's staves came out as they were (a unison, or nothing
  // in range), else 1: what was changed before a Cancel stays changed.
  int Run(int a, int b, int c);
  // After Run: a key signature or clef that the change needs could not be written on some
  // staff (the store refused it), so the notes there no longer read as they sounded.
  bool Failed() const { return m_bFailed; }

  // The passes after the main pass; each 1.
  int UpdateKeySignatures(int a);
  int UpdateClefs(int newClef);
  int AdjustStems();

  // Moves a slur or tie record by dy and, when its curve does not bend to the side `below`
  // asks for, mirrors it about the note at staff y `noteY`. Other records are left alone.
  static void ShiftTie(SymbolRecord* record, int dy, bool below, int noteY);

 private:
  // The state carried along a walk: inside the measure range, and the current stem in the
  // chosen voice.
  struct WalkState {
    bool inRange = false;
    bool inVoice = false;
  };
  // The measure-range bit for a barline of measure number `number`.
  bool MeasureInRange(int number) const;
  // The new range bit on the first system of a page.
  bool RangeAtPageStart() const { return m_nFirstMeasure < 2; }
  // Whether a pass visits row 0's staff (the part-staff filter; with selectedToo also the
  // selection filter).
  bool StaffPassesFilter(bool selectedToo);

  // The main pass over one staff; false when it must stop (cancelled).
  void TransposeStaff(PitchContext& source, PitchContext& dest, int a, int b, int c, WalkState& state);
  // Whether the note's position or accidental changed.
  bool RespellNoteAt(int offset, PitchContext& source, PitchContext& dest, int lineSpacing);
  void TransposeChordSymbol(int offset, const PitchContext& dest, int ask);
  void LayOutColumn(int column);

  // Each refusal of the store that leaves row 0's staff without the signature wanted there
  // marks the transposition failed. Insertions: whether a record was inserted (a key or clef
  // already in force there needs none). Changes: whether the record changed.
  bool InsertKeySignatureAt(int fifths, int x);
  bool SetKeySignature(int offset, int fifths);
  bool InsertClefAt(int type, int x);
  void SetClef(int type, int offset);
  // The distinct voices (0-3) of the stems from row 0's current record up to the next barline
  // or the staff end; row 0 is left on that barline (or the staff end).
  int CountMeasureVoices();

  CScoreContext& m_Context;
  int m_nPart;
  int m_nFirstMeasure;
  int m_nLastMeasure;
  int m_nOldKey;
  int m_nNewKey;
  int m_nStaffFilter;
  int m_nVoiceFilter;
  bool m_bAdjustStems;
  bool m_bTransposeSymbols;
  int m_nChangeType;
  int m_nStrategy;
  int m_nStartClef;
  bool m_bCancelled = false;
  bool m_bFailed = false;
};

// Re-pitches notes that the score paste put into row 0's staff (its selected stems) from the
// clef and key they were copied under into the clef and key in force where they landed, then
// points their stems to suit.
class CNoteRepitcher {
 public:
  CNoteRepitcher(CScoreContext& context, int sourceClef, int sourceKey);
  // Whether notes copied under clef `from` need re-pitching pasted under clef `to`: a treble
  // and a bass clef of the pairs 1-2, 6-8, 7-9, or a treble clef (1, 6, 7) and a C clef (3-5).
  static bool ClefsNeedRepitch(int from, int to);
  int Run();

 private:
  void RepitchNotes();
  void AdjustSelectedStems();

  CScoreContext& m_Context;
  int m_nSourceClef;
  int m_nSourceKey;
};

}  // namespace vuvoze
