#include "document/score_doc_services.h"

#include <iterator>

namespace vuvoze {
namespace {

// Velocities of the dynamics codes 3 to 15.
constexpr int kDynamicsVelocity[] = {45, 55, 65, 75, 85, 95, 105, 115, 110, 110, 35, 125, 80};
constexpr int kFirstVelocityCode = 3;
constexpr int kSilentCodes = 3;  // codes 0-2 carry no velocity
constexpr int kOtherVelocity = 85;
constexpr int kOtherTempo = 120;

IScoreDocMidi g_InertMidi;
IScoreDocShell g_InertShell;
IScoreDocMidi* g_pMidi = &g_InertMidi;
IScoreDocShell* g_pShell = &g_InertShell;

}  // namespace

int GetDefaultDynamicsVelocity(int code) {
  if (code >= 0 && code < kSilentCodes) return 0;
  const int i = code - kFirstVelocityCode;
  return i >= 0 && i < int(std::size(kDynamicsVelocity)) ? kDynamicsVelocity[i] : kOtherVelocity;
}

bool IScoreDocMidi::CreateScoreMidDoc(CScoreStore*, ScoreHeader*) { return false; }
bool IScoreDocMidi::RemoveScoreMidDoc(ScoreHeader*) { return false; }
void IScoreDocMidi::RefreshScoreMidiOutputs(CScoreStore*, ScoreHeader*) {}
void IScoreDocMidi::SetScoreMidDocModified(CScoreStore*, ScoreHeader*, bool) {}
void IScoreDocMidi::SetScoreMidDocTitle(CScoreStore*, ScoreHeader*, const std::string&, const std::string&) {}
bool IScoreDocMidi::ConvertMidiToScore(CEMFDoc&) { return false; }
void IScoreDocMidi::MakeScorePathFromMidi(std::string& path, std::string& title) {
  path.clear();
  title.clear();
}
void IScoreDocMidi::InitAllVoiceSettings(ScoreHeader*) {}
void IScoreDocMidi::AssignVoiceChannels(ScoreHeader*) {}
int IScoreDocMidi::GetTempoMarkBpm(int) { return kOtherTempo; }
int IScoreDocMidi::GetDynamicsVelocity(int code) { return GetDefaultDynamicsVelocity(code); }

uint32_t IScoreDocShell::GetAppFlags() { return 0; }
void IScoreDocShell::ClearAppFlags(uint32_t) {}
void IScoreDocShell::SetLastFolder(const std::string&) {}
void IScoreDocShell::SyncPaletteLayout(bool) {}
void IScoreDocShell::ShowAllPalettes(bool) {}
void IScoreDocShell::SetPaletteMode(uint32_t, uint32_t) {}
void IScoreDocShell::RefreshPaletteCursor() {}

IScoreDocMidi& ScoreDocMidi() { return *g_pMidi; }
IScoreDocShell& ScoreDocShell() { return *g_pShell; }

IScoreDocMidi* SetScoreDocMidi(IScoreDocMidi* midi) {
  IScoreDocMidi* previous = g_pMidi;
  g_pMidi = midi ? midi : &g_InertMidi;
  return previous;
}

IScoreDocShell* SetScoreDocShell(IScoreDocShell* shell) {
  IScoreDocShell* previous = g_pShell;
  g_pShell = shell ? shell : &g_InertShell;
  return previous;
}

}  // namespace vuvoze
