#include "store/view_utilities.h"

#include "platform/gfx/units.h"

namespace vuvoze {
namespace {

constexpr int kBandLayoutByte = 104;
constexpr int kBandFactorByte = 105;
constexpr int kEighths = 8;

// The band factor that the layout selects; 0 for a layout without bands.
int BandFactor(const uint8_t* settings) {
  if (!settings) return 0;
  const int layout = settings[kBandLayoutByte] >> 4;
  const int factors = settings[kBandFactorByte];
  return layout == 0x1 ? factors & 0x0F : layout == 0x2 ? factors >> 4 : 0;
}

}  // namespace

int GetControllerBandHeight(int staffHeight, const uint8_t* viewSettings) {
  return (staffHeight * BandFactor(viewSettings) + kEighths / 2) / kEighths;
}

int GetStaffHeightInBand(int total, const uint8_t* viewSettings) {
  const int f = BandFactor(viewSettings);
  return f ? 4 * total / (f + 4) : total;
}

double PixelsToInches(double pixels, double resolution) { return ConvertUnits(pixels, kUnitPixels, kUnitInches, resolution); }

}  // namespace vuvoze
