// View > New MIDI View and Window > Piano Roll, Event List, Overview and Karaoke View of a
// score window: a sequencer view on the score's sequence, on the track of the staff the
// editing row stands on. One score's sequence is shown at a time, so the other score windows
// close first.

#include <algorithm>

#include "document/emf_doc.h"
#include "scoremidi/score_midi_api.h"
#include "store/store.h"

namespace vuvoze {

int CEMFDoc::PrepareMidiView() {
  if (!ScoreDocShell().CloseOtherScores(*this)) return kMidiViewStopped;
  ScoreHeader* h = GetEditorHeader();
  if (!h || GetCursorDepth(h, kEditRow) < kDepthStaff) return kNoStaffNumber;
  const int partStaff = m_pEditor->GetStaffPart(kEditRow, GetStaffIndex(h, kEditRow));
  return partStaff < 0 ? kNoStaffNumber : partStaff + 1;
}

bool CEMFDoc::OnNewMidiView() {
  const int staff = PrepareMidiView();
  if (staff == kMidiViewStopped || staff == kNoStaffNumber) return false;
  return OpenMidiView(0, staff);
}

bool CEMFDoc::OnMidiWindow(int kind) {
  const int staff = PrepareMidiView();
  if (staff == kMidiViewStopped) return false;
  return OpenMidiView(kind, staff);
}

bool CEMFDoc::OpenMidiView(int kind, int staff) {
  ScoreHeader* h = GetEditorHeader();
  if (!h) return false;
  // The sequence is named after the score as it is called now (a Save As renames it).
  if (!ScoreMidi().GetScoreMidDoc(m_pStore, h, true)) return false;
  ScoreMidi().SetScoreMidDocTitle(m_pStore, h, GetPathName(), GetTitle());
  return ScoreMidi().OpenScoreMidiView(m_pStore, h, kind, std::max(0, GetPartIndex(h, kEditRow)), staff);
}

}  // namespace vuvoze
