#pragma once
// The Note Event dialog (20774): one note's pitch, voice, start time, duration and velocity.
// The caller fills the values, runs the dialog and, on OK, applies what differs (the piano
// roll's note tool does it on a double click, as one undo step). The texts are checked as
// they are typed: a time or velocity the document cannot read is taken back with a beep.
// Changing the voice to one named otherwise (a drum channel) renames the pitch list at once;
// the note itself changes only on OK.
//
// In place, the same five controls (voice, start, duration, pitch, velocity) are made over
// another window at rectangles it gives (the event list lays them over a note's row), filled
// from a note, and read back when they close. There each is the note's own editor of its
// field: Enter, a choice or leaving it applies that field at once.
//
// A time or duration text left as it was shown keeps the value it stands for: a time shown in
// measures and beats has lost its ticks, and reading it back must not move the note.

#include <QFont>
#include <QRect>
#include <cstdint>

#include "midi/midi_types.h"
#include "platform/gui/dialog.h"

namespace vuvoze {

class CMidDoc;
class CMidiEvent;
class CMidiNote;
class CChanComboBox;
class IDocumentObserver;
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

// The values of a note (its note-on, paired): the whole length a tie chain sounds.
NoteEventValues NoteValuesOf(const CMidiEvent& on);

// Tells the views that a note changed: its two halves and its area now, and the area it had
// before (an empty rectangle: none).
void SendNoteChangeHint(CMidDoc& doc, long code, CMidiNote* on, const MidiRect& before);

class CNoteEventDlg : public CDialog {
 public:
  CNoteEventDlg(CMidDoc& doc, int track, const NoteEventValues& values, QWidget* parent = nullptr);
  const NoteEventValues& Values() const { return m_values; }

  // The pitch spin: one key up (the item above in the list) or down.
  void StepPitch(bool up);

  // Makes the five controls over parent at places, with font, as the in-place editors of the
  // note's fields, filled from note (a note-on with its note-off) of track. False (nothing
  // made) for an event that is not such a note. owner: the window whose editing it is (a view
  // among the document's observers is not told of its own edits).
  bool CreateInPlace(QWidget* parent, const QFont& font, CMidiEvent& note, const NoteEventPlaces& places,
                     QWidget* owner, int track);
  // Reads the controls into the values first when read is set (as OK does; what a control
  // applied itself is read from the note as it is now), then takes them away (deleted once
  // their own handlers have returned); the focus one of them had goes to the window they lay
  // over. Nothing when they do not exist.
  void CloseInPlace(bool read);
  // Applies values to a note pair (on: its note-on) as one undo step, as OK of the dialog
  // does: key and voice on both halves, the velocity on the note-on only (a note-off keeps its
  // release velocity), new times with the overlaps resolved; a tie chain becomes one plain note
  // first. A value left unreadable (kNoTime, kInvalidVelocity) keeps the note's own. view: the
  // observer whose edit it is (nullptr: none). Returns the note-on, or nullptr when nothing
  // changed or the overlap resolution removed it.
  static CMidiNote* ApplyToNote(CMidDoc& doc, CMidiNote* on, const NoteEventValues& values, IDocumentObserver* view);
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
  // The controls made (registered under their ids) are checked as they are typed into and
  // filled from the values.
  void FillControls();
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
  uint32_t m_nNoteId = 0;  // in place: the note edited
  bool m_bControlsReady = false;
};

}  // namespace vuvoze
