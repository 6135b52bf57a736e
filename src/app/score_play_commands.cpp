// The score window's commands on its sequence: Playback > Play and Stop (the score's own
// sequence plays, made from the score first when it never was, through the program's
// playback), Refresh MIDI, the four playback options, and the window that shows the sequence
// as a document of its own, which saves as a MIDI file.

#include <QMdiArea>

#include "app/app.h"
#include "app/mainframe.h"
#include "convert/score_midi_api.h"
#include "document/emf_doc.h"
#include "midi/mid_doc.h"
#include "platform/gui/doctemplate.h"
#include "platform/gui/frame.h"
#include "playback/sequence_playback.h"

namespace vuvoze {
namespace {

// A rebuild from the score's menu walks the sequence's own row of the score and shows the
// whole-score progress caption.
constexpr int kSequenceRow = 1;
constexpr int kWholeScoreCaption = 256;

// The playback options of the Playback menu: a toggle flips its option, a choice sets it.
struct OptionCommand {
  uint32_t id;
  uint32_t option;
  bool toggles;
  bool value;  // what a choice sets
};

constexpr OptionCommand kOptionCommands[] = {
    {32954, kOptionLockToTimeSignature, true, false},
    {32955, kOptionGraceBeforeBeat, false, false},  // grace notes on the beat
    {32956, kOptionGraceBeforeBeat, false, true},   // grace notes before the beat
    {32794, kOptionSwing, true, false},
    {32791, kOptionTrillsUp, false, true},
    {32792, kOptionTrillsUp, false, false},
};

const OptionCommand* FindOptionCommand(uint32_t id) {
  for (const OptionCommand& c : kOptionCommands)
    if (c.id == id) return &c;
  return nullptr;
}

}  // namespace

CEMFDoc* CNoteweaveApp::ActiveScore() const {
  auto* score = dynamic_cast<CEMFDoc*>(GetActiveDocument());
  return score && score->GetScoreStore() && score->GetEditorHeader() ? score : nullptr;
}

CMidDoc* CNoteweaveApp::ActiveScoreSequence(bool make) {
  CEMFDoc* score = ActiveScore();
  if (!score || !m_pPlayback) return nullptr;
  CScoreStore* store = score->GetScoreStore();
  ScoreHeader* h = score->GetEditorHeader();
  CMidDoc* doc = ScoreMidi().GetScoreMidDoc(store, h, make);
  if (!doc || !make) return doc;
  ScoreMidi().BuildScoreMidiIfNeeded(store, h);
  if (!CSequencePlayback::Of(*doc)) m_pPlayback->AttachTo(*doc);
  return doc;
}

void CNoteweaveApp::OnScorePlayPause(uint32_t) {
  CMidDoc* doc = ActiveScoreSequence(true);
  CSequencePlayback* playback = doc ? CSequencePlayback::Of(*doc) : nullptr;
  if (!playback || playback->IsRecording()) return;
  CMidiPlayer& player = playback->m_Player;
  if (player.IsPlaying()) {
    player.Pause();
  } else if (player.IsPaused()) {
    player.Resume();
  } else {
    auto* score = dynamic_cast<CEMFDoc*>(GetActiveDocument());
    ScoreMidi().RefreshScoreMidiOutputs(score->GetScoreStore(), score->GetEditorHeader());
    player.Start(&doc->m_Song, 0, 1, false, false);
  }
}

void CNoteweaveApp::OnUpdateScorePlayPause(CCmdUI& ui) {
  // Any score window can play: its sequence is made on the first Play.
  ui.Enable(m_pPlayback && dynamic_cast<CEMFDoc*>(GetActiveDocument()) != nullptr);
}

void CNoteweaveApp::OnScoreStop(uint32_t) {
  CMidDoc* doc = ActiveScoreSequence(false);
  CSequencePlayback* playback = doc ? CSequencePlayback::Of(*doc) : nullptr;
  if (!playback) return;
  if (playback->IsRecording())
    playback->m_Recorder.StopRecord(false);
  else
    playback->m_Player.Stop(true);
}

void CNoteweaveApp::OnUpdateScoreStop(CCmdUI& ui) {
  CMidDoc* doc = ActiveScoreSequence(false);
  CSequencePlayback* playback = doc ? CSequencePlayback::Of(*doc) : nullptr;
  ui.Enable(playback && playback->IsBusy());
}

void CNoteweaveApp::OnScoreRefreshMidi(uint32_t) {
  CEMFDoc* score = ActiveScore();
  if (!score) return;
  ScoreHeader* h = score->GetEditorHeader();
  if (!ScoreMidi().GetScoreMidDoc(score->GetScoreStore(), h, true)) return;
  ScoreMidi().RebuildScoreMidi(h, kSequenceRow, kWholeScoreCaption);
}

void CNoteweaveApp::OnUpdateScoreCommand(CCmdUI& ui) { ui.Enable(ActiveScore() != nullptr); }

void CNoteweaveApp::OnScorePlaybackOption(uint32_t id) {
  const OptionCommand* c = FindOptionCommand(id);
  if (!c) return;
  const bool value = c->toggles ? !ScoreMidi().GetPlaybackOption(c->option) : c->value;
  // The active score's sequence follows the new choice at once; others at their next rebuild.
  CEMFDoc* score = ActiveScore();
  ScoreHeader* h = score && ScoreMidi().GetScoreMidDoc(score->GetScoreStore(), score->GetEditorHeader(), false)
                       ? score->GetEditorHeader()
                       : nullptr;
  ScoreMidi().SetPlaybackOption(c->option, value, h, kSequenceRow, kWholeScoreCaption);
}

void CNoteweaveApp::OnUpdateScorePlaybackOption(CCmdUI& ui) {
  const OptionCommand* c = FindOptionCommand(ui.m_nID);
  ui.Enable(c != nullptr);
  if (!c) return;
  const bool on = ScoreMidi().GetPlaybackOption(c->option);
  ui.SetCheck(c->toggles ? on : on == c->value);
}

void CNoteweaveApp::OnScoreMidiWindow(uint32_t) {
  CMidDoc* doc = ActiveScoreSequence(true);
  CDocTemplate* sequences = GetDocTemplate(kMaskMidiOverview);
  if (!doc || !sequences) return;
  // The sequence is named after the score as it is called now (a Save As renames it).
  CEMFDoc* score = ActiveScore();
  ScoreMidi().SetScoreMidDocTitle(score->GetScoreStore(), score->GetEditorHeader(), score->GetPathName(),
                                  score->GetTitle());
  // A window that shows the sequence already comes forward.
  for (IDocumentObserver* o : doc->Views())
    if (auto* v = dynamic_cast<CView*>(o); v && v->GetParentFrame() && m_pMainFrame) {
      m_pMainFrame->MdiArea()->setActiveSubWindow(v->GetParentFrame());
      return;
    }
  sequences->CreateNewFrame(*doc);
}

}  // namespace vuvoze
