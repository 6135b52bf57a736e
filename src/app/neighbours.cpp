#include "app/neighbours.h"

#include <new>

#include "app/settings.h"

namespace vuvoze {
namespace {

PlaybackDefaults g_playback;
std::string g_instrumentNamesFile;
uint32_t g_openInputs = 0;

}  // namespace

CTextStyleLib& TextStyleLib() {
  CreateTextStyleLib();
  if (!g_pTextStyleLib) throw std::bad_alloc();
  return *g_pTextStyleLib;
}

PlaybackDefaults& ProgramPlaybackDefaults() { return g_playback; }
void SetLockToTimeSignature(bool on) { g_playback.lockToTimeSignature = on; }
void SetGraceNotesOnBeat(bool on) { g_playback.graceNotesOnBeat = on; }
void SetSwing(bool on) { g_playback.swing = on; }
void SetTrillsUp(bool on) { g_playback.trillsUp = on; }
void SetScoreMidiOption(bool on) { g_playback.sequenceOption = on; }
void InitInstrumentNames(const std::string& file) { g_instrumentNamesFile = file; }
const std::string& InstrumentNamesFile() { return g_instrumentNamesFile; }

void OpenMidiInputs(uint32_t) {
  CloseMidiInputs();
  // No device layer yet: no device opens, so none stays in the set.
}

void CloseMidiInputs() { g_openInputs = 0; }

uint32_t GetMidiInputMask() { return g_AppSettings.Dword(kAppMidiInputs); }

bool HasMidiInputs() { return g_openInputs != 0; }

void ResetDrumKeyMapDefaults() {}
void InitDefaultDrumMap(uint8_t*) {}
void BuildDefaultTransposeOptions(uint8_t*) {}

}  // namespace vuvoze
