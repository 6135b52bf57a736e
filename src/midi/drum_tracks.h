#pragma once
// The automatic drum track definitions of a score: which drum style plays over which
// measures. The score file keeps them; the score's MIDI sequence plays them.
//
// A definition runs from its first measure to its last (kDrumTrackToEnd: to the end of the
// score). Adding a definition ends the one before it just before the new one begins and
// loads the named style through the installed drum-style loader. The style files and their
// loading belong to the automatic drum track of the sequence model; until it installs its
// loader, the default keeps no style and reports none loaded.

#include <cstdint>
#include <string>
#include <vector>

namespace vuvoze {

constexpr int32_t kDrumTrackToEnd = 0x7FFFFFFF;

struct DrumTrackDef {
  std::string m_strStyle;  // drum style name, bytes as stored
  int32_t m_nFirstMeasure = 0;
  int32_t m_nLastMeasure = kDrumTrackToEnd;
};

class IDrumStyleLoader {
 public:
  virtual ~IDrumStyleLoader() = default;
  // Loads the named drum style for playback; true when it was loaded. Inert: false.
  virtual bool LoadDrumStyle(const std::string& name);
};

// The installed loader (never null).
IDrumStyleLoader& DrumStyleLoader();
// Installs loader (not owned); nullptr installs the inert default again. Returns the previous one.
IDrumStyleLoader* SetDrumStyleLoader(IDrumStyleLoader* loader);

class DrumTrackList {
 public:
  // Appends a definition; the definition before it now ends at first - 1. The style is
  // loaded through the installed loader.
  void Add(const std::string& style, int32_t first, int32_t last);
  void RemoveAll() { m_defs.clear(); }
  int Count() const { return int(m_defs.size()); }
  const std::vector<DrumTrackDef>& Definitions() const { return m_defs; }

 private:
  std::vector<DrumTrackDef> m_defs;
};

}  // namespace vuvoze
