#pragma once
// Everything recognition learns about one page until it is written into the score: the page's
// geometry (its size, units, run forms, staff and barline tables, CRecogPage), the layout and
// barlines planned for the score, and the candidate lists of the symbols found on it; with the
// steps it runs (recognition_steps.h) and the stages they hand the looking to. One object per
// page being recognised; steps and stages take it as their context, so pages are recognised
// at once on threads of their own, each with its own object.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "platform/core/geometry.h"
#include "recognition/classifiers/line_localizer.h"
#include "recognition/classifiers/sign_pass.h"
#include "recognition/classifiers/stem_finder.h"
#include "recognition/classifiers/stemless_heads.h"
#include "recognition/driver/arpeggio_collector.h"
#include "recognition/driver/beam_list.h"
#include "recognition/driver/candidate_lists.h"
#include "recognition/driver/recognition_steps.h"
#include "recognition/driver/recognize_signs.h"
#include "recognition/driver/stave_record.h"
#include "recognition/geometry/recog_mask.h"
#include "recognition/geometry/recog_page.h"
#include "recognition/geometry/score_barlines.h"
#include "recognition/geometry/score_systems.h"
#include "store/rect16.h"
#include "store/score_tables.h"

namespace vuvoze {

struct RecognitionJob;
struct CScoreStore;
struct ScoreHeader;
class CStoreContext;
class IStaffSymbolClassifiers;
class INoteStages;
class ILineSymbolDetectors;
struct PageText;

// The score a recognised page is written into (the score steps' target), and what a page that
// fails while it is written must put back.
struct PageWriteTarget {
  CScoreStore* store = nullptr;
  ScoreHeader* header = nullptr;
  // The score's context, through which the editor lays out what is written (a context
  // without an editor: it stays as recognition measured it). Set while the page is written.
  CStoreContext* context = nullptr;
  // Row 0's part and page once the page is appended.
  int partIndex = -1;
  int pageIndex = -1;
  // The stave templates before the page's layout was written (the only score-wide table the
  // writing changes), while a layout may stand on the page.
  bool layoutWritten = false;
  StaveTemplateTable templates{};
};

// Barline kinds handed to AddBarlineCandidate (the list does not keep the kind).
constexpr int kBarlineCandidate = 0;
constexpr int kSpaceBarlineCandidate = 1;

// Stave records a page can hold (more than the staff table's 36, as the records are indexed
// by page staff).
constexpr int kMaxStaveRecords = 64;

// The mask protects the staff lines in pieces of 2^3 to a sample interval of a line.
constexpr int kMaskProtectionLevel = 3;

class CPageRecognizer {
 public:
  // The stages the steps hand the looking to: the program's own, unless a test passes fakes
  // of its own (not owned; they outlive the page).
  struct Stages {
    IStaffSymbolClassifiers* classifiers = nullptr;  // null: the program's symbol classifiers
    INoteStages* notes = nullptr;                    // null: the program's stem stages
    ILineSymbolDetectors* lineSymbols = nullptr;     // null: the line-symbol classifiers
  };
  CPageRecognizer();
  explicit CPageRecognizer(const Stages& stages);
  ~CPageRecognizer();
  CPageRecognizer(const CPageRecognizer&) = delete;
  CPageRecognizer& operator=(const CPageRecognizer&) = delete;

  IStaffSymbolClassifiers& Classifiers() const { return *m_pClassifiers; }
  INoteStages& Notes() const { return *m_pNotes; }
  // The steps the page runs: the program's (RecognitionSteps) unless a table of the caller's
  // (which outlives the page) is given.
  std::span<const RecognitionStep> Steps() const { return m_Steps; }
  void SetSteps(std::span<const RecognitionStep> steps) { m_Steps = steps; }

  // The job being recognised (its picture and options; what recognition reports back), while
  // the steps run; the steps' runner sets it.
  RecognitionJob& Job() const { return *m_pJob; }
  void SetJob(RecognitionJob* job) { m_pJob = job; }
  bool HasJob() const { return m_pJob != nullptr; }
  // The score the score steps write into (null while the page steps run).
  PageWriteTarget* Target() const { return m_pTarget; }
  void SetTarget(PageWriteTarget* target) { m_pTarget = target; }
  // The working memory of the symbol recognition, from the step that sets it up until the
  // page is cleared (null before).
  CSignsWork* Signs() const { return m_pSigns.get(); }
  void SetSigns(SignsWorkPtr signs) { m_pSigns = std::move(signs); }

  // The page's systems as the score holds them: per system, its first page staff and its
  // staff count (the groups of joined staves of the staff table).
  std::vector<std::pair<int, int>> Systems() const;

  // Takes a barline (kind kBarlineCandidate) or a space-barline near one of page staff
  // `staff`. The list stays ordered by staff, then by left edge: a new item goes in front of
  // any item of its staff with an equal or larger left edge.
  void AddBarlineCandidate(int staff, const Rect16& rect, int kind);
  // Takes the rectangle of a recognised word.
  void AddTextArea(const Rect16& rect);
  // The words the text step read on the page (null when text was not read), kept until the
  // page is cleared.
  PageText* Text() const { return m_pText.get(); }
  void SetText(std::unique_ptr<PageText> text);
  // The area of a key change found after a bar, and of a chord diagram (kept once when found
  // again within a few pixels).
  void AddKeyArea(int staff, const Rect16& rect);
  void AddChordDiagramArea(int staff, const Rect16& rect);
  // A clef: its store clef type, bit 7 set for a clef change inside the staff. A clef of the
  // same type overlapping one already listed on its staff is not listed again (false).
  bool AddClefCandidate(int staff, const Rect16& rect, int code);
  // A key signature with the rectangles of its first count accidentals (at most 8 are kept).
  void AddKeySignatureCandidate(int staff, bool flats, int count, const Rect16* rects);
  // A time signature read on one staff; the readings of a system make one item
  // (CTimeSignatureList::Add).
  void AddTimeSignatureCandidate(bool firstOfSystem, int staff, const Rect16& rect, int first, int second);
  // Rests found among the blobs, with their rest classes (the vertical events).
  void AddVerticalEvent(int staff, const Rect16& rect, int code);
  // A piece of a wavy arpeggio line found among the blobs (m_Arpeggios joins the pieces).
  void AddArpeggio(int staff, const Rect16& rect);
  const CBarlineList& Barlines() const { return m_Barlines; }
  const CAreaList& TextAreas() const { return m_TextAreas; }
  const CClefList& Clefs() const { return m_Clefs; }
  const CKeySignatureList& KeySignatures() const { return m_KeySignatures; }
  const CTimeSignatureList& TimeSignatures() const { return m_TimeSignatures; }
  const CRestList& VerticalEvents() const { return m_Rests; }
  const CArpeggioCollector& Arpeggios() const { return m_Arpeggios; }
  // Chords of note heads without a stem (whole notes) found among the blobs: one chord of its
  // heads (positions and page boxes) per blob.
  struct StemlessChord {
    int staff;
    CStemRecord chord;
  };
  void AddStemlessChord(int staff, const StemlessHead* heads, int count);
  std::vector<StemlessChord>& StemlessChords() { return m_StemlessChords; }

  // Queries of the page's findings: true when an item meets rect (edges included), which then
  // becomes the first such item's rectangle. A chord-diagram area counts from a sixth of its
  // height above its top; for text placement (Loose) from half its height above, and only for
  // a rectangle that starts above the area's top. Rests count only of class 5. A beam counts
  // by the box its line's two end points span.
  bool FindOverlappingArea(Rect& rect) const;
  bool FindOverlappingAreaLoose(Rect& rect) const;
  bool FindOverlappingTimeSignature(Rect& rect) const;
  bool FindOverlappingClef(Rect& rect) const;
  bool FindOverlappingRest(Rect& rect) const;
  // A beam counts with the box its line's two end points span, so a rising or falling beam
  // covers the whole slant between its outer stems.
  bool FindOverlappingBeam(Rect& rect) const;

  // Stave record n of the page (0 .. kMaxStaveRecords - 1, else CLocExc_BadNumStave(n)), made
  // on first use; CLocExc_NoMemory when it cannot be.
  CStaveRecord& GetStave(int n);
  // The number of stave records made in a row from staff 0.
  int GetStaveCount() const;
  // Deletes every stave record; every staff links up and down again.
  void ClearStaves();
  // Whether staff n is followed (down) or preceded (up) by a staff of its system.
  int& LinkDown(int n) { return m_aStaffLinks.at(size_t(n))[0]; }
  int& LinkUp(int n) { return m_aStaffLinks.at(size_t(n))[1]; }

  // Sets the mask up on a copy of the job's page, which the job reads from then on, and keeps
  // a second, untouched copy beside it. false when the page cannot be copied or painted.
  bool StartMask(RecognitionJob& job);
  // Exchanges the erased page and the untouched copy, for the mask and the job alike.
  void SwapPageCopy();
  // The job gets back the page it came with; both copies and the mask are released.
  void ReleaseMask();
  bool HasPageCopy() const { return m_pPageCopy != nullptr; }
  // Light print: the job reads a copy of its page whose every stroke is a pixel thicker all
  // round (ThickenedCopy) until RestorePrintedPage; false (the job's page left as it was)
  // when the copy cannot be made.
  bool ThickenJobPage(RecognitionJob& job);
  // The job gets back the page it came with, when it was given a thickened copy.
  void RestorePrintedPage();
  const uint8_t* PageCopy() const { return m_pPageCopy.get(); }

  // Empties every list and plan, deletes the stave records, releases the mask and the symbol
  // recognition's memory; the page's geometry stays.
  void ClearFindings();
  // ClearFindings, and the page's buffers released: nothing of a page survives into the next.
  void Clear();

  // The geometry of the page.
  CRecogPage m_Page;
  // The layout and barlines planned on the page, which the score steps write.
  PageLayoutPlan m_LayoutPlan;
  BarlinePlan m_BarlinePlan;
  // The stem candidates of the staff being analysed.
  CStemFinder m_StemFinder;
  // The dynamics and pedal marks found between the staves.
  CSignLists m_SignLists;
  // The first filled-head and open-head widths of the staff being analysed.
  uint8_t m_SizeBytes[2] = {0, 0};

  // The candidate lists, which the page passes sort, mark and write.
  CAreaList m_KeyAreas;
  CAreaList m_ChordDiagramAreas;
  CChordDiagramList m_ChordDiagrams;
  CAreaList m_TextAreas;
  std::unique_ptr<PageText> m_pText;
  CClefList m_Clefs;
  CKeySignatureList m_KeySignatures;
  CTimeSignatureList m_TimeSignatures;
  CRestList m_Rests{*this};
  CBarlineList m_Barlines;
  // The page's beams; told of every change to a stem table.
  CBeamList m_Beams{*this};
  CArpeggioCollector m_Arpeggios{&m_Page.m_pStavesTable};
  // The ties, slurs, hairpins, tuplet brackets and endings of the page: the line-symbol pass
  // starts it on the page (StartPage with LineStaves()) and fills its candidates.
  CLineLocalizer m_LineSymbols;
  // The stave parameters of every staff and the clefs found, as the line-symbol localiser
  // reaches them.
  IStaveParamsSource& LineStaves() { return m_LineStaves; }

  // Erases what was recognised so that the rechecks see only what is still unexplained.
  CRecogMask m_Mask;

 private:
  IStaffSymbolClassifiers* m_pClassifiers;
  INoteStages* m_pNotes;
  std::span<const RecognitionStep> m_Steps;
  RecognitionJob* m_pJob = nullptr;
  PageWriteTarget* m_pTarget = nullptr;
  SignsWorkPtr m_pSigns;
  // The page the mask paints and the untouched copy (exchanged by SwapPageCopy), and the
  // job whose page they stand in for, with the page it came with.
  std::unique_ptr<uint8_t[]> m_pMaskPage;
  std::unique_ptr<uint8_t[]> m_pPageCopy;
  RecognitionJob* m_pMaskJob = nullptr;
  const uint8_t* m_pJobPage = nullptr;
  // The thickened copy a light page is recognised from, its job and the page it came with.
  std::unique_ptr<uint8_t[]> m_pThickPage;
  RecognitionJob* m_pThickJob = nullptr;
  const uint8_t* m_pPrintedPage = nullptr;

  std::vector<StemlessChord> m_StemlessChords;
  class StaveParamsOfRecords final : public IStaveParamsSource {
   public:
    explicit StaveParamsOfRecords(CPageRecognizer& page) : m_Page(page) {}
    const CStaveParams& GetStaveParams(int n) override { return m_Page.GetStave(n).params; }
    bool OverlapsClef(const Rect& rect) const override {
      Rect r = rect;
      return m_Page.FindOverlappingClef(r);
    }
    bool InsideRecognizedArea(const Rect& rect) const override {
      Rect a = rect;
      return m_Page.FindOverlappingArea(a) && a.left <= rect.left && a.top <= rect.top && a.right >= rect.right &&
             a.bottom >= rect.bottom;
    }
    // The lower-band area table of the symbol recognition's work buffers (none before it).
    std::vector<Rect> LowerBandAreas() const override;
    double HeadShareCovered(const Rect& rect) const override;

   private:
    CPageRecognizer& m_Page;
  };
  StaveParamsOfRecords m_LineStaves{*this};
  std::array<std::unique_ptr<CStaveRecord>, kMaxStaveRecords> m_apStaves;
  std::array<std::array<int, 2>, kMaxStaveRecords> m_aStaffLinks = LinkedStaves();

  static std::array<std::array<int, 2>, kMaxStaveRecords> LinkedStaves();
};

// Hands every barline of the page's barline table and the space-barlines near it (within
// kSpaceBarlineUnits units of its left edge) to the page's candidate lists.
constexpr int kSpaceBarlineUnits = 2;
void AddBarlineCandidates(CPageRecognizer& page);

}  // namespace vuvoze
