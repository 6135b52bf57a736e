#pragma once
// What every kind of generated page shares: its resolution and staff spacing, the music font,
// and the seeded degradation of the print (speckles, blur then threshold at a stroke weight),
// read from the same recipe keys whatever the page draws.

#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "images/engine_image.h"

namespace vuvoze::pagegen {

struct PrintRecipe {
  int dpi = 300;
  int spacing = 0;   // 0: dpi / 15
  int speckles = 0;  // black dots of 1 to 3 pixels
  int blur = 0;      // 0: none; 1: a 3x3 blur then threshold
  int weight = 0;    // stroke weight of the blurred page: -1 thinner, 0, +1 thicker
  unsigned seed = 1;
  std::string fontFile;  // the music font; empty: the build's fonts folder
};

// The KEY=VALUE items of a recipe description, in order (std::invalid_argument for an item
// without '='), and an item's value as a number (std::invalid_argument when it is none).
std::vector<std::pair<std::string, std::string>> RecipeItems(const std::string& description);
long RecipeNumber(const std::string& key, const std::string& value);

// Takes the item when it is one of the print's keys (dpi, spacing, speckles, blur, weight,
// seed); false for any other key.
bool ReadPrintKey(PrintRecipe& print, const std::string& key, long value);
// True when the resolution is one a page can be drawn at (72 to 1200 dpi).
bool PrintInRange(const PrintRecipe& print);

// Blurs and speckles the drawn page as the recipe asks, with the recipe's seed.
void DegradePrint(EngineImage* image, const PrintRecipe& print);

// The prints an engraved page is recognised in besides its own ("clean"): "heavier" and
// "thinner" (every stroke a pixel thicker or thinner: blurred and thresholded), "speckled"
// (thinner, and lightly speckled as a worn copy is), "skewed" (turned half a degree) and
// "200dpi" (scanned at 200 dots an inch). The page printed so; nullptr for another name or when
// the image cannot be made.
inline constexpr std::string_view kPrintVariants[] = {"clean", "heavier", "thinner", "speckled", "skewed", "200dpi"};
ImagePtr PrintVariant(const EngineImage& source, std::string_view variant);

}  // namespace vuvoze::pagegen
