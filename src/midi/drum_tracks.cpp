#include "midi/drum_tracks.h"
#include "platform/core/service_slot.h"

namespace vuvoze {
namespace {

IDrumStyleLoader g_InertLoader;
ServiceSlot<IDrumStyleLoader> g_Loader("IDrumStyleLoader", &g_InertLoader);

}  // namespace

bool IDrumStyleLoader::LoadDrumStyle(const std::string&) { return false; }

IDrumStyleLoader& DrumStyleLoader() { return g_Loader.Get(); }

IDrumStyleLoader* SetDrumStyleLoader(IDrumStyleLoader* loader) { return g_Loader.Install(loader); }

void DrumTrackList::Add(const std::string& style, int32_t first, int32_t last) {
  if (!m_defs.empty()) m_defs.back().m_nLastMeasure = int32_t(uint32_t(first) - 1u);  // wraps like the stored word
  m_defs.push_back({style, first, last});
  DrumStyleLoader().LoadDrumStyle(style);
}

}  // namespace vuvoze
