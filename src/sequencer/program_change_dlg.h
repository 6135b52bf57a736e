#pragma once
// The Program Change dialog (20612): a program for one voice (channel slot) of a track from a
// time on. Each voice remembers the program chosen for it while the dialog is open, so that
// switching voices shows each one's own program (unless voice and program are set to be
// independent). The program list names the programs as the voice's port and bank name them.
// The dialog edits its values only; the caller inserts the program change.

#include <cstdint>

#include "midi/midi_types.h"
#include "midi/sequence_views.h"
#include "platform/gui/dialog.h"

namespace vuvoze {

class CProgramChangeDlg : public CDialog {
 public:
  static constexpr int IDC_TIME = 1137;
  static constexpr int IDC_TIME_SPIN = 1138;
  static constexpr int IDC_PROGRAM = 21015;
  static constexpr int IDC_VOICE = 21016;

  // values: the track, the voice (1-based slot), the time and the program first shown.
  CProgramChangeDlg(CMidDoc& doc, const ProgramChangeValues& values, QWidget* parent = nullptr);
  const ProgramChangeValues& Values() const { return m_values; }

  // Voice and program do not follow each other.
  void SetIndependent(bool independent) { m_bIndependent = independent; }
  // The instrument list's choice changed.
  void OnProgramChanged();
  // The voice list's choice changed.
  void OnVoiceChanged();
  // The time spin: one snap step later (steps > 0) or earlier, kept on the grid and inside
  // the song.
  void OnTimeSpin(int steps);

 protected:
  bool OnInitDialog() override;
  void OnOK() override;

 private:
  // Names the programs for the current voice's port and bank, showing m_nProgram.
  void FillPrograms();

  CMidDoc& m_doc;
  ProgramChangeValues m_values;
  uint8_t m_programs[kSlotCount] = {};
  bool m_bIndependent = false;
  int m_nVoice = 0;
  int m_nProgram = 0;
  int32_t m_nMinTime = 0;
  int32_t m_nMaxTime = 0;
};

}  // namespace vuvoze
