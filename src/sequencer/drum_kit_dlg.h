#pragma once
// The Virtual Drum Kit Definition dialog (223): one line per key of the kit (its drum and its
// key), kept with the highest drum first. A line's key is changed by pressing the new key
// (Shift and Ctrl count as part of it), its drum by choosing from the 128 drum names. While
// the dialog is open the keyboard is the kit: every key pressed sounds its drum through the
// dialog's own map instead of moving between the controls. OK refuses a key or a drum given
// twice; otherwise the lines become the map the caller stores.

#include <cstdint>
#include <string>

#include "midi/drum_key_map.h"
#include "platform/gui/dialog.h"

class QComboBox;
class QLabel;
class QTreeWidget;

namespace vuvoze {

class CInstrumentNames;

class CDrumKitDefinitionDlg : public CDialog {
 public:
  static constexpr int IDC_LINES = 1120;
  static constexpr int IDC_DRUMS = 1136;
  static constexpr int IDC_PROMPT = 1088;
  static constexpr int IDC_CHANGE_KEY = 1025;
  static constexpr int IDC_CHANGE_DRUM = 1026;
  static constexpr int IDC_ADD = 1027;
  static constexpr int IDC_DELETE = 1028;
  static constexpr int IDC_DEFAULT = 1024;
  // The drum-name set the lines and the list of drums are named from (General MIDI drums).
  static constexpr int kDrumNameSet = 7;
  // A new line's key until the user presses one: A.
  static constexpr uint16_t kNewLineKey = 65;

  enum Mode { kIdle, kWaitingForKey, kChoosingDrum };

  // keys: the assignments to start from; out and outputMask: where the drums sound while the
  // dialog is open.
  CDrumKitDefinitionDlg(const CDrumKeyMap& keys, const CInstrumentNames& names, IDrumKitOutput& out,
                        uint32_t outputMask, QWidget* parent = nullptr);

  // The assignments of the lines (after OK, what the caller stores).
  const CDrumKeyMap& Map() const { return m_map; }
  Mode CurrentMode() const { return m_mode; }

  int LineCount() const;
  int LineNote(int line) const;
  uint16_t LineKey(int line) const;
  // The line as the list shows it: drum name, tab, key name.
  QString LineText(int line) const;
  int SelectedLine() const;
  void SelectLine(int line);
  // The name of a key code ("X", "X + Shift") and of a drum ("- 1 -" for an unnamed note 0).
  QString KeyName(uint16_t keyCode) const;
  QString DrumName(int note) const;

  void OnChangeKey();
  void OnChangeInstrument();
  // A drum chosen from the list while choosing (-1: none chosen).
  void OnDrumChosen(int note);
  void OnAdd();
  void OnDelete();
  void OnDefault();
  // Double click on a line: on its drum column choose the drum, else wait for a key.
  void OnDoubleClick(int line, int column);
  // A key pressed or released anywhere in the dialog (the toolkit's key, Shift and Ctrl):
  // true when the dialog took it.
  bool OnKey(bool down, int key, bool shift, bool ctrl, bool autoRepeat);

 protected:
  bool OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;

 private:
  QTreeWidget* Lines() const;
  void FillLines();
  // Puts (note, key) into the list at its place by descending note; returns its line.
  int InsertLine(int note, uint16_t key);
  // Rewrites a line with new values, moving it to keep the order; returns its new line.
  int RewriteLine(int line, int note, uint16_t key);
  void RebuildMap();
  void EndMode();
  void UpdateControls();
  void PlacePrompt();

  const CInstrumentNames& m_names;
  IDrumKitOutput& m_out;
  uint32_t m_dwOutputMask;
  CDrumKeyMap m_map;
  Mode m_mode = kIdle;
  // The line being given a key was just added: its drum is chosen next.
  bool m_bAdding = false;
  bool m_bFiltering = false;
};

}  // namespace vuvoze
