/*
 * Holds the slot through which the program's options are reached, and the inert answers used until
 * an application installs its own object. Callers go through ProgramOptions() each time, so an
 * object installed later serves them at once. A silenceable message passes from
 * ShowSilenceableHint to ShowOnceMessageBox, which tests the show bit, picks the box and clears
 * the bit on a tick.
 */
#include "store/program_options.h"

#include "platform/core/resources.h"
#include "platform/core/service_slot.h"

namespace vuvoze {
namespace {

constexpr uint32_t kIdsDoNotDisplay = 30;  // "Do not display this dialog box in the future"

IProgramOptions g_InertOptions;
ServiceSlot<IProgramOptions> g_Options("IProgramOptions", &g_InertOptions);

}  // namespace

uint32_t IProgramOptions::GetShowBits() { return kInertShowBits; }
void IProgramOptions::SetShowBits(uint32_t) {}
void IProgramOptions::ShowSilenceableHint(uint32_t bit, uint32_t messageId, uint32_t checkTextId) {
  // Both strings are loaded before the bit is tested, and the button pressed is dropped.
  ShowOnceMessageBox(*this, bit, {LoadString(messageId), LoadString(checkTextId ? checkTextId : kIdsDoNotDisplay)});
}
int IProgramOptions::GetGreyThreshold() { return kDefaultGreyThreshold; }
const uint8_t* IProgramOptions::GetDrumMap() { return nullptr; }
void IProgramOptions::SetDrumMap(const uint8_t*) {}
uint8_t* IProgramOptions::GetVezDocSettings() { return nullptr; }
uint8_t* IProgramOptions::GetVezViewSettings() { return nullptr; }
uint8_t* IProgramOptions::GetTransposeSettings() { return nullptr; }
std::string IProgramOptions::GetAutoSaveFilePattern() { return "%sAutoSave.VEZ"; }
void IProgramOptions::SetAutoSaveFilePattern(const std::string&) {}
std::string IProgramOptions::GetAutoSaveFile() { return {}; }

int ShowOnceMessageBox(IProgramOptions& options, uint32_t bit, const SilenceableBox& box) {
  if (!(options.GetShowBits() & bit)) return 0;
  bool ticked = false;
  const IUserInterface::Labels& l = box.labels;
  // One label that is not empty is enough to choose the labelled box; the standard buttons need
  // all three empty.
  const int answer =
      l.first.empty() && l.second.empty() && l.third.empty()
          ? Ui().CheckedMessageBox(box.text, ProgramName(), box.checkText, box.style, &ticked)
          : Ui().LabelledMessageBox(box.text, ProgramName(), box.checkText, box.style, l, 1, 0x7, &ticked);
  // Read again: the answer may have changed other bits while the box was open.
  if (ticked) options.SetShowBits(options.GetShowBits() & ~bit);
  return answer;
}

IProgramOptions& ProgramOptions() { return g_Options.Get(); }

IProgramOptions* SetProgramOptions(IProgramOptions* options) { return g_Options.Install(options); }

}  // namespace vuvoze
