// Building and querying the row and column run stores.

#include "recognition/geometry/run_store.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "platform/core/memory.h"
#include "platform/core/ui.h"
#include "recognition/geometry/recog_messages.h"
#include "recognition/geometry/recog_page.h"
#include "store/rect16.h"

namespace vuvoze {

namespace {

void PutIndex(int16_t* words, size_t entry, size_t offset) {
  uint32_t v = uint32_t(offset);
  std::memcpy(words + 2 * entry, &v, sizeof v);
}

uint32_t GetIndex(const int16_t* words, size_t entry) {
  uint32_t v;
  std::memcpy(&v, words + 2 * entry, sizeof v);
  return v;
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

}  // namespace

bool AllocRunStore(RunStore* store, size_t bytes) {
  store->handle = MemAlloc(kMemMovableZero, bytes);
  if (!store->handle) return false;
  store->words = static_cast<int16_t*>(MemLock(store->handle));
  if (!store->words) {
    MemFree(store->handle);
    store->handle = 0;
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
  if (!PageFitsRunForm(page, store) || !store->words) return 0;
  const int length = page.bytesPerRow * 8;
  const uint8_t flip = page.blackIsZero ? 0xFF : 0x00;  // makes a set bit black
  size_t pos = 2 * (size_t(page.height) / 16 + 2);
  int prevLength = 0;
  size_t entry = 0;
  for (int r = 0; r < page.height; ++r) {
    if (!EnsureRoom(store, pos, kRowReserveWords, kRowGrowBytes)) return 0;
    if (r % 16 == 0) PutIndex(store->words, entry++, pos);
    int16_t* rec = store->words + pos;
    rec[1] = int16_t(prevLength);
    std::fill(rec + 2, rec + kRunRecordHeader, 0);
    int16_t* out = rec + kRunRecordHeader;
    int n = 0, colour = 0, runStart = 0, black = 0;
    const uint8_t* row = PageRow(page, pixels, r);
    for (int i = 0; i < page.bytesPerRow; ++i) {
      const uint8_t v = row[i] ^ flip;
      if (v == (colour ? 0xFF : 0x00)) continue;  // a whole byte lengthens the run
      for (int bit = 7; bit >= 0; --bit) {
        const int c = (v >> bit) & 1;
        if (c == colour) continue;
        const int p = i * 8 + 7 - bit;
        out[n++] = int16_t(p);
        if (colour) black += p - runStart;
        runStart = p;
        colour = c;
      }
    }
    out[n++] = int16_t(length);
    if (colour)
      black += length - runStart;
    else
      out[n++] = int16_t(length);
    if (!RecordFits(n, store)) return 0;
    rec[2] = int16_t(black);
    rec[0] = int16_t(kRunRecordHeader + n);
    prevLength = rec[0];
    pos += size_t(rec[0]);
  }
  return pos;
}

size_t BuildColumnRuns(const PageImageHeader& page, const uint8_t* pixels, RunStore* store) {
  if (!PageFitsRunForm(page, store) || !store->words) return 0;
  constexpr int kGroup = 16;
  const int length = page.height;
  const uint16_t flip = page.blackIsZero ? 0xFFFF : 0x0000;
  // Scratch for the boundaries of the 16 columns of a group: a column changes colour at most
  // once a row, and closes with two more boundaries.
  const size_t perColumn = size_t(length) + 2;
  std::vector<int16_t> scratch;
  try {
    scratch.resize(perColumn * kGroup);
  } catch (const std::bad_alloc&) {
    Fail(store, kStrRleNoMemory);
    return 0;
  }
  size_t pos = 2 * (size_t(page.width) / 16 + 4);
  int prevLength = 0;
  const int groups = page.bytesPerRow / 2;
  for (int g = 0; g < groups; ++g) {
    if (!EnsureRoom(store, pos, kColumnReserveWords, kColumnGrowBytes)) return 0;
    PutIndex(store->words, size_t(g), pos);
    int n[kGroup] = {}, start[kGroup] = {}, black[kGroup] = {};
    uint16_t colour = 0;  // bit 15 - j: the current colour of column j
    for (int r = 0; r < length; ++r) {
      const uint8_t* p = PageRow(page, pixels, r) + 2 * g;
      const uint16_t word = uint16_t(((p[0] << 8) | p[1]) ^ flip);
      uint16_t diff = word ^ colour;
      while (diff) {
        const int bit = 31 - __builtin_clz(diff);
        const int j = 15 - bit;
        scratch[perColumn * j + n[j]++] = int16_t(r);
        if (colour & (1u << bit)) black[j] += r - start[j];
        start[j] = r;
        diff &= uint16_t(~(1u << bit));
      }
      colour = word;
    }
    size_t groupWords = 0;
    for (int j = 0; j < kGroup; ++j) {
      int16_t* out = &scratch[perColumn * j];
      out[n[j]++] = int16_t(length);
      if (colour & (0x8000u >> j))
        black[j] += length - start[j];
      else
        out[n[j]++] = int16_t(length);
      if (!RecordFits(n[j], store)) return 0;
      groupWords += size_t(kRunRecordHeader + n[j]);
    }
    if (!EnsureRoom(store, pos, groupWords, kColumnGrowBytes)) return 0;
    for (int j = 0; j < kGroup; ++j) {
      int16_t* rec = store->words + pos;
      rec[0] = int16_t(kRunRecordHeader + n[j]);
      rec[1] = int16_t(prevLength);
      rec[2] = int16_t(black[j]);
      std::fill(rec + 3, rec + kRunRecordHeader, 0);
      std::copy_n(&scratch[perColumn * j], n[j], rec + kRunRecordHeader);
      prevLength = rec[0];
      pos += size_t(rec[0]);
    }
  }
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
    if (store->failureText) page.m_Messages.Add(store->failureText, kStrErrorCaption, kMbOk | kMbIconStop, store->failureNumber);
    store->failureText = 0;
    store->failureNumber = 0;
  }
}

int16_t* GetRowRecord(const CRecogPage& page, int y) {
  int16_t* store = page.m_RowRuns.words;
  if (!store || y < 0 || y >= page.Height()) return nullptr;
  int16_t* rec = store + GetIndex(store, size_t(y >> 4));
  for (int k = y & 15; k > 0; --k) rec += rec[0];
  return rec;
}

int16_t* GetColumnRecord(const CRecogPage& page, int x) {
  int16_t* store = page.m_ColumnRuns.words;
  if (!store || x < 0 || x >= page.Width()) return nullptr;
  int16_t* rec = store + GetIndex(store, size_t(x >> 4));
  for (int k = x & 15; k > 0; --k) rec += rec[0];
  return rec;
}

int16_t CountBlackInSpan(int a, int b, const int16_t* rec) {
  if (b <= a) return 0;
  const int16_t* bounds = RecBounds(rec);
  const int pairs = RecBoundCount(rec) / 2;
  int count = 0;
  for (int i = FirstPairEndingAfter(bounds, pairs, a); i < pairs; ++i) {
    const int s = bounds[2 * i], e = bounds[2 * i + 1];
    if (s >= b) break;
    count += std::min(e, b) - std::max(s, a);
  }
  return int16_t(count);
}

int16_t FindRunInRecord(int16_t* pPos, int16_t* pEnd, const int16_t* rec, int limit) {
  const int p = *pPos;
  const int16_t* bounds = RecBounds(rec);
  const int pairs = RecBoundCount(rec) / 2;
  auto clip = [limit](int v) { return int16_t(std::min(v, limit)); };
  const int i = FirstPairEndingAfter(bounds, pairs, p);
  if (i == pairs) {
    *pPos = *pEnd = clip(bounds[2 * pairs - 1]);
    return 0;
  }
  if (p < bounds[2 * i]) {
    *pPos = i == 0 ? 0 : clip(bounds[2 * i - 1]);
    *pEnd = clip(bounds[2 * i]);
    return 1;
  }
  *pPos = clip(bounds[2 * i]);
  *pEnd = clip(bounds[2 * i + 1]);
  return 0;
}

int16_t GetRowRun(const CRecogPage& page, int16_t* pX, int16_t* pEnd, int y) {
  const int16_t* rec = GetRowRecord(page, y);
  if (!rec || *pX < 0) {
    *pX = *pEnd = 0;
    return 1;
  }
  if (*pX >= page.Width()) {
    *pX = *pEnd = int16_t(page.Width());
    return 1;
  }
  return FindRunInRecord(pX, pEnd, rec, page.Width());
}

int16_t GetColumnRun(const CRecogPage& page, int x, int16_t* pY, int16_t* pEnd) {
  const int16_t* rec = GetColumnRecord(page, x);
  if (!rec || *pY < 0) {
    *pY = *pEnd = 0;
    return 1;
  }
  if (*pY >= page.Height()) {
    *pY = *pEnd = int16_t(page.Height());
    return 1;
  }
  return FindRunInRecord(pY, pEnd, rec, page.Height());
}

namespace {

// A profile along one direction: `first` .. `last` lines from `rec` on, counting black in
// [from, to) of each.
int16_t Profile(int16_t* rec, int lines, int from, int to, int16_t* pMin, int16_t* pMax, int16_t* pMean,
                int16_t* profile) {
  int lo = to - from, hi = 0;
  long sum = 0;
  for (int k = 0; k < lines; ++k, rec = NextRecord(rec)) {
    const int count = CountBlackInSpan(from, to, rec);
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
