#include "recognition/driver/recognize_page.h"

#include <cmath>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "images/deskew.h"
#include "images/engine_image.h"
#include "images/rotate.h"
#include "platform/core/progress.h"
#include "platform/core/resources.h"
#include "platform/core/ui.h"
#include "platform/gfx/dib.h"
#include "recognition/driver/file_page_list.h"
#include "recognition/driver/page_recognizer.h"
#include "recognition/driver/recog_options.h"
#include "recognition/driver/recognition_steps.h"
#include "recognition/geometry/loc_exc.h"
#include "recognition/geometry/print_weight.h"
#include "recognition/geometry/recog_messages.h"
#include "recognition/geometry/run_store.h"
#include "recognition/geometry/score_barlines.h"
#include "recognition/geometry/score_systems.h"
#include "scoremidi/score_midi_api.h"
#include "store/measure_numbers.h"
#include "store/score_blocks.h"
#include "store/score_tables.h"
#include "store/store_blocks.h"
#include "store/store_context.h"
#include "store/store_rows.h"
#include "store/store_structure.h"
#include "store/store_units.h"

namespace vuvoze {

namespace {

// Progress of a page (0 to 1000): before and after its set-up.
constexpr int kProgressBeforeSetUp = 10;
constexpr int kProgressAfterSetUp = 80;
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

// Row 0 back on the new page, where the caller's removal of a failed page looks.
void BackToNewPage(PageWriteTarget* t) {
  ScoreHeader* header = t->header;
  if (GetPartIndex(header, 0) != t->partIndex || GetPageIndex(header, 0) != t->pageIndex) {
    LeaveToHeader(header, 0);
    GoToPart(header, 0, t->partIndex);
    GoToPage(header, 0, t->pageIndex);
  }
  LeaveSystem(header, 0);
}

// A page that fails after its layout was written: its systems go and the templates come back,
// so that the score is as it was but for the empty page the caller removes.
void UndoPageLayout(PageWriteTarget* t) {
  if (!t->layoutWritten) return;
  t->layoutWritten = false;
  BackToNewPage(t);
  while (GetSystemCount(t->header, 0) > 0) {
    if (!GoToSystem(t->header, 0, 0) || !RemoveSystem(t->store, t->header)) break;
    LeaveSystem(t->header, 0);
  }
  LeaveSystem(t->header, 0);
  if (StaveTemplateTable* templates = GetStaveTemplates(t->header)) *templates = t->templates;
}

// The drift word that stands for a turn of `degrees` (never 0 for a turn).
int32_t DriftOfTurn(double degrees) {
  const double run = 1.0 / std::tan(degrees / kDegreesPerRadian);
  const double clamped = std::clamp(run, -kMaxDriftRun, kMaxDriftRun);
  const auto drift = int32_t(std::lround(clamped));
  return drift != 0 ? drift : (degrees > 0 ? 1 : -1);
}

// What a recognition exception that no step handled says of itself ("" for exhausted memory).
std::string ReasonOf(std::exception_ptr e) {
  try {
    std::rethrow_exception(e);
  } catch (const CLocExc_BadNum& x) {
    return x.Describe();
  } catch (const CLocExc& x) {
    return x.Describe();
  } catch (const CLocLostLocalizerAllocateError&) {
  } catch (const std::bad_alloc&) {
  }
  return {};
}

// Runs one phase, turning the exceptions no step handles into a failed page with its message.
bool RunPhase(CPageRecognizer& page, StepPhase phase) {
  std::exception_ptr thrown;
  try {
    return RunRecognitionSteps(page, phase);
  } catch (const CLocExc_BadNum&) {
    thrown = std::current_exception();
  } catch (const CLocExc&) {
    thrown = std::current_exception();
  } catch (const CLocLostLocalizerAllocateError&) {
    thrown = std::current_exception();
  } catch (const std::bad_alloc&) {
    thrown = std::current_exception();
  }
  page.Job().failure = kPageFailureOther;
  const std::string reason = ReasonOf(thrown);
  if (reason.empty())
    page.m_Page.m_Messages.Add(kStrMemory, 0, kMbOk | kMbIconStop);
  else
    page.m_Page.m_Messages.AddText(LoadString(kStrPageStopped) + " (" + reason + ")", LoadString(kStrErrorCaption),
                                   kMbOk | kMbIconStop);
  return false;
}

// Turns the job's page by its deskew angle, from the picture it was made from; false when it
// has none or the turn fails (the job keeps its page then).
bool TurnJobPage(RecognitionJob& job) {
  if (!job.source) return false;
  ImagePtr turned = NewImage();
  if (Rotate(turned.get(), job.source.get(), job.deskewAngle, 1) != kImgOk) return false;
  auto dib = std::make_shared<const std::vector<uint8_t>>(MakeRecognitionDib(*turned));
  if (dib->empty()) return false;
  job.dib = dib;
  job.pDibHeader = dib->data();
  return true;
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
  page.m_bHeavyBeams = job.heavyBeams;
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

ImagePtr JobPageImage(const RecognitionJob& job) {
  if (!job.pDibHeader) return nullptr;
  const BitmapInfoHeader bih = ReadBitmapInfoHeader(job.pDibHeader);
  if (!PageFitsRunForm(bih)) return nullptr;
  const size_t bytes = size_t(BilevelBytesPerRow(bih.biWidth)) * size_t(bih.biHeight);
  const uint8_t* palette = job.pDibHeader + bih.biSize;
  return ImageFromBitmapBits(bih, std::span<const uint8_t>(palette, kBilevelPaletteBytes),
                             std::span<const uint8_t>(palette + kBilevelPaletteBytes, bytes));
}

double MeasurePageSkew(const RecognitionJob& job) {
  ImagePtr image = JobPageImage(job);
  if (!image) return 0.0;
  const double skew = Deskew(image.get());
  return skew <= -1000.0 ? 0.0 : skew;
}

// ---- the page steps ------------------------------------------------------------------------

bool StepCheckSize(CPageRecognizer& page) {
  RecognitionJob& job = page.Job();
  // Positions, sizes and the resolution are 16-bit values from here on: a page past that
  // range is refused before anything is built.
  if (!job.pDibHeader || !PageFitsRunForm(ReadBitmapInfoHeader(job.pDibHeader))) {
    job.failure = kPageFailureOther;
    if (job.pDibHeader) page.m_Page.m_Messages.Add(kStrPageTooLarge, kStrErrorCaption, kMbOk | kMbIconStop, kRunMaxLine);
    return false;
  }
  return true;
}

bool StepPrintWeight(CPageRecognizer& page) {
  RecognitionJob& job = page.Job();
  if (IsLightPrint(MeasurePrintWeight(job.pDibHeader))) page.ThickenJobPage(job);
  return true;
}

bool StepSetUp(CPageRecognizer& page) {
  RecognitionJob& job = page.Job();
  CTaskProgress& progress = page.m_Page.m_Progress;
  progress.OffsetPos(kProgressBeforeSetUp);
  const int setUp = AnalysePage(page, job, job.imageNumber);
  // Staves without barlines: the set-up failed on its way (its message said why).
  const StavesTable* staves = page.m_Page.m_pStavesTable;
  if (!setUp && staves && staves->staffCount > 0) {
    job.failure = kPageFailureOther;
    return false;
  }
  if (!progress.OffsetPos(kProgressAfterSetUp)) {
    job.failure = kPageFailureOther;
    return false;
  }
  return true;
}

bool StepCheckStaves(CPageRecognizer& page) {
  RecognitionJob& job = page.Job();
  const CRecogPage& geometry = page.m_Page;
  const int staves = geometry.m_pStavesTable ? geometry.m_pStavesTable->staffCount : 0;
  if (staves > 0) {
    const int32_t drift = geometry.m_pStavesTable->drift;
    if (drift != 0 && job.deskewRetryAllowed) {
      job.deskewValue = drift;
      job.deskewAngle = std::atan(1.0 / drift) * kDegreesPerRadian;
      return false;
    }
    return true;
  }
  if (!geometry.m_pStavesTable) {  // the set-up could not hold its tables (it said so)
    job.failure = kPageFailureOther;
    return false;
  }
  if (!PageHasInk(job)) {
    job.failure = kPageFailureBlank;
    return false;
  }
  // Staff lines only 2 or 3 pixels thick break into short pieces when the page is turned by a
  // degree or more: no long run, no staff. The page's own skew says how to turn it.
  if (job.deskewRetryAllowed) {
    const double skew = MeasurePageSkew(job);
    if (std::abs(skew) >= kMinDeskewDegrees) {
      job.deskewAngle = skew;
      job.deskewValue = DriftOfTurn(skew);
      return false;
    }
  }
  job.failure = kPageFailureNoStaff;
  return false;
}

bool StepPlanLayout(CPageRecognizer& page) {
  if (PlanPageLayout(page.m_Page, &page.m_LayoutPlan) && PlanSystemBarlines(page.m_Page, &page.m_BarlinePlan))
    return true;
  page.Job().failure = kPageFailureOther;
  return false;
}

bool StepBarlineCandidates(CPageRecognizer& page) {
  AddBarlineCandidates(page);
  return true;
}

// ---- the score steps -----------------------------------------------------------------------

bool StepAppendPage(CPageRecognizer& page) {
  PageWriteTarget* target = page.Target();
  RecognitionJob& job = page.Job();
  ScoreHeader* header = target->header;
  if (!InsertPage(target->store, header, 0x7FFF)) {
    job.failure = kPageFailureOther;
    return false;
  }
  target->partIndex = GetPartIndex(header, 0);
  target->pageIndex = GetPageIndex(header, 0);
  const CRecogPage& geometry = page.m_Page;
  PageFormat* pf = GetLevelPageFormat(header, 0);
  if (!pf) {
    job.failure = kPageFailureOther;
    return false;
  }
  *pf = PageFormat{kPageFormatDefined,   kPageFormatPaper,     kPageFormatOrientation,  kPageFormatUnitInch,
                   geometry.m_nRecogDpi, kPageFormatSetting,   int16_t(geometry.Width()), int16_t(geometry.Height()),
                   kPageFormatPlacement, kPageFormatPlacement, kPageFormatPlacement,    kPageFormatPlacement};
  if (char* name = GetPageImageName(header, 0)) {
    std::strncpy(name, job.imagePath, 255);
    name[255] = '\0';
  }
  SetPageImageNumber(header, 0, int16_t(job.imageNumber & 0xFFFF));
  return true;
}

bool StepWriteLayout(CPageRecognizer& page) {
  PageWriteTarget* target = page.Target();
  ScoreHeader* header = target->header;
  const CRecogPage& geometry = page.m_Page;
  // The score measures its barline merges and record positions in the page's units.
  SetStoreUnits(target->store, {geometry.m_nRecogDpi, geometry.m_nRecogUnit, geometry.m_nRecogSixthInch});
  if (const StaveTemplateTable* t = GetStaveTemplates(header)) target->templates = *t;
  target->layoutWritten = true;
  if (WritePageLayout(target->store, header, geometry, page.m_LayoutPlan) &&
      WriteSystemBarlines(target->store, header, page.m_BarlinePlan))
    return true;
  page.Job().failure = kPageFailureOther;
  return false;
}

bool StepRenumberMeasures(CPageRecognizer& page) {
  ScoreHeader* header = page.Target()->header;
  RenumberMeasures(header, GetPartIndex(header, 0));
  return true;
}

// ---- the phases ----------------------------------------------------------------------------

int RecognizePageImage(CPageRecognizer& page, RecognitionJob& job) {
  job.failure = kPageFailureNone;
  job.deskewValue = 0;
  job.deskewAngle = 0.0;
  page.SetTarget(nullptr);
  page.Clear();
  page.m_Page.m_Progress.Reset();
  page.SetJob(&job);
  const bool done = RunPhase(page, StepPhase::kPage);
  // The mask's copies of the page are not needed to write it; the job reads its own page again.
  page.ReleaseMask();
  page.RestorePrintedPage();
  if (!done) page.Clear();
  return done ? kPageRecognized : kPageNotRecognized;
}

int RecognizePageImageTurning(CPageRecognizer& page, RecognitionJob& job) {
  const int recognised = RecognizePageImage(page, job);
  if (recognised || job.deskewValue == 0 || !job.deskewRetryAllowed || !TurnJobPage(job)) return recognised;
  job.deskewRetryAllowed = 0;
  return RecognizePageImage(page, job);
}

int WriteRecognizedPage(CPageRecognizer& page, CScoreStore* store, ScoreHeader* header, CStoreContext* context) {
  // Without the score's own context the page is written without an editor: nothing it writes
  // is laid out.
  std::optional<CStoreContext> own;
  if (!context) context = &own.emplace(store, header, kWithoutEditor);
  PageWriteTarget target;
  target.store = store;
  target.header = header;
  target.context = context;
  const int32_t undoEnabled = store->m_bUndoEnabled, undoRecording = store->m_bUndoRecording;
  const bool midiSync = IsMidiSyncEnabled(store);
  page.SetTarget(&target);
  bool done = false;
  if (page.HasJob()) {
    done = RunPhase(page, StepPhase::kScore);
    if (done) {
      target.layoutWritten = false;  // the page stays as it was recognised
    } else {
      // What a failing step left goes: the store's switches as the page found them, the
      // page's layout taken out, and the new page itself.
      store->m_bUndoEnabled = undoEnabled;
      store->m_bUndoRecording = undoRecording;
      EnableMidiSync(store, midiSync);
      if (target.pageIndex >= 0) {
        UndoPageLayout(&target);
        BackToNewPage(&target);
        RemovePage(store, header);
      }
    }
  }
  page.m_Page.m_Messages.ShowAll();
  page.SetTarget(nullptr);
  page.Clear();
  return done ? kPageRecognized : kPageNotRecognized;
}

int RecognizePage(CScoreStore* store, ScoreHeader* header, RecognitionJob* job, CStoreContext* context) {
  CPageRecognizer page;
  const int recognised = RecognizePageImage(page, *job);
  page.m_Page.m_Messages.ShowAll();
  if (!recognised) return kPageNotRecognized;
  return WriteRecognizedPage(page, store, header, context);
}

}  // namespace vuvoze
