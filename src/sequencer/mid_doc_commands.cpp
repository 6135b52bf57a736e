/*
 * Sends each command id through one static table to a short handler, with a second handler in many
 * rows that enables or checks the menu item. The handlers keep no state: they pass the work to
 * m_doc and, where a track matters, ask m_pView for it afresh at each call, mostly through
 * ViewTrack. RunSetPlayRange stands apart from the table; it fills a set of values from the
 * document and the player, lets a dialog edit them and writes them back only if the dialog is
 * confirmed.
 */
#include "sequencer/mid_doc_commands.h"

#include "midi/mid_doc.h"
#include "midi/play_range.h"
#include "midi/sequence_command_ids.h"
#include "midi/sequence_views.h"
#include "playback/sequence_playback.h"
#include "sequencer/drum_pattern_dlg.h"

#include <QWidget>
#include <algorithm>

namespace vuvoze {
namespace {

// Upper end of the track range 0 to 32767 that OnSelectAll uses for the whole song; it is a bound,
// not the number of a track.
constexpr int kAllTracks = 0x7FFF;

// Playback or recording runs and is not paused.
bool EnginesRunning(CMidDoc& doc) {
  // A document without a playback object counts as not running.
  CSequencePlayback* playback = CSequencePlayback::Of(doc);
  return playback && (playback->m_Player.IsPlaying() || playback->m_Recorder.IsRunning());
}

}  // namespace

// A row holds the first and last id it covers, the command handler and the update handler, or
// nullptr where the item needs no update. Handlers of rows that span several ids tell them apart
// by the id they receive, so the ids of such a range must stay consecutive, and a new id placed
// inside one goes to that row's handler.
struct MidDocCommandTable {
  using C = CMidDocCommands;
  static constexpr CommandEntry<C> kTable[] = {
      {ID_SEQ_EDIT_DELETE, ID_SEQ_EDIT_DELETE, &C::OnDelete, &C::OnUpdateSelection},
      {ID_SEQ_EDIT_COPY, ID_SEQ_EDIT_COPY, &C::OnCopy, &C::OnUpdateSelection},
      {ID_SEQ_EDIT_CUT, ID_SEQ_EDIT_CUT, &C::OnCut, &C::OnUpdateSelection},
      {ID_SEQ_EDIT_PASTE, ID_SEQ_EDIT_PASTE, &C::OnPaste, &C::OnUpdatePaste},
      {ID_SEQ_EDIT_PASTE_SPECIAL, ID_SEQ_EDIT_PASTE_SPECIAL, &C::OnPasteSpecial, &C::OnUpdatePaste},
      {ID_SEQ_EDIT_SELECT, ID_SEQ_EDIT_SELECT, &C::OnSelect, &C::OnUpdateSelect},
      {ID_SEQ_EDIT_SELECT_ALL, ID_SEQ_EDIT_SELECT_ALL, &C::OnSelectAll, nullptr},
      {ID_SEQ_EDIT_VELOCITY_DURATION, ID_SEQ_EDIT_VELOCITY_DURATION, &C::OnVelocityDuration, &C::OnUpdateSelection},
      {ID_SEQ_EDIT_PROGRAM_CHANGE, ID_SEQ_EDIT_PROGRAM_CHANGE, &C::OnProgramChange, &C::OnUpdateProgramChange},
      {ID_SEQ_EDIT_DRUM_PATTERN, ID_SEQ_EDIT_DRUM_PATTERN, &C::OnDrumPattern, nullptr},
      {ID_SEQ_EDIT_UNDO, ID_SEQ_EDIT_UNDO, &C::OnUndo, &C::OnUpdateUndo},
      {ID_SEQ_EDIT_REDO, ID_SEQ_EDIT_REDO, &C::OnRedo, &C::OnUpdateRedo},
      {ID_SNAP_NOTHING, ID_SNAP_32ND_TRIPLET, &C::OnSnap, &C::OnUpdateSnap},
      {ID_VELOCITY_FORMAT_VALUE, ID_VELOCITY_FORMAT_PERCENT, &C::OnVelocityFormat, &C::OnUpdateVelocityFormat},
      {ID_TIME_FORMAT_TICKS, ID_TIME_FORMAT_MEASURE, &C::OnTimeFormat, &C::OnUpdateTimeFormat},
      {ID_SEQ_OVERLAP_NOTES, ID_SEQ_OVERLAP_NOTES, &C::OnOverlapNotes, &C::OnUpdateOverlapNotes},
      {ID_SEQ_OPTIONS_INSTRUMENT_SETTINGS, ID_SEQ_OPTIONS_INSTRUMENT_SETTINGS, &C::OnInstrumentSettings, nullptr},
      {ID_SEQ_OPTIONS_TRACK, ID_SEQ_OPTIONS_TRACK, &C::OnTrackProperties, &C::OnUpdateTrackCommand},
      {ID_SEQ_NEW_MIDI_VIEW, ID_SEQ_NEW_MIDI_VIEW, &C::OnNewView, nullptr},
      {ID_SEQ_WINDOW_NEW, ID_SEQ_WINDOW_NEW, &C::OnNewView, nullptr},
      {ID_SEQ_WINDOW_PIANO_ROLL, ID_SEQ_WINDOW_KARAOKE, &C::OnWindowView, nullptr},
  };
};

bool CMidDocCommands::OnCmdMsg(uint32_t id, CCmdUI* ui) {
  return DispatchCommand<CMidDocCommands>(this, MidDocCommandTable::kTable, id, ui);
}

// Gives kNoTrack without a view, for an overview whatever track it reports, and for a track number
// the song does not have. Any other result is therefore a track that exists at the time of the
// call.
int CMidDocCommands::ViewTrack() const {
  if (!m_pView || m_pView->GetViewKind() == kViewOverview) return kNoTrack;
  int track = m_pView->GetViewTrack();
  return m_doc.m_Song.GetTrack(track) ? track : kNoTrack;
}

void CMidDocCommands::OnDelete(uint32_t) { m_doc.OnEditDelete(); }
void CMidDocCommands::OnCopy(uint32_t) { m_doc.OnEditCopy(); }
void CMidDocCommands::OnCut(uint32_t) { m_doc.OnEditCut(); }
void CMidDocCommands::OnPaste(uint32_t) { m_doc.OnEditPaste(m_pView); }
void CMidDocCommands::OnPasteSpecial(uint32_t) { m_doc.OnEditPasteSpecial(m_pView, ViewTrack()); }
void CMidDocCommands::OnSelect(uint32_t) { m_doc.OnEditSelect(m_pView, ViewTrack()); }

// A view on track 3 selects from 3 to 3; a view without a single track selects the whole song.
void CMidDocCommands::OnSelectAll(uint32_t) {
  int track = ViewTrack();
  if (track == kNoTrack)
    m_doc.m_Song.SelectEvents(0, kAllTracks, kAllChannelClasses);
  else
    m_doc.m_Song.SelectEvents(track, track, kAllChannelClasses);
}

void CMidDocCommands::OnNewView(uint32_t) { m_doc.NewViewDialog(false, 0, kNoTrack); }

void CMidDocCommands::OnWindowView(uint32_t id) {
  // The kind is the distance of the id from kWindowViewKindBase, so the window command ids must
  // keep the same order as the view kinds.
  const int kind = int(id - kWindowViewKindBase);
  // The song has one overview and one karaoke window that matter: an open one comes forward.
  if (kind == kViewOverview || kind == kViewKaraoke)
    if (ISequenceView* open = m_doc.FindView(kind, kNoTrack)) {
      open->ShowFrame();
      open->ActivateFrame();
      return;
    }
  // This is the view's own track number, without the checks of ViewTrack, so an overview's track
  // is passed on as well.
  m_doc.NewViewDialog(false, kind, m_pView ? m_pView->GetViewTrack() : kNoTrack);
}

void CMidDocCommands::OnVelocityDuration(uint32_t) { m_doc.EditVelocityDuration(m_pView); }
void CMidDocCommands::OnProgramChange(uint32_t) { m_doc.InsertProgramChange(m_pView); }
void CMidDocCommands::OnDrumPattern(uint32_t) {
  // The cast gives null when there is no view or the view is not a widget, and the dialog then
  // opens without a parent.
  CDrumPatternDlg dlg(m_doc, dynamic_cast<QWidget*>(m_pView));
  dlg.DoModal();
}

void CMidDocCommands::OnUndo(uint32_t) { m_doc.OnEditUndo(); }
void CMidDocCommands::OnRedo(uint32_t) { m_doc.OnEditRedo(); }
void CMidDocCommands::OnSnap(uint32_t id) { m_doc.OnSnapTo(id); }
void CMidDocCommands::OnTimeFormat(uint32_t id) { m_doc.OnTimeFormat(id); }
void CMidDocCommands::OnVelocityFormat(uint32_t id) { m_doc.OnVelocityFormat(id); }
void CMidDocCommands::OnOverlapNotes(uint32_t) { m_doc.SetAllowOverlap(!m_doc.m_bAllowOverlap, true); }

void CMidDocCommands::OnInstrumentSettings(uint32_t) {
  int track = ViewTrack();
  // The view's slot is passed on lowered by one, so slot 3 becomes 2. Without a track there is no
  // voice to choose and kNoChannel goes instead.
  int slot = m_pView && track != kNoTrack ? m_pView->GetChannelSlot() - 1 : kNoChannel;
  m_doc.EditInstrumentSettings(track, slot);
}

void CMidDocCommands::OnTrackProperties(uint32_t) {
  if (CMidiTrack* track = m_doc.m_Song.GetTrack(ViewTrack())) track->EditProperties();
}

void CMidDocCommands::OnUpdateSelection(CCmdUI& ui) { ui.Enable(m_doc.HasSelectedEvents()); }
void CMidDocCommands::OnUpdatePaste(CCmdUI& ui) { ui.Enable(m_doc.CanPaste()); }
void CMidDocCommands::OnUpdateSelect(CCmdUI& ui) { ui.Enable(m_doc.CanSelectRange()); }

// Needs three things at once: stopped or paused engines, a selection start to give the time, and a
// single track to insert into.
void CMidDocCommands::OnUpdateProgramChange(CCmdUI& ui) {
  ui.Enable(!EnginesRunning(m_doc) && m_doc.m_nSelStart != kNoTime && ViewTrack() != kNoTrack);
}

void CMidDocCommands::OnUpdateUndo(CCmdUI& ui) { ui.Enable(!m_doc.m_Song.m_Undo.IsEmpty()); }
void CMidDocCommands::OnUpdateRedo(CCmdUI& ui) { ui.Enable(!m_doc.m_Song.m_Redo.IsEmpty()); }
void CMidDocCommands::OnUpdateSnap(CCmdUI& ui) { ui.SetCheck(m_doc.IsSnapChecked(ui.m_nID) ? 1 : 0); }

void CMidDocCommands::OnUpdateTimeFormat(CCmdUI& ui) {
  // Any id of this row other than ID_TIME_FORMAT_TICKS is taken as the measure format, so a
  // further format in the range needs its own case here.
  int format = ui.m_nID == ID_TIME_FORMAT_TICKS ? kTimeFormatTicks : kTimeFormatMeasureBeatTick;
  ui.SetCheck(m_doc.Env().nTimeFormat == format ? 1 : 0);
}

void CMidDocCommands::OnUpdateVelocityFormat(CCmdUI& ui) {
  int format = ui.m_nID == ID_VELOCITY_FORMAT_PERCENT ? kVelocityFormatPercent : kVelocityFormatValue;
  ui.SetCheck(m_doc.Env().nVelocityFormat == format ? 1 : 0);
}

void CMidDocCommands::OnUpdateOverlapNotes(CCmdUI& ui) { ui.SetCheck(m_doc.m_bAllowOverlap ? 1 : 0); }
void CMidDocCommands::OnUpdateTrackCommand(CCmdUI& ui) { ui.Enable(ViewTrack() != kNoTrack); }

void RunSetPlayRange(CMidDoc& doc) {
  CSequencePlayback* playback = CSequencePlayback::Of(doc);
  PlayRangeValues values;
  // An empty measure map still offers one measure, so the range in the dialog is never empty.
  values.nLast = std::max(1, doc.m_MeasureMap.GetCount());
  int from = 0, to = 0;
  GetPlayMeasures(doc, &from, &to);
  // No range: the dialog opens on the whole piece.
  values.bWhole = from < values.nFirst;
  values.nFrom = values.bWhole ? values.nFirst : from;
  // An end before the start means up to the last measure: with 12 measures, from 5 and to 0 are
  // shown as 5 to 12.
  values.nTo = values.bWhole || to < from ? values.nLast : to;
  values.bLoop = playback && playback->m_Player.m_bLoop;
  if (!SequencerUi().RunPlayRangeDialog(doc, values)) return;
  // The loop flag belongs to the player and is stored whichever range was chosen; without a
  // playback object the choice is dropped.
  if (playback) playback->m_Player.m_bLoop = values.bLoop;
  // The whole piece is written as 0, 0 rather than as its first and last measure, which matches
  // the bWhole test above: a start below nFirst means no range.
  if (values.bWhole)
    SetPlayMeasures(doc, 0, 0);
  else
    SetPlayMeasures(doc, values.nFrom, values.nTo);
}

}  // namespace vuvoze
