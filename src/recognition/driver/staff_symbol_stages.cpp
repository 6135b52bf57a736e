#include "recognition/driver/staff_symbol_classifiers.h"

#include <algorithm>
#include <vector>

#include "recognition/classifiers/outer_blobs.h"
#include "recognition/classifiers/rest_recognizer.h"
#include "recognition/classifiers/search_regions.h"
#include "recognition/classifiers/sign_pass.h"
#include "recognition/classifiers/stem_finder.h"
#include "recognition/classifiers/stemless_heads.h"
#include "recognition/classifiers/symbol_segmenter.h"
#include "recognition/driver/late_stems.h"
#include "recognition/driver/page_recognizer.h"
#include "recognition/driver/recog_options.h"
#include "recognition/driver/recognize_signs.h"
#include "recognition/geometry/loc_exc.h"
#include "recognition/geometry/page_setup.h"
#include "recognition/geometry/staff_detect.h"
#include "recognition/geometry/wavy_line.h"

namespace vuvoze {

namespace {

Rect16 BoxRect(const int box[4]) { return Rect16(box[0], box[1], box[2], box[3]); }

CStemFinder::Candidate Region(const Rect16& r) { return {r.left, r.top, r.right, r.bottom}; }

int StaffHeight(const StaveEntry& e) { return e.sample[0].y[4] - e.sample[0].y[0]; }

// Whether the blob's centre lies inside a key signature of its staff, at the staff's start or
// changed after a bar (the naturals that cancel a key count): no note head stands there, and
// a natural, whose strokes close round a white middle a head's size, would be read as one.
bool InKeySignature(const CPageRecognizer& page, int staff, const int box[4]) {
  const int x = (box[0] + box[2]) / 2, y = (box[1] + box[3]) / 2;
  auto inside = [&](const CandidateItem& i) {
    return i.staff == staff && i.rect.left <= x && x < i.rect.right && i.rect.top <= y && y < i.rect.bottom;
  };
  for (const KeySignatureCandidate& k : page.KeySignatures())
    if (inside(k.item)) return true;
  for (const CandidateItem& a : page.m_KeyAreas)
    if (inside(a)) return true;
  return false;
}

// The y of the five lines of staff e at x (the end samples beyond its ends).
StaffLineProbe LinesAt(const StaveEntry& e, int x) {
  int32_t values[6] = {x, 0, 0, 0, 0, 0};
  GetStaffLinesAt(values, &e);
  StaffLineProbe probe;
  probe.x = x;
  std::copy(values + 1, values + 6, probe.y);
  return probe;
}

// The classifiers of the blobs that are not signs: rests go to the page's vertical events,
// stemless heads to its stemless chords, arpeggio lines to its arpeggios.
class BlobClients final : public ISegmentClients {
 public:
  BlobClients(CPageRecognizer& page, const StavesTable& staves)
      : m_Page(page), m_Staves(staves), m_Rests(page.m_Page, staves), m_Heads(page.m_Page, staves) {}

  int ClassifyRest(int box[4], int staff) override {
    int code = 0, confidence = 0;
    return m_Rests.Recognize(box, staff, &code, &confidence) ? code : 0;
  }
  void AddRest(int staff, const int box[4], int code) override {
    m_Page.GetStave(staff);
    m_Page.AddVerticalEvent(staff, BoxRect(box), code);
  }
  bool IsArpeggio(const int box[4], int staff, int16_t* columnBuf, int columnBufLen) override {
    if (staff < 0 || staff >= m_Staves.staffCount) return false;
    int work[4] = {box[0], box[1], box[2], box[3]};
    return vuvoze::IsArpeggio(m_Page.m_Page, work, columnBuf, columnBufLen, StaffHeight(m_Staves.entries[staff]) / 4);
  }
  void AddArpeggio(int staff, const int box[4]) override { m_Page.AddArpeggio(staff, BoxRect(box)); }
  bool ClassifyStemlessHeads(int box[4], int staff) override {
    return !InKeySignature(m_Page, staff, box) && m_Heads.Classify(box, staff);
  }
  // The heads of one blob make one chord.
  bool HasWordBoxes() const override { return true; }
  void HandHeadsToWordBoxes(int staff) override {
    m_Page.AddStemlessChord(staff, &m_Heads.Head(0), m_Heads.GetHeadCount());
  }

 private:
  CPageRecognizer& m_Page;
  const StavesTable& m_Staves;
  CRestRecognizer m_Rests;
  CStemlessHeadPass m_Heads;
};

// The second cut, of the page with what was found erased: the columns of heads that stand
// alone now go to the late stems. Rests and arpeggio lines were taken by the first cut; the
// arpeggio lines are not erased, so asking again would only find them twice.
class LateClients final : public ISegmentClients {
 public:
  LateClients(CPageRecognizer& page, const StavesTable& staves, CLateStemCollector& late)
      : m_Page(page), m_Late(late), m_Heads(page.m_Page, staves) {}

  bool ClassifyStemlessHeads(int box[4], int staff) override {
    return !InKeySignature(m_Page, staff, box) && m_Heads.Classify(box, staff);
  }
  bool HasWordBoxes() const override { return true; }
  void HandHeadsToWordBoxes(int staff) override {
    const int n = m_Heads.GetHeadCount();
    Rect boxes[kMaxStemlessHeads];
    int32_t positions[kMaxStemlessHeads];
    for (int k = 0; k < n; ++k) {
      const StemlessHead& h = m_Heads.Head(k);
      boxes[k] = Rect{h.box[0], h.box[1], h.box[2], h.box[3]};
      positions[k] = h.position;
    }
    m_Late.AddNoteGroup(staff, NoteColumn{n, boxes, positions});
  }

 private:
  const CPageRecognizer& m_Page;
  CLateStemCollector& m_Late;
  CStemlessHeadPass m_Heads;
};

// What the second cut asks: the note columns only.
constexpr uint32_t kLateSegmentation = SEG_STAFF_REGIONS | SEG_GAP_REGIONS | SEG_OPEN_HEADS | SEG_MERGE_PAIRS;

// The dynamics and pedal marks, into the page's sign lists.
class SignClients final : public ISegmentClients {
 public:
  SignClients(CPageRecognizer& page, const StavesTable& staves, bool pedals)
      : m_Pass(page.m_Page, staves, page.m_SignLists, pedals) {}
  bool ClassifySign(int box[4], int staff) override { return m_Pass.Classify(box, staff); }

 private:
  CSignPass m_Pass;
};

}  // namespace

int CStaffSymbolClassifiers::BuildMeasureBox(CPageRecognizer& page, int m, const StaffContext& context,
                                             StaffLineProbe probes[2], MeasureBox& box, BarlineBlock& bars) {
  if (!context.current) return 0;
  const int unit = std::max<int>(1, page.m_Page.m_nRecogUnit);
  if (!MakeMeasureSearchRegions(std::max(m, 1), context, unit, page.m_Page.Height(), bars, box)) return 0;
  probes[0] = LinesAt(*context.current, box.staff.left);
  probes[1] = LinesAt(*context.current, box.staff.right);
  return 1;
}

void CStaffSymbolClassifiers::ScanMeasureBand(CPageRecognizer& page, int mode, MeasureBox& box,
                                              const StaffContext& context, WorkBufferTable& buffers) {
  const int unit = std::max<int>(1, page.m_Page.m_nRecogUnit);
  FindOuterBlobs(page.m_Page, mode == 1, box, context, unit, buffers[kLowerSegments], kSegmentLimit,
                 buffers[kProfileBuffer], buffers[kAreaProfileBuffer]);
}

void CStaffSymbolClassifiers::SegmentPage(CPageRecognizer& page, RecognitionJob& job) {
  const StavesTable* staves = page.m_Page.m_pStavesTable;
  if (!staves || staves->staffCount <= 0) return;
  SignClients signs(page, *staves, (job.options & kRecogPedals) != 0);
  SegmentSigns(page.m_Page, *staves, &signs);
  BlobClients blobs(page, *staves);
  RunSegmentation(page.m_Page, *staves, &blobs, kFullSegmentation);
}

void CStaffSymbolClassifiers::SegmentLate(CPageRecognizer& page, RecognitionJob&, CLateStemCollector& late) {
  const StavesTable* staves = page.m_Page.m_pStavesTable;
  if (!staves || staves->staffCount <= 0) return;
  LateClients heads(page, *staves, late);
  RunSegmentation(page.m_Page, *staves, &heads, kLateSegmentation);
}

void CStaffSymbolClassifiers::AnalyseStaffMeasure(CPageRecognizer& page, const StaffContext& context, WorkBufferTable&,
                                                  MeasureBox& box, int staff) {
  if (!context.current) return;
  CStemFinder& finder = page.m_StemFinder;
  finder.ResetForStaff(staff);
  const StaveEntry* const staves[3] = {context.previous, context.current, context.next};
  const CStemFinder::Candidate regions[3] = {Region(box.upper), Region(box.staff), Region(box.lower)};
  // A stroke that runs into a dynamics or pedal mark ends there.
  std::vector<CStemFinder::Candidate> signs;
  for (int m = 0; m < kSignMarkCount; ++m)
    for (const SignItem& item : page.m_SignLists.Items(SignMark(m)))
      signs.push_back({item.box[0], item.box[1], item.box[2], item.box[3]});
  finder.Run(page.m_Page, staves, regions, nullptr, &signs);
}

void CStaffSymbolClassifiers::BuildStaveStems(CPageRecognizer& page, int staff, WorkBufferTable& buffers) {
  page.m_StemFinder.RemoveNested();
  page.GetStave(staff).LoadStemCandidates(&buffers, page.m_StemFinder, page.Notes());
}

}  // namespace vuvoze
