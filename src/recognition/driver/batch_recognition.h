#pragma once
// Batch recognition: the pages chosen for recognition into one score, part group by part
// group. A group opens a new score-part named after it; the pages that follow are recognised
// into that part (recognize_page.h); after the last page of a group the part gets its staff
// list, its instruments or staff names, and its page format.
//
// The pages come from a page list (the score document's, or the command-line front end's
// files) that hands them out one by one, on the calling thread. Each page's decoding (where
// the list lets it wait, GetPageToDecode) and recognition (its picture to its candidate lists)
// run on a thread of a pool of its own, with its own page object, while the calling thread
// hands the pages ahead out; only the writing into the score is serialised, on the calling
// thread, in page order. The progress display follows the page being written next, in page
// order; its Cancel stops every page; the messages of a page and the questions about it come
// in page order too (a page whose loading asks the user something waits until the pages before
// it are written). Undo recording and the keeping of the score's MIDI sequence in step are off
// for the whole run and come back on however it ends; other scores keep theirs.

#include <cstdint>
#include <string>
#include <vector>

namespace vuvoze {

struct CScoreStore;
struct ScoreHeader;
struct RecognitionJob;
class CStoreContext;

// Results of IRecognitionPageList::GetRecognitionPage.
constexpr int kPageListEnd = 0;    // no further item, or the page image cannot be had
constexpr int kPageListGroup = 1;  // a part group: job->imagePath holds its name
constexpr int kPageListPage = 2;   // a page is in the job
// Item numbers of GetRecognitionPage.
constexpr int kPageListFirst = 0;
constexpr int kPageListNext = 0x7FFF;

class IRecognitionPageList {
 public:
  virtual ~IRecognitionPageList() = default;
  // Loads item n (kPageListFirst or kPageListNext) into the job (zero-filled apart from
  // imagePath for a group). A page's job holds its own picture (RecognitionJob::dib and
  // ::source): it stays valid after later items are loaded, and the page can be turned.
  virtual int GetRecognitionPage(RecognitionJob* job, int n) = 0;
  // The same, but a page's job may come with its picture still to be decoded
  // (RecognitionJob::decode), which batch recognition then decodes on the thread that
  // recognises the page. A list that cannot wait decodes at once.
  virtual int GetPageToDecode(RecognitionJob* job, int n) { return GetRecognitionPage(job, n); }
  // A page handed out by GetPageToDecode could not be decoded (`why`). The run warns about it
  // as about a page that failed, and goes on with the pages after it when the user says so.
  virtual void PageNotDecoded(const RecognitionJob& job, const std::string& why) { (void)job, (void)why; }
  // Whether loading the next item will ask the user something (a page whose resolution looks
  // wrong): batch recognition then first writes the pages loaded before it.
  virtual bool NextItemAsks() { return false; }
  // The mean note-head width of the page just recognised.
  virtual void SetMeanHeadWidth(int32_t width) { (void)width; }
  // The Part Linking setting: 0 matches a system's staves with the part's from the bottom,
  // anything else from the top.
  virtual int PartLinking() const { return 1; }
};

// Most parts a score holds.
constexpr int kMaxScoreParts = 32;

// What RecognizeFilesIntoParts returns for a run that failed, or that the user ended, after a
// page's warning told why: no further message is due.
constexpr int32_t kRunFailedAndTold = -2;

// Recognises every item of the list into the store's current score, `jobs` pages at once
// (0: as many as the machine has cores). `context` is the score's context, whose editor lays
// out each page once it is written (null: nothing is laid out); nothing is laid out while it is
// written. The number of pages recognised; -1 when the run failed, was cancelled, or a group
// could not get a part of its own (a score holds at most kMaxScoreParts: the run stops there
// with a message); kRunFailedAndTold when it failed after a page's warning; 0 at once when the
// store has no current score. A failed page's warning names the page and why it failed; it
// offers to end the run only while more pages may follow. The score is the same whatever the
// number of jobs.
int32_t RecognizeFilesIntoParts(CScoreStore* store, IRecognitionPageList& pages, CStoreContext* context = nullptr,
                                int jobs = 0);
// Finishes the parts that a cancelled run left unfinished (its last part, holding the pages
// recognised so far) as the run would have at their end; parts finished before are left as
// they are. The number of pages in the parts it finished.
int FinishCancelledParts(ScoreHeader* header, int partLinking);
// The number of pages recognised at once for `jobs` (0: every core).
int RecognitionJobs(int jobs);

// Enlarges row 0's current page to the job's paper and centres the music on it: the page
// format's size and margins, every system and staff moved by the same amounts, the resolution
// in dots per inch, and the part's format at 300 dpi. 1.
int FitPageToPaper(ScoreHeader* header, const RecognitionJob& job);

// Finishes the row's current part: its kind (the low four bits of its flags byte) becomes
// `mark`; its own staff list from the largest system (entries
// matched from the top, or from the bottom when partLinking is 0), each system's entries
// pointing at their part staff, and the part's staves named by their count (one staff a
// guitar, two a piano, three a flute over a piano, four and more "Part n"); a part of one
// staff takes the single-staff system type.
void FinishRecognizedPart(ScoreHeader* header, int row, int mark, int partLinking);

// Indices of the built-in instrument table that recognised parts start with.
constexpr int kInstrumentPianoRight = 0;
constexpr int kInstrumentPianoLeft = 1;
constexpr int kInstrumentNylonGuitar = 9;
constexpr int kInstrumentFlute = 21;
constexpr int kInstrumentNamed = -1;  // a staff named "Part n" instead
// The staff instruments of a finished part of `staves` staves (empty for 0).
std::vector<int> PartInstruments(int staves);

}  // namespace vuvoze
