#pragma once
// The Tempo dialog (171): the beat note, the beats per minute (slider in tens, edit with
// spin, 30 to 200) and whether the metronome mark is shown, with a preview of the mark drawn
// as in the score. Changing the beat note keeps the speed: the beats are converted.

#include <QString>

#include "platform/gui/dialog.h"
#include "structure/score_dialogs.h"

class QWidget;

namespace vuvoze {

class CTempoDlg : public CDialog {
 public:
  // Works on tempo (kept by the caller); a beat value of 0 becomes a quarter and 0 beats
  // become 120. The controls show it at once.
  explicit CTempoDlg(TempoData& tempo, QWidget* parent = nullptr);

  void OnSliderMoved(int position);
  void OnEditChanged();
  void OnBaseNoteChanged(int index);
  void OnVisibilityClicked();
  // The colour the preview draws the mark in: grey while the mark is hidden.
  bool PreviewGreyed() const { return m_tempo.m_nVisibility == 0; }
  const TempoData& Tempo() const { return m_tempo; }
  // The value exchange of the metronome box (1040) and the tempo edit (1152) with the
  // marking: `store` moves the control's value into the marking, else the marking's value
  // into the control. An undecided visibility (-1) shows a checked, disabled box and stays
  // -1; a stored tempo is held to 30-200, a negative entry counting as a large one. 1; 0
  // (nothing exchanged) while the controls are not made yet.
  int ExchangeMetronomeVisibility(bool store);
  int ExchangeTempoValue(bool store);
  // What the note below the edit says of a tempo beyond the range; empty while it is hidden.
  QString RangeNote() const;

 protected:
  void OnOK() override;

 private:
  // The note under the edit: shown with textId while the tempo (beats, else the record's) lies
  // beyond the range, hidden otherwise.
  void ShowRangeNote(uint32_t textId, int beats = -1);
  // beats in the beat note the dialog opened with are the tempo it opened with.
  bool IsOpenedTempo(int beats) const;
  TempoData& m_tempo;
  TempoData m_opened;
  // The base note's item at opening: while it stays chosen OK keeps the record's note value,
  // which the list may not hold; another item gives its own.
  int m_nOpenedItem = 0;
  QWidget* m_pPreview = nullptr;
  bool m_bControlsReady = false;
};

// The Starting Measure dialog (251): the number of the score's first measure.
class CStartingMeasureDlg : public CDialog {
 public:
  explicit CStartingMeasureDlg(int start, QWidget* parent = nullptr);
  int m_nStart;

 protected:
  void OnOK() override;
};

}  // namespace vuvoze
