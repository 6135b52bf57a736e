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
#include "recognition/classifiers/sign_pass.h"
#include "recognition/classifiers/stem_finder.h"
#include "recognition/driver/stave_record.h"
#include "recognition/geometry/recog_page.h"
#include "store/rect16.h"

namespace vuvoze {

// Barline kinds handed to AddBarlineCandidate (the list does not keep the kind).
constexpr int kBarlineCandidate = 0;
constexpr int kSpaceBarlineCandidate = 1;

// An item of a candidate list: the page-wide staff index (-1 for text areas) and a rectangle.
struct CandidateItem {
  int32_t staff = 0;
  Rect rect{};
};

// A clef, key or time signature found on a staff: its item and its code (clef code; for a key
// signature the number of accidentals, flats or sharps in `flats`).
struct SignatureCandidate {
  CandidateItem item;
  int32_t code = 0;
  bool flats = false;
};

// A rest (or other event of one column) found on a staff: its item and its note value code.
struct CodedCandidate {
  CandidateItem item;
  int32_t code = 0;
};

// Stave records a page can hold (more than the staff table's 36, as the records are indexed
// by page staff).
constexpr int kMaxStaveRecords = 64;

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
  // Clefs, key and time signatures, in the order found.
  void AddClefCandidate(int staff, const Rect16& rect, int code);
  void AddKeySignatureCandidate(int staff, bool flats, int count, const Rect16& rect);
  void AddTimeSignatureCandidate(int staff, const Rect16& rect, int code);
  // Rests found among the blobs, with their note value codes (the vertical events).
  void AddVerticalEvent(int staff, const Rect16& rect, int code);
  // Wavy arpeggio lines found among the blobs.
  void AddArpeggio(int staff, const Rect16& rect);
  const std::vector<CandidateItem>& Barlines() const { return m_Barlines; }
  const std::vector<CandidateItem>& TextAreas() const { return m_TextAreas; }
  const std::vector<SignatureCandidate>& Clefs() const { return m_Clefs; }
  const std::vector<SignatureCandidate>& KeySignatures() const { return m_KeySignatures; }
  const std::vector<SignatureCandidate>& TimeSignatures() const { return m_TimeSignatures; }
  const std::vector<CodedCandidate>& VerticalEvents() const { return m_VerticalEvents; }
  const std::vector<CandidateItem>& Arpeggios() const { return m_Arpeggios; }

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

  // Empties every list and deletes the stave records; the page's geometry stays.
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

 private:
  std::vector<CandidateItem> m_Barlines;
  std::vector<CandidateItem> m_TextAreas;
  std::vector<SignatureCandidate> m_Clefs;
  std::vector<SignatureCandidate> m_KeySignatures;
  std::vector<SignatureCandidate> m_TimeSignatures;
  std::vector<CodedCandidate> m_VerticalEvents;
  std::vector<CandidateItem> m_Arpeggios;
  std::array<std::unique_ptr<CStaveRecord>, kMaxStaveRecords> m_apStaves;
  std::array<std::array<int, 2>, kMaxStaveRecords> m_aStaffLinks = LinkedStaves();

  static std::array<std::array<int, 2>, kMaxStaveRecords> LinkedStaves();
};

// Hands every barline of the page's barline table and the space-barlines near it (within
// kSpaceBarlineUnits units of its left edge) to the page's candidate lists.
constexpr int kSpaceBarlineUnits = 2;
void AddBarlineCandidates(CPageRecognizer& page);

}  // namespace vuvoze
