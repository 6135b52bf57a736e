#include "store/program_options.h"

#include "platform/core/service_slot.h"

namespace vuvoze {
namespace {

IProgramOptions g_InertOptions;
ServiceSlot<IProgramOptions> g_Options("IProgramOptions", &g_InertOptions);

}  // namespace

uint32_t IProgramOptions::GetShowBits() { return kInertShowBits; }
void IProgramOptions::SetShowBits(uint32_t) {}
void IProgramOptions::ShowSilenceableHint(uint32_t, uint32_t, uint32_t) {}
int IProgramOptions::GetGreyThreshold() { return kDefaultGreyThreshold; }
const uint8_t* IProgramOptions::GetDrumMap() { return nullptr; }
void IProgramOptions::SetDrumMap(const uint8_t*) {}
uint8_t* IProgramOptions::GetVezDocSettings() { return nullptr; }
uint8_t* IProgramOptions::GetVezViewSettings() { return nullptr; }
uint8_t* IProgramOptions::GetTransposeSettings() { return nullptr; }
std::string IProgramOptions::GetAutoSaveFilePattern() { return "%sAutoSave.VEZ"; }
void IProgramOptions::SetAutoSaveFilePattern(const std::string&) {}
std::string IProgramOptions::GetAutoSaveFile() { return {}; }

IProgramOptions& ProgramOptions() { return g_Options.Get(); }

IProgramOptions* SetProgramOptions(IProgramOptions* options) { return g_Options.Install(options); }

}  // namespace vuvoze
