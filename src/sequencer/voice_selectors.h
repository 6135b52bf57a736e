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
#include <vector>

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

// The MIDI devices a port list offers: how many there are, which of them the user selected
// (bit n: device n; devices 0 to 7 only), and their names (for name labels).
struct PortDevices {
  int nCount = 0;
  uint8_t bSelected = 0;
  std::vector<std::string> Names;
};

// A port number (the position of a device among the selected devices) as a device number and
// back. A port never reached gives the last selected device (0 when none); a device that is
// not selected gives port 0.
int PortToDevice(const PortDevices& devices, int port);
int DeviceToPort(const PortDevices& devices, int device);

// The selected devices of one side, each labelled by its number, a letter ("A" for device 0)
// or its name, with an "All devices" item first when asked for and more than one device is
// selected. An item's data is its device number, 255 for all of them.
class CPortComboBox : public CFieldComboBox {
 public:
  static constexpr int kAllDevices = 255;
  static constexpr int kLabelNumber = 0;
  static constexpr int kLabelLetter = 1;
  static constexpr int kLabelName = 2;

  explicit CPortComboBox(QWidget* parent = nullptr);
  // The devices listed (and their side: input or output).
  void SetDevices(const PortDevices& devices, bool input);
  // Stores the device to preselect, the side and whether "All devices" is offered; places a
  // new combo in the parent at the rectangle with the control id (shown only when visible is
  // set), or only refills one that exists. Whether a device was listed.
  bool SetMode(const QRect& rect, QWidget* parent, int selected, bool input, int id, bool allDevices, bool visible);
  // Lists the selected devices; false (the list unchanged) when there are none.
  bool FillPorts();
  // The device of the current item (255: all); -1 without a current item.
  int GetSelectedPort() const;
  // Makes the item of the device current; false when it has none.
  bool SelectPort(int device);

  int m_nSelected = 0;
  bool m_bInput = false;
  bool m_bAllDevices = false;
  int m_nLabels = kLabelLetter;

 private:
  PortDevices m_devices;
  bool m_bCreated = false;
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
