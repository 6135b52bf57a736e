#include "recognition/driver/recognize_page.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <string>

#include "convert/score_midi_api.h"
#include "images/deskew.h"
#include "images/engine_image.h"
#include "platform/core/progress.h"
#include "platform/core/resources.h"
#include "platform/core/ui.h"
#include "platform/gfx/dib.h"
#include "recognition/driver/page_recognizer.h"
#include "recognition/driver/recog_options.h"
#include "recognition/driver/sign_recognizer.h"
#include "recognition/geometry/loc_exc.h"
#include "recognition/geometry/page_stages.h"
#include "recognition/geometry/recog_messages.h"
#include "recognition/geometry/run_store.h"
#include "recognition/geometry/score_barlines.h"
#include "recognition/geometry/score_systems.h"
#include "store/measure_numbers.h"
#include "store/score_blocks.h"
#include "store/score_tables.h"
#include "store/store_blocks.h"
#include "store/store_units.h"
#include "store/store_rows.h"
#include "store/store_structure.h"

namespace vuvoze {

namespace {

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
// Pixel rows follow the info header and two palette entries.
constexpr size_t kBilevelPaletteBytes = 8;
constexpr double kDegreesPerRadian = 57.29577950560105;
// The drift that stands for a turn: the run of one pixel of rise (its sign the direction),
// kept within what the staff table's drift can hold.
constexpr double kMaxDriftRun = 32767.0;

const uint8_t* PagePixels(const uint8_t* dib) { return dib + ReadBitmapInfoHeader(dib).biSize + kBilevelPaletteBytes; }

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

// The drift word that stands for a turn of `degrees` (never 0 for a turn).
int32_t DriftOfTurn(double degrees) {
  const double run = 1.0 / std::tan(degrees / kDegreesPerRadian);
  const double clamped = std::clamp(run, -kMaxDriftRun, kMaxDriftRun);
  const auto drift = int32_t(std::lround(clamped));
  return drift != 0 ? drift : (degrees > 0 ? 1 : -1);
}

// After the set-up: whether the page is to be turned and tried again, or fails for want of a
// staff. True when the page goes on to be written.
bool CheckStavesAndSkew(CPageRecognizer& recognizer, RecognitionJob* job, bool setUp) {
  const CRecogPage& page = recognizer.m_Page;
  const int staves = page.m_pStavesTable ? page.m_pStavesTable->staffCount : 0;
  if (staves > 0) {
    if (!setUp) {
      job->failure = kPageFailureOther;
      return false;
    }
    const int32_t drift = page.m_pStavesTable->drift;
    if (drift != 0 && job->deskewRetryAllowed) {
      job->deskewValue = drift;
      job->deskewAngle = std::atan(1.0 / drift) * kDegreesPerRadian;
      return false;
    }
    return true;
  }
  if (!page.m_pStavesTable) {  // the set-up could not hold its tables (it said so)
    job->failure = kPageFailureOther;
    return false;
  }
  if (!PageHasInk(*job)) {
    job->failure = kPageFailureBlank;
    return false;
  }
  // Staff lines only 2 or 3 pixels thick break into short pieces when the page is turned by a
  // degree or more: no long run, no staff. The page's own skew says how to turn it.
  if (job->deskewRetryAllowed) {
    const double skew = MeasurePageSkew(*job);
    if (std::abs(skew) >= kMinDeskewDegrees) {
      job->deskewAngle = skew;
      job->deskewValue = DriftOfTurn(skew);
      return false;
    }
  }
  job->failure = kPageFailureNoStaff;
  return false;
}

int RecognizePageSteps(CPageRecognizer& recognizer, RecognitionJob* job, PageState* st) {
  CScoreStore* store = st->store;
  ScoreHeader* header = st->header;
  const uint8_t* dib = job->pDibHeader;
  if (!dib) return kPageNotRecognized;
  const BitmapInfoHeader bih = ReadBitmapInfoHeader(dib);
  const int language = job->recognizeText ? job->textLanguage : kNoTextLanguage;

  // Positions, sizes and the resolution are 16-bit values from here on: a page past that
  // range is refused before anything is built.
  if (!PageFitsRunForm(bih)) {
    job->failure = kPageFailureOther;
    ShowRecogMessage(kStrPageTooLarge, kStrErrorCaption, kMbOk | kMbIconStop, kRunMaxLine);
    return kPageNotRecognized;
  }

  if (language != kNoTextLanguage) {
    st->textStarted = RecognitionNeighbours().StartTextRecognition(dib, language, 0) != 0;
    if (st->textStarted) RecognitionNeighbours().CollectTextAreas();
  }
  // The text recognition started for a page that cannot be appended ends with it.
  auto notAppended = [st, job] {
    if (st->textStarted) RecognitionNeighbours().EndTextRecognition();
    st->textStarted = false;
    job->failure = kPageFailureOther;
    return kPageNotRecognized;
  };
  if (!InsertPage(store, header, 0x7FFF)) return notAppended();
  st->partIndex = GetPartIndex(header, 0);
  st->pageIndex = GetPageIndex(header, 0);

  CRecogPage& page = recognizer.m_Page;
  page.SetGeometry(bih.biWidth, bih.biHeight, bih.biXPelsPerMeter);
  PageFormat* pf = GetLevelPageFormat(header, 0);
  if (!pf) return notAppended();
  *pf = PageFormat{kPageFormatDefined,   kPageFormatPaper,     kPageFormatOrientation, kPageFormatUnitInch,
                   page.m_nRecogDpi,     kPageFormatSetting,   int16_t(page.Width()),  int16_t(page.Height()),
                   kPageFormatPlacement, kPageFormatPlacement, kPageFormatPlacement,   kPageFormatPlacement};
  if (char* name = GetPageImageName(header, 0)) {
    std::strncpy(name, job->imagePath, 255);
    name[255] = '\0';
  }
  SetPageImageNumber(header, 0, int16_t(job->imageNumber & 0xFFFF));

  OffsetProgressPos(kProgressBeforeSetUp);
  const int setUp = AnalysePage(recognizer, *job, st->pageIndex + 1);
  int result = kPageNotRecognized;
  if (!OffsetProgressPos(kProgressAfterSetUp)) {
    job->failure = kPageFailureOther;
  } else if (CheckStavesAndSkew(recognizer, job, setUp != 0)) {
    // The score measures its barline merges and record positions in the page's units.
    SetStoreUnits(store, {page.m_nRecogDpi, page.m_nRecogUnit, page.m_nRecogSixthInch});
    if (const StaveTemplateTable* t = GetStaveTemplates(header)) st->templates = *t;
    st->layoutWritten = true;
    if (WriteSystemsAndStaves(store, header, page) && AssembleSystemBarlines(header, page, job->rowAssemblyFlag)) {
      AddBarlineCandidates(recognizer);
      result = SignRecognizer().RecognizeSigns(recognizer, header, job) ? kPageRecognized : kPageNotRecognized;
      if (result) {
        st->layoutWritten = false;  // the page stays as it was recognised
      } else {
        // Out of memory or cancelled: the page fails whole, as when its set-up fails.
        job->failure = kPageFailureOther;
        UndoPageLayout(st);
      }
      RenumberMeasures(header, GetPartIndex(header, 0));
    } else {
      job->failure = kPageFailureOther;
      UndoPageLayout(st);
    }
  }
  RecognitionNeighbours().EndTextRecognition();
  st->textStarted = false;
  recognizer.Clear();
  return result;
}

}  // namespace

bool PageFitsRunForm(const BitmapInfoHeader& bih) {
  const int dpi = CRecogPage::RecognitionDpi(bih.biXPelsPerMeter);
  const int64_t rowBits = int64_t(BilevelBytesPerRow(std::min<int32_t>(bih.biWidth, kRunMaxLine + 1))) * 8;
  return bih.biWidth >= 1 && bih.biHeight >= 1 && bih.biHeight <= kRunMaxLine && rowBits <= kRunMaxLine &&
         dpi <= kRunMaxLine;
}

int AnalysePage(CPageRecognizer& recognizer, const RecognitionJob& job, int pageNumber) {
  if (!job.pDibHeader) return 0;
  const BitmapInfoHeader bih = ReadBitmapInfoHeader(job.pDibHeader);
  if (!PageFitsRunForm(bih)) return 0;
  CRecogPage& page = recognizer.m_Page;
  page.ReleaseBuffers();
  page.SetGeometry(bih.biWidth, bih.biHeight, bih.biXPelsPerMeter);
  page.m_bBowings = (job.options & kRecogBowings) != 0;
  page.m_bHymnalFonts = (job.options & kRecogHymnalFonts) != 0;
  return PageSetUp(page, PagePixels(job.pDibHeader), pageNumber);
}

bool PageHasInk(const RecognitionJob& job) {
  if (!job.pDibHeader) return false;
  const BitmapInfoHeader bih = ReadBitmapInfoHeader(job.pDibHeader);
  if (!PageFitsRunForm(bih)) return false;
  const int width = bih.biWidth, stride = int(BilevelBytesPerRow(width));
  const uint8_t* pixels = PagePixels(job.pDibHeader);
  const int whole = width / 8, rest = width % 8;
  const auto restMask = uint8_t(0xFF00 >> rest);
  for (int y = 0; y < bih.biHeight; ++y) {
    const uint8_t* row = pixels + size_t(y) * stride;  // a 0 bit is black
    for (int i = 0; i < whole; ++i)
      if (row[i] != 0xFF) return true;
    if (rest && (row[whole] & restMask) != restMask) return true;
  }
  return false;
}

double MeasurePageSkew(const RecognitionJob& job) {
  if (!job.pDibHeader) return 0.0;
  const BitmapInfoHeader bih = ReadBitmapInfoHeader(job.pDibHeader);
  if (!PageFitsRunForm(bih)) return 0.0;
  const size_t bytes = size_t(BilevelBytesPerRow(bih.biWidth)) * size_t(bih.biHeight);
  const uint8_t* palette = job.pDibHeader + bih.biSize;
  ImagePtr image = ImageFromBitmapBits(bih, std::span<const uint8_t>(palette, kBilevelPaletteBytes),
                                       std::span<const uint8_t>(palette + kBilevelPaletteBytes, bytes));
  if (!image) return 0.0;
  const double skew = Deskew(image.get());
  return skew <= -1000.0 ? 0.0 : skew;
}

int RecognizePage(CScoreStore* store, ScoreHeader* header, RecognitionJob* job) {
  PageState st;
  st.store = store;
  st.header = header;
  st.undoEnabled = store->m_bUndoEnabled;
  st.undoRecording = store->m_bUndoRecording;
  st.midiSync = ScoreMidi().IsMidiSyncEnabled();
  job->failure = kPageFailureNone;
  job->deskewAngle = 0.0;
  // Why the page failed, for the message.
  std::string reason;
  auto recognizer = std::make_unique<CPageRecognizer>();
  try {
    return RecognizePageSteps(*recognizer, job, &st);
  } catch (const CLocExc_BadNum& e) {
    reason = e.Describe();
  } catch (const CLocExc& e) {
    reason = e.Describe();
  } catch (const CLocLostLocalizerAllocateError&) {
  } catch (const std::bad_alloc&) {
  }
  job->failure = kPageFailureOther;
  if (reason.empty())
    ShowRecogMessage(kStrMemory, 0, kMbOk | kMbIconStop);
  else
    Ui().MessageBox(LoadString(kStrPageStopped) + " (" + reason + ")", LoadString(kStrErrorCaption),
                    kMbOk | kMbIconStop);
  if (st.textStarted) RecognitionNeighbours().EndTextRecognition();
  recognizer->Clear();
  store->m_bUndoEnabled = st.undoEnabled;
  store->m_bUndoRecording = st.undoRecording;
  ScoreMidi().EnableMidiSync(st.midiSync);
  if (st.pageIndex >= 0) {
    UndoPageLayout(&st);
    BackToNewPage(&st);
  }
  return kPageNotRecognized;
}

}  // namespace vuvoze
