#pragma once
// The geometry of one page being recognised: its size, its resolution units, its run stores,
// its staff and barline tables and the work blocks of staff detection. Every stage of page
// geometry takes the page it works on; nothing of a page is process-wide, so two pages can be
// recognised at once in two threads (each with its own CRecogPage).
//
// Lifetime: the buffers are held from the page set-up (page_setup.h) until ReleaseBuffers or
// the object's end. Copies are not allowed: the object owns its memory blocks.

#include <cstdint>

#include "platform/core/progress.h"
#include "recognition/geometry/page_buffers.h"
#include "recognition/geometry/recog_messages.h"
#include "recognition/geometry/run_store.h"
#include "recognition/geometry/staff_tables.h"
#include "store/store_units.h"

namespace vuvoze {

// Resolution of a page that states none.
constexpr int kDefaultPageDpi = 300;
// Inches a metre as the recognition reads a page's resolution: a little over 0.0254, so that
// 11,811 pels a metre (300 dpi written in whole pels) is read as 300, truncated.
constexpr double kRecognitionInchesPerMetre = 0.0254023;

class CRecogPage {
 public:
  CRecogPage() = default;
  ~CRecogPage() { ReleaseBuffers(); }
  CRecogPage(const CRecogPage&) = delete;
  CRecogPage& operator=(const CRecogPage&) = delete;

  // The dpi of a resolution in true pixels per metre as recognition takes it (300 for 0).
  static int RecognitionDpi(int32_t pelsPerMeter);
  // Sets the resolution units from a dpi: the dpi, dpi / 64 and dpi / 6.
  void SetUnits(int dpi);
  // Sets the units from the horizontal resolution and the page header from the size (a 0 bit
  // black). The caller has checked the size against the 16-bit range of the run form.
  void SetGeometry(int32_t width, int32_t height, int32_t xPelsPerMeter);
  // Releases every buffer that is held (run stores, staff and barline tables, detection
  // work blocks).
  void ReleaseBuffers();

  int Width() const { return m_PageImageHeader.width; }
  int Height() const { return m_PageImageHeader.height; }

  // The page's size and pixel layout.
  PageImageHeader m_PageImageHeader;
  // Resolution units: dots per inch, its small distance unit (dpi / 64) and a sixth of an
  // inch, in pixels.
  int16_t m_nRecogDpi = kDefaultRecogDpi;
  int16_t m_nRecogUnit = kDefaultRecogUnit;
  int16_t m_nRecogSixthInch = kDefaultRecogSixthInch;
  // The run-length form of the page (run_store.h).
  RunStore m_RowRuns;
  RunStore m_ColumnRuns;
  // The held blocks and the tables locked in them.
  PageBlock m_StavesBlock;        // StavesTable
  PageBlock m_BarlineBlock;       // BarlineTable of the barlines
  PageBlock m_SpaceBarlineBlock;  // BarlineTable of the space-barlines
  PageBlock m_StaffWorkBlock;     // StaffWorkTable
  PageBlock m_LongRunBlock;       // LongRunTable
  PageBlock m_StaffProfileBlock;  // kStaffProfileBytes of profile words
  StavesTable* m_pStavesTable = nullptr;
  BarlineTable* m_pBarlineTable = nullptr;
  BarlineTable* m_pSpaceBarlineTable = nullptr;
  BarlineBlock* m_pCurBarlineBlock = nullptr;  // the current staff's block of the barline table
  // The "Heavy beams" recognition option: the first beam estimate of every staff is thicker.
  bool m_bHeavyBeams = false;
  // The "Bowings" recognition option: up- and down-bow marks are sought above the stems.
  bool m_bBowings = false;
  // The "Hymnal Fonts" recognition option: flags are counted by their ink density beside the
  // stem, which suits the short, thick flags of hymnal engraving.
  bool m_bHymnalFonts = false;
  // How far the page's recognition has come (0 .. 1000) and whether it is to stop: the stages
  // move it, the thread that shows the shared display reads it and passes Cancel on. The
  // messages of the page's stages, shown when the page's turn comes. Neither is part of the
  // page's geometry: stages that only read the page report through them.
  mutable CTaskProgress m_Progress;
  mutable CRecogMessages m_Messages;
};

}  // namespace vuvoze
