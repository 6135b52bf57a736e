#pragma once
// The commands of the sequence frame's Realtime and Options menus: play, stop, rewind and
// record, the realtime options, the shuttle, the metronome settings and the file settings
// of the sequence the transport bar drives.

#include <cstdint>

#include "platform/gui/command.h"

class QWidget;

namespace vuvoze {

class CSequencePlayback;

// Realtime menu and Options menu commands that are not the transport's options.
constexpr uint32_t ID_REALTIME_PLAY = 22439;
constexpr uint32_t ID_REALTIME_STOP = 22440;
constexpr uint32_t ID_REALTIME_REWIND = 22441;
constexpr uint32_t ID_REALTIME_RECORD = 22442;
constexpr uint32_t ID_OPTIONS_FILE_SETTINGS = 22418;
constexpr uint32_t ID_OPTIONS_MIDI_DEVICES = 22433;
constexpr uint32_t ID_PLAYBACK_CONSOLE = 32872;
// Realtime > Virtual Drum Kit and Options > Virtual Drum Kit Definition...
constexpr uint32_t ID_VIRTUAL_DRUM_KIT = 32883;
constexpr uint32_t ID_DRUM_KIT_DEFINITION = 22475;

class CSequenceCommands : public CCmdTarget {
 public:
  // Dialogs open over parent.
  explicit CSequenceCommands(QWidget* parent) : m_pParent(parent) {}
  bool OnCmdMsg(uint32_t id, CCmdUI* ui) override;

  // The sequence the commands act on (null when none is open).
  static CSequencePlayback* Sequence();

  // The virtual drum kit of a sequence (also a score's): armed with the keys stored now (the
  // transport's toggle), its menu item's state, and its definition dialog over parent.
  static void ToggleDrumKit(CSequencePlayback& seq);
  static void UpdateDrumKit(CSequencePlayback* seq, CCmdUI& ui);
  static void EditDrumKit(CSequencePlayback& seq, QWidget* parent);

 private:
  friend struct SequenceCommandTable;
  void OnPlay(uint32_t id);
  void OnUpdatePlay(CCmdUI& ui);
  void OnStop(uint32_t id);
  void OnRewind(uint32_t id);
  void OnRecord(uint32_t id);
  void OnUpdateRecord(CCmdUI& ui);
  void OnOption(uint32_t id);
  void OnUpdateOption(CCmdUI& ui);
  // Realtime > Console...: the playback console of the sequence, shown or closed.
  void OnConsole(uint32_t id);
  void OnUpdateConsole(CCmdUI& ui);
  void OnShuttle(uint32_t id);
  void OnUpdateShuttle(CCmdUI& ui);
  void OnMetronome(uint32_t id);
  // Virtual Drum Kit: armed with the keys stored now, or put away; enabled as Record.
  void OnDrumKit(uint32_t id);
  void OnUpdateDrumKit(CCmdUI& ui);
  // Virtual Drum Kit Definition...: OK stores the keys program-wide.
  void OnDrumKitDefinition(uint32_t id);
  void OnFileSettings(uint32_t id);
  // Options > Midi Devices...: not while playback or recording runs unpaused.
  void OnMidiDevices(uint32_t id);
  void OnUpdateMidiDevices(CCmdUI& ui);
  // Enabled while a sequence is open.
  void OnUpdateSequence(CCmdUI& ui);

  QWidget* m_pParent;
};

}  // namespace vuvoze
