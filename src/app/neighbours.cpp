/*
 * Small bridges from the program shell to the MIDI environment, the playback system's input
 * devices and the drum-key settings block. The input functions that touch devices share one
 * lookup, and while there is no application or playback they do nothing or answer false.
 */
#include "app/neighbours.h"

#include "app/app.h"
#include "app/settings.h"
#include "midi/drum_key_map.h"
#include "midi/midi_environment.h"

namespace vuvoze {
namespace {

CMidiInputs* ProgramInputs() {
  CNoteweaveApp* app = CNoteweaveApp::Get();
  return app && app->Playback() ? &app->Playback()->System().Inputs() : nullptr;
}

}  // namespace

// The stored option is the Overlap Notes default that every sequence made afterwards starts with.
void SetScoreMidiOption(bool on) { CMidiEnvironment::Program().bAllowOverlapDefault = on; }
void InitInstrumentNames(const std::string& file) { CMidiEnvironment::Program().Names.InitInstrumentNames(file); }
const std::string& InstrumentNamesFile() { return CMidiEnvironment::Program().Names.CurrentFile(); }

void OpenMidiInputs(uint32_t mask) {
  if (CMidiInputs* inputs = ProgramInputs()) inputs->OpenMidiInputs(mask);
}

void CloseMidiInputs() {
  if (CMidiInputs* inputs = ProgramInputs()) inputs->CloseMidiInputs();
}

// The mask stored in the settings, which need not match the devices that are open at the moment.
uint32_t GetMidiInputMask() { return g_AppSettings.Dword(kAppMidiInputs); }

bool HasMidiInputs() {
  CMidiInputs* inputs = ProgramInputs();
  return inputs && inputs->HasMidiInputs();
}

// Works on a map of its own: a map a caller already holds keeps its keys until LoadDrumKeys fills
// it again.
void ResetDrumKeyMapDefaults() {
  CDrumKeyMap map;
  map.SetDefaults();
  StoreDrumKeys(map);
}

void LoadDrumKeys(CDrumKeyMap& map) {
  uint16_t table[kDrumKeyNotes];
  // Note n is stored at offset 2n, so note 60 is read from offset 120; StoreDrumKeys must use the
  // same rule.
  for (int note = 0; note < kDrumKeyNotes; ++note) table[note] = g_VdkSettings.Word(size_t(note) * 2);
  map.LoadFromTable(table);
}

void StoreDrumKeys(const CDrumKeyMap& map) {
  uint16_t table[kDrumKeyNotes];
  map.StoreToTable(table);
  for (int note = 0; note < kDrumKeyNotes; ++note) g_VdkSettings.SetWord(size_t(note) * 2, table[note]);
}

}  // namespace vuvoze
