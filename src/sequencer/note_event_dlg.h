#pragma once
// The Note Event dialog (20774): one note's pitch, voice, start time, duration and velocity.
// The caller fills the values, runs the dialog and, on OK, applies what differs (the piano
// roll's note tool does it on a double click, as one undo step). The texts are checked as
// they are typed: a time or velocity the document cannot read is taken back with a beep.
// Changing the voice to one named otherwise (a drum channel) renames the pitch list at once;
// the note itself changes only on OK.
//
// In place, the same five controls (voice, start, duration, pitch, velocity) are made over
// another window at rectangles it gives, filled from a note, and read back when they close.

#include <QFont>
#include <QRect>
#include <cstdint>

#include "platform/gui/dialog.h"

namespace vuvoze {

class CMidDoc;
class CMidiEvent;
class CChanComboBox;
class CNoteNameComboBox;
class CRangeEdit;

// Control ids of the dialog.
constexpr int kNoteEventPitchList = 20877;
constexpr int kNoteEventPitchSpin = 20884;
constexpr int kNoteEventStart = 20872;
constexpr int kNoteEventDuration = 20873;
constexpr int kNoteEventVelocity = 20885;
constexpr int kNoteEventVoice = 20876;

// Where the controls go in place (client coordinates of the window they are made over).
struct NoteEventPlaces {
  QRect voice, start, duration, pitch, velocity;
};

// The values the dialog edits. A text left unreadable comes back as kNoTime (start,
// duration) or kInvalidVelocity.
struct NoteEventValues {
  uint8_t nKey = 60;
  uint8_t nVoice = 0;  // the note's channel slot (voice - 1)
  uint8_t nVelocity = 100;
  int32_t nStart = 0;
  int32_t nDuration = 0;
};

class CNoteEventDlg : public CDialog {
 public:
  CNoteEventDlg(CMidDoc& doc, int track, const NoteEventValues& values, QWidget* parent = nullptr);
  const NoteEventValues& Values() const { return m_values; }

  // The pitch spin: one key up (the item above in the list) or down.
  void StepPitch(bool up);

  // Makes the five controls over parent at places, with font, filled from note (a note-on
  // with its note-off) of track. False (nothing made) for an event that is not such a note.
  // owner: the window that closes them (it gets the focus back).
  bool CreateInPlace(QWidget* parent, const QFont& font, const CMidiEvent& note, const NoteEventPlaces& places,
                     QWidget* owner, int track);
  // Reads the controls into the values first when read is set (as OK does), then destroys
  // them. Nothing when they do not exist.
  void CloseInPlace(bool read);
  // The controls exist and may be read.
  bool ControlsReady() const { return m_bControlsReady; }

 protected:
  bool OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

 private:
  void OnVoiceChosen(int index);
  // The five controls as children of host, filled from the values; the pitch spin only for
  // the dialog (in place the list's own arrows and wheel step it).
  void MakeControls(QWidget* host, bool withSpin);
  void ReadControls();

  CMidDoc& m_doc;
  int m_nTrack;
  NoteEventValues m_values;
  uint8_t m_nPrevVoice = 0;
  CNoteNameComboBox* m_pPitch = nullptr;
  CChanComboBox* m_pVoice = nullptr;
  CRangeEdit* m_pStart = nullptr;
  CRangeEdit* m_pDuration = nullptr;
  CRangeEdit* m_pVelocity = nullptr;
  QWidget* m_pOwner = nullptr;
  bool m_bControlsReady = false;
};

}  // namespace vuvoze
