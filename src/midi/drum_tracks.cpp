#include "midi/drum_tracks.h"

namespace vuvoze {
namespace {

IDrumStyleLoader g_InertLoader;
IDrumStyleLoader* g_pLoader = &g_InertLoader;

}  // namespace

bool IDrumStyleLoader::LoadDrumStyle(const std::string&) { return false; }

IDrumStyleLoader& DrumStyleLoader() { return *g_pLoader; }

IDrumStyleLoader* SetDrumStyleLoader(IDrumStyleLoader* loader) {
  IDrumStyleLoader* previous = g_pLoader;
  g_pLoader = loader ? loader : &g_InertLoader;
  return previous;
}

void DrumTrackList::Add(const std::string& style, int32_t first, int32_t last) {
  if (!m_defs.empty()) m_defs.back().m_nLastMeasure = int32_t(uint32_t(first) - 1u);  // wraps like the stored word
  m_defs.push_back({style, first, last});
  DrumStyleLoader().LoadDrumStyle(style);
}

}  // namespace vuvoze
