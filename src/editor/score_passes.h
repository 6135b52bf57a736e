#pragma once
// Passes over every staff of a score: the repairs that follow recognition of scanned pages,
// the selection of offset voices to be joined, and the tie check after a transposition.
//
// A pass is a small object made on the caller's stack on a context and a row (every caller
// gives row 0). Run walks every staff of every system of every page of every score-part in
// store order, with the progress display open, and calls ProcessStaff with the row standing
// on that staff; the row is put back afterwards. ProcessStaff reads and changes the records
// of that staff in place; nothing is reported to the user, and every pass goes on to the next
// staff whatever it met.
//
// Index
//   CScorePass              the walk; the previous stem the scanner passed
//   CJoinVoicesPass         selects neighbouring one-stem columns close enough to be joined
//   CChordRepairPass        lays out columns recognition left without a rectangle; the
//                           staff-end record put after the staff's end
//   CSignatureClearPass     deletes chord columns lying on a clef or signature
//   CSystemEdgeSlurPass     slurs over one chord at a system's edge become ties across it
//   CSlurBeamPass           an upward slur crossing a beam is lifted clear of it
//   CUnisonAccidentalPass   a note shared by two opposed stems keeps its accidental on the
//                           first stem's note
//   CTieRepairPass          deletes ties whose end has no begin before it
//
// Record fields read here (offsets from the record's start): "vrte" +16 low nibble stems;
// "stem" +16 value code (2 a whole note, bit 7 a rest), +18 0x0C direction bits and high
// nibble notes, +19 bits 0-5 voice; "not~" +9 staff position, +11 tie byte, +12 bits 2-7
// accidental, +16 the accidental's x offset; "slur"/"slu-"/"tieb"/"tie-" +16 id, +22..+37 the
// four control points (x, y), staff coordinates.

#include <cstdint>

#include "platform/core/geometry.h"
#include "store/staff_scanners.h"

namespace vuvoze {

class CScoreContext;
class CStaffGeometry;
struct SymbolRecord;

class CScorePass {
 public:
  CScorePass(CScoreContext* context, int row);
  virtual ~CScorePass() = default;
  CScorePass(const CScorePass&) = delete;
  CScorePass& operator=(const CScorePass&) = delete;

  // Walks the score: the progress display (no Cancel) counts one step a staff, at most
  // 32767; ProcessStaff on every staff; a result of 0 ends the walk. The row goes back where
  // it stood. The last result of ProcessStaff (1 when the score has no staff).
  int Run();
  // The pass's work on the staff where the row stands; non-zero lets the walk go on.
  virtual int ProcessStaff();

  int32_t m_nPrevColumn = -1;
  int32_t m_nPrevStem = -1;
  int32_t m_nPrevNote = -1;
  int32_t m_nPrevBar = -1;

 protected:
  // The column, stem, note and bar number the scanner passed become the previous ones.
  void KeepPrevious();
  // The record at an offset of the row's staff; null outside the stream.
  SymbolRecord* Record(int offset) const;

  CScoreContext* m_pContext;
  int32_t m_nRow;
  CStaffScanner m_Scanner;
};

// Mode bit of the join pass: stems of one direction that both carry notes are never joined,
// and the vertical overlap of the two stems decides.
constexpr int kJoinByOverlap = 1;

class CJoinVoicesPass : public CScorePass {
 public:
  using CScorePass::CScorePass;
  // Selects every close pair of neighbouring one-stem columns (their column and stem records),
  // marking the staff, its system and page as holding a selection. 1.
  int ProcessStaff() override;
  // Both stored; the previous distance.
  int SetMaxDistance(int distance, int mode);
  // The previous width.
  int SetColumnWidth(int width);
  // True when the previous stem and the current stem may be joined.
  bool IsJoinCandidate(const CStaffGeometry& geometry);

  int32_t m_nMaxDistance = 4;
  int32_t m_nColumnWidth = 0;  // a note head's width; below 1: plain gaps are measured
  int32_t m_nMode = 0;
};

class CChordRepairPass : public CScorePass {
 public:
  using CScorePass::CScorePass;
  int ProcessStaff() override;
};

class CSignatureClearPass : public CScorePass {
 public:
  static constexpr int kMaxZones = 16;
  static constexpr int kMaxDeletions = 32;  // columns deleted at most on one staff

  using CScorePass::CScorePass;
  int ProcessStaff() override;
  // The zones of the staff's clefs and signatures, overlapping ones merged; their count.
  int CollectZones();
  // The first zone meeting the rectangle; -1 (also when the table is full).
  int FindZone(const Rect& rect) const;
  // Deletes the first chord column whose stem meets a zone; true when one was deleted.
  bool DeleteOverlappingColumn();

  Rect m_aZones[kMaxZones] = {};
  int32_t m_nZones = 0;
  int32_t m_nStaffHeight = 0;
};

class CSystemEdgeSlurPass : public CScorePass {
 public:
  using CScorePass::CScorePass;
  int ProcessStaff() override;

 private:
  // Ties every untied note of the stem at `stem` after the located one; the offset where the
  // walk stopped.
  int TieOtherNotes(int stem);
  // Ties the note at `note` with direction `side` (0 above, 1 below) to the next note of its
  // pitch; true when tied.
  bool TieNote(int note, int side);
};

// The last two slurs or beams a walk met, the slot of the next one alternating.
struct SymbolRectList {
  struct Entry {
    Rect rect;
    int32_t offset = -1;
    int32_t anchor = 0;
  };
  void Add(const Rect& rect, int offset, int anchor);
  // The first pair (this list's slot, then the other's, each in slot order) whose rectangles
  // meet: this list's slot, the other's written to *otherIndex; -1 (and -1 written) when none.
  int FindIntersectingPair(const SymbolRectList& other, int* otherIndex) const;

  Entry m_aEntries[2];
  int32_t m_nCount = 0;
  int32_t m_nNext = 0;
};

class CSlurBeamPass : public CScorePass {
 public:
  using CScorePass::CScorePass;
  int ProcessStaff() override;
};

class CUnisonAccidentalPass : public CScorePass {
 public:
  using CScorePass::CScorePass;
  int ProcessStaff() override;
  // True when the previous and the current stem share a column, point opposite ways and
  // overlap vertically.
  bool IsOpposedStemPair();
};

class CTieRepairPass : public CScorePass {
 public:
  static constexpr int kRingSize = 32;
  static constexpr int kMaxDeletions = 8;  // ties deleted at most on one staff

  using CScorePass::CScorePass;
  int ProcessStaff() override;

  // The ids of ties begun and not yet ended; kept from staff to staff.
  int16_t m_aTieIds[kRingSize] = {};
  int32_t m_nTieNext = 0;

 private:
  // The slot holding id, searched newest first; -1.
  int FindTieId(int id) const;
};

// Joins the offset voices of the whole score: the join pass (maxDistance, mode, columnWidth)
// selects the close pairs of one-stem columns, then in every score-part the selected columns
// lying within alignDistance of each other (0 or less: the automatic tolerance) become
// common columns and the part's selection is cleared. Row 0 is put back. The number of joins.
int JoinOffsetVoices(CScoreContext& context, int maxDistance, int mode, int columnWidth, int alignDistance);

}  // namespace vuvoze
