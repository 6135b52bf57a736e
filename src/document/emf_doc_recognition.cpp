// A score from scanned pages: choosing the pages, recognising them into a new or the open
// score, and what the recognised score goes through before it is shown.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "document/emf_doc.h"
#include "document/recognition_passes.h"
#include "document/recognized_score.h"
#include "document/score_doc_services.h"
#include "images/image_files.h"
#include "platform/core/ui.h"
#include "recognition/driver/batch_recognition.h"
#include "recognition/driver/recog_options.h"
#include "recognition/driver/recog_page_source.h"
#include "recognition/driver/recognition_dialogs.h"
#include "scoremidi/score_midi_api.h"
#include "store/program_options.h"
#include "store/store.h"
#include "store/undo_history.h"
#include "store/vez_doc_settings.h"

namespace vuvoze {

namespace {
constexpr uint32_t kStrRecognitionFailed = 40;         // "Recognition failed or canceled"
constexpr uint16_t kViewShowPageInformation = 0x4000;  // bit 14 of the VEZView settings' first word

// Pages in every part of the score.
int32_t CountScorePages(ScoreHeader* h) {
  int32_t count = 0;
  LeaveToHeader(h, kEditRow);
  for (int p = 0; GoToPart(h, kEditRow, p); ++p) {
    count += std::max(GetPageCount(h, kEditRow), 0);
    LeavePart(h, kEditRow);
  }
  LeaveToHeader(h, kEditRow);
  return count;
}
}  // namespace

bool CEMFDoc::ChooseRecognitionPages() {
  m_pRecogPages = std::make_unique<CRecogPageList>();
  IRecognitionDialogs& dialogs = g_RecognitionDialogs.Get();
  bool chosen = false;
  const std::string file = ScoreDocShell().TakeRecognitionFile();
  if (!file.empty()) {
    // One part named after the file, holding every page of it.
    const std::string name = std::filesystem::path(file).stem().string();
    m_pRecogPages->Append(std::make_unique<CRecogPageItem>(name, 0, std::make_unique<CRecogPageList>()));
    int count = 0;
    if (GetImageFilePageCount(file, &count) != 0 || count < 1) count = 1;
    for (int page = 1; page <= count; ++page) m_pRecogPages->Append(std::make_unique<CRecogPageItem>(file, page));
    chosen = dialogs.RunRecognitionOptions();
  } else {
    chosen = dialogs.RunBeginRecognition(*m_pRecogPages);
  }
  if (!chosen || m_pRecogPages->IsEmpty()) {
    m_pRecogPages.reset();
    return false;
  }
  m_pRecogPages->MeasurePaper();
  return true;
}

int32_t CEMFDoc::RecognizePages() {
  CRecogPageSource source(*m_pRecogPages, GetVezDocSettings(), ProgramOptions().GetGreyThreshold());
  // View option: each page's Image Information as it is recognised.
  source.SetShowPageInformation(RecU16(GetVezViewSettings(), 0) & kViewShowPageInformation);
  const int32_t pages = RecognizeFilesIntoParts(m_pStore, source, m_pEditor.get());
  // A page's resolution the user answered for recognition is the answer for its picture in
  // the score's window too: it is not asked again there.
  for (const CRecogPageSource::ResolutionAnswer& a : source.ResolutionAnswers()) {
    PageResolutionAnswer& kept = m_pageResolutions[{a.file, std::max(1, a.page)}];
    kept.asked = true;
    kept.corrected = a.corrected;
    kept.xDpi = a.xDpi;
    kept.yDpi = a.yDpi;
  }
  // A run cancelled after some pages leaves them in the score, their part unfinished: it is
  // finished here, so that those pages are kept as a score the user can go on with.
  const int32_t kept = pages < 0 && m_pEditor ? FinishCancelledParts(m_pEditor->m_pHeader, source.PartLinking()) : 0;
  if (pages > 0 || kept > 0) m_nRecogDistance = source.MeanHeadWidth();
  return pages > 0 ? pages : pages == kRunFailedAndTold ? kRunFailedAndTold : -1;
}

bool CEMFDoc::NewFromRecognition() {
  if (!ChooseRecognitionPages()) {
    ScoreDocShell().ClearAppFlags(kSourceFlagsCleared);
    return false;
  }
  if (!CreateEmptyScore()) {
    m_pRecogPages.reset();
    ScoreDocShell().ClearAppFlags(kSourceFlagsCleared);
    return false;
  }
  CScoreStore* store = m_pStore;
  ScoreHeader* h = m_pEditor->m_pHeader;
  ScoreMidi().RemoveScoreMidDoc(store);
  ScoreMidi().CreateScoreMidDoc(store, h);
  UpdateAllViews(nullptr);
  int32_t recognised = RecognizePages();
  // A part that reports a refused stem had notes of a third or fourth voice dropped: the user
  // may keep the score, or have it recognised again. Asked once: the rerun mark stops a third
  // run. Recognition's parts take every stem a column can hold, so a run of ours drops none.
  if (recognised >= 0 && HasDroppedVoices(h) && GetVezDocSettings()[kRecogRerunMark] != kAllVoicesLimit &&
      !ContinueWithDroppedVoices()) {
    DeleteContents();
    if (!CreateEmptyScore()) {
      m_pRecogPages.reset();
      ScoreDocShell().ClearAppFlags(kSourceFlagsCleared);
      return false;
    }
    store = m_pStore;
    h = m_pEditor->m_pHeader;
    ScoreMidi().RemoveScoreMidDoc(store);
    ScoreMidi().CreateScoreMidDoc(store, h);
    GetVezDocSettings()[kRecogRerunMark] = kAllVoicesLimit;
    recognised = RecognizePages();
  }

  // The score is named after the first part (or page) of the list; it has no file yet, so
  // the first Save asks where it goes.
  if (const CRecogPageItem* first = m_pRecogPages->At(0)) SetTitle(RecogFileName(first->m_strPath) + ".vez");
  m_pRecogPages.reset();
  // A run that ended early (cancelled, or a page's warning answered with Cancel) still opens
  // as a score when pages were recognised before it ended; only a run that kept none fails.
  if (recognised < 0 && CountScorePages(h) > 0) recognised = CountScorePages(h);
  if (recognised < 0) {
    // A page's warning that ended the run has said what failed.
    if (recognised != kRunFailedAndTold) MessageBoxId(kStrRecognitionFailed, kMbOk | kMbIconWarning);
    ScoreDocShell().ClearAppFlags(kSourceFlagsCleared);
    DeleteContents();
    return false;
  }

  // What every recognised score goes through (the recognize tool's too).
  if (!FinishRecognizedScore(*m_pEditor)) {
    MessageBoxId(kStrRecognitionFailed, kMbOk | kMbIconWarning);
    ScoreDocShell().ClearAppFlags(kSourceFlagsCleared);
    DeleteContents();
    return false;
  }
  // What the document keeps beside its score: the sequence, the undo history, the passes
  // that tidy a score in the program.
  ScoreMidi().SetScoreMidiTempo(store, h, std::abs(h->m_nTempo));
  ScoreMidi().RefreshScoreMidiOutputs(store, h);
  SetUndoRecording(store, 1);
  SetUndoEnabled(store, 1);
  ScoreMidi().SetScoreMidDocTitle(store, h, GetPathName(), GetTitle());
  ScoreMidi().SetScoreMidDocModified(store, h, false);
  ScoreMidi().RebuildScoreMidi(h, kEditRow, kWholeScoreProgress);
  CleanUpRecognition();
  EnterFirstStaff(h);
  BeginUndoHistory(store);
  SetModifiedFlag(true);
  ScoreDocShell().ClearAppFlags(kSourceFlagsCleared);
  return true;
}

bool CEMFDoc::RecognizeIntoScore() {
  if (!m_pEditor || !ChooseRecognitionPages()) return false;
  CScoreStore* store = m_pStore;
  ScoreHeader* h = m_pEditor->m_pHeader;
  const int partsBefore = GetPartCount(h);
  // The run moves the editing row through the parts it makes; one that adds nothing gives the
  // user back the place the window stood on.
  StorePosition before{};
  SavePosition(h, kEditRow, &before);
  int32_t recognised = RecognizePages();
  // Pages recognised before the run ended early stay in the score as its new parts.
  if (recognised < 0 && GetPartCount(h) > partsBefore) recognised = GetPartCount(h) - partsBefore;
  if (recognised > 0) CleanUpRecognition();
  m_pRecogPages.reset();
  if (recognised < 0) {
    LeaveToHeader(h, kEditRow);
    RestorePosition(h, kEditRow, &before);
    UpdateAllViews(nullptr, kHintRelayout);
    if (recognised != kRunFailedAndTold) MessageBoxId(kStrRecognitionFailed, kMbOk | kMbIconWarning);
    return false;
  }
  if (GetPartCount(h) == 1) {
    BeginUndoHistory(store);
  } else {
    SetUndoRecording(store, 1);
    SetUndoEnabled(store, 1);
  }
  m_bHasPageImages = true;
  ScoreMidi().AssignVoiceChannels(h);
  ScoreMidi().ResetVoicePlayback(h);
  ScoreMidi().RebuildScoreMidi(h, kEditRow, kWholeScoreProgress);
  SetModifiedFlag(true);
  UpdateAllViews(nullptr, kHintRelayout);
  return true;
}

bool CEMFDoc::CleanUpRecognition() {
  const int join = GetVezDocSettings()[kRecogJoinOffsetVoices];
  const int distance = JoinOffsetDistance(join, m_nRecogDistance);
  // A join made here is the last join distance that Edit > Join Voices offers next.
  if (distance > 0) m_nJoinDistance = distance;
  CScoreCleanUpPasses editorPasses;
  CleanUpRecognizedScore(*m_pEditor, m_pRecognitionPasses ? *m_pRecognitionPasses : editorPasses, distance,
                         m_nRecogDistance);
  UpdateAllViews(nullptr, kHintRepaint);
  return true;
}

}  // namespace vuvoze
