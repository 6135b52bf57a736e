// Building and querying the row and column run stores.

#include "recognition/geometry/run_store.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "platform/core/memory.h"
#include "platform/core/ui.h"
#include "recognition/geometry/recog_messages.h"
#include "recognition/geometry/recog_page.h"
#include "recognition/geometry/row_edges.h"
#include "store/rect16.h"

namespace vuvoze {

namespace {

void PutIndex(int16_t* words, size_t entry, size_t offset) {
  uint32_t v = uint32_t(offset);
  std::memcpy(words + 2 * entry, &v, sizeof v);
}

// Remembers why a build failed, for the page's messages.
void Fail(RunStore* store, uint32_t textId, int number = 0) {
  store->failureText = textId;
  store->failureNumber = number;
}

// Grows a held store by `bytes`, keeping its contents; on failure the store stays as it was
// (still held) and the builder's message is shown.
bool GrowRunStore(RunStore* store, size_t bytes) {
  MemUnlock(store->handle);
  MemHandle grown = MemReAlloc(store->handle, store->capacity + bytes, kMemMovableZero);
  store->words = static_cast<int16_t*>(MemLock(store->handle));
  if (!grown || !store->words) {
    Fail(store, kStrRunsNoRoom);
    return false;
  }
  store->capacity += bytes;
  return true;
}

// Makes room for `words` more words after `used`, in steps of `step` bytes.
bool EnsureRoom(RunStore* store, size_t used, size_t words, size_t step) {
  while (store->capacity / 2 < used + words)
    if (!GrowRunStore(store, step)) return false;
  return true;
}

// Lines longer than a 16-bit position, or too many lines, cannot be described.
bool PageFitsRunForm(const PageImageHeader& page, RunStore* store) {
  if (page.height >= 1 && page.width >= 1 && page.height <= kRunMaxLine && page.bytesPerRow * 8 <= kRunMaxLine &&
      page.bytesPerRow * 8 >= page.width)
    return true;
  Fail(store, kStrPageTooLarge, kRunMaxLine);
  return false;
}

bool RecordFits(int boundaries, RunStore* store) {
  if (kRunRecordHeader + boundaries <= kRunMaxRecordWords) return true;
  Fail(store, kStrPageTooLarge, kRunMaxLine);
  return false;
}

inline const uint8_t* PageRow(const PageImageHeader& page, const uint8_t* pixels, int y) {
  return pixels + size_t(page.height - 1 - y) * page.bytesPerRow;
}

// The first pair i (0-based) of the record whose end lies after p, or the pair count.
int FirstPairEndingAfter(const int16_t* bounds, int pairs, int p) {
  int lo = 0, hi = pairs;
  while (lo < hi) {
    int mid = (lo + hi) / 2;
    if (bounds[2 * mid + 1] > p)
      hi = mid;
    else
      lo = mid + 1;
  }
  return lo;
}

// Steps FirstPairEndingAfterNear takes from its guess before it searches.
constexpr int kNearSteps = 4;

// The same, looked for from a guess: the answer for a neighbouring line of a profile, which
// mostly breaks where this one does.
[[gnu::always_inline]] inline int FirstPairEndingAfterNear(const int16_t* bounds, int pairs, int p, int guess) {
  int i = std::clamp(guess, 0, pairs);
  for (int step = 0; step < kNearSteps; ++step) {
    if (i < pairs && bounds[2 * i + 1] <= p)
      ++i;  // pair i ends before p: the answer lies later
    else if (i > 0 && bounds[2 * i - 1] > p)
      --i;  // the pair before also ends after p: the answer lies earlier
    else
      return i;
  }
  return FirstPairEndingAfter(bounds, pairs, p);
}

// Black positions in [a, b) of the pairs from `first` on (no earlier pair reaches a).
[[gnu::always_inline]] inline int CountBlackFrom(const int16_t* bounds, int pairs, int a, int b, int first) {
  int count = 0;
  for (int i = first; i < pairs; ++i) {
    const int s = bounds[2 * i], e = bounds[2 * i + 1];
    if (s >= b) break;
    count += std::min(e, b) - std::max(s, a);
  }
  return count;
}

constexpr uint64_t kTopBit = kTopPixelBit;

// `bytes` (1 to 8) bytes of pixels as the top of a word, the first pixel in the top bit, a set
// bit black; the bits past them are white.
static_assert(std::endian::native == std::endian::little, "a word of pixels is read byte-swapped");
[[gnu::always_inline]] inline uint64_t BlackBits(const PageImageHeader& page, const uint8_t* p, int bytes) {
  uint64_t v = 0;
  if (bytes == 8) {
    std::memcpy(&v, p, 8);
    v = __builtin_bswap64(v);
  } else {
    for (int i = 0; i < bytes; ++i) v |= uint64_t(p[i]) << (56 - 8 * i);
  }
  return page.blackIsZero ? ~v & PresentBits(bytes) : v;
}

// Closes a line's boundaries out[0 .. *n-1] at `length`: a line ending black closes its last
// run there, a line ending white ends with the empty pair (length, length). The black
// pixels of the line.
int CloseRecord(int16_t* out, int* n, int length) {
  if (*n % 2) {
    out[(*n)++] = int16_t(length);
  } else {
    out[(*n)++] = int16_t(length);
    out[(*n)++] = int16_t(length);
  }
  int black = 0;
  for (int i = 0; i < *n; i += 2) black += out[i + 1] - out[i];
  return black;
}

void ForgetLines(RunStore* store) {
  store->lineOffsets.clear();
  store->lineHints.clear();
}

// A build that stopped part way: its lines are not to be looked up.
size_t Abandon(RunStore* store) {
  ForgetLines(store);
  return 0;
}

// A built store's lines, each with its run hint at the line's start.
void HintLines(RunStore* store) { store->lineHints.assign(store->lineOffsets.size(), 0); }

// The record of line `line` of a store of `lines` lines; null outside them or when the store
// is not built.
inline int16_t* LineRecord(const RunStore& store, int line, int lines) {
  if (!store.words || line < 0 || line >= lines || size_t(line) >= store.lineOffsets.size()) return nullptr;
  return store.words + store.lineOffsets[size_t(line)];
}

}  // namespace

bool AllocRunStore(RunStore* store, size_t bytes, bool* lockFailed) {
  if (lockFailed) *lockFailed = false;
  store->handle = MemAlloc(kMemMovableZero, bytes);
  if (!store->handle) return false;
  store->words = static_cast<int16_t*>(MemLock(store->handle));
  if (!store->words) {
    MemFree(store->handle);
    store->handle = 0;
    if (lockFailed) *lockFailed = true;
    return false;
  }
  store->capacity = bytes;
  return true;
}

void ReleaseRunStore(RunStore* store) {
  if (store->handle) {
    MemUnlock(store->handle);
    MemFree(store->handle);
  }
  *store = RunStore{};
}

size_t BuildRowRuns(const PageImageHeader& page, const uint8_t* pixels, RunStore* store) {
  ForgetLines(store);
  if (!PageFitsRunForm(page, store) || !store->words) return 0;
  const int length = page.bytesPerRow * 8;
  size_t pos = 2 * (size_t(page.height) / 16 + 2);
  int prevLength = 0;
  size_t entry = 0;
  store->lineOffsets.reserve(size_t(page.height));
  for (int r = 0; r < page.height; ++r) {
    if (!EnsureRoom(store, pos, kRowReserveWords, kRowGrowBytes)) return Abandon(store);
    if (r % 16 == 0) PutIndex(store->words, entry++, pos);
    store->lineOffsets.push_back(uint32_t(pos));
    int16_t* rec = store->words + pos;
    rec[1] = int16_t(prevLength);
    std::fill(rec + 2, rec + kRunRecordHeader, 0);
    int16_t* out = rec + kRunRecordHeader;
    const uint8_t* row = PageRow(page, pixels, r);
    // A boundary lies wherever a pixel's colour differs from the pixel's before it (white
    // before the row), found a word of pixels at a time.
    int n = 0;
    ForEachRowEdge(
        page.bytesPerRow, [&](int i, int bytes) { return BlackBits(page, row + i, bytes); },
        [&](int x) { out[n++] = int16_t(x); });
    const int black = CloseRecord(out, &n, length);
    if (!RecordFits(n, store)) return Abandon(store);
    rec[2] = int16_t(black);
    rec[0] = int16_t(kRunRecordHeader + n);
    prevLength = rec[0];
    pos += size_t(rec[0]);
  }
  HintLines(store);
  return pos;
}

size_t BuildColumnRuns(const PageImageHeader& page, const uint8_t* pixels, RunStore* store) {
  ForgetLines(store);
  if (!PageFitsRunForm(page, store) || !store->words) return 0;
  constexpr int kGroup = 16;  // columns of an entry of the line index
  constexpr int kBand = 64;   // columns read at once, a word of each row
  constexpr int kBandGroups = kBand / kGroup;
  const int length = page.height;
  // Scratch for the boundaries of the columns of a band: a column changes colour at most
  // once a row, and closes with two more boundaries.
  const size_t perColumn = size_t(length) + 2;
  std::vector<int16_t> scratch;
  try {
    scratch.resize(perColumn * kBand);
  } catch (const std::bad_alloc&) {
    Fail(store, kStrRleNoMemory);
    return 0;
  }
  size_t pos = 2 * (size_t(page.width) / 16 + 4);
  int prevLength = 0;
  const int groups = page.bytesPerRow / 2;
  store->lineOffsets.reserve(size_t(groups) * kGroup);
  for (int g0 = 0; g0 < groups; g0 += kBandGroups) {
    const int bandGroups = std::min(kBandGroups, groups - g0);
    int n[kBand] = {};
    uint64_t colour = 0;  // bit 63 - j: the current colour of column j of the band
    for (int r = 0; r < length; ++r) {
      const uint64_t word = BlackBits(page, PageRow(page, pixels, r) + 2 * g0, 2 * bandGroups);
      for (uint64_t diff = word ^ colour; diff;) {
        const int j = __builtin_clzll(diff);
        scratch[perColumn * size_t(j) + size_t(n[j]++)] = int16_t(r);
        diff &= ~(kTopBit >> j);
      }
      colour = word;
    }
    for (int g = g0; g < g0 + bandGroups; ++g) {
      if (!EnsureRoom(store, pos, kColumnReserveWords, kColumnGrowBytes)) return Abandon(store);
      PutIndex(store->words, size_t(g), pos);
      const int first = (g - g0) * kGroup;
      int black[kGroup];
      size_t groupWords = 0;
      for (int j = 0; j < kGroup; ++j) {
        black[j] = CloseRecord(&scratch[perColumn * size_t(first + j)], &n[first + j], length);
        if (!RecordFits(n[first + j], store)) return Abandon(store);
        groupWords += size_t(kRunRecordHeader + n[first + j]);
      }
      if (!EnsureRoom(store, pos, groupWords, kColumnGrowBytes)) return Abandon(store);
      for (int j = 0; j < kGroup; ++j) {
        store->lineOffsets.push_back(uint32_t(pos));
        int16_t* rec = store->words + pos;
        rec[0] = int16_t(kRunRecordHeader + n[first + j]);
        rec[1] = int16_t(prevLength);
        rec[2] = int16_t(black[j]);
        std::fill(rec + 3, rec + kRunRecordHeader, 0);
        std::copy_n(&scratch[perColumn * size_t(first + j)], n[first + j], rec + kRunRecordHeader);
        prevLength = rec[0];
        pos += size_t(rec[0]);
      }
    }
  }
  HintLines(store);
  return pos;
}

int RebuildRunStores(CRecogPage& page, const uint8_t* pixels) {
  const bool built = BuildRowRuns(page.m_PageImageHeader, pixels, &page.m_RowRuns) &&
                     BuildColumnRuns(page.m_PageImageHeader, pixels, &page.m_ColumnRuns);
  ReportRunStoreFailures(page);
  return built ? 1 : 0;
}

void ReportRunStoreFailures(CRecogPage& page) {
  for (RunStore* store : {&page.m_RowRuns, &page.m_ColumnRuns}) {
    if (store->failureText)
      page.m_Messages.Add(store->failureText, kStrErrorCaption, kMbOk | kMbIconStop, store->failureNumber);
    store->failureText = 0;
    store->failureNumber = 0;
  }
}

int16_t* GetRowRecord(const CRecogPage& page, int y) { return LineRecord(page.m_RowRuns, y, page.Height()); }

int16_t* GetColumnRecord(const CRecogPage& page, int x) { return LineRecord(page.m_ColumnRuns, x, page.Width()); }

int FirstRunEndingAfter(const int16_t* rec, int p) {
  return FirstPairEndingAfter(RecBounds(rec), RecBoundCount(rec) / 2, p);
}

int16_t CountBlackInSpan(int a, int b, const int16_t* rec) {
  if (b <= a) return 0;
  const int16_t* bounds = RecBounds(rec);
  const int pairs = RecBoundCount(rec) / 2;
  return int16_t(CountBlackFrom(bounds, pairs, a, b, FirstPairEndingAfter(bounds, pairs, a)));
}

namespace {

// The run or gap (FindRunInRecord) holding p, pair i being the first pair ending after it.
[[gnu::always_inline]] inline int16_t RunOrGapAt(int16_t* pPos, int16_t* pEnd, const int16_t* bounds, int pairs, int i,
                                                 int limit) {
  auto clip = [limit](int v) { return int16_t(std::min(v, limit)); };
  if (i == pairs) {
    *pPos = *pEnd = clip(bounds[2 * pairs - 1]);
    return 0;
  }
  if (*pPos < bounds[2 * i]) {
    *pPos = i == 0 ? 0 : clip(bounds[2 * i - 1]);
    *pEnd = clip(bounds[2 * i]);
    return 1;
  }
  *pPos = clip(bounds[2 * i]);
  *pEnd = clip(bounds[2 * i + 1]);
  return 0;
}

// The run or gap of line `line` of the store holding *pPos, looked for from the line's hint.
[[gnu::always_inline]] inline int16_t LineRunAt(const RunStore& store, int line, const int16_t* rec, int16_t* pPos,
                                                int16_t* pEnd, int limit) {
  const int16_t* bounds = RecBounds(rec);
  const int pairs = RecBoundCount(rec) / 2;
  int16_t& hint = store.lineHints[size_t(line)];
  const int i = FirstPairEndingAfterNear(bounds, pairs, *pPos, hint);
  hint = int16_t(i);
  return RunOrGapAt(pPos, pEnd, bounds, pairs, i, limit);
}

}  // namespace

int16_t FindRunInRecord(int16_t* pPos, int16_t* pEnd, const int16_t* rec, int limit) {
  const int16_t* bounds = RecBounds(rec);
  const int pairs = RecBoundCount(rec) / 2;
  return RunOrGapAt(pPos, pEnd, bounds, pairs, FirstPairEndingAfter(bounds, pairs, *pPos), limit);
}

int16_t GetRowRun(const CRecogPage& page, int16_t* pX, int16_t* pEnd, int y) {
  const int16_t* rec = LineRecord(page.m_RowRuns, y, page.Height());
  if (!rec || *pX < 0) {
    *pX = *pEnd = 0;
    return 1;
  }
  if (*pX >= page.Width()) {
    *pX = *pEnd = int16_t(page.Width());
    return 1;
  }
  return LineRunAt(page.m_RowRuns, y, rec, pX, pEnd, page.Width());
}

int16_t GetColumnRun(const CRecogPage& page, int x, int16_t* pY, int16_t* pEnd) {
  const int16_t* rec = LineRecord(page.m_ColumnRuns, x, page.Width());
  if (!rec || *pY < 0) {
    *pY = *pEnd = 0;
    return 1;
  }
  if (*pY >= page.Height()) {
    *pY = *pEnd = int16_t(page.Height());
    return 1;
  }
  return LineRunAt(page.m_ColumnRuns, x, rec, pY, pEnd, page.Height());
}

namespace {

// A profile along one direction: `first` .. `last` lines from `rec` on, counting black in
// [from, to) of each.
int16_t Profile(int16_t* rec, int lines, int from, int to, int16_t* pMin, int16_t* pMax, int16_t* pMean,
                int16_t* profile) {
  int lo = to - from, hi = 0;
  long sum = 0;
  int first = 0;  // the first pair reaching `from` on the line before
  for (int k = 0; k < lines; ++k, rec = NextRecord(rec)) {
    const int16_t* bounds = RecBounds(rec);
    const int pairs = RecBoundCount(rec) / 2;
    first = FirstPairEndingAfterNear(bounds, pairs, from, first);
    const int count = to > from ? CountBlackFrom(bounds, pairs, from, to, first) : 0;
    profile[k] = int16_t(count);
    lo = std::min(lo, count);
    hi = std::max(hi, count);
    sum += count;
  }
  *pMin = int16_t(lo);
  *pMax = int16_t(hi);
  *pMean = int16_t((sum + lines / 2) / lines);
  return int16_t(hi - lo);
}

bool RectOnPage(const CRecogPage& page, const Rect16& r) {
  return r.top >= 0 && r.left >= 0 && r.bottom <= page.Height() && r.right <= page.Width() && r.top < r.bottom &&
         r.left < r.right;
}

}  // namespace

int16_t GetRowProfile(const CRecogPage& page, const Rect16& rect, int16_t* pMin, int16_t* pMax, int16_t* pMean,
                      int16_t* profile) {
  if (!RectOnPage(page, rect) || !page.m_RowRuns.words) {
    *pMin = *pMax = *pMean = 0;
    return 0;
  }
  return Profile(GetRowRecord(page, rect.top), rect.bottom - rect.top, rect.left, rect.right, pMin, pMax, pMean,
                 profile);
}

int16_t GetColumnProfile(const CRecogPage& page, const Rect16& rect, int16_t* pMin, int16_t* pMax, int16_t* pMean,
                         int16_t* profile) {
  if (!RectOnPage(page, rect) || !page.m_ColumnRuns.words) {
    *pMin = *pMax = *pMean = 0;
    return 0;
  }
  return Profile(GetColumnRecord(page, rect.left), rect.right - rect.left, rect.top, rect.bottom, pMin, pMax, pMean,
                 profile);
}

}  // namespace vuvoze
