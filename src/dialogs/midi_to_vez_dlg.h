#pragma once
// The MIDI To VEZ dialog (178): how a MIDI sequence becomes a score. "Staff Voicing" chooses
// the voices a staff may hold and whether a one-track sequence is split by MIDI channel,
// "Density" the measures a system and the systems a page, "Quantization" the grids of start
// times and of ends (or lengths) and how lengths are rounded. The grids follow each other so
// that the start grid is never finer than the end grid and both are straight or both triplet.

#include "convert/midi_to_score_options.h"
#include "platform/gui/dialog.h"

class QWidget;

namespace vuvoze {

class CMidiToVezDlg : public CDialog {
 public:
  // Works on options (kept by the caller; OK writes the controls back into it). The controls
  // show the options at once.
  explicit CMidiToVezDlg(MidiToScoreOptions& options, QWidget* parent = nullptr);

  // "&None" clicked: the finest grid for both lists and the quantisation controls disabled,
  // or, cleared, both lists back on "1/16".
  void OnNoneClicked();
  // "NoteOn / Note&Off" or "NoteOn / Note&Duration" clicked.
  void OnModeClicked();
  void OnLengthClicked();
  // Another start grid chosen: the end grid follows it.
  void OnNoteOnChanged();

 protected:
  void OnOK() override;

 private:
  void AdjustDuration(int depth);
  void NoteOnChanged(int depth);

  MidiToScoreOptions& m_options;
};

}  // namespace vuvoze
