#pragma once
// The New View dialog (20777): which kind of view to open on which track of a sequence. A
// sequence whose first track only conducts (tempo, metre, key) hides that track from the
// piano-roll and overview choices, since there is nothing to play or record in it; the
// track number handed back still counts it. A view on a track not yet made is offered as
// "<new track>" after the last one. The dialog edits its choice only; the sequence opens the
// view (CMidDoc::NewViewDialog).

#include "midi/sequence_views.h"
#include "platform/gui/dialog.h"

namespace vuvoze {

class CNewViewDlg : public CDialog {
 public:
  static constexpr int IDC_TYPE = 20889;
  static constexpr int IDC_TRACKS = 20890;

  // choice.nKind 1-4 (piano roll, event list, overview, karaoke), choice.nTrack the track or
  // -1; choice.bNewTrack offers only a view on a new track.
  CNewViewDlg(CMidDoc& doc, const NewViewChoice& choice, QWidget* parent = nullptr);
  const NewViewChoice& Choice() const { return m_choice; }
  // The leading tracks the list leaves out (0 or 1).
  int HiddenCount() const { return m_nHidden; }

  // Fills the track list for the chosen kind and selects the chosen track.
  void FillTracks();
  // The type combo's choice changed.
  void OnTypeChanged();

 protected:
  bool OnInitDialog() override;
  void OnOK() override;

 private:
  // The selected track (list row + hidden tracks), -1 when no row is selected.
  int SelectedTrack() const;

  CMidDoc& m_doc;
  NewViewChoice m_choice;
  int m_nHidden = 0;
};

}  // namespace vuvoze
