#pragma once
// The Track Properties dialog (20594): a track's name, a transposition of its notes, the
// muted and tempo-track flags, and five actions that close it (a new track, a duplicate of
// this one, deleting it, opening it in a piano roll or in an event list). The tempo track
// offers no piano roll and no transposition; the first track of a sequence of several, the
// tempo track and a sequence that is playing cannot lose the track; a single-track sequence
// offers no new track. The dialog edits its values only; the track applies them
// (CMidiTrack::ApplyProperties).

#include <QString>

#include "midi/sequence_views.h"
#include "platform/gui/dialog.h"

namespace vuvoze {

class CTrackPropertiesDlg : public CDialog {
 public:
  static constexpr int IDC_NAME = 20928;
  static constexpr int IDC_TRANSPOSE_LABEL = 20934;
  static constexpr int IDC_TRANSPOSE = 20935;
  static constexpr int IDC_MUTED = 20940;
  static constexpr int IDC_TEMPO = 20941;
  static constexpr int IDC_TRANSPOSE_SPIN = 20942;
  static constexpr int kMaxTranspose = 64;
  static constexpr int kMaxName = 128;

  // singleTrack: the sequence is of format 0; busy: it is playing or recording.
  CTrackPropertiesDlg(const TrackPropertiesValues& values, bool singleTrack, bool busy, QWidget* parent = nullptr);
  const TrackPropertiesValues& Values() const { return m_values; }

  // The transposition's text changed: anything but a signed number from -64 to 64 is undone
  // with a beep.
  void OnTransposeEdited();
  // The spin's arrows: one semitone up (steps > 0) or down, through the same check.
  void OnTransposeSpin(int steps);
  // "Tempo" clicked.
  void OnTempoClicked();
  // One of the five action buttons (its id): the action is kept and the dialog closes as OK.
  void OnAction(int id);

 protected:
  bool OnInitDialog() override;
  void OnOK() override;

 private:
  void EnableForTempo(bool tempo);

  TrackPropertiesValues m_values;
  bool m_bSingleTrack;
  bool m_bBusy;
  QString m_goodTranspose;
};

}  // namespace vuvoze
