#pragma once
// The symbol classifiers as recognition calls them: the answers of the classifiers that
// exist, the staff-start and after-bar signs, the measure boxes, the segmentation and the
// stems. Every page uses them unless a test gives it fakes. What has no classifier yet keeps
// the interface's answer (nothing found). It keeps no state: pages share it.

#include "recognition/classifiers/staff_symbols.h"

namespace vuvoze {

class CStaffSymbolClassifiers : public IStaffSymbolClassifiers {
 public:
  int FindStaffStartClef(CPageRecognizer& rec, StaffSymbolRects& rects, WorkBufferTable& buffers,
                         const StaveEntry& staff, int index) override;
  int FindClefChange(CPageRecognizer& rec, const Rect16& range, WorkBufferTable& buffers, int staff) override;
  int FindSignatureChange(CPageRecognizer& rec, int staff, int x, MeasureSlot& slot, const StaffContext& context,
                          WorkBufferTable& buffers) override;
  int FindKeySignature(CPageRecognizer& rec, int mode, int clef, StaffSymbolRects& rects, const StaffContext& context,
                       WorkBufferTable& buffers) override;
  void FindTimeSignatures(CPageRecognizer& rec, const StaffContext& context, WorkBufferTable& buffers,
                          MeasureSlot& slot) override;
  bool StaffStartShowsNoKey(CPageRecognizer& rec, const StaffSymbolRects& rects, int staff) override;
  // The chord diagrams above the system's first staff, with the strings of the Fretboard
  // Strings choice (none sought without one): into the page's diagrams and its areas.
  void FindChordDiagrams(CPageRecognizer& rec, const StaffContext& context, WorkBufferTable& buffers,
                         MeasureBox& box) override;

  // The measure boxes of a staff, the stem candidates of each measure and the stems they
  // give, and the blobs of the rest of the page: rests, arpeggios, dynamics and pedal marks
  // into the page's lists (staff_symbol_stages.cpp).
  int BuildMeasureBox(CPageRecognizer& page, int m, const StaffContext& context, StaffLineProbe probes[2],
                      MeasureBox& box, BarlineBlock& bars) override;
  void SegmentPage(CPageRecognizer& page, RecognitionJob& job) override;
  void SegmentLate(CPageRecognizer& page, RecognitionJob& job, CLateStemCollector& late) override;
  void AnalyseStaffMeasure(CPageRecognizer& page, const StaffContext& context, WorkBufferTable& buffers,
                           MeasureBox& box, int staff) override;
  // The blobs clear of the staff in one measure's region below it (mode 1) or above it, into
  // the lower segment list.
  void ScanMeasureBand(CPageRecognizer& page, int mode, MeasureBox& box, const StaffContext& context,
                       WorkBufferTable& buffers) override;
  void BuildStaveStems(CPageRecognizer& page, int staff, WorkBufferTable& buffers) override;
};

}  // namespace vuvoze
