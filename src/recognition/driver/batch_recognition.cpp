#include "recognition/driver/batch_recognition.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/progress.h"
#include "platform/core/resources.h"
#include "platform/core/ui.h"
#include "recognition/driver/page_recognizer.h"
#include "recognition/driver/page_text.h"
#include "recognition/driver/recognize_page.h"
#include "recognition/geometry/recog_messages.h"
#include "scoremidi/score_midi_api.h"
#include "store/measure_numbers.h"
#include "store/rect16.h"
#include "store/score_blocks.h"
#include "store/score_tables.h"
#include "store/store_blocks.h"
#include "store/store_context.h"
#include "store/store_rows.h"
#include "store/store_structure.h"
#include "store/undo_history.h"
#include "textocr/dictionary.h"

namespace vuvoze {

namespace {

constexpr uint32_t kStrRecognitionProgress = 258;  // "Recognition process, please wait..."
constexpr uint32_t kStrRecognitionOfFile = 24594;  // "Recognition of file: \n"
constexpr uint32_t kStrPleaseWait = 24595;         // "\nPlease wait..."
constexpr uint32_t kStrNoStaffOnPage = 24766;      // an inked page without staff, named
constexpr uint32_t kStrBlankPage = 65351;          // a page without ink, named
constexpr uint32_t kStrPageFailedNamed = 65352;    // "Recognition failed for this page: %1."
constexpr uint32_t kStrTooManyParts = 24767;       // the 33rd part group

constexpr int kProgressEnd = 1000;
constexpr size_t kPartNameChars = 127;
constexpr size_t kPartAbbreviationChars = 15;
// Resolutions of a page format by its unit: inches, centimetres, millimetres.
constexpr int16_t kUnitInch = 3;
constexpr int16_t kUnitCentimetre = 2;
constexpr double kInchesPerCentimetre = 0.3937085375696372;
constexpr double kInchesPerMillimetre = 0.03937085375696372;
constexpr double kCentimetresPerInch = 2.53995;
constexpr double kMillimetresPerInch = 25.3995;
constexpr int16_t kDefaultDotsPerInch = 300, kDefaultDotsPerCentimetre = 118, kDefaultDotsPerMillimetre = 12;
constexpr int16_t kPartFormatDotsPerInch = 300;
constexpr int16_t kPartFormatSetting = 4;
// Staff-list flags: the low four bits stay; an entry left without any becomes a lone staff.
constexpr uint16_t kKeptEntryFlags = 0x000F;
constexpr uint16_t kLoneStaffFlags = 0x0007;
constexpr int16_t kRecognisedTempo = -120;  // 120, not drawn in the heading
constexpr int kPartMark = 8;
// The marks of a part being filled by recognition: its kind byte, the switches that make
// insertions skip the system-wide realignment until the part is finished (the score
// document clears them), and the most stems a chord column may take, with the bit that
// records a refused stem clear: four, every stem the store takes, so that the notes of a
// third and fourth voice are kept from the first run on.
constexpr uint8_t kRecognitionPartKind = 8;
constexpr uint8_t kDeferSystemPasses = 0x80;
constexpr uint8_t kRecognitionStemLimit = 4;
// A part of one staff per system: the system type of a single staff, its variant.
constexpr uint8_t kOneStaffSystemType = 0, kOneStaffSystemVariant = 1;

// The page's file name without its folders, as the progress text shows it.
std::string FileNameOf(const char* path) {
  const std::string p(path);
  const size_t cut = p.find_last_of("/\\");
  return cut == std::string::npos ? p : p.substr(cut + 1);
}

std::string ProgressText(const RecognitionJob& job) {
  std::string text = LoadString(kStrRecognitionOfFile) + FileNameOf(job.imagePath);
  if (job.imageNumber > 1) text += ", p." + std::to_string(job.imageNumber);
  return text + LoadString(kStrPleaseWait);
}

// What the run switched off, switched back on however it ends.
struct RunSwitches {
  CScoreStore* store;
  ~RunSwitches() {
    EnableMidiSync(store, true);
    SetUndoRecording(store, 1);
    SetUndoEnabled(store, 1);
  }
};

// Sets up the part of a group whose name is in the job; false when the score cannot take
// another part.
bool BeginPart(CScoreStore* store, ScoreHeader* header, const RecognitionJob& job, int* newPart) {
  const int oldPart = GetPartIndex(header, 0);
  LeavePart(header, 0);
  if (PageFormat* pf = GetLevelPageFormat(header, 0)) pf->m_nDefined = 1;
  if (oldPart >= 0) GoToPart(header, 0, oldPart);
  const std::string group(job.imagePath);
  const std::string name = group.substr(0, kPartNameChars), abbreviation = group.substr(0, kPartAbbreviationChars);
  if (GetPartCount(header) >= kMaxScoreParts || !InsertPart(store, header, 0x7FFF, name.c_str(), abbreviation.c_str()))
    return false;
  if (PageFormat* pf = GetLevelPageFormat(header, 0)) pf->m_nDefined = 1;
  if (StaffList* list = GetOwnStaffList(header, 0)) list->m_nSystemsPerPage = 1;
  if (ScorePart* part = GetStoreCursor(header, 0)->m_pPart) {
    part->m_bFlags = kRecognitionPartKind;
    part->m_bSwitches = kDeferSystemPasses;
    part->m_aSettingBytes[1] = kRecognitionStemLimit;
  }
  *newPart = GetPartIndex(header, 0);
  header->m_szTitle[0] = '\0';
  header->m_szComposer[0] = '\0';
  return true;
}

// The warning of a page that failed, naming the page and, where it is known, why: what the
// page's own recognition said of it (why) is part of this one message. While more pages may
// follow the user chooses to go on (OK) or to end the run (Cancel): false then. The last
// page's warning is the run's last word: it only needs reading.
bool WarnFailedPage(const RecognitionJob& job, bool morePages, const CRecogMessages& why) {
  std::string page = job.imagePath;
  if (job.imageNumber > 1) page += ", p." + std::to_string(job.imageNumber);
  const uint32_t text = job.failure == kPageFailureNoStaff ? kStrNoStaffOnPage
                        : job.failure == kPageFailureBlank ? kStrBlankPage
                                                           : kStrPageFailedNamed;
  std::string message = FormatString(text, {page});
  for (const CRecogMessages::Message& m : why.Items()) message += "\n\n" + m.text;
  const unsigned buttons = morePages ? kMbOkCancel : kMbOk | kMbIconWarning;
  return Ui().MessageBox(message, LoadString(kStrRecogWarningCaption), buttons) != kIdCancel;
}

// Takes the part being filled out of the score again: its pages, then the part itself (the
// store keeps a score's only part, which stays empty).
void AbandonPart(CScoreStore* store, ScoreHeader* header, int part) {
  LeaveToHeader(header, 0);
  if (part < 0 || !GoToPart(header, 0, part)) return;
  while (GetPageCount(header, 0) > 0 && GoToPage(header, 0, 0) && RemovePage(store, header)) LeavePage(header, 0);
  LeavePage(header, 0);
  RemovePart(store, header);
  LeaveToHeader(header, 0);
}

void ToStart(ScoreHeader* header, int row) {
  GoToPage(header, row, 0);
  GoToSystem(header, row, 0);
  GoToStaff(header, row, 0);
}

// Finishes the part of a run on which row 0 stands (at page depth or below): the part and the
// score take `format` (the last recognised page's, when there is one), the part its staff list
// and staves; a measure where nothing was recognised holds a whole rest, as a printed empty
// measure means. The rests are written through `writing`, a context without an editor: the
// run lays out nothing it writes.
void FinishFilledPart(CStoreContext& writing, int part, const PageFormat* format, int partLinking) {
  ScoreHeader* header = writing.GetScore();
  LeavePage(header, 0);
  if (format) {
    if (PageFormat* pf = GetLevelPageFormat(header, 0)) *pf = *format;
    LeavePart(header, 0);
    if (PageFormat* pf = GetLevelPageFormat(header, 0)) *pf = *format;
  }
  LeavePart(header, 0);
  GoToPart(header, 0, part);
  FinishRecognizedPart(header, 0, kPartMark, partLinking);
  ToStart(header, 0);
  FillEmptyMeasures(writing, true);
  ToStart(header, 0);
}

// Walks every system of every page of the row's part (the row left at part depth).
template <typename F>
void ForEachSystem(ScoreHeader* header, int row, F&& f) {
  LeavePage(header, row);
  for (int p = 0; GoToPage(header, row, p); ++p) {
    for (int s = 0; GoToSystem(header, row, s); ++s) {
      f(p);
      LeaveSystem(header, row);
    }
    LeavePage(header, row);
  }
}

}  // namespace

int FitPageToPaper(ScoreHeader* header, const RecognitionJob& job) {
  PageFormat* page = GetLevelPageFormat(header, 0);
  if (!page) return 1;
  const int16_t unit = page->m_nSetup3;
  const double k = unit == kUnitInch ? 1.0 : unit == kUnitCentimetre ? kInchesPerCentimetre : kInchesPerMillimetre;
  if (page->m_nResolution == 0)
    page->m_nResolution = unit == kUnitInch         ? kDefaultDotsPerInch
                          : unit == kUnitCentimetre ? kDefaultDotsPerCentimetre
                                                    : kDefaultDotsPerMillimetre;
  const double b = k / page->m_nResolution, t = 1.0 / b;
  const double w = std::max({b * page->m_nWidth, 0.0, job.paperWidth});
  const double h = std::max({b * page->m_nHeight, 0.0, job.paperHeight});
  const auto dx = int16_t(std::trunc((t * w - page->m_nWidth + 1) * 0.5));
  const auto dy = int16_t(std::trunc((t * h - page->m_nHeight + 1) * 0.5));
  page->m_nWidth = int16_t(std::trunc(t * w + 0.5));
  page->m_nMarginLeft = int16_t(page->m_nMarginLeft + dx);
  page->m_nMarginRight = int16_t(page->m_nMarginRight + dx);
  page->m_nHeight = int16_t(std::trunc(t * h + 0.5));
  page->m_nMarginTop = int16_t(page->m_nMarginTop + dy);
  page->m_nMarginBottom = int16_t(page->m_nMarginBottom + dy);

  LeaveSystem(header, 0);
  for (int s = 0; GoToSystem(header, 0, s); ++s) {
    if (Rect16* r = GetSystemRect(header, 0)) OffsetRect16(*r, dx, dy);
    for (int i = 0; GoToStaff(header, 0, i); ++i)
      if (Rect16* r = GetStaffRect(header, 0)) OffsetRect16(*r, dx, dy);
    LeaveSystem(header, 0);
  }
  page = GetLevelPageFormat(header, 0);
  const double dots = unit == kUnitInch         ? page->m_nResolution
                      : unit == kUnitCentimetre ? page->m_nResolution * kCentimetresPerInch
                                                : page->m_nResolution * kMillimetresPerInch;
  page->m_nResolution = int16_t(std::trunc(dots + 0.5));
  page->m_nSetup3 = kUnitInch;

  const int pageIndex = GetPageIndex(header, 0);
  StoreCursor* cursor = GetStoreCursor(header, 0);
  if (cursor && cursor->m_pPart) {
    PageFormat& part = cursor->m_pPart->m_PageFormat;
    part.m_nSetup3 = kUnitInch;
    part.m_nResolution = kPartFormatDotsPerInch;
    part.m_nHeight = int16_t(std::trunc(h * kPartFormatDotsPerInch + 0.5));
    part.m_nWidth = int16_t(std::trunc(w * kPartFormatDotsPerInch + 0.5));
    part.m_nSetup4 = kPartFormatSetting;
    if (pageIndex == 0) {
      part.m_nSetup1 = int16_t(job.paperSize);
      part.m_nSetup2 = int16_t(job.paperOrientation);
    }
  }
  page->m_nSetup1 = int16_t(job.paperSize);
  page->m_nSetup2 = int16_t(job.paperOrientation);
  return 1;
}

void FinishRecognizedPart(ScoreHeader* header, int row, int mark, int partLinking) {
  StoreCursor* cursor = GetStoreCursor(header, row);
  if (!cursor || !cursor->m_pPart) return;
  cursor->m_pPart->m_bFlags = uint8_t((cursor->m_pPart->m_bFlags & 0xF0) | mark);
  LeavePage(header, row);
  header->m_nTempo = kRecognisedTempo;

  int largest = 0;
  ForEachSystem(header, row, [&](int) {
    if (const StaffList* own = GetOwnStaffList(header, row)) largest = std::max<int>(largest, own->m_nCount);
  });
  largest = std::min(largest, kMaxStaffListEntries);
  ScorePart* part = GetStoreCursor(header, row)->m_pPart;
  if (largest == 1) {
    part->m_bKept1 = kOneStaffSystemType;
    part->m_bKept2 = kOneStaffSystemVariant;
  }
  StaffList& list = part->m_Staves.m_List;
  list.m_nSystemsPerPage = 1;
  list.m_nCount = int16_t(largest);
  for (int i = 0; i < largest; ++i) {
    StaffListEntry& e = list.m_aEntry[i];
    e.m_nPartStaff = uint8_t(i);
    e.m_nIndex = uint8_t(i);
    std::memset(e.m_aInstrument, 0, sizeof e.m_aInstrument);
    e.m_nSpacing = 0;
  }

  ForEachSystem(header, row, [&](int) {
    StaffList* own = GetOwnStaffList(header, row);
    if (!own) return;
    const int n = std::min<int>(own->m_nCount, kMaxStaffListEntries);
    for (int j = 0; j < n; ++j) {
      StaffListEntry& e = own->m_aEntry[j];
      const int k = partLinking == 0 ? largest - n + j : j;
      auto flags = uint16_t(e.m_wGroups & kKeptEntryFlags);
      if (flags == 0) flags = kLoneStaffFlags;
      e.m_wGroups = flags;
      if (k >= 0 && k < largest) {
        e.m_nPartStaff = uint8_t(k);
        list.m_aEntry[k].m_wGroups = flags;
      }
      std::memset(e.m_aInstrument, 0, sizeof e.m_aInstrument);
    }
  });

  // Distances: each part staff takes the first non-zero distance of an entry showing it.
  LeavePage(header, row);
  for (int p = 0; largest > 0 && GoToPage(header, row, p); ++p) {
    for (int s = 0; GoToSystem(header, row, s); ++s) {
      if (const StaffList* own = GetOwnStaffList(header, row))
        for (int j = 0; j < std::min<int>(own->m_nCount, kMaxStaffListEntries); ++j) {
          const int k = own->m_aEntry[j].m_nPartStaff;
          if (k < largest && list.m_aEntry[k].m_nSpacing == 0)
            list.m_aEntry[k].m_nSpacing = own->m_aEntry[j].m_nSpacing;
        }
      LeaveSystem(header, row);
    }
    LeavePage(header, row);
    if (std::none_of(list.m_aEntry, list.m_aEntry + largest, [](const StaffListEntry& e) { return e.m_nSpacing == 0; }))
      break;
  }

  const std::vector<int> instruments = PartInstruments(largest);
  for (int i = 0; i < largest; ++i) {
    StaffInstrument& staff = part->m_Staves.m_aStaff[i];
    staff.m_nInstrument = int16_t(instruments[size_t(i)]);
    if (instruments[size_t(i)] == kInstrumentNamed) {
      std::snprintf(staff.m_szName, sizeof staff.m_szName, "Part %i", i + 1);
      std::snprintf(staff.m_szShortName, sizeof staff.m_szShortName, "Prt%i", i + 1);
    }
    std::memset(list.m_aEntry[i].m_aInstrument, uint8_t(instruments[size_t(i)] & 0xFF),
                sizeof list.m_aEntry[i].m_aInstrument);
  }
  LeavePage(header, row);
}

std::vector<int> PartInstruments(int staves) {
  switch (staves) {
    case 0:
      return {};
    case 1:
      return {kInstrumentNylonGuitar};
    case 2:
      return {kInstrumentPianoRight, kInstrumentPianoLeft};
    case 3:
      return {kInstrumentFlute, kInstrumentPianoRight, kInstrumentPianoLeft};
    default:
      return std::vector<int>(size_t(staves), kInstrumentNamed);
  }
}

int RecognitionJobs(int jobs) {
  if (jobs > 0) return jobs;
  return int(std::max(1u, std::thread::hardware_concurrency()));
}

namespace {

// One item of the list on its way through the run: a group, or a page with its page object
// and what its decoding and recognition gave.
struct BatchItem {
  bool group = false;
  RecognitionJob job{};
  std::unique_ptr<CPageRecognizer> page;
  int recognised = kPageNotRecognized;
  bool decoded = true;
  std::string notDecoded;  // why, when the page could not be decoded
  bool done = false;       // guarded by the pool's mutex
};

// The text dictionaries of a run. Each is read once, on the calling thread, when the first
// page that reads text in its language is handed out, and then read by every such page at
// once; each page read its own before, a megabyte's reading and a fresh graph a page. A
// dictionary that cannot be read is left to the pages, which read without it and say so.
class CRunDictionaries {
 public:
  std::shared_ptr<const textocr::Dictionary> For(const RecognitionJob& job) {
    const textocr::Language language = textocr::LanguageOfCode(job.textLanguage);
    if (!job.recognizeText || language == textocr::Language::kNone) return nullptr;
    const std::vector<std::string> folders =
        job.dictionaryFolders ? *job.dictionaryFolders : textocr::DictionaryFolders();
    for (const Loaded& l : m_loaded)
      if (l.language == language && l.folders == folders) return l.dictionary;
    auto dictionary = std::make_shared<textocr::Dictionary>();
    std::string error;
    if (!textocr::LoadDictionaryFrom(*dictionary, folders, language, &error)) dictionary.reset();
    m_loaded.push_back({language, folders, dictionary});
    return dictionary;
  }

 private:
  struct Loaded {
    textocr::Language language;
    std::vector<std::string> folders;
    std::shared_ptr<const textocr::Dictionary> dictionary;  // null: it could not be read
  };
  std::vector<Loaded> m_loaded;
};

// The threads that decode and recognise the pages (their page phase), in the order they were
// handed in. Every page handed in is either recognised or cancelled before the pool is gone.
class CPagePool {
 public:
  explicit CPagePool(int threads) {
    for (int i = 0; i < threads; ++i) m_threads.emplace_back([this] { Work(); });
  }
  CPagePool(const CPagePool&) = delete;
  CPagePool& operator=(const CPagePool&) = delete;
  // Cancels what is left and waits for the threads.
  ~CPagePool() {
    CancelAll();
    {
      std::lock_guard lock(m_mutex);
      m_stop = true;
    }
    m_work.notify_all();
    for (std::thread& t : m_threads) t.join();
  }

  void Submit(BatchItem* item) {
    {
      std::lock_guard lock(m_mutex);
      m_queue.push_back(item);
      m_pending.push_back(item);
    }
    m_work.notify_one();
  }

  // Waits until the item's page is recognised; `waiting` runs every so often meanwhile (on
  // this thread) and stops the wait by returning false.
  template <typename Waiting>
  bool Wait(BatchItem* item, Waiting&& waiting) {
    for (;;) {
      {
        std::unique_lock lock(m_mutex);
        if (m_done.wait_for(lock, kProgressInterval, [item] { return item->done; })) return true;
      }
      if (!waiting()) return false;
    }
  }

  // Every page handed in and not yet recognised stops at its next step.
  void CancelAll() {
    std::lock_guard lock(m_mutex);
    for (BatchItem* item : m_pending)
      if (!item->done) item->page->m_Page.m_Progress.Cancel();
  }

 private:
  // How often the display is shown the progress of the page it waits for.
  static constexpr std::chrono::milliseconds kProgressInterval{100};

  void Work() {
    for (;;) {
      BatchItem* item = nullptr;
      {
        std::unique_lock lock(m_mutex);
        m_work.wait(lock, [this] { return m_stop || !m_queue.empty(); });
        if (m_queue.empty()) return;
        item = m_queue.front();
        m_queue.pop_front();
      }
      std::string why;
      const bool decoded = DecodeJobPage(item->job, &why);
      const int recognised = decoded ? RecognizePageImageTurning(*item->page, item->job) : kPageNotRecognized;
      {
        std::lock_guard lock(m_mutex);
        item->decoded = decoded;
        item->notDecoded = std::move(why);
        item->recognised = recognised;
        item->done = true;
        std::erase(m_pending, item);
      }
      m_done.notify_all();
    }
  }

  std::mutex m_mutex;
  std::condition_variable m_work, m_done;
  std::deque<BatchItem*> m_queue;
  std::vector<BatchItem*> m_pending;
  bool m_stop = false;
  std::vector<std::thread> m_threads;
};

}  // namespace

int FinishCancelledParts(ScoreHeader* header, int partLinking) {
  CStoreContext writing(StoreOf(header), header, kWithoutEditor);
  int pagesKept = 0;
  LeaveToHeader(header, 0);
  for (int p = 0; GoToPart(header, 0, p); ++p) {
    const ScorePart* part = GetStoreCursor(header, 0)->m_pPart;
    const int pageCount = GetPageCount(header, 0);
    // Only a part that a run began and never finished: marked, with pages, and no staff of
    // its own yet.
    if (part && (part->m_bFlags & 0x0F) == kPartMark && pageCount > 0 && part->m_Staves.m_List.m_nCount == 0) {
      GoToPage(header, 0, pageCount - 1);
      const PageFormat* last = GetPageFormat(header, 0);
      const PageFormat format = last ? *last : PageFormat{};
      FinishFilledPart(writing, p, last ? &format : nullptr, partLinking);
      pagesKept += pageCount;
    }
    LeaveToHeader(header, 0);
  }
  return pagesKept;
}

int32_t RecognizeFilesIntoParts(CScoreStore* store, IRecognitionPageList& pages, CStoreContext* context, int jobs) {
  ScoreHeader* header = GetCurrentScoreHeader(store);
  if (!header) return 0;
  // What the run writes beside the pages (the whole rests of empty measures) is not laid out.
  CStoreContext writing(store, header, kWithoutEditor);
  if (InstrumentTable* table = GetInstrumentTable(header))
    if (table->m_nCount <= 0) LoadDefaultInstruments(table);
  int32_t total = 0;
  EnableMidiSync(store, false);
  SetUndoRecording(store, 0);
  SetUndoEnabled(store, 0);
  RunSwitches switches{store};

  const int threads = RecognitionJobs(jobs);
  // Pages loaded ahead of the one written next: enough to keep every thread busy.
  const size_t ahead = size_t(2 * threads);
  std::deque<std::unique_ptr<BatchItem>> items;
  CRunDictionaries dictionaries;
  // Declared after the items: the pool is gone (its threads joined) before the items go.
  CPagePool pool(threads);

  bool listEnded = false, first = true, dictionaryReported = false;
  size_t pagesAhead = 0;
  auto loadNext = [&] {
    auto item = std::make_unique<BatchItem>();
    // The page is decoded on the pool's thread that recognises it.
    const int r = pages.GetPageToDecode(&item->job, first ? kPageListFirst : kPageListNext);
    first = false;
    if (r == kPageListGroup) {
      item->group = true;
    } else if (r == kPageListPage) {
      item->job.deskewRetryAllowed = 1;  // a page may be turned once
      item->job.dictionary = dictionaries.For(item->job);
      item->page = std::make_unique<CPageRecognizer>();
      pool.Submit(item.get());
      ++pagesAhead;
    } else {
      listEnded = true;
      return;
    }
    items.push_back(std::move(item));
  };
  // Loads ahead while there is room; an item whose loading asks the user waits until every
  // page before it is written (`writing`: a page is on its way into the score).
  auto loadAhead = [&](bool writing) {
    while (!listEnded && pagesAhead < ahead && !(pages.NextItemAsks() && (writing || !items.empty()))) loadNext();
  };

  loadAhead(false);
  // A list that starts with a page, not a group, gives no part to recognise into.
  const bool groups = !items.empty() && items.front()->group;
  BeginProgress(kStrRecognitionProgress, true);
  struct ProgressEnd {
    ~ProgressEnd() { EndProgress(); }
  } progressEnd;

  int newPart = -1;
  PageFormat savedFormat{};
  bool haveFormat = false;
  // Ends the run early: the pages still being recognised stop, the part being filled goes.
  auto abandon = [&] {
    pool.CancelAll();
    AbandonPart(store, header, newPart);
    return -1;
  };
  // The same when the user has been told why by a page's warning: nothing more is due.
  bool told = false;
  auto abandonTold = [&] {
    const int32_t result = abandon();
    return told ? kRunFailedAndTold : result;
  };
  // The user cancelled in the progress display: the pages still being recognised stop, and
  // the pages recognised so far stay in the score (their part unfinished, for the document
  // to deal with); a part that got no page yet goes.
  auto cancelled = [&] {
    pool.CancelAll();
    LeaveToHeader(header, 0);
    if (newPart >= 0 && GoToPart(header, 0, newPart) && GetPageCount(header, 0) <= 0)
      AbandonPart(store, header, newPart);
    LeaveToHeader(header, 0);
    return -1;
  };
  // Finishes the part that was filled: false when it is to go (nothing in it), which ends
  // the run.
  auto finishPart = [&] {
    LeaveSystem(header, 0);
    if (total == 0 || (GetPageCount(header, 0) <= 0 && GetPartCount(header) < 2)) return false;
    FinishFilledPart(writing, newPart, haveFormat ? &savedFormat : nullptr, pages.PartLinking());
    return true;
  };

  // The items stay in the queue until they are done with: a run that ends early leaves the
  // pages still being recognised to the pool, which is gone before the queue.
  for (; groups; items.pop_front()) {
    // An item that waited to ask the user (its resolution) loads once every item before it is
    // done with; without this the list ended at it.
    if (items.empty()) loadAhead(false);
    if (items.empty()) break;
    BatchItem* item = items.front().get();
    if (item->group) {
      if (newPart >= 0 && !finishPart()) return abandon();
      newPart = -1;
      haveFormat = false;
      if (!BeginPart(store, header, item->job, &newPart)) {
        pool.CancelAll();
        ShowRecogMessage(kStrTooManyParts, kStrRecogWarningCaption, kMbOk | kMbIconWarning, kMaxScoreParts);
        return -1;
      }
      loadAhead(false);
      continue;
    }
    --pagesAhead;
    loadAhead(true);
    SetProgressPos(0);
    if (!SetProgressText(ProgressText(item->job))) return cancelled();
    CPageRecognizer& page = *item->page;
    const bool waited = pool.Wait(item, [&] {
      loadAhead(true);
      return SetProgressPos(page.m_Page.m_Progress.GetPos()) != 0;
    });
    if (!waited) return cancelled();
    CRecogMessages why;
    if (!item->decoded) {
      // A page that cannot be had (a damaged page, a file gone or changed since it was
      // listed) fails as a page that is not recognised: its warning names it and says why,
      // and the user goes on with the pages after it or ends the run.
      pages.PageNotDecoded(item->job, item->notDecoded);
      std::string reason = item->notDecoded.empty() ? std::string("it cannot be read") : item->notDecoded;
      reason[0] = char(std::toupper(static_cast<unsigned char>(reason[0])));
      why.AddText(reason + ".", LoadString(kStrRecogWarningCaption), kMbOk | kMbIconWarning);
      told = true;
      if (!WarnFailedPage(item->job, items.size() > 1 || !listEnded, why)) {
        total = 0;
        return abandonTold();
      }
      if (!SetProgressPos(kProgressEnd)) return cancelled();
      continue;
    }
    // The page's own messages, then what writing it says; those of a page that failed are
    // told in its warning. A dictionary that cannot be read is the same for every page of the
    // run: the user hears of it once.
    if (!item->recognised) why.Append(page.m_Page.m_Messages);
    page.m_Page.m_Messages.ShowAll();
    if (!dictionaryReported) {
      const std::string missing = MissingDictionaryMessage(page);
      dictionaryReported = !missing.empty();
      if (dictionaryReported) Ui().MessageBox(missing, LoadString(kStrRecogWarningCaption), kMbOk | kMbIconWarning);
    }
    int ok = item->recognised;
    if (ok) ok = WriteRecognizedPage(page, store, header, context);
    if (ok) {
      pages.SetMeanHeadWidth(item->job.meanHeadWidth);
    } else {
      told = true;
      if (!WarnFailedPage(item->job, items.size() > 1 || !listEnded, why)) {
        total = 0;
        return abandonTold();
      }
    }
    total += ok;
    if (!SetProgressPos(kProgressEnd)) return cancelled();
    if (ok) {
      FitPageToPaper(header, item->job);
      if (const PageFormat* pf = GetPageFormat(header, 0)) {
        savedFormat = *pf;
        haveFormat = true;
      }
      LeaveSystem(header, 0);
    }
  }
  if (newPart >= 0 && !finishPart()) return abandonTold();

  LeaveToHeader(header, 0);
  if (!GoToPart(header, 0, 0) || !GoToPage(header, 0, 0) || !GoToSystem(header, 0, 0) || !GoToStaff(header, 0, 0))
    return -1;
  CopyCursorPosition(header, 0, 1);
  return total;
}

}  // namespace vuvoze
