#pragma once
// The run-length form of the bilevel page: the black runs of every row and of every column.
//
// Every later stage measures the page through these two stores, never through its pixels.
// Their layout is a contract with every reader (many walk the records themselves):
//
//   store block, in 16-bit words from its start:
//     line index   32-bit entries; entry k = word offset of the record of line 16k. The row
//                  store reserves height/16 + 2 entries, the column store width/16 + 4.
//     records      one per line, line 0 first, back to back. The row store has `height`
//                  records (rows from the top), the column store bytesPerRow x 8 (columns from
//                  the left, padding columns included).
//   record:
//     word 0       length of the record in words (8 + boundary count)
//     word 1       length of the previous line's record (0 for line 0)
//     word 2       black pixels on the line
//     words 3-7    0
//     words 8..    boundaries b0, b1, ...: each pair (b2i, b2i+1) is a black run covering
//                  b2i .. b2i+1 - 1. The count is even and at least 2; the last boundary is the
//                  line length (bytesPerRow x 8 for a row, height for a column); a line that
//                  ends white ends with the empty pair (length, length).
//
// Positions are signed 16-bit values, so the page is limited to kRunMaxLine pixels a line;
// BuildRowRuns and BuildColumnRuns refuse larger pages (and records longer than a 16-bit
// length) instead of wrapping. Pixel polarity comes from PageImageHeader::blackIsZero; bits
// are taken most significant first.
//
// The stores belong to the page being recognised (recog_page.h); the queries take that page.
// Growing a store may move it: callers take record addresses afresh after any stage that may
// rebuild the stores.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "store/store_units.h"

namespace vuvoze {

struct Rect16;
class CRecogPage;

// Longest line (in pixels, padding included) and longest record a store can describe.
constexpr int kRunMaxLine = 32767;
constexpr int kRunMaxRecordWords = 32767;
// Words of a record before its boundaries.
constexpr int kRunRecordHeader = 8;
// Reserve kept free before each row (words) and each group of 16 columns, and the steps by
// which a store grows (bytes): large steps so that a page grows its stores a few times at most.
constexpr size_t kRowReserveWords = 40000;
constexpr size_t kRowGrowBytes = 640000;
constexpr size_t kColumnReserveWords = 160000;
constexpr size_t kColumnGrowBytes = 2560000;

// One store: its movable block (locked once while held), the address and the capacity.
struct RunStore {
  uint32_t handle = 0;       // MemHandle, 0 when not held
  int16_t* words = nullptr;  // locked address
  size_t capacity = 0;       // bytes
  // The word offset of every line's record, from the last build (empty when it failed): a
  // record is looked up millions of times a page, too often to walk from the line index.
  std::vector<uint32_t> lineOffsets;
  // For each line, the run its last run query found: the next query of the line, mostly near
  // the last (a classifier walking a stroke pixel by pixel), starts looking there.
  mutable std::vector<int16_t> lineHints;
  // Why the last build failed, for the page's messages: a string id (0: it did not fail)
  // and the number its text names.
  uint32_t failureText = 0;
  int failureNumber = 0;
};

// Hands the failures of the page's two run stores to the page's messages (and forgets them).
void ReportRunStoreFailures(CRecogPage& page);

// Allocates (movable, zero-filled) and locks a store of `bytes` bytes. false when memory or
// the lock fails; the store is then not held. `lockFailed`, when given, tells the two apart:
// true when the block was had but could not be locked.
bool AllocRunStore(RunStore* store, size_t bytes, bool* lockFailed = nullptr);
// Unlocks and frees a held store; nothing when not held.
void ReleaseRunStore(RunStore* store);

// Record fields.
// Records are addressed mutably: a few measurements clip a record's last run at the page
// width in the record itself.
inline int RecBlack(const int16_t* rec) { return rec[2]; }
inline int16_t* RecBounds(int16_t* rec) { return rec + kRunRecordHeader; }
inline const int16_t* RecBounds(const int16_t* rec) { return rec + kRunRecordHeader; }
inline int RecBoundCount(const int16_t* rec) { return rec[0] - kRunRecordHeader; }
inline int16_t* NextRecord(int16_t* rec) { return rec + rec[0]; }

// Builders. `pixels` points at the first stored row of the bottom-up bitmap (the bottom row
// of the page). Both write from the start of the store's block, grow it when needed (the
// handle, address and capacity are updated) and return the number of words used; 0 on
// failure, after a message: the page is past kRunMaxLine ("page too large"), or the store
// cannot grow (24647).
size_t BuildRowRuns(const PageImageHeader& page, const uint8_t* pixels, RunStore* store);
size_t BuildColumnRuns(const PageImageHeader& page, const uint8_t* pixels, RunStore* store);
// Both builders again over changed pixels into the page's stores (their existing blocks);
// 1 when both succeed, else 0.
int RebuildRunStores(CRecogPage& page, const uint8_t* pixels);

// The record of row y (column x) of the page's row (column) store, or null outside
// 0..height-1 (0..width-1) or when the store is not held.
int16_t* GetRowRecord(const CRecogPage& page, int y);
int16_t* GetColumnRecord(const CRecogPage& page, int x);

// The first run of the record (pair of boundaries) ending after position p; the pair count
// when none does.
int FirstRunEndingAfter(const int16_t* rec, int p);
// Black positions p of the record's line with a <= p < b; 0 when b <= a.
int16_t CountBlackInSpan(int a, int b, const int16_t* rec);
// The run or gap of the record holding *pPos: 0 for a black run, 1 for a white gap; its start
// goes to *pPos and its end (exclusive) to *pEnd, both clipped to limit.
int16_t FindRunInRecord(int16_t* pPos, int16_t* pEnd, const int16_t* rec, int limit);
// The run of row y of the page's row store holding x = *pX (0 black, 1 white), start to *pX
// and end to *pEnd. Outside the page: 1, with 0,0 (y outside, x < 0) or width,width
// (x >= width).
int16_t GetRowRun(const CRecogPage& page, int16_t* pX, int16_t* pEnd, int y);
// The same for column x of the column store and y = *pY; the height is the limit.
int16_t GetColumnRun(const CRecogPage& page, int x, int16_t* pY, int16_t* pEnd);

// The run or gap holding one pixel, as the two queries above give it: black or white, its
// start and its end (exclusive).
struct LineRun {
  bool black;
  int start;
  int end;
};
inline LineRun ColumnRunThrough(const CRecogPage& page, int x, int y) {
  int16_t s = int16_t(y), e = 0;
  const bool white = GetColumnRun(page, x, &s, &e) != 0;
  return {!white && s < e, s, e};
}
inline LineRun RowRunThrough(const CRecogPage& page, int x, int y) {
  int16_t s = int16_t(x), e = 0;
  const bool white = GetRowRun(page, &s, &e, y) != 0;
  return {!white && s < e, s, e};
}
// Whether the pixel is black; a pixel outside the page is white.
inline bool IsBlackAt(const CRecogPage& page, int x, int y) { return RowRunThrough(page, x, y).black; }

// Black counts of every row (column) of rect into profile[0 .. height-1] (width-1), from the
// page's row (column) store; min, max and mean (rounded) of them. Returns max - min. A rect
// outside the page or empty gives 0 in min, max, mean and returns 0 (profile untouched).
int16_t GetRowProfile(const CRecogPage& page, const Rect16& rect, int16_t* pMin, int16_t* pMax, int16_t* pMean,
                      int16_t* profile);
int16_t GetColumnProfile(const CRecogPage& page, const Rect16& rect, int16_t* pMin, int16_t* pMax, int16_t* pMean,
                         int16_t* profile);

}  // namespace vuvoze
