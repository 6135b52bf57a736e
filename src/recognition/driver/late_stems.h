#pragma once
// Stems made late from note heads: once the stems, notes and beams of a page are found and
// erased, a second look at what is left may find columns of heads that no stem collected
// (whole notes above all). The collector gathers those heads per staff into stem records of
// their own, cleans and completes them (close heads, accidentals, marks, dots, ledger lines)
// and inserts them into the staves' stem tables at their place, the page's beams following
// the renumbering; from there they are written like any other stem.
//
// Page pixels, y downwards; s a staff's line spacing. Head positions count half spaces
// upward, 128 the bottom line, 136 the top one; even positions sit on a line.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/geometry.h"
#include "recognition/driver/stave_record.h"

namespace vuvoze {

class CPageRecognizer;

// A column of heads found on a staff: their boxes and positions, in the same order.
struct NoteColumn {
  int count = 0;
  const Rect* boxes = nullptr;
  const int32_t* positions = nullptr;
};

// Ledger lines looked for beside a head at most.
constexpr int kMaxLateLedgerLines = 20;

class CLateStemCollector {
 public:
  // One empty list per stave record the page has now.
  explicit CLateStemCollector(CPageRecognizer& page);
  CLateStemCollector(const CLateStemCollector&) = delete;
  CLateStemCollector& operator=(const CLateStemCollector&) = delete;

  // Merges the heads of the column into the staff's candidate near it (one within twice the
  // first head's width), or makes a new candidate; false for an empty column, a page without
  // staves or a staff the collector has no list for.
  bool AddNoteGroup(int stave, const NoteColumn& column);
  // The ledger lines beside a head outside the staff (0 inside it).
  int CountLedgerLines(int position, const Rect& head, int stave);
  // Of two heads on neighbouring positions one above the other, the one on a line goes.
  static void RemoveCloseHeads(CStemRecord& candidate);
  // A copy of the candidate into the staff's stem table at its place by x; a full table
  // drops it.
  void InsertLateStem(int stave, const CStemRecord& candidate);
  // Completes every candidate and inserts it, except those over a time signature; false only
  // for a page without staves.
  bool Commit();

  int CandidateCount(int stave) const { return int(m_Lists.at(size_t(stave)).size()); }
  const CStemRecord& Candidate(int stave, int i) const { return *m_Lists.at(size_t(stave)).at(size_t(i)); }

 private:
  CPageRecognizer& m_Page;
  std::vector<std::vector<std::unique_ptr<CStemRecord>>> m_Lists;
};

}  // namespace vuvoze
