#pragma once
// Builders of the built-in data blocks, one per file under data/.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vuvoze::res {

// Resource 140: the built-in instrument table (69 entries, 3,596 bytes).
std::vector<uint8_t> BuildInstrumentTable();

// Resources 160-176 and 180-196: stave-template tables of the 17 ensembles (two variants);
// 200-216 and 220-236: their staff lists.
std::vector<uint8_t> BuildEnsembleTemplates(int ensemble, int variant);
std::vector<uint8_t> BuildEnsembleStaffList(int ensemble, int variant);

// Resources 240-256 and 260-276: the clef codes and key signatures (high byte 16 sharps, else
// flats; low byte the count) a new score's template n puts at the start of each staff.
std::vector<uint8_t> BuildStaffStartClefs(int n);
std::vector<uint8_t> BuildStaffStartKeys(int n);

// Resource 72: the filter text of the chord library file dialogs; 73: the built-in guitar-chord
// library in its compact form (data/guitar_chords.cpp, written by tools/chordlib).
std::vector<uint8_t> BuildChordLibraryFilter();
std::vector<uint8_t> BuildGuitarChordLibrary();

// Resources 3, 10, 13, 14, 15, 20, 96, 106, 107 and 135: the defaults of the settings blocks.
std::vector<uint8_t> BuildVezDocSettingsDefault();
std::vector<uint8_t> BuildAppSettingsDefault();
std::vector<uint8_t> BuildImageDocSettingsDefault();
std::vector<uint8_t> BuildVezViewSettingsDefault();
std::vector<uint8_t> BuildImageViewSettingsDefault();
std::vector<uint8_t> BuildScannerSettingsDefault();
std::vector<uint8_t> BuildMidiViewSettingsDefault();
std::vector<uint8_t> BuildVdkSettingsDefault();
std::vector<uint8_t> BuildDrumSetSettingsDefault();
std::vector<uint8_t> BuildTransposeSettingsDefault();

// Little-endian writers for the builders.
inline void PutU16(std::vector<uint8_t>& b, size_t at, int v) {
  b[at] = uint8_t(v & 0xFF);
  b[at + 1] = uint8_t((v >> 8) & 0xFF);
}
inline void PutU32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t((v >> (8 * i)) & 0xFF);
}

}  // namespace vuvoze::res
