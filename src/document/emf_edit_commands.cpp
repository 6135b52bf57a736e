// Edit > Unify Signatures: the key and time signatures (and, when asked, the clefs) of the
// score made the same over its systems, and empty measures given rests, as one undo step;
// Edit > Join Voices: neighbouring chords of offset voices joined into common columns.

#include "document/emf_doc.h"
#include "editor/score_editor.h"
#include "editor/score_passes.h"
#include "recognition/driver/recognition_dialogs.h"
#include "scoremidi/score_midi_api.h"
#include "store/measure_numbers.h"
#include "store/program_options.h"
#include "store/row_guards.h"
#include "store/signatures.h"
#include "store/staff_scanners.h"
#include "store/staff_signatures.h"
#include "store/undo_history.h"
#include "store/vez_doc_settings.h"
#include "structure/score_dialogs.h"

namespace vuvoze {

bool CEMFDoc::OnUnifySignatures() {
  ScoreHeader* h = GetEditorHeader();
  if (!h) return false;
  UnifyScoreData data;
  if (!ScoreDialogs().RunUnifyScore(data)) return false;
  UnifySignatures(data);
  return true;
}

bool CEMFDoc::OnJoinVoices() {
  if (!m_pEditor) return false;
  int distance = m_nJoinDistance;
  if (!ScoreDialogs().RunJoinVoices(distance)) return false;
  m_nJoinDistance = distance;
  m_pEditor->BeginUndo(kScopeScore);
  const int joins = JoinOffsetVoices(*m_pEditor, distance, kJoinByOverlap, m_nRecogDistance, 0);
  m_pEditor->EndUndo(joins > 0);
  if (joins > 0) SetModifiedFlag(true);
  UpdateAllViews(nullptr, kHintRepaint);
  return true;
}

namespace {

// The program's show bit of the question after a recognition, and the stored answer (in the
// 16-bit word at 42 of the VEZDocument block).
constexpr uint32_t kShowUnifyQuestion = 0x100000;
constexpr size_t kRecogAnswers = 42;
constexpr uint16_t kUnifyAfterRecognition = 0x400;

// Whether the staves of a score-part start in different keys, or its time signatures are not
// all the same: what a recognition that misread a signature leaves behind.
bool SignaturesDiffer(CStoreContext& context) {
  ScoreHeader* h = context.GetScore();
  StorePosition kept{};
  SavePosition(h, kWalkRow, &kept);
  bool differ = false;
  for (int part = 0; part < GetPartCount(h) && !differ; ++part) {
    int key = INT32_MIN, time = -1;
    LeaveToHeader(h, kWalkRow);
    if (!GoToPart(h, kWalkRow, part)) continue;
    for (int page = 0; page < GetPageCount(h, kWalkRow) && !differ; ++page) {
      if (!GoToPage(h, kWalkRow, page)) continue;
      for (int system = 0; system < GetSystemCount(h, kWalkRow) && !differ; ++system) {
        if (!GoToSystem(h, kWalkRow, system)) continue;
        for (int staff = 0; staff < GetStaffCount(h, kWalkRow) && !differ; ++staff) {
          if (!GoToStaff(h, kWalkRow, staff)) continue;
          const int k = CStaffScanner(&context, kWalkRow).GetStaffKey();
          differ = key != INT32_MIN && k != key;
          key = k;
          const StaffBlock* sb = h->m_aRow[kWalkRow].m_pStaff;
          for (int at = 0; sb && at <= sb->m_nLastRecord && !differ;) {
            const auto* r = reinterpret_cast<const SymbolRecord*>(sb->RecordArea() + at);
            if (r->m_nLength == 0) break;
            if (GetKindOfTag(r) == SK_TIME_SIG) {
              const int t = RecU8(r, kTimeNumeratorOffset) | RecU8(r, kTimeDenominatorOffset) << 8;
              differ = time >= 0 && t != time;
              time = t;
            }
            at += r->m_nLength;
          }
        }
      }
    }
  }
  LeaveToHeader(h, kWalkRow);
  RestorePosition(h, kWalkRow, &kept);
  return differ;
}

}  // namespace

bool CEMFDoc::OnUnifyAfterRecognition() {
  ScoreHeader* h = GetEditorHeader();
  if (!h || !m_pEditor || !SignaturesDiffer(*m_pEditor)) return false;
  // Without the program's settings (no shell) a recognised score keeps what was found.
  uint8_t* settings = ProgramOptions().GetVezDocSettings();
  if (!settings) return false;
  bool unify = RecU16(settings, kRecogAnswers) & kUnifyAfterRecognition;
  const uint32_t shown = ProgramOptions().GetShowBits();
  if (shown & kShowUnifyQuestion) {
    int16_t answer = unify ? 1 : 0;
    // Cancel keeps the stored choice and asks again next time.
    if (g_RecognitionDialogs.Get().RunUnifyAfterRecognition(&answer)) {
      unify = answer & 1;
      SetRecU16(settings, kRecogAnswers,
                uint16_t(unify ? RecU16(settings, kRecogAnswers) | kUnifyAfterRecognition
                               : RecU16(settings, kRecogAnswers) & ~kUnifyAfterRecognition));
      ProgramOptions().SetShowBits((answer & 2) ? shown | kShowUnifyQuestion : shown & ~kShowUnifyQuestion);
    }
  }
  if (!unify) return false;
  EnableMidiSync(m_pStore, false);
  m_pEditor->BeginUndo(kScopeScore);
  {
    // Every score-part from its first system, wherever the editing position stands: a
    // recognition leaves it on the first part without a system, where the passes do nothing.
    CRowPosition keep(m_pEditor.get(), kEditRow, true);
    for (int part = 0; part < GetPartCount(h); ++part) {
      LeaveToHeader(h, kEditRow);
      if (!GoToPart(h, kEditRow, part) || !GoToPage(h, kEditRow, 0) || !GoToSystem(h, kEditRow, 0) ||
          !GoToStaff(h, kEditRow, 0))
        continue;
      UnifyTimeSignatures(*m_pEditor, false);
      UnifyKeySignatures(*m_pEditor, false);
    }
  }
  EnableMidiSync(m_pStore, true);
  ScoreMidi().RebuildScoreMidi(h, kMidiRow, kWholeScoreProgress);
  m_pEditor->EndUndo(true);
  SetModifiedFlag(true);
  UpdateAllViews(nullptr, kHintRepaint);
  return true;
}

void CEMFDoc::UnifySignatures(const UnifyScoreData& data) {
  ScoreHeader* h = GetEditorHeader();
  if (!h || !m_pEditor) return;
  EnableMidiSync(m_pStore, false);
  m_pEditor->BeginUndo(kScopeScore);
  if (data.m_bClefs) UnifyClefs(*m_pEditor, data.m_bClefsFromFirstMeasure);
  if (data.m_bKeyAndTime) {
    UnifyTimeSignatures(*m_pEditor, data.m_bKeyFromFirstSystem);
    UnifyKeySignatures(*m_pEditor, data.m_bKeyFromFirstSystem);
  }
  if (data.m_bEmptyRests) FillEmptyMeasures(*m_pEditor, true);
  EnableMidiSync(m_pStore, true);
  ScoreMidi().RebuildScoreMidi(h, kMidiRow, kWholeScoreProgress);
  m_pEditor->EndUndo(true);
  if (data.m_bClefs || data.m_bKeyAndTime || data.m_bEmptyRests) {
    SetModifiedFlag(true);
    UpdateAllViews(nullptr, kHintRepaint);
  }
}

}  // namespace vuvoze
