/*
 * Carries out the playback commands on the sequence that holds the transport at that moment.
 * OnCmdMsg passes an id to a table that pairs a handler for running a command with one for
 * updating its menu item. Handlers ask Sequence() afresh each time: with no sequence a command
 * does nothing and its item is disabled. The work is done by a CSequenceTransport made for the
 * single call, so running and checked states are read from the playback and its document, not kept
 * here. The drum kit helpers take the sequence as an argument instead, so they can serve a caller
 * that already has one.
 */
#include "app/sequence_commands.h"

#include "app/app.h"
#include "app/program_sequencer.h"
#include "midi/mid_doc.h"
#include "midi/midi_environment.h"
#include "midi/sequence_views.h"
#include "playback/device_choice.h"
#include "playback/sequence_playback.h"
#include "playback/sequence_transport.h"
#include "app/neighbours.h"
#include "playback/drum_kit.h"
#include "sequencer/drum_kit_dlg.h"
#include "sequencer/metronome_dlg.h"

namespace vuvoze {
namespace {

// Indexed by the key's remainder after division by 12, so the order must stay chromatic from C.
constexpr const char* kNoteNames[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
constexpr int kOctave = 12;
constexpr int kConsoleKind = 0;

// Key 60 gives remainder 0 and 60 / 12 - 1 = 4, so "C4"; key 0 is "C-1" and key 127 is "G9". The
// key must not be negative, as the remainder indexes the table.
std::string NoteName(int key) { return kNoteNames[key % kOctave] + std::to_string(key / kOctave - 1); }

// A key as the metronome's pitch lists show it: its note, and on a drum channel its drum.
std::string MetronomeKeyName(const CMidiEnvironment& env, int code, int key) {
  // The low four bits are the channel and the rest is the port: code 41 (0x29) is port 2, channel
  // 9.
  const int port = code >> 4, channel = code & 15;
  std::string name = NoteName(key);
  // A code can name a port beyond the present devices; it then gets the plain note, and no bank is
  // looked up.
  if (port >= env.Devices.PortCount()) return name;
  const InstrumentBank& bank = env.Devices.Bank(port, 0);
  // One bit for each channel, counted from 0: channel 9 tests 0x200.
  if (bank.wDrumChannels & (1u << channel)) {
    std::string drum = env.Names.LookupDrumName(key, bank.wDrumSet);
    // A key without a drum name keeps just its note, with no trailing space.
    if (!drum.empty()) name += " " + drum;
  }
  return name;
}

}  // namespace

struct SequenceCommandTable {
  using C = CSequenceCommands;
  // Each entry starts with the first and last id it covers, mostly the same one. The entry from
  // solo to loop is a real range, so a new id numbered between them would also go to OnOption.
  static constexpr CommandEntry<C> kTable[] = {
      {ID_REALTIME_PLAY, ID_REALTIME_PLAY, &C::OnPlay, &C::OnUpdatePlay},
      {ID_REALTIME_STOP, ID_REALTIME_STOP, &C::OnStop, &C::OnUpdateSequence},
      {ID_REALTIME_REWIND, ID_REALTIME_REWIND, &C::OnRewind, &C::OnUpdateSequence},
      {ID_REALTIME_RECORD, ID_REALTIME_RECORD, &C::OnRecord, &C::OnUpdateRecord},
      {ID_REALTIME_EXTERNAL_TIMER, ID_REALTIME_EXTERNAL_TIMER, &C::OnOption, &C::OnUpdateOption},
      {ID_REALTIME_SYNCHRO_START, ID_REALTIME_SYNCHRO_START, &C::OnOption, &C::OnUpdateOption},
      {ID_REALTIME_METRONOME, ID_REALTIME_METRONOME, &C::OnOption, &C::OnUpdateOption},
      {ID_REALTIME_SOLO, ID_REALTIME_LOOP, &C::OnOption, &C::OnUpdateOption},
      {ID_STEP_TIME_RECORD, ID_STEP_TIME_RECORD, &C::OnOption, &C::OnUpdateOption},
      {ID_OPTIONS_SHUTTLE, ID_OPTIONS_SHUTTLE, &C::OnShuttle, &C::OnUpdateShuttle},
      {ID_PLAYBACK_CONSOLE, ID_PLAYBACK_CONSOLE, &C::OnConsole, &C::OnUpdateConsole},
      {ID_OPTIONS_METRONOME, ID_OPTIONS_METRONOME, &C::OnMetronome, &C::OnUpdateSequence},
      {ID_VIRTUAL_DRUM_KIT, ID_VIRTUAL_DRUM_KIT, &C::OnDrumKit, &C::OnUpdateDrumKit},
      {ID_DRUM_KIT_DEFINITION, ID_DRUM_KIT_DEFINITION, &C::OnDrumKitDefinition, &C::OnUpdateSequence},
      {ID_OPTIONS_FILE_SETTINGS, ID_OPTIONS_FILE_SETTINGS, &C::OnFileSettings, &C::OnUpdateSequence},
      {ID_OPTIONS_MIDI_DEVICES, ID_OPTIONS_MIDI_DEVICES, &C::OnMidiDevices, &C::OnUpdateMidiDevices},
  };
};

// Null when there is no program, no transport document or no playback for that document, so
// callers must test the result. It is not stored, because the transport can pass to another
// document between commands.
CSequencePlayback* CSequenceCommands::Sequence() {
  CNoteweaveApp* app = CNoteweaveApp::Get();
  CMidDoc* doc = app ? app->Services().Sequencer().TransportDocument() : nullptr;
  return doc ? CSequencePlayback::Of(*doc) : nullptr;
}

bool CSequenceCommands::OnCmdMsg(uint32_t id, CCmdUI* ui) {
  return DispatchCommand<CSequenceCommands>(this, SequenceCommandTable::kTable, id, ui);
}

void CSequenceCommands::OnUpdateSequence(CCmdUI& ui) { ui.Enable(Sequence() != nullptr); }

void CSequenceCommands::OnPlay(uint32_t) {
  if (CSequencePlayback* seq = Sequence()) CSequenceTransport(*seq).OnRealtimePlay(seq->Doc().GetActiveMidiView());
}

void CSequenceCommands::OnUpdatePlay(CCmdUI& ui) {
  CSequencePlayback* seq = Sequence();
  // The null test must stay on the left, since the right side dereferences the pointer.
  ui.Enable(seq && CSequenceTransport(*seq).CanPlay());
}

void CSequenceCommands::OnStop(uint32_t) {
  if (CSequencePlayback* seq = Sequence()) CSequenceTransport(*seq).Stop();
}

void CSequenceCommands::OnRewind(uint32_t) {
  if (CSequencePlayback* seq = Sequence()) CSequenceTransport(*seq).Rewind();
}

void CSequenceCommands::OnRecord(uint32_t) {
  if (CSequencePlayback* seq = Sequence()) CSequenceTransport(*seq).ToggleRecord(kCurrentTrack);
}

void CSequenceCommands::OnUpdateRecord(CCmdUI& ui) {
  CSequencePlayback* seq = Sequence();
  // Recording needs input devices and nothing running.
  ui.Enable(seq && CSequenceTransport(*seq).CanRecord());
  // The check mark follows the record mode alone, so it can show even while CanRecord has the item
  // disabled.
  ui.SetCheck(seq && seq->Doc().m_bRecordMode ? 1 : 0);
}

void CSequenceCommands::OnOption(uint32_t id) {
  // Several commands share this handler, so the id is passed on to tell which option to switch.
  if (CSequencePlayback* seq = Sequence()) CSequenceTransport(*seq).ToggleOption(id);
}

void CSequenceCommands::OnUpdateOption(CCmdUI& ui) {
  CSequencePlayback* seq = Sequence();
  ui.Enable(seq && CSequenceTransport(*seq).IsOptionEnabled(ui.m_nID));
  ui.SetCheck(seq && CSequenceTransport(*seq).IsOptionChecked(ui.m_nID) ? 1 : 0);
}

void CSequenceCommands::OnConsole(uint32_t) {
  if (CSequencePlayback* seq = Sequence()) CSequenceTransport(*seq).ToggleConsole(kConsoleKind);
}

void CSequenceCommands::OnUpdateConsole(CCmdUI& ui) {
  CSequencePlayback* seq = Sequence();
  ui.Enable(seq != nullptr);
  ui.SetCheck(seq && CSequenceTransport(*seq).IsConsoleShown(kConsoleKind) ? 1 : 0);
}

void CSequenceCommands::OnShuttle(uint32_t) {
  if (CSequencePlayback* seq = Sequence()) CSequenceTransport(*seq).ToggleShuttle();
}

void CSequenceCommands::OnUpdateShuttle(CCmdUI& ui) {
  CSequencePlayback* seq = Sequence();
  ui.Enable(seq != nullptr);
  ui.SetCheck(seq && seq->Doc().m_bShuttle ? 1 : 0);
}

void CSequenceCommands::OnMetronome(uint32_t) {
  CSequencePlayback* seq = Sequence();
  if (!seq) return;
  CSequenceTransport transport(*seq);
  const CMidiEnvironment& env = seq->Doc().Env();
  std::vector<std::string> ports;
  // A port's place in this list is its number, the same one MetronomeKeyName takes from a code, so
  // no port may be left out or reordered.
  for (int p = 0; p < env.Devices.PortCount(); ++p) ports.push_back(env.Devices.Port(p).strName);
  CMetronomeDlg dlg(
      transport.GetMetronome(), std::move(ports),
      [&env](int code, int key) { return MetronomeKeyName(env, code, key); }, m_pParent);
  if (dlg.DoModal() == IDC_OK) transport.ApplyMetronome(dlg.Values());
}

void CSequenceCommands::ToggleDrumKit(CSequencePlayback& seq) {
  // The keys the definition dialog stored last.
  if (!seq.Doc().m_bRecordMode) LoadDrumKeys(seq.Doc().m_DrumKeyMap);
  CSequenceTransport(seq).ToggleVirtualDrumKit();
}

// Accepts null, unlike the two helpers beside it, so the item is disabled and unchecked when there
// is no sequence.
void CSequenceCommands::UpdateDrumKit(CSequencePlayback* seq, CCmdUI& ui) {
  ui.Enable(seq && CSequenceTransport(*seq).CanArmDrumKit());
  ui.SetCheck(seq && seq->Doc().m_DrumKeyMap.IsArmed() ? 1 : 0);
}

void CSequenceCommands::EditDrumKit(CSequencePlayback& seq, QWidget* parent) {
  // The dialog starts from a separate map, so leaving it without OK changes neither the stored
  // keys nor the sequence's. The output is built on the sequence, which must therefore last as
  // long as the dialog.
  CDrumKeyMap keys;
  LoadDrumKeys(keys);
  CSequenceDrumOutput out(seq);
  CDrumKitDefinitionDlg dlg(keys, seq.Doc().Env().Names, out, seq.m_Player.m_dwOutputDevs, parent);
  if (dlg.DoModal() != IDC_OK) return;
  // Storing comes first because the sequence's map is filled from the store below; the other way
  // round it would get the old keys.
  StoreDrumKeys(dlg.Map());
  // The sequence's kit plays the new keys at once, armed or not.
  LoadDrumKeys(seq.Doc().m_DrumKeyMap);
}

void CSequenceCommands::OnDrumKit(uint32_t) {
  if (CSequencePlayback* seq = Sequence()) ToggleDrumKit(*seq);
}

void CSequenceCommands::OnUpdateDrumKit(CCmdUI& ui) { UpdateDrumKit(Sequence(), ui); }

void CSequenceCommands::OnDrumKitDefinition(uint32_t) {
  if (CSequencePlayback* seq = Sequence()) EditDrumKit(*seq, m_pParent);
}

void CSequenceCommands::OnFileSettings(uint32_t) {
  if (CSequencePlayback* seq = Sequence()) seq->Doc().m_Song.EditFileSettings();
}

void CSequenceCommands::OnMidiDevices(uint32_t) {
  CSequencePlayback* seq = Sequence();
  CNoteweaveApp* app = CNoteweaveApp::Get();
  if (seq && app) app->ChooseMidiDevices(seq->Doc());
}

void CSequenceCommands::OnUpdateMidiDevices(CCmdUI& ui) {
  CSequencePlayback* seq = Sequence();
  // Having a sequence is not enough here, unlike for the commands that share OnUpdateSequence:
  // CanChangeMidiDevices must agree too.
  ui.Enable(seq && CanChangeMidiDevices(*seq));
}

}  // namespace vuvoze
