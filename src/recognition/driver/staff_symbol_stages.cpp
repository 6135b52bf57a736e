#include "recognition/driver/staff_symbol_classifiers.h"

#include <algorithm>
#include <vector>

#include "recognition/classifiers/arpeggio_flags.h"
#include "recognition/classifiers/rest_recognizer.h"
#include "recognition/classifiers/sign_pass.h"
#include "recognition/classifiers/stem_finder.h"
#include "recognition/classifiers/stemless_heads.h"
#include "recognition/classifiers/symbol_segmenter.h"
#include "recognition/driver/page_recognizer.h"
#include "recognition/driver/recog_options.h"
#include "recognition/geometry/loc_exc.h"
#include "recognition/geometry/page_setup.h"
#include "recognition/geometry/staff_detect.h"

namespace vuvoze {

namespace {

// A measure starts and ends this many recognition units inside its bars.
constexpr int kMeasureInsetUnits = 1;
// A measure whose left edge lies within this many units of the staff's right end is no
// measure: the walk of the staff ends there.
constexpr int kMeasureEdgeUnits = 2;
// The bands above and below a staff reach this many staff heights away from it, and never
// past the middle of the gap to a neighbouring staff.
constexpr int kMeasureBandStaffHeights = 1;

Rect16 BoxRect(const int box[4]) { return Rect16(box[0], box[1], box[2], box[3]); }

CStemFinder::Candidate Region(const Rect16& r) { return {r.left, r.top, r.right, r.bottom}; }

int StaffHeight(const StaveEntry& e) { return e.sample[0].y[4] - e.sample[0].y[0]; }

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
  bool ClassifyStemlessHeads(int box[4], int staff) override { return m_Heads.Classify(box, staff); }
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

// The dynamics and pedal marks, into the page's sign lists.
class SignClients final : public ISegmentClients {
 public:
  SignClients(CPageRecognizer& page, const StavesTable& staves, bool pedals)
      : m_Pass(page.m_Page, staves, page.m_SignLists, pedals) {}
  bool ClassifySign(int box[4], int staff) override { return m_Pass.Classify(box, staff); }

 private:
  CSignPass m_Pass;
};

// One segmentation run; a run that cannot get its memory leaves the page without its finds.
void Segment(CPageRecognizer& page, const StavesTable& staves, ISegmentClients* clients, uint32_t flags) {
  CSymbolSegmenter segmenter(page.m_Page, staves, clients);
  segmenter.m_dwFlags = flags;
  try {
    segmenter.Run();
  } catch (const CLocLostLocalizerAllocateError&) {
  }
  segmenter.Free();
}

}  // namespace

int CStaffSymbolClassifiers::BuildMeasureBox(CPageRecognizer& page, int m, const StaffContext& context,
                                             StaffLineProbe probes[2], MeasureBox& box, BarlineBlock& bars) {
  if (!context.current || m >= kBarlinesPerStaff) return 0;
  m = std::max(m, 1);
  const StaveEntry& e = *context.current;
  const int unit = std::max<int>(1, page.m_Page.m_nRecogUnit);
  const int inset = kMeasureInsetUnits * unit;
  const int count = bars.count();
  // Records 1 .. count - 1 are the staff's bars; a staff without bars closes its second
  // measure at the bar the driver appended as record 2.
  const bool barBefore = m >= 2 && m - 1 < count;
  const bool barAfter = m < count || (count <= 1 && m == 2);
  int left = barBefore ? bars.rec[m - 1].right + inset : e.left + inset;
  const int right = barAfter ? bars.rec[m].left - inset : e.right;
  if (box.previous.right > 0 && box.previous.right < right) left = std::max(left, box.previous.right + inset);
  if (left >= e.right - kMeasureEdgeUnits * unit) return 0;
  const int end = std::max(left, right);

  probes[0] = LinesAt(e, left);
  probes[1] = LinesAt(e, end);
  const int top = std::min(probes[0].y[0], probes[1].y[0]);
  const int bottom = std::max(probes[0].y[4], probes[1].y[4]);
  const int reach = kMeasureBandStaffHeights * StaffHeight(e);
  int upper = top - reach, lower = bottom + reach;
  if (context.previous) {
    const StaffLineProbe p = LinesAt(*context.previous, left);
    upper = std::max(upper, (p.y[4] + top) / 2);
  }
  if (context.next) {
    const StaffLineProbe n = LinesAt(*context.next, left);
    lower = std::min(lower, (bottom + n.y[0]) / 2);
  }
  upper = std::clamp(upper, 0, top);
  lower = std::clamp(lower, bottom, std::max(bottom, page.m_Page.Height()));
  box.upper = Rect16(left, upper, end, top);
  box.staff = Rect16(left, top, end, bottom);
  box.lower = Rect16(left, bottom, end, lower);
  return 1;
}

void CStaffSymbolClassifiers::SegmentPage(CPageRecognizer& page, RecognitionJob& job) {
  const StavesTable* staves = page.m_Page.m_pStavesTable;
  if (!staves || staves->staffCount <= 0) return;
  SignClients signs(page, *staves, (job.options & kRecogPedals) != 0);
  Segment(page, *staves, &signs, kSignSegmentation);
  BlobClients blobs(page, *staves);
  Segment(page, *staves, &blobs, kFullSegmentation);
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
  page.GetStave(staff).LoadStemCandidates(&buffers, page.m_StemFinder);
}

}  // namespace vuvoze
