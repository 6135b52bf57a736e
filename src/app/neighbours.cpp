#include "app/neighbours.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "app/settings.h"
#include "platform/core/files.h"

namespace vuvoze {
namespace {

int g_nTextStyleGeneration = 0;
PlaybackDefaults g_playback;
std::string g_instrumentNamesFile;
uint32_t g_openInputs = 0;

constexpr const char* kUndoFilePrefix = "NWU";

}  // namespace

CTextStyleLib* g_pTextStyleLib = nullptr;

CTextStyleLib::CTextStyleLib() : m_nGeneration(++g_nTextStyleGeneration) {}

void CreateTextStyleLib() {
  if (!g_pTextStyleLib) g_pTextStyleLib = new CTextStyleLib;
}

void DestroyTextStyleLib() {
  delete g_pTextStyleLib;
  g_pTextStyleLib = nullptr;
}

CTextStyleLib& TextStyleLib() {
  CreateTextStyleLib();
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

int RemoveUndoFiles() {
  namespace fs = std::filesystem;
  std::error_code ec;
  int removed = 0;
  for (const fs::directory_entry& e : fs::directory_iterator(files::TempFolder(), ec)) {
    std::string name = e.path().filename().string();
    if (name.rfind(kUndoFilePrefix, 0) != 0) continue;
    struct stat st {};
    // Only this user's own regular files: the temporary folder is shared.
    if (::lstat(e.path().c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid()) continue;
    std::error_code rm;
    if (fs::remove(e.path(), rm)) ++removed;
  }
  return removed;
}

void ResetDrumKeyMapDefaults() {}
void InitDefaultDrumMap(uint8_t*) {}
void BuildDefaultTransposeOptions(uint8_t*) {}

}  // namespace vuvoze
