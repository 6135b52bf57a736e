// The score-wide settings commands of the score document: tempo and measure numbering.

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "document/emf_doc.h"
#include "midi/drum_map.h"
#include "scoremidi/score_midi_api.h"
#include "store/header_versions.h"
#include "store/program_options.h"
#include "store/store.h"
#include "store/tempo_marks.h"
#include "structure/score_dialogs.h"

namespace vuvoze {
namespace {

constexpr int kMidiEditRow = 0;
constexpr int kWholeScore = 256;

}  // namespace

bool CEMFDoc::OnTempo() {
  ScoreHeader* h = GetEditorHeader();
  if (!h) return false;
  TempoData tempo;
  tempo.m_nNoteValue = uint16_t(h->m_nTempoNote);
  if (NoteValueToTicks(tempo.m_nNoteValue) == 0) tempo.m_nNoteValue = kQuarterNoteValue;
  const int quarter = h->m_nTempo != 0 ? std::abs(h->m_nTempo) : kDefaultBpm;
  // The beats of that note value that make the quarter tempo, rounded.
  const int64_t ticks = NoteValueToTicks(tempo.m_nNoteValue);
  tempo.m_nBeats = int((int64_t(quarter) * kQuarterTicks + ticks / 2) / ticks);
  tempo.m_nVisibility = h->m_nTempo >= 0 ? 1 : 0;
  const TempoData opened = tempo;
  if (!ScoreDialogs().RunTempo(tempo)) return false;

  // The beats shown are the quarter tempo rounded into the beat note (quarter = 100 is dotted
  // quarter = 67, which is quarter = 101): unchanged beats keep the quarter tempo it was, and
  // a dialog left as it opened changes nothing.
  const bool sameBeat = tempo.m_nBeats == opened.m_nBeats && tempo.m_nNoteValue == opened.m_nNoteValue;
  if (sameBeat && tempo.m_nVisibility == opened.m_nVisibility && h->m_nTempo != 0) return false;
  int t = sameBeat ? quarter : QuarterTempoOf(tempo.m_nBeats, tempo.m_nNoteValue);
  // The sequence plays the tempo whether the mark shows or not.
  ScoreMidi().SetScoreMidiTempo(m_pStore, h, t);
  if (tempo.m_nVisibility == 0) t = -t;
  if (t > 0) {
    // A shown mark takes room at the head of the first page: the pages are laid out again,
    // as one undo step.
    CScoreContext work(m_pStore, nullptr);
    if (BeginStructureEdit(work)) {
      work.m_pHeader->m_nTempo = int16_t(t);
      work.m_pHeader->m_nTempoNote = int16_t(tempo.m_nNoteValue);
      work.ClearScannedLayout(kEditRow);
      EndStructureEdit(work, true, nullptr);
    }
    GetEditorHeader()->m_nTempoNote = int16_t(tempo.m_nNoteValue);
    SetScoreTempo(t, kHintRelayout);
    return true;
  }
  h->m_nTempo = int16_t(t);
  h->m_nTempoNote = int16_t(tempo.m_nNoteValue);
  SetScoreTempo(t, kHintRepaint);
  return true;
}

bool CEMFDoc::ChangeScoreTempo(int tempo) {
  if (!GetEditorHeader()) return false;
  // The tempo is a field of the score header, which Undo gives back only from a score
  // version: the work copy takes the tempo and becomes the next version as it is laid out.
  CScoreContext work(m_pStore, nullptr);
  if (!BeginStructureEdit(work)) return false;
  work.m_pHeader->m_nTempo = int16_t(tempo);
  if (!EndStructureEditAsLaidOut(work, false)) return false;
  // The sequence plays the new tempo whether the mark shows (a positive tempo) or not, also
  // when an edit that holds the sequence still asks for the change.
  const bool held = EnableMidiSync(m_pStore, true);
  ScoreMidi().SetScoreMidiTempo(m_pStore, GetEditorHeader(), std::abs(tempo));
  SetScoreTempo(tempo, 0);
  EnableMidiSync(m_pStore, held);
  return true;
}

void CEMFDoc::SetScoreTempo(int tempo, long hint) {
  ScoreHeader* h = GetEditorHeader();
  if (!h) return;
  h->m_nTempo = int16_t(tempo);
  if (m_pEditor->m_pTempoBuffer) m_pEditor->m_pTempoBuffer->AttachScore(m_pEditor.get(), true);
  ScoreMidi().RebuildScoreMidi(h, kMidiEditRow, kWholeScore);
  SetModifiedFlag(true);
  UpdateAllViews(nullptr, hint);
}

void CEMFDoc::ScoreTempoCurveChanged() {
  if (!m_pEditor) return;
  m_pEditor->RefreshControllers(true);
  m_pEditor->ReloadControllerPanes();
  SetModifiedFlag(true);
  UpdateAllViews(nullptr, kHintRepaint);
}

bool CEMFDoc::ChangeTempoCurve(double fraction) {
  if (!GetEditorHeader()) return false;
  CScoreContext work(m_pStore, nullptr);
  if (!BeginStructureEdit(work)) return false;
  // The work copy's curve first, so that Undo gives the old one back.
  const bool had = work.GetScore()->m_hTempoCurve != 0;
  const bool changed = fraction > 0 ? work.NormalizeTempo(fraction) > 0 : (work.ClearTempoCurve(), had);
  if (!changed) {
    // Nothing to undo: the work copy goes without becoming a version.
    FreeWorkHeader(m_pStore);
    work.m_pHeader = nullptr;
    return false;
  }
  // The editor's curve reads the new version's block, which the edit makes live.
  EndStructureEditAsLaidOut(work, false);
  ScoreMidi().RebuildScoreMidi(GetEditorHeader(), kMidiEditRow, kWholeScore);
  SetModifiedFlag(true);
  return true;
}

bool CEMFDoc::IsFirstMeasureNumbered() const {
  const ScoreHeader* h = GetEditorHeader();
  return h && h->m_nMeasureOffset >= 0;
}

void CEMFDoc::OnNumberFirstMeasure() {
  ScoreHeader* h = GetEditorHeader();
  if (!h) return;
  h->m_nMeasureOffset = int16_t(h->m_nMeasureOffset >= 0 ? kUpbeatMeasureOffset : 0);
  // The offset is saved with the score.
  SetModifiedFlag(true);
  UpdateAllViews(nullptr, kHintRepaint);
}

bool CEMFDoc::OnStartingMeasure() {
  ScoreHeader* h = GetEditorHeader();
  if (!h) return false;
  int start = h->m_nMeasureOffset + 1;
  if (!ScoreDialogs().RunStartingMeasure(start)) return false;
  h->m_nMeasureOffset = int16_t(start - 1);
  SetModifiedFlag(true);
  UpdateAllViews(nullptr, kHintRepaint);
  return true;
}

bool CEMFDoc::OnAutoDrumTrack() {
  ScoreHeader* h = GetEditorHeader();
  if (!h) return false;
  DrumTrackList edited = m_DrumTracks;
  if (!ScoreDialogs().RunAutoDrumTrack(edited)) return false;
  m_DrumTracks = std::move(edited);
  ScoreMidi().RebuildScoreMidi(h, kMidiEditRow, kWholeScore);
  SetModifiedFlag(true);
  return true;
}

bool CEMFDoc::OnDrumSet() {
  ScoreHeader* h = GetEditorHeader();
  if (!h) return false;
  uint8_t map[kDrumMapPositions];
  const uint8_t* current = ProgramOptions().GetDrumMap();
  if (current && current[0] != kDrumMapNotSet)
    std::copy(current, current + kDrumMapPositions, map);
  else
    InitDefaultDrumMap(map);
  if (!ScoreDialogs().RunDrumSet(map)) return false;
  ProgramOptions().SetDrumMap(map);
  ScoreMidi().RebuildScoreMidi(h, kMidiEditRow, kWholeScore);
  return true;
}

}  // namespace vuvoze
