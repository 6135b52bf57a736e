#pragma once
// Erasing recognised symbols from the page so that later passes see only what is still
// unexplained: rectangles and bands are painted white, the staff lines that ran through
// them are painted back from the staff table, and the run stores are rebuilt from the
// changed pixels. The untouched page can be kept aside and swapped in to look at it.
//
// The page is a packed bilevel DIB (info header, two palette entries, rows bottom-up, a 0 bit
// black): painting white sets bits, painting black clears them. Rows count from the top of
// the page. Nothing outside the bitmap is ever written.
//
// Protection boxes cover short pieces of every staff line (each sample interval of a line cut
// into 2^k pieces, grown by a tenth of the staff's column level above and below). Unless the
// mask is unprotected, erasing stops at them; DrawBoxes paints them black again.

#include <cstdint>
#include <memory>
#include <vector>

#include "recognition/geometry/staff_tables.h"
#include "store/store_units.h"

namespace vuvoze {

struct RecognitionJob;
class CRecogPage;

class CRecogMask {
 public:
  // A piece of a staff line: columns left .. right (right exclusive when painting), rows top
  // .. bottom inclusive.
  struct Box {
    int32_t left, top, right, bottom;
  };

  CRecogMask() = default;
  ~CRecogMask() { Reset(); }
  CRecogMask(const CRecogMask&) = delete;
  CRecogMask& operator=(const CRecogMask&) = delete;

  // Frees the boxes; the mask is empty again.
  void Reset();
  // Prepares the mask for the page `dib` (the job's page, which the mask changes) and builds
  // the protection boxes from the staves, 2^k to a sample interval of a line. When the boxes
  // cannot be allocated the mask works without them. false for a page that is not a bilevel
  // DIB the mask can paint (then the mask stays empty).
  bool SetUp(RecognitionJob* job, uint8_t* dib, const StavesTable& staves, int k);
  // A copy of the page (info header, palette and pixels); the caller owns it.
  std::unique_ptr<uint8_t[]> CopyPage() const;
  // A copy of a bilevel DIB the mask can paint; null for any other or when memory is short.
  static std::unique_ptr<uint8_t[]> CopyOf(const uint8_t* dib);
  // Makes dib the job's page and the one painted; returns the page it replaces. Swapping twice
  // with the returned pointer restores the first page.
  uint8_t* SwapPage(uint8_t* dib);
  void SetUnprotected(bool flag) { m_bUnprotected = flag; }

  // Paints the rectangle (right and bottom exclusive) white, row by row.
  void MarkRect(int left, int top, int right, int bottom);
  // Paints white the band between the vertical edges at xL and xR whose top and bottom run
  // from (tL, bL) at xL to (tR, bR) at xR (a beam); returns the row after the last painted.
  int EraseBand(int xL, int tL, int bL, int xR, int tR, int bR);
  // Paints every protection box black.
  void DrawBoxes();
  // Rebuilds both run stores of `page` from the painted pixels; 1, or 0 when a store cannot
  // grow. Back on a page whose stores were built since the mask was set up and that has not
  // been painted since, its stores are given back as they were built instead.
  int RebuildRuns(CRecogPage& page);

  bool IsSetUp() const { return m_nState == 1; }
  int BoxCount() const { return int(m_boxes.size()); }
  const Box& BoxAt(int i) const { return m_boxes[size_t(i)]; }
  int Step() const { return m_nStep; }
  const PageImageHeader& Header() const { return m_header; }

 private:
  void EraseSpan(int y, int x0, int x1);
  void Paint(int y, int x0, int x1, bool white);
  void IndexBoxes();

  uint8_t m_nState = 0;
  RecognitionJob* m_pJob = nullptr;
  uint8_t* m_pDib = nullptr;
  uint8_t* m_pPixels = nullptr;
  int32_t m_nBytesPerRow = 0;
  int32_t m_nWidth = 0;
  int32_t m_nHeight = 0;
  std::vector<Box> m_boxes;
  // Boxes by band of rows, so that a row meets only the boxes that may cover it.
  std::vector<std::vector<int32_t>> m_rowBands;
  int32_t m_nStep = 0;
  bool m_bUnprotected = false;
  PageImageHeader m_header;
  // The run stores as built from each of the two pages the mask swaps between, and the number
  // of paintings the mask had made then (any later painting makes them stale).
  struct BuiltStores {
    const uint8_t* pixels = nullptr;
    uint64_t paintings = 0;
    std::vector<int16_t> rows, columns;
    std::vector<uint32_t> rowOffsets, columnOffsets;
  };
  BuiltStores m_built[2];
  uint64_t m_nPaintings = 0;
};

}  // namespace vuvoze
