#pragma once
// The selectors of the sequencer: the voice selectors (a voice is one of the numbered,
// coloured channel slots of a track) and the combo boxes of the values event fields take
// (powers of two, counts, key signatures, key modes, note names, programs, MIDI ports).
//
// Each fills its list from the sequence it serves; the item index is the value's position in
// the list, except in the voice selectors, whose items carry the voice number.

#include <QComboBox>
#include <QListWidget>
#include <cstdint>
#include <string>

#include "sequencer/field_editors.h"

class QKeyEvent;

namespace vuvoze {

class CMidDoc;
class CMidiTrack;
class CMidDoc;

// Voices 1 to N of a track: each item shows its number and the voice's colour.
class CChanComboBox : public CFieldComboBox {
 public:
  explicit CChanComboBox(QWidget* parent = nullptr);
  // Lists the voices from first to the track's voice count; the track index is held inside
  // the song's tracks.
  void Fill(int first);
  // The selector of a piano roll: in the corner box, an item as high as the band allows.
  void SetSize(int width, int height);
  // The voice number of an item (-1 for none).
  int VoiceAt(int index) const;
  // While its document records in step time, the keypad, Left, Right and Delete belong to the
  // owner (the step-time keys); true when the key was sent there.
  bool ForwardStepKey(QKeyEvent* e);

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;
};

// The same as a list with several voices chosen at once.
class CChanListBox : public CFieldListBox {
 public:
  explicit CChanListBox(QWidget* parent = nullptr);
  void Fill(int first);
};

// "1", "2", "4" ... "64".
class CPow2ComboBox : public CFieldComboBox {
 public:
  explicit CPow2ComboBox(QWidget* parent = nullptr);
  void FillList();
};

// "1" to "32".
class CCountComboBox : public CFieldComboBox {
 public:
  explicit CCountComboBox(QWidget* parent = nullptr);
  void FillList();
};

// The 15 key signatures from seven flats to seven sharps ("C" at index 7).
class CKeySignatureComboBox : public CFieldComboBox {
 public:
  explicit CKeySignatureComboBox(QWidget* parent = nullptr);
  void FillList();
};

// "major", "minor".
class CKeyModeComboBox : public CFieldComboBox {
 public:
  explicit CKeyModeComboBox(QWidget* parent = nullptr);
  void FillList();
};

// The 96 keys from 107 down to 12 by name in the naming system of a track's channel.
class CNoteNameComboBox : public CFieldComboBox {
 public:
  explicit CNoteNameComboBox(QWidget* parent = nullptr);
  // Refills for a track and channel slot of a document (a drum slot lists drum names).
  void Fill(CMidDoc& doc, int track, int slot);
  void SelectKey(int key) { setCurrentIndex(107 - key); }
  int GetKey() const { return 107 - currentIndex(); }
};

// The 128 programs of a track's channel by name (General MIDI names without a track).
class CProgramComboBox : public CFieldComboBox {
 public:
  explicit CProgramComboBox(QWidget* parent = nullptr);
  void Fill(CMidDoc* doc, int track, int slot);
};

// A program combo for a score's dialog that edits its voices' programs in place: a hidden
// child of parent with the parent's font, 12 pixels high and no width until the dialog lays
// it over the cell it edits, holding the 128 programs as the score's sequence names them
// (General MIDI names when the score has no sequence).
CProgramComboBox* CreateProgramCombo(CMidDoc* sequence, QWidget* parent);

// The port and device of the selected MIDI devices: a port is the position of a device
// among the selected ones (masks of 8 bits: device n is bit n).
int PortToDevice(int port, int deviceCount, uint32_t mask);
int DeviceToPort(int device, int deviceCount, uint32_t mask);

}  // namespace vuvoze
