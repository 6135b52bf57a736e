#pragma once
// Everything recognition learns about one page until it is written into the score: the page's
// geometry (its size, units, run forms, staff and barline tables, CRecogPage) and the candidate
// lists of the symbols found on it. One object per page being recognised; stages take it as
// their context, so two pages can be recognised at once, each with its own object.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/geometry.h"
#include "recognition/classifiers/line_localizer.h"
#include "recognition/classifiers/sign_pass.h"
#include "recognition/classifiers/stem_finder.h"
#include "recognition/classifiers/stemless_heads.h"
#include "recognition/driver/arpeggio_collector.h"
#include "recognition/driver/beam_list.h"
#include "recognition/driver/candidate_lists.h"
#include "recognition/driver/stave_record.h"
#include "recognition/geometry/recog_mask.h"
#include "recognition/geometry/recog_page.h"
#include "store/rect16.h"

namespace vuvoze {

struct RecognitionJob;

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
  CPageRecognizer() = default;
  CPageRecognizer(const CPageRecognizer&) = delete;
  CPageRecognizer& operator=(const CPageRecognizer&) = delete;

  // Takes a barline (kind kBarlineCandidate) or a space-barline near one of page staff
  // `staff`. The list stays ordered by staff, then by left edge: a new item goes in front of
  // any item of its staff with an equal or larger left edge.
  void AddBarlineCandidate(int staff, const Rect16& rect, int kind);
  // Takes the rectangle of a recognised word.
  void AddTextArea(const Rect16& rect);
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
  const uint8_t* PageCopy() const { return m_pPageCopy.get(); }

  // Empties every list, deletes the stave records and releases the mask; the page's geometry
  // stays.
  void ClearFindings();
  // ClearFindings, and the page's buffers released: nothing of a page survives into the next.
  void Clear();

  // The geometry of the page.
  CRecogPage m_Page;
  // The stem candidates of the staff being analysed.
  CStemFinder m_StemFinder;
  // The dynamics and pedal marks found between the staves.
  CSignLists m_SignLists;
  // The first filled-head and open-head widths of the staff being analysed.
  uint8_t m_SizeBytes[2] = {0, 0};

  // The candidate lists, which the page passes sort, mark and write.
  CAreaList m_KeyAreas;
  CAreaList m_ChordDiagramAreas;
  CAreaList m_TextAreas;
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
  // The page the mask paints and the untouched copy (exchanged by SwapPageCopy), and the
  // job whose page they stand in for, with the page it came with.
  std::unique_ptr<uint8_t[]> m_pMaskPage;
  std::unique_ptr<uint8_t[]> m_pPageCopy;
  RecognitionJob* m_pMaskJob = nullptr;
  const uint8_t* m_pJobPage = nullptr;

  std::vector<StemlessChord> m_StemlessChords;
  class StaveParamsOfRecords final : public IStaveParamsSource {
   public:
    explicit StaveParamsOfRecords(CPageRecognizer& page) : m_Page(page) {}
    const CStaveParams& GetStaveParams(int n) override { return m_Page.GetStave(n).params; }
    bool OverlapsClef(const Rect& rect) const override {
      Rect r = rect;
      return m_Page.FindOverlappingClef(r);
    }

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
