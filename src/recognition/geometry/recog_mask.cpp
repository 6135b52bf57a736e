/*
 * Whitens parts of a bilevel page in place while sparing the staff lines, then turns the result
 * back into run stores. SetUp covers each staff line with a chain of small boxes and indexes them
 * by row; the erasing calls go through EraseSpan, which cuts those boxes out of every span before
 * Paint sets the bits. The page can be exchanged for a copy of equal geometry, and RebuildRuns
 * keeps the runs of up to two pages, recognised by pixel address and painting count. SetUp must
 * succeed before anything is erased or rebuilt.
 */
#include "recognition/geometry/recog_mask.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/gfx/dib.h"
#include "recognition/geometry/page_setup.h"
#include "recognition/geometry/recog_page.h"
#include "recognition/geometry/run_store.h"

namespace vuvoze {

namespace {

// Pixel rows follow the info header and two palette entries.
constexpr size_t kPaletteBytes = 8;
// A box grows by the staff's column level over this above and below its line.
constexpr int kMarginDivisor = 10;
// Rows of a band of the box index.
constexpr int kBandShift = 5;
// The chunk width when no box limits it.
constexpr int32_t kUnlimitedStep = 65535;

// Rows are padded to four bytes: width 32 gives 4, width 33 gives 8.
int32_t RowBytes(int32_t width) { return ((width + 31) >> 3) & 0xFFFC; }

}  // namespace

void CRecogMask::Reset() {
  // Kept runs are dropped because the next page may lie at the same address as the last.
  for (BuiltStores& built : m_built) built = BuiltStores{};
  m_boxes.clear();
  m_boxes.shrink_to_fit();
  m_rowBands.clear();
  m_nState = 0;
}

// Each stretch between two neighbouring samples of a staff line is cut into 2 to the power k
// boxes, so a larger k follows a bent line more closely. The pixels are not copied: dib must
// outlive its use here, and erasing changes it.
bool CRecogMask::SetUp(RecognitionJob* job, uint8_t* dib, const StavesTable& staves, int k) {
  Reset();
  if (!dib || k < 0 || k > 16) return false;
  const BitmapInfoHeader bih = ReadBitmapInfoHeader(dib);
  if (bih.biBitCount != 1 || bih.biWidth <= 0 || bih.biHeight <= 0 || bih.biSize < kBitmapInfoHeaderSize) return false;
  m_nState = 1;
  m_bUnprotected = false;
  m_nStep = kUnlimitedStep;
  m_pJob = job;
  m_pDib = dib;
  m_pPixels = dib + bih.biSize + kPaletteBytes;
  m_nWidth = bih.biWidth;
  m_nHeight = bih.biHeight;
  m_nBytesPerRow = RowBytes(bih.biWidth);
  m_header = PageImageHeader{};
  m_header.width = uint16_t(bih.biWidth);
  m_header.height = uint16_t(bih.biHeight);
  m_header.bytesPerRow = uint16_t(m_nBytesPerRow);
  m_header.imageSize = uint32_t(m_nBytesPerRow) * uint32_t(bih.biHeight);
  m_header.blackIsZero = 1;

  const int pieces = 1 << k;
  size_t count = 0;
  // This counts exactly the boxes pushed below, so once the reserve succeeds no push has to
  // reallocate.
  for (int s = 0; s < staves.staffCount && s < kMaxPageStaves; ++s)
    count += size_t(std::max(0, std::min(staves.entries[s].sampleCount, kMaxSamples) - 1)) * 5 * size_t(pieces);
  try {
    m_boxes.reserve(count);
  } catch (const std::bad_alloc&) {
    m_boxes.clear();  // no protection: the mask erases without boxes
    return true;
  }
  std::vector<int32_t> xs(size_t(pieces) + 1), ys(size_t(pieces) + 1);
  for (int s = 0; s < staves.staffCount && s < kMaxPageStaves; ++s) {
    const StaveEntry& e = staves.entries[s];
    const int margin = e.level / kMarginDivisor;
    const int n = std::min(e.sampleCount, kMaxSamples);
    for (int line = 0; line < 5; ++line)
      for (int j = 0; j + 1 < n; ++j) {
        xs[0] = e.sample[j].x;
        ys[0] = e.sample[j].y[line];
        xs[size_t(pieces)] = e.sample[j + 1].x;
        ys[size_t(pieces)] = e.sample[j + 1].y[line];
        // Repeated halving: each new position is the floor of the mean of its neighbours.
        for (int level = 1; level <= k; ++level) {
          // For k = 2 and line heights 50 and 53 at the ends, the first pass sets the middle to
          // 51, the second the quarters to 50 and 52. Each pass reads only positions already set.
          const int d = pieces >> level;
          for (int m = d; m < pieces; m += 2 * d) {
            xs[size_t(m)] = (xs[size_t(m - d)] + xs[size_t(m + d)]) >> 1;
            ys[size_t(m)] = (ys[size_t(m - d)] + ys[size_t(m + d)]) >> 1;
          }
        }
        // A box spans both end heights of its piece plus the margin: heights 50 and 51 with a
        // level of 24 give a margin of 2 and rows 48 to 53.
        for (int i = 0; i < pieces; ++i)
          m_boxes.push_back({xs[size_t(i)], std::min(ys[size_t(i)], ys[size_t(i) + 1]) - margin, xs[size_t(i) + 1],
                             std::max(ys[size_t(i)], ys[size_t(i) + 1]) + margin});
      }
  }
  int narrowest = kUnlimitedStep;
  for (const Box& b : m_boxes) narrowest = std::min(narrowest, b.right - b.left);
  // EraseSpan tests only the two ends of a chunk, so a chunk must be narrower than every box or it
  // could straddle one unnoticed. The narrowest box at 10 pixels gives a step of 8; the floor of 1
  // keeps the loop moving.
  if (!m_boxes.empty()) m_nStep = narrowest - 2 > 0 ? narrowest - 2 : 1;
  IndexBoxes();
  return true;
}

// A box is listed in every band of 32 rows it touches: rows 60 to 66 fall in bands 1 and 2. A box
// wholly above the page gets a negative last band and is listed nowhere.
void CRecogMask::IndexBoxes() {
  m_rowBands.assign(size_t((m_nHeight >> kBandShift) + 1), {});
  for (size_t i = 0; i < m_boxes.size(); ++i) {
    const Box& b = m_boxes[i];
    const int from = std::max(0, b.top) >> kBandShift, to = std::min(m_nHeight - 1, b.bottom) >> kBandShift;
    for (int band = from; band <= to; ++band) m_rowBands[size_t(band)].push_back(int32_t(i));
  }
}

std::unique_ptr<uint8_t[]> CRecogMask::CopyPage() const { return m_nState ? CopyOf(m_pDib) : nullptr; }

std::unique_ptr<uint8_t[]> CRecogMask::CopyOf(const uint8_t* dib) {
  if (!dib) return nullptr;
  const BitmapInfoHeader bih = ReadBitmapInfoHeader(dib);
  if (bih.biBitCount != 1 || bih.biWidth <= 0 || bih.biHeight <= 0 || bih.biSize < kBitmapInfoHeaderSize)
    return nullptr;
  const size_t bytes = bih.biSize + kPaletteBytes + size_t(RowBytes(bih.biWidth)) * size_t(bih.biHeight);
  std::unique_ptr<uint8_t[]> copy(new (std::nothrow) uint8_t[bytes]);
  if (copy) std::memcpy(copy.get(), dib, bytes);
  return copy;
}

// Only the addresses change, in the mask and in the job; width, height and row size stay as SetUp
// read them, so the new page must match. Null changes nothing and just returns the current page.
// Ownership of either buffer does not pass.
uint8_t* CRecogMask::SwapPage(uint8_t* dib) {
  uint8_t* previous = m_pDib;
  if (!dib) return previous;
  m_pDib = dib;
  m_pPixels = dib + ReadBitmapInfoHeader(dib).biSize + kPaletteBytes;
  if (m_pJob) m_pJob->pDibHeader = dib;
  return previous;
}

void CRecogMask::Paint(int y, int x0, int x1, bool white) {
  // Counted even when nothing gets painted; that costs at most a needless rebuild, whereas a
  // missed change would let RebuildRuns restore outdated runs.
  ++m_nPaintings;
  if (y < 0 || y >= m_nHeight || x0 >= x1) return;
  x0 = std::max(0, x0);
  x1 = std::min(m_nWidth, x1);
  if (x0 >= x1) return;
  // Row 0 is the top of the page but the last one stored.
  uint8_t* row = m_pPixels + size_t(m_nHeight - y - 1) * size_t(m_nBytesPerRow);
  auto apply = [&](int byte, uint8_t mask) {
    if (white)
      row[byte] |= mask;
    else
      row[byte] &= uint8_t(~mask);
  };
  // For columns 5 to 18 (x1 = 19) the first byte takes mask 0x07, byte 1 is filled whole and byte
  // 2 takes 0xE0.
  const int b0 = x0 >> 3, b1 = (x1 - 1) >> 3;
  const uint8_t first = uint8_t(0xFF >> (x0 & 7));
  const uint8_t last = uint8_t(0xFF << (7 - ((x1 - 1) & 7)));
  if (b0 == b1) {
    apply(b0, uint8_t(first & last));
    return;
  }
  apply(b0, first);
  for (int b = b0 + 1; b < b1; ++b) apply(b, 0xFF);
  apply(b1, last);
}

void CRecogMask::EraseSpan(int y, int x0, int x1) {
  if (y < 0 || y >= m_nHeight) return;
  x0 = std::max(0, x0);
  if (x1 < 0 || x0 >= m_nWidth) return;
  x1 = std::min(m_nWidth, x1);
  if (x0 >= x1) return;
  // Without an index, or with protection off, the whole span is painted.
  const std::vector<int32_t>* near =
      m_bUnprotected || m_rowBands.empty() ? nullptr : &m_rowBands[size_t(y >> kBandShift)];
  for (int c = x0; c < x1; c += m_nStep) {
    int start = c, end = std::min(c + m_nStep, x1);
    if (near)
      for (int32_t i : *near) {
        const Box& b = m_boxes[size_t(i)];
        if (y < b.top || y > b.bottom) continue;
        // With a box over columns 104 to 113, chunk 100 to 107 is cut to end before 104, and chunk
        // 108 to 115 starts at 114. A chunk wholly inside a box ends up with start past end and is
        // skipped.
        if (b.left <= start && start < b.right) start = b.right;
        if (b.left < end && end <= b.right) end = b.left;
      }
    if (start < end) Paint(y, start, end, true);
  }
}

void CRecogMask::MarkRect(int left, int top, int right, int bottom) {
  if (!m_nState || right <= left || bottom <= top) return;
  for (int y = std::max(0, top); y < std::min(bottom, m_nHeight); ++y) EraseSpan(y, left, right);
}

// Erases a slanted band with vertical ends, from rows tL to bL at xL and from tR to bR at xR, by
// working out one span a row. The row returned is the first below the band.
int CRecogMask::EraseBand(int xL, int tL, int bL, int xR, int tR, int bR) {
  if (!m_nState) return 0;
  const int w = xR - xL;
  const int from = std::min(tL, tR), to = std::max(bL, bR);
  // The offset of an edge running from a at xL to b at xR, at row y (defined between them).
  auto edge = [&](int y, int a, int b, bool* defined) {
    *defined = a != b && y >= std::min(a, b) && y <= std::max(a, b);
    if (!*defined) return 0;
    // An edge falling from row 10 to row 20 over a width of 100 is crossed at row 15 at offset 50.
    // A level edge has no crossing and is left undefined, which also avoids dividing by zero.
    const int d = y - std::min(a, b);
    return b < a ? w - d * w / (a - b) : d * w / (b - a);
  };
  for (int y = from; y < to; ++y) {
    bool hasE, hasF;
    int e = edge(y, tL, tR, &hasE), f = edge(y, bL, bR, &hasF);
    if (hasE && hasF && e > f) std::swap(e, f);
    // Only the lower edge crosses this row and it falls to the right, so the band lies right of
    // the crossing. With bL = 20, bR = 30 and width 100, row 25 is erased from offset 50 to 100.
    if (bL <= y && y <= bR && hasF && !hasE) {
      e = f;
      hasE = true;
      hasF = false;
    }
    if (tL <= y && y <= tR) {
      if (!hasE) {
        e = 0;
        hasE = true;
      } else if (!hasF) {
        // Only the upper edge crosses and it falls to the right, so the band lies left of the
        // crossing: the span runs from xL to it.
        f = e;
        hasF = true;
        e = 0;
      }
    } else if (!hasE) {
      e = 0;
    }
    if (!hasF) f = w;
    int x0 = xL + e, x1 = xL + f;
    if (x1 > xR) x1 = xR;
    if (x0 > xR) x0 = xL;
    EraseSpan(y, x0, x1);
  }
  return to;
}

void CRecogMask::DrawBoxes() {
  if (!m_nState) return;
  for (const Box& b : m_boxes)
    for (int y = std::max(0, b.top); y <= std::min(b.bottom, m_nHeight - 1); ++y) Paint(y, b.left, b.right, false);
}

int CRecogMask::RebuildRuns(CRecogPage& page) {
  if (!m_nState) return 0;
  // Swapping to the untouched page and back (to look at what was erased) would build the same
  // stores again each time.
  auto restore = [](RunStore* store, const std::vector<int16_t>& words, const std::vector<uint32_t>& offsets) {
    std::copy(words.begin(), words.end(), store->words);
    store->lineOffsets = offsets;
    store->lineHints.assign(offsets.size(), 0);
  };
  // Kept runs serve only if address and painting count both match and the page's stores have room
  // (capacity is in bytes, the runs in 16-bit words). Pixels changed other than through Paint
  // would go unnoticed.
  for (const BuiltStores& built : m_built)
    if (built.pixels == m_pPixels && built.paintings == m_nPaintings &&
        page.m_RowRuns.capacity / 2 >= built.rows.size() && page.m_ColumnRuns.capacity / 2 >= built.columns.size() &&
        page.m_RowRuns.words && page.m_ColumnRuns.words) {
      restore(&page.m_RowRuns, built.rows, built.rowOffsets);
      restore(&page.m_ColumnRuns, built.columns, built.columnOffsets);
      return 1;
    }
  const size_t rowWords = BuildRowRuns(m_header, m_pPixels, &page.m_RowRuns);
  const size_t columnWords = rowWords ? BuildColumnRuns(m_header, m_pPixels, &page.m_ColumnRuns) : 0;
  ReportRunStoreFailures(page);
  if (!rowWords || !columnWords) return 0;
  // The first page built keeps slot 0 for its address; every other page shares slot 1, so
  // switching between two pages does not push out either one's runs.
  BuiltStores& built = m_built[0].pixels == m_pPixels || m_built[0].pixels == nullptr ? m_built[0] : m_built[1];
  built.pixels = m_pPixels;
  built.paintings = m_nPaintings;
  built.rows.assign(page.m_RowRuns.words, page.m_RowRuns.words + rowWords);
  built.columns.assign(page.m_ColumnRuns.words, page.m_ColumnRuns.words + columnWords);
  built.rowOffsets = page.m_RowRuns.lineOffsets;
  built.columnOffsets = page.m_ColumnRuns.lineOffsets;
  return 1;
}

}  // namespace vuvoze
