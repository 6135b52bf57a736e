// The page set-up and the recognition of one page.

#include "recognition/geometry/page_setup.h"

#include <cstring>
#include <new>
#include <string>

#include "platform/core/memory.h"
#include "platform/core/progress.h"
#include "platform/core/resources.h"
#include "platform/core/ui.h"
#include "platform/gfx/dib.h"
#include "recognition/driver/sign_recognizer.h"
#include "recognition/geometry/loc_exc.h"
#include "recognition/geometry/page_buffers.h"
#include "recognition/geometry/page_stages.h"
#include "recognition/geometry/recog_messages.h"
#include "recognition/geometry/run_store.h"
#include "recognition/geometry/staff_detect.h"
#include "store/measure_numbers.h"
#include "store/score_blocks.h"
#include "store/score_tables.h"
#include "store/store_blocks.h"
#include "store/store_globals.h"
#include "store/store_rows.h"
#include "store/store_structure.h"

namespace vuvoze {

namespace {

// Resolution of a page that states none.
constexpr int kDefaultPageDpi = 300;
// Progress of a page (0 to 1000): before and after its set-up.
constexpr int kProgressBeforeSetUp = 10;
constexpr int kProgressAfterSetUp = 80;
// Language value meaning "no text recognition".
constexpr int kNoTextLanguage = -1;
// The page format recognition writes: in force, paper code, orientation, unit (inch),
// resolution, a further setting, the page size in pixels and four placement values.
constexpr int16_t kPageFormatDefined = 1;
constexpr int16_t kPageFormatPaper = 4;
constexpr int16_t kPageFormatOrientation = 0;
constexpr int16_t kPageFormatUnitInch = 3;
constexpr int16_t kPageFormatSetting = 4;
constexpr int16_t kPageFormatPlacement = 100;
// Space-barlines within this many units of a barline's left edge go with it.
constexpr int kSpaceBarlineUnits = 2;
// Pixel rows follow the info header and two palette entries.
constexpr size_t kBilevelPaletteBytes = 8;

// Allocates and locks one table block, with the set-up's messages for each failure.
void* HoldTable(PageBlock* block, size_t bytes, uint32_t lockText, unsigned lockStyle) {
  if (!block->handle) {
    block->handle = MemAlloc(kMemMovableZero, bytes);
    if (!block->handle) {
      ShowRecogMessage(kStrMemory, 0, kMbOk | kMbIconStop);
      return nullptr;
    }
  }
  if (!block->p) block->p = MemLock(block->handle);
  if (!block->p) {
    MemFree(block->handle);
    block->handle = 0;
    if (lockText == kStrMemory)
      ShowRecogMessage(kStrMemory, 0, kMbOk | kMbIconStop);
    else
      ShowRecogMessage(lockText, kStrMessageCaptionRecog, lockStyle);
    return nullptr;
  }
  std::memset(block->p, 0, bytes);
  return block->p;
}

bool AllocStore(RunStore* store, size_t bytes) {
  ReleaseRunStore(store);
  store->handle = MemAlloc(kMemMovableZero, bytes);
  if (!store->handle) {
    ShowRecogMessage(kStrRleNoMemory, kStrMessageCaptionRecog, kMbOk | kMbIconStop);
    return false;
  }
  store->words = static_cast<int16_t*>(MemLock(store->handle));
  if (!store->words) {
    MemFree(store->handle);
    store->handle = 0;
    ShowRecogMessage(kStrRleNoLock, kStrMessageCaptionRecog, kMbYesNo);
    return false;
  }
  store->capacity = bytes;
  return true;
}

// Hands every barline and the space-barlines near it to the page-recognition object.
void AddBarlineCandidates(const StavesTable& staves) {
  const int near = kSpaceBarlineUnits * g_nRecogUnit;
  for (int i = 0; i < staves.staffCount && i < kMaxPageStaves; ++i) {
    const BarlineBlock& bars = g_pBarlineTable->staff[i];
    const BarlineBlock& spaces = g_pSpaceBarlineTable->staff[i];
    const int n = std::min<int>(bars.count(), kBarlinesPerStaff), m = std::min<int>(spaces.count(), kBarlinesPerStaff);
    for (int k = 1; k < n; ++k) {
      const BarlineRecord& b = bars.rec[k];
      PageRecognizer().AddBarlineCandidate(i, Rect16(b.left, b.top, b.right, b.bottom), kBarlineCandidate);
      for (int j = 1; j < m; ++j) {
        const BarlineRecord& s = spaces.rec[j];
        if (s.left - b.left > near) break;
        if (std::abs(s.left - b.left) <= near)
          PageRecognizer().AddBarlineCandidate(i, Rect16(s.left, s.top, s.right, s.bottom), kSpaceBarlineCandidate);
      }
    }
  }
}

// What an exception leaving the page must put back.
struct PageState {
  CScoreStore* store = nullptr;
  ScoreHeader* header = nullptr;
  int32_t undoEnabled = 0, undoRecording = 0;
  bool midiSync = true;
  int partIndex = -1;  // row 0's part and page once the page is appended
  int pageIndex = -1;
  bool textStarted = false;
  // The stave templates before the page's layout was written (the only score-wide table the
  // writing changes), while a layout may stand on the page.
  bool layoutWritten = false;
  StaveTemplateTable templates{};
};

// Row 0 back on the new page, where the caller's removal of a failed page looks.
void BackToNewPage(PageState* st) {
  ScoreHeader* header = st->header;
  if (GetPartIndex(header, 0) != st->partIndex || GetPageIndex(header, 0) != st->pageIndex) {
    LeaveToHeader(header, 0);
    GoToPart(header, 0, st->partIndex);
    GoToPage(header, 0, st->pageIndex);
  }
  LeaveSystem(header, 0);
}

// A page that fails after its layout was written: its systems go and the templates come back,
// so that the score is as it was but for the empty page the caller removes.
void UndoPageLayout(PageState* st) {
  if (!st->layoutWritten) return;
  st->layoutWritten = false;
  BackToNewPage(st);
  while (GetSystemCount(st->header, 0) > 0) {
    if (!GoToSystem(st->header, 0, 0) || !RemoveSystem(st->store, st->header)) break;
    LeaveSystem(st->header, 0);
  }
  LeaveSystem(st->header, 0);
  if (StaveTemplateTable* t = GetStaveTemplates(st->header)) *t = st->templates;
}

int RecognizePageSteps(RecognitionJob* job, PageState* st) {
  CScoreStore* store = st->store;
  ScoreHeader* header = st->header;
  const uint8_t* dib = job->pDibHeader;
  if (!dib) return kPageNotRecognized;
  const BitmapInfoHeader bih = ReadBitmapInfoHeader(dib);
  const int language = job->recognizeText ? job->textLanguage : kNoTextLanguage;

  ReleaseRunStore(&g_RowRuns);
  ReleaseRunStore(&g_ColumnRuns);

  // Positions, sizes and the resolution are 16-bit values from here on: a page past that
  // range is refused before anything is built.
  const int dpi = RecognitionDpi(bih.biXPelsPerMeter);
  const int64_t rowBits = int64_t(BilevelBytesPerRow(std::min<int32_t>(bih.biWidth, kRunMaxLine + 1))) * 8;
  if (bih.biWidth < 1 || bih.biHeight < 1 || bih.biHeight > kRunMaxLine || rowBits > kRunMaxLine || dpi > kRunMaxLine) {
    ShowRecogMessage(kStrPageTooLarge, kStrErrorCaption, kMbOk | kMbIconStop, kRunMaxLine);
    return kPageNotRecognized;
  }
  SetRecognitionUnits(dpi);

  if (language != kNoTextLanguage) {
    st->textStarted = RecognitionNeighbours().StartTextRecognition(dib, language, 0) != 0;
    if (st->textStarted) RecognitionNeighbours().CollectTextAreas();
  }
  // The text recognition started for a page that cannot be appended ends with it.
  auto notAppended = [st] {
    if (st->textStarted) RecognitionNeighbours().EndTextRecognition();
    st->textStarted = false;
    return kPageNotRecognized;
  };
  if (!InsertPage(store, header, 0x7FFF)) return notAppended();
  st->partIndex = GetPartIndex(header, 0);
  st->pageIndex = GetPageIndex(header, 0);

  SetPageGeometry(bih.biWidth, bih.biHeight, bih.biXPelsPerMeter);
  const PageImageHeader& page = *g_pPageImageHeader;

  PageFormat* pf = GetLevelPageFormat(header, 0);
  if (!pf) return notAppended();
  *pf = PageFormat{kPageFormatDefined,   kPageFormatPaper,     kPageFormatOrientation, kPageFormatUnitInch,
                   int16_t(dpi),         kPageFormatSetting,   int16_t(page.width),    int16_t(page.height),
                   kPageFormatPlacement, kPageFormatPlacement, kPageFormatPlacement,   kPageFormatPlacement};
  if (char* name = GetPageImageName(header, 0)) {
    std::strncpy(name, job->imagePath, 255);
    name[255] = '\0';
  }
  SetPageImageNumber(header, 0, int16_t(job->imageNumber & 0xFFFF));

  OffsetProgressPos(kProgressBeforeSetUp);
  const int16_t setUp = PageSetUp(dib + bih.biSize + kBilevelPaletteBytes, header);
  int result = kPageNotRecognized;
  if (OffsetProgressPos(kProgressAfterSetUp) && setUp) {
    StavesTable& staves = *g_pStavesTable;
    if (staves.drift != 0 && job->deskewRetryAllowed) {
      job->deskewValue = staves.drift;
    } else {
      if (const StaveTemplateTable* t = GetStaveTemplates(header)) st->templates = *t;
      st->layoutWritten = true;
      if (PageStages().WriteSystemsAndStaves(store, header, &staves) &&
          PageStages().AssembleRowBarlines(header, &staves, g_pBarlineTable, job->rowAssemblyFlag)) {
        AddBarlineCandidates(staves);
        result = SignRecognizer().RecognizeSigns(job->options, header, &staves, g_pBarlineTable, job)
                     ? kPageRecognized
                     : kPageNotRecognized;
        st->layoutWritten = false;  // the page stays as it was recognised
        RenumberMeasures(header, GetPartIndex(header, 0));
      } else {
        UndoPageLayout(st);
      }
    }
  }
  RecognitionNeighbours().EndTextRecognition();
  st->textStarted = false;
  ReleasePageBuffers();
  return result;
}

}  // namespace

int RecognitionDpi(int32_t pelsPerMeter) {
  const int dpi = PelsPerMeterToDpi(pelsPerMeter);
  return dpi == 0 ? kDefaultPageDpi : dpi;
}

void SetRecognitionUnits(int dpi) {
  g_nRecogDpi = int16_t(dpi);
  g_nRecogUnit = int16_t(g_nRecogDpi >> 6);
  g_nRecogSixthInch = int16_t(g_nRecogDpi / 6);
}

void SetPageGeometry(int32_t width, int32_t height, int32_t xPelsPerMeter) {
  SetRecognitionUnits(RecognitionDpi(xPelsPerMeter));
  PageImageHeader& page = *g_pPageImageHeader;
  page.width = uint16_t(width);
  page.height = uint16_t(height);
  page.bytesPerRow = BilevelBytesPerRow(width);
  page.imageSize = uint32_t(page.bytesPerRow) * page.height;
  page.blackIsZero = 1;
}

int RecognizePage(CScoreStore* store, ScoreHeader* header, RecognitionJob* job) {
  PageState st;
  st.store = store;
  st.header = header;
  st.undoEnabled = store->m_bUndoEnabled;
  st.undoRecording = store->m_bUndoRecording;
  st.midiSync = RecognitionNeighbours().IsMidiSyncEnabled();
  // Why the page failed, for the message.
  std::string reason;
  try {
    return RecognizePageSteps(job, &st);
  } catch (const CLocExc_BadNum& e) {
    reason = e.Describe();
  } catch (const CLocExc& e) {
    reason = e.Describe();
  } catch (const CLocLostLocalizerAllocateError&) {
  } catch (const std::bad_alloc&) {
  }
  if (reason.empty())
    ShowRecogMessage(kStrMemory, 0, kMbOk | kMbIconStop);
  else
    Ui().MessageBox(LoadString(kStrPageStopped) + " (" + reason + ")", LoadString(kStrErrorCaption),
                    kMbOk | kMbIconStop);
  if (st.textStarted) RecognitionNeighbours().EndTextRecognition();
  ReleasePageBuffers();
  store->m_bUndoEnabled = st.undoEnabled;
  store->m_bUndoRecording = st.undoRecording;
  RecognitionNeighbours().EnableMidiSync(st.midiSync);
  if (st.pageIndex >= 0) {
    UndoPageLayout(&st);
    BackToNewPage(&st);
  }
  return kPageNotRecognized;
}

int16_t PageSetUp(const uint8_t* pixels, ScoreHeader* header) {
  const PageImageHeader& page = *g_pPageImageHeader;
  if (!AllocStore(&g_RowRuns, page.imageSize / 2) || !AllocStore(&g_ColumnRuns, page.imageSize / 2)) return 0;
  if (!BuildRowRuns(page, pixels, &g_RowRuns) || !BuildColumnRuns(page, pixels, &g_ColumnRuns)) return 0;
  g_pStavesTable = static_cast<StavesTable*>(HoldTable(&g_StavesBlock, sizeof(StavesTable), kStrMemory, 0));
  if (!g_pStavesTable) return 0;
  g_pBarlineTable = static_cast<BarlineTable*>(
      HoldTable(&g_BarlineBlock, sizeof(BarlineTable), kStrBarlinesNoLock, kMbOk | kMbIconStop));
  if (!g_pBarlineTable) return 0;
  g_pSpaceBarlineTable = static_cast<BarlineTable*>(
      HoldTable(&g_SpaceBarlineBlock, sizeof(BarlineTable), kStrSpaceBarlinesNoLock, kMbYesNo));
  if (!g_pSpaceBarlineTable) return 0;
  if (!DetectStaves()) return 0;
  return int16_t(PageStages().FindBarlines(header) ? 1 : 0);
}

void ReleasePageBuffers() {
  ReleasePageBlock(&g_StavesBlock);
  g_pStavesTable = nullptr;
  ReleasePageBlock(&g_StaffWorkBlock);
  ReleaseRunStore(&g_RowRuns);
  ReleaseRunStore(&g_ColumnRuns);
  ReleasePageBlock(&g_LongRunBlock);
  ReleasePageBlock(&g_BarlineBlock);
  g_pBarlineTable = nullptr;
  g_pCurBarlineBlock = nullptr;
  ReleasePageBlock(&g_SpaceBarlineBlock);
  g_pSpaceBarlineTable = nullptr;
  ReleasePageBlock(&g_StaffProfileBlock);
}

}  // namespace vuvoze
