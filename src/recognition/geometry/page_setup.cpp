// The page set-up: run stores, tables, staves and barlines of one page.

#include "recognition/geometry/page_setup.h"

#include <cstring>

#include "platform/core/memory.h"
#include "platform/core/ui.h"
#include "recognition/geometry/barline_context.h"
#include "recognition/geometry/barline_pass.h"
#include "recognition/geometry/recog_messages.h"
#include "recognition/geometry/recog_page.h"
#include "recognition/geometry/run_store.h"
#include "recognition/geometry/staff_detect.h"

namespace vuvoze {

namespace {

// Allocates and locks one table block, with the set-up's messages for each failure.
void* HoldTable(CRecogPage& page, PageBlock* block, size_t bytes, uint32_t lockText, unsigned lockStyle) {
  // A block already held is reused without comparing its size, and the clearing below runs over
  // bytes, so a given block must be asked for with the same size each time.
  if (!block->handle) {
    block->handle = MemAlloc(kMemMovableZero, bytes);
    if (!block->handle) {
      page.m_Messages.Add(kStrMemory, 0, kMbOk | kMbIconStop);
      return nullptr;
    }
  }
  if (!block->p) block->p = MemLock(block->handle);
  if (!block->p) {
    MemFree(block->handle);
    block->handle = 0;
    // With kStrMemory the message has no caption and lockStyle is not read, which is why the staff
    // table passes 0 for it.
    if (lockText == kStrMemory)
      page.m_Messages.Add(kStrMemory, 0, kMbOk | kMbIconStop);
    else
      page.m_Messages.Add(lockText, kStrMessageCaptionRecog, lockStyle);
    return nullptr;
  }
  // A fresh block is zero already; a reused one still carries the records of the page before.
  std::memset(block->p, 0, bytes);
  return block->p;
}

// Frees the old store before allocating the new one, so the two never take memory together. The
// flag tells a failed lock from a failed allocation, which have different messages.
bool AllocStore(CRecogPage& page, RunStore* store, size_t bytes) {
  ReleaseRunStore(store);
  bool lockFailed = false;
  if (AllocRunStore(store, bytes, &lockFailed)) return true;
  if (lockFailed)
    page.m_Messages.Add(kStrRleNoLock, kStrMessageCaptionRecog, kMbYesNo);
  else
    page.m_Messages.Add(kStrRleNoMemory, kStrMessageCaptionRecog, kMbOk | kMbIconStop);
  return false;
}

}  // namespace

int16_t PageSetUpStaves(CRecogPage& page, const uint8_t* pixels) {
  const PageImageHeader& header = page.m_PageImageHeader;
  if (!AllocStore(page, &page.m_RowRuns, header.imageSize / 2) ||
      !AllocStore(page, &page.m_ColumnRuns, header.imageSize / 2))
    return 0;
  // The run stores come before the tables, so a page rejected here never allocates them.
  if (!RebuildRunStores(page, pixels)) return 0;
  page.m_pStavesTable =
      static_cast<StavesTable*>(HoldTable(page, &page.m_StavesBlock, sizeof(StavesTable), kStrMemory, 0));
  if (!page.m_pStavesTable) return 0;
  page.m_pBarlineTable = static_cast<BarlineTable*>(
      HoldTable(page, &page.m_BarlineBlock, sizeof(BarlineTable), kStrBarlinesNoLock, kMbOk | kMbIconStop));
  if (!page.m_pBarlineTable) return 0;
  page.m_pSpaceBarlineTable = static_cast<BarlineTable*>(
      HoldTable(page, &page.m_SpaceBarlineBlock, sizeof(BarlineTable), kStrSpaceBarlinesNoLock, kMbYesNo));
  if (!page.m_pSpaceBarlineTable) return 0;
  return int16_t(DetectStaves(page) ? 1 : 0);
}

int16_t PageSetUp(CRecogPage& page, const uint8_t* pixels, int pageNumber) {
  if (!PageSetUpStaves(page, pixels)) return 0;
  // Barline detection starts only once the staves are found and both barline tables are held.
  BarlineContext c(page, nullptr);
  c.page = pageNumber;
  return int16_t(GetBarlines(c) ? 1 : 0);
}

bool DecodeJobPage(RecognitionJob& job, std::string* why) {
  if (!job.decode) return true;
  // The function is moved to a local and the member cleared before the call, because a moved-from
  // std::function has no defined content. The decode thus runs at most once and may refill the job
  // while it runs.
  const auto decode = std::move(job.decode);
  job.decode = nullptr;
  return decode(job, why);
}

}  // namespace vuvoze
