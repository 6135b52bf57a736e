#include "document/score_doc_services.h"
#include "platform/core/service_slot.h"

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
ServiceSlot<IScoreDocMidi> g_Midi("IScoreDocMidi", &g_InertMidi);
ServiceSlot<IScoreDocShell> g_Shell("IScoreDocShell", &g_InertShell);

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

IScoreDocMidi& ScoreDocMidi() { return g_Midi.Get(); }
IScoreDocShell& ScoreDocShell() { return g_Shell.Get(); }

IScoreDocMidi* SetScoreDocMidi(IScoreDocMidi* midi) { return g_Midi.Install(midi); }

IScoreDocShell* SetScoreDocShell(IScoreDocShell* shell) { return g_Shell.Install(shell); }

}  // namespace vuvoze
