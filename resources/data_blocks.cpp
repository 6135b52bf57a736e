// The index of the built-in data blocks, sorted by id.

#include "data_blocks.h"

#include "platform/core/resources.h"

namespace vuvoze::res {
namespace {

// Maps resource ids to the functions that build their bytes. The ensemble builders take an
// ensemble and a variant, so these templates fix both at compile time and leave functions without
// arguments, the form the table's entries share. Nothing is built until an entry's function is
// called.
template <int N, int V>
std::vector<uint8_t> Templates() {
  return BuildEnsembleTemplates(N, V);
}
template <int N, int V>
std::vector<uint8_t> StaffList() {
  return BuildEnsembleStaffList(N, V);
}
// Here V picks the kind of data, not a variant: id 252 gives the clefs of template 12, id 272 its
// keys.
template <int N, int V>
std::vector<uint8_t> StaffStarts() {
  return V == 1 ? BuildStaffStartClefs(N) : BuildStaffStartKeys(N);
}

// Expands to 17 entries, so base 180 covers ids 180 to 196. The last one has no trailing comma;
// the place of use supplies it.
#define VUVOZE_ENSEMBLE_BLOCKS(base, fn, v)                                                                         \
  {base + 0, fn<0, v>}, {base + 1, fn<1, v>}, {base + 2, fn<2, v>}, {base + 3, fn<3, v>}, {base + 4, fn<4, v>},     \
      {base + 5, fn<5, v>}, {base + 6, fn<6, v>}, {base + 7, fn<7, v>}, {base + 8, fn<8, v>}, {base + 9, fn<9, v>}, \
      {base + 10, fn<10, v>}, {base + 11, fn<11, v>}, {base + 12, fn<12, v>}, {base + 13, fn<13, v>},               \
      {base + 14, fn<14, v>}, {base + 15, fn<15, v>}, {                                                             \
    base + 16, fn<16, v>                                                                                            \
  }

// A new entry must go where its id keeps the order, also between the expanded ranges.
const DataBlockEntry kBlocks[] = {
    {3, BuildVezDocSettingsDefault},
    {10, BuildAppSettingsDefault},
    {13, BuildImageDocSettingsDefault},
    {14, BuildVezViewSettingsDefault},
    {15, BuildImageViewSettingsDefault},
    {20, BuildScannerSettingsDefault},
    {72, BuildChordLibraryFilter},
    {73, BuildGuitarChordLibrary},
    {96, BuildMidiViewSettingsDefault},
    {106, BuildVdkSettingsDefault},
    {107, BuildDrumSetSettingsDefault},
    {135, BuildTransposeSettingsDefault},
    {140, BuildInstrumentTable},
    VUVOZE_ENSEMBLE_BLOCKS(160, Templates, 1),
    VUVOZE_ENSEMBLE_BLOCKS(180, Templates, 2),
    VUVOZE_ENSEMBLE_BLOCKS(200, StaffList, 1),
    VUVOZE_ENSEMBLE_BLOCKS(220, StaffList, 2),
    VUVOZE_ENSEMBLE_BLOCKS(240, StaffStarts, 1),
    VUVOZE_ENSEMBLE_BLOCKS(260, StaffStarts, 2),
};

#undef VUVOZE_ENSEMBLE_BLOCKS

}  // namespace

// The span views the static table without copying it.
std::span<const DataBlockEntry> DataBlocks() { return kBlocks; }

}  // namespace vuvoze::res
