#include "recognition/driver/recognition_page_passes.h"

#include "recognition/classifiers/clefs.h"
#include "recognition/driver/beam_list.h"
#include "recognition/driver/chord_output.h"
#include "recognition/driver/note_stages.h"
#include "recognition/driver/page_recognizer.h"
#include "recognition/driver/recog_rect.h"
#include "recognition/driver/recognize_signs.h"
#include "recognition/driver/sign_emission.h"
#include "recognition/driver/stemless_chords.h"
#include "recognition/geometry/loc_exc.h"
#include "recognition/geometry/page_setup.h"
#include "recognition/geometry/stave_params.h"
#include "store/record_stream.h"
#include "store/record_tags.h"
#include "store/score_blocks.h"
#include "store/score_editor_bridge.h"
#include "store/signatures.h"
#include "store/staff_block.h"
#include "store/store_context.h"
#include "store/store_limits.h"
#include "store/store_rows.h"

namespace vuvoze {

namespace {

// Chord columns are laid out again keeping the stem directions recognition found.
constexpr int kLayoutKeepingStems = 5;
// Progress of the page's range of 1000 after the stem passes and after the line symbols.
constexpr int kProgressAfterStems = 550;
constexpr int kProgressAfterPasses = 950;

// Every chord column of every staff of the row's page laid out by the editor, through the
// score's context (nothing without an editor), once all are written.
void LayoutPageChords(CStoreContext& context, int row) {
  ScoreHeader* header = context.GetScore();
  LeaveSystem(header, row);
  if (!context.HasEditor()) return;
  while (GoToSystem(header, row, kStepNext)) {
    for (int s = 0; GoToStaff(header, row, s); ++s) {
      for (SymbolRecord* r = FirstRecord(header, row); r; r = NextTopRecord(header, row)) {
        if (r->m_dwTag != kTagChordColumn && r->m_dwTag != kTagGraceColumn) continue;
        const int at = GetRecordOffset(header, row);
        const int laid = context.Editor().LayoutChord(context, at, kLayoutKeepingStems, row, 0);
        SeekRecord(header, row, laid >= 0 ? laid : at);
      }
    }
  }
  LeaveSystem(header, row);
}

}  // namespace

void CRecognitionPagePasses::MarkSystemEdges(CPageRecognizer& page) {
  for (const auto& [a, b] : page.Systems()) {
    if (a < 0 || a >= kMaxStaveRecords || b <= 0 || a + b > kMaxStaveRecords - 1) break;
    page.LinkUp(a) = 0;
    page.LinkDown(a + b - 1) = 0;
  }
}

void CRecognitionPagePasses::BuildBeams(CPageRecognizer& page) {
  try {
    page.m_Beams.Sort();
  } catch (const CLocExc&) {
    // What the building could not settle leaves the beams it made; the stems stay as found.
  }
}

int CRecognitionPagePasses::GetMeanHeadWidth(CPageRecognizer& page) {
  const int n = page.GetStaveCount();
  if (n <= 0) return 0;
  int sum = 0;
  for (int i = 0; i < n; ++i) sum += page.GetStave(i).params.openHeadWidth.mean;
  return sum > 0 ? sum / n : sum;
}

namespace {

// Signatures are written where the page has them. Realigning the system's measures after each
// one would move what was written before it (the beams, the first barline) right by the
// signature's width while what is written after keeps its page place, so the measures are
// held while the page's signatures are written.
class CHoldMeasureAlignment {
 public:
  CHoldMeasureAlignment(ScoreHeader* header, int row) : m_pHeader(header), m_nRow(row) {
    if (ScorePart* part = Part()) {
      m_bSaved = part->m_bSwitches;
      part->m_bSwitches |= kPartHoldAlignment;
      m_bHeld = true;
    }
  }
  ~CHoldMeasureAlignment() {
    if (ScorePart* part = m_bHeld ? Part() : nullptr)
      part->m_bSwitches = uint8_t((part->m_bSwitches & ~kPartHoldAlignment) | (m_bSaved & kPartHoldAlignment));
  }
  CHoldMeasureAlignment(const CHoldMeasureAlignment&) = delete;
  CHoldMeasureAlignment& operator=(const CHoldMeasureAlignment&) = delete;

 private:
  ScorePart* Part() const {
    const StoreCursor& c = m_pHeader->m_aRow[m_nRow];
    return c.m_nDepth >= kDepthPart ? c.m_pPart : nullptr;
  }
  ScoreHeader* m_pHeader;
  int m_nRow;
  uint8_t m_bSaved = 0;
  bool m_bHeld = false;
};

// Flags stacked beside a stem (thirty-second notes and shorter) curl like a small treble clef,
// and so does a sharp's pair of strokes beside a chord's stem with a head above the staff: the
// search for clef changes inside a measure can take either for one. No clef change is drawn
// over a note's stem: a change whose box meets a stem of its staff that has heads, or that
// stem's flags, is part of that note.
bool MeetsNoteStem(CPageRecognizer& page, const CandidateItem& clef) {
  if (clef.staff < 0 || clef.staff >= page.GetStaveCount()) return false;
  CStaveRecord& stave = page.GetStave(clef.staff);
  for (int k = 0; k < stave.stemCount; ++k) {
    const CStemRecord& stem = stave.GetStem(k);
    if (stem.headCount <= 0 || stem.stemless) continue;
    const Rect box = stem.flagCount > 0 ? UnionRect(stem.stemRect, stem.flagBox) : stem.stemRect;
    if (RectsIntersect(box, clef.rect)) return true;
  }
  return false;
}

void DropClefChangesOnNoteStems(CPageRecognizer& page) {
  for (int i = page.m_Clefs.GetCount() - 1; i >= 0; --i) {
    const CodedCandidate& c = page.m_Clefs[size_t(i)];
    if ((c.code & kClefChangeBit) && MeetsNoteStem(page, c.item)) page.m_Clefs.EraseAt(i);
  }
}

}  // namespace

void CRecognitionPagePasses::EmitRecognitionResults(CPageRecognizer& page, CStoreContext& context, int row) {
  ScoreHeader* header = context.GetScore();
  // The lists are written without the editor: laid out as they are written, the records would
  // move under the later lists of the same page, which place what they write by what
  // recognition measured. The editor of the caller's context lays the page out once its
  // chords stand, and it alone makes the ties and shapes the slurs of the line symbols.
  CStoreContext writing(context.m_pStore, header, kWithoutEditor);
  page.m_Beams.EmitAll(writing, row);
  DropClefChangesOnNoteStems(page);
  {
    CHoldMeasureAlignment hold(header, row);
    page.m_Clefs.EmitAll(writing, row);
    page.m_KeySignatures.EmitAll(writing, row);
    page.m_TimeSignatures.EmitAll(writing, row);
  }
  // Before the chords: a chord column is written round what stands at its x, while a record
  // written among a column's records afterwards would part the column from its stems.
  page.m_ChordDiagrams.EmitAll(writing, row);
  INoteStages& notes = page.Notes();
  for (int i = 0; i < page.GetStaveCount(); ++i) {
    if (!SeekStaffOnPage(header, row, i)) continue;
    CStaveRecord& stave = page.GetStave(i);
    // Grace notes last: each is written in front of the chord it ornaments.
    for (const bool grace : {false, true})
      for (int k = 0; k < stave.stemCount; ++k) {
        CStemRecord& stem = stave.GetStem(k);
        if (stem.emitted || IsGraceStem(stem, stave.params) != grace) continue;
        try {
          if (grace)
            EmitGraceNote(stem, header, row, stave.params);
          else
            notes.EmitChord(stem, header, row, stave.params, 0);
        } catch (const CLocExc&) {
          // A stem that cannot be written costs that stem only.
        }
      }
    EmitStemlessChords(page, i, header, row);
  }
  LayoutPageChords(context, row);
  page.m_Rests.EmitAll(writing, row);
  page.m_Arpeggios.Emit(header, row);
  EmitSignLists(page.m_SignLists, header, row);
  page.m_LineSymbols.EmitLineSymbols(header, row, 0, &context);
}

// ---- the steps -----------------------------------------------------------------------------

bool StepSystemEdges(CPageRecognizer& page) {
  CRecognitionPagePasses().MarkSystemEdges(page);
  return true;
}

bool StepStavesStems(CPageRecognizer& page) {
  CRecognitionPagePasses().JoinStavesStems(page);
  return true;
}

bool StepBeams(CPageRecognizer& page) {
  CRecognitionPagePasses().BuildBeams(page);
  return true;
}

bool StepNotes(CPageRecognizer& page) {
  CRecognitionPagePasses().RunStemPostPasses(page);
  page.m_Page.m_Progress.SetPos(kProgressAfterStems);
  return true;
}

bool StepHeadWidth(CPageRecognizer& page) {
  page.Job().meanHeadWidth = CRecognitionPagePasses().GetMeanHeadWidth(page);
  return true;
}

bool StepMaskAndRecheck(CPageRecognizer& page) {
  CRecognitionPagePasses().MaskAndRecheck(page, page.Job());
  return true;
}

bool StepLateRecheck(CPageRecognizer& page) {
  CRecognitionPagePasses().RunLateRecheck(page, page.Job());
  return true;
}

bool StepLineSymbols(CPageRecognizer& page) {
  if (WorkBufferTable* buffers = SignsBuffers(page))
    CRecognitionPagePasses().LocaliseLineSymbols(page, page.Job(), *buffers);
  page.m_Page.m_Progress.SetPos(kProgressAfterPasses);
  return true;
}

bool StepEmitSymbols(CPageRecognizer& page) {
  PageWriteTarget* target = page.Target();
  if (!target) return false;
  CRecognitionPagePasses().EmitRecognitionResults(page, *target->context, 0);
  return true;
}

}  // namespace vuvoze
