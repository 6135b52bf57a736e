#pragma once
// Cuts the ink that the staff, barline and stem stages left on a page into small boxes
// (blobs) and hands each one to a chain of classifiers.
//
// The regions of the staves and of the gaps between them are cut by recursive projection:
// a column cut on the compacted column-profile differences finds strips that rise sharply
// and fall back within half a staff height, two row cuts and a second column cut split the
// strip into bands of ink, and each band becomes a box. Boxes that touch are merged as they
// are pushed. Each box then goes to the classifiers in a fixed order (rests, stemless heads,
// arpeggios, signs); the first that claims it ends its dispatch. A last pass unites pairs of
// neighbouring unclaimed boxes and asks the classifiers about the union.
//
// The segmenter keeps no result of its own: the classifiers write what they recognise into
// their owner's lists through ISegmentClients. Coordinates are page pixels, x to the right,
// y downwards; a box's right and bottom are exclusive.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "recognition/geometry/staff_tables.h"

namespace vuvoze {

class CRecogPage;

// One blob: a negative left marks it consumed (claimed or merged away); its true left is the
// absolute value.
struct SegmentBox {
  int16_t left, top, right, bottom;
  bool consumed() const { return left < 0; }
  int trueLeft() const { return left < 0 ? -left : left; }
};

// Configuration bits of a run.
constexpr uint32_t SEG_STAFF_REGIONS = 0x0001;  // cut the region of every staff
constexpr uint32_t SEG_GAP_REGIONS = 0x0002;    // cut above, between and below the staves
constexpr uint32_t SEG_RESTS = 0x0004;          // ask the rest classifier
constexpr uint32_t SEG_OPEN_HEADS = 0x0008;     // ask the stemless note-head pass
constexpr uint32_t SEG_ARPEGGIOS = 0x0010;      // ask the arpeggio check
constexpr uint32_t SEG_SIGNS = 0x0040;          // ask the dynamic and pedal mark pass
constexpr uint32_t SEG_MERGE_PAIRS = 0x4000;    // unite unclaimed neighbours after classifying
// The gaps only, signs only, with the pair pass (bit 0x8000 is kept for files of settings
// that carry it; nothing reads it).
constexpr uint32_t kSignSegmentation = 0xC042;
// Everything but the sign pass.
constexpr uint32_t kFullSegmentation = 0xFFFFFFFFu & ~uint32_t(0x0020) & ~SEG_SIGNS;

// A rise of at least this many black pixels between neighbouring columns (after the rises
// of a slope are summed) may start a strip of the column cut.
constexpr int kStripRisePixels = 4;
// The box stack: its first capacity and its growth step, in boxes.
constexpr int kBoxStackStart = 1000;
constexpr int kBoxStackStep = 200;
// A pair of boxes is united only when the union is at most this many line spacings wide and
// high.
constexpr int kPairSpanSpacings = 4;
// The progress display is stepped once per this many boxes.
constexpr int kProgressBoxStride = 100;
// Rest value codes after which a flag of a further stroke may stand above the found part.
constexpr int kFirstFlaggedRestCode = 5;
constexpr int kLastFlaggedRestCode = 8;

// What the classifiers of a run do with a box. Each is asked only when the run's flags ask
// for it; the defaults claim nothing. Boxes are in/out: left, top, right, bottom.
class ISegmentClients {
 public:
  virtual ~ISegmentClients() = default;
  // The note value code of a rest that fills the box (the box refined to it), 0 when none.
  virtual int ClassifyRest(int box[4], int staff);
  // Takes a recognised rest; may throw CLocExc (the box stays claimed).
  virtual void AddRest(int staff, const int box[4], int code);
  // True when stemless note heads fill the box.
  virtual bool ClassifyStemlessHeads(int box[4], int staff);
  // Hands the heads found for the staff to the word-box grouper; may throw CLocExc.
  virtual void HandHeadsToWordBoxes(int staff);
  // True when the box holds a wavy arpeggio line; the column buffer (page width) is scratch.
  virtual bool IsArpeggio(const int box[4], int staff, int16_t* columnBuf, int columnBufLen);
  virtual void AddArpeggio(int staff, const int box[4]);
  // True when a dynamic or pedal mark fills the box (the box refined to it).
  virtual bool ClassifySign(int box[4], int staff);
  // Whether a word-box grouper takes the heads of the stemless head pass.
  virtual bool HasWordBoxes() const;
};

class CSymbolSegmenter {
 public:
  // Clears the object, takes a column buffer of the page width and the first box stack.
  CSymbolSegmenter(const CRecogPage& page, const StavesTable& staves, ISegmentClients* clients);
  CSymbolSegmenter(const CSymbolSegmenter&) = delete;
  CSymbolSegmenter& operator=(const CSymbolSegmenter&) = delete;

  // Cuts every region the flags ask for, then classifies. A page without staves has no
  // regions. Throws CLocLostLocalizerAllocateError when a profile buffer cannot grow.
  int Run();
  // Releases the box stack and the profile buffers.
  void Free();

  // The per-box dispatch; true when a classifier claimed the box (which may be refined).
  bool ClassifyBox(int box[4]);
  // The staff whose middle is nearest the box's middle, walking the table while the
  // distance falls; 0 without staves.
  int NearestStaff(const int box[4]) const;

  // The region cuts, one level each (exposed so that each can be checked on its own).
  void CutColumns(int left, int top, int right, int bottom, int halfHeight);
  void PushMerged(SegmentBox box);
  void ClassifyRegions();
  void ClassifyAll();
  void MergePass(int spacing);

  uint32_t m_dwFlags = 0xFFFFFFFFu;
  std::vector<SegmentBox>& Boxes() { return m_Boxes; }
  const std::vector<SegmentBox>& Boxes() const { return m_Boxes; }

 private:
  void CutRowsFirst(int left, int top, int right, int bottom);
  void CutColumnsSecond(int left, int top, int right, int bottom);
  void CutRowsSecond(int left, int top, int right, int bottom);
  int16_t* Grown(std::vector<int16_t>& buf, int size);
  void Consume(size_t i);
  bool ClassifyAsRest(int box[4], int staff);

  const CRecogPage& m_Page;
  const StavesTable& m_Staves;
  ISegmentClients* m_pClients;
  std::vector<int16_t> m_ColumnBuf;  // the page width; scratch of the classifiers too
  std::vector<int16_t> m_RowBuf1, m_RowBuf2, m_ColumnBuf2;
  std::vector<SegmentBox> m_Boxes;
  int m_rcPage[4] = {};
};

// One run of the segmenter with the given flags, its buffers freed afterwards; a run that
// cannot get its memory leaves the page without its finds.
void RunSegmentation(const CRecogPage& page, const StavesTable& staves, ISegmentClients* clients, uint32_t flags);
// Signs of a page: the gaps between the staves, the sign classifiers, the pair pass.
void SegmentSigns(const CRecogPage& page, const StavesTable& staves, ISegmentClients* clients);

// Band search over a profile of n values: a band starts at the first value above threshold
// and ends at the first later value below it (values equal to it continue the band); a band
// that reaches the profile's end ends at n. Calls band(start, end) for each.
template <typename F>
void ForEachBand(const int16_t* v, int n, int threshold, F&& band) {
  int i = 0;
  while (i < n) {
    if (v[i] <= threshold) {
      ++i;
      continue;
    }
    int end = i + 1;
    while (end < n && v[end] >= threshold) ++end;
    band(i, end);
    i = end;
  }
}

// Replaces a column profile of n values by its differences compacted into one value per
// slope: the rises of a rising run summed into its first element, the falls of a falling
// run into its last, every other element 0.
void CompactDifferences(int16_t* v, int n);

// Boxes overlap when a corner of either lies inside or on the border of the other.
bool BoxesOverlap(const int a[4], const int b[4]);
// a lies inside b, border included.
bool BoxInside(const int a[4], const int b[4]);

}  // namespace vuvoze
