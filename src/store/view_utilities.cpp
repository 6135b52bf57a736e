/*
 * Converts between the height of a staff and the height of the controller bands drawn with it, and
 * turns pixels into inches. Both band computations get their factor from BandFactor; the overloads
 * taking a settings block only pick out the two bytes.
 */
#include "store/view_utilities.h"

#include "platform/gfx/units.h"

namespace vuvoze {
namespace {

constexpr int kBandLayoutByte = 104;
constexpr int kBandFactorByte = 105;
constexpr int kEighths = 8;

// The band factor that the layout selects; 0 for a layout without bands.
int BandFactor(uint8_t bandLayout, uint8_t bandFactors) {
  const int layout = bandLayout >> 4;
  return layout == 0x1 ? bandFactors & 0x0F : layout == 0x2 ? bandFactors >> 4 : 0;
}

}  // namespace

int GetControllerBandHeight(int staffHeight, uint8_t bandLayout, uint8_t bandFactors) {
  return (staffHeight * BandFactor(bandLayout, bandFactors) + kEighths / 2) / kEighths;
}

int GetStaffHeightInBand(int total, uint8_t bandLayout, uint8_t bandFactors) {
  const int f = BandFactor(bandLayout, bandFactors);
  // This matches a staff with two bands of f eighths each: s + 2 x s x f / 8 = total, solved for
  // s. With f = 4 a total of 64 gives 32.
  return f ? 4 * total / (f + 4) : total;
}

int GetControllerBandHeight(int staffHeight, const uint8_t* viewSettings) {
  if (!viewSettings) return 0;
  return GetControllerBandHeight(staffHeight, viewSettings[kBandLayoutByte], viewSettings[kBandFactorByte]);
}

int GetStaffHeightInBand(int total, const uint8_t* viewSettings) {
  if (!viewSettings) return total;
  return GetStaffHeightInBand(total, viewSettings[kBandLayoutByte], viewSettings[kBandFactorByte]);
}

double PixelsToInches(double pixels, double resolution) {
  return ConvertUnits(pixels, kUnitPixels, kUnitInches, resolution);
}

}  // namespace vuvoze
