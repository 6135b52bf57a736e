#include "recognition/driver/page_recognizer.h"

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <new>
#include <utility>

#include "recognition/driver/note_stages_provider.h"
#include "recognition/driver/page_text.h"
#include "recognition/driver/recog_rect.h"
#include "recognition/driver/recognize_signs.h"
#include "recognition/driver/staff_symbol_classifiers.h"
#include "recognition/geometry/loc_exc.h"
#include "recognition/geometry/page_buffers.h"
#include "recognition/geometry/page_setup.h"
#include "recognition/geometry/print_weight.h"
#include "recognition/geometry/staff_tables.h"

namespace vuvoze {

namespace {
Rect ToItemRect(const Rect16& r) { return {r.left, r.top, r.right, r.bottom}; }

// The program's stages keep no state of their own: every page shares them.
IStaffSymbolClassifiers& ProgramClassifiers() {
  // Built on the first call; the language runs this initialisation once even when pages on several
  // threads arrive together.
  static CStaffSymbolClassifiers classifiers;
  return classifiers;
}
INoteStages& ProgramNoteStages() {
  static CNoteStages stages;
  return stages;
}
}  // namespace

CPageRecognizer::CPageRecognizer() : CPageRecognizer(Stages{}) {}

// Each stage falls back separately, so a test can replace one and keep the other. The line-symbol
// detectors are handed on even when null, as the choice of a default is left to the localiser.
CPageRecognizer::CPageRecognizer(const Stages& stages)
    : m_pClassifiers(stages.classifiers ? stages.classifiers : &ProgramClassifiers()),
      m_pNotes(stages.notes ? stages.notes : &ProgramNoteStages()),
      m_Steps(RecognitionSteps()) {
  m_LineSymbols.SetDetectors(stages.lineSymbols);
}

// The mask goes first so that the job points at the page StartMask found, possibly the thickened
// one, before that one is replaced by the printed page. The explicit call matters for a page that
// was never thickened, where RestorePrintedPage leaves the mask alone.
CPageRecognizer::~CPageRecognizer() {
  ReleaseMask();
  RestorePrintedPage();
}

std::vector<std::pair<int, int>> CPageRecognizer::Systems() const {
  const StavesTable* table = m_Page.m_pStavesTable;
  return table ? JoinedSystems(*table) : std::vector<std::pair<int, int>>{};
}

void CPageRecognizer::AddBarlineCandidate(int staff, const Rect16& rect, int) {
  m_Barlines.Insert(staff, ToItemRect(rect));
}

// A word is listed under staff -1, as it is taken without regard to any staff.
void CPageRecognizer::AddTextArea(const Rect16& rect) { m_TextAreas.Append({-1, ToItemRect(rect)}); }

void CPageRecognizer::SetText(std::unique_ptr<PageText> text) { m_pText = std::move(text); }

void CPageRecognizer::AddKeyArea(int staff, const Rect16& rect) { m_KeyAreas.Append({staff, ToItemRect(rect)}); }

void CPageRecognizer::AddChordDiagramArea(int staff, const Rect16& rect) {
  m_ChordDiagramAreas.AddDistinct(staff, ToItemRect(rect));
}

void CPageRecognizer::AddVerticalEvent(int staff, const Rect16& rect, int code) {
  m_Rests.Append({{staff, ToItemRect(rect)}, code});
}

void CPageRecognizer::AddArpeggio(int staff, const Rect16& rect) {
  m_Arpeggios.Add(rect.left, rect.top, rect.right, rect.bottom, staff);
}

void CPageRecognizer::AddStemlessChord(int staff, const StemlessHead* heads, int count) {
  // Returning before the append keeps chords without heads out of the list.
  if (count <= 0) return;
  StemlessChord& c = m_StemlessChords.emplace_back();
  c.staff = staff;
  for (int k = 0; k < count && k < kMaxHeads; ++k)
    c.chord.AddStemlessHead(heads[k].position,
                            Rect{heads[k].box[0], heads[k].box[1], heads[k].box[2], heads[k].box[3]});
}

bool CPageRecognizer::AddClefCandidate(int staff, const Rect16& rect, int code) {
  // Overlapping gaps of one staff can be searched twice; the same clef found again is one clef.
  const Rect r = ToItemRect(rect);
  // Only the horizontal extents are compared, and strictly: clefs at 100..120 and 120..140 are
  // both kept. The whole code must match, so a clef and a clef change of the same type do not
  // exclude each other. The one listed first stays.
  for (const CodedCandidate& c : m_Clefs.Items())
    if (c.item.staff == staff && c.code == code && c.item.rect.left < r.right && r.left < c.item.rect.right)
      return false;
  m_Clefs.Append({{staff, r}, code});
  return true;
}

void CPageRecognizer::AddKeySignatureCandidate(int staff, bool flats, int count, const Rect16* rects) {
  Rect r[kKeyCandidateAccidentals];
  // The clamp bounds the copy into r, and a negative count becomes a signature with no
  // accidentals.
  const int n = std::clamp(count, 0, kKeyCandidateAccidentals);
  for (int a = 0; a < n; ++a) r[a] = ToItemRect(rects[a]);
  m_KeySignatures.Add(staff, flats, n, r);
}

void CPageRecognizer::AddTimeSignatureCandidate(bool firstOfSystem, int staff, const Rect16& rect, int first,
                                                int second) {
  m_TimeSignatures.Add(firstOfSystem, staff, ToItemRect(rect), first, second);
}

namespace {

// The first item of the list that `meets` accepts; rect becomes its rectangle.
template <typename List, typename Meets>
bool FindFirst(const List& list, Rect& rect, Meets&& meets) {
  // On a miss rect keeps the caller's value. The index is passed along so that a test can read
  // more of the item than its rectangle, as the rest query does.
  for (int i = 0; i < list.GetCount(); ++i) {
    const CandidateItem& item = list.ItemAt(i);
    if (meets(i, item.rect)) {
      rect = item.rect;
      return true;
    }
  }
  return false;
}

constexpr int kQueriedRestClass = 5;

}  // namespace

bool CPageRecognizer::FindOverlappingArea(Rect& rect) const {
  const Rect r = rect;
  return FindFirst(m_ChordDiagramAreas, rect, [&](int, const Rect& a) {
    // For an area from 100 to 160 the margin above is 60 / 6 = 10, so a rectangle whose bottom is
    // at 90 counts and one ending at 89 does not. There is no margin below or at the sides.
    return r.bottom >= a.top - (a.bottom - a.top) / 6 && r.top <= a.bottom && r.left <= a.right && r.right >= a.left;
  });
}

bool CPageRecognizer::FindOverlappingAreaLoose(Rect& rect) const {
  const Rect r = rect;
  return FindFirst(m_ChordDiagramAreas, rect, [&](int, const Rect& a) {
    // The same area from 100 to 160 now reaches up to 70, but a rectangle whose top is at 101 is
    // refused although it overlaps the area.
    return r.bottom >= a.top - (a.bottom - a.top) / 2 && r.top <= a.top && r.left <= a.right && r.right >= a.left;
  });
}

bool CPageRecognizer::FindOverlappingTimeSignature(Rect& rect) const {
  const Rect r = rect;
  return FindFirst(m_TimeSignatures, rect, [&](int, const Rect& a) { return RectsMeet(r, a); });
}

bool CPageRecognizer::FindOverlappingClef(Rect& rect) const {
  const Rect r = rect;
  return FindFirst(m_Clefs, rect, [&](int, const Rect& a) { return RectsMeet(r, a); });
}

bool CPageRecognizer::FindOverlappingRest(Rect& rect) const {
  const Rect r = rect;
  return FindFirst(m_Rests, rect, [&](int i, const Rect& a) {
    // Only the low four bits hold the class compared here; the higher bits do not affect the
    // match.
    return (m_Rests[size_t(i)].code & 0x0F) == kQueriedRestClass && RectsMeet(r, a);
  });
}

bool CPageRecognizer::FindOverlappingBeam(Rect& rect) const {
  for (int i = 0; i < m_Beams.GetBeamCount(); ++i) {
    Point a, b;
    if (m_Beams.GetBeamLeftEnd(i, &a) < 0 || m_Beams.GetBeamRightEnd(i, &b) < 0) continue;
    // The ends are ordered left to right but not by height: a beam rising from (10, 50) to (90,
    // 20) needs the box 10, 20, 90, 50.
    const Rect box{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    if (RectsMeet(rect, box)) {
      rect = box;
      return true;
    }
  }
  return false;
}

CStaveRecord& CPageRecognizer::GetStave(int n) {
  if (n < 0 || n >= kMaxStaveRecords) throw CLocExc_BadNumStave(n);
  auto& slot = m_apStaves[size_t(n)];
  // Asking for a record creates it, so code that only wants to look must read m_apStaves itself.
  // The non-throwing new lets a failed allocation surface as the recognition's own exception.
  if (!slot) {
    slot.reset(new (std::nothrow) CStaveRecord);
    if (!slot) throw CLocExc_NoMemory();
    // The beam list is attached before the caller gets the record and can put stems in it.
    slot->Watch(&m_Beams, n);
  }
  return *slot;
}

double CPageRecognizer::StaveParamsOfRecords::HeadShareCovered(const Rect& rect) const {
  // The result is the largest share of any single head, not a sum: covering 5 by 8 of a head
  // measuring 10 by 8 gives 40 / 80 = 0.5, and a second head covered by 0.3 leaves it at that.
  double most = 0;
  auto cover = [&](const CStemRecord& stem) {
    for (int k = 0; k < stem.headCount && k < kMaxHeads; ++k) {
      const Rect& b = stem.heads[k].box;
      const int w = std::min(b.right, rect.right) - std::max(b.left, rect.left);
      const int h = std::min(b.bottom, rect.bottom) - std::max(b.top, rect.top);
      if (w > 0 && h > 0) most = std::max(most, double(w) * h / (double(b.Width()) * b.Height()));
    }
  };
  for (const auto& stave : m_Page.m_apStaves) {
    // Stops at the first missing record, the same limit as GetStaveCount, and creates none.
    if (!stave) break;
    for (int k = 0; k < stave->stemCount; ++k) cover(stave->GetStem(k));
  }
  for (const StemlessChord& c : m_Page.m_StemlessChords) cover(c.chord);
  return most;
}

int CPageRecognizer::GetStaveCount() const {
  // With records 0, 1 and 3 made the answer is 2.
  int n = 0;
  while (n < kMaxStaveRecords && m_apStaves[size_t(n)]) ++n;
  return n;
}

void CPageRecognizer::ClearStaves() {
  for (auto& stave : m_apStaves) stave.reset();
  m_aStaffLinks = LinkedStaves();
}

std::array<std::array<int, 2>, kMaxStaveRecords> CPageRecognizer::LinkedStaves() {
  std::array<std::array<int, 2>, kMaxStaveRecords> links;
  for (auto& l : links) l = {1, 1};
  return links;
}

void CPageRecognizer::ClearFindings() {
  for (CCandidateList* list :
       std::initializer_list<CCandidateList*>{&m_KeyAreas, &m_ChordDiagramAreas, &m_ChordDiagrams, &m_TextAreas, &m_Clefs,
                                              &m_KeySignatures, &m_TimeSignatures, &m_Rests, &m_Barlines, &m_Beams})
    list->RemoveAll();
  m_pText.reset();
  m_Arpeggios.Clear();
  m_LineSymbols.ClearCandidates();
  m_StemlessChords.clear();
  m_SignLists.Clear();
  m_StemFinder.Clear();
  m_SizeBytes[0] = m_SizeBytes[1] = 0;
  ClearStaves();
  // Only the mask's layer is taken off here; a thickened page stays with the job until Clear or
  // RestorePrintedPage.
  ReleaseMask();
  m_pSigns.reset();
  m_LayoutPlan = PageLayoutPlan{};
  m_BarlinePlan = BarlinePlan{};
}

bool CPageRecognizer::StartMask(RecognitionJob& job) {
  // Without this, a second start would save the first mask's copy as the job's own page and later
  // hand back a freed buffer.
  ReleaseMask();
  if (!job.pDibHeader || !m_Page.m_pStavesTable) return false;
  // Saved before anything can fail, because ReleaseMask writes this pointer back on the failure
  // paths too.
  m_pMaskJob = &job;
  m_pJobPage = job.pDibHeader;
  // The caller's page stays as it came: the mask paints a copy of its own.
  m_pMaskPage = m_Mask.CopyOf(job.pDibHeader);
  if (!m_pMaskPage || !m_Mask.SetUp(&job, m_pMaskPage.get(), *m_Page.m_pStavesTable, kMaskProtectionLevel)) {
    ReleaseMask();
    return false;
  }
  m_pPageCopy = m_Mask.CopyPage();
  if (!m_pPageCopy) {
    ReleaseMask();
    return false;
  }
  // The job is switched last, once both copies exist.
  job.pDibHeader = m_pMaskPage.get();
  return true;
}

void CPageRecognizer::SwapPageCopy() {
  if (!m_pPageCopy || !m_Mask.IsSetUp()) return;
  m_Mask.SwapPage(m_pPageCopy.get());
  // Only the owners change places; neither buffer moves, so pointers to them stay valid. A second
  // call restores the first arrangement.
  std::swap(m_pMaskPage, m_pPageCopy);
}

void CPageRecognizer::ReleaseMask() {
  // The job gets its pointer back and the mask is reset before the copies are freed, so neither is
  // left on released memory. Without a mask the call changes nothing, which lets callers use it
  // freely.
  if (m_pMaskJob) m_pMaskJob->pDibHeader = m_pJobPage;
  m_pMaskJob = nullptr;
  m_pJobPage = nullptr;
  m_Mask.Reset();
  m_pMaskPage.reset();
  m_pPageCopy.reset();
}

bool CPageRecognizer::ThickenJobPage(RecognitionJob& job) {
  // Starting from the printed page keeps strokes from being thickened twice. Call this before
  // StartMask: with a mask up and no thickened page, the mask's copy would be saved as the printed
  // page.
  RestorePrintedPage();
  m_pThickPage = ThickenedCopy(job.pDibHeader);
  if (!m_pThickPage) return false;
  m_pThickJob = &job;
  m_pPrintedPage = job.pDibHeader;
  job.pDibHeader = m_pThickPage.get();
  return true;
}

void CPageRecognizer::RestorePrintedPage() {
  // The mask's copies are of the thickened page: they go first.
  if (m_pThickJob) {
    ReleaseMask();
    m_pThickJob->pDibHeader = m_pPrintedPage;
  }
  m_pThickJob = nullptr;
  m_pPrintedPage = nullptr;
  m_pThickPage.reset();
}

void CPageRecognizer::Clear() {
  ClearFindings();
  RestorePrintedPage();
  m_Page.ReleaseBuffers();
}

void AddBarlineCandidates(CPageRecognizer& recognizer) {
  const CRecogPage& page = recognizer.m_Page;
  if (!page.m_pStavesTable || !page.m_pBarlineTable || !page.m_pSpaceBarlineTable) return;
  // Units become pixels here: with a unit of 10, near is 20.
  const int near = kSpaceBarlineUnits * page.m_nRecogUnit;
  const StavesTable& staves = *page.m_pStavesTable;
  for (int i = 0; i < staves.staffCount && i < kMaxPageStaves; ++i) {
    const BarlineBlock& bars = page.m_pBarlineTable->staff[i];
    const BarlineBlock& spaces = page.m_pSpaceBarlineTable->staff[i];
    const int n = std::min<int>(bars.count(), kBarlinesPerStaff);
    const int m = std::min<int>(spaces.count(), kBarlinesPerStaff);
    // Record 0 is passed over in both tables, so a block whose count is 1 adds nothing.
    for (int k = 1; k < n; ++k) {
      const BarlineRecord& b = bars.rec[k];
      recognizer.AddBarlineCandidate(i, Rect16(b.left, b.top, b.right, b.bottom), kBarlineCandidate);
      for (int j = 1; j < m; ++j) {
        const BarlineRecord& s = spaces.rec[j];
        // The break relies on space-barlines ordered by left edge. For a bar at 300 and near 20,
        // one at 279 is skipped, those from 280 to 320 are taken, and 321 ends the scan. One at
        // 310 is handed over again for a bar at 320.
        if (s.left - b.left > near) break;
        if (std::abs(s.left - b.left) <= near)
          recognizer.AddBarlineCandidate(i, Rect16(s.left, s.top, s.right, s.bottom), kSpaceBarlineCandidate);
      }
    }
  }
}

}  // namespace vuvoze
