#include "recognition/driver/recognition_page_passes.h"

#include "recognition/driver/beam_list.h"
#include "recognition/driver/note_stages.h"
#include "recognition/driver/page_recognizer.h"
#include "recognition/driver/sign_emission.h"
#include "recognition/driver/stemless_chords.h"
#include "recognition/geometry/loc_exc.h"
#include "recognition/geometry/stave_params.h"
#include "store/record_stream.h"
#include "store/score_editor_bridge.h"
#include "store/staff_block.h"
#include "store/store_limits.h"
#include "store/store_rows.h"

namespace vuvoze {

namespace {

// Chord columns are laid out again keeping the stem directions recognition found.
constexpr int kLayoutKeepingStems = 5;

// Every chord column of every staff of the row's page laid out again by the editor that works
// on the score; nothing when none does (a batch run measures the chords before it saves).
void LayoutPageChords(ScoreHeader* header, int row) {
  CStoreContext* context = ScoreEditorBridge().FindContext(header);
  LeaveSystem(header, row);
  if (!context) return;
  const uint32_t column = MakeTag("vrte");
  while (GoToSystem(header, row, kStepNext)) {
    for (int s = 0; GoToStaff(header, row, s); ++s) {
      for (SymbolRecord* r = FirstRecord(header, row); r; r = NextTopRecord(header, row)) {
        if (r->m_dwTag != column) continue;
        const int at = GetRecordOffset(header, row);
        const int laid = ScoreEditorBridge().LayoutChord(*context, at, kLayoutKeepingStems, row, 0);
        SeekRecord(header, row, laid >= 0 ? laid : at);
      }
    }
  }
  LeaveSystem(header, row);
}

}  // namespace

void CRecognitionPagePasses::MarkSystemEdges(CPageRecognizer& page, ScoreHeader* header, int row) {
  LeaveSystem(header, row);
  for (int a = 0; GoToSystem(header, row, kStepNext);) {
    const int b = GetStaffCount(header, row);
    if (a < 0 || a >= kMaxStaveRecords || b <= 0 || a + b > kMaxStaveRecords - 1) break;
    page.LinkUp(a) = 0;
    page.LinkDown(a + b - 1) = 0;
    a += b;
  }
  LeaveSystem(header, row);
}

int CRecognitionPagePasses::GetMeanHeadWidth(CPageRecognizer& page) {
  const int n = page.GetStaveCount();
  if (n <= 0) return 0;
  int sum = 0;
  for (int i = 0; i < n; ++i) sum += page.GetStave(i).params.openHeadWidth.mean;
  return sum > 0 ? sum / n : sum;
}

void CRecognitionPagePasses::EmitRecognitionResults(CPageRecognizer& page, ScoreHeader* header, int row) {
  BeamList().EmitBeams(page, header, row);
  page.m_Clefs.EmitAll(header, row);
  page.m_KeySignatures.EmitAll(header, row);
  page.m_TimeSignatures.EmitAll(header, row);
  INoteStages& notes = NoteStages();
  for (int i = 0; i < page.GetStaveCount(); ++i) {
    if (!SeekStaffOnPage(header, row, i)) continue;
    CStaveRecord& stave = page.GetStave(i);
    for (int k = 0; k < stave.stemCount; ++k) {
      CStemRecord& stem = stave.GetStem(k);
      if (stem.emitted) continue;
      try {
        notes.EmitChord(stem, header, row, stave.params, 0);
      } catch (const CLocExc&) {
        // A stem that cannot be written costs that stem only.
      }
    }
    EmitStemlessChords(page, i, header, row);
  }
  LayoutPageChords(header, row);
  page.m_Rests.EmitAll(header, row);
  page.m_Arpeggios.Emit(header, row);
  EmitSignLists(page.m_SignLists, header, row);
  page.m_LineSymbols.EmitLineSymbols(header, row, 0);
}

}  // namespace vuvoze
